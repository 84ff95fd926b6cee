/*
 * Checks which GL calls an effect material makes, using a recording context in place of a real
 * driver. The fixture loads a model, collects its materials and updates the managers; a test then
 * uploads, runs part of the begin, beginPass, setPass, end protocol and compares what was
 * recorded. The context caches GL state, so some tests first force cached values to make a call
 * appear or stay away. Uploads are counted per material, and the fixture removes whatever uses a
 * test leaves behind.
 */
#include "Qo/BitmapManager.h"
#include "Qo/Camera.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Graphics.h"
#include "Qo/MaterialManager.h"
#include "Qo/Scene.h"
#include "Qo/Texture.h"

#include "EffectMaterialFixtures.h"
#include "TextureFixtures.h"
#include "support/MeshTestKinds.h"
#include "support/gl/RecordedContext.h"

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

namespace {

using Qo::EffectMaterial;
using Qo::PassParameters;
using qotest::GlCall;
using Calls = std::vector<GlCall>;

// A pass effect whose single drawing pass sets every pass state id.
const char* const everyStateEffect =
    "// QOBEGIN v\nvoid main() {}\n// QOEND\n// QOBEGIN f\nvoid main() {}\n// QOEND\n"
    "technique T { pass P { VertexShader = compile vs_2_0 v(); PixelShader = compile ps_2_0 f();\n"
    "  QoCullFace = front; DepthTestEnable = false; DepthMask = false; BlendEnable = true;\n"
    "  BlendFunc = int2(One, One); AlphaTestEnable = true; DepthFunc = Less; AlphaFunc = float2(Greater, "
    "0.5); }\n"
    "  pass R { BlendEnable = false; } }\n";

// Three passes, the last restoring.
const char* const threePassEffect =
    "// QOBEGIN v\nvoid main() {}\n// QOEND\n// QOBEGIN f\nvoid main() {}\n// QOEND\n"
    "technique T { pass A { VertexShader = compile vs_2_0 v(); PixelShader = compile ps_2_0 f(); BlendEnable "
    "= true; }\n"
    "  pass B { VertexShader = compile vs_2_0 v(); PixelShader = compile ps_2_0 f(); DepthMask = false; }\n"
    "  pass R { BlendEnable = false; DepthMask = true; } }\n";

class EffectMaterialGl : public qotest::ModelFixture {
protected:
    qotest::RecordedContext rc;
    Qo::Fp::Model model;
    std::vector<EffectMaterial*> materials;

    // Names absent from these maps come back as location -1, which the tests expect for attributes
    // and parameters the shader lacks.
    EffectMaterialGl() {
        rc.gl.uniformLocations = {{"world", 10},
                                  {"worldViewProjection", 11},
                                  {"worldCameraPosition", 12},
                                  {"tint", 20},
                                  {"baseMap", 21}};
        rc.gl.attribLocations = {{"pos", 0}, {"vcolor", 5}, {"tex0", 2}};
    }
    // Removes each material as often as it is still in use, while the context and the model are
    // alive: members are destroyed only after this body. The count check skips a material for
    // which the manager has no entry.
    ~EffectMaterialGl() override {
        for (EffectMaterial* m : materials)
            if (rc.context.materialManager->entries.getCount() > m->repositoryIndex)
                while (rc.context.materialManager->entries[m->repositoryIndex].useCount > 0)
                    m->removeFrom(rc.context);
    }

