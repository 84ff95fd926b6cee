#pragma once

// The balls of a table and the ball manager's core: the logic ball ("Ball") that owns its
// simulated ball, the slow box that sets a ball's drag, the launcher's common data, the
// telemetry hub, and the ball manager's queries, ball registration, contact relay and save
// mirrors. The ball manager is the host's ball-manager service.

#include "Physics/Contact.h"
#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/MOK/ExtraBallHandler.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/MOKScoreboard.h"
#include "ZIvozo/MOK/MOKServices.h"
#include "ZIvozo/MOK/ScoreDisplaySetup.h"
#include "ZIvozo/MOK/StoredStateServices.h"

#include <stdint.h>

class Ball;
class BallManager;
class BallSaverBase;
class GLSensor;
class MaterialPhysicsDescriptor;

// The launch sequence: 0 idle, 1 ball requested, 2 ball prepared, 3 launched and watched.
typedef int PLLaunchSequenceState;

// Drag coefficients a ball takes on "setup".
// A slot's ball number as an index of the host's ball list, -1 for one no ball can have (a table
// has at most 32 balls): a huge number must not wrap onto a real ball.
int BallNumber(long long n);

class SlowBox : public GLTarget {
    GL_DECLARE_TARGET(SlowBox)
public:
    void Onsetup(const long long& ball);

#define QO_SLOWBOX_FLOAT(Name, Default)                                                                      \
    void Set##Name(const float& v) {                                                                         \
        Name = v;                                                                                            \
    }                                                                                                        \
    const float& Get##Name() const {                                                                         \
        return Name;                                                                                         \
    }                                                                                                        \
    float Name = Default;
    QO_SLOWBOX_FLOAT(v0, 0.0f)
    QO_SLOWBOX_FLOAT(v1, 0.0f)
    QO_SLOWBOX_FLOAT(v2, 0.0f)
    QO_SLOWBOX_FLOAT(angular_v0, 0.0f)
    QO_SLOWBOX_FLOAT(angular_v1, 0.0f)
    QO_SLOWBOX_FLOAT(angular_v2, 0.025f)
#undef QO_SLOWBOX_FLOAT
};

GL_DECLARE_OBJECT_PVP(SlowBox, SlowBox)

// One ball of the table: its number, fixed parameters and simulated ball.
class GLBall : public ArcadeFX, public BallService {
    GL_DECLARE_TARGET(GLBall)
public:
    // The index property's "unset" value: the table assigns the first free number.
    static constexpr long long unsetIndex = INT64_MIN;
    // A collision threshold no ball reaches: its particles never start.
    static constexpr float noParticles = 1000.0f;

    GL_SIGNAL_INDEX(Index)
    GL_SIGNAL_INDEX(mass)
    GL_SIGNAL_INDEX(BallContact)

    ~GLBall() override;

    void AddToLoadRepository() override;
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    void Initialize() override;
    void PostInitialize() override;
    void PreSave() override;
    bool PostLoad() override;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;
    void SetArcadeFXs(unsigned flags) override;

    // ---- BallService ----
    int GetBallIndex() override;
    void SetBallIndex(int i) override { index = i; }
    Physics::Ball* GetPhysicsBall() override;

    // Creates the simulated ball and hands it to the table (the ball manager calls it in
    // index order).
    void RegisterBall();
    void BallCaptured(bool captured);
    // The host's set of free balls after "Captured".
    void UpdateFreeMask();
    const long long& Getindex() const { return index; }
    float GetDefaultShadowHeight() const { return m_DefaultShadowHeight; }

    // ---- slots ----
    void OngetIndex();
    void Onphysics(const bool& on);
    void OngetMass();
    void OnsetMass(const float& m);
    void OnsetGravityMultiplier(const float& g);

