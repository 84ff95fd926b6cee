#pragma once

// A pixel or object allocator that records every block it hands out and takes back, so
// that a test can state what a call allocated and that nothing is left over.

#include "Qo/Bitmap.h"

#include <algorithm>
#include <vector>

namespace qotest {

class CountingAllocator : public Qo::VMemoryAllocator_Raw {
public:
    std::vector<int> sizes;   // of every allocation, in order
    std::vector<void*> freed; // every block given back, in order
    std::vector<void*> live;  // blocks not given back yet (LeakSanitizer reports them)

    void* allocate(int bytes) override {
        sizes.push_back(bytes);
        // One byte more, so that a zero-sized block is still a distinct address.
        void* block = new unsigned char[size_t(bytes) + 1];
        live.push_back(block);
        return block;
    }
    void free(void* block) override {
        freed.push_back(block);
        live.erase(std::remove(live.begin(), live.end(), block), live.end());
        delete[] static_cast<unsigned char*>(block);
    }
};

} // namespace qotest
