/*
 * Decodes one entry of known size from a source stream, block by block, straight into the memory
 * the reader asks to have filled. setStream picks the mode from the flags and sizes the buffers
 * for it. lread then alternates between readBlockHeader, which leaves either a block or a span
 * pending, and decodeBlock or a copy from the base stream. Pending state survives from one lread
 * to the next. A failure is kept in m_failure and ends reading until setStream is called again.
 */
#include "Qo/QozInputStream.h"

#include "Qo/Hash.h"
#include "Qo/QozFormat.h"

#include <cerrno>

namespace Qo {

namespace {

unsigned readU16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
unsigned readU24(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16);
}
unsigned readU32(const unsigned char* p) {
    // The top byte is widened to unsigned before the shift, because a value of 0x80 or more
    // shifted by 24 would not fit a signed int.
    return readU24(p) | (unsigned(p[3]) << 24);
}

// The block kinds that each mode's buffers can decode.
bool kindFitsMode(int kind, int mode) {
    // Work buffer and ring are allocated per mode, so a known kind is still refused when it turns
    // up in an entry of another mode.
    switch (kind) {
    case Qoz::Kind_Stored:
        return mode == 1 || mode == 3; // stored bytes also enter the ring
    case Qoz::Kind_Lz:
        return mode == 1;
    case Qoz::Kind_HuffmanLz:
        return mode == 3;
    case Qoz::Kind_T1Full:
    case Qoz::Kind_T1:
        return mode == 2;
    case Qoz::Kind_T2Full:
    case Qoz::Kind_T2:
        return mode == 4;
    default:
        return false;
    }
}

} // namespace

QozInputStream::QozInputStream() {}

QozInputStream::~QozInputStream() {
    freeWorkBuffers();
}

void QozInputStream::freeWorkBuffers() {
    delete[] m_workBuffer;
    m_workBuffer = nullptr;
    delete[] m_ring.bytes;
    // The fresh ring drops the pointer just deleted along with size and position. With
    // m_bufferMode at 0, which is no valid mode, the next valid setStream allocates again.
    m_ring = QozRing();
    m_bufferMode = 0;
    m_literals.release();
    m_distances.release();
}

// The source is kept by pointer and not owned, so it must outlive the reads. The base stream is
// reset here, which means an entry with spans has to be given its base after this call. A negative
// size counts as 0 bytes and as a failure.
void QozInputStream::setStream(InputStream& source, int size, unsigned flags) {
    m_source = &source;
    m_flags = flags;
    m_remaining = size > 0 ? size : 0;
    m_size = m_remaining;
    m_pendingKind = -1;
    m_pendingLength = 0;
    m_baseStream = nullptr;
    m_pendingSpan = 0;
    m_failure.clear();
    clearFailure();
    sourcePosition = 0;
    areaEnd = unlimited;

    int mode = int(flags & Qoz::Flag_ModeMask);
    if (mode < 1 || mode > 4 || size < 0) {
        // Nothing to decode with: every read goes straight to lread, which reports it.
        m_mode = 0;
        freeBuffer_();
        m_failure.set(SysError::Kind_Corrupt);
        return;
    }
    m_mode = mode;
    const Qoz::ModeSizes& sizes = Qoz::modeSizes[mode];
    allocateBuffer_(sizes.readBuffer);
    // Entries of the same mode reuse the buffers; a change of mode frees them before the new ones
    // are allocated.
    if (m_bufferMode != mode) {
        freeWorkBuffers();
        m_workBuffer = new unsigned char[sizes.workBuffer];
        if (sizes.ring) {
            m_ring.bytes = new unsigned char[sizes.ring];
            m_ring.size = unsigned(sizes.ring);
        }
        // Recorded after both allocations, so if new throws, the mode stays 0 and the next call
        // starts afresh.
        m_bufferMode = mode;
    }
    // The ring outlives entries; history counts only this entry's bytes.
    if (mode != 1)
        m_ring.position = 0;
    // Mode 1 carries the ring's write position over from the previous entry, so code working on
    // the ring must not assume that an entry starts at index 0.
    m_ring.history = 0;
}

