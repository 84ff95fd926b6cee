// The book's pages and dial without the screen: pages read from the string table (chapters in
// order until the first missing one, right-to-left reversal, over-long keys), the texts of the
// about book, the three page slots and the table guide's page events, and the dial that turns
// the pages: one page that never moves, the page-turn sound of touch scrolls and button
// switches, the reference page.

#include "KEL_GUI/Components/BookPages.h"
#include "KEL_GUI/Components/MenuServices.h"
#include "KEL_GUI/KELGUILog.h"

#include "App/Applet.h"
#include "App/StringTable.h"
#include "GUI/GUIQOMovieNodes.h"
#include "Qo/EffectMaterial.h"
#include "Qo/FileSystem.h"

#include "gui/support/TouchFixtures.h"
#include "kelgui/support/GUISoundDouble.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// Tests how a book is read from string-table keys, how its pages take slots and how the dial turns
// them. loadTexts installs a table, fill reads the pages from it into the book, and a dial
// activated after that drives the book, whose slot calls are recorded. finger and settle run the
// dial frame by frame, and the tests compare the recorded calls, sounds and guide events. The
// sound, services and string-table pointers are global, so SetUp installs them and TearDown puts
// them back.
std::string utf8(const Qo::PureUcs2& text) {
    std::string s;
    for (int i = 0; i < text.getLength(); ++i)
        s += char(text[i]);
    return s;
}

class MenuServicesDouble : public cMenuServices {
public:
    // Zero means that nobody is signed in; the about page then shows the NOT_AVAILABLE text in
    // place of an id.
    uint64_t userId = 0;
    std::vector<int> guidePages;
    uint64_t GetUserID() override { return userId; }
    // Larger than 2147483647, so an id passed through a signed 32-bit integer would come out
    // negative in the page text.
    uint64_t GetDeviceID() override { return 4000000001ull; }
    Qo::String GetVersionCode() override { return Qo::String("1.2.3"); }
    void TableGuidePageChanged(int page) override { guidePages.push_back(page); }
};

// The slots the book shows, as the screen would draw them.
class RecordingBook : public cBookPages {
public:
    // One list for the different hooks, so a test can check their order against each other. Seeks
    // are kept apart in their own list.
    std::vector<std::string> calls;
    std::vector<float> seeks;

protected:
    void OnShowSlot(int slot, int page) override {
        calls.push_back("show " + std::to_string(slot) + " page " + std::to_string(page));
    }
    void OnHideSlot(int slot) override { calls.push_back("hide " + std::to_string(slot)); }
    void OnSeekSlot(int, float t) override { seeks.push_back(t); }
    void OnSetActivePage(int page) override { calls.push_back("active " + std::to_string(page)); }
    // Reports the event as handled, so a false from HandleBookButton in the tests is the book's
    // own decision.
    bool PassToSlotText(int slot, GUI::sButtonEventData& event) override {
        calls.push_back("text " + std::to_string(slot) + " " + std::to_string(event.button));
        return true;
    }
    void ScrollTextUp() override { calls.push_back("up"); }
    void ScrollTextDown() override { calls.push_back("down"); }
};

// A string table with the books' keys as the GUI table, the GUI-sound double, the services
// double and a movie whose "Root.Switch" has a 1-wide "Area".
class Book : public TouchRig {
protected:
    GUISoundDouble sounds;
    MenuServicesDouble services;
    StringTable* previousTable = nullptr;
    // Tells a first load from later ones, because previousTable may rightly be null and cannot
    // serve as the marker.
    bool tableSaved = false;
    RecordingBook book;

