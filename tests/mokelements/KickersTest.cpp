// The slingshot, the pop bumper and their interfaces over placed bodies: the vocabulary and the
// providers, switching with real game modes, the callback passes, the element's frame (kick,
// hit, contacts), enabling and tilt, the bumper's parameters and the interfaces that set them.

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "Physics/ElementBodies.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/MOK/Bumper.h"
#include "ZIvozo/MOK/SlingShot.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "mokelements/ElementFixtures.h"

using gltest::ClassVocabulary;
using gltest::Find;
using gltest::Snippet;
using gltest::TestEngine;

namespace kickertest {

// Elements whose bodies are made without a table; a geometry "missing" names no node.
class HarnessPlacedSlingShot : public SlingShot {
    GL_DECLARE_TARGET(HarnessPlacedSlingShot)
public:
    // The node name alone decides the outcome: every name but "missing", even an empty one,
    // reports success. Returning false for one node leaves that half absent, as GetHalf(1) shows
    // after Load("missing", "missing").
    bool AddBody(Physics::HalfSlingShot&, const GLStr& node) override {
        return std::string(node.GetText(), node.GetLength()) != "missing";
    }
};

class HarnessPlacedBumper : public GLBumper {
    GL_DECLARE_TARGET(HarnessPlacedBumper)
public:
    // No node is passed here, so the choice rests on the element's own geometry property, which
    // must be set before the body is made.
    bool AddBody(Physics::Bumper&) override {
        return std::string(geometry.GetText(), geometry.GetLength()) != "missing";
    }
};

GL_IMPLEMENT_TARGET(HarnessPlacedSlingShot)

void HarnessPlacedSlingShot::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The descriptor is set up from SlingShot's under the string given here. Load uses the same
    // string as the class of its "sling" object, so the two must be changed together.
    desc.SetupFrom(*SlingShot::GetDescStatic(), registered, "HarnessPlacedSlingShot",
                   &HarnessPlacedSlingShot::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(HarnessPlacedBumper)

void HarnessPlacedBumper::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The same arrangement for the bumper: Load and the bare engine of the last test create it by
    // this string.
    desc.SetupFrom(*GLBumper::GetDescStatic(), registered, "HarnessPlacedBumper",
                   &HarnessPlacedBumper::Create, false);
    GLTarget::RegisterTarget(&desc);
}

namespace {

// Both test classes are listed for registration by the macro below; snippets can then create them
// by name.
const GLTypeRegistrar kickerTestClasses[] = {
    GL_TYPE_REGISTRAR(HarnessPlacedSlingShot),
    GL_TYPE_REGISTRAR(HarnessPlacedBumper),
};

} // namespace

GL_REGISTER_TYPES(kickerTestClasses);

namespace {

// Building from pointer and length copies exactly the counted characters, so the result does not
// depend on a terminating zero.
std::string Str(const GLStr& s) {
    return std::string(s.GetText(), s.GetLength());
}

// A linear search that returns the first match, or null when the class has no such property. The
// pointer leads into the descriptor's own array, so nothing is to be freed.
const GLPropertyDesc* Property(const GLTargetDesc& desc, const char* name) {
    for (int i = 0; i < desc.properties.count; ++i)
        if (Str(desc.properties[i].name) == name)
            return &desc.properties[i];
    return nullptr;
}

// ---- vocabulary ------------------------------------------------------------------------------

std::vector<gltest::PropertyLine> InterfaceBaseProperties() {
    // Shared by the expectations for SBInterfaceBase and both derived interfaces, which append
    // their own rows. A row changed here therefore changes what three classes are checked against.
    return {{"originalProcessEnabled", "bool", 2},
            {"processEnabled", "bool", 2},
            {"Owner", "ResourceOwnerBase", 0},
            {"AutoOn", "bool", 0},
            {"AutoOff", "bool", 0},
            {"Exclusive", "bool", 2},
            {"LastProcessEnabled", "bool", 3}};
}

std::vector<gltest::MemberLine> InterfaceBaseSlots() {
    // SlingShotInterface is expected to have just these slots, while BumperInterface adds three
    // setters after them.
    return {{"enableProcess", "void"},
            {"disableProcess", "void"},
            {"setOn", "void"},
            {"setOff", "void"},
            {"set", "bool"}};
}

TEST(KickerVocabularyTest, TheFiveClassesHaveTheirMembersInOrder) {
    ClassVocabulary base;
    base.name = "SBInterfaceBase";
    base.properties = InterfaceBaseProperties();
    base.slots = InterfaceBaseSlots();
    base.signals = {{"hit", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*SBInterfaceBase::GetDescStatic(), base));

    ClassVocabulary sling;
    sling.name = "SlingShot";
    sling.interfaces = {"GLResource", "Tiltable"};
    // This list is written out in full because it cannot reuse the interfaces' one:
    // originalProcessEnabled carries 3 here and 2 there, and the rows that follow differ.
    sling.properties = {{"originalProcessEnabled", "bool", 3},
                        {"processEnabled", "bool", 2},
                        {"Callbacks", "[SBInterfaceBase]", 3},
                        {"ActVelocity", "float", 3},
                        {"geometry1", "GLStr", 2},
                        {"geometry2", "GLStr", 2},
                        {"velocity", "float", 2},
                        {"strength", "float", 2},
                        {"base_strength", "float", 2},
                        {"randomness", "float", 2},
                        {"Animation", "GLStr", 2},
                        {"Clipname", "GLStr", 2}};
    sling.slots = {
        {"enableProcess", "void"}, {"disableProcess", "void"}, {"disable", "void"}, {"enable", "void"}};
    sling.signals = {{"hit", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*SlingShot::GetDescStatic(), sling));

    ClassVocabulary slingFace;
    slingFace.name = "SlingShotInterface";
    slingFace.properties = InterfaceBaseProperties();
    slingFace.properties.push_back({"Resource", "SlingShot", 2});
    slingFace.slots = InterfaceBaseSlots();
    // The argument type is given as text, and the same text "Physics::Contact" is what Load passes
    // when it taps this signal.
    slingFace.signals = {{"hit", "void"}, {"contact", "Physics::Contact"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*SlingShotInterface::GetDescStatic(), slingFace));

    ClassVocabulary bumper;
    // The C++ class is GLBumper but its registered name is "Bumper". That is the name the Resource
    // selector of BumperInterface must show as well.
    bumper.name = "Bumper";
    bumper.interfaces = {"GLResource", "Tiltable"};
    bumper.properties = {{"originalProcessEnabled", "bool", 3},
                         {"processEnabled", "bool", 2},
                         {"Callbacks", "[SBInterfaceBase]", 3},
                         {"origVelocity", "float", 3},
                         {"origStrength", "float", 3},
                         {"origRandomness", "float", 3},
                         {"tiltAutoDisable", "bool", 2},
                         {"geometry", "GLStr", 2},
                         {"velocity", "float", 2},
                         {"strength", "float", 2},
                         {"randomness", "float", 2},
                         {"Animation", "GLStr", 2},
                         {"Clipname", "GLStr", 2}};
    // Unlike the slingshot, the bumper is expected to have no enable and disable slots; the tests
    // close it through tilt instead.
    bumper.slots = {{"enableProcess", "void"}, {"disableProcess", "void"}};
    bumper.signals = {{"hit", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*GLBumper::GetDescStatic(), bumper));

    ClassVocabulary bumperFace;
    bumperFace.name = "BumperInterface";
    bumperFace.properties = InterfaceBaseProperties();
    // The order of appending matters to the expected list: the three numbers first, then Locked,
    // then Resource.
    for (const char* name : {"velocity", "strength", "randomness"})
        bumperFace.properties.push_back({name, "float", 2});
    bumperFace.properties.push_back({"Locked", "bool", 2});
    bumperFace.properties.push_back({"Resource", "Bumper", 2});
    bumperFace.slots = InterfaceBaseSlots();
    for (const char* name : {"setVelocity", "setStrength", "setRandomness"})
        bumperFace.slots.push_back({name, "float"});
    bumperFace.signals = {{"hit", "void"}, {"contact", "Physics::Contact"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*BumperInterface::GetDescStatic(), bumperFace));
}

TEST(KickerVocabularyTest, ProvidersGiveTheirDefinitionsSignaturesAndDefaults) {
    // A null signature means that the row checks the definition alone.
    struct Case {
        const GLTargetDesc* desc;
        const char* property;
        const char* definition;
        const char* signature;
    };
    const Case cases[] = {
        {SlingShot::GetDescStatic(), "Callbacks", "SBInterfaceBase[]", "[SBInterfaceBase]"},
        {SlingShot::GetDescStatic(), "Animation", "AnimationSelector()", nullptr},
        {SlingShot::GetDescStatic(), "Clipname", "ClipSelector(\"Animation\")", nullptr},
        {GLBumper::GetDescStatic(), "Animation", "AnimationSelector()", nullptr},
        {GLBumper::GetDescStatic(), "Clipname", "ClipSelector(\"Animation\")", nullptr},
        {SlingShotInterface::GetDescStatic(), "Resource", "ObjectSelector(SlingShot,True)", "SlingShot"},
        {BumperInterface::GetDescStatic(), "Resource", "ObjectSelector(Bumper,True)", "Bumper"},
    };
    for (const Case& c : cases) {
        const GLPropertyDesc* p = Property(*c.desc, c.property);
        // A fatal check, because the next line follows the pointer. It also covers the later
        // direct use of the bumper's Clipname, which is one of these rows.
        ASSERT_NE(p, nullptr) << c.property;
        EXPECT_EQ(Str(p->provider->GetDefinition(0)), c.definition) << c.property;
        if (c.signature)
            EXPECT_EQ(Str(p->provider->GetSignature()), c.signature) << c.property;
    }
    // The provider for a single entry is built directly rather than reached through a property.
    // Its signature lacks the brackets that the Callbacks list has: "SBInterfaceBase" against
    // "[SBInterfaceBase]".
    GLObjectPVPSBInterfaceBase entry;
    EXPECT_EQ(Str(entry.GetDefinition(0)), "ObjectSelector(SBInterfaceBase,True)");
    EXPECT_EQ(Str(entry.GetSignature()), "SBInterfaceBase");
    EXPECT_EQ(Str(Property(*GLBumper::GetDescStatic(), "Clipname")->provider->GetAdditionalDependency()),
              "Animation");

    // Defaults, as a fresh object holds them.
    TestEngine engine;
    // Objects come from Make with no snippet loaded, so no property text has replaced the values
    // set at construction.
    auto* face = engine.Make<BumperInterface>("face");
    // The literal is the same float as -FLT_MAX. It marks a value as unset, and initialisation
    // later replaces it with the bumper's, as the initialisation test shows. Zero could not serve
    // as the mark, since it is a valid randomness.
    EXPECT_EQ(face->velocity, -3.4028235e38f);
    EXPECT_EQ(face->strength, -FLT_MAX);
    EXPECT_EQ(face->randomness, -FLT_MAX);
    auto* sling = engine.Make<SlingShot>("sling");
    EXPECT_EQ(sling->velocity, 0.001f);
    EXPECT_EQ(sling->strength, 0.8f);
    EXPECT_EQ(sling->base_strength, 0.8f);
    EXPECT_EQ(sling->randomness, 3.0f);
    auto* bumper = engine.Make<GLBumper>("bumper");
    EXPECT_EQ(bumper->velocity, 0.01f);
    EXPECT_EQ(bumper->strength, 0.3f);
    EXPECT_EQ(bumper->randomness, 6.0f);
    EXPECT_TRUE(bumper->tiltAutoDisable);
}

// ---- a slingshot and a bumper, each with an interface in two modes ------------------------------

class KickerTest : public ::testing::Test {
public:
    // Builds the whole scene: two elements, two modes and one interface of each kind per mode. The
    // geometry arguments let a test withhold the second half or the bumper's body. The member
    // pointers are null until this has run, so each test calls it first.
    void Load(const std::string& slingGeometry2 = "half_2", const std::string& bumperGeometry = "pop") {
        Snippet snippet({"HarnessPlacedSlingShot", "HarnessPlacedBumper", "SlingShotInterface",
                         "BumperInterface", "ResourceOwner", "HarnessProbe"});
        // The four numbers all differ, so a value copied into the wrong field of a half shows up
        // in the initialisation test.
        snippet.Object("sling", "HarnessPlacedSlingShot")
            .Text("sling", "geometry1", "half_1")
            .Text("sling", "geometry2", slingGeometry2)
            .Property("sling", "velocity", "0.5")
            .Property("sling", "strength", "2")
            .Property("sling", "base_strength", "1")
            .Property("sling", "randomness", "0.25")
            .Property("sling", "processEnabled", "True");
        snippet.Object("pop", "HarnessPlacedBumper")
            .Text("pop", "geometry", bumperGeometry)
            .Property("pop", "velocity", "0.1")
            .Property("pop", "strength", "0.3")
            .Property("pop", "randomness", "0.5")
            .Property("pop", "processEnabled", "True");
        snippet.Object("mode_a", "ResourceOwner").Property("mode_a", "priority", "1");
        snippet.Object("mode_b", "ResourceOwner").Property("mode_b", "priority", "2");
        // AutoOff is set on the interfaces of mode_a and left out on those of mode_b, so the test
        // of a stopping mode works with the first pair.
        snippet.Object("sf_a", "SlingShotInterface")
            .Property("sf_a", "Owner", "mode_a")
            .Property("sf_a", "Resource", "sling")
            .Property("sf_a", "AutoOff", "True");
        snippet.Object("sf_b", "SlingShotInterface")
            .Property("sf_b", "Owner", "mode_b")
            .Property("sf_b", "Resource", "sling");
        // Velocity and randomness are left unset on purpose of the lookup: they are filled from
        // the bumper as 0.1 and 0.5, while strength keeps its own 0.6.
        snippet.Object("bf_a", "BumperInterface")
            .Property("bf_a", "Owner", "mode_a")
            .Property("bf_a", "Resource", "pop")
            .Property("bf_a", "strength", "0.6")
            .Property("bf_a", "AutoOff", "True");
        // All three values are given, and randomness is a plain 0, which must reach the bumper as
        // a value and not count as unset.
        snippet.Object("bf_b", "BumperInterface")
            .Property("bf_b", "Owner", "mode_b")
            .Property("bf_b", "Resource", "pop")
            .Property("bf_b", "velocity", "0.2")
            .Property("bf_b", "strength", "0.9")
            .Property("bf_b", "randomness", "0");
        // Each tap adds a probe whose key is the source and signal joined by an underscore, such
        // as "sf_a_hit". The taps go into the snippet, so they must precede LoadSnippet.
        for (const char* source : {"sling", "sf_a", "sf_b", "pop", "bf_a", "bf_b"})
            elementtest::Tap(snippet, source, "hit", "void");
        // The two elements have no contact signal in their vocabulary, so contacts can be observed
        // just at the interfaces.
        for (const char* source : {"sf_a", "sf_b", "bf_a", "bf_b"})
            elementtest::Tap(snippet, source, "contact", "Physics::Contact");
        gltest::LoadSnippet(engine, snippet);
        sling = Find<HarnessPlacedSlingShot>(engine, "sling");
        pop = Find<HarnessPlacedBumper>(engine, "pop");
        modeA = Find<GLResourceOwner>(engine, "mode_a");
        modeB = Find<GLResourceOwner>(engine, "mode_b");
        sfA = Find<SlingShotInterface>(engine, "sf_a");
        sfB = Find<SlingShotInterface>(engine, "sf_b");
        bfA = Find<BumperInterface>(engine, "bf_a");
        bfB = Find<BumperInterface>(engine, "bf_b");
        // Drops whatever loading may have logged, so that a test can compare the full log with the
        // lines it caused itself.
        elementtest::ClearLogs();
    }
    // The log is reached through free functions and not through an engine, so it is emptied both
    // before and after a test to keep tests apart.
    void SetUp() override { elementtest::ClearLogs(); }
    void TearDown() override { elementtest::ClearLogs(); }
    // testing::Test leaves TestBody pure virtual. Defining it here makes the fixture a concrete
    // class, which the save test needs to create a second scene as a local object.
    void TestBody() override {}

