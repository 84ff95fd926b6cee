// The single result screen on the product's GUI packages ("result_screen_handler.cfg" on
// "result_screen.cfg"), fed a scripted end-of-game process and the result services' doubles:
// what waits for the process, the count lines offline and with leaderboard data, the story
// kinds, the record message, pad and touch input, the rating request and coming back to the
// screen.

#include "App/Applet.h"
#include "App/GameObject.h"
#include "App/OSFeatures.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUIEvents.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELGuiFrame.h"
#include "KEL_GUI/MsgBox/GUIDefaultMsgBox.h"
#include "KEL_GUI/Screens/SingleResultScreen.h"
#include "PlatformLib/Process.h"
#include "Qo/TransformableKinds.h"

#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/GUISoundDouble.h"
#include "kelgui/support/ProductGuiFixture.h"
#include "kelgui/support/ResultDoubles.h"

#include "kelgui/support/ScreenEventRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// Counts each Rate() call and still forwards it, so the caller gets the base class's own return
// value and the tests can check that the store page was asked for.
struct RateSpy : cOSFeatures {
    int rates = 0;
    bool Rate() override {
        ++rates;
        return cOSFeatures::Rate();
    }
};

// A test calls game() to script a finished game, may then change the counter or the record kind,
// and calls show() to hand it to the screen. frames() runs the process and the screen together.
// leave() brings the screen back to idle, so the same screen can be activated again for the next
// case of a loop.
class ResultScreen : public ProductGuiFixture {
protected:
    static constexpr int kTable = 3;
    // Differs from kTable on purpose, so a table id used where a leaderboard id belongs shows up
    // in the excerpt checks.
    static constexpr int kBoard = 77;

    ResultServicesDouble services;
    GUISoundDouble sounds;
    RateSpy features;
    std::unique_ptr<msgboxtest::MsgBoxRig> boxes;
    std::unique_ptr<GUI::cGUIScreen> screen;
    // A plain pointer to the handler the screen is built on. The fixture does not delete it, and
    // it must not be used once the screen has been reset.
    cSingleResultScreen* result = nullptr;
    TableInfo info;
    PlatformLib::RCOReference<ScriptedFinishProcess> process;

    void SetUp() override {
        ProductGuiFixture::SetUp();
        preInitProduct();
        userProfile.setDefaultValues();
        // These globals are given the addresses of fixture members. TearDown has to clear them
        // again before the members are destroyed.
        SetGUISFX(&sounds);
        SetResultServices(&services);
        SetOSFeatures(&features);
        boxes = std::make_unique<msgboxtest::MsgBoxRig>(true, false);
        result = dynamic_cast<cSingleResultScreen*>(handlerFrom("result_screen_handler.cfg", "ResultScreen"));
        ASSERT_NE(result, nullptr);
        screen = std::make_unique<GUI::cGUIScreen>(result, Qo::PureString("ResultScreen"),
                                                   Qo::PureString("result_screen.cfg"), nullptr);
        bringUp(*screen);
        // after the packages the screen read: the texts take package slots of their own
        ASSERT_TRUE(host->loadTexts(std::string(QO_GUI_PACKAGES) + "/txt.qop"));
        info.contextId = kTable;
        // The length counts UTF-16 units, 4 for "Demo". The cast only turns char16_t into the
        // unsigned short that the string type takes.
        info.name.set(reinterpret_cast<const unsigned short*>(u"Demo"), 4);
        info.leaderboardIdAllTime = kBoard;
    }
    void TearDown() override {
        // The pointer is null when SetUp stopped early or when a test released the screen to a
        // layer. A screen that is still up is told it is deactivated before it is destroyed, while
        // the service doubles are still in place.
        if (screen && screen->GetState() != GUI::cGUIScreen::State_Idle)
            screen->Deactivated();
        screen.reset();
        process = nullptr;
        boxes.reset();
        gSaveProcess = nullptr;
        // Runs after the screen, the process reference and the message boxes are gone, so nothing
        // the fixture owns still relies on a process when the manager is emptied.
        PlatformLib::gProcessManager.Reset();
        userProfile.setDefaultValues();
        // One test turns this on and leaves it on; clearing it here keeps the rating counter
        // working in the tests that follow.
        gApplet.tvDevice = 0;
        SetOSFeatures(nullptr);
        SetResultServices(nullptr);
        SetGUISFX(nullptr);
        ProductGuiFixture::TearDown();
    }

