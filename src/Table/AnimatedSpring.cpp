/*
 * Moves a body along an animation by a position between rest and pulled back. setTargetPosition
 * raises the position at once, process lets it fall towards a lower target, and follow then turns
 * the result into a linear velocity and a pose. postInitialize must have found the channel for
 * follow to pose the node. actualize instead sets the whole player to the position, which
 * loadState needs after reading a record.
 */
#include "Table/AnimatedSpring.h"

#include "Qo/AnimationChannel.h"
#include "Qo/InputStream.h"
#include "Qo/OutputStream.h"
#include "Qo/Space.h"
#include "Table/AnimationPlayer.h"
#include "Table/BigEndian.h"

#include <cmath>

namespace Physics {

void AnimatedSpring::initialize() {
    position = 0;
    velocity = 0;
    releaseSpeed = 0;
    targetPosition = 0;
}

void AnimatedSpring::setTargetPosition(float p) {
    targetPosition = p;
    if (p > position) {
        position = p;
        velocity = 0;
        releaseSpeed = 0;
        linearVelocity = Qo::Vector3_float();
    }
}

void AnimatedSpring::postInitialize() {
    channel = nullptr;
    if (!animationPlayer || !node)
        return;
    // The first binding of this node with slot 0 wins, the slot follow applies to. The pointer is
    // borrowed from the player's instance.
    for (const Qo::Fp::AnimationInstance::Node& binding : animationPlayer->instance.nodes)
        if (binding.animatable == node && binding.targetSlot == 0) {
            channel = binding.channel.get();
            return;
        }
}

float AnimatedSpring::animationTime() const {
    const Qo::Fp::Animation& a = *animationPlayer->animation;
    // Position is a fraction of the animation: length 100 at speed 50 lasts 2 s, so position 0.5
    // gives 1 s.
    return position * (a.length / a.speed);
}

void AnimatedSpring::process(float h) {
    if (targetPosition < position) {
        // Released. The arrival test compares h with a time that leaves out the division by
        // the acceleration; plunger launches are tuned to it.
        const float tau =
            std::sqrt(releaseSpeed * releaseSpeed + 2 * acceleration * (position - targetPosition)) -
            releaseSpeed;
        float used = h;
        // With zero acceleration and release speed tau is 0, so the target is reached at once.
        if (tau <= h) {
            position = targetPosition;
            releaseSpeed = 0;
            used = tau;
        } else {
            // From position 1 with target 0, acceleration 2 and h = 0.5, the first step falls 0.25
            // and leaves releaseSpeed at 1.
            position -= releaseSpeed * h + acceleration / 2 * (h * h);
            releaseSpeed += acceleration * h;
        }
        // This speed is for the contact and is kept apart from releaseSpeed, which drives the
        // fall. It survives the arrival step; the next call clears it.
        velocity += used * speedScale * std::sqrt(acceleration);
    } else {
        position = targetPosition;
        velocity = 0;
        releaseSpeed = 0;
    }
    follow();
}

void AnimatedSpring::follow() {
    if (directionNode) {
        const Qo::Matrix_float& w = directionNode->currentWorldMatrix();
        linearVelocity = Qo::Vector3_float(w(0, 0), w(0, 1), w(0, 2)) * velocity;
    } else {
        linearVelocity = Qo::Vector3_float();
    }
    // Multiplying by speed undoes the division in animationTime. A channel exists only if a player
    // was set in postInitialize.
    if (channel)
        channel->apply(animationTime() * animationPlayer->animation->speed, *node, 0);
    // The body takes its matrix from the node, so this has to come after the channel has moved it.
    setMatrixAccordingToTransformable_();
}

void AnimatedSpring::actualize() {
    if (!animationPlayer || !animationPlayer->iterator.instance)
        return;
    animationPlayer->iterator.setToAndApply(animationTime());
    animationPlayer->clip = -1;
    animationPlayer->lastPlayedClip = -1;
    animationPlayer->stamp();
}

void AnimatedSpring::saveState(const Scene&, Qo::OutputStream& stream) const {
    uint8_t record[stateSize];
    const float values[6] = {speedScale, acceleration, targetPosition, position, velocity, releaseSpeed};
    for (int i = 0; i < 6; ++i)
        putBeFloat(record + 4 * i, values[i]);
    stream.writeSafe(record, stateSize);
}

void AnimatedSpring::loadState(Scene&, Qo::InputStream& stream) {
    float values[6];
    for (float& v : values)
        v = stream.fread_be_float();
    if (stream.hasFailed())
        return;
    // The logic never sets a negative acceleration: a record with one is not ours.
    if (!(values[1] >= 0) || !std::isfinite(values[1])) {
        stream.reportCorrupt();
        return;
    }
    speedScale = values[0];
    acceleration = values[1];
    targetPosition = values[2];
    position = values[3];
    velocity = values[4];
    releaseSpeed = values[5];
    // the record holds no pose: the loaded position poses the animation and the body
    actualize();
    follow();
}

} // namespace Physics
