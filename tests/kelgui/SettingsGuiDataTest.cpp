// The options menu and the settings screens on the product's GUI packages:
// "settings_screen_handlers.cfg" on "settings_screen.cfg". Each screen gets the components its menu
// needs, its menu interface leads to the screen, and the options read the screen's values. Then the
// focus walk over every product menu screen and the message box, and the pressed plate.

#include "App/StringTable.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "GUI/GUI.h"
#include "GUI/GUIBasicComponent.h"
#include "GUI/GUICodes.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollectionNavigator.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTILog.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Components/CollectionIconComponent.h"
#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/Components/GUISlider.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/Components/TableCollectionComponent.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/Layers/ScreenLayerHandler.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/BookScreen.h"
#include "KEL_GUI/Screens/CollectionScreen.h"
#include "KEL_GUI/Screens/MenuScreen.h"
#include "KEL_GUI/Screens/SettingsScreens.h"
#include "KEL_GUI/Screens/StatisticsScreen.h"
#include "PlatformLib/Process.h"
#include "Qo/BitmapManager.h"
#include "Qo/Config.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Sound/SfxManager.h"
#include "demo/DemoTableHost.h"
#include "gui/support/GoldenImage.h"
#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/ProductGuiFixture.h"
#include "kelgui/support/ScreenLayerRig.h"
#include "mok/TableFlowSteps.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
// n frames of a screen at 60 a second.
void frames(GUI::cGUIScreen& screen, int n) {
    for (int i = 0; i < n; ++i) {
        GUI::gGUI.m_FrameTime = 1.0f / 60.0f;
        screen.Update(1.0f / 60.0f);
        screen.PreRender();
    }
}

class SettingsGuiData : public qotest::ProductGuiFixture {
protected:
    void SetUp() override {
        ProductGuiFixture::SetUp();
        userProfile.setDefaultValues();
    }
    void TearDown() override {
        userProfile.setDefaultValues();
        ProductGuiFixture::TearDown();
    }
};

TEST_F(SettingsGuiData, EachScreenBindsItsMenuToItsOwnValues) {
    cConfigSerializer file;
    ASSERT_TRUE(createFrom("settings_screen_handlers.cfg", file));
    ASSERT_EQ(file.m_CreatedObjects.getCount(), 4);
    const cClassRTIBase* classes[] = {&cMenuScreen::s_ClassRTI, &cAudioSettingsScreen::s_ClassRTI,
                                      &cPSP2VisualSettingsScreen::s_ClassRTI, &cAFXSettingScreen::s_ClassRTI};
    const char* names[] = {"OptionsScreen", "AudioSettingsScreen", "VisualSettingsScreen",
                           "AFXSettingsScreen"};
    userProfile.setMusicVolume(0.25f);
    userProfile.setTableHudLayout(0x6018);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(file.m_CreatedObjects[i].IsInstanceOf(classes[i]));
        auto* menu =
            static_cast<cMenuScreen*>(static_cast<GUI::cGUIScreenHandler*>(file.m_CreatedObjects[i].object));
        ASSERT_NE(menu->m_MenuSet, nullptr);
        GUI::cGUIScreen screen(menu, Qo::PureString(names[i]), Qo::PureString("settings_screen.cfg"),
                               nullptr);
        screen.Initialize(host->loadRepository, &lib(), &scene);
        lib().Initialize(false);
        lib().Upload();
        screen.PostInitialize();
        // four menu buttons, four choosers and three sliders
        ASSERT_EQ(menu->GetMenuComponents().count, 11);
        if (i > 0) {
            ASSERT_FALSE(menu->m_CustomInterface.IsNull());
            EXPECT_EQ(menu->m_CustomInterface.GetInterface(classes[i]).object, static_cast<void*>(menu));
        }
        if (i == 3)
            static_cast<cAFXSettingScreen*>(menu)->LoadFromProfile();
        menu->m_MenuSet->ActivateMenu(0, 0, menu->GetMenuComponents());
        const Qo::DynamicArray<GUI::cGUIComponent*>& c = menu->GetMenuComponents();
        if (i == 1) {
            auto* music = static_cast<cGUISlider*>(c[10]);
            EXPECT_FLOAT_EQ(music->GetValue(), 0.25f) << "the music slider";
            // dragging: each step reaches the profile and the mixer through the menu interface
            for (float v : {0.26f, 0.27f}) {
                music->SetValue_(v);
                menu->m_MenuSet->OnEvent(10, MenuEvent_ValueChanging);
                EXPECT_FLOAT_EQ(userProfile.musicVolume(), v);
                EXPECT_FLOAT_EQ(sfxManager.volume(SfxManager::Type_Music), v);
            }
            static_cast<cAudioSettingsScreen*>(menu)->OnResetToDefault(0);
            EXPECT_FLOAT_EQ(music->GetValue(), 0.5f) << "the reset is shown";
        } else if (i == 2) {
            EXPECT_EQ(static_cast<cGUIChooserBase*>(c[4])->GetSelectedData(), 3) << "the dot-matrix size";
        } else if (i == 3) {
            auto* popup = static_cast<cGUIChooserBase*>(c[4]);
            EXPECT_EQ(popup->GetSelectedData(), 1);
            EXPECT_TRUE(popup->m_StepCallback.hasFunction()) << "the step rule is bound";
            EXPECT_EQ(static_cast<cGUIChooserBase*>(c[5])->GetSelectedData(), 1000000);
        }
    }
}

