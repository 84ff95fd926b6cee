#pragma once

// The platform library's byte containers. Integers are big-endian unless the operation's
// name ends in L; floats keep the device's little-endian order. Reads and writes take a
// caller-held position that they advance.

#include "PlatformLib/Key128Bit.h"
#include "PlatformLib/ObjectPool.h"
#include "PlatformLib/ReferenceCountedObject.h"

#include "Qo/OutputStream.h"
#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

class DataBuffer : public ReferenceCountedObject, public PooledObject<DataBuffer> {
public:
    DataBuffer();
    // Adopts the memory (released with array delete).
    DataBuffer(const char* bytes, int n);
    // size bytes, not initialised; the length is size.
    DataBuffer(int size, bool unused);
    ~DataBuffer() override;

    virtual int GetLength() const;
    virtual int GetMaxLength() const;

    // A copy of n bytes; null for a null source.
    static RCOReference<DataBuffer> Copy(const char* src, int n);
    // A buffer over the caller's memory, which must outlive it.
    static RCOReference<DataBuffer> Attach(const char* p, int n);

    char* GetData() { return m_data; }
    const char* GetData() const { return m_data; }
    bool OwnsStorage() const { return m_ownsStorage; }

    void Set(char* p, int n);
    void Clear();
    void Resize(int n);
    void SetLength(int n);
    void CheckSize(int n);

    // Typed reads. A read that finds fewer bytes than its width takes those that remain,
    // advances by their count and treats the missing bytes as zero.
    int8_t ReadInt8(int& pos) const;
    uint8_t ReadUInt8(int& pos) const;
    int16_t ReadInt16(int& pos) const;
    uint16_t ReadUInt16(int& pos) const;
    int32_t ReadInt32(int& pos) const;
    uint32_t ReadUInt32(int& pos) const;
    int64_t ReadInt64(int& pos) const;
    uint64_t ReadUInt64(int& pos) const;
    uint16_t ReadUInt16L(int& pos) const;
    uint32_t ReadUInt32L(int& pos) const;
    uint64_t ReadUInt64L(int& pos) const;
    float ReadFloat32(int& pos) const;
    double ReadFloat64(int& pos) const;

    // Copies what is there of n bytes; returns nothing when nothing remains.
    void Read(int& pos, int n, char* dst) const;
    // A new buffer of length n; bytes past the data read as zero.
    RCOReference<DataBuffer> Read(int& pos, int n) const;

    // String reads return views into the storage, valid while the buffer lives and does
    // not grow. A declared length running past the data is cut at the data's end.
    Qo::PureString ReadQoPureString(int& pos) const;
    Qo::PureString ReadQoString1L(int& pos) const;
    Qo::PureString ReadQoString2L(int& pos) const;

    void WriteInt8(int& pos, int8_t v);
    void WriteUInt8(int& pos, uint8_t v);
    void WriteInt16(int& pos, int16_t v);
    void WriteUInt16(int& pos, uint16_t v);
    void WriteInt32(int& pos, int32_t v);
    void WriteUInt32(int& pos, uint32_t v);
    void WriteInt64(int& pos, int64_t v);
    void WriteUInt64(int& pos, uint64_t v);
    void WriteUInt16L(int& pos, uint16_t v);
    void WriteUInt32L(int& pos, uint32_t v);
    void WriteUInt64L(int& pos, uint64_t v);
    void WriteFloat32(int& pos, float v);

    void Write(int& pos, int n, const char* src);
    void Write(int& pos, const RCOReference<DataBuffer>& src);
    void WriteQoString(int& pos, const Qo::PureString& s);
    void WriteQoString1L(int& pos, const Qo::PureString& s);
    void WriteQoString2L(int& pos, const Qo::PureString& s);

    // At least 8 bytes at pos holding the package signature and version 5.
    bool IsQOP(int pos) const;
    Qo::String GetMD5HashHex() const;

    // The encrypted envelope of n bytes: checksum, 16 random bytes, total length, payload,
    // zero padding to a multiple of 16, all encrypted with AES-128-CBC (zero IV) in place.
    static RCOReference<DataBuffer> Encrypt(const char* data, int n, Key128Bit key);
    // Null for a null buffer.
    static RCOReference<DataBuffer> Encrypt(const RCOReference<DataBuffer>& buf, Key128Bit key);
    // The payload of an envelope, or null when the bytes are not one under the key. Bytes
    // that pass the size test are decrypted in place whatever the outcome.
    static RCOReference<DataBuffer> Decrypt(char* data, int n, Key128Bit key);
    // Decrypts buf itself in place; null for a null buffer.
    static RCOReference<DataBuffer> Decrypt(const RCOReference<DataBuffer>& buf, Key128Bit key);

protected:
    // Makes room for [pos, pos + n) and raises the length to its end; returns the target.
    char* PrepareWrite(int pos, int n);
    // Bytes available for a read of up to n at pos (0 outside the data).
    int Available(int pos, int n) const;
    uint64_t ReadBigEndian(int& pos, int width) const;
    uint64_t ReadLittleEndian(int& pos, int width) const;
    // A text after an unsigned big-endian length of lengthWidth bytes; cut at the end.
    Qo::PureString ReadQoStringL(int& pos, int lengthWidth) const;
    void WriteBigEndian(int& pos, uint64_t v, int width);
    void WriteLittleEndian(int& pos, uint64_t v, int width);
    void Reallocate(int capacity);