    // ---- properties ----
    void SetCaptured(const bool& v) { Captured = v; }
    const bool& GetCaptured() const { return Captured; }
    void SetActiveSave(const bool& v) { ActiveSave = v; }
    const bool& GetActiveSave() const { return ActiveSave; }
    void Setindex(const long long& v) { index = v; }
    void SetballMaterialID(const long long& v) { ballMaterialID = v; }
    const long long& GetballMaterialID() const { return ballMaterialID; }
    void SetdefaultRestitutionCoefficient(const float& v) { defaultRestitutionCoefficient = v; }
    const float& GetdefaultRestitutionCoefficient() const { return defaultRestitutionCoefficient; }
    void SetgravityMultiplier(const float& v) { gravityMultiplier = v; }
    const float& GetgravityMultiplier() const { return gravityMultiplier; }
    void SetdefaultSlow(SlowBox* const& v) { defaultSlow = v; }
    SlowBox* const* GetdefaultSlow() const { return &defaultSlow; }
    void SetGeometry(const GLStr& v) { Geometry.Set(v); }
    const GLStr& GetGeometry() const { return Geometry; }
    void SetdefaultShadowLevel(const GLStr& v) { defaultShadowLevel.Set(v); }
    const GLStr& GetdefaultShadowLevel() const { return defaultShadowLevel; }
    void SetdefaultPhysics(const bool& v) { defaultPhysics = v; }
    const bool& GetdefaultPhysics() const { return defaultPhysics; }
    // Mass and Radius refuse values that are not finite or not above 0 (logged).
    void SetMass(const float& v);
    const float& GetMass() const { return Mass; }
    void SetRadius(const float& v);
    const float& GetRadius() const { return Radius; }

    // ---- fields, in this order ----
    bool ActiveSave = true;
    bool Captured = false;
    long long index = unsetIndex;
    long long ballMaterialID = 0;
    float defaultRestitutionCoefficient = 1.0f;
    float gravityMultiplier = 1.0f;
    SlowBox* defaultSlow = nullptr;
    GLStr Geometry;
    GLStr defaultShadowLevel;
    bool defaultPhysics = true;
    float Mass = 120.0f;
    float Radius = 0.0135f;

private:
    GLTable* Host();
    bool HotseatSaveMode();

    GLTarget* m_StickBarrier = nullptr;
    ::Ball* m_Ball = nullptr;
    float m_DefaultShadowHeight = 0;
    Qo::DynamicArray<MaterialPhysicsDescriptor*> m_CollisionDescriptors;
    bool m_StickBarrierLogged = false;
};

GL_DECLARE_OBJECT_PVP(GLBall, GLBall)

// The launcher's common data; the plunger and timed launchers derive from it.
class LauncherBase : public GLTarget {
    GL_DECLARE_TARGET(LauncherBase)
public:
    // The balls waiting in the ball house; none in the base.
    virtual int BallsInHouse() { return 0; }
    virtual void Process(float) {}
    // The balls inside the ball-house sensor, one bit per ball number.
    uint32_t BallHouseSet() const;

    void SetAutoLaunch(const bool& v) { AutoLaunch = v; }
    const bool& GetAutoLaunch() const { return AutoLaunch; }
    void SetlaunchReq(const int& v) { launchReq = v; }
    const int& GetlaunchReq() const { return launchReq; }
    void SetLaunchSequenceInitiated(const PLLaunchSequenceState& v) { LaunchSequenceInitiated = v; }
    const PLLaunchSequenceState& GetLaunchSequenceInitiated() const { return LaunchSequenceInitiated; }
    void SetballHouse(GLSensor* const& v) { ballHouse = v; }
    GLSensor* const* GetballHouse() const { return &ballHouse; }

    bool AutoLaunch = false;
    int launchReq = 0;
    PLLaunchSequenceState LaunchSequenceInitiated = 0;
    GLSensor* ballHouse = nullptr;
    // Not a property: the launchers that have a ball saver find it at their Initialize.
    BallSaverBase* ballSaver = nullptr;
};

// A ball-out outlet: triggered at every ball out that ends the ball, highest priority first.
class BalloutBase : public GLTarget {
    GL_DECLARE_TARGET(BalloutBase)
public:
    virtual void TriggerBallout() {}
    virtual bool IsConnected() { return false; }
    virtual int GetBPriority() { return -1; }
};