    // A finished game of 5,000 points over a best of 3,000 (now stored), super score 12,000,000.
    ScriptedFinishProcess* game(int updates, int mode = 0, bool superBoard = false) {
        process = new ScriptedFinishProcess(updates);
        cVudavivScoreCounter& c = process->m_Counter;
        c.tableId = kTable;
        c.gameScore = 5000;
        c.previousBest = 3000;
        // The three totals fit together: 5,000 on this table and 11,995,000 on the others make
        // 12,000,000, which in millions is the 12 shown as super score.
        c.otherTablesTotal = 11995000;
        c.superScore = 12000000;
        c.superScoreShown = 12;
        c.previousSuperScoreShown = 11;
        c.multiplier = 3;
        c.friendsTotal = 40;
        // The wizard score is the own and the friends' super scores times the multiplier: (12 +
        // 40) * 3 = 156. A test that changes friendsTotal has to change this too, since the double
        // does not work it out.
        c.wizardScore = 156;
        c.validated = superBoard;
        c.mode = mode;
        // Only a normal game, mode 0, gets the all-time record kind by default. A test that wants
        // another pairing sets m_RecordKind after this call and before show().
        process->m_RecordKind = mode == 0 ? 1 : 0;
        // The profile already holds the new best, as after a saved game. The old best of 3,000
        // therefore survives only in the counter's previousBest.
        if (sTableNodeBase* node = userProfile.tableNode(kTable))
            node->bestScore = 5000;
        return process.Get();
    }
    // Runs 15 frames, or 1.5 seconds of screen time, for the screen to become active. The process
    // is stepped in those frames too, so a script of up to 15 updates may be over when this
    // returns.
    void show(int flags = 128) {
        result->OnGameEnd(process.Get(), &info);
        screen->Activate(unsigned(flags));
        frames(15);
        // A fatal assertion in a helper ends the helper and not the test, so the calling test
        // still runs on after a failure here.
        ASSERT_EQ(screen->GetState(), GUI::cGUIScreen::State_Active);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The process moves before the screen does, so the screen sees a process that has just
            // finished within the same frame.
            if (process)
                process->Step();
            // The frame time is set globally as well as passed in, so code reading either one sees
            // the same 0.1 seconds.
            GUI::gGUI.m_FrameTime = 0.1f;
            screen->Update(0.1f);
            screen->PreRender();
        }
    }
    void leave(int flags) {
        screen->Deactivate(unsigned(flags));
        // Gives the leaving animation up to 30 frames, 3 seconds, and stops as soon as the screen
        // is idle. The process is not stepped here, unlike in frames().
        for (int i = 0; i < 30 && screen->GetState() != GUI::cGUIScreen::State_Idle; ++i) {
            GUI::gGUI.m_FrameTime = 0.1f;
            screen->Update(0.1f);
            screen->PreRender();
        }
        ASSERT_EQ(screen->GetState(), GUI::cGUIScreen::State_Idle);
    }
    // Returns "?" when the component or its text object is not there. An expected "" therefore
    // proves that the text exists and is empty.
    std::string text(int id) const {
        auto* label = dynamic_cast<cBasicGUIComponent*>(result->m_ComponentGroup->GetComponent(id, nullptr));
        cGUIQOTextNode* node = label != nullptr ? KELWidgets::TextNodeOf(label->m_NodeOwner) : nullptr;
        if (node == nullptr || node->m_TextObject == nullptr)
            return "?";
        return Utf8(node->m_TextObject->m_Content.GetText());
    }
    static std::string Utf8(const Qo::PureUcs2& t) { return msgboxtest::Utf8(t); }
    // An id without a component counts as inactive, so a false result alone does not prove that
    // the button exists.
    bool active(int id) const {
        GUI::cGUIComponent* c = result->m_ComponentGroup->GetComponent(id, nullptr);
        return c != nullptr && (c->m_Flags & GUI::ComponentFlag_Active) != 0;
    }
    // Counts what has been played since the test last cleared sounds.plays, or since its start.
    int plays(int field) const {
        int n = 0;
        for (int s : sounds.plays)
            n += s == field ? 1 : 0;
        return n;
    }
    GUI::sButtonEventData pad(int code) {
        GUI::sButtonEventData e;
        e.button = code;
        e.flags = GUI::ButtonFlag_Press;
        return e;
    }
    // The rating box shown now: its text and its second button, "" when none.
    std::string rateBox() {
        // The box is brought up by process ticks and not by screen frames, so a few are run before
        // looking.
        boxes->Ticks(3);
        if (!boxes->layer->shown)
            return "";
        auto* box = dynamic_cast<cGUIDefaultMsgBoxInstance*>(boxes->layer->shown.Get());
        // A box with a single button gives "" as well. The caption is copied with its stated
        // length instead of relying on a terminator.
        std::string second = box != nullptr && box->m_ButtonCount > 1
                                 ? std::string(box->m_Buttons[1].caption.getText(),
                                               size_t(box->m_Buttons[1].caption.getLength()))
                                 : "";
        return second;
    }
    // Gives the button, then reports the box gone, then ticks so that whoever waits for the box
    // can act on the answer before the test checks its effects.
    void answer(int button) {
        boxes->layer->Answer(button);
        boxes->layer->Gone();
        boxes->Ticks(3);
    }
    // Returns a reference into the profile, so tests can both set and read the counter. It is one
    // byte and wraps after 255.
    uint8_t& rateCounter() { return userProfile.aaSection().values.ratingPrompt; }
};

