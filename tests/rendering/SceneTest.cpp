/*
 * Tests how a scene collects nodes, sorts their surfaces and draws them. The fixture's materials
 * write their callbacks to one log, so a test compares the order of passes as text and then looks
 * at the flag bytes, matrices and sort keys the scene keeps per slot. Further tests fill the
 * light, camera and render lists from models, and the last checks the decision whether a texture
 * is drawn magnified. Nodes are added before rendering, and the scene refers to them by plain
 * pointer, so a test that frees nodes also empties the render list.
 */
#include "Qo/Scene.h"
#include "Qo/Camera.h"
#include "Qo/Graphics.h"
#include "Qo/Light.h"
#include "Qo/Model.h"

#include "support/LogLines.h"
#include "support/MeshTestKinds.h"
#include "support/ModelFixture.h"
#include "support/gl/RecordedContext.h"
#include "writers/ModelWriter.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

namespace {

using namespace Qo::Fp;
using Qo::Point3_float;
using qotest::LoggingMaterial;
using qotest::TestMesh;
using Strings = std::vector<std::string>;

class SceneRender : public testing::Test {
protected:
    SceneRender() : graphics(rc.context) {
        // A field of view of pi / 2 with aspect 1, near 1 and far 100: at depth d the visible half
        // width is d, which the culling test relies on.
        camera.perspective.set(1.5707964f, 1, 1, 100);
        scene.camera = &camera;
    }

    // The returned reference stays valid when the vector grows, because the vector moves shared
    // pointers and not the materials.
    LoggingMaterial& material(const std::string& tag, uint32_t priority = 0) {
        auto* m = new LoggingMaterial(log, tag);
        m->scenePriority = priority;
        // as if in the repository: a -1 index, sign-extended, would fill the whole key
        m->repositoryIndex = int(materials.size());
        materials.emplace_back(m);
        return *m;
    }
    // A root node at (x, 0, z) drawing one surface per material, added to the scene.
    Transformable& node(float z, std::initializer_list<LoggingMaterial*> surfaceMaterials, float x = 0) {
        auto* n = new Transformable;
        nodes.emplace_back(n);
        // Target 0 is the node's placement; it takes a point here and a whole matrix in the
        // mirroring test.
        n->animatableSet(0, Point3_float(x, 0, z));
        auto* mesh = new TestMesh;
        mesh->surfaces.resize(int(surfaceMaterials.size()));
        int s = 0;
        for (LoggingMaterial* m : surfaceMaterials)
            mesh->surfaces[s++].setMaterial(*m);
        n->renderable = mesh;
        scene.addRenderable(*n);
        return *n;
    }
    // Clears the log first, so the returned copy holds one frame and nothing from setup or an
    // earlier render.
    Strings render(int mode = 0, int selector = 0) {
        log.clear();
        Qo::RenderFlags flags;
        flags.mode = mode;
        flags.passSelector = selector;
        scene.render(graphics, flags);
        return log;
    }
    // The setPass lines only.
    Strings draws(int mode = 0, int selector = 0) {
        // There is one such line per surface and pass. The number combines the slot's flag byte
        // shifted left by 16 with the pass number: flag byte 1 and pass 2 give 0x10002.
        Strings out;
        for (const std::string& line : render(mode, selector))
            if (line.find("setPass") != std::string::npos)
                out.push_back(line);
        return out;
    }

