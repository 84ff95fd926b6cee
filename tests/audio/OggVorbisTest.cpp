/*
 * Checks Ogg Vorbis loading and decoding directly, without the mixer. The loader keeps the file's
 * bytes unchanged and reports channels, rate and frame count, or refuses the file and leaves its
 * data pointer null. The decoder works on such bytes separately: after open, reads continue from
 * the current frame, seek moves it and close ends the session.
 */
#include "MixerRig.h"
#include "writers/OggWriter.h"
#include "writers/QozWriter.h"

#include <climits>

namespace {

using audiotest::loadOgg;
using qotest::Bytes;

// The one-frame file shows that the count is exact and not rounded up to a whole Vorbis block.
TEST(OggVorbis, StreamFactsComeFromTheFile) {
    struct Case {
        int channels;
        int rate;
        int frames;
    } cases[] = {{1, 22050, 5000}, {2, 44100, 12345}, {2, 8000, 1}, {1, 176400, 700}};
    for (const Case& c : cases) {
        Bytes file = qotest::oggFile(c.channels, c.rate, c.frames);
        ASSERT_FALSE(file.empty());
        Qo::OggVorbis ogg;
        ASSERT_TRUE(loadOgg(ogg, file)) << c.rate;
        EXPECT_EQ(ogg.channels, c.channels);
        EXPECT_EQ(ogg.sampleRate, c.rate);
        EXPECT_EQ(ogg.frameCount, c.frames);
        EXPECT_EQ(ogg.dataSize, int(file.size()));
        EXPECT_EQ(0, std::memcmp(ogg.data, file.data(), file.size()));
    }
}

// An Ogg file may hold several streams in a row, and their lengths add up: 3000 + 2000 = 5000
// frames. The sound has a single rate and channel count, so a link that differs in either is
// refused.
TEST(OggVorbis, LinksOfOneFormatChainAndOthersAreRefused) {
    Bytes first = qotest::oggFile(2, 22050, 3000, 1);
    Bytes same = qotest::oggFile(2, 22050, 2000, 2);
    Bytes otherRate = qotest::oggFile(2, 44100, 2000, 2);
    Bytes otherChannels = qotest::oggFile(1, 22050, 2000, 2);
    Bytes chain = first;
    chain.insert(chain.end(), same.begin(), same.end());
    Qo::OggVorbis ogg;
    ASSERT_TRUE(loadOgg(ogg, chain));
    EXPECT_EQ(ogg.frameCount, 5000);
    // The first refused load runs on an object still holding the chained sound, so a failed load
    // has to drop the old data as well.
    for (const Bytes* second : {&otherRate, &otherChannels}) {
        Bytes mixed = first;
        mixed.insert(mixed.end(), second->begin(), second->end());
        EXPECT_FALSE(loadOgg(ogg, mixed));
        EXPECT_EQ(ogg.data, nullptr);
        EXPECT_EQ(ogg.dataSize, 0);
    }
}

// Reports a chosen size while reads still deliver the real bytes. size is filled in even when
// getSize returns false, so a loader has to go by the return value.
class SizedStream : public Qo::MemoryInputStream {
public:
    SizedStream(const Bytes& bytes, bool tells, long long size)
        : Qo::MemoryInputStream(bytes.data(), int(bytes.size())), m_tells(tells), m_size(size) {}
    bool getSize(long long& size) override {
        size = m_size;
        return m_tells;
    }

private:
    bool m_tells;
    long long m_size;
};

TEST(OggVorbis, BrokenFilesAndStreamsAreRefused) {
    const Bytes good = qotest::oggFile(2, 44100, 20000);
    std::vector<std::pair<std::string, Bytes>> cases;
    // The last two cuts only touch the end of the file, which must be refused and not loaded as a
    // shorter sound.
    for (size_t cut :
         {size_t(0), size_t(10), size_t(200), good.size() / 2, good.size() - 30, good.size() - 1})
        cases.push_back({"cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + long(cut))});
    cases.push_back({"garbage", qotest::randomBytes(4000, 7)});
    Bytes flipped = good;
    flipped[40] ^= 0xFF; // inside the identification header (its page checksum fails)
    cases.push_back({"damaged header", flipped});
    Bytes three = qotest::oggFile(3, 22050, 1000);
    // An empty file would be refused too, but for the wrong reason, so the writer's result is
    // checked first.
    ASSERT_FALSE(three.empty());
    cases.push_back({"3 channels", three});
    Bytes fast = qotest::oggFile(1, 192000, 1000);
    ASSERT_FALSE(fast.empty());
    cases.push_back({"192,000 Hz", fast});
    for (const auto& c : cases) {
        Qo::OggVorbis ogg;
        EXPECT_FALSE(loadOgg(ogg, c.second)) << c.first;
        EXPECT_EQ(ogg.data, nullptr) << c.first;
    }

    Qo::OggVorbis ogg;
    SizedStream unknown(good, false, (long long)good.size());
    EXPECT_FALSE(ogg.load(unknown));
    // The cast precedes the addition, so the sum is formed as long long and does not overflow int.
    SizedStream huge(good, true, (long long)INT_MAX + 1);
    EXPECT_FALSE(ogg.load(huge));
    SizedStream shortStream(good, true, (long long)good.size() + 10); // fewer bytes arrive
    EXPECT_FALSE(ogg.load(shortStream));
    EXPECT_EQ(ogg.data, nullptr);

    Qo::LoadableOggVorbis loadable;
    Qo::MemoryInputStream stream(good.data(), int(good.size()));
    EXPECT_TRUE(loadable.loadableLoad("a.ogg", stream, nullptr));
    loadable.loadableDestroy();
    EXPECT_EQ(loadable.data, nullptr);
    EXPECT_EQ(loadable.dataSize, 0);
}

TEST(OggVorbisDecoder, SeeksAndReadsWidenedStereo) {
    const Bytes mono = qotest::oggFile(1, 22050, 3000);
    Qo::OggVorbisDecoder decoder;
    ASSERT_TRUE(decoder.open(mono.data(), int(mono.size())));
    std::vector<short> whole(6000);
    ASSERT_TRUE(decoder.readStereo(whole.data(), 3000));
    short extra[2];
    EXPECT_FALSE(decoder.readStereo(extra, 1)); // past the end
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(whole[size_t(2 * i)], whole[size_t(2 * i + 1)]) << i;
    // The read past the end failed, yet a seek makes the decoder usable again. Frame 1234 begins
    // at index 2468 of the interleaved samples.
    ASSERT_TRUE(decoder.seek(1234));
    std::vector<short> part(200);
    ASSERT_TRUE(decoder.readStereo(part.data(), 100));
    EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + 2 * 1234));
    EXPECT_FALSE(decoder.seek(3001));
    decoder.close();
    EXPECT_FALSE(decoder.isOpen());
    // The closed decoder is opened again, now on 100 bytes that stop inside the Vorbis headers.
    EXPECT_FALSE(decoder.open(mono.data(), 100));
}

} // namespace
