// The book screen in a screen layer: turning from two pages only (arrows, side-area taps, pad
// codes), the page kept on activation code 255, the chapter picture and its portrait variant,
// the table guide without a picture holder, the entry event carrying the title key, whole pages with
// their own header, indicator and scroll bar, and pages placed by the movie's own animations.

#include "KEL_GUI/Screens/BookScreen.h"
#include "KEL_GUI/Components/BookImageHolder.h"

#include "kelgui/support/ScreenLayerRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qotest {

// The table guide's book: no picture holder.
class TestGuideBook : public cBookScreen {
public:
    QO_RTI_CONCRETE(TestGuideBook)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        // Names cBookScreen as the parent in the class record, alongside the C++ inheritance, so
        // the two have to be kept in step.
        tChildRTIClass::AddParent<cBookScreen>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    // Set in the constructor, so the flag already stands before anything else can be called on the
    // screen, including the building of its components.
    TestGuideBook() { m_TableGuide = true; }
};
// The quoted name is what makeBook writes after "Class =" in the movie configuration, so the two
// spellings must agree.
inline QO_RTI_DEFINE(TestGuideBook, "TestGuideBook");

} // namespace qotest

namespace {

using namespace qotest;

// The entry events with a parameter, one line each ("enter NAME PARAM").
class ParamEventRecord {
public:
    std::vector<std::string> lines;
    ParamEventRecord() {
        // Listening starts with construction, so a record has to exist before the screen is opened
        // or it misses the entry. The delegate holds this object's address, so the record must
        // stay where it was built.
        m_Handler.Register(
            cVudavivOnEnterScreenWithParamEvent::s_ClassRTI.GetEvent(),
            Qo::Delegate<void(cObjectPtr)>::create<ParamEventRecord, &ParamEventRecord::On>(*this));
    }

private:
    void On(cObjectPtr object) {
        // The unchecked cast holds because On is registered for this one event class. Registering
        // it for another event would make the cast wrong.
        auto* e = static_cast<cVudavivOnEnterScreenWithParamEvent*>(object.object);
        lines.push_back("enter " +
                        std::string(e->m_ScreenName.getText(), size_t(e->m_ScreenName.getLength())) + " " +
                        std::string(e->m_Param.getText(), size_t(e->m_Param.getLength())));
    }
    PlatformLib::EventHandler<void(cObjectPtr)> m_Handler;
};

// A book movie: the panel with its dial area, three pages, two background pages, the arrows
// and the side touch areas at the left and right edges; "Root.Anim" with in and out.
class BookScreen : public ScreenLayerRig {
protected:
    void SetUp() override {
        ScreenLayerRig::SetUp();
        // The prefix picks the book. P has the numbered entries 01_1, 01_2 and 02_1, which make
        // three pages in two chapters, the HEAD entries not counting as pages. S has the single
        // entry 01_1 and so one page.
        for (const char* e : {"P_01_HEAD=One", "P_01_1=One a", "P_01_2=One b", "P_02_HEAD=Two",
                              "P_02_1=Two a", "S_01_HEAD=Solo", "S_01_1=Solo a", "HOWTOPLAY=How to play"})
            addText(e);
        host->texts.sort();
        GuiModelDescription model;
        // The side areas are centred at x = -1.4 and 1.4 and are 0.3 wide. At 100 pixels a unit
        // around the centre of a 320 pixel screen that is 160 - 140 = 20 and 160 + 140 = 300, the
        // x positions the tests tap. Moving a rectangle means moving those taps.
        model.root.children = {guiRectangle("AreaRect", 1, 1).at(0, 0, -5),
                               guiRectangle("LeftRect", 0.3f, 0.6f).at(-1.4f, 0, -5),
                               guiRectangle("RightRect", 0.3f, 0.6f).at(1.4f, 0, -5),
                               guiRectangle("ArrowRect", 0.1f, 0.1f).at(0, -1, -5),
                               guiPlane("BG1Plane", 0.5f, 0.5f).at(-0.5f, 0, -6),
                               guiPlane("BG2Plane", 0.5f, 0.5f).at(0.5f, 0, -6)};
        model.materials = {movieMaterial("M")};
        write("book.qom", buildGuiModel(model));
        GuiModelDescription page;
        page.root.children = {guiPlane("PagePlane", 0.8f, 1.0f).at(0, 0, -5),
                              guiPlane("HeaderPlane", 0.8f, 0.1f).at(0, 0.45f, -4.9f)};
        page.materials = {movieMaterial("P")};
        write("page.qom", buildGuiModel(page));
        // The text stops in the middle of an area node: whoever appends it supplies the
        // rectangle's name and the brace that closes the area.
        const std::string area = "Area = { Class = cGUIQORectangleAreaNode\n Rectangle = ";
        // BookPanel is left open at the end of this piece, so the touch areas, arrows, pages and
        // background pages appended below become its children.
        std::string cfg = "Root = { Class = cGUIQOModelNode\n File = book.qom\n"
                          "  Anim = { Class = cGUIQOAnimNode\n File = bg.qoa }\n"
                          "  BookPanel = { Class = cGUIQOGroupNode\n" +
                          area + "AreaRect }\n  Switch = { Class = cGUIQOGroupNode\n " + area +
                          "AreaRect } }\n"
                          "  LeftTouchArea = { Class = cGUIQOGroupNode\n " +
                          area + "LeftRect } }\n  RightTouchArea = { Class = cGUIQOGroupNode\n " + area +
                          "RightRect } }\n";
        for (const char* arrow : {"ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"})
            cfg += std::string("  ") + arrow + " = { Class = cGUIQOGroupNode\n " + area + "ArrowRect } }\n";
        // The movie has three page nodes whatever the book's length, since the one-page book is
        // opened on this same movie. They share one model file, and each carries its own Header
        // plane and Text group.
        for (int i = 1; i <= 3; ++i)
            cfg += "  Page" + std::to_string(i) + " = { Class = cGUIQOModelNode\n File = page.qom\n" +
                   "    Header = { Class = cGUIQOPlaneNode\n Plane = HeaderPlane }\n    Text = { Class = "
                   "cGUIQOGroupNode } }\n";
        // The last two braces close BookPanel and then Root, so a further child of the panel has
        // to be appended before them.
        cfg += "  BGPage1 = { Class = cGUIQOPlaneNode\n Plane = BG1Plane }\n"
               "  BGPage2 = { Class = cGUIQOPlaneNode\n Plane = BG2Plane }\n } }\n";
        write("book.cfg", cfg);
    }
    void TearDown() override {
        // gGUI is global and outlives the fixture. Without the reset, a test that ends while it
        // stands in portrait would hand that orientation to the next one.
        GUI::gGUI.m_Orientation = 0;
        ScreenLayerRig::TearDown();
    }

