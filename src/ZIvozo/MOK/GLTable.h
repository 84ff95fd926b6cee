#pragma once

// The host of one running table's logic: the engine that holds the table's logic objects and
// the table factory through which they reach the table's model and physics. It owns the
// PlayTable, finds and reads the logic file, looks up the logic's service objects by class
// name, applies the physics descriptor, keeps the permanent settings in the profile, runs the
// frame's logic steps in their fixed order and offers the logic and the GUI its services.

#include "PhysicsDescriptors/PhysicsDescriptors.h"
#include "PlatformLib/HashMap.h"
#include "Qo/Array.h"
#include "Qo/String.h"
#include "Sound/SfxManager.h"
#include "Table/PlayTable.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/Common/Core/Settings.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrixHost.h"
#include "ZIvozo/MOK/GameStatistics.h"
#include "ZIvozo/MOK/Lights/Lamps.h"
#include "ZIvozo/MOK/MOKServices.h"
#include "ZIvozo/MOK/Tweaks.h"

#include <stdint.h>

class AnimationPlayer;
class GLController;
class DirectPositionedSoundBase;
class TableInfo;

namespace Physics {
class Ball;
}

// 0 single, 1 online multiplayer, 2 to 4 hot seat, -1 local split screen.
typedef int MOKMultiplayerMode;
// 0 legal, 1 slowed, 2 not factory settings, 3 a further cause.
typedef int MOKLegalState;
typedef int OSBComponent;
typedef int OSBPosition;

struct HighScoreEntry {
    GLUcs2 name;
    int64_t score = 0;
    bool flag = false;
};

// One on-screen button.
struct OSBState {
    bool state = false;
    bool enabled = false;
    OSBPosition position = 0;
    GLStr texture;
    GLStr disabledTexture;
};

// The in-game HUD's on-screen buttons, registered with the host interface by the GUI.
class OSBInterface : public GLComponentInterface {
public:
    static const char* GetComponentInterfaceName() { return "OSBInterface"; }
    GLStr GetComponentInterfaceType() override { return GLStr::Ref("OSBInterface"); }
    virtual void SetOSBComponentState(GLEngine* engine, OSBComponent component, const OSBState& state) = 0;
};

// An object waiting for a playfield animation to end.
class AnimFinishedNotificationTarget {
public:
    virtual ~AnimFinishedNotificationTarget() {}
    virtual bool NeedAnimNotification() = 0;
    virtual void AnimFinished(bool finished) = 0;
};

// Entries are sorted by player, then priority (value, ascending), then the order they were
// added in; a look-up takes every entry of one player.
struct MechaListKey {
    AnimationPlayer* player = nullptr;
    int value = 0;
    bool operator<(const MechaListKey& other) const {
        if (player != other.player)
            return uintptr_t(player) < uintptr_t(other.player);
        return value < other.value;
    }
};

class MechaList : public GLMultiMap<MechaListKey, AnimFinishedNotificationTarget*> {
public:
    Qo::String KeyToString(const MechaListKey& key) override;
    Qo::String ValueToString(AnimFinishedNotificationTarget* const& target) override;
    // The targets of one player in ascending priority, registration order within one.
    void GetTargets(AnimationPlayer* player, Qo::DynamicArray<AnimFinishedNotificationTarget*>& out);
};

// A logic ball as the ball registry sees it.
class BallService {
public:
    virtual ~BallService() {}
    // -1 until registered.
    virtual int GetBallIndex() = 0;
    virtual void SetBallIndex(int index) = 0;
    virtual Physics::Ball* GetPhysicsBall() = 0;
};

