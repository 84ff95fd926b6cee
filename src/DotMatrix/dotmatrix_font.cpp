/*
 * Loads a font's glyph images, sorts them by character code and lays out strings as lists of image
 * positions. loadableLoad reads each glyph's code and advance, then lets the image read its own
 * record from the same stream. getText looks characters up with findGlyph, whose binary search
 * relies on that sort. The laid-out text only points at the glyph images, which belong to the
 * font's owner.
 */
#include "DotMatrix/dotmatrix_font.h"

#include "App/Applet.h"
#include "Qo/InputStream.h"
#include "Qo/Log.h"

Qo::Log log_dotmatrix(Qo::log, "dotmatrix", Qo::LogLevel_NOTICE);

namespace {

struct ByCode {
    int compare(const DotMatrixFont::Glyph& a, const DotMatrixFont::Glyph& b) const {
        return a.code < b.code ? -1 : a.code > b.code ? 1 : 0;
    }
    void swap(DotMatrixFont::Glyph& a, DotMatrixFont::Glyph& b) const {
        const DotMatrixFont::Glyph t = a;
        a = b;
        b = t;
    }
};

} // namespace

void logDotMatrixFileFailure(const char* kind, const Qo::PureString& path) {
    if (log_dotmatrix.isEnabled(Qo::LogLevel_ERROR))
        log_dotmatrix.log_(Qo::LogLevel_ERROR, "%n file %n is cut short or damaged: not loaded", kind, path);
}

DotMatrixFont::DotMatrixFont(DmxSafeDump* owner_, int space1_, int space2_, unsigned char border_)
    : owner(owner_), space1(space1_), border(border_), space2(space2_) {}

bool DotMatrixFont::loadableLoad(const Qo::PureString& path, Qo::InputStream& stream, Qo::LoadEvents*) {
    // A reload starts from an empty font. The members are set again only after the last glyph has
    // been read, so a failure at any point leaves the font empty.
    loadableDestroy();
    const int count = stream.fread_u16();
    // Every glyph record holds at least its code, advance, width and height.
    if (stream.hasFailed() || !stream.holdsItems((unsigned long long)count, 8)) {
        logDotMatrixFileFailure("Font", path);
        return false;
    }
    Glyph* loaded =
        count > 0 ? static_cast<Glyph*>(gameAllocator.allocate(int(sizeof(Glyph)) * count)) : nullptr;
    for (int i = 0; i < count; ++i) {
        Glyph& glyph = loaded[i];
        glyph.code = stream.fread_u16();
        glyph.advance = stream.fread_u16();
        DotMatrixImage* image = dmxNew<DotMatrixImage>();
        owner->addNode(image);
        // Must be set before the image loads, because it selects the record form. It comes from an
        // unsigned char and so is never -1: glyphs always get the outlined form.
        image->border = border;
        glyph.image = image;
        if (stream.hasFailed() || !image->loadableLoad(path, stream, nullptr)) {
            logDotMatrixFileFailure("Font", path);
            return false;
        }
    }
    Qo::quickSort(loaded, count, ByCode());
    glyphs = loaded;
    glyphCount = count;
    // The height of the lowest-code glyph stands for the whole font and includes the outline
    // margin: a glyph 10 rows high in the file gives 12.
    lineHeight = count > 0 ? glyphs[0].image->height : 0;
    return true;
}

void DotMatrixFont::loadableDestroy() {
    gameAllocator.free(glyphs);
    glyphs = nullptr;
    glyphCount = 0;
    lineHeight = 0;
}

const DotMatrixFont::Glyph* DotMatrixFont::findGlyph(uint32_t code) const {
    if (glyphCount <= 0)
        return nullptr;
    int low = 0, high = glyphCount - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        if (glyphs[mid].code == code)
            return &glyphs[mid];
        if (glyphs[mid].code < code)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // Reached when the code is absent. With codes 48, 49 and 65, a search for 66 moves low from 0
    // to 2 to 3, ends the loop and yields the glyph of 48.
    return &glyphs[0];
}

void DotMatrixFont::getText(DotMatrixText& text, const Qo::PureUcs2& string) const {
    const int length = string.getLength();
    if (glyphCount <= 0) { // nothing to lay out with
        text.count = 0;
        text.width = 0;
        text.height = 0;
        return;
    }
    // Each character adds at most one entry, so a capacity of length is enough.
    if (length > 0 && uint32_t(length) > text.capacity)
        text.setBufferSize(length);
    int64_t x = 0;
    uint32_t entries = 0;
    for (int i = 0; i < length; ++i) {
        const unsigned short ch = string[i];
        if (ch == 0x20 || ch == 0xA0) {
            x += space2;
            continue;
        }
        const Glyph* glyph = findGlyph(ch);
        if (!glyph)
            continue;
        text.entries[entries++] = DotMatrixText::Entry{glyph->image, int32_t(x), 0};
        x += int64_t(glyph->advance) + space1;
    }
    text.count = entries;
    // Each glyph added space1 after itself; this takes one off again. Two glyphs of advance 5 with
    // space1 1 bring x to 12 and the width to 11.
    text.width = int32_t(x - space1);
    text.height = lineHeight;
}
