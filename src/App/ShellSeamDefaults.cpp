// The seams in use and their defaults. Apart from ShellSeams.h, which the shell's files include:
// the defaults reach those files (the applet, the controller, the game flow, the tables).

#include "App/ShellSeams.h"

#include "App/PlatformUtilities.h"

#include "App/Applet.h"
#include "App/Controller.h"
#include "App/FinishSingleGameProcess.h"
#include "App/FirstScreenStandIn.h"
#include "App/GameConfig.h"
#include "App/GameFlow.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/RTISystem/ClassRTI.h"

#include <unistd.h>

namespace Seams {

namespace {

Telemetry inertTelemetry;
TextServices textServices;             // the real string tables, text buffers and applet
DeviceControllerSeam deviceController; // the real gamepads and device controller
TableRuntime inertTableRuntime;
// The GUI library's start-up is real: the script VM opens first, so that initialising the
// class registry can give every concrete record its script class. The GUI root is built once,
// around the GUI frame's host, and takes the frame time and the Japanese line breaking.
class LibraryGui : public Gui {
public:
    // The host's GUI graphics path once the GUI root has one.
    Qo::String gfxPath() override {
        if (GUI::gGUI.m_Host)
            return Qo::String(GUI::gGUI.m_Host->GetGFxPath());
        return Qo::String();
    }
    void initScriptVM() override { gSQVM.Init(); }
    void initializeClassRegistry() override { cClassRTIRegistry::GetInstance()->Initialize(); }
    void initialize() override {
        if (!GUI::gGUI.m_Initialised)
            GUI::gGUI.Initialize(current.guiFrame->createGuiHost());
    }
    void shutdown() override { GUI::gGUI.Shutdown(); }
    void setFrameTime(float dt) override { GUI::gGUI.m_FrameTime = dt; }
    void setJapaneseLineBreaking() override { GUI::gGUI.m_TextCreator.m_Japanese = true; }
};
LibraryGui libraryGui;
Sound inertSound;
GuiFrame inertGuiFrame;
GameGlue inertGlue;
Online inertOnline;
Catalogue inertCatalogue;
// The game configuration, the installed tables and the table list are real; the profile's
// calls are the base's.
class TablesPlayerData : public PlayerData {
public:
    void gameConfigInit() override { gGameConfig.Init(); }
    void initializeTableInfo() override { ::initializeTableInfo(); }
    void refreshFsTableInfo() override { ::refreshFsTableInfo(); }
    void releaseTableInfo() override { ::releaseTableInfo(); }
    void tableListInit() override { gTableInfoHolder.Init(); }
    void tableListUpdate() override {
        enumerateTables_process();
        gTableInfoHolder.Update();
    }
};
TablesPlayerData tablesPlayerData;
Platform inertPlatform;

const All inert = {&inertTelemetry, &textServices,   &deviceController, &inertTableRuntime,
                   &libraryGui,     &inertSound,     &inertGuiFrame,    &inertGlue,
                   &inertOnline,    &inertCatalogue, &tablesPlayerData, &inertPlatform};

} // namespace

All current = inert;

void reset() {
    current = inert;
}

void PlayerData::resetScreenOrientation() {
    userProfile.aaSection().values.screenOrientation = 0;
}

bool PlayerData::profileInitialised() {
    return userProfile.loadStarted;
}

void PlayerData::profileInit() {
    userProfile.init();
}

bool PlayerData::profileLoaded() {
    return userProfile.loaded;
}

void PlayerData::profileProcess(float dt) {
    for (UserProfileReader& reader : userProfileReaders)
        reader.process();
    userProfile.process(dt);
}

void PlayerData::profileWriteNow() {
    userProfile.writeNow();
}

Qo::String Platform::deviceUID() {
    return getDeviceUID();
}

int Platform::totalMemory() {
    return GetTotalMemory();
}

Qo::String Platform::libraryPath() {
    return getLibraryPath();
}

Qo::String Platform::libraryCachesPath() {
    return getLibraryCachesPath();
}

GameFlowObject* GuiFrame::createFirstScreen() {
    return new FirstScreenStandIn;
}

PlatformLib::PPtr<PlatformLib::Process> Online::createFinishSingleGameProcess(int contextId, long long score,
                                                                              int mode, bool flag) {
    cVudavivFinishSingleGameProcess* process =
        new cVudavivFinishSingleGameProcess(contextId, score, mode, flag);
    process->FinishNow();
    return PlatformLib::PPtr<PlatformLib::Process>(process);
}

bool GuiFrame::flowChangeRunning() {
    return gameFlow.isChanging();
}

} // namespace Seams
