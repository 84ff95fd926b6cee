/*
 * Draws two-bit images and laid-out text into a 128 x 32 buffer of one byte per dot, and creates
 * the displays, palettes, fonts and movies that go with it. drawText hands its glyphs to
 * drawImage, where visibleArea first cuts the image down to the dots inside both clip and display,
 * so the copy loops need no bounds checks. Fonts and movies start out empty and are filled through
 * the load repository, under names that pass isSafeDotMatrixFileName. process advances the movies
 * in the playing list.
 */
#include "DotMatrix/dotmatrix_device.h"

#include "Qo/InputStream.h"
#include "Qo/Log.h"

#include <cstring>

extern Qo::Log log_dotmatrix;

namespace {

int64_t max64(int64_t a, int64_t b) {
    return a > b ? a : b;
}
int64_t min64(int64_t a, int64_t b) {
    return a < b ? a : b;
}

// The visible part of an image: columns c0..c1 and rows r0..r1 of the display, inclusive.
struct Visible {
    int64_t c0, c1, r0, r1;
};

// Works in 64 bits so that sums such as x + image->width cannot overflow. A negative clip origin
// shrinks the clip: clipX -5 with clipWidth 20 gives left 0 and w 15, and an image 10 wide at x 12
// then shows columns 12 to 14. After false, v may be unset and must not be read.
bool visibleArea(const DotMatrixImage* image, int x, int y, int clipX, int clipY, int clipWidth,
                 int clipHeight, Visible& v) {
    if (!image || !image->data || image->width <= 0 || image->height <= 0)
        return false;
    const int64_t left = max64(clipX, 0), top = max64(clipY, 0);
    int64_t w = int64_t(clipWidth) + min64(clipX, 0), h = int64_t(clipHeight) + min64(clipY, 0);
    if (left + w > DotMatrixDevice::width)
        w = DotMatrixDevice::width - left;
    if (top + h > DotMatrixDevice::height)
        h = DotMatrixDevice::height - top;
    if (w < 1 || h < 1)
        return false;
    v.c0 = max64(left, x);
    v.c1 = min64(left + w - 1, int64_t(x) + image->width - 1);
    v.r0 = max64(top, y);
    v.r1 = min64(top + h - 1, int64_t(y) + image->height - 1);
    return v.c1 >= v.c0 && v.r1 >= v.r0;
}

int valueAt(const uint8_t* data, int64_t n) {
    return (data[n >> 2] >> (2 * (n & 3))) & 3;
}

} // namespace

bool isSafeDotMatrixFileName(const Qo::PureString& name) {
    const int length = name.getLength();
    if (name.isNull() || length > 255)
        return false;
    const char* text = name.getText();
    if (length > 0 && text[0] == '/')
        return false;
    int componentStart = 0;
    // The step at i == length stands in for a closing '/', so the last component is checked too:
    // for "a/.." it finds componentStart 2 and two dots, and refuses. "a..b" passes, since only a
    // component of exactly two dots counts.
    for (int i = 0; i <= length; ++i) {
        const char c = i < length ? text[i] : '/';
        if (c == '\0' || c == '|' || c == '\\')
            return false;
        if (c == '/') {
            if (i - componentStart == 2 && text[componentStart] == '.' && text[componentStart + 1] == '.')
                return false;
            componentStart = i + 1;
        }
    }
    return true;
}

DotMatrixDevice::DotMatrixDevice() : presentBuffer(new unsigned char[width * height]) {}

DotMatrixDevice::~DotMatrixDevice() {
    delete[] presentBuffer;
    // The array holds only pointers, so emptying it destroys no movie. ownedNodes goes last, so
    // its objects still exist while the movies, which were given a pointer to that list, are
    // destroyed.
    movies.removeAll();
    idleMovies.liquidateNodes();
    playingMovies.liquidateNodes();
    ownedNodes.liquidateNodes();
}

DotMatrixDisplay* DotMatrixDevice::createDisplay() {
    DotMatrixDisplay* display = dmxNew<DotMatrixDisplay>();
    ownedNodes.addNode(display);
    return display;
}

DotMatrixPalette* DotMatrixDevice::createPalette() {
    DotMatrixPalette* created = dmxNew<DotMatrixPalette>();
    ownedNodes.addNode(created);
    return created;
}

void DotMatrixDevice::registerFile(const Qo::ConstString& name, Qo::Loadable& loadable) {
    if (!isSafeDotMatrixFileName(name)) {
        if (log_dotmatrix.isEnabled(Qo::LogLevel_ERROR))
            log_dotmatrix.log_(Qo::LogLevel_ERROR, "display file name %n refused", name);
        return;
    }
    if (!loadRepository)
        return;
    // The check above covers name alone; pathPrefix is put in front as it stands.
    Qo::String path(pathPrefix);
    path += name;
    loadRepository->add(path, loadable);
}

