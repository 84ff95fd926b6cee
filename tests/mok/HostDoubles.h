/*
 * Stands in for the host's services so that a test can script what they answer and then inspect
 * what the table did. Most doubles pair a service interface with a recorder: a call either appends
 * a fixed string to the common log or updates a public field, and queries return fields the test
 * sets beforehand. Since the log is shared, the order of strings shows the order of calls across
 * different services. The aggregate at the end wires the recorders to its log and passes out plain
 * pointers to its own members, so it has to outlive whatever uses them.
 */
#pragma once

// Recording doubles of the services the logic host calls, one object per service, all
// writing into one call log, and the resolver that hands them to a GLTable.

#include "ZIvozo/MOK/GLTable.h"

#include <functional>
#include <string>
#include <vector>

namespace moktest {

using Calls = std::vector<std::string>;

// Mixed into the doubles as a second base. Until the pointer is set, logging does nothing, so a
// double also works on its own without a log.
struct Recorder {
    Calls* calls = nullptr;
    void Log(const std::string& what) {
        if (calls)
            calls->push_back(what);
    }
};

struct BallManagerDouble : BallManagerService, Recorder {
    GLTarget* target = nullptr;
    int64_t maxScore = 0;
    bool active = true;
    int ballsLeft = 1;
    int launchRequests = 0;
    bool autoLaunch = true;
    bool run = false;
    GLTarget* GetTarget() override { return target; }
    void Start() override { Log("ballManager.Start"); }
    void InitialReset() override { Log("ballManager.InitialReset"); }
    void Process(float) override { Log("ballManager.Process"); }
    int64_t GetMaxScore() override { return maxScore; }
    // The player index is ignored: each player reports the same figure as the maximum, so one
    // field drives both queries.
    int64_t GetPlayerScore(unsigned) override { return maxScore; }
    bool IsActive() override { return active; }
    int GetBallsLeftOnThePlayfield() override { return ballsLeft; }
    void SetRun(bool on) override {
        run = on;
        Log("ballManager.SetRun");
    }
    // Counted instead of logged, so launch requests do not disturb a test that compares the call
    // log as a whole.
    void IncLaunchReq() override { ++launchRequests; }
    void SetAutoLaunch(bool on) override { autoLaunch = on; }
    uint32_t ballsInTable = 0;
    uint32_t BallsInTable() override { return ballsInTable; }
    // What the camera manager's timed change counts.
    int ballsInGame = 0;
    int balloutAt = 0;
    int BallsInGame() override { return ballsInGame; }
    int BalloutAtCount() override { return balloutAt; }
};

struct CameraManagerDouble : CameraManagerService, Recorder {
    bool ready = true;
    // The call is logged whatever the answer; set the field to false to play a camera that is not
    // ready yet.
    bool Process() override {
        Log("camera.Process");
        return ready;
    }
    void ProcessBallMoving() override { Log("camera.ProcessBallMoving"); }
};

struct NudgeManagerDouble : NudgeManagerService, Recorder {
    void Nudge() override { Log("nudge.Nudge"); }
    void Process() override { Log("nudge.Process"); }
    void TiltEnableAll() override { Log("nudge.TiltEnableAll"); }
};

struct StickBarrierDouble : StickBarrierService, Recorder {
    void Process() override { Log("stickBarrier.Process"); }
    void RestartTimer() override { Log("stickBarrier.RestartTimer"); }
};

struct OperatorMenuDouble : OperatorMenuService, Recorder {
    bool pageShown = false;
    bool open = false;
    bool factory = true;
    GLTable* table = nullptr;
    // What IsFactorySettings of the table answered while the last Reset ran.
    bool IsPageShown() override { return pageShown; }
    bool IsOpen() override { return open; }
    // Returns the open state as left by the last Activate or Close, so a table that opens the menu
    // sees it reported on the next Process without help from the test.
    bool Process(float) override {
        Log("opMenu.Process");
        return open;
    }
    void Activate() override {
        open = true;
        Log("opMenu.Activate");
    }
    void Close() override {
        open = false;
        Log("opMenu.Close");
    }
    void ClearCurrentEntry() override { Log("opMenu.ClearCurrentEntry"); }
    void SetForceFactory() override { Log("opMenu.SetForceFactory"); }
    bool IsFactorySettings() override { return factory; }
};

struct SettingsHandlerDouble : SettingsHandlerService, Recorder {
    GLTable* table = nullptr;
    // One entry for each ApplyAllSettings call made while the table pointer is set. It samples the
    // table's answer during the call, which a check made afterwards could not recover if the state
    // had changed by then.
    std::vector<bool> factoryDuringApply;
    void ApplyAllSettings() override {
        Log("settings.ApplyAllSettings");
        if (table)
            factoryDuringApply.push_back(table->IsFactorySettings());
    }
    void OnRestart() override { Log("settings.OnRestart"); }
    int GetStatsNum() override { return 2; }
    const char* GetStatName(unsigned i) override { return i ? "second" : "first"; }
    // The flag wins over the index: with it set both entries give "yes", otherwise index 0 gives
    // "1" and index 1 gives "2". Indices above 1 would repeat the second entry, which is why the
    // count above must stay at 2.
    const char* GetStatValue(unsigned i, bool flag) override { return flag ? "yes" : (i ? "2" : "1"); }
};

struct ScoreBoardDouble : ScoreBoardService, Recorder {
    void LaunchScore(GLTable*) override { Log("scoreBoard.LaunchScore"); }
};

struct DotMatrixDouble : DotMatrixService, Recorder {
    DotMatrixDevice* device = nullptr;
    // Kept in call order with repeats, so linking one target twice shows up as two entries.
    std::vector<GLTarget*> linked;
    int palette = -1;
    void SetDMD(DotMatrixDevice* d) override { device = d; }
    void LinkInterface(GLTarget* t) override {
        linked.push_back(t);
        Log("dmd.LinkInterface");
    }
    void Process() override { Log("dmd.Process"); }
    void DisplayInterfaces() override { Log("dmd.DisplayInterfaces"); }
    std::function<void()> onDump;
    void SetDMDPalette(int preset) override { palette = preset; }
    // Leaves no trace in the log; a test that cares about the moment of the dump installs the
    // hook.
    void Dump() override {
        if (onDump)
            onDump();
    }
};

struct HowToPlayDouble : HowToPlayService, Recorder {
    void Start() override { Log("howToPlay.start"); }
    // The page number is part of the logged string, for example "howToPlay.page 3", so a test can
    // check the sequence of pages from the log alone.
    void Page(int page) override { Log("howToPlay.page " + std::to_string(page)); }
    void Finish() override { Log("howToPlay.finish"); }
};

struct ControllerDouble : ControllerService, Recorder {
    bool input = false;
    std::vector<std::pair<float, float>> left, right;
    // Runs inside Initialize, after its log line, so whatever the hook logs appears behind
    // "controller.Initialize".
    std::function<void()> onInitialize;
    void Initialize() override {
        Log("controller.Initialize");
        if (onInitialize)
            onInitialize();
    }
    void Reset() override { Log("controller.Reset"); }
    bool Process() override {
        Log("controller.Process");
        return input;
    }
    void StopVibration() override { Log("controller.StopVibration"); }
    // Each request is stored as a pair of its two arguments in call order, one list per side, and
    // stays out of the log.
    void SetLeftVibration(float s, float strength) override { left.push_back({s, strength}); }
    void SetRightVibration(float s, float strength) override { right.push_back({s, strength}); }
};

struct LightsDouble : LightsService, Recorder {
    void InitAllCtrl1() override { Log("lights.InitAllCtrl1"); }
    void InitAllCtrl2() override { Log("lights.InitAllCtrl2"); }
    void ResetAll() override { Log("lights.ResetAll"); }
};

struct SoundGroupsDouble : SoundGroupsService, Recorder {
    void HandleGroups(GLEngine*) override { Log("soundGroups.HandleGroups"); }
};

struct CalloutDouble : CalloutService, Recorder {
    void CheckStack(GLTable*) override { Log("callout.CheckStack"); }
};

struct ArcadeFXDouble : ArcadeFXService, Recorder {
    std::vector<unsigned> applied;
    void SetArcadeFXs(unsigned flags) override {
        applied.push_back(flags);
        Log("arcadeFX.SetArcadeFXs");
    }
};

// Several of these can share one log, so the name is appended to each entry to tell them apart, as
// in "porszivo.Process a". Set it before the table runs.
struct PorszivoDouble : PorszivoService, Recorder {
    std::string name;
    int priority = 0;
    bool enabled = true;
    bool redirects = false;
    int GetPriority() override { return priority; }
    bool IsProcessEnabled() override { return enabled; }
    void InitPorszivo() override { Log("porszivo.Init " + name); }
    bool Process() override {
        Log("porszivo.Process " + name);
        return redirects;
    }
};

struct BallDouble : BallService {
    // Stays at -1 until SetBallIndex is called, which lets a test see whether an index was
    // assigned.
    int index = -1;
    Physics::Ball* body = nullptr;
    int GetBallIndex() override { return index; }
    void SetBallIndex(int i) override { index = i; }
    Physics::Ball* GetPhysicsBall() override { return body; }
};

struct AnimTargetDouble : AnimFinishedNotificationTarget {
    bool wants = true;
    std::vector<bool> finished;
    bool NeedAnimNotification() override { return wants; }
    void AnimFinished(bool f) override { finished.push_back(f); }
};

// Every service double, resolved into the table; porszivos when any are listed.
struct Doubles : MOKServiceResolver {
    Calls calls;
    BallManagerDouble ballManager;
    CameraManagerDouble camera;
    NudgeManagerDouble nudge;
    StickBarrierDouble stickBarrier;
    OperatorMenuDouble opMenu;
    SettingsHandlerDouble settings;
    ScoreBoardDouble scoreBoard;
    DotMatrixDouble dmd;
    HowToPlayDouble howToPlay;
    ControllerDouble controller;
    LightsDouble lights;
    SoundGroupsDouble soundGroups;
    CalloutDouble callout;
    ArcadeFXDouble arcadeFX;
    std::vector<PorszivoDouble*> porszivos;
    // The same objects as in the list above, seen through their service base. A separate array is
    // needed because the resolver hands out a contiguous array of base pointers, and an array of
    // derived pointers cannot be reinterpreted as one.
    std::vector<PorszivoService*> porszivoList;
    bool withHowToPlay = true;

