// The point magnet and its interface over a placed body: vocabulary and save gates, the
// slots with and without a running owner, pause, release, reset and the tilt operations.

#include <gtest/gtest.h>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "mokelements/ElementFixtures.h"

using namespace elementtest;
using gltest::ClassVocabulary;
using gltest::Find;
using gltest::Snippet;
using gltest::TestEngine;

namespace {

// Follows a switch-on wish from an interface to a physics body, and from there into saved records.
// The fixture loads one small table, and its tests compare the interface's own fields, the body's
// strength and ballMask, and the state read back from the magnet. Order matters: the owner is
// activated first, because the wish reaches the body while that owner runs unpaused. Separate
// tests cover the declared members and a table with pieces left out, and the last two check what
// each save version carries.
TEST(PointMagnetVocabularyTest, TheMagnetAndItsInterfaceHaveTheirMembersAndSaveGates) {
    ClassVocabulary magnet;
    magnet.name = "PointMagnet";
    magnet.interfaces = {"GLResource", "Tiltable"};
    // The 12 and 16 are the first and last save versions that carry this property: the count test
    // further down finds it at 12 and 16 but not at 11 or 17.
    magnet.properties = {{"BallAttractBitsSave", "s64", 3, 12, 16},
                         {"tiltAutoDisable", "bool", 2},
                         {"tiltAutoEnable", "bool", 2},
                         {"geometry", "GLStr", 2}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*GLPointMagnet::GetDescStatic(), magnet));

    ClassVocabulary face;
    face.name = "PointMagnetInterface";
    // State has a lower gate of 12 and no upper one, so it is still counted at version 38. The
    // other properties here carry no version gate.
    face.properties = {{"originalProcessEnabled", "bool", 2},
                       {"processEnabled", "bool", 2},
                       {"Owner", "ResourceOwnerBase", 0},
                       {"AutoOn", "bool", 0},
                       {"AutoOff", "bool", 0},
                       {"State", "bool", 3, 12},
                       {"ballAttractBits", "s64", 2},
                       {"Resource", "PointMagnet", 2},
                       {"strength", "float", 2}};
    face.slots = {{"enableProcess", "void"},
                  {"disableProcess", "void"},
                  {"setBallAttractBits", "Qo::s64"},
                  {"setAttractOnBall", "Qo::s64"},
                  {"unsetAttractOnBall", "Qo::s64"},
                  {"setStrength", "float"},
                  {"on", "void"},
                  {"off", "void"},
                  {"setOn", "void"},
                  {"setOff", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*PointMagnetInterface::GetDescStatic(), face));
}

// A placed magnet "pm", a mode "mode" and an interface "pmi" owned by the mode.
void LoadMagnetTable(TestEngine& engine) {
    Snippet snippet({"HarnessPlacedMagnet", "PointMagnetInterface", "ResourceOwner"});
    snippet.Object("pm", "HarnessPlacedMagnet").Text("pm", "geometry", "magnet_point");
    snippet.Object("mode", "ResourceOwner");
    // The strength of 3.5 is what later tests look for on the body. No ball set is given here, so
    // the interface keeps its default of 255.
    snippet.Object("pmi", "PointMagnetInterface")
        .Property("pmi", "Owner", "mode")
        .Property("pmi", "Resource", "pm")
        .Property("pmi", "strength", "3.5");
    gltest::LoadSnippet(engine, snippet);
}

class PointMagnetTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadMagnetTable(engine);
        pm = Find<HarnessPlacedMagnet>(engine, "pm");
        pmi = Find<PointMagnetInterface>(engine, "pmi");
        mode = Find<GLResourceOwner>(engine, "mode");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use body
        // without checking it again.
        ASSERT_NE(pm->GetBody(), nullptr);
        body = pm->GetBody();
    }

    TestEngine engine;
    // Borrowed pointers, looked up once and never deleted here. Tests go on using them after
    // engine.Reset(), so a reset has to restore these objects in place, not replace them.
    HarnessPlacedMagnet* pm = nullptr;
    PointMagnetInterface* pmi = nullptr;
    GLResourceOwner* mode = nullptr;
    Physics::PointMagnet* body = nullptr;
};

