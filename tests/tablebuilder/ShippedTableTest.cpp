// The tables the game ships (data/tables/<name>/) built from their sources, installed and
// played by the program itself: a source the builder refuses, a logic object that finds no
// node, or a game that does not start fails here. Gullwick Light's own pieces: every moving
// element made its body, the ball waits on the plunger with the shot arrows lit and runs up the
// table when launched, the lantern (a toy of the builder's "toy" kind) sweeps round through its
// controller and comes back to rest, the playfield has a full-size machine's measures and slope,
// the collection lists the table before the demo, and the player's camera frames it.

#include "acceptance/GameRig.h"

#include "App/TableInfoHolder.h"
#include "Physics/Ball.h"
#include "Qo/Space.h"
#include "Qo/Transformable.h"
#include "Table/PlayTable.h"
#include "Table/TableFrameMath.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/Bumper.h"
#include "ZIvozo/MOK/Collider.h"
#include "ZIvozo/MOK/Diverter.h"
#include "ZIvozo/MOK/Flipper.h"
#include "ZIvozo/MOK/Lights/LightControllers.h"
#include "ZIvozo/MOK/MechanicsController.h"
#include "ZIvozo/MOK/PointMagnet.h"
#include "ZIvozo/MOK/SlingShot.h"
#include "ZIvozo/MOK/Spinner.h"
#include "ZIvozo/MOK/VariTarget.h"
#include "glcore/support/SnippetLoader.h"
#include "table_builder/Build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <unistd.h>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace shipped_table_test {

namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("qo-shipped-" + std::to_string(getpid()) + "-" + name);
}

template <class T> bool HasBody(GLTable& table, const char* key) {
    auto* o = dynamic_cast<T*>(gltest::FindKey(table, key));
    return o && o->GetBody();
}

// The table's package built into a fresh data folder with the program's GUI beside it.
fs::path install(const std::string& name) {
    const fs::path home = scratch(name);
    fs::remove_all(home);
    fs::create_directories(home / "data");
    const fs::path source = fs::path(QO_SHIPPED_TABLES) / name;
    EXPECT_EQ(tablebuilder::buildTable(source.string(), (home / "data").string()),
              tablebuilder::BuildResult::Built);
    for (const char* package : {"gui.qop", "txt.qop"})
        fs::copy_file(fs::path(qotest::DemoTable::guiPackagesFolder()) / package, home / "data" / package);
    return home;
}

// The node's turn about the vertical, in degrees, from its local matrix's x axis.
float yawOf(GLTable& table, const char* node) {
    Qo::Fp::Transformable* t = table.GetTransformableByName(Qo::PureString(node));
    if (!t || !t->localMatrix)
        return NAN;
    const float* m = t->localMatrix->m;
    return std::atan2(-m[2], m[0]) * 180 / 3.14159265f;
}

// Gullwick Light built into a fresh folder for the program to play; the folder goes afterwards.
class Gullwick : public testing::Test {
protected:
    const fs::path home = install("gullwick");
    acceptance::GameRig rig{home, false};

    void SetUp() override { rig.tableName = "gullwick"; }
    // The node's place in the world.
    Qo::Point3_float world(const char* name) {
        Qo::Fp::Transformable* t = rig.table()->GetTransformableByName(Qo::PureString(name));
        EXPECT_NE(t, nullptr) << name;
        return t ? t->currentWorldMatrix().getTranslation() : Qo::Point3_float();
    }
    void TearDown() override {
        rig.stop();
        fs::remove_all(home);
    }
};

TEST(ShippedTables, EveryTableBuildsFromItsSourceAndStartsAGame) {
    int tables = 0;
    for (const auto& entry : fs::directory_iterator(QO_SHIPPED_TABLES)) {
        if (!fs::is_regular_file(entry.path() / "table.cfg"))
            continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++tables;
        const fs::path home = install(name);
        acceptance::GameRig rig(home, false);
        rig.tableName = name;
        ASSERT_TRUE(rig.start()) << "the installed table does not load";
        for (int i = 0; i < 30; ++i)
            rig.step();
        auto* manager = gltest::Find<BallManager>(*rig.table(), "balls");
        ASSERT_NE(manager, nullptr);
        EXPECT_TRUE(manager->Run);
        rig.stop();
        fs::remove_all(home);
    }
    EXPECT_GT(tables, 0) << "no table source under " << QO_SHIPPED_TABLES;
}

