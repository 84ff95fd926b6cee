// A list box drawn on headless Mesa at 320 x 240 against its goldens: at rest with the cursor on
// the first row, with the cursor on the second row, and half a row scrolled. Each row is its
// bar with the swatch of the item it shows (item modulo 4); empty rows are not drawn; the
// cursor plane lies under the focused row.

#include "GUI/Components/GUIListBox.h"
#include "GUI/GUIQOMovieNodes.h"

#include "Qo/EffectMaterial.h"
#include "Qo/GlDispatch.h"
#include "Qo/Renderable.h"
#include "Qo/Space.h"

#include "gui/support/GoldenImage.h"
#include "gui/support/HeadlessGuiFixture.h"
#include "gui/support/ListBoxFixtures.h"

#include <gtest/gtest.h>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace list_box_golden_test {

namespace {

using namespace qotest;

constexpr int width = 320, height = 240;
constexpr float pitch = 0.25f;

class ListBoxGolden : public HeadlessGuiFixture {
protected:
    ListBoxGolden() : HeadlessGuiFixture(width, height, 160) {}

    // The plane of the node at the translation.
    void drawPlane(cGUIQOMovieNode* node, float x, float y) {
        auto* plane = dynamic_cast<cGUIQOPlaneNode*>(node);
        ASSERT_NE(plane, nullptr);
        auto* m = dynamic_cast<Qo::EffectMaterial*>(plane->GetMaterial(0));
        ASSERT_NE(m, nullptr);
        Qo::Matrix_float world = plane->m_PlaneSpace->currentWorldMatrix();
        world.m[12] = x;
        world.m[13] = y;
        drawRenderable(*plane->m_PlaneSpace->renderable->surface(0), *m, world);
    }

    // The rows where the strip stands: a real movie's row-scroll animation moves them up by the
    // selector's fraction of a row, which is added here.
    void frame(const cGUIListBox& list, const ProbeRowsSource& rows, const char* golden) {
        Qo::gl->ClearColor(0.2f, 0.3f, 0.4f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
        const float lift = list.m_Selector.m_AnimPosition * pitch;
        for (const cProbeRow* row : rows.rows) {
            if (row->m_Index < 0 || row->m_Index >= rows.count)
                continue;
            auto* plane = static_cast<cGUIQOPlaneNode*>(row->m_Node.m_Node);
            const Qo::Point3_float at = plane->m_PlaneSpace->currentWorldMatrix().getTranslation();
            const float y = at.y + lift;
            if (row->m_Focused)
                drawPlane(movie->GetNode(Qo::PureString("Root.List.Cursor")), at.x, y);
            drawPlane(row->m_Node.m_Node, at.x, y);
            const std::string swatch = "Root.List.Swatch" + std::to_string(row->m_Index % 4);
            drawPlane(movie->GetNode(Qo::PureString(swatch.c_str())), at.x, y);
        }
        ExpectImage(golden, width, height);
    }
};

TEST_F(ListBoxGolden, AtRestWithTheCursorOnTheSecondRowAndHalfARowOn) {
    writeListMovie([this](const std::string& name, const Bytes& bytes) { write(name, bytes); }, "list",
                   {5, pitch, 1.2f});
    loadMovie("list.cfg");
    validateRoot();

    GUI::cGUIComponentGroup group;
    Qo::SharedPointer<ProbeRowsSource> data(new ProbeRowsSource(10));
    cGUIListBox::sDescriptor desc;
    desc.m_CursorOnlyWhenFocused = false;
    auto* list = new cGUIListBox(&group, desc, Qo::SharedPointer<cGUIListBox::cHandlerInterface>(data.get()),
                                 movie, Qo::PureString("Root.List"), 1);
    list->Initialize();
    list->PostInitialize();
    list->Activate();
    ASSERT_EQ(data->bound(), 5);
    lib().Upload();

    frame(*list, *data, "list_rest");
    list->MoveSelection(1);
    frame(*list, *data, "list_cursor_second");
    // A glide released half a row on rests there.
    list->m_Selector.m_Mode = cAbstractSelector::Mode_Animating;
    list->m_Selector.m_Selector.SetSelection(1.5f, 0.0f);
    list->Update(1.0f / 60.0f);
    ASSERT_NEAR(list->m_Selector.m_AnimPosition, 0.5f, 1e-5f);
    frame(*list, *data, "list_anim_half");
}

} // namespace

} // namespace list_box_golden_test
