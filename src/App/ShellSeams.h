#pragma once

// The application shell's calls into subsystems that are not built yet, one narrow seam per
// subsystem. Each seam holds exactly the calls the start-up, the main loop and the start-up
// steps make; its defaults do nothing, except where a seam says its default is the real thing. A subsystem,
// when it arrives, replaces its seam's implementation (or the calls themselves); tests install recording
// ones. This header is the seams alone: the shell's files that call them include it, so the
// defaults that are real (and reach those files) live apart, in ShellSeamDefaults.cpp, with the
// seams in use and reset().

#include "PlatformLib/Process.h"

#include "Qo/Array.h"
#include "Qo/Delegate.h"
#include "Qo/InputStream.h"
#include "Qo/OutputStream.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

#include <cstdint>

class GameFlowObject;
class cKELGame;
namespace Qo {
class LoadRepository;
class UploadRepository;
} // namespace Qo
class cVudavivPresenceHandler;
class cVudavivPrepareFBPublishProcess;
struct SocialTrophyGroup;
class TableInfo;
namespace Qo::Fp {
class Model;
}

namespace Qo::Fp {
class Space;
}
namespace GUI {
class cGUIParamHolder;
}

namespace Seams {

// Telemetry and metrics.
class Telemetry {
public:
    virtual ~Telemetry() {}
    virtual void initTelemetry() {}
    virtual void metricStatUpdate(float dt) { (void)dt; }
    virtual void sessionBegin() {}
    virtual void sessionEnd() {}
    virtual void metricSystemInit() {}
    virtual void metricSystemSessionStart() {}
    virtual void setLanguageState(const Qo::PureString& code) { (void)code; }
    // Account states of the player's settings, each set with its new value.
    virtual void setFloatState(const Qo::PureString& name, float value) { (void)name, (void)value; }
    virtual void setBoolState(const Qo::PureString& name, bool value) { (void)name, (void)value; }
    virtual void setIntState(const Qo::PureString& name, int value) { (void)name, (void)value; }
    virtual void setSystemIds(const Qo::PureString& id) { (void)id; }
    virtual void startAnalyticsSession() {}
    // Triggers the tables-changed event.
    virtual void tablesChanged() {}
    // Triggers the watch-trailer event of a table.
    virtual void watchTrailer(int contextId) { (void)contextId; }
    // Triggers the view-table-features event of a table.
    virtual void viewTableFeatures(int contextId) { (void)contextId; }
    // The rating prompt's outcome events.
    virtual void rateUsCompleted() {}
    virtual void rateUsLater() {}
    virtual void rateUsNever() {}
    // The game-server connect event (device model, system version) and the start-up-finished
    // event of the game object; the tutorial-skipped event.
    virtual void gameServerConnect(const Qo::PureString& model, const Qo::PureString& osVersion) {
        (void)model, (void)osVersion;
    }
    virtual void startupFinished() {}
    virtual void tutorialSkipped() {}

