// The registration list of the sound sample and the physics descriptors, in their fixed
// order (the order feeds the save layout).

#include "PhysicsDescriptors/PhysicsDescriptors.h"
#include "PhysicsDescriptors/SampleBase.h"

namespace {

// clang-format off
const GLTypeRegistrar physicsDescriptorObjects[] = {
    GL_TYPE_REGISTRAR(SampleBase),
    GL_TYPE_REGISTRAR(MaterialPhysicsDescriptor),
    GL_TYPE_REGISTRAR(TablePyhicsDescriptor),
};
// clang-format on
GL_REGISTER_TYPES(physicsDescriptorObjects);

} // namespace

const GLTypeRegistrar* PhysicsDescriptorRegistrars(int& count) {
    count = int(sizeof(physicsDescriptorObjects) / sizeof(physicsDescriptorObjects[0]));
    return physicsDescriptorObjects;
}
