/*
 * Decodes compressed, byte-swapped or reordered textures into rows of texels, fills in missing
 * mipmaps and converts RGBA to luminance with alpha. For decompression, plainLayout first undoes
 * the byte swap or Morton order, then decodeLevel unpacks one level at a time through a 16-texel
 * scratch block. Source and output pointers advance by levelSizeInBytes, so both must follow the
 * same level order. The operations build a new block, then swap it in and update the format if it
 * changed; their refusals come before any field is modified.
 */
#include <cstring>

#include "Qo/Array.h"
#include "Qo/BitmapManager.h"
#include "Qo/Dxt.h"
#include "Qo/Texture.h"
#include "TextureFormats.h"

namespace Qo {

// Interleaves the low bits that both sides have, x in the odd and y in the even positions, and
// puts the longer side's remaining bits on top. For 4x2 blocks (widthBits 2, heightBits 1), x = 3
// and y = 1 give 3 from the shared bit, plus 1 << 2 from the rest of x: 7, the last block.
int psp2MortonInterleave(int x, int widthBits, int y, int heightBits) {
    const int b = widthBits < heightBits ? widthBits : heightBits;
    int result = 0;
    for (int i = 0; i < b; ++i)
        result |= (((x >> i) & 1) << (2 * i + 1)) | (((y >> i) & 1) << (2 * i));
    if (widthBits < heightBits)
        result |= (y >> widthBits) << (2 * widthBits);
    else
        result |= (x >> heightBits) << (2 * heightBits);
    return result;
}

// Gives a texel's index when 8x8 tiles are stored in rows from the bottom up, with x in the even
// and y in the odd bits inside a tile. In a 16x16 level, x = 9 and y = 14 flip to row 1: tile 1,
// offset 3, index 67. Levels with a side below 8 are in plain row order.
int ctrUncompressedZig(int x, int y, int width, int height) {
    if (width < 8 || height < 8)
        return x + width * y;
    const int flipped = height - y - 1;
    const int tile = (flipped >> 3) * (width >> 3) + (x >> 3);
    int m = 0;
    for (int i = 0; i < 3; ++i)
        m |= (((x & 7) >> i) & 1) << (2 * i) | (((flipped & 7) >> i) & 1) << (2 * i + 1);
    return tile * 64 + m;
}

// Blocks are stored in groups of 2x2, with the block rows counted from the bottom. Clearing the
// low bit of the row gives the start of a pair of rows. With 4x4 blocks, blockX = 3 and blockY = 1
// flip to row 2: 2 * 4 = 8, plus 4 for the second group and 1 for its right column, 13.
int ctrCompressedZig(int blockX, int blockY, int blocksWide, int blocksHigh) {
    const int flipped = blocksHigh - blockY - 1;
    return (flipped & ~1) * blocksWide + ((blockX >> 1) << 2 | (flipped & 1) << 1 | (blockX & 1));
}

namespace TextureFormats {

namespace {

// Codes other than RGB888 and LA88 count as four channels, which fits the remaining results of
// decodedFormatOf.
int channelsOf(int decoded) {
    return decoded == PixelFormat_RGB888 ? 3 : decoded == PixelFormat_LA88 ? 2 : 4;
}

// Needed because a base colour plus a modifier can run from -183 to 438.
unsigned char clampByte(int v) {
    return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// ETC1: individual or differential base colours, flip bit, the standard modifier table.
// Texels out in rows, four bytes each (the fourth 255).
void decodeEtc1(const unsigned char* b, unsigned char out[16][4]) {
    static const int modifiers[8][4] = {{2, 8, -2, -8},       {5, 17, -5, -17},    {9, 29, -9, -29},
                                        {13, 42, -13, -42},   {18, 60, -18, -60},  {24, 80, -24, -80},
                                        {33, 106, -33, -106}, {47, 183, -47, -183}};
    int base[2][3];
    // Differential mode: five bits for the first colour and a signed three-bit step to the second.
    // A byte of 134 gives first = 16 and delta = 6, read as -2, so second = 14; repeating the top
    // bits widens them to 132 and 115.
    if (b[3] & 2) {
        for (int c = 0; c < 3; ++c) {
            const int first = b[c] >> 3;
            int delta = b[c] & 7;
            if (delta >= 4)
                delta -= 8;
            const int second = (first + delta) & 31;
            base[0][c] = (first << 3) | (first >> 2);
            base[1][c] = (second << 3) | (second >> 2);
        }
    } else {
        for (int c = 0; c < 3; ++c) {
            // Individual mode has four bits per colour; times 17 maps 0..15 exactly onto 0..255.
            base[0][c] = (b[c] >> 4) * 17;
            base[1][c] = (b[c] & 15) * 17;
        }
    }
    const int tables[2] = {b[3] >> 5, (b[3] >> 2) & 7};
    const bool flip = b[3] & 1;
    // The 2-bit modifier indices are split into two 16-bit planes, high bits in bytes 4-5 and low
    // bits in bytes 6-7. A set high bit selects the negative modifiers.
    const unsigned msb = (b[4] << 8) | b[5];
    const unsigned lsb = (b[6] << 8) | b[7];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) {
            // ETC1 numbers its texels down the columns, while out is in rows, hence the two
            // different index formulas.
            const int i = x * 4 + y;
            const int index = int(((msb >> i) & 1) << 1 | ((lsb >> i) & 1));
            // With the flip bit the two halves lie one above the other, otherwise side by side.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int modifier = modifiers[tables[sub]][index];
            unsigned char* texel = out[y * 4 + x];
            for (int c = 0; c < 3; ++c)
                texel[c] = clampByte(base[sub][c] + modifier);
            texel[3] = 255;
        }
}

// One block of a plain layout to 16 texels of four bytes (BC5: luminance in the first,
// alpha in the fourth).
void decodeBlock(int format, const unsigned char* block, unsigned char out[16][4]) {
    unsigned char rgb[48];
    unsigned char alpha[16];
    switch (format) {
    case PixelFormat_DXT1:
        Dxt::decompressDxt1(block, rgb);
        std::memset(alpha, 255, sizeof alpha);
        break;
    // DXT2 and DXT4 store their bits like DXT3 and DXT5 and differ in having premultiplied colour,
    // so the decoders are shared.
    case PixelFormat_DXT2:
    case PixelFormat_DXT3:
        Dxt::decompressDxt3(block, rgb, alpha);
        break;
    case PixelFormat_DXT4:
    case PixelFormat_DXT5:
        Dxt::decompressDxt5(block, rgb, alpha);
        break;
    case PixelFormat_BC5:
        // The block is two 8-byte single-channel halves. Bytes 1 and 2 of each texel stay unset,
        // which is fine because storeTexel reads bytes 0 and 3 for LA88.
        Dxt::decompressDxt5Alpha(block, rgb);
        Dxt::decompressDxt5Alpha(block + 8, alpha);
        for (int t = 0; t < 16; ++t) {
            out[t][0] = rgb[t];
            out[t][3] = alpha[t];
        }
        return;
    case PixelFormat_ETC1:
        decodeEtc1(block, out);
        return;
    default: { // 76 and 77: the block's bytes stored in reverse order, 77 with alpha first
        // With alpha present, its eight bytes come first and the colour half starts at byte 8.
        const unsigned char* colour = format == PixelFormat_TiledETC1Alpha ? block + 8 : block;
        unsigned char reversed[8];
        for (int i = 0; i < 8; ++i)
            reversed[i] = colour[7 - i];
        decodeEtc1(reversed, out);
        if (format == PixelFormat_TiledETC1Alpha) {
            // Nibble i of the little-endian alpha word belongs to the texel of ETC1 index i
            // (x * 4 + y).
            uint64_t nibbles = 0;
            for (int i = 0; i < 8; ++i)
                nibbles |= uint64_t(block[i]) << (8 * i);
            // Four alpha bits widen to eight by the factor 17, so 15 becomes 255.
            for (int x = 0; x < 4; ++x)
                for (int y = 0; y < 4; ++y)
                    out[y * 4 + x][3] = (unsigned char)(((nibbles >> (4 * (x * 4 + y))) & 15) * 17);
        }
        return;
    }
    }
    for (int t = 0; t < 16; ++t) {
        std::memcpy(out[t], rgb + 3 * t, 3);
        out[t][3] = alpha[t];
    }
}

// Writes just the channels of the decoded format: luminance and alpha for LA88, the leading three
// or four bytes otherwise. DXT1's filled-in alpha is dropped this way.
void storeTexel(int decoded, const unsigned char* texel, unsigned char* dst) {
    if (decoded == PixelFormat_LA88) {
        dst[0] = texel[0];
        dst[1] = texel[3];
    } else {
        std::memcpy(dst, texel, size_t(channelsOf(decoded)));
    }
}

} // namespace

// Both ranges run in the same order as 34 onwards, so a fixed offset is enough: 57 and 71 both
// become 36.
int plainFormatOf(int format) {
    if (format >= 55 && format <= 60)
        return format - 21;
    if (format >= 69 && format <= 73)
        return format - 35;
    return format;
}

int decodedFormatOf(int format) {
    switch (format) {
    case PixelFormat_DXT1:
        return PixelFormat_RGB888;
    case PixelFormat_DXT2:
    case PixelFormat_DXT3:
    case PixelFormat_DXT4:
    case PixelFormat_DXT5:
    case PixelFormat_TiledRGBA:
    case PixelFormat_TiledETC1Alpha:
        return PixelFormat_RGBA8888;
    case PixelFormat_BC5:
        return PixelFormat_LA88;
    case PixelFormat_ETC1:
    case PixelFormat_TiledETC1:
        return PixelFormat_RGBX8888;
    default:
        return -1;
    }
}

// Rows of dst are tightly packed, w texels each. The format must be one that decodedFormatOf
// knows; a swapped or Morton code has to go through plainLayout first.
void decodeLevel(int format, const unsigned char* src, int64_t srcBytes, int w, int h, unsigned char* dst) {
    const int decoded = decodedFormatOf(format);
    const int channels = channelsOf(decoded);
    if (format == PixelFormat_TiledRGBA) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int64_t at = int64_t(ctrUncompressedZig(x, y, w, h)) * 4;
                // Skips a texel whose tiled position lies beyond the source, leaving the caller's
                // zero in dst.
                if (at < 0 || at + 4 > srcBytes)
                    continue;
                const unsigned char* t = src + at; // alpha, blue, green, red
                unsigned char* out = dst + (int64_t(y) * w + x) * 4;
                out[0] = t[3];
                out[1] = t[2];
                out[2] = t[1];
                out[3] = t[0];
            }
        return;
    }
    const bool tiled = format == PixelFormat_TiledETC1 || format == PixelFormat_TiledETC1Alpha;
    // The two tiled sizes are set here because blockBytes would answer 16 for both.
    const int bytes = format == PixelFormat_TiledETC1        ? 8
                      : format == PixelFormat_TiledETC1Alpha ? 16
                                                             : blockBytes(format);
    // The same rounding as in levelSizeInBytes, so the loop visits the blocks that the size
    // counts. With w = 6 there is one block, and columns 4 and 5 keep the caller's zeros.
    const int blocksWide = w / 4 > 1 ? w / 4 : 1;
    const int blocksHigh = h / 4 > 1 ? h / 4 : 1;
    unsigned char texels[16][4];
    for (int by = 0; by < blocksHigh; ++by)
        for (int bx = 0; bx < blocksWide; ++bx) {
            const int64_t index =
                tiled ? ctrCompressedZig(bx, by, blocksWide, blocksHigh) : int64_t(by) * blocksWide + bx;
            if (index < 0 || (index + 1) * bytes > srcBytes)
                continue;
            decodeBlock(format, src + index * bytes, texels);
            for (int ty = 0; ty < 4; ++ty) {
                // The tiled formats keep a block's rows bottom-up.
                const int y = by * 4 + (tiled ? 3 - ty : ty);
                // A block always decodes to 4x4 texels, but a 2x2 level has room for two rows and
                // two columns; writing the rest would run into the next level.
                if (y >= h)
                    continue;
                for (int tx = 0; tx < 4 && bx * 4 + tx < w; ++tx)
                    storeTexel(decoded, texels[ty * 4 + tx], dst + (int64_t(y) * w + bx * 4 + tx) * channels);
            }
        }
}

