#include "ScriptedFlowObject.h"
#include "ShellRig.h"

#include "App/InitAppObject.h"
#include "App/TableInfo.h"

#include "Qo/FileSystem.h"

#include "support/Environment.h"
#include "support/FileSystemSupport.h"

#include <gtest/gtest.h>

namespace {

using shelltest::Log;
using shelltest::Rig;

struct CountingInitAppObject : LinuxInitAppObject {
    int errors = 0;
    void onError() override { ++errors; }
};

// The log entries each step adds, in order.
const std::vector<Log> stepCalls = {
    {},
    {"gameDataPath "},
    {},
    {"gameConfig", "gameObjectConfig", "sessionBegin"},
    {"language eng", "stringTables", "languageState eng"},
    {"player0Gamepad0"},
    {"soundPath sfx.qop|", "gui", "guiSounds", "skinInitialize", "catalogueInit", "tableInfo",
     "refreshTableInfo", "tableListInit", "importableInit", "rankingInit", "profileInit", "netInit",
     "gameDataLoaded"},
    {},
    {"firstScreen"},
};

TEST(InitAppObject, RunsItsNineStepsOnePerCallInOrder) {
    Rig rig;
    qotest::Environment env; // no preferred language: "eng"
    env.set("LANGUAGE", nullptr);
    env.set("LANG", nullptr);
    // The game's configuration declares an analytics listener on the session's begin.
    onlinetest::GameConfigPackage gameConfig("Begin = { Class = cMetricEventListener\n"
                                             "          Event = cSessionBeginEvent\n"
                                             "          EventName = \"Session Begin\" }\n");
    qotest::GlobalFileSystemScope files(gameConfig.fs);
    // The class records the program's start-up makes (the rig records that call).
    cClassRTIRegistry::GetInstance()->Initialize();
    CountingInitAppObject object;
    for (size_t i = 0; i < stepCalls.size(); ++i) {
        EXPECT_EQ(object.step, int(i));
        rig.log.clear();
        object.process(0.01f);
        EXPECT_EQ(rig.log, stepCalls[i]) << InitAppObject::stepName(int(i));
    }
    EXPECT_EQ(object.step, InitAppObject::Step_ChangeGameFlow);
    // The metric system read its listeners before the session began: the begin reached one.
    ASSERT_EQ(rig.analytics.events.size(), 1u);
    EXPECT_EQ(rig.analytics.events[0].name, "Session Begin");
}

TEST(InitAppObject, LoadGameDataAddsTheSoundPackageAndOneEmptyLoadPath) {
    Rig rig;
    rig.playerData.initialised = true; // an initialised profile is not initialised again
    CountingInitAppObject object;
    object.step = InitAppObject::Step_LoadGameData;
    object.process(0.01f);
    Log expected = stepCalls[InitAppObject::Step_LoadGameData];
    expected.erase(std::find(expected.begin(), expected.end(), "profileInit"));
    EXPECT_EQ(rig.log, expected);
    EXPECT_EQ(expected.size(), 12u);
    ASSERT_EQ(gameFlow.loadRepository.searchPaths.getCount(), 1);
    EXPECT_EQ(gameFlow.loadRepository.searchPaths[0].getLength(), 0);
}

TEST(InitAppObject, TheDataFolderOptionBecomesTheGameDataPath) {
    Rig rig;
    linuxDataFolder = "/opt/pinball-data";
    CountingInitAppObject object;
    object.step = InitAppObject::Step_ObtainGameDataPath;
    object.process(0.01f);
    EXPECT_EQ(rig.log, Log{"gameDataPath /opt/pinball-data/"});
    object.step = InitAppObject::Step_LoadGameData;
    rig.log.clear();
    object.process(0.01f);
    EXPECT_EQ(rig.log.front(), "soundPath /opt/pinball-data/sfx.qop|");
    linuxDataFolder.clear();
    gameFlow.loadRepository.searchPaths.removeAll();
}

TEST(InitAppObject, ChangeGameFlowRequestsTheFirstScreenOnceWhileTheChangeRuns) {
    Rig rig;
    shelltest::Gate gate;
    static shelltest::Gate* gatePointer;
    static Log* logPointer;
    gatePointer = &gate;
    logPointer = &rig.log;
    rig.guiFrame.make = [] {
        auto* next = new shelltest::ScriptedFlowObject("first", *logPointer);
        next->addToGate = gatePointer;
        return static_cast<GameFlowObject*>(next);
    };
    CountingInitAppObject object;
    object.step = InitAppObject::Step_ChangeGameFlow;
    for (int frame = 0; frame < 5; ++frame) {
        object.process(0.01f);
        gameFlow.process(0.01f);
    }
    EXPECT_EQ(rig.guiFrame.created, 1);
    gate.open();
    EXPECT_EQ(shelltest::finishChange(gameFlow), 2);
    EXPECT_EQ(rig.guiFrame.created, 1);
}

// A named table is built on the loader thread and reads the profile there: its start waits
// until the profile has been read.
TEST(InitAppObject, ANamedTableIsLookedUpOnlyOnceTheProfileIsLoaded) {
    Rig rig;
    rig.playerData.loaded = false;
    linuxStartTable = "nowhere";
    linuxStartFailure = 0;
    CountingInitAppObject object;
    object.step = InitAppObject::Step_ChangeGameFlow;
    for (int frame = 0; frame < 3; ++frame)
        object.process(0.01f);
    EXPECT_EQ(linuxStartFailure, 0);
    EXPECT_EQ(rig.guiFrame.created, 0);
    rig.playerData.loaded = true;
    object.process(0.01f);
    EXPECT_EQ(linuxStartFailure, 1); // no installed table has that name
    // Said once, however often the step runs before the run ends.
    testing::internal::CaptureStderr();
    object.process(0.01f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    linuxStartTable.clear();
    linuxStartFailure = 0;
}

// A name no listed table has is said as such, unless the scan found a package of that name it
// could not read: then that package is named.
TEST(InitAppObject, ANamedTableThatIsNotListedNamesItsUnreadablePackage) {
    struct Case {
        std::vector<std::string> unreadable;
        std::string says;
    };
    for (const Case& c : {Case{{}, "pinball: no installed table is named nowhere\n"},
                          Case{{"/d/other.qop"}, "pinball: no installed table is named nowhere\n"},
                          Case{{"/d/other.qop", "/d/nowhere.qop"},
                               "pinball: the table package /d/nowhere.qop cannot be read\n"}}) {
        Rig rig;
        for (const std::string& package : c.unreadable)
            unreadableTablePackages.add(Qo::String(package.c_str()));
        linuxStartTable = "nowhere";
        linuxStartFailure = 0;
        CountingInitAppObject object;
        object.step = InitAppObject::Step_ChangeGameFlow;
        testing::internal::CaptureStderr();
        object.process(0.01f);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.says);
        EXPECT_EQ(linuxStartFailure, 1);
        unreadableTablePackages.destroy();
        linuxStartTable.clear();
        linuxStartFailure = 0;
    }
}

TEST(InitAppObject, ItsErrorHandlerServesFromInitGameUntilDestroy) {
    Rig rig;
    Qo::FileSystem_General files;
    files.setNMaxOpenedFiles(4);
    qotest::GlobalFileSystemScope scope(files);
    files.addMemoryFile("short.cfg", "ab", 2);
    CountingInitAppObject object;
    object.step = InitAppObject::Step_InitGame;
    object.process(0.01f);
    EXPECT_EQ(files.errorHandler, &object.errorHandler);
    // A must-succeed read that runs short reaches onError, and start-up goes on.
    Qo::InputStream* stream = files.open("short.cfg");
    ASSERT_NE(stream, nullptr);
    char bytes[8];
    stream->fread(bytes, sizeof bytes);
    files.close(*stream);
    EXPECT_EQ(object.errors, 1);
    object.process(0.01f);
    EXPECT_EQ(object.step, InitAppObject::Step_InitPlatform);
    object.destroy();
    EXPECT_EQ(files.errorHandler, &Qo::nullInputStreamErrorHandler);
}

TEST(InitAppObject, RenderClearsTheMainFrameBuffer) {
    Rig rig;
    rig.initializeDisplay();
    CountingInitAppObject object;
    rig.gl.clear();
    object.render();
    EXPECT_EQ(rig.gl.count("glClear"), 1);
}

} // namespace
