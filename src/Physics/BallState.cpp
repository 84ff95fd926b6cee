// The ball's record of the physics state, little-endian.

#include "Physics/Ball.h"
#include "Physics/Scene.h"
#include "Physics/StateStream.h"
#include "Qo/InputStream.h"
#include "Qo/OutputStream.h"

namespace Physics {

namespace {

using Qo::Vector3_float;

// The spline byte of a ball on no spline.
constexpr uint8_t noSpline = 255;
// Bytes of one saved ball contact: the other ball's index, the normal and two scalars.
constexpr int ballContactBytes = 4 + 12 + 4 + 4;

} // namespace

// The record has no tags or field sizes, so loadState must read the same fields in the same order.
// previousPosition and previousOrientation are not in it, yet update starts from them; they need
// setting before the next sub-step.
void Ball::saveState(const Scene& scene, Qo::OutputStream& s) const {
    writeVector(s, position);
    writeFloat(s, orientation.x);
    writeFloat(s, orientation.y);
    writeFloat(s, orientation.z);
    writeFloat(s, orientation.w);
    writeVector(s, velocity);
    writeVector(s, angularVelocity);
    writeFloat(s, inverseMass);
    writeFloat(s, restSpeedSq);
    writeFloat(s, restSpinSq);
    writeFloat(s, gravityFactor);
    s.writeSafe(&active, 1);
    uint8_t splineIndex = noSpline;
    // Pointers are saved as indices into the scene's lists. The loop stops at index 254 because
    // 255 is the mark for no spline; a spline that is not found is saved with that mark too.
    for (int i = 0; i < scene.ballSplines.getCount() && i < noSpline; ++i)
        if (scene.ballSplines[i] == spline)
            splineIndex = uint8_t(i);
    s.writeSafe(&splineIndex, 1);
    writeFloat(s, radius);
    // Written a second time because the layout holds two copies; leaving one out would shift every
    // field after it.
    writeFloat(s, inverseMass);
    writeFloat(s, shadowHeight);
    writeVector(s, linearDrag);
    writeVector(s, angularDrag);
    const int32_t count = ballContacts.getCount();
    s.writeSafe(&count, 4);
    for (const BallContact& c : ballContacts) {
        const int32_t other = scene.ballIndex(c.other);
        s.writeSafe(&other, 4);
        writeVector(s, c.normal);
        writeFloat(s, c.squaredDistance);
        writeFloat(s, c.approachSpeed);
    }
}

void Ball::loadState(Scene& scene, Qo::InputStream& s) {
    readVector(s, position);
    orientation.x = s.fread_float();
    orientation.y = s.fread_float();
    orientation.z = s.fread_float();
    orientation.w = s.fread_float();
    readVector(s, velocity);
    readVector(s, angularVelocity);
    inverseMass = s.fread_float();
    restSpeedSq = s.fread_float();
    restSpinSq = s.fread_float();
    gravityFactor = s.fread_float();
    active = s.fread_u8();
    const uint8_t splineIndex = s.fread_u8();
    radius = s.fread_float();
    inverseMass = s.fread_float(); // the second copy is the one kept
    shadowHeight = s.fread_float();
    readVector(s, linearDrag);
    readVector(s, angularDrag);
    const int32_t count = s.fread_s32();
    ballContacts.removeAll();
    // One check covers all the reads above, before the spline index or the count is used.
    if (s.hasFailed())
        return;
    if (splineIndex == noSpline) {
        spline = nullptr;
    } else if (splineIndex < scene.ballSplines.getCount()) {
        spline = scene.ballSplines[splineIndex];
    } else {
        spline = nullptr;
        s.reportCorrupt();
        return;
    }
    // The count is held against the stream before the loop: 10 contacts need 240 bytes. The inner
    // test avoids reporting a failure that is already marked.
    if (count < 0 || !s.holdsItems((unsigned long long)count, ballContactBytes)) {
        if (!s.hasFailed())
            s.reportCorrupt();
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        BallContact c;
        const int32_t other = s.fread_s32();
        readVector(s, c.normal);
        c.squaredDistance = s.fread_float();
        c.approachSpeed = s.fread_float();
        if (s.hasFailed())
            return;
        // The index must fit the present scene's balls: with 3 balls, 0 to 2 pass. Otherwise the
        // contacts already read are dropped as well.
        if (other < 0 || other >= scene.balls.getCount()) {
            s.reportCorrupt();
            ballContacts.removeAll();
            return;
        }
        c.other = scene.balls[other];
        ballContacts.add(c);
    }
    // Reached only after a complete load, so an early return leaves the nodes untouched.
    actualize();
}

} // namespace Physics
