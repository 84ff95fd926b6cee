#pragma once

#include "Qo/VSharedObject.h"

namespace Qo::Fp {

// What a node draws; shared between the nodes of copies of a model.
class Renderable : public VSharedObject {
public:
    Renderable() {}
    ~Renderable() override {}
};

} // namespace Qo::Fp
