// The mini table's source built, installed into a temporary data folder and played by the
// program itself (the acceptance suite's rig): the installed-table scan lists it, the table
// loads through the engine's own loaders (its models and collision meshes, its pictures, its
// logic file), its flipper buttons swing the bats, and a ball launched by the plunger runs to
// the drain. Its models and collision meshes read back equal to the layout: node places to
// 1e-5 m, the corners of straight shapes to 1e-5 m, curved ones within the builder's chord
// error of 0.25 mm.

#include "acceptance/GameRig.h"

#include "Physics/Ball.h"
#include "Physics/Collidable.h"
#include "Physics/ElementBodies.h"
#include "Physics/GameBall.h"
#include "Qo/EffectMaterial.h"
#include "Qo/FileSystem.h"
#include "Qo/Model.h"
#include "Qo/MultiStreamStaticMesh.h"
#include "Qo/Renderable.h"
#include "Qo/Space.h"
#include "Qo/Transformable.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/Bumper.h"
#include "ZIvozo/MOK/Collider.h"
#include "ZIvozo/MOK/Diverter.h"
#include "ZIvozo/MOK/Flipper.h"
#include "ZIvozo/MOK/PointMagnet.h"
#include "ZIvozo/MOK/SlingShot.h"
#include "ZIvozo/MOK/Spinner.h"
#include "ZIvozo/MOK/VariTarget.h"
#include "glcore/support/SnippetLoader.h"
#include "support/FileSystemSupport.h"
#include "support/ModelFixture.h"
#include "support/TestSupport.h"
#include "table_builder/Build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr float placeTolerance = 1e-5f; // metres: written as floats
constexpr float chordTolerance = 0.00026f;

std::string str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("qo-tablebuilder-" + std::to_string(getpid()) + "-" + name);
}

// The element's logic object, of that class, with the body it made on its node.
template <class T> bool HasBody(GLTable& table, const char* key) {
    auto* o = dynamic_cast<T*>(gltest::FindKey(table, key));
    return o && o->GetBody();
}

Physics::Ball* Sim(GLTable& table, int index) {
    BallService* ball = table.GetBall(index);
    return ball ? ball->GetPhysicsBall() : nullptr;
}