    // Collects the materials, then updates the managers so that the context has entries for them.
    // A failed ASSERT_TRUE returns from this helper only, and the test goes on with an empty
    // materials list.
    void load(const std::vector<qotest::EffectMaterialRecord>& records,
              const std::string& source = qotest::quadEffect) {
        ASSERT_TRUE(qotest::loadModel(model, qotest::quadModel(records, source).build()));
        materials = qotest::materialsOf(model);
        Qo::materialRepository.updateMaterialManagers();
    }
    void uploadAll() {
        for (EffectMaterial* m : materials)
            m->upload(rc.context, false);
    }
    Qo::MaterialManager::Entry& entry(const EffectMaterial& m) {
        return rc.context.materialManager->entries[m.repositoryIndex];
    }
    // Reads a pass table by way of beginPass, which also applies that pass's states, program and
    // uniforms. Calling it can therefore change the context's cache and add to the recording. Use
    // the reference only while the material stays uploaded.
    const PassParameters& pass(const EffectMaterial& m, int selector) {
        return *static_cast<PassParameters*>(m.beginPass(rc.context, selector));
    }
    int queries(const std::string& name) {
        int n = 0;
        for (const GlCall& c : rc.gl.named("glGetUniformLocation"))
            n += c.strings[0] == name;
        return n;
    }
};

// Two uploads raise the use count to 2 but share one table. The first removeFrom only lowers the
// count, which is why the program keeps its one reference; the second frees the table and with it
// the references on program and shaders.
TEST_F(EffectMaterialGl, UploadCountsUsesAndBuildsTheTableOnce) {
    load({qotest::quadMaterial("a")});
    EffectMaterial& m = *materials[0];
    rc.gl.clear();
    m.upload(rc.context, false);
    m.upload(rc.context, true);
    EXPECT_EQ(entry(m).useCount, 2);
    EXPECT_EQ(rc.gl.count("glCreateProgram"), 1);
    EXPECT_EQ(queries("tint"), 1) << "locations are looked up once";
    ASSERT_EQ(rc.context.glslManager.programs.getCount(), 1);

    const PassParameters& drawn = pass(m, 0);
    EXPECT_NE(drawn.program, 0u);
    // The fixture's map has "vcolor" at 5 and no "color", so the colour attribute falls back to
    // the second name.
    EXPECT_EQ(drawn.attributes[PassParameters::Attribute_Color], 5) << "\"vcolor\" without \"color\"";
    EXPECT_EQ(drawn.attributes[PassParameters::Attribute_Tex0], 2);
    EXPECT_EQ(drawn.attributes[PassParameters::Attribute_Normal], -1);
    EXPECT_EQ(drawn.uniforms[PassParameters::Uniform_WorldViewProjection], 11);
    EXPECT_EQ(drawn.parameterLocations[0], 20);
    EXPECT_EQ(drawn.parameterLocations[2], -1);
    EXPECT_EQ(drawn.blend, 1);
    // The source factor sits in the upper half and the destination factor in the lower: 0x0302 is
    // GL_SRC_ALPHA and 0x0303 is GL_ONE_MINUS_SRC_ALPHA.
    EXPECT_EQ(drawn.blendFunc, 0x03020303u);
    // Selector 1 follows the one drawing pass. Flag 1 in the record makes the last pass a restore
    // pass, which carries states only.
    const PassParameters& restore = pass(m, 1);
    EXPECT_EQ(restore.program, 0u) << "the restore pass gets no programs";
    EXPECT_EQ(restore.vertexShader, 0u);
    EXPECT_EQ(restore.parameterLocations[0], -1);
    EXPECT_EQ(restore.blend, 0);
    EXPECT_EQ(queries("tint"), 1);

    m.removeFrom(rc.context);
    EXPECT_EQ(rc.context.glslManager.programs[0].references, 1);
    m.removeFrom(rc.context);
    EXPECT_EQ(entry(m).useCount, 0);
    EXPECT_EQ(entry(m).data, nullptr);
    EXPECT_EQ(rc.context.glslManager.programs[0].references, 0);
    EXPECT_EQ(rc.context.glslManager.vertexShaders[0].references, 0);
    EXPECT_EQ(rc.context.glslManager.fragmentShaders[0].references, 0);
    EXPECT_EQ(m.sortHint(rc.context, 0), 0u) << "not on the context";
    EXPECT_EQ(m.begin(rc.context, 0), 0);
}

TEST_F(EffectMaterialGl, ColourAttributeAndStateIds) {
    // Must be set before the upload, when the locations are read. With both names known, "color"
    // wins and "vcolor" is not even looked up.
    rc.gl.attribLocations["color"] = 3;
    load({qotest::quadMaterial("a")}, everyStateEffect);
    uploadAll();
    const PassParameters& p = pass(*materials[0], 0);
    EXPECT_EQ(p.attributes[PassParameters::Attribute_Color], 3);
    for (const GlCall& c : rc.gl.named("glGetAttribLocation"))
        EXPECT_NE(c.strings[0], "vcolor");
    EXPECT_EQ(p.cull, 2);
    EXPECT_EQ(p.depthTest, 0);
    EXPECT_EQ(p.depthWrite, 0);
    EXPECT_EQ(p.blend, 1);
    EXPECT_EQ(p.blendFunc, 0x00010001u);
    EXPECT_EQ(rc.gl.count("glDepthFunc"), 0) << "ids 5, 7 and 8 have no effect here";
}

// The two shaders created are one vertex and one fragment shader, shared by both materials. Each
// material adds one reference to the program but gets a table of its own.
TEST_F(EffectMaterialGl, TwoMaterialsOfOneCodeCompileOnceWithTablesOfTheirOwn) {
    load({qotest::quadMaterial("a"), qotest::quadMaterial("b")});
    rc.gl.clear();
    uploadAll();
    EXPECT_EQ(rc.gl.count("glCreateShader"), 2);
    EXPECT_EQ(rc.gl.count("glLinkProgram"), 1);
    EXPECT_EQ(rc.context.glslManager.programs[0].references, 2);
    EXPECT_NE(entry(*materials[0]).data, entry(*materials[1]).data);
    EXPECT_EQ(materials[0]->sortHint(rc.context, 0), materials[1]->sortHint(rc.context, 0));
}

TEST_F(EffectMaterialGl, AProgramThatDoesNotLinkDrawsNothing) {
    // Set before uploadAll, the step that links. begin then reports no passes, so a caller that
    // loops up to its count never reaches beginPass.
    rc.gl.linkStatus = GL_FALSE;
    load({qotest::quadMaterial("a")});
    uploadAll();
    EXPECT_EQ(materials[0]->begin(rc.context, 0), 0);
}

TEST_F(EffectMaterialGl, RestorePassBeginCountsAndEndRestores) {
    qotest::EffectMaterialRecord r = qotest::quadMaterial("three");
    // The record now has the passes P0, Restore and R, the source A, B and R. They pair by
    // position, not by name: the middle one gets the program of B although its record is named
    // Restore. The flag still makes the last pass the restoring one, so begin returns 3 - 1 = 2.
    r.techniques[0].passes.push_back({"R", 0, 1, qotest::statesBlob});
    load({r}, threePassEffect);
    uploadAll();
    EffectMaterial& m = *materials[0];
    ASSERT_EQ(m.begin(rc.context, 0), 2);
    EXPECT_NE(pass(m, 0).program, 0u);
    EXPECT_NE(pass(m, 1).program, 0u);
    EXPECT_EQ(pass(m, 2).program, 0u);
    m.beginPass(rc.context, 0);
    m.beginPass(rc.context, 1);
    ASSERT_TRUE(rc.context.blend);
    ASSERT_FALSE(rc.context.depthWrite);
    rc.gl.clear();
    // Passes 0 and 1 left blending on and depth writes off. end applies the restore pass, and only
    // those two states differ from the cache, so exactly two calls go out.
    m.end(rc.context, 2);
    EXPECT_EQ(rc.gl.writes(), (Calls{{"glDisable", {GL_BLEND}}, {"glDepthMask", {GL_TRUE}}}));
}

TEST_F(EffectMaterialGl, AlphaNearZeroOrNanDrawsNoPass) {
    load({qotest::quadMaterial("a")});
    uploadAll();
    EffectMaterial& m = *materials[0];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The magnitude decides: 0.0005 is too small on either side of zero, while 0.001 already
    // draws, and so does -0.5. NaN counts as too small.
    for (auto [alpha, passes] : {std::pair{0.0005f, 0}, {-0.0005f, 0}, {nan, 0}, {0.001f, 1}, {-0.5f, 1}}) {
        m.animatableSet(m.alphaParameter, alpha);
        EXPECT_EQ(m.begin(rc.context, 0), passes) << alpha;
    }
}

TEST_F(EffectMaterialGl, StatesAndProgramGoToGlOnlyWhereTheCacheDiffers) {
    load({qotest::quadMaterial("a")});
    uploadAll();
    EffectMaterial& m = *materials[0];
    // The first four cached values disagree with what pass 0 wants, so each must cause a call.
    // cullEnabled already suits the pass, and no cull call is expected.
    rc.context.blend = false;
    rc.context.depthTest = true;
    rc.context.blendFunc = 0;
    rc.context.currentProgram = 0;
    rc.context.cullEnabled = true;
    rc.gl.clear();
    m.beginPass(rc.context, 0);
    // This runs beginPass a second time before the recording is read. The cache agrees by then, so
    // it can add only uniform calls, which the filter below drops.
    const unsigned program = pass(m, 0).program;
    Calls states;
    for (const GlCall& c : rc.gl.writes())
        if (c.name.find("Uniform") == std::string::npos)
            states.push_back(c);
    EXPECT_EQ(states, (Calls{{"glEnable", {GL_BLEND}},
                             {"glDisable", {GL_DEPTH_TEST}},
                             {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
                             {"glUseProgram", {double(program)}}}));
    rc.gl.clear();
    m.beginPass(rc.context, 0);
    for (const GlCall& c : rc.gl.writes())
        EXPECT_NE(c.name.find("Uniform"), std::string::npos) << c.name << " again";
}

TEST_F(EffectMaterialGl, SetPassCullsByMirroringAndSendsTransposedMatrices) {
    load({qotest::quadMaterial("a")});
    uploadAll();
    EffectMaterial& m = *materials[0];
    Qo::Graphics graphics(rc.context);
    graphics.cameraWorld.m[12] = 7;
    graphics.cameraWorld.m[13] = 8;
    graphics.cameraWorld.m[14] = 9;
    float matrices[48];
    // Each element holds its own index, so a sent value tells where it came from: world from 0 to
    // 15, worldViewProjection from 32 to 47.
    for (int i = 0; i < 48; ++i)
        matrices[i] = float(i);
    Qo::PassParameters_* p = m.beginPass(rc.context, 0);
    // The cache starts at GL_BACK. 0x40000 marks mirrored geometry and asks for GL_FRONT, the
    // repeat is absorbed by the cache, and 0 asks for GL_BACK again. Three setPass calls thus give
    // two glCullFace calls, but six matrices, which are sent each time.
    rc.context.cullFace = GL_BACK;
    rc.gl.clear();
    m.setPass(graphics, p, matrices, 0x40000);
    m.setPass(graphics, p, matrices, 0x40000);
    m.setPass(graphics, p, matrices, 0);
    EXPECT_EQ(rc.gl.named("glCullFace"), (Calls{{"glCullFace", {GL_FRONT}}, {"glCullFace", {GL_BACK}}}));

    const Calls sent = rc.gl.named("glUniformMatrix4fv");
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].args, (std::vector<double>{10, 1, GL_FALSE}));
    EXPECT_EQ(sent[1].args[0], 11);
    std::vector<float> world, all;
    // Rows become columns: world goes out as 0, 4, 8, 12, 1, 5 and so on, worldViewProjection as
    // 32, 36, 40, 44. The transposing is done before the call, since OpenGL ES 2 accepts only
    // GL_FALSE for the transpose argument.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            world.push_back(float(4 * r + c));
            all.push_back(float(32 + 4 * r + c));
        }
    EXPECT_EQ(sent[0].floats, world);
    EXPECT_EQ(sent[1].floats, all);
    const Calls camera = rc.gl.named("glUniform3fv");
    ASSERT_EQ(camera.size(), 3u);
    EXPECT_EQ(camera[0].floats, (std::vector<float>{7, 8, 9}));
}