    // ---- the played table's events ----
    // A gameplay event: its name and four parameter texts (empty: absent).
    virtual void gameplayEvent(const Qo::PureString& name, const Qo::PureString& p1, const Qo::PureString& p2,
                               const Qo::PureString& p3, const Qo::PureString& p4) {
        (void)name, (void)p1, (void)p2, (void)p3, (void)p4;
    }
    // An analytics event with up to three named text parameters (empty names skipped).
    virtual void addMetricEvent(const Qo::PureString& name, const Qo::PureString* names,
                                const Qo::PureString* values, int count) {
        (void)name, (void)names, (void)values, (void)count;
    }
    // A server-tuned parameter: false when there is none; type 0 integer, 1 float, 2 and 4
    // text, 3 boolean (in the integer), anything else outside the schema.
    virtual bool telemetryParameter(const Qo::PureString& name, int& type, long long& integer, float& real,
                                    Qo::String& text) {
        (void)name, (void)type, (void)integer, (void)real, (void)text;
        return false;
    }
    virtual void gameStarted() {}
    virtual void singleGameEnd(long long score, long long playTime, long long scoreSpeed,
                               long long bestOneMinute, bool flag, int legalState) {
        (void)score, (void)playTime, (void)scoreSpeed, (void)bestOneMinute, (void)flag, (void)legalState;
    }
    virtual void contentProgress() {}
    virtual void localHotseatGameEnd() {}
    virtual void beatOwnHighscore() {}
    // The session-start event of a table for its game type.
    virtual void tableSessionStart(int gameType) { (void)gameType; }
};

// String tables, text buffers and the applet; the default is the real one (TextServices).
class Text {
public:
    virtual ~Text() {}
    virtual void stringBuffersInit() {}
    virtual void appletInit() {}
    virtual void appletShowCursor() {}
    virtual void localScoresInit() {}
    virtual void setGameDataPath(const Qo::PureString& path) { (void)path; }
    virtual void setLanguage(const Qo::PureString& code) { (void)code; }
    virtual void createStringTables() {}
};

// The device controller and the gamepads.
class Controller {
public:
    virtual ~Controller() {}
    virtual void initializeGamepads() {}
    virtual void process(float h) { (void)h; }
    virtual void firstPlayerReadsGamepad0() {}
};

// The table runtime: the table-logic interface singleton.
class TableRuntime {
public:
    virtual ~TableRuntime() {}
    virtual void createInterface() {}
    // The flag of the running table flow object that the end-of-game process takes.
    virtual bool runningTableFlag() { return false; }
};

// A texture object of the GUI library, as the table uses it: its numbered pictures, the
// resume counter, the trophies and the player planes. The default never loads anything.
class GuiTexture {
public:
    virtual ~GuiTexture() {}
    // Loads the named texture (with shared, one already loaded is referenced); false when
    // nothing loads.
    virtual bool create(const Qo::PureString& name, bool shared) {
        (void)name, (void)shared;
        return false;
    }
    // References the texture bound as "textureSampler" on that surface of the node.
    virtual void createRef(Qo::Fp::Space& node, int surface) { (void)node, (void)surface; }
    // Binds this object's texture as "textureSampler" of that surface's material.
    virtual void setPlane(Qo::Fp::Space& node, int surface) { (void)node, (void)surface; }
    virtual void upload() {}
    virtual void destroy() {}
    virtual bool isLoaded() const { return false; }
};

// The GUI library: script VM, class registry, the GUI itself.
class Gui {
public:
    virtual ~Gui() {}
    // The GUI graphics path (prefix of the GUI's model and pictures); empty by default.
    virtual Qo::String gfxPath() { return Qo::String(); }
    // A new texture object; the caller owns it.
    virtual GuiTexture* createTexture() { return new GuiTexture; }
    virtual void initScriptVM() {}
    virtual void initializeClassRegistry() {}
    virtual void initialize() {}
    // Takes everything the GUI put on the graphics context off it, before the context goes.
    virtual void shutdown() {}
    virtual void setFrameTime(float dt) { (void)dt; }
    virtual void setJapaneseLineBreaking() {}
    // The GUI's configuration path, to which configuration file names are appended.
    virtual Qo::String configPath() { return Qo::String(""); }
};

// The game's sound manager.
class Sound {
public:
    virtual ~Sound() {}
    virtual void initialize(int voices, int a, int b) { (void)voices, (void)a, (void)b; }
    virtual void addSearchPath(const Qo::PureString& path) { (void)path; }
    virtual void setMusicFactor(float target, float rate) { (void)target, (void)rate; }
    virtual void process(float dt) { (void)dt; }
    // Loads a sound file; its sound id, -1 when it does not load.
    virtual int loadWave(const Qo::PureString& name) {
        (void)name;
        return -1;
    }
    virtual float musicVolume() { return 0; }
    // The pitch of the pinball sounds (1 normal).
    virtual void setPinballPitch(float pitch) { (void)pitch; }
    virtual void setMusicVolume(float volume) { (void)volume; }
    // Clears the music-muted flag and resumes every music voice.
    virtual void unmuteMusic() {}
    // Stops and frees every voice of a type (0 and 1: the effect sounds).
    virtual void killAllByType(int type) { (void)type; }
    // The handle of a registered sound by name, -1 when none.
    virtual int findWave(const Qo::PureString& name) {
        (void)name;
        return -1;
    }
    // The name a handle was registered under; empty for an unknown handle.
    virtual Qo::String waveName(int sfx) {
        (void)sfx;
        return Qo::String();
    }
    // Pauses / resumes every voice of a type (0 and 1: the effect sounds), under the
    // sound manager's lock.
    virtual void pauseAllByType(int type) { (void)type; }
    virtual void resumeAllByType(int type) { (void)type; }
    // Frees the data of every sound that is not a GUI sound.
    virtual void freeNonGuiSounds() {}
};

// The game GUI frame (GUI sounds, the first GUI flow object, message boxes, the main menu's
// events) and the game screens (the menus' skin handler, the result screen, the tutorial layer).
class GuiFrame {
public:
    virtual ~GuiFrame() {}
    // The GUI's host, handed to the GUI root at start-up (which then owns it); by default a
    // minimal host of the shell's view (ShellGuiHost).
    virtual GUI::cGUIParamHolder* createGuiHost();
    virtual void initializeSounds() {}
    // The first flow object after the start-up steps; the caller owns it.
    virtual GameFlowObject* createFirstScreen();
    // Shows a message box with one text key and one button key.
    virtual void showMessageBox(const Qo::PureString& textKey, const Qo::PureString& buttonKey) {
        (void)textKey, (void)buttonKey;
    }
    // The running table's pause-menu object: whether the table is drawn into a custom
    // viewport (custom false by default, aspect left as it is), the table's reset notice,
    // and whether the object has finished its post-initialisation.
    virtual void tableViewportInfo(float& aspect, bool& custom) {
        (void)aspect;
        custom = false;
    }
    virtual void onResetTable() {}
    virtual bool pauseMenuReady() { return false; }
    // Activates or deactivates the operator-menu mode layer ("OpMenuLayer"); false when
    // the GUI has no such layer.
    virtual bool setOperatorMenuLayer(bool active) {
        (void)active;
        return false;
    }
    // A message box with a text key and two buttons; a handle for questionCloseEvent, 0 when
    // no box could be shown.
    virtual int showQuestion(const Qo::PureString& textKey, const Qo::PureString& firstKey,
                             const Qo::PureString& secondKey) {
        (void)textKey, (void)firstKey, (void)secondKey;
        return 0;
    }
    // -1 while the box is open; then its close event: 0 the first button, 1 the second,
    // 6 closed otherwise (also for a box that was never shown).
    virtual int questionCloseEvent(int box) {
        (void)box;
        return kQuestionClosedOtherwise;
    }
    static constexpr int kQuestionClosedOtherwise = 6;
    // The main menu's root screen opened (true) or closed (false).
    virtual void onMainMenuRootScreen(Qo::Delegate<void(bool)> handler) { (void)handler; }

