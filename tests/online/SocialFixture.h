/*
 * Builds boards and player texts from short numeric rows, and lets a test play both the player
 * service and the clock. Start brings the friends' holder to work and listens for its node
 * changes; Tick then moves the service and the processes, and Answer or Fail ends a query already
 * sent. Time is read from g_uptime, which stands still until SetSeconds moves it. NewCalls and
 * Answer share the seen mark, so their order decides which calls a test gets back.
 */
#pragma once

// The social features' rig: the scripted player service answering friends' queries on later
// ticks, an injected uptime, the online state signed in or out, and the friends' holder and king
// reset around every test.

#include "App/ScoreListHandler.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "App/UserProfileSection.h"
#include "Network/FriendsLBInfoHolder.h"
#include "Network/GameCenter.h"
#include "Network/Net.h"
#include "Network/TextureManager.h"
#include "Network/VudavivKingInfoHolder.h"

#include "Qo/Time.h"

#include "kelgui/MsgBoxFixture.h"
#include "support/ScriptedPlayerService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace onlinetest {
namespace social {

using Holder = FriendsLBInfoHolder;
using NodeRef = FriendsLBInfoHolder::NodeRef;

inline int64_t g_uptime = 0;
inline int64_t Uptime() {
    return g_uptime;
}
inline void SetSeconds(double seconds) {
    g_uptime = int64_t(seconds * double(Qo::bigTimeUnitsPerSecond));
}

// One line of a board: the player's short id digits, rank and score.
struct Row {
    int id;
    int rank;
    int64_t score;
};

inline std::string ShortId(int id) {
    return std::to_string(id);
}
inline PlatformLib::OnlineID User(int id) {
    return PlatformLib::OnlineID(Qo::PureString(ShortId(id).c_str()));
}

// The board is sized to the rows, but entries past kMaxEntries are not written. Row id 7 becomes
// user "7" named "P7".
inline PlatformLib::ScoreboardCacheRef Cache(const std::vector<Row>& rows) {
    PlatformLib::ScoreboardCacheRef cache(
        new PlatformLib::ScoreboardCache(int(rows.size()), int(rows.size())));
    for (size_t i = 0; i < rows.size() && i < size_t(PlatformLib::ScoreboardCache::kMaxEntries); ++i)
        cache->SetEntry(unsigned(i), User(rows[i].id), rows[i].rank, ("P" + ShortId(rows[i].id)).c_str(),
                        rows[i].score);
    return cache;
}

// Narrows each unit to one char, so the result matches the text only for ASCII such as "P7".
inline std::string Utf8(const Qo::PureUcs2& text) {
    std::string out;
    for (int i = 0; i < text.getLength(); ++i)
        out.push_back(char(text[i]));
    return out;
}

struct Changes {
    std::vector<int> nodes;
    void On(int index) { nodes.push_back(index); }
};

inline const int kOwn = 123456;

class SocialTest : public ::testing::Test {
protected:
    SocialTest() {
        TextureManager::ResetForTests();
        VudavivKingInfoHolder::ResetForTests();
        Holder::ResetForTests();
        net.ResetForTests();
        GameCenter::ResetForTests();
        GameCenter::SetService(&service);
        gTableInfoHolder.Reset();
        userProfile.scoreList().Clear();
        SetSeconds(1000);
        Qo::BigTime::setUptimeSource(&Uptime);
    }
    ~SocialTest() override {
        // The handler leaves the node event first, while the holder that owns the event is still
        // there.
        changed.Unregister();
        TextureManager::ResetForTests();
        VudavivKingInfoHolder::ResetForTests();
        Holder::ResetForTests();
        GameCenter::ResetForTests();
        net.ResetForTests();
        gTableInfoHolder.Reset();
        userProfile.scoreList().Clear();
        Qo::BigTime::setUptimeSource(nullptr);
    }
    Holder& Start() {
        Holder& holder = *Holder::Get();
        // Registered before the ticks, so changes made while the holder starts are recorded too.
        changed.Register(holder.m_NodeChangedEvent,
                         Qo::Delegate<void(int)>::create<Changes, &Changes::On>(changes));
        Tick(3);
        EXPECT_EQ(holder.PlatformLib::Process::GetState(), PlatformLib::eProcessState::Work);
        return holder;
    }
    void SignIn(int id = kOwn, const char* alias = "Ada") {
        net.m_Internet = true;
        net.OnUserLoggedIn(Qo::String(ShortId(id).c_str()), alias);
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // The service goes first, so an answer due now can be seen by the processes in the
            // same tick.
            service.Update();
            rig.Tick();
        }
    }
    // The calls made since the last look.
    std::vector<std::string> NewCalls() {
        std::vector<std::string> out(service.calls.begin() + long(seen), service.calls.end());
        seen = service.calls.size();
        return out;
    }
    static std::string Ask(int view) { return "LoadScores VN_LB_" + std::to_string(view) + " friends 100"; }
    // Answers the newest friends' query with the rows, then its players, and lets the holder see
    // the end.
    void Answer(const std::vector<Row>& rows) {
        // Searches back from the newest request. The value stays one past the match, so 0 means
        // there was no score query.
        size_t scores = service.requests.size();
        while (scores > 0 && service.requests[scores - 1].call.rfind("LoadScores", 0) != 0)
            --scores;
        ASSERT_GT(scores, 0u);
        PlayerServiceAnswer answer;
        PlayerServiceAnswer players;
        for (const Row& row : rows) {
            PlayerServiceScore& s = answer.scores.add();
            s.playerID = Qo::String(("G:" + ShortId(row.id)).c_str());
            s.rank = row.rank;
            s.value = row.score;
            PlayerServicePlayer& p = players.players.add();
            p.playerID = s.playerID;
            p.alias = Qo::String(("P" + ShortId(row.id)).c_str());
        }
        service.Reply(scores - 1, answer);
        // Counts calls up to the answered query as looked at; later ones still show in NewCalls.
        // This needs requests and calls to run in step.
        seen = scores;
        Tick();
        // An empty board has no players to answer for. Otherwise the newest request is taken for
        // the players' query, so nothing else may ask in the tick above.
        if (!rows.empty()) {
            service.Reply(service.requests.size() - 1, players);
            seen = service.requests.size();
            Tick();
        }
        Tick(2);
    }
    void Fail() {
        // Needs at least one request, of whatever kind: with none, the unsigned index wraps round.
        service.Fail(service.requests.size() - 1);
        Tick(3);
    }

    msgboxtest::MsgBoxRig rig;
    qotest::ScriptedPlayerService service;
    Changes changes;
    PlatformLib::EventHandler<void(int)> changed;
    size_t seen = 0;
};

} // namespace social
} // namespace onlinetest
