#pragma once

// A full emitter for the step's allocation test and benchmark: 16,384 long-lived particles
// on a sphere shell, keyed alpha and width, looping, acted on by a constant and an
// exponential field. And a model crowded with emitters of the largest capacity, whose
// records alone must not claim memory.

#include "Qo/ForceField.h"
#include "Qo/InputStream.h"
#include "Qo/ModelMeta.h"
#include "Qo/ParticleEmitter.h"
#include "support/ModelTestKinds.h"
#include "writers/ModelWriter.h"

#include <string>
#include <vector>

namespace qotest {

struct FullEmitter {
    Qo::ModelMeta meta;
    Qo::Fp::ForceField_Constant gravity;
    Qo::Fp::ForceField_PointExponentialDecay pull;
    Qo::Fp::ParticleEmitter emitter;

    FullEmitter() {
        meta.add(*new TestMaterial);
        EmitterRecord r;
        r.capacity = 16384;
        r.flags = Qo::Fp::ParticleEmitter::flagLooping | 0x40006;
        r.shapeTypeId = sphereShapeTypeId;
        r.shapeValues = {1, 2, 0, 0.5f};
        for (auto& c : r.channels)
            c = linearChannel(1, 1);
        r.channels[Qo::Fp::ParticleEmitter::emissionRate] = linearChannel(400000, 400000);
        r.channels[Qo::Fp::ParticleEmitter::lifetimeMin] = linearChannel(1000, 1000);
        r.channels[Qo::Fp::ParticleEmitter::lifetimeMax] = linearChannel(2000, 2000);
        r.channels[Qo::Fp::ParticleEmitter::alphaOverLife] = keyedChannel({{0, 0}, {0.1f, 1}, {1, 0}});
        r.channels[Qo::Fp::ParticleEmitter::widthOverLife] = keyedChannel({{0, 1}, {0.5f, 2}, {1, 1}});
        const Bytes bytes = writeEmitter(r);
        loadRecord(bytes, *this);
        gravity.vector = Qo::Vector3_float(0, -9.81f, 0);
        pull.strength = 2;
        pull.decay = 0.5f;
        emitter.forceFields.add(&gravity);
        emitter.forceFields.add(&pull);
        // Fill the array.
        emitter.process(0.05f, Qo::Matrix_float::identity);
    }

private:
    static void loadRecord(const Bytes& bytes, FullEmitter& self) {
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        self.emitter.load(stream, self.meta);
    }
};

// A model (.qom) of one material and `count` effect-element nodes, each an emitter record
// of the given capacity (about 480 bytes a node).
inline Bytes crowdedEmitterModel(int count = 1000, int32_t capacity = 16384) {
    ModelWriter w;
    w.materials = {testMaterialRecord("m")};
    EmitterRecord r;
    r.capacity = capacity;
    const Bytes record = writeEmitter(r);
    std::vector<ModelNode> nodes;
    for (int i = 0; i < count; ++i) {
        TransformableFields fields;
        fields.space.name = "fx" + std::to_string(i);
        nodes.push_back(transformableNode(emitterNodeTypeId, fields, record));
    }
    w.root = transformable("root", nullptr, std::move(nodes));
    return w.build();
}

} // namespace qotest
