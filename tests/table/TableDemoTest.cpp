// The table over the demo table: lamps, balls, the GUI and trophy pictures, the split-screen
// clone and whole life cycles.

#include "Table/Table.h"

#include "App/Applet.h"
#include "App/TableInfo.h"
#include "Physics/Collidable.h"
#include "Physics/GameBall.h"
#include "Physics/RigidBody.h"
#include "Physics/Sensor.h"
#include "Qo/EffectMaterial.h"
#include "Qo/MaterialManager.h"
#include "Qo/Mesh.h"
#include "Table/TableLog.h"

#include "TableDoubles.h"
#include "demo/DemoTable.h"
#include "demo/DemoTableHost.h"
#include "support/FileSystemSupport.h"
#include "support/LogLines.h"
#include "support/MissingSetup.h"
#include "support/ModelFixture.h"
#include "support/TestSupport.h"
#include "support/gl/RecordedContext.h"
#include "writers/PackageWriter.h"

#include <memory>
#include <string>
#include <vector>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace table_demo_test {

namespace {

using namespace qotest;
using namespace tabletest;
using tabletest::RecordingSound;
using tabletest::TestTable;
namespace names = qotest::demo;

Qo::PureString text(const char* s) {
    return Qo::PureString(s);
}

// Gives a test the demo table's files in a directory of its own, GUI and sound doubles behind the
// seams, and the repositories a table loads and uploads through. The usual order is loadedTable,
// then add for lamps, balls and bodies, then initialize. Tables are locals of the tests and so are
// destroyed before the repositories and doubles, which are members.
class TableDemoTest : public ModelFixture {
protected:
    // Declared first, so the directory outlives the package scope and the other members.
    TempDir dir;
    PackageManagerScope packages;
    DemoTable demo;
    TableInfo info;
    RecordingGui gui;
    RecordingSound sound;
    Qo::LoadRepository loads;
    Qo::UploadRepository uploads;

    void SetUp() override {
        ModelFixture::SetUp();
        sizeDefaultFileSystem();
        // The path ends in the bar between package and entry, so appending a file name gives a
        // complete path. The ball test builds the key of its pool this way.
        info.rootPath = Qo::String((dir.path() + "/demo.qop|").c_str());
        info.appVersion = 68;
        gApplet.gameDataPath = Qo::String((dir.path() + "/").c_str());
        gui.path = dir.path() + "/gui.qop|";
        Seams::current.gui = &gui;
        Seams::current.sound = &sound;
    }
    void TearDown() override {
        // The applet and the seams are global; left alone they would name this test's directory
        // and point to its destroyed doubles.
        gApplet.gameDataPath = Qo::String();
        Seams::reset();
        ModelFixture::TearDown();
    }

    std::unique_ptr<TestTable> makeTable() {
        auto table = std::make_unique<TestTable>(&info);
        // Set before the table is used, because its add calls queue files through this repository.
        table->loadRepository = &loads;
        table->uploadRepository = &uploads;
        return table;
    }

    // Writes the demo, registers the table's files (and the ball model) and loads them.
    std::unique_ptr<TestTable> loadedTable(bool withBalls = false) {
        demo.write(dir.path());
        auto table = makeTable();
        table->addToLoadRepository(text(names::tableModel), text(names::scoreModel));
        if (withBalls)
            table->addModelRepository(text(names::ballModel));
        // Collected during the load, and each line becomes a failure of its own, so a batch that
        // reports success but logged an error still fails the test.
        LogLines errors(Qo::log_qo);
        EXPECT_TRUE(loads.load_(nullptr, true));
        for (const std::string& line : errors.lines)
            ADD_FAILURE() << line;
        return table;
    }