    // Gives every member double the same log. The element type is spelled out because the
    // addresses have different types and each must convert to its recorder base. A double added to
    // the struct but not listed here would stay silent. The stored addresses point into this
    // object, so a copy would still write into the original's log.
    Doubles() {
        for (Recorder* r : std::initializer_list<Recorder*>{
                 &ballManager, &camera, &nudge, &stickBarrier, &opMenu, &settings, &scoreBoard, &dmd,
                 &howToPlay, &controller, &lights, &soundGroups, &callout, &arcadeFX})
            r->calls = &calls;
    }
    void Resolve(GLTable& table, MOKServices& s) override {
        settings.table = &table;
        opMenu.table = &table;
        s.ballManager = &ballManager;
        s.cameraManager = &camera;
        s.nudgeManager = &nudge;
        s.stickBarrier = &stickBarrier;
        s.operatorMenu = &opMenu;
        s.settingsHandler = &settings;
        s.scoreBoard = &scoreBoard;
        s.dotMatrix = &dmd;
        // A null entry lets a test run the table without this service; change the flag before the
        // table resolves its services.
        s.howToPlay = withHowToPlay ? &howToPlay : nullptr;
        s.controller = &controller;
        s.lights = &lights;
        s.soundGroups = &soundGroups;
        s.callout = &callout;
        s.arcadeFX = &arcadeFX;
        // Rebuilt on each call, so resolving a second time does not list the entries twice. The
        // array handed out below belongs to this vector and is valid only until the next rebuild.
        porszivoList.clear();
        for (PorszivoDouble* p : porszivos) {
            // Done here and not in the constructor because tests fill the list after construction.
            // Entries must not be null, and their calls go unlogged until this has run.
            p->calls = &calls;
            porszivoList.push_back(p);
        }
        // With no entries, the pointer and count in the structure are left as they came in.
        if (!porszivoList.empty()) {
            s.porszivos = porszivoList.data();
            s.porszivoCount = int(porszivoList.size());
        }
    }
};

} // namespace moktest
