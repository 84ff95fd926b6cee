/*
 * Writes emitter records as seeds: five that differ in shape, followed by two with texture
 * animation. All of them start from the same base record and change only what they are meant to
 * cover.
 */
#include "corpus/Corpus.h"
#include "writers/ModelWriter.h"

#include <string>

namespace {

// Emitter records: each shape, each particle kind, keyed channels, texture animation and
// force-field indices.
qotest::EmitterRecord base() {
    qotest::EmitterRecord r;
    r.capacity = 32;
    // Gives every channel a plain ramp first; channels 0 and 19 are replaced afterwards, so this
    // loop has to come before them.
    for (auto& c : r.channels)
        c = qotest::linearChannel(0.5f, 1);
    r.channels[0] = qotest::linearChannel(100, 200);
    r.channels[19] = qotest::keyedChannel({{0, 0}, {0.3f, 1}, {1, 0}});
    return r;
}

void seeds(const std::string& dir) {
    struct Shape {
        uint32_t id;
        std::vector<float> values;
    };
    const Shape shapes[] = {{0x2001, {0, 1}},
                            {0x2002, {1, 2, 0, 0.5f}},
                            {0x2003, {1, 1, 0.2f, 0.8f}},
                            {0x2004, {-1, 1, 2, 0, 1}},
                            {0x2005, {1, 2, 0, 1}}};
    int n = 0;
    for (const Shape& shape : shapes) {
        qotest::EmitterRecord r = base();
        r.shapeTypeId = shape.id;
        r.shapeValues = shape.values;
        // The field from bit 25 runs 0, 1, 2, 0, 1 over the five shapes, and the fourth (n = 3)
        // gets two extra bits.
        r.flags = 0x10000 | (uint32_t(n % 3) << 25) | (n == 3 ? 0x10020000u : 0u);
        // Only the third shape (n = 2) has the value 2 in that field, and it alone names a mesh.
        if ((n % 3) == 2)
            r.meshes = {0};
        r.forceFields = {uint32_t(n)};
        qotest::writeSeed(dir, "shape" + std::to_string(n++), qotest::writeEmitter(r));
    }
    qotest::EmitterRecord frames = base();
    frames.flags = 0x10000 | (1u << 20);
    frames.frameColumns = 4;
    frames.frameRows = 2;
    // Four columns by two rows give exactly these eight frames.
    frames.frameCount = 8;
    frames.frameRate = 30;
    frames.frameLoopStart = 2;
    qotest::writeSeed(dir, "frames_rate", qotest::writeEmitter(frames));
    // The same record goes on with its grid and rate still set; the field from bit 20 changes from
    // 1 to 2 and a cycle count is added.
    frames.flags = 0x40006 | (2u << 20);
    frames.frameCycles = 3;
    qotest::writeSeed(dir, "frames_cycles", qotest::writeEmitter(frames));
}

qotest::CorpusGenerator generator("particle_emitter", seeds);

} // namespace
