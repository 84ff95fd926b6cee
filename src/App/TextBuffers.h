#pragma once

// Texts on shared, reference-counted blocks from a process-wide pool, so that the texts the
// GUI builds every frame do not allocate once the pools are warm. Main thread only.

#include "Qo/Array.h"
#include "Qo/OutputStream.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

class cStringBuffer {
public:
    int refCount = 0;
    int capacity = 0; // bytes
    char* data = nullptr;

    void Grip() { ++refCount; }
    // The last drop gives the block back to the holder.
    void Drop();
};

class cStringBufferHolder {
public:
    static constexpr int classCount = 17;
    static constexpr int smallestBlock = 64;

    // Class k holds blocks of 64 << k bytes; each pool is a stack.
    Qo::DynamicArray<cStringBuffer*> pools[classCount];
    bool pooling = false;

    ~cStringBufferHolder() { Release(); }

    // Turns pooling on.
    void Init() { pooling = true; }
    // A block of at least bytes bytes, reference count 0: a pooled size, or exactly bytes
    // above 4 MiB.
    cStringBuffer* Allocate(int bytes);
    void Free(cStringBuffer* block);
    // Turns pooling off and frees the pooled blocks (at exit).
    void Release();

    // The class of a size, -1 above the largest.
    static int classOf(int bytes);
};

extern cStringBufferHolder gStringBufferHolder;

class BufferedString {
public:
    BufferedString() = default;
    BufferedString(const BufferedString& other);
    explicit BufferedString(const Qo::PureString& text);
    ~BufferedString() { setNull(); }
    BufferedString& operator=(const BufferedString& other);

    // Always a new block: the old one may be shared.
    void set(const char* text, int length);
    void setNull();

    const char* getText() const { return m_text; }
    int getLength() const { return m_length; }
    cStringBuffer* getBlock() const { return m_block; }
    operator Qo::PureString() const { return Qo::PureString(m_text, m_length); }

private:
    char* m_text = nullptr;
    int m_length = 0;
    cStringBuffer* m_block = nullptr;
};

class BufferedUcs2 {
public:
    BufferedUcs2() = default;
    BufferedUcs2(const BufferedUcs2& other);
    // Decodes UTF-8.
    explicit BufferedUcs2(const Qo::PureString& utf8);
    ~BufferedUcs2() { setNull(); }
    BufferedUcs2& operator=(const BufferedUcs2& other);

    // From UTF-8, one unit per character (a malformed sequence gives U+FFFD). Writes in
    // place when the block is its own and large enough.
    void set(const char* utf8, int bytes);
    // From a stream of UCS-2 units.
    void set(const Qo::CompoundArrayOutputStream& stream);
    void setNull();

    // Prints the pattern ("%n" takes the parameters in order) and takes the result; two,
    // four or five UCS-2 parameters. An 8-bit pattern is UTF-8.
    template <class Pattern, class... P> void format(const Pattern& pattern, const P&... p) {
        static_assert(sizeof...(P) == 2 || sizeof...(P) == 4 || sizeof...(P) == 5,
                      "two, four or five parameters");
        const Qo::FormatParameter_Ucs2 parameters[] = {p...};
        formatArray(pattern, int(sizeof...(P)), parameters);
    }
    void formatArray(const Qo::PureUcs2& pattern, int count, const Qo::FormatParameter_Ucs2* parameters);
    void formatArray(const Qo::PureString& pattern, int count, const Qo::FormatParameter_Ucs2* parameters);

    const unsigned short* getUnits() const { return m_text; }
    int getLength() const { return m_length; }
    cStringBuffer* getBlock() const { return m_block; }
    operator Qo::PureUcs2() const { return Qo::PureUcs2(m_text, m_length); }

private:
    // A block of its own with at least bytes bytes: the current one when unshared and large
    // enough, else a new one.
    void reserveOwn(int bytes);

    unsigned short* m_text = nullptr;
    int m_length = 0;
    cStringBuffer* m_block = nullptr;
};
