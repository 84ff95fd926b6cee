/*
 * Exercises Qo::InputStream through FakeInputStream, a source whose data, call size, failure point
 * and block layout the tests choose, and which records source calls as 'r' with the size asked for
 * or 's' with the target. These records show which bytes came from the buffered window and which
 * from the source. Soft reads return a short count and set lastError; the fread family fills up
 * with zeros, marks the stream and calls the error handler. The last tests cover
 * MemoryInputStream, which reads a caller's block or its own buffer.
 */
#include "Qo/InputStream.h"
#include "support/FakeInputStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

using qotest::CountingErrorHandler;
using qotest::FakeInputStream;
using Call = FakeInputStream::Call;

namespace {

// Copies n bytes starting at from. The range must lie inside v, since the iterators are not
// checked.
std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t from, size_t n) {
    return std::vector<uint8_t>(v.begin() + long(from), v.begin() + long(from + n));
}

} // namespace

TEST(SysError, SetFromErrnoMapsNotFoundSystemAndNone) {
    struct Case {
        int e;
        int kind;
    } cases[] = {{ENOENT, 3}, {EACCES, 2}, {EIO, 2}, {0, 0}};
    for (auto c : cases) {
        Qo::SysError e;
        e.setFromErrno(c.e);
        EXPECT_EQ(e.kind, c.kind) << c.e;
        EXPECT_EQ(e.number, c.e);
    }
    errno = ENOENT;
    Qo::SysError e;
    e.setFromErrno();
    EXPECT_EQ(e.kind, 3);
}

TEST(InputStreamSlowPath, LargeRequestGoesDirectInMultiplesOf64AndOnlyTheTailIsBuffered) {
    FakeInputStream s(FakeInputStream::pattern(4000), 256);
    std::vector<uint8_t> out(1000);
    ASSERT_EQ(s.read(out.data(), 1000), 1000);
    EXPECT_EQ(out, slice(s.data, 0, 1000));
    // 960 is 15 * 64 and goes straight into out. The remaining 40 bytes cause a refill of the full
    // 256, which leaves 256 - 40 = 216 in the window.
    EXPECT_EQ(s.calls, (std::vector<Call>{{'r', 960}, {'r', 256}}));
    // the tail came through the buffer: 40 of its 256 bytes are used
    EXPECT_EQ(s.getAvailable(), 216);

    uint8_t small[10];
    ASSERT_EQ(s.read(small, 10), 10);
    EXPECT_EQ(std::vector<uint8_t>(small, small + 10), slice(s.data, 1000, 10));
    EXPECT_EQ(s.calls.size(), 2u) << "a small read is served from the window";
    EXPECT_EQ(s.position(), 1010);
}

TEST(InputStreamSlowPath, RefillKeepsCallingUntilTheChunkIsFull) {
    FakeInputStream s(FakeInputStream::pattern(500), 64);
    s.maxPerCall = 20;
    uint8_t b[5];
    ASSERT_EQ(s.read(b, 5), 5);
    // The source gives at most 20 bytes a call, so the space left runs 64, 44, 24, 4. Five bytes
    // would do for the caller, yet the fill goes on, and 64 - 5 = 59 stay.
    EXPECT_EQ(s.calls, (std::vector<Call>{{'r', 64}, {'r', 44}, {'r', 24}, {'r', 4}}));
    EXPECT_EQ(s.getAvailable(), 59);
}

TEST(InputStreamSlowPath, WithoutBufferEveryReadIsDirect) {
    FakeInputStream s(FakeInputStream::pattern(100));
    s.maxPerCall = 7;
    std::vector<uint8_t> out(10);
    ASSERT_EQ(s.read(out.data(), 10), 10);
    EXPECT_EQ(out, slice(s.data, 0, 10));
    EXPECT_EQ(s.calls, (std::vector<Call>{{'r', 10}, {'r', 3}}));
}

TEST(InputStreamSlowPath, BufferSmallerThan64NeverOverrunsIt) {
    FakeInputStream s(FakeInputStream::pattern(300), 16);
    // 100 rounded down to a multiple of 64 leaves 36, still more than the 16-byte buffer holds, so
    // the tail cannot go through a single refill.
    std::vector<uint8_t> out(100);
    ASSERT_EQ(s.read(out.data(), 100), 100);
    EXPECT_EQ(out, slice(s.data, 0, 100));
    ASSERT_EQ(s.read(out.data(), 5), 5);
    EXPECT_EQ(slice(out, 0, 5), slice(s.data, 100, 5));
}