    // The base set-up goes first: loadTexts and build need its directory and host.
    void SetUp() override {
        TouchRig::SetUp();
        SetGUISFX(&sounds);
        SetMenuServices(&services);
        // P_03 is left out while P_04 exists, to show that a gap ends the book. The keys of sixty
        // L are too long on purpose: 60 + 8 = 68 characters for the header key and 65 for the text
        // key, against a limit of 64.
        loadTexts("<UTF-8>\n[P_01_HEAD]\n{One}\n[P_01_1]\n{One a}\n[P_01_2]\n{One b}\n[P_02_HEAD]\n{Two}\n"
                  "[P_02_1]\n{Two a}\n[P_04_HEAD]\n{Four}\n[P_04_1]\n{Four a}\n"
                  "[ABOUT_01_HEAD]\n{About}\n[ABOUT_01_1]\n{First}\n[ABOUT_01_2]\n{Last}\n"
                  "[USER_ID]\n{Version %n id %n}\n[NOT_AVAILABLE]\n{none}\n"
                  "[" +
                  std::string(60, 'L') + "_01_HEAD]\n{Long}\n[" + std::string(60, 'L') +
                  "_01_1]\n{Long a}\n");
        GuiModelDescription model;
        // The kit's animations drive the model's first node: a dummy of its own.
        model.root.children = {guiDummy("Driven"),
                               guiRectangle("AreaRect", 1, 1).at(0, 0, -5),
                               guiRectangle("WideRect", 8, 1).at(0, 0, -5),
                               guiRectangle("QoaRect", 1, 1).at(0, 0, -5),
                               guiDummy("dummy_info_page01"),
                               guiDummy("dummy_info_page02"),
                               guiDummy("dummy_info_page03"),
                               guiDummy("dummy_info_page05")};
        model.materials = {movieMaterial("M"), movieMaterial("C1"), movieMaterial("C2"), movieMaterial("C3")};
        // Two clips of 30 frames, each one second long, so clip 0 covers 0 to 1 s and clip 1
        // covers 1 to 2 s on the node's time.
        write("qoa.qoa", buildGuiAnimation({{"left", 0, 30}, {"right", 30, 60}}, 60));
        write("book.qom", buildGuiModel(model));
        // Three places for a dial: Switch with pages 1 wide, Wide with pages 8 wide for fast
        // button switches, and Qoa with the animation and colour materials of the animated dial.
        write("book.cfg", "Root = { Class = cGUIQOModelNode\n File = book.qom\n"
                          "  Switch = { Class = cGUIQOGroupNode\n"
                          "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect } }\n"
                          "  Wide = { Class = cGUIQOGroupNode\n"
                          "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = WideRect } }\n"
                          "  Qoa = { Class = cGUIQOGroupNode\n"
                          "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = QoaRect }\n"
                          "    Anim = { Class = cGUIQOAnimNode\n File = qoa.qoa }\n"
                          "    ColorMat01 = { Class = cGUIQOMaterialNode\n Material = C1 }\n"
                          "    ColorMat02 = { Class = cGUIQOMaterialNode\n Material = C2 }\n"
                          "    ColorMat03 = { Class = cGUIQOMaterialNode\n Material = C3 } } }\n");
        build({{"A", "book.cfg"}});
    }
    // Takes the global pointers back before the base tears down the host that owns the texts. The
    // reading direction is reset too, since a test may leave it set.
    void TearDown() override {
        SetGUISFX(nullptr);
        SetMenuServices(nullptr);
        StringTable::sInstance = previousTable;
        DevConfig.rightToLeft = 0;
        TouchRig::TearDown();
    }
    // The ASSERTs here leave just this helper, not the calling test. A book filled earlier keeps
    // its old pages until fill is called again.
    void loadTexts(const std::string& lst) {
        write("strings.lst", lst);
        Qo::FileSystem_General fs;
        fs.setNMaxOpenedFiles(2);
        const std::string name = dir.path() + "/strings.lst";
        Qo::InputStream* stream = fs.eopen(Qo::PureString(name.data(), int(name.size())));
        ASSERT_NE(stream, nullptr);
        host->texts.initialize();
        ASSERT_TRUE(host->texts.load(*stream));
        fs.close(*stream);
        fs.closeCached();
        host->texts.sort();
        // A test that loads other texts keeps the table from before the fixture to restore.
        if (!tableSaved)
            previousTable = StringTable::sInstance;
        tableSaved = true;
        StringTable::sInstance = &host->texts;
    }
    // The prefix is the stem of the keys: "P" leads to P_01_HEAD, P_01_1 and so on.
    void fill(const char* prefix) {
        book.m_Info.Create(Qo::PureString("gfx/"), Qo::PureString("TITLE"), Qo::PureString(prefix),
                           &host->texts, 2, 2);
    }
    // Joins header key, text key and picture of each page into one string, so a whole book
    // compares in a single EXPECT.
    std::vector<std::string> pages() const {
        std::vector<std::string> out;
        for (int i = 0; i < book.m_Info.GetPageCount(); ++i) {
            const BookInfo::sPage& p = book.m_Info.m_Pages[i];
            out.push_back(std::string(p.m_HeaderKey.getText(), size_t(p.m_HeaderKey.getLength())) + " " +
                          std::string(p.m_TextKey.getText(), size_t(p.m_TextKey.getLength())) + " " +
                          std::string(p.m_Picture.getText(), size_t(p.m_Picture.getLength())));
        }
        return out;
    }
    // The caller owns the dial, which is made without a component group. SetBook comes before
    // PostInitialize and passes the page ratios 0.65 for landscape and 0.75 for portrait. Activate
    // is left to the test, which may first set the reference page or the colours.
    template <class D = cBookPaneDialSwitch> std::unique_ptr<D> dial(const char* path = "Root.Switch") {
        auto d = std::make_unique<D>(nullptr, screen("A")->m_Movie, Qo::PureString(path), 1);
        d->SetBook(&book, 0.65f, 0.75f);
        d->PostInitialize();
        return d;
    }
    // A finger on the dial at a value (area widths from its start), moved by delta this frame.
    static void finger(cBookPaneDialSwitch& d, float value, float delta) {
        // Writes the touch state directly and runs one frame. value is the total since the touch
        // began and delta the share of this frame, so successive calls must add up: -0.6, then
        // -1.6 with a delta of -1.0. Negative values lead to later pages.
        d.m_TouchNode.m_TrackedTouch = 1;
        d.m_TouchNode.m_TouchID = 1;
        d.m_TouchNode.m_Moved = true;
        d.m_TouchNode.m_Value = Qo::Point2_float{value, 0};
        d.m_TouchNode.m_Delta = Qo::Point2_float{delta, 0};
        d.Update(1.0f / 60.0f);
    }
    // Runs up to 600 frames, ten seconds of dial time, and returns the frames needed to become
    // idle, or -1. At least one update runs even when the dial is already idle.
    static int settle(cBookPaneDialSwitch& d) {
        for (int i = 1; i <= 600; ++i) {
            d.Update(1.0f / 60.0f);
            if (d.m_State == cDialSwitchBaseComponent::State_Idle)
                return i;
        }
        return -1;
    }
    int pageTurns() const { return int(sounds.plays.size()); }
};

