// The start-up registration of the sensor unit's table-logic classes; their place in the
// type initializer's order is the "Sensor" list of GLRegistrationOrder.

#include "ZIvozo/MOK/Ramp.h"
#include "ZIvozo/MOK/Sensor.h"

namespace {

const GLTypeRegistrar sensorClasses[] = {
    GL_TYPE_REGISTRAR(GLSensor),          GL_TYPE_REGISTRAR(GLSensorInterfaceBase),
    GL_TYPE_REGISTRAR(GLSensorInterface), GL_TYPE_REGISTRAR(Bits2Balls),
    GL_TYPE_REGISTRAR(BallSelector),      GL_TYPE_REGISTRAR(Ramp),
};

} // namespace

GL_REGISTER_TYPES(sensorClasses);
