#pragma once

// Display images: 2-bit dot values packed four to a byte (value k of a row-major image in
// bits 2(k mod 4) and 2(k mod 4) + 1 of byte k / 4), 3 meaning transparent. The pixel
// blocks are shared process-wide through the image repository.

#include "DotMatrix/dotmatrix_misc.h"
#include "Qo/Array.h"
#include "Qo/Loadable.h"

#include <cstdint>

class DotMatrixImage : public DmxSafeDump::Node, public Qo::Loadable {
public:
    const uint8_t* data = nullptr; // the repository's block
    int32_t width = 0;             // outline margin included
    int32_t height = 0;
    int32_t border = -1; // -1 plain; else the outline's dot value

    DotMatrixImage() {}

    // Reads one image record from the stream's position: plain (border -1) or outlined.
    // False, with nothing stored, when the record is cut or claims more than the stream holds.
    bool loadableLoad(const Qo::PureString& path, Qo::InputStream& stream, Qo::LoadEvents* events) override;
    // Pixels belong to the repository: only the image's own fields are cleared.
    void loadableDestroy() override;

    // Bytes the image's block holds: every value of the image, rounded up.
    int64_t storedBytes() const { return (int64_t(width) * height + 3) / 4; }
    int valueAt(int column, int row) const {
        const int64_t k = int64_t(row) * width + column;
        return (data[k >> 2] >> (2 * (k & 3))) & 3;
    }
};

// Identical pixel blocks stored once, for every table loaded since the last destroy. Used by
// one thread at a time (the loader thread while a table is built).
class DotMatrixImageRepository {
public:
    struct Node {
        uint32_t hash;
        uint8_t* bytes; // from the game allocator
        int32_t length;
        int32_t nextInBucket; // -1 at the end
    };

    int32_t buckets[256];
    Qo::DynamicArray<Node> nodes;

    DotMatrixImageRepository();
    DotMatrixImageRepository(const DotMatrixImageRepository&) = delete;
    DotMatrixImageRepository& operator=(const DotMatrixImageRepository&) = delete;

    // A stored block equal to the bytes (a copy made when none is).
    const uint8_t* add(const uint8_t* bytes, int length);
    // Forgets every block; their storage goes with the game allocator.
    void destroy();
};

extern DotMatrixImageRepository dotMatrixImageRepository;