void reorderMortonLevel(int format, const unsigned char* src, int64_t srcBytes, int w, int h,
                        unsigned char* dst, int64_t dstBytes) {
    const int bytes = blockBytes(format);
    const int blocksWide = w / 4 > 1 ? w / 4 : 1;
    const int blocksHigh = h / 4 > 1 ? h / 4 : 1;
    const int widthBits = floorLog2(blocksWide);
    const int heightBits = floorLog2(blocksHigh);
    // Cleared first because blocks may be skipped or copied in part below.
    std::memset(dst, 0, size_t(dstBytes));
    for (int by = 0; by < blocksHigh; ++by)
        for (int bx = 0; bx < blocksWide; ++bx) {
            const int64_t from = int64_t(psp2MortonInterleave(bx, widthBits, by, heightBits)) * bytes;
            const int64_t to = (int64_t(by) * blocksWide + bx) * bytes;
            if (to + bytes > dstBytes)
                continue;
            // The partial copy matters for small plane levels of 69-72, which are sized by bits. A
            // 2x2 level of format 69 has 2 bytes: they go to the start of the 8-byte block and the
            // other 6 stay zero.
            if (from + bytes <= srcBytes)
                std::memcpy(dst + to, src + from, size_t(bytes));
            else if (from < srcBytes) // a level smaller than a block holds part of one
                std::memcpy(dst + to, src + from, size_t(srcBytes - from));
        }
}

} // namespace TextureFormats

