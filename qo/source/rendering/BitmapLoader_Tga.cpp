#include "Qo/BitmapLoaders.h"

#include <cstring>

#include "Qo/InputStream.h"
#include "Qo/Log.h"
#include "Qo/Texture.h"
#include "TextureFiles.h"
#include "TextureFormats.h"

namespace Qo {

BitmapLoader_Tga bitmapLoader_tga;

using namespace TextureFiles;

namespace {

enum : int {
    ImageType_TrueColour = 2,
    ImageType_RunLengthTrueColour = 10,
    Descriptor_RightOrigin = 0x10,
    Descriptor_TopOrigin = 0x20,
    RowBufferBytes = 16384,
};

Texture* refuse(const char* reason) {
    logRefusal(log_bitmap_tga, reason);
    return nullptr;
}

// Skips n bytes that must be in the file.
void skip(InputStream& stream, int64_t n) {
    if (n > 0 && stream.holdsItems((unsigned long long)n, 1))
        stream.seekSet(stream.position() + n);
}

// Packets of texels until `texels` are written; a packet that would run past the last
// texel stops there. Each header byte h: with bit 7 one texel repeated (h & 0x7F) + 1 times,
// else (h & 0x7F) + 1 literal texels.
void readRunLength(InputStream& stream, unsigned char* out, int64_t texels, int bytesPerTexel) {
    int64_t written = 0;
    while (written < texels && !stream.hasFailed()) {
        const int h = stream.fread_u8();
        int64_t count = (h & 0x7F) + 1;
        if (count > texels - written)
            count = texels - written;
        unsigned char* at = out + written * bytesPerTexel;
        if (h & 0x80) {
            stream.fread(at, bytesPerTexel);
            for (int64_t i = 1; i < count; ++i)
                std::memcpy(at + i * bytesPerTexel, at, size_t(bytesPerTexel));
        } else {
            stream.fread(at, int(count * bytesPerTexel));
        }
        written += count;
    }
}

// Rows i and height - 1 - i trade places, through a buffer on the stack for rows up to
// 16384 bytes and on the heap for longer ones.
void reverseRows(unsigned char* pixels, int rowBytes, int height) {
    unsigned char local[RowBufferBytes];
    unsigned char* row = rowBytes <= RowBufferBytes ? local : new unsigned char[size_t(rowBytes)];
    for (int i = 0; i < height / 2; ++i) {
        unsigned char* top = pixels + int64_t(i) * rowBytes;
        unsigned char* bottom = pixels + int64_t(height - 1 - i) * rowBytes;
        std::memcpy(row, top, size_t(rowBytes));
        std::memcpy(top, bottom, size_t(rowBytes));
        std::memcpy(bottom, row, size_t(rowBytes));
    }
    if (row != local)
        delete[] row;
}

bool isPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

} // namespace

bool BitmapLoader_Tga::canLoad(InputStream& stream) {
    const long long start = stream.position();
    unsigned char head[3];
    const bool complete = stream.read(head, 3) == 3;
    stream.seekSet(start);
    const int type = head[2];
    return complete && head[1] <= 1 &&
           (type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11);
}

Texture* BitmapLoader_Tga::loadTexture(InputStream& stream, VMemoryAllocator_Raw*, VMemoryAllocator_Raw*) {
    unsigned char header[18];
    stream.fread(header, 18);
    const int idLength = header[0], colourMapType = header[1], imageType = header[2];
    const int colourMapLength = header[5] | header[6] << 8, colourMapEntryBits = header[7];
    const int width = header[12] | header[13] << 8, height = header[14] | header[15] << 8;
    const int depth = header[16], descriptor = header[17];
    if (stream.hasFailed())
        return refuse("short header");
    skip(stream, idLength);
    if (colourMapType == 1) {
        if (colourMapEntryBits != 16 && colourMapEntryBits != 24 && colourMapEntryBits != 32)
            return refuse("colour-map entry size");
        skip(stream, int64_t(colourMapLength) * colourMapEntryBits / 8);
    }
    if (stream.hasFailed())
        return refuse("colour map cut short");
    if (imageType != ImageType_TrueColour && imageType != ImageType_RunLengthTrueColour)
        return refuse("image type");
    if (depth != 24 && depth != 32)
        return refuse("pixel depth");
    if (descriptor & Descriptor_RightOrigin)
        return refuse("texel origin on the right");
    const PixelFormat format = depth == 24 ? PixelFormat_RGB888 : PixelFormat_RGBA8888;
    // Power-of-two sizes get the full mip chain, which must fit as well.
    const bool chain = isPowerOfTwo(width) && isPowerOfTwo(height);
    if (chainBytes(format, width, height, chain ? TextureFormats::fullChainLength(width, height) : 1, false) <
        0)
        return refuse("size");
    const int bytesPerTexel = depth / 8;
    const int64_t texels = int64_t(width) * height;
    // A run-length image takes at least one header and one texel per 128 texels.
    const int64_t leastBytes = imageType == ImageType_TrueColour ? texels * bytesPerTexel
                                                                 : (texels + 127) / 128 * (1 + bytesPerTexel);
    if (!stream.holdsItems((unsigned long long)leastBytes, 1))
        return refuse("texels beyond the end of the file");

    PlaneTexture* texture = new PlaneTexture;
    texture->createPixels(width, height, format, 1);
    if (imageType == ImageType_TrueColour)
        stream.fread(texture->pixels, int(texels * bytesPerTexel));
    else
        readRunLength(stream, texture->pixels, texels, bytesPerTexel);
    if (stream.hasFailed()) {
        delete texture;
        return refuse("texels cut short");
    }
    swapRedAndBlue(texture->pixels, texels, bytesPerTexel);
    // Memory holds the top row first.
    if (!(descriptor & Descriptor_TopOrigin))
        reverseRows(texture->pixels, width * bytesPerTexel, height);
    if (chain) {
        ExporterMessages messages;
        texture->generateMissingMipmaps(messages);
    }
    return texture;
}

} // namespace Qo
