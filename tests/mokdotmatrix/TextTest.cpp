// Fonts and pooled texts: recycling through the pool, counted handles, layout widths with
// the font's spacings, upper-casing, the working-buffer bound and allocation-free layout.

#include "mokdotmatrix/DisplayFixture.h"
#include "support/CountingNew.h"

namespace dmtest {
namespace {

class Texts : public DisplayTest {
protected:
    void SetUp() override {
        gltest::Snippet s = MakeSnippet();
        s.Object("font", "Font").Text("font", "font_file", "font.dmf").Property("font", "space1", "1");
        s.Property("font", "space2", "3").Property("font", "Border", "\"Transparent\"");
        s.Object("caps", "Font").Text("caps", "font_file", "font.dmf").Property("caps", "AllCaps", "True");
        s.Object("none", "Font");
        Load(s);
        font = Find<GLFont>("font");
    }
    int WidthOf(GLFont* f, const std::string& text) {
        GLDotMatrixTextRef laid = DotMatrix::Text(f, Ucs2(text));
        // The width is read while the handle still holds the text; on return the handle lets go
        // and the text can be used again.
        return laid->width;
    }

    GLFont* font = nullptr;
};

TEST_F(Texts, AReleasedTextIsTheNextOneAcquired) {
    GLDotMatrixText* first = nullptr;
    {
        GLDotMatrixTextRef held = DotMatrix::Text(font, Ucs2("AB"));
        // A plain pointer that does not count, kept so the text can be looked at after its last
        // handle is gone. This works because a released text goes back to the pool and is not
        // destroyed.
        first = held.Get();
        EXPECT_EQ(first->refCount, 1) << "the call's own handle is gone";
    }
    EXPECT_EQ(first->refCount, 0);
    GLDotMatrixTextRef next = DotMatrix::Text(font, Ucs2("C"));
    EXPECT_EQ(next.Get(), first);
    EXPECT_EQ(next->refCount, 1);
}

TEST_F(Texts, SettingAHandleToItsOwnTextKeepsTheCount) {
    GLDotMatrixTextRef held = DotMatrix::Text(font, Ucs2("A"));
    GLDotMatrixText* text = held.Get();
    // Letting go of the old text before taking the new one would drop the count to zero here and
    // put a text that is still in use back into the pool.
    held.Set(text);
    EXPECT_EQ(text->refCount, 1);
    GLDotMatrixTextRef second(held);
    EXPECT_EQ(text->refCount, 2);
    second.Set(nullptr);
    EXPECT_EQ(text->refCount, 1);
}

TEST_F(Texts, SpacingsAddUpAsTheFontSays) {
    const int a = WidthOf(font, "A"), b = WidthOf(font, "B");
    EXPECT_EQ(a, 3);
    // A glyph advances by its width plus space1, a blank by space2 alone, and one space1 is taken
    // off at the end. "A " is therefore 4 + 3 - 1 = 6, and an empty text comes out at -1.
    EXPECT_EQ(WidthOf(font, "A B"), a + 1 + 3 + b);
    EXPECT_EQ(WidthOf(font, "A "), a + 1 + 3 - 1) << "a trailing space is narrower by space1";
    GLDotMatrixTextRef empty = DotMatrix::Text(font, GLUcs2());
    EXPECT_EQ(empty->count, 0u);
    EXPECT_EQ(empty->width, -1) << "minus space1";
    EXPECT_EQ(empty->height, 7) << "the outlined 3 x 5 font";
}

TEST_F(Texts, AllCapsTouchesOnlyAToZ) {
    GLFont* caps = Find<GLFont>("caps");
    // The brace is the character right after 'z' and guards the upper end of the range; the two
    // accented letters lie outside it.
    const unsigned short lower[] = {'a', 'z', 0xE0, 0xE9, '{'};
    const unsigned short upper[] = {'A', 'Z', 0xE0, 0xE9, '{'};
    GLDotMatrixTextRef fromLower = DotMatrix::Text(caps, GLUcs2::Ref(lower, 5));
    GLDotMatrixTextRef fromUpper = DotMatrix::Text(caps, GLUcs2::Ref(upper, 5));
    ASSERT_EQ(fromLower->count, 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fromLower->entries[i].image, fromUpper->entries[i].image) << i;
    GLDotMatrixTextRef accented = DotMatrix::Text(caps, GLUcs2::Ref(upper + 2, 1));
    const unsigned short capitalAccent = 0xC0;
    GLDotMatrixTextRef accentedCapital = DotMatrix::Text(caps, GLUcs2::Ref(&capitalAccent, 1));
    EXPECT_NE(accented->entries[0].image, accentedCapital->entries[0].image)
        << "the accented letter stays small";
    // Without AllCaps the small letters keep their own glyphs.
    GLDotMatrixTextRef small = DotMatrix::Text(font, GLUcs2::Ref(lower, 2));
    GLDotMatrixTextRef capital = DotMatrix::Text(font, GLUcs2::Ref(upper, 2));
    EXPECT_NE(small->entries[0].image, capital->entries[0].image);
}

TEST_F(Texts, LayoutStopsAtTheWorkingBuffer) {
    GLDotMatrixTextRef laid = DotMatrix::Text(font, Ucs2(std::string(1500, 'A')));
    EXPECT_EQ(laid->count, 1024u);
    // Of the 1500 letters 1024 are laid out, each advancing 3 + 1 dots, less the last space1:
    // 4095.
    EXPECT_EQ(laid->width, 1024 * 4 - 1);
}

TEST_F(Texts, AFontWithoutDeviceFontOrNoFontLaysOutNothing) {
    GLDotMatrixTextRef fromEmpty = DotMatrix::Text(Find<GLFont>("none"), Ucs2("AB"));
    EXPECT_EQ(fromEmpty->count, 0u);
    GLDotMatrixTextRef fromNull = DotMatrix::Text(nullptr, Ucs2("AB"));
    EXPECT_EQ(fromNull->count, 0u);
    // Without a font there is no space1 to take off, so the width is 0 and not the -1 of an empty
    // text in a real font.
    EXPECT_EQ(fromNull->width, 0);
}

TEST_F(Texts, AfterWarmUpLayingOutAllocatesNothing) {
    const GLUcs2 text = Ucs2("SCORE 1234567");
    { GLDotMatrixTextRef warm = DotMatrix::Text(font, text); }
    qotest::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        GLDotMatrixTextRef laid = DotMatrix::Text(font, text);
        // The string has 13 characters, but the blank makes no entry; it only adds width.
        EXPECT_EQ(laid->count, 12u);
    }
    EXPECT_EQ(counter.allocations(), 0);
}

TEST_F(Texts, FontsAreSavedAndHaveTheirProperties) {
    EXPECT_EQ(font->Getspace1(), 1);
    // The fixture wrote the border by its name "Transparent"; the property holds it as a number.
    EXPECT_EQ(font->GetBorder(), 3);
    EXPECT_EQ(Str(font->desc->name), "Font");
    for (const char* name : {"AllCaps", "font_file", "space1", "space2", "Border"}) {
        const int index = font->FindProperty(Qo::PureString(name));
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(font->GetProperty(index)->flags, 2) << name;
    }
}

} // namespace
} // namespace dmtest