    // Copies the list in its stored order, so comparisons check the order of registration and
    // duplicates as well as membership.
    std::vector<SBInterfaceBase*> Registered(const SBCallbackList& list) {
        return std::vector<SBInterfaceBase*>(list.callbacks.begin(), list.callbacks.end());
    }

    // Every fixture object has its own engine, and the raw pointers below refer to objects found
    // in it. They must not be used after the fixture is gone.
    TestEngine engine;
    HarnessPlacedSlingShot* sling = nullptr;
    HarnessPlacedBumper* pop = nullptr;
    GLResourceOwner* modeA = nullptr;
    GLResourceOwner* modeB = nullptr;
    SlingShotInterface* sfA = nullptr;
    SlingShotInterface* sfB = nullptr;
    BumperInterface* bfA = nullptr;
    BumperInterface* bfB = nullptr;
};

TEST_F(KickerTest, InitialisationGivesTheHalvesAndTheBodyTheirParameters) {
    Load();
    for (int i = 0; i < 2; ++i) {
        Physics::HalfSlingShot* half = sling->GetHalf(i);
        ASSERT_NE(half, nullptr);
        // Velocity feeds both thresholds of a half, base_strength becomes the fixed kick speed and
        // strength the part per unit. With the loaded values that gives 0.5 twice, then 1 and 2.
        EXPECT_EQ(half->kickThreshold, 0.5f);
        EXPECT_EQ(half->contactReportThreshold, 0.5f);
        EXPECT_EQ(half->kickSpeed, 1.0f);
        EXPECT_EQ(half->kickSpeedPerUnit, 2.0f);
        EXPECT_EQ(half->kickSpread, 0.25f);
    }
    // ActVelocity mirrors the threshold in force: 0.5 while the sling is open, 9999 once it is
    // disabled.
    EXPECT_EQ(sling->ActVelocity, 0.5f);
    Physics::Bumper* body = pop->GetBody();
    ASSERT_NE(body, nullptr);
    // The bumper has a single strength, which becomes kickSpeed directly; there is no second part
    // as with the slingshot.
    EXPECT_EQ(body->kickThreshold, 0.1f);
    EXPECT_EQ(body->contactReportThreshold, 0.1f);
    EXPECT_EQ(body->kickSpeed, 0.3f);
    EXPECT_EQ(body->kickSpread, 0.5f);
    // These copies taken at initialisation are what the bumper goes back to on Reset or when an
    // interface goes off.
    EXPECT_EQ(pop->origVelocity, 0.1f);
    EXPECT_EQ(pop->origStrength, 0.3f);
    EXPECT_EQ(pop->origRandomness, 0.5f);
    // Unset values of an interface take the bumper's, and stay so through its Reset.
    EXPECT_EQ(bfA->velocity, 0.1f);
    EXPECT_EQ(bfA->strength, 0.6f);
    EXPECT_EQ(bfA->randomness, 0.5f);
    // Reset must undo the 7 by returning to the filled-in 0.1, not to the unset mark that the
    // property held before initialisation.
    bfA->OnsetVelocity(7.0f);
    bfA->Reset();
    EXPECT_EQ(bfA->velocity, 0.1f);
    // Every interface starts off and unregistered.
    EXPECT_TRUE(Registered(sling->list).empty());
    EXPECT_TRUE(Registered(pop->list).empty());
    EXPECT_FALSE(sfA->processEnabled);
}

TEST_F(KickerTest, SwitchingFollowsTheModeThroughPauseAndContinue) {
    Load();
    // Paused mode: setOn only records, the continue brings it on.
    modeA->Onactivate();
    // The argument false pauses the mode without giving its resources back; the bumper interface
    // test uses true for the other case.
    modeA->Pause(false);
    sfA->OnsetOn();
    EXPECT_FALSE(sfA->processEnabled);
    EXPECT_TRUE(sfA->LastProcessEnabled);
    EXPECT_FALSE(sling->IsRegistered(sfA));
    // Continue acts on the stored LastProcessEnabled, which is true here, and registers the
    // interface with the sling in the same step.
    modeA->Continue();
    EXPECT_TRUE(sfA->processEnabled);
    EXPECT_TRUE(sling->IsRegistered(sfA));

    // Running mode: on at once, LastProcessEnabled untouched; a pause stores true.
    modeB->Onactivate();
    // Cleared by hand first, so that the check below can tell whether setOn wrote to it.
    sfB->LastProcessEnabled = false;
    sfB->OnsetOn();
    EXPECT_TRUE(sfB->processEnabled);
    EXPECT_FALSE(sfB->LastProcessEnabled);
    // A pause takes a slingshot interface off the sling's list. A bumper interface behaves
    // differently and stays on its bumper's list.
    modeB->Pause(false);
    EXPECT_TRUE(sfB->LastProcessEnabled);
    EXPECT_FALSE(sfB->processEnabled);
    EXPECT_FALSE(sling->IsRegistered(sfB));
    modeB->Continue();
    EXPECT_TRUE(sfB->processEnabled);
    // New entries go to the end: sfA has been on since its mode continued, and sfB was added again
    // after its pause.
    EXPECT_EQ(Registered(sling->list), (std::vector<SBInterfaceBase*>{sfA, sfB}));

    // Off at a pause: false is stored and it stays off.
    sfB->Onset(false);
    modeB->Pause(false);
    EXPECT_FALSE(sfB->LastProcessEnabled);
    modeB->Continue();
    EXPECT_FALSE(sfB->processEnabled);
    EXPECT_EQ(Registered(sling->list), (std::vector<SBInterfaceBase*>{sfA}));

    // Registering twice keeps one entry; unregistering an absent one changes nothing.
    sling->RegisterInterface(sfA);
    sling->UnregisterInterface(sfB);
    EXPECT_EQ(Registered(sling->list), (std::vector<SBInterfaceBase*>{sfA}));
}

TEST_F(KickerTest, AStopWithAutoOffOnlyRecordsThenUnregistersBothKinds) {
    Load();
    modeA->Onactivate();
    sfA->OnsetOn();
    bfA->OnsetOn();
    ASSERT_TRUE(sling->IsRegistered(sfA));
    ASSERT_TRUE(pop->IsRegistered(bfA));
    ASSERT_EQ(pop->strength, 0.6f);
    // Both flags are forced to true so that finding false after the stop proves that the stop
    // wrote them.
    sfA->LastProcessEnabled = true;
    bfA->LastProcessEnabled = true;
    modeA->Ondeactivate();
    // "setOff" came while the mode counted as not running.
    EXPECT_FALSE(sfA->LastProcessEnabled);
    EXPECT_FALSE(bfA->LastProcessEnabled);
    EXPECT_FALSE(sfA->processEnabled);
    EXPECT_FALSE(bfA->processEnabled);
    EXPECT_FALSE(sling->IsRegistered(sfA));
    EXPECT_FALSE(pop->IsRegistered(bfA));
    // Going off also hands the bumper its initial strength, so the 0.6 set by bfA falls back to
    // 0.3.
    EXPECT_EQ(pop->strength, 0.3f);
}

TEST_F(KickerTest, OneSlingFrameGivesOneHitAndPassesHalfTwosContactsFirst) {
    Load();
    modeA->Onactivate();
    modeB->Onactivate();
    sfA->OnsetOn();
    sfB->OnsetOn();
    Physics::HalfSlingShot* h1 = sling->GetHalf(0);
    Physics::HalfSlingShot* h2 = sling->GetHalf(1);
    // Both halves report a kick in the same frame, yet one hit per receiver is expected below.
    h1->hit = 1;
    h2->hit = 1;
    // The speeds serve as labels: 1 belongs to the first half, 2 and 3 to the second, so the log
    // tells where each contact came from.
    elementtest::AddContact(*h1, nullptr, 1.0f);
    elementtest::AddContact(*h2, nullptr, 2.0f);
    elementtest::AddContact(*h2, nullptr, 3.0f);
    sling->Process(1.0f / 60);
    // The element's own signal comes first, then the interfaces' hits in order of registration.
    // Each contact is then offered to every interface before the next contact is taken. That makes
    // 1 + 2 + 3 x 2 = 9 lines.
    const std::vector<std::string> expected = {
        "sling_hit.void=0",
        "sf_a_hit.void=0",
        "sf_b_hit.void=0",
        "sf_a_contact.Physics::Contact=none v=2 d2=0",
        "sf_b_contact.Physics::Contact=none v=2 d2=0",
        "sf_a_contact.Physics::Contact=none v=3 d2=0",
        "sf_b_contact.Physics::Contact=none v=3 d2=0",
        "sf_a_contact.Physics::Contact=none v=1 d2=0",
        "sf_b_contact.Physics::Contact=none v=1 d2=0",
    };
    EXPECT_EQ(elementtest::Lines(), expected);

    // Without a kick only the contacts go out; with processing off nothing at all.
    elementtest::ClearLogs();
    // Process leaves both the hit flags and the contacts in place, so the test clears them itself.
    // The contact of the first half is kept, which is why v=1 is reported again.
    h1->hit = h2->hit = 0;
    h2->contacts.removeAll();
    sling->Process(1.0f / 60);
    EXPECT_EQ(elementtest::Lines(),
              (std::vector<std::string>{"sf_a_contact.Physics::Contact=none v=1 d2=0",
                                        "sf_b_contact.Physics::Contact=none v=1 d2=0"}));
    elementtest::ClearLogs();
    // A kick and a contact are both waiting, so the silence must come from the switched-off
    // processing. The engine runs this frame, because a direct call to Process would not test that
    // switch.
    h1->hit = 1;
    sling->OndisableProcess();
    gltest::StepFrame(engine, 1.0f / 60);
    EXPECT_TRUE(elementtest::Lines().empty());
}

TEST_F(KickerTest, AnInterfaceUnregisteringInItsHitHandlerLetsThePassFinish) {
    Load();
    modeA->Onactivate();
    modeB->Onactivate();
    sfA->OnsetOn();
    sfB->OnsetOn();
    // The probe is the one that Load created for the hit signal of sf_a.
    auto* probe = Find<gltest::HarnessProbe>(engine, "sf_a_hit");
    int calls = 0;
    // This runs in the middle of the sling's callback pass. It removes the interface being called
    // and also the one whose turn is still to come.
    probe->reactions["void"] = [&](gltest::HarnessProbe&, const void*) {
        ++calls;
        sfA->OnsetOff();
        sling->UnregisterInterface(sfB);
    };
    sling->GetHalf(0)->hit = 1;
    sling->Process(0);
    // sf_b still hears this hit although it was unregistered before its turn: changes to the list
    // take effect from the next pass.
    EXPECT_EQ(elementtest::Lines(),
              (std::vector<std::string>{"sling_hit.void=0", "sf_a_hit.void=0", "sf_b_hit.void=0"}));
    elementtest::ClearLogs();
    // The hit flag is still 1, so the sling signals again, but its list is now empty and the
    // handler is not reached a second time.
    sling->Process(0);
    EXPECT_EQ(elementtest::Lines(), (std::vector<std::string>{"sling_hit.void=0"}));
    EXPECT_EQ(calls, 1);
}

TEST_F(KickerTest, DisableAndTiltCloseTheHalvesAndVelocityReturnsOnlyWithEnable) {
    Load();
    // The lambdas below capture nothing, so they convert to these plain function pointers.
    struct Case {
        const char* how;
        void (*off)(SlingShot&);
        void (*on)(SlingShot&);
    };
    const Case cases[] = {
        {"slots", [](SlingShot& s) { s.Ondisable(); }, [](SlingShot& s) { s.Onenable(); }},
        {"tilt", [](SlingShot& s) { s.TiltDisable(); }, [](SlingShot& s) { s.TiltEnable(); }},
        {"reset", [](SlingShot& s) { s.Ondisable(); }, [](SlingShot& s) { s.Reset(); }},
    };
    for (const Case& c : cases) {
        c.off(*sling);
        for (int i = 0; i < 2; ++i) {
            // Closing treats the two thresholds differently: the kick threshold goes up to 9999
            // while the report threshold drops to 0. The bumper raises both.
            EXPECT_EQ(sling->GetHalf(i)->kickThreshold, 9999.0f) << c.how;
            EXPECT_EQ(sling->GetHalf(i)->contactReportThreshold, 0.0f) << c.how;
        }
        EXPECT_EQ(sling->ActVelocity, 9999.0f) << c.how;
        // Written while the sling is off, the new velocity must wait: the halves keep 9999 and
        // take 0.75 when the sling is opened again.
        sling->velocity = 0.75f;
        sling->strength = 5.0f;
        EXPECT_EQ(sling->GetHalf(0)->kickThreshold, 9999.0f) << c.how;
        c.on(*sling);
        for (int i = 0; i < 2; ++i) {
            // This holds for Reset too, so a slingshot's Reset opens the halves with the current
            // velocity and does not bring back the loaded 0.5. A bumper's Reset does restore its
            // loaded values.
            EXPECT_EQ(sling->GetHalf(i)->kickThreshold, 0.75f) << c.how;
            EXPECT_EQ(sling->GetHalf(i)->contactReportThreshold, 0.75f) << c.how;
            // The strengths reach the halves only at initialisation.
            EXPECT_EQ(sling->GetHalf(i)->kickSpeedPerUnit, 2.0f) << c.how;
        }
        EXPECT_EQ(sling->ActVelocity, 0.75f) << c.how;
        // Puts the loaded velocity back, and Onenable carries it to the halves, so the next case
        // starts from an open sling at 0.5. Strength stays at 5, which no check here depends on.
        sling->velocity = 0.5f;
        sling->Onenable();
    }
}

TEST_F(KickerTest, SavesBringBackDisabledSlingsTiltedBumperValuesAndRegistrations) {
    Load();
    modeA->Onactivate();
    sfA->OnsetOn();
    bfA->OnsetOn();
    // The mode is running, so 1.5 goes to the interface and on to the bumper, and differs from
    // both loaded strengths, 0.3 and 0.6.
    bfA->OnsetStrength(1.5f);
    sling->Ondisable();
    // sfB was not switched on, so a true flag in the second scene can only have come through the
    // save.
    sfB->LastProcessEnabled = true;
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);