namespace slidethumb {

// The audio screen drawn on a headless context, where the sliders' models are instantiated.
class DrawnAudioSettings : public qotest::ProductGuiFixture {
protected:
    DrawnAudioSettings() : ProductGuiFixture(qotest::HeadlessSize{320, 240}) {}
    void SetUp() override {
        ProductGuiFixture::SetUp();
        Qo::Config none;
        lib().PreInit(Qo::PureString(host->gfxPath.c_str()), none);
        userProfile.setDefaultValues();
    }
    void TearDown() override {
        userProfile.setDefaultValues();
        ProductGuiFixture::TearDown();
    }
    // Where the slider's thumb is drawn, across the screen.
    static float thumbX(GUI::cGUIScreen& screen, const char* slider) {
        auto* model = dynamic_cast<cGUIQOModelNode*>(screen.m_Movie->GetNode(Qo::PureString(slider)));
        Qo::Fp::Space* thumb = model ? model->FindSpaceByName(Qo::PureString("ThumbPlane")) : nullptr;
        auto* placed = dynamic_cast<Qo::Fp::Transformable*>(thumb);
        return placed ? placed->currentWorldMatrix().getTranslation().x : -100.0f;
    }
};

// Holding the pad's right button on the focused slider moves its thumb right at once, and the
// value reaches the profile; the thumb of another slider stays.
TEST_F(DrawnAudioSettings, TheFocusedSlidersThumbFollowsThePadAndTheProfileKeepsTheValue) {
    GUI::cGUIScreenHandler* handler = handlerFrom("settings_screen_handlers.cfg", "AudioSettingsScreen");
    ASSERT_NE(handler, nullptr);
    GUI::cGUIScreen screen(handler, Qo::PureString("AudioSettingsScreen"),
                           Qo::PureString("settings_screen.cfg"), nullptr);
    bringUp(screen);
    screen.Activate(0);
    frames(screen, 120);
    ASSERT_EQ(screen.GetState(), GUI::cGUIScreen::State_Active);
    const float volume = userProfile.sfxVolume();
    const float first = thumbX(screen, "Root.Buttons.Slider01");
    const float other = thumbX(screen, "Root.Buttons.Slider02");
    ASSERT_GT(first, -100.0f);

    GUI::sButtonEventData right;
    right.button = GUI::Button_Right;
    right.flags = GUI::ButtonFlag_Press;
    screen.OnButtonEvent(right);
    for (int i = 0; i < 10; ++i) {
        frames(screen, 1);
        right.flags = GUI::ButtonFlag_Held;
        screen.OnButtonEvent(right);
    }
    frames(screen, 1);
    EXPECT_GT(userProfile.sfxVolume(), volume);
    EXPECT_GT(thumbX(screen, "Root.Buttons.Slider01"), first + 0.01f);
    EXPECT_FLOAT_EQ(thumbX(screen, "Root.Buttons.Slider02"), other);
    screen.Deactivate(0);
    screen.Deactivated();
}

} // namespace slidethumb

// The arrows walk the focus through every product menu screen, on the product's GUI packages drawn
// headless at 320 x 240 with the product's start-up setting (the focus shown from the start): the
// screen comes in with its first element drawn focused; each arrow step puts the focus on another
// element and changes the frame (the drawn planes or the texts' colours) until every element has had
// it; and Enter on each element does what the element names (a table per screen: the screen it leads
// to, the box it asks, the setting it resets).
namespace focuswalk {

std::string Str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// The screens a screen asks its layer for, in order.
class RecordingNavigator : public GUI::cGUIScreenCollectionNavigationInterface {
public:
    explicit RecordingNavigator(std::vector<std::string>& out) : m_Out(out) {}
    void NavForward(const Qo::PureString& name, unsigned int, unsigned int) override {
        m_Out.push_back("screen " + Str(name));
    }
    void NavBack(unsigned int, unsigned int, unsigned int) override { m_Out.push_back("back"); }
    void NavBackPrevious(unsigned int, unsigned int) override { m_Out.push_back("back"); }
    void NavBackToScreenInStack(const Qo::PureString& name, unsigned int) override {
        m_Out.push_back("back to " + Str(name));
    }
    void NavToEntryPoint(const Qo::PureString& name, unsigned int, unsigned int) override {
        m_Out.push_back("entry " + Str(name));
    }

private:
    std::vector<std::string>& m_Out;
};

// What the menu screens ask of the rest of the game.
class RecordingMenuServices : public cMenuScreenServices {
public:
    explicit RecordingMenuServices(std::vector<std::string>& out) : m_Out(out) {}
    PlatformLib::RCOReference<PlatformLib::Process>
    StartTutorialProcess(const Qo::Delegate<void()>&) override {
        m_Out.push_back("play");
        return PlatformLib::RCOReference<PlatformLib::Process>();
    }
    void ActivateTutorialLayer() override { m_Out.push_back("tutorial"); }
    void OpenEulaView() override { m_Out.push_back("eula"); }

private:
    std::vector<std::string>& m_Out;
};

struct Walk {
    const char* handlers;
    const char* name;
    const char* movie;
    // The arrow that walks the screen's elements.
    int step;
    // What Enter does on each element, in the order the arrow reaches them from the first focus
    // ("" for nothing, "off" for an element switched off by an earlier Enter).
    std::vector<std::string> enter;
    // A setting Enter may reset, as text; none when null.
    std::function<std::string()> setting = nullptr;
    // Whether each of the menu's buttons is checked for a caption key.
    bool captioned = false;
    // The screens' seams, when Enter's effect is a call to them (restarting the table).
    qotest::RecordingScreenServices* seams = nullptr;
};

class MenuFocusWalk : public qotest::ProductGuiFixture {
protected:
    MenuFocusWalk() : ProductGuiFixture(qotest::HeadlessSize{320, 240}) {}

    std::vector<std::string> actions;
    RecordingMenuServices services{actions};
    std::unique_ptr<msgboxtest::MsgBoxRig> boxes;
    // the page's table's catalogue entry, while the table list holds it
    cTableInfoBase::Preview preview;

    void SetUp() override {
        ProductGuiFixture::SetUp();
        // the product's start-up file: its fonts and its focus setting
        const Qo::ConfigValue* focus = preInitProduct().findConfigValue("FocusShownFromStart");
        ASSERT_TRUE(focus != nullptr && bool(*focus)) << "the product shows the focus from the start";
        GUI::gGUI.m_FocusShownFromStart = true;
        userProfile.setDefaultValues();
        SetMenuScreenServices(&services);
        boxes = std::make_unique<msgboxtest::MsgBoxRig>(true, false);
        gTableInfoHolder.Reset();
        gActiveTableID = -1;
    }
    // Table 9 installed, in the collection's first cell, its catalogue entry "preview".
    void installTable() {
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(9));
        preview.ContextID = 9;
        entry->preview = &preview;
        entry->installed = true;
        entry->type = cTableInfoBase::kInstalled;
        entry->guiIndex = 0;
        entry->record.contextId = 9;
        gTableInfoHolder.entries.add(entry);
    }
    void TearDown() override {
        boxes.reset();
        gTableInfoHolder.Reset();
        gActiveTableID = -1;
        SetMenuScreenServices(nullptr);
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
        userProfile.setDefaultValues();
        ProductGuiFixture::TearDown();
    }

