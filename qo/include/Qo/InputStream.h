#pragma once

#include "Qo/String.h"
#include "Qo/SysError.h"

#include <cstring>

namespace Qo {

class Ucs2;
class IString;

// Told when a read or open that must succeed cannot deliver.
class InputStreamErrorHandler {
public:
    virtual ~InputStreamErrorHandler() {}
    virtual void onError() = 0;
};

class NullInputStreamErrorHandler : public InputStreamErrorHandler {
public:
    void onError() override {}
};

extern NullInputStreamErrorHandler nullInputStreamErrorHandler;
// Every new stream and file system starts with this handler.
extern InputStreamErrorHandler* defaultInputStreamErrorHandler;

// Abstract reader with an in-memory read window. Small reads are pointer bumps inside
// the window; only when it runs dry does read_() call the concrete source.
//
// Reads come in two kinds. Soft readers (read, read_, read_char, read_1l, read_utf8,
// readLine) report a short read by their result. Must-succeed readers (fread*) call the
// error handler; when it returns they deliver zeros for the missing bytes and the
// stream is marked failed (hasFailed) until it is reused, so that a loader can check
// once at its end.
class InputStream {
public:
    static constexpr long long unlimited = 0x7FFFFFFFFFFFFFFFLL;

    unsigned char* buffer = nullptr;
    int bufferSize = 0;
    // [windowStart, windowEnd) is valid data; [readPointer, windowEnd) is not yet consumed.
    unsigned char* windowStart = nullptr;
    unsigned char* windowEnd = nullptr;
    unsigned char* readPointer = nullptr;
    long long sourcePosition = 0;  // source position of the byte just after windowEnd
    long long areaEnd = unlimited; // nothing at or beyond this position is read
    bool ownsBuffer = false;
    // Set while limitArea has cut the window: the window's real end, where the cut end
    // stood right after the cut, and the real source position.
    unsigned char* hiddenEnd = nullptr;
    unsigned char* cutWindowEnd = nullptr;
    long long hiddenSourcePosition = 0;
    InputStreamErrorHandler* errorHandler;
    SysError lastError;
    bool failed = false;

    InputStream();
    virtual ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Concrete source.
    virtual bool getSize(long long& size) = 0;
    virtual void ldestroy() = 0;
    // A positive count, or 0 with the error set (kind 1 at the end of data).
    virtual int lread(void* target, int n, SysError& error) = 0;
    virtual bool lseekSet(long long position, SysError& error) = 0;
    virtual void lsetWholeArea() = 0;

    // A must-succeed reader or fopen failed since the stream was last (re)used.
    bool hasFailed() const { return failed; }
    void clearFailure() {
        failed = false;
        lastError.clear();
    }

    int getAvailable() const { return int(windowEnd - readPointer); }
    long long position() const { return sourcePosition - (windowEnd - readPointer); }
    // Bytes the stream can still deliver (up to its size and its area end), or -1 when it
    // cannot tell; loaders bound counts read from the data with it before allocating.
    long long remainingBytes();
    // Marks a must-succeed read as failed and tells the handler.
    void reportFailure();
    // True when the stream can still deliver `count` items of `bytesEach` bytes (at most
    // 2^31 - 1 bytes in all). Otherwise the count read from the data is corrupt (or the
    // source cannot tell its size): the stream is marked failed and the handler told.
    // Loaders check a count with it before they allocate for it.
    bool holdsItems(unsigned long long count, int bytesEach);
    // reportFailure() for data that contradict themselves (a bad count, id or index).
    void reportCorrupt();
    // A must-succeed skip of n bytes, within the window or beyond it (by seeking, else by
    // reading). False, with the stream marked failed, when the data end first.
    bool fskip(unsigned long long n);

    // Nothing at or beyond end (at or after the read position) is read any more: a window
    // reaching past it is cut there (one part of a file read as a stream of its own). The
    // bytes cut off stay in the buffer; restoreWindow gives them back.
    void limitArea(long long end);
    // Undoes limitArea's cut of the window (lsetWholeArea does it first). When the window
    // moved since, it is emptied at the source's real position instead.
    void restoreWindow();

    bool seekSet(long long target) {
        long long start = sourcePosition - (windowEnd - windowStart);
        if (target >= start && target <= sourcePosition) {
            readPointer = windowStart + (target - start);
            return true;
        }
        return seekSet_(target);
    }

    // --- soft readers ---
    int read(void* target, int n) {
        if (n >= 0 && n <= windowEnd - readPointer) {
            if (n)
                std::memcpy(target, readPointer, size_t(n));
            readPointer += n;
            return n;
        }
        return read_(target, n);
    }
    bool read_char(char& c) {
        if (readPointer < windowEnd) {
            c = char(*readPointer++);
            return true;
        }
        return read_(&c, 1) == 1;
    }

