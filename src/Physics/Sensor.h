#pragma once

// Sensors report the balls inside a sphere or a mesh, wire sensors are thin rotating gates a
// ball pushes open, point magnets pull chosen balls toward a node. Ball sets are masks: bit i
// for the ball registered as number i.

#include "Qo/Math.h"

#include <cstdint>

namespace Qo {
class InputStream;
class OutputStream;
namespace Fp {
class Space;
}
} // namespace Qo

namespace Physics {

class Ball;
class Collidable;

// sin(2 pi i / 152) to six decimals, i = 0..193; the cosine of step i is entry i + 38.
extern const float sinTable[194];
constexpr int sinTableQuarter = 38;
// One step of a wire gate's angle: 2 pi / 152.
constexpr float wireSensorStepAngle = 0.0413367f;

class SensorBase {
public:
    virtual ~SensorBase() {}
    virtual uint32_t entered() const = 0;
    virtual uint32_t leaved() const = 0;
    virtual uint32_t inside() const = 0;
};

class Sensor : public SensorBase {
public:
    float reachSq = 0; // the collidable's contact radius squared, copied at registration
    Collidable* collidable = nullptr;
    Qo::Fp::Space* node = nullptr;
    uint32_t previousMask = 0;
    uint32_t insideMask = 0;

    // Takes the shape and its reach.
    void setCollidable(Collidable& shape);
    uint32_t entered() const override { return insideMask & ~previousMask; }
    uint32_t leaved() const override { return previousMask & ~insideMask; }
    uint32_t inside() const override { return insideMask; }
};

class WireSensor : public SensorBase {
public:
    Qo::Matrix_float matrix = Qo::Matrix_float::identity; // the node's local matrix at registration
    // The node's world matrix at registration: balls are tested where the wire is drawn, also
    // under a moved parent.
    Qo::Matrix_float worldMatrix = Qo::Matrix_float::identity;
    Qo::Fp::Space* node = nullptr;
    Qo::Point3_float p0, p1, p2; // the wire: segments p0-p1 and p1-p2, node space
    int32_t maxStep = 0;
    Qo::Vector3_float additionalPosition;
    uint32_t previousMask = 0;
    uint32_t insideMask = 0;
    int32_t step = 0; // opening angle in steps of 2 pi / 152
    uint8_t insideWhenPushed = 1;

    void setTransformable(Qo::Fp::Space& node);
    // Whether the ball counts as inside; opens the gate as far as the ball pushes it.
    bool update(const Ball& ball);
    // The node shows the gate at its angle.
    void actualize();
    void saveState(Qo::OutputStream& stream) const;
    void loadState(Qo::InputStream& stream);
    uint32_t entered() const override { return insideMask & ~previousMask; }
    uint32_t leaved() const override { return previousMask & ~insideMask; }
    uint32_t inside() const override { return insideMask; }
};

class PointMagnet {
public:
    Qo::Fp::Space* node = nullptr; // the magnet sits at its world translation
    float strength = 0;
    float positionFactor = 0.5f;
    uint32_t ballMask = 0xFFFFFFFFu;

    // Pulls the ball over the sub-step h.
    void update(float h, Ball& ball);
};

} // namespace Physics
