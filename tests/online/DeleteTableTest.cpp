// Removing a downloaded table: the confirmation box and its answers, the wait box, the package
// removed from the Library folder and the rescan, free and missing tables, a base table's
// active skin, and packages that must not be touched.

#include "Catalogue/DeleteTableProcess.h"

#include "app/TablesFixture.h"
#include "kelgui/MsgBoxFixture.h"

#include "Qo/Texture.h"

#include <filesystem>
#include <fstream>

namespace deletetabletest {
namespace {

using namespace tablestest;
using Preview = CatalogueSeams::PreviewTableRecord;

class DeleteTableTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        rig.addTexts({"AYS_DELETE_TABLE", "DELETE_TABLE", "PLEASEWAIT", "MBCANCEL"});
    }
    Preview* preview(int contextId, bool free) { return addPreview(contextId, free); }
    // Call it after the packages and catalogue records are in place: the scan reads the folders
    // first, then Init builds the table list from its result.
    void start() {
        refreshFsTableInfo();
        gTableInfoHolder.Init();
    }
    Qo::SharedPointer<cTableInfoBase> entry(int id) {
        return gTableInfoHolder.FindTableInfoPtrByContextID(id);
    }
    // Ticks until the process ends (boxes answered by the caller on the way).
    void finish(cDeleteTableProcess& process) {
        // Forty ticks are the limit, so a process that waits for an unanswered box fails the check
        // below and does not hang the test.
        for (int i = 0; i < 40 && process.GetState() != PlatformLib::eProcessState::Finished; ++i)
            rig.Tick();
        ASSERT_EQ(process.GetState(), PlatformLib::eProcessState::Finished);
        // Takes up the rescan, so that entry() shows the state after the removal.
        gTableInfoHolder.Update();
    }
    std::string shown() { return rig.ShownText(); }
    std::string library(const std::string& name) { return platform.library + "/" + name; }

    msgboxtest::MsgBoxRig rig;
};

TEST_F(DeleteTableTest, ConfirmedRemovesThePackageAndTheTableBecomesDownloadableAgain) {
    install("Library/Paid.qop", qotest::tableCfg(5));
    preview(5, false);
    start();
    ASSERT_EQ(entry(5)->type, cTableInfoBase::kInstalled);
    PlatformLib::RCOReference<cDeleteTableProcess> process(new cDeleteTableProcess(5));
    // The box is not there at once: the process needs a few ticks to start and to get it shown.
    rig.Ticks(3);
    EXPECT_EQ(shown(), "AYS_DELETE_TABLE");
    ASSERT_NE(process->m_ConfirmBox.Get(), nullptr);
    EXPECT_EQ(process->m_ConfirmBox->GetInstance()->m_Priority, 1);
    // Button 0 confirms and button 1 declines. Gone() then reports the box as closed, which is a
    // separate step from the answer.
    rig.layer->Answer(0);
    rig.layer->Gone();
    rig.Ticks(2);
    ASSERT_NE(process->m_WaitBox.Get(), nullptr);
    EXPECT_EQ(msgboxtest::Utf8(process->m_WaitBox->GetInstance()->m_Text), "PLEASEWAIT");
    EXPECT_EQ(process->m_WaitBox->GetInstance()->m_Priority, 10);
    EXPECT_FLOAT_EQ(process->m_WaitBox->GetRemainingTime(), 1.0f);
    // From here the layer reports closed boxes by itself, so the wait box can go while finish()
    // only ticks.
    rig.layer->autoGone = true;
    finish(*process);
    EXPECT_FALSE(std::filesystem::exists(library("Paid.qop")));
    // The entry outlives its package because the catalogue record still offers the table; only its
    // installed state is lost.
    EXPECT_FALSE(entry(5)->installed);
    EXPECT_EQ(entry(5)->type, cTableInfoBase::kObtainable) << "back to its catalogue type";
    EXPECT_EQ(process->m_ConfirmBox.Get(), nullptr);
    EXPECT_EQ(process->m_WaitBox.Get(), nullptr);
}

