#pragma once

// The stand-in for the particle-emitter node kind (type 0x4001) until the real kind exists:
// it reads the Transformable record only (as qotest::emitterNode writes it) and records
// whether it was frozen. Registered wherever this header is included.

#include "Qo/EmitterNode.h"
#include "Qo/Transformable.h"
#include "Qo/TypeRegistry.h"
#include "writers/CollisionMeshWriter.h"

namespace qotest {

class TestEmitterNode : public Qo::TypeInfoableDerived<int(particleEmitterTypeId), Qo::Fp::Transformable,
                                                       TestEmitterNode, Qo::Fp::NodeCreator<TestEmitterNode>>,
                        public Qo::Fp::EmitterNode {
public:
    static constexpr const char* m_typeName = "TestEmitterNode";
    bool frozen = false;

    TestEmitterNode() {}
    TestEmitterNode(Qo::InputStream& stream, Qo::ModelMeta& meta) : TypeInfoableDerived(stream, meta) {}
    void setFrozen(bool f) override { frozen = f; }
    Qo::Fp::Space* clone(unsigned flags, const Qo::ModelMeta&, Qo::ModelMeta&) const override {
        TestEmitterNode* copy = new TestEmitterNode;
        copyTo_(*copy, flags);
        return copy;
    }
};

inline const Qo::TypeInfo* const physicsTestKinds[] = {&TestEmitterNode::m_stypeInfo};

} // namespace qotest