    // Into a fresh set of objects whose bumper is tilted when the state arrives.
    KickerTest second;
    // The second scene has the same object names but its own engine; SetUp is not run for it, so
    // Load is called by hand.
    second.Load();
    second.pop->TiltDisable();
    ASSERT_TRUE(gltest::LoadEngine(second.engine, bytes));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(second.sling->GetHalf(i)->kickThreshold, 9999.0f);
        EXPECT_EQ(second.sling->GetHalf(i)->contactReportThreshold, 0.0f);
    }
    // Loaded state gets through a tilt, whereas values set by a slot or setter during a tilt are
    // ignored. The thresholds alone wait for the tilt to end.
    EXPECT_EQ(second.pop->strength, 1.5f);
    EXPECT_EQ(second.pop->GetBody()->kickSpeed, 1.5f);
    // Tilted with auto-disable: the thresholds stay closed until the tilt ends.
    EXPECT_EQ(second.pop->GetBody()->kickThreshold, 99999.0f);
    second.pop->TiltEnable();
    EXPECT_EQ(second.pop->GetBody()->kickThreshold, 0.1f);
    EXPECT_TRUE(second.sling->IsRegistered(second.sfA));
    EXPECT_TRUE(second.pop->IsRegistered(second.bfA));
    EXPECT_TRUE(second.sfA->processEnabled);
    EXPECT_TRUE(second.sfB->LastProcessEnabled);
    // The comparison comes after TiltEnable, so neither bumper is tilted when the two dumps are
    // made.
    EXPECT_EQ(gltest::DumpEngine(second.engine), gltest::DumpEngine(engine));

