#pragma once

// The block decoders of the qoz compressed stream. Every decoder is given the exact extent
// of its packed bytes and of its output, and reports a stream that breaks either (or that
// refers before the start of its history) by returning false: packed data is outside data.

#include "Qo/Array.h"

namespace Qo {

// Bit reader over memory, most significant bit of each byte first. Past the end of its
// bytes it supplies zeros and remembers it, so a decoder can peek freely and then ask
// whether it consumed a bit that was not there. The buffer holds up to 64 bits and refills
// eight bytes at once while they are there.
class InputBitStream_Memory {
public:
    InputBitStream_Memory(const void* data, int length)
        : m_pointer(static_cast<const unsigned char*>(data)),
          m_end(static_cast<const unsigned char*>(data) + (length > 0 ? length : 0)) {}

    // n from 1 to 32.
    unsigned peek(int n) {
        if (m_count < n)
            refill();
        return static_cast<unsigned>(m_bits >> (64 - n));
    }
    void consume(int n) {
        m_bits <<= n;
        m_count -= n;
    }
    // n from 0 to 32.
    unsigned read(int n) {
        if (n == 0)
            return 0;
        unsigned value = peek(n);
        consume(n);
        return value;
    }
    // Tops the buffer up to at least 57 bits, so that a decode loop can take one symbol with
    // its extra bits (up to 48 bits) without further checks.
    void refill() {
        if (m_end - m_pointer >= 8) {
            unsigned long long word;
            __builtin_memcpy(&word, m_pointer, 8);
            word = __builtin_bswap64(word);
            // The bits below the buffered ones are zero or these very bits: the OR keeps them.
            m_bits |= word >> m_count;
            int bytes = (63 - m_count) >> 3;
            m_pointer += bytes;
            m_count += bytes * 8;
            return;
        }
        refillSlowly();
    }
    // True once a bit beyond the end of the data has been consumed, or once a code reached a
    // table entry that no symbol was assigned to.
    bool overran() const { return m_invalidCode || m_invented * 8 > m_count; }
    void markInvalidCode() { m_invalidCode = true; }

    // Drops the rest of the current byte and returns the address of the next whole byte,
    // or null when the reader has already gone past the end.
    const unsigned char* alignToByte();
    // Restarts reading at p (inside the reader's data), with no bits buffered.
    void restartAt(const unsigned char* p) {
        m_pointer = p;
        m_bits = 0;
        m_count = 0;
        m_invented = 0;
    }
    const unsigned char* end() const { return m_end; }

private:
    // Near the end: byte by byte, zeros past it.
    void refillSlowly() {
        while (m_count <= 56) {
            unsigned long long byte = 0;
            if (m_pointer < m_end)
                byte = *m_pointer++;
            else
                ++m_invented;
            m_bits |= byte << (56 - m_count);
            m_count += 8;
        }
    }

