#include "Qo/InputStream.h"

#include "LengthPrefix.h"
#include "Qo/Ucs2.h"

namespace Qo {

NullInputStreamErrorHandler nullInputStreamErrorHandler;
InputStreamErrorHandler* defaultInputStreamErrorHandler = &nullInputStreamErrorHandler;

InputStream::InputStream() : errorHandler(defaultInputStreamErrorHandler) {}

InputStream::~InputStream() {
    freeBuffer_();
}

long long InputStream::remainingBytes() {
    long long remaining = -1;
    long long size;
    if (getSize(size))
        remaining = size - position();
    if (areaEnd != unlimited && (remaining < 0 || areaEnd - position() < remaining))
        remaining = areaEnd - position();
    return remaining;
}

void InputStream::reportFailure() {
    failed = true;
    // A source that stopped without saying why still ended the data.
    if (!lastError.isError())
        lastError.set(SysError::Kind_EndOfData);
    if (errorHandler)
        errorHandler->onError();
}

bool InputStream::holdsItems(unsigned long long count, int bytesEach) {
    const long long remaining = remainingBytes();
    const unsigned long long each = bytesEach > 0 ? (unsigned long long)bytesEach : 1;
    if (remaining >= 0 && count <= 0x7FFFFFFFull / each && (long long)(count * each) <= remaining)
        return true;
    reportCorrupt();
    return false;
}

void InputStream::reportCorrupt() {
    lastError.set(SysError::Kind_Corrupt);
    reportFailure();
}

bool InputStream::fskip(unsigned long long n) {
    if (!holdsItems(n, 1))
        return false;
    if ((long long)n <= windowEnd - readPointer) {
        readPointer += n;
        return true;
    }
    const SysError before = lastError;
    if (seekSet(position() + (long long)n))
        return true;
    lastError = before; // a source that cannot seek is read through instead
    unsigned char scratch[4096];
    while (n > 0) {
        const int chunk = n < sizeof(scratch) ? int(n) : int(sizeof(scratch));
        if (read(scratch, chunk) != chunk) {
            reportFailure();
            return false;
        }
        n -= (unsigned long long)chunk;
    }
    return true;
}

int InputStream::read_(void* target, int n) {
    if (n <= 0)
        return 0;
    unsigned char* t = static_cast<unsigned char*>(target);
    if (buffer && t == buffer)
        return fillOwnBuffer(n);

    int k = int(windowEnd - readPointer);
    if (k >= n) {
        std::memcpy(t, readPointer, size_t(n));
        readPointer += n;
        return n;
    }
    if (k)
        std::memcpy(t, readPointer, size_t(k));
    t += k;
    readPointer = windowEnd;
    long long r = n - k;

    const long long E = areaEnd;
    bool areaEndReached = false;
    if (E - sourcePosition < r) {
        if (E - sourcePosition <= 0) {
            lastError.set(SysError::Kind_EndOfData);
            return k;
        }
        r = E - sourcePosition;
        areaEndReached = true;
    }

    emptyWindow();
    long long chunk = bufferSize;
    if (E - sourcePosition < chunk)
        chunk = E - sourcePosition;

    // Requests the buffer cannot serve go straight to the caller's memory, in multiples
    // of 64 bytes; only the tail goes through the buffer. A buffer too small for that
    // (none at all, or under 64 bytes) gets everything it cannot hold read directly.
    while (r > chunk) {
        int want = chunk < 64 ? int(r) : int(r & ~63LL);
        int got = lread(t, want, lastError);
        if (got <= 0)
            return k;
        k += got;
        t += got;
        sourcePosition += got;
        r -= got;
    }

    // A source may stop without an error at a boundary it crosses only with more room
    // (a compressed stream's next block): what came so far is delivered and the buffer is
    // filled again from its start. A source that delivers nothing into the empty buffer
    // and gives no reason is done.
    while (r > 0) {
        if (E - sourcePosition < chunk)
            chunk = E - sourcePosition;
        int filled = 0;
        SysError error;
        while (filled < chunk) {
            error.clear();
            int got = lread(buffer + filled, int(chunk - filled), error);
            if (got <= 0)
                break;
            filled += got;
            sourcePosition += got;
        }
        if (filled < r) {
            std::memcpy(t, buffer, size_t(filled));
            k += filled;
            if (error.isError() || filled == 0) {
                lastError = error;
                return k;
            }
            t += filled;
            r -= filled;
            continue;
        }
        windowStart = buffer;
        windowEnd = buffer + filled;
        std::memcpy(t, buffer, size_t(r));
        readPointer = buffer + r;
        k += int(r);
        r = 0;
    }

    if (areaEndReached)
        lastError.set(SysError::Kind_EndOfData);
    return k;
}

// read_ into the stream's own buffer: makes up to n bytes available in the window,
// starting at its first byte, without consuming them.
int InputStream::fillOwnBuffer(int n) {
    int k = int(windowEnd - readPointer);
    if (!ownsBuffer || k >= n) // a borrowed block is already all there is
        return k < n ? k : n;
    if (k && readPointer != buffer)
        std::memmove(buffer, readPointer, size_t(k));
    windowStart = readPointer = buffer;
    windowEnd = buffer + k;

    long long room = bufferSize - k;
    if (areaEnd - sourcePosition < room)
        room = areaEnd - sourcePosition;
    if (room <= 0) {
        lastError.set(SysError::Kind_EndOfData);
        return k;
    }
    int filled = 0;
    while (filled < room) {
        int got = lread(windowEnd + filled, int(room - filled), lastError);
        if (got <= 0)
            break;
        filled += got;
        sourcePosition += got;
    }
    windowEnd += filled;
    int available = int(windowEnd - windowStart);
    return available < n ? available : n;
}

void InputStream::fread_(void* target, int n) {
    if (n < 0) {
        lastError.set(SysError::Kind_Corrupt);
        reportFailure();
        return;
    }
    int got = read_(target, n);
    if (got < n) {
        std::memset(static_cast<unsigned char*>(target) + got, 0, size_t(n - got));
        reportFailure();
    }
}

long long InputStream::fread_be_s64() {
    unsigned char b[8];
    fread(b, 8);
    unsigned long long v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | b[i];
    return (long long)v;
}

bool InputStream::read_1l(StaticString& s) {
    unsigned char length;
    if (read(&length, 1) != 1) {
        s.setLength(0);
        return false;
    }
    s.setLength(length);
    return read(s.getBuffer(), length) == length;
}

void InputStream::fread_4ln(String& s) {
    int length;
    if (Private::read4lnLength(*this, s, length, [this] { reportFailure(); }))
        fread(s.allocate(length), length);
}

bool InputStream::read_utf8(int& c) {
    char ch;
    if (!read_char(ch))
        return false;
    const unsigned lead = (unsigned char)ch;
    if (lead < 0x80) {
        c = int(lead);
        return true;
    }
    int need;
    unsigned value, minimum;
    if ((lead & 0xE0) == 0xC0) {
        need = 1, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        need = 2, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        need = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        c = -1;
        return true;
    }
    while (need--) {
        if (!read_char(ch))
            return false;
        if ((ch & 0xC0) != 0x80) {
            c = -1;
            return true;
        }
        value = (value << 6) | (ch & 0x3F);
    }
    c = (value < minimum || value > 0x10FFFF) ? -1 : int(value);
    return true;
}

namespace {

// The shared loop of the line readers: put(c) stores a character and returns false once
// the line is full; the rest of a full line is skipped. Returns 1 at a line end, 0 at
// the end of data.
template <class Get, class Put> int readLineWith(Get get, Put put) {
    int c;
    bool full = false;
    while (get(c)) {
        if (c == '\r')
            continue;
        if (c == '\n')
            return 1;
        if (!full && !put(c))
            full = true;
    }
    return 0;
}

// An 8-bit line into out, which has room for maxLength characters; length receives the
// count stored. True when something was read (a line end or a character).
bool readLineInto(InputStream& in, char* out, int maxLength, int& length) {
    length = 0;
    const int ended = readLineWith(
        [&in](int& c) {
            char ch;
            if (!in.read_char(ch))
                return false;
            c = ch;
            return true;
        },
        [&](int c) {
            if (length >= maxLength)
                return false;
            out[length++] = char(c);
            return true;
        });
    return ended || length > 0;
}

} // namespace

bool InputStream::readLine(StaticString& s, int maxLength) {
    int length;
    const bool stored = readLineInto(*this, s.getBuffer(), maxLength, length);
    s.setLength(length);
    return stored;
}

bool InputStream::readLine(String& s, int maxLength) {
    char local[1024];
    char* out = local;
    if (maxLength > 1024)
        out = new char[size_t(maxLength)];
    int length;
    const bool stored = readLineInto(*this, out, maxLength, length);
    if (stored)
        s.set(out, length);
    if (out != local)
        delete[] out;
    return stored;
}

bool InputStream::readLine_utf8(Ucs2& s, int maxCount) {
    unsigned short local[1024];
    unsigned short* out = local;
    if (maxCount > 1024)
        out = new unsigned short[size_t(maxCount)];
    int length = 0;
    int ended = readLineWith([this](int& c) { return read_utf8(c); },
                             [&](int c) {
                                 if (length >= maxCount)
                                     return false;
                                 out[length++] = (c < 0 || c > 0xFFFF) ? 0xFFFD : (unsigned short)c;
                                 return true;
                             });
    bool stored = ended || length > 0;
    if (stored)
        s.set(out, length);
    if (out != local)
        delete[] out;
    return stored;
}

void InputStream::limitArea(long long end) {
    restoreWindow();
    if (end < position())
        end = position();
    areaEnd = end;
    if (sourcePosition <= end)
        return;
    hiddenEnd = windowEnd;
    hiddenSourcePosition = sourcePosition;
    windowEnd -= sourcePosition - end;
    sourcePosition = end;
    cutWindowEnd = windowEnd;
}

void InputStream::restoreWindow() {
    if (!hiddenEnd)
        return;
    if (windowEnd == cutWindowEnd) {
        windowEnd = hiddenEnd;
        sourcePosition = hiddenSourcePosition;
        hiddenEnd = nullptr;
    } else {
        // A refill at the area's end moved the window down the buffer; the source itself
        // was not read and is still where the cut left it.
        emptyWindow();
        sourcePosition = hiddenSourcePosition;
    }
}

bool InputStream::seekSet_(long long position) {
    if (!lseekSet(position, lastError))
        return false;
    emptyWindow();
    sourcePosition = position;
    return true;
}

void InputStream::allocateBuffer_(int size) {
    if (size < 0)
        size = 0;
    if (!(ownsBuffer && bufferSize == size)) {
        freeBuffer_();
        if (size > 0) {
            buffer = new unsigned char[size_t(size)];
            bufferSize = size;
            ownsBuffer = true;
        }
    }
    emptyWindow();
}

void InputStream::freeBuffer_() {
    if (ownsBuffer)
        delete[] buffer;
    buffer = nullptr;
    bufferSize = 0;
    ownsBuffer = false;
    emptyWindow();
}

void InputStream::setMemory_(const void* memory, int n) {
    // Setting the stream's own buffer again (lsetWholeArea) keeps it, and keeps it owned.
    if (ownsBuffer && memory != buffer)
        freeBuffer_();
    if (!memory || n < 0)
        n = 0;
    // The block is only ever read: a borrowed buffer is never refilled (see fillOwnBuffer,
    // and sourcePosition == areaEnd keeps read_ from refilling).
    buffer = static_cast<unsigned char*>(const_cast<void*>(memory));
    bufferSize = n;
    hiddenEnd = nullptr;
    windowStart = readPointer = buffer;
    windowEnd = buffer ? buffer + n : buffer;
    sourcePosition = n;
    areaEnd = n;
}

void InputStream::setm_(const void* memory, int n) {
    setMemory_(memory, n);
    clearFailure();
}

// ---- MemoryInputStream ----------------------------------------------------------------

bool MemoryInputStream::getSize(long long& size) {
    size = bufferSize;
    return true;
}

void MemoryInputStream::ldestroy() {}

int MemoryInputStream::lread(void*, int, SysError& error) {
    // The whole block is always the window; nothing lies outside it.
    error.set(SysError::Kind_EndOfData);
    return 0;
}

bool MemoryInputStream::lseekSet(long long position, SysError& error) {
    // Every position inside the block is inside the window; anything else is outside it.
    if (position < 0 || position > bufferSize) {
        error.set(SysError::Kind_EndOfData);
        return false;
    }
    sourcePosition = position;
    return true;
}

void MemoryInputStream::lsetWholeArea() {
    setMemory_(buffer, bufferSize);
}

} // namespace Qo
