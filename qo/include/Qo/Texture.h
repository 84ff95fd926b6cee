#pragma once

// Textures: images kept in main memory after loading and on the GPU after upload. A plane
// texture is a 2-D image with a chain of mip levels; a cube texture six square faces, each
// with its own chain. Pixels are one block: level 0, then level 1, and so on, rows top
// first without gaps; a cube holds its faces +X, -X, +Y, -Y, +Z, -Z one after another.

#include <cstdint>

#include "Qo/Bitmap.h"
#include "Qo/String.h"

namespace Qo {

class BufferedOutputStream;

enum : unsigned {
    GlTarget_Texture2D = 3553,       // GL_TEXTURE_2D
    GlTarget_TextureCubeMap = 34067, // GL_TEXTURE_CUBE_MAP
};

// A pixel-format code, 0 to 89; -1 means no pixels yet. The named codes are those whose
// contents this platform reads, converts or uploads; the others only have their sizes.
enum PixelFormat : int {
    PixelFormat_None = -1,
    PixelFormat_L8 = 0,
    PixelFormat_LA88 = 1,
    PixelFormat_RGBA4444 = 2,
    PixelFormat_RGB888 = 24,
    PixelFormat_XRGB8888 = 26,
    PixelFormat_RGBX8888 = 28,
    PixelFormat_ARGB8888 = 30,
    PixelFormat_RGBA8888_B = 31,
    PixelFormat_RGBA8888 = 32,
    PixelFormat_DXT1 = 34,
    PixelFormat_DXT2 = 35,
    PixelFormat_DXT3 = 36,
    PixelFormat_DXT4 = 37,
    PixelFormat_DXT5 = 38,
    PixelFormat_BC5 = 39,
    PixelFormat_PVRTC_RGB_2BPP = 40,
    PixelFormat_PVRTC_RGBA_2BPP = 41,
    PixelFormat_PVRTC_RGB_4BPP = 42,
    PixelFormat_PVRTC_RGBA_4BPP = 43,
    PixelFormat_ETC1 = 48,
    PixelFormat_SwappedDXT1 = 55, // 55-60: 34-39 with the bytes of every 16-bit word swapped
    PixelFormat_SwappedBC5 = 60,
    PixelFormat_MortonRGBA8888 = 68,
    PixelFormat_MortonDXT1 = 69, // 69-73: 34-38 with blocks in Morton order
    PixelFormat_MortonDXT5 = 73,
    PixelFormat_Plain24 = 74,
    PixelFormat_TiledRGBA = 75,      // 8x8 tiles, rows from the bottom, alpha first
    PixelFormat_TiledETC1 = 76,      // 2x2-block groups, rows from the bottom, bytes reversed
    PixelFormat_TiledETC1Alpha = 77, // as 76 with 8 bytes of 4-bit alpha before each block
    PixelFormat_Count = 90,
};

// Bits per pixel and whether the format carries alpha, indexed by the code.
extern const uint16_t pixelSizeInBitsTable[PixelFormat_Count];
extern const uint8_t hasAlphaChannelTable[PixelFormat_Count];

// Messages of the exporter operations, appended as text.
class ExporterMessages {
public:
    String text;
    void add(const PureString& message) { text += message; }
};

class Texture : public Bitmap {
public:
    // The request of a platform conversion (an exporter operation).
    struct ConvertParameters {
        int32_t kind = 0; // 1, 2, 4, 5, 6 or 9
        bool invert = false;
        bool compressToDxt = false;
        bool platformCompression = false;
        bool compressToPvrtc = false;
        int64_t value = 0;
    };

    unsigned target; // the GL texture target

    explicit Texture(unsigned glTarget) : target(glTarget) {}

    // Operations that fail return false and leave the texture as it was, usable. Here
    // every one fails; the plane and cube textures override what they handle.
    virtual bool dropBottomMipmaps(ExporterMessages& messages);
    virtual bool dropTopMipmap(int n);
    virtual bool dropTopMipmapIfPossible(int n);
    virtual bool generateMissingMipmaps(ExporterMessages& messages);
    virtual bool tintMipmaps();
    virtual bool convertTo(PixelFormat format);
    // Plain pixels from block-compressed or reordered ones, all levels.
    virtual bool decompress();
    virtual bool compressToDxt();
    virtual bool compressWithPvrtexLib(PixelFormat format, ExporterMessages& messages);
    virtual bool hasAlphaChannel() const;
    virtual bool isAlphaChannelFullyOpaque() const;
    virtual bool removeAlphaChannel();
    virtual bool convertTo(const ConvertParameters& parameters, ExporterMessages& messages);
    virtual bool saveQot(BufferedOutputStream& out) const;
    virtual bool saveDds(BufferedOutputStream& out) const;

