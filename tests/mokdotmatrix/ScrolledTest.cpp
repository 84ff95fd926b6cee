// Scrolled messages: run time from speed and the template's text width, position over the
// run, the row, the speed slot and its reset, endless runs, and the row after a load.

#include "glcore/support/SaveHarness.h"
#include "mokdotmatrix/DisplayFixture.h"

namespace dmtest {
namespace {

class Scrolled : public DisplayTest {
protected:
    void SetUp() override {
        host.english["TICK"] = U16(std::string(18, 'A')); // 18 x 4 = 72 dots of advance
        // The "$" marks the place of the argument that Make may supply.
        host.english["ARG"] = u"AAAAA$";
        snippet.Object("font", "Font").Text("font", "font_file", "font.dmf").Property("font", "space1", "1");
        snippet.Property("font", "Border", "\"Transparent\"");
    }
    // Adds to the snippet without loading it, so a test must describe all its messages before it
    // calls LoadAll.
    void Ticker(const std::string& key, const std::string& msg,
                const std::vector<std::pair<std::string, std::string>>& properties = {}) {
        snippet.Object(key, "ScrolledMessage").Property(key, "font", "font").Text(key, "msg", msg);
        for (const auto& p : properties)
            snippet.Property(key, p.first, p.second);
    }
    void LoadAll() {
        engine.SetLocalizedTexts(false);
        Load(snippet);
    }

