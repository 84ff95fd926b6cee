// The whole road on the demo table: the table host attaches its device to its DotMatrix, the
// logic's fonts and animation register their files from the display folder, the load batch
// reads them, and the initialised table's messages draw with them.

#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "ZIvozo/Common/Logic/Replicator.h"
#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"
#include "ZIvozo/MOK/DotMatrix/DMING.h"
#include "ZIvozo/MOK/DotMatrix/DMInterface.h"
#include "ZIvozo/MOK/DotMatrix/DMMessage.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/MOKScoreboard.h"
#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/SnippetLoader.h"
#include "mokdotmatrix/DisplayFixture.h"
#include "support/LogLines.h"
#include "support/ModelFixture.h"

namespace dmtest {
namespace {

// The GUI package's graphics folder, where the table finds its GUI model.
using qotest::DemoGui;

// Drives the table host with steps of its own: create builds the GLTable and queues its files,
// initialize runs the table's initialisation, and teardown drops the table. The tests then reach
// the logic's objects by key through the table.
class DemoTableDisplay : public qotest::ModelFixture {
protected:
    // The host goes first, while the GUI seam is still set. The seam holds a plain pointer to a
    // member of this fixture, so it has to be reset before the fixture is destroyed.
    void TearDown() override {
        host.reset();
        Seams::reset();
        qotest::ModelFixture::TearDown();
    }
    // The demo table with the fragments, loaded and initialised by the table host.
    void Start(const std::vector<std::string>& fragments) {
        fake.english["DEMO_JACKPOT"] = u"JACKPOT";
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf(fragments);
        host = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        Seams::current.gui = &gui;
        // The steps are kept in the host and outlive Start. They may use the fixture's members and
        // their own arguments, but a local of Start captured by reference would dangle.
        host->steps.create = [&](TableInfo& info) {
            table = std::make_unique<GLTable>(&info, 0, MOKTweaks(), int(info.diridVersion),
                                              int(info.debugVersion), info.version);
            // Queued while the table is being created, so the load batch that follows finds the
            // table's model and the score model.
            table->AddToLoadRepository(Qo::PureString("table.qom"), Qo::PureString("score.qom"));
            return true;
        };
        host->steps.initialize = [&] {
            table->Initialize();
            return true;
        };
        host->steps.teardown = [&] { table.reset(); };
        ASSERT_TRUE(host->scan()) << host->error();
        // Collects the log during the load. The result is held back in a variable so that the
        // lines can be joined first and a failed load reports them with the host's error.
        qotest::LogLines lines(Qo::log_qo);
        const bool loaded = host->load();
        std::string logged;
        for (const std::string& line : lines.lines)
            logged += line + "\n";
        ASSERT_TRUE(loaded) << host->error() << "\n" << logged;
    }

    DemoGui gui;
    gltest::FakeGLInterface fake;
    gltest::ScopedGLInterface installed{fake};
    std::unique_ptr<qotest::DemoTableHost> host;
    // Declared last and therefore destroyed first, while the fake interface that the table was
    // made under is still installed.
    std::unique_ptr<GLTable> table;
};

TEST_F(DemoTableDisplay, TheTableLoadsItsDisplayFilesAndItsMessagesDrawWithThem) {
    // An ASSERT inside Start returns from Start alone. Without this wrapper the test would go on
    // and use a table that may not exist.
    ASSERT_NO_FATAL_FAILURE(Start({"physics", "dmd_messages"}));
    DotMatrix* dm = table->GetDotMatrix();
    ASSERT_NE(dm, nullptr);
    ASSERT_NE(dm->GetDevice(), nullptr);
    EXPECT_EQ(dm->GetWidth(), 128);
    auto* font = gltest::Find<GLFont>(*table, "dmd_font");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->deviceFont, nullptr);
    EXPECT_GT(font->deviceFont->glyphCount, 0) << "font.dmf read from the display folder";
    auto* blink = gltest::Find<DotmatrixAnimation>(*table, "dmd_blink");
    ASSERT_NE(blink, nullptr);
    EXPECT_EQ(blink->frameCount, 3) << "blink.dmm read before the play time was computed";