TEST_F(ResultScreen, OfflineNothingCountsBeforeTheProcessFinishesThenFourLinesAndTheReasons) {
    // With 30 updates the script is half done after the 15 frames of show(), which is what keeps
    // the count from starting.
    game(30);
    show();
    EXPECT_FALSE(result->EventsReady());
    EXPECT_EQ(plays(KELGUI::SFX_SrCount), 0);
    EXPECT_EQ(text(cSingleResultScreen::Id_Score), "Score: 5,000");
    // 15 + 20 = 35 steps, past the script's 30, so the process is finished now.
    frames(20);
    ASSERT_TRUE(result->EventsReady());
    // Offline the count ends at the super score. The same game with leaderboard data has eight
    // lines, as the wizard score needs the friends' scores.
    EXPECT_EQ(result->GetEvents().GetEventCount(), 4);
    EXPECT_EQ(text(cSingleResultScreen::Id_DisabledWizardScore), "Go online to see your wizard score.");
    EXPECT_EQ(text(cSingleResultScreen::Id_DisabledLB), "Go online to see the leaderboard.");
    EXPECT_FALSE(active(cSingleResultScreen::Id_Leaderboards));
    EXPECT_TRUE(active(cSingleResultScreen::Id_Restart));
    // 40 seconds of screen time, enough for every counting line to reach its final text.
    frames(400);
    EXPECT_EQ(text(cSingleResultScreen::Id_TableName), "Demo");
    EXPECT_EQ(text(cSingleResultScreen::Id_TableTopScore), "5,000");
    EXPECT_EQ(text(cSingleResultScreen::Id_SumScore), "= 12,000,000");
    EXPECT_EQ(text(cSingleResultScreen::Id_SuperScoreScore), "= 12");
    EXPECT_EQ(text(cSingleResultScreen::Id_WizardScoreScore), "");
    EXPECT_EQ(result->GetStory().m_Kind, 1);
    // a new best is a story even offline: publishing asks for a sign-in first
    EXPECT_TRUE(active(cSingleResultScreen::Id_Facebook));
}

