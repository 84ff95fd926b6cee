/*
 * Checks WAV loading and MS ADPCM decoding on files built in memory, from well-formed ones to
 * malformed and cut ones. The loader tests look at the fields and sample bytes that a load leaves
 * behind, with chunks of odd sizes, loops, a stream that cannot seek and a buffer given by the
 * caller. A refused file must leave an object with no data and no frames. The decoder tests load
 * an ADPCM file, initialise a decoder from the loaded wav and compare its output with values
 * worked out by hand or handed back by the encoder.
 */
#include "Qo/SimpleWav.h"
#include "Qo/InputStream.h"
#include "support/FakeInputStream.h"
#include "writers/WavWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qotest::Bytes;
using qotest::WavFormat;
using qotest::WavWriter;

// The stream, and often the file itself, is gone after the call, so callers rely on the wav
// holding its own copy of the samples.
bool load(Qo::SimpleWav& wav, const Bytes& file) {
    Qo::MemoryInputStream stream(file.data(), int(file.size()));
    return wav.load(stream);
}

Bytes pcm16File(int channels, int frames, int rate = 22050) {
    return WavWriter()
        .format(WavFormat::pcm16(channels, rate))
        .pcm16(qotest::testSignal(frames, channels))
        .finish();
}

TEST(SimpleWav, FrameCountsFollowChannelsAndSampleSize) {
    // Each case has 44,100 data bytes, so the frame count rests on the frame size alone: 16-bit
    // stereo has 4 bytes a frame, giving 44,100 / 4 = 11,025, while 8-bit mono has 1 and gives
    // 44,100.
    struct Case {
        const char* name;
        Bytes file;
        bool stereo;
        int bits;
        int frames;
    } cases[] = {
        {"16-bit mono", pcm16File(1, 22050), false, 16, 22050},
        {"16-bit stereo", pcm16File(2, 11025), true, 16, 11025},
        {"8-bit mono", WavWriter().format(WavFormat::pcm8(1, 8000)).pcm8(Bytes(44100, 128)).finish(), false,
         8, 44100},
        {"8-bit stereo", WavWriter().format(WavFormat::pcm8(2, 8000)).pcm8(Bytes(44100, 128)).finish(), true,
         8, 22050},
    };
    for (const Case& c : cases) {
        Qo::SimpleWav wav;
        ASSERT_TRUE(load(wav, c.file)) << c.name;
        EXPECT_EQ(wav.dataSize, 44100) << c.name;
        EXPECT_EQ(wav.frameCount, c.frames) << c.name;
        EXPECT_EQ(wav.stereo, c.stereo) << c.name;
        EXPECT_EQ(wav.bitsPerSample, c.bits) << c.name;
        EXPECT_EQ(wav.samplesPerBlock, 0) << c.name;
        EXPECT_EQ(wav.loopStart, -1) << c.name; // no sampler chunk
        EXPECT_TRUE(wav.ownsData) << c.name;
    }
}

TEST(SimpleWav, ExtensibleHeaderReadsLikePlainPcm) {
    std::vector<int16_t> samples = qotest::testSignal(300, 2);
    WavFormat extensible = WavFormat::pcm16(2, 44100);
    // This tag marks the extensible format, where the real sample format stands in an extension of
    // the format chunk.
    extensible.tag = 0xFFFE;
    Qo::SimpleWav plain, ext;
    ASSERT_TRUE(load(plain, WavWriter().format(WavFormat::pcm16(2, 44100)).pcm16(samples).finish()));
    ASSERT_TRUE(load(ext, WavWriter().format(extensible).pcm16(samples).finish()));
    EXPECT_EQ(ext.frameCount, plain.frameCount);
    EXPECT_EQ(ext.stereo, plain.stereo);
    EXPECT_EQ(ext.sampleRate, 44100);
    EXPECT_EQ(ext.bitsPerSample, 16);
    EXPECT_EQ(ext.blockAlign, plain.blockAlign);
    ASSERT_EQ(ext.dataSize, plain.dataSize);
    EXPECT_EQ(0, std::memcmp(ext.data, plain.data, size_t(ext.dataSize)));
}

