/*
 * Checks the effect language parser by itself and then the compiler that puts macro decisions and
 * a result cache in front of it. The parser tests feed short texts through Effect and compare
 * state pairs, names and exact messages, including file and line. The compiler tests go through
 * Compiled, whose members refer to data held by the compiler's cache, so the compiler has to
 * outlive the results that are read. From there they check which conditionals are resolved, where
 * the shader code ends, how equal sources and failures are reused, and that concurrent callers
 * share the work.
 */
#include "Qo/EffectMaterialCompiler.h"
#include "Qo/TypeRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Qo::EffectMaterial;
using Qo::EffectMaterialCompiler;
// State id and value in the order the parser produced them. Comparisons are therefore sensitive to
// order and to repeated states.
typedef std::vector<std::pair<uint32_t, uint32_t>> Pairs;

// The length comes from the string, not from a terminator, so views into a longer text are copied
// correctly. Null text becomes an empty std::string, which relies on its length being 0.
std::string str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// Gives the bit pattern of a float, the form in which float states are stored. Copying the bytes
// avoids reading the float through a pointer of another type.
uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

Pairs pairsOf(const Qo::DynamicArray<EffectMaterial::StatePair>& states) {
    Pairs pairs;
    for (const EffectMaterial::StatePair& p : states)
        pairs.emplace_back(p.id, p.value);
    return pairs;
}

// The effect language parser alone, on text that is already preprocessed.
struct Effect {
    // Parsing happens once in the constructor, and the outputs stay here for the test to inspect.
    EffectMaterialCompiler compiler;
    Qo::DynamicArray<EffectMaterial::Sampler> samplers;
    Qo::DynamicArray<EffectMaterial::Technique> techniques;
    Qo::TextFileMessages messages;
    bool ok;

    explicit Effect(const std::string& text) {
        messages.fileName = "m";
        // Numbering starts at 1 with the file name m, so an error on the first line of a text
        // reads "m:1: ...".
        messages.line = 1;
        ok = compiler.parse(EffectMaterialCompiler::ParseMode_GlEs,
                            Qo::ConstString(text.data(), int(text.size())), samplers, techniques, messages);
    }
    std::string text() const { return str(messages.text); }
    // Indexes without a check, so ok has to be asserted first: a failed parse may have no
    // technique to return.
    const EffectMaterial::Pass& pass() const { return techniques[0].passes[0]; }
};

std::string inPass(const std::string& statements) {
    return "technique T { pass P {\n" + statements + " } }";
}

// ---- pass states --------------------------------------------------------------------------

