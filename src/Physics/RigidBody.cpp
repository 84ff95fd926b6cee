/*
 * Keeps a body's pose in step with a scene node, finds its nearest mesh contact with a ball, and
 * saves and restores its record. For a body that follows its node, velocities come from the gap
 * between pose and node, and the pose is then advanced by them in sub-steps. For a body that
 * drives its node, actualize writes the pose back. The flags moving and rotating, set along with
 * the velocities, decide what the sub-steps advance.
 */
#include "Physics/RigidBody.h"

#include "Physics/Ball.h"
#include "Physics/Collidable.h"
#include "Physics/Scene.h"
#include "Physics/StateStream.h"
#include "Qo/InputStream.h"
#include "Qo/OutputStream.h"
#include "Qo/Space.h"

#include <cmath>
#include <cstring>

namespace Physics {

namespace {

using Qo::Matrix3x4c_float;
using Qo::Matrix_float;
using Qo::Point3_float;
using Qo::Quaternion_float;
using Qo::Vector3_float;

// Above this w a relative rotation is small (under about 16 degrees) and its angular
// velocity takes the first-order form.
constexpr float smallRotationW = 0.99f;

// Bytes of one saved body contact: two indices, three vectors, three scalars.
constexpr int contactBytes = 4 + 4 + 36 + 4 + 4 + 4;

bool sameBits(float a, float b) {
    // Compares representations, so 0 and -0 differ and a NaN equals itself. A still node with an
    // unchanged nudge yields the very bits the pose was last set from, which gives an exact zero
    // velocity without a tolerance.
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// The node's world matrix as a pose: rows of the engine's matrix are the pose's columns.
void poseFromWorld(const Matrix_float& w, const Vector3_float& additional, Matrix3x4c_float& out) {
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            out.p[3 * k + i] = w(k, i);
    out.p[9] = w(3, 0) - additional.x;
    out.p[10] = w(3, 1) - additional.y;
    out.p[11] = w(3, 2) - additional.z;
}

} // namespace

void RigidBodyBase::setCollidable(Collidable& shape) {
    collidable = &shape;
    wideRadiusSq = shape.wideRadiusSq;
    contactRadiusSq = shape.contactRadiusSq;
    // A shape that is not a sphere is taken for a Mesh, so a further kind of Collidable would need
    // its own test before this cast.
    mesh = shape.isSphere() ? nullptr : static_cast<const Mesh*>(&shape);
}

void RigidBodyBase::updateVelocitiesAccordingToTransformable_(float dt) {
    if (!tracksNode || !node)
        return;
    const Matrix_float& w = node->currentWorldMatrix();
    Matrix3x4c_float target;
    poseFromWorld(w, additionalPosition, target);
    bool rotationSame = true;
    for (int i = 0; i < 9; ++i)
        rotationSame = rotationSame && sameBits(target.p[i], pose.p[i]);
    const bool positionSame = sameBits(target.p[9], pose.p[9]) && sameBits(target.p[10], pose.p[10]) &&
                              sameBits(target.p[11], pose.p[11]);
    // A node that moved 0.02 over a dt of 0.01 gives a speed of 2. The division needs a dt above
    // 0, which Scene::frame ensures by skipping very short frames.
    const Vector3_float linear =
        positionSame
            ? Vector3_float()
            : Vector3_float(target.p[9] - pose.p[9], target.p[10] - pose.p[10], target.p[11] - pose.p[11]) *
                  (1.0f / dt);
    linearVelocity = linear;
    if (rotationSame) {
        angularVelocity = Vector3_float();
        stateFlags = uint8_t((stateFlags & ~(moving | rotating)) | (positionSame ? 0 : moving));
        return;
    }
    // The relative rotation M = W x inverse(pose): the pose's transpose applied first.
    float m[9];
    // m is laid out column by column like the pose: entry 3 * i + j is row j of column i. The
    // transpose stands in for the inverse, which holds only while the pose's columns are
    // orthonormal.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[3 * i + j] = pose.p[3 * 0 + i] * target.p[3 * 0 + j] + pose.p[3 * 1 + i] * target.p[3 * 1 + j] +
                           pose.p[3 * 2 + i] * target.p[3 * 2 + j];
    Matrix3x4c_float relative = Matrix3x4c_float::identity;
    std::memcpy(relative.p, m, sizeof(m));
    Quaternion_float q;
    relative.get3x3(q);
    // q and -q are the same rotation; a w of 0 or more picks the shorter way round, at most half a
    // turn.
    if (q.w < 0)
        q = -q;
    if (q.w > smallRotationW) {
        // For small angles 2 * sin(angle / 2) is close to the angle, while acos loses precision
        // near 1. A turn of 0.2 rad has a vector part of length 0.0998 and w 0.9950, which gives
        // 0.1997 / 0.9975 = 0.2002 rad over dt.
        angularVelocity = Vector3_float(q.x, q.y, q.z) * (2 / ((0.5f * q.w + 0.5f) * dt));
    } else {
        // w is cos(angle / 2), so a w of 0.866 gives 2 * acos(w) = 1.047 rad, a sixth of a turn.
        angularVelocity = q.w >= 1 ? Vector3_float() : q.axis(0) * (2 * std::acos(q.w) / dt);
    }
    stateFlags = uint8_t((stateFlags & ~moving) | rotating | (positionSame ? 0 : moving));
}

void RigidBodyBase::updateVelocityAccordingToTransformable_(float dt) {
    if (!node)
        return;
    const Point3_float t = node->currentWorldMatrix().getTranslation() - additionalPosition;
    const Point3_float current = translation();
    if (sameBits(t.x, current.x) && sameBits(t.y, current.y) && sameBits(t.z, current.z)) {
        linearVelocity = Vector3_float();
        stateFlags = uint8_t(stateFlags & ~moving);
        return;
    }
    linearVelocity = (t - current) * (1.0f / dt);
    stateFlags |= moving;
}

void RigidBodyBase::updateMatrixAccordingToTransformable_(float h) {
    if (!(stateFlags & (moving | rotating)))
        return;
    if (stateFlags & rotating) {
        Quaternion_float q;
        pose.get3x3(q);
        pose.set3x3(rotate(q, angularVelocity, h));
    }
    updatePositionAccordingToTransformable_(h);
}

void RigidBodyBase::updatePositionAccordingToTransformable_(float h) {
    if (!(stateFlags & moving))
        return;
    pose.p[9] += linearVelocity.x * h;
    pose.p[10] += linearVelocity.y * h;
    pose.p[11] += linearVelocity.z * h;
}

void RigidBodyBase::setMatrixAccordingToTransformable_() {
    if (node)
        poseFromWorld(node->currentWorldMatrix(), additionalPosition, pose);
}

void RigidBodyBase::setPositionAccordingToTransformable_() {
    if (!node)
        return;
    const Point3_float t = node->currentWorldMatrix().getTranslation() - additionalPosition;
    pose.p[9] = t.x;
    pose.p[10] = t.y;
    pose.p[11] = t.z;
}

void RigidBodyBase::actualize() {
    if (!(stateFlags & poseChanged))
        return;
    stateFlags = uint8_t(stateFlags & ~poseChanged);
    if (!node || !node->localMatrix)
        return;
    // The node's world matrix follows from its local one: the pose goes there, made relative
    // to the parent.
    Matrix_float world = Matrix_float::identity;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            world(k, i) = pose.p[3 * k + i];
    world.setTranslation(translation() + additionalPosition);
    if (node->parent) {
        Matrix_float inverse;
        node->parent->currentWorldMatrix().getInverse(inverse);
        Qo::multiply(node->localMatrix, &inverse, &world);
    } else {
        *node->localMatrix = world;
    }
    node->setDirty_(Qo::Fp::Space::dirtyTransform);
}

// A run is a count followed by that many triangle indices: {2, 7, 9} tests triangles 7 and 9. c
// keeps the nearest hit over successive calls, because its squaredDistance is the limit the next
// triangle has to beat. Needs mesh and c.ball to be set.
void RigidBodyBase::getContact(Contact& c, const Point3_float& l, const uint16_t* run) {
    const Ball& ball = *c.ball;
    const float r = ball.radius;
    const Point3_float origin = translation() + additionalPosition;
    const int n = run[0];
    for (int k = 1; k <= n; ++k) {
        const Mesh::Triangle& t = mesh->triangles[run[k]];
        // Signed distance from the ball's centre to the triangle's plane along the normal:
        // planeDistance 2 and a dot product of 1.5 give 0.5, within a radius of 1. The negated
        // tests here also reject NaN.
        const float planeOffset = t.planeDistance - Vector3_float(l).dot(t.normal);
        if (!(planeOffset <= r && planeOffset >= -r))
            continue;
        if (!((l - t.sphereCentre).lengthSquared() <= t.sphereRadiusSq))
            continue;
        const Point3_float nearest = t.nearestPoint(l);
        const Vector3_float local = nearest - l;
        const float d2 = local.lengthSquared();
        if (!(d2 < c.squaredDistance))
            continue;
        const Point3_float p = pose.transform(nearest) + additionalPosition;
        // A centre lying on the face gives no direction of its own: push along the face's back.
        const Vector3_float towards = d2 > 0 ? local : -t.normal;
        // Points from the ball toward the body and is not normalised: its length is the distance
        // to the nearest point, except in the face case above.
        const Vector3_float normal = column(0) * towards.x + column(1) * towards.y + column(2) * towards.z;
        const Vector3_float rb = p - origin;
        // Velocity of the ball's point at p minus that of the body's point there, each being
        // linear velocity plus spin crossed with its arm.
        const Vector3_float w = (ball.velocity + ball.angularVelocity.cross(p - ball.position)) -
                                (linearVelocity + additionalVelocity + angularVelocity.cross(rb));
        // A negative product means the two are moving apart; the triangle is passed over and c
        // keeps what it had.
        if (!(normal.dot(w) >= 0))
            continue;
        c.body = this;
        c.point = p;
        c.normal = normal;
        c.relativeVelocity = w;
        c.squaredDistance = d2;
        c.materialNumber = t.material;
    }
}

// ---- state ----

void RigidBodyBase::saveState(const Scene& scene, Qo::OutputStream& s) const {
    // loadState reads these fields in the same order with nothing to mark them, so the two
    // functions change together. Contacts name balls and bodies by index, since pointers mean
    // nothing after loading.
    for (float v : pose.p)
        writeFloat(s, v);
    if (collidable)
        collidable->saveState(s);
    writeVector(s, linearVelocity);
    writeVector(s, angularVelocity);
    writeFloat(s, contactReportThreshold);
    s.writeSafe(&enabled, 1);
    writeInt(s, contacts.getCount());
    for (const Contact& c : contacts) {
        writeInt(s, scene.ballIndex(c.ball));
        writeInt(s, scene.bodyIndex(c.body));
        writeVector(s, c.point);
        writeVector(s, c.normal);
        writeVector(s, c.relativeVelocity);
        writeFloat(s, c.approachSpeed);
        writeFloat(s, c.squaredDistance);
        writeInt(s, c.materialNumber);
    }
}

void RigidBodyBase::loadState(Scene& scene, Qo::InputStream& s) {
    for (float& v : pose.p)
        v = s.fread_float();
    if (collidable)
        collidable->loadState(s);
    readVector(s, linearVelocity);
    readVector(s, angularVelocity);
    contactReportThreshold = s.fread_float();
    enabled = s.fread_u8();
    contacts.removeAll();
    const int32_t count = s.fread_s32();
    // Checked before the loop, so a damaged count cannot set off a long run of reads: 2 contacts
    // need 2 * 56 = 112 bytes.
    if (s.hasFailed() || count < 0 || !s.holdsItems((unsigned long long)count, contactBytes)) {
        if (!s.hasFailed())
            s.reportCorrupt();
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        Contact c;
        const int32_t ball = s.fread_s32();
        const int32_t body = s.fread_s32();
        readVector(s, c.point);
        readVector(s, c.normal);
        readVector(s, c.relativeVelocity);
        c.approachSpeed = s.fread_float();
        c.squaredDistance = s.fread_float();
        c.materialNumber = s.fread_s32();
        if (s.hasFailed())
            return;
        // The numbers are used as array indices just below, so one out of range ends the load and
        // drops the whole list.
        if (ball < 0 || ball >= scene.balls.getCount() || body < 0 || body >= scene.allBodies.getCount() ||
            !isMaterialNumber(c.materialNumber)) {
            s.reportCorrupt();
            contacts.removeAll();
            return;
        }
        c.ball = scene.balls[ball];
        c.body = scene.allBodies[body];
        c.material = &scene.materials[c.materialNumber];
        contacts.add(c);
    }
    // The flags are not part of the record. With poseChanged set, actualize writes the loaded pose
    // to the node.
    stateFlags = poseChanged | moving | rotating;
    actualize();
}

} // namespace Physics
