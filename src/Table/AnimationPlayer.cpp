/*
 * Drives an iterator over an animation instance to play clips and, on request, mixes the pose with
 * an earlier one. initialize must come first, as it binds the model's nodes and attaches the
 * iterator. Starting a clip sets the iterator and the end time; process then advances the time and
 * updateTimeTo poses the nodes, blending while blend is below 1. Clip bounds are divided by the
 * animation's speed to get the iterator's times.
 */
#include "Table/AnimationPlayer.h"

#include <cstring>

#include "Table/BigEndian.h"
#include "Table/TableLog.h"

// stamp stores the value before the increment, so the first stamp after resetTimeStamps is 0 and
// -1 marks a player with no stamp since its reset.
int32_t AnimationPlayer::gtimeStamp = 0;

void AnimationPlayer::initialize(Qo::Fp::Model& model) {
    model.createAnimationInstance(*animation, instance);
    iterator.initialize(instance);
    reset();
}

void AnimationPlayer::reset() {
    playing = false;
    // Any blend of 1 or more means no cross-fade; with a rate of 0 it stays that way. A negative
    // clipEnd likewise means no end.
    blend = 100;
    blendRate = 0;
    clipEnd = -1;
    loopStart = -1;
    clip = -1;
    lastPlayedClip = -1;
    timeStamp = -1;
    rate = 1.0f;
    unblended = true;
}

void AnimationPlayer::removeAnimatableIfPossible(Qo::Animatable& target) {
    // Runs backwards so that removing an entry does not shift one still to be checked. The
    // iterator is then set up again for the changed list.
    for (int i = instance.nodes.getCount() - 1; i >= 0; --i)
        if (instance.nodes[i].animatable == &target)
            instance.nodes.removeAt(i);
    iterator.initialize(instance);
}

bool AnimationPlayer::isClip(int c) const {
    return c >= 0 && c < animation->clips.getCount();
}

void AnimationPlayer::startClip(int c) {
    const Qo::Fp::Animation::Clip& entry = animation->clips[c];
    clip = c;
    // No clip counts as finished until process reaches the end of this one.
    lastPlayedClip = -1;
    const float start = entry.start / animation->speed;
    iterator.setToAndApply(start);
    clipEnd = entry.end / animation->speed;
    clipStart = start;
    playing = true;
    loopStart = -1;
    stamp();
}

void AnimationPlayer::playClip(int c) {
    if (!isClip(c))
        return;
    blend = 100;
    blendRate = 0;
    startClip(c);
    unblended = true;
}

void AnimationPlayer::playClip(int c, float blendTime) {
    if (!isClip(c))
        return;
    // The starting pose must be taken before startClip moves the iterator. With no fade on screen,
    // the iterator's current time describes that pose.
    if (unblended) {
        fromState.initialize(instance);
        fromState.set(iterator.mapTime(iterator.time));
    } else {
        // a running cross-fade goes on from what is on screen
        fromState.initialize(instance);
        if (blendedState.values.size() == fromState.values.size() && fromState.values.size() > 0)
            std::memcpy(fromState.values.data(), blendedState.values.data(), size_t(fromState.values.size()));
    }
    blend = 0;
    // A blendTime of 0.25 s gives a rate of 4 per second.
    blendRate = 1 / blendTime;
    startClip(c);
    // startClip has just posed the nodes at the new clip's start; putting the old pose back avoids
    // a visible jump before the first blended step.
    fromState.apply();
}

void AnimationPlayer::clipPlayed(int c) {
    if (!isClip(c))
        return;
    clip = c;
    lastPlayedClip = c;
    iterator.setToAndApply(animation->clips[c].end / animation->speed);
    stamp();
}

void AnimationPlayer::seek(const Qo::PureString& clipName) {
    const int c = animation->findClipIndexByName(clipName);
    if (c < 0) {
        log_table.log_(Qo::LogLevel_ERROR, "Animation %n has no clip %n", animation->name, clipName);
        return;
    }
    clip = -1;
    lastPlayedClip = -1;
    iterator.setToAndApply(animation->clips[c].start / animation->speed);
    unblended = true;
    stamp();
}

void AnimationPlayer::updateTimeTo(float t) {
    // A forward move continues from the current time; going back needs the iterator set anew.
    if (t < iterator.time)
        iterator.setToAndApply(t);
    else
        iterator.forwardToAndApply(t);
    if (blend < 1) {
        targetState.initialize(instance);
        targetState.set(iterator.localTime);
        blendedState.initialize(instance);
        // bindings removed since the fade began leave nothing to fade from
        if (fromState.values.size() == targetState.values.size()) {
            // The mix overwrites the pose the iterator has just applied. blendedState is kept
            // because a new fade may start from it.
            blendedState.setInterpolated(blend, fromState, targetState);
            blendedState.apply();
            unblended = false;
        } else {
            unblended = true;
        }
    } else {
        unblended = true;
    }
    stamp();
}

void AnimationPlayer::process(float dt) {
    if (!playing)
        return;
    float t = iterator.time + rate * dt;
    // With clipEnd 2, time 1.95 and a step of 0.1, t is cut from 2.05 to 2, so the final pose is
    // exact and still gets applied below.
    if (clipEnd >= 0 && t > clipEnd) {
        playing = false;
        lastPlayedClip = clip;
        t = clipEnd;
        clipEnd = -1;
    }
    updateTimeTo(t);
    // Raised after posing, so the first step of a fade shows the old pose: with a rate of 2 and dt
    // 0.1 the weights are 0, 0.2, 0.4.
    blend += blendRate * dt;
}

void AnimationPlayer::saveState(Qo::OutputStream& stream) const {
    uint8_t record[stateSize];
    record[0] = playing ? 1 : 0;
    // One flag byte, five floats, two integers and the time make 33 bytes. A running fade is not
    // recorded; loadState ends it.
    putBeFloat(record + 1, loopStart);
    putBeFloat(record + 5, loopEnd);
    putBeFloat(record + 9, clipEnd);
    putBeFloat(record + 13, clipStart);
    putBeFloat(record + 17, rate);
    putBe32(record + 21, uint32_t(clip));
    putBe32(record + 25, uint32_t(lastPlayedClip));
    putBeFloat(record + 29, iterator.time);
    stream.writeSafe(record, stateSize);
}

void AnimationPlayer::loadState(Qo::InputStream& stream) {
    const bool loadedPlaying = stream.fread_u8() != 0;
    const float loadedLoopStart = stream.fread_be_float();
    const float loadedLoopEnd = stream.fread_be_float();
    const float loadedClipEnd = stream.fread_be_float();
    const float loadedClipStart = stream.fread_be_float();
    const float loadedRate = stream.fread_be_float();
    const int32_t loadedClip = stream.fread_be_s32();
    const int32_t loadedLastPlayed = stream.fread_be_s32();
    const float time = stream.fread_be_float();
    if (stream.hasFailed())
        return;
    // -1 stands for no clip. Any other index must exist in this animation, and the check comes
    // before a field changes.
    if ((loadedClip != -1 && !isClip(loadedClip)) || (loadedLastPlayed != -1 && !isClip(loadedLastPlayed))) {
        stream.reportCorrupt();
        return;
    }
    playing = loadedPlaying;
    loopStart = loadedLoopStart;
    loopEnd = loadedLoopEnd;
    clipEnd = loadedClipEnd;
    clipStart = loadedClipStart;
    rate = loadedRate;
    clip = loadedClip;
    lastPlayedClip = loadedLastPlayed;
    iterator.setToAndApply(time);
    unblended = true;
    blend = 100;
    blendRate = 0;
    stamp();
}
