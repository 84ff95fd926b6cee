#pragma once

// The stand-in for the particle-emitter node kind (type 0x4001) until the real kind exists:
// it reads the Transformable record only (as qotest::emitterNode writes it) and records
// whether it was frozen. Registered wherever this header is included.

#include "Qo/EmitterNode.h"
#include "Qo/Transformable.h"
#include "Qo/TypeRegistry.h"
#include "writers/CollisionMeshWriter.h"

#include <vector>

namespace qotest {

class TestEmitterNode : public Qo::TypeInfoableDerived<int(particleEmitterTypeId), Qo::Fp::Transformable,
                                                       TestEmitterNode, Qo::Fp::NodeCreator<TestEmitterNode>>,
                        public Qo::Fp::EmitterNode {
public:
    static constexpr const char* m_typeName = "TestEmitterNode";
    bool frozen = false;
    // Each emission: the seconds, whether the emitter was unfrozen for it, and the placement.
    struct Emission {
        float seconds;
        bool unfrozen;
        Qo::Matrix_float placement;
    };
    std::vector<Emission> emissions;
    int restarts = 0;
    bool emitting = false;

    TestEmitterNode() {}
    TestEmitterNode(Qo::InputStream& stream, Qo::ModelMeta& meta) : TypeInfoableDerived(stream, meta) {}
    void setFrozen(bool f) override { frozen = f; }
    void emit(float seconds, const Qo::Matrix_float& placement) override {
        emissions.push_back({seconds, !frozen, placement});
    }
    void restart() override { ++restarts; }
    bool isEmitting() const override { return emitting; }
    Qo::Fp::Space* clone(unsigned flags, const Qo::ModelMeta&, Qo::ModelMeta&) const override {
        TestEmitterNode* copy = new TestEmitterNode;
        copyTo_(*copy, flags);
        return copy;
    }
};

inline const Qo::TypeInfo* const physicsTestKinds[] = {&TestEmitterNode::m_stypeInfo};

} // namespace qotest
