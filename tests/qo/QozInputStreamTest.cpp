/*
 * Runs whole entries through QozInputStream: a QozWriter builds the packed stream and records in
 * expected the bytes it stands for, an Entry connects it to a source and perhaps a base stream,
 * and the tests compare what the read calls deliver. Two read paths are exercised: read and fread,
 * which may go through the stream's own buffer, and lread, which decodes straight into the
 * caller's memory. Other tests cover spans copied from a base stream, the errors for broken or cut
 * input, seeking, and the reuse of buffers between entries. A source has to stay alive, with its
 * bytes in place, for as long as the stream reads from it.
 */
#include "Qo/QozInputStream.h"
#include "Qo/QozFormat.h"
#include "support/CountingNew.h"
#include "support/FakeInputStream.h"
#include "writers/QozWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

using namespace qotest;
namespace Qoz = Qo::Qoz;

namespace {

constexpr unsigned guardedFlag = Qoz::Flag_Guarded;

// One entry over a source (a memory block, or a slow source that delivers a few bytes per
// call so that packed bytes go through the work buffer) and an optional base stream.
struct Entry {
    // Owned here because the memory source keeps a pointer into it. The guard test relies on this
    // and changes a byte in place after opening; resizing the vector would leave the source with a
    // stale pointer.
    Bytes streamBytes;
    Bytes base;
    std::unique_ptr<Qo::InputStream> source;
    std::unique_ptr<Qo::MemoryInputStream> baseStream;
    // Declared after the two streams it reads from, so it is destroyed before them.
    Qo::QozInputStream qoz;

