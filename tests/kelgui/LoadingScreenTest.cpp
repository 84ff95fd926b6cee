// The loading screen in a screen layer: the one flow change once nothing changes and the skin is
// ready, the hand-over replaced by a second object, the tip order, swallowed input and its events,
// the metric flush when it goes.

#include "demo/DemoTable.h"
#include "demo/DemoTableHost.h"
#include "kelgui/support/ScreenLayerRig.h"
#include "online/MetricEventsFixture.h"

#include "App/Applet.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/Components/GUITextComponents.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Screens/LoadingScreen.h"
#include "Qo/Random.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// Answers the two questions the screen asks before it hands over its flow object. The defaults let
// the change through at once, so only a test about waiting has to touch them.
struct LoadingFrameSeam : Seams::GuiFrame {
    bool changing = false;
    bool prepared = true;
    bool flowChangeRunning() override { return changing; }
    bool skinChangePrepared() override { return prepared; }
};

// A flow object that says when it is gone.
struct MarkedFlowObject : InertFlowObject {
    int* gone;
    explicit MarkedFlowObject(int* counter) : gone(counter) {}
    ~MarkedFlowObject() override { ++*gone; }
};

class LoadingScreenTest : public ScreenLayerRig {
protected:
    void SetUp() override {
        ScreenLayerRig::SetUp();
        // The rig is set up first and the seam is swapped after it. TearDown runs the other way
        // round, so whatever the rig asks while it goes down still reaches this fixture's frame.
        previousFrame = Seams::current.guiFrame;
        Seams::current.guiFrame = &frame;
        // Seventy texts cover the largest list a test asks for, so the test that goes past the
        // limit of 64 still has a text behind every id.
        for (int i = 0; i < 70; ++i)
            addText("TIP_" + std::to_string(i) + "=Tip " + std::to_string(i));
        host->texts.sort();
        write("l.cfg", "Root = { Class = cGUIQOModelNode\n File = s.qom\n"
                       "  Panel = { Class = cGUIQOGroupNode\n"
                       "    Logo = { Class = cGUIQOPlaneNode\n Plane = PanelPlane }\n"
                       "    Tip = { Class = cGUIQOGroupNode } } }\n");
    }
    void TearDown() override {
        for (GameFlowObject* object : services.changes)
            delete object;
        ScreenLayerRig::TearDown();
        Seams::current.guiFrame = previousFrame;
    }

    // The tip list is built from ids, so make(3) writes TIP_0 TIP_1 TIP_2 between the brackets.
    // Both orientations use the same movie file, and a Menu screen is added as a place to come
    // from or go to. Only the oriented form is meant for a test that turns the device.
    void make(int tips, bool oriented = false) {
        std::string list;
        for (int i = 0; i < tips; ++i)
            list += (i ? " " : "") + std::string("TIP_") + std::to_string(i);
        const std::string screens = " LoadingScreen = { Movie = l.cfg\n MovieP = l.cfg\n"
                                    " Handler = { Class = cLoadingScreen\n Tips = [ " +
                                    list + " ] } }\n" + screenGroup("Menu");
        if (oriented)
            createOriented(screens);
        else
            createPlain(screens);
    }
    cLoadingScreen* loading() const { return handler<cLoadingScreen>("LoadingScreen"); }
    // The marker for a missing component differs from an empty text on purpose: the test without
    // tips expects an empty string, which proves that the component exists and shows nothing.
    std::string tip() const {
        auto* text = dynamic_cast<cDynamicTextComponent*>(
            loading()->m_ComponentGroup->GetComponent(cLoadingScreen::Id_Tip, nullptr));
        return text ? Utf8(text->GetText()) : std::string("<none>");
    }

    LoadingFrameSeam frame;
    Seams::GuiFrame* previousFrame = nullptr;
};