// Below one point of super score there is none: no "= 0" line, offline or with the super-score board's
// data; the wizard score's sum comes only when the friends' scores give it something to multiply. The
// excerpt does not fall back to the super-score board either (it would list the player at 0): it shows
// the table's board when that has data, else says the player is not ranked yet.
TEST_F(ResultScreen, WithoutASuperScoreNoSuperScoreLineIsCounted) {
    // Each case sets what the services know, and expects the number of count lines, the friends'
    // and wizard texts, the excerpt's rows and the text in place of the excerpt.
    struct Case {
        const char* name;
        bool board;
        bool tableBoard;
        long long friends;
        int events;
        const char* friendsShown;
        const char* wizardShown;
        int rows;
        const char* boxText;
    };
    // Friends' scores of 40 raise the lines from 3 to 6, and the wizard score is then (0 + 40) * 3
    // = 120. The board's data alone adds no line.
    const Case cases[] = {{"offline", false, false, 0, 3, "", "", 0, "Go online to see the leaderboard."},
                          {"the board's data, no friends", true, false, 0, 3, "", "", 0, "Not ranked yet."},
                          {"the board's data and a friend's super score", true, false, 40, 6, "+ 40", "= 120",
                           0, "Not ranked yet."},
                          {"the table's board has data", true, true, 0, 3, "", "", 3, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.online = services.internet = c.board;
        // The double keeps its boards between cases, so they are cleared before this case's own
        // are added.
        services.boards.clear();
        if (c.board) // the player alone on the super-score board, at no super score
            services.board(cSingleResultScreen::SuperScoreLeaderboard, {0}, 0);
        if (c.tableBoard)
            services.board(kBoard, {9000, 8000});
        game(0, 0, c.board);
        // Set after game() and before show(), while the screen has not read the counter. The
        // table's best and the other tables' total stay at the large values, so "= 800" below
        // proves that the sum is taken from superScore and not added up again.
        process->m_Counter.superScore = 800;
        process->m_Counter.superScoreShown = 0;
        process->m_Counter.previousSuperScoreShown = 0;
        process->m_Counter.friendsTotal = c.friends;
        process->m_Counter.wizardScore = c.friends * 3;
        show();
        frames(2);
        ASSERT_TRUE(result->EventsReady());
        EXPECT_EQ(result->GetEvents().GetEventCount(), c.events);
        // -1 means that the excerpt shows no leaderboard at all.
        EXPECT_EQ(result->GetExcerpt()->m_ShownLeaderboard, c.tableBoard ? kBoard : -1);
        EXPECT_EQ(result->GetExcerpt()->GetRowCount(), c.rows);
        frames(600);
        EXPECT_EQ(text(cSingleResultScreen::Id_SumScore), "= 800");
        // Both places for the super score have to stay empty: the end of the first sum, and the
        // start of the wizard score's sum where it is used again.
        for (int id : {cSingleResultScreen::Id_SuperScore, cSingleResultScreen::Id_SuperScoreScore,
                       cSingleResultScreen::Id_SuperScore2, cSingleResultScreen::Id_SuperScore2Score})
            EXPECT_EQ(text(id), "") << id;
        EXPECT_EQ(text(cSingleResultScreen::Id_FriendsSuperScoreScore), c.friendsShown);
        EXPECT_EQ(text(cSingleResultScreen::Id_WizardScoreScore), c.wizardShown);
        EXPECT_EQ(text(cSingleResultScreen::Id_ListBoxTitle), "Demo: all time");
        EXPECT_EQ(text(cSingleResultScreen::Id_DisabledLB), c.boxText);
        // The screen has to be idle before the next case activates it. The empty texts expected
        // there also prove that nothing is left over from this one.
        leave(0);
    }
}

TEST_F(ResultScreen, WithBoardDataEightLinesTheStoryKindAndASlide) {
    // The value is what the story tells: the game's 5,000 points for a table story, and the shown
    // super score of 12 for the super-score story.
    struct Case {
        const char* name;
        bool tableFirst, superFirst;
        int kind;
        long long value;
    };
    // The last case is first on both boards and expects kind 3, so the super-score story wins over
    // the table's, which in turn wins over a plain new best.
    const Case cases[] = {{"new best only", false, false, 1, 5000},
                          {"first on the table's board", true, false, 2, 5000},
                          {"first on the super-score board", true, true, 3, 12}};
    services.online = services.internet = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.boards.clear();
        // The last argument is the player's index in the list. Here the player stands second with
        // 3,000 and the new 5,000 passes the 4,000 above. In the other list 5,000 stays below
        // 8,000, so the player remains third.
        if (c.tableFirst)
            services.board(kBoard, {4000, 3000, 1000}, 1);
        else
            services.board(kBoard, {9000, 8000, 3000}, 2);
        // The player's new super score of 12 passes the leading 11.
        if (c.superFirst)
            services.board(cSingleResultScreen::SuperScoreLeaderboard, {11, 10}, 1);
        game(0, 0, true);
        show();
        frames(2);
        ASSERT_TRUE(result->EventsReady());
        EXPECT_EQ(result->GetStory().m_Kind, c.kind);
        EXPECT_EQ(result->GetStory().m_Value, c.value);
        EXPECT_EQ(result->GetStory().m_Table, kTable);
        EXPECT_TRUE(active(cSingleResultScreen::Id_Leaderboards));
        EXPECT_TRUE(active(cSingleResultScreen::Id_Facebook));
        // The excerpt slides only when the player changes place on the table's board, and the
        // slide is one more event after the eight lines: 8 + 1 = 9.
        const int slides = c.tableFirst ? 1 : 0;
        EXPECT_EQ(result->GetEvents().GetEventCount(), 8 + slides);
        EXPECT_EQ(result->GetExcerpt()->m_PlaceChangePending, slides == 1);
        EXPECT_EQ(text(cSingleResultScreen::Id_DisabledWizardScore), "");
        // 90 seconds of screen time, long enough for the eight lines and the slide. The pending
        // place change must be used up by then.
        frames(900);
        EXPECT_FALSE(result->GetExcerpt()->m_PlaceChangePending);
        EXPECT_EQ(text(cSingleResultScreen::Id_WizardScoreScore), "= 156");
        EXPECT_EQ(text(cSingleResultScreen::Id_OwnedTablesScore), "* 3");
        leave(0);
    }
}