TEST(SimpleWav, AdpcmCountsWholeBlocksOnly) {
    // 512-byte mono blocks hold 1,012 frames; three whole blocks and a partial one
    WavFormat format = WavFormat::adpcm(1, 22050, 512, 1012);
    // A mono block starts with a 7-byte header that holds two samples; the other 505 bytes hold
    // two codes each, so 2 + 1,010 = 1,012. The 200 bytes left over add no frames: 3 * 1,012 =
    // 3,036.
    Bytes data(512 * 3 + 200, 0);
    Qo::SimpleWav wav;
    ASSERT_TRUE(load(wav, WavWriter().format(format).data(data).finish()));
    EXPECT_EQ(wav.samplesPerBlock, 1012);
    EXPECT_EQ(wav.bitsPerSample, 4);
    EXPECT_EQ(wav.frameCount, 3036);
    EXPECT_EQ(wav.coefficients[6][0], 392);
    EXPECT_EQ(wav.coefficients[6][1], -232);
}

TEST(SimpleWav, OddChunksAreSkippedWithTheirPadByte) {
    std::vector<int16_t> samples = qotest::testSignal(100, 1);
    Bytes list = {'I', 'N', 'F', 'O', 'x'}; // 5 bytes, padded to 6
    Qo::SimpleWav wav;
    // If a pad byte were not skipped, the next chunk header would be read one byte early and the
    // samples would not be found.
    ASSERT_TRUE(load(wav, WavWriter()
                              .format(WavFormat::pcm16(1, 22050))
                              .chunk("LIST", list)
                              .chunk("junk", Bytes(7, 0xEE))
                              .pcm16(samples)
                              .finish()));
    ASSERT_EQ(wav.frameCount, 100);
    EXPECT_EQ(std::memcmp(wav.data, samples.data(), 200), 0);
}

TEST(SimpleWav, SamplerChunkGivesTheFirstLoopAndIsSkippedByItsSize) {
    std::vector<int16_t> samples = qotest::testSignal(3000, 1);
    Qo::SimpleWav wav;
    // sampler data after the loops, and a chunk after the sampler chunk
    ASSERT_TRUE(load(wav, WavWriter()
                              .format(WavFormat::pcm16(1, 22050))
                              .sampler({{1000, 2999}, {5, 6}}, 13)
                              .pcm16(samples)
                              .finish()));
    EXPECT_EQ(wav.loopStart, 1000);
    EXPECT_EQ(wav.loopEnd, 2999);
    EXPECT_EQ(wav.frameCount, 3000);
    EXPECT_EQ(std::memcmp(wav.data, samples.data(), 6000), 0);

    // a loop start outside the frames counts as none
    for (int start : {3000, -5}) {
        // The same wav is loaded again, so -1 also shows that the loop of an earlier load is not
        // carried over. Frame 3000 is just past the last one, 2999.
        ASSERT_TRUE(load(
            wav,
            WavWriter().format(WavFormat::pcm16(1, 22050)).pcm16(samples).sampler({{start, 3500}}).finish()));
        EXPECT_EQ(wav.loopStart, -1) << start;
        EXPECT_EQ(wav.loopEnd, -1) << start;
    }
}

// A source that cannot seek, read through a small window (as a compressed package entry).
class UnseekableStream : public qotest::FakeInputStream {
public:
    explicit UnseekableStream(const Bytes& bytes) : qotest::FakeInputStream(bytes, 16) {}
    bool lseekSet(long long, Qo::SysError& error) override {
        error.setFromErrno(ESPIPE);
        return false;
    }
};

TEST(SimpleWav, ChunksAreSkippedWithoutSeeking) {
    std::vector<int16_t> samples = qotest::testSignal(500, 2);
    // The first chunk, 301 bytes, is far larger than the 16-byte window, so skipping it takes many
    // refills; its odd size adds a pad byte.
    Bytes file = WavWriter()
                     .chunk("JUNK", Bytes(301, 1))
                     .format(WavFormat::pcm16(2, 22050))
                     .sampler({{100, 400}}, 33)
                     .pcm16(samples)
                     .chunk("LIST", Bytes(7, 2))
                     .finish();
    UnseekableStream stream(file);
    Qo::SimpleWav wav;
    ASSERT_TRUE(wav.load(stream));
    EXPECT_EQ(wav.frameCount, 500);
    EXPECT_EQ(wav.loopStart, 100);
    EXPECT_EQ(0, std::memcmp(wav.data, samples.data(), 2000));
}