// Always fires "ballout".
class Ballout : public BalloutBase {
    GL_DECLARE_TARGET(Ballout)
public:
    GL_SIGNAL_INDEX(ballout)
    void TriggerBallout() override { EmitSignal(SignalballoutIndex()); }
    bool IsConnected() override;
    int GetBPriority() override { return int(int32_t(uint64_t(Priority))); }

    void SetPriority(const long long& v) { Priority = v; }
    const long long& GetPriority() const { return Priority; }
    long long Priority = 0;
};

// Fires "Ballout" only while its game mode is active; takes the mode's priority.
class OwnedBallout : public BalloutBase {
    GL_DECLARE_TARGET(OwnedBallout)
public:
    GL_SIGNAL_INDEX(Ballout)
    void Initialize() override;
    void TriggerBallout() override;
    bool IsConnected() override;
    int GetBPriority() override;

    void Setowner(GLResourceOwnerBase* const& v) { owner = v; }
    GLResourceOwnerBase* const* Getowner() const { return &owner; }
    GLResourceOwnerBase* owner = nullptr;
};

// Pushes every ball near its node away from it on "explode", with a rumble per ball pushed.
class Explosion : public GLTarget {
    GL_DECLARE_TARGET(Explosion)
public:
    void PreInitialize() override;
    void InitializeGeometry() override;
    void Onexplode();

    void SetGeometry(const GLStr& v) { Geometry.Set(v); }
    const GLStr& GetGeometry() const { return Geometry; }
    void SetMaxZ_distance(const float& v) { MaxZ_distance = v; }
    const float& GetMaxZ_distance() const { return MaxZ_distance; }
    void SetPower(const float& v) { Power = v; }
    const float& GetPower() const { return Power; }
    void SetRadius(const float& v) { Radius = v; }
    const float& GetRadius() const { return Radius; }
    ~Explosion() override { Geometry.Clear(); }

    GLStr Geometry;
    float MaxZ_distance = 999.0f;
    float Power = 1.0f;
    float Radius = 1.0f;

private:
    Qo::Fp::Space* m_Node = nullptr;
    BallManager* m_BallManager = nullptr;
    GLTable* m_Host = nullptr;
};

// The process-wide telemetry hub: a ball-search event (a position) and a ball-out event.
class TelemetryHandler {
public:
    typedef void (*BallSearchHandler)(void* user, const Qo::Vector3_float& position);
    typedef void (*BallOutHandler)(void* user);

    static TelemetryHandler& Get();

    void AddBallSearchHandler(BallSearchHandler handler, void* user);
    void AddBallOutHandler(BallOutHandler handler, void* user);
    void RemoveHandlers(void* user);
    // Every handler in registration order, those added meanwhile included.
    void TriggerBallSearch(const Qo::Vector3_float& position);
    void TriggerBallOut();

private:
    TelemetryHandler() {}
    struct SearchEntry {
        BallSearchHandler handler;
        void* user;
    };
    struct OutEntry {
        BallOutHandler handler;
        void* user;
    };
    Qo::DynamicArray<SearchEntry> m_BallSearch;
    Qo::DynamicArray<OutEntry> m_BallOut;
};

class DMInterface;

