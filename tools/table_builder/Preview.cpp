/*
 * Turns a table's synthesised sounds, dot fonts and dot animations into files to look at and
 * listen to. writePreview reads the layout, then writes a WAV file and a picture for a sound with
 * a recipe and a sheet of frames for a font or an animation, adding a line of figures to the
 * report. Fonts come before animations because animationFrames takes the rasterised glyphs. Both
 * picture writers fill a cairo surface's memory directly, which has to happen between the flush
 * and the mark-dirty call.
 */
#include "table_builder/Preview.h"

#include "table_builder/DotMatrixArt.h"
#include "table_builder/Layout.h"
#include "table_builder/Sounds.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace tablebuilder {

namespace {

// Frames side by side, `columns` a row, 3 pixels a dot with a gap: dark, amber and bright amber.
void writeSheet(const std::vector<std::vector<std::string>>& frames, int columns, const fs::path& file) {
    if (frames.empty())
        return;
    // The first frame sets the size for the sheet; the others must be at least as large, as the
    // loops below index them by it.
    const int w = int(frames[0][0].size()), h = int(frames[0].size()), dot = 3, gap = 6;
    const int cols = std::min(columns, int(frames.size()));
    // Rounds up: 13 frames in 6 columns need (13 + 5) / 6 = 3 rows.
    const int rows = (int(frames.size()) + cols - 1) / cols;
    const int width = cols * (w * dot + gap), height = rows * (h * dot + gap);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // Frees the surface on every way out, also when fail throws below.
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> owned(surface, cairo_surface_destroy);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::fill(data, data + size_t(stride) * size_t(height), 0x10);
    static const uint32_t colour[4] = {0x2a1a0a, 0x9a5410, 0xffa838, 0xff00ff};
    for (size_t i = 0; i < frames.size(); ++i) {
        const int ox = int(i % size_t(cols)) * (w * dot + gap), oy = int(i / size_t(cols)) * (h * dot + gap);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // '0' to '2' pick the first three colours; a higher character is drawn magenta.
                const int v = std::clamp(frames[i][size_t(y)][size_t(x)] - '0', 0, 3);
                for (int py = 0; py < dot - 1; ++py)
                    for (int px = 0; px < dot - 1; ++px) {
                        // The stride counts bytes, so the row offset is added before the cast to
                        // pixels.
                        auto* p =
                            reinterpret_cast<uint32_t*>(data + size_t(oy + y * dot + py) * size_t(stride)) +
                            (ox + x * dot + px);
                        *p = colour[v];
                    }
            }
    }
    cairo_surface_mark_dirty(surface);
    if (cairo_surface_write_to_png(surface, file.string().c_str()) != CAIRO_STATUS_SUCCESS)
        fail(file.string(), "cannot be written");
}

