// The statistics screen on the product's GUI packages: "statistics_screen_handler.cfg" makes the screen
// with its scroll bar, and "statistics_screen.cfg" holds every node and component it binds.

#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/Screens/StatisticsScreen.h"
#include "Qo/Config.h"
#include "Qo/Graphics.h"
#include "kelgui/support/ProductGuiFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads the statistics screen from the product's own config files and checks that what the code
// looks up by name or id is there. The handler is created first, then put into a screen that loads
// the movie, and the bindings are read after the last initialising step.
class StatisticsGuiData : public qotest::ProductGuiFixture {};

TEST_F(StatisticsGuiData, TheScreenFindsEveryRowAndComponent) {
    cConfigSerializer file;
    ASSERT_TRUE(createFrom("statistics_screen_handler.cfg", file));
    ASSERT_EQ(file.m_CreatedObjects.getCount(), 1);
    ASSERT_TRUE(file.m_CreatedObjects[0].IsInstanceOf(&cStatisticsScreen::s_ClassRTI));
    // The stored pointer is untyped, so it is read as the handler base first and then cast down.
    // The type check above is what makes the second cast valid.
    auto* stats = static_cast<cStatisticsScreen*>(
        static_cast<GUI::cGUIScreenHandler*>(file.m_CreatedObjects[0].object));

    GUI::cGUIScreen screen(stats, Qo::PureString("StatisticsScreen"), Qo::PureString("statistics_screen.cfg"),
                           nullptr);
    // The order matters: the screen registers its movie with the library, textures are loaded and
    // uploaded, and PostInitialize comes last, before the bindings are checked.
    screen.Initialize(host->loadRepository, &lib(), &scene);
    lib().Initialize(false);
    Qo::bitmapRepository.loadTextures_(nullptr, false);
    lib().Upload();
    screen.PostInitialize();

    ASSERT_EQ(stats->GetData()->GetRowCount(), 6);
    for (int r = 0; r < 6; ++r) {
        const cStatisticsData::sRow& row = stats->GetData()->GetRow(r);
        EXPECT_TRUE(row.m_BackgroundOn.IsValid() && row.m_BackgroundOff.IsValid() && row.m_Name.IsValid() &&
                    row.m_Value.IsValid())
            << r;
    }
    EXPECT_TRUE(stats->GetData()->m_ClipArea.IsValid());
    ASSERT_NE(stats->GetChooser(), nullptr);
    EXPECT_EQ(stats->GetChooser()->GetOptionCount(), 2);
    // A missing component gives null, and the id is printed to show which one the config lacks.
    for (int id :
         {cStatisticsScreen::Id_ListBox, cStatisticsScreen::Id_ScrollBar, cStatisticsScreen::Id_FilterBtn,
          cStatisticsScreen::Id_ResetBtn, cStatisticsScreen::Id_FilterChooser, cStatisticsScreen::Id_ArrowUp,
          cStatisticsScreen::Id_ArrowDown})
        EXPECT_NE(stats->m_ComponentGroup->GetComponent(id, nullptr), nullptr) << id;
    // No table runs: the list is empty.
    EXPECT_EQ(stats->GetData()->GetDataSize(), 0);
}

} // namespace
