// The shader material with its fixed shaders, the vertex programs and the modelling tool's
// effect material: records read and refused, textures, animation, comparison, and a scene
// that holds them without drawing them.

#include "Qo/BitmapManager.h"
#include "Qo/GeneralMesh.h"
#include "Qo/Graphics.h"
#include "Qo/MaxDxEffectMaterial.h"
#include "Qo/Model.h"
#include "Qo/Scene.h"
#include "Qo/ShaderMaterial.h"

#include "support/ModelFixture.h"
#include "support/MultiStreamFixtures.h"
#include "support/TestSupport.h"
#include "support/gl/RecordedContext.h"
#include "writers/UndrawnRecordsWriter.h"

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

namespace {

using namespace Qo::Fp;
using namespace qotest;
using Qo::MaxDxEffectMaterial;

// Each test builds typed material records with the writer helpers, loads them as a small in-memory
// model through load, and reads the parsed objects back with material, which relies on the root
// node that load puts in place. The checks then cover stored fields, animation setters, comparison
// and cloning, and malformed records must leave the model empty. OpenGL calls go to a recorded
// context, so uploads and state changes are checked by counting calls. The bitmap repository is
// global, so it is restarted before each test and shut down after it.
class UndrawnMaterials : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        Qo::bitmapRepository.shutdown();
        Qo::bitmapRepository.initialize();
    }
    // The model is a member and would outlive this call, so it is destroyed first, while the base
    // fixture and the bitmap repository that its texture indices refer to still exist.
    void TearDown() override {
        model.destroy();
        ModelFixture::TearDown();
        Qo::bitmapRepository.shutdown();
    }
    // A model whose material table holds the records, named name (its folder is the base).
    bool load(const std::vector<TypedRecord>& materials, const std::string& name = "m.qom") {
        ModelWriter w;
        w.materials = materials;
        // The root lists as many materials as the table has, and it becomes nodes[0], which is
        // where material looks for them.
        w.root = testLibraryNode(materials.size());
        const Bytes bytes = w.build();
        // bytes is a named local so that the buffer stays alive while the stream reads it.
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        return model.loadWithHeader(Qo::PureString(name.c_str()), stream, nullptr, nullptr);
    }
    // A node that keeps every material of the table alive.
    static ModelNode testLibraryNode(size_t n) {
        // The indices run from 0 to n - 1, so three materials give {0, 1, 2}, and a position in
        // the record list is also the index that material takes.
        std::vector<int32_t> all;
        for (size_t i = 0; i < n; ++i)
            all.push_back(int32_t(i));
        // The node body is the space fields followed by the material library, and this order has
        // to match what the node's reader expects.
        Bytes body = writeSpaceFields({});
        putBytes(body, writeMaterialLib(all));
        return ModelNode{testLibraryNodeTypeId, body, {}, {}, {}};
    }
    // The node cast is unchecked and holds only for a model loaded through load. The material cast
    // is checked: a record that came out as another class throws std::bad_cast and fails the test.
    template <class T> T& material(int i = 0) {
        return dynamic_cast<T&>(*static_cast<TestLibraryNode&>(*model.nodes[0]).library.materials[i]);
    }
    Model model;
};

MaterialCommon common(const std::string& name, uint32_t priority = 0) {
    MaterialCommon c;
    c.name = name;
    c.priority = priority;
    return c;
}

// The sixteen colour bytes all differ, so a swapped channel or colour shows up: colours[3].a must
// read 16. A typeId of 0 writes an empty entry, and the texture name is set for each kind of
// shader.
FixedShaderData shader(uint32_t typeId, uint32_t mode = 0) {
    FixedShaderData s;
    s.typeId = typeId;
    s.mode = mode;
    s.culling = 1;
    s.colours = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
    s.factor = 0.5f;
    s.texture = "t.qot";
    return s;
}

// ---- shader material ----

