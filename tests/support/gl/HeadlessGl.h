#pragma once

// The headless GL bootstrap of the tests: graphics contexts on the process's one
// surfaceless EGL display (Mesa's software rasteriser, no display server), read-back of
// the bound frame buffer and a quad drawer. Tests never terminate the EGL display.

#include "Qo/GlDispatch.h"
#include "Qo/GraphicsContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace qotest {

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
std::ostream& operator<<(std::ostream& out, const Rgba& c);

// A display and a graphics context with a headless view, current on this thread. Targets
// stay small: at most 320 x 240.
class HeadlessGl {
public:
    static constexpr int maxWidth = 320;
    static constexpr int maxHeight = 240;

    Qo::Display display;
    Qo::GraphicsContext* context = nullptr; // null when EGL offered no context

    explicit HeadlessGl(int width = 64, int height = 64, float scale = 1);
    ~HeadlessGl();
    HeadlessGl(const HeadlessGl&) = delete;
    HeadlessGl& operator=(const HeadlessGl&) = delete;
};

// Pixels of the bound frame buffer in GL coordinates (row 0 at the bottom), row by row.
std::vector<Rgba> readPixels(int x, int y, int width, int height);
Rgba readPixel(int x, int y);
// Every pixel of the block within `tolerance` of `expected` in each channel; the message
// names the first pixel that is not.
::testing::AssertionResult pixelsNear(int x, int y, int width, int height, Rgba expected, int tolerance = 2);

// Draws a quad over [x0, x1] x [y0, y1] in normalised device coordinates, in one colour or
// with a 2-D texture (texture coordinates 0-1 across the quad), through a program of its
// own; afterwards no program is current and attributes 0 and 2 are disabled again.
void drawQuad(Rgba colour, float x0 = -1, float y0 = -1, float x1 = 1, float y1 = 1);
void drawTexturedQuad(GLuint texture, float x0 = -1, float y0 = -1, float x1 = 1, float y1 = 1);

} // namespace qotest
