#pragma once

// What the logic host calls of the table's service objects, one small interface each. A
// logic class that provides a service (found by its class name at initialisation) derives
// from GLTarget and from its service interface; tests hand the host doubles through a
// MOKServiceResolver, which win over the logic's objects. A service that neither provides
// is logged once by name and its steps do nothing.

#include <stdint.h>

class DataBufferIOHandler;
class DotMatrixDevice;
class GLEngine;
class GLTable;
class GLTarget;

// "BallManager": players, balls per game, launcher, game over.
class BallManagerService {
public:
    virtual ~BallManagerService() {}
    // The logic object behind the service (its signals are fired by name); may be null.
    virtual GLTarget* GetTarget() { return nullptr; }
    virtual void Start() = 0;
    virtual void InitialReset() = 0;
    virtual void Process(float dt) = 0;
    virtual int64_t GetMaxScore() = 0;
    virtual int64_t GetPlayerScore(unsigned player) = 0;
    virtual bool IsActive() = 0;
    virtual int GetBallsLeftOnThePlayfield() = 0;
    virtual void SetRun(bool run) = 0;
    // The launcher: one more pending launch request (at most 5) / its automatic launch.
    virtual void IncLaunchReq() = 0;
    virtual void SetAutoLaunch(bool on) = 0;
    // The balls in play, one bit per ball number.
    virtual uint32_t BallsInTable() { return 0; }
    // The end of the game; with offerPurchase an extra-ball purchase is offered first.
    virtual void PrepareGameOver(bool) {}
    // A purchase offered at game over finished with a ball bought.
    virtual void ExtraBallPurchased() {}
    // The balls in the game and the ball count at which a ball counts as lost (the camera
    // manager's timed change reads both).
    virtual int BallsInGame() { return 0; }
    virtual int BalloutAtCount() { return 0; }
};

// "CameraManager".
class CameraManagerService {
public:
    virtual ~CameraManagerService() {}
    // False: the table should not advance this frame.
    virtual bool Process() = 0;
    virtual void ProcessBallMoving() = 0;
    // The table is ready for a game.
    virtual void Start() {}
};

// "NudgeManager": tilt counting.
class NudgeManagerService {
public:
    virtual ~NudgeManagerService() {}
    virtual void Nudge() = 0;
    virtual void Process() = 0;
    // Every tiltable element enabled again.
    virtual void TiltEnableAll() = 0;
    // Every tiltable element disabled, in list order.
    virtual void TiltDisableAll() {}
    // The tilt has reached its limit (a limit of 1 or more).
    virtual bool IsTilted() { return false; }
    // The tilt cleared and every tiltable element enabled again.
    virtual void FullReset() { TiltEnableAll(); }
    // Nudges are ignored for the manager's temporary-disable time.
    virtual void TemporaryDisable() {}
};

// "StickBarrier": stuck-ball detection.
class StickBarrierService {
public:
    virtual ~StickBarrierService() {}
    virtual void Process() = 0;
    // The timer restarts from its configured time.
    virtual void RestartTimer() = 0;
    // The stuck-ball timer of one ball is cancelled.
    virtual void ResetBallStickTimer(int) {}
    // The balls resting in the legal sensors, one bit per ball number.
    virtual uint32_t LegalRestingBalls() { return 0; }
    // The watch of every ball (where it last came to rest, its smoothed position), for the
    // stored table: a restored game frees its stuck balls when the stored one would have.
    // `LoadWatch` changes nothing and answers false when the field does not fit this table.
    virtual void SaveWatch(DataBufferIOHandler&) {}
    virtual bool LoadWatch(DataBufferIOHandler&) { return true; }
};

// "SettingsHandler": settings, bookings and statistics texts.
class SettingsHandlerService {
public:
    virtual ~SettingsHandlerService() {}
    virtual void ApplyAllSettings() = 0;
    virtual void OnRestart() = 0;
    virtual int GetStatsNum() = 0;
    // Texts the caller copies before the next call.
    virtual const char* GetStatName(unsigned index) = 0;
    virtual const char* GetStatValue(unsigned index, bool flag) = 0;
    // The audits since the last reset back to zero (the handler's reset without settings).
    virtual void ResetBookings() {}
};

