// The table page on the product's data shows the table's best three scores beside its picture:
// the profile's list once the table has been played, the defaults of the table's table.cfg
// before, and empty rows past the end of a short list.

#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/RenderableTextObject.h"
#include "PlatformLib/Process.h"
#include "Qo/Config.h"

#include "gui/support/GoldenImage.h"
#include "kelgui/support/ProductGuiFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qotest;

// Puts one installed table with two default scores into the holder and reads the score rows back
// from the text nodes of the product's own screen.
class TablePageScores : public ProductGuiFixture {
protected:
    static constexpr int kTable = 9;

    void SetUp() override {
        ProductGuiFixture::SetUp();
        preInitProduct();
        // Starts with an empty profile, so scores count only if a test adds them itself.
        userProfile.setDefaultValues();
        gTableInfoHolder.Reset();
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(kTable));
        preview.ContextID = kTable;
        // The entry keeps a bare pointer to a member of this fixture, so the holder is emptied in
        // TearDown before the member goes away.
        entry->preview = &preview;
        entry->installed = true;
        entry->type = cTableInfoBase::kInstalled;
        entry->record.contextId = kTable;
        // the table.cfg's defaults: two entries
        entry->record.highScores[0] = {Qo::String(Qo::PureString("ACE")), 2000000};
        entry->record.highScores[1] = {Qo::String(Qo::PureString("BOB")), 1000000};
        entry->record.highScoreCount = 2;
        gTableInfoHolder.entries.add(entry);
        gActiveTableID = kTable;
    }
    void TearDown() override {
        gTableInfoHolder.Reset();
        gActiveTableID = -1;
        // The save process pointer is cleared along with the process manager, so no process of
        // this test carries over into the next.
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
        userProfile.setDefaultValues();
        ProductGuiFixture::TearDown();
    }

    cTableInfoBase::Preview preview;

    // The rows "name score" the page shows once it has come in.
    std::vector<std::string> rows() {
        GUI::cGUIScreenHandler* handler = handlerFrom("table_screen_handler.cfg", "TableScreen");
        // A missing handler comes back as one readable row, so the comparison fails with a message
        // instead of a crash.
        if (handler == nullptr)
            return {"no handler"};
        GUI::cGUIScreen screen(handler, Qo::PureString("TableScreen"), Qo::PureString("table_screen.cfg"),
                               nullptr);
        bringUp(screen);
        screen.Activate(0);
        // Thirty steps of 0.1 make three seconds of page time, and the global frame time is set to
        // the same step that Update gets.
        for (int i = 0; i < 30; ++i) {
            GUI::gGUI.m_FrameTime = 0.1f;
            screen.Update(0.1f);
            screen.PreRender();
        }
        const auto text = [&](const std::string& path) {
            auto* node = dynamic_cast<cGUIQOTextNode*>(screen.m_Movie->GetNode(Qo::PureString(path.c_str())));
            // A missing node reads as "?", which keeps it apart from an empty row, whose empty
            // name and score join to a single space.
            if (node == nullptr || node->m_TextObject == nullptr)
                return std::string("?");
            return Utf8(node->m_TextObject->m_Content.GetText());
        };
        std::vector<std::string> out;
        for (int row = 1; row <= 3; ++row)
            out.push_back(text("Root.Scores.Name" + std::to_string(row)) + " " +
                          text("Root.Scores.Score" + std::to_string(row)));
        // The screen is a local object, so it is deactivated before it goes out of scope.
        screen.Deactivate(0);
        screen.Deactivated();
        return out;
    }
};

TEST_F(TablePageScores, ATableNotPlayedYetShowsItsDefaultsAndEmptyRowsPastThem) {
    EXPECT_EQ(rows(), (std::vector<std::string>{"ACE 2,000,000", "BOB 1,000,000", " "}));
}

TEST_F(TablePageScores, APlayedTableShowsTheBestThreeOfTheProfilesList) {
    sTableNodeBase* node = userProfile.tableNode(kTable);
    ASSERT_NE(node, nullptr);
    // Four scores go in unsorted: 5,000,000, 2,500,000 and 300 remain, and 90 drops off. The
    // default BOB of 1,000,000 would beat 300, so its absence shows that defaults are not mixed
    // into a played table's list.
    const char* const names[] = {"DEE", "ACE", "CAT", "BOB"};
    const long long scores[] = {300, 5000000, 2500000, 90};
    for (int i = 0; i < 4; ++i) {
        // The names are passed as 16-bit units with an explicit length of 3, so no terminator is
        // needed.
        const unsigned short units[3] = {(unsigned short)names[i][0], (unsigned short)names[i][1],
                                         (unsigned short)names[i][2]};
        node->AddLocalHighScore(Qo::PureUcs2(units, 3), scores[i]);
    }
    EXPECT_EQ(rows(), (std::vector<std::string>{"ACE 5,000,000", "CAT 2,500,000", "DEE 300"}));
}

} // namespace