TEST_F(Book, ChaptersAndPagesAreReadInOrderUntilTheFirstMissingChapter) {
    fill("P");
    EXPECT_EQ(pages(), (std::vector<std::string>{"P_01_HEAD P_01_1 p_01.qot", "P_01_HEAD P_01_2 p_01.qot",
                                                 "P_02_HEAD P_02_1 p_02.qot"}))
        << "no P_03_HEAD ends the book though P_04_HEAD exists";
    EXPECT_EQ(book.m_Info.m_Align1, 2);
    EXPECT_EQ(std::string(book.m_Info.m_ImageFolder.getText(), 4), "gfx/");

    // The whole list is turned round, not the chapters alone: the pages of chapter one swap places
    // too, and each page keeps its own header and picture.
    DevConfig.rightToLeft = 1;
    fill("P");
    EXPECT_EQ(pages(), (std::vector<std::string>{"P_02_HEAD P_02_1 p_02.qot", "P_01_HEAD P_01_2 p_01.qot",
                                                 "P_01_HEAD P_01_1 p_01.qot"}))
        << "right to left reverses";
    DevConfig.rightToLeft = 0;

    fill("NOPE");
    EXPECT_EQ(book.m_Info.GetPageCount(), 0) << "no chapter, no pages";
    book.m_Info.Create(Qo::PureString(), Qo::PureString(), Qo::PureString("P"), nullptr, 0, 0);
    EXPECT_EQ(book.m_Info.GetPageCount(), 0) << "no table";
}

