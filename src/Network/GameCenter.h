#pragma once

#include <cstdint>

#include "Network/PlayerService.h"

#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "PlatformLib/Process.h"

#include "Qo/Array.h"
#include "Qo/Delegate.h"
#include "Qo/String.h"

// The seam between the game and the player service: signs the local player in, tells the
// online state of every sign-in and sign-out, keeps the achievement identifiers the player
// holds and turns the game's leaderboard and achievement numbers into service identifiers.
// Main thread only.
class GameCenter {
public:
    // The service every call goes to (the program's, or a test's); null: nobody signs in.
    static void SetService(PlayerService* service);
    static PlayerService* GetService();
    // Called after every change of player's achievement list (the achievement handler
    // starts its checks over).
    static void SetAchievementsResetHandler(const Qo::Delegate<void()>& handler);

    static Qo::String convertLB(int64_t id);
    static Qo::String convertACH(int64_t id);
    static bool isThisScoreboardIDForNewServer(int64_t id) { return id < 0; }
    static int32_t convertLBForOwnServer(int32_t id) { return int32_t(0u - uint32_t(id)); }

    static void authenticateLocalPlayer(int unused);
    static void onLoggedIn();
    // Reports the achievement; done (when given) hears whether the report succeeded. The
    // holder is kept until then.
    static void unlockAchievement(int64_t id, PlayerService::Holder holder = PlayerService::Holder(),
                                  const Qo::Delegate<void(bool)>& done = Qo::Delegate<void(bool)>());
    static bool isAchievementUnlocked(int64_t id);
    static Qo::String GetUserIDFromLocalUser();
    static Qo::String GetUserName();
    static bool IsLocalPlayerAuthenticated();

    // The service's own view where it has one; on this platform the pop-up event and the
    // sign-in's re-arming, and without a player the not-connected box.
    static void showGameCenter();

    // Tests only: back to the start values.
    static void ResetForTests();

    static bool authenticated;
    static Qo::String oldid;
    static Qo::DynamicArray<Qo::String> achievements;
    static bool achievementsLoaded;
};

// A wait box telling the player to sign in to the player service, closed by its button.
class ciOSGameCenterNotConnectedProcess : public PlatformLib::Process {
public:
    ciOSGameCenterNotConnectedProcess();
    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;

private:
    PlatformLib::RCOReference<cGUIWaitMsgBoxProcess> m_Box;
};

// The game side's ranking system.
class cAppleRankingSystemHandler {
public:
    void Init() { GameCenter::authenticateLocalPlayer(0); }
    void Destroy() {}
    void OpenDashboard() { GameCenter::showGameCenter(); }
    void SetDashboardOrientation(int) {}
    bool IsUserConnected() const { return GameCenter::IsLocalPlayerAuthenticated(); }
};

extern cAppleRankingSystemHandler gRankingSystem;
