// The publish-score screen without a movie: the story keys drawn from the seeded shared fast
// random state (variant and generator steps pinned), the names in both stories, the message label,
// the states without the network's processes, the keyboard through the OS-feature seam's spy, and
// what a re-activation after a turn keeps.

#include "KEL_GUI/Screens/PublishToFBScreen.h"
#include "App/OSFeatures.h"
#include "App/ShellSeams.h"
#include "App/SocialSeams.h"
#include "App/StringTable.h"
#include "App/TableInfoHolder.h"
#include "GUI/Components/GUITextComponents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/Layers/ScreenLayerHandler.h"
#include "Qo/Random.h"

#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/GUISoundDouble.h"
#include "kelgui/support/OSFeatureSpy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// The length is passed without the terminator, so an empty literal gives an empty string. Keep to
// ASCII: createFBPublishProcess in the double below narrows each character back with a plain char
// cast.
Qo::Ucs2 Wide(const char* text) {
    Qo::Ucs2 u;
    u.set(text, int(std::strlen(text)));
    return u;
}

// Finishes at its first run with the error it is given.
class EndingProcess : public PlatformLib::Process {
public:
    explicit EndingProcess(int error) : Process(Qo::PureString("ending"), true), m_End(error) {}
    bool OnWork(double) override {
        // An error of 0 stands for success: SetError is not called at all, and the process simply
        // ends.
        if (m_End != 0)
            SetError(m_End);
        return true;
    }
    int m_End;
};

// Stands in for the network. By default both process factories hand back an empty pointer, so the
// screen has to cope without a process; a test fills prepare or sets publishError to get one.
// Publish requests are kept as text so that a test can compare a whole request at once.
class OnlineDouble : public Seams::Online {
public:
    Qo::Ucs2 name = Wide("Player");
    // Must be set before open(), because the activation already asks for it. Left empty, the
    // screen goes idle at its next update.
    PlatformLib::PPtr<cVudavivPrepareFBPublishProcess> prepare;
    // 0 gives a process that succeeds, a positive value one that ends with that error.
    int publishError = -1; // -1: no publishing process
    std::vector<std::string> published;
    Qo::Ucs2 userOnlineName() override { return name; }
    PlatformLib::PPtr<cVudavivPrepareFBPublishProcess> createPrepareFBPublishProcess() override {
        return prepare;
    }
    PlatformLib::PPtr<PlatformLib::Process> createFBPublishProcess(const Qo::PureUcs2& message,
                                                                   const Qo::PureUcs2& story, int contextId,
                                                                   long long value) override {
        std::string m, t;
        for (int i = 0; i < message.getLength(); ++i)
            m += char(message[i]);
        for (int i = 0; i < story.getLength(); ++i)
            t += char(story[i]);
        // Recorded before the check for a process, so a request counts even when none is handed
        // out. A request reads message, story, table and value, for example "Hello|...|7|42".
        published.push_back(m + "|" + t + "|" + std::to_string(contextId) + "|" + std::to_string(value));
        if (publishError < 0)
            return PlatformLib::PPtr<PlatformLib::Process>();
        return PlatformLib::PPtr<PlatformLib::Process>(new EndingProcess(publishError));
    }
};

// An empty actor makes the posted story fall back to the player's name; a set one changes the
// posted story only, while the preview goes on naming the player.
class CatalogueDouble : public Seams::Catalogue {
public:
    Qo::Ucs2 actor;
    Qo::Ucs2 facebookActor() override { return actor; }
};

