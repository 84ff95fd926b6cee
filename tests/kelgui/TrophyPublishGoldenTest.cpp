// The product's trophy and publish-score screens drawn from the GUI packages on headless Mesa at
// 320 x 240 against their goldens: the trophy row with one, two and three trophies under the table
// switch, the publish preview, and a trophy screen turned to portrait while it comes in. Every shown
// plane of the movie is drawn through the kit camera once the screen has come in.

#include "App/ShellSeams.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/Screens/PublishToFBScreen.h"
#include "KEL_GUI/Screens/TrophyScreen.h"
#include "PlatformLib/Process.h"
#include "Qo/BitmapManager.h"
#include "Qo/Config.h"
#include "Qo/GlDispatch.h"
#include "Qo/Random.h"
#include "Qo/Space.h"

#include "gui/support/GoldenImage.h"
#include "kelgui/support/KitCameraDraw.h"
#include "kelgui/support/ProductGuiFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

class TrophyPublishGolden : public ProductGuiFixture {
protected:
    TrophyPublishGolden() : ProductGuiFixture(HeadlessSize{320, 240}) {}

    std::vector<std::unique_ptr<cTableInfoBase::Preview>> previews;

    void SetUp() override {
        ProductGuiFixture::SetUp();
        Qo::Config none;
        lib().PreInit(Qo::PureString(host->gfxPath.c_str()), none);
        userProfile.setDefaultValues();
        gTableInfoHolder.Reset();
        // three tables with one, two and three trophies
        for (int id = 1; id <= 3; ++id) {
            auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(id));
            previews.push_back(std::make_unique<cTableInfoBase::Preview>());
            entry->preview = previews.back().get();
            entry->installed = true;
            entry->type = cTableInfoBase::kInstalled;
            entry->record.shortName = Qo::String(Qo::PureString("DEMO"));
            for (int i = 0; i < TableInfo::kAchievements; ++i)
                entry->record.systemAchievements[i] = i < id ? 10 * id + i : -1;
            gTableInfoHolder.entries.add(entry);
        }
    }
    void TearDown() override {
        GUI::gGUI.m_Orientation = 0;
        gTableInfoHolder.Reset();
        gActiveTableID = -1;
        PlatformLib::gProcessManager.Reset();
        userProfile.setDefaultValues();
        ProductGuiFixture::TearDown();
    }

    // The screen NAME of a handler file on a movie, come in (turned to turnTo after three frames when
    // that is not -1), drawn; prepare runs on the handler before it is activated.
    template <class Prepare>
    void drawScreen(const char* handlers, const char* name, const char* movie, int turnTo, Prepare prepare) {
        GUI::cGUIScreenHandler* handler = handlerFrom(handlers, name);
        ASSERT_NE(handler, nullptr);
        GUI::gGUI.m_Orientation = 0;
        host->orientation = 0;
        GUI::cGUIScreen screen(handler, Qo::PureString(name), Qo::PureString(movie), nullptr);
        bringUp(screen);
        prepare(handler);
        screen.Activate(0);
        for (int i = 0; i < 30; ++i) {
            if (i == 3 && turnTo >= 0) {
                GUI::gGUI.m_Orientation = turnTo;
                host->orientation = turnTo;
                static_cast<cOrientedScreenHandler*>(handler)->OnOrientationChanged(turnTo);
            }
            GUI::gGUI.m_FrameTime = 0.1f;
            screen.Update(0.1f);
            screen.PreRender();
        }
        ASSERT_EQ(screen.GetState(), GUI::cGUIScreen::State_Active) << name;
        Qo::gl->ClearColor(0.1f, 0.1f, 0.15f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawShownPlanes(screen.m_Movie->m_Root);
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
        screen.Deactivate(0);
        screen.Deactivated();
    }
    void drawShownPlanes(cGUIQOMovieNode* node) {
        drawShownPlanesThroughKitCamera(context(), graphics, node);
    }
};

TEST_F(TrophyPublishGolden, TheTrophyRowWithOneTwoAndThreeTrophies) {
    for (int table = 1; table <= 3; ++table) {
        SCOPED_TRACE("table " + std::to_string(table));
        gActiveTableID = table;
        drawScreen("trophy_screen_handler.cfg", "TrophyScreen", "trophy_screen.cfg", -1,
                   [&](GUI::cGUIScreenHandler* h) {
                       EXPECT_EQ(static_cast<cTrophyScreen*>(h)->m_TableSwitchClass.getLength() > 0, true);
                   });
        ExpectImage("trophy_screen_" + std::to_string(table));
    }
}

TEST_F(TrophyPublishGolden, ATrophyScreenTurnedWhileComingIn) {
    gActiveTableID = 3;
    drawScreen("trophy_screen_handler.cfg", "TrophyScreen", "trophy_screen.cfg", 1,
               [](GUI::cGUIScreenHandler*) {});
    ExpectImage("trophy_screen_turned");
}

TEST_F(TrophyPublishGolden, ThePublishPreview) {
    Qo::fastRandom.state = 0;
    drawScreen("publish_screen_handler.cfg", "PublishToFBScreen", "publish_screen.cfg", -1,
               [](GUI::cGUIScreenHandler* h) {
                   auto* publish = static_cast<cPublishToFBScreen*>(h);
                   publish->m_Story.kind = cPublishToFBScreen::Story_Best;
                   publish->m_Story.contextId = 2;
                   publish->m_Story.value = 1234567;
               });
    ExpectImage("publish_preview");
}

} // namespace
