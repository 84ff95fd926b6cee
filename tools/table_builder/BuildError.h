#pragma once

// The builder's one failure: a BuildError whose text is one line, "where: what". The SVG art
// (Art.h) throws it too, for the table builder and the GUI data tool alike.

#include <stdexcept>
#include <string>

namespace tablebuilder {

struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "where: what" as a BuildError.
[[noreturn]] void fail(const std::string& where, const std::string& what);

} // namespace tablebuilder
