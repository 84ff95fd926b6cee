// Eight tables, three of them an offered pack that is selected, drawn on headless Mesa in the
// landscape layout and, after a portrait rebuild, in the portrait one, against their goldens.

#include "KEL_GUI/Components/TableCollectionComponent.h"

#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"

#include "gui/support/GoldenImage.h"
#include "kelgui/support/CollectionRig.h"

#include <gtest/gtest.h>

namespace qotest {
namespace {

// Adds to the rig a real Graphics on the 320x240 headless context, so a scene can be rendered and
// its pixels compared with a golden.
class TableCollectionGolden : public CollectionRig {
protected:
    TableCollectionGolden() : CollectionRig(HeadlessSize{320, 240}) {}

    std::unique_ptr<Qo::Graphics> graphics;

    void SetUp() override {
        CollectionRig::SetUp();
        graphics = std::make_unique<Qo::Graphics>(context());
        host->graphics = graphics.get();
    }
    void TearDown() override {
        // The rig goes first, while the Graphics still exists, because the host was handed only a
        // bare pointer to it.
        CollectionRig::TearDown();
        graphics.reset();
    }
    void draw() {
        Qo::gl->ClearColor(0.1f, 0.1f, 0.15f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.render(*graphics, Qo::RenderFlags());
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    }
};

TEST_F(TableCollectionGolden, EightTablesWithTheirPackSelectedInBothOrientations) {
    landscape({{4, 2}});
    landscape({{3, 3}}, true);
    // Tables 3, 4 and 5 are the ones not installed and share pack 7; the other five are installed
    // with 255 as their pack.
    for (int id = 1; id <= 8; ++id)
        table(id, id < 3 || id > 5, id >= 3 && id <= 5 ? 7 : 255);
    makeMatrix();
    // Plain list order would split the pack as 1 2 3 4 and 5 6 7 8, so 6 and 7 move ahead of it
    // and the pack opens the second row.
    ASSERT_EQ(cells(), "1 2 6 7|3 4 5 8|") << "the pack kept on one row";
    icon(5)->m_NavNode.SetFocused();
    frames(20);
    ASSERT_EQ(selection(), (std::vector<int>{4, 5, 6}));
    draw();
    ExpectImage("collection_pack_landscape");

    // The orientation needs to be 1 only while the trigger rebuilds the matrix; the frames after
    // it run with 0 again.
    GUI::gGUI.m_Orientation = 1;
    gTableInfoHolder.changed.Trigger();
    GUI::gGUI.m_Orientation = 0;
    frames(20);
    ASSERT_EQ(cells(), "1 2 6|3 4 5|7 8 ");
    icon(4)->m_NavNode.SetFocused();
    frames(20);
    ASSERT_EQ(selection(), (std::vector<int>{3, 4, 5}));
    draw();
    ExpectImage("collection_pack_portrait");
}

} // namespace
} // namespace qotest