TEST(InputStreamSlowPath, ReadEndingAtAreaEndDeliversThenNextReturnsZeroWithEndOfData) {
    FakeInputStream s(FakeInputStream::pattern(1000), 64);
    s.areaEnd = 100;
    std::vector<uint8_t> out(100);
    ASSERT_EQ(s.read(out.data(), 100), 100);
    EXPECT_EQ(out, slice(s.data, 0, 100));
    // 64 bytes go direct; the refill for the rest asks for 36 and not 64, because it must stop at
    // the area's end.
    EXPECT_EQ(s.calls, (std::vector<Call>{{'r', 64}, {'r', 36}}));
    EXPECT_EQ(s.lastError.kind, 0);

    uint8_t b;
    EXPECT_EQ(s.read(&b, 1), 0);
    EXPECT_EQ(s.lastError.kind, Qo::SysError::Kind_EndOfData);
    EXPECT_EQ(s.readPointer, s.windowEnd);
    EXPECT_EQ(s.calls.size(), 2u);
    EXPECT_FALSE(s.hasFailed()) << "a soft read never marks the stream";
}

TEST(InputStreamSlowPath, ReadCrossingAreaEndDeliversWhatIsInsideWithEndOfData) {
    FakeInputStream s(FakeInputStream::pattern(1000), 64);
    s.areaEnd = 30;
    std::vector<uint8_t> out(50);
    EXPECT_EQ(s.read(out.data(), 50), 30);
    EXPECT_EQ(slice(out, 0, 30), slice(s.data, 0, 30));
    EXPECT_EQ(s.lastError.kind, Qo::SysError::Kind_EndOfData);
    EXPECT_EQ(s.calls, (std::vector<Call>{{'r', 30}}));
}

TEST(InputStreamSlowPath, SourceFailingMidRefillYieldsTheBytesSoFarAndItsError) {
    FakeInputStream s(FakeInputStream::pattern(1000), 64);
    s.failAt = 50;
    std::vector<uint8_t> out(60);
    // 60 is less than 64, so the whole request goes through the buffer. The source's own EIO is
    // reported, not the end of data that a short count might suggest.
    EXPECT_EQ(s.read(out.data(), 60), 50);
    EXPECT_EQ(slice(out, 0, 50), slice(s.data, 0, 50));
    EXPECT_EQ(s.lastError.kind, Qo::SysError::Kind_System);
    EXPECT_EQ(s.lastError.number, EIO);
    EXPECT_EQ(s.position(), 50);
}

TEST(InputStreamSlowPath, SourceFailingAfterTheWantedBytesStillDeliversThem) {
    FakeInputStream s(FakeInputStream::pattern(1000), 64);
    s.failAt = 50;
    std::vector<uint8_t> out(10);
    EXPECT_EQ(s.read(out.data(), 10), 10);
    // The source failed while the buffer was being filled beyond the 10 bytes asked for. The
    // request is met, so no error is shown and the other 40 bytes stay readable.
    EXPECT_EQ(s.lastError.kind, 0);
    EXPECT_EQ(s.getAvailable(), 40);
}

TEST(InputStreamSlowPath, SourceFailingDuringDirectReadReturnsTheCountSoFar) {
    FakeInputStream s(FakeInputStream::pattern(1000), 64);
    s.failAt = 100;
    s.maxPerCall = 64;
    std::vector<uint8_t> out(300);
    EXPECT_EQ(s.read(out.data(), 300), 100);
    EXPECT_EQ(slice(out, 0, 100), slice(s.data, 0, 100));
    EXPECT_EQ(s.lastError.kind, Qo::SysError::Kind_System);
}