TEST_F(Gullwick, ItsElementsStandOnTheirNodesAndALaunchedBallRunsUpTheTable) {
    ASSERT_TRUE(rig.start());
    GLTable& table = *rig.table();
    rig.step();
    for (const char* flipper : {"flipper_left", "flipper_right", "flipper_upper"})
        EXPECT_TRUE(HasBody<GLArm>(table, flipper)) << flipper;
    for (const char* bumper : {"bumper_1", "bumper_2", "bumper_3"})
        EXPECT_TRUE(HasBody<GLBumper>(table, bumper)) << bumper;
    for (const char* vari : {"vari_1", "vari_2", "vari_3"})
        EXPECT_TRUE(HasBody<GLVariTarget>(table, vari)) << vari;
    EXPECT_TRUE(HasBody<GLCollider>(table, "target_keeper"));
    EXPECT_TRUE(HasBody<GLSpinner>(table, "spinner_1"));
    EXPECT_TRUE(HasBody<GLPointMagnet>(table, "magnet_1"));
    auto* diverter = dynamic_cast<GLDiverter*>(gltest::FindKey(table, "ramp_diverter"));
    EXPECT_TRUE(diverter && diverter->body);
    for (const char* sling : {"sling_left", "sling_right"}) {
        auto* s = dynamic_cast<SlingShot*>(gltest::FindKey(table, sling));
        EXPECT_TRUE(s && s->GetHalf(0) && s->GetHalf(1)) << sling;
    }

    // The ball to play waits still on the plunger; the launch sends it up the shooter lane.
    for (int i = 0; i < 30; ++i)
        rig.step();
    BallService* service = table.GetBall(0);
    ASSERT_NE(service, nullptr);
    Physics::Ball* ball = service->GetPhysicsBall();
    ASSERT_NE(ball, nullptr);
    EXPECT_NEAR(ball->position.x, 0.229f, 1e-4f);
    EXPECT_NEAR(ball->position.z, 0.475f, 1e-4f);
    // The ready ball lights the shot arrows through their controllers; the spinner's waits.
    for (const char* lit : {"lit_ramp", "lit_orbit", "lit_scoop", "lit_skill", "lit_keeper"}) {
        auto* controller = gltest::Find<SingleLightController>(table, lit);
        ASSERT_NE(controller, nullptr) << lit;
        EXPECT_EQ(controller->GetState(), 1) << lit;
    }
    EXPECT_EQ(gltest::Find<SingleLightController>(table, "lit_spinner")->GetState(), 0);
    rig.keys.press(KeyPad::Plunger, true);
    for (int i = 0; i < 20; ++i)
        rig.step();
    rig.keys.press(KeyPad::Plunger, false);
    float highest = ball->position.z;
    for (int i = 0; i < 60; ++i) {
        rig.step();
        highest = std::min(highest, ball->position.z);
    }
    EXPECT_LT(highest, -0.2f) << "the launched ball runs up the table";
}

TEST_F(Gullwick, TheLanternSweepsRoundThroughItsControllerAndComesBackToRest) {
    ASSERT_TRUE(rig.start());
    GLTable& table = *rig.table();
    for (int i = 0; i < 10; ++i)
        rig.step();
    auto* control = gltest::Find<MechanicsController>(table, "lantern_control");
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->IsWorking()) << "the game mode owning the controller is not on";
    const float rest = yawOf(table, "lantern");
    ASSERT_FALSE(std::isnan(rest));
    control->OnenterState(1);
    // The sweep takes 1.6 s: a quarter of the way in, the beam has turned well away.
    float widest = 0;
    for (int i = 0; i < 40; ++i) {
        rig.step();
        widest = std::max(widest, std::fabs(std::remainder(yawOf(table, "lantern") - rest, 360.0f)));
    }
    EXPECT_GT(widest, 45.0f) << "the lantern does not turn";
    for (int i = 0; i < 120; ++i)
        rig.step();
    EXPECT_NEAR(std::remainder(yawOf(table, "lantern") - rest, 360.0f), 0.0f, 1.0f);
}

// A full-size playfield: 0.51 x 1.07 m, its gravity pulling down a 6.5 degree slope.
TEST_F(Gullwick, ThePlayfieldIsFullSizeAndSlopesBySixAndAHalfDegrees) {
    ASSERT_TRUE(rig.start());
    GLTable& table = *rig.table();
    rig.step();
    const Qo::Point3_float topLeft = world("playfieldTopLeft"), bottomRight = world("playfieldBottomRight");
    EXPECT_NEAR(bottomRight.x - topLeft.x, 0.51f, 1e-4f);
    EXPECT_NEAR(bottomRight.z - topLeft.z, 1.07f, 1e-4f);
    ASSERT_NE(table.GetPlayTable(), nullptr);
    const Qo::Vector3_float g = table.GetPlayTable()->physicsScene.gravity;
    EXPECT_NEAR(std::atan2(g.z, -g.y) * 180 / 3.14159265f, 6.5f, 0.05f) << g.x << " " << g.y << " " << g.z;
    EXPECT_NEAR(g.x, 0, 1e-4f);
}