    static Qo::Fp::Space& node(Table& table, const char* name) {
        Qo::Fp::Space* n = table.tableModel.findSpaceByName(text(name));
        // EXPECT and not ASSERT, since this function returns a reference; the failure message
        // names the node before the dereference.
        EXPECT_NE(n, nullptr) << name;
        return *n;
    }
    static Qo::Material* materialOf(Qo::Fp::Space& node, int surface) {
        return node.renderable->surface(surface)->material();
    }
    // A non-negative index alone could belong to another material, so the entry at that index also
    // has to point back to this one.
    static bool registered(Qo::Material* m) {
        return m && m->repositoryIndex >= 0 &&
               Qo::materialRepository.entries[m->repositoryIndex].material.get() == m;
    }
};

TEST_F(TableDemoTest, AMissingFileFailsTheLoadBatchAfterTheTableModelLoaded) {
    // The GUI package is read after the table's: the table model has loaded when it fails.
    // A GUI package of its own, without the table GUI model.
    demo.write(dir.path());
    PackageWriter package;
    for (int i = 1; i <= 3; ++i)
        package.add("gui_counter_" + std::to_string(i) + ".qot", DemoTable::picture(20 + i));
    // Written after demo.write, so this is the GUI package the batch finds: it has the counter
    // pictures but no model.
    ASSERT_TRUE(package.write(dir.file(names::guiPackage)));
    auto table = makeTable();
    table->addToLoadRepository(text(names::tableModel), text(names::scoreModel));
    EXPECT_FALSE(loads.load_(nullptr, true));
    EXPECT_FALSE(table->tableModel.isEmpty());
    EXPECT_TRUE(table->tableGuiModel.isEmpty());
    EXPECT_FALSE(table->initialize()); // the GUI model's required nodes are not there
    table.reset();
}

// ---- lamps ----

TEST_F(TableDemoTest, LampsTakeClonedMaterialsByThePlayfieldAndLampSurfaceRules) {
    auto table = loadedTable();

    Qo::Fp::Space& shoot = node(*table, names::lamp_shoot);
    // Remembered now, because add replaces the material on the surface.
    Qo::Material* red = materialOf(shoot, 0);
    Light1 shootLamp;
    ASSERT_TRUE(table->add(text(names::lamp_shoot), shootLamp));
    ASSERT_NE(shootLamp.material, nullptr);
    // The clone keeps the name but is another object. A lamp that drove the original would change
    // the look of whatever else uses it.
    EXPECT_NE(shootLamp.material, red);
    EXPECT_EQ(textOf(shootLamp.material->name), "lamp_red");
    EXPECT_EQ(shootLamp.material2, nullptr);
    EXPECT_EQ(materialOf(shoot, 0), shootLamp.material);
    EXPECT_TRUE(registered(shootLamp.material));
    EXPECT_EQ(shootLamp.space, &shoot);

    // Two surfaces of one material: one clone on both, the lamp drives it alone.
    Qo::Fp::Space& pair = node(*table, names::lamp_pair);
    Light1 pairLamp;
    ASSERT_TRUE(table->add(text(names::lamp_pair), pairLamp));
    EXPECT_EQ(pairLamp.material2, nullptr);
    EXPECT_EQ(materialOf(pair, 0), pairLamp.material);
    EXPECT_EQ(materialOf(pair, 1), pairLamp.material);

    // Under "playfield": surfaces 0 and 1 whatever their names, each its own clone.
    Qo::Fp::Space& insert = node(*table, names::insert_1);
    Qo::Material* insertA = materialOf(insert, 0);
    Light1 insertLamp;
    ASSERT_TRUE(table->add(text(names::insert_1), insertLamp));
    ASSERT_NE(insertLamp.material2, nullptr);
    EXPECT_NE(insertLamp.material, insertA);
    EXPECT_EQ(textOf(insertLamp.material->name), "insert_a");
    EXPECT_EQ(textOf(insertLamp.material2->name), "insert_b");
    EXPECT_TRUE(registered(insertLamp.material2));

    // lamp_00 and lamp_01 share one mesh: each lamp gets a mesh and a material of its own.
    Qo::Fp::Space& l0 = node(*table, "lamp_00");
    Qo::Fp::Space& l1 = node(*table, "lamp_01");
    // Checks the premise: the two nodes start with one mesh, so the difference below is the work
    // of add.
    ASSERT_EQ(l0.renderable.get(), l1.renderable.get());
    Light1 lamp0, lamp1;
    ASSERT_TRUE(table->add(text("lamp_00"), lamp0));
    ASSERT_TRUE(table->add(text("lamp_01"), lamp1));
    EXPECT_NE(l0.renderable.get(), l1.renderable.get());
    EXPECT_NE(lamp0.material, lamp1.material);
    EXPECT_EQ(materialOf(l1, 0), lamp1.material);
    // lamp_02 was not added, so it still shows its original material.
    EXPECT_EQ(textOf(materialOf(node(*table, "lamp_02"), 0)->name), "lamp_yellow");
    EXPECT_NE(materialOf(node(*table, "lamp_02"), 0), lamp0.material);

    // Five lamps were added, and they are listed in the order of the calls.
    ASSERT_EQ(table->lamps.getCount(), 5);
    EXPECT_EQ(table->lamps[0], &shootLamp);
    EXPECT_EQ(table->lamps[4], &lamp1);
}

TEST_F(TableDemoTest, ALampWithoutUsableSurfacesRegistersNothing) {
    auto table = loadedTable();
    LogLines lines(log_table);
    Light1 walls, marker, missing;
    // Kept to show that a refused add leaves the node's material as it was.
    Qo::Material* before = materialOf(node(*table, names::walls), 0);
    EXPECT_FALSE(table->add(text(names::walls), walls));     // no "lamp" material
    EXPECT_FALSE(table->add(text(names::toy_arm), marker));  // no mesh
    EXPECT_FALSE(table->add(text("lamp_missing"), missing)); // no node
    EXPECT_EQ(materialOf(node(*table, names::walls), 0), before);
    EXPECT_EQ(walls.material, nullptr);
    EXPECT_EQ(table->lamps.getCount(), 0);
    // One line for each refusal, and the last one names the node that was not found.
    ASSERT_EQ(lines.lines.size(), 3u);
    EXPECT_NE(lines.lines[2].find("lamp_missing"), std::string::npos);
}

// ---- balls ----

float parameterWord(const Qo::EffectMaterial& m, const char* name, int i) {
    const int index = m.findParameterIndexByName(text(name));
    // A missing parameter is reported and then read as 0, so an index of -1 does not reach the
    // array.
    EXPECT_GE(index, 0) << name;
    return index < 0 ? 0 : m.parameters[index].floatAt(i);
}

TEST_F(TableDemoTest, EachBallGetsABallModelWithThePlayfieldCornersReleasedWithTheTable) {
    auto master = loadedTable(true);
    auto table = makeTable();
    // This table registered no files itself; its ball models come from the master's pool. The
    // master is declared first and therefore outlives it.
    table->masterTable = master.get();
    ::Ball a, b;
    // Values that add has to reset: a ball joins the table at rest and active, whatever it did
    // before.
    a.velocity = Qo::Vector3_float(1, 1, 1);
    a.active = 0;
    ASSERT_TRUE(table->add(text(names::ballModel), a));
    ASSERT_TRUE(table->add(text(names::ballModel), b));
    ASSERT_EQ(table->ballModels.getCount(), 2);
    EXPECT_NE(table->ballModels[0], table->ballModels[1]);
    EXPECT_EQ(a.model, table->ballModels[0]);
    EXPECT_EQ(table->physicsScene.balls.getCount(), 2);
    EXPECT_EQ(a.velocity.length(), 0);
    EXPECT_EQ(a.active, 1);

    // The ball's materials take the table model's playfield corners.
    ::Ball c;
    // Takes the third model from the same pool, after the two the other table holds.
    ASSERT_TRUE(master->add(text(names::ballModel), c));
    Qo::Fp::Space* ballNode = master->ballModels[0]->findSpaceByName(text(names::ball));
    auto* material = dynamic_cast<Qo::EffectMaterial*>(ballNode->renderable->surface(0)->material());
    ASSERT_NE(material, nullptr);
    const Qo::Point3_float topLeft =
        node(*master, names::playfieldTopLeft).currentWorldMatrix().getTranslation();
    const Qo::Point3_float bottomRight =
        node(*master, names::playfieldBottomRight).currentWorldMatrix().getTranslation();
    EXPECT_FLOAT_EQ(parameterWord(*material, "topLeft", 0), topLeft.x);
    EXPECT_FLOAT_EQ(parameterWord(*material, "topLeft", 2), topLeft.z);
    EXPECT_FLOAT_EQ(parameterWord(*material, "bottomRight", 2), bottomRight.z);
    // Makes sure the corners differ, otherwise a mix-up of the two would pass unnoticed.
    EXPECT_NE(topLeft.z, bottomRight.z);

    // The pool is found by the full path, root path plus file name, and belongs to the master's
    // repository.
    ModelRepository* pool = master->dataRepository.getModelRepository(
        Qo::String((textOf(info.rootPath) + names::ballModel).c_str()));
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->models.getCount(), 3);
    // Destroying the table returns its two models: they stay in the pool and are free for the next
    // getAnUnused.
    table.reset();
    EXPECT_FALSE(pool->models[0]->inUse);
    EXPECT_FALSE(pool->models[1]->inUse);
    EXPECT_TRUE(pool->models[2]->inUse); // the master's own ball
}