    static void frames(GUI::cGUIScreen& screen, int n) {
        for (int i = 0; i < n; ++i) {
            GUI::gGUI.m_FrameTime = 1.0f / 60.0f;
            screen.Update(1.0f / 60.0f);
            screen.PreRender();
        }
    }
    // The colour of every shown text of the screen, in movie order.
    static void colours(cGUIQOMovieNode* node, std::vector<float>& out) {
        if (node == nullptr || !node->IsVisible())
            return;
        if (auto* text = dynamic_cast<cGUIQOTextNode*>(node))
            if (const cRenderableTextObject* object = text->m_TextObject;
                object != nullptr && object->m_HasText)
                for (int i = 0; i < 3; ++i)
                    out.push_back(object->GetParameterValue(cRenderableTextObject::eColor, i));
        for (cGUIQOMovieNode* child : node->m_Children)
            colours(child, out);
    }
    // What the screen shows: its drawn planes and its texts' colours.
    struct Frame {
        std::vector<qotest::Rgba> pixels;
        std::vector<float> colours;
        bool operator==(const Frame& o) const { return pixels == o.pixels && colours == o.colours; }
    };
    Frame frame(GUI::cGUIScreen& screen) {
        Qo::gl->ClearColor(0.1f, 0.1f, 0.15f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawThroughMenuCamera(0);
        Frame f;
        f.pixels = qotest::readBackImage().pixels;
        colours(screen.m_Movie->m_Root, f.colours);
        return f;
    }
    // The focused element: the focused node of the screen's layout, inside a focused panel its own
    // focused node.
    static GUI::cGUINavigationNode* focused(GUI::cGUIScreenHandler& handler) {
        GUI::cGUINavigationLayout* layout = handler.m_NavigationLayout;
        if (layout == nullptr || !layout->IsFocusShown())
            return nullptr;
        GUI::cGUINavigationNode* node = layout->GetFocusedNode();
        while (auto* panel = dynamic_cast<GUI::cGUIEmbeddedNavigationLayout*>(node)) {
            if (panel->m_InnerLayout.GetFocusedNode() == nullptr)
                break;
            node = panel->m_InnerLayout.GetFocusedNode();
        }
        return node;
    }
    // Enter on the focused element, then the screen's frames and the boxes' ticks; a box asked is
    // answered No.
    void pressEnter(GUI::cGUIScreen& screen) {
        GUI::sButtonEventData enter;
        enter.button = GUI::Button_Confirm;
        enter.flags = GUI::ButtonFlag_Press;
        screen.OnButtonEvent(enter);
        frames(screen, 20);
        boxes->Ticks(4);
        for (const std::string& line : boxes->log)
            if (line.find("activate ") != std::string::npos)
                actions.push_back("box " + line.substr(line.find("activate ") + 9));
        boxes->log.clear();
        if (boxes->layer->shown) {
            boxes->layer->Answer(1);
            boxes->layer->Gone();
            boxes->Ticks(4);
            boxes->log.clear();
        }
    }

    // A screen come in on a layer that only records where the screen leads, with the program's layer
    // handler (the screens' keyboard handlers, which give the focus, go to its dispatcher); it leaves
    // when this goes.
    struct ShownScreen {
        Qo::SharedPointer<cKELScreenLayer> layer;
        std::unique_ptr<GUI::cGUIScreen> screen;
        GUI::cGUIScreenHandler* handler = nullptr;
        ~ShownScreen() {
            if (screen) {
                screen->Deactivate(0);
                frames(*screen, 60);
                screen->Deactivated();
            }
            screen.reset();
            layer->SetNavigator(Qo::SharedPointer<GUI::cGUIScreenCollectionNavigationInterface>());
        }
    };
    // The screen NAME of a handler file on a movie, come in and active; null (a failure noted) otherwise.
    // `prepare` sees the handler, initialised, before the screen comes in.
    std::unique_ptr<ShownScreen> show(const char* handlers, const char* name, const char* movie,
                                      const std::function<void(GUI::cGUIScreenHandler&)>& prepare = nullptr) {
        auto shown = std::make_unique<ShownScreen>();
        shown->handler = handlerFrom(handlers, name);
        shown->layer = Qo::SharedPointer<cKELScreenLayer>(new cKELScreenLayer(Qo::PureString("Menu")));
        shown->layer->SetHandler(new cTabletScreenLayerHandler);
        shown->layer->SetNavigator(
            Qo::SharedPointer<GUI::cGUIScreenCollectionNavigationInterface>(new RecordingNavigator(actions)));
        if (shown->handler == nullptr) {
            ADD_FAILURE() << "no handler " << name;
            return nullptr;
        }
        shown->screen = std::make_unique<GUI::cGUIScreen>(shown->handler, Qo::PureString(name),
                                                          Qo::PureString(movie), shown->layer.get());
        bringUp(*shown->screen);
        if (prepare)
            prepare(*shown->handler);
        shown->screen->Activate(0);
        frames(*shown->screen, 120);
        if (shown->screen->GetState() != GUI::cGUIScreen::State_Active) {
            ADD_FAILURE() << name << " is not active";
            return nullptr;
        }
        return shown;
    }
    // The button-set button of the screen on the node NAME; null without one.
    static cButtonSetButton* buttonNamed(GUI::cGUIScreenHandler& handler, const char* name) {
        for (int i = 0; i < handler.m_ComponentGroup->GetComponentCount(); ++i)
            if (auto* b = dynamic_cast<cButtonSetButton*>(
                    handler.m_ComponentGroup->GetComponentByIndex(i, nullptr));
                b != nullptr && b->m_NodeOwner.m_Node != nullptr &&
                b->m_NodeOwner.m_Node->m_Name == Qo::PureString(name))
                return b;
        return nullptr;
    }

    void walk(const Walk& w) {
        SCOPED_TRACE(w.name);
        actions.clear();
        std::unique_ptr<ShownScreen> shown = show(w.handlers, w.name, w.movie);
        ASSERT_NE(shown, nullptr);
        GUI::cGUIScreen& screen = *shown->screen;
        GUI::cGUIScreenHandler* handler = shown->handler;
        actions.clear();
        // every button of the menu says what it does, scripted ones included
        if (auto* menu = dynamic_cast<cMenuScreen*>(handler); menu != nullptr && w.captioned)
            for (int i = 0; i < menu->GetMenuComponents().count; ++i)
                if (auto* button = dynamic_cast<cMenuButtonComponent*>(menu->GetMenuComponents()[i]))
                    EXPECT_GT(button->m_CaptionKey.getLength(), 0) << "button " << i << " has no caption";

        std::vector<GUI::cGUINavigationNode*> visited{focused(*handler)};
        ASSERT_NE(visited[0], nullptr) << "an element is focused from the start";
        Frame before = frame(screen);
        for (size_t step = 1; step < w.enter.size(); ++step) {
            GUI::sButtonEventData arrow;
            arrow.button = w.step;
            arrow.flags = GUI::ButtonFlag_Press;
            screen.OnButtonEvent(arrow);
            frames(screen, 30);
            GUI::cGUINavigationNode* now = focused(*handler);
            EXPECT_NE(now, nullptr) << "step " << step;
            EXPECT_EQ(std::count(visited.begin(), visited.end(), now), 0)
                << "step " << step << ": a new element";
            const Frame after = frame(screen);
            EXPECT_FALSE(after == before) << "step " << step << " changes the frame";
            visited.push_back(now);
            before = after;
        }
        // Enter on each element in turn, focused again; an element an earlier Enter switched off
        // (a chooser's setting that disables a slider) takes no focus and reads "off".
        for (size_t i = 0; i < visited.size(); ++i) {
            SCOPED_TRACE("element " + std::to_string(i));
            if (visited[i] != nullptr && !visited[i]->IsNavigationActive()) {
                EXPECT_EQ("off", w.enter[i]);
                continue;
            }
            if (GUI::cGUINavigationNode* node = visited[i])
                node->SetFocused();
            frames(screen, 30);
            ASSERT_EQ(focused(*handler), visited[i]);
            actions.clear();
            const std::string setting = w.setting ? w.setting() : std::string();
            if (w.seams)
                w.seams->calls.clear();
            pressEnter(screen);
            if (w.setting && w.setting() != setting)
                actions.push_back("setting " + w.setting());
            if (w.seams)
                actions.insert(actions.end(), w.seams->calls.begin(), w.seams->calls.end());
            std::string did;
            for (const std::string& a : actions)
                did += (did.empty() ? "" : "; ") + a;
            EXPECT_EQ(did, w.enter[i]);
        }
    }
};

TEST_F(MenuFocusWalk, TheMenusStepTheFocusDownAndEnterOpensWhatEachButtonNames) {
    const Walk walks[] = {
        {"menu_screen_handlers.cfg",
         "LegalResourcesScreen",
         "menu_screen.cfg",
         GUI::Button_Down,
         {"eula", "", ""},
         nullptr,
         true},
        {"settings_screen_handlers.cfg",
         "OptionsScreen",
         "settings_screen.cfg",
         GUI::Button_Down,
         {"screen AudioSettingsScreen", "screen VisualSettingsScreen", "screen AFXSettingsScreen",
          "screen ControlsScreen"},
         nullptr,
         true},
        {"menu_screen_handlers.cfg",
         "HelpScreen",
         "menu_screen.cfg",
         GUI::Button_Down,
         {"screen BookScreen", "tutorial", "screen LegalResourcesScreen"},
         nullptr,
         true},
    };
    for (const Walk& w : walks)
        walk(w);
}

// The table page of an installed table without skins: Down from Play lights How to play, whose Enter opens
// the general how-to-play book (its function handler once passed the button's id to a function that takes
// none, and nothing opened).
TEST_F(MenuFocusWalk, TheTablePagesHowToPlayOpensTheBook) {
    installTable();
    gActiveTableID = 9;
    walk({"table_screen_handler.cfg",
          "TableScreen",
          "table_screen.cfg",
          GUI::Button_Down,
          {"play", "screen BookScreen"}});
}

// The book (Help's How to play; the pause menu's rule sheet is the same screen class) comes in with its
// page lit alone, not Back as well: Left and Right turn the pages, each turn seen; Up leaves the page for
// the title bar (its rim goes out) and Down lights the page again.
TEST_F(MenuFocusWalk, TheBookComesInWithItsPageLitAloneAndLeftAndRightTurnIt) {
    // the book's own texts (the pages' keys), apart from the menus' table
    StringTable texts;
    ASSERT_TRUE(loadProductTexts(texts));
    cBookScreen* book = nullptr;
    std::unique_ptr<ShownScreen> shown = show(
        "book_screen_handler.cfg", "BookScreen", "book_screen.cfg", [&](GUI::cGUIScreenHandler& handler) {
            book = dynamic_cast<cBookScreen*>(&handler);
            ASSERT_NE(book, nullptr);
            book->SetInfo(Qo::PureString(), Qo::PureString("HTP_GENERAL"), &texts,
                          Qo::PureString("HOWTOPLAY"), 2, 2);
        });
    ASSERT_NE(shown, nullptr);
    GUI::cGUIScreen& screen = *shown->screen;
    ASSERT_EQ(book->GetBookPageCount(), 4);
    const auto rimLit = [&] { return book->m_Selection.IsValid() && book->m_Selection.m_Node->IsVisible(); };
    const auto press = [&](int button) {
        GUI::sButtonEventData event;
        event.button = button;
        event.flags = GUI::ButtonFlag_Press;
        const bool taken = screen.OnButtonEvent(event);
        frames(screen, 60);
        return taken;
    };
    EXPECT_TRUE(book->m_BookKeysFocused);
    EXPECT_TRUE(rimLit());
    // the page's own navigation node: the page is the one focused element
    const GUI::cGUINavigationNode* page = &book->m_Dial->m_NavNode;
    EXPECT_EQ(focused(*book), page) << "nothing but the page is lit";
    const struct {
        int button, page;
    } turns[] = {{GUI::Button_Right, 1}, {GUI::Button_Right, 2}, {GUI::Button_Left, 1}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.page);
        EXPECT_TRUE(press(turn.button));
        EXPECT_EQ(book->GetActiveBookPage(), turn.page);
        EXPECT_EQ(focused(*book), page);
    }
    const Frame before = frame(screen);
    // This layer has no title bar, so Back (lit in the program) takes no focus here: the page lets go.
    EXPECT_TRUE(press(GUI::Button_Up));
    EXPECT_FALSE(rimLit());
    EXPECT_FALSE(book->m_BookKeysFocused);
    EXPECT_FALSE(frame(screen) == before) << "the rim going out is seen";
    EXPECT_TRUE(press(GUI::Button_Down));
    EXPECT_TRUE(rimLit());
    EXPECT_TRUE(book->m_BookKeysFocused);
    EXPECT_TRUE(focused(*book) == nullptr || focused(*book) == page);
    EXPECT_EQ(book->GetActiveBookPage(), 1) << "the arrows between the page and the title bar turn nothing";
}

