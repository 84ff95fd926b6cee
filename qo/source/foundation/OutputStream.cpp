/*
 * Writes bytes to files, through buffers, into arrays and through adapters that widen characters
 * to 16 bits. A FileOutputStream passes data straight to its descriptor, while a
 * BufferedOutputStream collects it and hands full buffers to the target it is attached to. Write
 * errors are kept in the file stream instead of being returned by writeSafe. The four standard
 * streams need connectStandardStreams before use and releaseStandardStreams at the end, because
 * destroying a buffered stream does not flush it.
 */
#include "Qo/OutputStream.h"

#include "Qo/Fatal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Qo {

// constinit makes these ready before dynamic initializers run, so constructors in other units may
// use them whatever the order; until they are attached, the buffered ones have no target.
constinit FileOutputStream ostr;
constinit FileOutputStream estr;
constinit BufferedOutputStream bostr;
constinit BufferedOutputStream bestr;

// ---- OutputStream --------------------------------------------------------------------------

void OutputStream::seekSet(int) {
    fatal("OutputStream::seekSet is not supported by this stream");
}
void OutputStream::seekCurrent(int) {
    fatal("OutputStream::seekCurrent is not supported by this stream");
}

void OutputStream::fill(char c, int n) {
    char piece[1024];
    // Only as much of the piece is set as will be used. 2500 characters go out as 1024, 1024 and
    // 452; a count of zero or less writes nothing.
    const int size = n < int(sizeof(piece)) ? n : int(sizeof(piece));
    if (size <= 0)
        return;
    std::memset(piece, c, size_t(size));
    while (n > 0) {
        const int k = n < size ? n : size;
        writeSafe(piece, k);
        n -= k;
    }
}

int Private::AppendingOutputStream::writeRaw(const void*, int) {
    fatal("writeRaw is not supported by array output streams");
}

// ---- FileOutputStream ----------------------------------------------------------------------

FileOutputStream::~FileOutputStream() {
    // The standard descriptors stay open; a file of our own does not outlive its stream.
    close();
}

// Drops the former file first, so after a failure the stream is closed and error holds the reason.
// An existing file is truncated. An interrupted call is repeated.
bool FileOutputStream::create(const PureString& path) {
    close();
    m_writeFailed = false;
    StringZeroTerminator<256> name(path);
    int d;
    do {
        d = ::creat(name, 0666);
    } while (d < 0 && errno == EINTR);
    if (d < 0) {
        error.setFromErrno();
        return false;
    }
    error.clear();
    fd = d;
    return true;
}

void FileOutputStream::close() {
    // Descriptors 0 to 2 belong to the process and are merely forgotten; -1 marks a closed stream,
    // so a second close does nothing.
    if (fd > 2)
        ::close(fd);
    fd = -1;
}

// May write less than asked and returns the count, leaving the rest to the caller. A failure on a
// standard stream is reported as complete and sets no error.
int FileOutputStream::writeRaw(const void* data, int n) {
    if (n <= 0)
        return 0;
    ssize_t k;
    do {
        k = ::write(fd, data, size_t(n));
    } while (k < 0 && errno == EINTR);
    if (k < 0) {
        if (isStandardStream())
            return n;
        error.setFromErrno();
        m_writeFailed = true;
        return 0;
    }
    return int(k);
}

// Standard streams get one attempt whose result is ignored. Other files are written until nothing
// remains or an error occurs, which sets m_writeFailed; create clears it again.
void FileOutputStream::writeSafe(const void* data, int n) {
    if (n <= 0)
        return;
    if (isStandardStream()) {
        [[maybe_unused]] const ssize_t ignored = ::write(fd, data, size_t(n));
        return;
    }
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t k = ::write(fd, p, size_t(n));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0) {
            // A full disk or a closed descriptor would otherwise loop for ever.
            if (k < 0)
                error.setFromErrno();
            else
                error.set(SysError::Kind_System, 0);
            m_writeFailed = true;
            return;
        }
        p += k;
        n -= int(k);
    }
}

int FileOutputStream::position() {
    return int(::lseek(fd, 0, SEEK_CUR));
}
void FileOutputStream::seekSet(int p) {
    ::lseek(fd, p, SEEK_SET);
}
void FileOutputStream::seekCurrent(int d) {
    ::lseek(fd, d, SEEK_CUR);
}

// ---- BufferedOutputStream ------------------------------------------------------------------

BufferedOutputStream::~BufferedOutputStream() {
    // Buffered bytes are not written here, as the target may be gone already; flush or release
    // must come first.
    delete[] buffer;
}

void BufferedOutputStream::write_(const void* data, int n) {
    if (target == nullptr) {
        // Not connected yet: there is nowhere to write to.
        return;
    }
    const char* p = static_cast<const char*>(data);
    // Fills the buffer before sending it, so data must hold at least head bytes. With capacity
    // 1024, 1000 used and 100 new bytes, 24 complete the buffer and 76 stay behind in it.
    const int head = capacity - used;
    if (head > 0)
        std::memcpy(buffer + used, p, size_t(head));
    target->writeSafe(buffer, capacity);
    used = 0;
    p += head;
    n -= head;
    if (n < capacity) {
        std::memcpy(buffer, p, size_t(n));
        used = n;
    } else {
        // A rest as large as the buffer goes straight to the target, saving a copy.
        target->writeSafe(p, n);
    }
}

