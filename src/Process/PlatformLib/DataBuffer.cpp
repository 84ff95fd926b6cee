/*
 * Provides a growable byte buffer with typed reads and writes at a caller-held position, plus a
 * writer and a reader that keep that position themselves. Storage is either owned and deleted here
 * or borrowed from the caller, and growth turns borrowed storage into owned. The reader works on a
 * range of a shared buffer whose address is looked up again on each use, since the storage can
 * move. On top of this sit an encrypted envelope, built by reserving a header, writing the payload
 * and then encrypting, and the extraction of one entry from a package held in memory.
 */
#include "PlatformLib/DataBuffer.h"

#include "PlatformLib/Hash.h"
#include "PlatformLib/LinuxPlatform.h"
#include "PlatformLib/MD5.h"

#include "Qo/Aes.h"
#include "Qo/Fatal.h"
#include "Qo/SimpleMemoryFileSystem.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

namespace PlatformLib {

namespace {

// Package signature "QO" 1A CD, then version 5 as a little-endian u32.
const unsigned char kQopHeader[8] = {'Q', 'O', 0x1A, 0xCD, 0x05, 0x00, 0x00, 0x00};

// Envelope layout: checksum, random bytes, total length, payload.
const int kChecksumLength = 32;
const int kEnvelopeRandomLength = 16;
// Offsets follow from the layout: checksum at 0, random bytes at 32, length at 48, payload at 52.
const int kEnvelopeLengthOffset = kChecksumLength + kEnvelopeRandomLength;
const int kEnvelopeHeaderLength = kEnvelopeLengthOffset + 4;

// Stands in the checksum area until the digest is known.
const char kChecksumPlaceholder[] = "CHECKSUMCHECKSUMCHECKSUMCHECKSUM";

// The SHA-256 of bytes [32, n) in stored form.
void storedChecksum(const char* data, int n, char out[kChecksumLength]) {
    Hash hash;
    // The checksum's own 32 bytes are left out, so the result can be stored there without changing
    // what was hashed.
    hash.Add(n > kChecksumLength ? data + kChecksumLength : nullptr, n - kChecksumLength);
    hash.Store(out);
}

char* allocateBytes(int n) {
    if (n < 0)
        Qo::fatal("DataBuffer: negative size");
    // A size of zero gives a null pointer, so an empty buffer need not have storage. The bytes are
    // not initialised.
    return n > 0 ? new char[n] : nullptr;
}

} // namespace

// ---- DataBuffer -----------------------------------------------------------------------

DataBuffer::DataBuffer() : m_data(nullptr), m_length(0), m_maxLength(0), m_ownsStorage(true) {}

// Takes ownership: the bytes must come from new[], because Clear deletes them. Attach uses this
// constructor too and then switches the ownership off.
DataBuffer::DataBuffer(const char* bytes, int n)
    : m_data(const_cast<char*>(bytes)), m_length(n), m_maxLength(n), m_ownsStorage(true) {}

// The bool is not read; it just tells this allocating overload apart from others. The length is
// the full size at once, with contents still to be filled in.
DataBuffer::DataBuffer(int size, bool)
    : m_data(allocateBytes(size)), m_length(size), m_maxLength(size), m_ownsStorage(true) {}

DataBuffer::~DataBuffer() {
    Clear();
}

int DataBuffer::GetLength() const {
    return m_length;
}

int DataBuffer::GetMaxLength() const {
    return m_maxLength;
}

RCOReference<DataBuffer> DataBuffer::Copy(const char* src, int n) {
    // A null source gives a null reference, whereas a length of zero or less gives a real, empty
    // buffer.
    if (!src)
        return RCOReference<DataBuffer>();
    if (n < 0)
        n = 0;
    DataBuffer* buffer = new DataBuffer(n, false);
    if (n > 0)
        memcpy(buffer->m_data, src, (size_t)n);
    return RCOReference<DataBuffer>(buffer);
}

RCOReference<DataBuffer> DataBuffer::Attach(const char* p, int n) {
    DataBuffer* buffer = new DataBuffer(p, n < 0 ? 0 : n);
    // The destructor must leave the caller's bytes alone, so they have to outlive the buffer or
    // its first reallocation.
    buffer->m_ownsStorage = false;
    return RCOReference<DataBuffer>(buffer);
}

// Replaces the storage but keeps the ownership flag: p is deleted later if this buffer owned its
// storage before, and otherwise stays the caller's.
void DataBuffer::Set(char* p, int n) {
    if (m_ownsStorage)
        delete[] m_data;
    m_data = p;
    m_length = m_maxLength = n < 0 ? 0 : n;
}

void DataBuffer::Clear() {
    if (m_ownsStorage)
        delete[] m_data;
    m_data = nullptr;
    m_length = 0;
    m_maxLength = 0;
}

// Moves the contents to new owned storage of exactly this capacity. A borrowed block is copied and
// left as it is, so later writes no longer reach the caller's memory. The length is not adjusted
// here; Resize and SetLength do that.
void DataBuffer::Reallocate(int capacity) {
    char* storage = allocateBytes(capacity);
    int keep = m_length < capacity ? m_length : capacity;
    if (keep > 0)
        memcpy(storage, m_data, (size_t)keep);
    if (m_ownsStorage)
        delete[] m_data;
    m_data = storage;
    m_maxLength = capacity;
    m_ownsStorage = true;
}

// Sets the capacity, up or down, and cuts the length if it no longer fits; it does not raise the
// length.
void DataBuffer::Resize(int n) {
    Reallocate(n);
    if (m_length > n)
        m_length = n;
}

void DataBuffer::SetLength(int n) {
    if (n < 0)
        n = 0;
    // Shrinking keeps the storage. Bytes added by a larger length are not cleared.
    if (n > m_maxLength)
        Reallocate(n);
    m_length = n;
}

void DataBuffer::CheckSize(int n) {
    if (n <= m_maxLength)
        return;
    // Capacity doubles so that many small writes cause few copies: from 100, a need for 250 goes
    // through 200 to 400. Starting at 1 keeps the loop moving for an empty buffer, and past half
    // of INT_MAX the exact need is used because doubling would overflow.
    int capacity = m_maxLength > 0 ? m_maxLength : 1;
    while (capacity < n)
        capacity = capacity > INT_MAX / 2 ? n : capacity * 2;
    Reallocate(capacity);
}

// Gives how many of n bytes can be read at pos: with length 10 and pos 8, a request for 4 yields
// 2. Positions outside the data yield 0, so the readers built on this need no range check of their
// own.
int DataBuffer::Available(int pos, int n) const {
    if (pos < 0 || pos >= m_length || n <= 0)
        return 0;
    int rest = m_length - pos;
    return n < rest ? n : rest;
}

uint64_t DataBuffer::ReadBigEndian(int& pos, int width) const {
    // Bytes past the end count as zero and pos advances by what was there. With one byte 0x12
    // left, a four-byte read returns 0x12000000 and moves pos by 1. The width must not exceed 8.
    unsigned char bytes[8] = {};
    int n = Available(pos, width);
    if (n > 0)
        memcpy(bytes, m_data + pos, (size_t)n);
    pos += n;
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | bytes[i];
    return v;
}

namespace {
// The low width bytes of v in the opposite order: turns one byte order into the other.
uint64_t ReverseBytes(uint64_t v, int width) {
    // With width 2, 0x1234 gives 0x34 after the first round and 0x3412 after the second.
    uint64_t r = 0;
    for (int i = 0; i < width; ++i) {
        r = (r << 8) | (v & 0xFF);
        v >>= 8;
    }
    return r;
}
} // namespace

uint64_t DataBuffer::ReadLittleEndian(int& pos, int width) const {
    // Bytes 34 12 are read as 0x3412 and turned into 0x1234. In a short read the missing bytes
    // become the high ones, so a lone 34 gives 0x0034.
    return ReverseBytes(ReadBigEndian(pos, width), width);
}

int8_t DataBuffer::ReadInt8(int& pos) const {
    return (int8_t)ReadBigEndian(pos, 1);
}
uint8_t DataBuffer::ReadUInt8(int& pos) const {
    return (uint8_t)ReadBigEndian(pos, 1);
}
// The cast restores the sign: bytes FF FE become 0xFFFE and then -2. The wider signed readers work
// the same way.
int16_t DataBuffer::ReadInt16(int& pos) const {
    return (int16_t)ReadBigEndian(pos, 2);
}
uint16_t DataBuffer::ReadUInt16(int& pos) const {
    return (uint16_t)ReadBigEndian(pos, 2);
}
int32_t DataBuffer::ReadInt32(int& pos) const {
    return (int32_t)ReadBigEndian(pos, 4);
}
uint32_t DataBuffer::ReadUInt32(int& pos) const {
    return (uint32_t)ReadBigEndian(pos, 4);
}
int64_t DataBuffer::ReadInt64(int& pos) const {
    return (int64_t)ReadBigEndian(pos, 8);
}
uint64_t DataBuffer::ReadUInt64(int& pos) const {
    return ReadBigEndian(pos, 8);
}
// The readers ending in L take the low byte first, unlike the plain integer readers above.
uint16_t DataBuffer::ReadUInt16L(int& pos) const {
    return (uint16_t)ReadLittleEndian(pos, 2);
}
uint32_t DataBuffer::ReadUInt32L(int& pos) const {
    return (uint32_t)ReadLittleEndian(pos, 4);
}
uint64_t DataBuffer::ReadUInt64L(int& pos) const {
    return ReadLittleEndian(pos, 8);
}

// Floating-point values are stored low byte first although plain integers are not, matching
// WriteFloat32. memcpy moves the bit pattern without converting the number.
float DataBuffer::ReadFloat32(int& pos) const {
    uint32_t bits = (uint32_t)ReadLittleEndian(pos, 4);
    float v;
    memcpy(&v, &bits, sizeof(v));
    return v;
}

double DataBuffer::ReadFloat64(int& pos) const {
    uint64_t bits = ReadLittleEndian(pos, 8);
    double v;
    memcpy(&v, &bits, sizeof(v));
    return v;
}

// Copies what is available and leaves the rest of dst untouched, so a caller that may hit the end
// has to preset dst or compare pos before and after.
void DataBuffer::Read(int& pos, int n, char* dst) const {
    int count = Available(pos, n);
    if (count > 0)
        memcpy(dst, m_data + pos, (size_t)count);
    pos += count;
}

RCOReference<DataBuffer> DataBuffer::Read(int& pos, int n) const {
    if (n < 0)
        n = 0;
    DataBuffer* buffer = new DataBuffer(n, false);
    int count = Available(pos, n);
    if (count > 0)
        memcpy(buffer->m_data, m_data + pos, (size_t)count);
    // The result has the requested length even at the end of the data; the missing part is zero,
    // and pos moves only over bytes that existed.
    if (n > count)
        memset(buffer->m_data + count, 0, (size_t)(n - count));
    pos += count;
    return RCOReference<DataBuffer>(buffer);
}

Qo::PureString DataBuffer::ReadQoPureString(int& pos) const {
    if (pos < 0 || pos >= m_length) {
        // The same position results from a string that runs to the end without a terminator, so a
        // pos above the length means no terminator was found.
        pos = m_length + 1;
        return Qo::PureString();
    }
    const char* start = m_data + pos;
    const char* nul = (const char*)memchr(start, 0, (size_t)(m_length - pos));
    int n = nul ? (int)(nul - start) : m_length - pos;
    // Steps over the terminator too: in `ab`, 0, `c` a read at 0 returns ab and leaves pos at 3.
    // An empty string comes back as null.
    pos += n + 1;
    return n > 0 ? Qo::PureString(start, n) : Qo::PureString();
}

Qo::PureString DataBuffer::ReadQoStringL(int& pos, int lengthWidth) const {
    if (pos < 0 || pos >= m_length)
        return Qo::PureString();
    // The length is unsigned: the writer stores up to 255 or 65535.
    // Two statements: the length read moves pos, and Available must see the moved pos.
    const int length = (int)ReadBigEndian(pos, lengthWidth);
    // A length larger than the remaining data is cut to it: 00 03 `a` `b` with a two-byte length
    // gives ab and leaves pos at 4.
    int n = Available(pos, length);
    if (n == 0)
        return Qo::PureString();
    Qo::PureString s(m_data + pos, n);
    pos += n;
    return s;
}

Qo::PureString DataBuffer::ReadQoString1L(int& pos) const {
    return ReadQoStringL(pos, 1);
}
Qo::PureString DataBuffer::ReadQoString2L(int& pos) const {
    return ReadQoStringL(pos, 2);
}

// Makes [pos, pos + n) writable and counts it into the length. The range test is written as a
// subtraction so that it cannot overflow itself. The returned pointer holds until the storage is
// next replaced. If pos lies beyond the old length, the gap is not filled.
char* DataBuffer::PrepareWrite(int pos, int n) {
    if (pos < 0 || n < 0 || pos > INT_MAX - n)
        Qo::fatal("DataBuffer: write outside the addressable range");
    CheckSize(pos + n);
    if (m_length < pos + n)
        m_length = pos + n;
    return m_data + pos;
}

void DataBuffer::WriteBigEndian(int& pos, uint64_t v, int width) {
    char* target = PrepareWrite(pos, width);
    // Filled from the last byte backwards, since the low byte is the easy one to split off: 0x1234
    // stores 34 at index 1, then 12 at index 0.
    for (int i = width - 1; i >= 0; --i) {
        target[i] = (char)(v & 0xFF);
        v >>= 8;
    }
    pos += width;
}

void DataBuffer::WriteLittleEndian(int& pos, uint64_t v, int width) {
    // Reversing first lets the big-endian writer do the storing: 0x1234 becomes 0x3412 and lands
    // as 34 12.
    WriteBigEndian(pos, ReverseBytes(v, width), width);
}

void DataBuffer::WriteInt8(int& pos, int8_t v) {
    WriteBigEndian(pos, (uint8_t)v, 1);
}
void DataBuffer::WriteUInt8(int& pos, uint8_t v) {
    WriteBigEndian(pos, v, 1);
}
void DataBuffer::WriteInt16(int& pos, int16_t v) {
    WriteBigEndian(pos, (uint16_t)v, 2);
}
void DataBuffer::WriteUInt16(int& pos, uint16_t v) {
    WriteBigEndian(pos, v, 2);
}
void DataBuffer::WriteInt32(int& pos, int32_t v) {
    WriteBigEndian(pos, (uint32_t)v, 4);
}
void DataBuffer::WriteUInt32(int& pos, uint32_t v) {
    WriteBigEndian(pos, v, 4);
}
void DataBuffer::WriteInt64(int& pos, int64_t v) {
    WriteBigEndian(pos, (uint64_t)v, 8);
}
void DataBuffer::WriteUInt64(int& pos, uint64_t v) {
    WriteBigEndian(pos, v, 8);
}
void DataBuffer::WriteUInt16L(int& pos, uint16_t v) {
    WriteLittleEndian(pos, v, 2);
}
void DataBuffer::WriteUInt32L(int& pos, uint32_t v) {
    WriteLittleEndian(pos, v, 4);
}
void DataBuffer::WriteUInt64L(int& pos, uint64_t v) {
    WriteLittleEndian(pos, v, 8);
}

void DataBuffer::WriteFloat32(int& pos, float v) {
    uint32_t bits;
    memcpy(&bits, &v, sizeof(bits));
    WriteLittleEndian(pos, bits, 4);
}

void DataBuffer::Write(int& pos, int n, const char* src) {
    if (n <= 0)
        return;
    // The source may lie in this buffer's own storage, which growth moves.
    uintptr_t from = (uintptr_t)src, start = (uintptr_t)m_data;
    bool inside = m_data && from >= start && from < start + (uintptr_t)m_length;
    int offset = inside ? (int)(from - start) : 0;
    char* target = PrepareWrite(pos, n);
    // Growth may have deleted the block src pointed into, so the source is found again by its
    // offset in the new one.
    if (inside)
        src = m_data + offset;
    // Source and target can overlap when both lie in this buffer, which memcpy does not allow.
    memmove(target, src, (size_t)n);
    pos += n;
}

// The source must not be null. It may be this very buffer, because the overload above handles a
// source inside its own storage.
void DataBuffer::Write(int& pos, const RCOReference<DataBuffer>& src) {
    Write(pos, src->GetLength(), src->GetData());
}

void DataBuffer::WriteQoString(int& pos, const Qo::PureString& s) {
    int n = s.getText() ? s.getLength() : 0;
    if (n < 0)
        n = 0;
    char* target = PrepareWrite(pos, n + 1);
    const char* text = s.getText();
    // A zero byte inside the text would end the string early for ReadQoPureString, so it is stored
    // as a question mark: `a`, 0, `b` is written as a?b plus the terminator.
    for (int i = 0; i < n; ++i)
        target[i] = text[i] ? text[i] : '?';
    target[n] = 0;
    pos += n + 1;
}

void DataBuffer::WriteQoString1L(int& pos, const Qo::PureString& s) {
    int n = s.getText() ? s.getLength() : 0;
    // The length has to fit its single byte, so longer text is cut to its first 255 bytes without
    // a report.
    if (n > 255)
        n = 255;
    if (n <= 0) {
        WriteUInt8(pos, 0);
        return;
    }
    WriteUInt8(pos, (uint8_t)n);
    Write(pos, n, s.getText());
}

void DataBuffer::WriteQoString2L(int& pos, const Qo::PureString& s) {
    int n = s.getText() ? s.getLength() : 0;
    // As with the one-byte form, text beyond the largest storable length is dropped. The two
    // length bytes go out high byte first, as ReadQoString2L expects.
    if (n > 65535)
        n = 65535;
    if (n <= 0) {
        WriteUInt16(pos, 0);
        return;
    }
    WriteUInt16(pos, (uint16_t)n);
    Write(pos, n, s.getText());
}

bool DataBuffer::IsQOP(int pos) const {
    // The availability test comes first so that memcmp does not run past a short buffer.
    return Available(pos, 8) == 8 && memcmp(m_data + pos, kQopHeader, 8) == 0;
}

Qo::String DataBuffer::GetMD5HashHex() const {
    MD5 md5;
    md5.CalcDigest(m_data, m_length);
    return md5;
}

RCOReference<DataBuffer> DataBuffer::Encrypt(const char* data, int n, Key128Bit key) {
    // Missing data is treated as an empty payload and still produces a complete envelope.
    if (n < 0 || !data)
        n = 0;
    // Leaves room for the header and for rounding up to 16, so the size below stays within an int.
    if (n > INT_MAX - kEnvelopeHeaderLength - 16)
        Qo::fatal("DataBuffer::Encrypt: payload too large");
    // Rounds the envelope up to whole 16-byte blocks, so padding it later needs no reallocation: a
    // 10-byte payload gives 62, and 62 + 15 = 77 is cut down to 64.
    int size = (kEnvelopeHeaderLength + n + 15) & ~15;
    WriteBuffer* buffer = new WriteBuffer(size);
    RCOReference<DataBuffer> result(buffer);
    // The header has to be reserved before the payload, since Encrypt and SetCheckSum use fixed
    // offsets from the start of the buffer.
    buffer->ReserveSpaceForEncryption();
    buffer->Write(n, data);
    buffer->Encrypt(key);
    return result;
}

RCOReference<DataBuffer> DataBuffer::Encrypt(const RCOReference<DataBuffer>& buf, Key128Bit key) {
    if (!buf)
        return RCOReference<DataBuffer>();
    return Encrypt(buf->GetData(), buf->GetLength(), key);
}

// Opens an envelope in the caller's own bytes, which are overwritten by the decrypted form, and
// returns the payload without header and padding. A size that is too small or not a multiple of 16
// is refused before anything is changed.
RCOReference<DataBuffer> DataBuffer::Decrypt(char* data, int n, Key128Bit key) {
    if (!data || n < kEnvelopeHeaderLength || n % 16 != 0)
        return RCOReference<DataBuffer>();
    ReadBuffer reader = ReadBuffer::Attach(data, n);
    if (!reader.Decrypt(key))
        return RCOReference<DataBuffer>();
    // After a successful Decrypt the position stands behind the header and the view ends at the
    // stored length, so the remainder is exactly the payload.
    return reader.Read(reader.GetRemaining());
}

RCOReference<DataBuffer> DataBuffer::Decrypt(const RCOReference<DataBuffer>& buf, Key128Bit key) {
    if (!buf)
        return RCOReference<DataBuffer>();
    return Decrypt(buf->GetData(), buf->GetLength(), key);
}

// ---- WriteBuffer ----------------------------------------------------------------------

WriteBuffer::WriteBuffer() : m_writePos(0) {}

// Reserves storage but leaves the length at 0, unlike the sized DataBuffer constructor, so the
// first write starts at the beginning.
WriteBuffer::WriteBuffer(int capacity) : m_writePos(0) {
    m_data = allocateBytes(capacity);
    m_maxLength = capacity;
}

WriteBuffer::~WriteBuffer() {}

RCOReference<WriteBuffer> WriteBuffer::Copy(const char* src, int n) {
    if (!src)
        return RCOReference<WriteBuffer>();
    WriteBuffer* buffer = new WriteBuffer();
    // Going through Write leaves the write position behind the copied bytes, so further writes
    // append.
    buffer->Write(n, src);
    return RCOReference<WriteBuffer>(buffer);
}

// Writes land in the caller's memory while they fit in capacity. The first one that does not moves
// the contents to owned storage, after which the caller's memory receives nothing more.
RCOReference<WriteBuffer> WriteBuffer::Attach(const char* p, int capacity) {
    WriteBuffer* buffer = new WriteBuffer();
    buffer->AttachTo(const_cast<char*>(p), capacity);
    return RCOReference<WriteBuffer>(buffer);
}

// Moves the storage instead of copying it and leaves the source empty. The write position stays at
// 0, so the next write overwrites the taken bytes from the start.
RCOReference<WriteBuffer> WriteBuffer::TakeOver(const RCOReference<DataBuffer>& src) {
    // The new buffer will delete the block, which it may do only with memory that the source was
    // entitled to delete.
    if (!src->m_ownsStorage)
        Qo::fatal("WriteBuffer::TakeOver: the source does not own its storage");
    WriteBuffer* buffer = new WriteBuffer();
    buffer->m_data = src->m_data;
    buffer->m_length = buffer->m_maxLength = src->m_length;
    src->m_data = nullptr;
    src->m_length = 0;
    src->m_maxLength = 0;
    return RCOReference<WriteBuffer>(buffer);
}

void WriteBuffer::AttachTo(char* p, int capacity) {
    // Releases owned storage and resets length and write position before the flag is switched to
    // borrowed.
    Detach();
    m_data = p;
    m_maxLength = capacity < 0 ? 0 : capacity;
    m_ownsStorage = false;
}

void WriteBuffer::Detach() {
    if (m_ownsStorage)
        delete[] m_data;
    m_data = nullptr;
    m_length = 0;
    m_maxLength = 0;
    m_writePos = 0;
    // An empty buffer counts as owning, so storage it allocates next will be deleted.
    m_ownsStorage = true;
}

void WriteBuffer::Write(const RCOReference<DataBuffer>& other) {
    DataBuffer::Write(m_writePos, other);
}

void WriteBuffer::Write(const RCOReference<WriteBuffer>& other) {
    DataBuffer::Write(m_writePos, other->GetLength(), other->GetData());
}

// Writes n random bytes, whole words first and then the odd bytes: 6 becomes one word and two
// single bytes. Failure of the random source is fatal, so no predictable filler is written in its
// place.
void WriteBuffer::WriteRandom(int n) {
    if (n <= 0)
        return;
    for (int i = 0; i < n / 4; ++i) {
        uint32_t word = 0;
        if (!Linux::GetRandomBytes(&word, 4))
            Qo::fatal("WriteRandom: no random source");
        WriteUInt32(word);
    }
    for (int i = 0; i < n % 4; ++i) {
        uint32_t word = 0;
        if (!Linux::GetRandomBytes(&word, 4))
            Qo::fatal("WriteRandom: no random source");
        WriteUInt8((uint8_t)(word >> 16));
    }
}

// Written at the current position, while SetCheckSum stores at offset 0, so this has to be the
// first write into the buffer.
void WriteBuffer::ReserveSpaceForCheckSum() {
    Write(kChecksumLength, kChecksumPlaceholder);
}

void WriteBuffer::SetCheckSum() {
    char stored[kChecksumLength];
    storedChecksum(m_data, m_length, stored);
    // A local position is used so that the caller's write position stays where it was.
    int pos = 0;
    DataBuffer::Write(pos, kChecksumLength, stored);
}

void WriteBuffer::ReserveSpaceForEncryption() {
    ReserveSpaceForCheckSum();
    WriteRandom(kEnvelopeRandomLength);
    // Holds the place of the total length, which is known only when Encrypt runs.
    WriteUInt32(0);
}

void WriteBuffer::Encrypt(Key128Bit key) {
    if (m_length < kEnvelopeHeaderLength)
        Qo::fatal("WriteBuffer::Encrypt: no envelope header reserved");
    // The length is taken before padding, so the reader can tell payload from filler.
    int total = m_length;
    int pos = kEnvelopeLengthOffset;
    DataBuffer::WriteUInt32(pos, (uint32_t)total);
    // AES works on 16-byte blocks: a total of 62 has remainder 14 and grows by 2 to 64, while 64
    // stays as it is.
    int padded = total % 16 == 0 ? total : total + (16 - total % 16);
    if (padded < total)
        Qo::fatal("WriteBuffer::Encrypt: envelope too large");
    if (padded > total) {
        DataBuffer::CheckSize(padded);
        memset(m_data + total, 0, (size_t)(padded - total));
        m_length = padded;
    }
    // The checksum covers the random bytes, the length, the payload and the padding, so all of
    // them must be final here. Encryption comes last because it also covers the checksum.
    SetCheckSum();
    Qo::aes128CbcCrypt(m_data, m_length, key.GetBytes());
}

// The bytes are already in memory, so closing has nothing to flush and the buffer stays usable.
void WriteBuffer::close() {}

int WriteBuffer::writeRaw(const void* src, int n) {
    if (n <= 0)
        return 0;
    DataBuffer::Write(m_writePos, n, (const char*)src);
    // The full count is reported, since Write grows the buffer instead of cutting the data short.
    return n;
}

void WriteBuffer::writeSafe(const void* src, int n) {
    DataBuffer::Write(m_writePos, n, (const char*)src);
}

int WriteBuffer::position() {
    return m_writePos;
}

// ---- SubBuffer ------------------------------------------------------------------------

SubBuffer::SubBuffer() : m_offset(0), m_length(0) {
    // The view borrows storage that belongs to m_buffer, so its destructor must not delete it.
    m_view.m_ownsStorage = false;
}

SubBuffer::SubBuffer(const RCOReference<DataBuffer>& buf) : m_offset(0), m_length(0) {
    m_view.m_ownsStorage = false;
    if (buf)
        Set(buf, 0, (unsigned)buf->GetLength());
}

// The view is not copied, because View fills it in afresh from the buffer, offset and length.
SubBuffer::SubBuffer(const SubBuffer& other)
    : m_buffer(other.m_buffer), m_offset(other.m_offset), m_length(other.m_length) {
    m_view.m_ownsStorage = false;
}

SubBuffer& SubBuffer::operator=(const SubBuffer& other) {
    m_buffer = other.m_buffer;
    m_offset = other.m_offset;
    m_length = other.m_length;
    return *this;
}

SubBuffer::~SubBuffer() {
    m_view.m_data = nullptr;
}

// Selects n bytes from offset and shares the buffer. The length is fixed here, so bytes appended
// to the buffer later are not part of the range.
void SubBuffer::Set(const RCOReference<DataBuffer>& buf, unsigned offset, unsigned n) {
    if (!buf) {
        m_buffer = RCOReference<DataBuffer>();
        m_offset = 0;
        m_length = 0;
        return;
    }
    // The offset is tested first so that the unsigned subtraction cannot wrap. With 10 bytes,
    // offset 8 and n 4 fail because only 2 remain.
    if (offset > (unsigned)buf->GetLength() || n > (unsigned)buf->GetLength() - offset)
        Qo::fatal("SubBuffer::Set: view outside the buffer");
    m_buffer = buf;
    m_offset = (int)offset;
    m_length = (int)n;
}

const DataBuffer& SubBuffer::View() const {
    // The storage may have moved or shrunk since the view was set: take the current
    // address and never reach past the current storage.
    int length = 0;
    char* data = nullptr;
    if (m_buffer && m_buffer->m_data) {
        // If the storage shrank to 40 bytes, a range at offset 32 with length 20 has room for 8
        // and is cut to that. An offset beyond the storage gives a negative room, which becomes 0.
        int room = m_buffer->m_maxLength - m_offset;
        length = m_length < room ? m_length : room;
        if (length < 0)
            length = 0;
        data = m_buffer->m_data + m_offset;
    }
    m_view.m_data = data;
    m_view.m_length = length;
    m_view.m_maxLength = length;
    // The same object is returned each time, so a later call on this range also changes what an
    // earlier reference shows.
    return m_view;
}

// Can only narrow the range; a negative or larger n is ignored.
void SubBuffer::Shorten(int n) {
    if (n >= 0 && n < m_length)
        m_length = n;
}

// ---- ReadBuffer -----------------------------------------------------------------------

ReadBuffer::ReadBuffer() : m_readPos(0) {}

ReadBuffer::ReadBuffer(const PPtr<DataBuffer>& buf) : m_readPos(0) {
    Set(buf);
}

ReadBuffer::ReadBuffer(const PPtr<WriteBuffer>& buf) : m_readPos(0) {
    Set(buf);
}

void ReadBuffer::Set(const PPtr<DataBuffer>& buf) {
    m_sub = SubBuffer(RCOReference<DataBuffer>(buf));
    m_readPos = 0;
}

// Reading starts at the first byte, wherever the writer's position is, and covers the length the
// writer has at this moment.
void ReadBuffer::Set(const PPtr<WriteBuffer>& buf) {
    m_sub = SubBuffer(RCOReference<DataBuffer>(buf.Get()));
    m_readPos = 0;
}

// The bytes are borrowed and not copied, so they must outlive the reader and its copies.
ReadBuffer ReadBuffer::Attach(const char* p, int n) {
    ReadBuffer reader;
    reader.Set(PPtr<DataBuffer>(DataBuffer::Attach(p, n)));
    return reader;
}

int ReadBuffer::GetRemaining() const {
    int rest = m_sub.View().GetLength() - m_readPos;
    // The position can lie past the end, for example after a string without terminator, and that
    // counts as nothing left.
    return rest > 0 ? rest : 0;
}

// Appends the unread part at the writer's own position and leaves this reader at its end; bytes
// already read are not copied.
void ReadBuffer::CopyAllTo(const RCOReference<WriteBuffer>& w) {
    const DataBuffer& view = m_sub.View();
    int count = GetRemaining();
    if (count > 0 && m_readPos >= 0)
        w->Write(count, view.GetData() + m_readPos);
    m_readPos = m_sub.GetLength();
}

bool ReadBuffer::CheckChecksum() const {
    const DataBuffer& view = m_sub.View();
    int n = view.GetLength();
    // Comparing with n - 32 ensures that a whole stored checksum lies at the read position.
    if (n < kChecksumLength || m_readPos < 0 || m_readPos > n - kChecksumLength)
        return false;
    char expected[kChecksumLength];
    // The hash covers everything from byte 32 of the view to its end, wherever the read position
    // is. For an envelope read from its start, the stored value is the first 32 bytes. The
    // position does not move.
    storedChecksum(view.GetData(), n, expected);
    return memcmp(view.GetData() + m_readPos, expected, kChecksumLength) == 0;
}

bool ReadBuffer::Decrypt(Key128Bit key) {
    const DataBuffer& view = m_sub.View();
    int n = view.GetLength();
    if (n < kEnvelopeHeaderLength || n % 16 != 0)
        return false;
    // The envelope is opened where it lies: the caller's bytes hold the plain envelope
    // afterwards, whatever the outcome.
    Qo::aes128CbcDecrypt(const_cast<char*>(view.GetData()), n, key.GetBytes());
    // Checked before the length field is used. A wrong key or changed bytes show up here as a
    // mismatch.
    if (!CheckChecksum())
        return false;
    // Skips checksum and random bytes; reading the length then leaves the position at the payload,
    // 52 bytes from where it started.
    m_readPos += kEnvelopeLengthOffset;
    uint32_t total = ReadUInt32();
    // A length below the header would leave the read position past the view's end.
    if (total > (uint32_t)n || total < (uint32_t)kEnvelopeHeaderLength)
        return false;
    // Cuts off the padding: an envelope of 64 bytes with a stored length of 62 keeps 62, of which
    // 10 are payload.
    m_sub.Shorten((int)total);
    return true;
}

// Extracts one entry of a package lying at the read position and returns it as a new buffer, or a
// null reference on failure. The package is presented as a file in a temporary in-memory file
// system, whose paths reach inside it after a bar. The read position does not move.
RCOReference<DataBuffer> ReadBuffer::UnQOP(const Qo::PureString& name, int n) {
    static const int kMaxEntryName = 128;
    int rest = GetRemaining();
    // The value -1 stands for all remaining bytes; other negative sizes and sizes beyond the
    // remainder are refused.
    if (n == -1)
        n = rest;
    if (n < 0 || n > rest || m_readPos < 0)
        return RCOReference<DataBuffer>();
    int nameLength = name.getText() ? name.getLength() : 0;
    if (nameLength > kMaxEntryName)
        return RCOReference<DataBuffer>();

    Qo::SimpleMemoryFileSystem files;
    files.errorHandler = &Qo::nullInputStreamErrorHandler;
    files.setNMaxOpenedFiles(8);
    Qo::SimpleMemoryFileSystem::Node& file = files.files.add();
    file.name = "Dummy.qop";
    // The package bytes are used in place, so the underlying storage must not move until the entry
    // has been read.
    file.data = m_sub.View().GetData() + m_readPos;
    file.length = n;

    Qo::String entry;
    if (nameLength > 0) {
        entry = name;
    } else {
        Qo::DynamicArray<Qo::String> names;
        if (files.getFileList("Dummy.qop|", names, 0) != 0 || names.count == 0)
            return RCOReference<DataBuffer>();
        // Without a name, the first entry in the listing is taken.
        entry = names[0];
    }
    Qo::EmbeddedString<16 + kMaxEntryName> path;
    path.format("Dummy.qop|%n", entry);
    // The prefix has 10 characters, so a 5-character entry must give a path of 15. A listed name
    // can be longer than the limit checked above, and a path that did not come out whole is
    // refused here.
    if (path.getLength() != 10 + entry.getLength())
        return RCOReference<DataBuffer>();

    // The entry's size comes from the package directory: a stored entry's stream is the
    // package's own and reports the package's size.
    Qo::FileSystemEntryInformation information;
    files.getInformation(path, information);
    // The upper bound makes the conversion to int below exact.
    if (information.kind != 1 || information.size < 0 || information.size >= INT_MAX)
        return RCOReference<DataBuffer>();
    Qo::InputStream* stream = files.eopen(path);
    if (!stream)
        return RCOReference<DataBuffer>();
    int size = (int)information.size;
    RCOReference<DataBuffer> result(new DataBuffer(size, false));
    // A package whose entry delivers less than it declares is damaged.
    if (size > 0 && stream->read(result->GetData(), size) != size)
        result = RCOReference<DataBuffer>();
    files.close(*stream);
    return result;
}

} // namespace PlatformLib
