#pragma once

// The arithmetic of table-logic values. Integers are signed 64-bit and wrap in two's
// complement; nothing here has undefined behaviour for any input: the smallest value
// divided by -1 is the smallest value, its remainder 0. Float-to-integer conversions
// saturate at the target's limits and give 0 for NaN, so a logic file cannot trap the
// program whatever numbers it feeds in.

#include <cmath>

namespace GLArith {

constexpr long long s64Min = (long long)0x8000000000000000ull;
constexpr long long s64Max = 0x7FFFFFFFFFFFFFFFll;

inline long long WrapAdd(long long a, long long b) {
    return (long long)((unsigned long long)a + (unsigned long long)b);
}
inline long long WrapSub(long long a, long long b) {
    return (long long)((unsigned long long)a - (unsigned long long)b);
}
inline long long WrapMul(long long a, long long b) {
    return (long long)((unsigned long long)a * (unsigned long long)b);
}
inline long long WrapNeg(long long a) {
    return (long long)(0ull - (unsigned long long)a);
}

// Truncating division; the caller has excluded b == 0.
inline long long Div(long long a, long long b) {
    if (b == -1)
        return WrapNeg(a);
    return a / b;
}

// Truncating remainder (the sign of a); the caller has excluded b == 0.
inline long long Rem(long long a, long long b) {
    if (b == -1)
        return 0;
    return a % b;
}

// The floored remainder: the sign of n (-7 mod 3 = 2, 7 mod -3 = -2). n is added only when
// the truncating remainder is not 0 and its sign differs from n's, so the sum never
// overflows. The caller has excluded n == 0.
inline long long FlooredMod(long long a, long long n) {
    const long long r = Rem(a, n);
    if (r != 0 && ((r < 0) != (n < 0)))
        return r + n;
    return r;
}

// Truncation toward zero; beyond the range the nearest limit, NaN 0.
inline long long ToS64(double value) {
    if (value != value)
        return 0;
    if (value >= 9223372036854775808.0)
        return s64Max;
    if (value <= -9223372036854775808.0)
        return s64Min;
    return (long long)value;
}
inline long long ToS64(float value) {
    return ToS64(double(value));
}

inline int ToS32(double value) {
    if (value != value)
        return 0;
    if (value >= 2147483648.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return int(value);
}
inline int ToS32(float value) {
    return ToS32(double(value));
}

// The low 32 bits as a signed number.
inline int LowS32(long long value) {
    return int((unsigned)((unsigned long long)value & 0xFFFFFFFFull));
}

// Integer power through single-precision floats, as logic files have always computed it:
// 2 pow 10 = 1024, 2 pow -1 = 0, 10 pow 30 = the largest value.
inline long long PowS64(long long value, long long exponent) {
    return ToS64(powf(float(value), float(exponent)));
}

// The floored remainder of floats, computed in double precision: -1.5 mod 1 = 0.5. The
// caller has excluded n == 0.
inline float FlooredMod(float a, float n) {
    const double r = fmod(double(a), double(n));
    return float(fmod(double(n) + r, double(n)));
}

} // namespace GLArith
