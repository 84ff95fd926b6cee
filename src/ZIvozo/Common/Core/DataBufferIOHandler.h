#pragma once

// Typed reading and writing of the table logic's save data over a fixed-size byte area.
// The area never grows: a write that does not fit is skipped and a read past the end gives
// zero, so a pass always runs to its end. Every such miss sets a sticky failure mark that
// loaders check when they are done; the position after a pass is the number of bytes used.

#include <cstring>
#include <type_traits>

#include "PlatformLib/ReferenceCountedObject.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"
#include "ZIvozo/Common/Core/GLConstants.h"

// A reference-counted byte area of fixed size (distinct from the platform library's
// growable buffer).
class DataBuffer : public PlatformLib::ReferenceCountedObject {
public:
    // size bytes, contents undefined.
    explicit DataBuffer(unsigned size);
    ~DataBuffer() override;
    DataBuffer(const DataBuffer&) = delete;
    DataBuffer& operator=(const DataBuffer&) = delete;

    unsigned char* GetData() { return m_Data; }
    const unsigned char* GetData() const { return m_Data; }
    unsigned GetSize() const { return m_Size; }
    // The bytes allocated; the size can be set anywhere up to it (the length of what a
    // writer put there) and back.
    unsigned GetCapacity() const { return m_Capacity; }
    void SetSize(unsigned size) { m_Size = size < m_Capacity ? size : m_Capacity; }
    bool IsFilled() const { return m_Filled; }
    void SetFilled(bool filled) { m_Filled = filled; }

private:
    unsigned char* m_Data;
    unsigned m_Size;
    bool m_Filled;
    unsigned m_Capacity;
};

class DataBufferIOHandler {
public:
    explicit DataBufferIOHandler(const PlatformLib::RCOReference<DataBuffer>& buffer);
    // Over the caller's bytes, which must outlive the handler.
    DataBufferIOHandler(unsigned char* data, int size);
    DataBufferIOHandler(const DataBufferIOHandler&) = delete;
    DataBufferIOHandler& operator=(const DataBufferIOHandler&) = delete;

    unsigned GetSize() const { return m_Size; }
    unsigned char* GetData() const { return m_Data; }
    unsigned GetPosition() const { return m_Position; }
    // Callers may move the position (to reserve room and fill it in later).
    void SetPosition(unsigned position) { m_Position = position; }
    unsigned GetBytesLeft() const { return m_Position < m_Size ? m_Size - m_Position : 0; }
    unsigned GetByteOrder() const { return m_ByteOrder; }
    // 0 (the machine's order, little-endian) or 2 (every multi-byte integer reversed).
    void SetByteOrder(unsigned byteOrder) { m_ByteOrder = byteOrder; }

    // True once a read or write did not fit, or a loader met bad data (SetFailed).
    bool HasFailed() const { return m_Failed; }
    void SetFailed() { m_Failed = true; }

    // Values of 1, 2, 4 or 8 bytes, stored at the position when they fit.
    template <class T> void se_write(T value) {
        CheckValueType<T>();
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (m_ByteOrder == GLConstants::byteOrderReversed)
            Reverse(bytes, sizeof(T));
        WriteBytes(bytes, sizeof(T));
    }

    // 0 when the value does not fit; the position then stays.
    template <class T> T se_read() {
        CheckValueType<T>();
        unsigned char bytes[sizeof(T)] = {};
        if (Fits(sizeof(T))) {
            std::memcpy(bytes, m_Data + m_Position, sizeof(T));
            m_Position += unsigned(sizeof(T));
        } else {
            m_Failed = true;
        }
        if (m_ByteOrder == GLConstants::byteOrderReversed)
            Reverse(bytes, sizeof(T));
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    // All n bytes or none.
    void WriteBytes(const void* bytes, unsigned n);
    // Copies min(n, bytes left), zero-fills the rest of the n; returns the bytes copied.
    unsigned ReadBytes(void* bytes, unsigned n);

    // A length byte, then the bytes. Longer texts are cut to 255 bytes (callers holding
    // UTF-8 cut at a character boundary first). The length byte is written when one byte
    // is left; the bytes only when all of them fit after it.
    void Write_str(const Qo::PureString& text);
    // A heap text (new[], with a zero after it; null for length 0) that the caller frees;
    // length is the number of bytes actually read, shorter when the area ends early.
    char* Read_str(unsigned& length);
    // A count byte, then the units in the machine's order (never reversed); cut to 255.
    void Write_ucs2(const Qo::PureUcs2& text);
    unsigned short* Read_ucs2(unsigned& count);

    // Length-prefixed blocks: L = unsigned char (one length byte, blocks cut to 255) or
    // unsigned int (a 32-bit length in the machine's order).
    template <class L> void Write_ldata(const unsigned char* data, unsigned n);
    // A new[] block of the bytes that were there (null for length 0 or nothing left); n is
    // the number of bytes copied.
    template <class L> void Read_ldata(unsigned char*& data, unsigned& n);
    // Into the caller's block, which holds 255 bytes.
    template <class L> void Read_ldata_ToBuffer(unsigned char* data, unsigned& n);

    // A new buffer of n bytes from the position: min(n, bytes left) copied, the rest zero.
    // A negative n gives an empty buffer.
    PlatformLib::RCOReference<DataBuffer> Read(int n);

private:
    template <class T> static void CheckValueType() {
        static_assert(std::is_trivially_copyable_v<T>, "plain values only");
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8,
                      "values of 1, 2, 4 or 8 bytes");
    }
    // Added as 64-bit numbers so that a position near the top never wraps into the area.
    bool Fits(unsigned long long n) const { return (unsigned long long)m_Position + n <= m_Size; }
    static void Reverse(unsigned char* bytes, unsigned n) {
        for (unsigned i = 0; i < n / 2; ++i) {
            unsigned char t = bytes[i];
            bytes[i] = bytes[n - 1 - i];
            bytes[n - 1 - i] = t;
        }
    }
    // One length byte (cut to 255), then the n bytes.
    void WriteShortBlock(const void* bytes, unsigned n, unsigned unitSize);
    // Reads a length byte, then up to that many units; new[] storage with one spare unit.
    unsigned char* ReadShortBlock(unsigned unitSize, unsigned& units);

    PlatformLib::RCOReference<DataBuffer> m_Buffer;
    unsigned m_Size;
    unsigned char* m_Data;
    unsigned m_Position;
    unsigned m_ByteOrder;
    bool m_Failed;
};

template <> void DataBufferIOHandler::Write_ldata<unsigned char>(const unsigned char* data, unsigned n);
template <> void DataBufferIOHandler::Write_ldata<unsigned int>(const unsigned char* data, unsigned n);
template <> void DataBufferIOHandler::Read_ldata<unsigned char>(unsigned char*& data, unsigned& n);
template <> void DataBufferIOHandler::Read_ldata<unsigned int>(unsigned char*& data, unsigned& n);
template <> void DataBufferIOHandler::Read_ldata_ToBuffer<unsigned char>(unsigned char* data, unsigned& n);
