/*
 * Takes one table from loading to teardown and runs its frames in between. setMetaInfo has to come
 * first, because addTo builds the hosts from what it stored; initialize then seeds them,
 * postInitialize starts sound and input, and process and render repeat until destroy. The game
 * type steers the branches: -1 adds a second table, 2 and up hook in the meta game. Both tables
 * read input through the controller's one node pointer, so it is switched around the second
 * table's calls. The second table's physics step goes to a worker thread through plain fields
 * guarded by a start and a done event.
 */
#include "ZIvozo/MOK/GameFlowObject_Table.h"

#include "App/Applet.h"
#include "App/Controller.h"
#include "App/DisplayManager.h"
#include "App/ShellSeams.h"
#include "App/StringTable.h"
#include "App/UserProfile.h"
#include "DotMatrix/dotmatrix_image.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Graphics.h"
#include "Qo/Log.h"
#include "Qo/Random.h"
#include "Qo/Time.h"
#include "Table/PlayTable.h"
#include "Table/TableLog.h"
#include "ZIvozo/MOK/GLTable.h"

#include <initializer_list>

GameFlowObject_Table* GameFlowObject_Table::m_Instance = nullptr;

namespace {

// The achievements notice is shown once per process run.
bool AchiWarned = false;

Qo::PureString text(const char* s) {
    return Qo::PureString(s);
}

// names[i] labels values[i]. The count is passed separately, so a caller may hand in longer
// arrays: single play passes two entries with a count of 1 and leaves the player number out.
void metricEvent(const char* name, const Qo::PureString* names, const Qo::PureString* values, int count) {
    Seams::current.telemetry->addMetricEvent(text(name), names, values, count);
}

// The split screen's halves are drawn 16:9.
constexpr float halfAspect = 16.0f / 9.0f;
// Set by renderTables in the flags that render then hands to the pause menu's GUI pass. It stays
// unset when the menu asked for a custom viewport.
constexpr int flagTableDrawn = 0x200;

} // namespace

GameFlowObject_Table::GameFlowObject_Table() {
    m_Instance = this;
    Qo::EffectMaterial::siOS8HackEnabled = true;
}

// Also covers an object that was dropped before destroy ran, or for which destroy returned early:
// the tables and the meta game are then still held and are freed here. After a full destroy the
// pointers are null and the deletes do nothing.
GameFlowObject_Table::~GameFlowObject_Table() {
    // A thread still running here would wait on a deleted object.
    if (m_PhysicsThread.isRunning()) {
        // The stop flag has to be written before the event, as the thread looks at it right after
        // waking. The join must end before the deletes below, since the thread uses the second
        // table.
        m_PhysicsStop = true;
        m_PhysicsStart.set();
        m_PhysicsThread.join();
    }
    delete m_MetaGame;
    delete m_SecondTable;
    delete m_Table;
    // If another object was constructed in the meantime, m_Instance already points to that one and
    // must be left alone.
    if (m_Instance == this)
        m_Instance = nullptr;
    Qo::EffectMaterial::siOS8HackEnabled = false;
}

bool GameFlowObject_Table::setMetaInfo(TableInfo& info, int type, Qo::PureString tableModel,
                                       Qo::PureString scoreModel) {
    m_TableInfo = info;
    m_TableModel.set(tableModel);
    m_ScoreModel.set(scoreModel);
    // Checked before setGameType, so a refused type such as 5 leaves the former game type, the
    // presence and the telemetry as they were.
    if (type < -1 || type > 4) {
        const Qo::fs32 number(type);
        const Qo::FormatParameter value[1] = {number};
        log_table.logArray_(Qo::LogLevel_ERROR, "game type %n refused: not -1 to 4", 1, value);
        return false;
    }
    setGameType(type);

    const Qo::PureString tableName[2] = {text("Table"), text("PlayerNum")};
    Qo::String name;
    name.format("%n", m_TableInfo.name);
    Qo::String players;
    // The type doubles as the player number in the metric: hot-seat type 3 is reported as "3".
    players.format("%n", Qo::fs32(type));
    const Qo::PureString values[2] = {name, players};
    switch (type) {
    case 0:
        metricEvent("Single Play", tableName, values, 1);
        gApplet.SetPresence(text("RP_TABLE"));
        break;
    case 1:
        gApplet.SetPresence(text("RP_ONLINEMULTI"));
        break;
    case -1:
        gApplet.SetPresence(text("RP_LOCAL_SPLIT"));
        break;
    // The range check above leaves only 2, 3 and 4 for this case.
    default:
        metricEvent("Local Hotseat", tableName, values, 2);
        gApplet.SetPresence(text("RP_LOCALMULTI"));
        break;
    }
    Seams::current.guiFrame->pauseMenuSetGameType(type);
    for (int id : m_TableInfo.systemAchievements)
        if (id != -1)
            Seams::current.online->isAchievementUnlocked(id);
    Seams::current.online->fetchFriendsLeaderboard(m_TableInfo.leaderboardIdAllTime, leaderboardMaxAge);
    Seams::current.online->fetchFriendsLeaderboard(friendsView, leaderboardMaxAge);
    Seams::current.telemetry->tableSessionStart(type);
    return true;
}

