// Screens with real movies: a collection initialises its screens' movies in its scene, a
// screen binds its owner to the movie's root, shows the movie when it activates and hides it
// once it has closed, while a closing screen's movie stays in the scene under the new one.

#include "GUI/GUIQOMovie.h"
#include "gui/support/MovieFixture.h"
#include "gui/support/ScreenFixtures.h"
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