TEST_F(ResultScreen, TheRecordMessageFollowsTheModeAndTheRecordKind) {
    struct Case {
        int mode, kind;
        const char* shown;
    };
    // The mode is looked at before the record kind: modes 1 and 2 give their own reason although
    // the kind says all-time record, and mode 3 shows nothing.
    const Case cases[] = {{0, 3, "New tournament record!"},
                          {0, 2, "New weekly record!"},
                          {0, 1, "New all-time record!"},
                          {0, 0, ""},
                          {1, 1, "Slow motion was used: this game does not count."},
                          {2, 1, "The table's settings are not the defaults: this game does not count."},
                          {3, 1, ""}};
    for (const Case& c : cases) {
        // Packs both numbers into one trace value, for example 21 for mode 2 with record kind 1.
        SCOPED_TRACE(c.mode * 10 + c.kind);
        game(0, c.mode);
        // game() has already chosen a kind from the mode, so the case's kind must be written after
        // it and before show() passes the process on.
        process->m_RecordKind = c.kind;
        show();
        EXPECT_EQ(text(cSingleResultScreen::Id_DisabledMsg), c.shown);
        frames(2);
        // Only a normal game tells a story.
        EXPECT_EQ(result->GetStory().m_Kind, c.mode == 0 ? 1 : -1);
        leave(0);
    }
}

// The same button does two things depending on the count: while lines are still counting it jumps
// to the end, and once they are done it restarts the table.
TEST_F(ResultScreen, ConfirmSkipsTheCountThenRestartsAndBackLeaves) {
    ScreenEventCount<cVudavivRestartTableEvent> restarts;
    game(0);
    show();
    frames(3);
    ASSERT_TRUE(result->GetEvents().IsRunning());
    GUI::sButtonEventData confirm = pad(0);
    EXPECT_TRUE(screen->OnButtonEvent(confirm));
    EXPECT_EQ(plays(KELGUI::SFX_SrCsatt1), 1);
    // An index equal to the event count means that every line is done. The texts must hold their
    // final values at once, with no frame run in between.
    EXPECT_EQ(result->GetEvents().GetCurrentIndex(), result->GetEvents().GetEventCount());
    EXPECT_EQ(text(cSingleResultScreen::Id_SuperScoreScore), "= 12");
    EXPECT_EQ(restarts.count, 0);
    confirm = pad(0);
    EXPECT_TRUE(screen->OnButtonEvent(confirm));
    EXPECT_EQ(restarts.count, 1);
    // Restarting makes the handler let go of the process; the fixture still holds its own
    // reference.
    EXPECT_EQ(result->GetProcess(), nullptr);
    // Codes 1 and 12 both act as back, and each must play the press sound once. The list is
    // cleared so that each code is counted alone.
    for (int code : {1, 12}) {
        sounds.plays.clear();
        GUI::sButtonEventData back = pad(code);
        EXPECT_TRUE(screen->OnButtonEvent(back));
        EXPECT_EQ(plays(KELGUI::SFX_ButtonPress), 1);
    }
    GUI::sButtonEventData other = pad(5);
    // Asks the handler directly, so the result tells whether the handler itself takes the button
    // and not what the screen around it does.
    EXPECT_FALSE(result->OnButtonEvent(other));
}

TEST_F(ResultScreen, ATapReleaseOfTheStoredTouchSkipsTheCount) {
    game(0);
    show();
    frames(3);
    GUI::sGestureData g;
    g.id = 4;
    g.kind = GUI::Gesture_Start;
    // The start of touch 4 is what the screen stores; only a tap with this id may skip the count.
    result->OnGestureEvent(g);
    g.id = 5;
    g.kind = GUI::Gesture_Tap;
    // A tap of another finger is ignored. The kind stays Tap for the events below, as the same
    // structure is used again.
    result->OnGestureEvent(g);
    EXPECT_TRUE(result->GetEvents().IsRunning());
    g.id = 4;
    // The right touch, but already consumed by something else, so it must not skip either.
    g.flags = GUI::GestureFlag_Consumed;
    result->OnGestureEvent(g);
    EXPECT_TRUE(result->GetEvents().IsRunning());
    g.flags = 0;
    result->OnGestureEvent(g);
    EXPECT_FALSE(result->GetEvents().IsRunning());
    // One sound for three taps: the two ignored ones played nothing.
    EXPECT_EQ(plays(KELGUI::SFX_SrCsatt1), 1);
}