// Installed beside the demo, the bundled table comes first in the collection the main menu
// opens on (the installed tables go by their context ids); each has an all-time board of its own,
// where its scores go and which the leaderboards show.
TEST_F(Gullwick, TheCollectionListsItBeforeTheDemoEachWithABoardOfItsOwn) {
    const fs::path demoFolder = scratch("demo");
    fs::create_directories(demoFolder);
    qotest::DemoTable().writeTable(demoFolder.string());
    fs::copy_file(demoFolder / "demo.qop", home / "data" / "demo.qop");
    ASSERT_TRUE(rig.start());
    std::vector<std::string> names;
    std::map<std::string, int> boards;
    for (int i = 0; i < gTableInfoHolder.GetTableInfoCount(); ++i) {
        const Qo::PureString name = gTableInfoHolder.GetTableInfo(i)->GetShortName();
        names.emplace_back(name.getText(), size_t(name.getLength()));
        boards[names.back()] = gTableInfoHolder.GetTableInfo(i)->allTimeLeaderboardId;
    }
    // (A table an earlier test of this process installed may stay listed.)
    const auto gullwick = std::find(names.begin(), names.end(), "GULLWICK");
    const auto demo = std::find(names.begin(), names.end(), "DEMO");
    ASSERT_NE(gullwick, names.end());
    ASSERT_NE(demo, names.end());
    EXPECT_LT(gullwick, demo);
    EXPECT_EQ(boards["GULLWICK"], 100002);
    EXPECT_EQ(boards["DEMO"], qotest::demo::leaderboardId);
    fs::remove_all(demoFolder);
}

// The player's camera, as the game works it out, shows the whole playfield at 4:3 and at 16:9
// (the game keeps the camera's upright angle and widens the view), its far end below the band
// the dot-matrix display takes at the top left (its height and about a third of the frame's
// height across), and a ball at the far end at least 5 pixels across at 320 x 240.
TEST_F(Gullwick, ThePlayersCameraFramesThePlayfieldAtBothShapesWithTheFarBallFivePixelsAcross) {
    ASSERT_TRUE(rig.start());
    GLTable& table = *rig.table();
    for (int i = 0; i < 10; ++i)
        rig.step();
    PlayTable* play = table.GetPlayTable();
    ASSERT_NE(play, nullptr);
    ASSERT_NE(play->fixedCamera, nullptr);
    EXPECT_EQ(std::string(play->fixedCamera->name.getText(), size_t(play->fixedCamera->name.getLength())),
              "camera");
    // As the desktop program shows it (upright, the whole window the table's).
    const Qo::Matrix_float pose = play->fixedCamera->currentWorldMatrix();
    float lens = 0, nearPlane = 0, farPlane = 0;
    ASSERT_TRUE(Table::cameraLens(*play->fixedCamera, lens, nearPlane, farPlane));
    const float fov = TableMath::screenFov(lens, 0, false);
    const Qo::Point3_float topLeft = world("playfieldTopLeft"), bottomRight = world("playfieldBottomRight");
    // Camera space: the pose's rows are its axes, it looks along its -z.
    const Qo::Point3_float eye = pose.getTranslation();
    auto inCamera = [&](float x, float y, float z) {
        const Qo::Vector3_float d(x - eye.x, y - eye.y, z - eye.z);
        auto dot = [&](int row) {
            const Qo::Vector3_float a = pose.getRow3(row);
            return d.x * a.x + d.y * a.y + d.z * a.z;
        };
        return std::array<float, 3>{dot(0), dot(1), -dot(2)};
    };
    const float upright = std::tan(fov / 2);
    const float far = topLeft.z, near = bottomRight.z;
    for (const float aspect : {4.0f / 3, 16.0f / 9}) {
        SCOPED_TRACE(aspect);
        const float height = 240, width = height * aspect;
        for (const auto& corner : {std::array<float, 2>{topLeft.x, far},
                                   {bottomRight.x, far},
                                   {topLeft.x, near},
                                   {bottomRight.x, near}}) {
            const std::array<float, 3> c = inCamera(corner[0], 0, corner[1]);
            ASSERT_GT(c[2], nearPlane);
            // Pixels from the top left corner.
            const float px = (1 + c[0] / c[2] / (upright * aspect)) * width / 2;
            const float py = (1 - c[1] / c[2] / upright) * height / 2;
            EXPECT_GE(px, 0) << corner[0] << ", " << corner[1];
            EXPECT_LE(px, width) << corner[0] << ", " << corner[1];
            EXPECT_GE(py, 0) << corner[0] << ", " << corner[1];
            EXPECT_LE(py, height) << corner[0] << ", " << corner[1];
            if (corner[1] == far && px < height / 3) {
                EXPECT_GT(py, 0.1f * height) << "under the display: " << corner[0];
            }
        }
    }
    const float radius = 0.0135f;
    const std::array<float, 3> ball = inCamera((topLeft.x + bottomRight.x) / 2, radius, far + 2 * radius);
    EXPECT_GE(2 * radius / ball[2] / upright * 240 / 2, 5.0f) << "pixels across the far ball";
}

} // namespace

} // namespace shipped_table_test