// The pause screen comes in with its first button lit, as the menus do.
TEST_F(MenuFocusWalk, ThePauseScreenStepsTheFocusDown) {
    walk({"pause_screen_handler.cfg",
          "PauseScreen",
          "pause_screen.cfg",
          GUI::Button_Down,
          {"", "", "", "screen StatisticsScreen", "screen HelpScreen"}});
}

// The result screens come in with Restart lit, as a pad player expects to go on, and Right walks their
// buttons (offline the single result has no Rankings and no story to publish): Restart restarts the
// table (closing the pause menu it lives in), Home goes to the collection.
TEST_F(MenuFocusWalk, TheResultScreensComeInWithRestartLitAndRightWalksTheirButtons) {
    qotest::RecordingScreenServices seams;
    SetScreenServices(&seams);
    for (const char* screen : {"ResultScreen", "HSResultScreen"}) {
        const std::string file = screen[0] == 'H' ? "hs_result_screen" : "result_screen";
        const std::string handlers = file + "_handler.cfg", movie = file + ".cfg";
        Walk w{handlers.c_str(),
               screen,
               movie.c_str(),
               GUI::Button_Right,
               {"close pause menu", "entry CollectionScreen"}};
        w.seams = &seams;
        walk(w);
    }
    SetScreenServices(nullptr);
}