    // The game screens. The menus' skin handler:
    virtual void skinHandlerInitialize(const Qo::PureString& path) { (void)path; }
    // Null: every model.
    virtual void skinUpdateMaterials(Qo::Fp::Model* model) { (void)model; }
    virtual void skinHandlerProcess(float dt) { (void)dt; }
    virtual bool skinChangePrepared() { return true; }
    virtual void setGuiSkin(int contextId) { (void)contextId; }
    virtual void refreshGuiSkin(int contextId, bool force) { (void)contextId, (void)force; }
    // Hands the end-of-game process and the table's record to a screen's result interface;
    // activates a screen of a layer with flags.
    virtual void showGameResult(const Qo::PureString& layer, const Qo::PureString& screen,
                                PlatformLib::Process* finish, TableInfo* info) {
        (void)layer, (void)screen, (void)finish, (void)info;
    }
    virtual void activateScreen(const Qo::PureString& layer, const Qo::PureString& screen, int flags) {
        (void)layer, (void)screen, (void)flags;
    }
    // Starts a tutorial layer on a page set; false when the layer is not a tutorial layer.
    virtual bool activateTutorialLayer(const Qo::PureString& layer, const Qo::PureString& pageSet) {
        (void)layer, (void)pageSet;
        return false;
    }
    // False also when the layer is not a tutorial layer.
    virtual bool tutorialLayerActive(const Qo::PureString& layer) {
        (void)layer;
        return false;
    }

    // ---- the played table's pause menu, message boxes and result screen ----
    // A message box shows.
    virtual bool messageBoxActive() { return false; }
    // The pause menu holds the table paused; the pause menu is open; opens the pause screen.
    virtual bool tablePaused() { return false; }
    virtual bool pauseMenuActive() { return false; }
    virtual void openPauseScreen() {}
    // The pause menu's notice window: clears it; ready for a notice.
    virtual void resetNotify() {}
    virtual bool notifyWindowReady() { return false; }
    // Hands a notice text to the pause menu's in-game notice window.
    virtual void setNotify(const Qo::PureUcs2& text) { (void)text; }
    // Plays a GUI sound by name.
    virtual void playSfx(const Qo::PureString& name) { (void)name; }
    // A flow change runs (the game flow's, by default).
    virtual bool flowChangeRunning();
    // The hot-seat result screen's list of (player number, score), cleared and refilled.
    virtual void setHotseatResults(const int* players, const unsigned long long* scores, int count) {
        (void)players, (void)scores, (void)count;
    }
    // ---- what the table GUI asks of the pause menu ----
    // Applies the stored table viewport when one is set: its aspect and true; else false.
    virtual bool setTableViewport(float& aspect) {
        (void)aspect;
        return false;
    }
    // The operator-menu mode layer ("OpMenuLayer") is visible; the notice counter runs.
    virtual bool operatorMenuLayerVisible() { return false; }
    virtual bool notifyCounterActive() { return false; }
    virtual void preRenderTableGui() {}

