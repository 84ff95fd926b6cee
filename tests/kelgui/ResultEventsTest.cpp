// The result event sequencer on two labels of the widget rig (value "Root.Chooser.Name", title
// "Root.Chooser.TopText") with a seeded fast random generator: how many updates a count takes,
// which sounds it plays, the pause between events, the slide of a place change, skipping and
// restoring.

#include "GUI/Components/GUITextComponents.h"
#include "KEL_GUI/Screens/ResultEventHandler.h"
#include "KEL_GUI/Screens/SingleResultLBDesc.h"
#include "Qo/Random.h"
#include "kelgui/support/WidgetRig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qotest;

// Logs the calls it receives as letters, i for Init, p for Process and s for Skip, so that a test
// can check their order and number in one string.
class Custom : public cResultEventHandlerCustomEvent {
public:
    explicit Custom(bool skippable, int steps = 3) : skippable(skippable), steps(steps) {}
    void Init() override { log += "i"; }
    bool Process() override {
        log += "p";
        // Done on the call that brings the count to zero: with 3 steps the third call returns
        // true.
        return --steps <= 0;
    }
    void Skip() override { log += "s"; }
    bool IsSkippable() override { return skippable; }
    bool skippable;
    int steps;
    std::string log;
};

class ResultEvents : public WidgetRig {
protected:
    cResultEventHandler events;
    cSimpleLabelComponent* value = nullptr;
    cSimpleLabelComponent* title = nullptr;
    uint32_t savedSeed = 0;

    void SetUp() override {
        WidgetRig::SetUp();
        // The base may skip the test; its movie and group must not be touched then.
        if (IsSkipped())
            return;
        Qo::SharedPointer<cGUIQOMovie> m = movie();
        // 50 and 51 are the numbers by which add() names the value and title labels to the
        // sequencer, so the two places must agree.
        value = new cSimpleLabelComponent(group(), m, Qo::PureString("Root.Chooser.Name"), 50, false);
        title = new cSimpleLabelComponent(group(), m, Qo::PureString("Root.Chooser.TopText"), 51, false);
        for (cSimpleLabelComponent* label : {value, title}) {
            label->PostInitialize();
            label->Activate();
        }
        events.SetComponentGroup(group());
        savedSeed = Qo::fastRandom.state;
        // The fixed seed makes the random part of a count repeatable; the old state is put back in
        // TearDown.
        Qo::fastRandom.state = 12345;
    }
    void TearDown() override {
        Qo::fastRandom.state = savedSeed;
        WidgetRig::TearDown();
    }
    static std::string textOf(cSimpleLabelComponent* label) {
        // Reads the text from the movie node, which is what would be drawn. "?" marks a missing
        // node or text object and so differs from a text that is empty.
        cGUIQOTextNode* node = KELWidgets::TextNodeOf(label->m_NodeOwner);
        return node != nullptr && node->m_TextObject != nullptr
                   ? utf8(node->m_TextObject->m_Content.GetText())
                   : std::string("?");
    }
    void add(int64_t target, char prefix = 0, int64_t start = 0) {
        static const unsigned short cap[] = {'C', 'a', 'p'};
        events.AddScoreCountEvent(51, 50, Qo::PureUcs2(cap, 3), prefix, target, KELGUI::SFX_SrCsatt2, false,
                                  start);
    }
    // Updates until the sequencer leaves the event at index; how many that took.
    int runEvent(int index, int limit = 1000) {
        int n = 0;
        // The limit keeps a sequencer that does not move on from hanging the test; the returned
        // count then equals the limit.
        while (events.GetCurrentIndex() == index && n < limit) {
            events.ProcessEvents();
            ++n;
        }
        return n;
    }
};

TEST_F(ResultEvents, CountsTakeTheirNumberOfUpdatesAndSounds) {
    struct Case {
        int64_t target;
        char prefix;
        int minUpdates, maxUpdates;
        const char* shown;
        bool endSound;
    };
    const Case cases[] = {
        {0, 0, 1, 1, "0", true},                       // reached on the first step
        {-5, '+', 1, 1, "+", false},                   // the prefix alone
        {10, '=', 10, 10, "= 10", true},               // steps of one
        {1000000, 0, 30, 60, "1,000,000", true},       // 30 to 60 steps
        {2000000000LL, '*', 30, 60, "* 2,000M", true}, // millions from 1,000,000,000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        events.ResetEvents(false);
        sounds.plays.clear();
        add(c.target, c.prefix);
        events.StartProcessing();
        const int updates = runEvent(0);
        EXPECT_GE(updates, c.minUpdates);
        EXPECT_LE(updates, c.maxUpdates);
        EXPECT_EQ(textOf(value), c.shown);
        EXPECT_EQ(textOf(title), "Cap");
        // A negative target is not counted to: the current value stays 0 and the label shows only
        // the prefix.
        EXPECT_EQ(events.GetEvent(0).m_Current, c.target < 0 ? 0 : c.target);
        if (c.endSound) {
            // One sound per update: a count to 10 plays the counting sound nine times and the end
            // sound on the tenth update.
            ASSERT_EQ(int(sounds.plays.size()), updates);
            EXPECT_EQ(sounds.plays.back(), KELGUI::SFX_SrCsatt2);
            EXPECT_EQ(soundCount(KELGUI::SFX_SrCount), updates - 1);
        } else {
            EXPECT_TRUE(sounds.plays.empty());
        }
    }
}