TEST_F(ResultScreen, TheRatingRequestComesAtItsGamesAndFollowsTheAnswers) {
    ScreenEventCount<cRateUsPopupEvent> popups;
    struct Case {
        int before, after;
        const char* second; // the box's second button, "" no box
    };
    // The box comes when the counter reaches 10, 30 or 70, and at 70 its second button changes
    // from LATER to NEVER. 99 is a stop that 98 can still reach. 255 wraps to 0, and 100 + 165 =
    // 265 is stored in the byte as 9, so that game counts as the tenth.
    const Case cases[] = {{8, 9, ""},   {9, 10, "LATER"}, {29, 30, "LATER"}, {69, 70, "NEVER"},
                          {98, 99, ""}, {99, 99, ""},     {255, 0, ""},      {100 + 165, 10, "LATER"}};
    int boxesShown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        rateCounter() = uint8_t(c.before);
        game(0);
        show();
        EXPECT_EQ(int(rateCounter()), c.after);
        const std::string second = rateBox();
        EXPECT_EQ(second, c.second);
        if (!second.empty()) {
            ++boxesShown;
            // Takes the second button, so no case rates. The NEVER answer changes the counter, but
            // the next case sets it anew.
            answer(1);
        }
        leave(0);
    }
    // Four of the cases show a box, and each must have sent the popup event exactly once.
    EXPECT_EQ(popups.count, boxesShown);

    // "MBOK": rated, the counter 100; the store page through the system features.
    rateCounter() = 9;
    game(0);
    show();
    ASSERT_EQ(rateBox(), "LATER");
    answer(0);
    EXPECT_EQ(int(rateCounter()), 100);
    EXPECT_EQ(features.rates, 1);
    leave(0);

    // "NEVER": the counter 99, which later results leave alone.
    rateCounter() = 69;
    game(0);
    show();
    ASSERT_EQ(rateBox(), "NEVER");
    answer(1);
    EXPECT_EQ(int(rateCounter()), 99);
    leave(0);
    game(0);
    show();
    EXPECT_EQ(int(rateCounter()), 99);
    EXPECT_EQ(rateBox(), "");
    leave(0);

    // A TV device does not count.
    gApplet.tvDevice = 1;
    rateCounter() = 9;
    game(0);
    show();
    EXPECT_EQ(int(rateCounter()), 9);
}

// Activates the same screen a second time without another OnGameEnd(), so what is shown then comes
// from what the handler kept.
TEST_F(ResultScreen, ComingBackRestoresTheResultWithoutCountingOrAskingAgain) {
    for (int flags : {0, 255}) {
        SCOPED_TRACE(flags);
        rateCounter() = 9;
        game(0);
        show();
        frames(80); // the first line done, the second counting
        ASSERT_EQ(result->GetEvents().GetCurrentIndex(), 1);
        ASSERT_EQ(rateBox(), "LATER");
        answer(1);
        // Written out before leaving, so the dirty flag checked below tells about the leaving
        // itself and not about the rating answer just given.
        userProfile.write();
        leave(flags);
        // Leaving with 0 forces a profile write; a turn of the device does not.
        EXPECT_EQ(userProfile.dirty, flags == 255);
        const int events = result->GetEvents().GetEventCount();
        sounds.plays.clear();
        screen->Activate(unsigned(flags));
        frames(1);
        EXPECT_EQ(text(cSingleResultScreen::Id_TableTopScore), "5,000");
        EXPECT_EQ(text(cSingleResultScreen::Id_OtherTablesScore), "+ 11,995,000");
        EXPECT_EQ(result->GetEvents().GetCurrentIndex(), 2);
        EXPECT_EQ(result->GetEvents().GetEventCount(), events);
        // 9 became 10 when the result was first shown. A second count would give 11 here.
        EXPECT_EQ(int(rateCounter()), 10);
        EXPECT_EQ(rateBox(), "");
        frames(200);
        EXPECT_EQ(text(cSingleResultScreen::Id_SumScore), "= 12,000,000");
        leave(0);
    }
}

