#pragma once

// Writer of qoz compressed streams: one writer per entry, a method per block
// kind (with or without guard fields), greedy LZ / Huffman-LZ / T1 / T2 encoders, and the
// token- and bit-level pieces for hand-made edge cases.

#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

using Bytes = std::vector<uint8_t>;

// Deterministic test data.
Bytes randomBytes(size_t n, uint32_t seed);
// Text-like data with many repeats at short and long distances.
Bytes repetitiveBytes(size_t n, uint32_t seed);

// Most significant bit first, as the decoders read.
class BitWriter {
public:
    void write(uint32_t value, int n); // n from 0 to 32
    // Pads the current byte with zero bits.
    void alignToByte();
    void writeBytes(const uint8_t* data, size_t n); // after alignToByte
    // The bytes so far, with the last partial byte padded with zeros.
    Bytes finish() const;
    size_t bitCount() const { return m_bytes.size() * 8 + size_t(m_count); }

private:
    Bytes m_bytes;
    uint32_t m_pending = 0; // m_count bits, right-aligned
    int m_count = 0;
};

// ---- Huffman code helpers -------------------------------------------------------------------

// Code lengths (at most maxLength) for the frequencies; the result is always a complete code
// with at least two symbols (unused symbols are added with the smallest codes when needed).
// With minimal set nothing is added, as many encoders do: one used symbol gets length 1 (an
// incomplete code) and an alphabet with none used is all zeros.
std::vector<int> huffmanLengths(const std::vector<uint32_t>& frequencies, int maxLength,
                                bool minimal = false);
// Codes in Deflate's canonical order (shortest first, by symbol within one length).
std::vector<uint32_t> canonicalCodes(const std::vector<int>& lengths);
// Codes in the longest-first order of the Huffman-LZ tables.
std::vector<uint32_t> longestFirstCodes(const std::vector<int>& lengths);

// Inverse maps from Deflate lengths and distances to their codes.
struct LookCode {
    uint8_t smallDistance[256]; // code of distance - 1 for distance - 1 < 256
    uint8_t largeDistance[256]; // code of (distance - 1) >> 7 for larger distances
    uint8_t lengthCodes[256];   // Deflate length code - 257 of length - 3
    LookCode();
    int distanceCode(int distance) const;
    int lengthCode(int length) const { return lengthCodes[length - 3]; }
};
const LookCode& lookCode();

// ---- Tokens -----------------------------------------------------------------------------------

struct Token {
    int literal = -1; // >= 0: a literal byte
    int length = 0;
    int distance = 0;
    static Token lit(uint8_t byte) { return Token{byte, 0, 0}; }
    static Token match(int length, int distance) { return Token{-1, length, distance}; }
};

struct MatchRules {
    int minLength = 3;
    int maxLength = 18;
    int maxDistance = 4096;
    int distanceMultiple = 1;    // distances must be multiples of this
    int shortMatchDistances = 0; // Huffman LZ: two-byte matches at distances 1..this
};

// Greedy parse of data[begin, end); matches may reach back to data[historyStart].
std::vector<Token> greedyParse(const Bytes& data, size_t historyStart, size_t begin, size_t end,
                               const MatchRules& rules);

// What the encoders used, so that tests can show a feature was exercised.
struct QozStats {
    int lzMatches = 0;
    int huffmanLzMatches = 0;
    int huffmanLzShortMatches = 0;
    int maxHuffmanLzDistanceCode = -1;
    int codeLengthRepeats[3] = {0, 0, 0}; // symbols 16, 17, 18 (all table kinds)
    int t1StoredChunks = 0;
    int t1CodedChunks = 0;
    int t1ShortHeaders = 0;
    int t1LongHeaders = 0;
    int t1DistanceSymbols[308] = {};
    int maxT1DistanceGroup = -1;
    int t2RawGroups = 0;
    int t2ItemGroups = 0;
    int t2Matches = 0;
};

