// The demo found by the real table scan, its files loaded on the test thread and uploaded to
// the recording GL fake and to a headless context.

#include "demo/DemoTableHost.h"

#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "Qo/EffectMaterial.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/Loadable.h"
#include "Qo/Model.h"
#include "Qo/PassParameters.h"
#include "Qo/TypeRegistry.h"
#include "Qo/UploadRepository.h"

#include "support/MissingSetup.h"
#include "support/ModelFixture.h"
#include "support/gl/HeadlessGl.h"
#include "support/gl/RecordedContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qotest;
namespace names = qotest::demo;

// Copies by the stored length instead of looking for a terminator, and swaps a null text for an
// empty literal so the constructor gets a valid pointer.
std::string str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

class DemoHost : public ModelFixture {};

TEST_F(DemoHost, TheTableScanListsTheDemoWithItsDescription) {
    // No context is made here, as the scan alone fills the table info; the assert below leaves the
    // test before a failed scan's info is read.
    DemoTableHost host(DemoTable(), DemoTableHost::Gpu::None);
    ASSERT_TRUE(host.scan()) << host.error();
    const TableInfo& info = *host.info();
    // The root path keeps its trailing bar, so an entry name can be appended as it is:
    // "./demo.qop|" and "table.qom" give "./demo.qop|table.qom". The tests below build their paths
    // that way.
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
        // Only the headless round depends on a real context. The recorded round comes first and
        // has already run when a machine without GL skips.
        QO_SKIP_WITHOUT_GL(gpu != DemoTableHost::Gpu::Headless || host.context() != nullptr);
        // Registering only notes where each model is to be loaded; the references must stay valid
        // until the load has filled them.
        host.steps.create = [&](TableInfo& info) {
            const std::string root = str(info.rootPath);
            host.loads().add(Qo::PureString((root + names::tableModel).c_str()), table);
            host.loads().add(Qo::PureString("gui.qop|tablegui.qom"), gui);
            return true;
        };
        bool initialized = false;
        // Finding the camera node shows that the files are loaded before this step runs: an empty
        // model would leave the flag false.
        host.steps.initialize = [&] {
            initialized = table.findSpaceByName(Qo::PureString(names::camera)) != nullptr;
            table.addTo(host.uploads());
            gui.addTo(host.uploads());
            return true;
        };
        // Withdraws the models' uploads while the models still exist, since the host is declared
        // after them and so destroyed before them.
        host.steps.teardown = [&] {
            if (host.context())
                host.uploads().removeFrom(-1);
        };
        ASSERT_TRUE(host.start()) << host.error();
        EXPECT_TRUE(initialized);
        EXPECT_GT(host.uploads().resources.count, 0);
        // Only the recorded round has a call log; a logged glBufferData shows that the upload got
        // as far as GL and did not stop at the queue.
        if (host.recorded()) {
            EXPECT_FALSE(host.recorded()->gl.named("glBufferData").empty());
        }
    }
}

TEST_F(DemoHost, AMissingRegisteredFileFailsTheLoad) {
    DemoTable demo;
    // The entry is dropped before the host gets the table, so the name registered below points at
    // nothing in the package.
    demo.erase(names::demoPackage, names::tableModel);
    Qo::Fp::Model table;
    DemoTableHost host(demo, DemoTableHost::Gpu::None);
    host.steps.create = [&](TableInfo& info) {
        host.loads().add(Qo::PureString((str(info.rootPath) + names::tableModel).c_str()), table);
        return true;
    };
    // Scan and load are called apart instead of through start, which pins the failure to the load:
    // a missing model does not hide the table from the scan.
    ASSERT_TRUE(host.scan());
    EXPECT_FALSE(host.load());
    EXPECT_EQ(host.error(), "a file registered by the table did not load");
}