TEST_F(TableDemoTest, ABallWithoutItsModelRepositoryIsRefused) {
    // Without the flag no ball model is registered, so there is no pool to draw from. The ball
    // then has to stay out of the physics scene too.
    auto table = loadedTable();
    LogLines lines(log_table);
    ::Ball ball;
    EXPECT_FALSE(table->add(text(names::ballModel), ball));
    EXPECT_EQ(table->physicsScene.balls.getCount(), 0);
    EXPECT_EQ(lines.lines.size(), 1u);
}

// ---- initialisation, upload, post-initialisation, shutdown ----

TEST_F(TableDemoTest, UploadAndPostInitializeTakeTheDisplaysCounterAndTrophyPictures) {
    auto table = loadedTable();
    ASSERT_TRUE(table->initialize());
    EXPECT_EQ(table->tablePictureCount, 2);
    ASSERT_EQ(table->trophyNodes.getCount(), 2);
    // The 13 glyphs are each 0.002 wider than the one before, from 0.01 to 0.034, so a width
    // stored under the wrong glyph would show.
    for (int n = 0; n < 13; ++n)
        EXPECT_NEAR(table->glyphWidths[n], 0.01f + 0.002f * float(n), 1e-6f) << n;
    EXPECT_NE(table->scoreGlyphs[12], nullptr);

    RecordedContext rc;
    // The displays need their context before upload, and the recording one takes the place of a
    // real GL context.
    for (DotMatrixDisplay* display : table->dotMatrixDisplays)
        display->context = &rc.context;
    table->upload();
    EXPECT_EQ(table->dotMatrixDisplays[0]->mode, 1);
    EXPECT_EQ(table->dotMatrixDisplays[1]->mode, 2);
    EXPECT_EQ(table->dotMatrixDisplays[2]->mode, 3);
    ASSERT_NE(table->dotMatrixMaterials[0], nullptr);
    EXPECT_EQ(textOf(table->dotMatrixMaterials[0]->name), "dotmatrix_hud");

    // Emptied so that the lines checked next come from postInitialize and not from the steps
    // before it.
    gui.log.clear();
    table->postInitialize(false);
    // upload filled entry 0 and postInitialize adds entry 1; the third display has no material
    // here.
    ASSERT_NE(table->dotMatrixMaterials[1], nullptr);
    EXPECT_EQ(textOf(table->dotMatrixMaterials[1]->name), names::pf_dotmatrix_01);
    EXPECT_EQ(table->dotMatrixMaterials[2], nullptr);
    // the counter's own texture referenced, the node hidden
    EXPECT_TRUE(gui.has("#8 ref rectangle_counter 0"));
    EXPECT_FALSE(table->gui.rectangleCounter->visible);
    for (const char* line : {"#9 upload", "#10 upload", "#11 upload"})
        EXPECT_TRUE(gui.has(line)) << line;
    // table picture i on trophy node i, the trophy's own texture kept by reference
    EXPECT_EQ(table->trophyTextureCount, 2);
    EXPECT_TRUE(gui.has("#12 upload"));
    EXPECT_TRUE(gui.has("#12 plane trophy_1 0"));
    EXPECT_TRUE(gui.has("#13 plane trophy_2 0"));
    EXPECT_TRUE(gui.has("#14 ref trophy_1 0"));
    // the players' planes referenced
    EXPECT_TRUE(gui.has("#0 ref p1_plane 0"));
    EXPECT_TRUE(gui.has("#3 ref p4_plane 0"));

    gui.log.clear();
    table->shutdown();
    EXPECT_EQ(sound.pitch, 1.0f);
    // What postInitialize took by reference is put back: #8 on the counter and #14 on trophy_1,
    // the numbers seen above. The table's own picture #13 is destroyed.
    EXPECT_TRUE(gui.has("#8 plane rectangle_counter 0"));
    EXPECT_TRUE(gui.has("#14 plane trophy_1 0"));
    EXPECT_TRUE(gui.has("#15 destroy"));
    EXPECT_TRUE(gui.has("#13 destroy"));
    table->removeFrom();
}