    // An enabled sling comes back enabled.
    sling->Onenable();
    const std::vector<unsigned char> enabled = gltest::SaveEngine(engine);
    // Disabled first, so the threshold of 0.5 below shows that loading itself opened the halves
    // again.
    second.sling->Ondisable();
    ASSERT_TRUE(gltest::LoadEngine(second.engine, enabled));
    EXPECT_EQ(second.sling->GetHalf(0)->kickThreshold, 0.5f);
}

TEST_F(KickerTest, BumperTiltWithAndWithoutAutoDisable) {
    Load();
    modeA->Onactivate();
    bfA->OnsetOn();
    Physics::Bumper* body = pop->GetBody();
    pop->TiltDisable();
    // A tilted bumper uses 99999 for both thresholds, so neither kicks nor contact reports are
    // expected from the body.
    EXPECT_EQ(body->kickThreshold, 99999.0f);
    EXPECT_EQ(body->contactReportThreshold, 99999.0f);
    // Values while tilted are ignored, also after the tilt ends.
    pop->Setvelocity(0.4f);
    // The interface keeps the 0.7 for itself while the bumper stays at 0.6, so the two may differ
    // until the interface next comes on.
    bfA->OnsetStrength(0.7f);
    // Restoring is ignored as well during the tilt: it would otherwise have brought strength from
    // 0.6 to the initial 0.3.
    pop->RestoreOriginalSettings();
    EXPECT_EQ(pop->strength, 0.6f);
    EXPECT_EQ(bfA->strength, 0.7f);
    pop->TiltEnable();
    EXPECT_EQ(body->kickThreshold, 0.1f);
    EXPECT_EQ(pop->velocity, 0.1f);
    EXPECT_EQ(body->kickSpeed, 0.6f);

    // Tilted without auto-disable: the body kicks on, interfaces hear only the contacts.
    pop->tiltAutoDisable = false;
    pop->TiltDisable();
    EXPECT_EQ(body->kickThreshold, 0.1f);
    // bfA is on and registered, so the missing hit lines below are due to the tilt and not to an
    // empty list.
    body->hit = 1;
    elementtest::AddContact(*body, nullptr, 0.5f);
    pop->Process(0);
    // No animation player: no hit, no Activated.
    EXPECT_EQ(elementtest::Lines(),
              (std::vector<std::string>{"bf_a_contact.Physics::Contact=none v=0.5 d2=0"}));
    pop->TiltEnable();
}

