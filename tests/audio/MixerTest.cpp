/*
 * Plays small generated sounds through the static mixer and compares the 16-bit output with
 * hand-worked values or with the one-voice reference mix. A sound is built as a file in memory,
 * loaded, handed to a voice by submit and start, and then pulled out with mixFrames. submit enters
 * the voice's address in the mixer's shared slot table, so a voice must not move while it holds a
 * slot. A sound that runs out gives its slot back during the mix, and a voice that is destroyed
 * gives it back too.
 */
#include "MixerRig.h"
#include "writers/OggWriter.h"

#include <memory>

namespace {

using namespace audiotest;
using qotest::WavFormat;
using qotest::WavWriter;

// Sample i of a ramp that tells frames apart.
std::vector<int16_t> ramp(int frames, int channels, int scale = 7) {
    std::vector<int16_t> out;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out.push_back(int16_t((i * scale + c * 3) % 30000 - 15000));
    return out;
}

// A loopStart of 0 or more adds a sampler chunk whose loop end is the last frame itself, not one
// past it: 1500 mono samples with loopStart 1000 give {1000, 1499}.
Bytes pcmFile(const std::vector<int16_t>& samples, int channels, int rate, int loopStart = -1) {
    WavWriter w;
    w.format(WavFormat::pcm16(channels, rate));
    if (loopStart >= 0)
        w.sampler({{loopStart, int(samples.size()) / channels - 1}});
    return w.pcm16(samples).finish();
}

// start leaves a voice without data silent, so submit has to come first. A failed ASSERT_TRUE
// returns from this helper only; the calling test goes on with an unstarted voice.
void play(Voice& voice, const Qo::SimpleWav& wav, bool loop) {
    voice.initialize(wav);
    ASSERT_TRUE(voice.submit(wav, loop));
    voice.start();
}

// The step is 2048 of 4096, so odd output frames lie halfway between two samples: frame 3 is (1000
// + 3000) / 2 = 2000 and frame 7 is (-2000 + 500) / 2 = -750. Eight steps advance four source
// frames, hence position 4 and fraction 0.
TEST_F(MixerTest, HalfRateMonoStepsHalfAFramePerOutputFrameOnBothChannels) {
    std::vector<int16_t> samples = {0, 1000, 3000, -2000, 500, 7, 9, 11, 13, 15};
    Qo::SimpleWav wav;
    ASSERT_TRUE(loadWav(wav, pcmFile(samples, 1, 22050)));
    Voice voice;
    play(voice, wav, false);
    std::vector<int16_t> out = mixFrames(8);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 2000, 2000, 3000, 3000, 500, 500, -2000,
                                         -2000, -750, -750}));
    EXPECT_EQ(voice.position, 4);
    EXPECT_EQ(voice.fraction, 0);
}

// Chunks of 1 and 17 frames split the sound at many points, so position and fraction have to carry
// over exactly from one mix call to the next. At 176,400 Hz the step is 16384, four source frames
// per output frame, so the loop from 4000 to 4999 wraps every 250 output frames.
TEST_F(MixerTest, VoicesMatchTheReferenceOverChunksOfEverySize) {
    struct Case {
        const char* name;
        int frames;
        int channels;
        int rate;
        bool loop;
        int loopStart; // from a sampler chunk; -1 none
        int outputFrames;
    } cases[] = {
        {"loop from 1,000", 1500, 1, 44100, true, 1000, 4000},
        {"loop shorter than a chunk", 1500, 2, 44100, true, 1490, 3000},
        {"whole sound loops without a sampler chunk", 300, 1, 22050, true, -1, 3000},
        {"odd rate stereo loop", 777, 2, 31000, true, 700, 2500},
        {"176,400 Hz", 5000, 1, 176400, true, 4000, 3000},
        {"plays once", 900, 2, 11025, false, -1, 4000},
        {"a loop start without looping", 900, 1, 44100, false, 500, 1500},
    };
    for (const Case& c : cases) {
        for (int chunk : {512, 300, 1, 17}) {
            std::vector<int16_t> samples = ramp(c.frames, c.channels);
            Qo::SimpleWav wav;
            ASSERT_TRUE(loadWav(wav, pcmFile(samples, c.channels, c.rate, c.loopStart)));
            Voice voice;
            play(voice, wav, c.loop);
            // The reference takes -1 for a single play. Looping without a sampler chunk repeats
            // from frame 0, and a sampler loop has no effect on a voice submitted without looping.
            int loopStart = c.loop ? (c.loopStart < 0 ? 0 : c.loopStart) : -1;
            std::vector<int16_t> expected =
                referenceMix(toStereo(samples, c.channels), c.rate, loopStart, c.outputFrames);
            std::vector<int16_t> out = mixFrames(c.outputFrames, chunk);
            ASSERT_EQ(out, expected) << c.name << ", chunks of " << chunk;
            // The single-play cases get more output than they need: 900 frames at 11,025 Hz last
            // 3600 of the 4000 output frames, so the voice has ended by here.
            EXPECT_EQ(voice.isPlaying(), c.loop) << c.name;
        }
    }
}