TEST(MiniTable, BuildsInstallsLoadsAndPlaysALaunchedBallToTheDrain) {
    const fs::path home = scratch("play");
    fs::remove_all(home);
    fs::create_directories(home / "data");
    ASSERT_EQ(tablebuilder::buildTable(QO_MINI_TABLE, (home / "data").string()),
              tablebuilder::BuildResult::Built);
    for (const char* package : {"gui.qop", "txt.qop"})
        fs::copy_file(fs::path(qotest::DemoTable::guiPackagesFolder()) / package, home / "data" / package);

    acceptance::GameRig rig(home, false);
    rig.tableName = "mini";
    ASSERT_TRUE(rig.start()) << "the installed mini table does not load";
    GLTable& table = *rig.table();
    rig.step();
    // Every moving or kicking element's object found its node and made its body there.
    EXPECT_TRUE(HasBody<GLArm>(table, "flipper_left"));
    EXPECT_TRUE(HasBody<GLArm>(table, "flipper_right"));
    EXPECT_TRUE(HasBody<GLBumper>(table, "bumper_1"));
    EXPECT_TRUE(HasBody<GLCollider>(table, "target_1"));
    EXPECT_TRUE(HasBody<GLVariTarget>(table, "vari_1"));
    EXPECT_TRUE(HasBody<GLSpinner>(table, "spinner_1"));
    EXPECT_TRUE(HasBody<GLPointMagnet>(table, "magnet_1"));
    {
        auto* gate = dynamic_cast<GLDiverter*>(gltest::FindKey(table, "gate_1"));
        EXPECT_TRUE(gate && gate->body);
        auto* sling = dynamic_cast<SlingShot*>(gltest::FindKey(table, "sling_left"));
        ASSERT_TRUE(sling && sling->GetHalf(0) && sling->GetHalf(1));
        // A half kicks along its z axis by its distance along its x axis: each stands at its
        // end of the face (from [-0.14 0.33] to [-0.2 0.2]), x towards the middle, z out of the
        // face, its kick clip holding it there.
        const float dx = -0.06f / std::hypot(0.06f, 0.13f), dz = -0.13f / std::hypot(0.06f, 0.13f);
        const struct { float x, z, along; } halves[] = {{-0.14f, 0.33f, 1}, {-0.2f, 0.2f, -1}};
        for (int h = 0; h < 2; ++h) {
            const Physics::HalfSlingShot& half = *sling->GetHalf(h);
            const Qo::Vector3_float x = half.column(0), z = half.column(2);
            const Qo::Point3_float at = half.translation();
            EXPECT_NEAR(at.x, halves[h].x, 1e-5f) << "half " << h + 1;
            EXPECT_NEAR(at.y, 0, 1e-5f) << "half " << h + 1;
            EXPECT_NEAR(at.z, halves[h].z, 1e-5f) << "half " << h + 1;
            EXPECT_NEAR(x.x, halves[h].along * dx, 1e-5f) << "half " << h + 1;
            EXPECT_NEAR(x.z, halves[h].along * dz, 1e-5f) << "half " << h + 1;
            EXPECT_NEAR(z.x, -dz, 1e-5f) << "half " << h + 1;
            EXPECT_NEAR(z.z, dx, 1e-5f) << "half " << h + 1;
        }
    }
    auto* manager = gltest::Find<BallManager>(table, "balls");
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->Run);
    EXPECT_EQ(manager->Players, 1);
    EXPECT_EQ(manager->BallsLeft, 3);

    // The ball to play waits still on the plunger's node; the others beside the playfield.
    for (int i = 0; i < 30; ++i)
        rig.step();
    Physics::Ball* ball = Sim(table, 0);
    ASSERT_NE(ball, nullptr);
    EXPECT_NEAR(ball->position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ball->position.z, 0.25f, 1e-4f);
    EXPECT_NEAR(Sim(table, 1)->position.x, 0.29f, 1e-4f);

    // The flipper buttons swing the bats through their stroke (55 degrees) and back.
    auto* left = gltest::Find<GLArm>(table, "flipper_left");
    ASSERT_TRUE(left && left->GetBody());
    rig.keys.press(KeyPad::LeftFlipper, true);
    for (int i = 0; i < 10; ++i)
        rig.step();
    EXPECT_NEAR(left->GetBody()->angle, 55 * 3.14159265f / 180, 1e-4f);
    rig.keys.press(KeyPad::LeftFlipper, false);
    for (int i = 0; i < 20; ++i)
        rig.step();
    EXPECT_EQ(left->GetBody()->angle, 0.0f);

    rig.keys.press(KeyPad::Plunger, true);
    for (int i = 0; i < 20; ++i)
        rig.step();
    rig.keys.press(KeyPad::Plunger, false);
    float highest = ball->position.z;
    for (int i = 0; i < 60; ++i) {
        rig.step();
        highest = std::min(highest, ball->position.z);
    }
    EXPECT_LT(highest, -0.1f) << "the launched ball runs up the table";
    // Down again and out through the drain: the game moves on to its second ball.
    int frames = 0;
    while (manager->BallsLeft == 3 && frames < 60 * 60) {
        rig.step();
        ++frames;
    }
    EXPECT_EQ(manager->BallsLeft, 2) << "no drain after " << frames << " frames; the ball at "
                                     << ball->position.x << ", " << ball->position.y << ", "
                                     << ball->position.z;
    rig.stop();
    fs::remove_all(home);
}

// Reads each node's collision block the way the table does.
class BlockReader : public Qo::tModelAppLoader<Qo::Fp::Tc> {
public:
    std::map<std::string, std::unique_ptr<Physics::Mesh>> meshes;

    void load(Qo::Fp::Space& node, int length, Qo::InputStream& stream) override {
        if (length == 0 || node.getTypeInfo().typeId != 0x1002)
            return;
        auto mesh = std::make_unique<Physics::Mesh>();
        EXPECT_TRUE(mesh->load(stream)) << str(node.name);
        meshes[str(node.name)] = std::move(mesh);
    }
};

