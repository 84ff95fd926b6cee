// One glow frame (calculate + apply) of a 1024 x 768 frame at a down-scale of 8, on the
// headless GL view (Mesa's software rasteriser where there is no GPU). Reading one pixel
// back after each frame waits for the GL work to finish.

#include "Qo/FrameBuffer.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/GraphicsContext.h"
#include "Qo/HeadlessGlView.h"
#include "Qo/PostEffect_Glow.h"

#include <benchmark/benchmark.h>

namespace {

void BM_GlowFrame1024x768(benchmark::State& state) {
    Qo::DisplayConfig config;
    config.width = 1024;
    config.height = 768;
    Qo::Display display(config);
    Qo::HeadlessGlView* view = Qo::HeadlessGlView::create(display);
    if (!view) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    {
        Qo::GraphicsContext context(display, view);
        Qo::Graphics graphics(context);
        graphics.lock();
        Qo::FrameBufferConfig frameConfig;
        frameConfig.width = 1024;
        frameConfig.height = 768;
        frameConfig.colourFormat = Qo::PixelFormat_RGBA8888;
        frameConfig.depthFormat = 89;
        Qo::FrameBuffer* frame = context.addFrameBuffer(frameConfig);
        Qo::PostEffect_Glow glow;
        glow.initialize(context, 1024, 768, 8, Qo::PostEffect_Glow::Type_Glow,
                        Qo::PostEffect_Glow::OwnSource_Reserved);
        unsigned char pixel[4];
        for (auto _ : state) {
            glow.calculate(graphics, nullptr, frame->colour, &frame->depth);
            context.setBackFrameBuffer();
            glow.apply(graphics, frame->colour, &frame->depth, 1024, 768);
            Qo::gl->ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            benchmark::DoNotOptimize(pixel);
        }
        glow.destroy();
        context.removeFrameBuffer(*frame);
    }
}
BENCHMARK(BM_GlowFrame1024x768)->Unit(benchmark::kMillisecond);

} // namespace
