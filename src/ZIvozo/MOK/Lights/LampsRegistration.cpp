// The start-up registration of the lamp unit's table-logic classes; their place in the type
// initializer's order is the "Lamps" list of GLRegistrationOrder.

#include "ZIvozo/MOK/Lights/ButtonLamps.h"
#include "ZIvozo/MOK/Lights/LampHandler.h"
#include "ZIvozo/MOK/Lights/Lamps.h"
#include "ZIvozo/MOK/Lights/LightControllers.h"
#include "ZIvozo/MOK/Lights/LightPrograms.h"

namespace {

const GLTypeRegistrar lampClasses[] = {
    GL_TYPE_REGISTRAR(LampFx),
    GL_TYPE_REGISTRAR(Flash),
    GL_TYPE_REGISTRAR(RunningLight_idx),
    GL_TYPE_REGISTRAR(RunningLight_radial),
    GL_TYPE_REGISTRAR(RunningLight_linear),
    GL_TYPE_REGISTRAR(LampListBase),
    GL_TYPE_REGISTRAR(LampHandler),
    GL_TYPE_REGISTRAR(LampHandlerX1),
    GL_TYPE_REGISTRAR(LampHandlerX2),
    GL_TYPE_REGISTRAR(LampHandlerX4),
    GL_TYPE_REGISTRAR(LampHandlerX8),
    GL_TYPE_REGISTRAR(GlobalLampOnOffHandler),
    GL_TYPE_REGISTRAR(GLLight),
    GL_TYPE_REGISTRAR(GLLightControllerBase),
    GL_TYPE_REGISTRAR(SingleLightController),
    GL_TYPE_REGISTRAR(LampList),
    GL_TYPE_REGISTRAR(GLLightController),
    GL_TYPE_REGISTRAR(ProcessableLightControllerForBetterFXs),
};

} // namespace

GL_REGISTER_TYPES(lampClasses);
