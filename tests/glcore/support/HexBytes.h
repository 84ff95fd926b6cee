#pragma once

// Golden bytes written as hex text ("01 00 00 00"), and bytes printed back the same way so
// that a mismatch reads like the expectation.

#include <cstddef>
#include <string>
#include <vector>

namespace gltest {

// Pairs of hex digits; blanks, commas and line breaks between the pairs are ignored.
std::vector<unsigned char> HexBytes(const std::string& text);

// "01 00 00 00": lower-case pairs separated by single blanks.
std::string ToHex(const unsigned char* bytes, size_t n);
inline std::string ToHex(const std::vector<unsigned char>& bytes) { return ToHex(bytes.data(), bytes.size()); }

} // namespace gltest
