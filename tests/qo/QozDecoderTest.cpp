/*
 * Packs known bytes with the test writers, runs one decoder directly on the packed block, and
 * compares the result with the bytes or with an expected refusal. The decode helpers share one
 * pattern: they copy the packed bytes into an Exact, decode into a fresh heap array of the wanted
 * length, then hand back the success flag and the output. The two LZ helpers also take a Ring,
 * which carries history from one call to the next, so a test that wants a clean start makes a new
 * one. The tests go from the bit reader and the Huffman tables up to whole blocks, and end with
 * cut and corrupted input.
 */
#include "Qo/QozDecoder.h"
#include "Qo/QozFormat.h"
#include "writers/QozWriter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qotest;

namespace {

// Decoders get exact-size heap copies, so that AddressSanitizer sees any read past the end.
struct Exact {
    // The decoder gets a bare pointer and a separate size, so the array must live as long as the
    // decoding call; the helpers keep the Exact on their stack for that.
    std::unique_ptr<uint8_t[]> bytes;
    int size;
    // Copies just the first n bytes of b, so a caller can cut a packed block short without
    // changing it; n must not exceed b.size(). With n = 0 one byte is still allocated while size
    // stays 0.
    explicit Exact(const Bytes& b, size_t n) : bytes(new uint8_t[n ? n : 1]), size(int(n)) {
        std::copy(b.begin(), b.begin() + long(n), bytes.get());
    }
    explicit Exact(const Bytes& b) : Exact(b, b.size()) {}
};

// packedLength may be smaller than packed.size(), which is how the truncation test cuts a block.
// The output array is not initialised and is copied to out even when decoding fails, so after a
// false result callers must not look at the contents of out.
bool decodeT1(const Bytes& packed, size_t packedLength, Bytes& out, size_t n) {
    Exact in(packed, packedLength);
    std::unique_ptr<uint8_t[]> output(new uint8_t[n ? n : 1]);
    bool ok = Qo::qozDecompressT1(in.bytes.get(), in.size, output.get(), int(n));
    out.assign(output.get(), output.get() + n);
    return ok;
}

bool decodeT2(const Bytes& packed, size_t packedLength, Bytes& out, size_t n) {
    Exact in(packed, packedLength);
    std::unique_ptr<uint8_t[]> output(new uint8_t[n ? n : 1]);
    bool ok = Qo::qozDecompressT2(in.bytes.get(), in.size, output.get(), int(n));
    out.assign(output.get(), output.get() + n);
    return ok;
}

// Pairs the decoder's ring descriptor with the memory it points to. Pass it by reference: a copy's
// ring.bytes would still point to the storage of the original.
struct Ring {
    std::vector<uint8_t> storage;
    Qo::QozRing ring;
    // The 0xEE fill gives ring bytes that were not yet written a fixed value, so a match that
    // wrongly reads them yields the same wrong output on each run.
    explicit Ring(unsigned size) : storage(size, 0xEE) {
        ring.bytes = storage.data();
        ring.size = size;
    }
};

// The ring is both input and output: the call adds the decoded bytes to it and moves its position,
// so calls with the same ring decode consecutive blocks of one entry.
bool decodeLz(Ring& r, const Bytes& packed, size_t packedLength, Bytes& out, size_t n) {
    Exact in(packed, packedLength);
    std::unique_ptr<uint8_t[]> output(new uint8_t[n ? n : 1]);
    bool ok = Qo::qozDecodeLz(r.ring, in.bytes.get(), in.size, output.get(), int(n));
    out.assign(output.get(), output.get() + n);
    return ok;
}

// Same contract as decodeLz, but the packed bytes go through a bit reader. The two Huffman
// decoders are new for each call, so no table from an earlier block can hide a missing one.
bool decodeHuffmanLz(Ring& r, const Bytes& packed, size_t packedLength, Bytes& out, size_t n) {
    Exact in(packed, packedLength);
    std::unique_ptr<uint8_t[]> output(new uint8_t[n ? n : 1]);
    Qo::InputBitStream_Memory bits(in.bytes.get(), in.size);
    Qo::HuffmanDecoderT1 literals, distances;
    bool ok = Qo::qozDecodeHuffmanLz(r.ring, bits, output.get(), int(n), literals, distances);
    out.assign(output.get(), output.get() + n);
    return ok;
}

} // namespace

// ---- bit reader and Huffman tables ------------------------------------------------------------

TEST(QozBitReader, ReadsMostSignificantBitFirstAndDetectsOverrun) {
    // The bits are 1010 0101 0011 1100. Reading 1, 3 and 8 of them gives 1, 010 and 0101 0011
    // (0x53), which leaves the four bits 1100; a 16-bit peek pads these with zeros to 0xC000.
    const uint8_t data[] = {0xA5, 0x3C};
    Qo::InputBitStream_Memory bits(data, 2);
    EXPECT_EQ(bits.read(1), 1u);
    EXPECT_EQ(bits.read(3), 2u);
    EXPECT_EQ(bits.read(8), 0x53u);
    EXPECT_EQ(bits.peek(16), 0xC000u); // peeking past the end is allowed
    EXPECT_FALSE(bits.overran());
    EXPECT_EQ(bits.read(4), 0xCu);
    EXPECT_FALSE(bits.overran());
    // The sixteenth bit was consumed above without an overrun, so it is the seventeenth that sets
    // the flag. Using up the input exactly is not an error.
    bits.read(1);
    EXPECT_TRUE(bits.overran());
}