TEST(EffectLanguage, PassStatementsGiveStatePairs) {
    const float quarter = 0.25f;
    // A blend pair holds the source factor in its upper 16 bits and the destination factor in the
    // lower 16. SrcAlpha is 0x0302 and OneMinusSrcAlpha is 0x0303, which gives 0x03020303. One and
    // Zero give 0x00010000. QoBlend expands to the enable state 4 plus such a pair, except for
    // none, which gives just {4, 0}. State and factor values match in any letter case.
    const struct {
        const char* statements;
        // For state 8 the comparison sits in the low three bits and the reference float fills the
        // rest, so those bits of the float are cleared first. 0.3f is 0x3E99999A, masked it is
        // 0x3E999998, and with GEqual (6) it becomes 0x3E99999E. For 0.25 and 0.5 these bits are
        // already zero. A reference alone takes comparison 4, and a comparison alone takes
        // reference 0.5. When both are given they share one pair, placed after the DepthFunc
        // written between them.
        Pairs pairs;
    } cases[] = {
        {"DepthFunc = LEqual;", {{7, 3}}},
        {"DepthFunc = lequal ;", {{7, 3}}},
        {"DepthFunc = Never; DepthFunc = less; DepthFunc = EQUAL; DepthFunc = Greater;",
         {{7, 0}, {7, 1}, {7, 2}, {7, 4}}},
        {"DepthFunc = NotEqual; DepthFunc = GEqual; DepthFunc = Always;", {{7, 5}, {7, 6}, {7, 7}}},
        {"BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha);", {{6, 0x03020303}}},
        {"BlendFunc = int2( One,Zero) ;", {{6, 0x00010000}}},
        {"BlendFunc = int2(ConstantAlpha, OneMinusDestColor);", {{6, 0x80030307}}},
        {"BlendFunc = int2(srcalphasaturate, OneMinusConstantColor);", {{6, 0x03088002}}},
        {"BlendFunc = int2(DstAlpha, OneMinusDstAlpha); BlendFunc = int2(SrcColor, OneMinusSrcColor);",
         {{6, 0x03040305}, {6, 0x03000301}}},
        {"BlendFunc = int2(DstColor, ConstantColor);", {{6, 0x03068001}}},
        {"QoBlend = none;", {{4, 0}}},
        {"QoBlend = blend;", {{4, 1}, {6, 0x03020303}}},
        {"QoBlend = add;", {{4, 1}, {6, 0x03020001}}},
        {"QoBlend = sub;", {{4, 1}, {6, 0x03020001}}},
        {"QoBlend = MUL;", {{4, 1}, {6, 0x03060000}}},
        {"QoBlend = pblend;", {{4, 1}, {6, 0x00010303}}},
        {"QoBlend = padd;", {{4, 1}, {6, 0x00010001}}},
        {"QoAlphaRef = 0.25;", {{8, 4 | bits(quarter)}}},
        {"QoAlphaFunc = Less;", {{8, 1 | bits(0.5f)}}},
        {"QoAlphaFunc = GreaterEqual; DepthFunc = Less; QoAlphaRef = 0.3;",
         {{7, 1}, {8, 6 | (bits(0.3f) & ~7u)}}},
        {"QoAlphaFunc = Never;", {{8, 0 | bits(0.5f)}}},
        {"QoAlphaFunc = always;", {{8, 7 | bits(0.5f)}}},
        {"AlphaFunc = float2(GEqual, 0.5);", {{8, 6 | bits(0.5f)}}},
        {"AlphaFunc = float2(Less,0.3) ;", {{8, 1 | (bits(0.3f) & ~7u)}}},
        {"CullFaceEnable = true; DepthTestEnable = FALSE; DepthMask = true; BlendEnable = false; "
         "AlphaTestEnable = true;",
         {{1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}}},
        {"QoCullFaceEnable = true; QoDepthWriteEnable = false; QoDepthTestEnable = true;",
         {{1, 1}, {3, 0}, {2, 1}}},
        {"QoCullFace = none; QoCullFace = back; QoCullFace = Front;", {{1, 0}, {1, 1}, {1, 2}}},
        {"", {}},
    };
    // Repeated statements are not merged: four DepthFunc lines must give four pairs in source
    // order. The empty statement list is valid and gives no pairs.
    for (const auto& c : cases) {
        Effect effect(inPass(c.statements));
        // Has to stop the test on failure, because pass() below indexes the first technique and
        // pass.
        ASSERT_TRUE(effect.ok) << c.statements << "\n" << effect.text();
        EXPECT_EQ(pairsOf(effect.pass().compiledStates), c.pairs) << c.statements;
    }
}

TEST(EffectLanguage, ShaderStatementsNameFunctionsAndProfiles) {
    // The parentheses after the function name are optional, and the name must come out the same
    // without them or the blank before the semicolon.
    Effect effect(inPass("VertexShader = compile vs_2_0 mainVS();\n"
                         "PixelShader = compile ps_2_0 mainPS ;\n"));
    ASSERT_TRUE(effect.ok) << effect.text();
    const EffectMaterial::Pass& pass = effect.pass();
    EXPECT_EQ(pass.name, "P");
    EXPECT_EQ(pass.vertexFunctionName, "mainVS");
    EXPECT_EQ(pass.vertexProfile, "vs_2_0");
    EXPECT_EQ(pass.fragmentFunctionName, "mainPS");
    EXPECT_EQ(pass.fragmentProfile, "ps_2_0");
    // Shader statements fill the name and profile fields and add no state pair.
    EXPECT_TRUE(pass.compiledStates.isEmpty());

    // A later NULL undoes an earlier assignment in the same pass, clearing the profile together
    // with the function name.
    Effect cleared(
        inPass("PixelShader = compile ps_2_0 mainPS();\nPixelShader = NULL;\nVertexShader = null ;"));
    ASSERT_TRUE(cleared.ok) << cleared.text();
    EXPECT_TRUE(cleared.pass().fragmentFunctionName.isNull());
    EXPECT_TRUE(cleared.pass().fragmentProfile.isNull());
    EXPECT_TRUE(cleared.pass().vertexFunctionName.isNull());
}