TEST_F(LoadingScreenTest, TheFlowChangesOnceToTheLastObjectWhenNothingChangesAndTheSkinIsReady) {
    make(3, true);
    start("Menu");
    int gone = 0;
    auto* first = new MarkedFlowObject(&gone);
    auto* second = new MarkedFlowObject(&gone);
    loading()->SetGFObject(first);
    loading()->SetGFObject(second);
    // The screen owns the object that waits, so setting a second one deletes the first on the
    // spot.
    EXPECT_EQ(gone, 1);
    // Both conditions block at first and are then released one at a time. This shows that an ended
    // change alone is not enough and that the skin is asked for as well.
    frame.changing = true;
    frame.prepared = false;
    forward("LoadingScreen");
    frames(30);
    ASSERT_EQ(current(), "LoadingScreen");
    EXPECT_TRUE(services.changes.empty());

    // A turn of the device keeps the object waiting.
    layer->ChangeOrientation(1);
    frames(30);
    EXPECT_EQ(loading()->GetPendingObject(), second);

    frame.changing = false;
    frames(10);
    EXPECT_TRUE(services.changes.empty()) << "the skin is not prepared";
    frame.prepared = true;
    frames(10);
    ASSERT_EQ(services.changes.size(), 1u);
    EXPECT_EQ(services.changes[0], second);
    // The hand-over clears the pending object. That is why the further frames below cannot start a
    // second change.
    EXPECT_EQ(loading()->GetPendingObject(), nullptr);
    frames(10);
    EXPECT_EQ(services.changes.size(), 1u);
    EXPECT_EQ(gone, 1);
}

TEST_F(LoadingScreenTest, ASeededOrderShowsEveryTipOnceBeforeAnyRepeatsEach480Updates) {
    make(5);
    // The order is drawn when the screen is activated, so the seed has to be in place before
    // start.
    Qo::fastRandom.state = 1234;
    start("LoadingScreen");
    frames(5);
    ASSERT_EQ(loading()->GetTipCount(), 5);
    // The first tip is already on show, so nine more steps make ten: two full rounds of five. The
    // second round must equal the first, which means the order wraps round and is not drawn again.
    std::vector<std::string> shown{tip()};
    for (int i = 0; i < 9; ++i) {
        loading()->SetNextTip();
        shown.push_back(tip());
    }
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.begin() + 5).size(), 5u);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 5),
              std::vector<std::string>(shown.begin() + 5, shown.end()));
    // The shown text begins with "Tip ", while the ids begin with "TIP_". An id that was never
    // looked up in the text table would fail here.
    EXPECT_NE(shown[0].rfind("Tip ", 0), std::string::npos);

    // The same seed gives the same order on the next activation.
    std::vector<int> order(loading()->GetTipOrder(), loading()->GetTipOrder() + 5);
    // The first activation moved the generator on, so the seed must be set again before the order
    // can be compared.
    Qo::fastRandom.state = 1234;
    loading()->StartActivation();
    EXPECT_EQ(std::vector<int>(loading()->GetTipOrder(), loading()->GetTipOrder() + 5), order);

    // A tip stays 480 updates.
    const std::string now = tip();
    // The updates count from the activation just above: 479 of them leave the tip alone and the
    // 480th changes it, which is eight seconds at 60 updates a second.
    for (int i = 0; i < 479; ++i)
        loading()->OnUpdate(1.0f / 60);
    EXPECT_EQ(tip(), now);
    loading()->OnUpdate(1.0f / 60);
    EXPECT_NE(tip(), now);
}

TEST_F(LoadingScreenTest, NoTipsShowNothingAndOver64KeepTheFirst64Logged) {
    make(0);
    start("LoadingScreen");
    frames(5);
    EXPECT_EQ(loading()->GetTipCount(), 0);
    // 500 updates go past the 480 after which a tip changes, so the change falls due while the
    // list is empty.
    for (int i = 0; i < 500; ++i)
        loading()->OnUpdate(1.0f / 60);
    EXPECT_EQ(tip(), "");
    dropLayer();

    // The log is captured before make, because the one line about too many tips comes while the
    // configuration is read, not when the screen starts. It must name the count that was asked
    // for.
    LogLines lines(log_kelgui);
    make(70);
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find("70"), std::string::npos);
    start("LoadingScreen");
    frames(5);
    ASSERT_EQ(loading()->GetTipCount(), 64);
    // The order holds indices into the kept tips, so an entry of 64 or more would point past the
    // last one.
    for (int i = 0; i < 64; ++i)
        EXPECT_LT(loading()->GetTipOrder()[i], 64);
}

