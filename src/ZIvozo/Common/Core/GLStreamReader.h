#pragma once

// Little-endian reads of a binary logic file. Reads that run past the end of the stream
// deliver zeros and leave the reader failed (the stream's error handler is told once per
// read); a reader that sees HasFailed stops instead of looping on stale values.

#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/GLString.h"

class GLBlockAllocator;

class GLStreamReader {
public:
    explicit GLStreamReader(Qo::InputStream& stream) : m_Stream(stream) {}
    GLStreamReader(const GLStreamReader&) = delete;
    GLStreamReader& operator=(const GLStreamReader&) = delete;

    // n bytes in file order; true when all of them were there (missing bytes read as 0).
    bool ReadLE(void* dst, int n);
    template <class T> bool Read(T& value) { return ReadLE(&value, int(sizeof(T))); }
    template <class T> T Read() {
        T value{};
        ReadLE(&value, int(sizeof(T)));
        return value;
    }

    // A length byte, then the bytes; 255 is the null string (nothing follows). The copy is
    // pooled, or made in the allocator when one is given.
    GLStr ReadStr(GLBlockAllocator* allocator = nullptr);
    // A count byte, then that many 16-bit units; 255 is the null string.
    GLUcs2 ReadUcs2(GLBlockAllocator* allocator = nullptr);

    bool HasFailed() const { return m_Stream.hasFailed(); }
    Qo::InputStream& GetStream() { return m_Stream; }

private:
    Qo::InputStream& m_Stream;
};
