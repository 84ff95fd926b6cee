#include "TextureFiles.h"

#include <climits>

#include "Qo/InputStream.h"
#include "Qo/Log.h"
#include "Qo/Texture.h"
#include "TextureFormats.h"

namespace Qo {
namespace TextureFiles {

int64_t chainBytes(int format, int width, int height, int levels, bool cube) {
    if (width < 1 || height < 1 || levels < 1 || levels > TextureFormats::fullChainLength(width, height))
        return -1;
    // Above 2^33 texels level 0 alone exceeds INT_MAX bytes in every format a file reaches
    // (at least 2 bits a texel), and the products below stay far from overflowing.
    if (int64_t(width) * height > (int64_t(1) << 33))
        return -1;
    int64_t total = 0;
    for (int i = 0; i < levels; ++i) {
        const int w = width >> i > 0 ? width >> i : 1;
        const int h = height >> i > 0 ? height >> i : 1;
        total += Texture::levelSizeInBytes(format, w, cube ? w : h, cube);
        if (total > INT_MAX)
            return -1;
    }
    return total;
}

bool streamHolds(InputStream& stream, int64_t bytes) {
    const long long remaining = stream.remainingBytes();
    return remaining >= 0 && bytes <= remaining;
}

void swapRedAndBlue(unsigned char* texels, int64_t count, int bytesPerTexel) {
    for (int64_t i = 0; i < count; ++i, texels += bytesPerTexel) {
        const unsigned char first = texels[0];
        texels[0] = texels[2];
        texels[2] = first;
    }
}

void logRefusal(Log& log, const char* reason) {
    if (log.isEnabled(LogLevel_DEBUG))
        log.log_(LogLevel_DEBUG, "Refused: %n", PureString(reason));
}

} // namespace TextureFiles
} // namespace Qo