    // True for a code of the tables (0 to 89).
    static bool isKnownFormat(int format) { return format >= 0 && format < PixelFormat_Count; }
    // Bytes of one level by the size rules: of a plane texture, or (cube) of a cube face
    // level whose edge is the larger of w and h; 0 for an unknown format. Sizes from outside
    // data are checked by their loaders before the result is trusted as an int.
    static int64_t levelSizeInBytes(int format, int width, int height, bool cube = false);
};

class GraphicsContext;

class PlaneTexture : public Texture {
public:
    int32_t width = 0;
    int32_t height = 0;
    int32_t nMipmaps = 0; // levels held, level 0 the largest
    PixelFormat format = PixelFormat_None;
    unsigned char* pixels = nullptr; // null when not in main memory

    PlaneTexture() : Texture(GlTarget_Texture2D) {}
    ~PlaneTexture() override;

    void upload(GraphicsContext& ctx, bool freeAfterUpload) override;
    void removeFrom(GraphicsContext& ctx) override;
    void freeFromMainMemory() override;
    int sizeInMainMemory() const override;

    bool dropBottomMipmaps(ExporterMessages& messages) override;
    bool dropTopMipmap(int n) override;
    bool dropTopMipmapIfPossible(int n) override;
    bool generateMissingMipmaps(ExporterMessages& messages) override;
    using Texture::convertTo;
    bool convertTo(PixelFormat format) override;
    bool decompress() override;
    bool hasAlphaChannel() const override;

    // Stores the four values and allocates sizeInBytes bytes (0: pixelsSizeInBytes()).
    // Earlier pixels are not freed; the caller fills the block.
    unsigned char* createPixels(int width, int height, PixelFormat format, int nMipmaps, int sizeInBytes = 0);
    int pixelsSizeInBytes() const;
    // Level i is max(1, width >> i) by max(1, height >> i).
    int levelWidth(int level) const { return width >> level > 0 ? width >> level : 1; }
    int levelHeight(int level) const { return height >> level > 0 ? height >> level : 1; }

    // Textures written on the GPU directly (L8, RGBA8888, RGBA4444). createOn defines every
    // level without data; lock hands out a CPU buffer for one level (its row length in
    // pitch) that unlock sends and frees; setMipmap sends the caller's pixels.
    bool createOn(GraphicsContext& ctx);
    void destroyOn(GraphicsContext& ctx);
    bool lock(GraphicsContext& ctx, int level, unsigned char*& lockedPixels, int& pitch);
    bool unlock(GraphicsContext& ctx, int level);
    bool setMipmap(GraphicsContext& ctx, int level, const unsigned char* levelPixels);

private:
    void replacePixels(unsigned char* fresh);
};

class CubeTexture : public Texture {
public:
    int32_t size = 0; // edge of each face at level 0
    int32_t nMipmaps = 0;
    PixelFormat format = PixelFormat_None;
    unsigned char* pixels = nullptr;

    CubeTexture() : Texture(GlTarget_TextureCubeMap) {}
    ~CubeTexture() override;

    void upload(GraphicsContext& ctx, bool freeAfterUpload) override;
    void removeFrom(GraphicsContext& ctx) override;
    void freeFromMainMemory() override;
    int sizeInMainMemory() const override;

    // Dropping levels of a cube does nothing.
    bool dropTopMipmapIfPossible(int n) override;
    bool decompress() override;
    bool hasAlphaChannel() const override;

    // The default size is six times pixelsSizeInBytes_face().
    unsigned char* createPixels(int size, PixelFormat format, int nMipmaps, int sizeInBytes = 0);
    int pixelsSizeInBytes_face() const;
    int pixelsSizeInBytes_face(int level) const;
    int levelSize(int level) const { return size >> level > 0 ? size >> level : 1; }
};

// Positions in the reordered formats. psp2MortonInterleave: x and y in a w x h grid
// (widthBits, heightBits their base-2 logarithms) in Morton order. ctrUncompressedZig: a
// texel in 8x8 tiles with rows from the bottom. ctrCompressedZig: a block in 2x2-block
// groups with rows from the bottom.
int psp2MortonInterleave(int x, int widthBits, int y, int heightBits);
int ctrUncompressedZig(int x, int y, int width, int height);
int ctrCompressedZig(int blockX, int blockY, int blocksWide, int blocksHigh);

} // namespace Qo