    void makeBook(const std::string& keys = "", const std::string& cls = "cBookScreen") {
        // The extra keys land inside the handler's block, after its class, so each test can switch
        // options without a movie of its own. Landscape and portrait use the same movie. The empty
        // screen "Other" gives the tests somewhere to go when they leave the book.
        createPlain(" Book = { Movie = book.cfg\n MovieP = book.cfg\n Handler = { Class = " + cls + "\n" +
                    keys + " } }\n" + screenGroup("Other"));
    }
    cBookScreen* book() const { return handler<cBookScreen>("Book"); }
    void fill(const char* prefix) {
        // Needs makeBook first, because the handler it fills comes from the created screen. Tests
        // that fill a second time go to "Other" and open the book again before they look at the
        // result.
        book()->SetInfo(Qo::PureString("gfx/"), Qo::PureString(prefix), &host->texts,
                        Qo::PureString("HOWTOPLAY"), 2, 2);
    }
    void open(unsigned code = 0) {
        // The code goes through as the activation code, which decides whether the book keeps its
        // page. The 30 frames give the entry time to finish before a test looks at the screen.
        start("Book", code);
        frames(30);
    }
    bool arrowActive(int id) const {
        GUI::cGUIComponent* c = book()->m_ComponentGroup->GetComponent(id, nullptr);
        // A component that does not exist counts as inactive, so a false result does not tell a
        // missing arrow from a switched-off one.
        return c != nullptr && c->IsFlagSet(GUI::ComponentFlag_Active);
    }
    static std::string path(const cBookImageHolder* picture) {
        return std::string(picture->m_Path.getText(), size_t(picture->m_Path.getLength()));
    }
    static bool headerVisible(const cBookScreen::sBookPage& slot) {
        // A slot whose header node was never bound counts as hidden instead of being dereferenced.
        return slot.m_Header.m_Node != nullptr && slot.m_Header.m_Node->IsVisible();
    }
    bool bgShown(int i) const { return book()->m_BackgroundPages[i]->m_Node->IsVisible(); }
};

TEST_F(BookScreen, ThreePagesTurnByArrowsSideTapsAndPadCodes) {
    makeBook();
    fill("P");
    open();
    cBookScreen* b = book();
    ASSERT_EQ(b->GetBookPageCount(), 3);
    EXPECT_EQ(b->GetActiveBookPage(), 0);
    // Even on the first page the left arrow is active: the arrows depend on the number of pages,
    // not on the position in the book.
    EXPECT_TRUE(arrowActive(cBookScreen::Id_ArrowLeft));
    EXPECT_TRUE(arrowActive(cBookScreen::Id_ArrowRight));
    ASSERT_EQ(b->m_BackgroundPages.getCount(), 2);
    EXPECT_TRUE(bgShown(0) && bgShown(1));

    // The arrow's event is delivered straight to the handler under the arrow's id, so no touch has
    // to hit ArrowRect. The frames after each turn let it finish before the next input.
    b->OnComponentEvent(0, cBookScreen::Id_ArrowRight);
    frames(60);
    EXPECT_EQ(b->GetActiveBookPage(), 1);

    // A tap on the right area turns on, one on the left back; a drag there does not.
    GUI::sGestureData tap = gestureAt(300, 120, GUI::Gesture_Tap);
    b->OnGestureEvent(tap);
    frames(60);
    EXPECT_EQ(b->GetActiveBookPage(), 2);
    GUI::sGestureData left = gestureAt(20, 120, GUI::Gesture_Tap);
    b->OnGestureEvent(left);
    frames(60);
    EXPECT_EQ(b->GetActiveBookPage(), 1);
    GUI::sGestureData drag = gestureAt(20, 120, GUI::Gesture_Horizontal);
    // Both gestures lie on the left area while page 1 is active, so if either were taken as a tap
    // the page would fall back to 0. They are sent together and checked once.
    b->OnGestureEvent(drag);
    GUI::sGestureData consumed = gestureAt(20, 120, GUI::Gesture_Tap);
    consumed.flags |= GUI::GestureFlag_Consumed;
    b->OnGestureEvent(consumed);
    frames(60);
    EXPECT_EQ(b->GetActiveBookPage(), 1);

    // Pad code 28 turns back and is handled.
    GUI::sButtonEventData back = press(28);
    EXPECT_TRUE(b->OnButtonEvent(back));
    frames(60);
    EXPECT_EQ(b->GetActiveBookPage(), 0);
    // The pages went 0, 1, 2, 1, 0, which is four turns. Either of the two sounds may be played
    // for a turn, so their counts are added.
    EXPECT_GE(soundCount(KELGUI::SFX_PageTurn4) + soundCount(KELGUI::SFX_PageTurn4R), 3);
}

TEST_F(BookScreen, ActivationCode255KeepsThePageOthersStartAtTheFirst) {
    makeBook();
    fill("P");
    open();
    book()->OnComponentEvent(0, cBookScreen::Id_ArrowRight);
    frames(60);
    // The book must stand on a page other than 0 here, or keeping the page and starting at the
    // first would look the same below.
    ASSERT_EQ(book()->GetActiveBookPage(), 1);
    start("Other");
    frames(30);
    open(cBookScreen::KeepPageCode);
    EXPECT_EQ(book()->GetActiveBookPage(), 1);
    start("Other");
    frames(30);
    // The book still stands on page 1 from the check above, so ending on 0 shows that this code
    // resets the page.
    open(0);
    EXPECT_EQ(book()->GetActiveBookPage(), 0);
}

TEST_F(BookScreen, OnePageHasNoArrowsNoBackgroundPagesAndDoesNotTurn) {
    makeBook();
    fill("S");
    open();
    cBookScreen* b = book();
    ASSERT_EQ(b->GetBookPageCount(), 1);
    EXPECT_EQ(b->GetActiveBookPage(), 0);
    EXPECT_FALSE(arrowActive(cBookScreen::Id_ArrowLeft));
    EXPECT_FALSE(arrowActive(cBookScreen::Id_ArrowRight));
    EXPECT_FALSE(bgShown(0) || bgShown(1));
    // The arrows are inactive, yet the event is sent past them directly. This shows that the
    // handler itself refuses to turn a single page, and the sound count below that it does so
    // silently.
    b->OnComponentEvent(0, cBookScreen::Id_ArrowRight);
    GUI::sGestureData tap = gestureAt(300, 120, GUI::Gesture_Tap);
    b->OnGestureEvent(tap);
    frames(60);
    EXPECT_EQ(b->GetActiveBookPage(), 0);
    EXPECT_EQ(soundCount(KELGUI::SFX_PageTurn4) + soundCount(KELGUI::SFX_PageTurn4R), 0);

    // No chapter at all: no pages, nothing shown.
    fill("NONE");
    // No text key starts with this prefix. The screen is left and entered again so that the counts
    // are read after a fresh activation.
    start("Other");
    frames(30);
    open();
    EXPECT_EQ(b->GetBookPageCount(), 0);
    EXPECT_EQ(b->m_RecordCount, 0);
    EXPECT_FALSE(arrowActive(cBookScreen::Id_ArrowLeft));
    EXPECT_FALSE(bgShown(0) || bgShown(1));
}

TEST_F(BookScreen, ChapterPictureWithPortraitVariantAndTheEntryEventCarriesTheTitleKey) {
    // Built before the book is opened, so that the entry event falls within its lifetime.
    ParamEventRecord events;
    makeBook(" UseOrientationForImageName = 1\n");
    fill("P");
    open();
    auto* picture = dynamic_cast<cBookImageHolder*>(
        book()->m_ComponentGroup->GetComponent(cBookScreen::Id_Picture, nullptr));
    ASSERT_NE(picture, nullptr);
    // The name is the folder, the chapter key in lower case and the extension: "gfx/" with P_01
    // gives gfx/p_01.qot.
    EXPECT_EQ(path(picture), "gfx/p_01.qot");
    EXPECT_EQ(events.lines, std::vector<std::string>({"enter Book HOWTOPLAY"}));

    // The page changes while the screen stands in portrait.
    GUI::gGUI.m_Orientation = 1;
    // Index 2 is the third page, P_02_1, so the picture moves on to chapter 2 and takes the "_p"
    // ending of the portrait variant.
    EXPECT_TRUE(book()->SetActivePage(2));
    // Landscape is restored before the path is read, so the portrait name below can only have been
    // chosen during the page change.
    GUI::gGUI.m_Orientation = 0;
    EXPECT_EQ(path(picture), "gfx/p_02_p.qot");
    // Index 1 is P_01_2, the second page of chapter 1, which shares its picture with page 0.
    // Changed in landscape, the name comes back without the ending.
    EXPECT_TRUE(book()->SetActivePage(1));
    EXPECT_EQ(path(picture), "gfx/p_01.qot");
}

TEST_F(BookScreen, TableGuideHasNoPictureHolder) {
    makeBook("", "TestGuideBook");
    fill("P");
    open();
    // Checked both in the component group and through the screen's own pointer, then with the
    // active page, since the book has to open without the picture.
    EXPECT_EQ(book()->m_ComponentGroup->GetComponent(cBookScreen::Id_Picture, nullptr), nullptr);
    EXPECT_EQ(book()->m_Picture, nullptr);
    EXPECT_EQ(book()->GetActiveBookPage(), 0);
}

} // namespace

