/*
 * Carries the pixel levels of plane and cube textures into GL and keeps the per-context state in
 * the bitmap manager record found through the texture's repositoryIndex. There are two life
 * cycles. upload and removeFrom count users: the first user on a context creates and defines the
 * GL object, the last one deletes it. createOn and destroyOn set that count directly to one or
 * zero, and lock, unlock and setMipmap then bind the object by its recorded name to replace
 * levels. uploadedContextCount in the texture rises with each object created and falls with each
 * one deleted.
 */
#include <cstring>

#include "Qo/Array.h"
#include "Qo/BitmapManager.h"
#include "Qo/Dxt.h"
#include "Qo/Fatal.h"
#include "Qo/GlDispatch.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Texture.h"
#include "TextureFormats.h"

namespace Qo {

using namespace TextureFormats;

namespace {

// Tokens of optional extensions; each reaches GL only after the matching capability flag of the
// context has been tested.
enum : GLenum {
    Gl_TextureMaxAnisotropy = 0x84FE,
    Gl_Dxt1 = 0x83F1,
    Gl_Dxt3 = 0x83F2,
    Gl_Dxt5 = 0x83F3,
    Gl_Pvrtc4Rgb = 0x8C00,
    Gl_Pvrtc2Rgb = 0x8C01,
    Gl_Pvrtc4Rgba = 0x8C02,
    Gl_Pvrtc2Rgba = 0x8C03,
};

// The record is dereferenced right after the test, so this relies on fatal not returning.
BitmapManager::Record& recordOn(GraphicsContext& ctx, const Texture& texture) {
    BitmapManager::Record* record = ctx.bitmapManager->find(texture.repositoryIndex);
    if (!record)
        fatal("Texture: no slot in the context's bitmap manager");
    return *record;
}

// A power of two has one set bit, which n - 1 clears: 8 & 7 is 0, but 12 & 11 is 8. The n > 0 test
// keeps zero out, which would otherwise pass.
bool isPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// A range test, so the DXT values must stay contiguous in PixelFormat; the same holds for isPvrtc,
// where canSend also needs both 4-bpp values to follow the 2-bpp ones.
bool isDxt(int format) {
    return format >= PixelFormat_DXT1 && format <= PixelFormat_DXT5;
}

bool isPvrtc(int format) {
    return format >= PixelFormat_PVRTC_RGB_2BPP && format <= PixelFormat_PVRTC_RGBA_4BPP;
}

// Whether levels of the format can go to GL on this context. A cube takes only DXT and
// 4-bpp PVRTC faces.
bool canSend(const GraphicsContext& ctx, int format, bool cube) {
    if (isDxt(format))
        return true;
    if (isPvrtc(format))
        return ctx.hasTextureCompressionPvrtc && (!cube || format >= PixelFormat_PVRTC_RGB_4BPP);
    if (cube)
        return false;
    return format == PixelFormat_LA88 || format == PixelFormat_RGB888 || format == PixelFormat_RGBX8888 ||
           format == PixelFormat_RGBA8888_B || format == PixelFormat_RGBA8888;
}

// The same value serves as internal and client format, so this suits only layouts of one byte per
// channel. It acts on whichever texture is bound to the target.
void texImage(GLenum target, int level, GLenum glFormat, int w, int h, const void* data) {
    gl->TexImage2D(target, level, GLint(glFormat), w, h, 0, glFormat, GL_UNSIGNED_BYTE, data);
}

// One level of a format canSend accepts: `bytes` bytes (its stored size) at src.
void sendLevel(const GraphicsContext& ctx, GLenum target, int level, int format, const unsigned char* src,
               int64_t bytes, int w, int h) {
    if (isDxt(format)) {
        if (ctx.hasTextureCompressionS3tc) {
            // A format between DXT1 and DXT3 goes up as DXT3 and one above DXT3 as DXT5: the
            // paired formats share a block layout and differ only in whether colour is
            // premultiplied by alpha.
            const GLenum glFormat = format == PixelFormat_DXT1   ? Gl_Dxt1
                                    : format <= PixelFormat_DXT3 ? Gl_Dxt3
                                                                 : Gl_Dxt5;
            gl->CompressedTexImage2D(target, level, glFormat, w, h, 0, GLsizei(bytes), src);
            return;
        }
        // Without the extension the level goes up decoded.
        const int decoded = decodedFormatOf(format);
        Array<unsigned char> plain(int(Texture::levelSizeInBytes(decoded, w, h)));
        // Cleared first, so that any byte the decoder does not write reaches GL as zero instead of
        // leftover memory.
        std::memset(plain.getItems(), 0, size_t(plain.getCount()));
        Dxt::initialize();
        decodeLevel(format, src, bytes, w, h, plain.getItems());
        texImage(target, level, decoded == PixelFormat_RGB888 ? GL_RGB : GL_RGBA, w, h, plain.getItems());
        return;
    }
    if (isPvrtc(format)) {
        // Indexed by the distance from the first PVRTC format, so the order here must match the
        // order of the PixelFormat values.
        static const GLenum enums[4] = {Gl_Pvrtc2Rgb, Gl_Pvrtc2Rgba, Gl_Pvrtc4Rgb, Gl_Pvrtc4Rgba};
        const GLenum glFormat = enums[format - PixelFormat_PVRTC_RGB_2BPP];
        if (bytes >= 32) {
            gl->CompressedTexImage2D(target, level, glFormat, w, h, 0, GLsizei(bytes), src);
        } else {
            // GL takes at least 32 bytes; a small 2-bpp level holds fewer.
            unsigned char padded[32] = {};
            // A level of 8 stored bytes goes up as those 8 followed by 24 zeros, with 32 given as
            // its size.
            std::memcpy(padded, src, size_t(bytes));
            gl->CompressedTexImage2D(target, level, glFormat, w, h, 0, 32, padded);
        }
        return;
    }
    // canSend has left only LA88, RGB888 and the four-byte formats at this point, so the last case
    // covers all of the latter.
    const GLenum glFormat = format == PixelFormat_LA88     ? GL_LUMINANCE_ALPHA
                            : format == PixelFormat_RGB888 ? GL_RGB
                                                           : GL_RGBA;
    texImage(target, level, glFormat, w, h, src);
}

// Works on the bound texture, so the object must be bound first. A mipmap filter over a chain with
// missing levels makes a GL texture incomplete, which is why callers derive the flag from the
// stored level count.
void setFilters(GraphicsContext& ctx, Texture& texture, bool mipmapped) {
    gl->TexParameterf(texture.target, GL_TEXTURE_MIN_FILTER,
                      GLfloat(mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    gl->TexParameterf(texture.target, GL_TEXTURE_MAG_FILTER, GLfloat(GL_LINEAR));
    recordOn(ctx, texture).mipmapped = mipmapped;
}

// Raises the texture's context count and creates its GL object on ctx, bound.
void createObject(GraphicsContext& ctx, Texture& texture, BitmapManager::Record& record) {
    ++texture.uploadedContextCount;
    ctx.makeCurrent();
    gl->GenTextures(1, &record.name);
    gl->BindTexture(texture.target, record.name);
    // The record may have described an earlier object on this context; a new object starts with
    // none of that state.
    record.ownMaxAnisotropy = record.maxAnisotropy = 0;
    record.mipmapped = record.levelsSkipped = false;
}

// The shared part of uploading: on the first use on ctx the GL object is created and bound
// and setUp defines it; every call counts a user and frees main memory when asked.
template <class SetUp>
void uploadOnce(GraphicsContext& ctx, Texture& texture, bool freeAfterUpload, SetUp setUp) {
    BitmapManager::Record& record = recordOn(ctx, texture);
    if (record.useCount == 0) {
        createObject(ctx, texture, record);
        setUp();
    }
    // Counted even when setUp stopped early without sending a level, so that each upload is
    // balanced by one removeFrom. The freeing comes last because setUp reads the pixels.
    ++record.useCount;
    if (freeAfterUpload)
        texture.freeFromMainMemory();
}

// After the filters: the anisotropy where the GPU has it; whether levels can be sent (a
// format this GPU or this kind does not take is logged and gets none).
bool readyForLevels(GraphicsContext& ctx, Texture& texture, int format, const unsigned char* pixels,
                    bool cube) {
    if (ctx.hasTextureFilterAnisotropic) {
        gl->TexParameteri(texture.target, Gl_TextureMaxAnisotropy, 2);
        BitmapManager::Record& record = recordOn(ctx, texture);
        record.ownMaxAnisotropy = record.maxAnisotropy = 2;
    }
    if (!canSend(ctx, format, cube)) {
        logFailure("upload", texture.name, format);
        return false;
    }
    // Without pixels the object stays in place with its filters set and no levels defined.
    if (!pixels)
        return false;
    // With GL's default alignment of 4, a 3-pixel RGB row of 9 bytes would be read as 12 and the
    // following rows would shift.
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1); // rows are stored without gaps
    return true;
}

void removeTexture(GraphicsContext& ctx, Texture& texture) {
    BitmapManager::Record& record = recordOn(ctx, texture);
    // Only the call that takes the count from 1 to 0 goes on to delete; earlier ones just give up
    // their share.
    if (record.useCount-- != 1)
        return;
    --texture.uploadedContextCount;
    // Texture names belong to a context, so the right one must be current before the name is
    // deleted.
    ctx.makeCurrent();
    gl->DeleteTextures(1, &record.name);
    record.name = 0;
}

} // namespace

void PlaneTexture::upload(GraphicsContext& ctx, bool freeAfterUpload) {
    uploadOnce(ctx, *this, freeAfterUpload, [&] {
        const bool powerOfTwo = isPowerOfTwo(width) && isPowerOfTwo(height);
        setFilters(ctx, *this, nMipmaps >= 2 && powerOfTwo && nMipmaps >= fullChainLength(width, height));
        // OpenGL ES 2 samples sizes that are not powers of two only with clamped edges and without
        // a mipmap filter, hence this and the powerOfTwo term above.
        if (!powerOfTwo) {
            gl->TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLfloat(GL_CLAMP_TO_EDGE));
            gl->TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLfloat(GL_CLAMP_TO_EDGE));
        }
        if (!readyForLevels(ctx, *this, format, pixels, false))
            return;
        // Levels larger than the GPU takes are stepped over.
        GLint maxSize = 0;
        gl->GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        int skip = 0;
        // With level widths 8192, 4096, 2048 and a limit of 2048, skip ends at 2 and stored level
        // 2 becomes GL level 0. If the query leaves maxSize at 0, nothing is skipped; the bound of
        // 31 ends the loop whatever the sizes are.
        while (maxSize > 0 && skip < 31 && (levelWidth(skip) > maxSize || levelHeight(skip) > maxSize))
            ++skip;
        const unsigned char* source = pixels;
        for (int j = 0; j < nMipmaps; ++j) {
            const int64_t bytes = levelSizeInBytes(format, levelWidth(j), levelHeight(j));
            if (j >= skip)
                sendLevel(ctx, GL_TEXTURE_2D, j - skip, format, source, bytes, levelWidth(j), levelHeight(j));
            // Advances over skipped levels too, since the levels lie back to back in pixels.
            source += bytes;
        }
    });
}