class MiniModels : public qotest::ModelFixture {
protected:
    qotest::TempDir dir;
    Qo::FileSystem_General fs;
    qotest::PackageManagerScope packages;
    qotest::GlobalFileSystemScope global{fs};
    Qo::Fp::Model model;
    BlockReader blocks;

    void SetUp() override {
        ModelFixture::SetUp();
        fs.setNMaxOpenedFiles(16);
        fs.setRootPath(Qo::PureString((dir.path() + "/").c_str()));
        ASSERT_EQ(tablebuilder::buildTable(QO_MINI_TABLE, dir.path()), tablebuilder::BuildResult::Built);
        Qo::InputStream* stream = fs.eopen(Qo::PureString("mini.qop|table.qom"));
        ASSERT_NE(stream, nullptr);
        const qotest::Bytes bytes = qotest::readAll(*stream);
        fs.close(*stream);
        Qo::MemoryInputStream in(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(model.loadWithHeader(Qo::PureString("table.qom"), in, &blocks, nullptr));
    }

    Qo::Fp::Transformable* node(const std::string& name) {
        Qo::Fp::Space* s = model.findSpaceByName(Qo::PureString(name.c_str()));
        EXPECT_NE(s, nullptr) << name;
        return s ? static_cast<Qo::Fp::Transformable*>(s) : nullptr;
    }
    // The node's world position: its place through its parents' matrices (rows: the axes,
    // then the position).
    std::array<float, 3> at(const std::string& name) { return toWorld(name, {0, 0, 0}); }
    // A point of the node's space in the world.
    std::array<float, 3> toWorld(const std::string& name, std::array<float, 3> p) {
        Qo::Fp::Space* s = node(name);
        if (!s)
            return {1e9f, 1e9f, 1e9f};
        for (; s && s->localMatrix; s = s->parent) {
            const float* m = s->localMatrix->m;
            p = {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12],
                 p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
                 p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
        }
        return p;
    }
    const Physics::Mesh& mesh(const std::string& name) {
        static const Physics::Mesh none;
        const auto found = blocks.meshes.find(name);
        EXPECT_NE(found, blocks.meshes.end()) << name << " has no collision mesh";
        return found == blocks.meshes.end() ? none : *found->second;
    }
    // Every corner of the node's triangles (in the node's space).
    static std::vector<std::array<float, 3>> corners(const Physics::Mesh& m) {
        std::vector<std::array<float, 3>> out;
        for (int i = 0; i < m.triangleCount; ++i) {
            const Physics::Mesh::Triangle& t = m.triangles[i];
            const Qo::Point3_float& p = t.corner;
            out.push_back({p.x, p.y, p.z});
            out.push_back({p.x + t.e1.x, p.y + t.e1.y, p.z + t.e1.z});
            out.push_back({p.x + t.e2.x, p.y + t.e2.y, p.z + t.e2.z});
        }
        return out;
    }
};

// Every picture (the playfield's, a plastic's, a lamp insert's) is sampled once a pixel: the
// software rasteriser's anisotropic filter, the pictures' own default, costs several times that.
TEST_F(MiniModels, EveryPictureIsSampledWithoutAnisotropy) {
    for (const char* name : {"playfield", "plastic_top_art", "lamp_lamp_extra"}) {
        const auto* material =
            dynamic_cast<const Qo::EffectMaterial*>(model.findMaterialByName(Qo::PureString(name)));
        ASSERT_NE(material, nullptr) << name;
        int anisotropy = 0;
        for (const Qo::EffectMaterial::Sampler& sampler : material->samplers)
            if (sampler.name == Qo::PureString("textureSampler"))
                for (const Qo::EffectMaterial::StatePair& state : sampler.states)
                    if (state.id == 9) // MaxAnisotropy
                        anisotropy = int(state.value);
        EXPECT_EQ(anisotropy, 1) << name;
    }
}

TEST_F(MiniModels, NodesStandWhereTheLayoutPutsThem) {
    const struct {
        const char* name;
        float x, y, z;
    } places[] = {
        {"flipper_left", -0.09f, 0, 0.40f},
        {"flipper_right", 0.09f, 0, 0.40f},
        {"bumper_1", -0.08f, 0, -0.2f},
        {"post_top", 0, 0, -0.42f},
        {"target_1", -0.2f, 0, -0.3f},
        {"spinner_1", 0.2f, 0.04f, -0.1f},
        {"plunger", 0, 0.0135f, 0.25f},
        {"scoop", 0.17f, 0, -0.3f},
        {"scoop_eject", 0.17f, 0.0135f, -0.3f},
        {"magnet_1", 0, -0.01f, 0.05f},
        {"drain", 0, 0, 0.485f},
        {"lamp_extra", 0, 0, 0.33f},
        {"park_1", 0.29f, 0.0135f, -0.41f},
        {"camera", 0, 0.95f, 0.95f},
        {"playfieldTopLeft", -0.25f, 0, -0.5f},
        {"playfieldBottomRight", 0.25f, 0, 0.5f},
    };
    for (const auto& p : places) {
        const std::array<float, 3> a = at(p.name);
        EXPECT_NEAR(a[0], p.x, placeTolerance) << p.name;
        EXPECT_NEAR(a[1], p.y, placeTolerance) << p.name;
        EXPECT_NEAR(a[2], p.z, placeTolerance) << p.name;
    }
    // Lamps are the plate's children, so that the table lights their first surface.
    EXPECT_EQ(str(node("lamp_bumper")->parent->name), "playfield");
}

// The walls nothing moves are drawn by one node in the world's space; their own nodes keep their
// collision and draw nothing: every top corner of the outer wall is a corner of a merged triangle.
TEST_F(MiniModels, StillWallsAreDrawnFromTheMergedMesh) {
    auto* merged = node("static_meshes");
    ASSERT_NE(merged, nullptr);
    const auto* drawn = dynamic_cast<const Qo::MultiStreamStaticMesh*>(merged->renderable.get());
    ASSERT_NE(drawn, nullptr);
    ASSERT_GT(drawn->nSurfaces(), 0);
    std::vector<std::array<float, 3>> points;
    for (int s = 0; s < drawn->nSurfaces(); ++s) {
        const Qo::MultiStreamSurfaceData& g = *drawn->surfaces[s]->geometry;
        for (int i = 0; i < g.indexCount; ++i) {
            std::array<float, 3> p;
            std::memcpy(p.data(),
                        g.streams[0].data.getItems() + size_t(g.index(i)) * size_t(g.streams[0].stride),
                        sizeof p);
            points.push_back(p);
        }
    }
    const Qo::Fp::Renderable* own = node("outer")->renderable.get();
    EXPECT_TRUE(!own || own->nSurfaces() == 0);
    int tops = 0;
    for (const auto& c : corners(mesh("outer"))) {
        if (std::fabs(c[1] - 0.05f) > placeTolerance)
            continue;
        ++tops;
        const std::array<float, 3> w = toWorld("outer", c);
        const bool found = std::any_of(points.begin(), points.end(), [&](const std::array<float, 3>& p) {
            return std::fabs(p[0] - w[0]) < placeTolerance && std::fabs(p[1] - w[1]) < placeTolerance &&
                   std::fabs(p[2] - w[2]) < placeTolerance;
        });
        EXPECT_TRUE(found) << w[0] << " " << w[1] << " " << w[2];
    }
    EXPECT_GT(tops, 0);
}

// The ball's shadow, placed by the ball as the game places it: it lies flat on the playfield
// just above its level, faces up (a face turned away is culled), stays under the ball as the
// ball moves, and draws after the opaque surfaces, blended over them without writing depth;
// its restoring pass turns both states back.
TEST_F(MiniModels, TheBallsShadowLiesUnderTheBallFacingUpAndBlendsOverThePlayfield) {
    Qo::InputStream* stream = fs.eopen(Qo::PureString("mini.qop|ball.qom"));
    ASSERT_NE(stream, nullptr);
    const qotest::Bytes bytes = qotest::readAll(*stream);
    fs.close(*stream);
    Qo::MemoryInputStream in(bytes.data(), int(bytes.size()));
    Qo::Fp::Model ballModel;
    ASSERT_TRUE(ballModel.loadWithHeader(Qo::PureString("ball.qom"), in, nullptr, nullptr));
    ::Ball ball;
    ASSERT_TRUE(ball.setModel(ballModel));
    ASSERT_NE(ball.shadowNode, nullptr);
    const auto* drawn = dynamic_cast<const Qo::MultiStreamStaticMesh*>(ball.shadowNode->renderable.get());
    ASSERT_NE(drawn, nullptr);
    ASSERT_GT(drawn->nSurfaces(), 0);

    for (const std::array<float, 2>& at : {std::array<float, 2>{0, 0}, {0.1f, -0.3f}, {-0.2f, 0.4f}}) {
        SCOPED_TRACE(at[0]);
        ball.position = Qo::Point3_float(at[0], ball.radius, at[1]);
        ball.actualize();
        ASSERT_TRUE(ball.shadowNode->visible);
        const float* m = ball.shadowNode->localMatrix->m;
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (int s = 0; s < drawn->nSurfaces(); ++s) {
            const Qo::MultiStreamSurfaceData& g = *drawn->surfaces[s]->geometry;
            for (int i = 0; i + 2 < g.indexCount; i += 3) {
                std::array<std::array<float, 3>, 3> w;
                for (int k = 0; k < 3; ++k) {
                    float p[3];
                    std::memcpy(p,
                                g.streams[0].data.getItems() +
                                    size_t(g.index(i + k)) * size_t(g.streams[0].stride),
                                sizeof p);
                    w[size_t(k)] = {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12],
                                    p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
                                    p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
                    EXPECT_GT(w[size_t(k)][1], 0.0005f) << "above the playfield";
                    EXPECT_LT(w[size_t(k)][1], 0.005f) << "on the playfield";
                    lo[0] = std::min(lo[0], w[size_t(k)][0]), hi[0] = std::max(hi[0], w[size_t(k)][0]);
                    lo[1] = std::min(lo[1], w[size_t(k)][2]), hi[1] = std::max(hi[1], w[size_t(k)][2]);
                }
                const float ux = w[1][0] - w[0][0], uz = w[1][2] - w[0][2];
                const float vx = w[2][0] - w[0][0], vz = w[2][2] - w[0][2];
                EXPECT_GT(uz * vx - ux * vz, 0) << "faces up";
            }
        }
        for (int a = 0; a < 2; ++a) {
            EXPECT_LT(lo[a], at[size_t(a)] - ball.radius * 0.5f);
            EXPECT_GT(hi[a], at[size_t(a)] + ball.radius * 0.5f);
            EXPECT_LT(hi[a] - lo[a], 4 * ball.radius) << "a shadow of the ball's size";
        }
    }

    const auto* shadow =
        dynamic_cast<const Qo::EffectMaterial*>(ballModel.findMaterialByName(Qo::PureString("ball_shadow")));
    const auto* steel =
        dynamic_cast<const Qo::EffectMaterial*>(ballModel.findMaterialByName(Qo::PureString("ball")));
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(steel, nullptr);
    EXPECT_GT(shadow->sceneRenderPriority(), steel->sceneRenderPriority());
    ASSERT_EQ(shadow->techniques.getCount(), 1);
    const Qo::EffectMaterial::Technique& t = shadow->techniques[0];
    ASSERT_EQ(t.passes.getCount(), 2);
    EXPECT_TRUE(t.flags & Qo::EffectMaterial::Technique::Flag_RestorePass);
    auto state = [](const Qo::EffectMaterial::Pass& pass, uint32_t id) -> int64_t {
        for (const Qo::EffectMaterial::StatePair& s : pass.compiledStates)
            if (s.id == id)
                return s.value;
        return -1;
    };
    using E = Qo::EffectMaterial;
    EXPECT_EQ(state(t.passes[0], E::PassState_Blend), 1);
    EXPECT_EQ(state(t.passes[0], E::PassState_DepthWrite), 0);
    EXPECT_EQ(state(t.passes[0], E::PassState_BlendFunc), 0x0302 << 16 | 0x0303); // over by its alpha
    EXPECT_EQ(state(t.passes[1], E::PassState_Blend), 0);
    EXPECT_EQ(state(t.passes[1], E::PassState_DepthWrite), 1);
}

TEST_F(MiniModels, CollisionMeshesReadBackEqualToTheLayout) {
    // The outer wall: its corners on the offset lines of the polyline, 5 cm high.
    {
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (const auto& c : corners(mesh("outer")))
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], c[size_t(a)]);
                hi[a] = std::max(hi[a], c[size_t(a)]);
            }
        EXPECT_NEAR(lo[0], -0.25f, placeTolerance);
        EXPECT_NEAR(hi[0], 0.25f, placeTolerance);
        EXPECT_NEAR(lo[1], 0.0f, placeTolerance);
        EXPECT_NEAR(hi[1], 0.05f, placeTolerance);
        EXPECT_NEAR(lo[2], -0.5f, placeTolerance);
        EXPECT_NEAR(hi[2], 0.47f, placeTolerance);
    }
    // The bumper: a body of radius 2.5 cm about its node, 3 cm high.
    for (const auto& c : corners(mesh("bumper_1"))) {
        const float r = std::hypot(c[0], c[2]);
        if (r > placeTolerance) {
            EXPECT_NEAR(r, 0.025f, chordTolerance);
        }
        EXPECT_TRUE(std::fabs(c[1]) < placeTolerance || std::fabs(c[1] - 0.03f) < placeTolerance) << c[1];
    }
    // The left flipper: 6.5 cm long with a tip radius of 6 mm, so its corners reach 7.1 cm
    // from the pivot, no more, and it is 3 cm high. Its node is turned so that its z axis
    // points up: the playfield's plane is the node's x and y.
    {
        float reach = 0, top = 0;
        for (const auto& c : corners(mesh("flipper_left"))) {
            reach = std::max(reach, std::hypot(c[0], c[1]));
            top = std::max(top, c[2]);
        }
        EXPECT_NEAR(reach, 0.071f, chordTolerance);
        EXPECT_NEAR(top, 0.03f, placeTolerance);
    }
    // The plate: the playfield's rectangle less the scoop's hole, every triangle facing up.
    {
        const Physics::Mesh& plate = mesh("playfield");
        double area = 0;
        for (int i = 0; i < plate.triangleCount; ++i) {
            const Physics::Mesh::Triangle& t = plate.triangles[i];
            EXPECT_GT(t.normal.y, 0.999f);
            const Qo::Vector3_float& a = t.e1;
            const Qo::Vector3_float& b = t.e2;
            area += 0.5 * std::fabs(double(a.z) * b.x - double(a.x) * b.z);
            const float cx = t.corner.x + (a.x + b.x) / 3, cz = t.corner.z + (a.z + b.z) / 3;
            EXPECT_GT(std::hypot(cx - 0.17f, cz + 0.3f), 0.018f - chordTolerance) << "a triangle in the hole";
        }
        const double hole = 3.14159265 * 0.018 * 0.018;
        EXPECT_NEAR(area, 0.5 * 1.0 - hole, 0.018 * 2 * 3.14159265 * chordTolerance);
    }
    // Material numbers: the plate wood (11), the bumper plastic (2), a sling's kicking half
    // rubber (3), a flipper the flippers' slot (4), the drain a sensor (1).
    const std::pair<const char*, int> materials[] = {{"playfield", 11},   {"bumper_1", 2},
                                                     {"sling_left_a", 3}, {"flipper_right", 4},
                                                     {"drain", 1},        {"guide_left", 6}};
    for (const auto& [name, material] : materials) {
        const Physics::Mesh& m = mesh(name);
        ASSERT_GT(m.triangleCount, 0) << name;
        EXPECT_EQ(m.triangles[0].material, material) << name;
    }
}

