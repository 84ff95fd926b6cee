/*
 * Moves a ball through a sub-step, holds it on a wire ramp or at a distance from an anchor or
 * another ball, and copies its pose to its scene nodes. update computes the pose from the previous
 * one and the velocities; applySpline_ and the pendulum's apply then correct position, velocity
 * and spin in place. actualize writes the outcome into the nodes' local matrices and marks them
 * dirty, since the matrices are changed behind the nodes' backs.
 */
#include "Physics/Ball.h"

#include "Physics/Collidable.h"
#include "Physics/MaterialProperties.h"
#include "Qo/Space.h"
#include "Qo/Transformable.h"

#include <cmath>

namespace Physics {

namespace {

using Qo::Matrix_float;
using Qo::Point3_float;
using Qo::Quaternion_float;
using Qo::Vector3_float;

// Below this squared length a turned axis is too short to normalise.
constexpr float shortAxisSq = 1e-10f;
// Below this squared spin the ball's rolling axis is undefined.
constexpr float noSpinSq = 1e-20f;

// The part of v that lies along u. u must have unit length: (2, 3, 4) along (1, 0, 0) is (2, 0,
// 0).
Vector3_float along(const Vector3_float& v, const Vector3_float& u) {
    return u * u.dot(v);
}

// axis made perpendicular to u and normalised; a perpendicular of u when axis lies along u.
Vector3_float perpendicularTo(const Vector3_float& u, const Vector3_float& axis) {
    // Removing the part along u leaves the nearest perpendicular direction, so an axis that is
    // already perpendicular keeps its direction.
    Vector3_float p = axis - along(axis, u);
    if (p.lengthSquared() < shortAxisSq)
        p = u.getAPerpendicular();
    return p.getNormalized();
}

// A node's local matrix has its 3x3 part written: the node and its subtree learn of it.
void transformChanged(Qo::Fp::Space& node) {
    node.setDirty_(Qo::Fp::Space::dirtyTransform);
}

void setRotationAndTranslation(Qo::Fp::Space& node, const Quaternion_float& q, const Point3_float& t) {
    q.setRotationTo(*node.localMatrix);
    node.localMatrix->setTranslation(t);
    transformChanged(node);
}

} // namespace

Quaternion_float rotate(const Quaternion_float& q, const Vector3_float& w, float h) {
    // (w, 0) times q, Hamilton product.
    const Vector3_float v(q.x, q.y, q.z);
    const Vector3_float d = w * q.w + w.cross(v);
    const float dw = -w.dot(v);
    const float k = h / 2;
    Quaternion_float r(q.x + k * d.x, q.y + k * d.y, q.z + k * d.z, q.w + k * dw);
    // The step is a straight line off the unit sphere and lengthens the quaternion, so it is
    // scaled back. With a spin of 20 and h = 0.01 the added part is 0.1 long and the length
    // becomes sqrt(1.01), about 1.005.
    const float length = std::sqrt(r.dot(r));
    return r * (1.0f / length);
}

// ---- spline ----------------------------------------------------------------------------------

bool BallSpline::build(Qo::Fp::Space& n, const Point3_float* points, int count, int32_t m) {
    if (count < 2 || !isMaterialNumber(m))
        return false;
    // Segments gather in a local array first, so that a failure leaves the spline as it was.
    // Dropping a repeated point keeps the chain whole: A, B, B, C gives AB and BC as neighbours.
    Qo::DynamicArray<Segment> kept;
    for (int k = 0; k + 1 < count; ++k) {
        const Vector3_float d = points[k + 1] - points[k];
        const float length = d.length();
        if (!(length > 0) || !std::isfinite(length)) // also a pair with a NaN or an infinity
            continue;
        Segment s;
        s.start = points[k];
        s.direction = d * (1.0f / length);
        s.length = length;
        kept.add(s);
    }
    if (kept.isEmpty())
        return false;
    node = &n;
    segments.copyFrom(kept.getItems(), kept.getCount());
    segmentCount = kept.getCount();
    material = m;
    return true;
}

// ---- pendulum --------------------------------------------------------------------------------

void PendulumBallConstraint::apply(Ball& ball) {
    if (anchor) {
        const Point3_float a = anchor->currentWorldMatrix().getTranslation();
        const Vector3_float offset = ball.position - a;
        const float d = offset.length();
        // On the anchor itself there is no direction to hold the ball along.
        if (!(d > 0))
            return;
        const Vector3_float u = offset * (1.0f / d);
        Matrix_float rotation = Matrix_float::identity;
        ball.orientation.setRotationTo(rotation);
        // The ball's own second axis, bent as little as needed, fixes the twist about u. With u as
        // first axis and the cross product as third, the rows form a right-handed rotation.
        const Vector3_float second = perpendicularTo(u, rotation.getRow3(1));
        rotation.setRow3(0, u);
        rotation.setRow3(1, second);
        rotation.setRow3(2, u.cross(second));
        float length = d;
        // Inside the range length stays d, so neither position nor velocity changes. Outside it
        // the ball is put on the limit and loses its whole velocity along u: with a maximum of 3
        // and d = 3.5 it moves 0.5 toward the anchor.
        if (d < minLength || d > maxLength) {
            length = d < minLength ? minLength : maxLength;
            ball.velocity -= along(ball.velocity, u);
        }
        ball.position += u * (length - d);
        rotation.setRotationTo(ball.orientation);
        // The direction to the anchor dictates the orientation, so no spin may turn the ball away
        // from it.
        ball.angularVelocity = Vector3_float();
        if (Matrix_float* m = anchor->localMatrix) {
            // The anchor gets u as its third axis; its old second axis, made perpendicular, keeps
            // its twist steady.
            const Vector3_float anchorSecond = perpendicularTo(u, m->getRow3(1));
            m->setRow3(2, u);
            m->setRow3(1, anchorSecond);
            m->setRow3(0, anchorSecond.cross(u));
            transformChanged(*anchor);
        }
        return;
    }
    if (!otherBall)
        return;
    Ball& other = *otherBall;
    const Vector3_float offset = ball.position - other.position;
    const float d = offset.length();
    if (!(d > 0))
        return;
    const Vector3_float u = offset * (1.0f / d);
    if (d < minLength || d > maxLength) {
        // Both balls end half the limit away from their midpoint, whatever their masses: at
        // distance 4 with a maximum of 3, each moves 0.5 inward. The midpoint has to be taken
        // before either position changes.
        const float half = (d < minLength ? minLength : maxLength) / 2;
        const Point3_float mid((ball.position.x + other.position.x) / 2,
                               (ball.position.y + other.position.y) / 2,
                               (ball.position.z + other.position.z) / 2);
        ball.position = mid + u * half;
        other.position = mid - u * half;
        ball.velocity -= along(ball.velocity, u);
        other.velocity -= along(other.velocity, u);
    }
    ball.angularVelocity = Vector3_float();
    other.angularVelocity = Vector3_float();
}

// ---- ball ------------------------------------------------------------------------------------

void Ball::update(float h, const Vector3_float& gravity) {
    const float limit = Qo::Constants::Physics::ballSpeedLimit;
    if (velocity.lengthSquared() > limit * limit)
        velocity = velocity * (limit / velocity.length());
    // Gravity enters only this displacement; the velocity itself is not changed by it here. The
    // speed limit above applies before gravity's share is added.
    position = previousPosition + (velocity + gravity * h * gravityFactor) * h;
    orientation = rotate(previousOrientation, angularVelocity, h);
}

void Ball::actualize() {
    if (node) {
        Matrix_float& local = *node->localMatrix;
        local.setTranslation(position);
        // The copy runs the other way here: the orientation is read back from the node's matrix,
        // so a remaining tiny spin does not creep into the drawn pose. Both speed and spin must be
        // below their limits.
        if (velocity.lengthSquared() < restSpeedSq && angularVelocity.lengthSquared() < restSpinSq)
            local.setRotationTo(orientation); // at rest the drawn ball keeps its pose
        else
            orientation.setRotationTo(local);
        transformChanged(*node);
    }
    if (shadowNode) {
        // The shadow lies flat at shadowHeight under the ball, its third axis up, and does not
        // turn with it. A ball at or below that height hides it.
        const bool above = position.y > shadowHeight;
        if (above) {
            Matrix_float& m = *shadowNode->localMatrix;
            m.setRow3(0, Vector3_float(1, 0, 0));
            m.setRow3(1, Vector3_float(0, 0, -1));
            m.setRow3(2, Vector3_float(0, 1, 0));
            m.setTranslation(Point3_float(position.x, shadowHeight, position.z));
            transformChanged(*shadowNode);
        }
        shadowNode->animatableSet(Qo::Fp::Transformable::visibilityTarget, above);
    }
    actualizeForParticleSystem();
    if (active)
        for (int i = 0; i < constraintCount; ++i)
            constraints[i]->actualize(*this);
}

void Ball::actualizeForParticleSystem() {
    if (centreNode)
        setRotationAndTranslation(*centreNode, orientation, position);
}

void Ball::applySpline_(const Vector3_float& additionalPosition, const MaterialProperties* materials) {
    if (!spline || !spline->node)
        return;
    const Matrix_float& world = spline->node->currentWorldMatrix();
    const Point3_float t = world.getTranslation();
    const Vector3_float x = position - t - additionalPosition;
    // Dot products with the rows undo the node's rotation, which holds for perpendicular rows of
    // unit length. additionalPosition is taken off here in world axes and added back at the end.
    const Point3_float l(world.getRow3(0).dot(x), world.getRow3(1).dot(x), world.getRow3(2).dot(x));
    float best = 1e20f;
    Point3_float q;
    const BallSpline::Segment* nearest = nullptr;
    const BallSpline::Segment* neighbour = nullptr;
    bool atEnd = false;
    const int last = spline->segmentCount - 1;
    for (int k = 0; k <= last; ++k) {
        const BallSpline::Segment& s = spline->segments[k];
        float distance = (l - s.start).dot(s.direction);
        bool end = false;
        int next = -1;
        // Beyond either end of the segment the point is clamped to it and the segment on that side
        // is remembered. A projection of 2.5 on a length of 2 becomes 2 with k + 1 as neighbour;
        // on the last segment it counts as the spline's end.
        if (distance < 0) {
            distance = 0;
            end = k == 0;
            next = k - 1;
        } else if (distance > s.length) {
            distance = s.length;
            end = k == last;
            next = k == last ? -1 : k + 1;
        }
        const Point3_float onSegment = s.start + s.direction * distance;
        const float distanceSq = (onSegment - l).lengthSquared();
        // A NaN fails this comparison, so a broken position finds no segment and the ball is left
        // alone. On equal distances the earlier segment stays.
        if (distanceSq < best) {
            best = distanceSq;
            q = onSegment;
            nearest = &s;
            atEnd = end;
            neighbour = next >= 0 ? &spline->segments[next] : nullptr;
        }
    }
    if (!nearest)
        return;
    const Vector3_float d = world.transform(nearest->direction);
    velocity = along(velocity, d);
    if (atEnd) {
        // Past an end the motion along the track is reversed and scaled: speed 2 with restitution
        // 0.5 becomes 1 the other way.
        velocity *= -materials[spline->material].restitution;
    } else if (neighbour) {
        const Vector3_float next = world.transform(neighbour->direction);
        // At a joint the velocity is projected again onto the next segment, so a bend costs speed:
        // 60 degrees halves it.
        velocity = along(velocity, next);
    }
    // Up crossed with the velocity gives the rolling axis. Its length is only the horizontal
    // speed, so it is rescaled to the full speed over the radius; for purely vertical or no motion
    // it stays near zero, which avoids a division by zero.
    angularVelocity = Vector3_float(velocity.z, 0, -velocity.x);
    const float spinSq = angularVelocity.lengthSquared();
    if (spinSq > noSpinSq)
        angularVelocity = angularVelocity * (velocity.length() / radius / std::sqrt(spinSq));
    position = t + additionalPosition + world.transform(Vector3_float(q));
}

int Ball::particleIndex(const Qo::PureString& name) const {
    for (int i = 0; i < maxEmitters && attachedEmitters[i].node; ++i)
        if (attachedEmitters[i].node->name == name)
            return i;
    // With no emitters attached this 0 names an empty slot, so check its node before use.
    return 0;
}

bool Ball::addConstraint(BallConstraint& constraint) {
    if (constraintCount >= maxConstraints)
        return false;
    // Only the address is kept and the ball never deletes it, so the constraint must live until it
    // is removed. Adding one twice stores it twice, and a removal takes out one entry.
    constraints[constraintCount++] = &constraint;
    return true;
}

void Ball::removeConstraint(BallConstraint& constraint) {
    for (int i = 0; i < constraintCount; ++i) {
        if (constraints[i] != &constraint)
            continue;
        for (int k = i + 1; k < constraintCount; ++k)
            constraints[k - 1] = constraints[k];
        constraints[--constraintCount] = nullptr;
        return;
    }
}

} // namespace Physics
