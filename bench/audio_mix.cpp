// The mixer's cost: renderMix of 1,024-frame blocks pulled from the null output with 96
// (and 44) looping voices of one kind (16-bit PCM mono 22,050 Hz, 16-bit PCM stereo
// 44,100 Hz, Microsoft ADPCM, Ogg Vorbis) or of all kinds; "core%" is the share of one core
// that mixing in real time at 44.1 kHz takes. Beside it, a plain float mixing loop over 96
// voices (interpolation, gain, 16-bit clip) as a yardstick.
#include "Qo/InputStream.h"
#include "Qo/XAudio.h"
#include "writers/OggWriter.h"
#include "writers/WavWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using Mixer = Qo::Xbox360_::XAudio;
using Voice = Qo::Xbox360_::SourceVoice;
using qotest::Bytes;
using qotest::WavFormat;
using qotest::WavWriter;

constexpr int blockFrames = 1024;

enum Kind { Kind_PcmMono22k, Kind_PcmStereo44k, Kind_Adpcm, Kind_Ogg, Kind_All };

struct Sounds {
    Qo::SimpleWav mono, stereo, adpcm;
    Qo::OggVorbis ogg;
    Sounds() {
        auto load = [](Qo::SimpleWav& wav, const Bytes& file) {
            Qo::MemoryInputStream stream(file.data(), int(file.size()));
            wav.load(stream);
        };
        load(mono,
             WavWriter().format(WavFormat::pcm16(1, 22050)).pcm16(qotest::testSignal(44100, 1)).finish());
        load(stereo,
             WavWriter().format(WavFormat::pcm16(2, 44100)).pcm16(qotest::testSignal(88200, 2)).finish());
        load(adpcm, qotest::adpcmWav(qotest::testSignal(44100, 1), 1, 22050, 512));
        Bytes file = qotest::oggFile(2, 44100, 88200);
        Qo::MemoryInputStream stream(file.data(), int(file.size()));
        ogg.load(stream);
    }
};

Sounds& sounds() {
    static Sounds s;
    return s;
}

using Clock = std::chrono::steady_clock;

// Wall time per block over the block's playing time (1,024 / 44,100 s), as a percentage.
void setCoreShare(benchmark::State& state, Clock::time_point start) {
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    double perBlock = seconds / double(state.iterations() ? state.iterations() : 1);
    state.counters["core%"] = perBlock / (double(blockFrames) / Mixer::outputRate) * 100.0;
}

void BM_RenderMix(benchmark::State& state) {
    const int voiceCount = int(state.range(0));
    const Kind kind = Kind(state.range(1));
    Sounds& s = sounds();
    std::vector<std::unique_ptr<Voice>> voices;
    for (int i = 0; i < voiceCount; ++i) {
        auto voice = std::make_unique<Voice>();
        Kind k = kind == Kind_All ? Kind(i % 4) : kind;
        if (k == Kind_Ogg) {
            voice->initialize(s.ogg);
            voice->submit(s.ogg, true);
        } else {
            const Qo::SimpleWav& wav = k == Kind_PcmMono22k     ? s.mono
                                       : k == Kind_PcmStereo44k ? s.stereo
                                                                : s.adpcm;
            voice->initialize(wav);
            voice->submit(wav, true);
        }
        voice->setVolume(0.3f);
        voice->start();
        voices.push_back(std::move(voice));
    }
    Mixer::initialize_simple(new Qo::NullAudioOutput);
    std::vector<short> out(blockFrames * 2);
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        Mixer::output->pull(out.data(), blockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    setCoreShare(state, start);
    Mixer::shutdown();
}

void kinds(benchmark::internal::Benchmark* b) {
    for (int voices : {96, 44})
        for (int kind = Kind_PcmMono22k; kind <= Kind_All; ++kind)
            b->Args({voices, kind});
    b->ArgNames({"voices", "kind"});
}
BENCHMARK(BM_RenderMix)->Apply(kinds)->Unit(benchmark::kMicrosecond);

// 96 mono float voices at half rate: linear interpolation, gain, sum, 16-bit clip.
void BM_PlainFloatMix(benchmark::State& state) {
    const int voiceCount = 96;
    std::vector<float> source(44100);
    std::vector<int16_t> signal = qotest::testSignal(44100, 1);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = float(signal[i]) / 32768.0f;
    std::vector<double> positions(voiceCount);
    for (int v = 0; v < voiceCount; ++v)
        positions[size_t(v)] = v * 131.0;
    std::vector<float> sum(blockFrames * 2);
    std::vector<short> out(blockFrames * 2);
    const double step = 22050.0 / 44100.0;
    const double end = double(source.size() - 1);
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int v = 0; v < voiceCount; ++v) {
            double pos = positions[size_t(v)];
            for (int i = 0; i < blockFrames; ++i) {
                size_t a = size_t(pos);
                float t = float(pos - double(a));
                float s = (source[a] * (1.0f - t) + source[a + 1] * t) * 0.3f;
                sum[size_t(2 * i)] += s;
                sum[size_t(2 * i + 1)] += s;
                pos += step;
                if (pos >= end)
                    pos -= end;
            }
            positions[size_t(v)] = pos;
        }
        for (size_t i = 0; i < sum.size(); ++i) {
            float x = sum[i] * 32768.0f;
            out[i] = short(x > 32767.0f ? 32767 : x < -32768.0f ? -32768 : int(x));
        }
        benchmark::DoNotOptimize(out.data());
    }
    setCoreShare(state, start);
}
BENCHMARK(BM_PlainFloatMix)->Unit(benchmark::kMicrosecond);

} // namespace