// The distance from a point to a triangle (of a collision mesh, in the world).
float distanceToTriangle(const std::array<float, 3>& p, const std::array<std::array<float, 3>, 3>& t) {
    auto sub = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
        return std::array<float, 3>{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    };
    auto dot = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    // The closest point as a + s (b - a) + u (c - a), searched on a fine grid of the triangle:
    // exact enough for a test, and plainly right.
    float best = 1e9f;
    const std::array<float, 3> e1 = sub(t[1], t[0]), e2 = sub(t[2], t[0]);
    constexpr int steps = 64;
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; i + j <= steps; ++j) {
            const float a = float(i) / steps, b = float(j) / steps;
            const std::array<float, 3> q = {t[0][0] + a * e1[0] + b * e2[0], t[0][1] + a * e1[1] + b * e2[1],
                                            t[0][2] + a * e1[2] + b * e2[2]};
            const std::array<float, 3> d = sub(p, q);
            best = std::min(best, std::sqrt(dot(d, d)));
        }
    return best;
}

TEST_F(MiniModels, EveryKindsCollisionMeshFillsTheBoxItsLayoutGives) {
    // Per element kind, the box (in the world, x y z) its collision mesh fills, from the
    // mini table's table.cfg; curved outlines to the builder's chord error.
    const struct {
        const char* kind;
        const char* name;
        std::array<float, 3> lo, hi;
    } cases[] = {
        // From [-0.24 0.30] to [-0.115 0.385], 6 mm thick across its line, 3 cm high.
        {"wall with a round profile",
         "guide_left",
         {-0.241687f, 0, 0.297519f},
         {-0.113313f, 0.03f, 0.387481f}},
        // A 2 mm tube at 3 cm from z 0.1 to 0.25.
        {"rail", "rail_1", {0.228f, 0.028f, 0.1f}, {0.232f, 0.032f, 0.25f}},
        // A 5 mm band around two posts of 5 mm, from 6 mm up, 12 mm high.
        {"rubber ring", "ring_top", {0.07f, 0.006f, -0.43f}, {0.13f, 0.018f, -0.37f}},
        {"rubber ring's post", "ring_top_post1", {0.075f, 0, -0.425f}, {0.085f, 0.035f, -0.415f}},
        {"post", "post_top", {-0.006f, 0, -0.426f}, {0.006f, 0.035f, -0.414f}},
        // 3 cm wide, 8 mm deep, turned by 80 degrees: half a box of 6.54 by 15.47 mm.
        {"target", "target_1", {-0.2065439f, 0, -0.3154668f}, {-0.1934561f, 0.03f, -0.2845332f}},
        {"varitarget", "vari_1", {-0.2065439f, 0, -0.1654668f}, {-0.1934561f, 0.03f, -0.1345332f}},
        // A 2 mm vane 3.5 cm wide hanging 3 cm from its hinge at 4 cm.
        {"spinner", "spinner_1", {0.1825f, 0.01f, -0.101f}, {0.2175f, 0.04f, -0.099f}},
        {"diverter", "gate_1", {0.1825f, 0.01f, 0.049f}, {0.2175f, 0.04f, 0.051f}},
        {"slingshot's body", "sling_left_body", {-0.2f, 0, 0.2f}, {-0.14f, 0.03f, 0.33f}},
        // The cup: a ball's height, 16 mm about its place.
        {"kicker", "scoop", {0.154f, 0, -0.316f}, {0.186f, 0.027f, -0.284f}},
        {"sensor", "drain", {-0.24f, 0, 0.475f}, {0.24f, 0.027f, 0.495f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::array<float, 3> lo = {1e9f, 1e9f, 1e9f}, hi = {-1e9f, -1e9f, -1e9f};
        for (const auto& corner : corners(mesh(c.name))) {
            const std::array<float, 3> w = toWorld(c.name, corner);
            for (size_t a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], w[a]);
                hi[a] = std::max(hi[a], w[a]);
            }
        }
        for (size_t a = 0; a < 3; ++a) {
            EXPECT_NEAR(lo[a], c.lo[a], chordTolerance) << c.name << " axis " << a;
            EXPECT_NEAR(hi[a], c.hi[a], chordTolerance) << c.name << " axis " << a;
        }
    }
}