    // ---- the running table's pause-menu object, driven by the table flow object ----
    // Until the game screens exist the default draws the table over the whole display and
    // never holds it.
    virtual void pauseMenuCreateLayers(const Qo::PureString& cfg) { (void)cfg; }
    virtual void pauseMenuSetGameType(int gameType) { (void)gameType; }
    // A meta game's information layer (its name and layer argument) for a table.
    virtual void pauseMenuAddMetaGameLayer(const Qo::PureString& name, int layer) { (void)name, (void)layer; }
    virtual void pauseMenuAddTo(Qo::LoadRepository& repository) { (void)repository; }
    virtual void pauseMenuInitialize(Qo::UploadRepository& repository) { (void)repository; }
    virtual void pauseMenuUpload() {}
    virtual void pauseMenuPostInitialize() {}
    virtual void pauseMenuProcess(float dt) { (void)dt; }
    virtual void pauseMenuPrerender() {}
    virtual void pauseMenuRemoveFrom() {}
    virtual void pauseMenuDestroy() {}
    virtual void pauseMenuResolutionChanged() {}
    virtual bool pauseMenuRendersTable() { return true; }
    virtual int pauseMenuRenderTargetFlags() { return 0; }
    // Draws the pause menu alone (the table is not drawn) with the render flags.
    virtual void pauseMenuRender(int flags) { (void)flags; }
    virtual void pauseMenuRenderGuiToPrimary(int flags) { (void)flags; }
    // Leaves the table for the main menu.
    virtual void changeToMainMenu() {}
    // A message box of a style with one button.
    virtual void showStyledMessageBox(const Qo::PureString& textKey, unsigned style,
                                      const Qo::PureString& buttonKey) {
        (void)style;
        showMessageBox(textKey, buttonKey);
    }
};

// The game object and GUI skin glue. The defaults are the real ones (GameObject.h).
class GameGlue {
public:
    virtual ~GameGlue() {}
    // The applet's game object's InitGameConfig and OnGameDataLoaded.
    virtual void initGameConfig();
    virtual void skinInitialize();
    virtual void skinProcess(float h);
    virtual void onGameDataLoaded();
    // The game object (the caller keeps it) and its Init.
    virtual cKELGame* createGame();
    virtual void initGame(cKELGame& game);
    // The game object's single-game end of a table.
    virtual void onSingleGameEnd(TableInfo* info, long long score, long long bestOneMinute,
                                 long long scoreSpeed, int legalState);
};

// One competition of a table: the score to beat and whose it is, with its two notice lines.
class Competition {
public:
    int64_t targetScore = 0;
    // 0: the player's own score.
    int kind = 0;

    virtual ~Competition() {}
    // The notice lines while it is to be beaten (beaten false) or once it was.
    virtual Qo::Ucs2 GetDescTop(bool beaten, long long score) {
        (void)beaten, (void)score;
        return Qo::Ucs2();
    }
    virtual Qo::Ucs2 GetDescBottom(bool beaten, long long score) {
        (void)beaten, (void)score;
        return Qo::Ucs2();
    }
    // The two lines the score counter shows on the way to it.
    virtual Qo::Ucs2 GetProgressText(long long score) const {
        (void)score;
        return Qo::Ucs2();
    }
};

// A table's competition handler and competition score counter (leaderboards).
class CompetitionHandler {
public:
    // The last beaten competition value, the handler's saved record.
    int64_t lastBeaten = 0;
    // The competition to beat (-1 none) and the legal state the handler recorded.
    int currentIndex = -1;
    int legalState = 0;

