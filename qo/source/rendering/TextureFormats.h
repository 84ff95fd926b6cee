#pragma once

// What the texture operations share about pixel formats: block layouts, the decoders of
// block-compressed and reordered levels, and the one failure message.

#include <cstdint>

#include "Qo/String.h"

namespace Qo {
namespace TextureFormats {

// floor(log2(n)) for n >= 1.
int floorLog2(int n);
// Levels of a full chain: halving both sides (each clamped to 1) until both are 1.
int fullChainLength(int width, int height);

// Whether the size rules count the format's levels in 4x4 blocks (plane or cube rule).
bool isBlockFormat(int format, bool cube);
// Bytes of one block: 8 for DXT1 and ETC1 (and their swapped and Morton codes), else 16.
int blockBytes(int format);
// One log line: the operation does not handle the texture's format.
void logFailure(const char* operation, const PureString& name, int format);

// The layout after undoing the byte swap (55-60 to 34-39) or the Morton order (69-73 to
// 34-38); other codes are their own.
int plainFormatOf(int format);
// What a level of a plain layout decodes to: DXT1 to RGB888, DXT2-DXT5 to RGBA8888, BC5 to
// LA88, ETC1 and 76 to RGBX8888, 75 and 77 to RGBA8888; -1 for every other code.
int decodedFormatOf(int format);
// Decodes one w x h level of a plain layout of srcBytes bytes into dst (the decoded
// format's level, zeroed by the caller). Blocks or texels the level does not hold stay
// zero; nothing outside either level is touched.
void decodeLevel(int format, const unsigned char* src, int64_t srcBytes, int w, int h, unsigned char* dst);
// One w x h level of a Morton-ordered block format (69-73, srcBytes bytes) into the row
// layout of its plain format (dstBytes bytes); blocks the source does not hold become zeros.
void reorderMortonLevel(int format, const unsigned char* src, int64_t srcBytes, int w, int h,
                        unsigned char* dst, int64_t dstBytes);

} // namespace TextureFormats
} // namespace Qo
