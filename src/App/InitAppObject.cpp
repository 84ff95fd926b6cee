/*
 * Runs the program's start-up as a flow object, one step per process call, so that control returns
 * to the main loop between steps. Later steps rely on earlier ones: the data path must be known
 * before the game data is loaded, and the tables must be listed before one can be started by name.
 * The Linux variants take the data folder, the language and an optional start table from outside.
 * The last step repeats until the flow manager swaps in the next object or a failed start quits
 * the run.
 */
#include "App/InitAppObject.h"

#include <cstdio>

#include "App/Applet.h"
#include "App/DisplayManager.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"

#include "Qo/FileSystem.h"
#include "Qo/Graphics.h"
#include "Qo/GraphicsContext.h"

namespace {

// Indexed by the step constants, so the order must match theirs. A new step needs a name here and
// a case in process.
const char* const stepNames[] = {"PreInit",      "ObtainGameDataPath",    "ApplyPatchData",
                                 "InitGame",     "ApplyLanguageSettings", "InitPlatform",
                                 "LoadGameData", "PreChangeGameFlow",     "ChangeGameFlow"};

} // namespace

Qo::String linuxDataFolder;
// Compared with the result of tableRootName, so it holds a bare name without folder or ".qop".
// Empty means the normal first screen.
Qo::String linuxStartTable;
// While this is null no table can be built, and a start by name ends as a failure.
GameFlowObject* (*linuxTableFlowMaker)(TableInfo& info) = nullptr;
int linuxStartFailure = 0;

GameFlowObject* InitAppObject::Create() {
    return new LinuxInitAppObject;
}

const char* InitAppObject::stepName(int s) {
    return s >= 0 && s <= Step_ChangeGameFlow ? stepNames[s] : "";
}

void InitAppObject::destroy() {
    // InitGame points the file system at a member of this object, so the pointer must be replaced
    // before the object is deleted.
    Qo::fileSystem->errorHandler = &Qo::nullInputStreamErrorHandler;
}

void InitAppObject::process(float) {
    // The last step can run for many frames while the next object loads; comparing with the
    // announced step prints its line once.
    if (step != m_announced) {
        m_announced = step;
        std::printf("start-up step %d: %s\n", step + 1, stepName(step));
        // Flushed before the step runs, so the line is visible even if the step hangs or crashes.
        std::fflush(stdout);
    }
    // Each step names the next one; ChangeGameFlow stays until the change replaces this object.
    switch (step) {
    case Step_PreInit:
        PreInit();
        // The next step is set after the call returns, so a step method that assigned step itself
        // would be overruled.
        step = Step_ObtainGameDataPath;
        break;
    case Step_ObtainGameDataPath:
        ObtainGameDataPath();
        step = Step_ApplyPatchData;
        break;
    case Step_ApplyPatchData:
        ApplyPatchData();
        step = Step_InitGame;
        break;
    case Step_InitGame:
        InitGame();
        step = Step_ApplyLanguageSettings;
        break;
    case Step_ApplyLanguageSettings:
        ApplyLanguageSettings();
        step = Step_InitPlatform;
        break;
    case Step_InitPlatform:
        InitPlatform();
        step = Step_LoadGameData;
        break;
    case Step_LoadGameData:
        LoadGameData();
        step = Step_PreChangeGameFlow;
        break;
    case Step_PreChangeGameFlow:
        PreChangeGameFlow();
        step = Step_ChangeGameFlow;
        break;
    default:
        ChangeGameFlow();
        break;
    }
}

void InitAppObject::render() {
    if (!displayManager.graphicsContext)
        return;
    displayManager.setMainFrameBuffer();
    displayManager.graphics->clear(7);
    displayManager.graphicsContext->syncCachedStates();
    displayManager.calculatePostEffect();
}

void InitAppObject::ObtainGameDataPath() {
    gameDataPath = Qo::PureString();
    Seams::current.text->setGameDataPath(gameDataPath);
}

void LinuxInitAppObject::ObtainGameDataPath() {
    gameDataPath = linuxDataFolder;
    // "/opt/game" becomes "/opt/game/", because file names are appended directly later. An empty
    // folder stays empty: a lone "/" would mean the root directory. The length test also guards
    // the index.
    if (gameDataPath.getLength() > 0 && gameDataPath[gameDataPath.getLength() - 1] != '/')
        gameDataPath += Qo::PureString("/", 1);
    Seams::current.text->setGameDataPath(gameDataPath);
}

void InitAppObject::InitGame() {
    // Installed first, so that errors while the configuration is read already reach this handler.
    Qo::fileSystem->errorHandler = &errorHandler;
    Seams::current.playerData->gameConfigInit();
    Seams::current.glue->initGameConfig();
    Seams::current.telemetry->metricSystemInit();
    Seams::current.telemetry->metricSystemSessionStart();
}

void InitAppObject::applyLanguage(const Qo::PureString& code) {
    // The language is set before the string tables are created, since they are built for it.
    // Japanese line breaking is only ever switched on here, so applying another language
    // afterwards would not undo it.
    Seams::current.text->setLanguage(code);
    if (code == Qo::PureString("jap", 3))
        Seams::current.gui->setJapaneseLineBreaking();
    Seams::current.text->createStringTables();
    Seams::current.telemetry->setLanguageState(code);
}