TEST_F(EffectMaterialGl, EachKindSendsItsUniformAndTexturesTakeUnitsInOrder) {
    qotest::EffectMaterialRecord r = qotest::quadMaterial("kinds");
    std::vector<float> sixteen(16, 1.0f);
    // The positions in this list matter below: setParameterValue uses 10 and 12 for texA and texC,
    // and "scaled" refers to node 2 and to parameter 1, which is c2.
    r.parameters = {qotest::floatsParameter("f1", 1, {0.5f}),
                    qotest::floatsParameter("c2", 2, {1, 2, 3, 4}),
                    qotest::floatsParameter("v13", 13, {5, 6}),
                    qotest::floatsParameter("v14", 14, {7, 8, 9}),
                    qotest::nodeParameter("axis", 9, 1),
                    qotest::nodeParameter("at", 11, 1),
                    qotest::nodeParameter("light", 10, 2),
                    qotest::scaledLightParameter("scaled", 2, 1),
                    qotest::floatsParameter("int", 0, {1}),
                    qotest::floatsParameter("matrix", 5, sixteen),
                    {"texA", 8, {}},
                    {"texB", 8, {}},
                    {"texC", 8, {}}};
    const char* names[] = {"f1",     "c2",  "v13",    "v14",  "axis", "at",  "light",
                           "scaled", "int", "matrix", "texA", "texB", "texC"};
    rc.gl.uniformLocations.clear();
    // A location is 30 plus the index in the list, so "int" is 38, "matrix" 39 and texB 41; none
    // of these three may appear in the calls.
    for (int i = 0; i < 13; ++i)
        rc.gl.uniformLocations[names[i]] = 30 + i;
    load({r});
    qotest::Slotted<Qo::PlaneTexture> a, c;
    for (Qo::PlaneTexture* t : {&*a, &*c}) {
        t->createPixels(1, 1, Qo::PixelFormat_RGBA8888, 1);
        std::memset(t->pixels, 0, 4);
        t->upload(rc.context, false);
    }
    EffectMaterial& m = *materials[0];
    m.setParameterValue(10, &*a);
    m.setParameterValue(12, &*c);
    uploadAll();
    rc.gl.clear();
    m.beginPass(rc.context, 0);

    Calls sent;
    for (const GlCall& call : rc.gl.writes())
        if (call.name.find("Uniform") != std::string::npos || call.name.find("Texture") != std::string::npos)
            sent.push_back(call);
    const double nameA = rc.context.textureName(*a), nameC = rc.context.textureName(*c);
    // Kinds 0 and 5 send nothing although their uniforms have locations. texB has no texture, so
    // it sends nothing and takes no unit: texC gets unit 1, not 2.
    EXPECT_EQ(sent, (Calls{{"glUniform1fv", {30, 1}},
                           {"glUniform4fv", {31, 1}},
                           {"glUniform2fv", {32, 1}},
                           {"glUniform3fv", {33, 1}},
                           {"glUniform3fv", {34, 1}},
                           {"glUniform3fv", {35, 1}},
                           {"glUniform3fv", {36, 1}},
                           {"glUniform3fv", {37, 1}},
                           {"glActiveTexture", {GL_TEXTURE0}},
                           {"glBindTexture", {GL_TEXTURE_2D, nameA}},
                           {"glUniform1i", {40, 0}},
                           {"glActiveTexture", {GL_TEXTURE1}},
                           {"glBindTexture", {GL_TEXTURE_2D, nameC}},
                           {"glUniform1i", {42, 1}}}));
    ASSERT_EQ(sent.size(), 14u);
    using F = std::vector<float>;
    EXPECT_EQ(sent[0].floats, (F{0.5f}));
    EXPECT_EQ(sent[1].floats, (F{1, 2, 3, 4}));
    EXPECT_EQ(sent[2].floats, (F{5, 6}));
    EXPECT_EQ(sent[3].floats, (F{7, 8, 9}));
    EXPECT_EQ(sent[4].floats, (F{0, 1, 0})) << "the node's world Z axis";
    EXPECT_EQ(sent[5].floats, (F{3, 4, 5})) << "the node's world position";
    EXPECT_EQ(sent[6].floats, (F{1, 0.5f, 2})) << "colour times intensity";
    // The light gives (0.5, 0.25, 1) times intensity 2, which is (1, 0.5, 2); multiplied by the
    // (1, 2, 3) of c2 this makes (1, 1, 6).
    EXPECT_EQ(sent[7].floats, (F{1, 1, 6})) << "scaled by the other parameter";
    m.removeFrom(rc.context);
    a->removeFrom(rc.context);
    c->removeFrom(rc.context);
    // The textures are the test's: the material lets them go before they go.
    m.setParameterValue(10, static_cast<Qo::Texture*>(nullptr));
    m.setParameterValue(12, static_cast<Qo::Texture*>(nullptr));
}