TEST(EffectLanguage, BadPassStatementsGiveTheirMessages) {
    // Two rows pin down how blanks are treated. The blank before a comma belongs to the word, so
    // 'SrcAlpha ' is no known factor. The equals sign must stand apart from the state name, so
    // "DepthMask=true;" reports a missing '='. QoAlphaFunc also has its own value names: it takes
    // GreaterEqual but not LEqual, which DepthFunc accepts.
    const struct {
        const char* statements;
        const char* message;
    } cases[] = {
        {"BlendFunc = int2(SrcAlpha , One);", "invalid BlendFunc 'SrcAlpha '\n"},
        {"BlendFunc = int2(SrcAlpha, Two);", "invalid BlendFunc 'Two'\n"},
        {"BlendFunc = float2(SrcAlpha, One);", "'int2' expected"},
        {"BlendFunc = int2 SrcAlpha, One);", "'(' expected"},
        {"BlendFunc = int2(SrcAlpha One);", "',' expected"},
        {"BlendFunc = int2(SrcAlpha, One;", "')' expected"},
        {"DepthFunc = Sometimes;", "invalid DepthFunc 'Sometimes'\n"},
        {"DepthFunc = ;", "invalid DepthFunc ''\n"},
        {"AlphaFunc = float2(Sometimes, 0.5);", "invalid AlphaFunc 'Sometimes'\n"},
        {"AlphaFunc = float2(Less, half);", "float expected instead of 'half'\n"},
        {"AlphaFunc = int2(Less, 0.5);", "'float2' expected"},
        {"DepthMask = maybe;", "unknown value 'maybe'"},
        {"Fog = true;", "unknown state 'Fog'"},
        {"QoAlphaRef = high;", "<float> expected"},
        {"QoAlphaFunc = LEqual;", "unknown value 'LEqual'"},
        {"DepthMask true;", "'=' expected"},
        {"DepthMask = true", "';' expected"},
        {"DepthMask=true;", "'=' expected"},
        {"VertexShader = assemble vs mainVS;", "'compile' or 'NULL' expected"},
    };
    for (const auto& c : cases) {
        Effect effect(inPass(c.statements));
        EXPECT_FALSE(effect.ok) << c.statements;
        // One line break is added to every message. The "invalid ..." and "float expected"
        // messages already end in one, so their full text ends with two.
        EXPECT_EQ(effect.text(), std::string("m:2: ") + c.message + "\n") << c.statements;
    }
}

TEST(EffectLanguage, TextEndingInsideAStatementGivesTheMissingPart) {
    // Each text breaks off, or goes wrong, one step earlier or later in the grammar, so the
    // message shows which part the parser was waiting for. A text without the technique keyword,
    // even an empty one, is reported as having no techniques.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"technique T { pass P { DepthFunc =", "DepthFunc expected\n"},
        {"technique T { pass P { DepthMask =", "<value> expected"},
        {"technique T { pass P { DepthMask", "'=' expected"},
        {"technique T { pass P {", "<state> expected"},
        {"technique T { pass P { VertexShader =", "'compile' or 'NULL' expected"},
        {"technique T { pass P { VertexShader = compile", "<profile> expected"},
        {"technique T { pass P { VertexShader = compile vs_2_0", "<functionname> expected"},
        {"technique T { pass", "pass name expected"},
        {"technique T { pass P", "'{' expected"},
        {"technique T { pass P }", "'{' expected"},
        {"technique T { P }", "pass or '}' expected"},
        {"technique T {", "pass or '}' expected"},
        {"technique T { }", "no passes found"},
        {"technique T", "'{' expected"},
        {"technique T < string a = \"x\";", "annotation parse error"},
        {"technique", "technique name expected"},
        {"float4 x;", "no techniques found"},
        {"", "no techniques found"},
    };
    for (const auto& c : cases) {
        Effect effect(c.text);
        EXPECT_FALSE(effect.ok) << c.text;
        EXPECT_EQ(effect.text(), std::string("m:1: ") + c.message + "\n") << c.text;
    }
}

TEST(EffectLanguage, MessagesCountLinesAndFollowLineDirectives) {
    Effect plain("\n\ntechnique T {\n\n}\n");
    EXPECT_EQ(plain.text(), "m:5: no passes found\n");
    Effect annotated("technique T <\n\n> { pass P {\nFog = 1; } }");
    EXPECT_EQ(annotated.text(), "m:4: unknown state 'Fog'\n");
    Effect moved("x\n#line 10 \"lit.fx\"\ntechnique T {\n}\n");
    EXPECT_EQ(moved.text(), "lit.fx:11: no passes found\n");
    // A carriage return before the line feed must neither end up in the file name nor count as a
    // second line.
    Effect crlf("#line 3 \"a.fx\"\r\ntechnique T {\r\n}");
    EXPECT_EQ(crlf.text(), "a.fx:4: no passes found\n");
    Effect blend(inPass("\nBlendFunc = int2(One,\n\nTwo);"));
    EXPECT_EQ(blend.text(), "m:5: invalid BlendFunc 'Two'\n\n");
}

