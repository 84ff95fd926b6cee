// The direct-draw text: its defaults and automatic width, its slots, its localisation, the
// restore at an engine reset and what it paints through a channel.

#include <algorithm>
#include <cstring>

#include "ZIvozo/MOK/DotMatrix/DMINGText.h"
#include "glcore/support/SaveHarness.h"
#include "mokdotmatrix/ChannelFixture.h"

namespace dmtest {
namespace {

// Puts one channel on the display, so that a test only has to make its text and, if it is to be
// painted, connect it to the channel's "render" output. The channel is named "d" with a priority
// delta of 20; the round-trip test looks for that name in the running list.
struct TextRig : ChannelRig {
    TextRig() {
        channel = engine.Make<DMING>("d");
        channel->SetpriorityDelta(20);
        channel->CheckInitialized();
        dm->LinkInterface(channel);
    }
    DMING_Text* Text(const std::string& name, const std::string& msg) {
        DMING_Text* text = engine.Make<DMING_Text>(name);
        text->Setfont(font);
        text->Setmsg(Ucs2(msg));
        return text;
    }
    // Measures with the same layout call and font that Paints uses, so the tests take their width
    // limits from the font instead of fixed numbers.
    int Width(const std::string& text) {
        const GLDotMatrixTextRef laidOut = DotMatrix::Text(font, Ucs2(text));
        return laidOut->width;
    }
    // One pass through the channel against the text drawn by hand.
    ::testing::AssertionResult Paints(const std::string& text, int x, int y, int clipX, int clipWidth) {
        dm->Process();
        // The channel's frame has to be copied before the clear, because the reference is drawn
        // into the same present buffer. After the call the buffer holds the reference, not what
        // the channel painted.
        std::vector<unsigned char> painted(device.presentBuffer, device.presentBuffer + 128 * 32);
        device.clearPresentBuffer(0);
        const GLDotMatrixTextRef laidOut = DotMatrix::Text(font, Ucs2(text));
        // The y argument serves as both the top of the text and the top of the clip, which is 32
        // rows high. Only the columns are clipped separately, by clipX and clipWidth.
        device.drawText(*laidOut.Get(), x, y, clipX, y, clipWidth, 32);
        if (std::equal(painted.begin(), painted.end(), device.presentBuffer))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "frame differs from \"" << text << "\" at " << x;
    }
    DMING* channel = nullptr;
};

// Goes through Ascii, which narrows each unit to a char, so it suits plain ASCII messages only.
// The accented message further down is compared unit by unit instead.
std::string Msg(const DMING_Text* t) {
    return Ascii(t->Getmsg().GetPureUcs2());
}

TEST(DirectText, DefaultsCoverTheDisplayAndWideTextsScroll) {
    TextRig rig;
    DMING_Text* t = rig.Text("t", "AB");
    t->CheckInitialized();
    EXPECT_EQ(t->GetclipWidth(), 128);
    // The declared width stays negative while the effective one is 128. That negative value marks
    // the width as automatic, which the SetX test relies on.
    EXPECT_LT(t->GetDeclaredClipWidth(), 0);
    rig.Connect(rig.channel, "render", t, "render");
    // The clock is set before the channel goes on, so the start time is 3.0 and the scroll phase
    // counts from there.
    rig.engine.SetTime(3.0f);
    rig.channel->OnsetOn(0);
    EXPECT_TRUE(rig.Paints("AB", 0, 0, 0, 128));

    const std::string wide(50, 'A');
    const int w = rig.Width(wide);
    // A text narrower than the display would give no scroll to look at, so the test stops here if
    // the font ever makes fifty letters too narrow.
    ASSERT_GE(w, 128);
    t->OnsetText(Ucs2(wide));
    EXPECT_TRUE(rig.Paints(wide, 0, 0, 0, 128));
    rig.engine.SetTime(3.5f); // half of the one-second period: the right end
    // The left edge lies at 128 - w so that the last column lands on display column 127. With w =
    // 200 the text would be drawn at -72, showing its columns 72 to 199.
    EXPECT_TRUE(rig.Paints(wide, 128 - w, 0, 0, 128));

    // An empty message paints nothing.
    t->OnsetText(GLUcs2());
    // The buffer still holds the wide reference text from the last Paints call, so finding 4096
    // zeros also shows that the pass wiped the old frame.
    rig.dm->Process();
    EXPECT_EQ(std::count(rig.device.presentBuffer, rig.device.presentBuffer + 128 * 32, 0), 128 * 32);
}

TEST(DirectText, SetXFollowsTheAutomaticWidthOnly) {
    TextRig rig;
    DMING_Text* automatic = rig.Text("a", "AB");
    automatic->CheckInitialized();
    automatic->OnsetX(10);
    EXPECT_EQ(Str(Qo::PureString(automatic->Getx().GetText(), int(automatic->Getx().GetLength()))), "10");
    // The automatic width reaches from x to the right edge of the display: 128 - 10 = 118, and for
    // the -7 below 128 + 7 = 135.
    EXPECT_EQ(automatic->GetclipWidth(), 118);
    automatic->OnsetX(-7);
    EXPECT_EQ(Str(Qo::PureString(automatic->Getx().GetText(), int(automatic->Getx().GetLength()))), "-7");
    EXPECT_EQ(automatic->GetclipWidth(), 135);

    DMING_Text* fixed = rig.Text("f", "AB");
    // Zero counts as a declared width. Only a negative one is automatic, so the later move to 10
    // must leave it at 0.
    fixed->SetclipWidth(0);
    fixed->CheckInitialized();
    fixed->OnsetX(10);
    EXPECT_EQ(fixed->GetclipWidth(), 0);
    // The slot takes a 64-bit value and keeps the low 32 bits: 0x1FFFFFFFE becomes 0xFFFFFFFE,
    // which is -2 as a signed int.
    automatic->OnsetRightXLimit(0x1FFFFFFFELL);
    EXPECT_EQ(automatic->GetRightXLimit(), -2);
}

TEST(DirectText, CentredTextKeepsItsRightXLimit) {
    TextRig rig;
    std::string text;
    // Stops at the longest run of A that is at most 100 columns wide, whatever the font's advance
    // is.
    while (rig.Width(text + "A") <= 100)
        text += "A";
    const int w = rig.Width(text);
    // Centred text starts at (128 - w) / 2, which is below 20 only when w is over 88. At w = 100
    // it would start at 14, so the limit of 20 has something to push against.
    ASSERT_GT(w, 88);
    DMING_Text* t = rig.Text("t", text);
    t->Setx(GLStr::Ref("C"));
    t->SetclipWidth(128);
    t->SetRightXLimit(20);
    t->CheckInitialized();
    rig.Connect(rig.channel, "render", t, "render");
    rig.channel->OnsetOn(0);
    // Text and clip both start at column 20, the limit, and not at the centred position.
    EXPECT_TRUE(rig.Paints(text, 20, 0, 20, 128));
}

TEST(DirectText, LocalisesByTheFlagAndTheLanguage) {
    struct Case {
        bool flag;
        bool enabled;
        const char* msg;
        const char* expected;
    };
    // The localised text needs both the engine's flag and the host's setting; with either one off
    // the English text is used. A message that is no key in the tables comes back unchanged.
    const Case cases[] = {
        {false, true, "GREETING", "Hello"},
        {true, false, "GREETING", "Hello"},
        {true, true, "GREETING", "Hallo"},
        {true, true, "plain text", "plain text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.msg) + (c.flag ? " flag" : "") + (c.enabled ? " enabled" : ""));
        TextRig rig;
        // Texts and both switches are in place before the text is made and initialised, so the
        // lookup sees the row's settings.
        rig.host.english["GREETING"] = u"Hello";
        rig.host.localized["GREETING"] = u"Hallo";
        rig.host.localizationEnabled = c.enabled;
        rig.engine.SetLocalizedTexts(c.flag);
        DMING_Text* t = rig.Text("t", c.msg);
        t->CheckInitialized();
        EXPECT_EQ(Msg(t), c.expected);
    }
}

TEST(DirectText, ResetBringsBackTheLocalisedMessageWhole) {
    TextRig rig;
    rig.host.english["GREETING"] = u"Hello";
    rig.engine.SetLocalizedTexts(false);
    DMING_Text* t = rig.Text("t", "GREETING");
    t->Setx(GLStr::Ref("R"));
    t->CheckInitialized();
    // Moves four slots away from their initial values, so that each check after the reset would
    // fail if its slot were left out of the restore.
    t->OnsetText(Ucs2("other"));
    t->OnsetX(5);
    t->OnsetBlink(true);
    t->OnsetScrollTime(4.0f);
    t->Reset();
    EXPECT_EQ(Msg(t), "Hello");
    // The restored x is the alignment letter given before initialisation, not the number 5 set
    // since.
    EXPECT_EQ(Str(Qo::PureString(t->Getx().GetText(), int(t->Getx().GetLength()))), "R");
    EXPECT_FALSE(t->Getblink());
    // The test gave no scroll time before initialisation, so this is the default of one second.
    EXPECT_FLOAT_EQ(t->Getscroll_time(), 1.0f);

    // 200 characters of two UTF-8 bytes each: more than a saved text holds.
    std::vector<unsigned short> units(200, 0x00E9);
    DMING_Text* longOne = rig.engine.Make<DMING_Text>("long");
    longOne->Setfont(rig.font);
    GLUcs2 message;
    message.Set(units.data(), unsigned(units.size()));
    longOne->Setmsg(message);
    longOne->CheckInitialized();
    longOne->OnsetText(Ucs2("x"));
    longOne->Reset();
    // The length is asserted first because std::equal reads 200 units from the message whatever
    // its real length.
    ASSERT_EQ(longOne->Getmsg().GetLength(), 200);
    EXPECT_TRUE(std::equal(units.begin(), units.end(), longOne->Getmsg().GetText()));
}

TEST(DirectText, AnAllCapsFontStoresCapitals) {
    TextRig rig;
    rig.font->SetAllCaps(true);
    DMING_Text* t = rig.Text("t", "abC1");
    t->CheckInitialized();
    // Capitals are applied to the first message and to one set later through the slot. The digit
    // has no case and stays.
    EXPECT_EQ(Msg(t), "ABC1");
    t->OnsetText(Ucs2("xy"));
    EXPECT_EQ(Msg(t), "XY");
}

TEST(DirectText, ChannelAndTextRoundTripThroughTheEngineState) {
    TextRig rig;
    rig.host.english["GREETING"] = u"Hello";
    rig.engine.SetLocalizedTexts(false);
    DMING_Text* t = rig.Text("t", "GREETING");
    t->CheckInitialized();
    rig.engine.SetTime(3.0f);
    rig.channel->OnsetOn(0);
    rig.channel->OnsetPriority(40);
    t->OnsetText(Ucs2("other"));
    t->OnsetX(12);
    // The state is saved while the channel runs with its changed priority and text. The reset
    // below then undoes all of it, so the values checked after the load can only come from these
    // bytes.
    const std::vector<unsigned char> bytes = gltest::SaveEngine(rig.engine);
    rig.ResetEngine();
    EXPECT_TRUE(rig.Running().empty());
    EXPECT_EQ(Msg(t), "Hello");
    ASSERT_TRUE(gltest::LoadEngine(rig.engine, bytes));
    // An entry reads as name and priority: the channel "d" is running again with the 40 set
    // through the slot.
    EXPECT_EQ(rig.Running(), std::vector<std::string>({"d:40"}));
    EXPECT_FLOAT_EQ(rig.channel->GetStartTime(), 3.0f);
    // The loaded message is a key again: it is localised once more.
    EXPECT_EQ(Msg(t), "other");
    EXPECT_EQ(Str(Qo::PureString(t->Getx().GetText(), int(t->Getx().GetLength()))), "12");
}

} // namespace
} // namespace dmtest
