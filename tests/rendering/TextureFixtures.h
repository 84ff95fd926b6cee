#pragma once

// Textures for the texture suites: a texture of any kind in a bitmap-repository slot for
// the test's life, filled from given bytes, and a graphics context on the recording fake.

#include "Qo/BitmapManager.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Texture.h"

#include "support/LogLines.h"
#include "support/gl/RecordedContext.h"

#include <gtest/gtest.h>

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

} // namespace qotest