// ---- techniques ---------------------------------------------------------------------------

TEST(EffectLanguage, TechniquesHaveTheirOwnIndexInEveryVariantEntry) {
    // The second technique uses the keyword in capitals and an annotation with two entries. Both
    // must be accepted, and the annotation leaves no trace in the result.
    Effect effect("technique T0 { pass P0 { } pass P1 { DepthMask = false; } }\n"
                  "TECHNIQUE T1 < string group = \"scene\";\n int n = 2; > { pass Only { } }\n");
    ASSERT_TRUE(effect.ok) << effect.text();
    ASSERT_EQ(effect.techniques.getCount(), 2);
    for (int t = 0; t < 2; ++t) {
        const EffectMaterial::Technique& technique = effect.techniques[t];
        EXPECT_EQ(technique.flags, 0u);
        // After parsing, every variant entry of a technique holds that technique's own index, so
        // any variant selects the technique itself.
        for (uint8_t variant : technique.variants)
            EXPECT_EQ(variant, t);
    }
    EXPECT_EQ(effect.techniques[0].name, "T0");
    EXPECT_EQ(effect.techniques[1].name, "T1");
    ASSERT_EQ(effect.techniques[0].passes.getCount(), 2);
    EXPECT_EQ(effect.techniques[0].passes[1].name, "P1");
    EXPECT_EQ(pairsOf(effect.techniques[0].passes[1].compiledStates), (Pairs{{3, 0}}));
    EXPECT_EQ(effect.techniques[1].passes[0].name, "Only");
}

// ---- samplers -----------------------------------------------------------------------------

TEST(EffectLanguage, SamplersAreDeclaredOnceWithTheirStates) {
    // The name s is declared twice and the first declaration wins, so the MinFilter of the second
    // is dropped and no second entry appears. A Texture assignment is parsed but gives no state
    // pair, which leaves volume with just its MaxMipLevel. Integers may be hexadecimal (0x10 is
    // 16), and the semicolon after the closing brace is optional.
    Effect effect(
        "sampler2D s;\n"
        "sampler s = sampler_state { MinFilter = Linear; }\n"
        "uniform sampler2D baseMap;\n"
        "sampler3D volume: register(s3) = sampler_state { Texture = <volumeTexture> ; MaxMipLevel = 2; }\n"
        "samplerCUBE env = sampler_state {\n"
        "  Texture = <envTexture>;\n"
        "  AddressU = Clamp; AddressV = mirroronce; AddressW = MirrorOnceBorderHalf;\n"
        "  MagFilter = Point; MinFilter = Anisotropic; MipFilter = NONE;\n"
        "  MipMapLodBias = -0.5; MaxMipLevel = 0x10; MaxAnisotropy = 4 ;\n"
        "}\n"
        "SAMPLER plain ;\n"
        "sampler2D wrapped = sampler_state { AddressU = Wrap; AddressV = Mirror; AddressW = Border;\n"
        "  MinFilter = none; MagFilter = linear; }\n"
        "sampler2D edges = sampler_state { AddressU = BorderHalf; AddressV = MirrorOnceBorder; } ;\n"
        "technique T { pass P { } }\n");
    ASSERT_TRUE(effect.ok) << effect.text();
    // The pairs follow the source order, not the id order: wrapped sets MinFilter before MagFilter
    // and so lists 5 before 4. MipMapLodBias is kept as the bits of its float.
    const struct {
        const char* name;
        Pairs states;
    } expected[] = {
        {"s", {}},
        {"baseMap", {}},
        {"volume", {{8, 2}}},
        {"env", {{1, 3}, {2, 5}, {3, 7}, {4, 2}, {5, 4}, {6, 1}, {7, bits(-0.5f)}, {8, 16}, {9, 4}}},
        {"plain", {}},
        {"wrapped", {{1, 1}, {2, 2}, {3, 4}, {5, 1}, {4, 3}}},
        {"edges", {{1, 6}, {2, 8}}},
    };
    // Stops on a mismatch, because the loop below uses the same index for expected.
    ASSERT_EQ(effect.samplers.getCount(), int(sizeof expected / sizeof expected[0]));
    for (int i = 0; i < effect.samplers.getCount(); ++i) {
        EXPECT_EQ(effect.samplers[i].name, expected[i].name);
        EXPECT_EQ(pairsOf(effect.samplers[i].states), expected[i].states) << expected[i].name;
    }
}