TEST_F(Book, AKeyLongerThanABookKeepsEndsTheBookWithOneLogLine) {
    LogLines lines(log_kelgui);
    // The table does hold this chapter, so the empty book comes from the length check and not from
    // a missing key.
    fill(std::string(60, 'L').c_str());
    EXPECT_EQ(book.m_Info.GetPageCount(), 0) << "a cut key would be a wrong key";
    int warnings = 0;
    for (const std::string& line : lines.lines)
        warnings += line.find("longer than 64") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}

TEST_F(Book, PictureNamesWithPathPartsAreRefused) {
    // A slash, a backslash, a package separator and two dots in a row are each enough for a
    // refusal; the single dot before the extension is allowed.
    for (const char* bad : {"a/b.qot", "a\\b.qot", "gui.qop|b.qot", "..qot", "x..y.qot"})
        EXPECT_FALSE(IsSafeBookPictureName(Qo::PureString(bad))) << bad;
    EXPECT_TRUE(IsSafeBookPictureName(Qo::PureString("p_01.qot")));
}

TEST_F(Book, OnlyTheLastPageOfTheAboutBookCarriesTheInformationLine) {
    fill("ABOUT");
    ASSERT_TRUE(book.m_Info.IsAboutBook());
    Qo::Ucs2 text;
    book.BuildPageText(0, text);
    EXPECT_EQ(utf8(text), "First");
    book.BuildPageText(1, text);
    // The two %n of the USER_ID text take the version and the ids in turn, and a blank line parts
    // them from the page's own text.
    EXPECT_EQ(utf8(text), "Last\n\nVersion 1.2.3 id none/\n4000000001") << "nobody signed in";
    // Grouped in fours from the right: 123456789 becomes 1-2345-6789.
    services.userId = 123456789;
    book.BuildPageText(1, text);
    EXPECT_EQ(utf8(text), "Last\n\nVersion 1.2.3 id 1-2345-6789/\n4000000001") << "the id grouped";
    // text still holds the last page at this point, so a length of 0 shows that a bad index clears
    // the output.
    book.BuildPageText(2, text);
    EXPECT_EQ(text.getLength(), 0) << "outside the book";

    fill("P");
    EXPECT_FALSE(book.m_Info.IsAboutBook());
    book.BuildPageText(2, text);
    EXPECT_EQ(utf8(text), "Two a") << "other books add nothing to their last page";
}

TEST_F(Book, AtMostThreePagesTakeSlotsAndTheTableGuideAnnouncesEachNewPage) {
    fill("P");
    book.m_TableGuide = true;
    book.ActivatePage(0);
    book.ActivatePage(0);
    book.ActivatePage(2);
    book.ActivatePage(1);
    book.ActivatePage(3); // no slot left
    // Slots go by order of activation, not by page number: page 2 came second and has slot 1. The
    // repeated page 0 takes no further slot.
    EXPECT_EQ(book.calls, (std::vector<std::string>{"show 0 page 0", "show 1 page 2", "show 2 page 1"}));
    EXPECT_EQ(services.guidePages, (std::vector<int>{0, 2, 1}));
    book.calls.clear();
    book.SetActivePage(2);
    book.OnScrollFinished();
    // Every slot but the active page's is given up, the newest first: slot 2 with page 1, then
    // slot 0 with page 0. Page 2 keeps slot 1.
    EXPECT_EQ(book.calls, (std::vector<std::string>{"active 2", "hide 2", "hide 0"}));
    EXPECT_EQ(book.m_RecordCount, 1);
    book.ActivatePage(0);
    EXPECT_EQ(book.calls.back(), "show 0 page 0") << "the first free slot";
    book.ActivatePage(1);
    book.DeactivatePage(1);
    book.ActivatePage(1);
    // Page 0 is announced again because page 1 came in between, while page 1 shown again straight
    // after itself adds no event.
    EXPECT_EQ(services.guidePages, (std::vector<int>{0, 2, 1, 0, 1})) << "one event per new page";
    book.ReleaseAll();
    EXPECT_EQ(book.m_RecordCount, 0);
}