TEST(QozBitReader, AlignsToTheNextWholeByte) {
    const uint8_t data[] = {0xFF, 0x12, 0x34};
    Qo::InputBitStream_Memory bits(data, 3);
    // Three bits are used, so aligning drops the other five bits of 0xFF and returns the address
    // of the second byte.
    bits.read(3);
    EXPECT_EQ(bits.alignToByte(), data + 1);
    EXPECT_EQ(bits.read(8), 0x12u);
    // After eight more bits the reader already stands on a byte boundary, and aligning must not
    // skip another byte.
    EXPECT_EQ(bits.alignToByte(), data + 2);
}

TEST(QozHuffman, AssignsTheLongestCodesFirst) {
    // lengths 2, 1, 3, 3: symbols 2 and 3 get 000 and 001, symbol 0 gets 01, symbol 1 gets 1.
    const int lengths[] = {2, 1, 3, 3};
    Qo::HuffmanDecoderT1 decoder;
    ASSERT_TRUE(decoder.buildFromLengths(lengths, 4, 0));
    // The table is as wide as the longest code in use, here three bits.
    EXPECT_EQ(decoder.getBits(), 3);
    const uint8_t data[] = {0b10100000, 0b10000000}; // 1 01 000 001
    Qo::InputBitStream_Memory bits(data, 2);
    EXPECT_EQ(decoder.decode(bits), 1);
    EXPECT_EQ(decoder.decode(bits), 0);
    EXPECT_EQ(decoder.decode(bits), 2);
    EXPECT_EQ(decoder.decode(bits), 3);
    // The writer's code assignment has to agree with the decoder's, or the round trips below would
    // fail for the wrong reason. Values are right-aligned: 01, 1, 000 and 001 become 1, 1, 0 and
    // 1.
    auto codes = longestFirstCodes({2, 1, 3, 3});
    EXPECT_EQ(codes, (std::vector<uint32_t>{1, 1, 0, 1}));
}

