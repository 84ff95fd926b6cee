#pragma once

// What the application steers of a particle-emitter node (node type 0x4001): the node kind
// implements this beside its node base, and the application finds the emitters of a model
// by the node type.

#include "Qo/Space.h"

namespace Qo {
namespace Fp {

class EmitterNode {
public:
    static constexpr int nodeTypeId = 0x4001;

    virtual ~EmitterNode() {}
    // A frozen emitter emits nothing (bit 0x80000 of its system's flags).
    virtual void setFrozen(bool frozen) = 0;
    // Runs the particle system for the given seconds with the emitter placed at the matrix.
    virtual void emit(float seconds, const Matrix_float& placement) {
        (void)seconds;
        (void)placement;
    }
    // Starts the particle system afresh (a one-shot effect fires again).
    virtual void restart() {}
    // Whether the particle system is still emitting.
    virtual bool isEmitting() const { return false; }
};

// The emitter side of a node of the emitter type (or of a kind derived from it); null for
// any other node, and for every node while no emitter kind is registered.
inline EmitterNode* asEmitterNode(Space& node) {
    const TypeInfo* emitterType = Space::m_stypeInfo.find(EmitterNode::nodeTypeId);
    if (!emitterType || !node.getTypeInfo().isKindOf(*emitterType))
        return nullptr;
    return dynamic_cast<EmitterNode*>(&node);
}

} // namespace Fp
} // namespace Qo