TEST_F(UndrawnMaterials, ShaderMaterialsLoadTheirShadersInOrderWithEmptyEntriesInPlace) {
    ASSERT_TRUE(
        load({shaderMaterialRecord(common("s", 3), true, false,
                                   {shader(solidShaderTypeId, 2), shader(0), shader(textureShaderTypeId, 1)}),
              shaderMaterialRecord(common("none"), false, true, {})},
             "dir/m.qom"));
    // Record 0 asks for depth test without depth write and has an empty entry between two shaders,
    // so count must be 3 and the texture shader must stay at index 2.
    auto& m = material<ShaderMaterial>(0);
    EXPECT_TRUE(m.depthTest);
    EXPECT_FALSE(m.depthWrite);
    ASSERT_EQ(m.count, 3);
    // The priority written was 3 and the scene sees 12, so the scene priority is not the stored
    // number itself.
    EXPECT_EQ(m.sceneRenderPriority(), 12u);
    auto& solid = dynamic_cast<SolidShader&>(*m.shaders[0]);
    EXPECT_EQ(solid.mode, 2u);
    EXPECT_EQ(solid.colours[3].a, 16);
    EXPECT_EQ(solid.factor, 0.5f);
    EXPECT_EQ(solid.neededComponents(), 1u);
    EXPECT_EQ(m.shaders[1], nullptr);
    auto& textured = dynamic_cast<TextureShader&>(*m.shaders[2]);
    EXPECT_EQ(textured.neededComponents(), 6u);
    EXPECT_EQ(textured.textureIndex, Qo::bitmapRepository.findTexture("dir/t.qot"))
        << "the name under the model's folder";
    // The comparison above would also hold if both sides were the same failed look-up, so the
    // index must be positive as well.
    EXPECT_GT(textured.textureIndex, 0);
    // Adds one for each list entry that is one of the two shaders. The empty entry between them
    // must not stop the second from being registered.
    int shadersRegistered = 0;
    for (Qo::Animatable* a : model.animatables)
        shadersRegistered += a == &solid || a == &textured;
    EXPECT_EQ(shadersRegistered, 2);

    RecordedContext rc;
    auto& empty = material<ShaderMaterial>(1);
    EXPECT_EQ(empty.nPasses(rc.context), 0);
    // Drops whatever was recorded so far, so that the check below sees only the upload.
    rc.gl.clear();
    empty.upload(rc.context, false);
    EXPECT_TRUE(rc.gl.calls.empty()) << "nothing to upload";

    // begin sets the depth state through the context's cache
    rc.context.depthTest = false;
    // Both cached values are now the opposite of what the material wants, so begin has to issue
    // one call for each of them.
    rc.context.depthWrite = true;
    EXPECT_EQ(m.begin(rc.context, 0), 3);
    EXPECT_EQ(rc.gl.count("glEnable"), 1);
    EXPECT_EQ(rc.gl.count("glDepthMask"), 1);
    EXPECT_TRUE(rc.context.depthTest);
    EXPECT_FALSE(rc.context.depthWrite);
    // Only the recorded calls are cleared. The context keeps its cached depth state, which is what
    // makes the second begin silent.
    rc.gl.clear();
    m.begin(rc.context, 0);
    EXPECT_TRUE(rc.gl.calls.empty()) << "the cache already agrees";

    std::unique_ptr<Qo::Material> copy(m.clone());
    EXPECT_TRUE(copy->equals_(m));
    // The clone owns shaders of its own. With shared shaders the edit below would change both
    // materials and they would still compare equal.
    EXPECT_NE(static_cast<ShaderMaterial&>(*copy).shaders[0], m.shaders[0]);
    // Red goes from 5 to 99 in the original only.
    solid.colours[1].r = 99; // mode 2 compares colour 1
    EXPECT_FALSE(copy->equals_(m));
}

TEST_F(UndrawnMaterials, FixedShadersAnimateTheirColoursAndCompareByMode) {
    SimpleShader a, b;
    a.mode = b.mode = 1;
    a.colours[1] = {1, 2, 3, 4};
    EXPECT_TRUE(a.equals_(b)) << "mode 1 ignores colours";
    a.mode = b.mode = 0;
    EXPECT_FALSE(a.equals_(b)) << "mode 0 needs colour 1";
    b.colours[1] = a.colours[1];
    // Colour 2 now differs between the two, yet in mode 0 they must still compare equal.
    a.colours[2] = {9, 9, 9, 9};
    EXPECT_TRUE(a.equals_(b));
    // With the colours that count in agreement, modeWord alone has to make them unequal.
    b.modeWord = 1;
    EXPECT_FALSE(a.equals_(b));

    // A marker value: setting a colour from a point must write red, green and blue and leave alpha
    // alone.
    a.colours[1].a = 77;
    // Components are scaled by 255 and clamped: 1.2 gives 255, 0.5 gives 127.5 before rounding,
    // and -0.1 gives 0.
    a.animatableSet(1, Qo::Point3_float(1.2f, 0.5f, -0.1f));
    EXPECT_EQ(a.colours[1].r, 255);
    EXPECT_EQ(a.colours[1].g, 128) << "127.5 rounds to the even 128";
    EXPECT_EQ(a.colours[1].b, 0);
    EXPECT_EQ(a.colours[1].a, 77);
    a.animatableSet(9, Qo::Point3_float(0, 0, 1));
    EXPECT_EQ(a.colours[3].b, 255) << "any other index is colour 3";
    // The float overload sets alpha, here in all four colours at once: 0.5 becomes 128.
    a.animatableSet(3, 0.5f);
    for (const auto& c : a.colours)
        EXPECT_EQ(c.a, 128);

    TextureShader t;
    t.animatableSet(5, 1.0f);
    EXPECT_EQ(t.colours[0].a, 0) << "index 5 changes nothing";
    // Index 128 is accepted where 5 was not, and 2.0 is clamped to 255.
    t.animatableSet(128, 2.0f);
    for (const auto& c : t.colours)
        EXPECT_EQ(c.a, 255);
    std::unique_ptr<Qo::Shader> copy(t.clone());
    EXPECT_TRUE(copy->equals_(t));
    EXPECT_FALSE(copy->equals_(a));
}