// The keyboard the OS-feature spy offers: the test types and closes it.
class PublishToFBScreen : public testing::Test {
protected:
    void SetUp() override {
        SetGUISFX(&sounds);
        // The whole set of seams is copied before two of them are replaced, so TearDown can put
        // everything back in one assignment.
        saved = Seams::current;
        Seams::current.online = &online;
        Seams::current.catalogue = &catalogue;
        SetOSFeatures(&os);
        gTableInfoHolder.Reset();
        // Only the variants that the seeds in these tests draw are listed. The %n marks are filled
        // in order with the name, the grouped score and the table name; the hero text has two
        // marks and so shows no table.
        AddTexts(rig.host->texts,
                 {"BEST_SCORE_POST01=%n best1 %n on %n", "BEST_SCORE_POST05=%n best5 %n on %n",
                  "BEST_SCORE_POST06=%n best6 %n on %n", "FRIENDS_FIRST_POST02=%n first2 %n on %n",
                  "TESSAL_HERO_POST01=%n hero1 %n", "EDIT_TEXT_MSG=Add a message"});
        StringTable::sInstance = &rig.host->texts;
        // Table 7 is the default table of open(), and its record name "Demo" is what the stories
        // print after "on".
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(7));
        entry->installed = true;
        entry->type = cTableInfoBase::kInstalled;
        entry->record.name = Wide("Demo");
        gTableInfoHolder.entries.add(entry);

        layer.SetHandler(new cTabletScreenLayerHandler);
        screen = new cPublishToFBScreen;
        auto* s = new cVAVOZIScreen(screen, Qo::PureString("PublishToFBScreen"), Qo::PureString(""), &layer);
        layer.AddScreen(s);
        // The screen's own step comes before that of its component group, in the initialise phase
        // as well as in the post-initialise phase. Keep this order when adding a step.
        screen->OnInitialize(rig.host->loadRepository);
        s->m_ComponentGroup.Initialize();
        screen->OnPostInitialize();
        s->m_ComponentGroup.PostInitialize();
    }
    void TearDown() override {
        // The layer goes first, while the seams, the keyboard spy and the sounds are still
        // installed: destroying a screen that is being edited calls the OS features to hide the
        // keyboard.
        layer.Destroy();
        gTableInfoHolder.Reset();
        SetOSFeatures(nullptr);
        Seams::current = saved;
        SetGUISFX(nullptr);
    }

    // Hands the story over and activates in one go. The callback passed is the one the screen
    // already holds, so a test can set m_FinishCallback beforehand and it survives the handover.
    // Flags of 0 mean a fresh opening, Activation_Reorientation the return after a turn.
    void open(int kind, int table = 7, long long value = 1234567, int flags = 0) {
        // As the single result screen hands its story over.
        static_cast<cResultStoryReceiver*>(screen)->SetStory(kind, table, value, screen->m_FinishCallback);
        screen->Activate(flags);
        screen->StartActivation();
    }
    // Advances the screen by one frame but runs no process; that takes rig.Tick(). Keeping the two
    // apart lets a test look at the screen while it is still waiting.
    void update() { screen->OnUpdate(1.0f / 60.0f); }
    std::string message() const { return qotest::Utf8(screen->m_MessageShown); }
    // Goes straight to the screen's handler, past any button component, and returns whether the
    // code was taken.
    bool press(int code) {
        GUI::sButtonEventData e;
        e.button = code;
        return screen->OnButtonEvent(e);
    }

    msgboxtest::MsgBoxRig rig;
    GUISoundDouble sounds;
    // Holds the seams found at SetUp, not the doubles.
    Seams::All saved;
    OnlineDouble online;
    CatalogueDouble catalogue;
    OSFeatureSpy os;
    // Declared after the doubles, so it is destructed before them and they outlive whatever the
    // layer still holds.
    cKELScreenLayer layer;
    cPublishToFBScreen* screen = nullptr; // owned by its screen
};