bool QozInputStream::getSize(long long& size) {
    size = m_size;
    return true;
}

// With m_remaining at 0, a later lread ends before it could touch the null source. A failure
// recorded earlier stays and is still reported.
void QozInputStream::ldestroy() {
    freeBuffer_();
    freeWorkBuffers();
    m_source = nullptr;
    m_baseStream = nullptr;
    m_mode = 0;
    m_remaining = 0;
    m_pendingKind = -1;
    m_pendingSpan = 0;
}

bool QozInputStream::lseekSet(long long, SysError& error) {
    error.setFromErrno(ESPIPE);
    return false;
}

void QozInputStream::lsetWholeArea() {}

// Dropping the pending block and span along with recording the error keeps a later call from
// resuming in the middle of damaged data.
void QozInputStream::fail(int kind, int number) {
    m_failure.set(kind, number);
    m_pendingKind = -1;
    m_pendingSpan = 0;
}

// All or nothing: a short read is a failure even if some bytes arrived. The source's own error is
// passed on if it has one, otherwise the shortage is reported as end of data.
bool QozInputStream::readSource(void* target, int n) {
    if (m_source->read(target, n) == n)
        return true;
    if (m_source->lastError.isError())
        fail(m_source->lastError.kind, m_source->lastError.number);
    else
        fail(SysError::Kind_EndOfData);
    return false;
}

// The m packed bytes of a block: in place when the source's window holds them all,
// else copied into the work buffer. Null on a short source.
const unsigned char* QozInputStream::takePacked(int m) {
    if (m_source->getAvailable() >= m) {
        const unsigned char* p = m_source->readPointer;
        m_source->readPointer += m; // the window's bytes stay put until the next source read
        return p;
    }
    return readSource(m_workBuffer, m) ? m_workBuffer : nullptr;
}

bool QozInputStream::readBlockHeader() {
    unsigned char kind;
    if (!readSource(&kind, 1))
        return false;
    unsigned char field[3];
    int length;
    // The two full kinds carry no length field and take a constant. T1 and T2 store three bytes,
    // the ring kinds two, which limits those to 65535 bytes. A span leaves m_pendingKind at -1,
    // and lread tells the two outcomes apart by that.
    switch (kind) {
    case Qoz::Kind_ShortSpan:
    case Qoz::Kind_LongSpan:
        return startSpan(kind);
    case Qoz::Kind_T1Full:
        length = Qoz::t1FullLength;
        break;
    case Qoz::Kind_T2Full:
        length = Qoz::t2FullLength;
        break;
    case Qoz::Kind_T1:
    case Qoz::Kind_T2:
        if (!readSource(field, 3))
            return false;
        length = int(readU24(field));
        break;
    case Qoz::Kind_Stored:
    case Qoz::Kind_Lz:
    case Qoz::Kind_HuffmanLz:
        if (!readSource(field, 2))
            return false;
        length = int(readU16(field));
        break;
    default:
        fail(SysError::Kind_System);
        return false;
    }
    // A block larger than the read buffer could never be delivered whole.
    if (!kindFitsMode(kind, m_mode) || length > Qoz::modeSizes[m_mode].readBuffer) {
        fail(SysError::Kind_Corrupt);
        return false;
    }
    m_pendingKind = kind;
    m_pendingLength = length;
    return true;
}