TEST(InputStreamSlowPath, RefillStoppedAtABlockDeliversWhatCameAndFillsAgain) {
    // 10 loose bytes, then whole 64-byte blocks: the first fill stops after the 10
    FakeInputStream s(FakeInputStream::pattern(1000), 64);
    s.blockStart = 10;
    s.blockSize = 64;
    CountingErrorHandler handler;
    s.errorHandler = &handler;
    std::vector<uint8_t> out(30);
    s.fread(out.data(), 30);
    EXPECT_EQ(out, slice(s.data, 0, 30));
    EXPECT_EQ(handler.count, 0);
    EXPECT_FALSE(s.hasFailed());
    // The first call brings 10 bytes; the 54 left cannot take a 64-byte block, so the second
    // brings none and that fill ends. The 20 bytes still missing start a new fill with the whole
    // buffer free, which takes a block and leaves 64 - 20 = 44.
    EXPECT_EQ(s.calls, (std::vector<Call>{{'r', 64}, {'r', 54}, {'r', 64}}));
    EXPECT_EQ(s.position(), 30);
    EXPECT_EQ(s.getAvailable(), 44);
    s.fread(out.data(), 30);
    EXPECT_EQ(out, slice(s.data, 30, 30));

    // a block that never fits the buffer: no endless retry, the read fails
    FakeInputStream stuck(FakeInputStream::pattern(1000), 64);
    stuck.blockSize = 100;
    stuck.errorHandler = &handler;
    EXPECT_EQ(stuck.read(out.data(), 10), 0);
    stuck.fread(out.data(), 10);
    EXPECT_TRUE(stuck.hasFailed());
    EXPECT_EQ(stuck.lastError.kind, Qo::SysError::Kind_EndOfData);
    EXPECT_EQ(handler.count, 1);
}

TEST(InputStreamSeek, InsideTheWindowBothEndsIncludedOnlyMovesTheReadPointer) {
    FakeInputStream s(FakeInputStream::pattern(1000), 64);
    ASSERT_TRUE(s.seekSet(200));
    uint8_t b;
    ASSERT_EQ(s.read(&b, 1), 1); // window now covers [200, 264)
    s.calls.clear();
    // 264 is one past the last buffered byte and still counts as inside: nothing is left to read
    // there, but the window is kept, so going back to 230 needs no source call.
    for (long long target : {200LL, 264LL, 230LL}) {
        ASSERT_TRUE(s.seekSet(target));
        EXPECT_EQ(s.position(), target);
        EXPECT_EQ(s.windowEnd - s.windowStart, 64);
    }
    EXPECT_TRUE(s.calls.empty());
    ASSERT_TRUE(s.seekSet(230));
    ASSERT_EQ(s.read(&b, 1), 1);
    EXPECT_EQ(b, s.data[230]);
}

TEST(InputStreamSeek, OutsideTheWindowSeeksTheSourceAndEmptiesTheWindow) {
    // 199 and 265 are the nearest positions on each side that count as outside. The seek itself
    // reads nothing; the window is filled by the next read.
    for (long long target : {199LL, 265LL, 0LL}) {
        FakeInputStream s(FakeInputStream::pattern(1000), 64);
        ASSERT_TRUE(s.seekSet(200));
        uint8_t b;
        ASSERT_EQ(s.read(&b, 1), 1);
        s.calls.clear();
        ASSERT_TRUE(s.seekSet(target));
        EXPECT_EQ(s.calls, (std::vector<Call>{{'s', target}}));
        EXPECT_EQ(s.getAvailable(), 0);
        EXPECT_EQ(s.position(), target);
        ASSERT_EQ(s.read(&b, 1), 1);
        EXPECT_EQ(b, s.data[size_t(target)]);
    }
}

TEST(InputStreamSeek, FailedSeekKeepsTheWindowAndReportsFalse) {
    FakeInputStream s(FakeInputStream::pattern(1000), 64);
    uint8_t b;
    ASSERT_EQ(s.read(&b, 1), 1);
    EXPECT_FALSE(s.seekSet(-5));
    EXPECT_EQ(s.lastError.kind, Qo::SysError::Kind_System);
    EXPECT_EQ(s.position(), 1);
}