    Entry(const QozWriter& writer, const Bytes* baseBytes = nullptr, bool slowSource = false, int size = -1) {
        open(writer, baseBytes, slowSource, size);
    }
    // Can be called again on the same Entry to start another entry with the decoder and buffers
    // already in use. A size of -1 means the length of writer.expected; tests with hand-written or
    // invalid blocks pass the size themselves, since expected need not match it.
    void open(const QozWriter& writer, const Bytes* baseBytes = nullptr, bool slowSource = false,
              int size = -1) {
        streamBytes = writer.stream;
        if (slowSource) {
            auto fake = std::make_unique<FakeInputStream>(streamBytes, 100);
            fake->maxPerCall = 7;
            source = std::move(fake);
        } else {
            source = std::make_unique<Qo::MemoryInputStream>(streamBytes.data(), int(streamBytes.size()));
        }
        qoz.setStream(*source, size >= 0 ? size : int(writer.expected.size()), writer.flags());
        if (baseBytes) {
            base = *baseBytes;
            baseStream = std::make_unique<Qo::MemoryInputStream>(base.data(), int(base.size()));
            qoz.setBaseStream(baseStream.get());
        }
    }
};

// Soft reads of `piece` bytes until the stream stops delivering.
Bytes readInPieces(Qo::InputStream& s, size_t piece, size_t limit) {
    Bytes out;
    Bytes buffer(piece);
    // Counts empty reads in a row. Two are needed to stop, so a single read without bytes is not
    // taken for the end.
    int idle = 0;
    // The limit is checked before each read only, so the result can be longer than the limit by
    // part of a piece. Callers that pass a little more than the expected size will therefore
    // notice surplus bytes.
    while (out.size() < limit && idle < 2) {
        int got = s.read(buffer.data(), int(piece));
        // A negative result counts as no bytes, which keeps the end iterator from lying before the
        // beginning.
        out.insert(out.end(), buffer.begin(), buffer.begin() + std::max(got, 0));
        idle = got > 0 ? 0 : idle + 1;
    }
    return out;
}

struct RoundTrip {
    const char* name;
    unsigned mode;
    Bytes data;
    // Asks the writer to mix in stored parts: blocks of their own in modes 1 and 3, stored chunks
    // inside T1 blocks in mode 2.
    bool withStored;
    int variant;
    std::vector<int> kinds; // block kinds the entry must contain
};

std::vector<RoundTrip> roundTrips() {
    // The sizes are chosen to give the kinds listed: 524,288 + 70,000 bytes make one full T1 block
    // and a partial one, and 2 * 65,536 + 5,000 make two full T2 blocks and a rest. Random data
    // does not shrink, so modes 1 and 3 store it, while modes 2 and 4 carry it inside their own
    // block kinds.
    return {
        {"mode 1 LZ", 1, repetitiveBytes(30000, 1), false, 0, {Qoz::Kind_Lz}},
        {"mode 1 LZ and stored", 1, repetitiveBytes(30000, 2), true, 0, {Qoz::Kind_Lz, Qoz::Kind_Stored}},
        {"mode 1 random", 1, randomBytes(9000, 3), false, 0, {Qoz::Kind_Stored}},
        {"mode 2 T1 full and partial",
         2,
         repetitiveBytes(524288 + 70000, 4),
         false,
         0,
         {Qoz::Kind_T1Full, Qoz::Kind_T1}},
        {"mode 2 stored chunks", 2, randomBytes(200000, 5), true, 0, {Qoz::Kind_T1}},
        {"mode 3 Huffman LZ and stored",
         3,
         repetitiveBytes(150000, 6),
         true,
         0,
         {Qoz::Kind_HuffmanLz, Qoz::Kind_Stored}},
        {"mode 3 random", 3, randomBytes(40000, 7), false, 0, {Qoz::Kind_Stored}},
        {"mode 4 T2 full and partial",
         4,
         repetitiveBytes(65536 * 2 + 5000, 8),
         false,
         9,
         {Qoz::Kind_T2Full, Qoz::Kind_T2}},
        {"mode 4 raw groups", 4, randomBytes(70000, 9), false, 0, {Qoz::Kind_T2Full, Qoz::Kind_T2}},
    };
}

bool contains(const std::vector<int>& v, int x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

} // namespace

TEST(QozInputStream, EveryBlockKindRoundTripsWithEveryReadSize) {
    for (const RoundTrip& c : roundTrips()) {
        for (unsigned guard : {0u, guardedFlag}) {
            QozWriter writer(c.mode | guard);
            writer.encode(c.data, c.withStored, c.variant);
            // Checks the writer first, so that a later mismatch points to the decoder.
            ASSERT_EQ(writer.expected, c.data) << c.name;
            for (int kind : c.kinds)
                EXPECT_TRUE(contains(writer.kinds, kind)) << c.name << " lacks kind " << kind;
            size_t buffer = size_t(Qoz::modeSizes[c.mode].readBuffer);
            for (bool slow : {false, true}) {
                // One byte and 100 bytes are served from the read buffer, exactly one buffer meets
                // the block limits, and two buffers plus 37 bytes ends in the middle of a block.
                for (size_t piece : {size_t(1), size_t(100), buffer, 2 * buffer + 37}) {
                    if (piece == 1 && c.data.size() > 200000)
                        continue; // one-byte reads of the larger entries add nothing but time
                    Entry entry(writer, nullptr, slow);
                    // Asking for ten bytes too many makes the loop read on past the end, which is
                    // also what sets the EndOfData error checked below.
                    Bytes out = readInPieces(entry.qoz, piece, c.data.size() + 10);
                    ASSERT_EQ(out.size(), c.data.size())
                        << c.name << " piece " << piece << " guard " << guard;
                    EXPECT_TRUE(out == c.data) << c.name << " piece " << piece << " guard " << guard;
                    EXPECT_EQ(entry.qoz.lastError.kind, Qo::SysError::Kind_EndOfData) << c.name;
                }
            }
        }
    }
}

TEST(QozInputStream, MustSucceedReadsDeliverTheWholeEntry) {
    for (const RoundTrip& c : roundTrips()) {
        QozWriter writer(c.mode | guardedFlag);
        writer.encode(c.data, c.withStored, c.variant);
        Entry entry(writer);
        Bytes out(c.data.size());
        // Three bytes are taken first, so the large second read begins in the middle of a block
        // and must use up what is left of it before it can go on with whole blocks.
        size_t first = std::min<size_t>(c.data.size(), 3);
        entry.qoz.fread(out.data(), int(first));
        entry.qoz.fread(out.data() + first, int(c.data.size() - first));
        EXPECT_FALSE(entry.qoz.hasFailed()) << c.name;
        EXPECT_TRUE(out == c.data) << c.name;
    }
}

TEST(QozInputStream, T2VariantsRoundTripThroughTheStream) {
    // One full block of 65,536 bytes and a partial one of 3,000, so each variant is tested with
    // both T2 kinds.
    Bytes data = repetitiveBytes(65536 + 3000, 10);
    for (int variant = 0; variant <= 15; ++variant) {
        QozWriter writer(4 | guardedFlag);
        writer.encode(data, false, variant);
        Entry entry(writer);
        EXPECT_TRUE(readInPieces(entry.qoz, 1000, data.size() + 1) == data) << variant;
    }
}

TEST(QozInputStream, LargeRequestsDecodeWholeBlocksStraightIntoTheCallersMemory) {
    // Records the size of each lread request and passes the call on, which shows from outside how
    // read() splits its work.
    struct Spy : Qo::QozInputStream {
        std::vector<int> requests;
        int lread(void* target, int n, Qo::SysError& error) override {
            requests.push_back(n);
            return QozInputStream::lread(target, n, error);
        }
    };
    Bytes data = repetitiveBytes(4096 * 20, 11);
    QozWriter writer(1);
    writer.encode(data);
    Qo::MemoryInputStream source(writer.stream.data(), int(writer.stream.size()));
    Spy spy;
    spy.setStream(source, int(data.size()), 1);
    Bytes out(data.size());
    EXPECT_EQ(spy.read(out.data(), int(out.size())), int(out.size()));
    EXPECT_TRUE(out == data);
    // A single request for all 81,920 bytes means that the twenty blocks were decoded in place.
    // Going through the read buffer would show up as several smaller requests.
    EXPECT_EQ(spy.requests, std::vector<int>{int(data.size())});
}

// ---- the edge cases of the block layer -----------------------------------------------------------

TEST(QozInputStream, StoredBytesEnterTheRing) {
    QozWriter writer(1);
    const uint8_t text[] = {'a', 'b', 'c'};
    writer.stored(text, 3);
    // The block has no literal of its own: its match takes the first byte from the stored c just
    // before it and then repeats its own output. If stored blocks bypassed the ring, there would
    // be nothing to copy.
    writer.rawBlock(Qoz::Kind_Lz, 5, encodeLzTokens({Token::match(5, 1)}), Bytes(5, 'c'));
    Entry entry(writer);
    EXPECT_EQ(readInPieces(entry.qoz, 100, 100), (Bytes{'a', 'b', 'c', 'c', 'c', 'c', 'c', 'c'}));
}

// Matches are copied in runs: from the ring, where the source may run over the ring's end
// and on into the block being decoded, and within the block, overlapping themselves (distance
// 1, below 8, below 16, longer) up to the block's last byte.
TEST(QozInputStream, MatchesAcrossTheRingsEndTheBlockStartAndTheBlockEndDecode) {
    for (unsigned mode = 1; mode <= 4; ++mode) {
        const int ring = Qoz::modeSizes[mode].ring;
        // The longest match that the block format of each mode can express, so the copies run as
        // far as possible.
        const int longest = mode == 1 ? 18 : mode == 3 ? 258 : mode == 2 ? 257 : 34;
        QozWriter writer(mode);
        Bytes history; // the entry so far
        std::vector<Token> tokens;
        // Modes without a ring report size 0 and skip this part, since their matches cannot leave
        // their own block.
        if (ring) {
            // 100 bytes, then a whole ring: the next block starts 100 bytes into the ring.
            for (size_t n : {size_t(100), size_t(ring)}) {
                Bytes stored = randomBytes(n, uint32_t(30 + n));
                writer.stored(stored.data(), n);
                history.insert(history.end(), stored.begin(), stored.end());
            }
            tokens.push_back(Token::match(longest, 7));             // from the ring on into the block
            // The output now stands at ring offset 100 + longest, so this source starts ten bytes
            // before the ring's end. In mode 1 that means 10 bytes up to the end and 8 more from
            // the ring's start.
            tokens.push_back(Token::match(longest, longest + 110)); // over the ring's end
            tokens.push_back(Token::match(longest, ring));          // the oldest byte the ring holds
        }
        // 37 is odd, so the forty values differ from each other modulo 256, and a copy from a
        // slightly wrong distance cannot give the right bytes.
        for (int i = 0; i < 40; ++i)
            tokens.push_back(Token::lit(uint8_t(i * 37 + 5)));
        for (int distance : {1, 3, 12, 20, 40, 3, 1})
            tokens.push_back(Token::match(longest, distance));
        tokens.push_back(Token::match(longest, 33)); // ends the block
        // Length 2 exists only as a short match of mode 3. It goes in before the last token, so
        // the long match still ends the block.
        if (mode == 3)
            tokens.insert(tokens.end() - 1, Token::match(2, 5));

        Bytes block;
        for (const Token& t : tokens) {
            // Expands the tokens in the plainest way, byte by byte over the entire history, to get
            // a result that does not depend on how the decoder splits its copies. A literal of 0
            // or more marks a literal token; otherwise length and distance apply.
            for (int k = 0; k < (t.literal >= 0 ? 1 : t.length); ++k) {
                uint8_t byte =
                    t.literal >= 0 ? uint8_t(t.literal) : history[history.size() - size_t(t.distance)];
                history.push_back(byte);
                block.push_back(byte);
            }
        }
        switch (mode) {
        case 1:
            writer.rawBlock(Qoz::Kind_Lz, uint32_t(block.size()), encodeLzTokens(tokens), block);
            break;
        case 3:
            writer.rawBlock(Qoz::Kind_HuffmanLz, uint32_t(block.size()), encodeHuffmanLzTokens(tokens, 16),
                            block);
            break;
        case 2: {
            std::vector<T1Chunk> chunks(1);
            chunks[0].tokens = tokens;
            writer.rawBlock(Qoz::Kind_T1, uint32_t(block.size()), encodeT1Chunks(chunks), block);
            break;
        }
        default:
            // In this mode the writer gets the bytes and finds the matches itself, so the token
            // list above only shapes the data.
            writer.t2(block.data(), block.size(), 1, false);
            break;
        }
        ASSERT_EQ(writer.expected, history) << mode;
        Entry entry(writer);
        EXPECT_TRUE(readInPieces(entry.qoz, size_t(Qoz::modeSizes[mode].readBuffer), history.size() + 1) ==
                    history)
            << "mode " << mode;
    }
}

TEST(QozInputStream, LreadLeavesABlockPendingWhileTheReadPathServesSmallReads) {
    Bytes data = repetitiveBytes(4096 * 2, 12);
    QozWriter writer(1);
    writer.encode(data);
    Entry entry(writer);
    Qo::SysError error;
    Bytes out(100);
    // The block decodes to 4,096 bytes and lread writes whole blocks only, so 100 bytes of room
    // give 0 without an error. The block stays pending, and read() then decodes it into the
    // stream's buffer and hands out part of it.
    EXPECT_EQ(entry.qoz.lread(out.data(), 100, error), 0);
    EXPECT_FALSE(error.isError());
    EXPECT_EQ(entry.qoz.read(out.data(), 100), 100);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
}

TEST(QozInputStream, FullKindsHaveTheirFixedLengths) {
    struct Case {
        unsigned mode;
        int length;
        int kind;
    };
    for (Case c : {Case{2, 524288, Qoz::Kind_T1Full}, Case{4, 65536, Qoz::Kind_T2Full}}) {
        Bytes data = repetitiveBytes(size_t(c.length), 13);
        QozWriter writer(c.mode | guardedFlag);
        writer.encode(data);
        ASSERT_EQ(writer.kinds, std::vector<int>{c.kind});
        Entry entry(writer);
        Bytes out(size_t(c.length));
        Qo::SysError error;
        // One byte too little is enough to leave a full block pending; the next call with the
        // exact length gets it, so the first attempt must not have consumed anything.
        EXPECT_EQ(entry.qoz.lread(out.data(), c.length - 1, error), 0) << c.kind;
        EXPECT_EQ(entry.qoz.lread(out.data(), c.length, error), c.length) << c.kind;
        EXPECT_TRUE(out == data);
    }
}

TEST(QozInputStream, SpansCopyFromTheBaseStreamAndKeepTheirRest) {
    Bytes base = randomBytes(1000, 14);
    QozWriter writer(1 | guardedFlag, &base);
    // Ten bytes from offset 5 of the base stream: length first, then offset.
    writer.span(10, 5);
    const uint8_t tail[] = {'z', 'z', 'z'};
    writer.stored(tail, 3);
    Entry entry(writer, &base);
    Qo::SysError error;
    Bytes out(100);
    // Unlike a packed block, a span can be split at any byte. This call takes base bytes 5 to 8
    // and leaves 9 to 14 for the next one.
    EXPECT_EQ(entry.qoz.lread(out.data(), 4, error), 4);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 4, base.begin() + 5));
    EXPECT_EQ(entry.qoz.lread(out.data(), 100, error), 9); // the 6 pending bytes, then the stored block
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 6, base.begin() + 9));
    EXPECT_EQ(out[6], 'z');
}