// The sound's picture: its loudness over time (the peak of each column, both channels) above
// its spectrum over time (60 Hz to 8 kHz on a scale of octaves, low at the bottom).
void writeSoundPicture(const std::vector<float>& samples, int rate, int channels, const fs::path& file) {
    const size_t frames = samples.size() / size_t(channels);
    // About one column per 10 ms within the limits: 2 s at 44100 Hz are 88200 / 441 + 1 = 201
    // columns. Beyond the upper limit, a column covers more time.
    const int width = int(std::clamp<size_t>(frames / size_t(rate / 100) + 1, 200, 1600));
    const int envelope = 80, bands = 96, height = envelope + bands * 2;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> owned(surface, cairo_surface_destroy);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::fill(data, data + size_t(stride) * size_t(height), 0);
    auto pixel = [&](int x, int y) -> uint32_t& {
        return reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride))[x];
    };
    const size_t window = 1024;
    std::vector<float> mono(frames);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            mono[i] += samples[i * size_t(channels) + size_t(c)] / float(channels);
    for (int x = 0; x < width; ++x) {
        // Multiplying before dividing makes each column start where the one before ended, and the
        // last one end at the final frame.
        const size_t from = frames * size_t(x) / size_t(width), to = frames * size_t(x + 1) / size_t(width);
        float peak = 0;
        for (size_t i = from * size_t(channels); i < to * size_t(channels); ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        // A full-scale peak fills 78 of the 80 rows; louder samples are capped there and drawn in
        // red.
        const int h = int(std::lround(std::min(1.0f, peak) * (envelope - 2)));
        for (int y = 0; y < h; ++y)
            pixel(x, envelope - 1 - y) = peak > 0.999f ? 0xff2020 : 0x40c0ff;
        // One Goertzel filter a band over a window from the column's start.
        for (int b = 0; b < bands; ++b) {
            // Neighbouring bands differ by a constant factor: b = 0 is 60 Hz and b = 95 is 8000
            // Hz.
            const double hz = 60 * std::pow(8000.0 / 60, double(b) / (bands - 1));
            // Sampled sound holds nothing from half the rate upwards. Frequencies rise with b, so
            // the remaining bands can be left black.
            if (hz >= rate / 2.0)
                break;
            const double w = 2 * 3.14159265358979 * hz / rate, k = 2 * std::cos(w);
            double s1 = 0, s2 = 0;
            // The window may reach past the column into the next ones; near the end of the sound
            // it is cut short, which lowers the levels there.
            for (size_t i = from; i < from + window && i < frames; ++i) {
                // A Hann window, so that a strong band does not smear over the others.
                const double hann = 0.5 - 0.5 * std::cos(2 * 3.14159265358979 * double(i - from) / window);
                const double s0 = mono[i] * hann + k * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            // The magnitude from the filter's last two states; rounding can push the sum slightly
            // below 0, hence the max. A full-scale sine under a Hann window comes to about window
            // / 4, so the division brings it near 1, which is 0 dB.
            const double power = std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / (window / 4.0);
            const double db = 20 * std::log10(power + 1e-9);
            // Maps -60 .. 0 dB to 0 .. 255, so -30 dB gives 127. The 1e-9 above keeps the
            // logarithm finite for silence.
            const int level = std::clamp(int((db + 60) / 60 * 255), 0, 255);
            const uint32_t colour =
                uint32_t(level) << 16 | uint32_t(level * 3 / 4) << 8 | uint32_t(level / 4);
            // Each band takes two rows: b = 0 fills rows 271 and 270, b = 95 rows 81 and 80, right
            // below the envelope's rows 0 .. 79.
            pixel(x, height - 1 - 2 * b) = colour;
            pixel(x, height - 2 - 2 * b) = colour;
        }
    }
    cairo_surface_mark_dirty(surface);
    if (cairo_surface_write_to_png(surface, file.string().c_str()) != CAIRO_STATUS_SUCCESS)
        fail(file.string(), "cannot be written");
}

// Writes 16-bit PCM from interleaved samples. Numbers go out byte by byte, lowest first, so the
// file does not depend on the machine's byte order.
void writeWav(const std::vector<float>& samples, int rate, int channels, const fs::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(char(v >> (8 * i)));
    };
    auto u16 = [&](uint32_t v) {
        out.put(char(v));
        out.put(char(v >> 8));
    };
    const uint32_t bytes = uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    // The size leaves out the first 8 bytes of the file: the header's 44 bytes less 8 make 36.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(uint32_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * 2));
    u16(uint32_t(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(bytes);
    // Clamping comes first, as a louder sample would wrap around in 16 bits. For example, -0.5
    // becomes -16384 and is written as the bytes 00 C0.
    for (float v : samples)
        u16(uint32_t(uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767)))));
    // Stream errors stick, so this one test also covers a file that could not be opened.
    if (!out)
        fail(file.string(), "cannot be written");
}

} // namespace