// Keeps m_GameType and gameType equal. The branches in this class read m_GameType, so setting only
// one of them would let the two disagree.
void GameFlowObject_Table::setGameType(int type) {
    m_GameType = type;
    gameType = type;
}

// Takes ownership and deletes the game held before, so the argument must not be the one already
// held. Null just drops the old one. It has to be called before addTo, which is where the game is
// wired to the table.
void GameFlowObject_Table::setMetaGame(cVudavivMetaGame* game) {
    delete m_MetaGame;
    m_MetaGame = game;
}

// The host receives a pointer to the m_TableInfo member, not to a separate copy, so setMetaInfo
// must have filled it first. The caller owns the result.
GLTable* GameFlowObject_Table::buildTable(int mode) {
    return new GLTable(&m_TableInfo, mode, MOKTweaks(), int(m_TableInfo.diridVersion),
                       int(m_TableInfo.debugVersion), m_TableInfo.version, resolver);
}

// Connects the meta game to a table in both directions: the play table gets an interface to call
// and a view to read. Without a meta game nothing is changed.
void GameFlowObject_Table::hookMetaGame(GLTable& table, const char* layerName, int layer) {
    if (!m_MetaGame)
        return;
    PlayTable* play = table.GetPlayTable();
    cVudavivMetaGameInterface* face = m_MetaGame->CreateInterface();
    // The old interface is deleted before the new one takes its place. The comparison keeps an
    // interface that is already installed from being deleted and then used.
    if (play && play->hotSeatInterface != face) {
        delete play->hotSeatInterface;
        play->hotSeatInterface = face;
    }
    // The view is a member of this object and the play table only borrows its address, so it must
    // not be deleted there.
    m_MetaGameView.game = m_MetaGame;
    if (play)
        play->metaGame = &m_MetaGameView;
    if (m_MetaGame->IsMultiplayLike())
        Seams::current.guiFrame->pauseMenuAddMetaGameLayer(text(layerName), layer);
    // Comes last, when the interface and the view are already in place.
    m_MetaGame->OnInitGameMode();
}

int GameFlowObject_Table::addTo(Qo::LoadRepository& repository) {
    Seams::GuiFrame& gui = *Seams::current.guiFrame;
    gui.pauseMenuCreateLayers(text("pause_menu.cfg"));

    Qo::String tableTexts;
    // The path is joined without a separator, so rootPath has to bring its own ending: "X/" gives
    // "X/table_txt".
    tableTexts.format("%ntable_txt", m_TableInfo.rootPath);
    tableStringTable.initialize();
    tableStringTable.addFile(Qo::ConstString("txt.qop|Common/common_txt"), false);
    tableStringTable.addFile(tableTexts, true, true);
    tableStringTable_eng.initialize();
    tableStringTable_eng.addFile_enghack(Qo::ConstString("txt.qop|Common/common_txt"), false);
    tableStringTable_eng.addFile_enghack(tableTexts, true);

    // Stays registered for the whole loading phase; postInitialize removes it again.
    sfxManager.addSearchPath(m_TableInfo.soundPath);

    // The host is built and hooked to the meta game before its models are queued for loading.
    m_Table = buildTable(m_GameType);
    if (m_GameType >= 2)
        hookMetaGame(*m_Table, "MetaGameLayer1", 2);
    m_Table->AddToLoadRepository(m_TableModel, m_ScoreModel);

    // Split screen: the second host loads the same models as the first. Its master is set here
    // because initialize calls cloneFromMasterTable on it.
    if (m_GameType == -1) {
        m_SecondTable = buildTable(-1);
        if (m_SecondTable->GetPlayTable())
            m_SecondTable->GetPlayTable()->masterTable = m_Table->GetPlayTable();
        // Split-screen play has no meta game: nothing to wire to the second table.
        m_SecondTable->AddToLoadRepository(m_TableModel, m_ScoreModel);
    }

    Qo::String config;
    config.format("%ntable.cfg", m_TableInfo.rootPath);
    Qo::TextFileMessages messages;
    m_Config.loadFromFile(config, messages);

    m_MusicSound = sfxManager.addWave(text("music.xma"), SfxStyle_Game, -1);
    gui.pauseMenuAddTo(repository);
    return 0;
}

