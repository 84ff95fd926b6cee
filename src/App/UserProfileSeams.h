#pragma once

// What the user profile needs of subsystems that are not built yet, one narrow seam each:
// the table list (default high scores of installed tables, the notice that a profile was
// loaded, the base table of a skin variant), telemetry (the profile-changed event), the sound
// manager (the three volumes), the push-notification manager (the last message shown) and the
// friends leaderboard (the super-score board). The table list's default reads the published
// installed tables; the others send nothing and have no leaderboard data; tests install
// recording ones.

#include "Qo/String.h"

#include <stdint.h>

namespace ProfileSeams {

// The default local high scores of one installed table, from its table.cfg.
struct DefaultHighScores {
    enum { kMax = 10 };
    int count = 0;
    Qo::String names[kMax]; // UTF-8
    int64_t scores[kMax] = {};
};

class TableList {
public:
    virtual ~TableList() {}
    // The defaults of the installed table with this context id; false when none is installed.
    virtual bool findDefaultHighScores(int contextId, DefaultHighScores& out) {
        (void)contextId, (void)out;
        return false;
    }
    // A profile with a valid header was read.
    virtual void onProfileLoaded() {}
    // The context id of the base table when the table is a skin variant of one, else -1.
    virtual int baseTableOf(int contextId) {
        (void)contextId;
        return -1;
    }
};

class Telemetry {
public:
    virtual ~Telemetry() {}
    // Triggers the profile-changed lite event.
    virtual void profileChanged() {}
};

// The sound manager's volume per voice type (0 effects, 1 physical sounds, 2 music). The
// default keeps what it was given.
class Sound {
public:
    virtual ~Sound() {}
    virtual float volume(int type) const { return type >= 0 && type < 3 ? m_volumes[type] : 0; }
    virtual void setVolume(int type, float value) {
        if (type >= 0 && type < 3)
            m_volumes[type] = value;
    }

private:
    float m_volumes[3] = {1, 1, 1};
};

class PushManager {
public:
    virtual ~PushManager() {}
    // The last message shown was the start tip.
    virtual bool lastMessageKeyIsStartTipKey() { return false; }
};

// One board of the friends leaderboard, when its data is available.
class FriendsLeaderboard {
public:
    enum { kMaxEntries = 64 };
    struct Board {
        int count = 0;
        int64_t values[kMaxEntries] = {};
        bool own[kMaxEntries] = {}; // the player's own entry
    };
    virtual ~FriendsLeaderboard() {}
    // False while the board's data is not available.
    virtual bool fetch(int leaderboardId, Board& out) {
        (void)leaderboardId, (void)out;
        return false;
    }
};

TableList& tableList();
Telemetry& telemetry();
Sound& sound();
PushManager& pushManager();
FriendsLeaderboard& friendsLeaderboard();
// Null puts the default back.
void setTableList(TableList* seam);
void setTelemetry(Telemetry* seam);
void setSound(Sound* seam);
void setPushManager(PushManager* seam);
void setFriendsLeaderboard(FriendsLeaderboard* seam);

} // namespace ProfileSeams
