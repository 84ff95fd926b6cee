#pragma once

// Writers: the abstract OutputStream, POSIX files, appending array streams, a buffer in front
// of another writer, and adapters that widen 8-bit characters into UCS-2 units.

#include "Qo/Array.h"
#include "Qo/String.h"
#include "Qo/SysError.h"

#include <cstring>

namespace Qo {

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void close() = 0;
    // One write; may write less than n. Returns the bytes written.
    virtual int writeRaw(const void* data, int n) = 0;
    // Writes everything.
    virtual void writeSafe(const void* data, int n) = 0;
    virtual int position() = 0;
    // Unsupported unless a stream overrides them: calling them is a programming error.
    virtual void seekSet(int position);
    virtual void seekCurrent(int offset);
    // n copies of c, written in pieces of at most 1,024 bytes.
    virtual void fill(char c, int n);

    void writeSafe(const PureString& text) { writeSafe(text.getText(), text.getLength()); }
};

namespace Private {
// Base of the streams that only append: close does nothing, writeRaw is never used.
class AppendingOutputStream : public OutputStream {
public:
    void close() override {}
    int writeRaw(const void* data, int n) override;
};

struct FileStreamBase {
    int fd = -1;
    SysError error;

    bool isOpened() const { return fd != -1; }
};
} // namespace Private

// A POSIX file, or standard output or error. Unbuffered. Standard output and error are
// never closed, and failed writes to them are ignored.
class FileOutputStream : public OutputStream, public Private::FileStreamBase {
public:
    constexpr FileOutputStream() = default;
    explicit FileOutputStream(const PureString& path) { create(path); }
    ~FileOutputStream() override;
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    // Creates or truncates the file (mode 0666 less the umask); false with the system
    // error kept. A file still open in this stream is closed first.
    bool create(const PureString& path);
    void connectToStandardOutput() { fd = 1; }
    void connectToStandardError() { fd = 2; }
    const SysError& getLastError() const { return error; }
    // True once a write to the file (not to standard output or error) has failed.
    bool hasWriteError() const { return m_writeFailed; }

    void close() override;
    int writeRaw(const void* data, int n) override;
    void writeSafe(const void* data, int n) override;
    using OutputStream::writeSafe;
    int position() override;
    void seekSet(int position) override;
    void seekCurrent(int offset) override;

private:
    bool isStandardStream() const { return fd == 1 || fd == 2; }

    bool m_writeFailed = false;
};

// A buffer in front of an OutputStream. Not an OutputStream itself: callers use the inline
// write and fill, whose slow paths are virtual. The destructor frees the buffer without
// writing it out; flush or release first.
class BufferedOutputStream {
public:
    OutputStream* target;
    char* buffer;
    int capacity;
    int used;
    bool flushAtEndline;

    constexpr BufferedOutputStream()
        : target(nullptr), buffer(nullptr), capacity(0), used(0), flushAtEndline(false) {}
    BufferedOutputStream(OutputStream* target, int capacity, bool flushAtEndline) : BufferedOutputStream() {
        attach(target, capacity, flushAtEndline);
    }
    virtual ~BufferedOutputStream();
    BufferedOutputStream(const BufferedOutputStream&) = delete;
    BufferedOutputStream& operator=(const BufferedOutputStream&) = delete;

    virtual void write_(const void* data, int n);
    virtual void writeWithFlushAtEndline(const void* data, int n);
    virtual void fill_(char c, int n);
    virtual void seekSet_(int position);

    void write(const void* data, int n) {
        if (used + n > capacity) {
            write_(data, n);
        } else if (flushAtEndline) {
            writeWithFlushAtEndline(data, n);
        } else if (n > 0) {
            std::memcpy(buffer + used, data, size_t(n));
            used += n;
        }
    }
    void write(const PureString& text) { write(text.getText(), text.getLength()); }
    void fill(char c, int n) {
        if (used + n > capacity) {
            fill_(c, n);
        } else if (n > 0) {
            std::memset(buffer + used, c, size_t(n));
            used += n;
        }
    }
    int position() const { return (target ? target->position() : 0) + used; }

    // Writes out and frees any earlier buffer, then writes into target through a new buffer
    // of the given capacity.
    void attach(OutputStream* target, int capacity, bool flushAtEndline);
    // Writes the buffered bytes to the target.
    void flush();
    // flush, then no target and no buffer.
    void release();
};

// Every byte written arrives at the target as one 16-bit unit, sign-extended (0xE9 becomes
// 0xFFE9), so that 8-bit printers can write into UCS-2 text.
class CharToUcs2_OutputStream_OutputStreamWrapper : public OutputStream {
public:
    OutputStream* target;

    explicit CharToUcs2_OutputStream_OutputStreamWrapper(OutputStream* t) : target(t) {}
    void close() override;
    int writeRaw(const void* data, int n) override;
    void writeSafe(const void* data, int n) override;
    using OutputStream::writeSafe;
    int position() override { return target->position(); }
};

class CharToUcs2_BufferedOutputStream_OutputStreamWrapper : public OutputStream {
public:
    BufferedOutputStream* target;

