// The operator menu's frame: a menu page (title, tag, the blinking current choice) and a page
// whose name is too wide and scrolls, each drawn anew every frame. The counter "allocs" is
// the number of heap allocations per frame after the first (warm-up) frame; it should be 0.

#include "DotMatrix/dotmatrix_device.h"
#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/DotMatrix/DMText.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/OperatorMenu/OperatorMenu.h"
#include "writers/DotMatrixWriter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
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

std::vector<uint8_t> Font() {
    std::vector<qotest::DotGlyph> glyphs;
    for (int c = 32; c < 127; ++c)
        glyphs.push_back({uint16_t(c), 4, {"232", "323", "222", "323", "232"}});
    return qotest::DotMatrixWriter::font(glyphs);
}

GLTarget* Add(GLEngine& engine, const char* type, const char* key) {
    return engine.AddObject(GLStr::Ref(type), GLStr::Ref(key), GLStr::Ref(key), false);
}

void RunPage(benchmark::State& state, const char* name) {
    DotMatrixDevice device;
    GLEngine engine(100, 20, 0);
    engine.SetLocalizedTexts(false);
    auto* dm = static_cast<DotMatrix*>(Add(engine, "DotMatrix", "DotMatrix"));
    dm->SetDMD(&device);
    auto* font = static_cast<GLFont*>(Add(engine, "Font", "font"));
    font->Setfont_file(GLStr::Ref("menu.dmf"));
    auto* menu = static_cast<OperatorMenu*>(Add(engine, "OperatorMenu", "menu"));
    menu->Setfont(font);
    auto* page = static_cast<GUIMenu*>(Add(engine, "GUIMenu", "page"));
    page->Settag(GLStr::Ref("A"));
    // Without a string table the key is the text.
    page->SetEntryName(GLStr::Ref(name));
    auto* entry = static_cast<GUIEntry*>(Add(engine, "GUIEntry", "entry"));
    entry->SetEntryName(GLStr::Ref("START TEST"));
    engine.AddToLoadRepository(Qo::PureString(), Qo::PureString());
    const std::vector<uint8_t> bytes = Font();
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    font->deviceFont->loadableLoad(Qo::PureString("menu.dmf"), stream, nullptr);
    engine.PreInitialize();
    engine.Initialize();
    engine.PostInitialize();
    Focus root;
    root.parent = menu;
    page->Onparent(root);
    Focus below;
    below.parent = page;
    entry->Onparent(below);
    menu->focus = page;
    menu->Process(1.0f / 60); // warm-up: pools filled
    long long frames = 0;
    const long long before = allocations.load();
    for (auto _ : state) {
        menu->Process(1.0f / 60);
        ++frames;
        benchmark::DoNotOptimize(device.presentBuffer[0]);
    }
    state.counters["allocs"] = frames ? double(allocations.load() - before) / double(frames) : 0.0;
    dotMatrixImageRepository.destroy();
}

void BM_MenuPage(benchmark::State& state) {
    RunPage(state, "MAIN MENU");
}
BENCHMARK(BM_MenuPage);

void BM_ScrollingPage(benchmark::State& state) {
    RunPage(state, "A NAME FAR TOO WIDE FOR THE DISPLAY SO THAT IT HAS TO SCROLL");
}
BENCHMARK(BM_ScrollingPage);

} // namespace