// A draw may move the shared generator by more than one step, and other users of that generator
// see the difference. So the test pins the state left behind as well as the variant: kind 1 with
// seed 12345 gives variant 1 and leaves the state three steps on.
TEST_F(PublishToFBScreen, StoryKeysComeFromTheSeededDrawWithItsStepsPinned) {
    struct Case {
        int kind;
        uint32_t seed;
        int variant;
        int steps;
    } cases[] = {
        {1, 0, 5, 1},  {1, 12345, 1, 3}, {1, 5093, 6, 1}, // the top variant only at exactly 5120
        {2, 1, 2, 2},  {2, 2021, 3, 1},                   // ... and 2048
        {3, 99, 1, 4},
    };
    for (const Case& c : cases) {
        Qo::fastRandom.state = c.seed;
        EXPECT_EQ(cPublishToFBScreen::DrawVariant(c.kind), c.variant)
            << "kind " << c.kind << " seed " << c.seed;
        // Replays the expected number of steps from the same seed on a separate generator; equal
        // states mean that the draw took exactly that many.
        Qo::FastRandom replay(c.seed);
        for (int i = 0; i < c.steps; ++i)
            replay.step();
        EXPECT_EQ(Qo::fastRandom.state, replay.state) << "kind " << c.kind << " seed " << c.seed;
    }
    // The variant is written with two digits, so 3 becomes "03" at the end of the key.
    const Qo::String key = cPublishToFBScreen::StoryKey(1, 3);
    EXPECT_EQ(std::string(key.getText(), size_t(key.getLength())), "BEST_SCORE_POST03");
}

TEST_F(PublishToFBScreen, BothStoriesNameThePlayerWithoutAnActorAndTheSuperScoreHasNoTable) {
    // The seed has to be set before open(), since opening the screen is what leads to the draw.
    Qo::fastRandom.state = 0; // best-score variant 5
    open(cPublishToFBScreen::Story_Best);
    update();
    EXPECT_EQ(screen->m_State, cPublishToFBScreen::State_Idle)
        << "no preparing process: idle at the next update";
    EXPECT_EQ(qotest::Utf8(screen->m_PreviewStory), "Player best5 1,234,567 on Demo");
    EXPECT_EQ(qotest::Utf8(screen->m_PostedStory), "Player best5 1,234,567 on Demo");
    EXPECT_EQ(message(), "Add a message") << "no message yet";

    Qo::fastRandom.state = 1; // friends-first variant 2
    // Changing the kind and building the text again keeps the name, table and value of the first
    // opening, so only the wording differs.
    screen->m_Story.kind = cPublishToFBScreen::Story_FriendsFirst;
    screen->CreateStoryText();
    EXPECT_EQ(qotest::Utf8(screen->m_PreviewStory), "Player first2 1,234,567 on Demo");

    catalogue.actor = Wide("Actor");
    // Seed 99 draws variant 1 for the super score, the hero text in the table above.
    Qo::fastRandom.state = 99;
    screen->m_Story.kind = cPublishToFBScreen::Story_SuperScore;
    screen->CreateStoryText();
    EXPECT_EQ(qotest::Utf8(screen->m_PreviewStory), "Player hero1 1,234,567");
    EXPECT_EQ(qotest::Utf8(screen->m_PostedStory), "Actor hero1 1,234,567") << "the poster's name";
}

TEST_F(PublishToFBScreen, PublishWithoutAProcessReturnsToIdle) {
    open(cPublishToFBScreen::Story_General);
    update();
    // Drops the sounds of opening, so that the list afterwards holds the press alone.
    sounds.plays.clear();
    EXPECT_TRUE(press(cPublishToFBScreen::Code_Publish));
    // The press enters the publishing state even though no process came back; the following update
    // finds nothing to wait for and returns to idle.
    EXPECT_EQ(screen->m_State, cPublishToFBScreen::State_Publishing);
    EXPECT_EQ(sounds.plays, std::vector<int>{KELGUI::SFX_ButtonPress});
    update();
    EXPECT_EQ(screen->m_State, cPublishToFBScreen::State_Idle);
    EXPECT_FALSE(press(2)) << "not a button's code";
}