TEST(QozInputStream, SpansMixWithEveryModesBlocks) {
    Bytes base = randomBytes(300000, 15);
    for (unsigned mode = 1; mode <= 4; ++mode) {
        for (unsigned guard : {0u, guardedFlag}) {
            QozWriter writer(mode | guard, &base);
            Bytes data = repetitiveBytes(size_t(Qoz::modeSizes[mode].readBuffer) + 1000, 16 + mode);
            writer.span(10, 5);
            writer.encode(Bytes(data.begin(), data.begin() + long(data.size() / 2)), true);
            // The third argument selects the long span form, which is needed here because 70,000
            // does not fit in 16 bits. The span after it has length 0 and must be passed over
            // without ending the entry.
            writer.span(70000, 1000, true);
            writer.span(0, 7);
            writer.encode(Bytes(data.begin() + long(data.size() / 2), data.end()), true);
            writer.span(33, 0);
            for (size_t piece : {size_t(100), size_t(Qoz::modeSizes[mode].readBuffer) + 5}) {
                Entry entry(writer, &base);
                Bytes out = readInPieces(entry.qoz, piece, writer.expected.size() + 1);
                EXPECT_TRUE(out == writer.expected) << "mode " << mode << " piece " << piece;
            }
        }
    }
}

TEST(QozInputStream, PatchAgainstABaseReadsBackTheNewData) {
    for (unsigned mode = 1; mode <= 4; ++mode) {
        size_t unit = size_t(Qoz::modeSizes[mode].readBuffer);
        // Mode 2 has by far the largest unit, so it gets fewer of them to keep the test quick; one
        // changed unit still remains.
        size_t units = mode == 2 ? 2 : 5;
        Bytes base = repetitiveBytes(unit * units + unit / 2, 30 + mode);
        Bytes data = base;
        for (size_t u = 1; u < units; u += 2)
            data[u * unit + 17] ^= 0xFF; // units 1, 3: changed; 0, 2, 4 and the tail: as in the base
        QozWriter writer(mode | guardedFlag, &base);
        writer.encodeAgainstBase(data);
        ASSERT_TRUE(writer.expected == data) << mode;
        // A span of one unit fits the short form up to 0xFFFF bytes, so a unit of 65,536 already
        // needs the long one.
        EXPECT_TRUE(contains(writer.kinds, unit > 0xFFFF ? Qoz::Kind_LongSpan : Qoz::Kind_ShortSpan)) << mode;
        for (size_t piece : {size_t(100), unit, 3 * unit}) {
            Entry entry(writer, &base);
            EXPECT_TRUE(readInPieces(entry.qoz, piece, data.size() + 1) == data)
                << mode << " piece " << piece;
        }
    }
}

