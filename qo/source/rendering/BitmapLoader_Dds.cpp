/*
 * Loads DDS files into plane or cube textures, accepting DXT1 to DXT5 and one 32-bit layout with
 * alpha. canLoad peeks at the first four bytes; loadTexture then reads the header from the same
 * position, checks it, works out the data size and compares it with what the stream holds before
 * it allocates pixels. A refusal logs its reason and returns null, and a texture whose data breaks
 * off is deleted first.
 */
#include "Qo/BitmapLoaders.h"

#include <climits>
#include <cstring>

#include "Qo/InputStream.h"
#include "Qo/Log.h"
#include "Qo/Texture.h"
#include "TextureFiles.h"

namespace Qo {

BitmapLoader_Dds bitmapLoader_dds;

using namespace TextureFiles;

namespace {

// The first character lands in the lowest byte, as in a little-endian word: "DXT1" gives
// 0x31545844. Going through uint8_t keeps a signed char from spreading its sign bit.
uint32_t fourCc(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

enum : uint32_t {
    Flags_Required = 0x1007, // caps, height, width, pixel format
    Flags_MipCount = 0x20000,
    PixelFlags_Alpha = 0x1,
    PixelFlags_FourCc = 0x4,
    PixelFlags_Rgb = 0x40,
    Caps2_Cube = 0x200,
    Caps2_FirstFace = 0x400, // faces 0 to 5 in the next bits
    Caps2_Volume = 0x200000,
};

// The words the loader reads, in file order; the others are skipped.
struct DdsHeader {
    uint32_t magic, size, flags, height, width, mipCount;
    uint32_t pixelFormatSize, pixelFlags, fourCC, bitCount, masks[4];
    uint32_t caps2;

    // Reads and skips must add up to 128 bytes, the magic plus the 124 of the size field, so that
    // the stream ends up at the first pixel byte.
    void read(InputStream& stream) {
        magic = stream.fread_u32();
        size = stream.fread_u32();
        flags = stream.fread_u32();
        height = stream.fread_u32();
        width = stream.fread_u32();
        skip(stream, 8); // pitch or linear size, depth
        mipCount = stream.fread_u32();
        skip(stream, 44);
        pixelFormatSize = stream.fread_u32();
        pixelFlags = stream.fread_u32();
        fourCC = stream.fread_u32();
        bitCount = stream.fread_u32();
        for (uint32_t& mask : masks)
            mask = stream.fread_u32();
        skip(stream, 4); // caps
        caps2 = stream.fread_u32();
        skip(stream, 12);
    }
    static void skip(InputStream& stream, int n) {
        // Bounds n: a skip longer than 44 bytes would need a larger buffer.
        unsigned char ignored[44];
        stream.fread(ignored, n);
    }

    // The pixel format of the accepted variants, -1 for any other.
    int pixelFormat() const {
        if (pixelFlags & PixelFlags_FourCc) {
            const uint32_t codes[5] = {fourCc("DXT1"), fourCc("DXT2"), fourCc("DXT3"), fourCc("DXT4"),
                                       fourCc("DXT5")};
            // Relies on the five DXT values of PixelFormat being consecutive: "DXT3" is entry 2
            // and gives PixelFormat_DXT1 + 2.
            for (int i = 0; i < 5; ++i)
                if (fourCC == codes[i])
                    return PixelFormat_DXT1 + i;
            return -1;
        }
        // These masks put blue in the lowest byte and red in the third, which is why loadTexture
        // swaps the two after reading.
        const bool bgra =
            (pixelFlags & (PixelFlags_Rgb | PixelFlags_Alpha)) == (PixelFlags_Rgb | PixelFlags_Alpha) &&
            bitCount == 32 && masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF &&
            masks[3] == 0xFF000000;
        return bgra ? PixelFormat_RGBA8888 : -1;
    }
};

Texture* refuse(const char* reason) {
    logRefusal(log_bitmap_dds, reason);
    return nullptr;
}

} // namespace

bool BitmapLoader_Dds::canLoad(InputStream& stream) {
    const long long start = stream.position();
    char magic[4];
    const bool dds = stream.read(magic, 4) == 4 && std::memcmp(magic, "DDS ", 4) == 0;
    stream.seekSet(start);
    return dds;
}

Texture* BitmapLoader_Dds::loadTexture(InputStream& stream, VMemoryAllocator_Raw*, VMemoryAllocator_Raw*) {
    DdsHeader header;
    header.read(stream);
    if (stream.hasFailed())
        return refuse("short header");
    if (header.magic != fourCc("DDS ") || header.size != 124 ||
        (header.flags & Flags_Required) != Flags_Required || header.pixelFormatSize != 32)
        return refuse("header size, flags or pixel format size");
    const int format = header.pixelFormat();
    if (format < 0)
        return refuse("pixel format outside the accepted variants");
    if (header.caps2 & Caps2_Volume)
        return refuse("volume texture");
    // The mip count field counts only when its flag is set; otherwise the file has a single level.
    const int levels = header.flags & Flags_MipCount ? int(header.mipCount) : 1;
    const bool cube = (header.caps2 & Caps2_Cube) != 0;
    if (cube && header.width != header.height)
        return refuse("cube faces that are not square");
    const int width = int(header.width), height = int(header.height);
    // For a cube this is the size of one face with all its mip levels, not of the whole file.
    const int64_t bytes = chainBytes(format, width, height, levels, cube);
    if (bytes < 0)
        return refuse("size or mip count");
    // Zero marks the block-compressed formats, which have no separate texels to swap.
    const int bytesPerTexel = format == PixelFormat_RGBA8888 ? 4 : 0;

    if (cube) {
        int faces = 0;
        for (int i = 0; i < 6; ++i)
            faces += (header.caps2 & (Caps2_FirstFace << i)) != 0;
        // All six faces are allocated: with none in the file, a header alone would ask for
        // them (8192 x 8192 texels, 1.5 GiB) and give a black texture.
        if (faces == 0)
            return refuse("cube map without a face");
        // Memory is needed for six faces, but the stream has to hold only those present: with 2
        // faces of 1000 bytes, 6000 are allocated and 2000 expected. The sums are 64-bit, so the
        // comparison with INT_MAX cannot itself overflow.
        if (6 * bytes > INT_MAX || !stream.holdsItems((unsigned long long)(faces * bytes), 1))
            return refuse("cube data beyond the end of the file");
        CubeTexture* texture = new CubeTexture;
        texture->createPixels(height, PixelFormat(format), levels);
        for (int i = 0; i < 6; ++i) {
            // Faces lie back to back, each followed by its own mip levels, so face i starts at i *
            // bytes even when earlier ones are missing from the file.
            unsigned char* face = texture->pixels + i * bytes;
            // A face the file leaves out is black rather than whatever the heap held.
            if (!(header.caps2 & (Caps2_FirstFace << i))) {
                std::memset(face, 0, size_t(bytes));
                continue;
            }
            stream.fread(face, int(bytes));
            if (bytesPerTexel)
                swapRedAndBlue(face, bytes / bytesPerTexel, bytesPerTexel);
        }
        if (stream.hasFailed()) {
            delete texture;
            return refuse("cube data cut short");
        }
        return texture;
    }

    if (!stream.holdsItems((unsigned long long)bytes, 1))
        return refuse("data beyond the end of the file");
    PlaneTexture* texture = new PlaneTexture;
    texture->createPixels(width, height, PixelFormat(format), levels);
    stream.fread(texture->pixels, int(bytes));
    if (stream.hasFailed()) {
        delete texture;
        return refuse("data cut short");
    }
    // Covers the mip levels too, as bytes spans the whole chain: 2 x 2 with two levels is 20
    // bytes, or 5 texels.
    if (bytesPerTexel)
        swapRedAndBlue(texture->pixels, bytes / bytesPerTexel, bytesPerTexel);
    return texture;
}

} // namespace Qo