void GameFlowObject_Table::initialize(Qo::UploadRepository& repository) {
    Seams::current.guiFrame->pauseMenuInitialize(repository);
    // The second table copies from the first before either host's Initialize runs.
    if (m_SecondTable && m_SecondTable->GetPlayTable())
        m_SecondTable->GetPlayTable()->cloneFromMasterTable();

    Qo::BigTime now;
    now.setToUptime();
    // One seed, the low 32 bits of the uptime, serves the shared generator, both hosts and both
    // physics scenes, so the two tables of a split screen start from equal random states. An
    // uptime value of 4294967301 (2^32 + 5) gives 5.
    const uint32_t seed = uint32_t(now.value);
    Qo::fastRandom.state = seed;
    m_Table->SetRandomSeed(int(seed));
    if (PlayTable* play = m_Table->GetPlayTable())
        play->physicsScene.random.state = seed;
    m_Table->Initialize();
    if (PlayTable* play = m_Table->GetPlayTable())
        play->primary = true;

    if (m_SecondTable) {
        m_SecondTable->SetRandomSeed(int(seed));
        if (PlayTable* play = m_SecondTable->GetPlayTable())
            play->physicsScene.random.state = seed;
        m_SecondTable->Initialize();
        if (PlayTable* play = m_SecondTable->GetPlayTable())
            play->primary = false;
        // Cleared before the thread exists, as the thread reads it after its first wake-up. The
        // thread is created only once the second table is fully set up; in inline mode there is
        // none.
        m_PhysicsStop = false;
        if (!m_SecondInline && m_PhysicsThread.create(&GameFlowObject_Table::physicsThreadWrapper, this) != 0)
            log_table.logArray_(Qo::LogLevel_ERROR, "the physics thread did not start", 0, nullptr);
    }

    if (m_MetaGame)
        m_MetaGame->OnLoadingFinished();
    m_Initialized = true;
}

void GameFlowObject_Table::upload() {
    if (m_Table && m_Table->GetPlayTable())
        m_Table->GetPlayTable()->upload();
    if (m_SecondTable && m_SecondTable->GetPlayTable())
        m_SecondTable->GetPlayTable()->upload();
    Seams::current.guiFrame->pauseMenuUpload();
}