TEST_F(TableDemoTest, TheSecondSplitScreenTableSharesShapesAndBuildsItsOwnSplines) {
    auto master = loadedTable();
    // The constructor reads gameType, so it is negative just while second is built. The master was
    // built before and stays a single table.
    gameType = -1;
    auto second = makeTable();
    gameType = 0;
    EXPECT_TRUE(second->twoTableGame);
    EXPECT_FALSE(master->twoTableGame);
    // Has to be set before the files are registered: with a master the table queues its GUI model
    // alone and gets the other models by cloning.
    second->masterTable = master.get();
    second->addToLoadRepository(text(names::tableModel), text(names::scoreModel));
    ASSERT_EQ(loads.pending.getCount(), 1); // the GUI model alone
    EXPECT_EQ(loads.pending[0], &second->tableGuiModel);
    ASSERT_TRUE(loads.load_(nullptr, true));

    second->cloneFromMasterTable();
    ASSERT_EQ(second->tableModel.nodes.getCount(), master->tableModel.nodes.getCount());
    EXPECT_EQ(Table::collidableOf(node(*second, names::bumper_1)),
              Table::collidableOf(node(*master, names::bumper_1)));
    EXPECT_NE(Table::collidableOf(node(*second, names::walls)), nullptr);
    // The shapes are shared by pointer and still belong to the master. Listed here as well, they
    // would have two owners.
    EXPECT_EQ(second->ownedCollidables.getCount(), 0);
    EXPECT_NE(second->trophyModel.findSpaceByName(text(names::trophy_1)), nullptr);
    EXPECT_NE(second->scoreTextModel.findSpaceByName(text("Text12")), nullptr);

    ASSERT_EQ(second->ballSplines.getCount(), 1);
    // A spline points to its node, so it cannot be shared like a shape: the second table needs one
    // that refers to its own model. Material and segment lengths stay the same.
    const Physics::BallSpline& own = *second->ballSplines[0];
    const Physics::BallSpline& theirs = *master->ballSplines[0];
    EXPECT_NE(&own, &theirs);
    EXPECT_EQ(own.node, &node(*second, names::ramp_wire));
    EXPECT_EQ(textOf(own.name), names::ramp_wire);
    EXPECT_EQ(own.material, theirs.material);
    ASSERT_EQ(own.segmentCount, theirs.segmentCount);
    EXPECT_EQ(own.segments[0].length, theirs.segments[0].length);
    EXPECT_EQ(second->physicsScene.ballSplines.getCount(), 1);

    // A body of the second table claims its own node's shape, not the master's.
    Physics::RigidBody body;
    // The body takes the shape off the node. The nodes are separate even though the shape was
    // shared, so the master's walls keep theirs.
    ASSERT_TRUE(second->add(text(names::walls), body));
    EXPECT_EQ(Table::collidableOf(node(*second, names::walls)), nullptr);
    EXPECT_NE(Table::collidableOf(node(*master, names::walls)), nullptr);
    ASSERT_TRUE(second->initialize());
    ASSERT_TRUE(master->initialize());
    // initialize makes no static body for the claimed walls, which leaves the second table with
    // one fewer than the master.
    EXPECT_EQ(second->ownedStaticBodies.getCount() + 1, master->ownedStaticBodies.getCount());
    // Destroyed before the master, whose shapes it uses.
    second.reset();
}

