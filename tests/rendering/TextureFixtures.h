#pragma once

// Textures for the texture suites: a texture of any kind in a bitmap-repository slot for
// the test's life, filled from given bytes, a graphics context on the recording fake, and the
// read-back of a texture drawn on Mesa.

#include "Qo/BitmapManager.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Texture.h"

#include "support/LogLines.h"
#include "support/gl/HeadlessGl.h"
#include "support/gl/RecordedContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qotest {

// A texture held by the test (its own reference) and by a repository slot.
template <class T> struct Slotted {
    T texture;
    Slotted() {
        texture.addOwnerReference();
        Qo::bitmapRepository.add(texture, true);
    }
    ~Slotted() {
        Qo::bitmapRepository.remove(texture);
        texture.dropOwnerReference();
    }
    T* operator->() { return &texture; }
    T& operator*() { return texture; }
};

// Fills a plane texture; the bytes must match the size rules.
inline void fill(Qo::PlaneTexture& t, int width, int height, Qo::PixelFormat format, int levels,
                 const std::vector<uint8_t>& bytes) {
    t.freeFromMainMemory();
    t.createPixels(width, height, format, levels);
    EXPECT_EQ(size_t(t.pixelsSizeInBytes()), bytes.size()) << "fixture size for format " << int(format);
    if (!bytes.empty())
        std::memcpy(t.pixels, bytes.data(), std::min(bytes.size(), size_t(t.pixelsSizeInBytes())));
}

inline void fill(Qo::CubeTexture& t, int size, Qo::PixelFormat format, int levels,
                 const std::vector<uint8_t>& bytes) {
    t.freeFromMainMemory();
    t.createPixels(size, format, levels);
    EXPECT_EQ(size_t(6 * t.pixelsSizeInBytes_face()), bytes.size())
        << "fixture size for format " << int(format);
    std::memcpy(t.pixels, bytes.data(), std::min(bytes.size(), size_t(6 * t.pixelsSizeInBytes_face())));
}

inline std::vector<uint8_t> pixelsOf(const Qo::PlaneTexture& t) {
    return t.pixels ? std::vector<uint8_t>(t.pixels, t.pixels + t.pixelsSizeInBytes())
                    : std::vector<uint8_t>();
}

// A graphics context on the recording fake with its construction calls cleared, and the
// bitmap-manager records of textures on it.
struct TextureContext : RecordedContext {
    explicit TextureContext(const char* extensions = "") : RecordedContext(extensions, 320, 200) {
        gl.clear();
    }
    Qo::BitmapManager::Record& record(const Qo::Texture& t) {
        return context.bitmapManager->records[t.repositoryIndex];
    }
};

// A texture drawn over a target of its own size reads back texel for texel (GL row 0 is the
// texture's first row).
inline void expectDrawn(Qo::GraphicsContext& ctx, const Qo::PlaneTexture& t, int width, int height,
                        const std::vector<Rgba>& texels, const char* what) {
    // Mesa's software sampler blurs even unscaled texels under any anisotropy above 1, so
    // the read-back compares texels without it.
    Qo::gl->BindTexture(GL_TEXTURE_2D, ctx.textureName(t));
    Qo::gl->TexParameteri(GL_TEXTURE_2D, 0x84FE, 1);
    Qo::gl->Viewport(0, 0, width, height);
    drawTexturedQuad(ctx.textureName(t));
    const std::vector<Rgba> drawn = readPixels(0, 0, width, height);
    for (size_t i = 0; i < texels.size(); ++i) {
        const Rgba& d = drawn[i];
        const Rgba& e = texels[i];
        EXPECT_TRUE(std::abs(d.r - e.r) <= 2 && std::abs(d.g - e.g) <= 2 && std::abs(d.b - e.b) <= 2 &&
                    std::abs(d.a - e.a) <= 2)
            << what << ": texel " << i << " drew " << d << ", expected " << e;
    }
}

} // namespace qotest
