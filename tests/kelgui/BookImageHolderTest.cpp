// The book's picture holder: the out, wait, in sequence of a new picture, the same path changing
// nothing, a name with path parts or a missing picture left on the panel's default texture, and the
// deactivation that plays the window away and releases the textures.

#include "KEL_GUI/Components/BookImageHolder.h"

#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/KELGUILog.h"

#include "gui/support/TouchFixtures.h"
#include "support/LogLines.h"
#include "writers/TextureFileWriter.h"

#include <gtest/gtest.h>

namespace {

using namespace qotest;

class BookImage : public TouchRig {
protected:
    cBookImageHolder* holder = nullptr; // owned by the screen's group

    void SetUp() override {
        TouchRig::SetUp();
        write("p_01.qot", qotPlaneFile(22, 2, 2, 1, TextureBytes(16, 7)));
        GuiModelDescription model;
        model.root.children = {guiDummy("Driven"), guiPlane("Panel", 0.5f, 0.5f),
                               guiPlane("View", 0.5f, 0.5f)};
        model.materials = {movieMaterial("M")};
        write("img.qom", buildGuiModel(model));
        write("win.qoa", buildGuiAnimation({{"in", 0, 6}, {"out", 6, 12}}, 12));
        write("img.cfg", "Root = { Class = cGUIQOModelNode\n File = img.qom\n"
                         "  WindowAnim = { Class = cGUIQOAnimNode\n File = win.qoa }\n"
                         "  Window = { Class = cGUIQOGroupNode\n"
                         "    Anim = { Class = cGUIQOAnimNode\n File = win.qoa }\n"
                         "    Panel = { Class = cGUIQOPlaneNode\n Plane = Panel }\n"
                         "    ViewPanel = { Class = cGUIQOPlaneNode\n Plane = View } } }\n");
        build({{"A", "img.cfg"}});
        holder = new cBookImageHolder(&screen("A")->m_ComponentGroup, screen("A")->m_Movie,
                                      Qo::PureString("Root"), 4);
        holder->PostInitialize();
        holder->Activate();
    }
    cGUIQOPlaneNode* panel() { return holder->m_Panel.AsPlane(); }
    // Frames until the holder is idle; the count or -1.
    int settle() {
        for (int i = 1; i <= 60; ++i) {
            frames(1);
            holder->Update(runner->dt);
            if (holder->m_State == cBookImageHolder::State_Idle)
                return i;
        }
        return -1;
    }
};

TEST_F(BookImage, ANewPictureHidesTheOldOneLoadsAndShows) {
    EXPECT_EQ(holder->m_State, cBookImageHolder::State_Showing);
    EXPECT_FALSE(holder->m_ViewPanel.m_Node->IsVisible());
    ASSERT_GT(settle(), 0);
    holder->ChangeTexture(Qo::PureString(""), Qo::PureString("p_01.qot"));
    EXPECT_EQ(holder->m_State, cBookImageHolder::State_Hiding);
    ASSERT_GT(settle(), 0);
    ASSERT_NE(holder->m_Shown.GetTexture(), nullptr);
    EXPECT_EQ(panel()->m_CustomTexture, &holder->m_Shown);
    holder->ChangeTexture(Qo::PureString(""), Qo::PureString("p_01.qot"));
    EXPECT_EQ(holder->m_State, cBookImageHolder::State_Idle) << "the same path changes nothing";

    holder->Deactivate();
    EXPECT_TRUE(holder->IsFlagSet(GUI::ComponentFlag_Deactivating));
    EXPECT_EQ(holder->m_WindowAnim.AsAnim()->m_Clip, 1);
    holder->Deactivated();
    EXPECT_FALSE(holder->IsFlagSet(GUI::ComponentFlag_Deactivating));
    EXPECT_EQ(holder->m_Shown.GetTexture(), nullptr);
    EXPECT_EQ(holder->m_Path.getLength(), 0);
    EXPECT_NE(panel()->m_CustomTexture, &holder->m_Shown);
}

TEST_F(BookImage, ANameWithPathPartsIsNotLoaded) {
    LogLines lines(log_kelgui);
    for (const char* name : {"../p_01.qot", "a/p_01.qot", "gui.qop|p_01.qot"}) {
        holder->ChangeTexture(Qo::PureString(""), Qo::PureString(name));
        ASSERT_GT(settle(), 0) << name;
        EXPECT_EQ(holder->m_Shown.GetTexture(), nullptr) << name;
        EXPECT_EQ(holder->m_Loading.GetTexture(), nullptr) << name;
        EXPECT_NE(panel()->m_CustomTexture, &holder->m_Shown) << "the default texture stays";
    }
    EXPECT_EQ(lines.lines.size(), 3u);
    // A picture that is not there: the window comes back with the default texture.
    holder->ChangeTexture(Qo::PureString(""), Qo::PureString("missing.qot"));
    ASSERT_GT(settle(), 0);
    EXPECT_EQ(holder->m_Shown.GetTexture(), nullptr);
}

} // namespace