TEST_F(KickerTest, ResetBringsTheLogicFilesParametersBack) {
    Load();
    modeA->Onactivate();
    bfA->OnsetOn();
    bfA->OnsetStrength(1.5f);
    EXPECT_EQ(pop->GetBody()->kickSpeed, 1.5f);
    pop->TiltDisable();
    // Called during a tilt to show that Reset ends the tilt as well, reopens the body at 0.1 and
    // empties the list of interfaces.
    pop->Reset();
    EXPECT_TRUE(pop->IsTiltEnabled());
    EXPECT_EQ(pop->strength, 0.3f);
    EXPECT_EQ(pop->GetBody()->kickSpeed, 0.3f);
    EXPECT_EQ(pop->GetBody()->kickThreshold, 0.1f);
    EXPECT_TRUE(Registered(pop->list).empty());
}

TEST_F(KickerTest, BumperInterfacesSetTheBumperWhileTheirModeRuns) {
    Load();
    // Off but running: the slot reaches the bumper.
    modeA->Onactivate();
    bfA->OnsetStrength(1.25f);
    EXPECT_EQ(pop->strength, 1.25f);
    EXPECT_EQ(pop->GetBody()->kickSpeed, 1.25f);
    EXPECT_FALSE(bfA->processEnabled);
    // Tilted: only the interface keeps it; it reaches the bumper when the interface comes on.
    pop->TiltDisable();
    bfA->OnsetStrength(0.4f);
    EXPECT_EQ(pop->strength, 1.25f);
    pop->TiltEnable();
    // Coming on passes the interface's current values to the bumper, which is how the 0.4 held
    // back during the tilt arrives.
    bfA->OnsetOn();
    EXPECT_EQ(pop->strength, 0.4f);

    // The last one on wins; either going off restores the initial values.
    modeB->Onactivate();
    bfB->OnsetOn();
    EXPECT_EQ(pop->velocity, 0.2f);
    EXPECT_EQ(pop->strength, 0.9f);
    EXPECT_EQ(pop->randomness, 0.0f);
    EXPECT_EQ(pop->GetBody()->kickThreshold, 0.2f);
    // bfB is still on, but its values are not reapplied: the bumper returns to 0.1, 0.3 and 0.5
    // and stays there until an interface sets it again.
    bfA->OnsetOff();
    EXPECT_EQ(pop->velocity, 0.1f);
    EXPECT_EQ(pop->strength, 0.3f);
    EXPECT_EQ(pop->randomness, 0.5f);
    EXPECT_EQ(Registered(pop->list), (std::vector<SBInterfaceBase*>{bfB}));

    // A paused mode's interface stays registered and keeps hearing the bumper.
    bfA->OnsetOn();
    modeA->Pause(false);
    EXPECT_FALSE(bfA->processEnabled);
    EXPECT_TRUE(pop->IsRegistered(bfA));
    elementtest::AddContact(*pop->GetBody(), nullptr, 0.5f);
    pop->Process(0);
    EXPECT_EQ(elementtest::Lines(),
              (std::vector<std::string>{"bf_b_contact.Physics::Contact=none v=0.5 d2=0",
                                        "bf_a_contact.Physics::Contact=none v=0.5 d2=0"}));
    // Giving the resources back unregisters it.
    modeA->Continue();
    // With true the mode gives its resources up, and here the bumper interface does leave the
    // list, unlike after the plain pause above.
    modeA->Pause(true);
    EXPECT_FALSE(pop->IsRegistered(bfA));
}

