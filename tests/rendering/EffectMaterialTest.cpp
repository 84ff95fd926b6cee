/*
 * Checks the parts of an effect material that need no GL context: reading a record from bytes,
 * resolving its indices against the model, the shared code pool, instance hashing and the shader
 * source filter. Some tests parse a material body alone, where indices stay unresolved; the model
 * tests load a whole fixture model, which turns them into code, states and node pointers.
 * Parameter values are kept as raw 32-bit words, so floats are compared by their bits.
 */
#include "Qo/EffectMaterial.h"
#include "Qo/BitmapManager.h"
#include "Qo/InputStream.h"
#include "Qo/Light.h"
#include "Qo/ModelComponentCollection_ShaderProgram.h"
#include "Qo/ModelMeta.h"
#include "Qo/Transformable.h"

#include "EffectMaterialFixtures.h"
#include "TextureFixtures.h"

#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace effect_material_test {

namespace {

using Qo::EffectMaterial;
using qotest::Bytes;
using qotest::EffectMaterialRecord;
using qotest::EffectParameterRecord;
using qotest::EffectTechniqueRecord;

// Copies with memcpy, which avoids reading a float through a pointer of another type. 1.0f gives
// 0x3F800000.
uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

std::string str(const Qo::PureString& s) {
    return s.getText() ? std::string(s.getText(), size_t(s.getLength())) : std::string();
}

// A material read from its body alone; `failed` tells whether the stream gave up.
struct Read {
    std::unique_ptr<EffectMaterial> material;
    bool failed = false;
};
// Reads the body without the model around it, so program, node and source indices stay as stored.
// The stream and the meta data are local: only the material and the failure flag outlive the call.
Read readBody(const Bytes& body) {
    Qo::ModelMeta meta;
    Qo::MemoryInputStream stream(body.data(), int(body.size()));
    Read r;
    r.material.reset(new EffectMaterial(stream, meta));
    r.failed = stream.hasFailed();
    return r;
}

class EffectMaterialModel : public qotest::ModelFixture {
protected:
    Qo::Fp::Model model;
    std::vector<EffectMaterial*> materials;

