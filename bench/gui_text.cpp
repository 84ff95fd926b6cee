// GUI text layout of 1,600 glyphs: wrapping, aligning and building the quads, with the
// project's bitmap font (DejaVu Sans rasterised into 32-pixel cells) and with DejaVu Sans
// through the engine's font manager. "allocs" is the number of heap allocations per
// iteration after the first; the goal is 0. Quads are built into the creator's work buffers
// (the host has no graphics context, so nothing is sent to a GPU).

#include "GUI/Font/GUIFont.h"
#include "GUI/Font/GUIFontStorage.h"
#include "GUI/GUITextCreator.h"
#include "Qo/FontManager.h"
#include "Qo/Graphics.h"
#include "Qo/InputStream.h"
#include "Qo/SimpleDynamicRenderable.h"

#include "gui/support/RecordingHost.h"
#include "support/FileSystemSupport.h"
#include "support/gl/RecordedContext.h"
#include "writers/GuiFontWriter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<long long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using Creator = GUI::cGUITextCreator;

struct Rig {
    qotest::RecordedContext gl;
    Qo::Graphics graphics{gl.context};
    qotest::GUIScope scope{new qotest::RecordingHost, false};
    std::vector<uint8_t> bitmapBytes = qotest::writeGuiFont(qotest::dejaVuSansGuiFont());
    GUI::cGUIQOFont bitmap;
    GUI::cGUIFontStorage storage;
    std::u16string text;
    Qo::SimpleDynamicRenderable node;
    Creator::cRenderable renderable{node, 0, 0};

    Rig() {
        qotest::sizeDefaultFileSystem();
        scope.host->vertexToPixelScale = 100.0f;
        scope.host->fontPath = "/usr/share/fonts/truetype/dejavu/";
        Qo::fontManager.construct(gl.context, 1024, 1024, false);
        Qo::MemoryInputStream stream(bitmapBytes.data(), int(bitmapBytes.size()));
        bitmap.Read(stream, (long long)bitmapBytes.size(), Qo::PureString("dejavu.qofnt"));
        storage.CreateQOTTFFont(Qo::PureString("DejaVuSans.ttf"), false, Qo::Point2_float{0, 0}, 0);
        // 1,600 visible glyphs in words of 2 to 9 letters.
        int glyphs = 0;
        for (int word = 0; glyphs < Creator::MaxGlyphs; ++word) {
            const int length =
                2 + word % 8 < Creator::MaxGlyphs - glyphs ? 2 + word % 8 : Creator::MaxGlyphs - glyphs;
            for (int i = 0; i < length; ++i)
                text += char16_t('a' + (word * 7 + i) % 26);
            glyphs += length;
            text += u' ';
        }
        // The TrueType glyphs go into the atlas once, as in a running game.
        for (bool trueType : {false, true}) {
            layout(trueType);
            GUI::gGUI.m_TextCreator.CreateRenderable(renderable, font(trueType));
        }
    }
    ~Rig() { Qo::fontManager.release(); }

    GUI::cGUIBasicFont& font(bool trueType) { return trueType ? *storage.ClaimFont(0) : bitmap; }
    Qo::PureUcs2 view() const {
        return Qo::PureUcs2(reinterpret_cast<const unsigned short*>(text.data()), int(text.size()));
    }
    void layout(bool trueType) {
        GUI::gGUI.m_TextCreator.WrapText(view(), font(trueType), 24, 8.0f, 100.0f, 1, true, 0, true);
        GUI::gGUI.m_TextCreator.SetAlign(Creator::eAlign_Top, Creator::eAlign_Center, 8.0f, 100.0f);
    }
};

Rig& rig() {
    static Rig* r = new Rig;
    return *r;
}

void report(benchmark::State& state, long long before) {
    state.counters["allocs"] = double(allocations.load() - before) / double(state.iterations());
}

void WrapText(benchmark::State& state) {
    Rig& r = rig();
    const bool trueType = state.range(0) != 0;
    r.layout(trueType);
    const long long before = allocations.load();
    for (auto _ : state) {
        GUI::gGUI.m_TextCreator.WrapText(r.view(), r.font(trueType), 24, 8.0f, 100.0f, 1, true, 0, true);
        benchmark::DoNotOptimize(GUI::gGUI.m_TextCreator.m_Lines.count);
    }
    report(state, before);
    state.counters["lines"] = GUI::gGUI.m_TextCreator.m_Lines.count;
}
BENCHMARK(WrapText)->ArgName("trueType")->Arg(0)->Arg(1);

void SetAlign(benchmark::State& state) {
    Rig& r = rig();
    r.layout(state.range(0) != 0);
    const long long before = allocations.load();
    for (auto _ : state) {
        GUI::gGUI.m_TextCreator.SetAlign(Creator::eAlign_Center, Creator::eAlign_CenterBlock, 8.0f, 100.0f);
        benchmark::DoNotOptimize(GUI::gGUI.m_TextCreator.m_Lines[0].m_X);
    }
    report(state, before);
}
BENCHMARK(SetAlign)->ArgName("trueType")->Arg(0)->Arg(1);

void CreateRenderable(benchmark::State& state) {
    Rig& r = rig();
    const bool trueType = state.range(0) != 0;
    r.layout(trueType);
    GUI::gGUI.m_TextCreator.CreateRenderable(r.renderable, r.font(trueType)); // glyphs into the atlas
    const long long before = allocations.load();
    for (auto _ : state)
        GUI::gGUI.m_TextCreator.CreateRenderable(r.renderable, r.font(trueType));
    report(state, before);
    state.counters["glyphs"] = r.renderable.m_VertexCount / 4;
}
BENCHMARK(CreateRenderable)->ArgName("trueType")->Arg(0)->Arg(1);

// A whole layout (wrap, align, quads) as a text object does it.
void Layout(benchmark::State& state) {
    Rig& r = rig();
    const bool trueType = state.range(0) != 0;
    r.layout(trueType);
    GUI::gGUI.m_TextCreator.CreateRenderable(r.renderable, r.font(trueType));
    const long long before = allocations.load();
    for (auto _ : state) {
        r.layout(trueType);
        GUI::gGUI.m_TextCreator.CreateRenderable(r.renderable, r.font(trueType));
    }
    report(state, before);
}
BENCHMARK(Layout)->ArgName("trueType")->Arg(0)->Arg(1);

} // namespace
