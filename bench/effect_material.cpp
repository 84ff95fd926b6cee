// Effect materials: uploading a material whose programs are already in the context's GLSL
// cache (over the recording GL fake, so the cost is the material's own: filtering the code,
// the cache lookups, the location queries and the table), and the instance hash of a
// material with 20 parameters.

#include "Qo/EffectMaterial.h"
#include "Qo/MaterialManager.h"

#include "support/gl/RecordedContext.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// About 3 KB of shared code and two blocks, like a lit surface effect.
std::string effectCode() {
    std::string code = "precision mediump float;\nuniform vec4 tint;\nvarying vec2 uv;\n";
    for (int i = 0; i < 60; ++i)
        code += "uniform vec4 shared" + std::to_string(i) + "; // a shared declaration line\n";
    code += "// QOBEGIN v\nattribute vec3 pos;\nvoid main() { gl_Position = vec4(pos, 1.0); }\n// QOEND\n";
    code += "// QOBEGIN f\nvoid main() { gl_FragColor = tint; }\n// QOEND\n";
    return code;
}

Qo::EffectMaterial* makeMaterial(const std::string& code, int parameterCount) {
    auto* m = new Qo::EffectMaterial;
    m->shaderCode = Qo::PureString(code.c_str(), int(code.size()));
    Qo::EffectMaterial::Technique& t = m->techniques.add();
    t.name = Qo::PureString("T");
    Qo::EffectMaterial::Pass& p = t.passes.add();
    p.vertexFunctionName = Qo::PureString("v");
    p.fragmentFunctionName = Qo::PureString("f");
    p.compiledStates.add({Qo::EffectMaterial::PassState_Blend, 1});
    for (int i = 0; i < parameterCount; ++i) {
        Qo::EffectMaterial::Parameter& parameter = m->parameters.add();
        const std::string name = "p" + std::to_string(i);
        parameter.name = Qo::PureString(name.c_str(), int(name.size()));
        parameter.kind = i % 3 == 0   ? Qo::EffectMaterial::Kind_Float4
                         : i % 3 == 1 ? Qo::EffectMaterial::Kind_Float
                                      : Qo::EffectMaterial::Kind_Texture;
        for (int w = 0; w < 4; ++w)
            parameter.words[w] = uint32_t(i * 4 + w);
    }
    return m;
}

void BM_EffectMaterialUploadWithCachedPrograms(benchmark::State& state) {
    qotest::RecordedContext rc;
    const std::string code = effectCode();
    Qo::SharedPointer<Qo::EffectMaterial> first(makeMaterial(code, 8));
    Qo::SharedPointer<Qo::EffectMaterial> second(makeMaterial(code, 8));
    Qo::materialRepository.add(*first, true);
    Qo::materialRepository.add(*second, true);
    first->upload(rc.context, false); // keeps the programs in the cache
    for (auto _ : state) {
        second->upload(rc.context, false);
        second->removeFrom(rc.context);
        rc.gl.clear();
    }
    first->removeFrom(rc.context);
    Qo::materialRepository.shutdown();
}
BENCHMARK(BM_EffectMaterialUploadWithCachedPrograms);

void BM_EffectMaterialInstanceHash20Parameters(benchmark::State& state) {
    Qo::SharedPointer<Qo::EffectMaterial> m(makeMaterial("", 20));
    for (auto _ : state)
        benchmark::DoNotOptimize(m->calculateInstanceHash());
}
BENCHMARK(BM_EffectMaterialInstanceHash20Parameters);

} // namespace