TEST_F(PointMagnetTest, AfterResetTheBodyHoldsBallsZeroToSevenWithoutStrength) {
    EXPECT_EQ(body->ballMask, 255u);
    // The interface already holds 3.5 from the table, but nothing has been switched on, so none of
    // it has reached the body.
    EXPECT_EQ(body->strength, 0.0f);
    EXPECT_EQ(pm->GetState(), 0);
    EXPECT_FALSE(pmi->State);
}

TEST_F(PointMagnetTest, SettersStoreOnlyWhileOffAndReachTheBodyAtOnceWhileOn) {
    mode->Onactivate();
    pmi->OnsetStrength(2.0f);
    pmi->OnsetBallAttractBits(0x0F);
    // A running owner alone is not enough: 2.0 and 0x0F wait in the interface's fields until Onon
    // hands both to the body.
    EXPECT_EQ(body->strength, 0.0f);
    EXPECT_EQ(body->ballMask, 255u);
    EXPECT_EQ(pmi->ballAttractBits, 0x0F);

    pmi->Onon();
    EXPECT_EQ(body->strength, 2.0f);
    EXPECT_EQ(body->ballMask, 0x0Fu);
    EXPECT_EQ(pm->GetState(), 1);
    pmi->OnsetStrength(5.0f);
    EXPECT_EQ(body->strength, 5.0f);

    struct Case {
        const char* slot;
        long long argument;
        long long bits;
    };
    // The rows build on each other, so their order matters. Ball 33 maps to bit 1, which 3 already
    // contains, so the set stays 3. Ball 31 then gives 0x80000003, which the signed field holds as
    // -2147483645, and removing ball 0 leaves 0x80000002.
    const Case cases[] = {
        {"setBallAttractBits", 0x1234567800000003LL, 3}, // only the low 32 bits
        {"setAttractOnBall", 33, 3 | 2},                 // 33 mod 32
        {"setAttractOnBall", 31, int32_t(0x80000003u)},  // bit 31 makes the set negative
        {"unsetAttractOnBall", 0, int32_t(0x80000002u)},
        {"setBallAttractBits", -1, -1},
    };
    pmi->OnsetBallAttractBits(0);
    for (const Case& c : cases) {
        // Copied into a std::string so that == compares the text; on two const char pointers it
        // would compare addresses.
        const std::string slot = c.slot;
        if (slot == "setBallAttractBits")
            pmi->OnsetBallAttractBits(c.argument);
        else if (slot == "setAttractOnBall")
            pmi->OnsetAttractOnBall(c.argument);
        else
            pmi->OnunsetAttractOnBall(c.argument);
        EXPECT_EQ(pmi->ballAttractBits, c.bits) << c.slot << " " << c.argument;
        // The cast drops the sign extension of the 64-bit value, so -1 is expected on the body as
        // 0xFFFFFFFF.
        EXPECT_EQ(body->ballMask, uint32_t(c.bits)) << c.slot << " " << c.argument;
    }

    pmi->Onoff();
    EXPECT_EQ(body->strength, 0.0f);
    EXPECT_EQ(body->ballMask, 0xFFFFFFFFu); // off leaves the set
    EXPECT_EQ(pm->GetState(), 0);
}

TEST_F(PointMagnetTest, StrengthsThatAreNotAboveZeroReadAsOff) {
    mode->Onactivate();
    // The body receives 0 or -4 unchanged. The state depends on the strength being above zero, not
    // on whether Onon was called.
    for (float s : {0.0f, -4.0f}) {
        pmi->OnsetStrength(s);
        pmi->Onon();
        EXPECT_EQ(body->strength, s);
        EXPECT_EQ(pm->GetState(), 0) << s;
        EXPECT_EQ(pm->GetStateF(), 0.0f) << s;
    }
}

TEST_F(PointMagnetTest, APausedOwnerKeepsTheMagnetOffUntilContinue) {
    mode->Onactivate();
    mode->Pause(false);
    pmi->Onon();
    // State records the wish and not the effect: it is true while the body still has no strength,
    // and that is how Continue can apply 3.5 without a second Onon.
    EXPECT_TRUE(pmi->State);
    EXPECT_EQ(body->strength, 0.0f);
    mode->Continue();
    EXPECT_EQ(body->strength, 3.5f);

    // Pausing the interface itself, with its owner running, has the same effect as pausing the
    // owner.
    pmi->Pause(false);
    EXPECT_TRUE(pmi->State);
    EXPECT_EQ(body->strength, 0.0f);
    pmi->Continue();
    EXPECT_EQ(body->strength, 3.5f);
}

