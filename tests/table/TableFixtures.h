#pragma once

// Fixtures of the table runtime tests: a model of named transformables and a two-clip
// animation moving them along x, loaded from the test writers.

#include "Qo/Animation.h"
#include "Qo/InputStream.h"
#include "Qo/Model.h"

#include "support/ModelFixture.h"
#include "writers/AnimationWriter.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tabletest {

using qotest::Bytes;

inline std::unique_ptr<Qo::Fp::Animation> loadAnimation(const qotest::AnimationWriter& writer) {
    const Bytes bytes = writer.build();
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    auto animation = std::make_unique<Qo::Fp::Animation>();
    EXPECT_TRUE(animation->loadableLoad(Qo::PureString("a.qoa"), stream, nullptr));
    return animation;
}

// Root "R" with the children named.
inline Bytes modelBytes(const std::vector<std::string>& children) {
    qotest::ModelWriter w;
    std::vector<qotest::ModelNode> nodes;
    for (const std::string& name : children)
        nodes.push_back(qotest::transformable(name));
    w.root = qotest::transformable("R", nullptr, nodes);
    return w.build();
}

// Node "A" at x = 2 × key time, key time 0..2 (speed 1); clips "open" 0..1 and "close" 1..2.
// Node "B" (when asked for) at x = -key time.
inline qotest::AnimationWriter twoClipWriter(bool withB = false) {
    qotest::AnimationWriter w;
    w.length = 2;
    w.speed = 1;
    w.clips = {{"open", 0, 1}, {"close", 1, 2}};
    w.nodes.push_back({0x200000, "A", 0,
                       qotest::floatKeysRecord(qotest::channel::translationRotation,
                                               {{0, 0, 0, 0, 0, 0, 0, 1}, {2, 4, 0, 0, 0, 0, 0, 1}})});
    if (withB)
        w.nodes.push_back({0x200000, "A", 0,
                           qotest::floatKeysRecord(qotest::channel::translationRotation,
                                                   {{0, 0, 0, 0, 0, 0, 0, 1}, {2, -2, 0, 0, 0, 0, 0, 1}})});
    return w;
}

inline float xOf(const Qo::Fp::Model& model, const char* name) {
    return model.findSpaceByName(Qo::PureString(name))->currentWorldMatrix().getTranslation().x;
}

} // namespace tabletest