TEST_F(Book, ASinglePageNeverMovesAndNeverSounds) {
    loadTexts("<UTF-8>\n[S_01_HEAD]\n{S}\n[S_01_1]\n{S a}\n");
    fill("S");
    ASSERT_EQ(book.m_Info.GetPageCount(), 1);
    auto d = dial();
    d->Activate();
    EXPECT_EQ(book.m_Info.m_ActivePage, 0);
    finger(*d, 0.0f, 0.0f);
    finger(*d, -0.6f, -0.6f);
    finger(*d, -1.4f, -0.8f);
    // Position 0.5 is the middle of page 0. With a single page neither the swipe of 1.4 widths nor
    // the button steps below move it.
    EXPECT_FLOAT_EQ(d->m_Position, 0.5f);
    d->m_TouchNode.InvalidateTouch();
    EXPECT_GT(settle(*d), 0);
    d->Next();
    d->Next();
    EXPECT_GT(settle(*d), 0);
    EXPECT_FLOAT_EQ(d->m_Position, 0.5f);
    EXPECT_EQ(book.m_Info.m_ActivePage, 0);
    EXPECT_EQ(pageTurns(), 0);
}

TEST_F(Book, ATouchScrollSoundsAtItsFirstPageChangeOnly) {
    fill("P");
    auto d = dial();
    d->Activate();
    // Three pages, each as wide as the 1-wide area.
    EXPECT_EQ(d->m_TotalLength, 3.0f);
    EXPECT_EQ(book.m_Info.m_ActivePage, 0);
    finger(*d, 0.0f, 0.0f);
    EXPECT_EQ(d->m_State, cDialSwitchBaseComponent::State_TouchSwitch);
    EXPECT_TRUE(book.m_Scrolling);
    // From the middle of page 0 the position goes 0.5 + 0.6 = 1.1, past the border at 1, so page 1
    // becomes active. The next move takes it to 2.1 and page 2.
    finger(*d, -0.6f, -0.6f);
    EXPECT_EQ(book.m_Info.m_ActivePage, 1);
    ASSERT_EQ(sounds.plays, std::vector<int>{KELGUI::SFX_PageTurn4R}) << "forward: lapozas04r";
    finger(*d, -1.6f, -1.0f);
    EXPECT_EQ(book.m_Info.m_ActivePage, 2);
    EXPECT_EQ(pageTurns(), 1) << "only the first change of a touch scroll";
    d->m_TouchNode.InvalidateTouch();
    EXPECT_GT(settle(*d), 0);
    EXPECT_FALSE(book.m_Scrolling);
    EXPECT_EQ(book.m_RecordCount, 1) << "only the active page keeps its slot";
    EXPECT_EQ(book.SlotOfPage(2) >= 0, true);

    // Backwards: lapozas04.
    finger(*d, 0.0f, 0.0f);
    // From the middle of page 2 the position goes 2.5 - 0.7 = 1.8, back onto page 1.
    finger(*d, 0.7f, 0.7f);
    EXPECT_EQ(book.m_Info.m_ActivePage, 1);
    EXPECT_EQ(sounds.plays.back(), KELGUI::SFX_PageTurn4);
}

TEST_F(Book, EveryChangeOfAButtonSwitchSounds) {
    fill("P");
    // Pages 8 wide: a button switch passes the middle between two pages faster than 15.
    auto d = dial("Root.Wide");
    d->Activate();
    for (int step = 1; step <= 2; ++step) {
        // Two calls of Next advance the book by one page here: the first round ends on page 1, the
        // second on page 2.
        d->Next();
        d->Next();
        EXPECT_GT(settle(*d), 0);
        EXPECT_EQ(book.m_Info.m_ActivePage, step);
        // An ASSERT, so that back() below cannot run on an empty list of sounds.
        ASSERT_EQ(pageTurns(), step);
    }
    EXPECT_EQ(sounds.plays.back(), KELGUI::SFX_PageTurn4R);
    d->Prev();
    d->Prev();
    EXPECT_GT(settle(*d), 0);
    EXPECT_EQ(book.m_Info.m_ActivePage, 1);
    EXPECT_EQ(sounds.plays.back(), KELGUI::SFX_PageTurn4);
    EXPECT_EQ(pageTurns(), 3);
}