// Every setting of every product handler file is taken: a word where the reader wants a number is
// ignored with a warning and the setting keeps its default (a "false" once kept the result screens'
// Back and Home, and Back took their first focus).
TEST_F(MenuFocusWalk, EveryHandlerFilesSettingsAreTaken) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QO_GUI_DATA) + "/cfg"))
        if (const std::string name = entry.path().filename().string();
            name.find("handler") != std::string::npos && entry.path().extension() == ".cfg")
            files.push_back(name);
    ASSERT_GE(files.size(), 10u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        qotest::LogLines warnings(log_rti);
        cConfigSerializer serializer;
        EXPECT_TRUE(createFrom(file.c_str(), serializer));
        for (const std::string& line : warnings.lines)
            EXPECT_EQ(line.find("ignored"), std::string::npos) << line;
        for (int i = 0; i < serializer.m_CreatedObjects.getCount(); ++i)
            serializer.m_CreatedObjects[i].Delete();
        serializer.m_CreatedObjects.removeAll();
    }
}

// The collection without tables: the focus starts on the (empty) table grid and Right walks the
// button row from the button right of the grid: the tournaments ask to go online, Exit asks, Options
// opens, the trophies and leaderboards ask to go online, Help opens.
TEST_F(MenuFocusWalk, TheCollectionsButtonRowStepsTheFocusRight) {
    walk({"collection_screen_handler.cfg",
          "CollectionScreen",
          "collection_screen.cfg",
          GUI::Button_Right,
          {"", "box GO_ONLINE", "box AYS_EXIT", "screen OptionsScreen", "box GO_ONLINE", "box GO_ONLINE",
           "screen HelpScreen"}});
}

// The collection with one table installed: the focus starts on the table's cell, the arrows never put it
// on an empty cell (they leave the grid for the button row and come back to the table), each step
// changes the frame, and Enter on the table's cell opens its page.
TEST_F(MenuFocusWalk, WithATableInstalledOnlyItsCellTakesTheFocusAndEnterOpensItsPage) {
    installTable();
    std::unique_ptr<ShownScreen> shown =
        show("collection_screen_handler.cfg", "CollectionScreen", "collection_screen.cfg");
    ASSERT_NE(shown, nullptr);
    GUI::cGUIScreen& screen = *shown->screen;
    auto* collection = dynamic_cast<cCollectionScreen*>(shown->handler);
    ASSERT_NE(collection, nullptr);
    cTableCollectionComponent* matrix = collection->GetMatrix();
    ASSERT_NE(matrix, nullptr);
    cCollectionIconComponent* table = matrix->GetIconComponentForTable(9);
    ASSERT_NE(table, nullptr);
    ASSERT_GT(matrix->GetIconCount(), 1) << "empty cells beside the table's";
    // the one focused cell, -1 for none, -2 for more than one
    const auto focusedCell = [&] {
        int cell = -1;
        for (int i = 0; i < matrix->GetIconCount(); ++i)
            if (matrix->GetIcon(i)->IsFocused())
                cell = cell == -1 ? i : -2;
        return cell;
    };
    const int tableCell = matrix->FindComponentByCtxID(9);
    EXPECT_EQ(focusedCell(), tableCell) << "the focus starts on the table";
    Frame before = frame(screen);
    for (int arrow : {GUI::Button_Right, GUI::Button_Left, GUI::Button_Down, GUI::Button_Up, GUI::Button_Up,
                      GUI::Button_Left, GUI::Button_Right}) {
        SCOPED_TRACE(arrow);
        const int cellBefore = focusedCell();
        GUI::sButtonEventData press;
        press.button = arrow;
        press.flags = GUI::ButtonFlag_Press;
        screen.OnButtonEvent(press);
        frames(screen, 30);
        const int cell = focusedCell();
        EXPECT_TRUE(cell == -1 || cell == tableCell) << "an empty cell took the focus: " << cell;
        const Frame after = frame(screen);
        if (cell != cellBefore)
            EXPECT_FALSE(after == before) << "the step is seen";
        before = after;
    }
    // back on the table, Enter (let go) opens its page
    matrix->m_NavNode.SetFocused();
    frames(screen, 30);
    ASSERT_EQ(focusedCell(), tableCell);
    actions.clear();
    GUI::sButtonEventData enter;
    enter.button = GUI::Button_Confirm;
    enter.flags = 0;
    screen.OnButtonEvent(enter);
    frames(screen, 30);
    EXPECT_EQ(actions, std::vector<std::string>{"screen TableScreen"});
}

