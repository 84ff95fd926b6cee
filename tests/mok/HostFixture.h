#pragma once

// A table for the logic host: a table info rooted in a temporary folder (the file system's
// root), its logic written as text into a chosen folder, recording service doubles, and the
// host's log opened.

#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "PlatformLib/Process.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/MOK/GLTable.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "mok/HostDoubles.h"
#include "support/FileSystemSupport.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace moktest {

constexpr int contextId = 5;

class LogLevelScope {
public:
    LogLevelScope() : m_root(Qo::log.level), m_table(log_table.level) {
        Qo::log.setLevel(Qo::LogLevel_NOTICE);
        log_table.setLevel(Qo::LogLevel_NOTICE);
    }
    ~LogLevelScope() {
        log_table.setLevel(m_table);
        Qo::log.setLevel(m_root);
    }

private:
    Qo::LogLevel m_root, m_table;
};

// Nine tickers (t0 to t8, each on its queue) and one phase recorder.
inline gltest::Snippet HostSnippet(const std::string& name = "T1") {
    gltest::Snippet s({"HarnessTicker", "HarnessPhases"}, name);
    for (int q = 0; q < 9; ++q) {
        const std::string key = "t" + std::to_string(q);
        s.Object(key, "HarnessTicker");
    }
    s.Object("phases", "HarnessPhases");
    return s;
}

class HostTest : public ::testing::Test {
protected:
    qotest::TempDir dir;
    Qo::FileSystem_General fs;
    qotest::PackageManagerScope packages;
    qotest::GlobalFileSystemScope global{fs};
    LogLevelScope levels;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    TableInfo info;
    Doubles doubles;
    MOKTweaks tweaks;
    std::unique_ptr<GLTable> table;

    void SetUp() override {
        fs.setNMaxOpenedFiles(16);
        fs.setRootPath(Qo::PureString((dir.path() + "/").c_str()));
        info.contextId = contextId;
        info.version = 1;
        info.appVersion = 30;
        ClearProfileNode();
        gltest::HarnessTicker::Log().clear();
        gltest::HarnessPhases::Log().clear();
        GLTable::TestSetDebugPowersSwitch(true);
    }
    void TearDown() override {
        table.reset();
        PlatformLib::gProcessManager.Reset();
        ClearProfileNode();
        GLTable::TestSetDebugPowersSwitch(true);
        GLTable::TestClearServiceClasses();
    }
    static void ClearProfileNode() {
        sTableNodeBase* node = userProfile.tableNodeAlt(contextId);
        node->savedState = PlatformLib::RCOReference<DataBuffer>();
        node->highScoreCount = 0;
    }

    void WriteLogic(const std::string& folder, const gltest::Snippet& snippet) {
        qotest::writeTreeFile(dir, folder + "/skeleton_00.py", snippet.Script());
    }
    // Builds the table (logic from game/GL/1 unless written elsewhere) with the doubles.
    GLTable& Build(int mode = 0, int dirid = 20, int debug = 2, int version = 1) {
        table = std::make_unique<GLTable>(&info, mode, tweaks, dirid, debug, version, &doubles);
        for (int q = 0; q < 9; ++q) {
            auto* t = gltest::Find<gltest::HarnessTicker>(*table, "t" + std::to_string(q));
            if (t)
                t->queue = q;
        }
        return *table;
    }
    GLTable& BuildInitialised(int mode = 0, int dirid = 20) {
        WriteLogic("game/GL/1", HostSnippet());
        Build(mode, dirid);
        table->Initialize();
        // The tickers queue themselves only when asked (they keep no reset of their own).
        for (int q = 0; q < 9; ++q)
            gltest::Find<gltest::HarnessTicker>(*table, "t" + std::to_string(q))->EnableProcess();
        doubles.calls.clear();
        gltest::HarnessTicker::Log().clear();
        gltest::HarnessPhases::Log().clear();
        return *table;
    }
};

} // namespace moktest