// A fixture's seams outlive each host it makes: the second host finds the fixture's gui, and
// the host's own platform seam goes with it.
TEST_F(DemoHost, HostsInARowPutBackTheSeamsTheyFound) {
    struct FixtureGui : Seams::Gui {
        Qo::String gfxPath() override { return Qo::String("gui.qop|"); }
    } gui;
    // The seam now points at a local object, so the reset at the end of the test is needed to keep
    // later tests from calling a dead one.
    Seams::current.gui = &gui;
    Seams::Platform* const platform = Seams::current.platform;
    // The second round starts from whatever the first host left behind, so a seam not put back
    // shows up there as well.
    for (int round = 0; round < 2; ++round) {
        Qo::Fp::Model tableGui;
        {
            // The host lives only in this inner scope; the checks after it see the seams as its
            // destructor leaves them.
            DemoTableHost host(DemoTable(), DemoTableHost::Gpu::None);
            EXPECT_NE(Seams::current.platform, platform) << round;
            host.steps.create = [&](TableInfo&) {
                // Asks the fixture's gui through the seam, which gives "gui.qop|tablegui.qom"; a
                // host that replaced that gui could lead the load elsewhere.
                Qo::String name = Seams::current.gui->gfxPath();
                name += Qo::PureString("tablegui.qom");
                host.loads().add(name, tableGui);
                return true;
            };
            EXPECT_TRUE(host.start()) << round << ": " << host.error();
        }
        EXPECT_EQ(Seams::current.gui, &gui) << round;
        EXPECT_EQ(Seams::current.platform, platform) << round;
    }
    Seams::reset();
}

// The demo's materials draw in their own colours: the ball's, read back from a headless
// context, is the one the names header promises.
TEST_F(DemoHost, TheBallMaterialDrawsInTheBallColour) {
    Qo::Fp::Model ball;
    DemoTableHost host(DemoTable(), DemoTableHost::Gpu::Headless, 32, 32);
    QO_SKIP_WITHOUT_GL(host.context());
    host.steps.create = [&](TableInfo& info) {
        host.loads().add(Qo::PureString((str(info.rootPath) + names::ballModel).c_str()), ball);
        return true;
    };
    host.steps.initialize = [&] {
        ball.addTo(host.uploads());
        return true;
    };
    host.steps.teardown = [&] { host.uploads().removeFrom(-1); };
    ASSERT_TRUE(host.start()) << host.error();
    // Null both when the name is unknown and when the material is of another kind.
    auto* material = dynamic_cast<Qo::EffectMaterial*>(ball.findMaterialByName(Qo::PureString("ball")));
    ASSERT_NE(material, nullptr);
    Qo::GraphicsContext& ctx = *host.context();
    Qo::Graphics graphics(ctx);
    // Black background, so pixels the quad misses do not pass for drawn ones.
    Qo::gl->ClearColor(0, 0, 0, 1);
    Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
    // Two triangles that together span -1 to 1 in x and y, the whole of clip space under identity
    // matrices.
    const float positions[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
    // Three 4x4 identity matrices in a row. The diagonal steps by 5, so matrix 1 has its ones at
    // 16, 21, 26 and 31.
    float matrices[48] = {};
    for (int m = 0; m < 3; ++m)
        for (int i = 0; i < 4; ++i)
            matrices[16 * m + 5 * i] = 1;
    const int passes = material->begin(ctx, 0);
    ASSERT_EQ(passes, 1);
    auto* p = static_cast<Qo::PassParameters*>(material->beginPass(ctx, 0));
    ASSERT_NE(p, nullptr);
    const int pos = p->attributes[Qo::PassParameters::Attribute_Pos];
    // Checked before the shift below, which is undefined for a negative count.
    ASSERT_GE(pos, 0);
    ctx.setVertexAttribArrayEnable(1u << pos);
    // With no buffer bound, GL takes the last argument of the next call as an address in client
    // memory; with the model's buffer still bound it would be an offset.
    Qo::gl->BindBuffer(GL_ARRAY_BUFFER, 0);
    Qo::gl->VertexAttribPointer(GLuint(pos), 3, GL_FLOAT, GL_FALSE, 0, positions);
    material->setPass(graphics, p, matrices, 0);
    Qo::gl->DrawArrays(GL_TRIANGLES, 0, 6);
    material->endPass(ctx, 0);
    material->end(ctx, passes);
    ctx.setVertexAttribArrayEnable(0);
    // Adding a half before the cast rounds to the nearest byte: 0.5 becomes 127.5, then 128, where
    // plain truncation would give 127.
    const Rgba want{uint8_t(names::ballColour[0] * 255 + 0.5f), uint8_t(names::ballColour[1] * 255 + 0.5f),
                    uint8_t(names::ballColour[2] * 255 + 0.5f), 255};
    EXPECT_TRUE(pixelsNear(8, 8, 16, 16, want, 2));
}

} // namespace