TEST_F(TableDemoTest, TwoLifeCyclesRunInOneProcess) {
    // Both rounds use the same repositories and globals, so anything the first one leaves behind
    // meets the second.
    for (int round = 0; round < 2; ++round) {
        auto table = loadedTable(true);
        table->addAnimationPlayer(text("toy"));
        table->addBallAnimationPlayer(text("toy"), 0);
        // The players queued files of their own after the first batch had run, so a second batch
        // is needed before initialize.
        ASSERT_TRUE(loads.load_(nullptr, true));
        ::Ball ball;
        ASSERT_TRUE(table->add(text(names::ballModel), ball));
        Light1 lamp;
        ASSERT_TRUE(table->add(text(names::lamp_shoot), lamp));
        Physics::Sensor drain;
        ASSERT_TRUE(table->add(text(names::sensor_drain), drain));
        ASSERT_TRUE(table->initialize()) << round;
        // The name toy was used twice, once for a plain player and once for a ball player, and the
        // two are kept apart.
        EXPECT_EQ(table->animationPlayers.getCount(), 2);
        RecordedContext rc;
        for (DotMatrixDisplay* display : table->dotMatrixDisplays)
            display->context = &rc.context;
        table->upload();
        table->postInitialize(false);
        table->shutdown();
        table->removeFrom();
        // Destroyed by hand, while the ball, the lamp, the sensor and the context still exist; as
        // later locals they would otherwise go first.
        table.reset();
        // The repository outlives the round, so it is emptied before the next table uses it.
        uploads.removeAll();
    }
}

