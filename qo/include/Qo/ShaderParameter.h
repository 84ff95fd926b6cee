#pragma once

// A parameter of a model shader program: a name and six words whose meaning belongs to the
// material that uses the program.

#include <cstdint>

#include "Qo/Hash.h"
#include "Qo/IString.h"

namespace Qo {

struct ShaderParameter {
    IString name;
    uint32_t words[6] = {0, 0, 0, 0, 0, 0};
};

// Feeds the name's bytes (none for a null name), then the six words as 32-bit values.
void add(JenkinsHasher& hasher, const ShaderParameter& parameter);

} // namespace Qo
