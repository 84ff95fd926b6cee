// How many 256 x 256 RGBA8888 textures one frame's upload slice of a flow change (1/128 s,
// the budget the game flow sets) puts on the headless GL view (Mesa's software rasteriser
// where there is no GPU): each iteration is one slice over a fresh upload repository of 64
// textures, reported as the counter textures_per_slice; the textures come off the context
// again outside the timing.

#include "Qo/BitmapManager.h"
#include "Qo/GraphicsContext.h"
#include "Qo/HeadlessGlView.h"
#include "Qo/Texture.h"
#include "Qo/UploadRepository.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int textureCount = 64;
constexpr int32_t sliceBudget = 131072; // engine time units: 1/128 s

void BM_TextureUploadSlice256(benchmark::State& state) {
    Qo::DisplayConfig config;
    config.width = 64;
    config.height = 64;
    Qo::Display display(config);
    Qo::HeadlessGlView* view = Qo::HeadlessGlView::create(display);
    if (!view) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    {
        Qo::GraphicsContext context(display, view);
        std::vector<std::unique_ptr<Qo::PlaneTexture>> textures;
        for (int i = 0; i < textureCount; ++i) {
            auto texture = std::make_unique<Qo::PlaneTexture>();
            texture->addOwnerReference();
            unsigned char* pixels = texture->createPixels(256, 256, Qo::PixelFormat_RGBA8888, 1);
            std::memset(pixels, i * 3, size_t(texture->pixelsSizeInBytes()));
            Qo::bitmapRepository.add(*texture, true);
            textures.push_back(std::move(texture));
        }
        int64_t uploaded = 0;
        for (auto _ : state) {
            Qo::UploadRepository slice;
            slice.addGraphicsContext(context);
            for (auto& texture : textures)
                slice.add(*texture);
            // The main-memory copies are kept (flag false) for the next iteration.
            slice.upload(Qo::SmallTime(sliceBudget), false);
            state.PauseTiming();
            for (unsigned char mask : slice.servedMasks)
                uploaded += mask & 1;
            slice.removeFrom(-1);
            state.ResumeTiming();
        }
        state.counters["textures_per_slice"] =
            benchmark::Counter(double(uploaded), benchmark::Counter::kAvgIterations);
        for (auto& texture : textures) {
            Qo::bitmapRepository.remove(*texture);
            texture->dropOwnerReference();
        }
    }
}
BENCHMARK(BM_TextureUploadSlice256)->Unit(benchmark::kMillisecond);

} // namespace