void GameFlowObject_Table::postInitialize() {
    Seams::GuiFrame& gui = *Seams::current.guiFrame;
    gui.pauseMenuPostInitialize();

    // Only the two effect types are cleared. Music is left out, and the base music starts right
    // after.
    sfxManager.pauseAllByType(SfxManager::Type_Sfx);
    sfxManager.pauseAllByType(SfxManager::Type_PhysicalSfx);
    sfxManager.killAllByType(SfxManager::Type_Sfx);
    sfxManager.killAllByType(SfxManager::Type_PhysicalSfx);
    m_BaseMusic = sfxManager.playMusic(m_MusicSound);

    bool hasAchievements = false;
    // An id of -1 marks an empty slot; one other id is enough for the table to count as having
    // achievements.
    for (int id : m_TableInfo.systemAchievements)
        hasAchievements = hasAchievements || id != -1;
    if (hasAchievements && m_GameType == 0 && !Seams::current.online->achievementsEnabled() && !AchiWarned) {
        AchiWarned = true;
        gui.showStyledMessageBox(text("ACHIEVEMENT_NOT_ACCESSIBLE_GAMECENTER"), 2, text("MBOK"));
    }

    for (GLTable* table : {m_Table, m_SecondTable}) {
        if (!table)
            continue;
        table->PostInitialize();
        // The host's PostInitialize precedes the play table's, and the competition handler follows
        // both. Effect sounds are released only after these steps.
        if (PlayTable* play = table->GetPlayTable()) {
            play->postInitialize(false);
            if (play->competitionHandler)
                play->competitionHandler->PostInitialize();
            play->effectSoundsPaused = false;
        }
        // The two button codes trade places when xoSwitch is set: 2 and 1 instead of 1 and 2.
        if (OperatorMenuService* menu = table->GetServices().operatorMenu) {
            if (gApplet.xoSwitch)
                menu->SetButtonCodes(2, 1);
            else
                menu->SetButtonCodes(1, 2);
        }
    }

    sfxManager.removeSearchPath(m_TableInfo.soundPath);
    if (m_MetaGame)
        m_MetaGame->OnTableVisible();
    // From here on destroy does the full shutdown; before this it returns early.
    m_PostInitialized = true;

    for (GLTable* table : {m_Table, m_SecondTable})
        if (table)
            table->SetArmSensitivity(userProfile.control_armSensitivity());
}

// Thread entry point: the argument is the this pointer that initialize passed to create.
void GameFlowObject_Table::physicsThreadWrapper(void* object) {
    static_cast<GameFlowObject_Table*>(object)->physicsThread();
}

// Each start event leads to one physics step and one done event, which is what keeps the thread in
// step with process. A stop request ends the loop without a step and without a done event.
void GameFlowObject_Table::physicsThread() {
    for (;;) {
        m_PhysicsStart.wait();
        if (m_PhysicsStop)
            return;
        PlayTable* play = m_SecondTable ? m_SecondTable->GetPlayTable() : nullptr;
        // Without a play table the result is false, but the done event is still set, so the main
        // thread is not left waiting.
        m_SecondResult = play ? play->process(m_PhysicsFrameTime, m_SecondTimeScale) : false;
        m_PhysicsDone.set();
    }
}

void GameFlowObject_Table::process(float dt) {
    if (displayManager.glowEnhancement)
        displayManager.postEffect.setConfig(m_Config.subConfig(text("pe")));
    Seams::GuiFrame& gui = *Seams::current.guiFrame;
    gui.pauseMenuProcess(dt);

    // During a flow change the tables stand still, while the pause menu and the music go on.
    if (!gui.flowChangeRunning() && m_Table && m_Table->GetPlayTable()) {
        PlayTable& play = *m_Table->GetPlayTable();
        m_Table->PreProcess(dt);
        play.preProcess(dt);
        const float s1 = m_Table->GetTimeScale();

        PlayTable* second = m_SecondTable ? m_SecondTable->GetPlayTable() : nullptr;
        float s2 = 1.0f;
        if (second) {
            // The second table's input comes from node 1. The pointer must be back on node 0
            // before the first table goes on, or that table would read the other player's
            // controls.
            controller.firstNode = &controller.nodes[1];
            m_SecondTable->PreProcess(dt);
            second->preProcess(dt);
            s2 = m_SecondTable->GetTimeScale();
            // The frame time and scale must be stored before the start event, because the thread
            // reads them as soon as it wakes.
            m_PhysicsFrameTime = dt;
            m_SecondTimeScale = s2;
            controller.firstNode = &controller.nodes[0];
            if (!m_SecondInline)
                m_PhysicsStart.set();
        } else {
            // The sound pitch follows the time scale only with a single table; two tables may run
            // at different scales.
            sfxManager.setVudavivPitch(s1);
        }

        // Runs at the same time as the second table's step when that one is on the thread.
        const bool r1 = play.process(dt, s1);
        // Either way m_SecondResult is settled after this branch, and it must not be read earlier.
        if (second && m_SecondInline)
            m_SecondResult = second->process(m_PhysicsFrameTime, m_SecondTimeScale);
        else if (second)
            m_PhysicsDone.wait();
        // The play table gets scaled time and the host real time: with dt 0.02 and a scale of 0.5,
        // postProcess receives 0.01 and PostProcess 0.02.
        play.postProcess(r1, s1 * dt);
        m_Table->PostProcess(dt, r1);

        if (second) {
            controller.firstNode = &controller.nodes[1];
            second->postProcess(m_SecondResult, s2 * dt);
            m_SecondTable->PostProcess(dt, m_SecondResult);
            controller.firstNode = &controller.nodes[0];
        }

        // The meta game moves on after the tables have finished their frame. Its flag is true
        // while the first table's countdown is 0 or more; a meta game that is no longer valid
        // sends the player to the main menu.
        if (m_GameType >= 2 && m_MetaGame) {
            // The second table may have been gone since the first step; the first is the
            // one the countdown belongs to.
            PlayTable* current = m_Table->GetPlayTable();
            if (m_MetaGame->IsValid())
                m_MetaGame->PostProcess(dt, current && current->countdown >= 0);
            else
                gui.changeToMainMenu();
        }
    }
    processMusic();
}