TEST_F(KickerTest, AnInterfaceSwitchedOffBeforeItsInitializeLeavesTheBumperAlone) {
    Load();
    modeA->Onactivate();
    bfA->OnsetOn();
    ASSERT_EQ(pop->strength, 0.6f);
    // Clearing the flag by hand puts bfB back in the state before its Initialize, when it has no
    // business changing the bumper.
    bfB->initialized = false;
    modeB->Onactivate();
    bfB->DisableProcess();
    // A restore of the initial values would show here as 0.3; the 0.6 set by bfA must survive.
    EXPECT_EQ(pop->strength, 0.6f);
}

TEST_F(KickerTest, MissingPiecesLeaveTheElementsInert) {
    // Just the second half and the bumper's body are withheld, so the sling still has one half to
    // work with.
    Load("missing", "missing");
    EXPECT_NE(sling->GetHalf(0), nullptr);
    EXPECT_EQ(sling->GetHalf(1), nullptr);
    EXPECT_EQ(pop->GetBody(), nullptr);
    modeA->Onactivate();
    bfA->OnsetOn();
    pop->TiltDisable(); // before or without a body only the flag changes
    EXPECT_FALSE(pop->IsTiltEnabled());
    pop->TiltEnable();
    pop->Process(0);
    sling->Ondisable();
    sling->Process(0);
    EXPECT_TRUE(elementtest::Lines().empty());
    // A loaded list holding none (a save naming a wrong object) is passed over.
    sling->list.callbacks.add(nullptr);
    sling->GetHalf(0)->hit = 1;
    elementtest::AddContact(*sling->GetHalf(0), nullptr, 1.0f);
    sling->Process(0);
    EXPECT_EQ(elementtest::Lines(), std::vector<std::string>{"sling_hit.void=0"});
    elementtest::ClearLogs();

    // Without Owner or Resource the wish is only stored.
    TestEngine bare;
    Snippet snippet({"SlingShotInterface", "BumperInterface", "ResourceOwner", "HarnessPlacedBumper"});
    snippet.Object("mode", "ResourceOwner");
    snippet.Object("pop", "HarnessPlacedBumper").Text("pop", "geometry", "pop");
    // Each interface lacks exactly one of the two references, and the mode is running below, so
    // the missing reference is what keeps it off.
    snippet.Object("no_owner", "BumperInterface").Property("no_owner", "Resource", "pop");
    snippet.Object("no_resource", "SlingShotInterface").Property("no_resource", "Owner", "mode");
    gltest::LoadSnippet(bare, snippet);
    Find<GLResourceOwner>(bare, "mode")->Onactivate();
    for (const char* key : {"no_owner", "no_resource"}) {
        // Found by the common base class, since the loop handles one interface of each kind.
        auto* face = Find<SBInterfaceBase>(bare, key);
        face->OnsetOn();
        EXPECT_TRUE(face->LastProcessEnabled) << key;
        EXPECT_FALSE(face->processEnabled) << key;
    }
    // no_owner does name this bumper, so the empty list shows that the stored wish did not lead to
    // a registration.
    EXPECT_TRUE(Find<GLBumper>(bare, "pop")->list.callbacks.count == 0);
}

} // namespace
} // namespace kickertest
