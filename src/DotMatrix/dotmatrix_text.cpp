/*
 * Replaces a text's entry array without keeping old entries; zero or less leaves none.
 */
#include "DotMatrix/dotmatrix_text.h"

void DotMatrixText::setBufferSize(int n) {
    delete[] entries;
    entries = n > 0 ? new Entry[n] : nullptr;
    capacity = n > 0 ? uint32_t(n) : 0;
    count = 0;
    width = 0;
    height = 0;
}
