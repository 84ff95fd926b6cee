// The start-up registration of the sensor unit's table-logic classes; their place in the
// type initializer's order is the "Sensor" list of GLRegistrationOrder.

#include "ZIvozo/MOK/Ramp.h"
#include "ZIvozo/MOK/Sensor.h"
#include "ZIvozo/MOK/WireSensor.h"

namespace {

const GLTypeRegistrar sensorClasses[] = {
    GL_TYPE_REGISTRAR(GLSensor),          GL_TYPE_REGISTRAR(GLSensorInterfaceBase),
    GL_TYPE_REGISTRAR(GLSensorInterface), GL_TYPE_REGISTRAR(Bits2Balls),
    GL_TYPE_REGISTRAR(BallSelector),      GL_TYPE_REGISTRAR(Ramp),
    GL_TYPE_REGISTRAR(PolySensor),        GL_TYPE_REGISTRAR(GLWireSensor),
};

} // namespace

GL_REGISTER_TYPES(sensorClasses);
