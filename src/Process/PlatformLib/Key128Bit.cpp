/*
 * Builds a 16-byte key from raw bytes or from hex text and compares two keys over all their bytes.
 */
#include "PlatformLib/Key128Bit.h"

#include "PlatformLib/Utils.h"

#include <string.h>

namespace PlatformLib {

Key128Bit::Key128Bit() {
    memset(m_bytes, 0, sizeof(m_bytes));
}

Key128Bit::Key128Bit(const unsigned char bytes[16]) {
    memcpy(m_bytes, bytes, sizeof(m_bytes));
}

Key128Bit::Key128Bit(const Qo::PureString& text) {
    memset(m_bytes, 0, sizeof(m_bytes));
    if (!text.getText() || text.getLength() != 32)
        return;
    const char* digits = text.getText();
    // Two digits make one byte, the high one first: "3f" gives 3 * 16 + 15 = 63.
    for (int i = 0; i < 16; ++i)
        m_bytes[i] = (unsigned char)(ParseHexChr(digits[2 * i]) * 16 + ParseHexChr(digits[2 * i + 1]));
}

bool Key128Bit::operator==(const Key128Bit& other) const {
    return memcmp(m_bytes, other.m_bytes, sizeof(m_bytes)) == 0;
}

} // namespace PlatformLib