DotMatrixFont* DotMatrixDevice::createFont(const Qo::ConstString& name, int space1, int space2,
                                           unsigned char border) {
    // The font gets ownedNodes as the owner of its glyph images too, so one list destroys both.
    DotMatrixFont* font = dmxNew<DotMatrixFont>(&ownedNodes, space1, space2, border);
    ownedNodes.addNode(font);
    registerFile(name, *font);
    return font;
}

DotMatrixMovie* DotMatrixDevice::createMovie(const Qo::ConstString& name, float framesPerSecond) {
    DotMatrixMovie* movie = dmxNew<DotMatrixMovie>(&playingMovies, &idleMovies, &ownedNodes, framesPerSecond);
    registerFile(name, *movie);
    movies.add(movie);
    return movie;
}

void DotMatrixDevice::clearPresentBuffer(unsigned int value) {
    // Only the low byte of value counts: 0x102 fills the buffer with 2.
    std::memset(presentBuffer, int(value & 0xFF), size_t(width * height));
}

void DotMatrixDevice::drawImageByDots(const DotMatrixImage* image, int x, int y, int clipX, int clipY,
                                      int clipWidth, int clipHeight) {
    Visible v;
    if (!visibleArea(image, x, y, clipX, clipY, clipWidth, clipHeight, v))
        return;
    for (int64_t r = v.r0; r <= v.r1; ++r)
        for (int64_t c = v.c0; c <= v.c1; ++c) {
            const int value = valueAt(image->data, (r - y) * image->width + (c - x));
            if (value != 3)
                presentBuffer[r * width + c] = (unsigned char)value;
        }
}

void DotMatrixDevice::drawImage(const DotMatrixImage* image, int x, int y, int clipX, int clipY,
                                int clipWidth, int clipHeight) {
    Visible v;
    if (!visibleArea(image, x, y, clipX, clipY, clipWidth, clipHeight, v))
        return;
    const uint8_t* data = image->data;
    for (int64_t r = v.r0; r <= v.r1; ++r) {
        unsigned char* out = presentBuffer + r * width;
        int64_t c = v.c0;
        int64_t n = (r - y) * image->width + (c - x);
        // The byte path needs n at a multiple of 4, where a source byte starts. Getting there
        // takes at most three single dots, so with four or more left c cannot run past v.c1.
        if (v.c1 - c + 1 >= 4) {
            for (; (n & 3) != 0; ++c, ++n) {
                const int value = valueAt(data, n);
                if (value != 3)
                    out[c] = (unsigned char)value;
            }
            for (; v.c1 - c + 1 >= 4; c += 4, n += 4) {
                const uint8_t b = data[n >> 2];
                // Four values of 3: nothing to draw from this byte.
                if (b == 0xFF)
                    continue;
                // A bit survives only where both bits of a pair are set, which is the value 3. For
                // b = 0x1B (values 3, 2, 1, 0) b >> 1 is 0x0D and the result 0x01, so the dots are
                // tested singly below; a result of 0 lets all four be stored untested.
                if ((b & (b >> 1) & 0x55) == 0) {
                    out[c] = b & 3;
                    out[c + 1] = (b >> 2) & 3;
                    out[c + 2] = (b >> 4) & 3;
                    out[c + 3] = b >> 6;
                    continue;
                }
                for (int i = 0; i < 4; ++i) {
                    const int value = (b >> (2 * i)) & 3;
                    if (value != 3)
                        out[c + i] = (unsigned char)value;
                }
            }
        }
        // Takes the up to three dots left over, or the whole row when fewer than four are visible.
        for (; c <= v.c1; ++c, ++n) {
            const int value = valueAt(data, n);
            if (value != 3)
                out[c] = (unsigned char)value;
        }
    }
}

void DotMatrixDevice::drawText(const DotMatrixText& text, int x, int y, int clipX, int clipY, int clipWidth,
                               int clipHeight) {
    for (uint32_t i = 0; i < text.count; ++i) {
        const DotMatrixText::Entry& e = text.entries[i];
        const int64_t ex = int64_t(x) - 1 + e.x, ey = int64_t(y) - 1 + e.y;
        // A position beyond the int range is off the display anyway.
        if (ex < INT32_MIN || ex > INT32_MAX || ey < INT32_MIN || ey > INT32_MAX)
            continue;
        drawImage(e.image, int(ex), int(ey), clipX, clipY, clipWidth, clipHeight);
    }
}

void DotMatrixDevice::process(float seconds) {
    DmxProcessDump::Node* node = playingMovies.head;
    while (node) {
        // Read before update, so the walk can go on even if the update unlinks this node or moves
        // it to another list.
        DmxProcessDump::Node* next = node->next;
        static_cast<DmxProcessable*>(node)->update(seconds);
        node = next;
    }
}

void DotMatrixDevice::saveState(Qo::OutputStream& out) const {
    for (int i = 0; i < movies.count; ++i)
        movies[i]->saveState(out);
}

void DotMatrixDevice::loadState(Qo::InputStream& in) {
    // With no count in the stream, the same movies must have been created in the same order as at
    // saving, or the records go to the wrong ones.
    for (int i = 0; i < movies.count; ++i)
        movies[i]->loadState(in);
}
