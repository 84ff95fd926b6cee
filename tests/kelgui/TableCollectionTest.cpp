/*
 * Checks how a matrix of table icons is filled, laid out, focused and rebuilt, using the rig
 * instead of a whole screen. A test first registers layouts and tables, then builds the matrix,
 * and reads back the table IDs per cell, the selected cell indexes or the queued events. The table
 * list and the active table and group IDs are globals that the matrix reads when it is built or
 * activated, so they have to be set before that step. Later changes reach it through the list's
 * changed trigger, a direct CreateMatrix call or a new activation.
 */
#include "KEL_GUI/Components/TableCollectionComponent.h"

#include "App/UserProfileSection.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/GUICodes.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Model.h"
#include "Qo/Renderable.h"
#include "Qo/Texture.h"
#include "Qo/TransformableKinds.h"

#include "kelgui/support/CollectionRig.h"
#include "support/CountingNew.h"

#include <gtest/gtest.h>

namespace qotest {
namespace {

class TableCollectionTest : public CollectionRig {};

TEST_F(TableCollectionTest, ThePageTakesItsEntriesInListOrderAndEmptyCellsShowTheEmptyTexture) {
    landscape({{3, 2}});
    table(1, true);
    table(2, false, 7, 4);                           // inside pack group 4
    table(3, false, 255, -1, true)->guiCategory = 4; // the group entry of category 4
    table(4, true, 255, 4);
    table(5, false);
    makeMatrix();
    // Tables 2 and 4 belong to group 4 and stay off the top page, where entry 3 stands in for
    // them; the second row has no tables left, so its cells hold -1.
    EXPECT_EQ(cells(), "1 3 5|-1 -1 -1|");
    EXPECT_EQ(icon(3)->m_IconTexture.GetTexture(), emptyTexture.GetTexture());
    EXPECT_NE(emptyTexture.GetTexture(), nullptr);
    EXPECT_TRUE(icon(1)->IsGroupEntry());

    // The active group takes effect on activation, so the matrix is taken through both
    // deactivation steps before the ID changes. The new page then holds the group's members 2 and
    // 4, without the group entry 3 itself.
    matrix->Deactivate();
    matrix->Deactivated();
    gActiveGroupID = 4;
    matrix->Activate();
    EXPECT_EQ(cells(), "2 4 -1|-1 -1 -1|");
}

// The picture bound to a cell's icon plane, as its material draws it.
const Qo::Texture* BoundPicture(const cCollectionIconComponent& icon) {
    const cGUIQOPlaneNode* plane = dynamic_cast<const cGUIQOPlaneNode*>(icon.m_Icon.m_Node);
    if (plane == nullptr || plane->m_PlaneSpace == nullptr || plane->m_PlaneSpace->renderable == nullptr)
        return nullptr;
    auto* material =
        dynamic_cast<Qo::EffectMaterial*>(plane->m_PlaneSpace->renderable->surface(0)->material());
    // Without an effect material the index stays -1, which also keeps the next line from
    // dereferencing the null material.
    const int sampler = material ? material->findParameterIndexByName(Qo::PureString("textureSampler")) : -1;
    return sampler >= 0 ? material->parameters[sampler].texture.get() : nullptr;
}

// The cells are clones of one icon movie: each shows its own table's picture, not the last one set.
TEST_F(TableCollectionTest, EachCellShowsItsOwnTablesPicture) {
    landscape({{3, 1}});
    std::vector<Qo::SharedPointer<Qo::Texture>> pictures;
    for (int id = 1; id <= 3; ++id) {
        auto* picture = new Qo::PlaneTexture();
        picture->createPixels(1, 1, Qo::PixelFormat_RGBA8888, 1);
        // One RGBA pixel takes four bytes, filled with 60, 120 or 180. The checks compare texture
        // addresses, not these values.
        std::fill(picture->pixels, picture->pixels + 4, static_cast<unsigned char>(id * 60));
        Qo::bitmapRepository.add(*picture, true);
        pictures.emplace_back(picture);
        table(id, true)->icon = pictures.back();
    }
    makeMatrix();
    ASSERT_EQ(cells(), "1 2 3|");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(BoundPicture(*icon(i)), pictures[size_t(i)].get()) << "cell " << i;
    // a rebuild with the order turned keeps each picture in its own cell
    std::swap(gTableInfoHolder.entries[0], gTableInfoHolder.entries[2]);
    // Entries 1 and 3 have changed places, so cell 0 now shows table 3 and must be bound to the
    // picture at index 2.
    gTableInfoHolder.changed.Trigger();
    ASSERT_EQ(cells(), "3 2 1|");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(BoundPicture(*icon(i)), pictures[size_t(2 - i)].get()) << "cell " << i;
}

TEST_F(TableCollectionTest, MoreTablesThanCellsShowTheFirstInListOrder) {
    landscape({{2, 2}});
    for (int id = 1; id <= 6; ++id)
        table(id, true);
    makeMatrix();
    EXPECT_EQ(cells(), "1 2|3 4|");
    // The count covers the tables that got a cell, four of the six listed.
    EXPECT_EQ(matrix->m_ShownTables, 4);
}

// One grid with its expected geometry. The centres may cover just the leading cells, since the
// test checks as many as are listed, and the scale applies to both x and y.
struct LayoutCase {
    int tables;
    int columns, rows;
    std::vector<std::array<float, 2>> centres;
    float scale;
    std::array<float, 8> bounds; // outer TL, inner TL, inner BR, outer BR (x, y)
};

TEST_F(TableCollectionTest, CellsAreCentredScaledAndBoundedInTheArea) {
    // In the 3 by 2 case the columns are 1.033333 apart and the rows 1.05, so the fourth table
    // returns to x -1.03 at y -0.53. The inner bounds lie 0.515 beyond the outermost centres, as
    // in -1.03 - 0.515 = -1.545, and the outer ones 0.01 further out.
    const LayoutCase cases[] = {
        {5,
         3,
         2,
         {{-1.03f, 0.52f}, {0.003333f, 0.52f}, {1.036667f, 0.52f}, {-1.03f, -0.53f}},
         0.93f,
         {-1.555f, 1.045f, -1.545f, 1.035f, 1.551667f, -1.045f, 1.561667f, -1.055f}},
        {1, 1, 1, {{0, 0}}, 2.0f, {-1.06f, 1.06f, -1.05f, 1.05f, 1.05f, -1.05f, 1.06f, -1.06f}},
    };
    for (const LayoutCase& k : cases) {
        SCOPED_TRACE(k.tables);
        // Layouts and tables of the previous case are removed, so each grid is built from its own
        // data alone.
        creator.m_Landscape.removeAll();
        landscape({{k.columns, k.rows}});
        gTableInfoHolder.Reset();
        for (int id = 1; id <= k.tables; ++id)
            table(id, true);
        // The second case rebuilds the matrix made by the first, so it also shows that no scale or
        // bound of the larger grid is kept.
        if (matrix == nullptr)
            makeMatrix();
        else
            matrix->CreateMatrix();
        ASSERT_EQ(matrix->m_Columns, k.columns);
        ASSERT_EQ(matrix->m_Rows, k.rows);
        for (size_t i = 0; i < k.centres.size(); ++i) {
            const Qo::Matrix_float& m = matrix->m_CellMatrices[i];
            EXPECT_NEAR(m.getTranslation().x, k.centres[i][0], 1e-4f) << i;
            EXPECT_NEAR(m.getTranslation().y, k.centres[i][1], 1e-4f) << i;
            EXPECT_NEAR(m(0, 0), k.scale, 1e-5f);
            EXPECT_NEAR(m(1, 1), k.scale, 1e-5f);
        }
        // The bounds are stored as flat x, y pairs: point 1, the inner top left, is read from
        // elements 2 and 3.
        for (int p = 0; p < 4; ++p) {
            EXPECT_NEAR(matrix->m_Bounds[p].x, k.bounds[2 * p], 1e-4f) << p;
            EXPECT_NEAR(matrix->m_Bounds[p].y, k.bounds[2 * p + 1], 1e-4f) << p;
        }
    }
}

TEST_F(TableCollectionTest, AnInstalledTableIsSelectedAloneAndAnOfferedPackWithAllItsIcons) {
    landscape({{3, 2}});
    table(1, true, 7);
    table(2, false, 7);
    table(3, false, 255);
    table(4, false, 7);
    table(5, false, 9);
    gActiveTableID = 3;
    makeMatrix();
    // A selection lists cell indexes, not table IDs: table 3 sits in cell 2.
    EXPECT_EQ(selection(), std::vector<int>{2}) << "the active table is focused";
    // Reading the events also empties the queue, so the next check sees just what the focus change
    // adds.
    events();
    icon(0)->m_NavNode.SetFocused();
    EXPECT_EQ(selection(), std::vector<int>{0});
    EXPECT_EQ(events(), (std::vector<std::string>{"2,5", "1,5", "3,5"}));
    icon(1)->m_NavNode.SetFocused();
    // Cell 1 is table 2, which is not installed, so all of pack 7 is selected with it, including
    // the installed table 1. Focusing table 1 itself selected it alone, so the focused table's own
    // state decides.
    EXPECT_EQ(selection(), (std::vector<int>{0, 1, 3}));
    // Table 5 is not installed either, but its pack is 9.
    EXPECT_FALSE(icon(4)->IsFocused());
    EXPECT_TRUE(icon(3)->IsFocused());
    // This gives the table ID of the icon that took the focus, even though three icons are
    // selected.
    EXPECT_EQ(matrix->GetSelected(), 2);
    // As a navigation group: sideways the ends of the selection, up and down the focused icon;
    // the focused icons are left out of the candidates unless all are asked for.
    EXPECT_EQ(matrix->m_AutoNav.GetFocused({-1, 0}), &icon(0)->m_AutoNav);
    EXPECT_EQ(matrix->m_AutoNav.GetFocused({1, 0}), &icon(3)->m_AutoNav);
    EXPECT_EQ(matrix->m_AutoNav.GetFocused({0, 1}), &icon(1)->m_AutoNav);
    cKELAutoNavCandidates some, all;
    matrix->m_AutoNav.GetSubNodes(some, false);
    matrix->m_AutoNav.GetSubNodes(all, true);
    // five tables in six cells: the empty cell is never a candidate
    EXPECT_EQ(some.GetCount(), 2);
    // All five tables are candidates here; leaving out the three focused icons of pack 7 gives the
    // two counted above.
    EXPECT_EQ(all.GetCount(), 5);
    EXPECT_EQ(icon(5)->GetTableID(), -1);
    EXPECT_FALSE(icon(5)->IsNavigationActive());
    EXPECT_TRUE(icon(4)->IsNavigationActive());
    // A click on an unfocused icon focuses it; on a focused one it opens.
    events();
    // Cell 2 is not focused yet, so this click only moves the focus to table 3. The same click
    // again queues a single, different event.
    icon(2)->GenerateEvent(CollectionIconEvent_Click);
    EXPECT_EQ(matrix->GetSelected(), 3);
    EXPECT_EQ(events(), (std::vector<std::string>{"2,5", "1,5", "3,5"}));
    icon(2)->GenerateEvent(CollectionIconEvent_Click);
    EXPECT_EQ(events(), std::vector<std::string>{"1001,2"});
}

TEST_F(TableCollectionTest, ATableListChangeRebuildsReportsAndFocusesTheActiveTable) {
    landscape({{3, 2}});
    table(1, true);
    table(2, true);
    gActiveTableID = 2;
    makeMatrix();
    EXPECT_EQ(matrix->GetSelected(), 2);
    ASSERT_TRUE(matrix->IsFocused());
    table(3, true);
    // The active ID is changed before the trigger, because the rebuild focuses the table that is
    // active at that moment.
    gActiveTableID = 3;
    events();
    gTableInfoHolder.changed.Trigger();
    EXPECT_EQ(cells(), "1 2 3|-1 -1 -1|");
    EXPECT_EQ(matrix->GetSelected(), 3);
    // Only the last event is compared, so the report of the rebuild has to come after whatever
    // else the rebuild queues.
    EXPECT_EQ(events().back(), "1002,5");

    matrix->Deactivate();
    matrix->Deactivated();
    // Drops the events queued so far, so an empty queue afterwards proves that the trigger itself
    // did nothing.
    events();
    table(4, true);
    gTableInfoHolder.changed.Trigger();
    EXPECT_TRUE(events().empty()) << "an inactive matrix waits for its activation";
}

TEST_F(TableCollectionTest, APortraitRebuildUsesThePortraitLayoutsAndKeepsTheFocus) {
    landscape({{3, 2}});
    landscape({{2, 3}}, true);
    for (int id = 1; id <= 4; ++id)
        table(id, true);
    gActiveTableID = 4;
    makeMatrix();
    EXPECT_EQ(cells(), "1 2 3|4 -1 -1|");
    // The rebuild picks its layout list by the orientation, which is put back to 0 right after it.
    // Table 4 moves from the first column of the second row to the second column and keeps the
    // focus.
    GUI::gGUI.m_Orientation = 1;
    gTableInfoHolder.changed.Trigger();
    GUI::gGUI.m_Orientation = 0;
    EXPECT_EQ(cells(), "1 2|3 4|-1 -1|");
    EXPECT_EQ(matrix->GetSelected(), 4);
}

TEST_F(TableCollectionTest, APackFrameHidesOnceOneOfItsTablesIsInstalled) {
    landscape({{3, 2}});
    table(1, false, 7);
    cTableInfoBase* second = table(2, false, 7);
    table(3, true);
    makeMatrix();
    frames(1);
    ASSERT_EQ(matrix->m_PackFrames.count, 1);
    EXPECT_EQ(matrix->m_PackFrames[0]->packId, 7);
    EXPECT_EQ(matrix->m_PackFrames[0]->ids.count, 2);
    EXPECT_TRUE(shown(matrix->m_PackFrames[0]->node));
    // Its ends sit at the back of the pack's first and last icons.
    auto back = [&](int i) {
        // Looks up the anchor space inside the icon's own model, so the frame is compared with
        // world positions and not with cell centres.
        Qo::Fp::Space* space = cGUIQOMovieNode::AsModelNode(icon(i)->m_NodeOwner.m_Node)
                                   ->FindSpaceByName(Qo::PureString("dummy_icon_back"));
        return dynamic_cast<Qo::Fp::Transformable*>(space)->currentWorldMatrix().getTranslation();
    };
    auto at = [&](const cGUIQOMovieNodeOwner& part) {
        return dynamic_cast<Qo::Fp::Transformable*>(part.AsPlane()->m_PlaneSpace)
            ->currentWorldMatrix()
            .getTranslation();
    };
    EXPECT_NEAR(at(matrix->m_PackFrames[0]->left).x, back(0).x, 1e-4f);
    EXPECT_NEAR(at(matrix->m_PackFrames[0]->right).x, back(1).x, 1e-4f);
    // Guards the two checks above: they would prove little if both icons had their anchors at the
    // same x.
    EXPECT_LT(back(0).x, back(1).x);
    // The flag is changed without a list trigger, so the frame has to notice it during the
    // ordinary frame update.
    second->installed = true;
    frames(1);
    EXPECT_FALSE(shown(matrix->m_PackFrames[0]->node));
}

TEST_F(TableCollectionTest, ASkinOwnerThatIsASkinShowsItsBaseTablesSkinsWithTheActiveOneFocused) {
    landscape({{3, 2}});
    cTableInfoBase* base = table(1, true);
    base->record.baseTable = true;
    table(5, true);
    // Skin and base are linked in both directions, through baseEntry and through the skins list.
    for (int id : {2, 3}) {
        cTableInfoBase* skin = table(id, true);
        skin->baseEntry = base;
        base->skins.add(skin);
    }
    base->activeSkin = 3;
    makeMatrix();
    EXPECT_EQ(cells(), "1 5 -1|-1 -1 -1|") << "skins are not shown at the top level";
    matrix->Deactivate();
    matrix->Deactivated();
    // Table 2 is a skin, so the owner is resolved to its base, table 1. This happens while the
    // matrix is inactive, and the activation below fills the cells.
    matrix->SetSkinOwner(2);
    EXPECT_EQ(matrix->m_SkinOwner, 1);
    matrix->Activate();
    EXPECT_EQ(cells(), "2 3 -1|-1 -1 -1|");
    // The focus follows the base's activeSkin; the test sets no active table ID.
    EXPECT_EQ(matrix->GetSelected(), 3);
}

TEST_F(TableCollectionTest, TheTooltipIsEmptyWithoutASelectionAndTheSelectedTablesTextWithOne) {
    landscape({{3, 2}});
    // An empty name adds no characters, so the tooltip can be compared unit by unit with the
    // host's bare text.
    table(1, true)->record.name = Qo::Ucs2(Qo::PureUcs2());
    makeMatrix();
    icon(1)->m_NavNode.SetFocused(); // an empty cell
    EXPECT_EQ(matrix->GetTooltip().getLength(), 0);
    icon(0)->m_NavNode.SetFocused();
    // The host's text of "TOOLTIP_SELECTED_TABLE" (the missing-key text here) with the name.
    const Qo::Ucs2 expected(host->GetText(Qo::PureString("TOOLTIP_SELECTED_TABLE")));
    const Qo::PureUcs2& tip = matrix->GetTooltip();
    ASSERT_EQ(tip.getLength(), expected.getLength());
    for (int i = 0; i < tip.getLength(); ++i)
        EXPECT_EQ(tip[i], expected[i]);
}

TEST_F(TableCollectionTest, APageTakesAtMost64TablesAndLaysOutNoMoreCellsThanIcons) {
    // No fixed layout is registered here, so the matrix works out its own columns and rows from
    // the number of tables.
    creator.m_UseDynamicMatrix = true;
    for (int id = 1; id <= 70; ++id)
        table(id, true);
    makeMatrix(64);
    EXPECT_EQ(matrix->m_TableCount, 64);
    // The computed grid has more places than there are icons, so the cell count must be limited to
    // 64 separately or cells without an icon would be laid out.
    EXPECT_GT(matrix->m_Columns * matrix->m_Rows, 64);
    EXPECT_EQ(matrix->m_CellCount, 64);
    // The last icon shows table 64; tables 65 to 70 are left out.
    EXPECT_EQ(icon(63)->GetTableID(), 64);
}

TEST_F(TableCollectionTest, ARebuildAllocatesOnlyThePackFramesIdLists) {
    landscape({{4, 2}});
    table(1, false, 7);
    table(2, false, 7);
    for (int id = 3; id <= 7; ++id)
        table(id, true);
    makeMatrix();
    matrix->CreateMatrix(); // the first rebuilds load the status textures and size the lists
    // Counting starts after the warm-up, so only the next rebuild is measured.
    AllocationCounter counter;
    matrix->CreateMatrix();
    EXPECT_EQ(counter.allocations(), 0);
}

} // namespace
} // namespace qotest
