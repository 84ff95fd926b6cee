/*
 * Checks the animation loader on files built in memory. AnimationWriter turns clips and nodes into
 * bytes, the fixture's load() feeds them through a memory stream into its one Animation, and the
 * tests read what that object kept. A test may load several times into the same Animation, so a
 * later load also has to replace what an earlier one left. Two tests change the replacement id in
 * a static TypeInfo and must put it back to 0 before an assertion can end the test, or later tests
 * would load other channel types.
 */
#include "Qo/Animation.h"
#include "Qo/AnimationCurves.h"
#include "Qo/InputStream.h"
#include "Qo/TypeRegistry.h"

#include "writers/AnimationWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qotest::AnimationClip;
using qotest::AnimationNode;
using qotest::AnimationWriter;
using qotest::Bytes;
using namespace qotest::channel;

class AnimationFile : public testing::Test {
protected:
    void SetUp() override { Qo::TypeInfo::update(); }

    bool load(const Bytes& bytes) {
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        return animation.loadableLoad("anim.qoa", stream, nullptr);
    }
    // Nothing of a failed file is kept.
    void expectEmpty() {
        EXPECT_EQ(animation.clips.getCount(), 0);
        EXPECT_EQ(animation.nodes.getCount(), 0);
    }

    Qo::Fp::Animation animation;
};

std::string clipName(const Qo::Fp::Animation::Clip& clip) {
    return std::string(clip.name, size_t(clip.nameLength));
}

// A small file that loads. Tests take a copy and change it, and the malformed cases index clips[0]
// and nodes[0], so both have to stay.
AnimationWriter oneClipOneNode() {
    AnimationWriter w;
    w.clips = {{"idle", 1, 2}};
    w.nodes = {{3, {}, 4, qotest::constantRecord(0.5f)}};
    return w;
}

