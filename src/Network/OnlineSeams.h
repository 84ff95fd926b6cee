#pragma once

// The game's answers to the shell's online seam: the game-server connection's, plus the
// edition's online configuration and the RZT display counter.

#include "App/GameServerOnline.h"
#include "Network/Presence.h"
#include "PlatformLib/Event.h"

#include "Qo/SharedPointer.h"

class cFriendsLBNode;
class cMenuServices;
class cScreenServices;

class GameOnlineSeam : public GameServerOnline {
public:
    void ensureOnlineConfig() override;
    bool tutorialEnabled() override;
    bool tutorialForced() override;
    void disableRztDisplay() override;
    void enableRztDisplay() override;
    // The online state and the ranking system.
    void netInit() override;
    void netUpdate() override;
    Qo::Ucs2 userOnlineName() override;
    void rankingInit() override;
    void rankingDestroy() override;
    // The friends' scores holder and the king (SocialSeams.cpp).
    void ensureLeaderboardHolders() override;
    void updateFriendsNode(int table, long long score) override;
    void fetchFriendsLeaderboard(int view, float maxAge) override;
    // The sign-in process and the game-server facade.
    void ensureUserProcess() override;
    void initGameServer() override;
    void destroyGameServer() override;
    bool isSignedIn() override;
    void onLoginChanged(Qo::Delegate<void(int)> handler) override;
    // The achievement handler (AchievementHandler.cpp): made and enabled by initAchievements.
    void initAchievements() override;
    bool achievementsEnabled() override;
    bool isAchievementUnlocked(int id) override;
    void setAchievementUnlocked(int id) override;
    int achievementChangeCounter() override;
    int socialTrophyGroupCount() override;
    const SocialTrophyGroup* socialTrophyGroup(int index) override;
    // The presence handler (Presence.cpp): texts accepted and dropped.
    cVudavivPresenceHandler* createPresenceHandler() override;
    void setPresence(cVudavivPresenceHandler& handler, const Qo::PureString& text) override;
    // The running table's competitions (Competitions.cpp).
    Seams::CompetitionHandler* createCompetitionHandler() override;
    Seams::CompetitionScoreCounter* createCompetitionScoreCounter() override;
    // The end of a game: its pending scores, trophies and submission (ScoreSubmission.cpp).
    PlatformLib::PPtr<PlatformLib::Process> createFinishSingleGameProcess(int contextId, long long score,
                                                                          int legalState, bool flag) override;

private:
    PlatformLib::EventHandler<void(int)> m_loginChanged;
    PlatformLib::RCOReference<cVudavivPresenceHandler> m_presence;
};

GameOnlineSeam& gameOnlineSeam();

// Installs the online configuration and the RZT counter as the game GUI's answers (the menus'
// tutorial skip button, the collection's instant enter, the menu screen's tutorial switch, the
// in-game layer's RZT display), the friends' holder's nodes for the result and collection
// screens and the avatar cache as the menus' context textures, keeping the GUI's other
// defaults.
void installOnlineServices();

// Two of those answers alone, for a rig that keeps its own for the rest: the menus' (the
// tutorial's skip button and outcome events) and the screens' (the metric flush among them).
cMenuServices& onlineMenuServices();
cScreenServices& onlineScreenServices();

// The result and collection screens' view of the friends' holder's node of a leaderboard (the
// holder's GetLBData), null while there is no holder.
Qo::SharedPointer<cFriendsLBNode> friendsNodeView(int view, float maxAge);

// The program's player service: the local one, its file in the user's data folder. The
// acceptance rig installs none, so nobody signs in there.
void installPlayerService();
