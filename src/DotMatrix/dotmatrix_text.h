#pragma once

// A string laid out in a display font: the glyph images and their offsets from the text's
// origin, with the text's size in dots.

#include <cstdint>

class DotMatrixImage;

class DotMatrixText {
public:
    struct Entry {
        DotMatrixImage* image; // not owned
        int32_t x;
        int32_t y;
    };

    Entry* entries = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
    int32_t width = 0;
    int32_t height = 0;

    DotMatrixText() {}
    ~DotMatrixText() { delete[] entries; }
    DotMatrixText(const DotMatrixText&) = delete;
    DotMatrixText& operator=(const DotMatrixText&) = delete;

    // Room for n entries; the text is empty afterwards.
    void setBufferSize(int n);
};