// ---- failures -----------------------------------------------------------------------------------

TEST(QozInputStream, UnknownBlockKindIsCode2) {
    QozWriter writer(1);
    const uint8_t text[] = {'o', 'k'};
    writer.stored(text, 2);
    writer.raw({7, 0, 0});
    // The entry is declared as 10 bytes long. With the two bytes of expected the stream would stop
    // after the stored block and not look at the unknown one.
    Entry entry(writer, nullptr, false, 10);
    Bytes out(10);
    EXPECT_EQ(entry.qoz.read(out.data(), 10), 2);
    EXPECT_EQ(entry.qoz.lastError.kind, Qo::SysError::Kind_System);
    EXPECT_EQ(entry.qoz.lastError.number, 0);
}

TEST(QozInputStream, GuardMismatchIsCode4AndDeliversNothingOfTheBlock) {
    struct Case {
        const char* name;
        unsigned mode;
        int kind;
        size_t fieldOffset; // from the start of the broken block
    };
    // Offsets count from the block's kind byte. In a stored block that byte and a two-byte length
    // come first, so its CRC starts at 3; an LZ block also holds a two-byte packed length, which
    // moves its CRC to 5.
    const Case cases[] = {
        {"stored CRC", 1, Qoz::Kind_Stored, 3},
        {"stored bytes", 1, Qoz::Kind_Stored, 8},
        {"LZ CRC", 1, Qoz::Kind_Lz, 5},
        {"LZ packed bytes", 1, Qoz::Kind_Lz, 12},
        {"Huffman LZ packed bytes", 3, Qoz::Kind_HuffmanLz, 20},
        {"T1 full check byte", 2, Qoz::Kind_T1Full, 4},
        {"T1 check byte of n", 2, Qoz::Kind_T1, 7},
        {"T1 CRC", 2, Qoz::Kind_T1, 14},
        {"T2 full check byte", 4, Qoz::Kind_T2Full, 9},
        {"T2 packed bytes", 4, Qoz::Kind_T2, 30},
        {"short span check word a", 1, Qoz::Kind_ShortSpan, 5},
        {"short span check word b", 1, Qoz::Kind_ShortSpan, 8},
        {"long span check word", 3, Qoz::Kind_LongSpan, 12},
    };
    Bytes base = randomBytes(2000, 17);
    for (const auto& c : cases) {
        QozWriter writer(c.mode | guardedFlag, &base);
        Bytes data = repetitiveBytes(size_t(Qoz::modeSizes[c.mode].readBuffer) + 3000, 18);
        const uint8_t head[] = {'h', 'e', 'a', 'd'};
        // Modes 2 and 4 accept no stored blocks, so their four good bytes come from a span of the
        // base stream instead.
        if (c.mode == 1 || c.mode == 3)
            writer.stored(head, 4);
        else
            writer.span(4, 0);
        size_t good = writer.expected.size();
        // The block written next gets this index in kinds and in blockStarts.
        size_t brokenBlock = writer.kinds.size();
        switch (c.kind) {
        case Qoz::Kind_Stored:
            writer.stored(data.data(), 100);
            break;
        case Qoz::Kind_Lz:
            writer.lz(data.data(), 4096);
            break;
        case Qoz::Kind_HuffmanLz:
            writer.huffmanLz(data.data(), 20000);
            break;
        case Qoz::Kind_T1Full:
            writer.t1(data.data(), 524288);
            break;
        case Qoz::Kind_T1:
            writer.t1(data.data(), 3000);
            break;
        case Qoz::Kind_T2Full:
            writer.t2(data.data(), 65536, 9);
            break;
        case Qoz::Kind_T2:
            writer.t2(data.data(), 3000, 9);
            break;
        case Qoz::Kind_ShortSpan:
            writer.span(50, 3);
            break;
        case Qoz::Kind_LongSpan:
            writer.span(50, 3, true);
            break;
        }
        // The writer may choose another kind than the case expects, for example when data does not
        // shrink, and the offset would then hit the wrong field.
        ASSERT_EQ(writer.kinds[brokenBlock], c.kind) << c.name;
        // A valid block behind the broken one: if the stream skipped the damage and went on, more
        // than the first four bytes would arrive.
        writer.span(4, 0);
        // a block-aligned read size, so the good bytes come out whole before the failure
        Entry entry(writer, &base);
        // Flips one bit in the Entry's own copy, after the guards were computed and before the
        // first read.
        entry.streamBytes[writer.blockStarts[brokenBlock] + c.fieldOffset] ^= 0x20;
        Bytes out(writer.expected.size());
        int got = entry.qoz.read(out.data(), int(out.size()));
        EXPECT_EQ(got, int(good)) << c.name;
        EXPECT_EQ(entry.qoz.lastError.kind, Qo::SysError::Kind_Corrupt) << c.name;
        // Asks for few bytes this time, which takes the buffered path; the stream must not try to
        // carry on behind the broken block.
        EXPECT_EQ(entry.qoz.read(out.data(), 10), 0) << c.name << ": the failure is kept";
        EXPECT_EQ(entry.qoz.lastError.kind, Qo::SysError::Kind_Corrupt) << c.name;
    }
}