TEST(EffectLanguage, BadSamplerDeclarationsGiveTheirMessages) {
    // The sampler keywords match in any letter case, but sampler_state must be written exactly so.
    // The last row shows that a sampler type in a function's parameter list is read as a
    // declaration too, and fails at the word after the comma.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"sampler2D", "sampler name expected"},
        {"sampler2D s", "'=' expected, got ''"},
        {"sampler2D s sampler_state", "'=' expected, got 'sampler_state'"},
        {"sampler2D s : register(s0)", "'=' expected, got ':'"},
        {"sampler2D s = foo", "sampler_state expected"},
        {"sampler2D s = Sampler_State {", "sampler_state expected"},
        {"sampler2D s = sampler_state MinFilter", "'{' expected"},
        {"sampler2D s = sampler_state { MinFilter Linear; }", "'=' expected"},
        {"sampler2D s = sampler_state { Texture =", "texture expected"},
        {"sampler2D s = sampler_state { Texture = <t> }", "';' expected"},
        {"sampler2D s = sampler_state { MinFilter = Linear", "';' expected"},
        {"sampler2D s = sampler_state { MinFilter = Linear;", "<state> expected"},
        {"sampler2D s = sampler_state { Wrap = Linear; }", "unknown state 'Wrap'"},
        {"sampler2D s = sampler_state { MinFilter = Bilinear; }", "unknown value 'Bilinear'"},
        {"sampler2D s = sampler_state { MaxMipLevel = many; }", "<integer> expected"},
        {"sampler2D s = sampler_state { MipMapLodBias = x; }", "<float> expected"},
        {"vec4 f( sampler2D s, vec2 uv)", "'=' expected, got 'vec2'"},
    };
    for (const auto& c : cases) {
        Effect effect(c.text);
        EXPECT_FALSE(effect.ok) << c.text;
        EXPECT_EQ(effect.text(), std::string("m:1: ") + c.message + "\n") << c.text;
    }
}

// ---- the compiler and its cache -----------------------------------------------------------

const char* const techniqueText = "technique T { pass P { } }\n";

// The result of one compile call. The code and arrays refer to storage kept by the compiler, so
// equal sources give equal pointers, and destroying the compiler's cache ends their use.
struct Compiled {
    bool ok;
    Qo::ConstString code;
    Qo::StaticArrayBase<EffectMaterial::Sampler> samplers;
    Qo::StaticArrayBase<EffectMaterial::Technique> techniques;
    Qo::ConstString messages;

    Compiled(EffectMaterialCompiler& compiler, const std::string& source, const char* name = "mat") {
        // The name goes into the messages and is not part of what identifies a source.
        ok = compiler.parse(Qo::ConstString(source.data(), int(source.size())), name, Qo::ConstString("", 0),
                            code, samplers, techniques, &messages);
    }
};

TEST(EffectMaterialCompiler, DecidesTheTargetMacros) {
    const struct {
        const char* macro;
        bool defined;
    } macros[] = {
        {"QO_XBOX360", false},  {"QO_WIIU", false},         {"QO_D3D11", false},
        {"QO_OPENGL_ES", true}, {"QO_GLSL", true},          {"QO_CgQoMaterial", true},
        {"QO_PS3", false},      {"QO_PSP2", false},         {"QO_CTR", false},
        {"QO_PS4", false},      {"QO_D3D11_FL10_0", false}, {"QO_D3D11_FL11_0", false},
        {"__XBOX_ONE", false},
    };
    for (const auto& m : macros) {
        EffectMaterialCompiler compiler;
        // Each macro is tested with both #ifdef and #ifndef. A defined macro keeps "yes" and drops
        // the NOT block, while an undefined one keeps "no" and NOT. The technique at the end is
        // needed for the parse to succeed.
        const std::string source = std::string("#ifdef ") + m.macro + "\nyes\n#else\nno\n#endif\n#ifndef " +
                                   m.macro + "\nNOT\n#endif\n" + techniqueText;
        Compiled compiled(compiler, source);
        ASSERT_TRUE(compiled.ok) << m.macro << str(compiled.messages);
        EXPECT_EQ(str(compiled.code), m.defined ? "yes\n" : "no\nNOT\n") << m.macro;
    }

    EffectMaterialCompiler compiler;
    // Only #ifdef and #ifndef on a macro known to the compiler are resolved. An #if expression
    // stays as written, even when it names QO_GLSL, and so does #ifdef QO_VERTEX, which is still
    // open because the same code holds both the vertex and the fragment part.
    Compiled mixed(compiler, std::string("#ifdef QO_GLSL\nA\n#else\nB\n#endif\n"
                                         "#ifdef QO_PS3\nC\n#else\nD\n#endif\n"
                                         "#if defined(QO_GLSL)\nE\n#endif\n"
                                         "#ifdef QO_VERTEX\nF\n#endif\n") +
                                 techniqueText);
    ASSERT_TRUE(mixed.ok);
    EXPECT_EQ(str(mixed.code), "A\nD\n#if defined(QO_GLSL)\nE\n#endif\n#ifdef QO_VERTEX\nF\n#endif\n");
}

