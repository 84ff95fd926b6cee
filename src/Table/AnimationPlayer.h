#pragma once

// Plays the named clips of one loaded animation on the nodes of one model, optionally
// cross-fading from the pose on screen. A global stamp orders the players' latest pose
// changes, so that players posing the same nodes are re-applied in that order after a load.

#include <cstdint>

#include "Qo/Animation.h"
#include "Qo/AnimationInstance.h"
#include "Qo/InputStream.h"
#include "Qo/Model.h"
#include "Qo/OutputStream.h"
#include "Qo/String.h"

class AnimationPlayer {
public:
    static constexpr int stateSize = 33;

    Qo::Fp::Animation* animation; // shared through the data repository
    Qo::Fp::AnimationInstance instance;
    Qo::Fp::AnimationIterator iterator;
    bool playing = false;
    float loopStart = -1;
    float loopEnd = 0;
    float clipEnd = -1;
    float clipStart = 0;
    float rate = 1.0f;
    float blend = 100.0f;
    float blendRate = 0;
    int32_t clip = -1;
    int32_t lastPlayedClip = -1;
    int32_t timeStamp = -1;
    Qo::Fp::AnimationState targetState;
    Qo::Fp::AnimationState blendedState;
    Qo::Fp::AnimationState fromState;
    bool unblended = true;

    // Shared by every player of every table; raised atomically (two tables may stamp from
    // two threads; only the order matters).
    static int32_t gtimeStamp;

    explicit AnimationPlayer(Qo::Fp::Animation& a) : animation(&a) {}
    AnimationPlayer(const AnimationPlayer&) = delete;
    AnimationPlayer& operator=(const AnimationPlayer&) = delete;

    void initialize(Qo::Fp::Model& model);
    void reset();
    void removeAnimatableIfPossible(Qo::Animatable& target);

    // Clip indices outside the animation's clips do nothing.
    void playClip(int c);
    void playClip(int c, float blendTime);
    void clipPlayed(int c);
    // A name the animation lacks is logged and does nothing.
    void seek(const Qo::PureString& clipName);
    void updateTimeTo(float t);
    void process(float dt);

    void saveState(Qo::OutputStream& stream) const;
    // A cut record fails the stream and changes nothing.
    void loadState(Qo::InputStream& stream);

    void stamp() { timeStamp = __atomic_fetch_add(&gtimeStamp, 1, __ATOMIC_RELAXED); }
    static void resetTimeStamps() { __atomic_store_n(&gtimeStamp, 0, __ATOMIC_RELAXED); }

private:
    bool isClip(int c) const;
    void startClip(int c);
};