// The product's message box (its layer as the program's layers file makes it, its movie from the
// product's packages): the first button lit when the box is shown, Right lights the other and
// changes the frame, and Enter answers the lit one.
TEST_F(MenuFocusWalk, TheProductMessageBoxLightsItsFirstButtonAndEnterAnswersTheLitOne) {
    // the product's layer answers the boxes, not the recording one
    GUI::gGUI.RemoveGUILayer(boxes->layer);
    boxes.reset();
    boxes = std::make_unique<msgboxtest::MsgBoxRig>(false, false);
    cGUIMsgBoxLayer* layer = productMsgBoxLayer();
    ASSERT_NE(layer, nullptr);
    const auto tick = [&](int n) { boxes->Frames(*layer, n); };
    const auto drawn = [&] {
        Qo::gl->ClearColor(0.1f, 0.1f, 0.15f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        layer->RenderPass(0);
        layer->RenderPass(KELGUI::RenderFlag_AfterPostPass);
        Frame f;
        f.pixels = qotest::readBackImage().pixels;
        colours(layer->GetMovie()->m_Root, f.colours);
        return f;
    };
    const auto pad = [&](int button) {
        GUI::sButtonEventData e;
        e.button = button;
        e.flags = GUI::ButtonFlag_Press;
        return layer->OnButtonEvent(e);
    };
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
            new cGUIMsgBoxProcess(Qo::PureString("YES"), 0, 1, 0));
        box->AddFunction(Qo::PureString("YES"), 0, cGUIMsgBoxProcess::Callback());
        box->AddFunction(Qo::PureString("GUI_NO"), 1, cGUIMsgBoxProcess::Callback());
        tick(6);
        ASSERT_EQ(layer->GetState(), cGUIMsgBoxLayer::State_Shown);
        EXPECT_TRUE(layer->GetButton(0).m_Focused) << "the first button lit from the start";
        const Frame first = drawn();
        if (answer == 1) {
            EXPECT_TRUE(pad(GUI::Button_Right));
            tick(1);
            EXPECT_TRUE(layer->GetButton(1).m_Focused);
            EXPECT_FALSE(drawn() == first) << "the lit button is seen";
        }
        EXPECT_TRUE(pad(GUI::Button_Confirm));
        EXPECT_EQ(box->GetCloseEvent(), answer);
        tick(6);
        ASSERT_EQ(layer->GetState(), cGUIMsgBoxLayer::State_Idle);
    }
    layer->Destroy();
    GUI::gGUI.RemoveGUILayer(layer);
}

// The focused button shows its pressed plate from the moment Enter goes down while the pad reports
// it held, and its lit plate again from the first frame without; a touch held on it shows it too.
TEST_F(MenuFocusWalk, AButtonShowsItsPressedPlateWhileEnterOrATouchHoldsIt) {
    GUI::cGUIScreenHandler* handler = handlerFrom("settings_screen_handlers.cfg", "OptionsScreen");
    ASSERT_NE(handler, nullptr);
    GUI::cGUIScreen screen(handler, Qo::PureString("OptionsScreen"), Qo::PureString("settings_screen.cfg"),
                           nullptr);
    bringUp(screen);
    screen.Activate(0);
    frames(screen, 120);
    ASSERT_EQ(screen.GetState(), GUI::cGUIScreen::State_Active);
    auto* menu = dynamic_cast<cMenuScreen*>(handler);
    ASSERT_NE(menu, nullptr);
    auto* button = dynamic_cast<cMenuButtonComponent*>(menu->GetMenuComponents()[0]);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsFocused()) << "the first button has the focus from the start";
    ASSERT_TRUE(button->m_Pressed.IsValid());
    const auto pressed = [&] { return button->m_Pressed.m_Node->IsVisible(); };
    EXPECT_FALSE(pressed());
    const Frame lit = frame(screen);

    GUI::sButtonEventData enter;
    enter.button = GUI::Button_Confirm;
    enter.flags = GUI::ButtonFlag_Press;
    screen.OnButtonEvent(enter);
    EXPECT_TRUE(pressed());
    enter.flags = GUI::ButtonFlag_Held;
    for (int i = 0; i < 10; ++i) {
        frames(screen, 1);
        screen.OnButtonEvent(enter);
    }
    frames(screen, 1);
    EXPECT_TRUE(pressed()) << "held";
    EXPECT_FALSE(frame(screen) == lit) << "the pressed plate is drawn";
    frames(screen, 1);
    EXPECT_FALSE(pressed()) << "let go";
    EXPECT_TRUE(button->IsFocused());
    EXPECT_TRUE(frame(screen) == lit) << "the lit plate again";

    button->OnTouchEnter(1);
    frames(screen, 3);
    EXPECT_TRUE(pressed()) << "a touch on it";
    button->OnTouchLeave(1);
    EXPECT_FALSE(pressed());
    screen.Deactivate(0);
    frames(screen, 60);
    screen.Deactivated();
}