// A hand-written source: GLSL ES 1.00 for this target, another platform's code in the
// other branch, and two techniques.
const char* const litSource =
    "// Lit, textured surface.\n"
    "#ifdef QO_GLSL\n"
    "precision mediump float;\n"
    "uniform sampler2D baseMap;\n"
    "uniform mat4 worldViewProjection;\n"
    "varying vec2 uv;\n"
    "#ifdef QO_VERTEX\n"
    "attribute vec4 position;\n"
    "attribute vec2 texCoord0;\n"
    "void main() { uv = texCoord0; gl_Position = worldViewProjection * position; }\n"
    "#endif\n"
    "#ifdef QO_FRAGMENT\n"
    "void main() { gl_FragColor = texture2D(baseMap, uv); }\n"
    "#endif\n"
    "#else\n"
    "sampler2D baseMap : register(s0) = sampler_state { MinFilter = Linear; };\n"
    "float4 mainPS(float2 uv : TEXCOORD0) : COLOR { return tex2D(baseMap, uv); }\n"
    "#endif\n"
    "#ifdef QO_PS3\n"
    "sampler2D envMap = sampler_state { AddressU = Clamp; }\n"
    "#else\n"
    "sampler2D envMap = sampler_state { AddressU = Wrap; MagFilter = Linear; }\n"
    "#endif\n"
    "\n"
    "technique Opaque < string group = \"scene\"; >\n"
    "{\n"
    "    pass P0\n"
    "    {\n"
    "        VertexShader = compile vs_2_0 mainVS();\n"
    "        PixelShader = compile ps_2_0 mainPS();\n"
    "        QoCullFace = back;\n"
    "        DepthFunc = LEqual;\n"
    "        QoBlend = none;\n"
    "    }\n"
    "}\n"
    "technique Transparent\n"
    "{\n"
    "    pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 mainPS();\n"
    "              QoBlend = blend; QoDepthWriteEnable = false; QoAlphaRef = 0.25; }\n"
    "}\n";

TEST(EffectMaterialCompiler, CompilesAHandWrittenSource) {
    EffectMaterialCompiler compiler;
    Compiled compiled(compiler, litSource);
    ASSERT_TRUE(compiled.ok) << str(compiled.messages);
    const std::string code = str(compiled.code);
    // The #ifdef line between the comment and the precision statement is gone without leaving a
    // blank line.
    EXPECT_EQ(code.find("// Lit, textured surface.\nprecision mediump float;\n"), 0u) << code;
    EXPECT_NE(code.find("#ifdef QO_VERTEX\n"), std::string::npos);
    // The name stands in the discarded branch and in the techniques, so finding it would mean that
    // one of the two leaked into the shader code.
    EXPECT_EQ(code.find("mainPS"), std::string::npos);
    // The code stops right before the word technique, so the blank line in front of it is still
    // included.
    EXPECT_EQ(code.substr(code.size() - 2), "\n\n");

    ASSERT_EQ(compiled.samplers.getCount(), 2);
    EXPECT_EQ(compiled.samplers[0].name, "baseMap");
    // The branch for other platforms also declares baseMap, with a MinFilter. Its states must not
    // appear, because that branch is removed before samplers are read.
    EXPECT_TRUE(compiled.samplers[0].states.isEmpty());
    EXPECT_EQ(compiled.samplers[1].name, "envMap");
    // These are the states of the #else branch: Wrap gives {1, 1} and a linear MagFilter gives {4,
    // 3}. A Clamp value of 3 would mean that the QO_PS3 branch was taken.
    EXPECT_EQ(pairsOf(compiled.samplers[1].states), (Pairs{{1, 1}, {4, 3}}));

    ASSERT_EQ(compiled.techniques.getCount(), 2);
    const EffectMaterial::Pass& opaque = compiled.techniques[0].passes[0];
    EXPECT_EQ(opaque.vertexFunctionName, "mainVS");
    EXPECT_EQ(opaque.fragmentProfile, "ps_2_0");
    EXPECT_EQ(pairsOf(opaque.compiledStates), (Pairs{{1, 1}, {7, 3}, {4, 0}}));
    const EffectMaterial::Pass& transparent = compiled.techniques[1].passes[0];
    EXPECT_EQ(pairsOf(transparent.compiledStates),
              (Pairs{{4, 1}, {6, 0x03020303}, {3, 0}, {8, 4 | bits(0.25f)}}));
    EXPECT_EQ(compiled.techniques[1].variants[15], 1);
}