TEST(SimpleWav, SamplesGoIntoAGivenBufferThatIsLargeEnough) {
    Bytes file = pcm16File(1, 100);
    std::vector<uint8_t> buffer(200, 0);
    Qo::SimpleWav wav;
    Qo::MemoryInputStream stream(file.data(), int(file.size()));
    // 100 mono frames of 2 bytes fill the 200-byte buffer exactly.
    ASSERT_TRUE(wav.load(stream, buffer.data(), int(buffer.size())));
    EXPECT_EQ(wav.data, buffer.data());
    EXPECT_FALSE(wav.ownsData);
    wav.destroy();
    EXPECT_EQ(wav.data, nullptr);

    Qo::MemoryInputStream again(file.data(), int(file.size()));
    EXPECT_FALSE(wav.load(again, buffer.data(), 199)); // would overflow it
    EXPECT_EQ(wav.data, nullptr);
}

TEST(SimpleWav, LoadableLoadsThroughTheStream) {
    Bytes file = pcm16File(2, 10);
    Qo::LoadableSimpleWav wav;
    Qo::MemoryInputStream stream(file.data(), int(file.size()));
    EXPECT_TRUE(wav.loadableLoad("a.wav", stream, nullptr));
    EXPECT_EQ(wav.frameCount, 10);
    Bytes bad = file;
    bad[0] = 'X';
    Qo::MemoryInputStream badStream(bad.data(), int(bad.size()));
    EXPECT_FALSE(wav.loadableLoad("b.wav", badStream, nullptr));
    wav.loadableDestroy();
}

// Takes the file by value, so the caller's bytes stay as they were; the offset must lie inside the
// file.
Bytes withByte(Bytes file, size_t at, uint8_t value) {
    file[at] = value;
    return file;
}