TEST(QozInputStream, TruncatedSourceDeliversWhatWasDecodedAndMarksTheMustSucceedRead) {
    Bytes data = repetitiveBytes(4096 * 5, 19);
    QozWriter writer(1 | guardedFlag);
    writer.encode(data, true);
    // The cuts fall before the first byte, inside the first block, exactly between two blocks,
    // five bytes into one, further inside its successor, and one byte before the end.
    for (size_t cut : {size_t(0), size_t(1), writer.blockStarts[2], writer.blockStarts[2] + 5,
                       writer.blockStarts[3] + 200, writer.stream.size() - 1}) {
        QozWriter truncated = writer;
        truncated.stream.resize(cut);
        // whole blocks before the cut are delivered
        size_t whole = 0;
        // A block ends where the next one starts, and the last one where the stream ends. It
        // counts as delivered if its end is not beyond the cut; each block holds 4,096 bytes, so b
        // + 1 of them give the expected length.
        for (size_t b = 0; b + 1 < writer.blockStarts.size() + 1; ++b) {
            size_t end = b + 1 < writer.blockStarts.size() ? writer.blockStarts[b + 1] : writer.stream.size();
            if (end <= cut)
                whole = std::min(data.size(), (b + 1) * 4096);
        }
        Entry soft(truncated);
        Bytes out = readInPieces(soft.qoz, data.size(), data.size());
        EXPECT_EQ(out.size(), whole) << cut;
        EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin())) << cut;
        // Even a cut exactly between two blocks is reported, as the entry's declared size has not
        // been reached. A soft read keeps the bytes it has and notes the end of data.
        EXPECT_EQ(soft.qoz.lastError.kind, Qo::SysError::Kind_EndOfData) << cut;

        // The same input with fread, which has to deliver everything: the missing bytes mark the
        // stream as failed, and the handler is told once, not once per block or per retry.
        Entry must(truncated);
        CountingErrorHandler handler;
        must.qoz.errorHandler = &handler;
        Bytes all(data.size());
        must.qoz.fread(all.data(), int(all.size()));
        EXPECT_TRUE(must.qoz.hasFailed()) << cut;
        EXPECT_EQ(handler.count, 1) << cut;
    }
}