TEST_F(UndrawnMaterials, VertexProgramCreatorsReadOneWord) {
    Qo::TypeInfo::update();
    for (unsigned id : {0xF001u, 0xF002u, 0xF003u}) {
        // The cast is unchecked and passes a null through, so a missing id is caught by the
        // assertion that follows. It relies on the types registered under VertexProgram having
        // this creator root.
        const auto* type = static_cast<const Qo::TypeInfo_WithCreatorRoot<Qo::VertexProgram_creator>*>(
            Qo::VertexProgram::m_stypeInfo.find(id));
        ASSERT_NE(type, nullptr) << id;
        // The four bytes differ, so a word read in the wrong byte order would not match.
        const Bytes body = vertexProgramBody(0x01020304);
        Qo::MemoryInputStream stream(body.data(), int(body.size()));
        std::unique_ptr<Qo::VertexProgram> program(type->creator->create(stream));
        EXPECT_EQ(program->word, 0x01020304u);
        EXPECT_EQ(program->getTypeInfo().typeId, int(id));
        EXPECT_FALSE(stream.hasFailed());
    }
}

// ---- effect material of the modelling tool ----

EffectMaterialData effect(const std::string& source) {
    // Tests address these ten parameters by position: alpha 0, diffuse 1, tint 2, count 3, pair 4,
    // triple 5, matrix 6, flag 7, node 8, odd 9. Inserting or reordering one shifts the expected
    // indices, including those the annotations resolve to.
    EffectMaterialData m;
    m.common.name = "fx";
    m.source = source;
    m.techniques = {{"t0", 7, {}}};
    m.techniqueWord = 3;
    m.parameters = {effectFloat("alpha", 0.25f),          effectTexture("diffuse", ""),
                    effectFloat4("tint", {1, 2, 3, 4}),   effectWords("count", 0, {5}),
                    effectWords("pair", 13, {6, 7}),      effectWords("triple", 14, {8, 9, 10}),
                    EffectParameterData{"matrix", 5, {}}, EffectParameterData{"flag", 7, {1}},
                    effectWords("node", 9, {0xFFFFFFFF}), EffectParameterData{"odd", 3, {}}};
    return m;
}