TEST(InputStreamSkip, SkipsInTheWindowBySeekingOrByReadingAndRefusesToPassTheEnd) {
    struct Unseekable : FakeInputStream {
        using FakeInputStream::FakeInputStream;
        // Fails the way a pipe does, so fskip has to get past the bytes by reading them.
        bool lseekSet(long long, Qo::SysError& error) override {
            error.setFromErrno(ESPIPE);
            return false;
        }
    };
    FakeInputStream seekable(FakeInputStream::pattern(20000), 64);
    Unseekable unseekable(FakeInputStream::pattern(20000), 64);
    for (FakeInputStream* s : {&seekable, static_cast<FakeInputStream*>(&unseekable)}) {
        CountingErrorHandler handler;
        s->errorHandler = &handler;
        s->fread_u8();
        ASSERT_TRUE(s->fskip(10)); // inside the window
        ASSERT_TRUE(s->fskip(9000));
        EXPECT_EQ(s->position(), 9011);
        EXPECT_EQ(s->fread_u8(), s->data[9011]);
        EXPECT_FALSE(s->lastError.isError()) << "a source that cannot seek is read through";
        // 1 + 10 + 9000 + 1 bytes are behind, so 20000 - 9012 are left and this asks for one more.
        // The skip is refused as a whole, with Kind_Corrupt and the position unchanged.
        EXPECT_FALSE(s->fskip(20000 - 9012 + 1));
        EXPECT_TRUE(s->hasFailed());
        EXPECT_EQ(s->lastError.kind, Qo::SysError::Kind_Corrupt);
        EXPECT_EQ(s->position(), 9012) << "nothing is skipped past the end";
        EXPECT_EQ(handler.count, 1);
    }
}

TEST(InputStreamArea, LimitCutsTheWindowAndWholeAreaGivesItBack) {
    FakeInputStream s(FakeInputStream::pattern(1000), 64);
    uint8_t b[64];
    ASSERT_EQ(s.read(b, 4), 4);
    s.calls.clear();
    // The window holds bytes 0 to 63 with 4 consumed, so an end at 10 leaves 6 to read although
    // more are buffered.
    s.limitArea(10);
    EXPECT_EQ(s.read(b, 20), 6);
    EXPECT_EQ(slice(s.data, 4, 6), std::vector<uint8_t>(b, b + 6));
    EXPECT_EQ(s.read(b, 1), 0);
    EXPECT_EQ(s.lastError.kind, Qo::SysError::Kind_EndOfData);
    // The window's bytes past the cut are there again, with no call into the source, which
    // then follows on from where it really stands.
    s.lsetWholeArea();
    ASSERT_TRUE(s.seekSet(40));
    s.limitArea(70);
    // Bytes 40 to 63 come from the window again, 24 in all, and only the 6 up to 70 from the
    // source.
    EXPECT_EQ(s.read(b, 40), 30);
    EXPECT_EQ(slice(s.data, 40, 30), std::vector<uint8_t>(b, b + 30));
    EXPECT_EQ(s.calls, (std::vector<Call>{{'r', 6}}));
}

TEST(InputStreamArea, WindowMovedWhileCutIsEmptiedAtTheSourcesRealPosition) {
    FakeInputStream s(FakeInputStream::pattern(1000), 64);
    uint8_t b[64];
    ASSERT_EQ(s.read(b, 1), 1);
    ASSERT_TRUE(s.seekSet(20));
    s.limitArea(30);
    // A fill of its own buffer at the area's end moves the window to the buffer's start.
    EXPECT_EQ(s.read_(s.buffer, 20), 10);
    s.lsetWholeArea();
    EXPECT_EQ(s.position(), 64);
    s.calls.clear();
    ASSERT_TRUE(s.seekSet(25));
    EXPECT_EQ(s.read(b, 8), 8);
    EXPECT_EQ(slice(s.data, 25, 8), std::vector<uint8_t>(b, b + 8));
    EXPECT_EQ(s.calls.front(), (Call{'s', 25}));
}

TEST(InputStreamTypedReaders, LittleAndBigEndianFromTheWindowAndAcrossARefill) {
    std::vector<uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00, 0x00, 0x80, 0x3F,
                                  0x3F, 0x80, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    // With 64 bytes the values come from the window, with 3 the wider ones must span refills, and
    // with 0 there is no buffer at all.
    for (int bufferSize : {64, 3, 0}) {
        FakeInputStream s(bytes, bufferSize);
        EXPECT_EQ(s.fread_u8(), 0x01);
        EXPECT_EQ(s.fread_u16(), 0x0302);
        EXPECT_EQ(s.fread_be_u16(), 0x0405);
        // Bytes 5 to 8 are 06 07 08 00, top byte first. The next two, 00 80, give 0x8000 with the
        // low byte first.
        EXPECT_EQ(s.fread_be_s32(), 0x06070800);
        EXPECT_EQ(s.fread_u16(), 0x8000);
        EXPECT_EQ(s.fread_u8(), 0x3F);
        EXPECT_EQ(s.fread_be_float(), 1.0f);
        EXPECT_EQ(s.fread_be_s64(), 0x1122334455667788LL);
        EXPECT_FALSE(s.hasFailed()) << bufferSize;
        s.seekSet(8);
        EXPECT_EQ(s.fread_float(), 1.0f);
        EXPECT_EQ(s.fread_be_u32(), 0x3F800000u);
        EXPECT_EQ(s.fread_u64(), 0x8877665544332211ull);
        s.seekSet(0);
        EXPECT_EQ(s.fread_s32(), 0x04030201);
        EXPECT_EQ(s.fread_u32(), 0x08070605u);
    }
}