TEST(QozInputStream, SourceErrorsArePassedOn) {
    Bytes data = repetitiveBytes(4096 * 3, 20);
    QozWriter writer(1);
    writer.encode(data);
    Entry entry(writer, nullptr, true);
    // The cast is valid because the slow source requested above is a FakeInputStream. The error
    // strikes three bytes into the second block, so exactly the first block of 4,096 bytes can be
    // delivered.
    static_cast<FakeInputStream&>(*entry.source).failAt = long(writer.blockStarts[1] + 3);
    Bytes out = readInPieces(entry.qoz, data.size(), data.size());
    EXPECT_EQ(out.size(), 4096u);
    EXPECT_EQ(entry.qoz.lastError.kind, Qo::SysError::Kind_System);
    // The source's own error number has to come through, so a caller can tell an I/O failure from
    // corrupt data.
    EXPECT_EQ(entry.qoz.lastError.number, EIO);
}

TEST(QozInputStream, ReadsAfterTheEntrysSizeDeliverNothing) {
    Bytes data = repetitiveBytes(5000, 21);
    QozWriter writer(3);
    writer.encode(data);
    // 0xFF is not a known block kind, so if the stream looked for another block after its 5,000
    // bytes, the error would differ from EndOfData.
    writer.raw({0xFF}); // never reached
    Entry entry(writer);
    Bytes out(6000);
    EXPECT_EQ(entry.qoz.read(out.data(), 6000), 5000);
    EXPECT_EQ(entry.qoz.read(out.data(), 1), 0);
    EXPECT_EQ(entry.qoz.lastError.kind, Qo::SysError::Kind_EndOfData);
    Qo::SysError error;
    // The direct path respects the entry's size as well, not just the buffered one.
    EXPECT_EQ(entry.qoz.lread(out.data(), 10, error), 0);
    long long size = 0;
    EXPECT_TRUE(entry.qoz.getSize(size));
    EXPECT_EQ(size, 5000);
}

TEST(QozInputStream, SeekingOutsideTheWindowIsRefused) {
    Bytes data = repetitiveBytes(4096 * 3, 22);
    QozWriter writer(1);
    writer.encode(data);
    Entry entry(writer);
    Bytes out(5000);
    // 5,000 bytes end inside the second block, so the buffer now holds that block, which starts at
    // 4,096; the first one is gone.
    entry.qoz.fread(out.data(), 5000);
    EXPECT_TRUE(entry.qoz.seekSet(4096 + 10)); // inside the window
    EXPECT_EQ(entry.qoz.fread_u8(), data[4096 + 10]);
    // Going back to 0 would mean decoding again from the start, which the stream does not do. Both
    // the buffered and the low-level seek refuse.
    EXPECT_FALSE(entry.qoz.seekSet(0));
    Qo::SysError error;
    EXPECT_FALSE(entry.qoz.lseekSet(0, error));
    EXPECT_EQ(error.kind, Qo::SysError::Kind_System);
    entry.qoz.lsetWholeArea();
    // 4,096 + 10 from the seek plus the one byte read: the refused seeks and lsetWholeArea left
    // the position alone.
    EXPECT_EQ(entry.qoz.position(), 4096 + 11);
}