TEST_F(ResultEvents, TheNextEventStartsOnTheFortyFifthUpdateAndASlideTakesSixty) {
    add(0);
    add(0);
    events.StartProcessing();
    // A target of 0 is reached on the first step, so this single update finishes event 0 and the
    // pause begins.
    events.ProcessEvents();
    ASSERT_EQ(events.GetCurrentIndex(), 1);
    // These 44 updates fall into the pause and leave event 1 untouched. The 45th takes its first
    // step, which is also its last, and the index moves to 2.
    for (int i = 1; i < 45; ++i)
        events.ProcessEvents();
    EXPECT_EQ(events.GetEvent(1).m_FirstStep, true);
    events.ProcessEvents();
    EXPECT_EQ(events.GetCurrentIndex(), 2);

    // A place change: the player's row 4 slides to row 1 over 60 updates.
    Qo::SharedPointer<SingleResultLBDesc> excerpt(new SingleResultLBDesc);
    sFriendLBEntry e;
    for (int i = 0; i < 5; ++i)
        excerpt->AddEntry(e, i + 1);
    // Rows count from 0, so this is the last of the five rows moving to the second. The fields are
    // set by hand here, without a leaderboard behind them.
    excerpt->m_FromRow = 4;
    excerpt->m_ToRow = 1;
    excerpt->m_PlaceChangePending = true;
    events.ResetEvents(false);
    events.AddPlaceChangeEvent(4, 1, excerpt.get(), nullptr);
    events.StartProcessing();
    EXPECT_EQ(runEvent(0), 60);
    EXPECT_FALSE(excerpt->m_PlaceChangePending);
    EXPECT_EQ(excerpt->m_HighlightedRow, 1);
}

TEST_F(ResultEvents, SkippingFinishesEverythingWithoutSoundsAndPassesOverUnskippableCustomEvents) {
    Custom stubborn(false), plain(true);
    add(1000000, '=');
    events.AddCustomEvent(stubborn);
    events.AddCustomEvent(plain);
    // Init runs when the event is added, before processing starts.
    EXPECT_EQ(stubborn.log, "i");
    events.StartProcessing();
    // One step only, so the skip meets a count that is under way.
    events.ProcessEvents();
    sounds.plays.clear();
    events.SkipEvents();
    EXPECT_TRUE(sounds.plays.empty());
    EXPECT_EQ(textOf(value), "= 1,000,000");
    // The skip goes past all three events. The unskippable one gets neither Process nor Skip, so
    // its log stays at "i", while the other receives its Skip.
    EXPECT_EQ(events.GetCurrentIndex(), 3);
    EXPECT_EQ(stubborn.log, "i");
    EXPECT_EQ(plain.log, "is");

    // In the pause after the last event a skip changes nothing.
    events.ResetEvents(false);
    add(7);
    events.StartProcessing();
    runEvent(0);
    ASSERT_FALSE(events.IsRunning());
    sounds.plays.clear();
    events.SkipEvents();
    EXPECT_EQ(events.GetCurrentIndex(), 1);
    EXPECT_EQ(textOf(value), "7");
    EXPECT_TRUE(sounds.plays.empty());
}

TEST_F(ResultEvents, RestoringFinishesTheEventsThatRanAndGoesOnWithTheNext) {
    add(100);
    add(200);
    add(300);
    events.StartProcessing();
    runEvent(0);
    // The index already points to the second event although it has not taken a step. Restoring
    // counts it among those that ran, so it jumps to 200 and the third is next, still at 0.
    events.ProcessEvents(); // in the pause before the second
    events.RestoreEvents();
    EXPECT_EQ(events.GetEvent(0).m_Current, 100);
    EXPECT_EQ(events.GetEvent(1).m_Current, 200);
    EXPECT_EQ(events.GetCurrentIndex(), 2);
    EXPECT_EQ(events.GetEvent(2).m_Current, 0);

    // A stopped sequencer: everything counts as done and nothing is shown anew.
    events.ResetEvents(false);
    add(5);
    // Emptying the label makes any later write visible. StartProcessing was not called, so
    // restoring may only move the index to the end.
    value->SetText(Qo::PureUcs2());
    events.RestoreEvents();
    EXPECT_EQ(events.GetCurrentIndex(), 1);
    EXPECT_EQ(textOf(value), "");
    events.ProcessEvents();
    EXPECT_EQ(textOf(value), "");
}

TEST_F(ResultEvents, AHundredTwentyEighthEventIsRefused) {
    // The sequencer holds 127 events. The next one is refused before its Init is called, which is
    // why the log stays empty.
    for (int i = 0; i < 127; ++i)
        add(1);
    Custom extra(true);
    EXPECT_FALSE(events.AddCustomEvent(extra));
    EXPECT_EQ(events.GetEventCount(), 127);
    EXPECT_EQ(extra.log, "");
}

} // namespace
