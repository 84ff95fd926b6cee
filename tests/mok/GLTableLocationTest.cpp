#include "mok/HostFixture.h"

namespace moktest {
namespace {

class LogicLocationTest : public HostTest {
protected:
    std::string Dir(const char* platform, const char* common, int n) {
        const Qo::String d = GLTable::FindGLDir(Qo::PureString(platform), Qo::PureString(common), n);
        return std::string(d.getText() ? d.getText() : "", size_t(d.getLength()));
    }
};

TEST_F(LogicLocationTest, VersionedFoldersComeFirstAndVersionZeroTriesOnlyTheUnversioned) {
    qotest::writeTreeFile(dir, "common/GL/3/skeleton_00.py", "x");
    qotest::writeTreeFile(dir, "platform/GL/skeleton_00.py", "x");
    qotest::writeTreeFile(dir, "platform/GL/0/skeleton_00.py", "x");
    EXPECT_EQ(Dir("platform", "common", 3), "common/GL/3");
    EXPECT_EQ(Dir("platform", "common", 0), "platform/GL");
    EXPECT_EQ(Dir("platform", "common", 4), "platform/GL");
    EXPECT_EQ(Dir("nowhere", "none", 3), "");
    // An empty folder does not count.
    std::filesystem::create_directories(dir.path() + "/empty/GL/2");
    EXPECT_EQ(Dir("empty", "nothing", 2), "");
}

TEST_F(LogicLocationTest, TheBinaryFileBeatsTheScript) {
    qotest::writeTreeFile(dir, "game/GL/1/skeleton_00.py", "x");
    Qo::String name = GLTable::FindGLFileName(Qo::PureString("game/GL/1"));
    EXPECT_EQ(std::string(name.getText(), size_t(name.getLength())), "game/GL/1/skeleton_00.py");
    qotest::writeTreeFile(dir, "game/GL/1/skeleton.dbgl", "x");
    name = GLTable::FindGLFileName(Qo::PureString("game/GL/1"));
    EXPECT_EQ(std::string(name.getText(), size_t(name.getLength())), "game/GL/1/skeleton.dbgl");
    qotest::writeTreeFile(dir, "game/GL/1/skeleton.bgl", "x");
    name = GLTable::FindGLFileName(Qo::PureString("game/GL/1"));
    EXPECT_EQ(std::string(name.getText(), size_t(name.getLength())), "game/GL/1/skeleton.bgl");
}

TEST_F(LogicLocationTest, TheTableReadsItsVersionedLogicAndNegativeVersionsTakeTheTableInfos) {
    WriteLogic("game/GL/3", HostSnippet("Three"));
    WriteLogic("game/GL", HostSnippet("Plain"));
    info.version = 3;
    Build(0, 20, 2, -1);
    EXPECT_EQ(table->GetGLFolderNumber(), 3);
    EXPECT_EQ(std::string(table->GetName().GetText(), size_t(table->GetName().GetLength())), "Three");
    Build(0, 20, 2, 0);
    EXPECT_EQ(std::string(table->GetName().GetText(), size_t(table->GetName().GetLength())), "Plain");
}

TEST_F(LogicLocationTest, WithoutALogicFileTheTableLogsAndRunsWithoutObjects) {
    qotest::LogLines lines(log_table);
    Build();
    EXPECT_EQ(table->GetObjectCount(), 0);
    bool logged = false;
    for (const std::string& line : lines.lines)
        logged = logged || line.find("no logic file") != std::string::npos;
    EXPECT_TRUE(logged);
    table->Initialize();
    table->PreProcess(1.0f / 60);
    table->PostProcess(1.0f / 60, true);
    EXPECT_EQ(table->GetFrameCount(), 1);
}

} // namespace
} // namespace moktest
