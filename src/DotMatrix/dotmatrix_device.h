#pragma once

// The table's 128 x 32 dot-matrix device: the present buffer (one byte per dot, values 0,
// 1, 2), the display objects it owns, drawing of images and texts, and the playing movies.

#include "DotMatrix/dotmatrix_display.h"
#include "DotMatrix/dotmatrix_font.h"
#include "DotMatrix/dotmatrix_movie.h"
#include "Qo/String.h"

namespace Qo {
class LoadRepository;
class OutputStream;
} // namespace Qo

class DotMatrixDevice {
public:
    static constexpr int width = 128;
    static constexpr int height = 32;

    Qo::String pathPrefix;
    unsigned char* presentBuffer;
    DmxSafeDump ownedNodes;
    DmxProcessDump playingMovies;
    DmxProcessDump idleMovies;
    DotMatrixPalette* palette = nullptr; // not owned through this field
    Qo::DynamicArray<DotMatrixMovie*> movies;
    // Where fonts and movies are registered to load (the flow's repository); none: they
    // are not registered.
    Qo::LoadRepository* loadRepository = nullptr;

    DotMatrixDevice();
    ~DotMatrixDevice();
    DotMatrixDevice(const DotMatrixDevice&) = delete;
    DotMatrixDevice& operator=(const DotMatrixDevice&) = delete;

    DotMatrixDisplay* createDisplay();
    DotMatrixPalette* createPalette();
    // Names come from logic files: one with a ".." component, "|", "\", a leading "/", NUL
    // or over 255 bytes is not registered (logged); the object stays empty.
    DotMatrixFont* createFont(const Qo::ConstString& name, int space1, int space2, unsigned char border);
    DotMatrixMovie* createMovie(const Qo::ConstString& name, float framesPerSecond);

    void clearPresentBuffer(unsigned int value);
    void drawImage(const DotMatrixImage* image, int x, int y, int clipX, int clipY, int clipWidth,
                   int clipHeight);
    // The glyphs' own dots start at (x, y): their images carry a one-dot margin.
    void drawText(const DotMatrixText& text, int x, int y, int clipX, int clipY, int clipWidth,
                  int clipHeight);
    void process(float seconds);

    // Every movie's record in creation order, without a count.
    void saveState(Qo::OutputStream& out) const;
    void loadState(Qo::InputStream& in);

    // The dot-by-dot rule of drawImage, without the byte path (kept for comparison).
    void drawImageByDots(const DotMatrixImage* image, int x, int y, int clipX, int clipY, int clipWidth,
                         int clipHeight);

private:
    void registerFile(const Qo::ConstString& name, Qo::Loadable& loadable);
};

// Whether a file name from a logic file may be joined to the display's folder.
bool isSafeDotMatrixFileName(const Qo::PureString& name);
