#pragma once

// The game's answers to the shell's online seam: the game-server connection's, plus the
// edition's online configuration and the RZT display counter.

#include "App/GameServerOnline.h"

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
};

GameOnlineSeam& gameOnlineSeam();

// Installs the online configuration and the RZT counter as the game GUI's answers (the menus'
// tutorial skip button, the collection's instant enter, the menu screen's tutorial switch, the
// in-game layer's RZT display), keeping the GUI's other defaults.
void installOnlineServices();

// The program's player service: the local one, its file in the user's data folder. The
// acceptance rig installs none, so nobody signs in there.
void installPlayerService();