void PlaneTexture::removeFrom(GraphicsContext& ctx) {
    removeTexture(ctx, *this);
}

void CubeTexture::upload(GraphicsContext& ctx, bool freeAfterUpload) {
    uploadOnce(ctx, *this, freeAfterUpload, [&] {
        const int log2Size = size > 0 ? floorLog2(size) : 0;
        setFilters(ctx, *this, nMipmaps >= 2 && nMipmaps >= log2Size && isPowerOfTwo(size));
        if (!readyForLevels(ctx, *this, format, pixels, true))
            return;
        const unsigned char* source = pixels;
        // The pixels hold one face after another, each with its whole chain of levels, so source
        // runs on across faces. GL numbers the six face targets consecutively from positive X.
        for (int face = 0; face < 6; ++face)
            for (int j = 0; j < nMipmaps; ++j) {
                const int s = levelSize(j);
                const int64_t bytes = levelSizeInBytes(format, s, s, true);
                sendLevel(ctx, GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face), j, format, source, bytes, s, s);
                source += bytes;
            }
    });
}

void CubeTexture::removeFrom(GraphicsContext& ctx) {
    removeTexture(ctx, *this);
}

// Makes an object with storage but no contents, to be filled through lock and unlock or setMipmap.
// The use count is set to 1, not raised. For an unsupported format it returns false after the
// object has been created and counted.
bool PlaneTexture::createOn(GraphicsContext& ctx) {
    BitmapManager::Record& record = recordOn(ctx, *this);
    record.useCount = 1;
    createObject(ctx, *this, record);
    GLenum glFormat = GL_RGBA;
    GLenum type = GL_UNSIGNED_BYTE;
    if (format == PixelFormat_L8)
        glFormat = GL_LUMINANCE;
    else if (format == PixelFormat_RGBA4444)
        type = GL_UNSIGNED_SHORT_4_4_4_4;
    else if (format != PixelFormat_RGBA8888) {
        logFailure("createOn", name, format);
        return false;
    }
    // A null pointer makes GL reserve the level with undefined contents. setMipmap relies on this
    // storage for RGBA4444.
    for (int j = 0; j < nMipmaps; ++j)
        gl->TexImage2D(GL_TEXTURE_2D, j, GLint(glFormat), levelWidth(j), levelHeight(j), 0, glFormat, type,
                       nullptr);
    if (format != PixelFormat_L8) {
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    return true;
}

// Deletes the object whatever the use count is, and first releases the buffers of levels that were
// locked but never unlocked.
void PlaneTexture::destroyOn(GraphicsContext& ctx) {
    BitmapManager::Record& record = recordOn(ctx, *this);
    record.useCount = 0;
    --uploadedContextCount;
    for (void*& pending : record.lockBuffers) {
        free(pending);
        pending = nullptr;
    }
    ctx.makeCurrent();
    gl->DeleteTextures(1, &record.name);
    record.name = 0;
}

// Hands out a main-memory buffer for one level; nothing is read back from GL, so the caller has to
// write the whole level. The record owns the buffer, and unlock uploads and frees it. Rows are
// tight: an RGBA8888 level 64 wide has a pitch of 256.
bool PlaneTexture::lock(GraphicsContext& ctx, int level, unsigned char*& lockedPixels, int& pitch) {
    lockedPixels = nullptr;
    pitch = 0;
    if ((format != PixelFormat_RGBA8888 && format != PixelFormat_L8) || level < 0 || level >= 16) {
        logFailure("lock", name, format);
        return false;
    }
    BitmapManager::Record& record = recordOn(ctx, *this);
    pitch = (format == PixelFormat_RGBA8888 ? 4 : 1) * levelWidth(level);
    free(record.lockBuffers[level]); // a level locked twice hands out a new buffer
    lockedPixels = allocate(pitch * levelHeight(level));
    record.lockBuffers[level] = lockedPixels;
    return true;
}

bool PlaneTexture::unlock(GraphicsContext& ctx, int level) {
    if (level < 0 || level >= 16)
        return false;
    BitmapManager::Record& record = recordOn(ctx, *this);
    // A level that is not locked has nothing to send, and the call fails before touching GL.
    if (!record.lockBuffers[level])
        return false;
    ctx.makeCurrent();
    gl->BindTexture(GL_TEXTURE_2D, record.name);
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Respecifies the whole level, so no earlier storage for it is needed.
    texImage(GL_TEXTURE_2D, level, format == PixelFormat_L8 ? GL_LUMINANCE : GL_RGBA, levelWidth(level),
             levelHeight(level), record.lockBuffers[level]);
    free(record.lockBuffers[level]);
    record.lockBuffers[level] = nullptr;
    return true;
}

// Sends caller-owned pixels straight to one level. RGBA8888 redefines the level, while RGBA4444
// writes into existing storage, so that level must already have been allocated by createOn.
bool PlaneTexture::setMipmap(GraphicsContext& ctx, int level, const unsigned char* levelPixels) {
    if (format != PixelFormat_RGBA8888 && format != PixelFormat_RGBA4444) {
        logFailure("setMipmap", name, format);
        return false;
    }
    BitmapManager::Record& record = recordOn(ctx, *this);
    ctx.makeCurrent();
    gl->BindTexture(GL_TEXTURE_2D, record.name);
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (format == PixelFormat_RGBA8888)
        texImage(GL_TEXTURE_2D, level, GL_RGBA, levelWidth(level), levelHeight(level), levelPixels);
    else
        gl->TexSubImage2D(GL_TEXTURE_2D, level, 0, 0, levelWidth(level), levelHeight(level), GL_RGBA,
                          GL_UNSIGNED_SHORT_4_4_4_4, levelPixels);
    return true;
}

} // namespace Qo