// A set of lengths fits if the sum of 1/2^length over the used symbols is at most 1. {1, 1, 1}
// gives 3/2 and five codes of length 2 give 5/4, so both are refused; {1, 2} gives 3/4, which
// leaves a gap but is accepted. The fifteen-bit case adds up to exactly 1.
TEST(QozHuffman, AcceptsIncompleteCodesAndRejectsCodesThatDoNotFit) {
    struct Case {
        const char* name;
        std::vector<int> lengths;
        bool valid;
    };
    const Case cases[] = {
        {"two one-bit codes", {1, 1}, true},
        {"over-subscribed", {1, 1, 1}, false},
        {"over-subscribed at the longest length", {0, 2, 2, 2, 2, 2}, false},
        {"incomplete", {1, 2}, true},
        {"single code", {0, 1, 0}, true},
        {"empty", {0, 0, 0}, true},
        {"no symbols", {}, true},
        {"length above 15", {1, 16}, false},
        {"fifteen-bit codes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}, true},
    };
    // Both table types get the same lengths and must give the same verdict, so a block is not
    // valid for one decoder and broken for the other.
    for (const auto& c : cases) {
        Qo::HuffmanDecoderT1 single;
        // For the case with no symbols data() may be null, so the builder has to accept a null
        // pointer together with a count of 0.
        EXPECT_EQ(single.buildFromLengths(c.lengths.data(), int(c.lengths.size()), 0), c.valid) << c.name;
        Qo::HuffmanDecoderr16 canonical;
        // This decoder takes its input through fields: count and the first count lengths must be
        // set before build() is called.
        canonical.count = int(c.lengths.size());
        for (size_t i = 0; i < c.lengths.size(); ++i)
            canonical.lengths[i] = uint8_t(c.lengths[i]);
        EXPECT_EQ(canonical.build(), c.valid) << c.name;
    }
}

TEST(QozHuffman, OnlyUnassignedTableEntriesFailToDecode) {
    // Each case: lengths, then bit patterns (eight bits, most significant first) with the
    // symbol they give, or -1 where the pattern reaches an unassigned entry.
    struct Case {
        const char* name;
        std::vector<int> lengths;
        std::vector<std::pair<uint8_t, int>> patterns;
    };
    const Case cases[] = {
        {"single one-bit code", {0, 1, 0}, {{0x00, 1}, {0x80, -1}}},
        {"single three-bit code", {0, 0, 3}, {{0x00, 2}, {0x20, -1}, {0xE0, -1}}},
        {"empty alphabet", {0, 0, 0}, {{0x00, -1}, {0xFF, -1}}},
        {"no symbols", {}, {{0x00, -1}}},
    };
    for (const auto& c : cases) {
        Qo::HuffmanDecoderT1 single;
        ASSERT_TRUE(single.buildFromLengths(c.lengths.data(), int(c.lengths.size()), 0)) << c.name;
        Qo::HuffmanDecoderr16 canonical;
        canonical.count = int(c.lengths.size());
        for (size_t i = 0; i < c.lengths.size(); ++i)
            canonical.lengths[i] = uint8_t(c.lengths[i]);
        ASSERT_TRUE(canonical.build()) << c.name;
        for (const auto& [pattern, symbol] : c.patterns) {
            // Two zero bytes follow the pattern, so codes of at most three bits cannot run out of
            // input. An overrun seen below therefore comes from an unassigned entry.
            const uint8_t data[] = {pattern, 0, 0};
            Qo::InputBitStream_Memory a(data, 3), b(data, 3);
            int fromSingle = single.decode(a);
            int fromCanonical = canonical.decode(b);
            // A failed decode is reported through the bit reader's overrun flag, not through the
            // returned symbol, so the symbol is compared only where the pattern is a real code. In
            // {0, 0, 3} the one code is 000: 0x20 starts with 001 and must fail.
            EXPECT_EQ(a.overran(), symbol < 0) << c.name << " " << int(pattern);
            EXPECT_EQ(b.overran(), symbol < 0) << c.name << " " << int(pattern);
            if (symbol >= 0) {
                EXPECT_EQ(fromSingle, symbol) << c.name;
                EXPECT_EQ(fromCanonical, symbol) << c.name;
            }
        }
    }

    // A single code longer than the canonical first level ends in its tree; a pattern that
    // leaves the code's path there reaches an unassigned child.
    Qo::HuffmanDecoderr16 deep;
    // One symbol with a 12-bit code, which is twelve zero bits, as the lone code takes the lowest
    // value.
    deep.count = 3;
    deep.lengths[0] = 0;
    deep.lengths[1] = 0;
    deep.lengths[2] = 12;
    ASSERT_TRUE(deep.build());
    const uint8_t zeros[] = {0, 0, 0};
    Qo::InputBitStream_Memory ok(zeros, 3);
    EXPECT_EQ(deep.decode(ok), 2);
    EXPECT_FALSE(ok.overran());
    const uint8_t stray[] = {0x00, 0x10, 0}; // the eleventh bit set
    Qo::InputBitStream_Memory bad(stray, 3);
    // Eleven zero bits follow the code's path and the twelfth, which is set, leaves it. The
    // returned symbol is ignored, because the overrun flag carries the failure.
    deep.decode(bad);
    EXPECT_TRUE(bad.overran());
}

TEST(QozHuffman, CanonicalDecoderReadsCodesLongerThanItsFirstLevel) {
    // Skewed frequencies give codes of every length up to 15, many beyond the 10-bit table.
    std::vector<uint32_t> frequencies(300, 1);
    uint32_t f = 1;
    // The weights run 1, 2, 4, 7, 11, 17 and so on, by about half as much again each time, while
    // the other 270 symbols stay at 1. So steep a slope would need codes longer than the limit of
    // 15 passed below.
    for (size_t i = 0; i < 30; ++i, f = f * 3 / 2 + 1)
        frequencies[i] = f;
    auto lengths = huffmanLengths(frequencies, 15);
    // Guards the test's own premise: if the lengths stayed short, the decoder's second level would
    // not be reached and the test would pass without testing it.
    EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 15);
    auto codes = canonicalCodes(lengths);
    Qo::HuffmanDecoderr16 decoder;
    decoder.count = int(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i)
        decoder.lengths[i] = uint8_t(lengths[i]);
    ASSERT_TRUE(decoder.build());
    BitWriter writer;
    // Each symbol is written once in rising order, so the values read back are simply 0 to 299.
    // One code decoded with a wrong length shifts the bits of those behind it, which is why the
    // comparison stops at the first mismatch.
    for (size_t s = 0; s < lengths.size(); ++s)
        writer.write(codes[s], lengths[s]);
    Bytes packed = writer.finish();
    Qo::InputBitStream_Memory bits(packed.data(), int(packed.size()));
    for (size_t s = 0; s < lengths.size(); ++s)
        ASSERT_EQ(decoder.decode(bits), int(s));
    EXPECT_FALSE(bits.overran());
}

TEST(QozHuffman, TableDescriptionWithTooManySymbolsIsRejected) {
    BitWriter writer;
    writer.write(4097, 16);
    // The first two of the nineteen 3-bit lengths are 1 and the others 0. Two one-bit codes form a
    // complete code, so this part of the description is valid in itself.
    for (int i = 0; i < 19; ++i)
        writer.write(i < 2 ? 1 : 0, 3);
    Bytes packed = writer.finish();
    Qo::InputBitStream_Memory bits(packed.data(), int(packed.size()));
    Qo::HuffmanDecoderT1 decoder;
    EXPECT_FALSE(Qo::read_m1(bits, decoder));
}

// ---- LZ ring decoder ----------------------------------------------------------------------------

TEST(QozLz, MatchAtDistanceOneRepeatsTheLiteral) {
    // The match copies from bytes that it is writing itself: one literal and a match of 18 at
    // distance 1 give 19 equal bytes. Copying the 18 bytes as one block, without regard to the
    // overlap, would break this.
    Bytes packed = encodeLzTokens({Token::lit('x'), Token::match(18, 1)});
    Ring r(4096);
    Bytes out;
    ASSERT_TRUE(decodeLz(r, packed, packed.size(), out, 19));
    EXPECT_EQ(out, Bytes(19, 'x'));
}

