/*
 * Ties the simulated ball to a model: setModel picks out the nodes the ball places and gathers the
 * model's particle emitters into the slots that Scene::process4 emits from. Its checks come before
 * the first write, so a refused model leaves the previous one in use.
 */
#include "Physics/GameBall.h"

#include "Qo/EmitterNode.h"
#include "Qo/Log.h"
#include "Qo/Model.h"
#include "Qo/Space.h"

namespace Physics {
Qo::Log log_physics(Qo::log, Qo::PureString("physics", 7), Qo::LogLevel_NOTICE);
} // namespace Physics

namespace {

// A node the ball can place: one with a local matrix of its own.
Qo::Fp::Space* placeable(Qo::Fp::Space* node) {
    return node && node->localMatrix ? node : nullptr;
}

// The node after this one in depth-first order within the subtree of root, or null.
Qo::Fp::Space* nextInTree(Qo::Fp::Space* node, const Qo::Fp::Space* root) {
    if (node->firstChild)
        return node->firstChild;
    // Climbs until a node has a next sibling; stopping at root keeps root's own siblings out of
    // the walk.
    for (; node && node != root; node = node->parent)
        if (node->next)
            return node->next;
    return nullptr;
}

} // namespace

bool Ball::setModel(Qo::Fp::Model& m) {
    Qo::Fp::Space* ball = m.getSpaceByName(Qo::PureString("ball", 4));
    if (!ball)
        return false;
    if (!placeable(ball)) {
        Physics::log_physics.log_(Qo::LogLevel_ERROR, "Ball model %n: node %n cannot be placed", m.name,
                                  Qo::PureString("ball", 4));
        return false;
    }
    model = &m;
    node = ball;
    shadowNode = placeable(m.findSpaceByName(Qo::PureString("shadow", 6)));
    centreNode = placeable(m.findSpaceByName(Qo::PureString("center", 6)));
    // Old slots are emptied first: a model with fewer emitters must not keep pointers into the
    // previous one, and process4 ends at the first slot without a node.
    for (Physics::EmitterSlot& slot : attachedEmitters)
        slot = Physics::EmitterSlot();
    int taken = 0;
    for (Qo::Fp::Space* n = m.root; n && taken < maxEmitters; n = nextInTree(n, m.root)) {
        Qo::Fp::EmitterNode* emitter = Qo::Fp::asEmitterNode(*n);
        if (!emitter)
            continue;
        emitter->setFrozen(true);
        Physics::EmitterSlot& slot = attachedEmitters[taken++];
        slot.node = n;
        slot.emitter = emitter;
        slot.threshold = Qo::Constants::Physics::attachedEmitterThreshold;
    }
    return true;
}
