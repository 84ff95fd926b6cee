#pragma once

// Untrusted texture file bytes through the loader registry, as a package entry is read: a
// texture that comes out must hold exactly the pixel bytes its size rules give, every one
// readable. A texture built by the loader of the given name has reached the reader its target
// is named for.

#include "Qo/BitmapLoader.h"
#include "Qo/InputStream.h"
#include "Qo/Texture.h"

#include <cstddef>
#include <cstdint>

// Keeps the reads of every pixel byte.
inline volatile unsigned fuzzTextureSink = 0;

inline int fuzzTextureFile(const uint8_t* data, size_t size, const char* loaderName) {
    if (size > (1u << 20))
        return 0;
    Qo::MemoryInputStream stream(data, int(size));
    Qo::Texture* texture = Qo::BitmapLoader::sloadTexture(stream, nullptr, nullptr);
    if (!texture)
        return 0;
    // The loader that took the bytes: the first in the list that accepts them.
    Qo::MemoryInputStream again(data, int(size));
    for (Qo::BitmapLoader* loader = Qo::BitmapLoader::m_loaders.head; loader; loader = loader->next)
        if (loader->canLoad(again)) {
            if (loader->name == loaderName)
                fuzzReached();
            break;
        }
    const unsigned char* pixels = nullptr;
    if (auto* plane = dynamic_cast<Qo::PlaneTexture*>(texture))
        pixels = plane->pixels;
    else if (auto* cube = dynamic_cast<Qo::CubeTexture*>(texture))
        pixels = cube->pixels;
    const int bytes = texture->sizeInMainMemory();
    // A loaded texture always holds its pixels (a tiny level of a 2- or 4-bit format may
    // count 0 bytes by the size rules).
    if (!pixels || bytes < 0)
        __builtin_trap();
    unsigned sum = 0;
    for (int i = 0; i < bytes; ++i)
        sum += pixels[i];
    fuzzTextureSink = sum;
    delete texture;
    return 0;
}
