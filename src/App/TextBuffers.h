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

// The part both text kinds share: the text lies inside the block; copies share the block;
// a null text is the empty string.
template <class Char> class BufferedText {
public:
    BufferedText() = default;
    BufferedText(const BufferedText& other)
        : m_text(other.m_text), m_length(other.m_length), m_block(other.m_block) {
        if (m_block)
            m_block->Grip();
    }
    ~BufferedText() { setNull(); }
    BufferedText& operator=(const BufferedText& other) {
        if (other.m_block)
            other.m_block->Grip();
        setNull();
        m_text = other.m_text;
        m_length = other.m_length;
        m_block = other.m_block;
        return *this;
    }

    void setNull() {
        if (m_block)
            m_block->Drop();
        m_block = nullptr;
        m_text = nullptr;
        m_length = 0;
    }
    int getLength() const { return m_length; }
    cStringBuffer* getBlock() const { return m_block; }

protected:
    Char* m_text = nullptr;
    int m_length = 0;
    cStringBuffer* m_block = nullptr;
};

class BufferedString : public BufferedText<char> {
public:
    BufferedString() = default;
    explicit BufferedString(const Qo::PureString& text);

    // Always a new block: the old one may be shared.
    void set(const char* text, int length);

    const char* getText() const { return m_text; }
    operator Qo::PureString() const { return Qo::PureString(m_text, m_length); }
};

class BufferedUcs2 : public BufferedText<unsigned short> {
public:
    BufferedUcs2() = default;
    // Decodes UTF-8.
    explicit BufferedUcs2(const Qo::PureString& utf8);

    // From UTF-8, one unit per character (a malformed sequence gives U+FFFD). Writes in
    // place when the block is its own and large enough.
    void set(const char* utf8, int bytes);
    // From a stream of UCS-2 units.
    void set(const Qo::CompoundArrayOutputStream& stream);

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
    operator Qo::PureUcs2() const { return Qo::PureUcs2(m_text, m_length); }

private:
    // A block of its own with at least bytes bytes: the current one when unshared and large
    // enough, else a new one.
    void reserveOwn(int bytes);
};
