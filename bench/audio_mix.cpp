// The mixer's cost beside a plain float mixing loop over the same 16-bit sources, in the same
// run: 32 and 96 looping voices of one kind, same-rate (stereo 44,100 Hz) or resampled (mono
// 22,050 Hz, stereo 32,000 Hz), blocks of 1,024 frames pulled from the null output. The plain
// loop reads the same int16 samples from the same positions and does what the mixer does in
// floats: linear interpolation, gain, sum, 16-bit clip. Each iteration mixes one block with
// the mixer, then one with the plain loop, each timed on the thread's CPU clock. Counters:
// "mixer_core%" and "plain_core%" (the share of one core that mixing in real time at 44.1 kHz
// takes), "ratio" = plain / mixer (1 or more: the mixer is as fast as the plain loop).
//
// Then the mixer alone over the kinds it decodes while mixing (16-bit PCM, Microsoft ADPCM,
// Ogg Vorbis, all together): "core%" on the CPU clock. Decoders are opened by a first block
// before the timed loop.
#include "Qo/InputStream.h"
#include "Qo/XAudio.h"
#include "writers/OggWriter.h"
#include "writers/WavWriter.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

namespace {

using Mixer = Qo::Xbox360_::XAudio;
using Voice = Qo::Xbox360_::SourceVoice;
using qotest::Bytes;
using qotest::WavFormat;
using qotest::WavWriter;

constexpr int blockFrames = 1024;
constexpr float volume = 0.3f;

double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The share of one core that mixing blocks in real time takes, from the seconds per block.
double coreShare(double secondsPerBlock) {
    return secondsPerBlock / (double(blockFrames) / Mixer::outputRate) * 100.0;
}

bool load(Qo::SimpleWav& wav, const Bytes& file) {
    Qo::MemoryInputStream stream(file.data(), int(file.size()));
    return wav.load(stream);
}

// ---- the mixer beside a plain loop --------------------------------------------------------------

enum Source { Source_SameRate, Source_Mono22k, Source_Stereo32k };

struct PcmSound {
    Qo::SimpleWav wav;
    int channels;
    explicit PcmSound(Source source) {
        channels = source == Source_Mono22k ? 1 : 2;
        const int rate = source == Source_SameRate ? 44100 : source == Source_Mono22k ? 22050 : 32000;
        load(wav, WavWriter()
                      .format(WavFormat::pcm16(channels, rate))
                      .pcm16(qotest::testSignal(2 * rate, channels))
                      .finish());
    }
};

// One looping voice in floats: the read head, its advance per output frame, the gain.
struct PlainVoice {
    const int16_t* samples;
    int channels;
    int frames;
    double position;
    double step;
    float gain;
};

void plainMix(std::vector<PlainVoice>& voices, std::vector<float>& sum, short* out, int n) {
    std::fill(sum.begin(), sum.begin() + 2 * n, 0.0f);
    for (PlainVoice& v : voices) {
        double pos = v.position;
        const int right = v.channels - 1;
        for (int i = 0; i < n; ++i) {
            const int a = int(pos);
            const int b = a + 1 < v.frames ? a + 1 : 0;
            const float t = float(pos - double(a));
            const int16_t* fa = v.samples + a * v.channels;
            const int16_t* fb = v.samples + b * v.channels;
            sum[size_t(2 * i)] += (float(fa[0]) + float(fb[0] - fa[0]) * t) * v.gain;
            sum[size_t(2 * i + 1)] += (float(fa[right]) + float(fb[right] - fa[right]) * t) * v.gain;
            pos += v.step;
            if (pos >= double(v.frames))
                pos -= double(v.frames);
        }
        v.position = pos;
    }
    for (int i = 0; i < 2 * n; ++i) {
        const float x = sum[size_t(i)];
        out[i] = short(x > 32767.0f ? 32767 : x < -32768.0f ? -32768 : int(x));
    }
}

// Arguments: voices, source.
void MixerVsPlainLoop(benchmark::State& state) {
    const int voiceCount = int(state.range(0));
    PcmSound sound{Source(state.range(1))};
    const Qo::SimpleWav& wav = sound.wav;
    std::vector<std::unique_ptr<Voice>> voices;
    std::vector<PlainVoice> plain;
    for (int i = 0; i < voiceCount; ++i) {
        auto voice = std::make_unique<Voice>();
        voice->initialize(wav);
        voice->submit(wav, true);
        voice->setVolume(volume);
        // Voices spread over the sound, so that no two are in phase.
        voice->position = (i * 1031) % wav.frameCount;
        voice->start();
        plain.push_back({reinterpret_cast<const int16_t*>(wav.data), sound.channels, wav.frameCount,
                         double(voice->position), double(wav.sampleRate) / Mixer::outputRate, volume});
        voices.push_back(std::move(voice));
    }
    Mixer::initialize_simple(new Qo::NullAudioOutput);
    std::vector<short> out(blockFrames * 2);
    std::vector<float> sum(blockFrames * 2);
    double mixerTime = 0, plainTime = 0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        Mixer::output->pull(out.data(), blockFrames);
        benchmark::DoNotOptimize(out.data());
        const double t1 = threadSeconds();
        plainMix(plain, sum, out.data(), blockFrames);
        benchmark::DoNotOptimize(out.data());
        const double t2 = threadSeconds();
        mixerTime += t1 - t0;
        plainTime += t2 - t1;
    }
    Mixer::shutdown();
    const double blocks = double(state.iterations());
    state.counters["mixer_core%"] = coreShare(mixerTime / blocks);
    state.counters["plain_core%"] = coreShare(plainTime / blocks);
    state.counters["ratio"] = plainTime / mixerTime;
}
BENCHMARK(MixerVsPlainLoop)
    ->ArgNames({"voices", "source"})
    ->ArgsProduct({{32, 96}, {Source_SameRate, Source_Mono22k, Source_Stereo32k}})
    ->Unit(benchmark::kMicrosecond);

// ---- the mixer over every kind ------------------------------------------------------------------

enum Kind { Kind_PcmMono22k, Kind_PcmStereo44k, Kind_Adpcm, Kind_Ogg, Kind_All };

struct Sounds {
    Qo::SimpleWav mono, stereo, adpcm;
    Qo::OggVorbis ogg;
    Sounds() {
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

// Arguments: voices, kind.
void RenderMix(benchmark::State& state) {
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
        voice->setVolume(volume);
        voice->start();
        voices.push_back(std::move(voice));
    }
    Mixer::initialize_simple(new Qo::NullAudioOutput);
    std::vector<short> out(blockFrames * 2);
    Mixer::output->pull(out.data(), blockFrames); // opens the decoders
    const double start = threadSeconds();
    for (auto _ : state) {
        Mixer::output->pull(out.data(), blockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["core%"] = coreShare((threadSeconds() - start) / double(state.iterations()));
    Mixer::shutdown();
}
BENCHMARK(RenderMix)
    ->ArgNames({"voices", "kind"})
    ->ArgsProduct({{96, 44}, {Kind_PcmMono22k, Kind_PcmStereo44k, Kind_Adpcm, Kind_Ogg, Kind_All}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