void BufferedOutputStream::writeWithFlushAtEndline(const void* data, int n) {
    if (n <= 0)
        return;
    const char* p = static_cast<const char*>(data);
    if (std::memchr(p, '\n', size_t(n)) || std::memchr(p, '\r', size_t(n))) {
        if (target == nullptr)
            return;
        // Older buffered bytes must leave first to keep the order. The whole text then goes out
        // directly, including what follows the line end.
        if (used > 0)
            target->writeSafe(buffer, used);
        used = 0;
        target->writeSafe(p, n);
    } else {
        std::memcpy(buffer + used, p, size_t(n));
        used += n;
    }
}

void BufferedOutputStream::fill_(char c, int n) {
    if (target == nullptr)
        return;
    const int head = capacity - used;
    if (head > 0)
        std::memset(buffer + used, c, size_t(head));
    target->writeSafe(buffer, capacity);
    used = 0;
    // As in write_, the count must cover the free space. A long rest is left to the target's fill;
    // a short one starts the next buffer.
    const int rest = n - head;
    if (rest >= capacity) {
        target->fill(c, rest);
    } else if (rest > 0) {
        std::memset(buffer, c, size_t(rest));
        used = rest;
    }
}

void BufferedOutputStream::seekSet_(int position) {
    if (target)
        target->seekSet(position);
}

void BufferedOutputStream::attach(OutputStream* t, int newCapacity, bool flag) {
    // Flushes to the former target before the new one takes its place. The target is not owned and
    // must outlive the attachment.
    release();
    target = t;
    capacity = newCapacity > 0 ? newCapacity : 0;
    buffer = capacity > 0 ? new char[size_t(capacity)] : nullptr;
    used = 0;
    flushAtEndline = flag;
}

void BufferedOutputStream::flush() {
    if (target && used > 0)
        target->writeSafe(buffer, used);
    // Without a target the buffered bytes are dropped.
    used = 0;
}

void BufferedOutputStream::release() {
    flush();
    target = nullptr;
    delete[] buffer;
    buffer = nullptr;
    capacity = 0;
    used = 0;
}

// ---- character adapters --------------------------------------------------------------------

namespace {
inline unsigned short widen(char c) {
    // Going through signed char gives the same result whether or not char is signed: ASCII keeps
    // its value, while 0xE9 becomes 0xFFE9.
    return static_cast<unsigned short>(static_cast<signed char>(c));
}
} // namespace

void CharToUcs2_OutputStream_OutputStreamWrapper::close() {
    fatal("close is not supported by the UCS-2 adapter streams");
}
int CharToUcs2_OutputStream_OutputStreamWrapper::writeRaw(const void*, int) {
    fatal("writeRaw is not supported by the UCS-2 adapter streams");
}

void CharToUcs2_OutputStream_OutputStreamWrapper::writeSafe(const void* data, int n) {
    const char* p = static_cast<const char*>(data);
    unsigned short units[256];
    while (n > 0) {
        // n counts characters; each piece of up to 256 becomes twice as many bytes, in the byte
        // order of the machine.
        const int k = n < 256 ? n : 256;
        for (int i = 0; i < k; ++i)
            units[i] = widen(p[i]);
        target->writeSafe(units, k * 2);
        p += k;
        n -= k;
    }
}

void CharToUcs2_BufferedOutputStream_OutputStreamWrapper::close() {
    fatal("close is not supported by the UCS-2 adapter streams");
}
int CharToUcs2_BufferedOutputStream_OutputStreamWrapper::writeRaw(const void*, int) {
    fatal("writeRaw is not supported by the UCS-2 adapter streams");
}

void CharToUcs2_BufferedOutputStream_OutputStreamWrapper::writeSafe(const void* data, int n) {
    const char* p = static_cast<const char*>(data);
    for (int i = 0; i < n; ++i) {
        const unsigned short unit = widen(p[i]);
        target->write(&unit, 2);
    }
}

// ---- array streams -------------------------------------------------------------------------

void FixedArrayOutputStream::writeSafe(const void* data, int n) {
    // What does not fit is cut off silently, so count stays within capacity.
    const int room = array.capacity - array.count;
    if (n > room)
        n = room;
    if (n > 0) {
        std::memcpy(array.items + array.count, data, size_t(n));
        array.count += n;
    }
}

void Private::BoundedCharOutputStream::writeSafe(const void* data, int n) {
    const int room = m_capacity - m_count;
    if (n > room)
        n = room;
    if (n > 0) {
        std::memcpy(m_buffer + m_count, data, size_t(n));
        m_count += n;
    }
}

// ---- standard streams ----------------------------------------------------------------------

void connectStandardStreams() {
    // bostr gets the line-end flag and bestr does not, so text in bestr waits for a full buffer or
    // a flush.
    estr.connectToStandardError();
    ostr.connectToStandardOutput();
    bostr.attach(&ostr, 1024, true);
    bestr.attach(&estr, 1024, false);
}

void releaseStandardStreams() {
    bostr.release();
    bestr.release();
}

} // namespace Qo