TEST_F(DeleteTableTest, NoFreeOrMissingTableIsAskedAboutOrRemoved) {
    install("Library/Kept.qop", qotest::tableCfg(6));
    install("Library/Free.qop", qotest::tableCfg(7));
    // This package is found by the scan and counts as installed, though it does not lie in the
    // Library folder. That makes it the case where the player agrees and the file must still stay.
    install("Outside.qop", qotest::tableCfg(8));
    preview(6, false);
    preview(7, true);
    preview(8, false);
    start();
    struct Case {
        const char* name;
        int id;
        // 0 confirms and 1 declines.
        int answer; // -1: no box expected
    } cases[] = {{"declined", 6, 1},
                 {"free", 7, -1},
                 {"unknown", 99, -1},
                 {"confirmed, but its package lies outside the Library folder", 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatformLib::RCOReference<cDeleteTableProcess> process(new cDeleteTableProcess(c.id));
        rig.Ticks(3);
        if (c.answer >= 0) {
            ASSERT_EQ(shown(), "AYS_DELETE_TABLE");
            // Only a confirmed removal goes on to a wait box, which then has to close by itself.
            rig.layer->autoGone = c.answer == 0;
            rig.layer->Answer(c.answer);
            rig.layer->Gone();
        } else
            EXPECT_EQ(process->m_ConfirmBox.Get(), nullptr);
        finish(*process);
        EXPECT_EQ(process->m_WaitBox.Get(), nullptr);
    }
    EXPECT_TRUE(std::filesystem::exists(library("Kept.qop")));
    EXPECT_TRUE(std::filesystem::exists(library("Free.qop")));
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/Outside.qop"));
    // The process ran to its end for table 8, yet the entry is still startable because the file
    // was left alone.
    EXPECT_TRUE(entry(8)->IsStartable()) << "rescanned, still installed";
}

TEST_F(DeleteTableTest, ABaseTableLosesItsActiveSkinsPackageOnly) {
    qotest::TableFiles skin;
    skin.cfg = qotest::tableCfg(9, "skin").set("skinOfTable", "5").text();
    // Skin.qop holds two tables: the skin 9 and the base table 5 it belongs to. Removing it would
    // take the base table along.
    skin.baseCfg = qotest::tableCfg(5, "base").set("baseTable", "1").text();
    install("Library/Skin.qop", skin);
    install("Library/Other.qop", qotest::tableCfg(11).set("skinOfTable", "5"));
    start();
    ASSERT_TRUE(entry(5)->IsBaseTable());
    // Two skins belong to table 5, and the active one decides which package goes: 11, from
    // Other.qop.
    entry(5)->SetActiveSkin(11);
    // Points at the other skin on purpose. If the process went by the selected table, Skin.qop
    // would be removed.
    gActiveTableID = 9; // what the menus had selected before
    PlatformLib::RCOReference<cDeleteTableProcess> process(new cDeleteTableProcess(5));
    rig.Ticks(3);
    ASSERT_EQ(shown(), "AYS_DELETE_TABLE");
    rig.layer->autoGone = true;
    rig.layer->Answer(0);
    rig.layer->Gone();
    finish(*process);
    EXPECT_FALSE(std::filesystem::exists(library("Other.qop")));
    EXPECT_TRUE(std::filesystem::exists(library("Skin.qop")));
}

TEST_F(DeleteTableTest, OnlyACheckedRegularFileInTheLibraryIsRemoved) {
    std::filesystem::create_directories(platform.library);
    const std::string outside = dir.path() + "/outside.qop";
    std::ofstream(outside) << "x";
    // The link's name is acceptable and its target is a real file, so only a look at the file type
    // can refuse it.
    std::filesystem::create_symlink(outside, library("Link.qop"));
    std::filesystem::create_directories(library("Folder.qop"));
    // In turn: a link, a folder, a path that leaves the Library, no name, and a name with a line
    // break. Each step has to finish all the same, or a process waiting for it would never end.
    for (const char* name : {"Link.qop", "Folder.qop", "../outside.qop", "", "a\nb.qop"}) {
        SCOPED_TRACE(name);
        PlatformLib::RCOReference<PlatformLib::Process> step =
            cDeleteTableInternalProcess::Create(1, Qo::PureString(name));
        rig.Ticks(3);
        EXPECT_EQ(step->GetState(), PlatformLib::eProcessState::Finished);
    }
    // Three things must survive: the file behind the link, the link itself and the folder.
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::is_symlink(library("Link.qop")));
    EXPECT_TRUE(std::filesystem::is_directory(library("Folder.qop")));
    // Separators of both kinds, control characters and an empty name are refused, and so are two
    // dots anywhere in the name: "a..b" fails although it leads nowhere.
    const std::pair<const char*, bool> names[] = {{"Table.qop", true}, {"..", false},    {"a/b", false},
                                                  {"a\\b", false},     {"x\x01", false}, {"", false},
                                                  {"a..b", false}};
    for (const auto& n : names)
        EXPECT_EQ(IsSafePackageFileName(Qo::PureString(n.first)), n.second) << n.first;
    // Each character is fine here, so the length of 129 alone is the reason for the refusal.
    EXPECT_FALSE(IsSafePackageFileName(Qo::PureString(std::string(129, 'a').c_str())));
}

} // namespace
} // namespace deletetabletest
