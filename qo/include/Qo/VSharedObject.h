#pragma once

#include "Qo/SharedPointer.h"

namespace Qo {

// A shared object destroyed through its own class when its last SharedPointer goes.
class VSharedObject : public SharedObject {
public:
    VSharedObject() {}
    virtual ~VSharedObject() {}
};

} // namespace Qo
