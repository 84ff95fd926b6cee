#pragma once

// The "toys" fragment on the demo table: real animation players on "toy" (three clips of one
// second each on toy_arm), stepped by the table's frames; probes record the signals. Shared
// by the suites of the toys, their controllers and their resolvers.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/ControllerFixture.h"
#include "mok/GLTableSteps.h"

#include "App/ShellSeams.h"
#include "App/UserProfileProcesses.h"
#include "PlatformLib/Process.h"
#include "Table/AnimationPlayer.h"
#include "ZIvozo/Common/Logic/Array.h"
#include "ZIvozo/MOK/MechanicsController.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "support/ModelFixture.h"

namespace moktest {

constexpr float frameTime = 1.0f / 60;
// A little more than one clip.
constexpr int clipFrames = 64;

using qotest::DemoGui;

class MechanicsDemoTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        gltest::HarnessProbe::Log().clear();
    }
    void TearDown() override {
        runner.reset();
        Seams::reset();
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
        gltest::HarnessProbe::Log().clear();
        qotest::ModelFixture::TearDown();
    }
    void Start(int debugVersion = -1) {
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf({"physics", "toys"});
        if (debugVersion >= 0)
            demo.meta.debugVersion = debugVersion;
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        moktest::InstallGLTableSteps(*runner, table, &doubles);
        ASSERT_TRUE(runner->start()) << runner->error();
        ASSERT_TRUE(table);
        gltest::HarnessProbe::Log().clear();
    }
    template <class T = MechanicsBase> T* Get(const char* key) {
        T* object = gltest::Find<T>(*table, key);
        EXPECT_NE(object, nullptr) << key;
        return object;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            table->Process(frameTime);
    }
    static std::vector<std::string> Log() { return gltest::HarnessProbe::LogLines(); }
    static void ClearLog() { gltest::HarnessProbe::Log().clear(); }
    void Activate(const char* mode) {
        GLResourceOwner* owner = Get<GLResourceOwner>(mode);
        owner->Onactivate();
    }

    DemoGui gui;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    OwnControllerDoubles doubles;
    std::unique_ptr<GLTable> table;
    std::unique_ptr<qotest::DemoTableHost> runner;
};

} // namespace moktest