namespace {

TEST_F(BookScreen, KeysTurnThroughTheBooksHandlerFromTwoPagesElseTheDefaultMapping) {
    makeBook();
    fill("P");
    open();
    cBookScreen* b = book();
    EXPECT_TRUE(b->m_BookKeysFocused) << "two pages and more: the book's keys";
    // Key 5 turns on and key 6 turns back when they go through the book's own key handler.
    GUI::sButtonEventData next = press(5);
    EXPECT_TRUE(b->OnBookKeyEvent(next));
    frames(60);
    EXPECT_EQ(b->GetActiveBookPage(), 1);
    GUI::sButtonEventData held = press(6, GUI::ButtonFlag_Held);
    // A held key is reported as not handled, so keeping it down does not run through the book. The
    // same key without the flag is taken just below.
    EXPECT_FALSE(b->OnBookKeyEvent(held));
    GUI::sButtonEventData prev = press(6);
    EXPECT_TRUE(b->OnBookKeyEvent(prev));
    frames(60);
    EXPECT_EQ(b->GetActiveBookPage(), 0);

    // One page: the screen's default keys; 4 is not one of them.
    fill("S");
    start("Other");
    frames(30);
    open();
    EXPECT_FALSE(b->m_BookKeysFocused);
    GUI::sButtonEventData other = press(4);
    EXPECT_FALSE(b->OnKeyEvent(other));
}

// Whole pages move: no shared header, indicator or scroll bar; each page shows its own header
// and has its own indicator and scroll bar.
TEST_F(BookScreen, WholePagesCarryTheirOwnHeaderIndicatorAndScrollBar) {
    const std::string classes = " Indicator = cIndicatorHandlerComponent\n ScrollBar = cGUIScrollBar\n";
    // The indicator and scroll bar classes are the same as in the shared-parts test below, so
    // MoveWholePage alone accounts for the different result.
    makeBook(" MoveWholePage = 1\n" + classes);
    fill("P");
    open();
    cBookScreen* b = book();
    EXPECT_EQ(b->m_Header, nullptr);
    EXPECT_EQ(b->m_IndicatorComponent, nullptr);
    EXPECT_EQ(b->m_ScrollBar, nullptr);
    EXPECT_EQ(b->m_ComponentGroup->GetComponent(cBookScreen::Id_Header, nullptr), nullptr);
    for (const cBookScreen::sBookPage& slot : b->m_Slots) {
        EXPECT_NE(slot.m_Indicator, nullptr);
        EXPECT_NE(slot.m_ScrollBar, nullptr);
    }
    auto headerShown = [&](int page) {
        // Pages and slots are numbered separately, so a page has to be mapped first. A negative
        // slot means the page has none at the moment and must not be used as an index.
        const int slot = b->SlotOfPage(page);
        return slot >= 0 && headerVisible(b->m_Slots[slot]);
    };
    EXPECT_TRUE(headerShown(0));
    b->OnComponentEvent(0, cBookScreen::Id_ArrowRight);
    frames(60);
    ASSERT_EQ(b->GetActiveBookPage(), 1);
    EXPECT_TRUE(headerShown(1));
}

TEST_F(BookScreen, OtherwiseTheHeaderIndicatorAndScrollBarAreSharedPageHeadersHiddenAndPagesPlaced) {
    makeBook(" Indicator = cIndicatorHandlerComponent\n ScrollBar = cGUIScrollBar\n");
    fill("P");
    open();
    cBookScreen* b = book();
    EXPECT_NE(b->m_Header, nullptr);
    EXPECT_NE(b->m_IndicatorComponent, nullptr);
    EXPECT_NE(b->m_ScrollBar, nullptr);
    for (const cBookScreen::sBookPage& slot : b->m_Slots) {
        // A slot that is not in use may hold any header state, so the check is limited to slots
        // that carry a page. The placement and the two null pointers are required of every slot.
        EXPECT_FALSE(slot.m_InUse && headerVisible(slot));
        EXPECT_TRUE(slot.m_Placement.m_Owner.IsValid());
        EXPECT_EQ(slot.m_Indicator, nullptr);
        EXPECT_EQ(slot.m_ScrollBar, nullptr);
    }
}

TEST_F(BookScreen, WithTheMoviesOwnAnimationsNoPlacementIsBoundAndPagesStillTurn) {
    makeBook(" UseQOA = 1\n");
    fill("P");
    open();
    cBookScreen* b = book();
    for (const cBookScreen::sBookPage& slot : b->m_Slots)
        EXPECT_FALSE(slot.m_Placement.m_Owner.IsValid()) << "the movie's own animations place the pages";
    // The turn is made once by arrow and once by side tap, to show that both ways still work when
    // no placement is bound.
    b->OnComponentEvent(0, cBookScreen::Id_ArrowRight);
    frames(60);
    EXPECT_EQ(b->GetActiveBookPage(), 1);
    GUI::sGestureData left = gestureAt(20, 120, GUI::Gesture_Tap);
    b->OnGestureEvent(left);
    frames(60);
    EXPECT_EQ(b->GetActiveBookPage(), 0);
}

} // namespace
