// The main menu's collection screen, the skin selector and the table page on the product's GUI
// packages: the handlers read from their files make every button, the matrices and the menus on
// the product's movies.

#include "GUI/GUI.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/Components/AnimatedButtonLayout.h"
#include "KEL_GUI/Components/CollectionIconComponent.h"
#include "KEL_GUI/Components/TableCollectionComponent.h"
#include "KEL_GUI/Screens/CollectionScreen.h"
#include "KEL_GUI/Screens/SkinSelectorScreen.h"
#include "KEL_GUI/Screens/TableScreen.h"
#include "Qo/Config.h"
#include "Qo/Graphics.h"
#include "Qo/Model.h"
#include "Qo/Renderable.h"
#include "kelgui/support/ProductGuiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

// Builds real menu screens from the product's GUI packages and checks what their files produce. A
// test reads a handler from its file, joins it to a screen on a named movie, runs the loading
// steps in order and then looks at the handler's matrix, buttons or menus. The drawn variant at
// the end also needs models, so it runs on a sized headless context, names the graphics package
// first and compares material priorities while an icon is selected and deselected.
class CollectionGuiData : public qotest::ProductGuiFixture {
protected:
    CollectionGuiData() = default;
    explicit CollectionGuiData(qotest::HeadlessSize size) : ProductGuiFixture(size) {}
    // Returns null unless the file created exactly one object and that object is an H, so callers
    // assert the result before using it. The screen and the serializer stay with the caller; the
    // tests declare the serializer first, so the screen is destroyed before it.
    template <class H>
    H* make(const char* handlerFile, const char* name, const char* movie,
            std::unique_ptr<GUI::cGUIScreen>& screen, cConfigSerializer& file) {
        EXPECT_TRUE(createFrom(handlerFile, file));
        if (file.m_CreatedObjects.getCount() != 1 || !file.m_CreatedObjects[0].IsInstanceOf(&H::s_ClassRTI))
            return nullptr;
        // These casts check nothing themselves; they rely on the IsInstanceOf test above.
        auto* handler =
            static_cast<H*>(static_cast<GUI::cGUIScreenHandler*>(file.m_CreatedObjects[0].object));
        screen =
            std::make_unique<GUI::cGUIScreen>(handler, Qo::PureString(name), Qo::PureString(movie), nullptr);
        // The order matters: Initialize collects what the screen needs in the repository and the
        // library, the library and the textures are then loaded and uploaded, and PostInitialize
        // comes last, when the resources are there.
        screen->Initialize(host->loadRepository, &lib(), &scene);
        lib().Initialize(false);
        Qo::bitmapRepository.loadTextures_(nullptr, false);
        lib().Upload();
        screen->PostInitialize();
        return handler;
    }
};

TEST_F(CollectionGuiData, TheCollectionScreenMakesItsMatrixAndEveryButton) {
    cConfigSerializer file;
    std::unique_ptr<GUI::cGUIScreen> screen;
    auto* collection = make<cCollectionScreen>("collection_screen_handler.cfg", "CollectionScreen",
                                               "collection_screen.cfg", screen, file);
    ASSERT_NE(collection, nullptr);
    ASSERT_NE(collection->GetMatrix(), nullptr);
    // The icons are made up front for the larger need, so their count equals the creator's maximum
    // and not the number used in one orientation.
    EXPECT_EQ(collection->GetMatrix()->GetIconCount(), collection->m_Matrix.m_Creator->GetMaxSize());
    EXPECT_GT(collection->m_Matrix.m_Creator->m_Landscape.count, 0);
    EXPECT_GT(collection->m_Matrix.m_Creator->m_Portrait.count, 0);
    EXPECT_TRUE(collection->GetMatrix()->m_IconArea.IsValid());
    for (int id : {1, 2, 3, 4, 5, 6, 7, 12, 13})
        EXPECT_NE(collection->m_ComponentGroup->GetComponent(id, nullptr), nullptr) << id;
    // no social buttons: the game has no pages on those networks
    for (int id : {int(cCollectionScreen::Id_Facebook), int(cCollectionScreen::Id_Twitter)})
        EXPECT_EQ(collection->m_ComponentGroup->GetComponent(id, nullptr), nullptr) << id;
    ASSERT_NE(collection->GetButtonLayout(), nullptr);
    // Eight entries against the nine ids found above: the layout's count is not the count of the
    // group's components.
    EXPECT_EQ(collection->GetButtonLayout()->m_Entries.count, 8);
}

TEST_F(CollectionGuiData, TheTablePageHasItsTwoMenusOnTheMenuMovie) {
    cConfigSerializer file;
    std::unique_ptr<GUI::cGUIScreen> screen;
    auto* page =
        make<cTableScreen>("table_screen_handler.cfg", "TableScreen", "menu_screen.cfg", screen, file);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->m_MenuSet, nullptr);
    EXPECT_EQ(page->m_MenuSet->m_Menus.count, 2);
    // Counts components and not menus, which is why it differs from the two above.
    EXPECT_EQ(page->GetMenuComponents().count, 3);
}

