// Loading the engine's own texture files from memory: a plain 1024 x 1024 RGBA8888 file is
// one bulk copy into the pixels; a regrouped 1024 x 1024 DXT5 file puts its blocks back
// together, writing every destination word once.
#include "Qo/BitmapLoaders.h"
#include "Qo/InputStream.h"
#include "Qo/Texture.h"
#include "writers/TextureFileWriter.h"

#include <benchmark/benchmark.h>

namespace {

void loadFrom(benchmark::State& state, const qotest::TextureBytes& file) {
    for (auto _ : state) {
        Qo::MemoryInputStream stream(file.data(), int(file.size()));
        Qo::Texture* texture = Qo::bitmapLoader_qo.loadTexture(stream, nullptr, nullptr);
        if (!texture) {
            state.SkipWithError("the file did not load");
            return;
        }
        benchmark::DoNotOptimize(static_cast<Qo::PlaneTexture*>(texture)->pixels);
        delete texture;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void BM_QotRgba8888_1024(benchmark::State& state) {
    loadFrom(state, qotest::qotPlaneFile(22, 1024, 1024, 1, qotest::patternPixels(32, 1024, 1024, 1)));
}
BENCHMARK(BM_QotRgba8888_1024);

void BM_QotRegroupedDxt5_1024(benchmark::State& state) {
    loadFrom(state, qotest::qotPlaneFile(68, 1024, 1024, 1, qotest::patternPixels(38, 1024, 1024, 1)));
}
BENCHMARK(BM_QotRegroupedDxt5_1024);

} // namespace
