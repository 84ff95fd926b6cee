#pragma once

// Shared by the audio tests: loading fixtures from bytes, pulling chunks out of the mixer,
// and a plain one-voice reference mix to compare with.

#include "Qo/InputStream.h"
#include "Qo/OggVorbis.h"
#include "Qo/SimpleWav.h"
#include "Qo/XAudio.h"
#include "writers/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace audiotest {

using qotest::Bytes;
using Voice = Qo::Xbox360_::SourceVoice;
using Mixer = Qo::Xbox360_::XAudio;

inline bool loadWav(Qo::SimpleWav& wav, const Bytes& file) {
    Qo::MemoryInputStream stream(file.data(), int(file.size()));
    return wav.load(stream);
}

inline bool loadOgg(Qo::OggVorbis& ogg, const Bytes& file) {
    Qo::MemoryInputStream stream(file.data(), int(file.size()));
    return ogg.load(stream);
}

// `frames` frames mixed in chunks of at most `chunk` frames.
inline std::vector<int16_t> mixFrames(int frames, int chunk = Mixer::maxChunkFrames) {
    std::vector<int16_t> out(size_t(frames) * 2);
    static short decode[Mixer::decodeBufferFrames * 2];
    static int sums[Mixer::maxChunkFrames * 2];
    for (int done = 0; done < frames;) {
        int n = frames - done < chunk ? frames - done : chunk;
        Mixer::mixChannels(out.data() + 2 * done, n, decode, sums);
        done += n;
    }
    return out;
}

// One voice alone, from its whole decode as interleaved stereo.
inline std::vector<int16_t> referenceMix(const std::vector<int16_t>& stereo, int rate, int loopStart,
                                         int frames, int volume = 1024) {
    const int step = int(std::lround(float(rate) * 0.09287982f));
    const int count = int(stereo.size() / 2);
    std::vector<int16_t> out(size_t(frames) * 2, 0);
    int pos = 0;
    int fraction = 0;
    for (int i = 0; i < frames; ++i) {
        int next = pos + 1 < count ? pos + 1 : loopStart >= 0 ? loopStart : pos;
        for (int c = 0; c < 2; ++c) {
            int s = (stereo[size_t(2 * pos + c)] * (4096 - fraction) +
                     stereo[size_t(2 * next + c)] * fraction + 2048) >>
                    12;
            int v = (s * volume + 512) >> 10;
            out[size_t(2 * i + c)] = int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
        }
        fraction += step;
        while (fraction > 4095) {
            fraction -= 4096;
            if (++pos >= count) {
                if (loopStart < 0)
                    return out;
                pos = loopStart;
            }
        }
    }
    return out;
}

// Interleaved stereo from interleaved samples of one or two channels.
inline std::vector<int16_t> toStereo(const std::vector<int16_t>& samples, int channels) {
    if (channels == 2)
        return samples;
    std::vector<int16_t> out;
    for (int16_t s : samples) {
        out.push_back(s);
        out.push_back(s);
    }
    return out;
}

inline int slotsHolding(const Voice& voice) {
    int n = 0;
    for (Voice* slot : Mixer::sourceVoices)
        n += slot == &voice;
    return n;
}

// Every test starts and ends with an empty voice table and no output.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override { expectIdle(); }
    void TearDown() override {
        Mixer::shutdown();
        expectIdle();
    }
    static void expectIdle() {
        for (Voice* slot : Mixer::sourceVoices)
            EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(Mixer::output, nullptr);
    }
};

} // namespace audiotest
