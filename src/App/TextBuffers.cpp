/*
 * Gives texts reference-counted blocks in power-of-two size classes and reuses returned ones while
 * pooling is on. A text allocates a block, grips it and fills it; the last drop hands it to the
 * holder's Free, which stacks it in its class's pool or deletes it. UTF-8 decoding and formatted
 * printing for UCS-2 texts end in the same blocks. A block leaves Allocate with reference count 0,
 * so it has to be gripped before it can be dropped.
 */
#include "App/TextBuffers.h"

#include <cstring>

cStringBufferHolder gStringBufferHolder;

namespace {

cStringBuffer* makeBlock(int bytes) {
    cStringBuffer* block = new cStringBuffer;
    block->capacity = bytes;
    block->data = new char[bytes > 0 ? bytes : 1];
    return block;
}

void freeBlock(cStringBuffer* block) {
    delete[] block->data;
    delete block;
}

} // namespace

void cStringBuffer::Drop() {
    if (--refCount == 0)
        gStringBufferHolder.Free(this);
}

// Doubles from 64 bytes until the size fits: 100 bytes fail at 64 and fit 128, so the class is 1.
// Zero bytes give class 0; the shift is done in 64 bits.
int cStringBufferHolder::classOf(int bytes) {
    int k = 0;
    while ((long long)smallestBlock << k < bytes)
        if (++k >= classCount)
            return -1;
    return k;
}

cStringBuffer* cStringBufferHolder::Allocate(int bytes) {
    const int k = classOf(bytes);
    if (k < 0)
        return makeBlock(bytes);
    if (pooling && pools[k].count > 0) {
        // Takes the block returned last, off the end of the stack, so no other element moves.
        cStringBuffer* block = pools[k][pools[k].count - 1];
        pools[k].removeAt(pools[k].count - 1);
        return block;
    }
    return makeBlock(smallestBlock << k);
}

void cStringBufferHolder::Free(cStringBuffer* block) {
    // A capacity of exactly 64 << k maps back to class k, so a block returns to the pool it was
    // sized for.
    const int k = classOf(block->capacity);
    if (pooling && k >= 0) {
        block->refCount = 0;
        pools[k].add(block);
    } else {
        freeBlock(block);
    }
}

void cStringBufferHolder::Release() {
    // Pooling goes off first: a block still held by a text is then deleted on its last drop
    // instead of being stacked.
    pooling = false;
    for (Qo::DynamicArray<cStringBuffer*>& pool : pools) {
        for (int i = 0; i < pool.count; ++i)
            freeBlock(pool[i]);
        pool.destroy(); // the pointers and their storage
    }
}

// --- BufferedString ---

BufferedString::BufferedString(const Qo::PureString& text) {
    if (!text.isNull())
        set(text.getText(), text.getLength());
}

void BufferedString::set(const char* text, int length) {
    if (!text || length < 0) {
        setNull();
        return;
    }
    cStringBuffer* block = gStringBufferHolder.Allocate(length);
    block->Grip();
    std::memcpy(block->data, text, size_t(length));
    // The old block is dropped after the copy, since the source text may lie inside it.
    setNull();
    m_block = block;
    m_text = block->data;
    m_length = length;
}

// --- BufferedUcs2 ---

BufferedUcs2::BufferedUcs2(const Qo::PureString& utf8) {
    set(utf8.getText(), utf8.getLength());
}

void BufferedUcs2::reserveOwn(int bytes) {
    if (m_block && m_block->refCount == 1 && m_block->capacity >= bytes)
        return;
    cStringBuffer* block = gStringBufferHolder.Allocate(bytes);
    block->Grip();
    // The old text is not carried over; the caller must set the text pointer and length again.
    setNull();
    m_block = block;
}

void BufferedUcs2::set(const char* utf8, int bytes) {
    if (!utf8 || bytes <= 0) {
        setNull();
        return;
    }
    // Counting and decoding step through the same validating decoder, so they agree on
    // malformed input and neither reads past the given bytes.
    const char* end = utf8 + bytes;
    int n = 0;
    for (const char* p = utf8; p < end; ++n)
        Qo::Utf8Util::getAndAdvance(p, end);
    // Two bytes per unit, whatever the UTF-8 length: a 5-byte text with one two-byte character has
    // 4 units and needs 8 bytes.
    reserveOwn(2 * n);
    unsigned short* units = reinterpret_cast<unsigned short*>(m_block->data);
    const char* p = utf8;
    for (int i = 0; i < n; ++i) {
        const int c = Qo::Utf8Util::getAndAdvance(p, end);
        units[i] = c < 0 ? 0xFFFD : (unsigned short)c;
    }
    m_text = units;
    m_length = n;
}

void BufferedUcs2::set(const Qo::CompoundArrayOutputStream& stream) {
    const int bytes = stream.array.getCount();
    if (bytes == 0) {
        setNull();
        return;
    }
    reserveOwn(bytes);
    stream.array.copyTo(m_block->data);
    m_text = reinterpret_cast<unsigned short*>(m_block->data);
    m_length = bytes / 2;
}

void BufferedUcs2::formatArray(const Qo::PureUcs2& pattern, int count,
                               const Qo::FormatParameter_Ucs2* parameters) {
    Qo::CompoundArrayOutputStream out;
    // Printing ends before this text changes, so pattern and parameters may refer to it.
    Qo::print(out, pattern, count, parameters);
    set(out);
}

void BufferedUcs2::formatArray(const Qo::PureString& pattern, int count,
                               const Qo::FormatParameter_Ucs2* parameters) {
    const BufferedUcs2 decoded(pattern);
    formatArray(Qo::PureUcs2(decoded), count, parameters);
}