    // Switched off before the message is made, so that its key is looked up in the fake's English
    // texts.
    table->SetLocalizedTexts(false);
    GLPtr<MsgBase> jackpot =
        gltest::Find<MessageBase>(*table, "dmd_jackpot")->GetMsg(nullptr, nullptr, GLUcs2());
    ASSERT_NE(jackpot.Get(), nullptr);
    // The message is drawn directly, without a channel or a frame of the table, so the buffer has
    // to be cleared by hand.
    dm->GetDevice()->clearPresentBuffer(0);
    jackpot->Display(dm);
    EXPECT_TRUE(qotest::DotBuffer::expectFrame(dm->GetDevice()->presentBuffer, QO_MOK_DOTMATRIX_GOLDENS,
                                               "demo_jackpot"))
        << "the same frame as the fragment's own test";
    jackpot = GLPtr<MsgBase>();
}

TEST_F(DemoTableDisplay, TheTableLinksItsChannelsRunsThemEachFrameAndEmptiesThemOnReset) {
    ASSERT_NO_FATAL_FAILURE(Start({"physics", "dmd_messages", "dmd_channels"}));
    table->SetLocalizedTexts(false);
    DotMatrix* dm = table->GetDotMatrix();
    auto* score = gltest::Find<DMInterface>(*table, "dmd_score_channel");
    auto* messages = gltest::Find<DMInterface>(*table, "dmd_message_channel");
    ASSERT_NE(score, nullptr);
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(score->dotMatrix, dm) << "linked at initialisation";
    EXPECT_EQ(messages->dotMatrix, dm);
    EXPECT_EQ(score->GetPriority(), 10);
    EXPECT_EQ(messages->GetPriority(), 50);
    // This flag is what lets the score channel keep its message while the message channel covers
    // it, as the count further down checks.
    EXPECT_FALSE(score->GetClearIfNotVisible());
    auto* event = gltest::Find<Event>(*table, "dmd_channel_event");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(table->GetEvent(Qo::PureString("dmd_channel_event")), event) << "in the table's registry";
    EXPECT_EQ(*event->Gettarget(), messages);
    EXPECT_TRUE(event->GetscoreGeometry().IsEmpty()) << "a score credited to the ball names no node";

    auto* jackpot = gltest::Find<MessageBase>(*table, "dmd_jackpot");
    // Both channels get an instance of the same template, so the golden frame cannot tell which
    // one painted. The check on topChannel does that.
    score->AddMsg(jackpot->GetMsg(nullptr, nullptr, GLUcs2()));
    score->On();
    messages->AddMsg(jackpot->GetMsg(nullptr, nullptr, GLUcs2()));
    messages->On();
    const float dt = 1.0f / 60;
    // One frame of the table is PreProcess followed by PostProcess with the same time step; the
    // other tests here step it the same way.
    table->PreProcess(dt);
    table->PostProcess(dt, true);
    // Both channels are on, and priority 50 wins over 10.
    EXPECT_EQ(dm->topChannel, messages);
    EXPECT_EQ(score->Messages.count, 1) << "the score channel keeps its content under another";
    EXPECT_TRUE(qotest::DotBuffer::expectFrame(dm->GetDevice()->presentBuffer, QO_MOK_DOTMATRIX_GOLDENS,
                                               "demo_jackpot"));

    table->Reset();
    // The reset empties the score channel too, although being covered did not.
    EXPECT_TRUE(score->IsEmpty());
    EXPECT_TRUE(messages->IsEmpty());
    EXPECT_FALSE(messages->GetRun());
    EXPECT_EQ(dm->runningChannels.GetCount(), 0);
    EXPECT_EQ(dm->topChannel, nullptr);
}

TEST_F(DemoTableDisplay, TheDirectChannelPaintsItsAnimationAndTextThroughItsReplicator) {
    ASSERT_NO_FATAL_FAILURE(Start({"physics", "dmd_messages", "dmd_direct"}));
    table->SetLocalizedTexts(false);
    DotMatrix* dm = table->GetDotMatrix();
    auto* direct = gltest::Find<DMING>(*table, "dmd_direct_channel");
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->dotMatrix, dm) << "linked at initialisation";
    EXPECT_EQ(direct->GetPriority(), 60);
    const float dt = 1.0f / 60;
    table->PreProcess(dt);
    table->PostProcess(dt, true);
    // A whole frame has passed with the channel linked but off, so the count of 1 after the next
    // frame belongs to that frame alone.
    EXPECT_EQ(direct->GetPaintCount(), 0) << "off until the logic switches it on";
    direct->OnsetOn(0);
    table->PreProcess(dt);
    table->PostProcess(dt, true);
    // With priority 60 it stands above the fragment channels of the other test, and here it is the
    // only one switched on.
    EXPECT_EQ(dm->topChannel, direct);
    EXPECT_EQ(direct->GetPaintCount(), 1);
    EXPECT_TRUE(qotest::DotBuffer::expectFrame(dm->GetDevice()->presentBuffer, QO_MOK_DOTMATRIX_GOLDENS,
                                               "demo_direct"));
}