    char* m_data;
    int m_length;
    int m_maxLength;
    bool m_ownsStorage;

    friend class SubBuffer;
    friend class WriteBuffer;
};

// A DataBuffer with its own write position, usable as an output stream.
class WriteBuffer : public DataBuffer, public PooledObject<WriteBuffer>, public Qo::OutputStream {
public:
    using PooledObject<WriteBuffer>::operator new;
    using PooledObject<WriteBuffer>::operator delete;
    using PooledObject<WriteBuffer>::GetObjectPool;

    WriteBuffer();
    // Storage for capacity bytes, length 0.
    explicit WriteBuffer(int capacity);
    ~WriteBuffer() override;

    static RCOReference<WriteBuffer> Copy(const char* src, int n);
    // Writes into the caller's memory; a write beyond capacity moves to storage of its own.
    static RCOReference<WriteBuffer> Attach(const char* p, int capacity);
    // Takes src's storage (src must own it); src is left empty.
    static RCOReference<WriteBuffer> TakeOver(const RCOReference<DataBuffer>& src);

    int GetWritePos() const { return m_writePos; }
    void SetWritePos(int pos) { m_writePos = pos; }

    // Writes into p from now on (not owned): length 0, maximum length capacity, position 0.
    void AttachTo(char* p, int capacity);
    // Lets go of the storage (released only when owned): no data, length 0.
    void Detach();

    using DataBuffer::Write;
    using DataBuffer::WriteFloat32;
    using DataBuffer::WriteInt16;
    using DataBuffer::WriteInt32;
    using DataBuffer::WriteInt64;
    using DataBuffer::WriteInt8;
    using DataBuffer::WriteQoString;
    using DataBuffer::WriteQoString1L;
    using DataBuffer::WriteQoString2L;
    using DataBuffer::WriteUInt16;
    using DataBuffer::WriteUInt16L;
    using DataBuffer::WriteUInt32;
    using DataBuffer::WriteUInt32L;
    using DataBuffer::WriteUInt64;
    using DataBuffer::WriteUInt64L;
    using DataBuffer::WriteUInt8;

    void WriteInt8(int8_t v) { DataBuffer::WriteInt8(m_writePos, v); }
    void WriteUInt8(uint8_t v) { DataBuffer::WriteUInt8(m_writePos, v); }
    void WriteInt16(int16_t v) { DataBuffer::WriteInt16(m_writePos, v); }
    void WriteUInt16(uint16_t v) { DataBuffer::WriteUInt16(m_writePos, v); }
    void WriteInt32(int32_t v) { DataBuffer::WriteInt32(m_writePos, v); }
    void WriteUInt32(uint32_t v) { DataBuffer::WriteUInt32(m_writePos, v); }
    void WriteInt64(int64_t v) { DataBuffer::WriteInt64(m_writePos, v); }
    void WriteUInt64(uint64_t v) { DataBuffer::WriteUInt64(m_writePos, v); }
    void WriteUInt16L(uint16_t v) { DataBuffer::WriteUInt16L(m_writePos, v); }
    void WriteUInt32L(uint32_t v) { DataBuffer::WriteUInt32L(m_writePos, v); }
    void WriteUInt64L(uint64_t v) { DataBuffer::WriteUInt64L(m_writePos, v); }
    void WriteFloat32(float v) { DataBuffer::WriteFloat32(m_writePos, v); }
    void Write(int n, const char* src) { DataBuffer::Write(m_writePos, n, src); }
    void Write(const RCOReference<DataBuffer>& other);
    void Write(const RCOReference<WriteBuffer>& other);
    void WriteQoString(const Qo::PureString& s) { DataBuffer::WriteQoString(m_writePos, s); }
    void WriteQoString1L(const Qo::PureString& s) { DataBuffer::WriteQoString1L(m_writePos, s); }
    void WriteQoString2L(const Qo::PureString& s) { DataBuffer::WriteQoString2L(m_writePos, s); }
    // n bytes from the operating system's random source.
    void WriteRandom(int n);

    static int GetCheckSumLength() { return 32; }
    // The checksum area is bytes 0 to 31: these are meant as the buffer's first writes.
    void ReserveSpaceForCheckSum();
    // Stores the SHA-256 digest of bytes 32 to the length into bytes 0 to 31; the write
    // position stays.
    void SetCheckSum();
    // Checksum placeholder, 16 random bytes and the place of the total length: 52 bytes.
    void ReserveSpaceForEncryption();
    // Finishes an envelope reserved by ReserveSpaceForEncryption with the payload after it.
    using DataBuffer::Encrypt;
    void Encrypt(Key128Bit key);

