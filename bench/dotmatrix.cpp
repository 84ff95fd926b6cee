// The dot-matrix display's per-frame work: the three displays (modes 1, 2, 3) refreshed and
// uploaded, on the recording GL fake so that only the conversion and the call path are
// timed; and a full-screen drawImage by the byte path against the dot-by-dot rule.

#include "App/Applet.h"
#include "DotMatrix/dotmatrix_device.h"
#include "Qo/InputStream.h"
#include "support/gl/RecordedContext.h"
#include "writers/DotMatrixWriter.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

void BM_ThreeRefreshesAndUploads(benchmark::State& state) {
    qotest::RecordedContext recorded;
    {
        DotMatrixDevice device;
        DotMatrixPalette* palette = device.createPalette();
        copyDotMatrixPreset(*palette, 0);
        std::mt19937 random(7);
        for (int i = 0; i < 4096; ++i)
            device.presentBuffer[i] = (unsigned char)(random() % 3);
        DotMatrixDisplay* displays[3];
        for (int mode = 1; mode <= 3; ++mode) {
            displays[mode - 1] = device.createDisplay();
            displays[mode - 1]->context = &recorded.context;
            displays[mode - 1]->initialize(mode);
        }
        for (auto _ : state) {
            for (DotMatrixDisplay* d : displays)
                d->refresh(device.presentBuffer, palette);
            state.PauseTiming();
            recorded.gl.clear(); // the recorder keeps each upload's call
            state.ResumeTiming();
        }
        for (DotMatrixDisplay* d : displays)
            d->removeFrom();
    }
    dotMatrixImageRepository.destroy();
    gameAllocator.destroy();
}
BENCHMARK(BM_ThreeRefreshesAndUploads);

// state.range(0): 1 the byte path, 0 the dot rule.
void BM_FullScreenDrawImage(benchmark::State& state) {
    {
        std::mt19937 random(11);
        qotest::DotRows rows(32, std::string(128, '0'));
        for (auto& row : rows)
            for (char& c : row)
                c = char('0' + random() % 4);
        qotest::DotMatrixWriter writer;
        writer.image(rows, false);
        DotMatrixImage image;
        Qo::MemoryInputStream stream(writer.bytes.data(), int(writer.bytes.size()));
        image.loadableLoad(Qo::PureString("bench"), stream, nullptr);
        DotMatrixDevice device;
        device.clearPresentBuffer(0);
        for (auto _ : state) {
            if (state.range(0))
                device.drawImage(&image, 0, 0, 0, 0, 128, 32);
            else
                device.drawImageByDots(&image, 0, 0, 0, 0, 128, 32);
            benchmark::DoNotOptimize(device.presentBuffer);
        }
    }
    dotMatrixImageRepository.destroy();
    gameAllocator.destroy();
}
BENCHMARK(BM_FullScreenDrawImage)->Arg(1)->Arg(0);

} // namespace