TEST_F(PointMagnetTest, ReleaseSwitchesOffWhileTheWishStaysAndResetRestoresTheLogicValues) {
    mode->Onactivate();
    pmi->Onon();
    pmi->Deallocate(pm);
    EXPECT_TRUE(pmi->State);
    EXPECT_EQ(body->strength, 0.0f);
    EXPECT_EQ(pm->GetState(), 0);

    // Both values are moved away from their starting points so that the reset is visible: 9 must
    // return to the table's 3.5, and 1 to the default 255.
    pmi->OnsetStrength(9.0f);
    pmi->OnsetBallAttractBits(1);
    engine.Reset();
    EXPECT_FALSE(pmi->State);
    EXPECT_EQ(pmi->strength, 3.5f);
    EXPECT_EQ(pmi->ballAttractBits, 255);
    EXPECT_EQ(body->strength, 0.0f);
    EXPECT_EQ(body->ballMask, 255u);
    EXPECT_EQ(pm->GetState(), 0);
}

TEST_F(PointMagnetTest, TiltOperationsFollowTheTwoSwitches) {
    struct Case {
        bool autoDisable;
        bool autoEnable;
        float strengthDuringTilt; // after TiltDisable and an "on"
        int stateDuringTilt;
        float strengthAfterTilt; // after TiltEnable, before any switch
    };
    // In the first row the tilt drops 3.5 to 0, the Onon during the tilt changes nothing, and
    // TiltEnable leaves 0 until the next Onon. In the second the tilt is ignored, so 3.5 stays
    // throughout.
    const Case cases[] = {
        {true, false, 0.0f, 0, 0.0f},
        {false, false, 3.5f, 1, 3.5f},
        {true, true, 0.0f, 0, 3.5f}, // the pre-tilt strength comes back
    };
    for (const Case& c : cases) {
        // Each row starts from a reset, otherwise the ball set of 6 and the wish from the previous
        // row would carry over.
        engine.Reset();
        mode->Onactivate();
        pm->tiltAutoDisable = c.autoDisable;
        pm->tiltAutoEnable = c.autoEnable;
        pmi->Onon();
        pm->TiltDisable();
        // The tilt holds back strength only: the new ball set must reach the body in every row,
        // even where the strength stays 0.
        pmi->OnsetBallAttractBits(6);
        pmi->Onon();
        EXPECT_EQ(body->strength, c.strengthDuringTilt) << c.autoDisable << c.autoEnable;
        EXPECT_EQ(body->ballMask, 6u) << c.autoDisable << c.autoEnable;
        EXPECT_EQ(pm->GetState(), c.stateDuringTilt) << c.autoDisable << c.autoEnable;
        pm->TiltEnable();
        EXPECT_EQ(body->strength, c.strengthAfterTilt) << c.autoDisable << c.autoEnable;
        // Once the tilt is over a fresh Onon works in every row, with or without tiltAutoEnable.
        pmi->Onon();
        EXPECT_EQ(body->strength, 3.5f) << c.autoDisable << c.autoEnable;
        mode->Ondeactivate();
    }
}

TEST(PointMagnetMissingPiecesTest, WithoutNodeOwnerOrResourceNothingMovesAndNothingCrashes) {
    TestEngine engine;
    Snippet snippet({"HarnessPlacedMagnet", "PointMagnetInterface"});
    // No node is called "missing", so the magnet gets no body and the tilt calls below run without
    // one.
    snippet.Object("pm", "HarnessPlacedMagnet").Text("pm", "geometry", "missing");
    snippet.Object("lonely", "PointMagnetInterface").Property("lonely", "Resource", "pm");
    snippet.Object("bare", "PointMagnetInterface");
    gltest::LoadSnippet(engine, snippet);
    auto* pm = Find<HarnessPlacedMagnet>(engine, "pm");
    EXPECT_EQ(pm->GetBody(), nullptr);
    pm->TiltDisable();
    pm->TiltEnable();
    // "lonely" has a magnet but no owner, while "bare" has neither and is still handed pm to
    // release. The wish must outlast the release and the pause in both.
    for (const char* key : {"lonely", "bare"}) {
        auto* face = Find<PointMagnetInterface>(engine, key);
        face->Onon();
        face->OnsetAttractOnBall(3);
        face->Deallocate(pm);
        face->Pause(true);
        face->Continue();
        EXPECT_TRUE(face->State) << key;
    }
    EXPECT_EQ(pm->GetState(), 0);
}

} // namespace