    qotest::RecordedContext rc;
    Qo::Graphics graphics;
    PerspectiveCamera camera;
    Scene scene;
    // Declared before the materials, which write to it, so that it is destroyed after them.
    Strings log;
    std::vector<Qo::SharedPointer<LoggingMaterial>> materials;
    std::vector<std::unique_ptr<Transformable>> nodes;
};

TEST_F(SceneRender, AFreedSlotIsReusedAndItsFrameDataRewritten) {
    LoggingMaterial& m = material("m");
    Transformable& a = node(-5, {&m});
    node(-6, {&m});
    render();
    // Removal leaves an empty slot instead of moving the others, so the remaining node keeps its
    // index and its frame data.
    scene.removeRenderable(a);
    EXPECT_EQ(scene.renderables[0], nullptr);
    Transformable& c = node(-7, {&m}, 2);
    ASSERT_EQ(scene.renderables.getCount(), 2);
    EXPECT_EQ(scene.renderables[0], &c);
    // A junk value shows that rendering writes the whole byte and does not merge into what the
    // previous owner left.
    scene.flagBytes[0] = 0xEE;
    render();
    EXPECT_EQ(scene.flagBytes[0], 1);
    // Elements 12 and 14 are the x and z translation of the slot's first matrix. The second starts
    // at 16 and includes the view; with the camera at the origin it holds the same translation.
    EXPECT_EQ(scene.matrices[12], 2);
    EXPECT_EQ(scene.matrices[14], -7);
    EXPECT_EQ(scene.matrices[16 + 14], -7) << "view is the identity";
}

TEST_F(SceneRender, HiddenNodesDrawNothingAndKeepLastFramesData) {
    LoggingMaterial& m = material("m");
    // Three ways of hiding: the child's own visibility, that of its parent, which the child
    // inherits, and the child's shown flag.
    for (int hiddenBy = 0; hiddenBy < 3; ++hiddenBy) {
        // Freeing the nodes leaves their addresses in the scene, so the render list is emptied
        // before anything renders again. The frame data is reset with it so each round starts
        // alike.
        nodes.clear();
        scene.renderables.resize(0);
        scene.flagBytes.resize(0);
        scene.matrices.resize(0);
        auto* parent = new Transformable;
        nodes.emplace_back(parent);
        Transformable& child = node(-5, {&m});
        parent->addChild(child);
        ASSERT_EQ(draws().size(), 1u);
        const float before = scene.matrices[14];

        // The node moves from -5 to -9 so that a matrix written despite the hiding would differ
        // from the remembered one.
        child.animatableSet(0, Point3_float(0, 0, -9));
        if (hiddenBy == 0)
            child.animatableSet(Transformable::visibilityTarget, 0.0f);
        else if (hiddenBy == 1)
            parent->animatableSet(Transformable::visibilityTarget, 0.0f);
        else
            child.shown = false;
        scene.flagBytes[0] = 0x77;
        EXPECT_TRUE(draws().empty()) << hiddenBy;
        EXPECT_EQ(scene.flagBytes[0], 0x77) << hiddenBy;
        EXPECT_EQ(scene.matrices[14], before) << hiddenBy;
    }
}

TEST_F(SceneRender, ModeOneDrawsOnlyRenderFlagBitZeroAndModeTwoDrawsAll) {
    LoggingMaterial& a = material("a");
    // The higher priority places b after a, which fixes the order of the lines compared below.
    LoggingMaterial& b = material("b", 4);
    node(-5, {&a}).renderFlags = 1;
    node(-5, {&b}).renderFlags = 2;
    EXPECT_EQ(draws(1), Strings({"a setPass 0x10000"}));
    EXPECT_EQ(draws(2), Strings({"a setPass 0x10000", "b setPass 0x10000"}));
    EXPECT_EQ(draws(0), Strings({"a setPass 0x10000", "b setPass 0x10000"}));
}

TEST_F(SceneRender, MirroringOfNodeAndViewCancel) {
    LoggingMaterial& m = material("m");
    Transformable& mirrored = node(-5, {&m});
    Qo::Matrix_float flip = Qo::Matrix_float::identity;
    // A negative x axis turns the handedness around; element 14 keeps the node five units in front
    // of the camera.
    flip.m[0] = -1;
    flip.m[14] = -5;
    mirrored.animatableSet(0, flip);
    render();
    // Bit 0 marks the slot as drawn and bit 2 as mirrored. Shifted by 16, the value 5 becomes the
    // 0x50000 seen by setPass.
    EXPECT_EQ(scene.flagBytes[0], 1 | 4);
    EXPECT_EQ(draws(), Strings({"m setPass 0x50000"})) << "the mirror bit reaches setPass at bit 18";

    flip.m[14] = 0;
    camera.animatableSet(0, flip); // a mirrored view
    render();
    // Two reflections multiply to a transform that keeps the handedness, so the mirror bit is
    // clear again.
    EXPECT_EQ(scene.flagBytes[0], 1) << "node and view mirror together";
}

TEST_F(SceneRender, CullingOffDrawsEveryVisibleNodeWithBoundBitsOne) {
    LoggingMaterial& m = material("m");
    node(-5, {&m});
    node(-200, {&m});      // beyond the far plane
    // At depth 10 the view reaches to x = 10, so a mesh centred at 9.9 sticks out. It is still
    // drawn, but gets bit 1 as well, which makes the flag byte 3.
    node(-10, {&m}, 9.9f); // across a side plane
    render();
    EXPECT_EQ(scene.flagBytes[0], 1);
    EXPECT_EQ(scene.renderNodes.getCount(), 2);
    EXPECT_EQ(scene.flagBytes[2], 3);
    // Without culling no bounds are tested: the node past the far plane is drawn too, and the
    // crossing bit is gone.
    scene.culling = false;
    render();
    EXPECT_EQ(scene.renderNodes.getCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scene.flagBytes[i], 1) << i;
}

TEST_F(SceneRender, DepthAndMaterialOrdering) {
    LoggingMaterial& near = material("near", 1); // depth-ordered
    LoggingMaterial& far = material("far", 1);
    node(-2, {&near});
    node(-5, {&far});
    EXPECT_EQ(draws(), Strings({"far setPass 0x10000", "near setPass 0x10000"})) << "farthest first";

    nodes.clear();
    scene.renderables.resize(0);
    LoggingMaterial& a = material("a");
    LoggingMaterial& b = material("b");
    // The indices run against the order of creation, so drawing b first can come just from the
    // index.
    a.repositoryIndex = 1;
    b.repositoryIndex = 0;
    node(-2, {&a});
    node(-5, {&b});
    EXPECT_EQ(draws(), Strings({"b setPass 0x10000", "a setPass 0x10000"})) << "by repository index";
    // This orders ordinary materials by depth as well, but nearest first, the reverse of the
    // depth-ordered materials above.
    scene.depthSortForAll = 1;
    EXPECT_EQ(draws(), Strings({"a setPass 0x10000", "b setPass 0x10000"})) << "nearest first";

    LoggingMaterial& late = material("late", 8); // a higher priority draws later
    // At -3 the node lies between the other two, so its place at the end comes from the priority
    // and not from its depth.
    node(-3, {&late});
    EXPECT_EQ(draws().back(), "late setPass 0x10000");
}

TEST_F(SceneRender, EqualMaterialsDrawInOneRunWithTheFirstsPasses) {
    LoggingMaterial& first = material("first");
    LoggingMaterial& second = material("second");
    // The two materials agree in prototype, hash and run group, which lets their surfaces share a
    // run although they are separate objects.
    for (LoggingMaterial* m : {&first, &second}) {
        m->prototypeIndex = 3;
        m->hash = 77;
        m->setHashStale();
        m->runGroup = 1;
        m->passes = 2;
    }
    first.repositoryIndex = 0;
    second.repositoryIndex = 1;
    node(-5, {&first});
    node(-5, {&second});
    // Each surface first gets its sort hint. Then the first material alone opens and closes the
    // run and its passes, while setPass goes to each surface's own material. Passes count from the
    // selector: 1 and 2 here, and end receives 1 + 2 = 3.
    Strings expected = {"first sortHint 1",       "second sortHint 1",     "first begin 1",
                        "first beginPass 1",      "first setPass 0x10001", "second setPass 0x10001",
                        "first endPass 1",        "first beginPass 2",     "first setPass 0x10002",
                        "second setPass 0x10002", "first endPass 2",       "first end 3"};
    EXPECT_EQ(render(0, 1), expected);
    EXPECT_FALSE(second.hashStale()) << "both hashes refreshed";

    // A different hash alone is enough to split the run, so the second material now gets a begin
    // of its own.
    second.hash = 78;
    second.setHashStale();
    Strings lines = render(0, 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "second begin 1"), 1) << "unequal hashes: two runs";
}