// "OperatorMenu".
class OperatorMenuService {
public:
    virtual ~OperatorMenuService() {}
    // The menu is open for this table and shows a page.
    virtual bool IsPageShown() = 0;
    virtual bool IsOpen() = 0;
    // One frame of the open menu; answers whether it is still open (the host ignores it).
    virtual bool Process(float dt) = 0;
    virtual void Activate() = 0;
    virtual void Close() = 0;
    virtual void ClearCurrentEntry() = 0;
    virtual void SetForceFactory() = 0;
    virtual bool IsFactorySettings() = 0;
    // The controller's button bits that select and go back in the menu.
    virtual void SetButtonCodes(unsigned select, unsigned back) { (void)select, (void)back; }
};

// "ScoreBoard": the 3-D score pop-up of the frame's biggest award.
class ScoreBoardService {
public:
    virtual ~ScoreBoardService() {}
    virtual void LaunchScore(GLTable* table) = 0;
};

// "DotMatrix": the table's display object.
class DotMatrixService {
public:
    virtual ~DotMatrixService() {}
    virtual void SetDMD(DotMatrixDevice* device) = 0;
    virtual void LinkInterface(GLTarget* displayInterface) = 0;
    virtual void Process() = 0;
    virtual void DisplayInterfaces() = 0;
    virtual void SetDMDPalette(int preset) = 0;
    virtual void Dump() = 0;
};

// "HowToPlayInterface": the table guide; may be absent.
class HowToPlayService {
public:
    virtual ~HowToPlayService() {}
    virtual void Start() = 0;
    virtual void Page(int page) = 0;
    virtual void Finish() = 0;
};

// The table's controller wrapper (flipper and launch input, vibration).
class ControllerService {
public:
    virtual ~ControllerService() {}
    virtual void Initialize() = 0;
    virtual void Reset() = 0;
    // True when there was input this frame.
    virtual bool Process() = 0;
    virtual void StopVibration() = 0;
    virtual void SetLeftVibration(float seconds, float strength) = 0;
    virtual void SetRightVibration(float seconds, float strength) = 0;
    // Off: no vibration until the controller's next reset.
    virtual void SetVibrationEnabled(bool) {}
};

// The table's all-lamps controller.
class LightsService {
public:
    virtual ~LightsService() {}
    virtual void InitAllCtrl1() = 0;
    virtual void InitAllCtrl2() = 0;
    virtual void ResetAll() = 0;
};

// Sound groups: the highest-priority request of each group plays.
class SoundGroupsService {
public:
    virtual ~SoundGroupsService() {}
    virtual void HandleGroups(GLEngine* engine) = 0;
};

// The callout voice: ends a finished callout and starts the next queued one.
class CalloutService {
public:
    virtual ~CalloutService() {}
    virtual void CheckStack(GLTable* table) = 0;
};

// "ArcadeFX": a ball effect object.
class ArcadeFXService {
public:
    virtual ~ArcadeFXService() {}
    virtual void SetArcadeFXs(unsigned flags) = 0;
};

// "Porszivo": a ball redirector.
class PorszivoService {
public:
    virtual ~PorszivoService() {}
    virtual int GetPriority() = 0;
    virtual bool IsProcessEnabled() = 0;
    virtual void InitPorszivo() = 0;
    // True when it redirected a ball this frame.
    virtual bool Process() = 0;
};

// A debug key object of the logic.
class DebugKeyService {
public:
    virtual ~DebugKeyService() {}
    virtual void Press() = 0;
};

// Every service the host calls. Null: none.
struct MOKServices {
    BallManagerService* ballManager = nullptr;
    CameraManagerService* cameraManager = nullptr;
    NudgeManagerService* nudgeManager = nullptr;
    StickBarrierService* stickBarrier = nullptr;
    OperatorMenuService* operatorMenu = nullptr;
    SettingsHandlerService* settingsHandler = nullptr;
    ScoreBoardService* scoreBoard = nullptr;
    DotMatrixService* dotMatrix = nullptr;
    HowToPlayService* howToPlay = nullptr;
    ControllerService* controller = nullptr;
    LightsService* lights = nullptr;
    SoundGroupsService* soundGroups = nullptr;
    CalloutService* callout = nullptr;
    // Used in place of the logic's "ArcadeFX" and "Porszivo" objects when set.
    ArcadeFXService* arcadeFX = nullptr;
    PorszivoService* const* porszivos = nullptr;
    int porszivoCount = 0;
};

// Tests' doubles for a GLTable; product code passes none.
class MOKServiceResolver {
public:
    virtual ~MOKServiceResolver() {}
    // Fills the services it replaces; the rest stay null.
    virtual void Resolve(GLTable& table, MOKServices& services) = 0;
};