using namespace TextureFormats;

namespace {

// For these codes decompress succeeds and changes nothing.
bool alreadyPlain(int format) {
    return format == 24 || format == 26 || format == 28 || format == 30 || format == 32 || format == 68 ||
           format == 74;
}

// The pixel block in the plain layout of its format: byte-swapped words swapped back,
// Morton-ordered blocks put in rows. Levels are given as (width, height) per index through
// the callback; faces repeat the level chain. Returns the block to decode from (the
// original or `work`).
template <class LevelSize>
const unsigned char* plainLayout(int format, bool cube, const unsigned char* pixels, int64_t totalBytes,
                                 int faces, int nMipmaps, LevelSize levelSize, Array<unsigned char>& work) {
    // The result points either at pixels or into work, so both must stay alive and unchanged until
    // decoding ends.
    const int plain = plainFormatOf(format);
    if (plain == format)
        return pixels;
    if (format >= 55 && format <= 60) {
        work.allocate(int(totalBytes));
        std::memcpy(work.getItems(), pixels, size_t(totalBytes));
        // Exchanges the two bytes of each 16-bit word in the copy; the texture's own block is not
        // modified.
        for (int64_t i = 0; i + 1 < totalBytes; i += 2) {
            const unsigned char t = work[int(i)];
            work[int(i)] = work[int(i + 1)];
            work[int(i + 1)] = t;
        }
        return work.getItems();
    }
    // The plain total can be larger than the source. A 4x4 plane of format 69 with three levels
    // has 8 + 2 + 0 bytes, while its plain form takes a whole block per level, 24 bytes.
    int64_t plainTotal = 0;
    for (int i = 0; i < nMipmaps; ++i)
        plainTotal += Texture::levelSizeInBytes(plain, levelSize(i, 0), levelSize(i, 1), cube);
    work.allocate(int(plainTotal * faces));
    const unsigned char* from = pixels;
    unsigned char* to = work.getItems();
    for (int f = 0; f < faces; ++f)
        for (int i = 0; i < nMipmaps; ++i) {
            const int w = levelSize(i, 0);
            const int h = levelSize(i, 1);
            const int64_t srcBytes = Texture::levelSizeInBytes(format, w, h, cube);
            const int64_t dstBytes = Texture::levelSizeInBytes(plain, w, h, cube);
            reorderMortonLevel(format, from, srcBytes, w, h, to, dstBytes);
            // The two pointers advance by different sizes because small levels grow to whole
            // blocks in the plain layout.
            from += srcBytes;
            to += dstBytes;
        }
    return work.getItems();
}

} // namespace

