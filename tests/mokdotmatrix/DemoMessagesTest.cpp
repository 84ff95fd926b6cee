// The demo table's "dmd_messages" fragment, read through both logic readers, on the demo
// table's own display files: its fonts lay out its texts, its templates make their
// instances, its animation plays the blink movie with the title as subtitle.

#include "demo/DemoLogic.h"
#include "demo/DemoTable.h"
#include "glcore/support/SaveHarness.h"
#include "mokdotmatrix/DisplayFixture.h"

namespace dmtest {
namespace {

// The parameter picks the reader: true parses the binary logic, false runs the script. Everything
// after the reader is shared, so both have to leave the engine in the same state.
class DemoMessages : public DisplayTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // Drops the fonts that the base fixture supplies, so only the demo table's own files can
        // be found under these names.
        files.clear();
        files["font.dmf"] = qotest::DemoTable::fontFile();
        files["menu.dmf"] = qotest::DemoTable::menuFontFile();
        files["blink.dmm"] = qotest::DemoTable::blinkMovie();
        host.english["DEMO_JACKPOT"] = u"JACKPOT";
        host.english["DEMO_TITLE"] = u"Demo Table";
        engine.SetLocalizedTexts(false);
        const qotest::DemoLogic logic = qotest::composeDemoLogic({"dmd_messages"});
        if (GetParam()) {
            ASSERT_TRUE(gltest::ParseBinary(engine, logic.binary()));
        } else {
            const std::string script = logic.script();
            ASSERT_EQ(gltest::LoadScript(engine, script, gltest::SnippetStop::AfterRead), 0);
        }
        // Stays the last step: an ASSERT inside the helper leaves only the helper, and gtest then
        // skips the test body because SetUp failed.
        LoadFilesAndInitialize();
    }
    // The phases of Load after the reader.
    void LoadFilesAndInitialize() {
        AttachDotMatrix();
        engine.AddToLoadRepository(Qo::PureString(), Qo::PureString());
        for (const char* key : {"dmd_font", "dmd_menu_font"}) {
            GLFont* font = Find<GLFont>(key);
            ASSERT_NE(font, nullptr) << key;
            ASSERT_NE(font->deviceFont, nullptr) << key;
            const std::string name = Str(font->Getfont_file());
            // The bytes are looked up by the name the logic gave the font. A name not filled in by
            // SetUp yields an empty entry here, not an exception.
            ASSERT_TRUE(LoadDotFile(*font->deviceFont, files[name], name)) << name;
        }
        auto* blink = Find<DotmatrixAnimation>("dmd_blink");
        ASSERT_NE(blink, nullptr);
        ASSERT_TRUE(LoadDotFile(*blink->movie, files["blink.dmm"], "blink.dmm"));
        // Fonts and movie have to be read before these phases, since the animation works out its
        // frame count and play time from the loaded movie.
        engine.PreInitialize();
        engine.InitializeGeometry();
        engine.Initialize();
        engine.PostInitialize();
        engine.Reset();
    }
};

TEST_P(DemoMessages, TheFragmentsTemplatesMakeTheirInstances) {
    SetTime(1.0f);
    GLPtr<MsgBase> jackpot = Make("dmd_jackpot");
    EXPECT_EQ(Ascii(jackpot->GetTxt()), "JACKPOT");
    // The demo font: 3 x 5 glyphs doubled, advancing 7 columns, space1 1.
    EXPECT_EQ(jackpot->TextWidth, 7 * 8.0f - 1);
    EXPECT_EQ(static_cast<SimpleTimer*>(jackpot->GetTimer().Get())->GetLength(), 2.5f);
    Draw(jackpot.Get());
    // An odd width leaves a half column: (128 - 55) / 2 = 36.5, and the position is kept
    // unrounded.
    EXPECT_EQ(jackpot->GetPosX(), (128.0f - 55.0f) * 0.5f);
    EXPECT_TRUE(Frame("demo_jackpot"));

    GLPtr<MsgBase> title = Make("dmd_title");
    EXPECT_EQ(Str(title->GetHorizontal()), "C") << "dotMatrixCenter is centred as Center";
    EXPECT_TRUE(title->GetReplaceOnly());
    Draw(title.Get());
    EXPECT_TRUE(Frame("demo_title"));

    GLPtr<MsgBase> ticker = Make("dmd_ticker");
    ticker->Align(dm);
    // Centred vertically, then moved up by 4: a height of 10 would give (32 - 10) / 2 - 4 = 7.
    EXPECT_EQ(ticker->GetPosY(), (32.0f - ticker->GetHeight()) * 0.5f - 4.0f);
}

TEST_P(DemoMessages, TheBlinkAnimationTimesTheMessagesThatFollowIt) {
    auto* blink = Find<DotmatrixAnimation>("dmd_blink");
    EXPECT_EQ(blink->frameCount, 3);
    // The three frames take 0.3 seconds and more_length adds 0.5, so the animation lasts 0.8 in
    // all.
    EXPECT_FLOAT_EQ(blink->length, 0.3f + 0.5f);
    EXPECT_EQ(*blink->Getsubtitle(), Find<MessageBase>("dmd_title"));
    GLPtr<MsgBase> jackpot = Make("dmd_jackpot", "", blink);
    EXPECT_EQ(Str(jackpot->GetTimer()->desc->name), "SimpleTimer") << "a time of its own wins";
    GLPtr<MsgBase> title = Make("dmd_title", "", blink);
    EXPECT_EQ(Str(title->GetTimer()->desc->name), "VideoTimer");
    blink->ReInit();
    blink->movie->reset();
    blink->movie->playForward(0);
    EXPECT_FALSE(title->End());
    // Seven steps make 0.7 seconds, past the frames but short of 0.8. The three further steps
    // reach 1.0, well clear of the end, so rounding in the sums cannot tip either check.
    for (int i = 0; i < 7; ++i)
        device.process(0.1f);
    EXPECT_FALSE(title->End()) << "the last frame is held for more_length";
    for (int i = 0; i < 3; ++i)
        device.process(0.1f);
    EXPECT_TRUE(title->End());
}

INSTANTIATE_TEST_SUITE_P(BothReaders, DemoMessages, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Binary" : "Script";
                         });

} // namespace
} // namespace dmtest