TEST_F(UndrawnMaterials, EffectParametersReadByTypeAndAnnotationsByLine) {
    // Three marker lines give three passes. The leading shader line has no marker and gives none,
    // just as the second record's text gives none.
    const std::string source = "float4 x;\n//QOPASS: texture \"diffuse\" blendFunction_add\n"
                               "//QOPASS:  color\r\"tint\"\rdepthTest_disabled colorAlpha \"nothing\"\n"
                               "//QOPASS: blendFunction_blend colorAlpha \"alpha\"\n";
    ASSERT_TRUE(load({maxDxEffectRecord(effect(source)), maxDxEffectRecord(effect("no passes"))}));
    auto& m = material<MaxDxEffectMaterial>(0);
    ASSERT_EQ(m.parameters.getCount(), 10);
    EXPECT_EQ(m.parameters[0].floats[0], 0.25f);
    EXPECT_EQ(m.parameters[1].textureIndex, -1) << "an empty name";
    EXPECT_EQ(m.parameters[2].floats[3], 4.0f);
    EXPECT_EQ(m.parameters[3].words[0], 5u);
    EXPECT_EQ(m.parameters[5].words[2], 10u);
    EXPECT_EQ(m.parameters[6].floats[15], 0.0f) << "a matrix reads nothing";
    EXPECT_TRUE(m.parameters[7].flag);
    // The node reference 0xFFFFFFFF counts as resolved and leaves a null node, so resolved does
    // not mean that a node is there.
    EXPECT_TRUE(m.parameters[8].nodeResolved);
    EXPECT_EQ(m.parameters[8].node, nullptr);
    EXPECT_EQ(model.textures.getCount(), 0) << "nothing registered";
    EXPECT_EQ(m.techniques[0].word, 7u);

    ASSERT_EQ(m.passes.getCount(), 3);
    // Annotations name parameters, and the pass stores the position in the parameter list:
    // "diffuse" is 1, "tint" is 2, "alpha" is 0.
    EXPECT_EQ(m.passes[0].textureParameter, 1);
    EXPECT_EQ(m.passes[0].blendMode, 2);
    // This line has no depth token, so 1 is what a pass has by default. The second pass turns it
    // to 0.
    EXPECT_EQ(m.passes[0].depthTest, 1);
    EXPECT_EQ(m.passes[0].bytes[3], 255);
    EXPECT_EQ(m.passes[1].colourParameter, 2) << "a carriage return is a space";
    EXPECT_EQ(m.passes[1].depthTest, 0);
    // An unknown name after colorAlpha is tolerated and gives -1, while an unknown name after
    // color refuses the whole load, as the malformed records show.
    EXPECT_EQ(m.passes[1].colourAlphaParameter, -1) << "a name no parameter has";
    EXPECT_EQ(m.passes[2].blendMode, 1);
    EXPECT_EQ(m.passes[2].colourAlphaParameter, 0);
    EXPECT_EQ(material<MaxDxEffectMaterial>(1).passes.getCount(), 0);

    EXPECT_EQ(m.animatableCategory(), 0x201000u);
    EXPECT_EQ(nameOf(*m.animatableName()), "fx");
    m.animatableSet(0, 0.75f);
    EXPECT_EQ(m.parameters[0].floats[0], 0.75f);
    // A point carries three values, so the fourth component of tint keeps its loaded 4.
    m.animatableSet(2, Qo::Point3_float(7, 8, 9));
    EXPECT_EQ(m.parameters[2].floats[2], 9.0f);
    EXPECT_EQ(m.parameters[2].floats[3], 4.0f);
    m.animatableSet(3, 1.0f);  // a word parameter: ignored
    m.animatableSet(40, 1.0f); // none: ignored
    EXPECT_EQ(m.parameters[3].words[0], 5u);
}

TEST_F(UndrawnMaterials, EffectMaterialsCompareWithoutTechniquesOrAnnotations) {
    EffectMaterialData a = effect("//QOPASS: depthTest_disabled\n");
    EffectMaterialData b = a;
    b.techniques = {};
    ASSERT_TRUE(load({maxDxEffectRecord(a), maxDxEffectRecord(b)}));
    auto& m = material<MaxDxEffectMaterial>(0);
    EXPECT_TRUE(m.equals_(material<MaxDxEffectMaterial>(1)));
    // Record 1 now lacks both its technique and its pass and must still equal record 0, which
    // keeps one of each.
    material<MaxDxEffectMaterial>(1).passes.removeAll();
    EXPECT_TRUE(m.equals_(material<MaxDxEffectMaterial>(1)));
    std::unique_ptr<Qo::Material> copy(m.clone());
    EXPECT_TRUE(copy->equals_(m));
    EXPECT_EQ(static_cast<MaxDxEffectMaterial&>(*copy).passes.getCount(), 1);
    m.parameters[4].words[1] = 0;
    EXPECT_FALSE(copy->equals_(m));
    // pair is put back to {6, 7}, so that techniqueWord, 3 in the copy and 4 here, is the only
    // difference left.
    m.parameters[4].words[1] = 7;
    m.techniqueWord = 4;
    EXPECT_FALSE(copy->equals_(m));
}