    // build is not const, hence the cast. materials is refilled even after a failed load, and is
    // then empty unless the model's root is a material library.
    bool load(const qotest::ModelWriter& w) {
        const bool ok = qotest::loadModel(model, const_cast<qotest::ModelWriter&>(w).build());
        materials = qotest::materialsOf(model);
        return ok;
    }
};

TEST(EffectMaterialRecord, TechniquesVariantsParametersAndSourceReadAsStored) {
    EffectMaterialRecord r;
    EffectTechniqueRecord named;
    named.name = "Named";
    for (int k = 0; k < 16; ++k)
        named.variants[size_t(k)] = uint8_t(40 + k);
    named.flags = 3;
    named.passes = {{"A", 1, 2, 3}};
    EffectTechniqueRecord unnamed; // the length byte 255 only
    r.techniques = {unnamed, named, unnamed};
    r.defaultTechnique = 1;
    r.parameters = {qotest::floatsParameter("c", 2, {1, 2, 3, 4}),
                    {"zero", 2, {}},
                    {"scaled", 12, {9, 0, 0, 0}}, // no node, but its parameter index
                    qotest::floatsParameter("Alpha", 1, {0.5f}),
                    qotest::floatsParameter("alpha", 1, {0.25f}),
                    qotest::floatsParameter("two", 13, {5, 6}),
                    {"flag", 7 | 0x80000000u, {}},
                    {"unset", 5, {}}};
    const Read read = readBody(qotest::writeEffectMaterialBody(r));
    ASSERT_FALSE(read.failed);
    const EffectMaterial& m = *read.material;

    ASSERT_EQ(m.techniques.getCount(), 3);
    for (int t : {0, 2}) {
        EXPECT_TRUE(m.techniques[t].name.isNull());
        EXPECT_EQ(m.techniques[t].passes.getCount(), 0);
        for (uint8_t v : m.techniques[t].variants)
            EXPECT_EQ(v, t) << "an unnamed technique names itself in every variant";
    }
    const EffectMaterial::Technique& t = m.techniques[1];
    EXPECT_EQ(t.variants[0], 1) << "entry 0 is the technique's own index";
    // The stored entries move up by one: 40 lands in variants[1] and 54 in variants[15].
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(t.variants[k + 1], 40 + k);
    EXPECT_EQ(t.flags, 3u);
    ASSERT_EQ(t.passes.getCount(), 1);
    EXPECT_EQ(t.passes[0].vertexProgramIndex, 1u);
    EXPECT_EQ(t.passes[0].storedStatesIndex, 3u);
    EXPECT_EQ(m.defaultTechnique, 1);

    ASSERT_EQ(m.parameters.getCount(), 8);
    EXPECT_EQ(m.parameters[0].words[3], bits(4));
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(m.parameters[1].words[w], 0u);
    // Without a node the first word is -1, while the index of the scaling parameter still arrives
    // in word 2. Reading accepts 9 although the record has only 8 parameters; range checks come
    // with resolution in a model.
    EXPECT_EQ(int32_t(m.parameters[2].words[0]), -1);
    EXPECT_EQ(m.parameters[2].words[2], 9u);
    EXPECT_EQ(m.alphaParameter, 4) << "\"Alpha\" does not count";
    EXPECT_EQ(m.parameters[5].words[1], bits(6));
    // Kind 7 has no value bytes: the top bit of its kind word is the value.
    EXPECT_EQ(m.parameters[6].words[0], 1u);
    EXPECT_EQ(m.effectSourceIndex, -1);
    EXPECT_EQ(m.tag, 0u);
}

TEST(EffectMaterialRecord, TruncatedRecordsAndKindsAbove14FailTheStream) {
    const Bytes body = qotest::writeEffectMaterialBody(qotest::quadMaterial("m"));
    // Every proper prefix must fail, including the empty one, so no field may be read past the end
    // unnoticed.
    for (size_t n = 0; n < body.size(); ++n)
        EXPECT_TRUE(readBody(Bytes(body.begin(), body.begin() + long(n))).failed) << n << " bytes";
    EXPECT_FALSE(readBody(body).failed);

    EffectMaterialRecord r;
    // A valid parameter follows the bad one, so the failure must last even though readable data
    // comes after it.
    r.parameters = {{"bad", 15, {}}, qotest::floatsParameter("after", 1, {1})};
    EXPECT_TRUE(readBody(qotest::writeEffectMaterialBody(r)).failed);
    // For this kind the top bit announces value bytes, here the 12 bytes of three 32-bit words.
    r.parameters[0].kindWord = 14 | 0x80000000u;
    r.parameters[0].value = Bytes(12, 0);
    EXPECT_FALSE(readBody(qotest::writeEffectMaterialBody(r)).failed);

    // A count far beyond the data is refused before anything is allocated for it.
    Bytes huge = qotest::writeMaterialCommon({});
    huge.insert(huge.end(), 20, 0);
    huge.insert(huge.end(), {0x7F, 0xFF, 0xFF, 0xFF});
    EXPECT_TRUE(readBody(huge).failed);
}

TEST_F(EffectMaterialModel, ResolutionFillsCodeStatesCompiledNamesNodesAndPrototype) {
    // The materials differ only in name. They still share code and prototype below, so the name
    // takes no part in either.
    ASSERT_TRUE(load(qotest::quadModel({qotest::quadMaterial("a"), qotest::quadMaterial("b")})));
    ASSERT_EQ(materials.size(), 2u);
    EffectMaterial& a = *materials[0];
    EffectMaterial& b = *materials[1];

    const EffectMaterial::Pass& p = a.techniques[0].passes[0];
    EXPECT_EQ(std::string(p.vertexProgramCode, size_t(p.vertexProgramCodeLength)), "vertex bytes");
    EXPECT_EQ(std::string(p.fragmentProgramCode, size_t(p.fragmentProgramCodeLength)), "fragment bytes");
    ASSERT_EQ(p.vertexProgramParameters.getCount(), 1);
    EXPECT_EQ(p.vertexProgramParameters[0].name, "wvp");
    ASSERT_EQ(p.storedStates.getCount(), 2);
    EXPECT_EQ(p.storedStates[1].value, 0x03020303u);
    EXPECT_EQ(p.vertexFunctionName, "mainVS");
    EXPECT_EQ(p.fragmentFunctionName, "mainFS");
    EXPECT_EQ(p.fragmentProfile, "ps_2_0");
    // The three states keep their order in the source: BlendFunc, BlendEnable, DepthTestEnable.
    // BlendFunc is therefore at 0 here but at 1 among the stored states, which come from the blob.
    ASSERT_EQ(p.compiledStates.getCount(), 3);
    EXPECT_EQ(p.compiledStates[0].value, 0x03020303u);
    EXPECT_EQ(a.techniques.getCount(), 1) << "the compiled surplus technique has no target";
    EXPECT_EQ(a.compiledSamplers.getCount(), 1);
    EXPECT_EQ(str(a.shaderCode).find("precision mediump float;\n"), 0u);

    EXPECT_EQ(a.parameters[3].node, model.nodes[1]);
    EXPECT_EQ(a.parameters[4].node, model.nodes[2]);
    EXPECT_NE(dynamic_cast<Qo::Fp::DirectionalLight*>(a.parameters[5].node), nullptr);

    // Equal code is pooled once.
    EXPECT_EQ(b.techniques[0].passes[0].vertexProgramCode, p.vertexProgramCode);
    EXPECT_EQ(a.shaderCode, b.shaderCode);

    EXPECT_EQ(a.prototypeHash, b.prototypeHash);
    EXPECT_TRUE(a.prototypeEquals(b));
    EXPECT_GE(a.prototypeIndex, 0);
    EXPECT_EQ(a.prototypeIndex, b.prototypeIndex);
    // Keeps the hash from before the changes. Parameter values may vary without leaving the
    // prototype, whereas a pass name, changed further down, splits it.
    const uint32_t hash = a.prototypeHash;
    a.setParameterValue(Qo::PureString("alpha"), 0.75f);
    a.animatableSet(0, Qo::Point3_float(9, 9, 9));
    EXPECT_EQ(a.calculatePrototypeHash(), hash) << "values take no part";
    EXPECT_TRUE(a.prototypeEquals(b));
    b.techniques[0].passes[0].name = Qo::PureString("other");
    EXPECT_FALSE(a.prototypeEquals(b));
}

TEST_F(EffectMaterialModel, AddToGivesBackItsBlocksAndACopyMovesItsNodes) {
    ASSERT_TRUE(load(qotest::quadModel({qotest::quadMaterial("a")})));
    // The components are put together anew from the resolved materials. Code or states used by
    // several passes appear once, and the source blob comes back empty.
    Qo::ModelMeta meta;
    model.getModelMeta(meta);
    auto* programs = dynamic_cast<Qo::ModelComponentCollection_ShaderProgram*>(
        meta.findModelComponentByTypeId(qotest::shaderProgramsTypeId));
    auto* raw = dynamic_cast<Qo::ModelComponentRawCollection_0xb0ff*>(
        meta.findModelComponentByTypeId(qotest::rawCollectionTypeId));
    ASSERT_NE(programs, nullptr);
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(programs->entries.getCount(), 2) << "each code once";
    EXPECT_EQ(programs->entries[1].code.getCount(), 14);
    ASSERT_EQ(raw->blobs.getCount(), 3) << "both state lists and the (empty) source";
    EXPECT_EQ(raw->blobs[0].getCount(), 16);
    EXPECT_EQ(raw->blobs[2].getCount(), 0);
    ASSERT_EQ(meta.animatables.getCount(), 4);
    EXPECT_EQ(meta.animatables[1], static_cast<Qo::Animatable*>(materials[0]));

    Qo::Fp::Model copy;
    model.copyTo(copy, 0, true);
    const std::vector<EffectMaterial*> copied = qotest::materialsOf(copy);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_NE(copied[0], materials[0]);
    // The copy must point at its own nodes; pointers into the first model would dangle once that
    // model goes.
    EXPECT_EQ(copied[0]->parameters[3].node, copy.nodes[1]);
    EXPECT_EQ(copied[0]->parameters[4].node, copy.nodes[2]);
}

TEST_F(EffectMaterialModel, AMaterialWithoutSourceKeepsNullCodeAndNoFunctionNames) {
    EffectMaterialRecord r = qotest::quadMaterial("plain");
    // All bits set is the index -1, meaning no source.
    r.effectSource = 0xFFFFFFFFu;
    ASSERT_TRUE(load(qotest::quadModel({r})));
    EXPECT_TRUE(materials[0]->shaderCode.isNull());
    EXPECT_TRUE(materials[0]->techniques[0].passes[0].vertexFunctionName.isNull());
    EXPECT_EQ(materials[0]->techniques[0].passes[0].compiledStates.getCount(), 0);
}

TEST_F(EffectMaterialModel, IndicesThatAddressNothingFailTheLoad) {
    struct Case {
        const char* what;
        void (*spoil)(EffectMaterialRecord&);
    };
    // The fixture has 2 programs, 3 blobs, 3 nodes and 6 parameters, so program 2, node 3 and
    // parameter 6 are the first indices past the end. The light case is in range, but node 1 is
    // the mover and no light.
    const Case cases[] = {
        {"vertex program", [](EffectMaterialRecord& r) { r.techniques[0].passes[0].vertexProgram = 2; }},
        {"fragment program", [](EffectMaterialRecord& r) { r.techniques[0].passes[1].fragmentProgram = 9; }},
        {"stored states", [](EffectMaterialRecord& r) { r.techniques[0].passes[0].storedStates = 9; }},
        {"source", [](EffectMaterialRecord& r) { r.effectSource = 9; }},
        {"node", [](EffectMaterialRecord& r) { r.parameters[3] = qotest::nodeParameter("n", 11, 3); }},
        {"light that is no light",
         [](EffectMaterialRecord& r) { r.parameters[4] = qotest::nodeParameter("l", 10, 1); }},
        {"scaling parameter",
         [](EffectMaterialRecord& r) { r.parameters[5] = qotest::scaledLightParameter("s", 2, 6); }},
    };
    for (const Case& c : cases) {
        EffectMaterialRecord r = qotest::quadMaterial("bad");
        c.spoil(r);
        Qo::Fp::Model m;
        EXPECT_FALSE(qotest::loadModel(m, qotest::quadModel({r}).build())) << c.what;
        EXPECT_TRUE(m.isEmpty());
    }
    // The same record unspoilt loads, which ties the failures above to the one changed field.
    Qo::Fp::Model m;
    EXPECT_TRUE(qotest::loadModel(m, qotest::quadModel({qotest::quadMaterial("good")}).build()));
}

TEST_F(EffectMaterialModel, TruncatedModelFailsWithoutLeaks) {
    const Bytes bytes = qotest::quadModel({qotest::quadMaterial("a")}).build();
    // The cuts lie near the start, halfway and five bytes before the end, so the load breaks off
    // with different amounts already read.
    for (size_t n : {size_t(60), size_t(140), size_t(200), bytes.size() / 2, bytes.size() - 5}) {
        Qo::Fp::Model m;
        EXPECT_FALSE(qotest::loadModel(m, Bytes(bytes.begin(), bytes.begin() + long(n)))) << n;
    }
}

TEST_F(EffectMaterialModel, ACloneOutlivesItsSourceWithCodeAndTextures) {
    ASSERT_TRUE(load(qotest::quadModel({qotest::quadMaterial("a")})));
    qotest::Slotted<Qo::PlaneTexture> texture;
    materials[0]->setParameterValue(1, &*texture);
    EXPECT_EQ(texture->getReferenceCount(), 3) << "the owner's, the repository's and the material's";

    Qo::SharedPointer<Qo::Material> clone(materials[0]->clone());
    EXPECT_EQ(texture->getReferenceCount(), 4);
    // A clone takes over neither a valid hash nor a repository slot.
    EXPECT_TRUE(clone->hashStale());
    EXPECT_EQ(clone->repositoryIndex, -1);
    // Once the model and the repository have let go, the source material is gone and its texture
    // reference with it, 4 down to 3. materials is cleared because its pointers no longer lead
    // anywhere.
    model.destroy();
    materials.clear();
    Qo::materialRepository.shutdown();
    EXPECT_EQ(texture->getReferenceCount(), 3);

    auto& c = static_cast<EffectMaterial&>(*clone);
    // The code bytes live in the shared pool, so they can be read here only because the clone
    // holds references of its own there.
    const EffectMaterial::Pass& p = c.techniques[0].passes[0];
    EXPECT_EQ(std::string(p.vertexProgramCode, size_t(p.vertexProgramCodeLength)), "vertex bytes");
    EXPECT_EQ(c.parameters[1].texture.get(), &*texture);
    EXPECT_EQ(c.tag, 7u);
    EXPECT_EQ(c.name, "a");
    clone = nullptr;
    EXPECT_EQ(texture->getReferenceCount(), 2);
}

TEST(EffectMaterialPool, EqualCodeIsHeldOnceAndFreedNodesAreReused) {
    const char abc[] = "abc";
    const char other[] = "other code";
    const int before = EffectMaterial::getPoolNodeCount();
    const EffectMaterial::CodeView first = EffectMaterial::addToPool({abc, 3});
    const EffectMaterial::CodeView second = EffectMaterial::addToPool({"abc", 3});
    EXPECT_EQ(first.bytes, second.bytes);
    EXPECT_NE(first.bytes, abc) << "a copy";
    // Length 0 gives a null view instead of a pool entry, so removing a null view, as done below,
    // has to be accepted too.
    EXPECT_EQ(EffectMaterial::addToPool({abc, 0}).bytes, nullptr);
    const int nodes = EffectMaterial::getPoolNodeCount();
    EXPECT_LE(nodes, before + 1);
    // Two adds are matched by two removes, after which the node is free for other code.
    EffectMaterial::removeFromPool(first);
    EffectMaterial::removeFromPool(second);
    EffectMaterial::removeFromPool({nullptr, 0});
    const EffectMaterial::CodeView reused = EffectMaterial::addToPool({other, 10});
    EXPECT_EQ(EffectMaterial::getPoolNodeCount(), nodes) << "the freed node takes the new code";
    EXPECT_EQ(std::string(reused.bytes, 10), "other code");
    EffectMaterial::removeFromPool(reused);
}

// A material with one parameter of the kind, for the instance comparisons.
std::unique_ptr<EffectMaterial> withParameter(int kind) {
    auto m = std::make_unique<EffectMaterial>();
    EffectMaterial::Parameter& p = m->parameters.add();
    p.kind = kind;
    for (int w = 0; w < 16; ++w)
        p.words[w] = uint32_t(w + 1);
    return m;
}

TEST(EffectMaterialInstance, HashAndEqualityCoverEachKindsWords) {
    // kind, words covered (0 for the reference kinds)
    const int covered[15] = {1, 1, 4, 12, 12, 16, 16, 1, 0, 0, 0, 0, 0, 2, 3};
    for (int kind = 0; kind <= 14; ++kind) {
        auto a = withParameter(kind);
        auto b = withParameter(kind);
        EXPECT_EQ(a->calculateInstanceHash(), b->calculateInstanceHash()) << kind;
        EXPECT_TRUE(a->instanceEquals_hashSame(*b)) << kind;
        EXPECT_FALSE(a->hashStale());
        if (covered[kind]) {
            // Flips one bit in the last covered word, then in the first uncovered one. For kind 2,
            // which covers 4, a change of word 3 must show and one of word 4 must not. The bit is
            // flipped back in between so that only one word differs at a time.
            b->parameters[0].words[covered[kind] - 1] ^= 1;
            EXPECT_NE(a->calculateInstanceHash(), b->calculateInstanceHash()) << kind;
            EXPECT_FALSE(a->instanceEquals_hashSame(*b)) << kind;
            b->parameters[0].words[covered[kind] - 1] ^= 1;
        }
        if (covered[kind] < 16) {
            b->parameters[0].words[covered[kind]] ^= 1;
            EXPECT_EQ(a->calculateInstanceHash(), b->calculateInstanceHash())
                << "uncovered word, kind " << kind;
            EXPECT_TRUE(a->instanceEquals_hashSame(*b)) << kind;
        }
        if (!covered[kind]) {
            Qo::Fp::Transformable node;
            Qo::PlaneTexture texture;
            // The owner reference keeps the count from reaching zero when the material lets go,
            // since a texture on the stack must not be deleted.
            texture.addOwnerReference();
            if (kind == EffectMaterial::Kind_Texture)
                a->parameters[0].texture = &texture;
            else
                a->parameters[0].node = &node;
            EXPECT_NE(a->calculateInstanceHash(), b->calculateInstanceHash()) << kind;
            EXPECT_FALSE(a->instanceEquals_hashSame(*b)) << kind;
            // The material outlives the local texture, so the pointer is cleared while the texture
            // still exists.
            a->parameters[0].texture = nullptr;
        }
    }
    auto one = withParameter(1);
    auto two = withParameter(1);
    two->parameters.add();
    EXPECT_FALSE(one->instanceEquals_hashSame(*two)) << "other parameter counts";
}

TEST(EffectMaterialInstance, SettersAndCopiesMarkTheHashStale) {
    auto m = withParameter(EffectMaterial::Kind_Float);
    m->parameters[0].name = Qo::PureString("f");
    // Brings the hash up to date, so a later stale flag can only come from the setter under test.
    auto fresh = [&] {
        m->calculateInstanceHash();
        return !m->hashStale();
    };
    ASSERT_TRUE(fresh());
    m->animatableSet(0, true);
    EXPECT_TRUE(m->hashStale());
    ASSERT_TRUE(fresh());
    m->animatableSet(0, true);
    EXPECT_FALSE(m->hashStale()) << "unchanged";
    m->animatableSet(0, 0.5f);
    EXPECT_TRUE(m->hashStale());
    ASSERT_TRUE(fresh());
    // The value is already 0.5, so the hash stays valid. The result is the parameter's index, or
    // -1 for an unknown name.
    EXPECT_EQ(m->setParameterValue(Qo::PureString("f"), 0.5f), 0);
    EXPECT_FALSE(m->hashStale());
    EXPECT_EQ(m->setParameterValue(Qo::PureString("missing"), 1.0f), -1);
    EXPECT_EQ(m->getParameterIndexByName(Qo::PureString("missing")), -1);
    // Writing a point into a parameter of the one-float kind still stores all three words.
    m->animatableSet(0, Qo::Point3_float(1, 2, 3));
    EXPECT_TRUE(m->hashStale());
    EXPECT_EQ(m->parameters[0].words[2], bits(3));
    ASSERT_TRUE(fresh());
    m->setParameterValue(0, nullptr);
    EXPECT_FALSE(m->hashStale()) << "the same texture (none)";
    m->animatableSet(7, 1.0f); // outside the parameters: nothing
    m->animatableSet(-3, true);
    EXPECT_FALSE(m->hashStale());

    EffectMaterial copy;
    m->copyTo_(copy);
    EXPECT_TRUE(copy.hashStale());

    // Index -1 addresses the priority. Values are rounded to the nearest integer with ties to
    // even: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2.
    for (auto [value, priority] : {std::pair{2.6f, 3}, {2.5f, 2}, {3.5f, 4}, {-1.5f, -2}}) {
        m->animatableSet(-1, value);
        EXPECT_EQ(int32_t(m->priority), priority) << value;
    }
    EXPECT_EQ(m->animatableCategory(), 0x201000u);
    EXPECT_FALSE(m->equals_(*m));
}

std::string filtered(const std::string& code, const char* block, bool blockOnly = false) {
    Qo::String out;
    EffectMaterial::getFilteredShaderCode(Qo::ConstString(code.data(), int(code.size())),
                                          Qo::ConstString(block), blockOnly, out);
    return str(out);
}

TEST(EffectMaterialFilter, BlocksLineDirectivesAndCarriageReturns) {
    const std::string code = "A\n// QOBEGIN vs\nB\n// QOEND\n// QOBEGIN fs\nC\n// QOEND\n";
    EXPECT_EQ(filtered(code, "vs"), "A\n\nB\n\n\n\n\n");
    EXPECT_EQ(filtered(code, "fs"), "A\n\n\n\n\nC\n\n");
    EXPECT_EQ(filtered(code, "fs", true), "\n\n\n\n\nC\n\n") << "block-only drops the shared code";
    // Lines that start with "#line" vanish without a blank in their place, "#lin" is kept, and the
    // last line gains the newline it lacked.
    EXPECT_EQ(filtered("#line 5\nx\n#lin\n#line\nlast", ""), "x\n#lin\nlast\n");
    // The blanks around the block name and the carriage returns do not count in the comparison and
    // do not reach the output.
    EXPECT_EQ(filtered("// QOBEGIN  vs \r\nB\r\n// QOEND\n", "vs"), "\nB\n\n");
    EXPECT_EQ(filtered("// QOBEGIN vs\nB\n", "v"), "\n\n") << "names compare by length too";
    const std::string longLine(40000, 'x');
    EXPECT_EQ(filtered(longLine, ""), longLine + "\n");
}

TEST(EffectMaterialFilter, TheRewriteFlagSweepsUntilNothingChanges) {
    // The flag is static, shared by all materials, so it is set back to false before the test
    // ends. The checks in between are EXPECT, which go on after a failure, so the reset is
    // reached.
    EffectMaterial::siOS8HackEnabled = true;
    EXPECT_EQ(filtered("mul(pos4_t(a) mul(pos4_t(b)\n", ""), "mul(vec4(a) mul(vec4(b)\n");
    EXPECT_EQ(filtered("x = color3_t(1, 2, 3);\n", ""), "x= vec3(1, 2, 3);\n") << "row 15 drops its blank";
    EXPECT_EQ(filtered("c = color4_t(o_pcolor*k);\n", ""), "c = vec4(o_pcolor*k);\n");
    EXPECT_EQ(filtered("// QOBEGIN f\nmul(pos4_t(x)\n// QOEND\n", "g"), "\n\n\n") << "only copied lines";
    EffectMaterial::siOS8HackEnabled = false;
    EXPECT_EQ(filtered("mul(pos4_t(a)\n", ""), "mul(pos4_t(a)\n");
}

} // namespace

} // namespace effect_material_test
