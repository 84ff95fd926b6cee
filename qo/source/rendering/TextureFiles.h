#pragma once

// What the texture file readers share: sizes from untrusted headers, computed in 64 bits and
// checked before anything is allocated, texel byte order, and the refusal log line.

#include <cstdint>

namespace Qo {

class InputStream;
class Log;

namespace TextureFiles {

// Bytes of levels 0 .. levels - 1 by the texture classes' size rules (cube: one face of
// edge `width`). -1 when a side is below 1, `levels` is outside 1 .. the full chain length
// or the chain would not fit an int.
int64_t chainBytes(int format, int width, int height, int levels, bool cube);
// Whether the stream can still deliver `bytes` bytes (false when it cannot tell).
bool streamHolds(InputStream& stream, int64_t bytes);
// B, G, R(, A) texels to R, G, B(, A) and back: swaps bytes 0 and 2 of each texel.
void swapRedAndBlue(unsigned char* texels, int64_t count, int bytesPerTexel);
// Why a file is refused, on the loader's log at DEBUG: loaders report failure by their null
// result, the reason is for whoever looks for it.
void logRefusal(Log& log, const char* reason);

} // namespace TextureFiles
} // namespace Qo
