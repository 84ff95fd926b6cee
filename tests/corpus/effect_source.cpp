// Seeds for the preprocessor tree and the effect material compiler: hand-written effect
// sources and preprocessor texts.

#include "corpus/Corpus.h"

#include <string>
#include <vector>

namespace {

// Seed names are built from positions, so a text put in the middle renames those after it. The
// last two are unbalanced: an #ifdef without a name or an end, and an #endif with nothing open.
const char* const preprocessorTexts[] = {
    "#ifdef A\nx\n#else\ny\n#endif\n",
    "#ifndef A\nx\n#endif\n",
    "#ifdef  A /* note */\nx\n#endif\n",
    "#if defined(A)\nx\n#elif B\ny\n#else\nz\n#endif\n",
    "   #define X 1\n#undef X\n#pragma once\n#error e\n#warning w\n",
    "#line 10 \"shader.fx\"\n/* a\nb */ c \"// s\" // d\r\n",
    "#ifdef A\n#ifdef QO_GLSL\nx\n#endif\n#endif\n",
    "#ifdef\n",
    "#endif\n",
};

// The first source has to stay first: cppTreeSeeds takes just that one, and it is the only one
// here with conditional directives.
const char* const effectSources[] = {
    "uniform sampler2D baseMap;\n"
    "#ifdef QO_GLSL\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(baseMap, uv); }\n"
    "#else\n"
    "float4 mainPS() : COLOR { return 0; }\n"
    "#endif\n"
    "sampler2D envMap = sampler_state { Texture = <env>; AddressU = Clamp; MinFilter = Linear; "
    "MipMapLodBias = -0.5; MaxAnisotropy = 4; }\n"
    "technique Opaque < string group = \"scene\"; > {\n"
    "  pass P0 {\n"
    "    VertexShader = compile vs_2_0 mainVS();\n"
    "    PixelShader = compile ps_2_0 mainPS();\n"
    "    QoCullFace = back; DepthFunc = LEqual; QoBlend = blend; QoAlphaRef = 0.25;\n"
    "    BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha); AlphaFunc = float2(GEqual, 0.5);\n"
    "  }\n"
    "  pass Restore { PixelShader = NULL; DepthMask = true; }\n"
    "}\n",
    "#line 3 \"lit.fx\"\ntechnique T { pass P { QoAlphaFunc = Less; } }\n",
    "sampler2D s: register(s0) = sampler_state { MaxMipLevel = 2; }\ntechnique T { }\n",
};

// Each text is read up to its terminating zero, so one holding a zero byte would be cut there.
// Prefix text with nine entries gives text0 to text8.
void write(const std::string& directory, const std::string& prefix, const char* const* texts, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const std::string text(texts[i]);
        qotest::writeSeed(directory, prefix + std::to_string(i),
                          std::vector<uint8_t>(text.begin(), text.end()));
    }
}

void cppTreeSeeds(const std::string& directory) {
    // The division counts the entries and works because the array itself is named here; inside
    // write the parameter is a pointer, which is why the count is passed along.
    write(directory, "text", preprocessorTexts, sizeof preprocessorTexts / sizeof preprocessorTexts[0]);
    write(directory, "effect", effectSources, 1);
}

void effectSourceSeeds(const std::string& directory) {
    write(directory, "effect", effectSources, sizeof effectSources / sizeof effectSources[0]);
}

// Both generators write effect0 with the same bytes; the second adds effect1 and effect2.
qotest::CorpusGenerator cppTree("cpp_tree", cppTreeSeeds);
qotest::CorpusGenerator effectSource("effect_source", effectSourceSeeds);

} // namespace