    gltest::Snippet snippet = MakeSnippet({"DisplayMsgHolder"});
};

TEST_F(Scrolled, TheRunTimeFollowsSpeedAndWidth) {
    Ticker("t", "TICK");
    // A negative speed is a fixed run time in seconds, whatever the text width: -3 gives 3.0.
    Ticker("fixed", "TICK", {{"speed", "-3"}});
    LoadAll();
    SetTime(4.0f);
    GLPtr<MsgBase> made = Make("t");
    auto* t = static_cast<ScrolledMsg*>(made.Get());
    // 18 glyphs of 3 dots with one between: 71 dots.
    EXPECT_EQ(t->EngWidth, 71.0f);
    // The text travels its own width plus the 128 display columns: 199 dots at the default speed
    // of 2 dots per frame and 60 frames a second, about 1.66 seconds.
    EXPECT_FLOAT_EQ(t->GetFullTime(), (71.0f + 128.0f) / 2.0f / 60.0f);
    EXPECT_EQ(t->GetTimer().Get(), nullptr);
    EXPECT_EQ(Str(t->id), "t_msg");
    EXPECT_FALSE(t->GetReplaceOnly());
    EXPECT_EQ(static_cast<ScrolledMsg*>(Make("fixed").Get())->GetFullTime(), 3.0f);

    Draw(t);
    EXPECT_EQ(FirstLitColumn(), -1) << "starts just right of the display";
    SetTime(4.0f + t->GetFullTime() * 0.5f);
    Draw(t);
    // Half the way is 99.5 dots, so the left edge has moved from 128 to 28.5, the same value as
    // 99.5 - 71.
    EXPECT_EQ(FirstLitColumn(), Round((128.0f + 71.0f) * 0.5f - 71.0f));
    EXPECT_TRUE(Frame("scrolled_half"));
    SetTime(4.0f + t->GetFullTime());
    // The end is exclusive: at exactly the full time the message still runs, and a hundredth of a
    // second later it is over.
    EXPECT_FALSE(t->End());
    SetTime(4.0f + t->GetFullTime() + 0.01f);
    EXPECT_TRUE(t->End());
}

TEST_F(Scrolled, TheRowIsCentredPlusTheOffset) {
    Ticker("t", "TICK", {{"y_offset", "-4"}});
    LoadAll();
    GLPtr<MsgBase> made = Make("t");
    made->Align(dm);
    // The centred row is 12.5, and the offset of -4 moves it up to 8.5. The position keeps its
    // half, while the first lit row is the whole number 9.
    EXPECT_EQ(made->GetPosY(), 8.5f);
    SetTime(0.5f);
    Draw(made.Get());
    EXPECT_EQ(FirstLitRow(), 9);
}

TEST_F(Scrolled, SetSpeedLastsUntilResetOrLoad) {
    Ticker("t", "TICK");
    LoadAll();
    auto* t = Find<ScrolledMessage>("t");
    const int slot = t->FindSlot(Qo::PureString("setSpeed"));
    ASSERT_GE(slot, 0);
    const long long five = 5;
    // The handler is given the address of its argument, so the value has to live until the call
    // returns.
    t->GetSlot(slot).handler.Call(&five);
    EXPECT_EQ(static_cast<ScrolledMsg*>(Make("t").Get())->GetSpeed(), 5.0f);
    // The slot changes the speed for messages made afterwards; both an engine reset and PostLoad
    // bring back the configured 2.0.
    engine.Reset();
    EXPECT_EQ(t->Getspeed(), 2.0f);
    t->OnsetSpeed(5);
    EXPECT_FALSE(t->PostLoad());
    EXPECT_EQ(t->Getspeed(), 2.0f);
}

TEST_F(Scrolled, SpeedZeroNeverEnds) {
    Ticker("t", "TICK", {{"speed", "0"}});
    LoadAll();
    GLPtr<MsgBase> made = Make("t");
    // At speed zero the text never leaves its start just right of the display, so even after a
    // million seconds nothing is lit and the message has not ended.
    SetTime(1e6f);
    EXPECT_FALSE(made->End());
    Draw(made.Get());
    EXPECT_EQ(FirstLitColumn(), -1);
}

TEST_F(Scrolled, ALongArgumentKeepsTheTemplatesRunTime) {
    Ticker("t", "ARG");
    LoadAll();
    GLPtr<MsgBase> shortArg = Make("t", "1");
    GLPtr<MsgBase> longArg = Make("t", "123456789012345678901234567890");
    auto* a = static_cast<ScrolledMsg*>(shortArg.Get());
    auto* b = static_cast<ScrolledMsg*>(longArg.Get());
    // The run time comes from the template's width and not from the finished text, so the 30-digit
    // argument makes the text wider without making the run longer. In the stored template the "$"
    // has become "%n".
    EXPECT_EQ(a->GetFullTime(), b->GetFullTime());
    EXPECT_EQ(Ascii(b->GetEngMsg()), "AAAAA%n");
    EXPECT_GT(b->TextWidth, a->TextWidth);
}

TEST_F(Scrolled, ALoadedInstanceKeepsItsRow) {
    Ticker("t", "TICK", {{"y_offset", "-4"}, {"speed", "-3"}});
    snippet.Object("holder", "DisplayMsgHolder");
    LoadAll();
    auto* holder = Find<DisplayMsgHolder>("holder");
    SetTime(1.0f);
    holder->held = Make("t");
    Draw(holder->held.Get());
    SetTime(2.0f);
    // One second of the run has passed when the state is saved.
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    SetTime(20.0f);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes, false));
    // Fetched from the holder again, because a pointer taken before the load may no longer be the
    // one it holds.
    auto* loaded = static_cast<ScrolledMsg*>(holder->held.Get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetPosY(), 8.5f);
    EXPECT_EQ(loaded->YOffset, -4);
    // The start is shifted to keep the elapsed second: loading at 20 gives 20 - 1 = 19. With the
    // fixed run of 3 seconds, the message lasts through 22 and is over just after it.
    EXPECT_EQ(loaded->GetStartTime(), 19.0f);
    EXPECT_EQ(loaded->GetFullTime(), 3.0f);
    SetTime(22.0f);
    EXPECT_FALSE(loaded->End());
    SetTime(22.01f);
    EXPECT_TRUE(loaded->End());
}

} // namespace
} // namespace dmtest
