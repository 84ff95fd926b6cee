// The controller fragment on the demo table: input scripted on the device controller's
// current node reaches the logic through the table's whole frame (PlayTable included).

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/ControllerFixture.h"
#include "mok/GLTableSteps.h"

#include "App/ShellSeams.h"
#include "App/UserProfileProcesses.h"
#include "PlatformLib/Process.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "support/ModelFixture.h"

namespace moktest {
namespace {

constexpr float controllerFrameTime = 1.0f / 60;

using qotest::DemoGui;

class ControllerDemoTest : public qotest::ModelFixture {
protected:
    // The controller comes from the model fixture, and the test writes straight into its current
    // node. That node is copied first so that TearDown can put it back, and its output is cleared
    // so that no earlier input counts as a press.
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        savedNode = *controller.firstNode;
        controller.firstNode->clearOutput();
    }
    void TearDown() override {
        *controller.firstNode = savedNode;
        Seams::reset();
        // The pointer is global, so it is cleared together with the process manager and the next
        // test starts with neither.
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
        qotest::ModelFixture::TearDown();
    }
    void Start(qotest::DemoTableHost& demo) {
        moktest::InstallGLTableSteps(demo, table, &doubles);
        ASSERT_TRUE(demo.start()) << demo.error();
    }
    long long Count(const char* key) { return gltest::Find<IntNumber>(*table, key)->GetNumber(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            table->Process(controllerFrameTime);
    }

    DemoGui gui;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    OwnControllerDoubles doubles;
    // Declared after the doubles and the fake interface, so it is destroyed before them, as
    // members go in reverse order.
    std::unique_ptr<GLTable> table;
    Controller::Node savedNode;
};

TEST_F(ControllerDemoTest, FlipperAndPlungerInputReachTheDemoLogicThroughTheTablesFrames) {
    qotest::DemoTable demo;
    demo.logic = qotest::DemoTable::logicOf({"physics", "controller"});
    qotest::DemoTableHost runner(demo, qotest::DemoTableHost::Gpu::None);
    Start(runner);
    ASSERT_TRUE(table);
    ASSERT_NE(table->GetController(), nullptr);
    Frames(1);
    ASSERT_EQ(table->GetFrameCount(), 1);

    // Five held frames count as one flip. The frame at 0 releases the flipper, so the 0.7 after it
    // is a second press and the count is 2.
    controller.firstNode->leftStrength = 1.0f;
    Frames(5);
    controller.firstNode->leftStrength = 0.0f;
    Frames(1);
    controller.firstNode->leftStrength = 0.7f;
    Frames(1);
    EXPECT_EQ(Count("left_flips"), 2);
    EXPECT_EQ(Count("right_flips"), 0);

    controller.firstNode->launchStrength = 1.0f;
    controller.firstNode->launch = 1;
    Frames(1);
    // One frame of full pull moves the plunger by only 1/6, not to the end.
    EXPECT_EQ(gltest::Find<FloatNumber>(*table, "plunger_position")->GetNumber(), 1.0f / 6.0f);
    controller.firstNode->launchStrength = 0.0f;
    controller.firstNode->launch = 0;
    // The release is not acted on at once: eight frames pass without a launch, and the ninth
    // counts it and sets the position back to 0.
    Frames(8);
    EXPECT_EQ(Count("launches"), 0);
    Frames(1);
    EXPECT_EQ(Count("launches"), 1);
    EXPECT_EQ(gltest::Find<FloatNumber>(*table, "plunger_position")->GetNumber(), 0.0f);
}

} // namespace
} // namespace moktest