    explicit CharToUcs2_BufferedOutputStream_OutputStreamWrapper(BufferedOutputStream* t) : target(t) {}
    void close() override;
    int writeRaw(const void* data, int n) override;
    void writeSafe(const void* data, int n) override;
    using OutputStream::writeSafe;
    int position() override { return target->position(); }
};

// Appends characters to the array it holds. Instances: a view (StaticArrayBase) of char or
// of 16-bit units, the embedded fence arrays of 4,096 and 16,384 bytes, and the compound
// array of 1,024 embedded bytes and a growing heap part.
template <class ArrayType, class CharType> class ArrayOutputStream;

// Over a view: writes at items + count without a capacity check.
template <> class ArrayOutputStream<StaticArrayBase<char>, char> : public Private::AppendingOutputStream {
public:
    StaticArrayBase<char> array;

    explicit ArrayOutputStream(char* items, int count = 0) : array(items, count) {}
    void writeSafe(const void* data, int n) override {
        if (n > 0) {
            std::memcpy(array.items + array.count, data, size_t(n));
            array.count += n;
        }
    }
    using OutputStream::writeSafe;
    int position() override { return array.count; }
};

// Over a view of 16-bit units: n counts bytes, an odd last byte is dropped.
template <>
class ArrayOutputStream<StaticArrayBase<unsigned short>, unsigned short>
    : public Private::AppendingOutputStream {
public:
    StaticArrayBase<unsigned short> array;

    explicit ArrayOutputStream(unsigned short* items, int count = 0) : array(items, count) {}
    void writeSafe(const void* data, int n) override {
        const int units = n / 2;
        if (units > 0) {
            std::memcpy(array.items + array.count, data, size_t(units) * 2);
            array.count += units;
        }
    }
    using OutputStream::writeSafe;
    int position() override { return array.count; }
};

// Over an embedded fence array: what does not fit is dropped.
template <int N>
class ArrayOutputStream<EmbeddedFenceArray<char, N>, char> : public Private::AppendingOutputStream {
public:
    EmbeddedFenceArray<char, N> array;

    void writeSafe(const void* data, int n) override {
        const int room = N - array.count;
        if (n > room)
            n = room;
        if (n > 0) {
            std::memcpy(array.items + array.count, data, size_t(n));
            array.count += n;
        }
    }
    using OutputStream::writeSafe;
    int position() override { return array.count; }
    PureString getText() const { return PureString(array.items, array.count); }
};

typedef CompoundArray<EmbeddedFenceArray<char, 1024>, DynamicArray<char>> CompoundCharArray;

// Over the compound array: the first 1,024 bytes stay in the object, the rest grows on the
// heap (freed with the stream).
template <> class ArrayOutputStream<CompoundCharArray, char> : public Private::AppendingOutputStream {
public:
    CompoundCharArray array;

    void writeSafe(const void* data, int n) override { array.addArray(static_cast<const char*>(data), n); }
    using OutputStream::writeSafe;
    int position() override { return array.getCount(); }
};

typedef ArrayOutputStream<StaticArrayBase<char>, char> CharArrayOutputStream;
typedef ArrayOutputStream<StaticArrayBase<unsigned short>, unsigned short> Ucs2ArrayOutputStream;
typedef ArrayOutputStream<CompoundCharArray, char> CompoundArrayOutputStream;

// Over a heap array of fixed capacity: keeps what fits and drops the rest without notice.
class FixedArrayOutputStream : public Private::AppendingOutputStream {
public:
    FenceArray<char> array;

    FixedArrayOutputStream() = default;
    explicit FixedArrayOutputStream(int capacity) { array.allocate(capacity); }
    void writeSafe(const void* data, int n) override;
    using OutputStream::writeSafe;
    int position() override { return array.count; }
    PureString getText() const { return PureString(array.items, array.count); }
};

namespace Private {
// Writes into a buffer of known size, dropping what does not fit (embedded strings).
class BoundedCharOutputStream : public AppendingOutputStream {
public:
    BoundedCharOutputStream(char* buffer, int capacity)
        : m_buffer(buffer), m_capacity(capacity), m_count(0) {}
    void writeSafe(const void* data, int n) override;
    using OutputStream::writeSafe;
    int position() override { return m_count; }

private:
    char* m_buffer;
    int m_capacity;
    int m_count;
};
} // namespace Private

// Standard output and error: unconnected (descriptor -1, no buffer) until the system
// start-up calls connectStandardStreams.
extern FileOutputStream ostr;
extern FileOutputStream estr;
extern BufferedOutputStream bostr; // into ostr, 1,024 bytes, flushed at each line end
extern BufferedOutputStream bestr; // into estr, 1,024 bytes

// Connects ostr and estr to descriptors 1 and 2 and gives bostr and bestr their buffers
// (an earlier buffer is written out and freed first).
void connectStandardStreams();
// Writes out what bostr and bestr hold, detaches them and frees their buffers.
void releaseStandardStreams();

} // namespace Qo