TEST_F(SceneRender, NoPassesStillEndsAndBothBufferTargetsAreUnbound) {
    LoggingMaterial& m = material("m");
    // With no passes, begin and end still come as a pair, and end receives the unchanged selector,
    // 2 + 0.
    m.passes = 0;
    node(-5, {&m});
    EXPECT_EQ(render(0, 2), Strings({"m sortHint 2", "m begin 2", "m end 2"}));
    const std::vector<qotest::GlCall> writes = rc.gl.writes();
    // Guards the indexing below, where size() - 2 would wrap around on a shorter log.
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[writes.size() - 2], qotest::GlCall("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}));
    EXPECT_EQ(writes.back(), qotest::GlCall("glBindBuffer", {GL_ARRAY_BUFFER, 0}));
}

TEST_F(SceneRender, KeysPutThePriorityOnTopAndDepthKeysGrowWithZ) {
    // In view space, points ahead have negative z, so the farther one has the smaller key. Raw
    // float bits compared as integers would put negative values in reverse order, hence the checks
    // on both sides of zero and across it.
    EXPECT_LT(Scene::depthKey(-5), Scene::depthKey(-2));
    EXPECT_LT(Scene::depthKey(-0.5f), Scene::depthKey(0));
    EXPECT_LT(Scene::depthKey(0), Scene::depthKey(3));
    LoggingMaterial& m = material("m", 0xFFFFFFFC); // priority -1 in the material's units
    node(-5, {&m});
    render();
    // 0x7FFC is 0xFFFC with its sign bit flipped, the usual bias that lets signed priorities
    // compare correctly as unsigned bits.
    EXPECT_EQ(scene.renderNodes[0].key >> 48, 0x7FFCu);
}

TEST_F(SceneRender, SurfacesOfKindsNotDrawnHereAreSkippedAndReportedOnce) {
    // Static because the materials keep pointers to these types and outlive the test body.
    static Qo::TypeInfo shaderMaterial(0x5001, "ShaderMaterialStandIn");
    static Qo::TypeInfo exporterMaterial(0x5010, "ExporterMaterialStandIn");
    LoggingMaterial& shader = material("shader");
    shader.type = &shaderMaterial;
    LoggingMaterial& exporter = material("exporter");
    exporter.type = &exporterMaterial;
    LoggingMaterial& drawn = material("drawn");
    // The drawable surface sits between the two others, so skipping one must not end the walk over
    // the mesh.
    node(-5, {&shader, &drawn, &exporter});
    qotest::LogLines lines(Qo::log_scene);
    EXPECT_EQ(render(), Strings({"drawn sortHint 0", "drawn begin 0", "drawn beginPass 0",
                                 "drawn setPass 0x10000", "drawn endPass 0", "drawn end 1"}));
    render();
    // One line covers both skipped kinds and both frames.
    EXPECT_EQ(lines.lines.size(), 1u);
}

// Writes to the same log as the materials, so the relative order of the scene's calls to surfaces
// and resources can be compared.
struct CountingResource : Qo::UpdateableGraphicsResource {
    Strings* log;
    explicit CountingResource(Strings& l) : log(&l) {}
    void upload(Qo::GraphicsContext&, bool) override { log->push_back("resource upload"); }
    void removeFrom(Qo::GraphicsContext&) override { log->push_back("resource removeFrom"); }
    void updateOn(Qo::GraphicsContext&) override { log->push_back("resource updateOn"); }
};

TEST_F(SceneRender, UpdateableResourcesAreListedOnceAndFollowTheSurfaces) {
    LoggingMaterial& m = material("m");
    node(-5, {&m});
    CountingResource resource(log);
    scene.addUpdateableResource(resource);
    scene.addUpdateableResource(resource);
    log.clear();
    scene.upload(rc.context, true);
    scene.updateOn(rc.context);
    scene.removeFrom(rc.context);
    // Adding the resource twice still gives one call each. Surfaces come first on upload and
    // removal, and updateOn reaches just the resource, since the material logs nothing for it.
    EXPECT_EQ(log, Strings({"m upload 1", "resource upload", "resource updateOn", "m removeFrom",
                            "resource removeFrom"}));
    scene.removeUpdateableResource(resource);
    EXPECT_TRUE(scene.updateableResources.isEmpty());
}

TEST_F(SceneRender, AddingByUserFlagsTakesTheNodesSharingABit) {
    Model model;
    // The value 6 has bits 1 and 2 set, so the mask 4 used later matches it by one shared bit,
    // while 1 & 4 is 0.
    for (uint32_t flags : {0u, 1u, 6u}) {
        auto* n = new Transformable;
        n->userFlags = flags;
        n->renderable = new TestMesh;
        model.nodes.add(n);
    }
    model.root = model.nodes[0];
    scene.add_userFlagContains(model, 0xFFFFFFFFu);
    ASSERT_EQ(scene.renderables.getCount(), 2) << "a node without user flags shares no bit";
    EXPECT_EQ(scene.renderables[1], model.nodes[2]);
    scene.remove(model);
    scene.add_userFlagContains(model, 4);
    EXPECT_EQ(scene.renderables[0], model.nodes[2]);
    // Removal emptied both slots; the single matching node took the first, and the second remains
    // empty.
    EXPECT_EQ(scene.renderables[1], nullptr);
    scene.remove(model);
    scene.add(model);
    // A plain add ignores the user flags: two nodes fill the empty slots and the third extends the
    // list.
    EXPECT_EQ(scene.renderables.getCount(), 3);
    // The model is destroyed before the fixture's scene, so its nodes have to leave the scene
    // first.
    scene.remove(model);
}

TEST_F(SceneRender, TheExplicitCameraComesFirstThenTheActiveOneThenTheStatesOwn) {
    PerspectiveCamera listed;
    listed.perspective.set(1.5707964f, 1, 1, 100);
    // The two cameras stand at different depths, so the view's translation, the negated position,
    // tells which one was used.
    listed.animatableSet(0, Point3_float(0, 0, 3));
    camera.animatableSet(0, Point3_float(0, 0, 7));
    scene.add(listed);
    render();
    EXPECT_EQ(graphics.view.getTranslation(), Point3_float(0, 0, -7)) << "the explicit camera";
    scene.camera = nullptr;
    scene.activeCameraIndex = 0;
    render();
    EXPECT_EQ(graphics.view.getTranslation(), Point3_float(0, 0, -3)) << "the active camera";
    scene.activeCameraIndex = -1;
    // Without this the graphics state would still hold the active camera from the last render;
    // setting another one shows that the scene leaves the state's own camera in place.
    graphics.setCamera(camera);
    render();
    EXPECT_EQ(graphics.view.getTranslation(), Point3_float(0, 0, -7)) << "the state keeps its camera";
}

class SceneLists : public qotest::ModelFixture {};

TEST_F(SceneLists, CamerasAreListedOnceAndRemovalClosesTheGap) {
    Scene scene;
    PerspectiveCamera a, b, c;
    EXPECT_EQ(scene.add(a), 0);
    EXPECT_EQ(scene.add(b), 1);
    // Adding a camera that is already listed returns its existing index.
    EXPECT_EQ(scene.add(a), 0);
    EXPECT_EQ(scene.add(c), 2);
    scene.activeCameraIndex = 2;
    scene.remove(b);
    ASSERT_EQ(scene.cameras.getCount(), 2);
    EXPECT_EQ(scene.cameras[1], &c);
    // Cameras behind the removed one move down, here from 2 to 1, so a stored index has to be
    // chosen again after a removal.
    EXPECT_EQ(scene.activeCameraIndex, 2) << "the active index is not adjusted";

    qotest::LogLines lines(Qo::log_scene);
    scene.remove(b);
    EXPECT_EQ(scene.cameras.getCount(), 2);
    EXPECT_EQ(lines.lines.size(), 1u) << "an absent camera is reported";
}

TEST_F(SceneLists, AModelsLightsAndCamerasJoinTheirListsAndItsMeshesTheRenderList) {
    qotest::ModelWriter w;
    w.materials = {qotest::testMaterialRecord("a", 1, 1)};
    w.components = {qotest::meshCollectionRecord({qotest::testMeshRecord({0, 0, 0, 1}, {{0, {}}})})};
    qotest::TransformableFields light;
    light.space.name = "sun";
    qotest::TransformableFields eye;
    eye.space.name = "eye";
    // The loaded nodes follow the order written here: root 0, sun 1, eye 2, then the placements 3
    // and 4. The assertions below address them by these numbers.
    w.root = qotest::transformable(
        "root", nullptr,
        {qotest::transformableNode(qotest::directionalLightTypeId, light,
                                   qotest::writeFloats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})),
         qotest::transformableNode(qotest::perspectiveCameraTypeId, eye, qotest::writeFloats({1, 1, 1, 10})),
         qotest::meshPlacement("p", 0), qotest::meshPlacement("q", 0)});
    Model model;
    ASSERT_TRUE(qotest::loadModel(model, w.build()));

    Scene scene;
    scene.add(model);
    ASSERT_EQ(scene.lights.getCount(), 1);
    EXPECT_EQ(scene.lights[0], model.nodes[1]);
    ASSERT_EQ(scene.cameras.getCount(), 1);
    ASSERT_EQ(scene.renderables.getCount(), 2) << "the placements, not the light or camera";
    EXPECT_EQ(scene.renderables[0], model.nodes[3]);
    // The matrix storage grows together with the slots, empty ones included.
    EXPECT_EQ(scene.matrices.getCount(), 2 * Scene::matricesPerSlot);
    scene.add(model);
    EXPECT_EQ(scene.lights.getCount(), 2) << "once per add";
    EXPECT_EQ(scene.cameras.getCount(), 1);

    scene.remove(model);
    // Each removal takes out one entry of the light, so two adds need two removals; the camera was
    // listed once and is already gone by now.
    scene.remove(model);
    EXPECT_EQ(scene.lights.getCount(), 0);
    EXPECT_EQ(scene.cameras.getCount(), 0);
    for (Space* slot : scene.renderables)
        EXPECT_EQ(slot, nullptr);
    qotest::LogLines lines(Qo::log_scene);
    scene.remove(static_cast<Light&>(*model.nodes[1]));
    EXPECT_EQ(lines.lines.size(), 1u) << "an absent light is reported";
}