TEST(QozLz, MatchesNeverReachBeforeTheEntrysHistory) {
    Ring r(4096);
    r.ring.position = 1000; // bytes of an earlier entry are still in the ring
    Bytes packed = encodeLzTokens({Token::lit('a'), Token::lit('b'), Token::match(3, 3)});
    Bytes out;
    // Two bytes have been decoded, so distance 3 asks for one byte before the first literal. It
    // must fail although the ring's position is 1,000: the position alone does not make earlier
    // bytes valid history.
    EXPECT_FALSE(decodeLz(r, packed, packed.size(), out, 5));
    Ring fresh(4096);
    Bytes ok = encodeLzTokens({Token::lit('a'), Token::lit('b'), Token::match(3, 2)});
    // With distance 2 the same match is valid: its three bytes are a, b, and then the a that it
    // has just written.
    ASSERT_TRUE(decodeLz(fresh, ok, ok.size(), out, 5));
    EXPECT_EQ(out, (Bytes{'a', 'b', 'a', 'b', 'a'}));
}

TEST(QozLz, StopsAsSoonAsTheBlockIsComplete) {
    // The match is cut at the block's end, and the unused flag bits are ignored.
    Bytes packed = encodeLzTokens({Token::lit('q'), Token::match(18, 1)});
    Ring r(4096);
    Bytes out;
    ASSERT_TRUE(decodeLz(r, packed, packed.size(), out, 7));
    EXPECT_EQ(out, Bytes(7, 'q'));
    // The position counts the 7 bytes delivered, not the 19 that the tokens describe; otherwise
    // the next block would look for its history in the wrong place.
    EXPECT_EQ(r.ring.position, 7u);
}

TEST(QozLz, RingContinuesAcrossBlocksAndWraps) {
    Bytes data = repetitiveBytes(20000, 3);
    Ring r(4096);
    Bytes all;
    MatchRules rules;
    // Five blocks: four of 4,096 bytes and one of 3,616. The parser sees the whole of data, so a
    // match may point into an earlier block, and the decoder can resolve it only through the ring
    // shared by the calls.
    for (size_t offset = 0; offset < data.size(); offset += 4096) {
        size_t n = std::min<size_t>(4096, data.size() - offset);
        Bytes packed = encodeLzTokens(greedyParse(data, 0, offset, offset + n, rules));
        Bytes out;
        ASSERT_TRUE(decodeLz(r, packed, packed.size(), out, n));
        all.insert(all.end(), out.begin(), out.end());
    }
    EXPECT_EQ(all, data);
    // The position is a running total that is not reduced to the ring's size, so it ends at 20,000
    // in a ring of 4,096.
    EXPECT_EQ(r.ring.position, 20000u);
}

// ---- Huffman LZ ------------------------------------------------------------------------------------

TEST(QozHuffmanLz, RoundTripsWithShortMatchesAndEveryRepeatSymbol) {
    // Only bytes 0x40 to 0x7F occur, so the literal lengths hold long runs of zeros.
    Bytes data = repetitiveBytes(32768, 5);
    for (auto& b : data)
        b = uint8_t(0x40 | (b & 0x3F));
    MatchRules rules;
    rules.maxLength = 258;
    rules.maxDistance = 32768;
    // The same number, 16, is passed to the encoder below. The parser's limit for short matches
    // and the encoder's argument are kept equal wherever these tests use them.
    rules.shortMatchDistances = 16;
    QozStats stats;
    Bytes packed = encodeHuffmanLzTokens(greedyParse(data, 0, 0, data.size(), rules), 16, &stats);
    // The counters prove that the data led the encoder to short matches, to normal matches and to
    // the three repeat symbols. Without them the round trip could pass with a path left unused.
    EXPECT_GT(stats.huffmanLzShortMatches, 0);
    EXPECT_GT(stats.huffmanLzMatches, 0);
    EXPECT_GT(stats.codeLengthRepeats[0], 0);
    EXPECT_GT(stats.codeLengthRepeats[1], 0);
    EXPECT_GT(stats.codeLengthRepeats[2], 0);
    Ring r(32768);
    Bytes out;
    ASSERT_TRUE(decodeHuffmanLz(r, packed, packed.size(), out, data.size()));
    EXPECT_EQ(out, data);
}

namespace {

// Encoders commonly write a one-code alphabet (a single used symbol of length 1) and an all-zero
// alphabet for one that is not used; such blocks decode, and a stray bit in them fails.
struct OneCodeBlock {
    const char* name;
    std::vector<Token> tokens;
    Bytes expected;
};

std::vector<OneCodeBlock> oneCodeBlocks() {
    OneCodeBlock literalsOnly{"one literal, no distances", {}, {}};
    for (int i = 0; i < 37; ++i) {
        literalsOnly.tokens.push_back(Token::lit('x'));
        literalsOnly.expected.push_back('x');
    }
    OneCodeBlock oneDistance{"one distance", {}, {}};
    // Step i writes one literal and a match of 4 + i at distance 1, so it yields 5 + i equal
    // bytes: 5 for 'a' up to 16 for 'l', 126 in total. The literals differ while the distance
    // stays the same, which leaves one used distance code.
    for (int i = 0; i < 12; ++i) {
        uint8_t b = uint8_t('a' + i);
        oneDistance.tokens.push_back(Token::lit(b));
        oneDistance.tokens.push_back(Token::match(4 + i, 1));
        oneDistance.expected.insert(oneDistance.expected.end(), size_t(5 + i), b);
    }
    return {literalsOnly, oneDistance};
}

} // namespace

