/*
 * Builds the physics bodies of two kinds of sensor and attaches them to a named node of the play
 * table. Both go through Bind, which either hands the body back or frees it and logs why, so a
 * sensor that could not be bound has a null body. InitializeGeometry overwrites the body pointer
 * without looking at it, so each call needs a DestroyGeometry before the next.
 */
#include "ZIvozo/MOK/WireSensor.h"

#include "Physics/Sensor.h"
#include "Qo/Log.h"
#include "ZIvozo/MOK/GLTable.h"

extern Qo::Log log_sensor;

namespace {

Table* PlayTableOf(GLEngine* engine) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    // Null has two causes, an engine that is not a table host and a host without a play table; the
    // caller treats them alike.
    return host ? host->GetPlayTable() : nullptr;
}

void LogNoTable(const GLTarget& object) {
    if (log_sensor.isEnabled(Qo::LogLevel_WARNING))
        log_sensor.log_(Qo::LogLevel_WARNING, "%n: no table to bind a body to; the sensor stays inert",
                        Qo::fstring(object.id.GetText(), object.id.GetLength()));
}

void LogNotBound(const GLTarget& object, const GLStr& geometry) {
    if (log_sensor.isEnabled(Qo::LogLevel_WARNING))
        log_sensor.log_(Qo::LogLevel_WARNING, "%n: no body on the node \"%n\"; the sensor stays inert",
                        Qo::fstring(object.id.GetText(), object.id.GetLength()),
                        Qo::fstring(geometry.GetText(), geometry.GetLength()));
}

// The body that binds, or null with the body freed and the failure logged.
template <class Body> Body* Bind(GLTarget& object, const GLStr& geometry, Body* body) {
    // Takes over the body from the caller in every case. Body is the concrete class, so the
    // deletes below run the right destructor.
    Table* table = PlayTableOf(object.engine);
    if (!table) {
        LogNoTable(object);
        delete body;
        return nullptr;
    }
    if (!table->add(Qo::PureString(geometry.GetText(), geometry.GetLength()), *body)) {
        LogNotBound(object, geometry);
        delete body;
        return nullptr;
    }
    return body;
}

} // namespace

// ---- polygon sensor ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(PolySensor)

void PolySensor::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLSensor::GetDescStatic(), registered, "PolySensor", &PolySensor::Create, false);
    static GLGeometryPVPTable p_Geometry;
    desc.AddProperty<&PolySensor::SetGeometry, &PolySensor::GetGeometry>("Geometry", &p_Geometry, 0);
    GLTarget::RegisterTarget(&desc);
}

PolySensor::~PolySensor() {
    // Releases only the name; the body must already be gone by now.
    Geometry.Clear();
}

void PolySensor::InitializeGeometry() {
    DuplicateCheck(Geometry);
    // The body is created before the table is looked up, and Bind frees it again if there is none.
    body = Bind(*this, Geometry, new Physics::Sensor());
}

void PolySensor::DestroyGeometry() {
    delete body;
    // Makes a repeated teardown harmless, as deleting null does nothing.
    body = nullptr;
}

// ---- wire sensor -------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLWireSensor)

void GLWireSensor::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLSensor::GetDescStatic(), registered, "WireSensor", &GLWireSensor::Create, false);
    // The defaults here and in the point list below repeat the member initializers in the header;
    // change both together.
    static GLBoolPVP p_mok2_mode(true);
    static GLGeometryPVPTable p_Geometry;
    desc.AddProperty<&GLWireSensor::Setmok2_mode, &GLWireSensor::Getmok2_mode>("mok2_mode", &p_mok2_mode, 2);
    desc.AddProperty<&GLWireSensor::SetGeometry, &GLWireSensor::GetGeometry>("Geometry", &p_Geometry, 2);
#define GL_WIRE_POINT(name, value)                                                                           \
    static GLFloatPVP p_##name(value);                                                                       \
    desc.AddProperty<&GLWireSensor::Set##name, &GLWireSensor::Get##name>(#name, &p_##name, 2);
    // Three points with three coordinates each; the name is pasted into the setter and getter, so
    // it must match the header's list.
    GL_WIRE_POINT(p0_X, 0.0f)
    GL_WIRE_POINT(p0_Y, -0.00987f)
    GL_WIRE_POINT(p0_Z, 0.00102f)
    GL_WIRE_POINT(p1_X, 0.0f)
    GL_WIRE_POINT(p1_Y, -0.01866f)
    GL_WIRE_POINT(p1_Z, 0.00704f)
    GL_WIRE_POINT(p2_X, 0.0f)
    GL_WIRE_POINT(p2_Y, -0.04276f)
    GL_WIRE_POINT(p2_Z, 0.00094f)
#undef GL_WIRE_POINT
    GLTarget::RegisterTarget(&desc);
}

GLWireSensor::~GLWireSensor() {
    Geometry.Clear();
}

void GLWireSensor::InitializeGeometry() {
    Physics::WireSensor* wire = new Physics::WireSensor();
    // 38 steps of 2 pi / 152 make a quarter turn, 90 degrees.
    wire->maxStep = sweepLimit;
    wire->insideWhenPushed = 1;
    DuplicateCheck(Geometry);
    wire->p0 = Qo::Point3_float(p0_X, p0_Y, p0_Z);
    wire->p1 = Qo::Point3_float(p1_X, p1_Y, p1_Z);
    wire->p2 = Qo::Point3_float(p2_X, p2_Y, p2_Z);
    // Overrides the 1 set above, so with the default mode the wire ends up with 0, and only a
    // table that turns mok2_mode off keeps 1.
    if (mok2_mode)
        wire->insideWhenPushed = 0;
    // Comes after the points and flags are set, so the table receives a finished wire.
    body = Bind(*this, Geometry, wire);
}

void GLWireSensor::DestroyGeometry() {
    delete body;
    body = nullptr;
}