// An effect states a sampler's states in a block that no shader takes, ahead of the GLSL
// declaration of the same name: the first declaration gives the sampler its states, and the
// shaders see only the GLSL one.
TEST(EffectMaterialCompiler, SamplerStatesStandInABlockNoShaderTakes) {
    EffectMaterialCompiler compiler;
    Compiled compiled(compiler, "// QOBEGIN samplerStates\n"
                                "sampler2D baseMap = sampler_state { MaxAnisotropy = 1; }\n"
                                "// QOEND\n"
                                "uniform sampler2D baseMap;\n"
                                "// QOBEGIN mainFS\n"
                                "void main() { gl_FragColor = texture2D(baseMap, vec2(0.5)); }\n"
                                "// QOEND\n"
                                "technique T { pass P { PixelShader = compile ps_2_0 mainFS(); } }\n");
    ASSERT_TRUE(compiled.ok) << str(compiled.messages);
    ASSERT_EQ(compiled.samplers.getCount(), 1);
    EXPECT_EQ(pairsOf(compiled.samplers[0].states), (Pairs{{9, 1}}));
    Qo::String shader;
    // The compiled code still carries the QOBEGIN blocks. Asking for mainFS keeps that block and
    // the text outside blocks, and leaves samplerStates out.
    EffectMaterial::getFilteredShaderCode(compiled.code, Qo::ConstString("mainFS"), false, shader);
    EXPECT_EQ(str(shader).find("sampler_state"), std::string::npos) << str(shader);
    EXPECT_NE(str(shader).find("uniform sampler2D baseMap;"), std::string::npos) << str(shader);
}

TEST(EffectMaterialCompiler, CodeEndsAtTheFirstTechniqueEvenInAComment) {
    EffectMaterialCompiler compiler;
    // The end of the code is found by a plain search for the word technique, which also matches
    // inside "techniques" in the comment. Everything from there on, including the declaration of
    // y, is missing from the code, though the real technique still parses.
    Compiled commented(compiler,
                       std::string("float x; // the techniques follow\nfloat y;\n") + techniqueText);
    ASSERT_TRUE(commented.ok) << str(commented.messages);
    EXPECT_EQ(str(commented.code), "float x; // the ");
    Compiled first(compiler, techniqueText);
    ASSERT_TRUE(first.ok);
    // Empty code is not null code: a source that begins with its technique succeeds with length 0,
    // while a failed compile returns null.
    EXPECT_FALSE(first.code.isNull());
    EXPECT_EQ(first.code.getLength(), 0);
}

TEST(EffectMaterialCompiler, EqualSourcesShareOneCacheNode) {
    EffectMaterialCompiler compiler;
    const std::string source = std::string("uniform sampler2D s;\n") + techniqueText;
    // The names differ on purpose. The cache goes by the source text, so the second call must
    // reuse the first node, down to the same pointers.
    Compiled first(compiler, source, "first");
    Compiled second(compiler, source, "second");
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_EQ(compiler.getNodeCount(), 1);
    EXPECT_EQ(compiler.getCompileCount(), 1);
    EXPECT_EQ(first.code.getText(), second.code.getText());
    EXPECT_EQ(first.samplers.items, second.samplers.items);
    EXPECT_EQ(first.techniques.items, second.techniques.items);

    // One trailing blank makes it another source, although the parsed result would be equal.
    Compiled longer(compiler, source + " ");
    ASSERT_TRUE(longer.ok);
    EXPECT_EQ(compiler.getNodeCount(), 2);
    EXPECT_EQ(compiler.getCompileCount(), 2);
    EXPECT_NE(longer.techniques.items, first.techniques.items);
}

TEST(EffectMaterialCompiler, ResultsStayValidWhileTheCacheGrows) {
    EffectMaterialCompiler compiler;
    Compiled kept(compiler, litSource);
    ASSERT_TRUE(kept.ok);
    // The number in the comment makes each of the 200 sources distinct, so each adds a node. If
    // growth moved or freed stored results, the views held by kept would break in the checks
    // below.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(Compiled(compiler, "// " + std::to_string(i) + "\n" + techniqueText).ok);
    EXPECT_EQ(kept.samplers[1].name, "envMap");
    EXPECT_EQ(kept.techniques[1].name, "Transparent");
    EXPECT_EQ(str(kept.code).substr(0, 25), "// Lit, textured surface.");
    // After this the views in kept refer to released storage, so they are not read again.
    compiler.destroy();
    EXPECT_EQ(compiler.getNodeCount(), 0);
}

