/*
 * Turns packed blocks back into bytes for four LZ-style formats, each given the exact output
 * length by the caller. qozDecodeLz and qozDecodeHuffmanLz take a QozRing, which carries history
 * between blocks, so blocks have to be decoded in their stream order; qozDecompressT1 and
 * qozDecompressT2 match only against their own output. The Huffman formats first read code lengths
 * from the bit stream, build decoders from them and then decode symbols. All four return false on
 * malformed or short input, possibly with part of the output already written.
 */
#include "Qo/QozDecoder.h"

#include "Qo/QozFormat.h"

#include <cstring>

namespace Qo {

// Drops the bits left in a partly used byte, then steps the read pointer back over whole bytes
// that were buffered but not consumed. m_invented counts buffered bytes that did not come from the
// input, so they are left out of the step back. With 21 bits buffered and none invented, 5 are
// dropped and the result is m_pointer - 2. If more bytes are invented than remain buffered,
// reading has already passed the end and the result is null.
const unsigned char* InputBitStream_Memory::alignToByte() {
    consume(m_count & 7);
    int buffered = m_count / 8;
    if (m_invented > buffered)
        return nullptr;
    return m_pointer - (buffered - m_invented);
}

// ---- Huffman tables --------------------------------------------------------------------------

namespace {

enum { codeLengthSymbols = 19, maxTableSymbols = HuffmanDecoderEntryT1::maxSymbols };

// 19 three-bit lengths for the code-length symbols 0 to 18, in that order.
bool readCodeLengthCode(InputBitStream_Memory& in, HuffmanDecoderT1& decoder) {
    int lengths[codeLengthSymbols];
    for (int i = 0; i < codeLengthSymbols; ++i)
        lengths[i] = static_cast<int>(in.read(3));
    return !in.overran() && decoder.buildFromLengths(StaticArrayBase<int>(lengths, codeLengthSymbols), 0);
}

} // namespace

// Reads a symbol count, a small code for code lengths, and then the run-length coded lengths
// themselves, from which the decoder is built. Every pass of the loop stores at least one length
// or returns, so it ends even when the input runs out; overran() is then tested once at the end.
bool read_m1(InputBitStream_Memory& in, HuffmanDecoderT1& decoder) {
    int count = static_cast<int>(in.read(16));
    // The count comes from 16 bits of input and bounds the writes to lengths, so it has to be
    // checked before the loop.
    if (count > maxTableSymbols)
        return false;
    HuffmanDecoderT1 codeLengths;
    if (!readCodeLengthCode(in, codeLengths))
        return false;
    int lengths[maxTableSymbols];
    int previous = 0;
    int i = 0;
    while (i < count) {
        int symbol = codeLengths.decode(in);
        if (symbol < 16) {
            lengths[i++] = symbol;
            // Only explicitly coded lengths are remembered, zero included; runs of zeros leave
            // previous alone. Thus 5, a zero run, then symbol 16 repeats 5, while 5, an explicit
            // 0, then symbol 16 repeats 0. readT1Tables differs on the second case.
            previous = symbol;
            continue;
        }
        int value = 0;
        int repeat;
        // Symbol 16 repeats the previous length 3 to 6 times, 17 gives 3 to 10 zeros and 18 gives
        // 11 to 138 zeros.
        if (symbol == 16) {
            repeat = 3 + static_cast<int>(in.read(2));
            value = previous;
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(in.read(3));
        } else {
            repeat = 11 + static_cast<int>(in.read(7));
        }
        if (repeat > count - i)
            return false;
        for (int k = 0; k < repeat; ++k)
            lengths[i++] = value;
    }
    return !in.overran() && decoder.buildFromLengths(StaticArrayBase<int>(lengths, count), 0);
}

// Assigns canonical codes from lengths and fills a two-level lookup: codes up to tableBits long
// resolve in table, longer ones continue bit by bit through tree. An entry of 0 is unassigned, a
// positive one holds symbol << 4 | length, and a negative one -1 - n points to tree node n, whose
// two children are at tree[2n] and tree[2n + 1].
bool HuffmanDecoderr16::build() {
    if (count < 0 || count > maxSymbols)
        return false;
    int perLength[maxLength + 1] = {};
    for (int i = 0; i < count; ++i) {
        if (lengths[i] > maxLength)
            return false;
        ++perLength[lengths[i]];
    }
    // Canonical order: shortest first, by symbol within one length. The codes of one length
    // must stay below 2^L; an incomplete code leaves the rest of the table unassigned.
    int next[maxLength + 1] = {};
    int code = 0;
    // Length 0 marks an unused symbol; counting those would shift the first code of every length.
    perLength[0] = 0;
    for (int length = 1; length <= maxLength; ++length) {
        // For lengths 2, 1, 2 the first codes are 0 for length 1 and (0 + 1) << 1 = 2 for length
        // 2, so symbol 1 gets 0, symbol 0 gets 10 and symbol 2 gets 11 in binary.
        code = (code + perLength[length - 1]) << 1;
        next[length] = code;
        if (code + perLength[length] > (1 << length))
            return false;
    }

    // A decoder is rebuilt for each T1 chunk, so entries of the former code must go; zero also has
    // to mean unassigned for the tests below.
    memset(table, 0, sizeof table);
    memset(tree, 0, sizeof tree);
    int nodes = 0;
    for (int symbol = 0; symbol < count; ++symbol) {
        int length = lengths[symbol];
        if (length == 0)
            continue;
        int value = next[length]++;
        short entry = static_cast<short>((symbol << 4) | length);
        if (length <= tableBits) {
            // A short code owns every table index that begins with its bits, so a code two bits
            // shorter than tableBits fills four consecutive entries.
            int first = value << (tableBits - length);
            int last = (value + 1) << (tableBits - length);
            for (int i = first; i < last; ++i)
                table[i] = entry;
            continue;
        }
        // The top tableBits bits pick the table entry, and the remaining bits, highest first, walk
        // the tree, adding nodes where the path is still empty.
        short* slot = &table[value >> (length - tableBits)];
        for (int bit = length - tableBits - 1; bit >= 0; --bit) {
            if (*slot == 0) {
                // Bounds the node number, and with it the index into tree, to maxSymbols nodes of
                // two children each.
                if (nodes == maxSymbols)
                    return false;
                *slot = static_cast<short>(-1 - nodes++);
            } else if (*slot > 0) {
                return false;
            }
            slot = &tree[2 * (-1 - *slot) + ((value >> bit) & 1)];
        }
        if (*slot != 0)
            return false;
        *slot = entry;
    }
    return true;
}

// ---- Ring-buffer kinds -------------------------------------------------------------------------

void QozRing::append(const unsigned char* data, int n) {
    // position is a running count, reduced to an index by the mask, which needs size to be a power
    // of two. history counts the valid bytes and stops growing at size.
    if (n <= 0)
        return;
    if (unsigned(n) > size) {
        // Only the last size bytes stay; the position still counts every byte.
        position += unsigned(n) - size;
        data += unsigned(n) - size;
        n = int(size);
    }
    // The copy is split where it meets the end of the ring: with size 4096, position 4090 and n =
    // 10, six bytes go to the end and four to the start.
    unsigned at = position & (size - 1);
    unsigned first = size - at < unsigned(n) ? size - at : unsigned(n);
    memcpy(bytes + at, data, first);
    memcpy(bytes, data + first, unsigned(n) - first);
    position += unsigned(n);
    history = history + unsigned(n) < size ? history + unsigned(n) : size;
}

namespace {

// Copies length bytes from distance bytes back to `to`, overlapping copies repeating bytes.
// Steps of 16 or 8 bytes write up to 15 bytes past the match while `end` leaves room; those
// are written again by what follows.
inline void copyBack(unsigned char* to, const unsigned char* end, unsigned distance, int length) {
    const unsigned char* from = to - distance;
    unsigned char* stop = to + length;
    // A 16-byte step needs a distance of at least 16 so that source and destination of one memcpy
    // do not overlap, and the room after stop takes the overshoot. Near the end of the output the
    // code falls back to smaller steps that stay within it.
    if (distance >= 16 && end - stop >= 16) {
        do {
            memcpy(to, from, 16);
            to += 16;
            from += 16;
        } while (to < stop);
    } else if (distance >= 8 && end - stop >= 8) {
        do {
            memcpy(to, from, 8);
            to += 8;
            from += 8;
        } while (to < stop);
    } else if (distance == 1) {
        memset(to, *from, size_t(length));
    } else {
        // Must go forward one byte at a time, since the source may include bytes just written:
        // distance 3 after "abc" with length 7 yields "abcabca".
        while (to < stop)
            *to++ = *from++;
    }
}

// A match of a ring kind: from the block's own output where it reaches no further back,
// else first from the ring, which holds the entry's earlier blocks.
inline bool copyFromRing(const QozRing& ring, unsigned distance, int length, unsigned char* output,
                         int& produced, int limit) {
    // A match may not reach beyond the ring size, nor beyond the bytes that exist so far, which
    // are the ring's history plus what this block has produced.
    if (distance == 0 || distance > ring.size || distance > ring.history + unsigned(produced))
        return false;
    if (length > limit - produced)
        length = limit - produced; // decoding stops as soon as the block is complete
    unsigned char* to = output + produced;
    produced += length;
    if (distance > unsigned(to - output)) {
        unsigned back = distance - unsigned(to - output); // bytes before the block's start
        // The ring is not appended to until the block is complete, so position still marks the
        // start of this block and back counts from there.
        unsigned start = (ring.position - back) & (ring.size - 1);
        int n = unsigned(length) < back ? length : int(back);
        int first = ring.size - start < unsigned(n) ? int(ring.size - start) : n;
        memcpy(to, ring.bytes + start, size_t(first));
        memcpy(to + first, ring.bytes, size_t(n - first));
        to += n;
        length -= n;
        if (length == 0)
            return true;
    }
    // Once the ring part is copied, the source continues at the start of output. With 3 bytes
    // produced, distance 10 and length 12, seven bytes come from the ring and the other five from
    // output[0] on.
    copyBack(to, output + limit, distance, length);
    return true;
}

} // namespace

// Each flag byte covers up to eight items, lowest bit first: 0 is a literal byte, 1 a two-byte
// match. Decoding ends once length bytes exist, and input left over is not examined. The ring is
// updated only on success, so a failed block leaves it as it was.
bool qozDecodeLz(QozRing& ring, const unsigned char* packed, int packedLength, unsigned char* output,
                 int length) {
    const unsigned char* p = packed;
    const unsigned char* end = packed + packedLength;
    int produced = 0;
    while (produced < length) {
        if (p == end)
            return false;
        unsigned flags = *p++;
        for (int item = 0; item < 8 && produced < length; ++item, flags >>= 1) {
            if ((flags & 1) == 0) {
                if (p == end)
                    return false;
                output[produced++] = *p++;
                continue;
            }
            if (end - p < 2)
                return false;
            unsigned b0 = p[0];
            unsigned b1 = p[1];
            p += 2;
            // The low four bits of b0 give lengths 3 to 18; its high four bits and b1 form a
            // 12-bit distance from 1 to 4096. For example, 0x25 0x01 means length 8 and distance
            // (2 | 16) + 1 = 19.
            int matchLength = static_cast<int>(b0 & 0x0F) + 3;
            unsigned distance = ((b0 >> 4) | (b1 << 4)) + 1;
            if (!copyFromRing(ring, distance, matchLength, output, produced, length))
                return false;
        }
    }
    ring.append(output, length);
    return true;
}

// The reader is passed in and handed back advanced, so the caller can go on reading after this
// block. Both tables are read anew at the start of each call.
bool qozDecodeHuffmanLz(QozRing& ring, InputBitStream_Memory& reader, unsigned char* output, int length,
                        HuffmanDecoderT1& literals, HuffmanDecoderT1& distances) {
    if (!read_m1(reader, literals) || !read_m1(reader, distances))
        return false;
    // A local reader whose address never escapes stays in registers while output bytes,
    // which may alias anything, are written.
    InputBitStream_Memory in = reader;
    int produced = 0;
    while (produced < length) {
        // One symbol with its extra bits fits the refilled buffer.
        in.refill();
        int symbol = literals.decode(in);
        if (symbol < 256) {
            output[produced++] = static_cast<unsigned char>(symbol);
            continue;
        }
        unsigned distance;
        int matchLength = 2;
        // Symbols from 256 up to shortMatchSymbol take a length and a distance in Deflate style.
        // Those from shortMatchSymbol on are two-byte matches that carry the distance themselves,
        // starting at 1, and read no distance code.
        if (symbol < Qoz::shortMatchSymbol) {
            int i = symbol - 256;
            matchLength = Qoz::deflateLengthBase[i] + static_cast<int>(in.read(Qoz::deflateLengthExtra[i]));
            int code = distances.decode(in);
            // The code indexes the Deflate distance tables, so it is checked before the lookup.
            if (code >= 30)
                return false;
            distance = Qoz::deflateDistanceBase[code] + in.read(Qoz::deflateDistanceExtra[code]);
        } else {
            distance = static_cast<unsigned>(symbol - (Qoz::shortMatchSymbol - 1));
        }
        if (in.overran() || !copyFromRing(ring, distance, matchLength, output, produced, length))
            return false;
    }
    reader = in;
    // A literal taken from bits past the end fails the block here.
    if (in.overran())
        return false;
    ring.append(output, length);
    return true;
}

// ---- T1 ------------------------------------------------------------------------------------------

namespace {

// Start and extra-bit count of each distance group, worked out at compile time so that the T1
// match loop only does lookups.
struct T1DistanceGroups {
    int start[Qoz::t1DistanceGroups];
    unsigned char extra[Qoz::t1DistanceGroups];
    constexpr T1DistanceGroups() : start(), extra() {
        for (int g = 0; g < Qoz::t1DistanceGroups; ++g) {
            start[g] = Qoz::t1DistanceGroupStart(g);
            extra[g] = static_cast<unsigned char>(Qoz::t1DistanceExtraBits(g));
        }
    }
};
constexpr T1DistanceGroups t1Groups;

// Reads the tables of one coded chunk.
bool readT1Tables(InputBitStream_Memory& in, HuffmanDecoderr16& codeLengths, HuffmanDecoderr16& literals,
                  HuffmanDecoderr16& distances) {
    // All three tables of a T1 chunk are canonical (Deflate order), the code-length code too.
    codeLengths.count = codeLengthSymbols;
    for (int i = 0; i < codeLengthSymbols; ++i)
        codeLengths.lengths[i] = static_cast<unsigned char>(in.read(3));
    if (in.overran() || !codeLengths.build())
        return false;
    // Literal and distance lengths are coded as one sequence, so a run may cross from the first
    // table into the second; they are split only after all have been read.
    enum { total = Qoz::t1LiteralSymbols + Qoz::t1DistanceSymbols };
    unsigned char lengths[total];
    int lastNonZero = 0;
    int i = 0;
    while (i < total) {
        int symbol = codeLengths.decode(in);
        if (symbol < 16) {
            lengths[i++] = static_cast<unsigned char>(symbol);
            // Symbol 16 repeats the last length that was not zero, even after an explicit 0: 5, 0,
            // then symbol 16 gives more fives. Before any such length it repeats 0.
            if (symbol != 0)
                lastNonZero = symbol;
            continue;
        }
        int value = 0;
        int repeat;
        if (symbol == 16) {
            repeat = 3 + static_cast<int>(in.read(2));
            value = lastNonZero;
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(in.read(3));
        } else {
            repeat = 11 + static_cast<int>(in.read(7));
        }
        if (repeat > total - i)
            return false;
        memset(lengths + i, value, static_cast<size_t>(repeat));
        i += repeat;
    }
    if (in.overran())
        return false;
    literals.count = Qoz::t1LiteralSymbols;
    memcpy(literals.lengths, lengths, Qoz::t1LiteralSymbols);
    distances.count = Qoz::t1DistanceSymbols;
    memcpy(distances.lengths, lengths + Qoz::t1LiteralSymbols, Qoz::t1DistanceSymbols);
    return literals.build() && distances.build();
}

} // namespace

// Output is built from chunks, each stored raw or coded with its own three tables. Matches may
// reach back into earlier chunks, but must end within their own.
bool qozDecompressT1(const unsigned char* packed, int packedLength, unsigned char* output, int length) {
    InputBitStream_Memory in(packed, packedLength);
    HuffmanDecoderr16 codeLengths;
    HuffmanDecoderr16 literals;
    HuffmanDecoderr16 distances;
    int produced = 0;
    while (produced < length) {
        int chunk;
        // A 0 bit leads to a size in units of 1024 bytes, so a field of 3 means 4096; a 1 bit
        // leads to an exact 24-bit size. That size may be 0, but the header still uses up bits, so
        // the loop cannot run forever without overran() ending it.
        if (in.read(1) == 0)
            chunk = (static_cast<int>(in.read(9)) + 1) * 1024;
        else
            chunk = static_cast<int>(in.read(24));
        bool coded = in.read(1) != 0;
        if (in.overran() || chunk > length - produced)
            return false;
        if (!coded) {
            // Raw bytes start at the next byte boundary. The bit reader has buffered ahead, so it
            // is restarted right after them.
            const unsigned char* p = in.alignToByte();
            if (p == nullptr || in.end() - p < chunk)
                return false;
            memcpy(output + produced, p, static_cast<size_t>(chunk));
            produced += chunk;
            in.restartAt(p + chunk);
            continue;
        }
        if (!readT1Tables(in, codeLengths, literals, distances))
            return false;
        // The last four distances, newest first, reset for every chunk. Codes 0 to 3 pick one and
        // move it to the front: with 10, 20, 30, 40, code 2 yields 30 and leaves 30, 10, 20, 40. A
        // new distance pushes out the oldest.
        int recent[4] = {1, 1, 1, 1};
        // A local reader whose address never escapes stays in registers while output bytes,
        // which may alias anything, are written.
        InputBitStream_Memory bits = in;
        int chunkEnd = produced + chunk;
        while (produced < chunkEnd) {
            // One symbol with its extra bits fits the refilled buffer.
            bits.refill();
            int symbol = literals.decode(bits);
            if (symbol < 256) {
                output[produced++] = static_cast<unsigned char>(symbol);
            } else {
                int matchLength = symbol - 256 + 2;
                int code = distances.decode(bits);
                int distance;
                if (code < 4) {
                    distance = recent[code];
                    for (int k = code; k > 0; --k)
                        recent[k] = recent[k - 1];
                } else {
                    // The code carries the group and the low three bits of the distance, and the
                    // extra bits supply the part in multiples of 8. Code 21 gives 17, so group 2
                    // and low 1; an extra value of 3 then makes start[2] + 25.
                    int group = (code - 4) >> 3;
                    int low = (code - 4) & 7;
                    int extra = static_cast<int>(bits.read(t1Groups.extra[group]));
                    distance = t1Groups.start[group] + 8 * extra + low;
                    recent[3] = recent[2];
                    recent[2] = recent[1];
                    recent[1] = recent[0];
                }
                recent[0] = distance;
                if (distance > produced || matchLength > chunkEnd - produced || bits.overran())
                    return false;
                // The limit passed is the end of the whole output, not of the chunk, so wide steps
                // may spill into the next chunk's space, which is written later.
                copyBack(output + produced, output + length, unsigned(distance), matchLength);
                produced += matchLength;
            }
        }
        in = bits;
        // A literal taken from bits past the end fails the block here.
        if (in.overran())
            return false;
    }
    return true;
}

// ---- T2 ------------------------------------------------------------------------------------------

bool qozDecompressT2(const unsigned char* packed, int packedLength, unsigned char* output, int length) {
    // A sequence of sections, each led by a little-endian 16-bit header with a 12-bit count and a
    // 4-bit variant. Variant 0 stores count + 1 raw bytes; in the others count is the number of
    // literals and matches, not of bytes.
    const unsigned char* p = packed;
    const unsigned char* end = packed + packedLength;
    int produced = 0;
    while (produced < length) {
        if (end - p < 2)
            return false;
        unsigned header = p[0] | (p[1] << 8);
        p += 2;
        int count = static_cast<int>(header & 0x0FFF);
        int variant = static_cast<int>(header >> 12);
        if (variant == 0) {
            int n = count + 1;
            if (n > length - produced || end - p < n)
                return false;
            memcpy(output + produced, p, static_cast<size_t>(n));
            p += n;
            produced += n;
            continue;
        }
        if (count == 0)
            return false;
        // Variants 1 to 15 combine 9 to 13 distance bits with a scale of 1, 2 or 4. Variant 6
        // gives 10 bits and shift 2, so the word 0x1405 means length 5 + 3 = 8 and distance (5 +
        // 1) << 2 = 24.
        int distanceBits = 9 + (variant - 1) / 3;
        int scaleShift = (variant - 1) % 3;
        unsigned distanceMask = (1u << distanceBits) - 1;
        unsigned flags = 0;
        for (int item = 0; item < count; ++item, flags >>= 1) {
            // A fresh flag byte is due every eight items, counted from the start of the section;
            // unused bits of its last one are dropped.
            if ((item & 7) == 0) {
                if (p == end)
                    return false;
                flags = *p++;
            }
            if ((flags & 1) == 0) {
                if (p == end || produced == length)
                    return false;
                output[produced++] = *p++;
                continue;
            }
            if (end - p < 2)
                return false;
            unsigned word = p[0] | (p[1] << 8);
            p += 2;
            int matchLength = static_cast<int>(word >> distanceBits) + 3;
            int distance = static_cast<int>((word & distanceMask) + 1) << scaleShift;
            // A match that would run past the output fails here, whereas copyFromRing shortens it.
            if (distance > produced || matchLength > length - produced)
                return false;
            copyBack(output + produced, output + length, unsigned(distance), matchLength);
            produced += matchLength;
        }
    }
    return true;
}

} // namespace Qo
