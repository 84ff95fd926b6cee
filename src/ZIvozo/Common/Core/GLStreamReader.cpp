/*
 * Reads raw values and length-prefixed strings from the stream. Both string readers take the
 * prefix first, fetch the whole payload into a stack buffer through ReadLE and only then copy it
 * to the allocator or the pool, so a failed read gives the null string and not a partial one.
 */
#include "ZIvozo/Common/Core/GLStreamReader.h"

#include <cstring>

#include "ZIvozo/Common/Core/GLConstants.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"

bool GLStreamReader::ReadLE(void* dst, int n) {
    if (n <= 0)
        return !m_Stream.hasFailed();
    if (m_Stream.hasFailed()) {
        // Past a failure nothing read is trusted: no further source reads.
        std::memset(dst, 0, size_t(n));
        return false;
    }
    m_Stream.fread(dst, n);
    return !m_Stream.hasFailed();
}

GLStr GLStreamReader::ReadStr(GLBlockAllocator* allocator) {
    unsigned char length = 0;
    if (!Read(length) || length == GLConstants::nullStringLength)
        return GLStr();
    // 255 has been handled above, so length is at most 254 here.
    char bytes[256];
    if (!ReadLE(bytes, length))
        return GLStr();
    if (allocator)
        return allocator->Allocate(bytes, length);
    GLStr result;
    result.Set(bytes, length);
    return result;
}

GLUcs2 GLStreamReader::ReadUcs2(GLBlockAllocator* allocator) {
    unsigned char count = 0;
    if (!Read(count) || count == GLConstants::nullStringLength)
        return GLUcs2();
    unsigned char bytes[512];
    if (!ReadLE(bytes, int(count) * 2))
        return GLUcs2();
    unsigned short units[256];
    // Low byte first, whatever the host's order: 0x34 0x12 gives 0x1234.
    for (int i = 0; i < count; ++i)
        units[i] = (unsigned short)(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (allocator)
        return allocator->AllocateUcs2(units, count);
    GLUcs2 result;
    result.Set(units, count);
    return result;
}