TEST(SimpleWav, MalformedFilesAreRefused) {
    const Bytes good = pcm16File(1, 50);
    // Writes the same 50 samples whatever the format claims, so only the header differs between
    // the cases built with it.
    auto fmt = [](WavFormat f) { return WavWriter().format(f).pcm16(qotest::testSignal(50, 1)).finish(); };
    auto adpcm = [](WavFormat f, const Bytes& data) { return WavWriter().format(f).data(data).finish(); };
    WavFormat wrongSize = WavFormat::pcm16(1, 22050);
    wrongSize.chunkSize = 18;
    WavFormat extra = WavFormat::adpcm(1, 22050, 512);
    // The right size is 32: two 2-byte fields, then seven coefficient pairs of 4 bytes.
    extra.extraSize = 30;
    WavFormat coefficients = WavFormat::adpcm(1, 22050, 512);
    coefficients.coefficientCount = 6;
    WavFormat extensibleExtra = WavFormat::pcm16(1, 22050);
    extensibleExtra.tag = 0xFFFE;
    extensibleExtra.extraSize = 20;
    WavFormat floatTag = WavFormat::pcm16(1, 22050);
    floatTag.tag = 3;
    WavFormat pcmAlign = WavFormat::pcm16(2, 22050);
    pcmAlign.blockAlign = 2;
    Bytes adpcmBlock = qotest::adpcmBlock({{}}, {}, 512);
    Bytes stereoAdpcmBlock = qotest::adpcmBlock({{}, {}}, {}, 512);
    WavFormat bits = WavFormat::pcm16(1, 22050);
    bits.bitsPerSample = 12;

    // Some numbers sit just past a limit: a stereo ADPCM header takes 14 bytes, so a block of 13
    // is too small, and 512 mono bytes hold 1,012 frames, not 1,013. The case with two declared
    // loops patches the loop count at offset 72: 12 bytes of RIFF header, 24 of format chunk, 8 of
    // chunk header and seven 4-byte fields come before it.
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"no RIFF", withByte(good, 0, 'X')},
        {"no WAVE", withByte(good, 8, 'X')},
        {"PCM format chunk of 18 bytes", fmt(wrongSize)},
        {"ADPCM extra size 30", adpcm(extra, adpcmBlock)},
        {"ADPCM with 6 coefficient pairs", adpcm(coefficients, adpcmBlock)},
        {"extensible extra size 20", fmt(extensibleExtra)},
        {"format tag 3", fmt(floatTag)},
        {"12 bits per sample", fmt(bits)},
        {"0 channels", fmt(WavFormat{1, 0, 22050, 16, 2})},
        {"3 channels", fmt(WavFormat{1, 3, 22050, 16, 6})},
        {"rate 0", fmt(WavFormat::pcm16(1, 0))},
        {"rate 176,401", fmt(WavFormat::pcm16(1, 176401))},
        {"data before fmt",
         WavWriter().pcm16({1, 2}).format(WavFormat::pcm16(1, 22050)).pcm16({1, 2}).finish()},
        {"two data chunks", WavWriter().format(WavFormat::pcm16(1, 22050)).pcm16({1}).pcm16({2}).finish()},
        {"no data", WavWriter().format(WavFormat::pcm16(1, 22050)).finish()},
        {"chunk past the RIFF body",
         WavWriter().format(WavFormat::pcm16(1, 22050)).chunk("data", Bytes(10, 0), 12).finish()},
        {"RIFF body past the stream", WavWriter().format(WavFormat::pcm16(1, 22050)).pcm16({1, 2}).finish(2)},
        {"stream cut inside the data", Bytes(good.begin(), good.end() - 3)},
        {"loops past the sampler chunk", // one loop written, two declared
         withByte(WavWriter().format(WavFormat::pcm16(1, 22050)).sampler({{1, 2}}).pcm16({1}).finish(),
                  12 + 24 + 8 + 7 * 4, 2)},
        {"sampler chunk of 20 bytes",
         WavWriter().format(WavFormat::pcm16(1, 22050)).chunk("smpl", Bytes(20, 0)).pcm16({1}).finish()},
        {"PCM block align too small", fmt(pcmAlign)},
        {"ADPCM block align below its header", adpcm(WavFormat::adpcm(2, 22050, 13, 2), Bytes(26, 0))},
        {"ADPCM samples per block past the block", adpcm(WavFormat::adpcm(1, 22050, 512, 1013), adpcmBlock)},
        {"ADPCM samples per block 1", adpcm(WavFormat::adpcm(1, 22050, 512, 1), adpcmBlock)},
        {"ADPCM predictor 7", adpcm(WavFormat::adpcm(1, 22050, 512), qotest::adpcmBlock({{7}}, {}, 512))},
        {"ADPCM right predictor 9", adpcm(WavFormat::adpcm(2, 22050, 512),
                                          [&] {
                                              // A valid block comes first, so the bad right
                                              // predictor is found only if the blocks after the
                                              // first are checked too; valid predictors are 0 to
                                              // 6.
                                              Bytes two = stereoAdpcmBlock;
                                              Bytes bad = qotest::adpcmBlock({{0}, {9}}, {}, 512);
                                              two.insert(two.end(), bad.begin(), bad.end());
                                              return two;
                                          }())},
    };
    for (const Case& c : cases) {
        Qo::SimpleWav wav;
        EXPECT_FALSE(load(wav, c.file)) << c.name;
        EXPECT_EQ(wav.data, nullptr) << c.name;
        EXPECT_EQ(wav.frameCount, 0) << c.name;
        // every shorter prefix fails as cleanly
        for (size_t cut = 0; cut < c.file.size(); cut += 1 + c.file.size() / 16) {
            // The step gives at most sixteen lengths, starting with the empty file: 144 bytes step
            // by 1 + 9 = 10, from 0 to 140.
            Qo::SimpleWav part;
            EXPECT_FALSE(load(part, Bytes(c.file.begin(), c.file.begin() + long(cut))))
                << c.name << " cut " << cut;
        }
    }
    Qo::SimpleWav wav;
    EXPECT_TRUE(load(wav, good));
}

// ---- ADPCM decoding ---------------------------------------------------------------------------