class GLTable : public GLEngine,
                public TableFactoryInterface,
                public PlayTableOwner,
                public DotMatrixHost,
                public LampHost {
public:
    static constexpr int osbCount = 7;
    static constexpr int maxBalls = 32;
    static constexpr int hostInterfaceVersion = 5;
    static constexpr const char* softResetKeyName = "XXXXXX";

    GLTable(TableInfo* info, MOKMultiplayerMode mode, const MOKTweaks& tweaks, int diridVersion,
            int debugVersion, int version, MOKServiceResolver* resolver = nullptr);
    ~GLTable() override;
    GLTable(const GLTable&) = delete;
    GLTable& operator=(const GLTable&) = delete;

    // ---- engine operations ----
    GLStr GetID() override;
    void Reset() override;
    void AddToLoadRepository(Qo::PureString tableModel, Qo::PureString scoreModel) override;
    void Initialize() override;
    void PostInitialize() override {}
    void PreProcess(float dt) override;
    void Process(float dt) override;
    using GLEngine::PostProcess;
    virtual void PostProcess(float dt, bool physicsRan);
    bool CheckUserFlag(GLStr flag) override;
    // The diagnostic dumps: the tweaks, each processing queue, the resource owners (running
    // ones first, each pass from the last in the engine's list to the first), the display
    // and every task manager.
    void Dump() override;
    // The table's shut-down (also reached from the process's shut-down registry); once only.
    void Shutdown() override;
    PermanentStorage* GetPermanentStorage() override { return &m_Storage; }

    // ---- logic file ----
    void LoadDIrid();
    Qo::String GetGLDir();
    Qo::String GetGLFileName();
    // A refused binary file leaves no object, connection or storage group behind.
    void Parse(const Qo::PureString& path);
    // Whether a logic file was found and read.
    bool IsLogicRead() const { return m_LogicRead; }
    // The folder rules on their own: the first candidate folder with at least one entry.
    static Qo::String FindGLDir(const Qo::PureString& platformPath, const Qo::PureString& commonPath,
                                int folderNumber);
    static Qo::String FindGLFileName(const Qo::PureString& dir);

    // ---- platform ----
    int GetPlatform() const override;
    // The table's display object; the dot-matrix language comes with
    // DotMatrixHost::GetDMLanguage.
    DotMatrix* GetDotMatrix() override;
    GLStr GetPlatformName() const;
    // The text of "LANG_LANG" in the game's language (English table, then the key itself,
    // when it lacks it), as UTF-8.
    GLStr GetLanguage();
    int GetVersion() const { return hostInterfaceVersion; }

    // ---- initialisation steps ----
    void PreInitPhysics();
    void InitPhysics();
    void InitPorszivo();

    // ---- frame ----
    void ProcessCoreGL(float scaledDt);
    void SoftReset();
    void ModifyLegalState(MOKLegalState state);
    void HandleArcadeFXsChanges();

    // ---- game flow ----
    void Start();
    void Restart();
    void GameBegin();
    void GameEnd(uint64_t score, uint64_t bestOneMinute, uint64_t scoreSpeed, int unused);
    void HotseatGameEnd(int players, uint64_t s1, uint64_t s2, uint64_t s3, uint64_t s4);
    bool IsGameOver() const { return m_Table && m_Table->gameOver; }
    bool IsActive() override;
    int64_t GetScore() override;
    void SetNBalls(int n);
    void SetScorePS3(uint64_t score);
    // Offers an extra-ball purchase through the store's component; false when there is none
    // or it is not enabled. While it runs, each frame's post-processing polls it and hands
    // the answer to the ball manager.
    bool BuyExtraBall();
    bool IsPurchasePending() const { return m_PurchasePending; }

    // ---- legal state, factory settings ----
    bool SetLegalState(MOKLegalState state);
    MOKLegalState GetLegalState() const { return m_LegalState; }
    bool IsFactorySettings();
    void OperatorMenuFactorySettingsWarning();

    // ---- operator menu ----
    void OpenOperatorMenu() override;
    void StartOpMenu();
    void SetOperatorMenuMode(int mode) override;
    void SetOperatorMenuSize(int size);
    void SetOperatorMenuPosition(int position);
    bool IsOperatorMenuMode();

    // ---- high scores, statistics texts ----
    void GetHighScores();
    void AddLocalHighScore(const GLUcs2& name, long long score, bool flag);
    const Qo::DynamicArray<HighScoreEntry>& GetLocalHighScores() const { return m_HighScores; }
    int GetStatsNum();
    const char* GetStatName(int index);
    const char* GetStatValue(int index, int flag);

    // ---- on-screen buttons ----
    void SetOSBState(OSBComponent c, bool state, bool enabled, OSBPosition position, const GLStr& texture,
                     const GLStr& disabledTexture);
    const OSBState& GetOSBState(int c) const { return m_OSB[c]; }

    // ---- balls, sounds, events, animations, debug keys ----
    void RegisterBall(BallService* ball);
    BallService* GetBall(int index) const {
        return index >= 0 && index < m_Balls.count ? m_Balls[index] : nullptr;
    }
    int GetBallSlotCount() const { return m_Balls.count; }
    uint32_t& GetBallMask() { return m_BallMask; }
    // The callout channel: waiting requests {callout object, engine time of the request},
    // oldest first; the current callout and its voice (null when it got none).
    struct DPSEntry {
        DirectPositionedSoundBase* object = nullptr;
        float time = 0;
    };
    void QueueDPS(DirectPositionedSoundBase* object, float time);
    int GetDPSStackSize() const { return m_DPS.count; }
    // Removes and answers the oldest request; false (entry untouched) when none waits.
    bool GetNextDPS(DPSEntry& entry);
    DirectPositionedSoundBase* GetCurrentDPS() const { return m_CurrentDPS; }
    void SetCurrentDPS(DirectPositionedSoundBase* object) { m_CurrentDPS = object; }
    SfxInstance& GetCurrentDPSVoice() { return m_CurrentDPSVoice; }
    void RegisterEvent(const GLStr& name, GLTarget* event) override;
    GLTarget* GetEvent(const Qo::PureString& name) override;
    AnimationPlayer* AddAnimationPlayer(GLTarget& owner, const Qo::PureString& name);
    AnimationPlayer* AddAnimationBallPlayer(GLTarget& owner, const Qo::PureString& name, int ball);
    MechaList& GetMechaList() { return m_MechaList; }
    void RegisterDebugKey(GLTarget* keys, DebugKeyService* key, const GLStr& name);
    void CreateDebugKey(DebugKeyService* key, const GLStr& name);
    int GetDebugKeyIndex(const Qo::PureString& name) const;

    // ---- table guide ----
    void HowToPlayStart();
    void HowToPlayPage(int page);
    void HowToPlayFinish();

    // ---- cameras, effects, display, input ----
    void SetFixedCameraMode(const Qo::PureString& camera, bool on);
    void SetSixaxisCameraMode(const Qo::PureString& centre, const Qo::PureString& start,
                              const Qo::PureString& end, const Qo::PureString& startCamera,
                              const Qo::PureString& endCamera);
    void SetSingleBallCameraMode(int ball, const Qo::PureString& centre, const Qo::PureString& start,
                                 const Qo::PureString& end, const Qo::PureString& startCamera,
                                 const Qo::PureString& endCamera, bool on);
    void SetArcadeFXs(unsigned flags);
    void SetMultiDotmatrixColor(int colour);
    void Nudge(float x, float y);
    // Writes the value into the pressure limit of every controller interface with a used
    // flipper side.
    void SetArmSensitivity(float value);
    // The table's own controller; null when a test double stands in for it.
    GLController* GetController() const { return m_Controller; }

    // ---- debug powers: one gate ----
    // Open in test builds; otherwise only while the game is already not legal.
    bool DebugPowersAllowed() const;
    // One log line per table for every refused debug power.
    void LogDebugPowersRefused(const char* what);
    void SetGodMode(bool on);
    bool GetGodMode() const { return m_GodMode; }
    void SetTimeScale(float scale);
    float GetTimeScale() const { return m_TimeScale; }

    // ---- permanent storage ----
    // Without a logic read (none found or refused) the profile keeps the settings it holds.
    void CommitPermanent();

    // ---- table save state (GLTableStoredState.cpp) ----
    // Appends the stored table at the handler's position; false when a field did not fit.
    bool GetStoredState(DataBufferIOHandler& out, bool withHash);
    // Restores the table from the record at the handler's position. A refused record
    // leaves the running game untouched; a record that fails later leaves a reset table.
    bool SetStoredState(DataBufferIOHandler& in, bool withHash);
    float GetTableTime() override { return GetTime(); }
    float GetGameBeginTimeOfTable() override { return m_GameBeginTime; }

    // ---- fields the frame and the tests read ----
    PlayTable* GetPlayTable() const { return m_Table; }
    TableInfo* GetTableInfo() const { return m_TableInfo; }
    const MOKServices& GetServices() const { return m_Services; }
    // ---- LampHost ----
    Table* GetLampTable() override;
    AllLightController* GetAllLightController() override { return &m_AllLights; }
    int GetTableID() const { return m_TableID; }
    int GetGLFolderNumber() const { return m_GLDir; }
    int GetMultiplayerFlag() const { return m_MultiplayerFlag; }
    MOKMultiplayerMode GetMultiplayerMode() const { return m_MultiplayerMode; }
    // Bookings show their all-time values while set; not saved.
    bool GetAllTimeFlag() const { return m_AllTimeFlag; }
    void SetAllTimeFlag(bool on) { m_AllTimeFlag = on; }
    int GetPlayerCount() const { return m_PlayerCount; }
    float GetGameBeginTime() const { return m_GameBeginTime; }
    bool IsStarted() const { return m_Started; }
    void SetStarted(bool started) { m_Started = started; }
    bool IsCameraControlActive() const { return m_CameraControlActive; }
    bool IsCommitPending() const { return m_CommitPending; }
    int GetFrameCount() const { return m_FrameCount; }
    float GetHostTime() const { return m_HostTime; }
    float GetBallCollisionNudgeLimit() const { return m_BallCollisionNudgeLimit; }
    void SetBallCollisionNudgeLimit(float limit) { m_BallCollisionNudgeLimit = limit; }
    int GetMultiplayPenalty() const { return m_MultiplayPenalty; }
    unsigned GetArcadeFXFlags() const { return m_ArcadeFXFlags; }
    bool IsFollowingPlayerColour() const { return m_FollowPlayerColour; }
    void SetHotseatSaveMode(bool on) { m_HotseatSaveMode = on; }
    bool GetHotseatSaveMode() const { return m_HotseatSaveMode; }
    GameStatistics& GetStatistics() { return m_Statistics; }
    // The largest award of the current frame and where it was scored (null: no place); the
    // award goes back to 0 after each pop-up pass and at a reset, its place stays.
    int64_t GetTopScore() const { return m_TopScore; }
    Qo::Fp::Space* GetTopScoreSpace() const { return m_TopScoreSpace; }
    void SetTopScore(int64_t award, Qo::Fp::Space* space) {
        m_TopScore = award;
        m_TopScoreSpace = space;
    }
    void ClearTopScore() { m_TopScore = 0; }
    MOKTweaks& GetTweaks() { return m_Tweaks; }
    bool GetDebugPause() const { return m_DebugPause; }
    void SetDebugPause(bool on) { m_DebugPause = on; }

    // The next table id a GLTable takes.
    static int GetNextID();

#ifdef QO_TEST_HOOKS
    // Test builds only, never set by product code.
    static void TestSetDebugPowersSwitch(bool open) {
        s_TestDebugPowers = open;
    }
    void TestSetPlatform(int platform) {
        m_TestPlatform = platform;
    }
    void TestSetSelectedChallenge(int id) {
        m_TestChallenge = id;
    }
    // The Table's pressed debug key for the next PostProcess (-1 none).
    void TestPressDebugKey(int index) {
        m_TestDebugKey = index;
    }
    void TestSetMultiplayPenalty(int percent) {
        m_MultiplayPenalty = percent;
    }
    // Initialize looks the service up under another (test) class name, so that its
    // create-when-absent step can run; null puts the service's own name back.
    static void TestSetServiceClass(const char* service, const char* className);
    static void TestClearServiceClasses();
#endif
    // The selected challenge's id; -1 when none.
    int GetSelectedChallengeId() const;

private:
    class SoftResetKey : public DebugKeyService {
    public:
        GLTable* table = nullptr;
        void Press() override { table->SoftReset(); }
    };

    void FindServices();
    // Logs once per service that neither the resolver nor the logic provides.
    void LogMissing(const char* className);
    bool OperatorMenuPageShown();
    int PressedDebugKey();
    // Fires a signal of the ball manager's logic object by name.
    void FireBallManagerSignal(const char* name);
    void ResolveLogicServices();

    int m_GLDir;
    int m_TableID;
    TableInfo* m_TableInfo;
    float m_BallCollisionNudgeLimit;
    int m_MultiplayerFlag;
    MOKMultiplayerMode m_MultiplayerMode = 0;
    int m_PlayerCount;
    float m_TimeScale;
    float m_HostTime;
    float m_GameBeginTime;
    bool m_Started;
    bool m_AllTimeFlag = false;
    MOKServices m_Services;
    MOKServices m_Doubles;
    // The all-lamps registry; the lights service unless a test double replaces it.
    AllLightController m_AllLights;
    Qo::DynamicArray<PorszivoService*> m_Porszivos;
    Qo::DynamicArray<ArcadeFXService*> m_ArcadeFXs;
    Qo::DynamicArray<HighScoreEntry> m_HighScores;
    Qo::DynamicArray<BallService*> m_Balls;
    uint32_t m_BallMask;
    Qo::DynamicArray<DPSEntry> m_DPS;
    DirectPositionedSoundBase* m_CurrentDPS = nullptr;
    SfxInstance m_CurrentDPSVoice;
    MechaList m_MechaList;
    Qo::DynamicArray<DebugKeyService*> m_DebugKeys;
    // The table's debug-key names; a key's index in it selects its slot.
    Qo::DynamicArray<Qo::String> m_DebugKeyNames;
    PlatformLib::HashMap<GLStr, GLTarget*> m_Events;
    bool m_CameraControlActive;
    bool m_CommitPending;
    int m_MultiplayPenalty;
    MOKLegalState m_LegalState;
    unsigned m_ArcadeFXFlags;
    bool m_HotseatSaveMode;
    PermanentStorage m_Storage;
    int m_FrameCount;
    bool m_GodMode;
    OSBState m_OSB[osbCount];
    MOKTweaks m_Tweaks;
    GameStatistics m_Statistics;
    int64_t m_TopScore = 0;
    Qo::Fp::Space* m_TopScoreSpace = nullptr;
    PlayTable* m_Table;
    GLController* m_Controller = nullptr;
    bool m_FollowPlayerColour;
    bool m_DebugPause;
    bool m_OperatorMenuHidden;
    SoftResetKey m_SoftResetKey;
    Qo::DynamicArray<Qo::String> m_LoggedMissing;
    bool m_DebugPowersLogged;
    bool m_ShutDown = false;
    bool m_LogicRead = false;
    bool m_UncommittedLogged = false;
    bool m_PurchasePending = false;
#ifdef QO_TEST_HOOKS
    static bool s_TestDebugPowers;
    int m_TestPlatform = 0;
    int m_TestChallenge = -1;
    int m_TestDebugKey = -1;
#endif
};