namespace {

// A one-block entry whose block is written by hand.
struct HandMade {
    const char* name;
    unsigned flags;
    std::function<void(QozWriter&)> write;
    int size;
};

Bytes codeLengthTable(int count, const std::vector<int>& lengths) {
    // code-length code: symbols 1 to 4 with two-bit codes (longest first: 1->00, 2->01, ...)
    BitWriter bits;
    // Symbols 1 to 4 get two bits each, which makes a complete code, so a length l from 1 to 4 is
    // written as l - 1 in two bits. {2, 2, 2} becomes 01 01 01. Other lengths cannot be expressed
    // by this helper.
    bits.write(uint32_t(count), 16);
    for (int s = 0; s < 19; ++s)
        bits.write(s >= 1 && s <= 4 ? 2 : 0, 3);
    for (int l : lengths)
        bits.write(uint32_t(l - 1), 2);
    bits.write(0, 32);
    return bits.finish();
}

} // namespace

TEST(QozInputStream, InvalidStreamsFailWithCode4) {
    const Bytes abc = {'a', 'b', 'c'};
    const Bytes filler = repetitiveBytes(70000, 23);
    const HandMade cases[] = {
        {"match before the entry's start", 1,
         [&](QozWriter& w) { w.rawBlock(Qoz::Kind_Lz, 3, encodeLzTokens({Token::match(3, 2)}), abc); }, 3},
        {"output above the read buffer (mode 1)", 1,
         [&](QozWriter& w) {
             // Just a block header: the length has its low byte first, so 0x88 0x13 is 0x1388, or
             // 5,000. No data follows, as the length alone must lead to the refusal.
             w.raw({0, 0x88, 0x13});
         },
         5000},
        {"output above the read buffer (mode 2)", 2,
         [&](QozWriter& w) { w.rawBlock(Qoz::Kind_T1, 524289, Bytes(10), {}); }, 524289},
        {"packed bytes above the work buffer", 1,
         [&](QozWriter& w) {
             // The output length of 4,096 is acceptable; it is the packed length of 4,097 that
             // goes one byte too far.
             w.rawBlock(Qoz::Kind_Lz, 4096, Bytes(filler.begin(), filler.begin() + 4097), {});
         },
         4096},
        {"stored block in mode 2", 2, [&](QozWriter& w) { w.stored(abc.data(), 3); }, 3},
        {"stored block in mode 4", 4, [&](QozWriter& w) { w.stored(abc.data(), 3); }, 3},
        {"LZ block in mode 3", 3,
         [&](QozWriter& w) { w.rawBlock(Qoz::Kind_Lz, 3, encodeLzTokens({Token::lit('a')}), {}); }, 3},
        {"T2 N = 0 with k >= 1", 4,
         [&](QozWriter& w) {
             w.rawBlock(Qoz::Kind_T2, 4, {0x00, 0x30, 0, 0}, {});
         },
         4},
        {"T1 chunk longer than its block", 2,
         [&](QozWriter& w) {
             T1Chunk chunk;
             chunk.stored = true;
             // The chunk brings 2,000 bytes into a block that declares 1,500.
             chunk.bytes = Bytes(2000, 'x');
             w.rawBlock(Qoz::Kind_T1, 1500, encodeT1Chunks({chunk}), {});
         },
         1500},
        {"over-subscribed code lengths", 3,
         [&](QozWriter& w) {
             w.rawBlock(Qoz::Kind_HuffmanLz, 3, codeLengthTable(3, {1, 1, 1}), {});
         },
         3},
        {"incomplete code lengths", 3,
         [&](QozWriter& w) {
             w.rawBlock(Qoz::Kind_HuffmanLz, 3, codeLengthTable(3, {2, 2, 2}), {});
         },
         3},
        {"bit reader past the packed bytes", 3,
         [&](QozWriter& w) {
             // Takes a valid block, drops its five header bytes and the last 40 packed bytes, and
             // wraps the rest again. The new header agrees with the shortened data, so only the
             // bit reader can notice that symbols are missing.
             QozWriter whole(3);
             whole.huffmanLz(filler.data(), 20000);
             Bytes packed(whole.stream.begin() + 5, whole.stream.end() - 40);
             w.rawBlock(Qoz::Kind_HuffmanLz, 20000, packed, {});
         },
         20000},
        {"span without a base stream", 1, [&](QozWriter& w) { w.span(3, 0); }, 3},
        {"T1 match before the block", 2,
         [&](QozWriter& w) {
             T1Chunk chunk;
             chunk.tokens = {Token::lit('a'), Token::match(3, 2)};
             w.rawBlock(Qoz::Kind_T1, 4, encodeT1Chunks({chunk}), {});
         },
         4},
    };
    for (const auto& c : cases) {
        // Runs each case with and without guards, because the decoders have to refuse bad data on
        // their own and may not depend on a checksum.
        for (unsigned guard : {0u, guardedFlag}) {
            QozWriter writer(c.flags | guard);
            c.write(writer);
            Entry entry(writer, nullptr, false, c.size);
            Bytes out(size_t(c.size));
            // Zero bytes, even where the block begins with a valid literal: a block that fails is
            // not delivered in part.
            EXPECT_EQ(entry.qoz.read(out.data(), c.size), 0) << c.name;
            EXPECT_EQ(entry.qoz.lastError.kind, Qo::SysError::Kind_Corrupt) << c.name;
        }
    }
}