// One texture drawn by a material whose sampler states MaxAnisotropy 1 and by one that states
// none: each bind gives the texture the stated value or its upload's, so neither material's
// draws depend on which drew before; GL hears only of a change, a GPU without the extension of
// none.
TEST_F(EffectMaterialGl, EachBindGivesTheTextureTheAnisotropyItsSamplerStates) {
    qotest::EffectMaterialRecord stated = qotest::quadMaterial("stated"),
                                 plain = qotest::quadMaterial("plain");
    stated.samplers = {{"baseMap", {{1, 3}, {9, 1}}}};
    plain.samplers = {{"baseMap", {{1, 3}}}};
    for (qotest::EffectMaterialRecord* r : {&stated, &plain})
        r->parameters = {{"baseMap", 8, {}}};
    load({stated, plain});
    // Switched on before the texture's upload, which leaves the texture at the 2 that the table
    // below counts on.
    rc.context.hasTextureFilterAnisotropic = true;
    qotest::Slotted<Qo::PlaneTexture> texture;
    texture->createPixels(1, 1, Qo::PixelFormat_RGBA8888, 1);
    std::memset(texture->pixels, 0, 4);
    texture->upload(rc.context, false);
    for (EffectMaterial* m : materials)
        m->setParameterValue(0, &*texture);
    uploadAll();
    constexpr double maxAnisotropy = 0x84FE;
    const double name = rc.context.textureName(*texture);
    EffectMaterial* const statedMaterial = materials[0];
    EffectMaterial* const plainMaterial = materials[1];
    // The rows form one sequence, each starting from the value the row before left. Plain finds
    // its 2 in place, stated changes it to 1, the repeat sends nothing, plain sets 2 again and
    // stated 1. The sixth row would need 2 once more but sends nothing, because the extension flag
    // is off.
    const struct {
        bool extension;
        EffectMaterial* material;
        int set; // the anisotropy GL is told, 0 none
    } binds[] = {{true, plainMaterial, 0},  {true, statedMaterial, 1}, {true, statedMaterial, 0},
                 {true, plainMaterial, 2},  {true, statedMaterial, 1}, {false, plainMaterial, 0},
                 {false, statedMaterial, 0}};
    for (const auto& bind : binds) {
        rc.context.hasTextureFilterAnisotropic = bind.extension;
        rc.gl.clear();
        bind.material->beginPass(rc.context, 0);
        Calls expected = {{"glBindTexture", {GL_TEXTURE_2D, name}}};
        if (bind.set)
            expected.push_back({"glTexParameteri", {GL_TEXTURE_2D, maxAnisotropy, double(bind.set)}});
        Calls sent;
        for (const GlCall& call : rc.gl.writes())
            if (call.name == "glBindTexture" || call.name == "glTexParameteri")
                sent.push_back(call);
        EXPECT_EQ(sent, expected) << (bind.material == statedMaterial ? "stated" : "plain")
                                  << (bind.extension ? "" : ", no extension");
    }
    for (EffectMaterial* m : materials) {
        m->removeFrom(rc.context);
        m->setParameterValue(0, static_cast<Qo::Texture*>(nullptr));
    }
    texture->removeFrom(rc.context);
}

