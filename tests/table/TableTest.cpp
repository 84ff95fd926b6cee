/*
 * Exercises a table from file registration through loading to initialization, using small model
 * files written into a temporary folder. The builder functions make node trees whose application
 * data blocks carry materials and collision shapes; the fixture writes them to disk, points the
 * global seams at recording doubles and hands out tables tied to its own load and upload
 * repositories. A test first registers the files, then loads them, then may claim nodes with add,
 * and calls initialize last, because initialize makes static bodies of the solid shapes still
 * unclaimed. Global state that a test changes is put back, since the tests share one process.
 */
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
#include "TableFixtures.h"
#include "support/FileSystemSupport.h"
#include "support/LogLines.h"
#include "support/MeshTestKinds.h"
#include "support/ModelMatrices.h"
#include "support/MultiStreamFixtures.h"
#include "support/TestSupport.h"
#include "writers/CollisionMeshWriter.h"
#include "writers/EffectMaterialWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace table_test {

namespace {

using namespace qotest;
using namespace tabletest;
using tabletest::RecordingSound;
using tabletest::TestTable;

// ---- model pieces ----

Bytes be32(int32_t v) {
    // The cast to unsigned makes the shifts work on the plain bit pattern, negative values
    // included. The high byte comes first, so 5 becomes 0, 0, 0, 5.
    const uint32_t u = uint32_t(v);
    return {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
}

ModelNode named(const std::string& name, std::vector<ModelNode> children = {}, const float* local = nullptr) {
    return transformable(name, local, std::move(children));
}

// The radius goes into the node's own typed data, while the block becomes its application data.
// The loader reads the material from that block, so a sphere with a block of be32(5) yields a
// shape of material 5.
ModelNode sphere(const std::string& name, float radius, Bytes block, const float* local = nullptr) {
    TransformableFields f;
    f.space.name = name;
    // Without a matrix the node keeps the local transform that the fields start with.
    if (local)
        std::copy(local, local + 16, f.local);
    ModelNode n = transformableNode(sphereTypeId, f, writeFloats({radius}));
    n.applicationData = std::move(block);
    return n;
}

// Puts the points into a single strip, so n points give n - 1 segments. The application data is
// just the material as four bytes, with no shape of its own, and a material of 0 leaves the node
// without a ball spline.
ModelNode strips(const std::string& name, const std::vector<std::array<float, 3>>& points, int32_t material) {
    TransformableFields f;
    f.space.name = name;
    ModelNode n = transformableNode(lineStripsTypeId, f, writeLineStrips({LineStripData{points, false, {}}}));
    n.applicationData = be32(material);
    return n;
}

// The last two of the four floats are the near and far planes. Their defaults, 0.1 and 50, are
// what the table is expected to hold as its default clip planes after initialize.
ModelNode camera(const std::string& name, float near = 0.1f, float far = 50) {
    TransformableFields f;
    f.space.name = name;
    return transformableNode(perspectiveCameraTypeId, f, writeFloats({1.0f, 1.5f, near, far}));
}

// Unlike the sphere, whose block holds just a material, this node carries a whole serialized
// collision mesh as application data, and the material is given to the box it is built from. The
// box has 12 triangles, two for each of its six faces, which the loading test counts.
ModelNode collisionMeshNode(const std::string& name, uint32_t mesh, uint8_t material,
                            const float* local = nullptr) {
    ModelNode n = meshPlacement(name, mesh, local);
    n.applicationData =
        writeCollisionMesh(buildCollisionMesh(collisionBox({-0.1f, 0, -0.1f}, {0.1f, 0.1f, 0.1f}, material)));
    return n;
}

// Kept apart from the model so that the translation is easy to find again: the same three numbers
// are expected in elements 9 to 11 of the pose of a body registered on the wall.
const Matrix16 wallPlace = placed(0.5f, 0.25f, -1);

// The table model: the required markers and camera, collision shapes of every kind and
// the nodes initialize treats by name.
ModelWriter tableModelWriter(bool withCamera = true) {
    ModelWriter w;
    w.materials = {testMaterialRecord("m")};
    w.components = {meshCollectionRecord({testMeshRecord({0, 0, 0, 1}, {{0, {}}})})};
    const Matrix16 topLeft = placed(-1, 0, -2);
    const Matrix16 bottomRight = placed(1, 0, 2);
    // The materials decide what becomes of each shape. Here 5, 3 and 2 are solid, 1 makes a sensor
    // shape and 0 on a strip makes nothing. The order matters too, because the static bodies are
    // expected in the order of these nodes: post_1 before bumper_1.
    std::vector<ModelNode> children = {
        named("playfieldTopLeft", {}, topLeft.data()),
        named("playfieldBottomRight", {}, bottomRight.data()),
        // A surplus after the material is skipped: the nodes after it read their own blocks.
        sphere("post_1", 0.02f,
               [] {
                   // The block is nine bytes long: four for the material 3 and five of surplus.
                   Bytes b = be32(3);
                   b.insert(b.end(), {9, 9, 9, 9, 9});
                   return b;
               }()),
        collisionMeshNode("wall", 0, 2, wallPlace.data()),
        collisionMeshNode("sensor_box", 0, 1),
        sphere("bumper_1", 0.02f, be32(5)),
        sphere("poly_sphere", 0.02f, be32(1)),
        strips("ramp_wire", {{0, 0, 0}, {0, 0, 3}, {4, 0, 3}}, 2),
        strips("guide", {{0, 0, 0}, {1, 0, 0}}, 0),
        named("deco"),
        named("apron_holder", {named("nonnudge_apron")}),
        named("deco_LOW"),
        named("deco_HIGH"),
        named("toHide"),
        named("dummy_cameraStrech"),
        named("gravity"),
    };
    // Leaving the camera out gives a model that still loads but fails in initialize.
    if (withCamera)
        children.insert(children.begin(), camera("camera"));
    w.root = named("R", std::move(children));
    return w;
}

// The table GUI model with the two required nodes and a few optional ones.
ModelWriter guiModelWriter(bool withCounter = true) {
    ModelWriter w;
    // Optional nodes left out here must end up as null pointers in the table's GUI; pip is the one
    // checked.
    std::vector<ModelNode> children = {named("dotMatrix"), named("icon_cam"), named("icon_pause"),
                                       named("multi_bg_line"), named("videochat0")};
    // Without this node the model still loads, and initialize is what reports it missing.
    if (withCounter)
        children.push_back(named("rectangle_counter"));
    w.root = named("gui", std::move(children));
    return w;
}

ModelWriter trophyModelWriter(const std::vector<std::string>& names) {
    ModelWriter w;
    // The camera is present whatever names are passed, so a test varies just the trophies.
    std::vector<ModelNode> children = {camera("trophy_camera")};
    for (const std::string& n : names)
        children.push_back(named(n));
    w.root = named("trophy", std::move(children));
    return w;
}

// Gives each test fresh model files and a table wired to recording doubles. The repositories, the
// doubles and the info are members, so they outlive the tables, which the tests hold as locals.
class TableTest : public ModelFixture {
protected:
    TempDir dir;
    TableInfo info;
    RecordingGui gui;
    RecordingSound sound;
    Qo::LoadRepository loads;
    Qo::UploadRepository uploads;

    void SetUp() override {
        ModelFixture::SetUp();
        sizeDefaultFileSystem();
        // The path ends in a slash because file names are appended to it directly.
        info.rootPath = Qo::String((dir.path() + "/t/").c_str());
        // High enough for the table's own trophy files to be used: version 62 still takes the
        // shared ones, 63 already takes the table's.
        info.appVersion = 68;
        gui.path = dir.path() + "/g/";
        // The seams hold plain pointers to members of this fixture, so they have to be reset in
        // TearDown, before those members are destroyed.
        Seams::current.gui = &gui;
        Seams::current.sound = &sound;
        writeFiles();
    }
    void TearDown() override {
        Seams::reset();
        ModelFixture::TearDown();
    }

    // Writes the complete set of files, replacing those already there. A test that needs a faulty
    // model calls it again before it registers anything, and the files it does not vary come out
    // the same.
    void writeFiles(const ModelWriter& table = tableModelWriter(),
                    const ModelWriter& guiModel = guiModelWriter()) {
        // Building works on a copy, so the caller's writer stays as it was.
        ModelWriter copy = table;
        writeTreeFile(dir, "t/table.qom", copy.build());
        ModelWriter score;
        // Text0 is a plain node and not a mesh, so the score model loads but provides no glyph.
        score.root = named("score", {named("Text0")});
        writeTreeFile(dir, "t/score.qom", score.build());
        // The missing trophy_3 is deliberate: the search for trophies ends there, and trophy_4
        // must not be picked up.
        writeTreeFile(dir, "t/trophy.qom", trophyModelWriter({"trophy_1", "trophy_2", "trophy_4"}).build());
        writeTreeFile(dir, "t/trophy.qoa", AnimationWriter().build());
        ModelWriter g = guiModel;
        writeTreeFile(dir, "g/tablegui.qom", g.build());
    }

    // The repositories have to be set before addToLoadRepository, which queues the files in them.
    // Nothing is registered yet, so a test can change the files or the info first.
    std::unique_ptr<TestTable> makeTable() {
        auto table = std::make_unique<TestTable>(&info);
        table->loadRepository = &loads;
        table->uploadRepository = &uploads;
        return table;
    }

    // Registers and loads the files.
    std::unique_ptr<TestTable> loadedTable() {
        auto table = makeTable();
        table->addToLoadRepository(Qo::PureString("table.qom"), Qo::PureString("score.qom"));
        // Captures the log while loading. Each captured line becomes a test failure below, so a
        // load that succeeds but complains is noticed as well.
        LogLines errors(Qo::log_qo);
        EXPECT_TRUE(loads.load_(nullptr, true));
        for (const std::string& line : errors.lines)
            ADD_FAILURE() << line;
        return table;
    }

    // The name must exist in the table model, since the result is a reference. Nodes of the GUI,
    // score and trophy models are not found here.
    static Qo::Fp::Space& node(Table& table, const char* name) {
        Qo::Fp::Space* n = table.tableModel.findSpaceByName(Qo::PureString(name));
        EXPECT_NE(n, nullptr) << name;
        return *n;
    }
    // Gives the shape attached to the node at this moment. It is null for a node that never had
    // one and also after add has handed the shape to a body or sensor.
    static Physics::Collidable* shape(Table& table, const char* name) {
        return Table::collidableOf(node(table, name));
    }

    std::vector<std::string> pendingNames() const {
        std::vector<std::string> out;
        for (Qo::Loadable* l : loads.pending)
            out.push_back(textOf(l->name).substr(dir.path().size()));
        return out;
    }
};

// ---- loading ----

TEST_F(TableTest, ApplicationDataBuildsShapesAndSplinesOfTheirNodes) {
    auto table = loadedTable();
    EXPECT_EQ(shape(*table, "deco"), nullptr);
    EXPECT_EQ(shape(*table, "playfieldTopLeft"), nullptr);

    auto* bumper = dynamic_cast<Physics::Sphere*>(shape(*table, "bumper_1"));
    ASSERT_NE(bumper, nullptr);
    EXPECT_FLOAT_EQ(bumper->radius, 0.02f);
    // Both squared radii derive from the sphere's own radius: 0.02 + 0.0135 = 0.0335 for contact
    // and 0.02 + 0.027 = 0.047 for the wide one.
    EXPECT_FLOAT_EQ(bumper->contactRadiusSq, 0.0335f * 0.0335f);
    EXPECT_FLOAT_EQ(bumper->wideRadiusSq, 0.047f * 0.047f);
    EXPECT_EQ(bumper->material, 5);
    auto* post = dynamic_cast<Physics::Sphere*>(shape(*table, "post_1"));
    ASSERT_NE(post, nullptr);
    // The material comes from the first four bytes of the nine, so the surplus does not disturb
    // it.
    EXPECT_EQ(post->material, 3);
    auto* wall = dynamic_cast<Physics::Mesh*>(shape(*table, "wall"));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->triangleCount, 12);
    // The five are post_1, wall, sensor_box, bumper_1 and poly_sphere. The strips count as ball
    // splines instead.
    EXPECT_EQ(table->ownedCollidables.getCount(), 5);

    EXPECT_EQ(shape(*table, "ramp_wire"), nullptr);
    ASSERT_EQ(table->ballSplines.getCount(), 1); // the guide's material 0 makes none
    const Physics::BallSpline& ramp = *table->ballSplines[0];
    EXPECT_EQ(textOf(ramp.name), "ramp_wire");
    EXPECT_EQ(ramp.node, &node(*table, "ramp_wire"));
    EXPECT_EQ(ramp.material, 2);
    ASSERT_EQ(ramp.segmentCount, 2);
    // Three points make two segments. The first runs from (0, 0, 0) to (0, 0, 3), so its length is
    // 3 along z; the second goes on from there to (4, 0, 3), with length 4 along x.
    EXPECT_FLOAT_EQ(ramp.segments[0].length, 3);
    EXPECT_FLOAT_EQ(ramp.segments[0].direction.z, 1);
    EXPECT_FLOAT_EQ(ramp.segments[1].start.z, 3);
    EXPECT_FLOAT_EQ(ramp.segments[1].direction.x, 1);
    EXPECT_FLOAT_EQ(ramp.segments[1].length, 4);
    EXPECT_EQ(table->physicsScene.ballSplines.getCount(), 1);
}

// The cut values pick which block is declared shorter than what the loader must read from it. A
// material needs four bytes, so 2 is too few for bumper_1, and 40 ends inside the collision mesh
// of the mesh placements. Either way the load must fail and leave the table model empty.
TEST_F(TableTest, ABlockItsShapeOverrunsFailsTheModelLoad) {
    for (int cut : {2, 40}) {
        // A fresh model for each pass, so that the second one carries its own cut and not the
        // first as well.
        ModelWriter w = tableModelWriter();
        // bumper_1's four bytes claimed as 2, the wall's mesh cut short
        for (ModelNode& child : w.root.children)
            if ((cut == 2 && child.applicationData == be32(5)) ||
                (cut == 40 && child.typeId == meshPlacementTypeId))
                child.applicationLengthOverride = uint32_t(cut);
        writeFiles(w);
        // loadedTable would report the failure expected here, so the steps are done by hand.
        auto table = makeTable();
        table->addToLoadRepository(Qo::PureString("table.qom"), Qo::PureString("score.qom"));
        EXPECT_FALSE(loads.load_(nullptr, true)) << cut;
        EXPECT_TRUE(table->tableModel.isEmpty()) << cut;
    }
}

// Three cases decide where the trophy comes from: version 62 takes the shared package even though
// the table has its own, 63 takes the table's own, and 63 without one falls back to the shared
// package.
TEST_F(TableTest, FilesOfTheTableTheGuiAndTheTrophyAreRegistered) {
    struct Case {
        int appVersion;
        bool ownTrophy;
        const char* trophy;
    };
    // This is a global, so it is cleared again once the cases are done.
    gApplet.gameDataPath = Qo::String((dir.path() + "/data/").c_str());
    const Case cases[] = {{62, true, "/data/gui.qop|achievement/trophy.qo"},
                          {63, true, "/t/trophy.qo"},
                          {63, false, "/data/gui.qop|achievement/trophy.qo"}};
    for (const Case& c : cases) {
        info.appVersion = c.appVersion;
        // The file is not written again, so the case without an own trophy has to come last.
        if (!c.ownTrophy)
            std::filesystem::remove(dir.file("t/trophy.qom"));
        auto table = makeTable();
        table->addToLoadRepository(Qo::PureString("table.qom"), Qo::PureString("score.qom"));
        // The case holds the name without its last letter; adding "m" gives the model and "a" the
        // animation.
        const std::string t = c.trophy;
        EXPECT_EQ(pendingNames(), (std::vector<std::string>{"/t/table.qom", "/t/score.qom", t + "m", t + "a",
                                                            "/g/tablegui.qom"}))
            << c.appVersion;
        EXPECT_EQ(table->tableModel.loader, table.get());
        EXPECT_FALSE(table->gui.hasGuiAnimation);
        // The repository is shared by the passes, so the names of this one must not stay pending
        // for the next.
        loads.removeAll();
    }
    gApplet.gameDataPath = Qo::String();

    // The mere presence of this file turns the GUI animation on and adds it as the last pending
    // entry.
    writeTreeFile(dir, "g/tablegui_hi_version.qoa", AnimationWriter().build());
    // Restarts the numbering of the recorded textures, which makes the numbers below predictable:
    // the three counter pictures are #9, #10 and #11.
    gui.made = 0;
    auto table = makeTable();
    table->addToLoadRepository(Qo::PureString("table.qom"), Qo::PureString("score.qom"));
    EXPECT_TRUE(table->gui.hasGuiAnimation);
    EXPECT_EQ(pendingNames().back(), "/g/tablegui_hi_version.qoa");
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(gui.has("#" + std::to_string(8 + n) + " create " + gui.path + "gui_counter_" +
                            std::to_string(n) + ".qot shared"))
            << n;
}

TEST_F(TableTest, TablePicturesStopAtTheFirstGapAndAtFifteen) {
    // With 0, 1 and 3 present the count stops at the missing 2, so the result is 2 and t3 is
    // ignored.
    for (int n : {0, 1, 3})
        writeTreeFile(dir, "t/t" + std::to_string(n) + ".qot", Bytes{1});
    {
        auto table = makeTable();
        table->addToLoadRepository(Qo::PureString("table.qom"), Qo::PureString("score.qom"));
        EXPECT_EQ(table->tablePictureCount, 2);
        loads.removeAll();
    }
    // Fills the gap and goes past the limit. Of t0 to t19 the first fifteen are taken, so the last
    // one created is t14.
    for (int n = 0; n < 20; ++n)
        writeTreeFile(dir, "t/t" + std::to_string(n) + ".qot", Bytes{1});
    gui.log.clear();
    auto table = makeTable();
    table->addToLoadRepository(Qo::PureString("table.qom"), Qo::PureString("score.qom"));
    EXPECT_EQ(table->tablePictureCount, 15);
    EXPECT_TRUE(gui.has("#" + std::to_string(gui.made - 1) + " create " + dir.path() + "/t/t14.qot shared"));
}

// ---- registration and initialisation ----

TEST_F(TableTest, ARegisteredBodyTakesTheNodesShapeAndPoseAndInitializeMakesStaticBodiesOfTheRest) {
    auto table = loadedTable();
    // Fetched before add, because registering takes the shape off the node.
    Physics::Collidable* wallShape = shape(*table, "wall");
    Physics::RigidBody wall;
    // Nonzero velocities and cleared flags make it visible that add itself stops the body and
    // marks its pose as changed.
    wall.linearVelocity = Qo::Vector3_float(1, 2, 3);
    wall.angularVelocity = Qo::Vector3_float(4, 5, 6);
    wall.stateFlags = 0;
    ASSERT_TRUE(table->add(Qo::PureString("wall"), wall));
    EXPECT_EQ(wall.collidable, wallShape);
    EXPECT_EQ(wall.node, &node(*table, "wall"));
    EXPECT_EQ(shape(*table, "wall"), nullptr);
    EXPECT_FLOAT_EQ(wall.pose.p[9], 0.5f);
    EXPECT_FLOAT_EQ(wall.pose.p[10], 0.25f);
    EXPECT_FLOAT_EQ(wall.pose.p[11], -1);
    EXPECT_TRUE(wall.stateFlags & Physics::RigidBodyBase::poseChanged);
    EXPECT_EQ(wall.linearVelocity.length(), 0);
    EXPECT_EQ(wall.angularVelocity.length(), 0);
    ASSERT_EQ(table->registeredBodies.getCount(), 1);
    EXPECT_EQ(table->physicsScene.rigidBodies.getCount(), 1);

    Physics::Sensor box;
    ASSERT_TRUE(table->add(Qo::PureString("sensor_box"), box));
    EXPECT_NE(box.collidable, nullptr);
    // A sensor takes its reach from the shape it receives, already squared.
    EXPECT_FLOAT_EQ(box.reachSq, box.collidable->contactRadiusSq);
    EXPECT_EQ(box.node, &node(*table, "sensor_box"));
    EXPECT_EQ(shape(*table, "sensor_box"), nullptr);
    EXPECT_EQ(table->sensors.getCount(), 1);

    Physics::WireSensor wire;
    Physics::PointMagnet magnet;
    // Wire sensors and magnets need just a node and no shape, so deco serves both.
    EXPECT_TRUE(table->add(Qo::PureString("deco"), wire));
    EXPECT_TRUE(table->add(Qo::PureString("deco"), magnet));
    EXPECT_EQ(magnet.node, &node(*table, "deco"));
    EXPECT_EQ(table->physicsScene.pointMagnets.getCount(), 1);

    ASSERT_TRUE(table->initialize());
    // bumper_1 (5) and post_1 (3) are solid and unclaimed; poly_sphere is a sensor shape
    ASSERT_EQ(table->ownedStaticBodies.getCount(), 2);
    // Static bodies follow the order of the model. The wall is absent because it was claimed
    // above, and the sensor box because its shape was handed to a sensor.
    EXPECT_EQ(table->ownedStaticBodies[0]->node, &node(*table, "post_1"));
    EXPECT_EQ(table->ownedStaticBodies[1]->node, &node(*table, "bumper_1"));
    // Unlike add, initialize leaves the shape on the node, and body and node refer to the same
    // one.
    EXPECT_EQ(table->ownedStaticBodies[1]->collidable, shape(*table, "bumper_1"));
    // The registered wall and the two static bodies.
    EXPECT_EQ(table->physicsScene.rigidBodies.getCount(), 3);
}

TEST_F(TableTest, RegistrationsNamingWhatTheModelLacksRegisterNothing) {
    auto table = loadedTable();
    LogLines lines(log_table);
    Physics::RigidBody body;
    Physics::Effector effector;
    Physics::Sensor sensor;
    Physics::Sensor shapeless;
    Physics::WireSensor wire;
    Physics::PointMagnet magnet;
    EXPECT_FALSE(table->add(Qo::PureString("missing_body"), body));
    EXPECT_FALSE(table->add(Qo::PureString("missing_effector"), effector));
    EXPECT_FALSE(table->add(Qo::PureString("missing_sensor"), sensor));
    EXPECT_FALSE(table->add(Qo::PureString("deco"), shapeless)); // a node without a shape
    EXPECT_FALSE(table->add(Qo::PureString("missing_wire"), wire));
    EXPECT_FALSE(table->add(Qo::PureString("missing_magnet"), magnet));
    EXPECT_EQ(body.node, nullptr);
    EXPECT_EQ(table->registeredBodies.getCount(), 0);
    EXPECT_EQ(table->sensors.getCount(), 0);
    EXPECT_EQ(table->physicsScene.effectors.getCount(), 0);
    EXPECT_EQ(table->physicsScene.pointMagnets.getCount(), 0);
    // One line for each refused registration, in the order of the calls, so index 3 belongs to the
    // node without a shape.
    ASSERT_EQ(lines.lines.size(), 6u);
    EXPECT_NE(lines.lines[0].find("missing_body"), std::string::npos);
    EXPECT_NE(lines.lines[3].find("deco"), std::string::npos);

    table->setGravity(Qo::PureString("gravity"));
    EXPECT_EQ(table->gravityNode, &node(*table, "gravity"));
    table->setGravity(Qo::PureString(""));
    EXPECT_EQ(table->gravityNode, nullptr);
}

TEST_F(TableTest, InitializeAppliesTheNodeRules) {
    auto table = loadedTable();
    // Looked up before initialize, which detaches the node from its parent; the reference remains
    // usable afterwards.
    Qo::Fp::Space& apron = node(*table, "nonnudge_apron");
    ASSERT_NE(apron.parent, nullptr);
    ASSERT_TRUE(table->initialize());

    EXPECT_EQ(apron.parent, nullptr);
    ASSERT_EQ(table->lowNodes.getCount(), 1);
    EXPECT_EQ(table->lowNodes[0], &node(*table, "deco_LOW"));
    ASSERT_EQ(table->highNodes.getCount(), 1);
    EXPECT_EQ(table->highNodes[0], &node(*table, "deco_HIGH"));
    EXPECT_FALSE(node(*table, "toHide").visible);
    EXPECT_TRUE(node(*table, "deco").visible);
    EXPECT_EQ(table->cameraStretchNode, &node(*table, "dummy_cameraStrech"));
    // These are the near and far values given to the camera node in the model.
    EXPECT_FLOAT_EQ(table->defaultClipPlanes[0], 0.1f);
    EXPECT_FLOAT_EQ(table->defaultClipPlanes[1], 50);
    EXPECT_EQ(table->operatorMenuMode, 0);
    EXPECT_EQ(table->operatorMenuDmdPosition, -1);
    EXPECT_EQ(table->operatorMenuDmdSize, 3);
    EXPECT_FLOAT_EQ(table->countdownFraction, 1);
    EXPECT_TRUE(table->dotMatrixVisible);
    EXPECT_EQ(table->nudgePhase, -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table->hudTargets[i], -1);

    // GUI nodes: found, the icons and multi-player parts hidden
    ASSERT_NE(table->gui.dotMatrix, nullptr);
    ASSERT_NE(table->gui.iconCam, nullptr);
    EXPECT_FALSE(table->gui.iconCam->visible);
    EXPECT_FALSE(table->gui.multiBgLine->visible);
    EXPECT_FALSE(table->gui.videochat[0]->visible);
    EXPECT_TRUE(table->gui.dotMatrix->visible);
    EXPECT_EQ(table->gui.pip, nullptr);

    // Trophy nodes up to the first gap, hidden
    ASSERT_EQ(table->trophyNodes.getCount(), 2);
    // trophy_1 and trophy_2 are taken, and the missing trophy_3 ends the search before trophy_4.
    EXPECT_EQ(textOf(table->trophyNodes[1]->name), "trophy_2");
    EXPECT_FALSE(table->trophyNodes[0]->visible);
    EXPECT_EQ(table->trophyNodes2.getCount(), 2);
    EXPECT_EQ(table->playingTrophy, -1);

    // Score glyphs: Text0 is no mesh, the others are missing
    EXPECT_EQ(table->scoreGlyphs[0], nullptr);
    EXPECT_EQ(table->glyphWidths[12], 0);
}

TEST_F(TableTest, InitializeOnATvDeviceForgetsTheIcons) {
    auto table = loadedTable();
    gApplet.tvDevice = 1;
    const bool initialized = table->initialize();
    // Put back before the assertion, which leaves the test when it fails and would pass the
    // setting on to later tests.
    gApplet.tvDevice = 0;
    ASSERT_TRUE(initialized);
    EXPECT_EQ(table->gui.iconCam, nullptr);
    EXPECT_EQ(table->gui.iconPause, nullptr);
    // The node is still in the model and has to be hidden even though the table keeps no pointer
    // to it.
    EXPECT_FALSE(table->tableGuiModel.findSpaceByName(Qo::PureString("icon_cam"))->visible);
}

TEST_F(TableTest, AMissingRequiredNodeFailsInitializeNamingNodeAndFile) {
    // One required node is missing from each of two models. Both must be reported by the same
    // call, so initialize may not stop at the first.
    writeFiles(tableModelWriter(false), guiModelWriter(false));
    auto table = loadedTable();
    // Opened after loading, so it holds just the lines of initialize.
    LogLines lines(log_table);
    EXPECT_FALSE(table->initialize());
    ASSERT_EQ(lines.lines.size(), 2u);
    EXPECT_NE(lines.lines[0].find("camera"), std::string::npos);
    EXPECT_NE(lines.lines[0].find("table.qom"), std::string::npos);
    EXPECT_NE(lines.lines[1].find("rectangle_counter"), std::string::npos);
    EXPECT_NE(lines.lines[1].find("tablegui.qom"), std::string::npos);
    // A failed initialize must not leave static bodies behind, although the model has solid
    // shapes.
    EXPECT_EQ(table->ownedStaticBodies.getCount(), 0);
}

} // namespace

} // namespace table_test