TEST_F(AnimationFile, VersionsBeforeSevenHaveNoSpeedAndTheLoopBitGivesPlayModeOne) {
    struct Case {
        uint32_t version;
        uint32_t flags;
        float expectedSpeed;
        // 0xFFFFFFFC sets all bits but the lowest two, so play mode 0 shows that the higher bits
        // don't turn looping on. Bit 1 is clear as well, since it would announce an information
        // block.
        int expectedPlayMode;
    } cases[] = {{6, 1, 1.0f, 1}, {6, 0, 1.0f, 0}, {7, 1, 30.0f, 1}, {9, 0xFFFFFFFC, 30.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        AnimationWriter w = oneClipOneNode();
        w.version = c.version;
        w.flags = c.flags;
        w.length = 12.5f;
        w.speed = 30;
        ASSERT_TRUE(load(w.build()));
        EXPECT_EQ(animation.length, 12.5f);
        EXPECT_EQ(animation.speed, c.expectedSpeed);
        EXPECT_EQ(animation.playMode, c.expectedPlayMode);
        ASSERT_EQ(animation.clips.getCount(), 1);
        EXPECT_EQ(clipName(animation.clips[0]), "idle");
        EXPECT_EQ(animation.clips[0].start, 1);
        EXPECT_EQ(animation.clips[0].end, 2);
        ASSERT_EQ(animation.nodes.getCount(), 1);
        EXPECT_EQ(animation.nodes[0].targetSlot, 4);
    }
}

TEST_F(AnimationFile, TheInformationBlockIsSkippedWholeAndEmptyItIsThirtySixBytes) {
    AnimationWriter plain = oneClipOneNode();
    AnimationWriter withBlock = plain;
    withBlock.flags = 2;
    EXPECT_EQ(withBlock.build().size(), plain.build().size() + 36);
    ASSERT_TRUE(load(withBlock.build()));
    EXPECT_EQ(clipName(animation.clips[0]), "idle");

    // Odd sizes in both parts: if the skip were off by a byte, the clip name and the slot read
    // after it would come out wrong.
    withBlock.infoFirst = Bytes(5, 0xAA);
    withBlock.infoSecond = Bytes(3, 0xBB);
    ASSERT_TRUE(load(withBlock.build()));
    EXPECT_EQ(clipName(animation.clips[0]), "idle");
    EXPECT_EQ(animation.nodes[0].targetSlot, 4);
}

TEST_F(AnimationFile, OnlyCategoryTargetsReadANameAndChannelIdZeroKeepsTheNodeWithoutChannel) {
    AnimationWriter w;
    // 0xFFFFF and 0x100000 are neighbours on the two sides of the limit from which a name is read.
    // Reading a name on the wrong side would shift everything after it, and the different slot
    // numbers make that visible.
    w.nodes = {{0x200000, "flipper", 1, {}},
               {0xFFFFF, {}, 2, qotest::constantRecord(2)},
               {0x100000, std::nullopt, 3, qotest::constantRecord(3)},
               {0, {}, 4, {}}};
    ASSERT_TRUE(load(w.build()));
    ASSERT_EQ(animation.nodes.getCount(), 4);
    const auto& n = animation.nodes;
    EXPECT_EQ(n[0].target, 0x200000);
    EXPECT_EQ(std::string(n[0].name.getText(), size_t(n[0].name.getLength())), "flipper");
    EXPECT_TRUE(n[0].channel.isNull());
    EXPECT_TRUE(n[1].name.isNull());
    EXPECT_EQ(n[1].targetSlot, 2);
    ASSERT_FALSE(n[1].channel.isNull());
    // The node holds the one reference, so the loader has left none of its own behind.
    EXPECT_EQ(n[1].channel->getReferenceCount(), 1);
    EXPECT_TRUE(n[2].name.isNull()); // length byte 255
    EXPECT_EQ(n[2].targetSlot, 3);
    EXPECT_FALSE(n[2].channel.isNull());
    EXPECT_EQ(n[3].targetSlot, 4);
    EXPECT_TRUE(n[3].channel.isNull());
}

TEST_F(AnimationFile, EmptyFilesLoadAndClipLookupsFindTheFirstOfEqualNames) {
    ASSERT_TRUE(load(AnimationWriter().build()));
    expectEmpty();
    EXPECT_EQ(animation.findClipIndexByName("idle"), -1);

    AnimationWriter w;
    // Indices run from 0 to 4. "run" stands at 1 and 3, so a search must stop at 1; "Run" at 2
    // differs only in case; 24 bytes is the longest name that loads.
    w.clips = {{"", 0, 0}, {"run", 0, 1}, {"Run", 1, 2}, {"run", 2, 3}, {std::string(24, 'x'), 3, 4}};
    ASSERT_TRUE(load(w.build()));
    EXPECT_EQ(animation.findClipIndexByName("run"), 1);
    EXPECT_EQ(animation.clipIndexByName("run"), 1);
    EXPECT_EQ(animation.findClipIndexByName("Run"), 2);
    EXPECT_EQ(animation.findClipIndexByName(""), 0);
    EXPECT_EQ(animation.findClipIndexByName(std::string(24, 'x').c_str()), 4);
    EXPECT_EQ(animation.findClipIndexByName("ru"), -1);
    EXPECT_EQ(animation.findClipIndexByName("walk"), -1);
}

TEST_F(AnimationFile, AReplacementIdIsFollowedWithinTheChannelFamily) {
    Qo::TypeInfo& list = Qo::AnimationChannel_float_List_float::m_stypeInfo;
    AnimationWriter w;
    w.nodes = {{0, {}, 0, qotest::keysRecord(listFloat, {{0, 1}, {1, 2}})}};
    list.replacementId = linearFloat;
    const bool loaded = load(w.build());
    // Reset before the assertion, since ASSERT_TRUE returns from the test on failure and the
    // static type info would keep the replacement.
    list.replacementId = 0;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(&animation.nodes[0].channel->getTypeInfo(),
              &Qo::AnimationChannel_float_Linear_float::m_stypeInfo);
}

TEST_F(AnimationFile, MalformedFilesFailAndKeepNothing) {
    struct Case {
        const char* what;
        AnimationWriter writer;
    };
    std::vector<Case> cases;
    // Each case is the valid file with one change, so a failed load can be put down to that
    // change.
    auto add = [&](const char* what, auto change) {
        AnimationWriter w = oneClipOneNode();
        change(w);
        cases.push_back({what, w});
    };
    add("bad signature", [](AnimationWriter& w) { w.signature[3] = 0xCE; });
    add("model file kind", [](AnimationWriter& w) { w.kind = 32; });
    for (uint32_t id : {0x3000u, 0x3001u, 0x3002u, 0x3040u, 0x3060u, 0x3080u, 0x3222u, 0x1000u, 0x50F0u})
        add("id outside the family", [id](AnimationWriter& w) { w.nodes[0].channel.typeId = id; });
    add("negative target", [](AnimationWriter& w) { w.nodes[0].target = -1; });
    add("clip name over 24 bytes", [](AnimationWriter& w) { w.clips[0].name = std::string(25, 'a'); });
    add("keyed channel without keys",
        [](AnimationWriter& w) { w.nodes[0].channel = qotest::keysRecord(linearFloat, {}); });
    add("negative key count", [](AnimationWriter& w) {
        w.nodes[0].channel = qotest::keysRecord(listFloat, {{0, 1}}, -1);
    });
    add("empty flag list", [](AnimationWriter& w) { w.nodes[0].channel = qotest::flagListRecord({}); });
    add("empty TCB", [](AnimationWriter& w) { w.nodes[0].channel = qotest::tcbRecord({}); });
    add("key count past the data", [](AnimationWriter& w) {
        // Only one segment is written while the count claims 134217728, so the load must fail when
        // the data doesn't bear the count out.
        w.nodes[0].channel = qotest::bezierRecord({{{0, 1, 0, 0}, {0, 1, 0, 0}}}, 0x08000000);
    });
    add("clip count past the data", [](AnimationWriter& w) { w.clipCountOverride = 0x40000000; });
    add("node count past the data", [](AnimationWriter& w) { w.nodeCountOverride = 0xFFFFFFFF; });
    // "idle" has 4 bytes. A length of 20 is still within the limit of 24, so the length check
    // alone doesn't reject it.
    add("clip length past the data", [](AnimationWriter& w) { w.clips[0].lengthOverride = 20; });
    animation.setName("anim.qoa");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load(oneClipOneNode().build())); // a load before does not survive the failure
        EXPECT_FALSE(load(c.writer.build()));
        expectEmpty();
        // Clearing after a failure covers clips and nodes but leaves the name, here the 8
        // characters set above.
        EXPECT_EQ(animation.name.getLength(), 8); // the repository's name for it stays
    }

    // a replacement chain that leaves the family
    Qo::TypeInfo& constant = Qo::AnimationChannel_float_Constant_float::m_stypeInfo;
    // 0x3000 was refused above when a file named it directly. Here the file is valid and its
    // constant channel is sent there by the replacement.
    constant.replacementId = 0x3000;
    const bool loaded = load(oneClipOneNode().build());
    constant.replacementId = 0;
    EXPECT_FALSE(loaded);
    expectEmpty();
}