// The table's game controller: players, balls, queries about them and the contact relay.
class BallManager : public ExtraBallHandler,
                    public BallManagerService,
                    public BallManagerStoredStateService,
                    public TweaksLauncherService {
    GL_DECLARE_TARGET(BallManager)
public:
    static constexpr int notFixed = INT32_MIN;
    static constexpr int playerSlots = 4;
    // One player's stored table-logic state at most.
    static constexpr unsigned slotCapacity = 262144;

    // The logic's ball manager, null without an engine or without one.
    static BallManager* Of(GLEngine* engine) {
        return engine ? dynamic_cast<BallManager*>(engine->GetSingleton(GLStr::Ref("BallManager"), false))
                      : nullptr;
    }

    GL_SIGNAL_INDEX(penalty)
    GL_SIGNAL_INDEX(startBallOutGame)
    GL_SIGNAL_INDEX(manualLaunchNeed)
    GL_SIGNAL_INDEX(gameOver)
    GL_SIGNAL_INDEX(StartStartGameGame)
    GL_SIGNAL_INDEX(networkWaitingMessage)
    GL_SIGNAL_INDEX(autoLaunchNeed)
    GL_SIGNAL_INDEX(hideBall)
    GL_SIGNAL_INDEX(ballsLeftOnThePlayfield)
    GL_SIGNAL_INDEX(playerSelected)
    GL_SIGNAL_INDEX(shutdownSequenceInitiated)
    GL_SIGNAL_INDEX(prepareGameOver)
    GL_SIGNAL_INDEX(RESET)
    GL_SIGNAL_INDEX(PIP_Config_Changed)

    ~BallManager() override;
    void PreInitialize() override;
    void Initialize() override;
    void PostInitialize() override;
    void PreSave() override;
    bool PostLoad() override;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;

    // ---- TweaksLauncherService: the table's launcher as the special game end reads it ----
    int GetLaunchSequenceInitiated() override { return m_Launcher ? m_Launcher->LaunchSequenceInitiated : 0; }
    bool GetAutoLaunch() override { return m_Launcher && m_Launcher->AutoLaunch; }

    // ---- BallManagerService ----
    GLTarget* GetTarget() override { return this; }
    void Start() override;
    void InitialReset() override;
    void Process(float dt) override;
    int64_t GetMaxScore() override;
    int64_t GetPlayerScore(unsigned player) override;
    bool IsActive() override;
    int GetBallsLeftOnThePlayfield() override;
    void SetRun(bool run) override { Run = run; }
    void IncLaunchReq() override;
    void SetAutoLaunch(bool on) override;
    uint32_t BallsInTable() override;
    void PrepareGameOver(bool offerPurchase) override;
    void ExtraBallPurchased() override;

    // ---- BallManagerStoredStateService ----
    void GetStoredState(DataBufferIOHandler& out) override;
    bool SkipStoredState(DataBufferIOHandler& in) override;
    bool SetStoredState(DataBufferIOHandler& in) override;

    // ---- players ----
    // Begins player p's turn.
    void SelectPlayer(unsigned p);
    // Player p's slot takes the whole table-logic state; false (slot kept, logged) when it
    // does not fit.
    bool StoreState(int p, bool hotseat);
    // The table logic takes player p's slot, or the table is reset when the slot is empty;
    // false when the slot does not load.
    bool RestoreState(int p, bool hotseat);
    unsigned GetStoredSize(int p) const { return m_Slots[p].size; }
    uint64_t GetStoredScore(int p) const { return m_Slots[p].score; }
    const unsigned char* GetStoredBytes(int p) const { return m_Slots[p].data; }

    // ---- score texts ----
    // Rebuilds the score texts from the active setup on "DMI"; nothing without either.
    void SetupTXT();
    void SetDetailedScoreFeedback(bool on);
    // The current texts (empty without an instance).
    GLUcs2 GetPointsText() const;
    GLUcs2 GetPlayerText() const;
    GLUcs2 GetBallText() const;
    GLUcs2 GetScoreSpeedText() const;
    GLUcs2 GetBestMinuteText() const;
    // The table is tilted (the nudge manager's tilt has reached its limit).
    bool IsTilted();

    int BallsInGame() override;
    int BalloutAtCount() override { return BalloutAt; }
    // Registers the waiting balls strictly in index order from the next index.
    void RegisterBalls();
    void AddPendingBall(GLBall* ball) { m_Pending.add(ball); }
    void RelayBallContacts();
    GLTable* GetHost() const { return m_Host; }
    // Every outlet, highest priority first (sorted once at initialisation).
    const Qo::DynamicArray<BalloutBase*>& GetOutlets() const { return m_Outlets; }
    void TriggerOutlets();
    LauncherBase* GetLauncher() const { return m_Launcher; }
    GLBall* GetGLBall(long long number);
    void SetStoredScore(int player, uint64_t score) { m_Slots[player].score = score; }

    // ---- slots ----
    void Onballout(const long long& ball);
    void OnstartGame(const long long& players);
    void OndebugBallReset();
    void OnballoutFinished();
    void OnpenaltyFinished();
    void OnsetBallPerGame(const long long& n);
    void OngameOverPrepared();
    void OnsetBallsContactCalculation(const bool& on) { ballsContactCalculation = on; }

#define QO_BM_PROPERTY(Type, Name, Default)                                                                  \
    void Set##Name(const Type& v) {                                                                          \
        Name = v;                                                                                            \
    }                                                                                                        \
    const Type& Get##Name() const {                                                                          \
        return Name;                                                                                         \
    }                                                                                                        \
    Type Name = Default;
    QO_BM_PROPERTY(int, LegalState, 0)
    QO_BM_PROPERTY(bool, DotmatrixVisible, false)
    QO_BM_PROPERTY(float, BallCollisionNudgeLimit, 0.0f)
    QO_BM_PROPERTY(int, BallsLeft, 0)
    QO_BM_PROPERTY(int, Players, 0)
    QO_BM_PROPERTY(int, Player, 0)
    void SetRunProperty(const bool& v) {
        Run = v;
    }
    const bool& GetRun() const {
        return Run;
    }
    bool Run = false;
    QO_BM_PROPERTY(bool, Spec, false)
    QO_BM_PROPERTY(int, PlayerChange, 0)
    QO_BM_PROPERTY(int, ActualyCalculatedBallsLeftOnThePlayfiled, notFixed)
    QO_BM_PROPERTY(int, BalloutAt, 0)
    // The active setup (property "ScoreDisplaySetup").
    void SetScoreDisplaySetup(::ScoreDisplaySetup* const& v);
    ::ScoreDisplaySetup* const* GetScoreDisplaySetup() const {
        return &ActiveSetup;
    }
    ::ScoreDisplaySetup* ActiveSetup = nullptr;
    QO_BM_PROPERTY(bool, ballsContactCalculation, false)
    QO_BM_PROPERTY(int, dotmatrixDefaultPosition, 0)
    QO_BM_PROPERTY(long long, noBalls, 3)
    void SetDMI(DMInterface* const& v);
    DMInterface* const* GetDMI() const {
        return &DMI;
    }
    DMInterface* DMI = nullptr;
    QO_BM_PROPERTY(long long, replayValue, 0)
    void SetDefaultScoreDisplaySetup(::ScoreDisplaySetup* const& v) {
        DefaultScoreDisplaySetup = v;
    }
    ::ScoreDisplaySetup* const* GetDefaultScoreDisplaySetup() const {
        return &DefaultScoreDisplaySetup;
    }
    ::ScoreDisplaySetup* DefaultScoreDisplaySetup = nullptr;