    virtual ~CompetitionHandler() {}
    // The record: the last beaten value, 8 bytes big-endian.
    virtual void save(Qo::OutputStream& out) {
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = uint8_t(uint64_t(lastBeaten) >> (56 - 8 * i));
        out.writeSafe(bytes, 8);
    }
    // The played table's calls: the competitions start over; the table info reaches it.
    virtual void PostInitialize() {}
    virtual void Reset(bool full) { (void)full; }
    virtual void setTableInfo(TableInfo* info) { (void)info; }
    // Rebuilds the score targets from the running score.
    virtual void Update(long long score) { (void)score; }
    // The competition of an index; null outside the list (the default list is empty).
    virtual Competition* competitionAt(int index) {
        (void)index;
        return nullptr;
    }
    // The competition to beat; null when none.
    Competition* current() { return currentIndex >= 0 ? competitionAt(currentIndex) : nullptr; }
    bool HasCompetition() { return current() != nullptr; }
    // Selects the next competition to beat at this score (the current index); null when none.
    virtual Competition* FindCompetition(long long score) {
        (void)score;
        return nullptr;
    }
    // The competition this score has just beaten; null when none.
    virtual Competition* FindBeatenCompetition(long long score) {
        (void)score;
        return nullptr;
    }
    virtual void load(Qo::InputStream& in) {
        uint8_t bytes[8];
        in.fread(bytes, 8);
        if (in.hasFailed())
            return;
        uint64_t v = 0;
        for (uint8_t b : bytes)
            v = (v << 8) | b;
        lastBeaten = int64_t(v);
    }
};
class CompetitionScoreCounter {
public:
    virtual ~CompetitionScoreCounter() {}
    // The played table's calls: the counter and its competition statistics start over.
    virtual void Reset() {}
    virtual void resetStatistics() {}
    // The score's progress towards the competition.
    virtual void Update(const Competition& competition, long long score) { (void)competition, (void)score; }
    // What the in-game HUD shows: while active, the progress text, re-read whenever the update
    // count moves.
    virtual bool IsActive() const { return false; }
    virtual Qo::PureUcs2 GetProgressText() const { return Qo::PureUcs2(); }
    virtual int GetUpdateCount() const { return 0; }
};

// Networking and leaderboards: the network state, the ranking system.
class Online {
public:
    virtual ~Online() {}
    // A table's competition handler and score counter; the caller owns them.
    virtual CompetitionHandler* createCompetitionHandler() { return new CompetitionHandler; }
    virtual CompetitionScoreCounter* createCompetitionScoreCounter() { return new CompetitionScoreCounter; }
    // Achievements: enabled with a user signed in; unlocked (an unknown id counts as locked);
    // unlocking one.
    virtual bool achievementsEnabled() { return false; }
    virtual bool isAchievementUnlocked(int id) {
        (void)id;
        return false;
    }
    virtual void setAchievementUnlocked(int id) { (void)id; }
    // Raised whenever achievements change (offline 0).
    virtual int achievementChangeCounter() { return 0; }
    // The social trophy groups (offline none): the index of the group with that id (-1 none) and
    // the group at an index (null outside the list).
    virtual int socialTrophyGroupCount() { return 0; }
    virtual const SocialTrophyGroup* socialTrophyGroup(int index) {
        (void)index;
        return nullptr;
    }
    virtual int findSocialTrophyGroup(int id);
    // The signed-in user's name on the online service (offline empty).
    virtual Qo::Ucs2 userOnlineName() { return Qo::Ucs2(); }
    // The social network's preparing and publishing processes: none in this system.
    virtual PlatformLib::PPtr<cVudavivPrepareFBPublishProcess> createPrepareFBPublishProcess();
    virtual PlatformLib::PPtr<PlatformLib::Process> createFBPublishProcess(const Qo::PureUcs2& message,
                                                                           const Qo::PureUcs2& story,
                                                                           int contextId, long long value) {
        (void)message, (void)story, (void)contextId, (void)value;
        return PlatformLib::PPtr<PlatformLib::Process>();
    }
    virtual void netInit() {}
    virtual void netUpdate() {}
    virtual void rankingInit() {}
    virtual void rankingDestroy() {}
    // The presence handler (the caller keeps it) and its SetPresence.
    virtual cVudavivPresenceHandler* createPresenceHandler() { return nullptr; }
    virtual void setPresence(cVudavivPresenceHandler& handler, const Qo::PureString& text) {
        (void)handler, (void)text;
    }
    // The RZT display's counter: a shown message box disables the display, its end enables it
    // again.
    virtual void disableRztDisplay() {}
    virtual void enableRztDisplay() {}
    // The friends leaderboard's UpdateNode.
    virtual void updateFriendsNode(int table, long long score) { (void)table, (void)score; }
    // Fetches a friends leaderboard view, refreshed when older than maxAge seconds; the
    // holder keeps it.
    virtual void fetchFriendsLeaderboard(int view, float maxAge) { (void)view, (void)maxAge; }