// Reads two numbers: a, the bytes to copy from the base, and b, the bytes to skip there first,
// counted from where the base stands now. The short bytes 10 00 20 00 (hex) mean skip 32, then
// copy 16. Guarded headers add a check field for each number, which doubles their size.
bool QozInputStream::startSpan(int kind) {
    bool guarded = (m_flags & Qoz::Flag_Guarded) != 0;
    unsigned char fields[16];
    long long a;
    long long b;
    if (kind == Qoz::Kind_ShortSpan) {
        if (!readSource(fields, guarded ? 8 : 4))
            return false;
        a = readU16(fields);
        b = readU16(fields + 2);
        // The difference can be negative; converting it to unsigned and taking it modulo 0x10000
        // leaves the 16 bits that the header stores.
        if (guarded && (readU16(fields + 4) != unsigned(Qoz::spanCheck16[0] - a) % 0x10000u ||
                        readU16(fields + 6) != unsigned(Qoz::spanCheck16[1] - b) % 0x10000u)) {
            fail(SysError::Kind_Corrupt);
            return false;
        }
    } else {
        if (!readSource(fields, guarded ? 16 : 8))
            return false;
        a = readU32(fields);
        b = readU32(fields + 4);
        if (guarded && (readU32(fields + 8) != Qoz::spanCheck32[0] - unsigned(a) ||
                        readU32(fields + 12) != Qoz::spanCheck32[1] - unsigned(b))) {
            fail(SysError::Kind_Corrupt);
            return false;
        }
    }
    // Even a span of zero bytes is refused without a base, since the seek and the copy both go
    // through it.
    if (m_baseStream == nullptr) {
        fail(SysError::Kind_Corrupt);
        return false;
    }
    // b is read as unsigned, so spans can only move forward in the base. A failed seek that left
    // no error of its own counts as end of data.
    if (b > 0 && !m_baseStream->seekSet(m_baseStream->position() + b)) {
        const SysError& e = m_baseStream->lastError;
        fail(e.isError() ? e.kind : int(SysError::Kind_EndOfData), e.number);
        return false;
    }
    m_pendingSpan = a;
    return true;
}

// Reads the rest of the pending block and writes m_pendingLength bytes to target; lread has
// checked that they fit. The pending kind is left for lread to clear.
bool QozInputStream::decodeBlock(unsigned char* target) {
    const int kind = m_pendingKind;
    const int n = m_pendingLength;
    const bool guarded = (m_flags & Qoz::Flag_Guarded) != 0;
    unsigned char fields[16];
    int m;
    unsigned crc = 0;

    if (kind == Qoz::Kind_Stored) {
        if (guarded) {
            if (!readSource(fields, 4))
                return false;
            crc = readU32(fields);
        }
        if (!readSource(target, n))
            return false;
        // The bytes are already in target when the sum is compared. On a mismatch lread does not
        // count them, and they do not enter the ring.
        if (guarded && crc32(target, n) != crc) {
            fail(SysError::Kind_Corrupt);
            return false;
        }
        m_ring.append(target, n);
        return true;
    }

    if (kind == Qoz::Kind_Lz || kind == Qoz::Kind_HuffmanLz) {
        if (!readSource(fields, guarded ? 6 : 2))
            return false;
        m = int(readU16(fields));
        if (guarded)
            crc = readU32(fields + 2);
    } else {
        // Three bytes of packed length, then, when guarded, six check bytes and a four-byte sum:
        // 13 in all, with the sum at offset 9.
        if (!readSource(fields, guarded ? 13 : 3))
            return false;
        m = int(readU24(fields));
        if (guarded) {
            // each check byte is its constant minus one byte of n, then of m, most significant first
            const unsigned char lengths[6] = {(unsigned char)(n >> 16), (unsigned char)(n >> 8),
                                              (unsigned char)n,         (unsigned char)(m >> 16),
                                              (unsigned char)(m >> 8),  (unsigned char)m};
            // For n = 0x012345 the first three bytes subtracted are 01, 23 and 45. The cast wraps
            // a negative difference to the byte that is stored.
            for (int i = 0; i < 6; ++i) {
                if (fields[3 + i] != (unsigned char)(Qoz::lengthCheck[i] - lengths[i])) {
                    fail(SysError::Kind_Corrupt);
                    return false;
                }
            }
            crc = readU32(fields + 9);
        }
    }
    // m comes from the stream and can reach 0xFFFFFF, so it is limited before takePacked copies.
    // The limit also leaves readAhead bytes of the work buffer free behind the data.
    if (m > Qoz::modeSizes[m_mode].workBuffer - Qoz::readAhead) {
        fail(SysError::Kind_Corrupt);
        return false;
    }
    const unsigned char* packed = takePacked(m);
    if (packed == nullptr)
        return false;
    // Here the sum covers the packed bytes, so damage is caught before a decoder runs on them.
    if (guarded && crc32(packed, m) != crc) {
        fail(SysError::Kind_Corrupt);
        return false;
    }
    bool ok;
    switch (kind) {
    case Qoz::Kind_Lz:
        ok = decompress_m1(packed, m, target, n);
        break;
    case Qoz::Kind_HuffmanLz: {
        InputBitStream_Memory bits(packed, m);
        ok = decompress_m2(bits, target, n);
        break;
    }
    case Qoz::Kind_T1Full:
    case Qoz::Kind_T1:
        ok = qozDecompressT1(packed, m, target, n);
        break;
    // T2Full and T2 are what is left, because readBlockHeader lets no other kind become pending.
    default:
        ok = qozDecompressT2(packed, m, target, n);
        break;
    }
    if (!ok)
        fail(SysError::Kind_Corrupt);
    return ok;
}

