// Message templates and instances: the font of the language, the timer the duration gives,
// ids, the argument in place of "$", alignment and drawing (golden frames, 3 x 5 font:
// each letter 3 columns wide, space1 1), and bad position codes.

#include "glcore/support/SaveHarness.h"
#include "mokdotmatrix/DisplayFixture.h"
#include "support/LogLines.h"

namespace dmtest {
namespace {

// Each test adds templates to the shared snippet and then calls Load, so every object has to be in
// the snippet before that call. The host's text tables can still be changed later; tests that do
// so call Reset() on the template so that it picks up the new text.
class Messages : public DisplayTest {
protected:
    void SetUp() override {
        // The looked-up value is the tail of a property name: lang_FR leads to font_lang_FR. No
        // template here sets a font for lang_ENG, so English texts use the plain font.
        host.english["LANG_LANG"] = u"lang_ENG";
        host.localized["LANG_LANG"] = u"lang_FR";
        host.english["SCORE"] = u"SCORE $";
        host.english["PCT"] = u"$%% %%";
        host.english["TWICE"] = u"A$B$C%2D";
        host.english["PLAIN"] = u"PLAIN";
        host.localized["PLAIN"] = u"FRANC";
        files["blink.dmm"] = countingMovie(3);
        // With letters 3 wide and a gap of 1, n letters take 4n - 1 columns: 3 letters give 11, 5
        // give 19, 16 give 63. The widths expected below all come from this.
        snippet.Object("font", "Font").Text("font", "font_file", "font.dmf").Property("font", "space1", "1");
        snippet.Property("font", "Border", "\"Transparent\"");
        snippet.Object("wide", "Font").Text("wide", "font_file", "wide.dmf").Property("wide", "space1", "1");
        snippet.Object("blink", "DotmatrixAnimation").Text("blink", "filename", "blink.dmm");
        // The width of 63 is exactly that of 16 letters, which the swing test relies on.
        snippet.Object("band", "DotmatrixMessageClip")
            .Property("band", "Offset", "32")
            .Property("band", "Width", "63");
    }
    // A template "key" of class Message with the font, the text key and the property lines.
    void Template(const std::string& key, const std::string& msg,
                  const std::vector<std::pair<std::string, std::string>>& properties = {}) {
        // The font is always set here, so a test that needs a template without one has to build it
        // by hand.
        snippet.Object(key, "Message").Property(key, "font", "font").Text(key, "msg", msg);
        for (const auto& p : properties)
            snippet.Property(key, p.first, p.second);
    }
    // A template placed by horizontal and vertical labels.
    void Placed(const std::string& key, const std::string& text, const std::string& horizontal,
                const std::string& vertical = "Up") {
        // Property takes a string value with its quotes included, so they are added around both
        // labels.
        Template(key, text, {{"horizontal", "\"" + horizontal + "\""}, {"vertical", "\"" + vertical + "\""}});
    }