// The game's way: the real table scan, the flow's repositories, a headless GL context.
class HostedTable : public ModelFixture {};

// Here the host sets the pace: start runs the create, initialize and afterUpload steps in turn,
// and the checks after it see a table that is ready to play. The steps capture the locals by
// reference, so these have to stay alive as long as the host can call them.
TEST_F(HostedTable, TwoHeadlessLifeCyclesOfTheDemoTable) {
    for (int round = 0; round < 2; ++round) {
        // What the host's teardown reaches lives longer than the host.
        RecordingGui gui;
        std::unique_ptr<TestTable> table;
        ::Ball ball;
        Light1 lamp;
        Physics::Sensor drain;
        DemoTableHost host(DemoTable(), DemoTableHost::Gpu::Headless);
        // Without a GL context the test is skipped instead of failing.
        QO_SKIP_WITHOUT_GL(host.context());
        gui.path = "gui.qop|";
        Seams::current.gui = &gui;
        // Only registers files. The host loads them before the initialize step, which needs the
        // nodes and the ball pool.
        host.steps.create = [&](TableInfo& info) {
            table = std::make_unique<TestTable>(&info);
            table->addToLoadRepository(text(names::tableModel), text(names::scoreModel));
            table->addModelRepository(text(names::ballModel));
            table->addAnimationPlayer(text("toy"));
            return true;
        };
        host.steps.initialize = [&] {
            // The chain stops at the first part refused and hands false to the host. initialize
            // comes last, when the parts are in place.
            return table->add(text(names::ballModel), ball) && table->add(text(names::lamp_shoot), lamp) &&
                   table->add(text(names::sensor_drain), drain) && table->initialize();
        };
        host.steps.afterUpload = [&] {
            // As with the recording context above, the displays get theirs before upload.
            for (DotMatrixDisplay* display : table->dotMatrixDisplays)
                display->context = host.context();
            table->upload();
            table->postInitialize(false);
            return true;
        };
        host.steps.teardown = [&] {
            // Covers a teardown that comes when create has made no table.
            if (!table)
                return;
            table->shutdown();
            table->removeFrom();
            // What the flow manager takes off the context when the table's flow object goes.
            host.uploads().removeFrom(-1);
            // Goes last, after its uploads have been taken off the context.
            table.reset();
        };
        LogLines errors(Qo::log_qo);
        ASSERT_TRUE(host.start()) << host.error() << (errors.lines.empty() ? "" : errors.lines[0]);
        EXPECT_EQ(table->dotMatrixDisplays[2]->mode, 3);
        ASSERT_NE(table->dotMatrixMaterials[0], nullptr);
        EXPECT_EQ(textOf(table->dotMatrixMaterials[0]->name), "dotmatrix_hud");
        ASSERT_NE(table->dotMatrixMaterials[1], nullptr);
        EXPECT_EQ(textOf(table->dotMatrixMaterials[1]->name), names::pf_dotmatrix_01);
        EXPECT_TRUE(gui.has("#8 ref rectangle_counter 0"));
        EXPECT_EQ(table->ballModels.getCount(), 1);
        // Compared with the demo's own count and not with a fixed 2, so the check holds if the
        // demo gets more pictures.
        EXPECT_EQ(table->tablePictureCount, host.demo.pictureCount);
    }
}

} // namespace

} // namespace table_demo_test
