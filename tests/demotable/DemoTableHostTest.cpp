// The demo found by the real table scan, its files loaded on the test thread and uploaded to
// the recording GL fake and to a headless context.

#include "demo/DemoTableHost.h"

#include "App/TableInfo.h"
#include "Qo/Loadable.h"
#include "Qo/Model.h"
#include "Qo/TypeRegistry.h"
#include "Qo/UploadRepository.h"

#include "support/ModelFixture.h"
#include "support/gl/RecordedContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qotest;
namespace names = qotest::demo;

std::string str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

class DemoHost : public ModelFixture {};

TEST_F(DemoHost, TheTableScanListsTheDemoWithItsDescription) {
    DemoTableHost host(DemoTable(), DemoTableHost::Gpu::None);
    ASSERT_TRUE(host.scan()) << host.error();
    const TableInfo& info = *host.info();
    EXPECT_EQ(str(info.rootPath), "./demo.qop|");
    EXPECT_EQ(str(info.soundPath), "./demo.qop|sfx/");
    EXPECT_EQ(str(info.shortName), "DEMO");
    EXPECT_EQ(info.contextId, names::contextId);
    EXPECT_EQ(info.version, 1);
    EXPECT_EQ(info.diridVersion, 20u);
    EXPECT_EQ(info.debugVersion, 2u);
    EXPECT_EQ(info.gfxVersion, 3u);
    EXPECT_EQ(info.appVersion, 68);
    EXPECT_EQ(info.systemAchievements[0], 6801);
    EXPECT_EQ(info.highScoreCount, 2);
    EXPECT_EQ(str(info.gameDataPathCommon()), "./demo.qop|game");
}

// What a table does with the host: registers its models, queues them for upload once loaded.
TEST_F(DemoHost, RegisteredFilesLoadOnTheTestThreadAndUpload) {
    for (DemoTableHost::Gpu gpu : {DemoTableHost::Gpu::Recorded, DemoTableHost::Gpu::Headless}) {
        Qo::Fp::Model table, gui; // outlive the host, as a table outlives its GPU resources
        DemoTableHost host(DemoTable(), gpu);
        if (gpu == DemoTableHost::Gpu::Headless && host.context() == nullptr)
            GTEST_SKIP() << "no EGL context";
        host.steps.create = [&](TableInfo& info) {
            const std::string root = str(info.rootPath);
            host.loads().add(Qo::PureString((root + names::tableModel).c_str()), table);
            host.loads().add(Qo::PureString("gui.qop|gfx/tablegui.qom"), gui);
            return true;
        };
        bool initialized = false;
        host.steps.initialize = [&] {
            initialized = table.findSpaceByName(Qo::PureString(names::camera)) != nullptr;
            table.addTo(host.uploads());
            gui.addTo(host.uploads());
            return true;
        };
        host.steps.teardown = [&] {
            if (host.context())
                host.uploads().removeFrom(-1);
        };
        ASSERT_TRUE(host.start()) << host.error();
        EXPECT_TRUE(initialized);
        EXPECT_GT(host.uploads().resources.count, 0);
        if (host.recorded())
            EXPECT_FALSE(host.recorded()->gl.named("glBufferData").empty());
    }
}

TEST_F(DemoHost, AMissingRegisteredFileFailsTheLoad) {
    DemoTable demo;
    demo.erase(names::demoPackage, names::tableModel);
    Qo::Fp::Model table;
    DemoTableHost host(demo, DemoTableHost::Gpu::None);
    host.steps.create = [&](TableInfo& info) {
        host.loads().add(Qo::PureString((str(info.rootPath) + names::tableModel).c_str()), table);
        return true;
    };
    ASSERT_TRUE(host.scan());
    EXPECT_FALSE(host.load());
    EXPECT_EQ(host.error(), "a file registered by the table did not load");
}

} // namespace
