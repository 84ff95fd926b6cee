// The flasher tester: the cursor it reports to the logic, wrapping, and an empty list that
// refuses every key but Back.

#include "ZIvozo/MOK/Lights/Lamps.h"
#include "ZIvozo/MOK/OperatorMenu/GUITesters.h"
#include "opmenu/OpMenuFixture.h"

namespace omtest {
namespace {

class TestersTest : public OpMenuTest {
protected:
    void StartTesters() {
        Start([](qotest::DemoLogic& logic) {
            logic.object("tt_flash", "GUIFlasherTester").text("tt_flash", "EntryName", "OM_ENTRY");
            logic.connect("om_main_rep", "Signal7", "tt_flash", "parent");
            logic.object("tt_idx", "HarnessProbe", "flash.idx");
            logic.connect("tt_flash", "activatedFlasherIdx", "tt_idx", "Qo::s64");
            logic.object("tt_leave", "HarnessProbe", "flash.leave");
            logic.connect("tt_flash", "leave", "tt_leave", "void");
        });
    }
    GUIFlasherTester& Flasher() { return *Find<GUIFlasherTester>("tt_flash"); }
};

TEST_F(TestersTest, FlasherTesterWithoutFlashersRefusesKeysAndLeavesOnBack) {
    StartTesters();
    ASSERT_FALSE(HasFatalFailure());
    table->StartOpMenu();
    GUIFlasherTester& f = Flasher();
    f.TakeFocus();
    EXPECT_EQ(Focused(), &f);
    EXPECT_EQ(f.flashers.count, 0);
    EXPECT_FALSE(f.Enter());
    EXPECT_FALSE(f.Left());
    EXPECT_FALSE(f.Right());
    Signals();
    EXPECT_TRUE(f.Back());
    EXPECT_EQ(Signals(), (std::vector<std::string>{"flash.leave"}));
    EXPECT_NE(Focused(), &f);
}

TEST_F(TestersTest, FlasherTesterReportsTheCursorAndWraps) {
    StartTesters();
    ASSERT_FALSE(HasFatalFailure());
    table->StartOpMenu();
    GUIFlasherTester& f = Flasher();
    f.TakeFocus();
    // Three listed flashers (the list only needs entries here).
    for (int i = 0; i < 3; ++i)
        f.flashers.add(reinterpret_cast<GLLight*>(&f));
    f.OnsortFlashers();
    EXPECT_TRUE(f.Right());
    EXPECT_TRUE(f.Right());
    Signals();
    EXPECT_TRUE(f.Enter());
    ASSERT_EQ(gltest::HarnessProbe::Log().size(), 1u);
    EXPECT_EQ(gltest::HarnessProbe::Log()[0].value, "2");
    EXPECT_TRUE(f.Right());
    EXPECT_EQ(f.cursor, 0);
    EXPECT_TRUE(f.Left());
    EXPECT_EQ(f.cursor, 2);
    // A new focus keeps the list (built once) and starts at 0.
    f.TakeFocus();
    EXPECT_EQ(f.cursor, 0);
    EXPECT_EQ(f.flashers.count, 3);
    f.flashers.removeAll();
}

TEST_F(TestersTest, FlasherTesterPageShowsTheHeadAndTheFlasherUnderTheCursor) {
    StartTesters();
    ASSERT_FALSE(HasFatalFailure());
    table->StartOpMenu();
    GUIFlasherTester& f = Flasher();
    f.TakeFocus();
    GUIDisplay d = Display();
    f.Render(d);
    EXPECT_TRUE(Page("flasher_empty_head_only"));
    GLLight* lamp = static_cast<GLLight*>(
        GLLight::Create(table.get(), GLLight::GetDescStatic(), 0, GLStr::Ref("tt_lamp"), false));
    ASSERT_NE(lamp, nullptr);
    lamp->Setgeometry(GLStr::Ref("L1"));
    f.flashers.add(lamp);
    f.Render(d);
    EXPECT_TRUE(Page("flasher_item_and_wire"));
    f.flashers.removeAll();
}

} // namespace
} // namespace omtest
