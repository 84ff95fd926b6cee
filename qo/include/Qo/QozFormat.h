#pragma once

// Layout constants of the qoz compressed stream, shared by the decoder and by every writer
// of the format, so that both sides agree on one set of guard values.

namespace Qo {
namespace Qoz {

enum BlockKind {
    Kind_Stored = 0,
    Kind_Lz = 1,
    Kind_HuffmanLz = 2,
    Kind_T1Full = 3,
    Kind_T1 = 4,
    Kind_T2Full = 13,
    Kind_T2 = 14,
    Kind_ShortSpan = 64,
    Kind_LongSpan = 65,
};

enum Flags : unsigned {
    Flag_ModeMask = 7u,
    Flag_NeedsBase = 0x40u,
    Flag_Guarded = 0x80u,
};

struct ModeSizes {
    int readBuffer;
    int workBuffer;
    int ring; // 0: the mode decodes without history across blocks
};

inline constexpr int modeCount = 5; // 1 to 4 are real modes; 0 is a placeholder
inline constexpr ModeSizes modeSizes[modeCount] = {
    {0, 0, 0}, {4096, 4100, 4096}, {524288, 525312, 0}, {32768, 36864, 32768}, {65536, 66560, 0},
};

// The bit readers fetch up to this many bytes beyond the packed bytes.
inline constexpr int readAhead = 4;

inline constexpr int t1FullLength = 524288;
inline constexpr int t2FullLength = 65536;

// Guard values: each check field holds its constant minus the length field it protects.
inline constexpr unsigned short spanCheck16[2] = {0x5A3Cu, 0xC3A5u};
inline constexpr unsigned spanCheck32[2] = {0x9E3779B9u, 0x7F4A7C15u};
inline constexpr unsigned char lengthCheck[6] = {0x3Du, 0xA7u, 0x5Eu, 0xC1u, 0x96u, 0x2Bu};

// Number of symbols in the T1 alphabets.
inline constexpr int t1LiteralSymbols = 512;
inline constexpr int t1DistanceSymbols = 308;
inline constexpr int t1DistanceGroups = 38;

// extra(g) of the T1 distance groups.
constexpr int t1DistanceExtraBits(int group) {
    return group < 4 ? 0 : (group - 2) >> 1;
}

// 8 * (base(g) - 1) + 1: the smallest distance of group g.
constexpr int t1DistanceGroupStart(int group) {
    int base = 1;
    for (int g = 1; g <= group; ++g)
        base += g < 4 ? 1 : 1 << t1DistanceExtraBits(g - 1);
    return 8 * (base - 1) + 1;
}

// Deflate's length codes 257 to 284 and distance codes 0 to 29.
inline constexpr unsigned short deflateLengthBase[28] = {3,  4,  5,  6,   7,   8,   9,   10, 11, 13,
                                                         15, 17, 19, 23,  27,  31,  35,  43, 51, 59,
                                                         67, 83, 99, 115, 131, 163, 195, 227};
inline constexpr unsigned char deflateLengthExtra[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                                         2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
inline constexpr unsigned short deflateDistanceBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr unsigned char deflateDistanceExtra[30] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// First literal/length symbol of the Huffman-LZ kind that stands for a two-byte match.
inline constexpr int shortMatchSymbol = 284;

} // namespace Qoz
} // namespace Qo