// Compares the music the first table asks for with what is playing and fades between them. A
// request of -1, or no play table, means the base music.
void GameFlowObject_Table::processMusic() {
    PlayTable* play = m_Table ? m_Table->GetPlayTable() : nullptr;
    Sfx music = play ? Sfx(play->requestedMusic) : -1;
    if (music == -1)
        music = m_MusicSound;
    if (sfxManager.isDisabled())
        return;
    if (music == m_MusicSound) {
        // The base voice is kept through every change: it is faded down and up again but not
        // restarted, so it needs no new playMusic call.
        if (m_BaseMusic)
            m_BaseMusic.fade(1.0f, musicFadeRate, false);
        if (m_CurrentMusic)
            m_CurrentMusic.fade(0.0f, musicFadeRate, true);
        return;
    }
    if (m_BaseMusic)
        m_BaseMusic.fade(0.0f, musicFadeRate, false);
    if (m_CurrentMusic && m_CurrentMusic.isPlaying()) {
        if (m_CurrentMusic.wave() == music)
            return;
        // Up to three voices are held during overlapping fades. With A current, B previous and C
        // oldest, a request for D stops C, makes B the oldest and A the previous, and D becomes
        // current below.
        m_CurrentMusic.fade(0.0f, musicFadeRate, true);
        if (m_OldestMusic)
            m_OldestMusic.stop();
        m_OldestMusic = m_PreviousMusic;
        m_PreviousMusic = m_CurrentMusic;
    }
    // Reached directly when nothing is playing as current; the older voices then keep their
    // places.
    m_CurrentMusic = sfxManager.playMusic(music);
    if (m_CurrentMusic)
        m_CurrentMusic.fade(1.0f, musicFadeRate, false);
}

void GameFlowObject_Table::prerender() {
    Seams::GuiFrame& gui = *Seams::current.guiFrame;
    if (gui.pauseMenuRendersTable()) {
        for (GLTable* table : {m_Table, m_SecondTable})
            if (table && table->GetPlayTable())
                table->GetPlayTable()->prerender();
    }
    gui.pauseMenuPrerender();
}

void GameFlowObject_Table::renderTables(int& flags) {
    Seams::GuiFrame& gui = *Seams::current.guiFrame;
    // The display's own ratio is the starting value, 1920 by 1080 giving about 1.78. A height of 0
    // gives 1 and avoids the division.
    float aspect =
        displayManager.height > 0 ? float(displayManager.width) / float(displayManager.height) : 1.0f;
    bool custom = false;
    gui.tableViewportInfo(aspect, custom);
    PlayTable* first = m_Table ? m_Table->GetPlayTable() : nullptr;
    PlayTable* second = m_SecondTable ? m_SecondTable->GetPlayTable() : nullptr;
    Qo::Graphics* graphics = displayManager.graphics;
    // A custom viewport shows the first table alone, even in split screen.
    if (!second || custom) {
        if (first) {
            first->render(TableRenderTarget_Display, aspect, custom);
            first->renderTableGui(TableRenderTarget_Display, false);
        }
        if (!custom)
            flags |= flagTableDrawn;
        if (graphics)
            graphics->setViewport(0, 0, displayManager.width, displayManager.height);
        return;
    }
    // The first table takes the left half, the second the right.
    if (first)
        first->render(TableRenderTarget_Left, halfAspect, false);
    second->render(TableRenderTarget_Right, halfAspect, false);
    // The viewport goes back to the whole display before the GUIs of the two halves are drawn, and
    // both GUIs follow both tables.
    if (graphics)
        graphics->setViewport(0, 0, displayManager.width, displayManager.height);
    if (first)
        first->renderTableGui(TableRenderTarget_Left, false);
    second->renderTableGui(TableRenderTarget_Right, false);
    flags |= flagTableDrawn;
}