    const unsigned char* m_pointer;
    const unsigned char* m_end;
    unsigned long long m_bits = 0; // next bits, left-aligned; zeros below them
    int m_count = 0;               // valid bits in m_bits
    int m_invented = 0;            // zero bytes supplied past the end
    bool m_invalidCode = false;
};

// Entries of the single-level tables: (symbol << 4) | code length.
struct HuffmanDecoderEntryT1 {
    enum { maxSymbols = 4096, maxLength = 15, embeddedEntries = 256 };
    static unsigned short make(int symbol, int length) {
        return static_cast<unsigned short>((symbol << 4) | length);
    }
    static int symbol(unsigned short entry) { return entry >> 4; }
    static int length(unsigned short entry) { return entry & 15; }
};

// A single-level decoding table of 2^bits entries. Codes are assigned from the longest
// length to the shortest, so the longest codes are numerically smallest.
template <class Entry, class Symbol, class Traits> class HuffmanDecoder {
public:
    HuffmanDecoder() = default;
    HuffmanDecoder(const HuffmanDecoder&) = delete;
    HuffmanDecoder& operator=(const HuffmanDecoder&) = delete;
    ~HuffmanDecoder() { release(); }

    // Builds the table from one code length per symbol (0: unused). bits 0 takes the longest
    // length. Incomplete codes are accepted (one used symbol, or none): their unassigned
    // entries make decode mark the bit reader invalid. False for lengths whose codes do not
    // fit the table (over-subscribed), for too many symbols, or for a length above bits.
    bool buildFromLengths(const int* lengths, int count, int bits);
    bool buildFromLengths(StaticArrayBase<int> lengths, int bits) {
        return buildFromLengths(lengths.getItems(), lengths.getCount(), bits);
    }

    Symbol decode(InputBitStream_Memory& in) const {
        Entry entry = m_table[in.peek(m_bits)];
        if (Traits::length(entry) == 0)
            in.markInvalidCode();
        in.consume(Traits::length(entry));
        return static_cast<Symbol>(Traits::symbol(entry));
    }
    int getBits() const { return m_bits; }
    int getEntryCount() const { return m_entryCount; }
    // Frees a heap table (the decoder must be rebuilt before use).
    void release() {
        if (m_table != m_embedded)
            delete[] m_table;
        m_table = m_embedded;
        m_entryCount = 0;
        m_bits = 0;
    }

private:
    Entry m_embedded[Traits::embeddedEntries];
    Entry* m_table = m_embedded;
    int m_entryCount = 0;
    int m_bits = 0;
};

template <class Entry, class Symbol, class Traits>
bool HuffmanDecoder<Entry, Symbol, Traits>::buildFromLengths(const int* lengths, int count, int bits) {
    if (count < 0 || count > Traits::maxSymbols || bits < 0 || bits > Traits::maxLength)
        return false;
    int perLength[Traits::maxLength + 1] = {};
    int longest = 0;
    for (int i = 0; i < count; ++i) {
        int length = lengths[i];
        if (length < 0 || length > Traits::maxLength)
            return false;
        ++perLength[length];
        if (length > longest)
            longest = length;
    }
    if (bits == 0)
        bits = longest;
    if (longest > bits)
        return false;
    // An alphabet with no used symbol still gets a one-bit table (both entries unassigned), so
    // that decoding peeks at least one bit.
    if (bits == 0)
        bits = 1;

    // Longest codes first: next[bits] = 0, next[L - 1] = (count[L] + next[L]) / 2. The codes of
    // one length must stay below 2^L, else they would reach past the table.
    int next[Traits::maxLength + 1] = {};
    for (int length = bits; length >= 1; --length) {
        if (next[length] + perLength[length] > (1 << length))
            return false;
        if (length >= 2)
            next[length - 1] = (perLength[length] + next[length]) / 2;
    }

    int entries = 1 << bits;
    if (entries != m_entryCount) {
        release();
        if (entries > static_cast<int>(Traits::embeddedEntries))
            m_table = new Entry[entries];
        m_entryCount = entries;
    }
    m_bits = bits;
    // Entries with length 0 are unassigned.
    for (int i = 0; i < entries; ++i)
        m_table[i] = Traits::make(0, 0);

    for (int symbol = 0; symbol < count; ++symbol) {
        int length = lengths[symbol];
        if (length == 0)
            continue;
        int code = next[length]++;
        int first = code << (bits - length);
        int last = (code + 1) << (bits - length);
        Entry entry = Traits::make(symbol, length);
        for (int i = first; i < last; ++i)
            m_table[i] = entry;
    }
    return true;
}

using HuffmanDecoderT1 = HuffmanDecoder<unsigned short, unsigned short, HuffmanDecoderEntryT1>;

// Reads a table description (symbol count, code-length code, code lengths) from the bit
// stream and builds the decoder. False on a malformed description.
bool read_m1(InputBitStream_Memory& in, HuffmanDecoderT1& decoder);

// Canonical (shortest codes first) decoder of up to 512 symbols with codes of up to 15 bits:
// a 10-bit first-level table, and a binary tree for the longer codes.
class HuffmanDecoderr16 {
public:
    enum { maxSymbols = 512, maxLength = 15, tableBits = 10 };

    int count = 0;
    unsigned char lengths[maxSymbols];
    short table[1 << tableBits]; // (symbol << 4) | length, or -1 - tree node
    short tree[2 * maxSymbols];  // two children per node, same encoding

    // Incomplete codes (one used symbol, or none) are accepted: a code that reaches an
    // unassigned entry (0) marks the bit reader invalid. False for over-subscribed lengths.
    bool build();

    int decode(InputBitStream_Memory& in) const {
        int entry = table[in.peek(tableBits)];
        if (entry >= 0) {
            if (entry == 0)
                in.markInvalidCode();
            in.consume(entry & 15);
            return entry >> 4;
        }
        in.consume(tableBits);
        for (;;) {
            entry = tree[2 * (-1 - entry) + static_cast<int>(in.read(1))];
            if (entry == 0)
                in.markInvalidCode();
            if (entry >= 0)
                return entry >> 4;
        }
    }
};

// The history that the ring-buffer kinds (LZ and Huffman LZ) copy from. history counts the
// bytes of the current entry held in the ring, so a match never reaches an older entry.
// A block decodes straight into its output and enters the ring when it is complete.
struct QozRing {
    unsigned char* bytes = nullptr;
    unsigned size = 0; // a power of two
    unsigned position = 0;
    unsigned history = 0;

    void append(const unsigned char* data, int n);
};

// Kind 1: n bytes from m packed bytes, continuing the ring.
bool qozDecodeLz(QozRing& ring, const unsigned char* packed, int packedLength, unsigned char* output,
                 int length);
// Kind 2: the two tables and the symbols that follow them, continuing the ring.
bool qozDecodeHuffmanLz(QozRing& ring, InputBitStream_Memory& in, unsigned char* output, int length,
                        HuffmanDecoderT1& literals, HuffmanDecoderT1& distances);

// Kinds 3/4 and 13/14: one independent block of length output bytes.
bool qozDecompressT1(const unsigned char* packed, int packedLength, unsigned char* output, int length);
bool qozDecompressT2(const unsigned char* packed, int packedLength, unsigned char* output, int length);

} // namespace Qo