// This and decompress_m2 work on the same m_ring, so the blocks of an entry must be decoded once
// each and in stream order.
bool QozInputStream::decompress_m1(const void* packed, int packedLength, void* output, int length) {
    return qozDecodeLz(m_ring, static_cast<const unsigned char*>(packed), packedLength,
                       static_cast<unsigned char*>(output), length);
}

bool QozInputStream::decompress_m2(InputBitStream_Memory& bits, void* output, int length) {
    return qozDecodeHuffmanLz(m_ring, bits, static_cast<unsigned char*>(output), length, m_literals,
                              m_distances);
}

// Can return fewer than n bytes without an error, since a block is decoded whole or not at all.
// Bytes decoded before a failure are still returned, together with the error; the next call then
// returns 0 and the same error.
int QozInputStream::lread(void* target, int n, SysError& error) {
    if (m_failure.isError()) {
        error = m_failure;
        return 0;
    }
    // Keeps the reader inside this entry even if the source holds more data behind it.
    if (n > m_remaining)
        n = m_remaining;
    if (n <= 0) {
        error.set(SysError::Kind_EndOfData);
        return 0;
    }
    unsigned char* out = static_cast<unsigned char*>(target);
    int count = 0;
    while (count < n) {
        // A pending span is finished before the next header is read, as its bytes come first in
        // the output. Unlike a block it may be split between calls. The comparison is made in 64
        // bits: 3000000000 pending and 4096 wanted gives 4096.
        if (m_pendingSpan > 0) {
            int take = m_pendingSpan < n - count ? int(m_pendingSpan) : n - count;
            int got = m_baseStream->read(out + count, take);
            if (got > 0) {
                count += got;
                m_pendingSpan -= got;
            }
            if (got < take) {
                const SysError& e = m_baseStream->lastError;
                fail(e.isError() ? e.kind : int(SysError::Kind_EndOfData), e.number);
                break;
            }
            continue;
        }
        if (m_pendingKind < 0 && !readBlockHeader())
            break;
        if (m_pendingKind < 0)
            continue; // a span header
        // With a block of 100 bytes pending and room for 60, the header stays pending and the next
        // call goes straight to decoding.
        if (m_pendingLength > n - count)
            break; // decoded by a later request that asks for enough
        if (!decodeBlock(out + count))
            break;
        count += m_pendingLength;
        m_pendingKind = -1;
    }
    m_remaining -= count;
    if (m_failure.isError())
        error = m_failure;
    return count;
}

} // namespace Qo
