#pragma once

// Every texture of the engine is a bitmap: a resource that can be put on a graphics context,
// shared by reference counting, with its name, its slot in the texture repository and the
// allocator its pixel memory comes from.

#include "Qo/GraphicsResource.h"
#include "Qo/String.h"
#include "Qo/VSharedObject.h"

namespace Qo {

// Raw memory for pixels. Null wherever one may be given means the ordinary heap.
class VMemoryAllocator_Raw {
public:
    virtual ~VMemoryAllocator_Raw() {}
    virtual void* allocate(int bytes) = 0;
    virtual void free(void* block) = 0;
};

class Bitmap : public GraphicsResource, public VSharedObject {
public:
    int repositoryIndex = -1; // -1 while in no repository slot
    String name;              // as a rule the file it was read from; null until named
    VMemoryAllocator_Raw* pixelAllocator = nullptr;

    Bitmap() {}
    ~Bitmap() override {}

    // Bytes of pixels held in main memory, 0 when none.
    virtual int sizeInMainMemory() const = 0;

    // Pixel memory: from the pixel allocator when one is set, else from the heap. A negative
    // size is a programming error.
    unsigned char* allocate(int bytes);
    // A null block is ignored.
    void free(void* pixels);
};

} // namespace Qo