TEST(QozInputStream, HistoryDoesNotReachIntoThePreviousEntry) {
    Bytes data = repetitiveBytes(3000, 24);
    QozWriter first(1);
    first.encode(data);
    QozWriter second(1);
    // After one literal, distance 2 points to the byte before this entry. The ring still has
    // memory from the first entry, so a decoder that did not reset its history would copy an old
    // byte and succeed.
    second.rawBlock(Qoz::Kind_Lz, 4, encodeLzTokens({Token::lit('a'), Token::match(3, 2)}), {});
    Entry entry(first);
    EXPECT_TRUE(readInPieces(entry.qoz, 5000, 5000) == data);
    entry.open(second, nullptr, false, 4);
    Bytes out(4);
    EXPECT_EQ(entry.qoz.read(out.data(), 4), 0);
    EXPECT_EQ(entry.qoz.lastError.kind, Qo::SysError::Kind_Corrupt);
}

TEST(QozInputStream, UnsupportedModesFailTheFirstReadAndCloseSafely) {
    for (unsigned mode : {0u, 5u, 6u, 7u}) {
        QozWriter writer(1);
        const uint8_t text[] = {'a'};
        writer.stored(text, 1);
        Qo::MemoryInputStream source(writer.stream.data(), int(writer.stream.size()));
        Qo::QozInputStream qoz;
        // setStream returns nothing here, so an unknown mode shows up at the first read, as
        // corrupt data.
        qoz.setStream(source, 1, mode);
        uint8_t byte = 0;
        EXPECT_EQ(qoz.read(&byte, 1), 0) << mode;
        EXPECT_EQ(qoz.lastError.kind, Qo::SysError::Kind_Corrupt) << mode;
        qoz.ldestroy();
        // The second call checks that closing an already closed stream does no harm.
        qoz.ldestroy();
    }
}

TEST(QozInputStream, BuffersAreKeptBetweenEntriesOfTheSameMode) {
    Bytes data = repetitiveBytes(10000, 25);
    QozWriter one(1), three(3);
    one.encode(data, true);
    three.encode(data, true);
    Qo::MemoryInputStream source1(one.stream.data(), int(one.stream.size()));
    Qo::MemoryInputStream source3(three.stream.data(), int(three.stream.size()));
    Qo::QozInputStream qoz;
    Bytes out(data.size());

    qoz.setStream(source1, int(data.size()), 1);
    qoz.fread(out.data(), int(out.size()));
    {
        // The first pass used up the source, so it is rewound before the same entry is opened
        // again. This is done before the counter starts, so that only the stream's own work is
        // measured.
        source1.seekSet(0);
        AllocationCounter counter;
        qoz.setStream(source1, int(data.size()), 1);
        qoz.fread(out.data(), int(out.size()));
        // Neither opening nor decoding may allocate when the mode is unchanged; the buffers of the
        // first pass still fit.
        EXPECT_EQ(counter.allocations(), 0);
    }
    EXPECT_TRUE(out == data);
    {
        AllocationCounter counter;
        qoz.setStream(source3, int(data.size()), 3);
        EXPECT_EQ(counter.allocations(), 3); // read buffer, work buffer, ring
    }
    qoz.fread(out.data(), int(out.size()));
    EXPECT_TRUE(out == data);
    {
        source3.seekSet(0);
        AllocationCounter counter;
        qoz.setStream(source3, int(data.size()), 3);
        // Decoding is counted too, so a Huffman table allocated per block would be noticed.
        qoz.fread(out.data(), int(out.size()));
        EXPECT_EQ(counter.allocations(), 0);
    }
    EXPECT_FALSE(qoz.hasFailed());
    EXPECT_TRUE(out == data);
}

// A must-succeed read whose buffer fill stops at a block after an unaligned span: lread's 0
// (block pending) is no failure; the read path fills again from the buffer's start.
TEST(QozInputStream, MustSucceedReadsCrossUnalignedSpans) {
    Bytes base = randomBytes(1000, 26);
    Bytes data = repetitiveBytes(8192, 27);
    QozWriter writer(1, &base);
    // Ten bytes shift the blocks behind them to the offsets 10 and 4,106. In a 4,096-byte buffer
    // they leave 4,086 bytes free, too few for the next block.
    writer.span(10, 0);
    writer.encode(data);
    Entry entry(writer, &base);
    Bytes out(writer.expected.size());
    entry.qoz.fread(out.data(), 100);
    // Starts with bytes left in the buffer and then crosses from one block into the next, so both
    // fill paths take part in one call.
    entry.qoz.fread(out.data() + 100, int(out.size()) - 100);
    EXPECT_FALSE(entry.qoz.hasFailed());
    EXPECT_TRUE(out == writer.expected);
}