void InitAppObject::ApplyLanguageSettings() {
    applyLanguage(Qo::PureString("eng", 3));
}

void LinuxInitAppObject::ApplyLanguageSettings() {
    const Qo::PureString code(appleLanguage());
    if (code == Qo::PureString("ita", 3))
        millionMeasureText = Qo::EmbeddedUcs2<3>("Mil");
    applyLanguage(code);
}

void InitAppObject::InitPlatform() {
    Seams::current.controller->firstPlayerReadsGamepad0();
}

void InitAppObject::LoadGameData() {
    Qo::String soundPath = gameDataPath;
    // Relies on the path's closing slash: "/opt/game/" gives "/opt/game/sfx.qop|".
    soundPath += Qo::PureString("sfx.qop|", 8);
    Seams::current.sound->addSearchPath(soundPath);
    gameFlow.loadRepository.addSearchPath(gameDataPath);
    // The empty path also lets names be found that already carry their full path.
    gameFlow.loadRepository.addSearchPath(Qo::PureString());
    Seams::current.gui->initialize();
    Seams::current.guiFrame->initializeSounds();
    Seams::current.glue->skinInitialize();
    Seams::current.catalogue->init();
    Seams::current.playerData->initializeTableInfo();
    Seams::current.playerData->refreshFsTableInfo();
    Seams::current.playerData->tableListInit();
    Seams::current.catalogue->importableInit();
    Seams::current.online->rankingInit();
    if (!Seams::current.playerData->profileInitialised())
        Seams::current.playerData->profileInit();
    Seams::current.online->netInit();
    // Comes last because the game then connects with the catalogue's server address, and its login
    // handler walks the table list; both are set up above.
    Seams::current.glue->onGameDataLoaded();
}

void InitAppObject::ChangeGameFlow() {
    // This runs again each frame while the loader works; without the test each call would create
    // another first screen. When no screen is returned, the next frame tries again.
    if (gameFlow.isChanging())
        return;
    if (GameFlowObject* next = Seams::current.guiFrame->createFirstScreen())
        gameFlow.changeTo(next);
}

// Reduces a table's root path to its bare name. For "data/Foo.qop|" the closing "|" goes first,
// then ".qop", then everything up to the last "/", leaving "Foo". A plain folder "data/Foo/" gives
// "Foo" too, and an empty path gives an empty name.
Qo::String tableRootName(const Qo::PureString& rootPath) {
    int end = rootPath.getLength();
    const char* text = rootPath.getText();
    while (end > 0 && (text[end - 1] == '|' || text[end - 1] == '/'))
        --end;
    // The length test keeps the comparison from reading before the start of the text.
    if (end >= 4 && Qo::PureString(text + end - 4, 4) == Qo::PureString(".qop", 4))
        end -= 4;
    int start = end;
    while (start > 0 && text[start - 1] != '/')
        --start;
    return Qo::String(Qo::PureString(text + start, end - start));
}

void LinuxInitAppObject::ChangeGameFlow() {
    if (linuxStartTable.getLength() == 0) {
        InitAppObject::ChangeGameFlow();
        return;
    }
    // The table is built on the loader thread and reads the profile's settings there; the
    // profile is read into its sections on this thread, so the load waits until that is done.
    // A start that failed already has said so once; the run is ending.
    if (gameFlow.isChanging() || !Seams::current.playerData->profileLoaded() || linuxStartFailure != 0)
        return;
    Qo::String name = linuxStartTable;
    // The zero is for printf's %s. It goes into a copy because linuxStartTable is still compared
    // below without it.
    name += '\0';
    for (int i = 0; i < tableInfo.count; ++i) {
        if (!(tableRootName(tableInfo[i].rootPath) == linuxStartTable))
            continue;
        GameFlowObject* next = linuxTableFlowMaker ? linuxTableFlowMaker(tableInfo[i]) : nullptr;
        // A result of 0 means the change has started. The first entry with the name decides: if it
        // fails, the run ends without trying later ones.
        if (next && gameFlow.changeTo(next) == 0)
            return;
        std::fprintf(stderr, "pinball: the table %s cannot be started\n", name.getText());
        linuxStartFailure = 1;
        gameFlow.quit();
        return;
    }
    // A package of that name that is there but could not be read is the fault to name.
    const Qo::String* unreadable = nullptr;
    // Reached only when no installed table matched; the first matching package is kept.
    for (const Qo::String& package : unreadableTablePackages)
        if (!unreadable && tableRootName(package) == linuxStartTable)
            unreadable = &package;
    if (unreadable) {
        Qo::String path = *unreadable;
        path += '\0';
        std::fprintf(stderr, "pinball: the table package %s cannot be read\n", path.getText());
    } else {
        std::fprintf(stderr, "pinball: no installed table is named %s\n", name.getText());
    }
    // Stops later calls from repeating the search and the message while the program winds down.
    linuxStartFailure = 1;
    gameFlow.quit();
}