TEST_F(EffectMaterialGl, TheSceneDrawsInstanceEqualMaterialsInOneRun) {
    load({qotest::quadMaterial("a"), qotest::quadMaterial("b"), qotest::quadMaterial("c")});
    materials[2]->animatableSet(0, Qo::Point3_float(0, 0, 1)); // another tint
    uploadAll();
    Qo::Graphics graphics(rc.context);
    Qo::Fp::PerspectiveCamera camera;
    camera.perspective.set(1.5707964f, 1, 1, 100);
    Qo::Fp::Scene scene;
    scene.camera = &camera;
    std::vector<std::unique_ptr<Qo::Fp::Transformable>> nodes;
    for (int i = 0; i < 3; ++i) {
        auto* n = new Qo::Fp::Transformable;
        nodes.emplace_back(n);
        n->animatableSet(0, Qo::Point3_float(float(i), 0, -5));
        auto* mesh = new qotest::TestMesh;
        mesh->surfaces.resize(1);
        mesh->surfaces[0].setMaterial(*materials[size_t(i)]);
        n->renderable = mesh;
        scene.addRenderable(*n);
    }
    rc.gl.clear();
    scene.render(graphics, Qo::RenderFlags());
    // Location 20 is tint. a and b hold equal values, so their parameters are sent once for the
    // pair, while c has another tint and needs its own. Matrices still go out per surface, 3 times
    // 2.
    int tints = 0;
    for (const GlCall& c : rc.gl.named("glUniform4fv"))
        tints += c.args[0] == 20;
    EXPECT_EQ(tints, 2) << "a and b in one run, c in its own";
    EXPECT_EQ(rc.gl.named("glUniformMatrix4fv").size(), 6u) << "each surface sends its two matrices";
}

} // namespace
