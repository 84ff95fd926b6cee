/*
 * Checks the score curve of a game: up to 200 buckets of equal width in seconds, holding the
 * running total reached rather than the points made in that span. AddScore finds the bucket from
 * the time; a time past the last bucket doubles the width and merges the buckets in pairs until it
 * fits. The later tests write the curve with Save and read it back with Load, and they patch or
 * cut the bytes by offset, so they depend on the field order total, time, width, count, buckets.
 */
#include <gtest/gtest.h>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/MOK/GameStatistics.h"

#include <cstring>
#include <vector>

namespace {

std::vector<uint64_t> Buckets(const GameStatistics& s) {
    std::vector<uint64_t> out;
    for (int i = 0; i < s.GetCount(); ++i)
        out.push_back(s.GetBucket(i));
    return out;
}

TEST(GameStatistics, TwoHundredSecondsFillTwoHundredBucketsThenMergeIntoHundredAndOne) {
    GameStatistics s;
    // Time i + 0.5 falls in bucket i, so each call opens one bucket. The total after call i is 10
    // * (i + 1), which puts 2000 in bucket 199.
    for (int i = 0; i < 200; ++i)
        s.AddScore(i + 0.5, 10);
    EXPECT_EQ(s.GetWidth(), 1);
    ASSERT_EQ(s.GetCount(), 200);
    EXPECT_EQ(s.GetBucket(0), 10u);
    EXPECT_EQ(s.GetBucket(199), 2000u);

    // At width 1 this time needs index 200, one past the last bucket; at width 2 it is index 100,
    // hence 101 buckets.
    s.AddScore(200.5, 5);
    EXPECT_EQ(s.GetWidth(), 2);
    ASSERT_EQ(s.GetCount(), 101);
    // The later bucket of each old pair, then the last old bucket again, then the new total.
    EXPECT_EQ(s.GetBucket(0), 20u);
    EXPECT_EQ(s.GetBucket(99), 2000u);
    EXPECT_EQ(s.GetBucket(100), 2005u);
    EXPECT_EQ(s.GetTotal(), 2005u);
    EXPECT_DOUBLE_EQ(s.GetTime(), 200.5);
}

TEST(GameStatistics, FirstScoreLateDoublesTheWidthUntilItFits) {
    GameStatistics s;
    // 1000 / 4 is 250, still too far; 1000 / 8 is 125, so the count is 126.
    s.AddScore(1000, 7);
    EXPECT_EQ(s.GetWidth(), 8);
    ASSERT_EQ(s.GetCount(), 126);
    for (uint64_t b : Buckets(s))
        EXPECT_EQ(b, 7u);
}

TEST(GameStatistics, BucketsBetweenScoresTakeTheLaterTotalAndOddCountsRepeatTheLast) {
    GameStatistics s;
    s.AddScore(0.2, 1);
    s.AddScore(0.7, 2); // same bucket: keeps the last total
    s.AddScore(3.5, 4);
    // The skipped buckets 1 and 2 are filled with 7 when 3.5 opens bucket 3.
    EXPECT_EQ(Buckets(s), (std::vector<uint64_t>{3, 7, 7, 7}));

    // Three buckets merge into the second, the unpaired third and the third again.
    GameStatistics odd;
    odd.AddScore(0, 1);
    odd.AddScore(1, 1);
    odd.AddScore(2, 1);
    // A score of 0 still moves the time on, so it forces the merge and leaves the total at 3.
    odd.AddScore(200, 0);
    EXPECT_EQ(odd.GetWidth(), 2);
    ASSERT_EQ(odd.GetCount(), 101);
    EXPECT_EQ(odd.GetBucket(0), 2u);
    EXPECT_EQ(odd.GetBucket(1), 3u);
    EXPECT_EQ(odd.GetBucket(2), 3u);
}

TEST(GameStatistics, TimesBeforeTheGameOrBeyondAnyWidthStayInsideTheBuckets) {
    GameStatistics s;
    s.AddScore(-5, 1);
    EXPECT_EQ(s.GetCount(), 1);
    // No doubling reaches this time, so the score goes into the last bucket.
    s.AddScore(1e300, 1);
    EXPECT_EQ(s.GetCount(), GameStatistics::maxBuckets);
    EXPECT_EQ(s.GetBucket(GameStatistics::maxBuckets - 1), 2u);
}

struct Record {
    std::vector<unsigned char> bytes;
};

// The buffer is trimmed to what Save wrote, so the size of the result is the record's length. A
// full curve takes 17 + 200 * 8 = 1617 bytes and fits the default.
Record Saved(const GameStatistics& s, unsigned size = 4096) {
    Record r;
    r.bytes.resize(size);
    DataBufferIOHandler io(r.bytes.data(), int(size));
    s.Save(io);
    r.bytes.resize(io.GetPosition());
    return r;
}

TEST(GameStatistics, SaveAndLoadRoundTripWithTheTimeAsSinglePrecision) {
    GameStatistics s;
    s.AddScore(0.5, 100);
    s.AddScore(3.25, 50);
    Record r = Saved(s);
    // total u64, time f32, width u32, count u8, 4 buckets
    EXPECT_EQ(r.bytes.size(), 8u + 4 + 4 + 1 + 4 * 8);
    float time;
    std::memcpy(&time, r.bytes.data() + 8, 4);
    // 3.25 is exact in single precision, so plain equality holds.
    EXPECT_EQ(time, 3.25f);

    GameStatistics back;
    // Gives Load something to replace: a total of 159 would mean it added to the old curve.
    back.AddScore(9, 9);
    DataBufferIOHandler in(r.bytes.data(), int(r.bytes.size()));
    back.Load(in, 23);
    EXPECT_EQ(back.GetTotal(), 150u);
    EXPECT_EQ(back.GetWidth(), 1);
    EXPECT_EQ(Buckets(back), Buckets(s));
    EXPECT_EQ(in.GetBytesLeft(), 0u);
}

TEST(GameStatistics, VersionGateOnBothSides) {
    GameStatistics s;
    s.AddScore(1, 5);
    Record r = Saved(s);
    // Version 22 has no such record: Load must consume no byte, yet still drop the score added
    // before it.
    for (int version : {23 - 1, 23}) {
        GameStatistics back;
        back.AddScore(2, 2);
        DataBufferIOHandler in(r.bytes.data(), int(r.bytes.size()));
        back.Load(in, version);
        const bool read = version >= 23;
        EXPECT_EQ(back.GetCount(), read ? 2 : 0) << version;
        EXPECT_EQ(back.GetTotal(), read ? 5u : 0u) << version;
        EXPECT_EQ(in.GetPosition(), read ? r.bytes.size() : 0u) << version;
    }
}

TEST(GameStatistics, MoreThanTwoHundredStoredBucketsKeepTwoHundredAndStayInStep) {
    std::vector<unsigned char> bytes(8 + 4 + 4 + 1 + 210 * 8 + 1);
    DataBufferIOHandler out(bytes.data(), int(bytes.size()));
    out.se_write<uint64_t>(42);
    const float t = 3;
    out.WriteBytes(&t, 4);
    out.se_write<uint32_t>(1);
    out.se_write<uint8_t>(210);
    for (int i = 0; i < 210; ++i)
        out.se_write<uint64_t>(uint64_t(i));
    out.se_write<uint8_t>(0xAB); // the next field of the enclosing record

    GameStatistics s;
    DataBufferIOHandler in(bytes.data(), int(bytes.size()));
    // The ten surplus buckets, 80 bytes, must be read and thrown away, or the next field would be
    // taken from the middle of them.
    s.Load(in, GLConstants::saveVersion);
    EXPECT_EQ(s.GetCount(), GameStatistics::maxBuckets);
    EXPECT_EQ(s.GetBucket(199), 199u);
    EXPECT_EQ(in.se_read<uint8_t>(), 0xAB);
}

TEST(GameStatistics, CutOrBadRecordsLoadEmptyOrPartialWithoutHarm) {
    // Only the total: the count byte is missing, the reading ends.
    std::vector<unsigned char> bytes(8);
    DataBufferIOHandler out(bytes.data(), 8);
    out.se_write<uint64_t>(77);
    GameStatistics s;
    DataBufferIOHandler in(bytes.data(), 8);
    s.Load(in, GLConstants::saveVersion);
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_EQ(s.GetWidth(), 1);

    // A width that is no power of two is refused: the curve is dropped.
    GameStatistics good;
    good.AddScore(1, 1);
    Record r = Saved(good);
    const uint32_t three = 3;
    // Offset 12 is the width: 8 bytes of total and 4 of time come before it.
    std::memcpy(r.bytes.data() + 12, &three, 4);
    GameStatistics bad;
    DataBufferIOHandler badIn(r.bytes.data(), int(r.bytes.size()));
    bad.Load(badIn, GLConstants::saveVersion);
    EXPECT_EQ(bad.GetCount(), 0);
    EXPECT_EQ(bad.GetWidth(), 1);
    bad.AddScore(5, 1); // still usable
    EXPECT_EQ(bad.GetCount(), 6);
}

} // namespace
