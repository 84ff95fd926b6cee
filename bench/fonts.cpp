// Text: rasterising one 24-pixel glyph (into a zeroed channel, no allocation), measuring
// 100 characters, and the whole-atlas upload of a frame that added glyphs (1024 x 1024 on
// Mesa's headless context; skipped without one).

#include "Qo/FontManager.h"
#include "Qo/GraphicsContext.h"
#include "Qo/HeadlessGlView.h"
#include "Qo/TrueTypeFont.h"

#include "writers/TrueTypeWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// DejaVu Sans where the system has it, else the builder's font.
std::vector<uint8_t> fontBytes() {
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    if (file)
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
    return qotest::simpleTestFont();
}

struct Headless {
    Qo::DisplayConfig config;
    std::unique_ptr<Qo::Display> display;
    Qo::GraphicsContext* context = nullptr;
    Headless() {
        config.width = 64;
        config.height = 64;
        display = std::make_unique<Qo::Display>(config);
        if (Qo::HeadlessGlView* view = Qo::HeadlessGlView::create(*display))
            context = new Qo::GraphicsContext(*display, view);
    }
    ~Headless() { delete context; }
};

void RasteriseGlyph24(benchmark::State& state) {
    const std::vector<uint8_t> bytes = fontBytes();
    Qo::TrueTypeFont font(1, 1.0f);
    font.initialize(bytes.data(), int(bytes.size()));
    const int glyph = font.findGlyphIndex('g') ? font.findGlyphIndex('g') : font.findGlyphIndex('A');
    const float scale = font.scaleForPixelHeight(24);
    int x0, y0, x1, y1;
    font.getGlyphBitmapRect(glyph, scale, scale, x0, y0, x1, y1);
    const int w = x1 - x0, h = y1 - y0;
    std::vector<unsigned char> target(size_t(w * h * 4));
    for (auto _ : state) {
        std::memset(target.data(), 0, target.size());
        font.makeGlyphBitmap(target.data(), w, h, w * 4, scale, scale, glyph);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(RasteriseGlyph24);

// A manager with its 1024 x 1024 atlas on the headless context, and the font.
struct TextRig {
    Headless gl;
    std::vector<uint8_t> bytes = fontBytes();
    Qo::TrueTypeFont font{1, 1.0f};
    Qo::FontManager manager;
    explicit TextRig(benchmark::State& state) {
        if (!gl.context) {
            state.SkipWithError("no headless GL context");
            return;
        }
        font.initialize(bytes.data(), int(bytes.size()));
        manager.construct(*gl.context, 1024, 1024, true);
    }
    ~TextRig() { manager.release(); }
};

void TextMetrics100(benchmark::State& state) {
    TextRig rig(state);
    if (!rig.gl.context)
        return;
    const char* sentence = "The quick brown fox jumps over the lazy dog, then rests: AV To Wa 0123456789. ";
    std::vector<uint16_t> text;
    while (text.size() < 100)
        text.push_back(uint8_t(sentence[text.size() % std::strlen(sentence)]));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            rig.manager.getTextMetrics(rig.font.id, 18, 1, text.data(), int(text.size())));
}
BENCHMARK(TextMetrics100);

void AtlasUpload1024(benchmark::State& state) {
    TextRig rig(state);
    if (!rig.gl.context)
        return;
    int size16 = 16 * 16;
    for (auto _ : state) {
        state.PauseTiming();
        // A glyph at a new size, so the frame has something to send.
        rig.manager.createGetCachedGlyph(rig.font, 'A', int16_t(size16), true);
        size16 = size16 < 32000 ? size16 + 1 : 16 * 16;
        state.ResumeTiming();
        rig.manager.step();
    }
}
BENCHMARK(AtlasUpload1024)->Unit(benchmark::kMillisecond);

} // namespace
