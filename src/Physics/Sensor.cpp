/*
 * Tests balls against wire gates, applies the pull of magnets and binds a sensor to its shape. A
 * gate must first be bound to its node, which captures its rest matrices. After that, update turns
 * the wire step by step until it clears the ball, and actualize puts the reached step on the node.
 * Saving and loading carry that step along with the two ball masks. Magnets change the ball's
 * position and velocity directly.
 */
#include "Physics/Sensor.h"

#include "Physics/Ball.h"
#include "Physics/Collidable.h"
#include "Qo/InputStream.h"
#include "Qo/OutputStream.h"
#include "Qo/Space.h"

#include <cmath>

namespace Physics {

namespace {

using Qo::Matrix_float;
using Qo::Point3_float;
using Qo::Vector3_float;

// Magnets: below this strength nothing pulls; the squared distance is floored here so that a
// ball on the magnet feels a finite pull.
constexpr float magnetMinStrength = 1e-14f;
constexpr float magnetMinDistanceSq = 1e-6f;
// The table holds the sine and cosine of steps below this.
constexpr int stepLimit = 194 - sinTableQuarter;

// Whether the segment a-b meets the sphere around l of radius r.
bool segmentHits(const Point3_float& a, const Point3_float& b, const Point3_float& l, float r) {
    // Solves for the points where the line crosses the sphere, with both roots left multiplied by
    // k so that no division is needed; the segment spans 0 to k. For a = (0,0,0), b = (2,0,0), l =
    // (1,0,0), r = 0.5: m = -2, k = 4, disc = 1, so the roots are 1 and 3, both on the segment.
    const Vector3_float d = b - a;
    const Vector3_float al = a - l;
    const float m = al.dot(d);
    const float k = d.lengthSquared();
    const float disc = m * m - k * (al.lengthSquared() - r * r);
    if (disc < 0)
        return false;
    const float root = std::sqrt(disc);
    const float t0 = -m - root, t1 = root - m;
    return (t0 >= 0 && t0 <= k) || (t1 >= 0 && t1 <= k);
}

// Rotates about the x axis, y toward z for rising steps. The step must lie in 0 to 155, because
// the cosine is read 38 entries further on.
Point3_float turned(const Point3_float& p, int step) {
    const float n = sinTable[step], c = sinTable[step + sinTableQuarter];
    return Point3_float(p.x, c * p.y - n * p.z, n * p.y + c * p.z);
}

} // namespace

// Runs 42 entries past the full turn of 152, so the cosine lookup needs no wrap-around.
const float sinTable[194] = {
    0.0f,       0.041325f,  0.082579f,  0.123693f,  0.164595f,  0.205215f,  0.245485f,  0.285336f,
    0.324699f,  0.363508f,  0.401695f,  0.439197f,  0.475947f,  0.511885f,  0.546948f,  0.581077f,
    0.614213f,  0.646299f,  0.677282f,  0.707107f,  0.735724f,  0.763084f,  0.789141f,  0.813849f,
    0.837166f,  0.859054f,  0.879474f,  0.898391f,  0.915773f,  0.931591f,  0.945817f,  0.958427f,
    0.9694f,    0.978717f,  0.986361f,  0.992321f,  0.996584f,  0.999146f,  1.0f,       0.999146f,
    0.996584f,  0.992321f,  0.986361f,  0.978717f,  0.9694f,    0.958427f,  0.945817f,  0.931591f,
    0.915773f,  0.898391f,  0.879474f,  0.859054f,  0.837166f,  0.813849f,  0.789141f,  0.763084f,
    0.735724f,  0.707107f,  0.677282f,  0.646299f,  0.614213f,  0.581077f,  0.546948f,  0.511885f,
    0.475947f,  0.439197f,  0.401695f,  0.363508f,  0.324699f,  0.285336f,  0.245485f,  0.205215f,
    0.164595f,  0.123693f,  0.082579f,  0.041325f,  0.0f,       -0.041325f, -0.082579f, -0.123693f,
    -0.164595f, -0.205215f, -0.245485f, -0.285336f, -0.324699f, -0.363508f, -0.401695f, -0.439197f,
    -0.475947f, -0.511885f, -0.546948f, -0.581077f, -0.614213f, -0.646299f, -0.677282f, -0.707107f,
    -0.735724f, -0.763084f, -0.789141f, -0.813849f, -0.837166f, -0.859054f, -0.879474f, -0.898391f,
    -0.915773f, -0.931591f, -0.945817f, -0.958427f, -0.9694f,   -0.978717f, -0.986361f, -0.992321f,
    -0.996584f, -0.999146f, -1.0f,      -0.999146f, -0.996584f, -0.992321f, -0.986361f, -0.978717f,
    -0.9694f,   -0.958427f, -0.945817f, -0.931591f, -0.915773f, -0.898391f, -0.879474f, -0.859054f,
    -0.837166f, -0.813849f, -0.789141f, -0.763084f, -0.735724f, -0.707107f, -0.677282f, -0.646299f,
    -0.614213f, -0.581077f, -0.546948f, -0.511885f, -0.475947f, -0.439197f, -0.401695f, -0.363508f,
    -0.324699f, -0.285336f, -0.245485f, -0.205215f, -0.164595f, -0.123693f, -0.082579f, -0.041325f,
    0.0f,       0.041325f,  0.082579f,  0.123693f,  0.164595f,  0.205215f,  0.245485f,  0.285336f,
    0.324699f,  0.363508f,  0.401695f,  0.439197f,  0.475947f,  0.511885f,  0.546948f,  0.581077f,
    0.614213f,  0.646299f,  0.677282f,  0.707107f,  0.735724f,  0.763084f,  0.789141f,  0.813849f,
    0.837166f,  0.859054f,  0.879474f,  0.898391f,  0.915773f,  0.931591f,  0.945817f,  0.958427f,
    0.9694f,    0.978717f,  0.986361f,  0.992321f,  0.996584f,  0.999146f,  1.0f,       0.999146f,
    0.996584f,  0.992321f,
};

void Sensor::setCollidable(Collidable& shape) {
    collidable = &shape;
    // A copy: if the shape's radius changes later, this must be called again.
    reachSq = shape.contactRadiusSq;
}

// ---- wire sensors ----

void WireSensor::setTransformable(Qo::Fp::Space& n) {
    node = &n;
    if (n.localMatrix) {
        n.calculateMatrix();
        matrix = *n.localMatrix;
    }
    // A snapshot, because actualize rotates the node itself; with the live matrix update would
    // count the opening angle twice.
    worldMatrix = n.currentWorldMatrix();
}

bool WireSensor::update(const Ball& ball) {
    const Matrix_float& m = worldMatrix;
    const Vector3_float q = ball.position - Point3_float(m.getTranslation()) - additionalPosition;
    // Dotting with the rows undoes the rotation, which holds for perpendicular rows of unit
    // length.
    const Point3_float l(q.dot(m.getRow3(0)), q.dot(m.getRow3(1)), q.dot(m.getRow3(2)));
    const float r = ball.radius;
    int s;
    bool hit;
    // A closed gate needs a touch at rest before it moves; an already open one is tested from its
    // present angle.
    if (step == 0) {
        if (!segmentHits(p0, p1, l, r) && !segmentHits(p1, p2, l, r))
            return false;
        s = 1;
        hit = true;
    } else {
        s = step;
        hit = false;
    }
    bool result = hit || insideWhenPushed;
    // The first angle at which neither segment touches the ball becomes the new step: touched at 1
    // and 2, clear at 3, gives step 3. The second limit keeps the table reads in bounds.
    while (s < maxStep && s < stepLimit) {
        const Point3_float a = turned(p0, s), b = turned(p1, s), c = turned(p2, s);
        if (segmentHits(a, b, l, r) || segmentHits(b, c, l, r)) {
            result = true;
            ++s;
        } else {
            step = s;
            break;
        }
    }
    return result;
}

void WireSensor::actualize() {
    if (!node || !node->localMatrix)
        return;
    // Starts from the rest matrix each time, so the angle does not accumulate over calls.
    Matrix_float m = matrix;
    m.rotateX_float(float(step) * wireSensorStepAngle);
    *node->localMatrix = m;
    node->setDirty_(Qo::Fp::Space::dirtyTransform);
}

void WireSensor::saveState(Qo::OutputStream& stream) const {
    stream.writeSafe(&previousMask, 4);
    stream.writeSafe(&insideMask, 4);
    stream.writeSafe(&step, 4);
}

// Reads in the order saveState writes. The step indexes the sine table, so a value outside 0 to
// 155 is replaced by 0 and the stream is reported corrupt.
void WireSensor::loadState(Qo::InputStream& stream) {
    previousMask = stream.fread_u32();
    insideMask = stream.fread_u32();
    step = stream.fread_s32();
    if (step < 0 || step >= stepLimit) {
        step = 0;
        stream.reportCorrupt();
    }
}

// ---- point magnets ----

void PointMagnet::update(float h, Ball& ball) {
    // The negated comparison also turns away a NaN strength; a negative strength passes and
    // pushes.
    if (!(std::fabs(strength) >= magnetMinStrength) || !node)
        return;
    const Vector3_float d = node->currentWorldMatrix().getTranslation() - ball.position;
    const float d2 = d.lengthSquared();
    const float length = std::sqrt(d2);
    if (!(length > 0))
        return; // on the magnet itself there is no direction to pull along
    const float floor = d2 > magnetMinDistanceSq ? d2 : magnetMinDistanceSq;
    // Dividing by length makes d a unit vector, so the pull falls with the squared distance:
    // strength 0.002 at distance 0.1 gives 0.002 / 0.01 = 0.2. Closer than 0.001 it stays
    // constant.
    const Vector3_float a = d * (strength / length / floor);
    ball.position += a * (positionFactor * h * h);
    ball.velocity += a * h;
}

} // namespace Physics
