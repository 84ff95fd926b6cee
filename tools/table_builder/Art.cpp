/*
 * Draws an SVG through librsvg into a cairo image, converts the pixels to straight RGBA, and packs
 * such pixels with their smaller copies into a texture file. The two public functions share only
 * the layout of the pixel vector: four bytes a pixel, rows packed without padding. Failures leave
 * as one-line errors through fail(), and the library objects have owners by then, so the throw
 * releases them.
 */
#include "table_builder/Art.h"

#include "table_builder/BuildError.h"
#include "writers/TextureFileWriter.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace tablebuilder {

namespace {

// A null text gives an empty string; the rest of a longer message is cut because a build error is
// one line.
std::string firstLine(const char* text) {
    std::string s = text ? text : "";
    const size_t nl = s.find('\n');
    return nl == std::string::npos ? s : s.substr(0, nl);
}

} // namespace

std::vector<uint8_t> renderSvg(const std::string& path, int width, int height, const std::string& where) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading through the iterators leaves the stream's state alone, so this catches a file that
    // did not open; an empty one goes on to the parser.
    if (!in && data.empty())
        fail(where, "cannot read " + path);
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(data.data()), gsize(data.size()), &error);
    if (!handle) {
        const std::string message = firstLine(error ? error->message : "");
        if (error)
            g_error_free(error);
        fail(where, "the SVG does not parse: " + message);
    }
    // Owned from here on, since fail() throws. The context goes first, then the surface, then the
    // handle.
    std::unique_ptr<RsvgHandle, void (*)(gpointer)> owned(handle, g_object_unref);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> ownedSurface(surface, cairo_surface_destroy);
    cairo_t* cr = cairo_create(surface);
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> ownedContext(cr, cairo_destroy);
    const RsvgRectangle viewport = {0, 0, double(width), double(height)};
    if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) {
        const std::string message = firstLine(error ? error->message : "");
        if (error)
            g_error_free(error);
        fail(where, "the SVG cannot be drawn: " + message);
    }
    // cairo wants a flush before the pixels are read directly. Its rows may also be longer than
    // width * 4, hence the stride.
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* src = cairo_image_surface_get_data(surface);
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t argb;
            // cairo keeps a pixel as one 32-bit word in the machine's byte order, so the channels
            // come from shifts and not from byte positions.
            std::memcpy(&argb, src + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
            const uint32_t a = argb >> 24;
            uint32_t rgb[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
            uint8_t* d = &out[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // Undoes the premultiplying, rounded: 64 at alpha 128 gives (64 * 255 + 64) / 128 =
            // 128. Alpha 0 would divide by zero and becomes black.
            for (int c = 0; c < 3; ++c)
                d[c] = uint8_t(a == 0 ? 0 : std::min<uint32_t>(255, (rgb[c] * 255 + a / 2) / a));
            d[3] = uint8_t(a);
        }
    return out;
}

Bytes mipmappedTexture(const std::vector<uint8_t>& rgba, int width, int height) {
    std::vector<uint8_t> chain = rgba;
    std::vector<uint8_t> level = rgba;
    int w = width, h = height, levels = 1;
    // Each side halves, rounded down, until both are 1: 6 x 3, 3 x 1, 1 x 1 makes three levels.
    while (w > 1 || h > 1) {
        const int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        std::vector<uint8_t> next(size_t(nw) * size_t(nh) * 4);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c) {
                    unsigned sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) {
                            // The clamp matters once a side is down to 1, where the same row or
                            // column is counted twice.
                            const int sx = std::min(w - 1, 2 * x + dx), sy = std::min(h - 1, 2 * y + dy);
                            sum += level[(size_t(sy) * size_t(w) + size_t(sx)) * 4 + size_t(c)];
                        }
                    // Adding 2 rounds to nearest: a sum of 7 gives 2, not 1.
                    next[(size_t(y) * size_t(nw) + size_t(x)) * 4 + size_t(c)] = uint8_t((sum + 2) / 4);
                }
        chain.insert(chain.end(), next.begin(), next.end());
        level = std::move(next);
        w = nw, h = nh;
        ++levels;
    }
    // File code 22: RGBA, 8 bits a channel.
    return qotest::qotPlaneFile(22, width, height, levels, chain);
}

} // namespace tablebuilder