TEST_F(LoadingScreenTest, InputIsSwallowedAndEnteringSendsTheEventWithTheTableName) {
    std::vector<std::string> entered;
    PlatformLib::EventHandler<void(cObjectPtr)> handler;
    struct Sink {
        std::vector<std::string>* out;
        void On(cObjectPtr object) {
            // The handler is registered for this one event class only, which is what makes the
            // unchecked cast valid.
            auto* e = static_cast<cVudavivOnEnterScreenWithTableNameEvent*>(object.object);
            out->push_back(std::string(e->m_ScreenName.getText(), size_t(e->m_ScreenName.getLength())));
        }
    } sink{&entered};
    handler.Register(cVudavivOnEnterScreenWithTableNameEvent::s_ClassRTI.GetEvent(),
                     Qo::Delegate<void(cObjectPtr)>::create<Sink, &Sink::On>(sink));
    // The sink is already registered here, so the event sent on entering cannot be missed.
    make(2);
    start("LoadingScreen");
    frames(5);
    EXPECT_EQ(entered, (std::vector<std::string>{"LoadingScreen"}));
    for (int code : {0, 1, 4, 12}) {
        GUI::sButtonEventData e = press(code);
        EXPECT_TRUE(loading()->OnButtonEvent(e)) << code;
    }
    GUI::sTouchEventData touch{};
    EXPECT_TRUE(loading()->OnTouchEvent(touch));
    // Nothing pending: nothing changes.
    frames(10);
    EXPECT_TRUE(services.changes.empty());
}

TEST_F(LoadingScreenTest, LeavingTheScreenClosesTheFrameRateWindow) {
    make(1);
    start("LoadingScreen");
    frames(5);
    // An hour's window: only a flush reports it at the next step.
    onlinetest::FrameRateWindow window(3600.0f);
    onlinetest::Heard reports(cFPSStatEvent::s_ClassRTI);
    window.Step(0.02f);
    forward("Menu");
    frames(30);
    ASSERT_EQ(current(), "Menu");
    // Leaving reports nothing by itself. It only closes the window, and the next step then sends
    // the one report.
    EXPECT_TRUE(reports.events.empty());
    window.Step(0.02f);
    EXPECT_EQ(reports.events.size(), 1u);
}

TEST_F(LoadingScreenTest, TheDemoTablesPictureIsShownUnlessTheDeviceIsLimited) {
    DemoTable demo;
    demo.loadingPicture = true;
    DemoTableHost table(demo, DemoTableHost::Gpu::None);
    ASSERT_TRUE(table.scan()) << table.error();
    gTableInfoHolder.AddDataSource(*table.info());
    const int previous = gActiveTableID;
    // The picture is chosen on activation from the active table, so the id must be set before
    // start.
    gActiveTableID = table.info()->contextId;
    make(1);
    LogLines lines(log_kelgui);
    start("LoadingScreen");
    frames(3);
    ASSERT_NE(loading()->GetPicture(), nullptr) << (lines.lines.empty() ? "" : lines.lines[0]);
    EXPECT_NE(loading()->GetPicture()->GetTexture(), nullptr);
    loading()->Deactivated();
    EXPECT_EQ(loading()->GetPicture(), nullptr);

    // The same table is still active, so only this flag can account for the missing picture on the
    // second activation.
    gApplet.limitedDevice = 1;
    loading()->Activate(0);
    EXPECT_EQ(loading()->GetPicture(), nullptr);
    gApplet.limitedDevice = 0;
    loading()->Deactivated();
    gActiveTableID = previous;
}

} // namespace
