#pragma once

// Small text and byte-order tools of the platform library.

#include "Qo/Array.h"
#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

// Replaces every from by to in the text's own storage; returns how many were replaced.
int Replace(const Qo::PureString& text, char from, char to);

// Splits text at any of the separators, outside quotes; empty pieces are dropped and a
// piece wrapped in quotes loses them. out is emptied first and receives views into text.
void Tokenize(const Qo::PureString& text, const Qo::PureString& separators, char quote,
              Qo::DynamicArray<Qo::PureString, Qo::ExponentialGrowth<512>, Qo::DefaultMemoryAllocator>& out);

// Hex digit value; any other character gives (c - '0') mod 256, nothing is rejected.
unsigned char ParseHexChr(char c);
// Hex text, with an optional leading "0x", modulo 2^64.
uint64_t ParseHex(const Qo::PureString& text);

void PSleep(int milliseconds);

// The first n characters; the whole text when shorter; empty for n <= 0.
Qo::PureString StrLeft(const Qo::PureString& text, int n);

// Longest file name accepted from outside data.
const int kMaxSafeFileNameLength = 255;

// A single file name built from outside data (server ids, downloaded names, catalogue
// entries): not empty, at most kMaxSafeFileNameLength bytes, no "/", no NUL, no "..",
// and not ".".
bool IsSafeFileName(const Qo::PureString& name);

// A relative path below a folder: not absolute, no NUL and no ".." component.
bool IsSafeRelativePath(const Qo::PureString& path);

// Network byte order (big-endian) on a little-endian device.
inline int16_t ToNBOI16(int16_t v) {
    return (int16_t)__builtin_bswap16((uint16_t)v);
}
inline uint16_t ToNBOUI16(uint16_t v) {
    return __builtin_bswap16(v);
}
inline int32_t ToNBOI32(int32_t v) {
    return (int32_t)__builtin_bswap32((uint32_t)v);
}
inline uint32_t ToNBOUI32(uint32_t v) {
    return __builtin_bswap32(v);
}
inline int64_t ToNBOI64(int64_t v) {
    return (int64_t)__builtin_bswap64((uint64_t)v);
}
inline uint64_t ToNBOUI64(uint64_t v) {
    return __builtin_bswap64(v);
}
inline int16_t FromNBOI16(int16_t v) {
    return ToNBOI16(v);
}
inline uint16_t FromNBOUI16(uint16_t v) {
    return ToNBOUI16(v);
}
inline int32_t FromNBOI32(int32_t v) {
    return ToNBOI32(v);
}
inline uint32_t FromNBOUI32(uint32_t v) {
    return ToNBOUI32(v);
}
inline int64_t FromNBOI64(int64_t v) {
    return ToNBOI64(v);
}
inline uint64_t FromNBOUI64(uint64_t v) {
    return ToNBOUI64(v);
}

// Floats keep the device's little-endian order on the wire.
inline float ToNBOF32(float v) {
    return v;
}
inline float FromNBOF32(float v) {
    return v;
}
inline double FromNBOF64(double v) {
    return v;
}

inline uint16_t ToLEUI16(uint16_t v) {
    return v;
}
inline uint32_t ToLEUI32(uint32_t v) {
    return v;
}
inline uint64_t ToLEUI64(uint64_t v) {
    return v;
}
inline uint16_t FromLEUI16(uint16_t v) {
    return v;
}
inline uint32_t FromLEUI32(uint32_t v) {
    return v;
}
inline uint64_t FromLEUI64(uint64_t v) {
    return v;
}

} // namespace PlatformLib