TEST_F(UndrawnMaterials, EffectTexturesRegisterByPathOrThroughTheSearchPath) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("there"));
    // The files stay empty: the test only compares the indices under which their names are
    // registered.
    for (const char* name : {"here.qot", "there/far.qot"}) {
        FILE* f = std::fopen(dir.file(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    Qo::bitmapRepository.searchPaths.add(Qo::String((dir.file("there") + "/").c_str()));
    EffectMaterialData m = effect("");
    m.parameters = {effectTexture("a", "here.qot"), effectTexture("b", "far.qot")};
    // The model's name lies in the temporary folder, so here.qot is found beside it. far.qot is
    // not there and has to come from the search path.
    ASSERT_TRUE(load({maxDxEffectRecord(m)}, dir.file("m.qom")));
    auto& fx = material<MaxDxEffectMaterial>(0);
    EXPECT_EQ(fx.parameters[0].textureIndex, Qo::bitmapRepository.findTexture(dir.file("here.qot").c_str()));
    EXPECT_EQ(fx.parameters[1].textureIndex,
              Qo::bitmapRepository.findTexture(dir.file("there/far.qot").c_str()));
    EXPECT_GT(fx.parameters[1].textureIndex, 0);
    ASSERT_EQ(model.textures.getCount(), 2);
    EXPECT_EQ(model.textures[0], fx.parameters[0].textureIndex);
    // Resolving again after the load must leave the texture marked as resolved.
    fx.resolveBitmapReferences();
    EXPECT_TRUE(fx.parameters[1].textureResolved);
}

TEST_F(UndrawnMaterials, MalformedRecordsFailTheLoad) {
    const auto withSource = [](const std::string& source) { return maxDxEffectRecord(effect(source)); };
    EffectMaterialData wide = effect("");
    wide.parameters.push_back(EffectParameterData{"wide", 12, {}});
    std::vector<FixedShaderData> nine(9, shader(solidShaderTypeId));
    // Apart from the named defect each record is built like those that load, so the defect is what
    // refuses it. A colorAlpha name must belong to a parameter of a fitting type: "tint" exists
    // but holds a colour, so it fails.
    const std::vector<std::pair<const char*, TypedRecord>> cases = {
        {"parameter type 12", maxDxEffectRecord(wide)},
        {"a marker with no token", withSource("//QOPASS: \n")},
        {"an unknown token", withSource("//QOPASS: blendFunction_mix\n")},
        {"a missing quote", withSource("//QOPASS: texture diffuse\n")},
        {"an unknown color name", withSource("//QOPASS: color \"nothing\"\n")},
        {"colorAlpha of a colour parameter", withSource("//QOPASS: colorAlpha \"tint\"\n")},
        {"text ending before the line feed", withSource("//QOPASS: depthTest_disabled")},
        {"more than 8 shader records", shaderMaterialRecord(common("s"), true, true, nine)},
        {"an unknown shader id", shaderMaterialRecord(common("s"), true, true, {shader(0x6004)})},
        {"a truncated texture shader",
         [] {
             // Three bytes are cut from the end of an otherwise valid body, so the stream runs out
             // while the record is being read.
             TypedRecord r = shaderMaterialRecord(common("s"), true, true, {shader(textureShaderTypeId)});
             r.body.resize(r.body.size() - 3);
             return r;
         }()},
    };
    // The same model object takes each record in turn, so a failed load must also leave it ready
    // for the next one.
    for (const auto& [what, record] : cases) {
        EXPECT_FALSE(load({record})) << what;
        EXPECT_TRUE(model.isEmpty()) << what;
    }
}

// ---- in a scene ----

TEST_F(UndrawnMaterials, ModelsHoldingTheseKindsUploadAndRenderWithoutTheirMissingOperations) {
    RecordedContext rc;
    ModelWriter w;
    // The order gives the indices used by the surfaces: 0 is the shader material, 1 the effect
    // material, 2 the test material. The general mesh uses 2, so it is exercised apart from the
    // two material kinds.
    w.materials = {shaderMaterialRecord(common("s"), true, true, {shader(solidShaderTypeId)}),
                   maxDxEffectRecord(effect("")), testMaterialRecord("t")};
    GeneralSurfaceData general;
    general.material = 2;
    general.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    w.components = {meshCollectionRecord(
        {staticMeshRecord({0, 0, 0, 1}, {squareSurface({0, 1, 2}, 0), squareSurface({0, 1, 2}, 1)}),
         generalMeshRecord({0, 0, 0, 1}, {general})})};
    w.root = transformable("root", nullptr, {meshPlacement("static", 0), meshPlacement("general", 1)});
    ASSERT_TRUE(loadModel(model, w.build()));
    model.upload(rc.context, false);

    Scene scene;
    scene.add(model);
    ScriptedFrustum frustum;
    Qo::Graphics graphics(rc.context);
    graphics.frustum = &frustum;
    // Forgets the calls made by the upload, so the counts below cover rendering only.
    rc.gl.clear();
    scene.render(graphics, Qo::RenderFlags{});
    EXPECT_EQ(rc.gl.count("glDrawElements") + rc.gl.count("glDrawArrays"), 0);
    // The model outlives the local scene and context, so it is taken out of both before they go.
    scene.remove(model);
    model.removeFrom(rc.context);
}

} // namespace