TEST_F(MiniModels, RampsAndWireFormsRunThroughTheirPoints) {
    // A ramp's floor passes through every point of its path; a wire form's two lower wires
    // (2 mm, 8 mm to either side, lifted by their radius) pass 6.25 mm from them, their six
    // sides up to 0.27 mm further.
    const struct {
        const char* name;
        std::vector<std::array<float, 3>> points;
        float distance, slack;
    } cases[] = {
        {"ramp_1", {{-0.15f, 0, 0}, {-0.15f, 0.03f, -0.2f}, {-0.12f, 0.06f, -0.35f}}, 0, chordTolerance},
        {"wire_1",
         {{0.1f, 0.06f, -0.3f}, {0.05f, 0.06f, -0.2f}, {0.05f, 0.05f, -0.05f}},
         std::hypot(0.008f, 0.002f) - 0.002f,
         0.002f * (1 - std::cos(3.14159265f / 6)) + placeTolerance},
    };
    for (const auto& c : cases) {
        const Physics::Mesh& m = mesh(c.name);
        for (const auto& p : c.points) {
            float nearest = 1e9f;
            for (int i = 0; i < m.triangleCount; ++i) {
                const Physics::Mesh::Triangle& t = m.triangles[i];
                const std::array<float, 3> a = {t.corner.x, t.corner.y, t.corner.z};
                const std::array<float, 3> b = {a[0] + t.e1.x, a[1] + t.e1.y, a[2] + t.e1.z};
                const std::array<float, 3> d = {a[0] + t.e2.x, a[1] + t.e2.y, a[2] + t.e2.z};
                nearest = std::min(nearest, distanceToTriangle(p, {toWorld(c.name, a), toWorld(c.name, b),
                                                                   toWorld(c.name, d)}));
            }
            EXPECT_GE(nearest, c.distance - placeTolerance) << c.name << " at " << p[0] << " " << p[2];
            EXPECT_LE(nearest, c.distance + c.slack) << c.name << " at " << p[0] << " " << p[2];
        }
    }
}