    void close() override;
    int writeRaw(const void* src, int n) override;
    void writeSafe(const void* src, int n) override;
    int position() override;

private:
    int m_writePos;
};

// A view of part of a DataBuffer that keeps the buffer alive. The length is fixed when the
// view is set; the address is taken from the buffer at each use, so a buffer that grows
// (and moves its bytes) never leaves the view pointing at released memory.
class SubBuffer {
public:
    SubBuffer();
    explicit SubBuffer(const RCOReference<DataBuffer>& buf);
    SubBuffer(const SubBuffer& other);
    SubBuffer& operator=(const SubBuffer& other);
    ~SubBuffer();

    // Views n bytes of buf from offset (kept within buf's length by the caller).
    void Set(const RCOReference<DataBuffer>& buf, unsigned offset, unsigned n);

    // The viewed bytes as a DataBuffer of their own.
    const DataBuffer& View() const;
    int GetLength() const { return m_length; }
    const RCOReference<DataBuffer>& GetBuffer() const { return m_buffer; }
    // Shortens the view (a larger n is ignored).
    void Shorten(int n);

private:
    RCOReference<DataBuffer> m_buffer;
    mutable DataBuffer m_view;
    int m_offset;
    int m_length;
};

// A read position over a SubBuffer. Copies share the bytes and have their own position.
class ReadBuffer {
public:
    ReadBuffer();
    ReadBuffer(const PPtr<DataBuffer>& buf);
    ReadBuffer(const PPtr<WriteBuffer>& buf);

    void Set(const PPtr<DataBuffer>& buf);
    void Set(const PPtr<WriteBuffer>& buf);
    // A read view of caller memory, without copying; the memory must outlive the view.
    static ReadBuffer Attach(const char* p, int n);

    int GetReadPos() const { return m_readPos; }
    void SetReadPos(int pos) { m_readPos = pos; }
    int GetLength() const { return m_sub.GetLength(); }
    int GetRemaining() const;
    const SubBuffer& GetSubBuffer() const { return m_sub; }

    // Writes the bytes from the read position to the end at w's write position and moves
    // the read position to the end.
    void CopyAllTo(const RCOReference<WriteBuffer>& w);

    int8_t ReadInt8() { return m_sub.View().ReadInt8(m_readPos); }
    uint8_t ReadUInt8() { return m_sub.View().ReadUInt8(m_readPos); }
    int16_t ReadInt16() { return m_sub.View().ReadInt16(m_readPos); }
    uint16_t ReadUInt16() { return m_sub.View().ReadUInt16(m_readPos); }
    int32_t ReadInt32() { return m_sub.View().ReadInt32(m_readPos); }
    uint32_t ReadUInt32() { return m_sub.View().ReadUInt32(m_readPos); }
    int64_t ReadInt64() { return m_sub.View().ReadInt64(m_readPos); }
    uint64_t ReadUInt64() { return m_sub.View().ReadUInt64(m_readPos); }
    uint16_t ReadUInt16L() { return m_sub.View().ReadUInt16L(m_readPos); }
    uint32_t ReadUInt32L() { return m_sub.View().ReadUInt32L(m_readPos); }
    uint64_t ReadUInt64L() { return m_sub.View().ReadUInt64L(m_readPos); }
    float ReadFloat32() { return m_sub.View().ReadFloat32(m_readPos); }
    double ReadFloat64() { return m_sub.View().ReadFloat64(m_readPos); }
    void Read(int n, char* dst) { m_sub.View().Read(m_readPos, n, dst); }
    RCOReference<DataBuffer> Read(int n) { return m_sub.View().Read(m_readPos, n); }
    Qo::PureString ReadQoPureString() { return m_sub.View().ReadQoPureString(m_readPos); }
    Qo::PureString ReadQoString1L() { return m_sub.View().ReadQoString1L(m_readPos); }
    Qo::PureString ReadQoString2L() { return m_sub.View().ReadQoString2L(m_readPos); }
    bool IsQOP() const { return m_sub.View().IsQOP(m_readPos); }
    // One entry of a package held in the n bytes at the read position (-1: up to the end),
    // without copying the package; an empty name takes its first entry. Null when the
    // bytes are not a package or the entry cannot be read. The read position stays.
    RCOReference<DataBuffer> UnQOP(const Qo::PureString& name, int n);

    // The 32 bytes at the read position against the stored SHA-256 digest of view bytes 32
    // to the end; false for a view shorter than 32 bytes. The read position stays.
    bool CheckChecksum() const;
    // Opens an envelope held in the view (read position at its start), decrypting it in
    // place. On success the read position is 52 and the view ends with the payload.
    bool Decrypt(Key128Bit key);

private:
    int m_readPos;
    SubBuffer m_sub;
};

} // namespace PlatformLib