    // The game-server connection: its state, and connecting it (address, title code, client
    // number, connection type).
    virtual int gameServerState() { return 0; }
    virtual void connectGameServer(const Qo::PureString& address, const Qo::PureString& title, int client,
                                   int type) {
        (void)address, (void)title, (void)client, (void)type;
    }
    // The game-server user login process and the edition's online configuration, made on
    // first use.
    virtual void ensureUserProcess() {}
    virtual void ensureOnlineConfig() {}
    // The online configuration's tutorial switches, at the configuration's defaults while no
    // server has tuned them ("TutorialEnabled" and "TutorialPopUp" true: the tutorial shows at
    // the first play).
    virtual bool tutorialEnabled() { return true; }
    virtual bool tutorialForced() { return true; }
    // The game-server facade: Init, Destroy, signed in, and its login-changed event.
    virtual void initGameServer() {}
    virtual void destroyGameServer() {}
    virtual bool isSignedIn() { return false; }
    virtual void onLoginChanged(Qo::Delegate<void(int)> handler) { (void)handler; }
    // The achievement handler's Init and InitFullGame.
    virtual void initAchievements() {}
    // The friends leaderboard holder and the king info holder, made on first use.
    virtual void ensureLeaderboardHolders() {}
    // The end-of-game process of a table (a cVudavivFinishSingleGameProcess). Offline: finished
    // at once, holding the score counter made from the local profile.
    virtual PlatformLib::PPtr<PlatformLib::Process>
    createFinishSingleGameProcess(int contextId, long long score, int mode, bool flag);
};

// Catalogue and store.
class Catalogue {
public:
    virtual ~Catalogue() {}
    virtual void storeInit() {}
    virtual void init() {}
    virtual void update(float dt) { (void)dt; }
    virtual void importableInit() {}
    // The game-server address the catalogue names.
    virtual Qo::String gameServerAddress() { return Qo::String(""); }
    // The configuration's "FacebookActor" (offline empty).
    virtual Qo::Ucs2 facebookActor() { return Qo::Ucs2(); }
    // The push-notification manager (made on first use) and whether it may show pop-ups.
    virtual void ensurePushManager() {}
    virtual void setPushPopupsAllowed(bool allowed) { (void)allowed; }
    // Store prices: forgets the cached product information; asks the prices of offers.
    virtual void clearProductInfo() {}
    virtual void requestPrices(const Qo::DynamicArray<Qo::String>& offerIds) { (void)offerIds; }
    // The start-up paid-app process, unless one runs.
    virtual void startPaidAppProcess() {}
};

// The user profile, the game configuration, the installed tables and the table list.
class PlayerData {
public:
    virtual ~PlayerData() {}
    virtual void gameConfigInit() {}
    virtual void initializeTableInfo() {}
    virtual void refreshFsTableInfo() {}
    // At exit, before the display goes.
    virtual void releaseTableInfo() {}
    virtual void tableListInit() {}
    virtual void tableListUpdate() {}
    // The user profile is built: these reach the program's one profile.
    // The orientation chosen in the visual settings (AA section) back to 0.
    virtual void resetScreenOrientation();
    virtual bool profileInitialised();
    virtual void profileInit();
    // The saved profile has been read into the sections (or found missing or damaged).
    virtual bool profileLoaded();
    virtual void profileProcess(float dt);
    // Writes at once what waits to be saved (the will-terminate and background paths).
    virtual void profileWriteNow();
};

// Platform glue: the device's identifier and memory. The defaults are the real Linux ones.
class Platform {
public:
    virtual ~Platform() {}
    virtual Qo::String deviceUID();
    // Physical memory in MiB.
    virtual int totalMemory();
    // The folders where downloaded tables are kept; empty when the platform has none.
    virtual Qo::String libraryPath();
    virtual Qo::String libraryCachesPath();
};

// The seams in use: the inert defaults until something installs others.
struct All {
    Telemetry* telemetry;
    Text* text;
    Controller* controller;
    TableRuntime* tableRuntime;
    Gui* gui;
    Sound* sound;
    GuiFrame* guiFrame;
    GameGlue* glue;
    Online* online;
    Catalogue* catalogue;
    PlayerData* playerData;
    Platform* platform;
};

extern All current;
// Puts the inert defaults back.
void reset();

} // namespace Seams