bool PlaneTexture::decompress() {
    Dxt::initialize();
    const int plain = plainFormatOf(format);
    // Must come before the decodedFormatOf test, which gives -1 for these codes and would turn
    // success into a failure.
    if (alreadyPlain(plain) && plain == format)
        return true;
    const int decoded = decodedFormatOf(plain);
    // DXT2 and DXT4 do have a decoded format, yet they are refused here, also in their swapped and
    // Morton forms, since the test uses the plain code.
    if (decoded < 0 || plain == PixelFormat_DXT2 || plain == PixelFormat_DXT4 || !pixels) {
        logFailure("decompress", name, format);
        return false;
    }
    auto levelSize = [this](int level, int axis) { return axis ? levelHeight(level) : levelWidth(level); };
    Array<unsigned char> work;
    const unsigned char* source =
        plainLayout(format, false, pixels, pixelsSizeInBytes(), 1, nMipmaps, levelSize, work);
    int64_t total = 0;
    for (int i = 0; i < nMipmaps; ++i)
        total += levelSizeInBytes(decoded, levelWidth(i), levelHeight(i));
    unsigned char* fresh = allocate(int(total));
    // decodeLevel leaves texels it has no data for untouched, so zeros must already be there.
    std::memset(fresh, 0, size_t(total));
    unsigned char* out = fresh;
    for (int i = 0; i < nMipmaps; ++i) {
        // Sized by plain, not by format: source is already in the plain layout, where small levels
        // can be larger.
        const int64_t srcBytes = levelSizeInBytes(plain, levelWidth(i), levelHeight(i));
        decodeLevel(plain, source, srcBytes, levelWidth(i), levelHeight(i), out);
        source += srcBytes;
        out += levelSizeInBytes(decoded, levelWidth(i), levelHeight(i));
    }
    // The old block can go only now, because source may have pointed into it during the loop.
    replacePixels(fresh);
    format = PixelFormat(decoded);
    return true;
}