TEST(EffectMaterialCompiler, FailuresAreRememberedWithTheirMessages) {
    const struct {
        const char* source;
        const char* messages;
    } cases[] = {
        {"#ifdef QO_GLSL\nx\n", "mat:2: error\n"},
        {"#endif\ntechnique T { pass P { } }", "mat:1: error\n"},
        {"#ifdef\ntechnique T { pass P { } }", "mat:1: parameter expected\n"},
        {"x\n#ifdef QO_GLSL\nA\n#elif B\nC\n#endif\ntechnique T { pass P { } }",
         "mat: '#elif' in a group of QO_GLSL cannot be decided\n"},
        {"technique T { }", "mat:1: no passes found\n"},
        {"#ifdef QO_PS3\ntechnique T { pass P { } }\n#endif\n", "mat:1: no techniques found\n"},
        {"\n\n#ifdef QO_PS3\nignored\n#endif\ntechnique T { pass P { Fog = 1; } }",
         "mat:3: unknown state 'Fog'\n"},
    };
    for (const auto& c : cases) {
        EffectMaterialCompiler compiler;
        Compiled compiled(compiler, c.source);
        EXPECT_FALSE(compiled.ok) << c.source;
        EXPECT_EQ(str(compiled.messages), c.messages) << c.source;
        EXPECT_TRUE(compiled.code.isNull());
        EXPECT_EQ(compiled.samplers.getCount(), 0);
        EXPECT_EQ(compiled.techniques.getCount(), 0);

        // A failure is cached like a success. The second call does not compile again and returns
        // the stored messages, which still carry the first name, mat, although it passed other.
        Compiled again(compiler, c.source, "other");
        EXPECT_FALSE(again.ok);
        EXPECT_EQ(str(again.messages), c.messages);
        EXPECT_EQ(compiler.getCompileCount(), 1);
    }
}

TEST(EffectMaterialCompiler, ThreadsCompilingAtOnceGetCorrectLastingResults) {
    EffectMaterialCompiler compiler;
    std::vector<std::string> sources;
    // The extra sampler comes first, so its name tells which source a result belongs to. With the
    // two of litSource, each result must have three samplers.
    for (int i = 0; i < 6; ++i)
        sources.push_back("uniform sampler2D s" + std::to_string(i) + ";\n" + litSource);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<Compiled> results;
            // Each thread starts at a different source, shifted by its number, so the threads
            // first ask for different texts and then meet on the same ones. That makes 4 * 20 * 6
            // = 480 requests in all.
            for (int round = 0; round < 20; ++round)
                for (size_t i = 0; i < sources.size(); ++i)
                    results.emplace_back(compiler, sources[(i + size_t(t)) % sources.size()]);
            // Checking starts when all rounds of this thread are done, so early results must have
            // survived the later insertions.
            for (size_t r = 0; r < results.size(); ++r) {
                // Repeats the index calculation of the loop above. For thread 2, result 11 is
                // entry 5 of its second round, and (5 + 2) % 6 gives source 1.
                const size_t i = ((r % sources.size()) + size_t(t)) % sources.size();
                const Compiled& c = results[r];
                // The four states are those of the Transparent pass: two from QoBlend, one from
                // the depth write and one from the alpha reference. Mismatches are counted in an
                // atomic and asserted after the join.
                if (!c.ok || c.samplers.getCount() != 3 ||
                    c.samplers[0].name != std::string("s").append(std::to_string(i)).c_str() ||
                    c.techniques.getCount() != 2 || c.techniques[1].passes[0].compiledStates.getCount() != 4)
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(compiler.getNodeCount(), 6);
    // Six compiles for 480 requests: threads that ask for the same source at the same time must
    // not compile it twice.
    EXPECT_EQ(compiler.getCompileCount(), 6);
}

TEST(EffectMaterialCompiler, GlobalCompilerHasStartAndExitSteps) {
    // Looks for the global compiler by address, with priority 200. Both tables need such an entry,
    // so that its start step and its exit step are registered.
    auto registered = [](const Qo::StartExitEntry* table, int count) {
        for (int i = 0; i < count; ++i)
            if (table[i].argument == &Qo::effectMaterialCompiler && table[i].priority == 200)
                return true;
        return false;
    };
    EXPECT_TRUE(registered(Qo::getStartTable(), Qo::getStartTableCount()));
    EXPECT_TRUE(registered(Qo::getExitTable(), Qo::getExitTableCount()));
}

} // namespace
