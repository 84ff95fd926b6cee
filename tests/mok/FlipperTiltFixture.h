#pragma once

// The demo table with the "scoring", "balls", "flippers" and "tilt" fragments, run by a real
// GLTable with the real ball manager, score board, controller, lamps, nudge manager and
// barrier; the device controller's current node is the scripted input and probes record the
// signals.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/ControllerFixture.h"
#include "mok/GLTableSteps.h"

#include "App/Controller.h"
#include "App/ShellSeams.h"
#include "PlatformLib/Process.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/Flipper.h"
#include "ZIvozo/MOK/GLController.h"
#include "ZIvozo/MOK/Lights/Lamps.h"
#include "ZIvozo/MOK/MOKScoreboard.h"
#include "ZIvozo/MOK/Nudge.h"
#include "glcore/support/LogicHarness.h"
#include "support/ModelFixture.h"
#include "writers/CollisionMeshWriter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace moktest {

inline constexpr float tiltFrameTime = 1.0f / 60;

// The real ball manager, score board, controller, lamps, nudge manager and barrier.
struct TiltDoubles : OwnControllerDoubles {
    void Resolve(GLTable& table, MOKServices& s) override {
        OwnControllerDoubles::Resolve(table, s);
        s.ballManager = nullptr;
        s.scoreBoard = nullptr;
        s.arcadeFX = nullptr;
        s.nudgeManager = nullptr;
        s.stickBarrier = nullptr;
        s.lights = nullptr;
    }
};

using TiltDemoGui = qotest::DemoGui;

// A push whose x² + y² is exactly the wanted float (searched near x = y); false when none.
inline bool PushOf(float wanted, float& x, float& y) {
    const float start = std::sqrt(wanted / 2);
    float a = start;
    for (int i = 0; i < 256; ++i, a = std::nextafter(a, 0.0f)) {
        float b = start;
        for (int j = 0; j < 256; ++j, b = std::nextafter(b, 2.0f))
            if (a * a + b * b == wanted) {
                x = a;
                y = b;
                return true;
            }
    }
    return false;
}

class FlipperTiltDemoTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        savedNode = *controller.firstNode;
        controller.firstNode->clearOutput();
        controller.firstNode->nudgeX = controller.firstNode->nudgeY = 0.0f;
        ClearLog();
    }
    void TearDown() override {
        runner.reset();
        GLTable::TestSetDebugPowersSwitch(true); // the test builds' default
        *controller.firstNode = savedNode;
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        ClearLog();
        qotest::ModelFixture::TearDown();
    }
    void Start() {
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf({"physics", "scoring", "balls", "flippers", "tilt"});
        if (shapeDemo)
            shapeDemo(demo);
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        moktest::InstallGLTableSteps(*runner, table, &doubles);
        ASSERT_TRUE(runner->start()) << runner->error();
        ASSERT_TRUE(table);
        manager = Get<BallManager>("balls");
        nudge = Get<NudgeManager>("nudge");
        left = Get<GLArm>("flip_left");
        right = Get<GLArm>("flip_right");
        board = Get<ScoreBoard>("board");
        ASSERT_TRUE(manager && nudge && left && right && board);
        ClearLog();
    }
    template <class T> T* Get(const char* key) {
        T* object = gltest::Find<T>(*table, key);
        EXPECT_NE(object, nullptr) << key;
        return object;
    }
    template <class T> void Call(GLTarget* target, const char* slot, const T& value) {
        if (!gltest::CallSlot(target, slot, value))
            ADD_FAILURE() << "no slot " << slot;
    }
    void Call(GLTarget* target, const char* slot) { Call(target, slot, 0LL); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            table->Process(tiltFrameTime);
    }
    // A push on the device's nudge axis: one frame up, detected at its peak in the next
    // frame, then rest until the gesture's latch has cleared.
    void Push(float x, float y = 0.0f) {
        controller.firstNode->nudgeX = x;
        controller.firstNode->nudgeY = y;
        Frames(1);
        controller.firstNode->nudgeX = controller.firstNode->nudgeY = 0.0f;
        Frames(5);
    }
    // The game runs with every tiltable live, nothing served, the saver idle.
    void Play() {
        Frames(1); // the first frame disables the tiltables until a game starts
        manager->SetRun(true);
        nudge->TiltEnableAll();
        ClearLog();
    }
    static std::vector<std::string> Log() { return gltest::HarnessProbe::LogLines(); }
    static void ClearLog() { gltest::HarnessProbe::Log().clear(); }
    int BasePriority() {
        SimpleLightController* base = table->GetAllLightController()->GetBaseController();
        return base ? base->priority : -1;
    }

    TiltDemoGui gui;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    TiltDoubles doubles;
    // Changes the demo table before it is written.
    std::function<void(qotest::DemoTable&)> shapeDemo;
    Controller::Node savedNode;
    std::unique_ptr<GLTable> table;
    std::unique_ptr<qotest::DemoTableHost> runner;
    BallManager* manager = nullptr;
    NudgeManager* nudge = nullptr;
    GLArm* left = nullptr;
    GLArm* right = nullptr;
    ScoreBoard* board = nullptr;
};

} // namespace moktest