TEST_F(PublishToFBScreen, AFailedPublishReturnsToIdleASuccessfulOneCallsBackAndLeaves) {
    struct Owner {
        int calls = 0;
        void Finished() { ++calls; }
    } owner;
    // Set before open(), which passes the held callback on with the story.
    screen->m_FinishCallback = Qo::Delegate<void()>::create<Owner, &Owner::Finished>(owner);
    open(cPublishToFBScreen::Story_General, 7, 42);
    update();
    screen->m_Message = Wide("Hello");
    online.publishError = 3;
    EXPECT_TRUE(press(cPublishToFBScreen::Code_Publish));
    // No Tick has run yet, so the process has not finished and the screen must stay in the
    // publishing state.
    update();
    EXPECT_EQ(screen->m_State, cPublishToFBScreen::State_Publishing) << "waits for the process";
    rig.Tick();
    update();
    EXPECT_EQ(screen->m_State, cPublishToFBScreen::State_Idle);
    // A failure must not report success to the owner, and it leaves the screen open for another
    // attempt.
    EXPECT_EQ(owner.calls, 0);
    online.publishError = 0;
    // The second attempt needs no new typing: the message outlived the failure, as the recorded
    // request shows.
    EXPECT_TRUE(press(cPublishToFBScreen::Code_Publish));
    rig.Tick();
    update();
    EXPECT_EQ(owner.calls, 1);
    // Both attempts were recorded, so index 1 is the successful one.
    ASSERT_EQ(online.published.size(), 2u);
    EXPECT_EQ(online.published[1], "Hello|" + qotest::Utf8(screen->m_PostedStory) + "|7|42");
}

TEST_F(PublishToFBScreen, EditOpensTheOSKeyboardTextBecomesTheMessageCancelKeepsTheOld) {
    open(cPublishToFBScreen::Story_General);
    update();
    EXPECT_TRUE(press(cPublishToFBScreen::Code_Edit)) << "the hidden button's code works";
    EXPECT_EQ(screen->m_State, cPublishToFBScreen::State_Editing);
    // The Tick lets the editing process bring the keyboard up before the test types into it.
    rig.Tick();
    os.keyboard.typed = Wide("Nice");
    update();
    EXPECT_EQ(message(), "Nice") << "the label follows the typing";
    os.keyboard.closed = true;
    // Several runs give the process time to notice the closed keyboard and end; only then can the
    // update take its result.
    rig.Tick();
    rig.Tick();
    rig.Tick();
    update();
    EXPECT_EQ(screen->m_State, cPublishToFBScreen::State_Idle);
    EXPECT_EQ(qotest::Utf8(screen->m_Message), "Nice");

    // A fresh spy clears the typed text and the closed flag of the first edit, which would
    // otherwise end the second one at once.
    os.keyboard = KeyboardSpy();
    EXPECT_TRUE(press(cPublishToFBScreen::Code_Edit));
    rig.Tick();
    EXPECT_EQ(qotest::Utf8(os.keyboard.shown), "Nice") << "the message is the initial text";
    os.keyboard.typed = Wide("Other");
    // Cancelling closes the keyboard too, so both flags are set. "Other" was typed but must be
    // thrown away, and both the stored message and the label have to read "Nice" again.
    os.keyboard.cancelled = os.keyboard.closed = true;
    for (int i = 0; i < 4; ++i)
        rig.Tick();
    update();
    EXPECT_EQ(screen->m_State, cPublishToFBScreen::State_Idle);
    EXPECT_EQ(qotest::Utf8(screen->m_Message), "Nice");
    EXPECT_EQ(message(), "Nice");
}

