// String tables and text buffers: loading a 5,000-entry ".lst" (a linear scan per added
// entry), a lookup in the sorted table, and a format on warm pools.

#include "App/StringTable.h"
#include "App/TextBuffers.h"

#include "Qo/InputStream.h"

#include "writers/LstWriter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds a 5,000-entry table text and uses it to time loading with sorting, lookups by key, and
// separately a text format with two arguments. Loading makes a new table in each pass, while
// lookups share one that was loaded and sorted before timing.
std::string fiveThousandEntries() {
    qotest::LstBuilder lst;
    // 7919 shares no factor with 5000, so the keys are all different but out of order: i = 0, 1, 2
    // gives 0, 2919, 838.
    for (int i = 0; i < 5000; ++i)
        lst.entry("GUI_KEY_" + std::to_string(i * 7919 % 5000), "Text number " + std::to_string(i));
    return lst.text();
}

void loadTable(StringTable& table, const std::string& text) {
    Qo::MemoryInputStream stream(text.data(), int(text.size()));
    table.load(stream);
    table.sort();
}

void BM_Load5000Entries(benchmark::State& state) {
    const std::string text = fiveThousandEntries();
    for (auto _ : state) {
        StringTable table;
        loadTable(table, text);
        benchmark::DoNotOptimize(table.entries.count);
    }
}
BENCHMARK(BM_Load5000Entries)->Unit(benchmark::kMillisecond);

void BM_SortedLookup(benchmark::State& state) {
    StringTable table;
    loadTable(table, fiveThousandEntries());
    int i = 0;
    std::string keys[64];
    // The numbers stay below 5000, so every key exists in the table; building them here keeps
    // string work out of the timing.
    for (std::string& key : keys)
        key = "GUI_KEY_" + std::to_string((i++ * 131) % 5000);
    i = 0;
    for (auto _ : state) {
        // The mask works as modulo 64 because the array length is a power of two.
        const std::string& key = keys[i++ & 63];
        benchmark::DoNotOptimize(table.getData(Qo::ConstString(key.data(), int(key.size()))).getLength());
    }
}
BENCHMARK(BM_SortedLookup);

void BM_WarmFormat(benchmark::State& state) {
    gStringBufferHolder.Init();
    const std::u16string name = u"Player", score = u"1,234,567";
    const Qo::PureUcs2 p1(reinterpret_cast<const unsigned short*>(name.data()), int(name.size()));
    const Qo::PureUcs2 p2(reinterpret_cast<const unsigned short*>(score.data()), int(score.size()));
    BufferedUcs2 text;
    for (auto _ : state) {
        text.format(Qo::PureString("%n scored %n"), p1, p2);
        benchmark::DoNotOptimize(text.getLength());
    }
}
BENCHMARK(BM_WarmFormat);

} // namespace
