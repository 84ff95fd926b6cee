#pragma once

// Golden bytes written as hex text ("01 00 00 00"), and bytes printed back the same way so
// that a mismatch reads like the expectation. Header-only, so that the seed-corpus generator
// can use it as well as the test suites.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace gltest {

namespace detail {

inline int Nibble(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace detail

// Pairs of hex digits; blanks, commas, tabs and line breaks between the pairs are ignored.
inline std::vector<unsigned char> HexBytes(const std::string& text) {
    std::vector<unsigned char> bytes;
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == '\n' || c == '\t')
            continue;
        const int value = detail::Nibble(c);
        if (value < 0)
            throw std::invalid_argument("HexBytes: not a hex digit in \"" + text + "\"");
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back((unsigned char)(high * 16 + value));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("HexBytes: odd number of digits in \"" + text + "\"");
    return bytes;
}

// "01 00 00 00": lower-case pairs separated by single blanks.
inline std::string ToHex(const unsigned char* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0)
            text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

inline std::string ToHex(const std::vector<unsigned char>& bytes) {
    return ToHex(bytes.data(), bytes.size());
}

} // namespace gltest
