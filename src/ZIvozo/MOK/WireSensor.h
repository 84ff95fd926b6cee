#pragma once

// Sensors with a body of their own, bound to a node of the table model when the table's
// geometry is built: a polygon sensor takes the node's collision shape (a sphere or a mesh), a
// wire sensor is a gate whose wire turns as a ball pushes it. The sensor owns its body from
// InitializeGeometry to DestroyGeometry; destructors never free it, so the engine's geometry
// teardown has to run first.

#include "ZIvozo/MOK/Sensor.h"

class GLTable;

class PolySensor : public GLSensor {
    GL_DECLARE_TARGET(PolySensor)
public:
    ~PolySensor() override;
    void InitializeGeometry() override;
    void DestroyGeometry() override;

    void SetGeometry(const GLStr& v) { Geometry = v; }
    const GLStr& GetGeometry() const { return Geometry; }

    // ---- fields, in this order -------------------------------------------------------------
    GLStr Geometry;
};

class GLWireSensor : public GLSensor {
    GL_DECLARE_TARGET(GLWireSensor)
public:
    // Steps of 2 pi / 152 the wire may turn.
    static constexpr int sweepLimit = 38;

    ~GLWireSensor() override;
    void InitializeGeometry() override;
    void DestroyGeometry() override;

    void Setmok2_mode(const bool& v) { mok2_mode = v; }
    const bool& Getmok2_mode() const { return mok2_mode; }
    void SetGeometry(const GLStr& v) { Geometry = v; }
    const GLStr& GetGeometry() const { return Geometry; }
#define GL_WIRE_POINT(name)                                                                                  \
    void Set##name(const float& v) {                                                                         \
        name = v;                                                                                            \
    }                                                                                                        \
    const float& Get##name() const {                                                                         \
        return name;                                                                                         \
    }
    GL_WIRE_POINT(p0_X)
    GL_WIRE_POINT(p0_Y)
    GL_WIRE_POINT(p0_Z)
    GL_WIRE_POINT(p1_X)
    GL_WIRE_POINT(p1_Y)
    GL_WIRE_POINT(p1_Z)
    GL_WIRE_POINT(p2_X)
    GL_WIRE_POINT(p2_Y)
    GL_WIRE_POINT(p2_Z)
#undef GL_WIRE_POINT

    // ---- fields, in this order -------------------------------------------------------------
    bool mok2_mode = true;
    GLStr Geometry;
    float p0_X = 0.0f, p0_Y = -0.00987f, p0_Z = 0.00102f;
    float p1_X = 0.0f, p1_Y = -0.01866f, p1_Z = 0.00704f;
    float p2_X = 0.0f, p2_Y = -0.04276f, p2_Z = 0.00094f;
};
