// The tutorial's page sequence on the message-box rig under the game's menu services: the eight
// boxes with their texts, buttons and highlights, the skip button by the server flag, a box
// closed without an answer ending the tutorial as skipped, the end event with the elapsed time,
// and a turn of the device showing the same page again without counting as an answer.

#include "MsgBoxFixture.h"

#include "Events/TelemetrySchema.h"
#include "KEL_GUI/Components/MenuServices.h"
#include "KEL_GUI/Layers/TutorialPages.h"
#include "Network/OnlineSeams.h"

#include "online/MetricEventsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using msgboxtest::MsgBoxRig;
using msgboxtest::Utf8;

// A configuration pass of the server setting the skip button's flag.
void serverShowsSkipButton(bool shown) {
    // The static counter makes each call pass a number one higher than the last, starting at 7001,
    // so no two passes in a run share a generation.
    static int generation = 7000;
    PlatformLib::GameServerTelemetryParameters::ParameterEnableTutorialSkipButton().InitializeCache(
        Qo::PureString(shown ? "True" : "False"), ++generation);
}

// Stands in for the owner of the pages: it counts the hook calls instead of acting on them, so a
// test can check how often and in what order they came.
class Pages : public cTutorialPages {
public:
    std::vector<int> highlights;
    int finished = 0, firstPages = 0, nudgePages = 0;

protected:
    cGameGUIQOAnim* GetHighlight(int highlight) override {
        highlights.push_back(highlight);
        // A null highlight means the pages run here without any animation to drive.
        return nullptr;
    }
    void OnFirstPage() override { ++firstPages; }
    void OnNudgePage() override { ++nudgePages; }
    void OnFinished() override { ++finished; }
};

class TutorialPagesTest : public testing::Test {
protected:
    // The rig is declared first, so it is built before the pages and destroyed after them.
    MsgBoxRig rig;
    onlinetest::TutorialOutcomes outcomes;
    Pages pages;
    // Counts only the updates made through Frame(); the first test derives the expected elapsed
    // time from it, so a direct pages.Update() would upset that sum.
    int updates = 0;

    void SetUp() override {
        rig.layer->autoGone = true;
        // The services go in before Start(), and TearDown removes them only after the pages are
        // released.
        SetMenuServices(&onlineMenuServices());
        pages.Start();
    }
    void TearDown() override {
        pages.Release();
        SetMenuServices(nullptr);
        // The flag outlives the fixture and one test leaves it off, so it is put back for
        // whichever test runs next.
        serverShowsSkipButton(true);
    }
    // One frame of the tutorial (0.5 s) and one tick of the processes.
    void Frame() {
        pages.Update(0.5f);
        ++updates;
        rig.Tick();
    }
    // Frames until a box shows; its text, or "" when none came.
    std::string NextBox() {
        // The check comes before the frame, so a box already up is returned with no time passing.
        // The tenth frame is followed by no check, so a box has to show within nine frames, 4.5 s
        // of tutorial time.
        for (int i = 0; i < 10; ++i) {
            if (rig.layer->shown.Get() != nullptr && rig.layer->visible)
                return Utf8(rig.layer->shown->m_Text);
            Frame();
        }
        return "";
    }
    std::vector<std::string> Buttons() {
        std::vector<std::string> out;
        // The cast is unchecked and the pointer is dereferenced at once, so call this only after
        // NextBox() gave a text or an assertion proved that a box is shown.
        auto* box = static_cast<cGUIDefaultMsgBoxInstance*>(rig.layer->shown.Get());
        for (int i = 0; i < box->m_ButtonCount; ++i)
            out.push_back(std::string(box->m_Buttons[i].caption.getText(),
                                      size_t(box->m_Buttons[i].caption.getLength())));
        return out;
    }
    // RESULT is the number given to the button: 0 for the first, 1 for skip on the first page. The
    // box is then marked closed and reported gone, and one frame lets the pages take the result. A
    // box must be shown.
    void Answer(int result) {
        rig.layer->Answer(result);
        rig.layer->shown->m_Open = false;
        rig.layer->Gone();
        Frame();
    }
};