TEST_F(Book, TheDialStartsOnItsReferencePageAndPlacesThePagesByTheRatio) {
    fill("P");
    auto d = dial();
    d->m_ReferencePage = 2;
    d->Activate();
    EXPECT_FLOAT_EQ(d->m_Position, 2.5f);
    EXPECT_EQ(book.m_Info.m_ActivePage, 2);
    EXPECT_EQ(std::count(book.seeks.begin(), book.seeks.end(), 0.5f), 1)
        << "the active page sits in the centre";
    // The dial is deactivated and the slots are released first, so the second activation starts
    // with no page shown.
    d->Deactivated();
    book.ReleaseAll();
    d->m_ReferencePage = 7; // not a page: the first one
    d->Activate();
    EXPECT_FLOAT_EQ(d->m_Position, 0.5f);
    EXPECT_EQ(book.m_Info.m_ActivePage, 0);

    // A page one width to the right of the dial: t = 0.5 - 0.65 / 2 in landscape, 0.75 / 2 in
    // portrait.
    cDialSwitchBaseComponent::sVisibleOption option;
    // Its position of 1.5 is one width past the 0.5 passed in below. With the ratios of the
    // helper, landscape gives 0.5 - 0.325 = 0.175 and portrait 0.5 - 0.375 = 0.125.
    option.m_OptionIndex = 1;
    option.m_Size = 1.0f;
    option.m_Position = 1.5f;
    book.seeks.clear();
    d->UpdateVisibleOption(option, 1.0f, 0.5f);
    book.m_Orientation = 1;
    d->UpdateVisibleOption(option, 1.0f, 0.5f);
    ASSERT_EQ(book.seeks.size(), 2u);
    EXPECT_NEAR(book.seeks[0], 0.175f, 1e-5f);
    EXPECT_NEAR(book.seeks[1], 0.125f, 1e-5f);
}

// A press unless other flags are given; the cast fits them to the event's 16-bit field.
GUI::sButtonEventData pad(int code, int flags = GUI::ButtonFlag_Press) {
    GUI::sButtonEventData e;
    e.button = code;
    e.flags = uint16_t(flags);
    return e;
}

TEST_F(Book, PadCodesTurnThePagesOrScrollTheSingleActiveText) {
    fill("P");
    auto d = dial();
    // A bare pointer: the test keeps the dial, which has to stay alive while the book handles
    // buttons.
    book.m_Dial = d.get();
    d->Activate();
    d->Update(1.0f / 60.0f);
    // The text codes go to the slot of a single active page, so the test first makes sure that
    // exactly one is shown.
    ASSERT_EQ(book.m_RecordCount, 1);
    book.calls.clear();
    // Text codes: 4 and 7 without auto-navigation, 30 and 31 always (as 7 and 4).
    EXPECT_TRUE(book.HandleBookButton(pad(4), false));
    EXPECT_TRUE(book.HandleBookButton(pad(30), true));
    EXPECT_TRUE(book.HandleBookButton(pad(31), false));
    EXPECT_FALSE(book.HandleBookButton(pad(7), true)) << "auto-navigation keeps 7";
    const std::string slot = std::to_string(book.SlotOfPage(0));
    EXPECT_EQ(book.calls, (std::vector<std::string>{"text " + slot + " 4", "text " + slot + " 7",
                                                    "text " + slot + " 4"}));
    EXPECT_FALSE(book.HandleBookButton(pad(29, GUI::ButtonFlag_Held), false)) << "held events end there";
    EXPECT_FALSE(book.HandleBookButton(pad(5), true)) << "auto-navigation keeps 5";
    EXPECT_EQ(d->m_State, cDialSwitchBaseComponent::State_Idle);
    for (int code : {29, 28, 5, 6}) {
        // Set back by hand, so that each code starts a switch of its own instead of adding to the
        // one before.
        d->m_State = cDialSwitchBaseComponent::State_Idle;
        EXPECT_TRUE(book.HandleBookButton(pad(code), false)) << code;
        EXPECT_EQ(d->m_State, cDialSwitchBaseComponent::State_ButtonSwitch) << code;
        // A positive speed leads to later pages. Note that pad code 5 turns on, while arrow 5
        // below turns back.
        EXPECT_EQ(d->m_Scroller.m_Speed, code == 29 || code == 5 ? 25.0f : -25.0f) << code;
    }
    // The arrows: 5 back, 6 on, 7 and 8 the texts.
    d->m_State = cDialSwitchBaseComponent::State_Idle;
    book.OnArrow(5);
    EXPECT_EQ(d->m_Scroller.m_Speed, -25.0f);
    d->m_State = cDialSwitchBaseComponent::State_Idle;
    book.calls.clear();
    book.OnArrow(7);
    book.OnArrow(8);
    EXPECT_EQ(book.calls, (std::vector<std::string>{"up", "down"}));

    // One page: the turning codes are handled and turn nothing.
    loadTexts("<UTF-8>\n[S_01_HEAD]\n{S}\n[S_01_1]\n{S a}\n");
    fill("S");
    d->Deactivated();
    book.ReleaseAll();
    d->Activate();
    EXPECT_TRUE(book.HandleBookButton(pad(29), false));
    book.OnArrow(6);
    // The press is reported as handled, so it goes no further, but no switch begins.
    EXPECT_EQ(d->m_State, cDialSwitchBaseComponent::State_Idle);
}