    // --- must-succeed readers ---
    void fread(void* target, int n) {
        if (n >= 0 && n <= windowEnd - readPointer) {
            if (n)
                std::memcpy(target, readPointer, size_t(n));
            readPointer += n;
            return;
        }
        fread_(target, n);
    }
    unsigned char fread_u8() {
        if (readPointer < windowEnd)
            return *readPointer++;
        unsigned char v;
        fread_(&v, 1);
        return v;
    }
    unsigned short fread_u16() { return freadLittle<unsigned short>(); }
    int fread_s32() { return freadLittle<int>(); }
    unsigned int fread_u32() { return freadLittle<unsigned int>(); }
    unsigned long long fread_u64() { return freadLittle<unsigned long long>(); }
    float fread_float() { return freadLittle<float>(); }

    unsigned short fread_be_u16() {
        unsigned char b[2];
        fread(b, 2);
        return (unsigned short)((b[0] << 8) | b[1]);
    }
    unsigned int fread_be_u32() {
        unsigned char b[4];
        fread(b, 4);
        return (unsigned(b[0]) << 24) | (unsigned(b[1]) << 16) | (unsigned(b[2]) << 8) | b[3];
    }
    int fread_be_s32() { return int(fread_be_u32()); }
    float fread_be_float() {
        unsigned int bits = fread_be_u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    long long fread_be_s64();

    // --- length-prefixed strings ---
    // One length byte, then the text straight into the string's buffer (which holds 255
    // bytes); the length is set first. True when every byte came.
    bool read_1l(StaticString& s);
    // A 32-bit length, then the text; -1 gives the null string. A length below -1 or
    // beyond what the source still holds is a failed read that leaves the string null.
    void fread_4ln(String& s);
    // Interned forms (defined with IString): 1l a length byte; 1ln with 255 for null;
    // 4ln a 32-bit length with -1 for null. A short read leaves the string null.
    void fread_1l(IString& s);
    void fread_1ln(IString& s);
    void fread_4ln(IString& s);

    // --- text ---
    // One UTF-8 character. False when the data end inside it (the bytes taken stay
    // consumed); a malformed, overlong or out-of-range sequence gives -1 and true, with
    // every byte examined consumed.
    bool read_utf8(int& c);
    // One line: it ends at "\n" (consumed, not stored); every "\r" is dropped. After
    // maxLength characters the rest of the line is skipped. False when the data end
    // before a character or line end. The String form leaves the string unchanged then.
    bool readLine(StaticString& s, int maxLength);
    bool readLine(String& s, int maxLength);
    // As readLine(String&), through read_utf8: malformed characters and characters above
    // U+FFFF are stored as U+FFFD.
    bool readLine_utf8(Ucs2& s, int maxCount);

    // --- slow paths and buffer management ---
    int read_(void* target, int n);
    void fread_(void* target, int n);
    bool seekSet_(long long position);
    void allocateBuffer_(int size);
    void freeBuffer_();
    void setm_(const void* memory, int n);

protected:
    void emptyWindow() {
        windowStart = windowEnd = readPointer = buffer;
        hiddenEnd = nullptr;
    }
    // setm_ without touching the failure mark.
    void setMemory_(const void* memory, int n);

private:
    template <class T> T freadLittle() {
        T v;
        if (windowEnd - readPointer >= int(sizeof(T))) {
            std::memcpy(&v, readPointer, sizeof(T));
            readPointer += sizeof(T);
        } else {
            fread_(&v, int(sizeof(T)));
        }
        return v;
    }
    int fillOwnBuffer(int n);
};

// Reads a POSIX file. Its buffer is given by whoever opens it (allocateBuffer_).
class FileInputStream : public InputStream {
public:
    int descriptor = -1;
    int baseOffset = 0; // added to every seek: lets a stream read one entry inside a file

    FileInputStream() {}
    ~FileInputStream() override;

    // Relative paths resolve from the program's directory (FilenameNormalizer). On
    // failure the system error is kept in lastError.
    bool open(ConstString path);
    // As open, but a failure marks the stream and calls the error handler.
    void fopen(ConstString path);
    bool close();

    bool getSize(long long& size) override;
    void ldestroy() override;
    int lread(void* target, int n, SysError& error) override;
    bool lseekSet(long long position, SysError& error) override;
    void lsetWholeArea() override;
};

// Reads a memory block it does not own; the whole block is the window.
class MemoryInputStream : public InputStream {
public:
    MemoryInputStream() {}
    MemoryInputStream(const void* memory, int n) { setm_(memory, n); }

    bool getSize(long long& size) override;
    void ldestroy() override;
    int lread(void* target, int n, SysError& error) override;
    bool lseekSet(long long position, SysError& error) override;
    void lsetWholeArea() override;
};

} // namespace Qo
