/*
 * Reads packed two-bit images from a stream, adds an outline to those that ask for one, and stores
 * the result in a process-wide pool of pixel blocks. An image builds its pixels in a Scratch block
 * and passes them to the repository, which copies them or returns an equal block it already has.
 * Since blocks are shared, nothing may write through an image's data.
 */
#include "DotMatrix/dotmatrix_image.h"

#include "App/Applet.h"
#include "Qo/Hash.h"
#include "Qo/InputStream.h"

#include <cstring>

DotMatrixImageRepository dotMatrixImageRepository;

namespace {

// A block of n bytes: on the stack up to 16 KiB, else from the heap.
class Scratch {
public:
    // The outlined path holds two of these at once, so loading can take a little over 32 KiB of
    // stack.
    explicit Scratch(int64_t n) : m_bytes(n <= int64_t(sizeof m_local) ? m_local : new uint8_t[size_t(n)]) {}
    ~Scratch() {
        if (m_bytes != m_local)
            delete[] m_bytes;
    }
    // m_bytes may point into the object itself, so a copy would refer to the wrong block.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    uint8_t* get() { return m_bytes; }

private:
    uint8_t m_local[16384];
    uint8_t* m_bytes;
};

void setValue(uint8_t* bytes, int64_t k, int v) {
    const int shift = int(2 * (k & 3));
    bytes[k >> 2] = uint8_t((bytes[k >> 2] & ~(3 << shift)) | (v << shift));
}
int getValue(const uint8_t* bytes, int64_t k) {
    return (bytes[k >> 2] >> (2 * (k & 3))) & 3;
}

} // namespace

bool DotMatrixImage::loadableLoad(const Qo::PureString&, Qo::InputStream& stream, Qo::LoadEvents*) {
    const int64_t w = stream.fread_u16();
    const int64_t h = stream.fread_u16();
    if (stream.hasFailed())
        return false;
    // Needs 64 bits: 65535 x 65535 does not fit in 32 signed bits. The byte counts, a quarter of
    // that, do fit the int casts below.
    const int64_t values = w * h;
    if (border == -1) {
        // Files carry floor(wh / 4) bytes; the values of a last partial byte stay 3.
        const int64_t fileBytes = values / 4, stored = (values + 3) / 4;
        if (!stream.holdsItems((unsigned long long)fileBytes, 1))
            return false;
        Scratch scratch(stored);
        uint8_t* bytes = scratch.get();
        // A 5 x 3 image has 15 values, so the file carries 3 bytes and 4 are stored; values 12 to
        // 14 come from this filler and are transparent.
        if (stored > fileBytes)
            bytes[stored - 1] = 0xFF;
        stream.fread(bytes, int(fileBytes));
        if (stream.hasFailed())
            return false;
        data = dotMatrixImageRepository.add(bytes, int(stored));
        width = int32_t(w);
        height = int32_t(h);
        return true;
    }

    const int64_t fileBytes = (values + 3) / 4;
    if (!stream.holdsItems((unsigned long long)fileBytes, 1))
        return false;
    // One extra dot on each side gives every source dot four neighbours inside the image, so the
    // outline needs no edge tests.
    const int64_t ow = w + 2, oh = h + 2, stored = (ow * oh + 3) / 4;
    Scratch source(fileBytes > 0 ? fileBytes : 1);
    stream.fread(source.get(), int(fileBytes));
    if (stream.hasFailed())
        return false;
    Scratch scratch(stored);
    uint8_t* bytes = scratch.get();
    std::memset(bytes, 0xFF, size_t(stored));
    const int outline = border & 3;
    int64_t k = 0;
    for (int64_t r = 0; r < h; ++r) {
        for (int64_t c = 0; c < w; ++c, ++k) {
            const int v = getValue(source.get(), k);
            if (v == 3)
                continue;
            // Stored without a test, so a dot replaces an outline value that an earlier neighbour
            // left here. The outline below fills only places still at 3 and never covers a dot.
            // With ow 7, the first dot lands at 8 and its neighbours are 9, 7, 15 and 1.
            setValue(bytes, (r + 1) * ow + c + 1, v);
            // right, left, below, above
            const int64_t around[4] = {(r + 1) * ow + c + 2, (r + 1) * ow + c, (r + 2) * ow + c + 1,
                                       r * ow + c + 1};
            for (int64_t n : around)
                if (getValue(bytes, n) == 3)
                    setValue(bytes, n, outline);
        }
    }
    data = dotMatrixImageRepository.add(bytes, int(stored));
    width = int32_t(ow);
    height = int32_t(oh);
    return true;
}

void DotMatrixImage::loadableDestroy() {
    data = nullptr;
    width = 0;
    height = 0;
}

DotMatrixImageRepository::DotMatrixImageRepository() {
    for (int32_t& b : buckets)
        b = -1;
}

const uint8_t* DotMatrixImageRepository::add(const uint8_t* bytes, int length) {
    const uint32_t hash = Qo::fastJenkinsHash(bytes, length);
    int32_t& head = buckets[hash & 0xFF];
    // Chains link by index, which stays valid when the nodes array grows. The hash and length
    // tests spare most byte comparisons, but only memcmp decides equality.
    for (int32_t i = head; i >= 0; i = nodes[i].nextInBucket) {
        const Node& node = nodes[i];
        if (node.hash == hash && node.length == length && std::memcmp(node.bytes, bytes, size_t(length)) == 0)
            return node.bytes;
    }
    Node node;
    node.hash = hash;
    node.bytes = static_cast<uint8_t*>(gameAllocator.allocate(length > 0 ? length : 1));
    if (length > 0)
        std::memcpy(node.bytes, bytes, size_t(length));
    node.length = length;
    node.nextInBucket = head;
    // Taken before nodes.add, when count is still the index the new node will get.
    head = nodes.count;
    nodes.add(node);
    return node.bytes;
}

// Ends the life of every block handed out by add, so image data obtained earlier must not be read
// afterwards.
void DotMatrixImageRepository::destroy() {
    for (int32_t& b : buckets)
        b = -1;
    for (int i = 0; i < nodes.count; ++i)
        gameAllocator.free(nodes[i].bytes);
    nodes.removeAll();
}