// At 44,100 Hz the step is one whole frame, so each output sample equals its source frame number.
// Output 1499 is frame 1499, output 1500 goes back to 1000, and output 2599 is 1000 + 1099 % 500 =
// 1099.
TEST_F(MixerTest, LoopFrom1000PlaysTheStartOnceThenRepeatsTheLoop) {
    std::vector<int16_t> samples(1500);
    for (int i = 0; i < 1500; ++i)
        samples[size_t(i)] = int16_t(i);
    Qo::SimpleWav wav;
    ASSERT_TRUE(loadWav(wav, pcmFile(samples, 1, 44100, 1000)));
    Voice voice;
    play(voice, wav, true);
    std::vector<int16_t> out = mixFrames(2600);
    for (int i = 0; i < 2600; ++i) {
        int frame = i < 1500 ? i : 1000 + (i - 1500) % 500;
        ASSERT_EQ(out[size_t(2 * i)], frame) << i;
    }
}

// Two voices at the limit sum to 65534 or -65536, which cut to 16 bits would give -2 or 0. With
// 2000 frames each, both still play through the whole 512-frame mix.
TEST_F(MixerTest, FullScaleVoicesSaturateInsteadOfWrapping) {
    for (int16_t level : {int16_t(32767), int16_t(-32768)}) {
        Qo::SimpleWav wav;
        ASSERT_TRUE(loadWav(wav, pcmFile(std::vector<int16_t>(2000, level), 1, 44100)));
        Voice a, b;
        play(a, wav, false);
        play(b, wav, false);
        std::vector<int16_t> out = mixFrames(512);
        for (int16_t s : out)
            ASSERT_EQ(s, level);
    }
}

