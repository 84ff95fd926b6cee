/*
 * Times the effect compiler's parse on one generated source, first with a compiler that has
 * already parsed the same text, then with one emptied before each pass. Both benchmarks build
 * identical input and give parse the same kind of result holder, so the gap between them is what
 * the compiler's kept results save. Throughput is reported in source bytes.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "Qo/EffectMaterialCompiler.h"

namespace {

// About 20 KB: GLSL code with platform conditionals, samplers and two techniques.
std::string source() {
    std::string text = "uniform sampler2D baseMap;\nsampler2D envMap = sampler_state { AddressU = Clamp; "
                       "MinFilter = Linear; }\n";
    int i = 0;
    // The size is tested before each block, so the text ends just past 19456 bytes. The counter
    // keeps function names distinct: block 3 defines shade3 in both branches and multiplies by 3.0
    // in the first.
    while (text.size() < 19 * 1024) {
        const std::string n = std::to_string(i++);
        text += "#ifdef QO_GLSL\n"
                "vec4 shade" +
                n + "(vec2 uv) { return texture2D(baseMap, uv) * " + n +
                ".0; } // GLSL\n"
                "#else\n"
                "float4 shade" +
                n +
                "(float2 uv) { return tex2D(baseMap, uv); }\n"
                "#endif\n";
    }
    text +=
        "technique Opaque { pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 "
        "mainPS(); QoCullFace = back; DepthFunc = LEqual; QoBlend = none; } }\n"
        "technique Blended { pass P0 { QoBlend = blend; QoDepthWriteEnable = false; QoAlphaRef = 0.25; } }\n";
    return text;
}

struct Results {
    Qo::ConstString code;
    Qo::StaticArrayBase<Qo::EffectMaterial::Sampler> samplers;
    Qo::StaticArrayBase<Qo::EffectMaterial::Technique> techniques;
};

void EffectCompilerCacheHit(benchmark::State& state) {
    const std::string text = source();
    const Qo::ConstString view(text.data(), int(text.size()));
    Qo::EffectMaterialCompiler compiler;
    Results r;
    // This untimed parse leaves its result in the compiler for the loop to find. If it fails,
    // SkipWithError keeps the loop from running.
    if (!compiler.parse(view, "bench", Qo::ConstString(), r.code, r.samplers, r.techniques))
        state.SkipWithError("the source does not compile");
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            compiler.parse(view, "bench", Qo::ConstString(), r.code, r.samplers, r.techniques));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(EffectCompilerCacheHit);

void EffectCompilerFullCompile(benchmark::State& state) {
    const std::string text = source();
    const Qo::ConstString view(text.data(), int(text.size()));
    Qo::EffectMaterialCompiler compiler;
    Results r;
    for (auto _ : state) {
        // Without this, passes after the first could reuse the earlier result. It runs inside the
        // timing, so its cost counts too.
        compiler.destroy();
        benchmark::DoNotOptimize(
            compiler.parse(view, "bench", Qo::ConstString(), r.code, r.samplers, r.techniques));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(EffectCompilerFullCompile);

} // namespace