TEST_F(CollectionGuiData, TheSkinSelectorMakesItsMatrixWithoutActivatingIt) {
    cConfigSerializer file;
    std::unique_ptr<GUI::cGUIScreen> screen;
    auto* selector = make<cSkinSelectorScreen>("skin_selector_screen_handler.cfg", "SkinSelectorScreen",
                                               "skin_selector_screen.cfg", screen, file);
    ASSERT_NE(selector, nullptr);
    ASSERT_NE(selector->GetMatrix(), nullptr);
    EXPECT_TRUE(selector->GetMatrix()->m_IconArea.IsValid());
    // The matrix exists and has its icon area, but it does not start along with its group; it has
    // to be activated explicitly.
    EXPECT_FALSE(selector->GetMatrix()->IsFlagSet(GUI::ComponentFlag_AutoActivate));
    EXPECT_EQ(selector->GetMatrix()->GetIconCount(), selector->m_Matrix.m_Creator->GetMaxSize());
}

// The lowest and the highest priority of the surfaces of the models under NODE.
void surfacePriorities(cGUIQOMovieNode* node, int& lowest, int& highest) {
    // Also ends the walk for a movie without a root. The two results are just narrowed, so the
    // caller seeds them with INT_MAX and INT_MIN, and they keep those values if no surface with a
    // material is found.
    if (node == nullptr)
        return;
    if (auto* model = dynamic_cast<cGUIQOModelNode*>(node); model != nullptr && model->GetModel() != nullptr)
        for (Qo::Fp::RenderableSurface* surface : model->GetModel()->renderableSurfaces)
            if (surface != nullptr && surface->material() != nullptr) {
                lowest = std::min(lowest, int(surface->material()->priority));
                highest = std::max(highest, int(surface->material()->priority));
            }
    // Children are visited whether or not the node itself carries a model, since models may hang
    // under plain group nodes.
    for (cGUIQOMovieNode* child : node->m_Children)
        surfacePriorities(child, lowest, highest);
}

// An icon's selection raises and its deselection lowers the priorities of the icons' shared
// materials while the clip plays; after a whole round the icons still draw over the screen's panels
// (the matrix vanished when the focus went to the button row).
// The same on a headless context, where the models are instantiated and drawn.
class DrawnCollectionGuiData : public CollectionGuiData {
protected:
    DrawnCollectionGuiData() : CollectionGuiData(qotest::HeadlessSize{320, 240}) {}
    void SetUp() override {
        // The base comes first because it sets up the host whose package path is read below. Both
        // run before the test body, so the path is known when make() loads the screen.
        CollectionGuiData::SetUp();
        // models are read from the graphics package, as the GUI's start-up sets it
        Qo::Config none;
        lib().PreInit(Qo::PureString(host->gfxPath.c_str()), none);
    }
};

TEST_F(DrawnCollectionGuiData, TheCollectionsIconsStayOverTheScreenThroughASelectionAndADeselection) {
    cConfigSerializer file;
    std::unique_ptr<GUI::cGUIScreen> screen;
    auto* collection = make<cCollectionScreen>("collection_screen_handler.cfg", "CollectionScreen",
                                               "collection_screen.cfg", screen, file);
    ASSERT_NE(collection, nullptr);
    ASSERT_NE(screen->m_Movie, nullptr);
    cCollectionIconComponent* icon = collection->GetMatrix()->GetIcon(0);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->m_NodeOwner.m_Movie, nullptr);
    screen->Activate(0);
    // Three seconds in steps of 0.1 bring the screen into its shown state before its priorities
    // are read. The global frame time is set to the same step that Update receives, so both clocks
    // agree.
    for (int i = 0; i < 30; ++i) {
        GUI::gGUI.m_FrameTime = 0.1f;
        screen->Update(0.1f);
        screen->PreRender();
    }
    int screenLowest = INT_MAX, screenHighest = INT_MIN;
    surfacePriorities(screen->m_Movie->m_Root, screenLowest, screenHighest);
    // INT_MIN would mean that no surface was found, and the final comparison would then hold
    // without having compared anything.
    ASSERT_GT(screenHighest, INT_MIN);

    // Walks the icon's movie afresh at each call, because the clip changes the priorities from
    // frame to frame.
    const auto iconLowest = [&] {
        int lowest = INT_MAX, highest = INT_MIN;
        surfacePriorities(icon->m_NodeOwner.m_Movie->m_Root, lowest, highest);
        return lowest;
    };
    int lowestSeen = iconLowest();
    icon->OnSelect(0, 1);
    // The minimum is taken after each of the 60 updates, so a dip that lasts a single frame is
    // caught even if the priorities recover by the end.
    for (int i = 0; i < 60; ++i) {
        icon->Update(1.0f / 60.0f);
        lowestSeen = std::min(lowestSeen, iconLowest());
    }
    icon->OnDeselect(0, 1);
    for (int i = 0; i < 60; ++i) {
        icon->Update(1.0f / 60.0f);
        lowestSeen = std::min(lowestSeen, iconLowest());
    }
    // The deselection must have run out within its second; otherwise the lowest priorities could
    // still be to come and the minimum would say little.
    EXPECT_FALSE(icon->IsFlagSet(GUI::ComponentFlag_Deactivating)) << "the deselection has ended";
    // Lowest against highest covers every pairing: if the screen's surfaces reach 40, no icon
    // surface may have dropped to 40 or below at any sampled moment.
    EXPECT_GT(lowestSeen, screenHighest);
}

} // namespace