    gltest::Snippet snippet = MakeSnippet({"DisplayMsgHolder"});
};

TEST_F(Messages, TheFontFollowsTheLanguageCode) {
    Template("m", "PLAIN", {{"font_lang_FR", "wide"}});
    snippet.Object("n", "Message").Property("n", "font", "font").Text("n", "msg", "PLAIN");
    Load(snippet);
    auto* m = Find<Message>("m");
    EXPECT_EQ(m->currentFont, Find<GLFont>("wide")) << "lang_FR has a font of its own";
    EXPECT_EQ(Ascii(m->currentText), "FRANC");
    EXPECT_EQ(Find<Message>("n")->currentFont, Find<GLFont>("font")) << "font_lang_FR left at none";

    // Unknown and missing codes fall back to font.
    host.localized["LANG_LANG"] = u"lang_XX";
    // Reset() looks the language code up again, so the template changes its font without a new
    // Load.
    m->Reset();
    EXPECT_EQ(m->currentFont, Find<GLFont>("font"));
    host.localized["LANG_LANG"] = u"msg";
    m->Reset();
    EXPECT_EQ(m->currentFont, Find<GLFont>("font")) << "a code naming another property";
}

TEST_F(Messages, FlippingTheLocalisationFlagChangesTheNextInstance) {
    Template("m", "PLAIN", {{"font_lang_FR", "wide"}});
    Load(snippet);
    EXPECT_EQ(Ascii(Make("m")->GetTxt()), "FRANC");
    // The instance made above keeps what it was given; the flag is seen by the next Make.
    engine.SetLocalizedTexts(false);
    GLPtr<MsgBase> english = Make("m");
    EXPECT_EQ(Ascii(english->GetTxt()), "PLAIN");
    EXPECT_EQ(*english->GetFont(), Find<GLFont>("font"));
    // Localized text needs both switches. Here the engine's is turned back on while the host's is
    // off, and the English text stays.
    host.localizationEnabled = false;
    engine.SetLocalizedTexts(true);
    EXPECT_EQ(Ascii(Make("m")->GetTxt()), "PLAIN") << "the host's localisation is off";
}

// An explicit time wins over the animation: 2.5 stays 2.5 even with blink. A time of 0 means
// endless with or without an animation. Only a template that leaves time alone takes its length
// from the animation, 0.2 s for blink, and falls back to 1 s when there is none.
TEST_F(Messages, TheDurationChoosesTheTimer) {
    Template("dflt", "PLAIN");
    Template("endless", "PLAIN", {{"time", "0"}});
    Template("timed", "PLAIN", {{"time", "2.5"}});
    Load(snippet);
    // A start other than zero shows that message and timer take the current time and not a
    // default.
    SetTime(3.0f);
    auto* blink = Find<DotmatrixAnimation>("blink");
    struct Case {
        const char* key;
        DotmatrixAnimation* animation;
        const char* timerClass;
        float length;
    };
    for (const Case& c :
         {Case{"dflt", nullptr, "SimpleTimer", 1.0f}, Case{"dflt", blink, "VideoTimer", 0.2f},
          Case{"endless", nullptr, "EndlessTimer", 100000000.0f},
          Case{"endless", blink, "EndlessTimer", 100000000.0f}, Case{"timed", blink, "SimpleTimer", 2.5f}}) {
        SCOPED_TRACE(c.key);
        GLPtr<MsgBase> made = Make(c.key, "", c.animation);
        TimerBase* timer = made->GetTimer().Get();
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(Str(timer->desc->name), c.timerClass);
        EXPECT_FLOAT_EQ(timer->Length(), c.length);
        // The swing period follows the timer up to a limit: 0.2, 1 and 2.5 pass unchanged, while
        // the endless 100000000 becomes 5.
        EXPECT_FLOAT_EQ(made->GetLength(), c.length > 5.0f ? 5.0f : c.length) << "swing period, at most 5 s";
        EXPECT_EQ(Str(made->id), std::string(c.key) + "_msg");
        EXPECT_EQ(Str(timer->id), std::string(c.key) + "_timer");
        EXPECT_EQ(Str(made->GetKey()), c.key);
        EXPECT_EQ(made->GetStartTime(), 3.0f);
        // GetStart() is read through SimpleTimer, so the cast is made only for the cases that
        // expect that class.
        if (std::string(c.timerClass) == "SimpleTimer") {
            EXPECT_EQ(static_cast<SimpleTimer*>(timer)->GetStart(), 3.0f);
        }
    }
    // The clock still stands at 3, so this message runs until 3 + 2.5 = 5.5. The end is exclusive:
    // at exactly 5.5 it is still running, and just after that it has ended.
    GLPtr<MsgBase> timed = Make("timed");
    SetTime(5.5f);
    EXPECT_FALSE(timed->End());
    SetTime(5.51f);
    EXPECT_TRUE(timed->End());
}

TEST_F(Messages, TheArgumentTakesThePlaceOfTheDollar) {
    Template("score", "SCORE");
    Template("pct", "PCT");
    Template("twice", "TWICE");
    Template("plain", "PLAIN");
    Load(snippet);
    engine.SetLocalizedTexts(false);
    EXPECT_EQ(Ascii(Make("score", "100")->GetTxt()), "SCORE 100");
    EXPECT_EQ(Ascii(Make("pct", "7")->GetTxt()), "7% %");
    // A text without a "$" ignores the argument.
    EXPECT_EQ(Ascii(Make("plain", "100")->GetTxt()), "PLAIN");
    // Table text is a pattern only through the checked formatter: a second "$" and a
    // numbered placeholder print nothing.
    EXPECT_EQ(Ascii(Make("twice", "9")->GetTxt()), "A9BCD");
}

TEST_F(Messages, LongTextsAreCutAtTheConversionBound) {
    // A "$" grows to a placeholder of two characters. The first brings the length to 1021 + 2 =
    // 1023, and the second would make it 1025, so it is dropped.
    host.english["LONG"] = U16(std::string(1021, 'A') + "$$");
    Template("long", "LONG");
    Load(snippet);
    engine.SetLocalizedTexts(false);
    auto* m = Find<Message>("long");
    m->Reset();
    EXPECT_EQ(m->currentText.GetLength(), 1023) << "the second placeholder would pass the bound";
    // The finished text has a bound of its own, 2048 characters: after the 1021 letters there is
    // room for 1027 of the 3000 in the argument.
    EXPECT_EQ(Ascii(Make("long", std::string(3000, 'B'))->GetTxt()).size(), 2048u);
}

TEST_F(Messages, PositionsFollowTheirCodes) {
    Placed("left", "ABC", "Left");
    Placed("p5", "ABC", "P-5", "P10");
    Placed("p120", std::string(5, 'A'), "P120");
    Placed("center", "ABC", "Center", "Center");
    Placed("dmc", "ABC", "dotMatrixCenter", "Center");
    Placed("right", "ABC", "Right", "Down");
    Placed("wide", "ABC", "WideRight");
    Load(snippet);
    engine.SetLocalizedTexts(false);
    // These entries arrive after Load, so the templates have to be reset before instances are made
    // from them.
    host.english["ABC"] = u"ABC";
    host.english["AAAAA"] = u"AAAAA";
    for (const char* key : {"left", "p5", "p120", "center", "dmc", "right", "wide"})
        Find<Message>(key)->Reset();
    // On the 128 x 32 display, Center gives (128 - 11) / 2 = 58.5 and (32 - 7) / 2 = 12.5. Right
    // keeps one free column, 128 - 11 - 1 = 116, and WideRight does not, 117. Down gives 32 - 7 =
    // 25. Left starts at 1, and the negative P-5 is raised to 0.
    struct Case {
        const char* key;
        float x, y;
    };
    // "ABC" is 11 dots wide and 7 high; the band is the whole display.
    for (const Case& c :
         {Case{"left", 1, 0}, Case{"p5", 0, 10}, Case{"p120", 120, 0}, Case{"center", 58.5f, 12.5f},
          Case{"dmc", 58.5f, 12.5f}, Case{"right", 116, 25}, Case{"wide", 117, 0}}) {
        GLPtr<MsgBase> made = Make(c.key);
        // The position is worked out by Align, so it has to run before the coordinates are read.
        made->Align(dm);
        EXPECT_EQ(made->GetPosX(), c.x) << c.key;
        EXPECT_EQ(made->GetPosY(), c.y) << c.key;
    }
    // The long spelling is replaced in the template itself, not just in the instance.
    EXPECT_EQ(Str(Find<Message>("dmc")->Gethorizontal()), "Center");

    // The temporary GLPtr keeps the message alive until Draw has returned.
    Draw(Make("center").Get());
    EXPECT_TRUE(Frame("msg_center"));
    Draw(Make("right").Get());
    EXPECT_TRUE(Frame("msg_right_down"));
    Draw(Make("wide").Get());
    EXPECT_TRUE(Frame("msg_wideright"));
}

TEST_F(Messages, TextsWiderThanTheirPlaceSwing) {
    Placed("p120", "AAAAA", "P120");
    Placed("left", "AAAAAAAAAAAAAAAA", "Left");
    Template("long", "LONG", {{"time", "2.5"}});
    host.english["AAAAA"] = u"AAAAA";
    host.english["AAAAAAAAAAAAAAAA"] = u"AAAAAAAAAAAAAAAA";
    host.english["LONG"] = U16(std::string(40, 'A'));
    Load(snippet);
    engine.SetLocalizedTexts(false);
    for (const char* key : {"p120", "left", "long"})
        Find<Message>(key)->Reset();

    // 20 dots placed at P120 do not fit (139 > 128): they swing from the band's left.
    GLPtr<MsgBase> p120 = Make("p120");
    EXPECT_EQ(p120->TextWidth, 19.0f);
    Draw(p120.Get());
    EXPECT_EQ(FirstLitColumn(), 1);

    // A text exactly as wide as its band starts at ClipOffset + 1 and so swings.
    GLPtr<MsgBase> banded = Make("left", "", nullptr, Find<DotmatrixMessageClip>("band"));
    EXPECT_EQ(banded->TextWidth, 63.0f);
    // A longer text goes in first, so that the second call is a real change back to the 16 letters
    // and not a repeat of the text already held.
    banded->SetText(Ucs2(std::string(16, 'A') + "A"));
    banded->SetText(Ucs2(std::string(16, 'A')));
    EXPECT_FALSE(banded->GetPosValid()) << "a new text is aligned again";
    Draw(banded.Get());
    // The band's Offset of 32 plus 1.
    EXPECT_EQ(banded->GetPosX(), 33.0f);
    EXPECT_EQ(FirstLitColumn(), 33);
    EXPECT_TRUE(Frame("msg_clip_band"));

    // 160 dots in the full band, period 2.5 s: first column 1 at the start, last column
    // 126 half a period later.
    SetTime(0.0f);
    // Made at time 0, so 1.25 below is exactly half of the 2.5 s period. The text covers columns 1
    // to 159 at first and has moved 33 columns to the left by then, which puts its last column at
    // 126.
    GLPtr<MsgBase> wide = Make("long");
    EXPECT_EQ(wide->TextWidth, 159.0f);
    Draw(wide.Get());
    EXPECT_EQ(FirstLitColumn(), 1);
    EXPECT_TRUE(Frame("msg_swing_start"));
    SetTime(1.25f);
    Draw(wide.Get());
    EXPECT_EQ(LastLitColumn(), 126);
    EXPECT_TRUE(Frame("msg_swing_half"));
}

TEST_F(Messages, BrokenPositionCodesMeanZero) {
    Load(snippet);
    for (const char* code : {"P", "p", "Pabc", "pabc", "P1x", "P99999999999"}) {
        // The message is built without a template, so the codes reach it exactly as written. It
        // gets no timer, which Align does not need.
        GLPtr<MsgBase> made(
            static_cast<MsgBase*>(GLTarget::Create(&engine, GLStr::Ref("Msg"), GLStr::Ref("x"), true)));
        // One code serves both axes. A number that is only partly valid is dropped whole: P1x
        // gives 0, not 1, and a number too large gives 0 as well.
        made->Create(Find<GLFont>("font"), Ucs2("AB"), GLPtr<TimerBase>(), GLStr::Ref(code), GLStr::Ref(code),
                     nullptr);
        made->Align(dm);
        EXPECT_EQ(made->GetPosX(), 0.0f) << code;
        EXPECT_EQ(made->GetPosY(), 0.0f) << code;
    }
    // The parser takes the part after the letter and keeps its sign, so it is not the parser that
    // turns P-5 into 0 on the display.
    EXPECT_EQ(ParsePositionCode(Qo::PureString("-12")), -12.0f);
}

TEST_F(Messages, AFontlessTemplateDrawsNothingAndEndsOnTime) {
    snippet.Object("bare", "Message").Text("bare", "msg", "PLAIN").Property("bare", "time", "2");
    // The capture has to exist before Load, because that is when the missing font is reported.
    qotest::LogLines lines(log_dmd);
    Load(snippet);
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find("message bare has no font"), std::string::npos) << lines.lines[0];
    Find<Message>("bare")->Reset();
    EXPECT_EQ(lines.lines.size(), 1u) << "named once";
    // An instance is still made and still has its timer, so whoever waits for its end is not left
    // waiting. A first lit column of -1 means that no dot is lit.
    GLPtr<MsgBase> made = Make("bare");
    Draw(made.Get());
    EXPECT_EQ(FirstLitColumn(), -1);
    SetTime(2.01f);
    EXPECT_TRUE(made->End());
}

TEST_F(Messages, APlainTemplateMakesNoInstance) {
    snippet.Object("base", "MessageBase").Text("base", "msg", "PLAIN");
    Load(snippet);
    // Make can return null: a template of the base class holds a text but creates no message.
    EXPECT_EQ(Make("base").Get(), nullptr);
}

TEST_F(Messages, AShownMessageKeepsItsPositionAndRemainingTimeAcrossASave) {
    Placed("m", "PLAIN", "Center", "Down");
    snippet.Property("m", "time", "2");
    snippet.Object("holder", "DisplayMsgHolder");
    Load(snippet);
    auto* holder = Find<DisplayMsgHolder>("holder");
    SetTime(10.0f);
    holder->held = Make("m");
    // A second reference to the same object, to see whether sharing survives the save.
    holder->second = holder->held;
    // Drawing aligns the message, so the save below contains a valid position.
    Draw(holder->held.Get());
    const float x = holder->held->GetPosX(), y = holder->held->GetPosY();
    // One of the two seconds has passed when the state is saved.
    SetTime(11.0f);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    SetTime(12.0f);
    EXPECT_FALSE(holder->held->End()) << "the live message still ends on time";
    SetTime(12.01f);
    EXPECT_TRUE(holder->held->End());

    // The clock is far from the saved one, so only the elapsed second can carry over: the start
    // becomes 100 - 1 = 99 and the end 99 + 2 = 101.
    SetTime(100.0f);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes, false));
    MsgBase* loaded = holder->held.Get();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(holder->second.Get(), loaded) << "one object held twice";
    EXPECT_EQ(loaded->refCount, 2);
    EXPECT_TRUE(loaded->GetPosValid());
    EXPECT_EQ(loaded->GetPosX(), x);
    EXPECT_EQ(loaded->GetPosY(), y);
    EXPECT_EQ(loaded->GetStartTime(), 99.0f);
    SetTime(101.0f);
    EXPECT_FALSE(loaded->End());
    SetTime(101.01f);
    EXPECT_TRUE(loaded->End());
    // Drawing does not depend on End(): the expired message still appears at its restored place.
    Draw(loaded);
    EXPECT_EQ(FirstLitRow(), 25) << "Down: 32 less the height 7";
}

} // namespace
} // namespace dmtest
