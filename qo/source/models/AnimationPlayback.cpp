/*
 * Binds an animation's channels to a model's targets and plays them, either straight onto the
 * targets or through stored states that can be blended first. Model fills an AnimationInstance
 * with nodes of target, slot and channel; the iterator and the state then walk those nodes in
 * order. One cursor runs through their byte buffer during a walk, so both have to be initialized
 * again after the node list changes. The iterator keeps search positions between calls, while the
 * state keeps sampled values.
 */
#include "Qo/AnimationInstance.h"

#include "Qo/Animatable.h"
#include "Qo/Animation.h"
#include "Qo/Fatal.h"
#include "Qo/Model.h"
#include "Qo/Skeleton.h"
#include "Qo/Space.h"

#include <cmath>
#include <limits>

namespace Qo::Fp {

// The node shares ownership of the channel but holds the target by plain pointer, so the target
// must outlive playback.
void AnimationInstance::add(Animatable& target, int targetSlot, AnimationChannel_float& channel) {
    Node node{&target, targetSlot, SharedPointer<AnimationChannel_float>(&channel)};
    nodes.add(node);
}

void AnimationInstance::reserveFor(int n) {
    if (nodes.getCapacity() < nodes.getCount() + n)
        nodes.reserve(nodes.getCount() + n);
}

// Contents are not kept across a size change, and the new bytes are uninitialised.
void AnimationBuffer::resize(int n) {
    if (n == count)
        return;
    delete[] bytes;
    bytes = n > 0 ? new uint8_t[size_t(n)] : nullptr;
    count = n;
}

namespace {

int totalSize(const AnimationInstance& instance, int (AnimationChannel_float::*size)() const) {
    int sum = 0;
    for (const AnimationInstance::Node& node : instance.nodes)
        sum += (node.channel.get()->*size)();
    return sum;
}

} // namespace

// ---- iterator --------------------------------------------------------------------------------

void AnimationIterator::initialize(const AnimationInstance& bound) {
    instance = &bound;
    cache.resize(totalSize(bound, &AnimationChannel_float::cacheSize));
    // the cache may hold another instance's indices: the next forward step searches afresh
    localTime = std::numeric_limits<float>::quiet_NaN();
}

// In play mode 1 time wraps: length 10 at speed 2 gives a period of 5, so t = 12 maps to 2, which
// is key time 4.
float AnimationIterator::mapTime(float t) const {
    if (instance->playMode != 1)
        return t;
    const float period = instance->length / instance->speed;
    // A zero, negative or NaN period gives time 0 instead of reaching fmod.
    return period > 0 ? std::fmod(t, period) : 0.0f;
}

void AnimationIterator::setToAndApply(float t) {
    time = t;
    localTime = mapTime(t);
    const float keyTime = localTime * instance->speed;
    Pointer cursor(cache.data());
    for (const AnimationInstance::Node& node : instance->nodes)
        node.channel->setToAndApply(keyTime, *node.animatable, node.targetSlot, cursor);
}

void AnimationIterator::forwardToAndApply(float t) {
    time = t;
    const float local = mapTime(t);
    const float keyTime = local * instance->speed;
    // An equal or earlier time, a wrapped loop and the initial NaN compare false, so the channels
    // search from scratch and rewrite their cache.
    const bool forward = local > localTime;
    Pointer cursor(cache.data());
    for (const AnimationInstance::Node& node : instance->nodes) {
        if (forward)
            node.channel->forwardToAndApply(keyTime, *node.animatable, node.targetSlot, cursor);
        else
            node.channel->setToAndApply(keyTime, *node.animatable, node.targetSlot, cursor);
    }
    localTime = local;
}

// ---- state -----------------------------------------------------------------------------------

void AnimationState::initialize(const AnimationInstance& bound) {
    instance = &bound;
    values.resize(totalSize(bound, &AnimationChannel_float::stateSize));
}

void AnimationState::set(float t) {
    // The play mode is not consulted here: t is scaled by the speed but not wrapped.
    const float keyTime = t * instance->speed;
    Pointer cursor(values.data());
    for (const AnimationInstance::Node& node : instance->nodes)
        node.channel->getState(keyTime, cursor);
}

void AnimationState::setInterpolated(float w, const AnimationState& a, const AnimationState& b) {
    // The three cursors advance together, so with unequal sizes one of them would run past its
    // buffer.
    if (a.values.size() != values.size() || b.values.size() != values.size())
        fatal("AnimationState::setInterpolated: states of different bindings");
    Pointer out(values.data());
    ConstPointer from(a.values.data());
    ConstPointer to(b.values.data());
    for (const AnimationInstance::Node& node : instance->nodes)
        node.channel->interpolateState(out, w, from, to);
}

void AnimationState::apply() const {
    Pointer cursor(values.data());
    for (const AnimationInstance::Node& node : instance->nodes)
        node.channel->applyState(cursor, *node.animatable, node.targetSlot);
}

} // namespace Qo::Fp

// ---- binding a model's targets ----------------------------------------------------------------

namespace Qo::Fp {

namespace {

bool sameName(const IString* name, const IString& wanted) {
    // An unnamed candidate matches a track whose name is null.
    return name ? *name == wanted : wanted.isNull();
}

void bindByName(Animatable& candidate, const Animation::Node& track, AnimationInstance& instance) {
    if (candidate.animatableCategory() != uint32_t(track.target) ||
        !sameName(candidate.animatableName(), track.name))
        return;
    // Forwarding may name another object to receive the channel, or none, in which case nothing is
    // bound.
    int slot = track.targetSlot;
    Animatable* target = candidate.animatableForward(slot);
    if (target)
        instance.add(*target, slot, *track.channel);
}

} // namespace

void Model::createAnimationInstance(const Animation& animation, AnimationInstance& instance) const {
    instance.clear();
    instance.length = animation.length;
    instance.speed = animation.speed;
    instance.playMode = animation.playMode;
    addToAnimationInstance(animation, instance);
}

void Model::addToAnimationInstance(const Animation& animation, AnimationInstance& instance) const {
    // One node per track is a starting guess; a track bound by name can add several.
    instance.reserveFor(animation.nodes.getCount());
    for (const Animation::Node& track : animation.nodes) {
        if (!track.channel)
            continue; // a node without a channel drives nothing
        // Targets below categoryTargets are indices into animatables; the others are categories,
        // matched together with the name.
        if (track.target < Animation::categoryTargets) {
            // an index outside the table names no target
            if (track.target >= 0 && track.target < animatables.getCount() && animatables[track.target])
                instance.add(*animatables[track.target], track.targetSlot, *track.channel);
            continue;
        }
        for (Animatable* candidate : animatables)
            if (candidate)
                bindByName(*candidate, track, instance);
        // The compare is for exactly Joint's type id, which is what makes the static_cast valid.
        for (Space* node : nodes)
            if (node && node->getTypeInfo().typeId == Joint::m_stypeInfo.typeId)
                bindByName(*static_cast<Joint*>(node), track, instance);
    }
}

} // namespace Qo::Fp
