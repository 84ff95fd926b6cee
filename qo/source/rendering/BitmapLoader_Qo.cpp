#include "Qo/BitmapLoaders.h"

#include <climits>
#include <new>

#include "Qo/InputStream.h"
#include "Qo/Log.h"
#include "Qo/Texture.h"
#include "TextureFiles.h"
#include "TextureFormats.h"

namespace Qo {

BitmapLoader_Qo bitmapLoader_qo;

using namespace TextureFiles;

namespace {

const unsigned char signature[4] = {0x51, 0x4F, 0x1A, 0xCD};
enum : uint32_t { Kind_Plane = 16, Kind_Cube = 18 };

uint32_t little32(const unsigned char* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Soft reads: a short file is refused by the result, the stream's handler is not told.
bool readWords(InputStream& stream, uint32_t* words, int count) {
    unsigned char bytes[16];
    if (stream.read(bytes, 4 * count) != 4 * count)
        return false;
    for (int i = 0; i < count; ++i)
        words[i] = little32(bytes + 4 * i);
    return true;
}

// Signature and kind; 0 when they are not there.
uint32_t readKind(InputStream& stream) {
    unsigned char head[8];
    if (stream.read(head, 8) != 8 || head[0] != signature[0] || head[1] != signature[1] ||
        head[2] != signature[2] || head[3] != signature[3])
        return 0;
    return little32(head + 4);
}

// The PixelFormat of a file pixel code that both columns list: the three block groups,
// PVRTC, ETC1 and codes 144-147; -1 for the others.
int sharedFormatOf(uint32_t code) {
    if (code >= 64 && code <= 68)
        return int(code) - 30;
    if (code >= 80 && code <= 84)
        return int(code) - 25;
    if (code >= 96 && code <= 100)
        return int(code) - 27;
    if (code >= 128 && code <= 131)
        return int(code) - 88;
    if (code >= 144 && code <= 147)
        return int(code) - 70;
    return code == 138 ? int(PixelFormat_ETC1) : -1;
}

// The PixelFormat of a code of the plane column, or -1 when the column does not list it.
int planeFormatOf(uint32_t code) {
    if (sharedFormatOf(code) >= 0)
        return sharedFormatOf(code);
    if (code >= 160 && code <= 163)
        return int(code) - 82;
    switch (code) {
    case 20:
        return PixelFormat_RGB888;
    case 22:
        return PixelFormat_RGBA8888;
    case 23:
        return PixelFormat_ARGB8888;
    case 24:
        return PixelFormat_RGBX8888;
    case 192:
        return PixelFormat_MortonRGBA8888;
    default:
        return -1;
    }
}

// The cube column adds the second family of 2- and 4-bit formats.
int cubeFormatOf(uint32_t code) {
    if (code >= 132 && code <= 135)
        return int(code) - 88;
    return sharedFormatOf(code);
}

bool isRegroupedCode(uint32_t code) {
    return (code >= 64 && code <= 68) || (code >= 80 && code <= 84) || (code >= 96 && code <= 100);
}

// Reads `count` items of `itemBytes` bytes, item i to destination + i * stride; with `pad`
// at 0 or above the byte after each item becomes pad. Every destination byte is written
// once, straight from the stream's window where the bytes are there.
bool readSpread(InputStream& stream, unsigned char* destination, int64_t count, int itemBytes, int stride,
                int pad = -1) {
    for (int64_t i = 0; i < count; ++i, destination += stride) {
        if (stream.read(destination, itemBytes) != itemBytes)
            return false;
        if (pad >= 0)
            destination[itemBytes] = (unsigned char)pad;
    }
    return true;
}

// Blocks regrouped in the file: 8-byte blocks as all first words, then all second words;
// 16-byte blocks as all bytes 0-7, then all bytes 8-11, then all bytes 12-15. A chain that
// is not whole blocks (the Morton codes at levels the size rules count per texel) ends
// with its last bytes as they are.
bool readRegrouped(InputStream& stream, unsigned char* pixels, int64_t bytes, int blockBytes) {
    const int64_t blocks = bytes / blockBytes;
    const bool ok =
        blockBytes == 8
            ? readSpread(stream, pixels, blocks, 4, 8) && readSpread(stream, pixels + 4, blocks, 4, 8)
            : readSpread(stream, pixels, blocks, 8, 16) && readSpread(stream, pixels + 8, blocks, 4, 16) &&
                  readSpread(stream, pixels + 12, blocks, 4, 16);
    const int tail = int(bytes - blocks * blockBytes);
    return ok && stream.read(pixels + blocks * blockBytes, tail) == tail;
}

template <class T> T* createObject(VMemoryAllocator_Raw* allocator) {
    if (!allocator)
        return new T;
    return new (allocator->allocate(int(sizeof(T)))) T;
}

template <class T> void releaseObject(T* object, VMemoryAllocator_Raw* allocator) {
    if (!allocator) {
        delete object;
        return;
    }
    object->~T();
    allocator->free(object);
}

Texture* loadCube(InputStream& stream, VMemoryAllocator_Raw* objectAllocator,
                  VMemoryAllocator_Raw* pixelAllocator) {
    uint32_t header[3];
    if (!readWords(stream, header, 3)) {
        logRefusal(log_bitmap_qo, "short cube header");
        return nullptr;
    }
    const int format = cubeFormatOf(header[0]);
    const int64_t faceBytes =
        format < 0 ? -1 : chainBytes(format, int(header[1]), int(header[1]), int(header[2]), true);
    if (format < 0 || faceBytes < 0 || 6 * faceBytes > INT_MAX) {
        logRefusal(log_bitmap_qo, "cube pixel code, size or mip count");
        return nullptr;
    }
    if (!streamHolds(stream, 6 * faceBytes)) {
        logRefusal(log_bitmap_qo, "cube data beyond the end of the file");
        return nullptr;
    }
    CubeTexture* texture = createObject<CubeTexture>(objectAllocator);
    texture->pixelAllocator = pixelAllocator;
    texture->createPixels(int(header[1]), PixelFormat(format), int(header[2]));
    // The faces follow each other in the file as in memory: one run.
    if (stream.read(texture->pixels, int(6 * faceBytes)) != int(6 * faceBytes)) {
        logRefusal(log_bitmap_qo, "cube data cut short");
        releaseObject(texture, objectAllocator);
        return nullptr;
    }
    return texture;
}

} // namespace

bool loadTexture(InputStream& stream, PlaneTexture& texture) {
    uint32_t header[4];
    if (!readWords(stream, header, 4)) {
        logRefusal(log_bitmap_qo, "short plane header");
        return false;
    }
    const uint32_t code = header[0];
    const int format = planeFormatOf(code);
    const int width = int(header[1]), height = int(header[2]), levels = int(header[3]);
    const int64_t bytes = format < 0 ? -1 : chainBytes(format, width, height, levels, false);
    if (bytes < 0) {
        logRefusal(log_bitmap_qo, "plane pixel code, size or mip count");
        return false;
    }
    // Code 24 keeps three of every four bytes in the file.
    const int64_t fileBytes = code == 24 ? bytes / 4 * 3 : bytes;
    if (!streamHolds(stream, fileBytes)) {
        logRefusal(log_bitmap_qo, "plane data beyond the end of the file");
        return false;
    }
    unsigned char* pixels = texture.createPixels(width, height, PixelFormat(format), levels);
    bool ok;
    if (code == 24)
        ok = readSpread(stream, pixels, bytes / 4, 3, 4, 255);
    else if (isRegroupedCode(code))
        ok = readRegrouped(stream, pixels, bytes, TextureFormats::blockBytes(format));
    else
        ok = stream.read(pixels, int(bytes)) == int(bytes);
    if (!ok) {
        logRefusal(log_bitmap_qo, "plane data cut short");
        texture.freeFromMainMemory();
    }
    return ok;
}

bool BitmapLoader_Qo::canLoad(InputStream& stream) {
    const long long start = stream.position();
    const uint32_t kind = readKind(stream);
    stream.seekSet(start);
    return kind == Kind_Plane || kind == Kind_Cube;
}

Texture* BitmapLoader_Qo::loadTexture(InputStream& stream, VMemoryAllocator_Raw* objectAllocator,
                                      VMemoryAllocator_Raw* pixelAllocator) {
    const uint32_t kind = readKind(stream);
    if (kind == Kind_Cube)
        return loadCube(stream, objectAllocator, pixelAllocator);
    if (kind != Kind_Plane) {
        logRefusal(log_bitmap_qo, "signature or kind");
        return nullptr;
    }
    PlaneTexture* texture = createObject<PlaneTexture>(objectAllocator);
    texture->pixelAllocator = pixelAllocator;
    if (Qo::loadTexture(stream, *texture))
        return texture;
    releaseObject(texture, objectAllocator);
    return nullptr;
}

bool BitmapLoader_Qo::reloadTexture(InputStream& stream, Texture& texture) {
    PlaneTexture* plane = dynamic_cast<PlaneTexture*>(&texture);
    if (!plane || readKind(stream) != Kind_Plane)
        return false;
    // The old pixels go first: createPixels does not free them.
    plane->freeFromMainMemory();
    return Qo::loadTexture(stream, *plane);
}

} // namespace Qo
