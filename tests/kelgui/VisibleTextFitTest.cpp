// Every text of the product's menu screens fits its box, at the display sizes of the table below, in
// landscape and in portrait: no word broken inside, no line beyond the box's edges. The text is laid
// out with the product's font, at the font scale of the game's host for that display and with the
// vertex-to-pixel scale its menu camera (3.2 x 2.4 units, set up as the screen layer does) gives.

#include "App/StringTable.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "GUI/GUI.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIEvents.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/KELMenuObject.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/BookScreen.h"
#include "KEL_GUI/Screens/HSResultScreen.h"
#include "KEL_GUI/VAVOZIParamHolder.h"
#include "PlatformLib/Process.h"
#include "Qo/Camera.h"
#include "Qo/Config.h"
#include "Qo/FileSystem.h"
#include "Qo/Random.h"

#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/ProductGuiFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qotest;

namespace captionfit {

struct Display {
    int width, height, orientation;
};

std::string Utf8(const Qo::PureUcs2& text) {
    std::string out;
    for (int i = 0; i < text.getLength(); ++i) {
        const unsigned c = text.getUnits()[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Pixels per GUI unit of the menu camera on that display, as the game's host works it out.
float VertexToPixel(const Display& d) {
    Qo::Fp::OrthoCamera menuCamera;
    menuCamera.orthoFrustum.set(-1.6f, 1.6f, -1.2f, 1.2f, 1.0f, 10.0f);
    cKELRenderCamera camera;
    camera.Setup(&menuCamera, false, d.orientation, d.width, d.height);
    return float(d.height) / (camera.m_Ortho.orthoFrustum.top - camera.m_Ortho.orthoFrustum.bottom);
}

// the small displays are where the 12 pixels a text shrinks to at the least fill a row
const Display kDisplays[] = {{320, 240, 0},   {240, 320, 1},  {1024, 768, 0},
                             {1920, 1080, 0}, {768, 1024, 1}, {1080, 1920, 1}};

class CaptionFit : public ProductGuiFixture {
protected:
    void SetUp() override {
        ProductGuiFixture::SetUp();
        // the choosers read their option texts from the game's table
        ASSERT_TRUE(useProductTexts());
        preInitProduct();
        ASSERT_GT(lib().m_FontStorage.GetCount(), 0);
        userProfile.setDefaultValues();
    }
    void TearDown() override {
        GUI::gGUI.m_Orientation = 0;
        host->orientation = 0;
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
        userProfile.setDefaultValues();
        ProductGuiFixture::TearDown();
    }

    // The display, its orientation, font scale and pixels per menu unit as the game's host has them.
    void useDisplay(const Display& d) {
        host->width = d.width;
        host->height = d.height;
        host->orientation = d.orientation;
        GUI::gGUI.m_Orientation = d.orientation;
        host->fontScale = cVAVOZIParamHolder::FontScaleFor(d.width, d.height, 1.0f, 1.0f);
        host->vertexToPixelScale = VertexToPixel(d);
    }

    // The texts of the screen NAME, come in on that display, that do not fit their boxes.
    std::vector<std::string> misfits(const char* handlers, const char* name, const char* movie,
                                     const Display& d,
                                     const std::function<void(GUI::cGUIScreenHandler&)>& prepare) {
        std::vector<std::string> out;
        useDisplay(d);
        GUI::cGUIScreenHandler* handler = handlerFrom(handlers, name);
        if (handler == nullptr)
            return {"no handler"};
        GUI::cGUIScreen screen(handler, Qo::PureString(name), Qo::PureString(movie), nullptr);
        bringUp(screen);
        if (prepare)
            prepare(*handler);
        const auto tick = [&screen](int n, float dt) {
            for (int i = 0; i < n; ++i) {
                GUI::gGUI.m_FrameTime = dt;
                screen.Update(dt);
                screen.PreRender();
            }
        };
        screen.Activate(0);
        tick(30, 0.1f);
        if (screen.m_Movie)
            collect(screen.m_Movie->m_Root, "", out);
        // a book lays out only the pages in view: turn to each of the others by its arrow and measure
        // it too
        if (auto* book = dynamic_cast<cBookScreen*>(handler); book != nullptr && screen.m_Movie)
            for (int page = 1; page < book->GetBookPageCount(); ++page) {
                book->OnArrow(6);       // the next-page arrow
                tick(60, 1.0f / 60.0f); // at a display's rate: longer steps throw the dial past the page
                if (book->GetActiveBookPage() != page)
                    out.push_back("the arrow did not turn to page " + std::to_string(page + 1) + " at " +
                                  std::to_string(book->GetActiveBookPage()));
                std::vector<std::string> onPage;
                collect(screen.m_Movie->m_Root, "", onPage);
                for (const std::string& misfit : onPage)
                    out.push_back("page " + std::to_string(page + 1) + ": " + misfit);
            }
        screen.Deactivate(0);
        screen.Deactivated();
        return out;
    }

    static void collect(cGUIQOMovieNode* node, const std::string& path, std::vector<std::string>& out) {
        if (node == nullptr)
            return;
        const std::string here = path + (path.empty() ? "" : ".") +
                                 std::string(node->m_Name.getText(), size_t(node->m_Name.getLength()));
        if (auto* text = dynamic_cast<cGUIQOTextNode*>(node)) {
            const cRenderableTextObject* object = text->m_TextObject;
            if (object != nullptr && object->m_HasText && object->m_TextInfo.m_LineCount > 0) {
                const auto& info = object->m_TextInfo;
                const bool fits = !info.m_ForcedBreak && info.m_Left > -0.01f && info.m_Top > -0.01f &&
                                  info.m_Left + info.m_Width - 0.01f < object->m_BoxWidth &&
                                  info.m_Top + info.m_Height - 0.01f < object->m_BoxHeight;
                if (!fits)
                    out.push_back(here + " \"" + Utf8(object->m_Content.GetText()) + "\" " +
                                  std::to_string(info.m_Width) + "x" + std::to_string(info.m_Height) +
                                  " at " + std::to_string(info.m_Left) + "," + std::to_string(info.m_Top) +
                                  " in " + std::to_string(object->m_BoxWidth) + "x" +
                                  std::to_string(object->m_BoxHeight) +
                                  (info.m_ForcedBreak ? ", a word broken" : ""));
            }
        }
        for (cGUIQOMovieNode* child : node->m_Children)
            collect(child, here, out);
    }
};

struct Screen {
    const char* handlers;
    const char* name;
    const char* movie;
    std::function<void(GUI::cGUIScreenHandler&)> prepare;
};

TEST_F(CaptionFit, EveryMenuTextFitsItsBoxAtEveryDisplaySizeInBothOrientations) {
    const Screen screens[] = {
        {"collection_screen_handler.cfg", "CollectionScreen", "collection_screen.cfg", {}},
        {"table_screen_handler.cfg", "TableScreen", "table_screen.cfg", {}},
        // the loading tips come in a random order: the same one each time
        {"loading_screen_handler.cfg", "LoadingScreen", "loading_screen.cfg",
         [](GUI::cGUIScreenHandler&) { Qo::fastRandom.state = 1; }},
        {"pause_screen_handler.cfg", "PauseScreen", "pause_screen.cfg", {}},
        {"menu_screen_handlers.cfg", "HelpScreen", "menu_screen.cfg", {}},
        {"menu_screen_handlers.cfg", "LegalResourcesScreen", "menu_screen.cfg", {}},
        {"settings_screen_handlers.cfg", "OptionsScreen", "settings_screen.cfg", {}},
        {"settings_screen_handlers.cfg", "AudioSettingsScreen", "settings_screen.cfg", {}},
        {"settings_screen_handlers.cfg", "VisualSettingsScreen", "settings_screen.cfg", {}},
        {"settings_screen_handlers.cfg", "AFXSettingsScreen", "settings_screen.cfg", {}},
        {"controls_screen_handler.cfg", "ControlsScreen", "controls_screen.cfg", {}},
        {"book_screen_handler.cfg", "BookScreen", "book_screen.cfg",
         [this](GUI::cGUIScreenHandler& handler) {
             static_cast<cBookScreen&>(handler).SetInfo(Qo::PureString(), Qo::PureString("HTP_GENERAL"),
                                                        &host->texts, Qo::PureString("HOWTOPLAY"), 2, 2);
         }},
        // the pause menu's rule sheet: the shipped table's pages in the guide's own movie
        {"table_guide_handler.cfg", "TableGuide", "table_guide.cfg",
         [this](GUI::cGUIScreenHandler& handler) {
             static_cast<cBookScreen&>(handler).SetInfo(Qo::PureString(), Qo::PureString("HTP_GULLWICK"),
                                                        &host->texts, Qo::PureString("RULESHEET"), 2, 2);
         }},
        {"statistics_screen_handler.cfg", "StatisticsScreen", "statistics_screen.cfg", {}},
        {"result_screen_handler.cfg", "ResultScreen", "result_screen.cfg", {}},
        {"hs_result_screen_handler.cfg", "HSResultScreen", "hs_result_screen.cfg",
         [](GUI::cGUIScreenHandler& handler) {
             auto& hs = static_cast<cHSResultScreen&>(handler);
             hs.ClearPlayers();
             for (int i = 0; i < 4; ++i)
                 hs.AddPlayer(4 - i, 1000000LL * (i + 1));
         }},
    };
    for (const Screen& s : screens)
        for (const Display& d : kDisplays) {
            SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(d.width) + "x" +
                         std::to_string(d.height));
            EXPECT_EQ(misfits(s.handlers, s.name, s.movie, d, s.prepare), std::vector<std::string>{});
        }
}

// The product's message box on each display: the offline notice the menus show with its one answer
// and the question of leaving the table with two; its text and its captions fit their boxes.
TEST_F(CaptionFit, TheMessageBoxTextsFitAtEveryDisplaySizeInBothOrientations) {
    msgboxtest::MsgBoxRig boxes(false, false);
    StringTable::sInstance = &host->texts; // the game's texts, not the rig's
    cGUIMsgBoxLayer* layer = productMsgBoxLayer();
    ASSERT_NE(layer, nullptr);
    const auto tick = [&](int n) { boxes.Frames(*layer, n); };
    const std::vector<std::vector<const char*>> texts = {{"ACHIEVEMENT_NOT_ACCESSIBLE_GAMECENTER", "GUI_OK"},
                                                         {"REALLYWANTEXITTOMAINMENU", "YES", "GUI_NO"}};
    for (const Display& d : kDisplays)
        for (const auto& box : texts) {
            SCOPED_TRACE(std::string(box[0]) + " at " + std::to_string(d.width) + "x" +
                         std::to_string(d.height));
            useDisplay(d);
            PlatformLib::RCOReference<cGUIMsgBoxProcess> process(
                new cGUIMsgBoxProcess(Qo::PureString(box[0]), 0, 1, 0));
            for (size_t i = 1; i < box.size(); ++i)
                process->AddFunction(Qo::PureString(box[i]), int(i - 1), cGUIMsgBoxProcess::Callback());
            tick(10);
            ASSERT_EQ(layer->GetState(), cGUIMsgBoxLayer::State_Shown);
            // the box laid its text out (else nothing is measured)
            cGUIQOMovieNodeOwner msg;
            msg.Set(layer->GetMovie(), Qo::PureString("Root.Window.Msg"));
            ASSERT_NE(msg.AsText(), nullptr);
            const cRenderableTextObject* laidOut = static_cast<cGUIQOTextNode*>(msg.m_Node)->m_TextObject;
            ASSERT_TRUE(laidOut != nullptr && laidOut->m_HasText && laidOut->m_TextInfo.m_LineCount > 0);
            std::vector<std::string> out;
            collect(layer->GetMovie()->m_Root, "", out);
            EXPECT_EQ(out, std::vector<std::string>{});
            GUI::sButtonEventData confirm;
            confirm.button = GUI::Button_Confirm;
            confirm.flags = GUI::ButtonFlag_Press;
            layer->OnButtonEvent(confirm);
            tick(10);
            ASSERT_EQ(layer->GetState(), cGUIMsgBoxLayer::State_Idle);
        }
    layer->Destroy();
    GUI::gGUI.RemoveGUILayer(layer);
}

} // namespace captionfit

} // namespace