namespace {

TEST_F(PointMagnetTest, TheOldBallSetIsSavedAtVersionsTwelveToSixteenAndTheStateFromTwelve) {
    // Version 11 lies just below the first gate. Counting relative to it keeps the test valid when
    // ungated properties are added.
    const int magnetBase = pm->GetSerializableProprtyNum(11);
    const int faceBase = pmi->GetSerializableProprtyNum(11);
    struct Case {
        unsigned version;
        int magnetExtra;
        int faceExtra;
    };
    for (const Case& c : {Case{11, 0, 0}, Case{12, 1, 1}, Case{16, 1, 1}, Case{17, 0, 1}, Case{38, 0, 1}}) {
        EXPECT_EQ(pm->GetSerializableProprtyNum(c.version), magnetBase + c.magnetExtra) << c.version;
        EXPECT_EQ(pmi->GetSerializableProprtyNum(c.version), faceBase + c.faceExtra) << c.version;
    }

    // The wish survives a save and load; the body follows the logic when it switches again.
    mode->Onactivate();
    pmi->Onon();
    unsigned char room[256] = {};
    {
        DataBufferIOHandler io(room, int(sizeof room));
        pmi->Save(io, 38);
    }
    // Cleared after saving, so that a true value below can only have come from the record.
    pmi->State = false;
    DataBufferIOHandler in(room, int(sizeof room));
    pmi->Load(in, 38);
    EXPECT_TRUE(pmi->State);
}

TEST_F(PointMagnetTest, RecordsWrittenAtOldVersionsLoadBackAtThoseVersions) {
    // A ball set above 32 bits and a switched-on wish, both away from their defaults.
    const long long ballSet = 0x1234'5678'9ABCLL;
    pm->SetBallAttractBitsSave(ballSet);
    pmi->State = true;
    // Fields after the gated ones, to show the record is read in step.
    pm->SettiltAutoEnable(true);
    pmi->ballAttractBits = 6;
    pmi->strength = 2.25f;
    struct Case {
        unsigned version;
        bool ballSetSaved;
        bool stateSaved;
    };
    for (const Case& c :
         {Case{11, false, false}, Case{12, true, true}, Case{16, true, true}, Case{17, false, true}}) {
        SCOPED_TRACE(c.version);
        // A new table for each version, so that a value loaded in an earlier round cannot pass for
        // one loaded in this round.
        TestEngine fresh;
        LoadMagnetTable(fresh);
        auto* freshMagnet = Find<HarnessPlacedMagnet>(fresh, "pm");
        auto* freshFace = Find<PointMagnetInterface>(fresh, "pmi");
        // These defaults are what the versions without the field must still show after loading.
        ASSERT_EQ(freshMagnet->GetBallAttractBitsSave(), 0);
        ASSERT_FALSE(freshFace->State);

        // Each record loads exactly the bytes it was written with.
        const std::pair<GLTarget*, GLTarget*> pairs[] = {{pm, freshMagnet}, {pmi, freshFace}};
        for (const auto& [from, to] : pairs) {
            unsigned char room[256] = {};
            DataBufferIOHandler out(room, int(sizeof room));
            from->Save(out, c.version);
            ASSERT_FALSE(out.HasFailed());
            // The reader is given exactly the written length, not the whole room, so reading past
            // the record cannot quietly pick up the zeros behind it. Reading too little shows in
            // the position check.
            DataBufferIOHandler in(room, int(out.GetPosition()));
            to->Load(in, c.version);
            EXPECT_FALSE(in.HasFailed());
            EXPECT_EQ(in.GetPosition(), out.GetPosition());
        }
        EXPECT_EQ(freshMagnet->GetBallAttractBitsSave(), c.ballSetSaved ? ballSet : 0);
        EXPECT_EQ(freshFace->State, c.stateSaved);
        // These three fields are ungated and must arrive at every version. A gate applied
        // differently in Save and Load would shift the bytes and spoil them.
        EXPECT_TRUE(freshMagnet->GettiltAutoEnable());
        EXPECT_EQ(freshFace->ballAttractBits, 6);
        EXPECT_EQ(freshFace->strength, 2.25f);
    }
}

} // namespace
