// The start-up process on the screen-layer rig: one navigation of "Screens" to its entry
// screen with the flags 128, none after a cancel or without the layer, one process at a time.

#include "Catalogue/CatalogueSeam.h"
#include "Catalogue/ImportableTables.h"
#include "Catalogue/StartupPaidAppProcess.h"
#include "PlatformLib/Process.h"

#include "kelgui/support/ScreenLayerRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace onlinetest {
namespace {

// Only entry-point navigations are recorded, as "name flags param" text. The other overrides are
// empty, so a stray forward or back move leaves nothing in the entries.
class RecordingNavigator : public GUI::cGUIScreenCollectionNavigationInterface {
public:
    void NavForward(const Qo::PureString&, unsigned int, unsigned int) override {}
    void NavBack(unsigned int, unsigned int, unsigned int) override {}
    void NavBackPrevious(unsigned int, unsigned int) override {}
    void NavBackToScreenInStack(const Qo::PureString&, unsigned int) override {}
    void NavToEntryPoint(const Qo::PureString& name, unsigned int flags, unsigned int param) override {
        entries.push_back(std::string(name.getText(), size_t(name.getLength())) + " " +
                          std::to_string(flags) + " " + std::to_string(param));
    }
    std::vector<std::string> entries;
};

class StartupProcessTest : public qotest::ScreenLayerRig {
protected:
    // The progress flag is static, so a process left behind by a test that stopped early would
    // still count as running in the next one. Up to eight updates let it end while the layer is
    // still there.
    void TearDown() override {
        for (int i = 0; i < 8 && cStartupPaidAppProcess::ONPROGRESS; ++i)
            PlatformLib::gProcessManager.Update();
        qotest::ScreenLayerRig::TearDown();
    }
    // The layer with those screens, its navigation recorded.
    RecordingNavigator* withScreens(const std::vector<std::string>& names) {
        std::string groups;
        for (const std::string& name : names)
            groups += screenGroup(name);
        createPlain(groups);
        // The local shared pointer ends with this method, so the returned raw pointer relies on
        // the layer's share. The entries have to be read before dropLayer().
        Qo::SharedPointer<GUI::cGUIScreenCollectionNavigationInterface> navigator(new RecordingNavigator);
        layer->SetNavigator(navigator);
        return static_cast<RecordingNavigator*>(navigator.get());
    }
    // Waits at most eight updates for the flag to fall. A failed ASSERT leaves only this helper,
    // and the calling test goes on.
    static void runToEnd() {
        for (int i = 0; i < 8 && cStartupPaidAppProcess::ONPROGRESS; ++i)
            PlatformLib::gProcessManager.Update();
        ASSERT_FALSE(cStartupPaidAppProcess::ONPROGRESS);
    }
};

TEST_F(StartupProcessTest, NavigatesOnceToTheFirstEntryScreenTheCollectionHas) {
    // The order of the list does not matter: in the first row "CollectionScreen" stands last and
    // still wins. In the third row none of the three names is there, and "TableScreen" is asked
    // for all the same.
    const struct {
        std::vector<std::string> screens;
        const char* entry;
    } cases[] = {
        {{"TableScreen", "NQRTableCollectionScreen", "CollectionScreen"}, "CollectionScreen 128 0"},
        {{"TableScreen", "NQRTableCollectionScreen"}, "NQRTableCollectionScreen 128 0"},
        {{"Other"}, "TableScreen 128 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        RecordingNavigator* navigator = withScreens(c.screens);
        PlatformLib::ProcessManager& manager = PlatformLib::gProcessManager;
        // Running and pending processes are counted together because the new one may be in either
        // group, and compared with an earlier count because the manager is shared.
        const int before = manager.GetRunCount() + manager.GetPendingCount();
        gameCatalogueSeam().startPaidAppProcess();
        EXPECT_TRUE(cStartupPaidAppProcess::ONPROGRESS);
        gameCatalogueSeam().startPaidAppProcess();
        EXPECT_EQ(manager.GetRunCount() + manager.GetPendingCount(), before + 1)
            << "a second request makes none";
        runToEnd();
        EXPECT_EQ(navigator->entries, std::vector<std::string>{c.entry});
        dropLayer();
    }
}

TEST_F(StartupProcessTest, ACancelOrNoScreensLayerNavigatesNothingAndClearsTheFlag) {
    RecordingNavigator* navigator = withScreens({"CollectionScreen"});
    // Made directly instead of through the seam, so that the test has a reference on which to call
    // Cancel().
    PlatformLib::PPtr<cStartupPaidAppProcess> process(new cStartupPaidAppProcess());
    process->Cancel();
    runToEnd();
    EXPECT_TRUE(navigator->entries.empty());
    dropLayer();

    // With the layer gone there is no navigator to look at, so the check is the one in runToEnd():
    // the process must end and clear its flag.
    gameCatalogueSeam().startPaidAppProcess();
    runToEnd();
}

TEST(ImportableTables, StartUpEmptiesTheList) {
    // The list is global. The added name makes sure that the zero below is the work of
    // importableInit() and not just an untouched list.
    gImportableTables.Add("lost_table");
    gameCatalogueSeam().importableInit();
    EXPECT_EQ(gImportableTables.GetCount(), 0);
}

} // namespace
} // namespace onlinetest