TEST(InputStreamMustSucceed, ShortReadCallsHandlerOnceZeroFillsAndMarksTheStream) {
    FakeInputStream s({0xAA, 0xBB}, 64);
    CountingErrorHandler handler;
    s.errorHandler = &handler;
    EXPECT_EQ(s.fread_u32(), 0xBBAAu) << "the missing bytes are zeros";
    EXPECT_EQ(handler.count, 1);
    EXPECT_TRUE(s.hasFailed());
    EXPECT_EQ(s.lastError.kind, Qo::SysError::Kind_EndOfData);
}

TEST(InputStreamMustSucceed, PartialBytesAreKeptAndTheRestZeroed) {
    FakeInputStream s({0xAA, 0xBB, 0xCC}, 2);
    CountingErrorHandler handler;
    s.errorHandler = &handler;
    uint8_t out[6];
    // Filling with 0x55 beforehand shows that the last three zeros are written by fread and were
    // not there already.
    std::fill(out, out + 6, 0x55);
    s.fread(out, 6);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0, 0, 0}));
    EXPECT_EQ(handler.count, 1);
    // every later failed read reports again
    EXPECT_EQ(s.fread_u8(), 0);
    EXPECT_EQ(s.fread_be_u16(), 0);
    EXPECT_EQ(handler.count, 3);
}

TEST(InputStreamMustSucceed, SourceErrorIsKeptAndSoftReadersNeverMark) {
    FakeInputStream s(FakeInputStream::pattern(100), 16);
    s.failAt = 8;
    CountingErrorHandler handler;
    s.errorHandler = &handler;
    uint8_t out[16];
    EXPECT_EQ(s.read(out, 16), 8);
    char c;
    EXPECT_FALSE(s.read_char(c));
    EXPECT_FALSE(s.hasFailed());
    EXPECT_EQ(handler.count, 0);
    // The first read in this test that must succeed: it marks the stream and calls the handler,
    // and it keeps the source's Kind_System instead of replacing it with Kind_EndOfData.
    s.fread_be_u32();
    EXPECT_TRUE(s.hasFailed());
    EXPECT_EQ(s.lastError.kind, Qo::SysError::Kind_System);
    EXPECT_EQ(handler.count, 1);
}

TEST(InputStreamMustSucceed, NegativeCountIsAFailedRead) {
    FakeInputStream s(FakeInputStream::pattern(100), 16);
    CountingErrorHandler handler;
    s.errorHandler = &handler;
    uint8_t b = 7;
    // With a count of -1 there is nothing to fill with zeros, so b keeps its 7, but the read still
    // counts as failed.
    s.fread(&b, -1);
    EXPECT_EQ(b, 7);
    EXPECT_TRUE(s.hasFailed());
    EXPECT_EQ(handler.count, 1);
    EXPECT_EQ(s.read(&b, -1), 0);
}

TEST(InputStreamMustSucceed, NewStreamsTakeTheDefaultHandler) {
    CountingErrorHandler handler;
    Qo::InputStreamErrorHandler* saved = Qo::defaultInputStreamErrorHandler;
    EXPECT_EQ(saved, &Qo::nullInputStreamErrorHandler);
    Qo::defaultInputStreamErrorHandler = &handler;
    FakeInputStream s({});
    // The stream took the pointer when it was built, so the default can be put back before the
    // read. It must be put back, because handler is a local and later streams would otherwise pick
    // up a dangling pointer.
    Qo::defaultInputStreamErrorHandler = saved;
    s.fread_u8();
    EXPECT_EQ(handler.count, 1);
}