// The bumper's hit raises the award through its emitter: 1,500 points at the bumper, the
// points shown as the message; when the message ends the forwarder adds its bonus.
TEST_F(DemoTableDisplay, TheBumpersAwardShowsItsPointsAndTheForwarderAddsABonusAtItsEnd) {
    // The text is a bare "$", so the digits in the golden frame can only come from the points of
    // the award.
    fake.english["DEMO_AWARD"] = u"$";
    ASSERT_NO_FATAL_FAILURE(Start({"physics", "dmd_messages", "dmd_channels", "scoring", "dmd_events"}));
    table->SetLocalizedTexts(false);
    // The service is handed out through a more general type. The cast gives null if the table's
    // board is of another kind, and the next line stops the test then.
    auto* board = dynamic_cast<ScoreBoard*>(table->GetServices().scoreBoard);
    ASSERT_NE(board, nullptr);
    auto* messages = gltest::Find<DMInterface>(*table, "dmd_message_channel");
    auto* hit = gltest::Find<ReplicatorVOID>(*table, "dmd_bumper_hit");
    ASSERT_NE(hit, nullptr);
    // The emitter has to hold two targets, or part of the award would go missing.
    EXPECT_EQ(gltest::Find<GLTarget>(*table, "dmd_both_emitter")->size, 2);
    // Scores are compared with this starting value, so the test does not depend on the board
    // beginning at zero.
    const long long before = board->GetScore();
    hit->Oninput();
    // The points arrive within the Oninput call, before a frame has run. The bonus below comes
    // only once the message has ended.
    EXPECT_EQ(board->GetScore(), before + 1500);
    ASSERT_EQ(messages->Messages.count, 1);
    const float dt = 1.0f / 60;
    table->PreProcess(dt);
    table->PostProcess(dt, true);
    EXPECT_TRUE(qotest::DotBuffer::expectFrame(table->GetDotMatrix()->GetDevice()->presentBuffer,
                                               QO_MOK_DOTMATRIX_GOLDENS, "demo_award_1500"));
    // Moves the clock on by three seconds instead of running some 180 frames. The single frame
    // after it is enough for the message to end and the forwarder to add its 250, which makes 1750
    // in all.
    table->SetTime(table->GetTime() + 3.0f);
    table->PreProcess(dt);
    table->PostProcess(dt, true);
    EXPECT_EQ(board->GetScore(), before + 1500 + 250);
}

} // namespace
} // namespace dmtest