TEST_F(MiniModels, ARampsFloorLeansByItsBanking) {
    // ramp_1 is banked by 0, 0 and 10 degrees at its points: its floor at the first point is
    // level across the ramp, at the last it leans by 10 degrees (within 1.5).
    const std::array<float, 3> points[] = {{-0.15f, 0, 0}, {-0.15f, 0.03f, -0.2f}, {-0.12f, 0.06f, -0.35f}};
    const struct {
        size_t point, from;
        float degrees;
    } cases[] = {{0, 1, 0}, {2, 1, 10}};
    const Physics::Mesh& m = mesh("ramp_1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        const std::array<float, 3>& p = points[c.point];
        // Across the ramp: level and square to the path's chord there.
        const float dx = p[0] - points[c.from][0], dz = p[2] - points[c.from][2], l = std::hypot(dx, dz);
        const std::array<float, 3> across = {-dz / l, 0, dx / l};
        int floors = 0;
        for (int i = 0; i < m.triangleCount; ++i) {
            const Physics::Mesh::Triangle& t = m.triangles[i];
            const std::array<float, 3> a = {t.corner.x, t.corner.y, t.corner.z};
            const std::array<std::array<float, 3>, 3> w = {
                toWorld("ramp_1", a), toWorld("ramp_1", {a[0] + t.e1.x, a[1] + t.e1.y, a[2] + t.e1.z}),
                toWorld("ramp_1", {a[0] + t.e2.x, a[1] + t.e2.y, a[2] + t.e2.z})};
            const std::array<float, 3> u = {w[1][0] - w[0][0], w[1][1] - w[0][1], w[1][2] - w[0][2]};
            const std::array<float, 3> v = {w[2][0] - w[0][0], w[2][1] - w[0][1], w[2][2] - w[0][2]};
            std::array<float, 3> n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                      u[0] * v[1] - u[1] * v[0]};
            const float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (nl <= 0 || distanceToTriangle(p, w) > 1e-4f)
                continue;
            n = {n[0] / nl, n[1] / nl, n[2] / nl};
            if (std::fabs(n[1]) < 0.5f)
                continue; // a side wall's end
            ++floors;
            const float lean = std::asin(std::fabs(n[0] * across[0] + n[2] * across[2])) * 180 / 3.14159265f;
            EXPECT_NEAR(lean, c.degrees, 1.5f);
        }
        EXPECT_GT(floors, 0);
    }
}

} // namespace