TEST_F(ResultScreen, TheGameObjectHandsItsOfflineProcessToTheScreensLayersResultScreen) {
    Qo::SharedPointer<ScreensLayer> layer(new ScreensLayer);
    screen->m_Collection = layer.get();
    result->m_Collection = layer.get();
    // The layer takes the screen over, which leaves the fixture's pointer null; TearDown checks
    // for that.
    ASSERT_TRUE(layer->AddScreen(screen.release()));
    GUI::gGUI.AddGUILayer(layer.get());
    Seams::GuiFrame* previous = Seams::current.guiFrame;
    Seams::current.guiFrame = &kelGuiFrame;
    cVNGame game;
    // No scripted process is used here: the game object makes its own and passes it to the result
    // screen it finds through the layer.
    game.OnSingleGameEnd(&info, 4200, 0, 0, 0);
    Seams::current.guiFrame = previous;
    for (int i = 0; i < 20; ++i) {
        GUI::gGUI.m_FrameTime = 0.1f;
        layer->Process(0.1f);
        layer->PreRender();
    }
    ASSERT_NE(result->GetProcess(), nullptr);
    EXPECT_TRUE(result->GetProcess()->IsFinished());
    EXPECT_EQ(result->GetProcess()->GetScoreCounter().gameScore, 4200);
    EXPECT_TRUE(result->EventsReady());
    EXPECT_EQ(result->GetEvents().GetEventCount(), 3) << "4,200 points make no super score yet";
    EXPECT_EQ(text(cSingleResultScreen::Id_Score), "Score: 4,200");
    // The GUI was given a bare pointer, so the layer has to be taken out before the shared pointer
    // at the top of the test lets it go.
    GUI::gGUI.RemoveGUILayer(layer.get());
    layer->Destroy();
}

TEST_F(ResultScreen, ExcerptRowsShowRanksNamesAndScoresAndSlideByRowSteps) {
    services.online = services.internet = true;
    // Seven scores with the player at index 6, so the player is ranked seventh. The excerpt has
    // eight visible rows, which leaves the last one empty.
    services.board(kBoard, {250000000, 900, 800, 700, 600, 500, 400}, 6);
    game(0);
    show();
    SingleResultLBDesc* excerpt = result->GetExcerpt();
    ASSERT_EQ(excerpt->GetVisibleRows(), 8);
    excerpt->SetScoreboard(kBoard);
    frames(1);
    auto textOf = [](const cGUIQOMovieNodeOwner& owner) {
        cGUIQOTextNode* node = KELWidgets::TextNodeOf(owner);
        return node != nullptr && node->m_TextObject != nullptr
                   ? Utf8(node->m_TextObject->m_Content.GetText())
                   : std::string("?");
    };
    auto alphaOf = [](const cGUIQOMovieNodeOwner& owner) {
        cGUIQOTextNode* node = KELWidgets::TextNodeOf(owner);
        return node->m_TextObject->GetParameterValue(cRenderableTextObject::eAlpha, 0);
    };
    EXPECT_EQ(textOf(excerpt->GetRowNodes(6).m_Rank), "7.");
    EXPECT_EQ(textOf(excerpt->GetRowNodes(6).m_Name), "me");
    // A score of 250,000,000 is shortened to millions, while 900 is shown in full.
    EXPECT_EQ(textOf(excerpt->GetRowNodes(0).m_Score), "250M");
    EXPECT_EQ(textOf(excerpt->GetRowNodes(1).m_Score), "900");
    EXPECT_EQ(textOf(excerpt->GetRowNodes(7).m_Rank), "");
    // The player's row: the selection colour with the normal alpha (1); the others the other way round.
    EXPECT_FLOAT_EQ(alphaOf(excerpt->GetRowNodes(6).m_Score), 1.0f);
    EXPECT_FLOAT_EQ(alphaOf(excerpt->GetRowNodes(5).m_Score), 0.8f);

    cRenderableTextObject* rank = KELWidgets::TextNodeOf(excerpt->GetRowNodes(2).m_Rank)->m_TextObject;
    cRenderableTextObject* name = KELWidgets::TextNodeOf(excerpt->GetRowNodes(2).m_Name)->m_TextObject;
    const float y = rank->m_TextOffset.y;
    const float nameY = name->m_TextOffset.y;
    // Half a row step. A whole step is 1.15 times the rank's box height, and the name moves by
    // that same height, which keeps the columns of a row level.
    excerpt->MoveRow(2, 0.5f);
    EXPECT_FLOAT_EQ(rank->m_TextOffset.y - y, 0.5f * 1.15f * rank->m_BoxHeight);
    EXPECT_FLOAT_EQ(name->m_TextOffset.y - nameY, 0.5f * 1.15f * rank->m_BoxHeight);
    EXPECT_TRUE(excerpt->m_RowsMoved);

    // Right to left: the columns are left where the texts put them.
    host->mirrored = true;
    rank->m_TextOffset.x = 0.125f;
    // A made-up width, large enough to show whether PostUpdate() uses it. When mirrored, the
    // rank's x must stay at the 0.125 set above.
    excerpt->m_WidestRank = 3;
    excerpt->PostUpdate();
    EXPECT_FLOAT_EQ(rank->m_TextOffset.x, 0.125f);
    host->mirrored = false;
    excerpt->PostUpdate();
    // The rank is placed from the widest rank's width of 3, less its own text width and half its
    // box, so a shorter rank starts further right and the numbers end in line.
    EXPECT_FLOAT_EQ(rank->m_TextOffset.x, 3 - rank->m_TextInfo.m_Width - rank->m_BoxWidth / 2);
}