// The mix call itself ends the voice after frame 99: it leaves the rest of the output at zero,
// clears data and gives up the slot, with no stop() needed.
TEST_F(MixerTest, ASoundShorterThanAChunkEndsInsideItAndLeavesItsSlot) {
    Qo::SimpleWav wav;
    ASSERT_TRUE(loadWav(wav, pcmFile(std::vector<int16_t>(100, 1000), 1, 44100)));
    Voice voice;
    play(voice, wav, false);
    std::vector<int16_t> out = mixFrames(512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(out[size_t(2 * i)], i < 100 ? 1000 : 0) << i;
    EXPECT_FALSE(voice.isPlaying());
    EXPECT_TRUE(voice.isReusable());
    EXPECT_EQ(voice.data, nullptr);
    EXPECT_EQ(slotsHolding(voice), 0);
    voice.start(); // no data: stays silent
    EXPECT_FALSE(voice.isPlaying());

    // pausing the ended voice keeps it from being reused until it is resumed or stopped
    voice.pause();
    EXPECT_FALSE(voice.isReusable());
    voice.resume();
    EXPECT_TRUE(voice.isReusable());
    EXPECT_FALSE(voice.isPlaying());
    voice.pause();
    voice.stop();
    EXPECT_TRUE(voice.isReusable());
}

// submit accepts a sound of no frames. The looping pass matters because going back to the loop
// start finds no frame to play there either, so the voice has to end instead of wrapping.
TEST_F(MixerTest, SilentAndEmptySoundsEndAtOnce) {
    Qo::SimpleWav empty;
    ASSERT_TRUE(loadWav(empty, WavWriter().format(WavFormat::pcm16(1, 44100)).data({}).finish()));
    EXPECT_EQ(empty.frameCount, 0);
    for (bool loop : {false, true}) {
        Voice voice;
        play(voice, empty, loop);
        mixFrames(10);
        EXPECT_FALSE(voice.isPlaying()) << loop;
        EXPECT_EQ(slotsHolding(voice), 0) << loop;
    }
}

// Each byte b becomes (b - 128) * 256, so 128 is silence, 0 gives -32768 and 255 gives 32512, not
// 32767.
TEST_F(MixerTest, EightBitVoicesAreCenteredAndEnd) {
    Qo::SimpleWav wav;
    ASSERT_TRUE(loadWav(
        wav, WavWriter().format(WavFormat::pcm8(2, 44100)).pcm8({0, 255, 128, 129, 200, 1}).finish()));
    Voice voice;
    play(voice, wav, false);
    EXPECT_EQ(voice.format, Voice::Format_Pcm8);
    std::vector<int16_t> out = mixFrames(5);
    EXPECT_EQ(out, (std::vector<int16_t>{-32768, 32512, 0, 256, 18432, -32512, 0, 0, 0, 0}));
    EXPECT_FALSE(voice.isPlaying());
}

TEST_F(MixerTest, AdpcmVoicesPlayTheirDecodedSamples) {
    for (int channels : {1, 2}) {
        const int blockAlign = 256 * channels;
        const int perBlock = WavFormat::adpcm(channels, 32000, blockAlign).effectiveSamplesPerBlock();
        // ADPCM is lossy, so the reference is mixed from these decoded samples and not from the
        // test signal.
        std::vector<int16_t> decoded;
        Qo::SimpleWav wav;
        ASSERT_TRUE(loadWav(wav, qotest::adpcmWav(qotest::testSignal(perBlock * 4, channels), channels, 32000,
                                                  blockAlign, &decoded)));
        Voice voice;
        play(voice, wav, true);
        EXPECT_EQ(voice.format, Voice::Format_MsAdpcm);
        std::vector<int16_t> out = mixFrames(6000, 333);
        EXPECT_EQ(out, referenceMix(toStereo(decoded, channels), 32000, 0, 6000)) << channels;
    }
}

// 0.5 is stored as 512. Half of 10001 is 5000.5, which the added 512 rounds up to 5001; a bare
// shift would give 5000.
TEST_F(MixerTest, VolumeScalesInTenBitSteps) {
    Qo::SimpleWav wav;
    ASSERT_TRUE(loadWav(wav, pcmFile(std::vector<int16_t>(600, 10001), 1, 44100)));
    Voice voice;
    play(voice, wav, false);
    voice.setVolume(0.5f);
    EXPECT_EQ(voice.volume, 512);
    EXPECT_EQ(mixFrames(1)[0], (10001 * 512 + 512) >> 10);
    voice.setVolume(-1.0f);
    EXPECT_EQ(voice.volume, 0);
    // The gain stops at 65536, which is 64 times unity. 1e30 scaled by 1024 does not fit an int,
    // so the limit has to apply before the conversion.
    voice.setVolume(1e30f);
    EXPECT_EQ(voice.volume, 65536);
}

TEST_F(MixerTest, AResubmitKeepsOneSlotAndAFullTableRefuses) {
    Qo::SimpleWav wav;
    ASSERT_TRUE(loadWav(wav, pcmFile(ramp(100, 1), 1, 44100)));
    // Sized in one go, because the slot table stores addresses and a growing vector would move the
    // voices.
    std::vector<Voice> voices(Mixer::maxSourceVoices);
    for (Voice& v : voices)
        ASSERT_TRUE(v.submit(wav, false));
    // submit alone took the slots, in order, so voice 5 already sits in slot 5. A second submit
    // has to find that slot again, even with the table full.
    ASSERT_TRUE(voices[5].submit(wav, true));
    EXPECT_EQ(slotsHolding(voices[5]), 1);
    EXPECT_EQ(Mixer::sourceVoices[5], &voices[5]);
    Voice extra;
    EXPECT_FALSE(extra.submit(wav, false));
    EXPECT_EQ(slotsHolding(extra), 0);
    // a stopped voice keeps its slot; a voice that goes away leaves it
    voices[7].start();
    voices[7].stop();
    EXPECT_EQ(slotsHolding(voices[7]), 1);
    voices.clear();
}

// A separate decoder reads the whole file in one call for the reference, while the voice draws on
// its own decoder during the mix. Both must agree across chunk borders and loop wraps; a looping
// Ogg voice restarts at frame 0.
TEST_F(MixerTest, OggVoicesEqualTheWholeDecodeFrameForFrame) {
    struct Case {
        int channels;
        int rate;
        int frames;
        bool loop;
        int outputFrames;
        int chunk;
    } cases[] = {
        {2, 44100, 300, true, 3000, 512},   // loop shorter than a chunk
        {1, 44100, 2500, true, 8000, 512},  // longer than a chunk
        {2, 22050, 1700, true, 9000, 400},  // two areas at the wrap
        {1, 11025, 90, true, 2000, 512},    // many wraps per chunk
        {2, 48000, 3000, false, 4000, 256}, // ends
        {1, 32000, 4000, true, 10000, 7},
    };
    for (const Case& c : cases) {
        Bytes file = qotest::oggFile(c.channels, c.rate, c.frames);
        Qo::OggVorbis ogg;
        ASSERT_TRUE(loadOgg(ogg, file));
        std::vector<int16_t> whole(size_t(c.frames) * 2);
        Qo::OggVorbisDecoder decoder;
        ASSERT_TRUE(decoder.open(ogg.data, ogg.dataSize));
        ASSERT_TRUE(decoder.readStereo(whole.data(), c.frames));
        Voice voice;
        voice.initialize(ogg);
        ASSERT_TRUE(voice.submit(ogg, c.loop));
        voice.start();
        std::vector<int16_t> out = mixFrames(c.outputFrames, c.chunk);
        ASSERT_EQ(out, referenceMix(whole, c.rate, c.loop ? 0 : -1, c.outputFrames))
            << c.channels << " " << c.rate << " " << c.frames;
        // The single-play case uses about 2756 of its 4000 output frames, so it has ended by now,
        // and ending closes its decoder too. A looping voice keeps the decoder open until
        // destroy().
        EXPECT_EQ(voice.isPlaying(), c.loop);
        EXPECT_EQ(voice.oggDecoder.isOpen(), c.loop);
        voice.destroy();
        EXPECT_FALSE(voice.oggDecoder.isOpen());
        voice.stop();
    }
}

// Ninety-six voices of every kind at once (16-bit PCM read in place and from an unaligned
// buffer, 8-bit, ADPCM, Ogg Vorbis; mono and stereo; rates from 8,000 to 96,000 Hz; looping or
// ending; many volumes) sum to exactly the saturated sum of their one-voice references.
TEST_F(MixerTest, NinetySixVoicesOfEveryKindSumTheirReferencesExactly) {
    const int frames = 5000;
    const int rates[] = {8000, 11025, 22050, 32000, 44100, 48000, 96000};
    std::vector<std::unique_ptr<Qo::SimpleWav>> wavs;
    std::vector<std::unique_ptr<Qo::OggVorbis>> oggs;
    std::vector<std::vector<unsigned char>> buffers;
    // Held by pointer so that the addresses in the slot table stay valid while this vector grows.
    // Declared after the sounds and buffers, the voices are destroyed before the samples they
    // read.
    std::vector<std::unique_ptr<Voice>> voices;
    std::vector<long long> sums(size_t(frames) * 2, 0);
    for (int i = 0; i < Mixer::maxSourceVoices; ++i) {
        // The remainders mix the properties: i = 10 is mono, 32,000 Hz, kind 4 (Ogg), played once
        // at volume 294. As 6 is even, kinds 0, 2 and 4 come out mono and kinds 1, 3 and 5 stereo.
        const int channels = 1 + i % 2, rate = rates[i % 7], kind = i % 6;
        const bool loop = i % 5 != 0;
        const int volume = 64 + 23 * i;
        std::vector<int16_t> stereo; // the whole decode, as the reference plays it
        auto voice = std::make_unique<Voice>();
        if (kind == 4) {
            auto ogg = std::make_unique<Qo::OggVorbis>();
            ASSERT_TRUE(loadOgg(*ogg, qotest::oggFile(channels, rate, 700 + 31 * i, i)));
            stereo.resize(size_t(ogg->frameCount) * 2);
            Qo::OggVorbisDecoder decoder;
            ASSERT_TRUE(decoder.open(ogg->data, ogg->dataSize));
            ASSERT_TRUE(decoder.readStereo(stereo.data(), ogg->frameCount));
            voice->initialize(*ogg);
            ASSERT_TRUE(voice->submit(*ogg, loop));
            oggs.push_back(std::move(ogg));
        } else {
            auto wav = std::make_unique<Qo::SimpleWav>();
            const std::vector<int16_t> samples = qotest::testSignal(600 + 37 * i, channels, 9000, i);
            if (kind == 3) {
                std::vector<int16_t> decoded;
                const int align = 256 * channels;
                ASSERT_TRUE(loadWav(*wav, qotest::adpcmWav(samples, channels, rate, align, &decoded)));
                stereo = toStereo(decoded, channels);
            } else if (kind == 5) {
                // Going to 8 bits drops the low byte, so the reference is rebuilt from the bytes:
                // 300 becomes 129 and returns as 256, -300 becomes 126 and returns as -512.
                std::vector<uint8_t> bytes;
                for (int16_t v : samples)
                    bytes.push_back(uint8_t((v >> 8) + 128));
                ASSERT_TRUE(
                    loadWav(*wav, WavWriter().format(WavFormat::pcm8(channels, rate)).pcm8(bytes).finish()));
                for (uint8_t b : bytes)
                    stereo.push_back(int16_t((b - 128) * 256));
                stereo = toStereo(stereo, channels);
            } else {
                const Bytes file = pcmFile(samples, channels, rate, kind == 1 ? 100 + i : -1);
                if (kind == 2) {
                    // samples at an odd address are copied out, not read in place
                    buffers.emplace_back(file.size() + 1);
                    Qo::MemoryInputStream stream(file.data(), int(file.size()));
                    ASSERT_TRUE(wav->load(stream, buffers.back().data() + 1, int(file.size())));
                } else {
                    ASSERT_TRUE(loadWav(*wav, file));
                }
                stereo = toStereo(samples, channels);
            }
            voice->initialize(*wav);
            ASSERT_TRUE(voice->submit(*wav, loop));
            wavs.push_back(std::move(wav));
        }
        voice->volume = volume;
        voice->start();
        const int loopStart = !loop ? -1 : voice->loopStart;
        // One voice's reference at unity, scaled here as the mixer scales it (before clipping).
        const std::vector<int16_t> unity = referenceMix(stereo, rate, loopStart, frames, 1024);
        // Passing the volume to referenceMix would clip each voice by itself: 20000 at volume 2249
        // is 43926, which has to enter the sum whole.
        for (size_t k = 0; k < unity.size(); ++k)
            sums[k] += (unity[k] * volume + 512) >> 10;
        voices.push_back(std::move(voice));
    }
    const std::vector<int16_t> out = mixFrames(frames, 333);
    for (size_t k = 0; k < out.size(); ++k) {
        // Clipping comes once, after the sum, so voices of opposite sign can bring a loud one back
        // into range.
        const long long s = sums[k] < -32768 ? -32768 : sums[k] > 32767 ? 32767 : sums[k];
        ASSERT_EQ(out[k], s) << "sample " << k;
    }
}

// The voice loops, so reaching the end of the sound would not stop it; the failed decode has to.
// 20000 output frames at 44,100 Hz span the sound once, enough to reach the damaged bytes.
TEST_F(MixerTest, AnOggDecodeErrorEndsTheVoice) {
    Bytes file = qotest::oggFile(1, 44100, 20000);
    Qo::OggVorbis ogg;
    ASSERT_TRUE(loadOgg(ogg, file));
    // damage the audio pages after loading (the headers stay readable)
    for (int i = ogg.dataSize / 3; i < ogg.dataSize - 100; i += 3)
        ogg.data[i] ^= 0x5A;
    Voice voice;
    voice.initialize(ogg);
    ASSERT_TRUE(voice.submit(ogg, true));
    voice.start();
    mixFrames(20000);
    EXPECT_FALSE(voice.isPlaying());
    EXPECT_EQ(slotsHolding(voice), 0);
}

} // namespace
