// The start-up registration of the lamp unit's table-logic classes; their place in the type
// initializer's order is the "Lamps" list of GLRegistrationOrder.

#include "ZIvozo/MOK/Lights/ButtonLamps.h"
#include "ZIvozo/MOK/Lights/Lamps.h"
#include "ZIvozo/MOK/Lights/LightPrograms.h"

namespace {

const GLTypeRegistrar lampClasses[] = {
    GL_TYPE_REGISTRAR(LampFx),
    GL_TYPE_REGISTRAR(Flash),
    GL_TYPE_REGISTRAR(RunningLight_idx),
    GL_TYPE_REGISTRAR(RunningLight_radial),
    GL_TYPE_REGISTRAR(RunningLight_linear),
    GL_TYPE_REGISTRAR(LampListBase),
    GL_TYPE_REGISTRAR(GlobalLampOnOffHandler),
    GL_TYPE_REGISTRAR(GLLight),
    GL_TYPE_REGISTRAR(LampList),
};

} // namespace

GL_REGISTER_TYPES(lampClasses);