void writePreview(const std::string& folder, const std::string& outFolder, std::ostream& report) {
    // Declared before the layout and so destroyed after it: a Params holds plain pointers to its
    // SourceText and its struct, not copies.
    std::shared_ptr<Qo::Config> config;
    SourceText source;
    const Layout layout = readLayout(folder, config, source);
    const fs::path out(outFolder);
    fs::create_directories(out);
    char line[256];
    for (const SoundSpec& s : layout.sounds) {
        if (!s.recipe)
            continue;
        int rate = 0, channels = 1;
        const std::vector<float> samples = synthesise(*s.recipe, rate, channels);
        float peak = 0;
        size_t clipped = 0;
        for (float v : samples) {
            peak = std::max(peak, std::fabs(v));
            clipped += std::fabs(v) > 0.999f;
        }
        // A sound should end near silence; a loop instead should join its start: the step from
        // its last sample to its first.
        const float last = samples.empty() ? 0.0f : samples[samples.size() - size_t(channels)];
        const bool loop = s.recipe->has("loop");
        // Both values belong to the first channel. A loop that ends on 0.20 and starts on 0.18
        // reports a seam of 0.02; any other sound would report 0.20.
        const float end = loop && !samples.empty() ? std::fabs(last - samples[0]) : std::fabs(last);
        writeWav(samples, rate, channels, out / ("sound_" + s.name + ".wav"));
        writeSoundPicture(samples, rate, channels, out / ("sound_" + s.name + ".png"));
        // The sample count covers all channels: 88200 samples in 2 channels at 44100 Hz are 1.00
        // s.
        std::snprintf(line, sizeof line, "sound %-16s %6.2f s  %d ch  peak %.3f  clipped %zu  %s %.3f\n",
                      s.name.c_str(), double(samples.size()) / channels / rate, channels, double(peak),
                      clipped, loop ? "seam" : "end", double(end));
        report << line;
    }
    std::map<std::string, DotFontGlyphs> fonts;
    for (const DotFontSpec& f : layout.fonts) {
        fonts[f.name] = rasteriseFont(f);
        // The font's glyphs in one strip of frames.
        std::vector<std::vector<std::string>> frames;
        std::vector<std::string> frame(32, std::string(128, '0'));
        int x = 0, y = 0;
        for (const auto& [code, glyph] : fonts[f.name].glyphs) {
            const int w = glyph.first;
            // The line break comes before the page break, since it moves y. With glyphs 7 dots
            // high the rows start at 0, 8, 16 and 24; a fifth at 32 would not fit, so it opens a
            // new frame.
            if (x + w > 128) {
                x = 0;
                y += fonts[f.name].height + 1;
            }
            if (y + fonts[f.name].height > 32) {
                frames.push_back(frame);
                frame.assign(32, std::string(128, '0'));
                x = y = 0;
            }
            // Copies at most w - 1 columns and stops earlier where a glyph's row is shorter; what
            // is not copied stays dark.
            for (int r = 0; r < fonts[f.name].height; ++r)
                for (int c = 0; c + 1 < w && c < int(glyph.second[size_t(r)].size()); ++c)
                    frame[size_t(y + r)][size_t(x + c)] = glyph.second[size_t(r)][size_t(c)];
            x += w + 1;
        }
        // The last frame is added even when nothing was drawn, so a font without glyphs still gets
        // a blank sheet.
        frames.push_back(frame);
        writeSheet(frames, 2, out / ("font_" + f.name + ".png"));
        std::snprintf(line, sizeof line, "font  %-16s %2d dots  %zu glyphs\n", f.name.c_str(),
                      fonts[f.name].height, fonts[f.name].glyphs.size());
        report << line;
    }
    for (const DotAnimationSpec& a : layout.animations) {
        const std::vector<std::vector<std::string>> frames = animationFrames(a, folder, fonts);
        // An animation without frames writes no picture, but its line still appears in the report.
        writeSheet(frames, 6, out / ("anim_" + a.name + ".png"));
        std::snprintf(line, sizeof line, "anim  %-16s %3zu frames  %.2f s at 20 fps\n", a.name.c_str(),
                      frames.size(), double(frames.size()) / 20);
        report << line;
    }
}

} // namespace tablebuilder
