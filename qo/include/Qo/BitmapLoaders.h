#pragma once

// The engine's texture file readers: its own `.qot` files, DDS and TGA. They are linked and
// registered through engineBitmapLoaders (BitmapLoader.cpp); callers load through
// BitmapLoader::sloadTexture.

#include "Qo/BitmapLoader.h"

namespace Qo {

class PlaneTexture;

// `.qot`: a small header and the pixels as the texture classes hold them; block-compressed
// plane textures keep the parts of their blocks regrouped in the file.
class BitmapLoader_Qo : public BitmapLoader {
public:
    BitmapLoader_Qo() : BitmapLoader(ConstString("Qo", 2), 100) {}
    // The signature and a texture kind (16 plane, 18 cube) in the first 8 bytes.
    bool canLoad(InputStream& stream) override;
    Texture* loadTexture(InputStream& stream, VMemoryAllocator_Raw* objectAllocator,
                         VMemoryAllocator_Raw* pixelAllocator) override;
    // A plane file into the given plane texture, whose pixels it replaces; false for any
    // other kind or texture.
    bool reloadTexture(InputStream& stream, Texture& texture) override;
};

// DXT1 to DXT5 and 32-bit BGRA, plane or cube. Objects and pixels come from the heap.
class BitmapLoader_Dds : public BitmapLoader {
public:
    BitmapLoader_Dds() : BitmapLoader(ConstString("Dds", 3), 0) {}
    // Any file that begins with "DDS ".
    bool canLoad(InputStream& stream) override;
    Texture* loadTexture(InputStream& stream, VMemoryAllocator_Raw* objectAllocator,
                         VMemoryAllocator_Raw* pixelAllocator) override;
};

// 24- and 32-bit true colour, plain or run-length encoded. Objects and pixels come from the
// heap.
class BitmapLoader_Tga : public BitmapLoader {
public:
    BitmapLoader_Tga() : BitmapLoader(ConstString("Tga", 3), 0) {}
    // Colour-map type 0 or 1 and image type 1, 2, 3, 9, 10 or 11.
    bool canLoad(InputStream& stream) override;
    Texture* loadTexture(InputStream& stream, VMemoryAllocator_Raw* objectAllocator,
                         VMemoryAllocator_Raw* pixelAllocator) override;
};

extern BitmapLoader_Qo bitmapLoader_qo;
extern BitmapLoader_Dds bitmapLoader_dds;
extern BitmapLoader_Tga bitmapLoader_tga;

// The `.qot` plane reader: everything after the kind word into an empty plane texture.
// On false the texture holds no pixels.
bool loadTexture(InputStream& stream, PlaneTexture& texture);

} // namespace Qo