void GameFlowObject_Table::render() {
    Seams::GuiFrame& gui = *Seams::current.guiFrame;
    // Black with an alpha of 1.
    if (displayManager.graphics)
        displayManager.graphics->setClearColor(Qo::ColorRgba4u8{0, 0, 0, 1});
    int flags = gui.pauseMenuRenderTargetFlags();
    // When the menu does not show the table it draws the whole frame itself, and the tables are
    // skipped.
    if (!gui.pauseMenuRendersTable()) {
        gui.pauseMenuRender(flags);
        return;
    }
    renderTables(flags);
    gui.pauseMenuRenderGuiToPrimary(flags);
}

// Only raises a flag on the first table; nothing is paused in this call.
void GameFlowObject_Table::onPauseRequest() {
    if (m_Table && m_Table->GetPlayTable())
        m_Table->GetPlayTable()->pauseRequest = true;
}

void GameFlowObject_Table::onResolutionChanged() {
    Seams::current.guiFrame->pauseMenuResolutionChanged();
}

void GameFlowObject_Table::removeFrom() {
    for (GLTable* table : {m_Table, m_SecondTable})
        if (table && table->GetPlayTable())
            table->GetPlayTable()->removeFrom();
    Seams::current.guiFrame->pauseMenuRemoveFrom();
}

void GameFlowObject_Table::destroy() {
    metricEvent("Exit Table", nullptr, nullptr, 0);
    Seams::current.guiFrame->pauseMenuDestroy();
    // A started physics thread is stopped whatever state the change reached: it would wait
    // on this object once it is gone.
    if (m_PhysicsThread.isRunning()) {
        m_PhysicsStop = true;
        m_PhysicsStart.set();
        m_PhysicsThread.join();
    }
    // Tables that never got through postInitialize are not shut down or saved; the destructor
    // frees them.
    if (!m_PostInitialized)
        return;
    // The second table goes first, while its master, the first table, still exists.
    if (m_SecondTable)
        m_SecondTable->Shutdown();
    if (m_Table)
        m_Table->Shutdown();
    // Shutting down commits the tables' bookings and settings into the profile, which only
    // marks it for the next autosave: leaving the table (the program's end included, whose
    // own forced save ran before) would lose them.
    Seams::current.playerData->profileWriteNow();
    dotMatrixImageRepository.destroy();
    // Voices without a sound, wave -1, are passed over; the others fade out instead of being cut.
    for (SfxInstance* voice : {&m_CurrentMusic, &m_PreviousMusic, &m_OldestMusic})
        if (*voice && voice->wave() != -1)
            voice->fade(0.0f, musicFadeRate, true);
    if (m_BaseMusic)
        m_BaseMusic.fade(0.0f, musicFadeRate, true);
    controller.zeroVibration();
    tableStringTable.initialize();
    tableStringTable_eng.initialize();
    delete m_MetaGame;
    // The pointers are nulled so that the getters report no table and the destructor does not
    // delete twice.
    m_MetaGame = nullptr;
    delete m_Table;
    m_Table = nullptr;
    delete m_SecondTable;
    m_SecondTable = nullptr;
}

// The order mirrors the first start: the meta game sets up its mode before the tables restart, and
// restarts itself only after them.
void GameFlowObject_Table::Restart() {
    if (m_MetaGame)
        m_MetaGame->OnInitGameMode();
    if (m_Table)
        m_Table->Restart();
    if (m_SecondTable)
        m_SecondTable->Restart();
    if (m_MetaGame)
        m_MetaGame->Restart();
}

void GameFlowObject_Table::ResetBoosters() {
    if (m_Table)
        m_Table->GetTweaks().ResetBoosters();
}

// Asks the first table only, as ResetBoosters does, and answers false when there is no table.
bool GameFlowObject_Table::hasActiveBooster() {
    return m_Table && m_Table->GetTweaks().hasActiveBooster();
}
