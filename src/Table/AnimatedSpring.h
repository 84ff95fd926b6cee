#pragma once

// The body of a plunger-like part moved by an animation: the table logic sets a target; the
// part moves up to a higher target at once and falls to a lower one with constant
// acceleration, carrying a speed along its direction node's x axis that kicks a ball it
// touches. It poses its node through the channel of an animation player, which is why it
// lives beside the players rather than in the physics library.

#include "Physics/RigidBody.h"

namespace Qo {
class AnimationChannel_float;
namespace Fp {
class Space;
}
} // namespace Qo

class AnimationPlayer;

namespace Physics {

class AnimatedSpring : public ProcessableRigidBody {
public:
    // The record: six big-endian floats.
    static constexpr int stateSize = 24;

    AnimationPlayer* animationPlayer = nullptr;
    float speedScale = 0;
    float acceleration = 0;
    float targetPosition = 0;
    Qo::Fp::Space* directionNode = nullptr; // its world x axis is the direction of motion
    float position = 0;
    float velocity = 0;
    float releaseSpeed = 0;
    const Qo::AnimationChannel_float* channel = nullptr; // moves this body's node

    void initialize();
    void setAnimationPlayer(AnimationPlayer& player) { animationPlayer = &player; }
    // Pulling back (a target above the position) is immediate.
    void setTargetPosition(float p);

    // Without a player, or a channel on the node, the spring poses nothing.
    void postInitialize() override;
    void reset() override {}
    void process(float h) override;
    void actualize() override;

    void saveState(const Scene& scene, Qo::OutputStream& stream) const override;
    // A cut record, or one whose acceleration is negative or not a finite number, fails
    // the stream and changes nothing.
    void loadState(Scene& scene, Qo::InputStream& stream) override;

    // The player's time (seconds) that shows the current position.
    float animationTime() const;
    // The body's velocity along the direction node, and the node and the pose at the
    // position.
    void follow();
};

} // namespace Physics
