/*
 * Moves values, texts and length-prefixed blocks between the program and a byte area that never
 * grows. Reads and writes share one position and one failure mark: what does not fit sets the mark
 * and the pass goes on, so a caller tests the mark once at the end. Short texts of both widths go
 * through one pair of block helpers, which count in units rather than bytes. Blocks handed out by
 * the reading side come from new[] and belong to the caller.
 */
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"

#include <new>

namespace {

constexpr unsigned maxShortLength = 255;

} // namespace

// ---- DataBuffer --------------------------------------------------------------------------

DataBuffer::DataBuffer(unsigned size)
    : m_Data(size ? new unsigned char[size] : nullptr), m_Size(size), m_Filled(false), m_Capacity(size) {}

DataBuffer::~DataBuffer() {
    delete[] m_Data;
}

// ---- DataBufferIOHandler -----------------------------------------------------------------

DataBufferIOHandler::DataBufferIOHandler(const PlatformLib::RCOReference<DataBuffer>& buffer)
    : m_Buffer(buffer), m_Size(buffer ? buffer->GetSize() : 0), m_Data(buffer ? buffer->GetData() : nullptr),
      m_Position(0), m_ByteOrder(GLConstants::byteOrderNative), m_Failed(false) {}

// Null data or a size of 0 or less gives an empty area, where a read or write of one byte or more
// fails.
DataBufferIOHandler::DataBufferIOHandler(unsigned char* data, int size)
    : m_Size(data && size > 0 ? unsigned(size) : 0), m_Data(data), m_Position(0),
      m_ByteOrder(GLConstants::byteOrderNative), m_Failed(false) {}

// A write that does not fit leaves both the area and the position alone, so a shorter write after
// it may still succeed.
void DataBufferIOHandler::WriteBytes(const void* bytes, unsigned n) {
    if (!Fits(n)) {
        m_Failed = true;
        return;
    }
    if (n > 0)
        std::memcpy(m_Data + m_Position, bytes, n);
    m_Position += n;
}

// With 3 bytes left and n = 4, three bytes are copied, the fourth is set to 0, the mark is set and
// 3 is returned. The caller's block is thus filled even on failure.
unsigned DataBufferIOHandler::ReadBytes(void* bytes, unsigned n) {
    const unsigned copied = n < GetBytesLeft() ? n : GetBytesLeft();
    if (copied > 0)
        std::memcpy(bytes, m_Data + m_Position, copied);
    if (copied < n) {
        std::memset(static_cast<unsigned char*>(bytes) + copied, 0, n - copied);
        m_Failed = true;
    }
    m_Position += copied;
    return copied;
}

// n counts units, and the cut applies to units too: 300 two-byte units become 255, which takes 1 +
// 510 bytes.
void DataBufferIOHandler::WriteShortBlock(const void* bytes, unsigned n, unsigned unitSize) {
    if (n > maxShortLength)
        n = maxShortLength;
    se_write<unsigned char>((unsigned char)n);
    if (n > 0 && bytes)
        WriteBytes(bytes, n * unitSize);
}

// For 4 claimed units of 2 bytes with 5 bytes left, wanted is 8, available is 5 and units becomes
// 2. The block has room for 5 units: 4 bytes are copied and the other 6 are zero.
unsigned char* DataBufferIOHandler::ReadShortBlock(unsigned unitSize, unsigned& units) {
    units = 0;
    const unsigned claimed = se_read<unsigned char>();
    if (claimed == 0)
        return nullptr;
    const unsigned wanted = claimed * unitSize;
    const unsigned available = wanted < GetBytesLeft() ? wanted : GetBytesLeft();
    if (available < wanted)
        m_Failed = true;
    units = available / unitSize;
    // Room for the claimed units and a zero after them, so the text is always terminated.
    unsigned char* result = new unsigned char[(claimed + 1) * unitSize];
    std::memcpy(result, m_Data + m_Position, units * unitSize);
    std::memset(result + units * unitSize, 0, (claimed + 1 - units) * unitSize);
    // Moves past a trailing part of a unit as well, so a cut block leaves nothing behind for the
    // next read.
    m_Position += available;
    return result;
}

void DataBufferIOHandler::Write_str(const Qo::PureString& text) {
    WriteShortBlock(text.getText(), unsigned(text.getLength() < 0 ? 0 : text.getLength()), 1);
}

char* DataBufferIOHandler::Read_str(unsigned& length) {
    return reinterpret_cast<char*>(ReadShortBlock(1, length));
}

void DataBufferIOHandler::Write_ucs2(const Qo::PureUcs2& text) {
    WriteShortBlock(text.getUnits(), unsigned(text.getLength() < 0 ? 0 : text.getLength()), 2);
}

unsigned short* DataBufferIOHandler::Read_ucs2(unsigned& count) {
    unsigned char* bytes = ReadShortBlock(2, count);
    if (!bytes)
        return nullptr;
    // new[] of bytes is suitably aligned for 16-bit units; move them into a unit array so
    // that the caller frees what it was given with the matching delete[].
    unsigned short* units = new unsigned short[count + 1];
    std::memcpy(units, bytes, size_t(count) * 2);
    units[count] = 0;
    delete[] bytes;
    return units;
}

template <> void DataBufferIOHandler::Write_ldata<unsigned char>(const unsigned char* data, unsigned n) {
    WriteShortBlock(data, n, 1);
}

template <> void DataBufferIOHandler::Write_ldata<unsigned int>(const unsigned char* data, unsigned n) {
    // The length is stored in the machine's order whatever the byte order.
    WriteBytes(&n, 4);
    if (n > 0 && data)
        WriteBytes(data, n);
}

template <> void DataBufferIOHandler::Read_ldata<unsigned char>(unsigned char*& data, unsigned& n) {
    data = ReadShortBlock(1, n);
}

// Both results are cleared first, so the early returns give null and 0. A claimed length of 1000
// with 10 bytes left gives a block of 10 and sets the failure mark.
template <> void DataBufferIOHandler::Read_ldata<unsigned int>(unsigned char*& data, unsigned& n) {
    data = nullptr;
    n = 0;
    unsigned claimed = 0;
    ReadBytes(&claimed, 4);
    if (claimed == 0)
        return;
    // The length comes from outside data: only what the area holds is allocated.
    const unsigned available = claimed < GetBytesLeft() ? claimed : GetBytesLeft();
    if (available < claimed)
        m_Failed = true;
    if (available == 0)
        return;
    data = new unsigned char[available];
    std::memcpy(data, m_Data + m_Position, available);
    m_Position += available;
    n = available;
}

// Nothing is allocated and no zero is added after the bytes, so the caller must go by n.
template <> void DataBufferIOHandler::Read_ldata_ToBuffer<unsigned char>(unsigned char* data, unsigned& n) {
    n = 0;
    const unsigned claimed = se_read<unsigned char>();
    const unsigned available = claimed < GetBytesLeft() ? claimed : GetBytesLeft();
    if (available < claimed)
        m_Failed = true;
    if (available > 0)
        std::memcpy(data, m_Data + m_Position, available);
    m_Position += available;
    n = available;
}

// A new DataBuffer has undefined contents; ReadBytes zero-fills what the area cannot supply, so no
// byte of the result stays undefined.
PlatformLib::RCOReference<DataBuffer> DataBufferIOHandler::Read(int n) {
    const unsigned size = n > 0 ? unsigned(n) : 0;
    PlatformLib::RCOReference<DataBuffer> result(new DataBuffer(size));
    if (size > 0)
        ReadBytes(result->GetData(), size);
    return result;
}
