#pragma once

// Framed packets of the game-server stream written out by hand from the frame layout (a
// 16-bit big-endian L, an 8-bit P, L - P payload bytes, P pad bytes), and their AES forms
// under the built-in transport key, enciphered once with a tool apart from the project. The
// layers' tests and the frame decoder's seeds start from them.

#include <cstdint>
#include <string>
#include <vector>

namespace qotest {
namespace golden {

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Payloads of 5, 13 and 14 bytes: one block with 8 pad bytes, one block without pad, and
// two blocks with 15 pad bytes once framed for the AES layer.
inline const std::string payload5 = "Dtick";
inline const std::string payload13 = "Uhello, table";
inline const std::string payload14 = "Tscore:1234567";

// Without AES: P is 0, L the payload's length.
inline const Bytes plain5 = {0x00, 0x05, 0x00, 'D', 't', 'i', 'c', 'k'};
inline const Bytes plain13 = {0x00, 0x0D, 0x00, 'U', 'h', 'e', 'l', 'l',
                              'o',  ',',  ' ',  't', 'a', 'b', 'l', 'e'};
inline const Bytes plain14 = {0x00, 0x0E, 0x00, 'T', 's', 'c', 'o', 'r', 'e',
                              ':',  '1',  '2',  '3', '4', '5', '6', '7'};
// A peer may pad without AES too: L 5, P 3, pad bytes of any value.
inline const Bytes paddedPlain = {0x00, 0x05, 0x03, 'E', 'x', 0xA5, 0x5A, 0xFF};

// With AES, before enciphering: 00 0D 08 "Dtick" + 8 zeros; 00 0D 00 "Uhello, table";
// 00 1D 0F "Tscore:1234567" + 15 zeros.
inline const Bytes aes5 = {0xc5, 0xdb, 0xcf, 0x9b, 0x8f, 0x7f, 0x63, 0x79,
                           0xea, 0x72, 0x1d, 0xbb, 0xd5, 0xae, 0x7c, 0x66};
inline const Bytes aes13 = {0x21, 0xd0, 0xa7, 0x08, 0xe9, 0x94, 0xbd, 0x27,
                            0x9e, 0x60, 0x3c, 0x88, 0x8a, 0x53, 0xf3, 0xbf};
inline const Bytes aes14 = {0x82, 0x22, 0xc5, 0xf9, 0x9f, 0x49, 0x1b, 0xeb, 0xcd, 0xe2, 0x0a,
                            0xf5, 0xe3, 0x7d, 0x24, 0xd0, 0x18, 0x73, 0x18, 0x0f, 0x35, 0xb5,
                            0x6f, 0x2e, 0x2d, 0x05, 0x4e, 0x78, 0x48, 0x87, 0xbc, 0xf6};

// The built-in transport key.
inline const uint8_t transportKey[16] = {0x3C, 0x9E, 0x70, 0xB1, 0xD2, 0x4A, 0x8F, 0x56,
                                         0xE0, 0x1B, 0x7C, 0x93, 0xA5, 0xD4, 0x6F, 0x28};

// FIPS-197 appendix C.1: AES-128.
inline const uint8_t fipsKey[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                    0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
inline const uint8_t fipsPlain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                      0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
inline const uint8_t fipsCipher[16] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                       0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};

} // namespace golden
} // namespace qotest