#undef QO_BM_PROPERTY

private:
    struct Slot {
        unsigned char* data = nullptr;
        unsigned size = 0;
        uint64_t score = 0;
    };
    // The per-player record read into a staging copy; false when it is refused.
    struct Record;
    bool ReadRecord(DataBufferIOHandler& in, Record& record);
    int ModeKind() const;
    GLUcs2 DisplayText(const char* key) const;
    void SetPlayerText();
    void SetBallText(long long ball);
    void UpdateTexts();
    void PassTurn();
    void FinishBallout();
    void EndGame();
    void DeactivateModes();
    void TiltAll(bool enable);
    void LogMissingOnce(const char* what);

    GLTable* m_Host = nullptr;
    LauncherBase* m_Launcher = nullptr;
    ScoreBoard* m_ScoreBoard = nullptr;
    Slot m_Slots[playerSlots];
    Qo::DynamicArray<GLTarget*> m_Interfaces;
    // Score speed, best one minute, points, player, ball.
    GLPtr<MsgBase> m_Msg[5];
    int m_PipMode = -1;
    unsigned m_LoggedMissing = 0;
    bool m_ResetContactCalculation = false;
    Qo::DynamicArray<GLBall*> m_Pending;
    Qo::DynamicArray<BalloutBase*> m_Outlets;
    int m_NextBallIndex = 0;
};