// A button of a button set (the collection's row) shows its press by its "hit" clip: Enter plays it
// as the button clicks, and the pressed plate stands in the lit plate's place until the press ends (a
// touch leaving it), when the clip runs back and the lit plate shows again.
TEST_F(MenuFocusWalk, AButtonSetButtonShowsItsPressedPlateWhenPressed) {
    std::unique_ptr<ShownScreen> shown =
        show("collection_screen_handler.cfg", "CollectionScreen", "collection_screen.cfg");
    ASSERT_NE(shown, nullptr);
    GUI::cGUIScreen& screen = *shown->screen;
    cButtonSetButton* button = buttonNamed(*shown->handler, "Options");
    ASSERT_NE(button, nullptr);
    button->m_NavNode.SetFocused();
    frames(screen, 30);
    ASSERT_TRUE(button->IsFocused());
    ASSERT_EQ(button->m_State, cButtonSetButton::State_Selected);
    auto* model = cGUIQOMovieNode::AsModelNode(button->m_NodeOwner.m_Node);
    ASSERT_NE(model, nullptr);
    const auto place = [&](const char* plane) {
        auto* space = dynamic_cast<Qo::Fp::Transformable*>(model->FindSpaceByName(Qo::PureString(plane)));
        return space ? space->currentWorldMatrix().getTranslation().y : 1000.0f;
    };
    const float face = place("SelectionPlane");
    ASSERT_LT(std::abs(face), 5.0f) << "the lit plate on the button";
    EXPECT_GT(place("PressedPlane"), face + 5.0f) << "the pressed plate away";
    const Frame lit = frame(screen);

    GUI::sButtonEventData enter;
    enter.button = GUI::Button_Confirm;
    enter.flags = 0;
    EXPECT_TRUE(screen.OnButtonEvent(enter));
    frames(screen, 12);
    EXPECT_EQ(button->m_State, cButtonSetButton::State_Pressed);
    EXPECT_FLOAT_EQ(place("PressedPlane"), face) << "the pressed plate in the lit one's place";
    EXPECT_GT(place("SelectionPlane"), face + 5.0f);
    EXPECT_FALSE(frame(screen) == lit) << "the press is seen";
    EXPECT_EQ(actions, std::vector<std::string>{"screen OptionsScreen"}) << "and the button acted";

    button->OnTouchLeave(1);
    frames(screen, 12);
    EXPECT_EQ(button->m_State, cButtonSetButton::State_Selected);
    // (the row itself may have settled a trace since the click)
    EXPECT_NEAR(place("SelectionPlane"), face, 0.05f) << "the lit plate again";
    EXPECT_GT(place("PressedPlane"), face + 5.0f);
}

// The same on the result screens' buttons, the pause screen's shortcuts (its main buttons are menu
// buttons, above), the statistics list's and the book's scroll arrows and more of the collection's row: each
// button shows the focus by its lit plate, Enter shows the pressed plate in the lit one's place (the frame
// changes) as the button acts, and the press ending (a touch leaving it) lights it again.
TEST_F(MenuFocusWalk, ButtonSetButtonsShowTheirLitAndPressedPlates) {
    const struct {
        const char* handlers;
        const char* name;
        const char* movie;
        std::vector<const char*> buttons;
    } screens[] = {
        {"result_screen_handler.cfg", "ResultScreen", "result_screen.cfg", {"Restart", "Home"}},
        {"hs_result_screen_handler.cfg", "HSResultScreen", "hs_result_screen.cfg", {"Restart", "Home"}},
        {"collection_screen_handler.cfg",
         "CollectionScreen",
         "collection_screen.cfg",
         {"Help", "ExitButton"}},
        {"pause_screen_handler.cfg", "PauseScreen", "pause_screen.cfg", {"Options", "Help"}},
        {"statistics_screen_handler.cfg",
         "StatisticsScreen",
         "statistics_screen.cfg",
         {"ArrowUp", "ArrowDown"}},
        {"book_screen_handler.cfg", "BookScreen", "book_screen.cfg", {"ArrowUp", "ArrowDown"}},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        actions.clear();
        std::unique_ptr<ShownScreen> shown = show(s.handlers, s.name, s.movie);
        ASSERT_NE(shown, nullptr);
        GUI::cGUIScreen& screen = *shown->screen;
        for (const char* name : s.buttons) {
            SCOPED_TRACE(name);
            cButtonSetButton* button = buttonNamed(*shown->handler, name);
            ASSERT_NE(button, nullptr);
            auto* model = cGUIQOMovieNode::AsModelNode(button->m_NodeOwner.m_Node);
            ASSERT_NE(model, nullptr) << "a model of its own, for its clips";
            const auto place = [&](const char* plane) {
                auto* space =
                    dynamic_cast<Qo::Fp::Transformable*>(model->FindSpaceByName(Qo::PureString(plane)));
                return space ? space->currentWorldMatrix().getTranslation().y : 1000.0f;
            };
            const auto lit = [&] {
                return button->m_Selection.IsValid() && button->m_Selection.m_Node->IsVisible();
            };
            if (button->IsFocused())
                button->OnFocusLost();
            frames(screen, 30);
            EXPECT_FALSE(lit());
            const Frame idle = frame(screen);

            button->m_NavNode.SetFocused();
            if (!button->IsFocused())
                button->OnFocused();
            frames(screen, 30);
            EXPECT_EQ(button->m_State, cButtonSetButton::State_Selected);
            EXPECT_TRUE(lit());
            const float face = place("SelectionPlane");
            ASSERT_LT(std::abs(face), 5.0f) << "the lit plate on the button";
            EXPECT_GT(place("PressedPlane"), face + 5.0f) << "the pressed plate away";
            const Frame focused = frame(screen);
            EXPECT_FALSE(focused == idle) << "the focus is seen";

            GUI::sButtonEventData enter;
            enter.button = GUI::Button_Confirm;
            enter.flags = 0;
            EXPECT_TRUE(button->OnButtonEvent(enter));
            frames(screen, 30);
            EXPECT_EQ(button->m_State, cButtonSetButton::State_Pressed);
            EXPECT_NEAR(place("PressedPlane"), face, 0.001f) << "the pressed plate in the lit one's place";
            EXPECT_GT(place("SelectionPlane"), face + 5.0f);
            EXPECT_FALSE(frame(screen) == focused) << "the press is seen";

            button->OnTouchLeave(1);
            frames(screen, 30);
            EXPECT_EQ(button->m_State, cButtonSetButton::State_Selected);
            EXPECT_NEAR(place("SelectionPlane"), face, 0.001f) << "the lit plate again";
            EXPECT_GT(place("PressedPlane"), face + 5.0f);
            EXPECT_TRUE(frame(screen) == focused);
        }
    }
}