TEST(QozHuffmanLz, OneCodeAndEmptyAlphabetsDecode) {
    for (const auto& c : oneCodeBlocks()) {
        Bytes packed = encodeHuffmanLzTokens(c.tokens, 0, nullptr, true);
        Ring r(32768);
        Bytes out;
        ASSERT_TRUE(decodeHuffmanLz(r, packed, packed.size(), out, c.expected.size())) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
    // Only code 0 is assigned in a one-literal table: set bits in the last symbols reach an
    // unassigned entry.
    const auto c = oneCodeBlocks()[0];
    Bytes packed = encodeHuffmanLzTokens(c.tokens, 0, nullptr, true);
    // Changes the last packed byte only, so the tables at the front of the block are still read
    // correctly and the failure arises while symbols are decoded.
    packed.back() = 0xFF;
    Ring r(32768);
    Bytes out;
    EXPECT_FALSE(decodeHuffmanLz(r, packed, packed.size(), out, c.expected.size()));
}

TEST(QozHuffmanLz, DecodesEveryLengthAndDistanceCode) {
    // A long run of distinct lengths and distances, including 258 and 32,768.
    Bytes data = randomBytes(40000, 9);
    std::vector<Token> tokens;
    Bytes expected;
    for (int i = 0; i < 7000; ++i) {
        tokens.push_back(Token::lit(data[size_t(i)]));
        expected.push_back(data[size_t(i)]);
    }
    // Mostly pairs on both sides of a boundary between length codes, such as 10 and 11 or 226 and
    // 227, where an error in a base value or in the number of extra bits shows first.
    const int lengths[] = {3, 10, 11, 12, 18, 19, 34, 35, 66, 67, 130, 131, 226, 227, 257, 258};
    const int distances[] = {1,    2,     3,     4,     5,     6,     7,     8,    9,    12,   13,   16,
                             17,   24,    25,    32,    33,    48,    49,    64,   65,   96,   97,   128,
                             129,  192,   193,   256,   257,   384,   385,   512,  513,  768,  769,  1024,
                             1025, 1536,  1537,  2048,  2049,  3072,  3073,  4096, 4097, 6144, 6145, 8192,
                             8193, 12288, 12289, 16384, 16385, 24576, 24577, 32768};
    size_t i = 0;
    // 56 distances cycle through the 16 lengths, so each length is used at least three times.
    for (int d : distances) {
        int l = lengths[i++ % 16];
        // A match may not reach past the bytes produced so far, so literals fill the gap first.
        // This happens from distance 12,288 on: the history then holds 11,515 bytes and 773
        // literals are added.
        if (size_t(d) > expected.size()) {
            while (expected.size() < size_t(d)) {
                uint8_t b = uint8_t(expected.size() * 7);
                tokens.push_back(Token::lit(b));
                expected.push_back(b);
            }
        }
        tokens.push_back(Token::match(l, d));
        // Copies one byte at a time and looks up the source again after each, so a match longer
        // than its distance repeats its own output, as the decoder must do.
        for (int k = 0; k < l; ++k)
            expected.push_back(expected[expected.size() - size_t(d)]);
    }
    QozStats stats;
    Bytes packed = encodeHuffmanLzTokens(tokens, 4, &stats);
    // Code 29 is the highest Deflate distance code and covers 24,577 to 32,768, so the upper end
    // of the range was really encoded.
    EXPECT_EQ(stats.maxHuffmanLzDistanceCode, 29);
    Ring r(32768);
    Bytes out;
    // the test's history exceeds one ring; it decodes as long as no match reaches too far
    ASSERT_TRUE(decodeHuffmanLz(r, packed, packed.size(), out, expected.size()));
    EXPECT_EQ(out, expected);
}

TEST(QozHuffmanLz, LookCodeMapsDistancesAndLengthsToDeflateCodes) {
    const auto& look = lookCode();
    struct Case {
        int distance, code;
    };
    for (Case c : {Case{1, 0}, Case{4, 3}, Case{5, 4}, Case{6, 4}, Case{7, 5}, Case{256, 15}, Case{257, 16},
                   Case{385, 17}, Case{24577, 29}, Case{32768, 29}})
        EXPECT_EQ(look.distanceCode(c.distance), c.code) << c.distance;
    // Code 27 runs from 227 up to and including 258. Standard Deflate gives 258 a code of its own,
    // so its usual length table cannot be used here unchanged.
    EXPECT_EQ(look.lengthCode(3), 0);
    EXPECT_EQ(look.lengthCode(227), 27);
    EXPECT_EQ(look.lengthCode(258), 27);
}

// ---- T1 ---------------------------------------------------------------------------------------------

TEST(QozT1, RoundTripsStoredAndCodedChunks) {
    struct Case {
        const char* name;
        Bytes data;
        T1Options options;
    };
    const Case cases[] = {
        {"repetitive full block", repetitiveBytes(524288, 1), {}},
        {"random full block", randomBytes(524288, 2), {}},
        {"alternating stored chunks", repetitiveBytes(300000, 3), {50000, true, false}},
        {"long headers", repetitiveBytes(70000, 4), {4096, false, true}},
        {"one byte", Bytes{42}, {}},
    };
    for (const auto& c : cases) {
        QozStats stats;
        Bytes packed = encodeT1(c.data.data(), c.data.size(), c.options, &stats);
        Bytes out;
        ASSERT_TRUE(decodeT1(packed, packed.size(), out, c.data.size())) << c.name;
        EXPECT_EQ(out, c.data) << c.name;
    }
}

TEST(QozT1, OneCodeAndEmptyAlphabetsDecode) {
    for (const auto& c : oneCodeBlocks()) {
        std::vector<T1Chunk> chunks(1);
        chunks[0].tokens = c.tokens;
        chunks[0].minimalCodes = true;
        Bytes packed = encodeT1Chunks(chunks);
        Bytes out;
        ASSERT_TRUE(decodeT1(packed, packed.size(), out, c.expected.size())) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
    // Spoils the block in the same way as in the Huffman LZ test: the last byte becomes all ones,
    // while the one literal in use has the code 0.
    std::vector<T1Chunk> chunks(1);
    chunks[0].tokens = oneCodeBlocks()[0].tokens;
    chunks[0].minimalCodes = true;
    Bytes packed = encodeT1Chunks(chunks);
    packed.back() = 0xFF;
    Bytes out;
    // Each token here is a literal of one byte, so the number of tokens, 37, is also the length of
    // the output.
    EXPECT_FALSE(decodeT1(packed, packed.size(), out, chunks[0].tokens.size()));
}

TEST(QozT1, ChunkHeaderFormsGiveTheirLengths) {
    // 0 + nine 0 bits is 1,024 bytes; 1 + 24 bits is that exact length.
    Bytes data = repetitiveBytes(1024 + 1000 + 1024, 7);
    // 1,000 bytes do not fit the short form used for 1,024, so the second chunk needs the long
    // header. The third has 1,024 bytes again but asks for the long form, which makes one short
    // header and two long ones.
    std::vector<T1Chunk> chunks(3);
    chunks[0].stored = true;
    chunks[0].bytes.assign(data.begin(), data.begin() + 1024);
    chunks[1].stored = true;
    chunks[1].bytes.assign(data.begin() + 1024, data.begin() + 2024);
    chunks[2].stored = true;
    chunks[2].longHeader = true;
    chunks[2].bytes.assign(data.begin() + 2024, data.end());
    QozStats stats;
    Bytes packed = encodeT1Chunks(chunks, &stats);
    // This byte holds the form bit and the first seven length bits; the top bit of the next byte
    // is the eighth length bit.
    EXPECT_EQ(packed[0], 0x00); // header 0, nine zero bits, stored bit...
    EXPECT_EQ(packed[1] & 0x80, 0x00);
    EXPECT_EQ(stats.t1ShortHeaders, 1);
    EXPECT_EQ(stats.t1LongHeaders, 2);
    Bytes out;
    ASSERT_TRUE(decodeT1(packed, packed.size(), out, data.size()));
    EXPECT_EQ(out, data);
}

TEST(QozT1, RecentDistanceSymbolsMoveTheirDistanceToTheFront) {
    // After distance 40 and then 7, distance symbol 1 selects 40 and makes it the most recent
    // (list 40 7 1 1), so 40 again is symbol 0 and 7 symbol 1. The rest reach symbols 2 and 3.
    struct Step {
        int distance;
        int symbol; // -1: a new distance
    };
    // The list starts as 1 1 1 1. When 21 arrives it becomes 21 13 7 40, and 40 is then symbol 3.
    // The last 1 has dropped out by then, so distance 1 later counts as new. After it the list is
    // 1 13 21 7, which makes the final 7 symbol 3.
    const Step steps[] = {{40, -1}, {7, -1}, {40, 1}, {40, 0}, {7, 1},  {13, -1}, {21, -1},
                          {40, 3},  {7, 3},  {21, 2}, {13, 3}, {1, -1}, {7, 3}};
    Bytes data = randomBytes(100, 11);
    std::vector<Token> tokens;
    Bytes expected(data.begin(), data.begin() + 50);
    // Fifty literals come first, so that the largest distance, 40, already has bytes to copy.
    for (int i = 0; i < 50; ++i)
        tokens.push_back(Token::lit(data[size_t(i)]));
    int symbolUses[4] = {};
    for (const Step& step : steps) {
        tokens.push_back(Token::match(4, step.distance));
        for (int k = 0; k < 4; ++k)
            expected.push_back(expected[expected.size() - size_t(step.distance)]);
        if (step.symbol >= 0)
            ++symbolUses[step.symbol];
    }
    std::vector<T1Chunk> chunks(1);
    chunks[0].tokens = tokens;
    QozStats stats;
    Bytes packed = encodeT1Chunks(chunks, &stats);
    // Correct output alone would not show that the encoder used the recent-distance symbols, as it
    // could have written each distance in full; the counts settle that.
    for (int symbol = 0; symbol < 4; ++symbol)
        EXPECT_EQ(stats.t1DistanceSymbols[symbol], symbolUses[symbol]) << symbol;
    Bytes out;
    ASSERT_TRUE(decodeT1(packed, packed.size(), out, expected.size()));
    EXPECT_EQ(out, expected);
}

TEST(QozT1, DistanceGroupsRunAsDocumented) {
    const int starts[] = {1, 9, 17, 25, 33, 49, 65, 97};
    for (int g = 0; g < 8; ++g)
        EXPECT_EQ(Qo::Qoz::t1DistanceGroupStart(g), starts[g]) << g;
    EXPECT_EQ(Qo::Qoz::t1DistanceGroupStart(36), 2097153);
    EXPECT_EQ(Qo::Qoz::t1DistanceGroupStart(37), 3145729);
    EXPECT_EQ(Qo::Qoz::t1DistanceExtraBits(37), 17);

    // Every group a block can reach, each with all eight low values and the largest extra.
    Bytes data = randomBytes(524288, 12);
    std::vector<Token> tokens;
    Bytes expected;
    auto literal = [&](uint8_t b) {
        tokens.push_back(Token::lit(b));
        expected.push_back(b);
    };
    for (int i = 0; i < 64; ++i)
        literal(data[size_t(i)]);
    for (int g = 0; g < 38; ++g) {
        int start = Qo::Qoz::t1DistanceGroupStart(g);
        // A distance is the group's start plus 8 times the extra bits plus a low value from 0 to
        // 7. For group 37 this gives 3,145,729 + 8 * 131,071 + 7 = 4,194,304.
        int last = start + 8 * ((1 << Qo::Qoz::t1DistanceExtraBits(g)) - 1) + 7;
        // The three picks have the low values 0, 3 and 7, and the last one also has its extra bits
        // all set.
        for (int distance : {start, start + 3, last}) {
            // Distances this close to the full block length are skipped, which leaves room for the
            // match of 257 bytes and the literal after it once the history has been filled up to
            // the distance.
            if (distance > 524288 - 300)
                continue;
            while (expected.size() < size_t(distance))
                literal(data[expected.size()]);
            tokens.push_back(Token::match(257, distance));
            for (int k = 0; k < 257; ++k)
                expected.push_back(expected[expected.size() - size_t(distance)]);
            literal(0x55); // keep the next distance out of the recent list
        }
    }
    std::vector<T1Chunk> chunks(1);
    chunks[0].tokens = tokens;
    QozStats stats;
    Bytes packed = encodeT1Chunks(chunks, &stats);
    EXPECT_EQ(stats.maxT1DistanceGroup, 31);
    Bytes out;
    ASSERT_TRUE(decodeT1(packed, packed.size(), out, expected.size()));
    EXPECT_EQ(out, expected);

    // A group-37 distance in a block this small reaches before its start.
    std::vector<T1Chunk> far(1);
    far[0].tokens = {Token::lit(1), Token::match(4, 3145729)};
    Bytes bad = encodeT1Chunks(far);
    EXPECT_FALSE(decodeT1(bad, bad.size(), out, 5));
}

TEST(QozT1, InvalidBlocksFail) {
    Bytes data = repetitiveBytes(5000, 13);
    std::vector<T1Chunk> chunks(1);
    chunks[0].stored = true;
    chunks[0].bytes = data;
    Bytes longer = encodeT1Chunks(chunks);
    Bytes out;
    EXPECT_FALSE(decodeT1(longer, longer.size(), out, 4000)) << "chunk longer than its block";

    std::vector<T1Chunk> early(1);
    early[0].tokens = {Token::lit(1), Token::lit(2), Token::match(3, 3)};
    Bytes before = encodeT1Chunks(early);
    EXPECT_FALSE(decodeT1(before, before.size(), out, 5)) << "match before the block's start";

    std::vector<T1Chunk> over(1);
    // One literal and a match of 10 give 11 bytes for a block of 5. The T1 decoder refuses this,
    // whereas the LZ ring decoder cuts such a match at the block's end and succeeds.
    over[0].tokens = {Token::lit(1), Token::match(10, 1)};
    Bytes overflow = encodeT1Chunks(over);
    EXPECT_FALSE(decodeT1(overflow, overflow.size(), out, 5)) << "match beyond the block's end";
}

// ---- T2 -----------------------------------------------------------------------------------------------

TEST(QozT2, RoundTripsEveryVariant) {
    Bytes repetitive = repetitiveBytes(65536, 21);
    Bytes random = randomBytes(30000, 22);
    for (int variant = 0; variant <= 15; ++variant) {
        for (const Bytes* data : {&repetitive, &random}) {
            QozStats stats;
            Bytes packed = encodeT2(data->data(), data->size(), variant, &stats);
            // Variant 0 and the random data are left out of this check. For the others it shows
            // that the writer found matches and did not fall back to raw groups throughout.
            if (variant > 0 && data == &repetitive) {
                EXPECT_GT(stats.t2Matches, 0) << variant;
            }
            Bytes out;
            ASSERT_TRUE(decodeT2(packed, packed.size(), out, data->size())) << variant;
            EXPECT_EQ(out, *data) << variant;
        }
    }
}

TEST(QozT2, Variant5WordGivesDistanceEightLengthSix) {
    // raw group of 8 bytes, then one item group (variant 5) holding the match word 0x0C03
    Bytes packed = {7, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x01, 0x50, 0x01, 0x03, 0x0C};
    Bytes out;
    ASSERT_TRUE(decodeT2(packed, packed.size(), out, 14));
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcdefghabcdef");
}

TEST(QozT2, InvalidGroupsFail) {
    struct Case {
        const char* name;
        Bytes packed;
        int length;
    };
    // In the two match cases the flag byte 0x02 makes the first item the literal 'a' and the
    // second a match word. The case with cut items announces three literals but supplies one.
    const Case cases[] = {
        {"N = 0 with k >= 1", {0x00, 0x50}, 4},
        {"raw group beyond the block", {9, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4},
        {"match before the start", {2, 0x10, 0x02, 'a', 0x01, 0x00}, 4},
        {"match beyond the end", {2, 0x10, 0x02, 'a', 0x00, 0x0E}, 4},
        {"header cut", {1}, 4},
        {"items cut", {3, 0x10, 0x00, 'a'}, 4},
    };
    for (const auto& c : cases) {
        Bytes out;
        EXPECT_FALSE(decodeT2(c.packed, c.packed.size(), out, size_t(c.length))) << c.name;
    }
}

// ---- robustness ---------------------------------------------------------------------------------------

TEST(QozDecoders, TruncatedPackedBytesFailWithoutReadingPastThem) {
    Bytes data = repetitiveBytes(6000, 31);
    Bytes t1 = encodeT1(data.data(), data.size(), T1Options{2048, true, false});
    Bytes t2 = encodeT2(data.data(), data.size(), 7);
    MatchRules lzRules;
    // Stops at 4,096 bytes, the length asked for when this block is decoded below; the other three
    // blocks cover the whole data.
    Bytes lz = encodeLzTokens(greedyParse(data, 0, 0, 4096, lzRules));
    MatchRules hRules;
    hRules.maxLength = 258;
    hRules.maxDistance = 32768;
    hRules.shortMatchDistances = 8;
    Bytes hlz = encodeHuffmanLzTokens(greedyParse(data, 0, 0, data.size(), hRules), 8);
    Bytes out;
    // The step grows with the cut: each length below 50 is tried, and around 1,000 the step is 21.
    // This covers the headers densely and keeps the run short. Any shorter length must fail,
    // because the last packed byte is still needed.
    for (size_t cut = 0; cut < t1.size(); cut += 1 + cut / 50) {
        EXPECT_FALSE(decodeT1(t1, cut, out, data.size())) << cut;
    }
    for (size_t cut = 0; cut < t2.size(); cut += 1 + cut / 50) {
        EXPECT_FALSE(decodeT2(t2, cut, out, data.size())) << cut;
    }
    for (size_t cut = 0; cut < lz.size(); cut += 1 + cut / 50) {
        // A new ring for each cut, as a failed decode may already have moved the position and left
        // bytes behind.
        Ring r(4096);
        EXPECT_FALSE(decodeLz(r, lz, cut, out, 4096)) << cut;
    }
    for (size_t cut = 0; cut < hlz.size(); cut += 1 + cut / 50) {
        Ring r(32768);
        EXPECT_FALSE(decodeHuffmanLz(r, hlz, cut, out, data.size())) << cut;
    }
}

TEST(QozDecoders, CorruptedPackedBytesNeverCrash) {
    Bytes data = repetitiveBytes(8000, 41);
    Bytes t1 = encodeT1(data.data(), data.size(), T1Options{4096, true, false});
    Bytes t2 = encodeT2(data.data(), data.size(), 12);
    MatchRules hRules;
    hRules.maxLength = 258;
    hRules.maxDistance = 32768;
    hRules.shortMatchDistances = 8;
    Bytes hlz = encodeHuffmanLzTokens(greedyParse(data, 0, 0, data.size(), hRules), 8);
    Bytes lz = encodeLzTokens(greedyParse(data, 0, 0, 4096, MatchRules{}));
    uint32_t state = 77;
    Bytes out;
    for (int round = 0; round < 300; ++round) {
        // Takes the block by value, so the flips of one round do not add up in the next, but
        // shares state by reference, so the rounds get different flips. The generator starts from
        // a fixed value, which makes a failing round repeatable.
        auto corrupt = [&](Bytes b) {
            for (int k = 0; k < 3; ++k) {
                state = state * 1103515245u + 12345u;
                // Bits 8 and up of the state choose the byte, bits 4 to 6 the bit within it.
                // Flipping a bit changes the data but keeps the length passed to the decoder
                // correct.
                b[(state >> 8) % b.size()] ^= uint8_t(1u << ((state >> 4) & 7));
            }
            return b;
        };
        // The results are ignored on purpose: a flipped bit in a literal still decodes, only to a
        // different byte. What counts is that the calls return without touching memory outside
        // their arrays.
        decodeT1(corrupt(t1), t1.size(), out, data.size());
        decodeT2(corrupt(t2), t2.size(), out, data.size());
        Ring r1(4096), r3(32768);
        decodeLz(r1, corrupt(lz), lz.size(), out, 4096);
        decodeHuffmanLz(r3, corrupt(hlz), hlz.size(), out, data.size());
    }
}