// Kind 1 packed bytes from tokens (lengths 3 to 18, distances 1 to 4,096).
Bytes encodeLzTokens(const std::vector<Token>& tokens, QozStats* stats = nullptr);
// Kind 2 packed bytes from tokens (two-byte matches at distances 1..shortMatchDistances).
// minimalCodes: every table (code-length codes too) as huffmanLengths' minimal form.
Bytes encodeHuffmanLzTokens(const std::vector<Token>& tokens, int shortMatchDistances,
                            QozStats* stats = nullptr, bool minimalCodes = false);

struct T1Chunk {
    bool stored = false;
    bool longHeader = false;   // the 24-bit length even when a multiple of 1,024
    std::vector<Token> tokens; // coded chunks
    bool minimalCodes = false; // every table as huffmanLengths' minimal form
    Bytes bytes;               // stored chunks
};
// T1 packed bytes from explicit chunks (each coded chunk starts with recent distances 1).
Bytes encodeT1Chunks(const std::vector<T1Chunk>& chunks, QozStats* stats = nullptr);

struct T1Options {
    int chunkLength = 65536;
    bool alternateStored = false; // every second chunk stored
    bool longHeaders = false;
};
Bytes encodeT1(const uint8_t* data, size_t n, const T1Options& options = {}, QozStats* stats = nullptr);
// Variant 0 writes only raw groups; 1 to 15 items groups, with long literal runs raw.
Bytes encodeT2(const uint8_t* data, size_t n, int variant, QozStats* stats = nullptr);

// ---- Stream writer --------------------------------------------------------------------------

// Writes the blocks of one entry. `expected` collects what a reader must deliver; span
// blocks take it from `base` (the entry's base stream bytes).
class QozWriter {
public:
    explicit QozWriter(unsigned flags, const Bytes* base = nullptr);

    unsigned flags() const { return m_flags; }
    int mode() const { return int(m_flags & 7); }
    bool guarded() const { return (m_flags & 0x80) != 0; }

    void stored(const uint8_t* data, size_t n);
    void lz(const uint8_t* data, size_t n);
    void huffmanLz(const uint8_t* data, size_t n, int shortMatchDistances = 16);
    // Kind 3 (or 13) when n is the full length and full is true, else kind 4 (or 14).
    void t1(const uint8_t* data, size_t n, const T1Options& options = {}, bool full = true);
    void t2(const uint8_t* data, size_t n, int variant, bool full = true);
    // Kind 64, or 65 when longSpan is set.
    void span(uint32_t a, uint32_t b, bool longSpan = false);

    // The whole data in blocks of the mode's usual kind and size (ring kinds alternate with
    // stored blocks when withStored is set; T2 takes the variant).
    void encode(const Bytes& data, bool withStored = false, int variant = 9);
    // The data as a patch of the base: every read-buffer-sized unit equal to the base's bytes
    // at the same offset becomes a span (neighbours merged), the others blocks as in encode.
    void encodeAgainstBase(const Bytes& data, int variant = 9);

    // A block with the given length fields and packed bytes (guards computed from them);
    // `output` is what it decodes to and is added to expected.
    void rawBlock(int kind, uint32_t n, const Bytes& packed, const Bytes& output);
    // Bytes as they are (for hand-made headers).
    void raw(const Bytes& bytes) { stream.insert(stream.end(), bytes.begin(), bytes.end()); }

    Bytes stream;
    Bytes expected;
    QozStats stats;
    std::vector<int> kinds;          // every block's kind, in order
    std::vector<size_t> blockStarts; // every block's offset in stream

private:
    void header(int kind, uint32_t n, const Bytes& packed);
    void block(const uint8_t* data, size_t n, size_t index, bool withStored, int variant);
    std::vector<Token> parseWithHistory(const uint8_t* data, size_t n, const MatchRules& rules) const;

    unsigned m_flags;
    const Bytes* m_base;
    size_t m_basePosition = 0;
    Bytes m_ring; // the last bytes that entered the ring in this entry (at most the largest ring)
};

// Guard helpers (also used by tests that break one field).
uint16_t spanCheck16(int index, uint16_t count);
uint32_t spanCheck32(int index, uint32_t count);
void lengthCheckBytes(uint32_t n, uint32_t m, uint8_t out[6]);

} // namespace qotest
