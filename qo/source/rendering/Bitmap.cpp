/*
 * Allocates and frees pixel memory through pixelAllocator if set, otherwise with new[] and
 * delete[]; pixelAllocator must be the same for both calls on a block.
 */
#include "Qo/Bitmap.h"

#include "Qo/Fatal.h"

namespace Qo {

unsigned char* Bitmap::allocate(int bytes) {
    if (bytes < 0)
        fatal("Bitmap::allocate with a negative size");
    if (pixelAllocator)
        return static_cast<unsigned char*>(pixelAllocator->allocate(bytes));
    return new unsigned char[size_t(bytes)];
}

void Bitmap::free(void* pixels) {
    if (pixelAllocator) {
        pixelAllocator->free(pixels);
        return;
    }
    delete[] static_cast<unsigned char*>(pixels);
}

} // namespace Qo