// A picture's plane (a unit square showing its texture once) seen head-on or turned in the screen,
// into a 1000 x 1000 viewport: magnified only while every texel covers a pixel or more along both
// screen axes, with the widest footprint GL may take for the level; foreshortening keeps levels.
TEST(SceneMagnification, ATextureDrawnAtItsSizeOrLargerNeedsNoSmallerLevel) {
    // The square is centred on the origin and one unit wide, so the matrix scale below is directly
    // its side in clip units.
    const Qo::Fp::TexCoordSpan unit{-0.5f, 0.5f, -0.5f, 0.5f, 0, 0, 1, 1, 0};
    struct Case {
        const char* what;
        float pixels; // the plane's side on the screen
        float turn;   // radians in the screen's plane
        float lean;   // w's change across the plane
        int textureWidth, textureHeight;
        bool magnified;
    };
    // At 45 degrees, a pixel step moves 0.7071 * 128 / side texels along each texture axis, and
    // the two add up. A side of 200 gives 0.905, within one texel; a side of 150 gives 1.207, so
    // smaller levels are needed. An unturned side of 128 gives exactly 1 and still counts as
    // magnified.
    const Case cases[] = {
        {"larger than the texture", 200, 0, 0, 128, 128, true},
        {"at the texture's size", 128, 0, 0, 128, 128, true},
        {"smaller than the texture", 100, 0, 0, 128, 128, false},
        {"wide texture minified across", 200, 0, 0, 256, 64, false},
        {"turned, still a texel a pixel", 200, 0.785398f, 0, 128, 128, true},
        {"turned, footprint over a pixel", 150, 0.785398f, 0, 128, 128, false},
        {"foreshortened", 400, 0, 0.2f, 128, 128, false},
    };
    for (const Case& c : cases) {
        // The viewport's 1000 pixels span two clip units, so one unit is 500 pixels and a side of
        // 200 pixels is 0.4.
        const float scale = c.pixels / 500.0f; // clip units of the plane's side
        Qo::Matrix_float all = Qo::Matrix_float::identity;
        all.m[0] = scale * std::cos(c.turn);
        all.m[1] = scale * std::sin(c.turn);
        all.m[4] = -scale * std::sin(c.turn);
        all.m[5] = scale * std::cos(c.turn);
        // Element 3 adds lean * x to w. With 0.2, w runs from 0.9 to 1.1 across the plane, and
        // this alone rejects a picture drawn at about three times its texture size.
        all.m[3] = c.lean;
        EXPECT_EQ(Qo::Fp::Scene::drawnMagnified(unit, all, 1000, 1000, c.textureWidth, c.textureHeight),
                  c.magnified)
            << c.what;
    }
}

} // namespace