// Rows filled or slid while the screen stands still: the texts' places reach the drawn texts at once
// (nothing else computes their world matrices again), so no name is drawn over its rank.
TEST_F(ResultScreen, ExcerptRowsFilledAfterTheScreenCameToRestDrawTheirTextsInTheirPlaces) {
    services.online = services.internet = true;
    game(0);
    show();
    frames(20);
    SingleResultLBDesc* excerpt = result->GetExcerpt();
    // The board arrives only after the screen has come to rest, so filling the rows is the only
    // thing that moves the texts.
    services.board(kBoard, {250000000, 900, 800, 700, 600, 500, 400}, 6);
    excerpt->SetScoreboard(kBoard);
    frames(1);
    auto drawnAtItsPlace = [&](const cGUIQOMovieNodeOwner& owner) {
        cGUIQOTextNode* node = KELWidgets::TextNodeOf(owner);
        const cRenderableTextObject& text = *node->m_TextObject;
        // Where the text should be: its offset put through the world matrix of the node that
        // carries it. This is compared with the translation that the drawn text really uses.
        const Qo::Point3_float place = node->m_Rectangle->currentWorldMatrix().transform(
            Qo::Point3_float(text.m_TextOffset.x, text.m_TextOffset.y, 0));
        const Qo::Point3_float drawn = text.m_Renderable.currentWorldMatrix().getTranslation();
        // within the pixel the drawn text snaps to
        const float pixel = 1.0f / host->GetVertexToPixelScale();
        return std::abs(drawn.x - place.x) < pixel && std::abs(drawn.y - place.y) < pixel;
    };
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(drawnAtItsPlace(excerpt->GetRowNodes(row).m_Rank));
        EXPECT_TRUE(drawnAtItsPlace(excerpt->GetRowNodes(row).m_Name));
    }
    // a row sliding towards its new place, and back at rest
    excerpt->MoveRow(2, 0.5f);
    // Checked with no frame run after MoveRow(), so the new place must have been passed on by the
    // call itself.
    EXPECT_TRUE(drawnAtItsPlace(excerpt->GetRowNodes(2).m_Name));
    excerpt->Reset();
    EXPECT_TRUE(drawnAtItsPlace(excerpt->GetRowNodes(2).m_Score));
}

struct PromotionDouble : cCrossPromotionBase {
    bool available = true;
    int activated = 0, clicks = 0;
    bool IsAvailable() override { return available; }
    void OnActivated() override { ++activated; }
    void OnClick() override { ++clicks; }
};

TEST_F(ResultScreen, ThePromotionButtonShowsAnAvailablePromotionAndFollowsTheCatalogue) {
    game(0);
    show();
    EXPECT_FALSE(active(cSingleResultScreen::Id_CrossPromotion));
    // The active screen has registered itself for catalogue changes. Calling the handler below
    // plays such a change.
    ASSERT_FALSE(services.catalogueHandler.isNull());

    // The shared pointer owns the double; this plain pointer is kept to read its counters. It must
    // not be used after services.promotion is replaced, which may delete it.
    auto* promotion = new PromotionDouble;
    services.promotion = Qo::SharedPointer<cCrossPromotionBase>(promotion);
    services.catalogueHandler();
    EXPECT_TRUE(active(cSingleResultScreen::Id_CrossPromotion));
    EXPECT_EQ(promotion->activated, 1);
    result->OnComponentEvent(0, cSingleResultScreen::Id_CrossPromotion);
    EXPECT_EQ(promotion->clicks, 1);

    promotion->available = false;
    services.promotion = Qo::SharedPointer<cCrossPromotionBase>();
    services.catalogueHandler();
    EXPECT_FALSE(active(cSingleResultScreen::Id_CrossPromotion));
    leave(0);
    // Leaving has to take the handler back, or a later catalogue change would reach a screen that
    // is no longer shown.
    EXPECT_TRUE(services.catalogueHandler.isNull());
}

} // namespace