bool CubeTexture::decompress() {
    Dxt::initialize();
    const int plain = plainFormatOf(format);
    if (alreadyPlain(plain) && plain == format)
        return true;
    // Accepts fewer formats than the plane version: DXT1, DXT3 and DXT5 with their swapped and
    // Morton codes.
    if ((plain != PixelFormat_DXT1 && plain != PixelFormat_DXT3 && plain != PixelFormat_DXT5) || !pixels) {
        logFailure("decompress", name, format);
        return false;
    }
    const int decoded = decodedFormatOf(plain);
    // Faces are square, so the axis argument that plainLayout passes is ignored.
    auto edge = [this](int level, int) { return levelSize(level); };
    Array<unsigned char> work;
    const unsigned char* source =
        plainLayout(format, true, pixels, int64_t(6) * pixelsSizeInBytes_face(), 6, nMipmaps, edge, work);
    int64_t faceBytes = 0;
    for (int i = 0; i < nMipmaps; ++i)
        faceBytes += levelSizeInBytes(decoded, levelSize(i), levelSize(i), true);
    unsigned char* fresh = allocate(int(6 * faceBytes));
    std::memset(fresh, 0, size_t(6 * faceBytes));
    unsigned char* out = fresh;
    // Each face carries its whole level chain before the next face begins, in the source and in
    // the result alike.
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < nMipmaps; ++i) {
            const int s = levelSize(i);
            const int64_t srcBytes = levelSizeInBytes(plain, s, s, true);
            decodeLevel(plain, source, srcBytes, s, s, out);
            source += srcBytes;
            out += levelSizeInBytes(decoded, s, s, true);
        }
    free(pixels);
    pixels = fresh;
    format = PixelFormat(decoded);
    return true;
}

bool PlaneTexture::generateMissingMipmaps(ExporterMessages&) {
    const int bytesPerPixel = format == PixelFormat_RGB888 ? 3 : 4;
    if ((format != PixelFormat_RGB888 && format != PixelFormat_ARGB8888 && format != PixelFormat_RGBA8888) ||
        !pixels || nMipmaps < 1) {
        logFailure("generateMissingMipmaps", name, format);
        return false;
    }
    const int full = fullChainLength(width, height);
    if (nMipmaps >= full)
        return true;
    // Taken before nMipmaps changes: it is both the number of bytes to copy and the offset of the
    // first new level.
    const int kept = pixelsSizeInBytes();
    const int oldLevels = nMipmaps;
    nMipmaps = full;
    const int total = pixelsSizeInBytes();
    unsigned char* fresh = allocate(total);
    std::memcpy(fresh, pixels, size_t(kept));
    unsigned char* out = fresh + kept;
    const int widthBits = floorLog2(width);
    const int heightBits = floorLog2(height);
    for (int i = oldLevels; i < full; ++i) {
        // Every level from level 0, never from the previous one.
        const int xShift = i < widthBits ? i : widthBits;
        const int yShift = i < heightBits ? i : heightBits;
        if (bytesPerPixel == 3)
            scaleDown_log_rgb888(pixels, width, height, width * 3, out, levelWidth(i) * 3, xShift, yShift);
        else
            scaleDown_log_rgba8888(pixels, width, height, width * 4, out, levelWidth(i) * 4, xShift, yShift);
        out += levelWidth(i) * levelHeight(i) * bytesPerPixel;
    }
    replacePixels(fresh);
    return true;
}

bool PlaneTexture::convertTo(PixelFormat to) {
    if (format != PixelFormat_RGBA8888 || to != PixelFormat_LA88 || !pixels) {
        logFailure("convertTo", name, format);
        return false;
    }
    // Counts the texels of the whole chain at four bytes each, so one loop converts the mipmaps
    // along with level 0.
    const int texels = pixelsSizeInBytes() / 4;
    unsigned char* fresh = allocate(texels * 2);
    for (int i = 0; i < texels; ++i) {
        const unsigned char* p = pixels + 4 * i;
        // The weights are 0.299, 0.587 and 0.114 in 16-bit fixed point and add up to 65536, so
        // white stays 255. Adding 32768 rounds to nearest: pure red gives 76.7 after the addition,
        // cut to 76.
        fresh[2 * i] = (unsigned char)((19595u * p[0] + 38470u * p[1] + 7471u * p[2] + 32768u) >> 16);
        fresh[2 * i + 1] = p[3];
    }
    replacePixels(fresh);
    format = PixelFormat_LA88;
    return true;
}

} // namespace Qo