// The statistics screen while a table runs (the demo table's bookings fill its list): it comes in with
// Switch period lit, and the arrows reach each of its elements, every step seen (the frame changes).
class StatisticsFocusWalk : public MenuFocusWalk {
protected:
    void SetUp() override {
        MenuFocusWalk::SetUp();
        globals = std::make_unique<moktest::TableFlowGlobals>();
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf(
            {"physics", "dmd_messages", "dmd_channels", "scoring", "balls", "game", "opmenu", "settings"});
        // The table's resources go to a recording context; the screen draws on the fixture's.
        Qo::GlDispatch* drawn = Qo::gl;
        table = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::Recorded);
        recorded = Qo::gl;
        moktest::TableFlowSetUp setUp;
        setUp.beforeMetaInfo = moktest::WithoutTrophies;
        moktest::InstallTableFlowSteps(*table, flow, setUp);
        ASSERT_TRUE(table->start()) << table->error();
        Qo::gl = drawn;
    }
    void TearDown() override {
        if (table)
            Qo::gl = recorded;
        table.reset();
        globals.reset();
        MenuFocusWalk::TearDown();
    }
    std::unique_ptr<moktest::TableFlowGlobals> globals;
    std::unique_ptr<qotest::DemoTableHost> table;
    GameFlowObject_Table* flow = nullptr;
    Qo::GlDispatch* recorded = nullptr;
};

TEST_F(StatisticsFocusWalk, WithATableRunningEveryElementIsReachedByTheArrowsAndEachStepIsSeen) {
    std::unique_ptr<ShownScreen> shown =
        show("statistics_screen_handler.cfg", "StatisticsScreen", "statistics_screen.cfg");
    ASSERT_NE(shown, nullptr);
    GUI::cGUIScreen& screen = *shown->screen;
    GUI::cGUIScreenHandler& handler = *shown->handler;
    auto* stats = dynamic_cast<cStatisticsScreen*>(&handler);
    ASSERT_NE(stats, nullptr);
    ASSERT_GT(stats->GetData()->GetDataSize(), 0) << "the running table's statistics are listed";
    const auto node = [&](int id) {
        GUI::cGUIComponent* c = handler.m_ComponentGroup->GetComponent(id, nullptr);
        return c != nullptr ? c->GetInterface<GUI::cGUINavigationNode>() : nullptr;
    };
    ASSERT_EQ(focused(handler), node(cStatisticsScreen::Id_FilterBtn)) << "Switch period lit from the start";
    // From each element reached, each arrow: where the focus goes, the step seen.
    std::vector<GUI::cGUINavigationNode*> reached{focused(handler)};
    for (size_t i = 0; i < reached.size(); ++i)
        for (int arrow : {GUI::Button_Up, GUI::Button_Down, GUI::Button_Left, GUI::Button_Right}) {
            SCOPED_TRACE(std::to_string(i) + " arrow " + std::to_string(arrow));
            reached[i]->SetFocused();
            frames(screen, 30);
            ASSERT_EQ(focused(handler), reached[i]);
            const Frame before = frame(screen);
            GUI::sButtonEventData press;
            press.button = arrow;
            press.flags = GUI::ButtonFlag_Press;
            screen.OnButtonEvent(press);
            frames(screen, 30);
            GUI::cGUINavigationNode* now = focused(handler);
            ASSERT_NE(now, nullptr) << "the focus stays seen";
            if (now == reached[i])
                continue;
            EXPECT_FALSE(frame(screen) == before) << "the step is seen";
            if (std::count(reached.begin(), reached.end(), now) == 0)
                reached.push_back(now);
        }
    for (int id : {cStatisticsScreen::Id_FilterBtn, cStatisticsScreen::Id_ResetBtn,
                   cStatisticsScreen::Id_FilterChooser, cStatisticsScreen::Id_ArrowUp,
                   cStatisticsScreen::Id_ArrowDown})
        EXPECT_EQ(std::count(reached.begin(), reached.end(), node(id)), 1) << "element " << id;
}

std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(v));
    return text;
}

// The audio and visual settings: the sliders and choosers take Enter without acting, Default puts the
// screen's settings back (changed first, so that the reset shows).
TEST_F(MenuFocusWalk, TheSettingsScreensStepTheFocusDownAndDefaultResets) {
    const auto volumes = [] {
        return Num(userProfile.sfxVolume()) + " " + Num(userProfile.physicalSfxVolume()) + " " +
               Num(userProfile.musicVolume());
    };
    const auto afx = [] {
        return std::to_string(userProfile.popupScore()) + " " +
               std::to_string(userProfile.majorPopupScore()) + " " +
               std::to_string(int(userProfile.ballTrailEnabled()));
    };
    const auto controls = [] {
        return Num(userProfile.control_nudgeSensitivity()) + " " +
               std::to_string(int(userProfile.control_nudge())) +
               (userProfile.useVibration() ? " vibration" : "");
    };
    // changed first, so that Default shows
    userProfile.setMusicVolume(0.25f);
    userProfile.setPopupScore(100000);
    userProfile.setBallTrailEnabled(!userProfile.ballTrailEnabled());
    userProfile.SetControl_nudgeSensitivity(0.9f);
    const Walk walks[] = {
        {"settings_screen_handlers.cfg",
         "AudioSettingsScreen",
         "settings_screen.cfg",
         GUI::Button_Down,
         {"", "", "", "setting " + Num(0.5f) + " " + Num(0.5f) + " " + Num(0.5f)},
         volumes},
        {"settings_screen_handlers.cfg",
         "VisualSettingsScreen",
         "settings_screen.cfg",
         GUI::Button_Down,
         {"", "", ""}},
        {"settings_screen_handlers.cfg",
         "AFXSettingsScreen",
         "settings_screen.cfg",
         GUI::Button_Down,
         {"", "", "", "", "setting 1 1000000 1"},
         afx},
        {"controls_screen_handler.cfg",
         "ControlsScreen",
         "controls_screen.cfg",
         GUI::Button_Down,
         // the nudge slider at the top; the nudge kind, stepped; the vibration chooser, stepped off,
         // which switches its strength slider off; the arm slider; Default (sensitivity back)
         {"", "setting " + Num(0.9f) + " 19 vibration", "setting " + Num(0.9f) + " 19", "off", "",
          "setting " + Num(0.6f) + " 19"},
         controls},
    };
    for (const Walk& w : walks)
        walk(w);
}

} // namespace focuswalk

} // namespace
