/*
 * Works out how many bytes texture levels take in a pixel format and manages the main-memory
 * blocks of plane and cube textures. The tables and block rules feed levelSizeInBytes, and the
 * chain sizes, default allocations and level copies build on its results. A plane block holds its
 * levels one after another, largest first. Sizes are derived anew from the format, the sides and
 * nMipmaps, so those fields must change together with the pixels they describe.
 */
#include "Qo/Texture.h"

#include <climits>
#include <cstring>

#include "Qo/Log.h"
#include "TextureFormats.h"

namespace Qo {

// clang-format off
const uint16_t pixelSizeInBitsTable[PixelFormat_Count] = {
    8,                                                   // 0
    16, 16, 16, 16, 16,                                  // 1-5
    16, 16, 16, 16, 16, 16, 16, 16,                      // 6-13
    16, 16, 16, 16, 16, 16, 16, 16,                      // 14-21
    16, 16,                                              // 22-23
    24, 24,                                              // 24-25
    32, 32, 32, 32, 32, 32, 32, 32,                      // 26-33
    4, 8, 8, 8, 8, 8,                                    // 34-39
    2, 2, 4, 4, 2, 2, 4, 4,                              // 40-47
    4,                                                   // 48
    32, 32, 32, 32, 32, 32,                              // 49-54
    4, 8, 8, 8, 8, 8,                                    // 55-60
    4, 8, 8, 8, 8, 8,                                    // 61-66
    32, 32,                                              // 67-68
    4, 8, 8, 8, 8,                                       // 69-73
    24, 32, 4, 8, 24, 24, 4, 8, 32, 32, 4, 0, 8, 0, 8,   // 74-88
    32,                                                  // 89
};
// Indexed by the same format codes as pixelSizeInBitsTable, so a new code needs an entry at the
// same place in both. C++ fills missing trailing entries with 0, which would mean no alpha here
// and a zero-byte level there, without a compile error.
const uint8_t hasAlphaChannelTable[PixelFormat_Count] = {
    0,                      // 0
    1, 1, 1, 1, 1,          // 1-5
    0, 0, 0, 0, 0, 0, 0, 0, // 6-13
    1, 1, 1, 1, 1, 1, 1, 1, // 14-21
    0, 0, 0, 0,             // 22-25
    0, 0, 0, 0, 1, 1, 1, 1, // 26-33
    0, 1, 1, 1, 1, 0,       // 34-39
    0, 1, 0, 1, 0, 1, 0, 1, // 40-47
    0,                      // 48
    0, 0, 1, 0, 0, 1,       // 49-54
    0, 1, 1, 1, 1, 0,       // 55-60
    0, 1, 1, 1, 1, 0,       // 61-66
    0, 1,                   // 67-68
    0, 1, 1, 1, 1,          // 69-73
    0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, // 74-88
    0,                      // 89
};
// clang-format on

namespace TextureFormats {

// The plane and cube rules differ for the codes 69-72: cube faces count them in whole blocks,
// planes by bits per texel. A 2x2 level of format 69 therefore takes 8 bytes in a cube face but 2
// in a plane.
bool isBlockFormat(int format, bool cube) {
    if (format == 34 || format == 48 || (format >= 35 && format <= 38) || (format >= 55 && format <= 59))
        return true;
    if (cube)
        return format >= 69 && format <= 73;
    return format == 39 || format == 60 || format == 73;
}

// Counts the halvings until n reaches 1: 10 goes to 5, 2, 1 and gives 3. Values of 1 or less give
// 0.
int floorLog2(int n) {
    int bits = 0;
    while (n > 1) {
        n >>= 1;
        ++bits;
    }
    return bits;
}

// Level 0 is counted too: 8x2 goes to 4x1, 2x1, 1x1 and gives 4. A side that reaches 1 stays there
// while the other keeps halving.
int fullChainLength(int width, int height) {
    int levels = 1;
    for (int w = width, h = height; w > 1 || h > 1; ++levels) {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return levels;
}

// Codes that are not block formats also get 16, so the caller has to know the format first.
int blockBytes(int format) {
    return format == 34 || format == 48 || format == 55 || format == 69 ? 8 : 16;
}

void logFailure(const char* operation, const PureString& name, int format) {
    const PureString what(operation);
    const FormatParameter parameters[3] = {what, name, format};
    log_bitmap.logArray_(LogLevel_WARNING, "%n: texture '%n' has a pixel format it does not handle (%n)", 3,
                         parameters);
}

} // namespace TextureFormats

using namespace TextureFormats;

// Sides below 1 count as 1, and an unknown format gives 0 before the table is indexed. The
// products are 64-bit because bits times width times height can exceed an int.
int64_t Texture::levelSizeInBytes(int format, int width, int height, bool cube) {
    if (!isKnownFormat(format))
        return 0;
    const int64_t w = width > 1 ? width : 1;
    const int64_t h = height > 1 ? height : 1;
    // Block counts round down but not below one: a 6x6 level of format 34 is one block of 8 bytes,
    // and so is a 1x1 level.
    if (isBlockFormat(format, cube))
        return (w / 4 > 1 ? w / 4 : 1) * (h / 4 > 1 ? h / 4 : 1) * blockBytes(format);
    const int64_t bits = int64_t(pixelSizeInBitsTable[format]) * w * h;
    // These two codes have 4 bits a texel and a floor of 32 bytes: an 8x8 level reaches it exactly
    // with 256 bits, a 4x4 level has 64 bits and still takes 32 bytes.
    if ((format == 42 || format == 43) && bits < 256)
        return 32;
    return bits / 8;
}

// Every operation fails here; the texture kinds override what they handle.
bool Texture::dropBottomMipmaps(ExporterMessages&) {
    return false;
}
bool Texture::dropTopMipmap(int) {
    return false;
}
bool Texture::dropTopMipmapIfPossible(int) {
    return false;
}
bool Texture::generateMissingMipmaps(ExporterMessages&) {
    return false;
}
bool Texture::convertTo(PixelFormat) {
    logFailure("convertTo", name, -1);
    return false;
}
bool Texture::decompress() {
    return false;
}
bool Texture::hasAlphaChannel() const {
    return false;
}
bool Texture::isAlphaChannelFullyOpaque() const {
    return false;
}

// The exporter's operations (platform conversion, compression, tinting, writing files)
// are not built on this platform: each fails, and those given a message list say why there.
namespace {
bool notAvailable(ExporterMessages& messages) {
    messages.add("not available on this platform\n");
    return false;
}
} // namespace

bool Texture::tintMipmaps() {
    return false;
}
bool Texture::compressToDxt() {
    return false;
}
bool Texture::compressWithPvrtexLib(PixelFormat, ExporterMessages& messages) {
    return notAvailable(messages);
}
bool Texture::removeAlphaChannel() {
    return false;
}
bool Texture::convertTo(const ConvertParameters&, ExporterMessages& messages) {
    return notAvailable(messages);
}
bool Texture::saveQot(BufferedOutputStream&) const {
    return false;
}
bool Texture::saveDds(BufferedOutputStream&) const {
    return false;
}

// --- plane texture ---

PlaneTexture::~PlaneTexture() {
    free(pixels);
}

// Clearing the pointer makes a second call or the destructor harmless, since free accepts null.
// The format and sides stay, so pixelsSizeInBytes still answers while sizeInMainMemory drops to 0.
void PlaneTexture::freeFromMainMemory() {
    free(pixels);
    pixels = nullptr;
}

// Takes ownership of fresh, which must be a block that free can release. The old block is gone on
// return, so callers finish copying from it first.
void PlaneTexture::replacePixels(unsigned char* fresh) {
    freeFromMainMemory();
    pixels = fresh;
}

// Sums in 64 bits and stops at INT_MAX, so an oversized chain does not wrap to a negative size.
int PlaneTexture::pixelsSizeInBytes() const {
    int64_t total = 0;
    for (int i = 0; i < nMipmaps; ++i)
        total += levelSizeInBytes(format, levelWidth(i), levelHeight(i));
    return total > INT_MAX ? INT_MAX : int(total);
}

int PlaneTexture::sizeInMainMemory() const {
    return pixels ? pixelsSizeInBytes() : 0;
}

bool PlaneTexture::hasAlphaChannel() const {
    return isKnownFormat(format) && hasAlphaChannelTable[format] != 0;
}

// The fields are set before the allocation because pixelsSizeInBytes reads them. A nonzero
// sizeInBytes replaces the computed size.
unsigned char* PlaneTexture::createPixels(int w, int h, PixelFormat f, int levels, int sizeInBytes) {
    width = w;
    height = h;
    format = f;
    nMipmaps = levels;
    pixels = allocate(sizeInBytes ? sizeInBytes : pixelsSizeInBytes());
    return pixels;
}

bool PlaneTexture::dropBottomMipmaps(ExporterMessages&) {
    if (!pixels || nMipmaps < 1)
        return false;
    // With one level left, pixelsSizeInBytes gives the size of level 0, which is the start of the
    // old block.
    nMipmaps = 1;
    const int bytes = pixelsSizeInBytes();
    unsigned char* fresh = allocate(bytes);
    std::memcpy(fresh, pixels, size_t(bytes));
    replacePixels(fresh);
    return true;
}

bool PlaneTexture::dropTopMipmap(int n) {
    const bool listed = format == 24 || format == 26 || format == 28 || format == 30 || format == 32 ||
                        (format >= 34 && format <= 38) || (format >= 55 && format <= 59) ||
                        (format >= 69 && format <= 81);
    if (!listed) {
        logFailure("dropTopMipmap", name, format);
        return false;
    }
    // n has to leave at least one level. This refusal is silent, unlike the one for the format.
    if (n <= 0 || n >= nMipmaps || !pixels)
        return false;
    // Measured before the sides and nMipmaps change, because the copy offset is the difference of
    // both sizes. An 8x8 DXT1 chain of 4 levels has 32 + 8 + 8 + 8 = 56 bytes; dropping one leaves
    // 24, copied from offset 32.
    const int oldBytes = pixelsSizeInBytes();
    for (int i = 0; i < n; ++i) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    nMipmaps -= n;
    const int bytes = pixelsSizeInBytes();
    unsigned char* fresh = allocate(bytes);
    // The smaller levels are the tail of the old block.
    std::memcpy(fresh, pixels + (oldBytes - bytes), size_t(bytes));
    replacePixels(fresh);
    return true;
}

// Cuts n down so that one level remains: with 4 levels, a request for 10 drops 3. With nothing to
// drop it returns false.
bool PlaneTexture::dropTopMipmapIfPossible(int n) {
    const int drop = n < nMipmaps - 1 ? n : nMipmaps - 1;
    return drop > 0 && dropTopMipmap(drop);
}

// --- cube texture ---

CubeTexture::~CubeTexture() {
    free(pixels);
}

void CubeTexture::freeFromMainMemory() {
    free(pixels);
    pixels = nullptr;
}

int CubeTexture::pixelsSizeInBytes_face(int level) const {
    const int64_t bytes = levelSizeInBytes(format, levelSize(level), levelSize(level), true);
    return bytes > INT_MAX ? INT_MAX : int(bytes);
}

// Capped at a sixth of INT_MAX so that callers can multiply by the six faces within an int.
int CubeTexture::pixelsSizeInBytes_face() const {
    int64_t total = 0;
    for (int i = 0; i < nMipmaps; ++i)
        total += pixelsSizeInBytes_face(i);
    return total > INT_MAX / 6 ? INT_MAX / 6 : int(total);
}

int CubeTexture::sizeInMainMemory() const {
    return pixels ? 6 * pixelsSizeInBytes_face() : 0;
}

bool CubeTexture::hasAlphaChannel() const {
    return isKnownFormat(format) && hasAlphaChannelTable[format] != 0;
}

// As for planes, the fields come first because the default size, six equal face chains, is
// computed from them.
unsigned char* CubeTexture::createPixels(int s, PixelFormat f, int levels, int sizeInBytes) {
    size = s;
    format = f;
    nMipmaps = levels;
    pixels = allocate(sizeInBytes ? sizeInBytes : 6 * pixelsSizeInBytes_face());
    return pixels;
}

bool CubeTexture::dropTopMipmapIfPossible(int n) {
    const int drop = n < nMipmaps - 1 ? n : nMipmaps - 1;
    return drop > 0 && dropTopMipmap(drop);
}

} // namespace Qo
