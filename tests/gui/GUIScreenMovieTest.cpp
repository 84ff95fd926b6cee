// Screens with real movies: a collection initialises its screens' movies in its scene, a
// screen binds its owner to the movie's root, shows the movie when it activates and hides it
// once it has closed, while a closing screen's movie stays in the scene under the new one;
// and a drawn frame of that moment against its golden.

#include "GUI/GUIQOMovie.h"
#include "Qo/GlDispatch.h"
#include "gui/support/GoldenImage.h"
#include "gui/support/MovieFixture.h"
#include "gui/support/ScreenFixtures.h"
#include "support/gl/HeadlessGl.h"
#include "writers/GuiModelBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qotest;

int countShown(const Qo::Fp::Scene& scene) {
    int n = 0;
    for (const Qo::Fp::Space* s : scene.renderables)
        n += s != nullptr ? 1 : 0;
    return n;
}

class GUIScreenMovie : public MovieFixture {
protected:
    void SetUp() override {
        MovieFixture::SetUp();
        GuiModelDescription panel;
        panel.root.children = {guiPlane("Icon", 1, 1, 0)};
        panel.materials = {movieMaterial("IconMat", 1)};
        write("panel.qom", buildGuiModel(panel));
        write("a.cfg", "Root = { Class = cGUIQOModelNode\n File = panel.qom\n"
                       "  Icon = { Class = cGUIQOPlaneNode\n Plane = Icon } }\n");
        write("b.cfg", "Root = { Class = cGUIQOModelNode\n File = panel.qom }\n");
    }
};

TEST_F(GUIScreenMovie, ClosingMovieStaysShownUnderTheNewOneUntilItsScreenHasClosed) {
    std::vector<std::string> log;
    TestScreenCollection collection(&log);
    ScriptedScreenHandler* a = collection.Add("A", true, true, "a.cfg");
    collection.Add("B", true, true, "b.cfg");
    collection.SetScene(&scene);
    collection.Initialize(host->loadRepository, &lib());
    lib().Initialize(false);
    lib().Upload();
    collection.PostInitialize();

    GUI::cGUIScreen* screenA = collection.Screen("A");
    ASSERT_TRUE(screenA->IsValid());
    EXPECT_EQ(screenA->m_Node, screenA->m_Movie->m_Root);
    EXPECT_NE(screenA->FindNodeByName("Icon"), nullptr);
    EXPECT_EQ(countShown(scene), 0);

    collection.Activate("A", 0);
    ASSERT_TRUE(screenA->m_Movie->m_Shown);
    const int one = countShown(scene);
    EXPECT_GT(one, 0);

    a->deactivateRefusals = 2;
    collection.NavForward("B", 0, 0);
    EXPECT_TRUE(screenA->m_Movie->m_Shown);
    EXPECT_TRUE(collection.Screen("B")->m_Movie->m_Shown);
    EXPECT_EQ(countShown(scene), 2 * one);
    log.clear();
    collection.PreRender();
    collection.Render();
    EXPECT_EQ(log, (std::vector<std::string>{"A render", "B render"}));

    collection.Process(0.1f);
    collection.Process(0.1f);
    EXPECT_FALSE(screenA->m_Movie->m_Shown);
    EXPECT_EQ(countShown(scene), one);
    EXPECT_EQ(collection.GetActiveScreenNum(), 1);

    collection.Destroy(); // hides B's movie before the scene goes
    EXPECT_EQ(countShown(scene), 0);
}

} // namespace

namespace {

// Fills a pixel rectangle with one colour.
void fillRect(int x, int y, int w, int h, float r, float g, float b) {
    Qo::gl->Enable(GL_SCISSOR_TEST);
    Qo::gl->Scissor(x, y, w, h);
    Qo::gl->ClearColor(r, g, b, 1);
    Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
    Qo::gl->Disable(GL_SCISSOR_TEST);
}

} // namespace

// One frame of a forward from A to B while A animates out: A's screen draws a red square, B's an
// overlapping blue one; B's is on top because the closing screen is drawn first.
TEST(GUIScreenCollectionFrame, TheClosingScreenIsDrawnUnderTheNewCurrentOne) {
    HeadlessGl headless(32, 32);
    ASSERT_NE(headless.context, nullptr);
    TestScreenCollection collection;
    ScriptedScreenHandler* a = collection.Add("A");
    ScriptedScreenHandler* b = collection.Add("B");
    a->onRender = [](ScriptedScreenHandler&) { fillRect(4, 4, 16, 16, 1, 0, 0); };
    b->onRender = [](ScriptedScreenHandler&) { fillRect(12, 12, 16, 16, 0, 0, 1); };
    a->deactivateRefusals = 5;
    collection.Activate("A", 0);
    collection.NavForward("B", 0, 0);
    collection.Process(0.1f);
    ASSERT_EQ(collection.ClosingNames(), (std::vector<std::string>{"A"}));

    fillRect(0, 0, 32, 32, 0.2f, 0.3f, 0.4f);
    collection.PreRender();
    collection.Render();
    EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    ExpectImage("gui_collection_closing", 32, 32);
}
