// The lamps under the real logic host: the demo table with its "lamps" logic, frames run
// through the GLTable and its PlayTable, the table's own all-lamps registry.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/GLTableSteps.h"

#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "PlatformLib/Process.h"
#include "Qo/EffectMaterial.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/Lights/ButtonLamps.h"
#include "ZIvozo/MOK/Lights/LampHandler.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace lamptest {
namespace {

constexpr float dt = 1.0f / 60;

using qotest::DemoGui;

// Replaces no service: the table uses its own.
struct NoDoubles : MOKServiceResolver {
    void Resolve(GLTable&, MOKServices&) override {}
};

float Shown(GLLight* light) {
    Light1* lamp = light ? light->GetLamp() : nullptr;
    if (!lamp || !lamp->material || lamp->amountParam < 0)
        return -1;
    float value;
    std::memcpy(&value, &lamp->material->parameters[lamp->amountParam].words[0], 4);
    return value;
}

class HostLampsTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
    }
    void TearDown() override {
        Seams::reset();
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
        qotest::ModelFixture::TearDown();
    }
    DemoGui gui;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    NoDoubles doubles;
    std::unique_ptr<GLTable> table;
};

TEST_F(HostLampsTest, TheTablesRegistryDarkensEveryLampOnTheFirstFrameAndTheButtonsLightTheirs) {
    qotest::DemoTable demo;
    // Both forms: the binary one is read.
    demo.logic = qotest::demoLogic({"physics", "lamps"}, true, true);
    qotest::DemoTableHost runner(demo, qotest::DemoTableHost::Gpu::None);
    moktest::InstallGLTableSteps(runner, table, &doubles);
    ASSERT_TRUE(runner.start()) << runner.error();
    ASSERT_TRUE(table);
    AllLightController* all = table->GetAllLightController();
    EXPECT_EQ(table->GetServices().lights, all);
    EXPECT_EQ(all->GetLamps().count, 12);

    auto* buttons = gltest::Find<GlobalLampOnOffHandler>(*table, "buttons");
    auto* pair = gltest::Find<GLLight>(*table, "light_pair");
    auto* row0 = gltest::Find<GLLight>(*table, "light_row0");
    ASSERT_TRUE(buttons && pair && row0);
    buttons->AddHandler(pair);

    table->Process(dt); // the first frame brings the base layer
    EXPECT_TRUE(all->GetBaseController()->enabled);
    EXPECT_EQ(Shown(row0), 0.0f);
    buttons->On(pair);
    for (int i = 0; i < 30; ++i)
        table->Process(dt);
    EXPECT_NEAR(Shown(pair), 1.4f, 1e-5f);
    EXPECT_EQ(Shown(row0), 0.0f);

    // A lamp handler and an end signal in the table's own frame (its light queue).
    auto* handler = gltest::Find<LampHandler>(*table, "lamps_main");
    auto* plain = gltest::Find<ProcessableLightControllerForBetterFXs>(*table, "plc_plain");
    ASSERT_TRUE(handler && plain);
    handler->Onon(0);
    gltest::HarnessProbe::Log().clear();
    plain->Onactivate();
    for (int i = 0; i < 30; ++i)
        table->Process(dt);
    EXPECT_NEAR(Shown(row0), 1.4f, 1e-5f);
    ASSERT_EQ(gltest::HarnessProbe::Log().size(), 1u);
    EXPECT_EQ(gltest::HarnessProbe::Log()[0].object, "p_fxplain");
}

} // namespace
} // namespace lamptest