// The red channel of a material's "color".
float red(Qo::Material* material) {
    // Expects an effect material with a "color" parameter. The first word holds the bits of a
    // float, so they are copied and not converted.
    auto* effect = dynamic_cast<Qo::EffectMaterial*>(material);
    const int index = effect->findParameterIndexByName(Qo::PureString("color"));
    float value = -1.0f;
    std::memcpy(&value, effect->parameters[index].words, sizeof value);
    return value;
}

TEST_F(Book, TheAnimatedDialFindsItsSpacesAndColoursCyclingOverTheFewerOfColoursAndPages) {
    fill("P");
    auto d = dial<cBookPaneQOADialSwitch>("Root.Qoa");
    // Reds 0x10, 0x20: two colours for three pages cycle by two.
    for (int32_t colour : {0x100000, 0x200000})
        d->m_Colors.add(colour);
    d->Activate();
    // The model has dummies 01, 02, 03 and 05, so the search ends at the missing 04 and 05 is not
    // found.
    EXPECT_EQ(d->m_Spaces.getCount(), 3) << "up to the first missing dummy";
    ASSERT_EQ(d->m_Materials.getCount(), 3);
    EXPECT_NEAR(red(d->m_Materials[0]), 16 / 255.0f, 1e-6f);
    EXPECT_NEAR(red(d->m_Materials[1]), 32 / 255.0f, 1e-6f);
    EXPECT_NEAR(red(d->m_Materials[2]), 16 / 255.0f, 1e-6f);
    // Starts the cycle one colour later: the materials go from 16, 32, 16 to 32, 16, 32.
    d->SetColors(1);
    EXPECT_NEAR(red(d->m_Materials[0]), 32 / 255.0f, 1e-6f);
    EXPECT_NEAR(red(d->m_Materials[2]), 32 / 255.0f, 1e-6f);

    // Half a page on towards page 1: the right clip half way, page 1 not yet active.
    finger(*d, 0.0f, 0.0f);
    finger(*d, -0.4f, -0.4f);
    EXPECT_EQ(book.m_Info.m_ActivePage, 0);
    EXPECT_NEAR(d->m_Anim.AsAnim()->GetTime(), 0.4f, 1e-4f) << "clip 0 by |offset| (0.4 of 1 s)";
    finger(*d, -0.7f, -0.3f);
    EXPECT_EQ(book.m_Info.m_ActivePage, 1);
    // The position is now 0.5 + 0.7 = 1.2, which is 0.3 short of page 1's middle at 1.5. Clip 1
    // begins at 1 s, so the time is 1 + 0.3 = 1.3.
    EXPECT_NEAR(d->m_Anim.AsAnim()->GetTime(), 1.3f, 1e-4f) << "clip 1 from the far side";
    d->m_TouchNode.InvalidateTouch();
    EXPECT_GT(settle(*d), 0);
    EXPECT_NEAR(d->m_Anim.AsAnim()->GetTime(), 0.0f, 1e-6f) << "settled: back to the start";
}

} // namespace
