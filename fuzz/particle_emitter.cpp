// Reads untrusted bytes as a particle emitter's record (the body of an effect element) with
// a model meta of one material and one mesh, then steps the loaded emitter through a few
// frames (looping, local, spread, mirrored) and clones it.

#include "Qo/InputStream.h"
#include "Qo/ModelMeta.h"
#include "Qo/ParticleEmitter.h"

#include "support/MeshTestKinds.h"
#include "support/ModelTestKinds.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    static bool registered = (Qo::TypeInfo::update(), true);
    (void)registered;
    Qo::ModelMeta meta;
    meta.add(*new qotest::TestMaterial);
    auto* collection = static_cast<Qo::Fp::ModelComponentCollection_Mesh*>(meta.addModelComponent(0xB001));
    collection->meshes.add(Qo::SharedPointer<Qo::Fp::Mesh>(new qotest::TestMesh));
    Qo::MemoryInputStream stream(data, int(size));
    stream.errorHandler = &Qo::nullInputStreamErrorHandler;
    Qo::Fp::ParticleEmitter emitter;
    if (!emitter.load(stream, meta))
        return 0;
    fuzzReached();
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    float sink = 0;
    for (int i = 0; i < 8; ++i) {
        m.m[12] += 0.5f;
        if (i == 4)
            m.m[0] = -2; // mirrored
        emitter.process(i == 6 ? 100.0f : 0.03f, m);
        sink += float(emitter.particleCount) + emitter.phase;
    }
    Qo::Fp::ParticleEmitter copy;
    emitter.cloneInto(false, copy);
    copy.process(0.03f, m);
    emitter.reset();
    emitter.process(0.03f, m);
    volatile float out = sink + float(copy.particleCount);
    (void)out;
    return 0;
}