TEST_F(TutorialPagesTest, EightBoxesWalkThroughTheControlsAndTheLastSendsTheEndEvent) {
    std::vector<std::string> texts, buttons;
    for (int i = 0; i < 8; ++i) {
        texts.push_back(NextBox());
        // Stops the test before Buttons() would dereference a box that never came.
        ASSERT_FALSE(texts.back().empty()) << i;
        buttons.push_back(Buttons().front());
        Answer(0);
    }
    // Leaves the loop as soon as the end is reported, because further frames would raise the
    // update count past the time held in the end event.
    for (int i = 0; i < 3 && pages.finished == 0; ++i)
        Frame();
    EXPECT_EQ(texts,
              (std::vector<std::string>{"TUTORIAL_DESC_01_1", "TUTORIAL_DESC_01_2", "TUTORIAL_DESC_01_3",
                                        "TUTORIAL_DESC_01_4", "TUTORIAL_DESC_01_5", "TUTORIAL_DESC_01_6",
                                        "TUTORIAL_DESC_01_7", "TUTORIAL_DESC_01_8"}));
    EXPECT_EQ(buttons.front(), "TUTORIAL_BUTTON_GOTIT");
    EXPECT_EQ(buttons.back(), "TUTORIAL_BUTTON_PLAY");
    // Six requests for eight boxes: not every page asks for a highlight.
    EXPECT_EQ(pages.highlights,
              (std::vector<int>{cTutorialPages::Highlight_Plunger, cTutorialPages::Highlight_Flippers,
                                cTutorialPages::Highlight_Nudge, cTutorialPages::Highlight_LaunchButton,
                                cTutorialPages::Highlight_Camera, cTutorialPages::Highlight_Pause}));
    EXPECT_EQ(pages.firstPages, 1);
    EXPECT_EQ(pages.nudgePages, 1);
    EXPECT_EQ(pages.finished, 1);
    ASSERT_EQ(outcomes.ended.size(), 1u);
    // Each counted update is worth 0.5 s, so 18 updates would give 9 s.
    EXPECT_FLOAT_EQ(outcomes.ended[0], 0.5f * float(updates - 0)) << "the elapsed time up to the end";
    EXPECT_EQ(outcomes.skipped(), 0);
    EXPECT_EQ(pages.m_Step, cTutorialPages::Step_First);
}

TEST_F(TutorialPagesTest, TheFirstBoxOffersSkipOnlyWhileTheServerFlagHolds) {
    ASSERT_EQ(NextBox(), "TUTORIAL_DESC_01_1");
    // The flag is not set here beforehand; the test relies on it being on at the start, the state
    // TearDown restores.
    EXPECT_EQ(Buttons(), (std::vector<std::string>{"TUTORIAL_BUTTON_GOTIT", "TUTORIAL_BUTTON_SKIP"}));
    Answer(1);
    Frame();
    EXPECT_EQ(outcomes.skipped(), 1);
    EXPECT_EQ(pages.finished, 1);
    EXPECT_TRUE(outcomes.ended.empty());

    Pages other;
    serverShowsSkipButton(false);
    // Drops the old box; otherwise the null check below could pass on the box of the first
    // sequence.
    rig.layer->shown = nullptr;
    pages.Release();
    other.Start();
    // Updated directly because Frame() drives the fixture's own pages, not this second sequence.
    other.Update(0.5f);
    rig.Ticks(3);
    ASSERT_NE(rig.layer->shown.Get(), nullptr);
    EXPECT_EQ(Buttons(), (std::vector<std::string>{"TUTORIAL_BUTTON_GOTIT"}));
    // TearDown knows only the fixture's pages, so this local sequence is released by hand before
    // it goes out of scope.
    other.Release();
}

TEST_F(TutorialPagesTest, ABoxClosedWithoutAnAnswerEndsTheTutorialAsSkipped) {
    ASSERT_EQ(NextBox(), "TUTORIAL_DESC_01_1");
    Answer(0);
    ASSERT_EQ(NextBox(), "TUTORIAL_DESC_01_2");
    // A tap outside the box: close code 6, never 8.
    rig.layer->Answer(cGUIMsgBoxInstance::kResultClosed);
    // Unlike the fixture's Answer(), the call above neither clears m_Open nor reports the box
    // gone; these frames alone bring the result to the pages.
    Frame();
    Frame();
    EXPECT_EQ(outcomes.skipped(), 1);
    EXPECT_EQ(pages.finished, 1);
    EXPECT_TRUE(pages.m_Closed);
}

TEST_F(TutorialPagesTest, ATurnOfTheDeviceShowsTheSamePageAgainWithoutCountingAsAnAnswer) {
    ASSERT_EQ(NextBox(), "TUTORIAL_DESC_01_1");
    Answer(0);
    ASSERT_EQ(NextBox(), "TUTORIAL_DESC_01_2");
    Answer(0);
    ASSERT_EQ(NextBox(), "TUTORIAL_DESC_01_3");
    pages.OnOrientationChanged();
    // The closing code is the same one that ends the tutorial in the test before, so the pages
    // have to tell a box they cancelled from one the player closed. The check covers a box that
    // the turn has already removed.
    if (rig.layer->shown.Get() != nullptr) {
        rig.layer->Answer(cGUIMsgBoxInstance::kResultClosed); // the cancelled box closes
        rig.layer->Gone();
    }
    rig.Ticks(3);
    EXPECT_EQ(NextBox(), "TUTORIAL_DESC_01_3") << "the same page again";
    EXPECT_EQ(outcomes.skipped(), 0);
    EXPECT_EQ(pages.finished, 0);
    // The third page is still waiting for its answer, so the turn neither advanced the sequence
    // nor ended it.
    EXPECT_EQ(pages.m_Step, cTutorialPages::Step_Waiting);
    EXPECT_EQ(pages.m_NextStep, 3);
}

} // namespace