TEST_F(PublishToFBScreen, ATurnKeepsMessageStateAndCallbackOtherDeactivationsDropTheCallback) {
    struct Owner {
        int calls = 0;
        void Finished() { ++calls; }
    } owner;
    open(cPublishToFBScreen::Story_General);
    update();
    screen->m_Message = Wide("Kept");
    screen->m_FinishCallback = Qo::Delegate<void()>::create<Owner, &Owner::Finished>(owner);
    // The flag tells the screen that it is coming back. Leaving takes two calls, Deactivate and
    // then Deactivated, and the tests keep that order.
    screen->Deactivate(KELGUI::Activation_Reorientation);
    screen->Deactivated();
    open(cPublishToFBScreen::Story_General, 7, 1, KELGUI::Activation_Reorientation);
    EXPECT_EQ(qotest::Utf8(screen->m_Message), "Kept");
    EXPECT_EQ(screen->m_State, cPublishToFBScreen::State_Idle);
    // open() hands back whatever the field holds, so a callback found here means that the turn's
    // deactivation did not clear it.
    EXPECT_FALSE(screen->m_FinishCallback.isNull());
    screen->Deactivate(0);
    screen->Deactivated();
    EXPECT_TRUE(screen->m_FinishCallback.isNull());
}

TEST_F(PublishToFBScreen, LeavingWhileEditingTakesTheKeyboardDownATurnDoesNot) {
    open(cPublishToFBScreen::Story_General);
    update();
    screen->m_Message = Wide("Kept");
    ASSERT_TRUE(press(cPublishToFBScreen::Code_Edit));
    rig.Tick();
    os.keyboard.typed = Wide("Half");
    // The keyboard is still up with "Half" typed, so the turn interrupts a running edit. The edit
    // must go on afterwards: keyboard not hidden, state still editing.
    screen->Deactivate(KELGUI::Activation_Reorientation);
    screen->Deactivated();
    open(cPublishToFBScreen::Story_General, 7, 1, KELGUI::Activation_Reorientation);
    EXPECT_FALSE(os.keyboard.hidden);
    EXPECT_EQ(screen->m_State, cPublishToFBScreen::State_Editing);

    // Without the turn flag this is a real departure: the edit ends, the half-typed text is
    // dropped and the old message "Kept" stays.
    screen->Deactivate(0);
    screen->Deactivated();
    EXPECT_TRUE(os.keyboard.hidden) << "the field would go on taking keys";
    EXPECT_EQ(screen->m_State, cPublishToFBScreen::State_Idle);
    EXPECT_EQ(qotest::Utf8(screen->m_Message), "Kept");
    for (int i = 0; i < 4; ++i)
        rig.Tick();

    // Nor does a screen that goes while its keyboard is up leave the field behind.
    open(cPublishToFBScreen::Story_General);
    update();
    // Resets the hidden flag set by the first half of the test; without this the last expectation
    // would hold whatever the screen did.
    os.keyboard = KeyboardSpy();
    ASSERT_TRUE(press(cPublishToFBScreen::Code_Edit));
    rig.Tick();
    // Destroys the layer with no Deactivate before it, so the clean-up of the screen itself must
    // hide the keyboard. The screen pointer must not be used after this.
    layer.Destroy();
    EXPECT_TRUE(os.keyboard.hidden);
}

TEST_F(PublishToFBScreen, APreparingProcessGivesTheNetworksName) {
    // Has to be in place before open(), which asks for the process and enters the preparing state
    // straight away.
    online.prepare = PlatformLib::PPtr<cVudavivPrepareFBPublishProcess>(new cVudavivPrepareFBPublishProcess);
    online.prepare->m_Name = Wide("Networker");
    open(cPublishToFBScreen::Story_General);
    EXPECT_EQ(screen->m_State, cPublishToFBScreen::State_Preparing);
    update();
    EXPECT_EQ(screen->m_State, cPublishToFBScreen::State_Preparing) << "waits for the process";
    // Enough runs for the process to finish; the next update then picks up its result.
    for (int i = 0; i < 4; ++i)
        rig.Tick();
    update();
    EXPECT_EQ(screen->m_State, cPublishToFBScreen::State_Idle);
    // The name from the process replaces "Player", which the double's userOnlineName would give.
    EXPECT_EQ(qotest::Utf8(screen->m_PlayerName.getPureUcs2()), "Networker");
    EXPECT_TRUE(screen->m_NamePrepared);
}

} // namespace
