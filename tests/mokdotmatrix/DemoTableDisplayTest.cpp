// The whole road on the demo table: the table host attaches its device to its DotMatrix, the
// logic's fonts and animation register their files from the display folder, the load batch
// reads them, and the initialised table's messages draw with them.

#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"
#include "ZIvozo/MOK/DotMatrix/DMMessage.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/GLTable.h"
#include "demo/DemoTableHost.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/SnippetLoader.h"
#include "mokdotmatrix/DisplayFixture.h"
#include "support/LogLines.h"
#include "support/ModelFixture.h"

namespace dmtest {
namespace {

// The GUI package's graphics folder, where the table finds its GUI model.
struct DemoGui : Seams::Gui {
    Qo::String gfxPath() override { return Qo::String("./gui.qop|gfx/"); }
};

class DemoTableDisplay : public qotest::ModelFixture {
protected:
    void TearDown() override {
        Seams::reset();
        qotest::ModelFixture::TearDown();
    }
    DemoGui gui;
};

TEST_F(DemoTableDisplay, TheTableLoadsItsDisplayFilesAndItsMessagesDrawWithThem) {
    gltest::FakeGLInterface fake;
    gltest::ScopedGLInterface installed(fake);
    fake.english["DEMO_JACKPOT"] = u"JACKPOT";
    qotest::DemoTable demo;
    demo.logic = qotest::DemoTable::logicOf({"physics", "dmd_messages"});
    qotest::DemoTableHost host(demo, qotest::DemoTableHost::Gpu::None);
    Seams::current.gui = &gui;
    std::unique_ptr<GLTable> table;
    host.steps.create = [&](TableInfo& info) {
        table = std::make_unique<GLTable>(&info, 0, MOKTweaks(), int(info.diridVersion),
                                          int(info.debugVersion), info.version);
        table->AddToLoadRepository(Qo::PureString("table.qom"), Qo::PureString("score.qom"));
        return true;
    };
    host.steps.initialize = [&] {
        table->Initialize();
        return true;
    };
    host.steps.teardown = [&] { table.reset(); };
    ASSERT_TRUE(host.scan()) << host.error();
    qotest::LogLines lines(Qo::log_qo);
    const bool loaded = host.load();
    std::string logged;
    for (const std::string& line : lines.lines)
        logged += line + "\n";
    ASSERT_TRUE(loaded) << host.error() << "\n" << logged;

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

    table->SetLocalizedTexts(false);
    GLPtr<MsgBase> jackpot =
        gltest::Find<MessageBase>(*table, "dmd_jackpot")->GetMsg(nullptr, nullptr, GLUcs2());
    ASSERT_NE(jackpot.Get(), nullptr);
    dm->GetDevice()->clearPresentBuffer(0);
    jackpot->Display(dm);
    EXPECT_TRUE(qotest::DotBuffer::expectFrame(dm->GetDevice()->presentBuffer, QO_MOK_DOTMATRIX_GOLDENS,
                                               "demo_jackpot"))
        << "the same frame as the fragment's own test";
    jackpot = GLPtr<MsgBase>();
}

} // namespace
} // namespace dmtest