TEST_F(AnimationFile, AFileCutAtAnyByteFails) {
    const qotest::SegmentKey rise = {{0, 1, 0, 0}, {0, 1, 2, 3}};
    AnimationWriter w;
    w.flags = 3;
    w.infoFirst = {1, 2};
    w.clips = {{"a", 0, 1}, {"bb", 1, 2}};
    w.nodes = {{0, {}, 0, qotest::keysRecord(linearFloat, {{0, 1}, {1, 2}})},
               {0x200000, "n", 1, qotest::keysRecord(listFloat, {{0, 1}})},
               {1, {}, 2, qotest::bezierRecord({rise})},
               {2, {}, 3, qotest::tcbRecord({{0, {1}}, {1, {2}}})},
               {3, {}, 4, qotest::constantRecord(1)},
               {4, {}, 5, qotest::noiseRecord({})},
               {5, {}, 6, qotest::linearPointRecord({{0, 1, 2, 3}})},
               {6, {}, 7, qotest::bezierPointRecord({{rise, rise, rise}})},
               {7, {}, 8, qotest::tcbRecord({{0, {1, 2, 3}}})},
               {8, {}, 9, qotest::flagListRecord({{0, true}, {1, false}})},
               {0x300000, std::nullopt, 10, {}}};
    const Bytes whole = w.build();
    // The whole file must load first, or the failures below would prove nothing about the cuts.
    ASSERT_TRUE(load(whole));
    ASSERT_EQ(animation.nodes.getCount(), 11);
    // Runs from the empty file to one byte short. The first pass loads over the 11 nodes kept from
    // the whole file, so it also shows that they are dropped.
    for (size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        ASSERT_FALSE(load(Bytes(whole.begin(), whole.begin() + long(size))));
        expectEmpty();
    }
}

} // namespace