TEST(MsAdpcmDecoder, HandComputedBlocksWithTheDeltaFloorAndClamping) {
    // 6 frames a block: the two header samples, then four codes
    WavFormat format = WavFormat::adpcm(1, 22050, 9, 6);
    // Each header gives predictor, delta, sample 1 and sample 2, and the older sample 2 is played
    // first. Codes are signed 4-bit numbers, so 8 means -8 and 0xF means -1. Nine bytes are a
    // 7-byte header and two bytes of codes: 2 + 4 = 6 frames.
    Bytes data = qotest::adpcmBlock({{1, 16, 100, 50}}, {0, 1, 8, 0xF}, 9);
    Bytes second = qotest::adpcmBlock({{0, 4000, 32000, 0}}, {7, 8, 8, 0}, 9);
    data.insert(data.end(), second.begin(), second.end());
    Qo::SimpleWav wav;
    ASSERT_TRUE(load(wav, WavWriter().format(format).data(data).finish()));
    ASSERT_EQ(wav.frameCount, 12);
    Qo::MsAdpcmDecoder decoder;
    decoder.initialize(wav);

    // Predictor 1 (512, -256) with delta 16: 150 + 0 (delta 16 * 230 / 256 floored to 16);
    // 200 + 16 (floored again); 282 - 8 * 16 (delta 48); 92 - 48. Predictor 0 (256, 0) from
    // 32,000 with delta 4,000: 60,000 clamped to 32,767 (delta 9,593); 32,767 - 8 * 9,593
    // clamped to -32,768, and so on.
    const std::vector<short> expected = {50, 100, 150, 216, 154, 44, 0, 32000, 32767, -32768, -32768, -32768};
    // After the first clamp to -32,768 the delta is 9,593 * 768 / 256 = 28,779, so the next code 8
    // clamps again; the final code 0 adds nothing and repeats the value.
    std::vector<short> out(12, 0);
    decoder.decode(out.data(), 0, 12);
    EXPECT_EQ(out, expected);

    short one = 1;
    decoder.decode(&one, 0, 1);
    EXPECT_EQ(one, 50); // frame 0 is sample 2
    std::vector<short> run(4);
    // Starts at the second header sample, so the decoder has to take it from the header and still
    // predict 150, 216 and 154 after it.
    decoder.decode(run.data(), 1, 4);
    EXPECT_EQ(run, std::vector<short>(expected.begin() + 1, expected.begin() + 5)); // sample 1 first
}

TEST(MsAdpcmDecoder, AnyRunEqualsTheWholeDecode) {
    for (int channels : {1, 2}) {
        // At 64 bytes a channel, both layouts hold the same number of frames in a block: (64 - 7)
        // * 2 + 2 = 116.
        const int blockAlign = 64 * channels;
        const int perBlock = WavFormat::adpcm(channels, 22050, blockAlign).effectiveSamplesPerBlock();
        std::vector<int16_t> decoded;
        Qo::SimpleWav wav;
        ASSERT_TRUE(load(wav, qotest::adpcmWav(qotest::testSignal(perBlock * 5, channels, 20000, channels),
                                               channels, 22050, blockAlign, &decoded)));
        ASSERT_EQ(wav.frameCount, perBlock * 5);
        Qo::MsAdpcmDecoder decoder;
        decoder.initialize(wav);
        std::vector<short> whole(size_t(wav.frameCount * channels));
        decoder.decode(whole.data(), 0, wav.frameCount);
        // The encoder's own decoded samples are the reference here, so the whole decode is checked
        // before the runs are compared with it.
        ASSERT_EQ(whole, std::vector<short>(decoded.begin(), decoded.end())) << channels;
        // The starts cover both header samples, the first codes and the frames around a block
        // border; the longest count, 235, spans at least three blocks.
        for (int first : {0, 1, 2, 3, perBlock - 1, perBlock, perBlock + 5, 3 * perBlock - 2})
            for (int count : {1, 2, 7, perBlock, 2 * perBlock + 3}) {
                // Only the start 346 with the count 235 is left out: it would end at frame 581 of
                // 580.
                if (first + count > wav.frameCount)
                    continue;
                // Filled with -1, so a sample left unwritten is likely to differ.
                std::vector<short> part(size_t(count * channels), -1);
                decoder.decode(part.data(), first, count);
                EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + first * channels))
                    << channels << " " << first << " " << count;
            }
    }
}

} // namespace
