#pragma once

// A display font: outlined glyph images by UCS-2 code, read from a font file, and the
// layout of a string in it.

#include "DotMatrix/dotmatrix_image.h"
#include "DotMatrix/dotmatrix_text.h"
#include "Qo/Ucs2.h"

class DotMatrixFont : public DmxSafeDump::Node, public Qo::Loadable {
public:
    struct Glyph {
        uint32_t code;
        DotMatrixImage* image;
        int32_t advance;
    };

    DmxSafeDump* owner;      // receives the glyph images
    Glyph* glyphs = nullptr; // from the game allocator; sorted by code after loading
    int32_t glyphCount = 0;
    int32_t lineHeight = 0;
    int32_t space1;
    int32_t border;
    int32_t space2;

    DotMatrixFont(DmxSafeDump* owner, int space1, int space2, unsigned char border);

    // False, with no glyphs, when the file is cut or its counts or sizes exceed its bytes;
    // one log line names the file.
    bool loadableLoad(const Qo::PureString& path, Qo::InputStream& stream, Qo::LoadEvents* events) override;
    // Empties the font (a failed load batch calls it); the glyph images stay with the owner.
    void loadableDestroy() override;

    // Lays the string out: spaces (U+0020, U+00A0) advance space2, every other character
    // is a glyph (the lowest-code one when the font lacks it) followed by space1 columns.
    void getText(DotMatrixText& text, const Qo::PureUcs2& string) const;
    // The glyph of the code, else the lowest-code glyph; null for a font without glyphs.
    const Glyph* findGlyph(uint32_t code) const;
};