TEST(InputStreamBuffer, ReadIntoOwnBufferFillsTheWindowWithoutConsuming) {
    FakeInputStream s(FakeInputStream::pattern(100), 32);
    uint8_t b[4];
    ASSERT_EQ(s.read(b, 4), 4); // window holds 28 more
    s.calls.clear();
    // 30 are asked for and 28 are buffered: the 28 move to the buffer's start and a call for 4
    // fills it to 32. The position stays 4, as nothing is consumed.
    EXPECT_EQ(s.read_(s.buffer, 30), 30);
    EXPECT_EQ(s.readPointer, s.buffer);
    EXPECT_EQ(s.getAvailable(), 32);
    EXPECT_EQ(s.position(), 4);
    EXPECT_EQ(s.calls, (std::vector<Call>{{'r', 4}}));
    EXPECT_EQ(s.fread_u8(), s.data[4]);
}

TEST(InputStreamBuffer, AllocateKeepsASameSizedBufferAndFreeEmptiesEverything) {
    FakeInputStream s(FakeInputStream::pattern(100), 32);
    unsigned char* first = s.buffer;
    // An equal size keeps the block, so pointers into it stay valid; 48 is a different size, and
    // bufferSize follows.
    s.allocateBuffer_(32);
    EXPECT_EQ(s.buffer, first);
    s.allocateBuffer_(48);
    EXPECT_EQ(s.bufferSize, 48);
    EXPECT_TRUE(s.ownsBuffer);
    s.freeBuffer_();
    EXPECT_EQ(s.buffer, nullptr);
    EXPECT_EQ(s.bufferSize, 0);
    EXPECT_FALSE(s.ownsBuffer);
    EXPECT_EQ(s.getAvailable(), 0);
}

TEST(MemoryInputStream, ReadsItsBlockAndNeverOutsideIt) {
    const uint8_t block[] = {1, 2, 3, 4, 5};
    Qo::MemoryInputStream s(block, 5);
    long long size = 0;
    ASSERT_TRUE(s.getSize(size));
    EXPECT_EQ(size, 5);
    uint8_t out[8] = {};
    EXPECT_EQ(s.read(out, 8), 5);
    EXPECT_EQ(s.lastError.kind, Qo::SysError::Kind_EndOfData);
    EXPECT_TRUE(s.seekSet(0));
    // The end position 5 is a valid target, though nothing can be read there; 6 is past it.
    EXPECT_TRUE(s.seekSet(5));
    EXPECT_FALSE(s.seekSet(6));
    EXPECT_FALSE(s.seekSet(-1));
    EXPECT_TRUE(s.seekSet(2));
    EXPECT_EQ(s.fread_u8(), 3);
    EXPECT_EQ(s.read_(s.buffer, 10), 2) << "a borrowed block is never refilled";
}

TEST(MemoryInputStream, ReuseClearsTheFailureMarkButWholeAreaKeepsIt) {
    const uint8_t block[] = {1, 2};
    Qo::MemoryInputStream s(block, 2);
    s.fread_u32();
    EXPECT_TRUE(s.hasFailed());
    // Goes back to position 0 but leaves the mark, so a failure from the first pass is not lost.
    // Setting a block with setm_ clears both the mark and lastError.
    s.lsetWholeArea();
    EXPECT_TRUE(s.hasFailed());
    EXPECT_EQ(s.position(), 0);
    s.setm_(block, 1);
    EXPECT_FALSE(s.hasFailed());
    EXPECT_EQ(s.lastError.kind, 0);
    EXPECT_EQ(s.fread_u8(), 1);

    Qo::MemoryInputStream empty;
    uint8_t b;
    EXPECT_EQ(empty.read(&b, 1), 0);
    EXPECT_EQ(empty.lastError.kind, Qo::SysError::Kind_EndOfData);
}

TEST(MemoryInputStream, WholeAreaOverItsOwnBufferKeepsTheBufferAndItsBytes) {
    Qo::MemoryInputStream s;
    s.allocateBuffer_(4);
    unsigned char* own = s.buffer;
    const uint8_t bytes[] = {7, 8, 9, 10};
    // The bytes are written straight into the buffer, and lsetWholeArea then makes all four
    // readable. Giving up the owned block at that point would lose them.
    std::memcpy(own, bytes, 4);
    s.lsetWholeArea();
    EXPECT_EQ(s.buffer, own);
    EXPECT_TRUE(s.ownsBuffer);
    uint8_t out[4] = {};
    EXPECT_EQ(s.read(out, 4), 4);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(bytes, bytes + 4));
}
