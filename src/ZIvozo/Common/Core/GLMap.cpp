/*
 * Orders GLStr keys for GLMap's sort and binary search by their stored lengths, not by a
 * terminator, so a zero byte inside a key is compared like the others.
 */
#include "ZIvozo/Common/Core/GLMap.h"

int GLDefaultCompare<GLStr>::compare(const GLStr& a, const GLStr& b) {
    if (a.GetText() == b.GetText() && a.GetLength() == b.GetLength())
        return 0;
    const int common = a.GetLength() < b.GetLength() ? a.GetLength() : b.GetLength();
    const signed char* x = reinterpret_cast<const signed char*>(a.GetText());
    const signed char* y = reinterpret_cast<const signed char*>(b.GetText());
    for (int i = 0; i < common; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    }
    if (a.GetLength() == b.GetLength())
        return 0;
    return a.GetLength() < b.GetLength() ? -1 : 1;
}
