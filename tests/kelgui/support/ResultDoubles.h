#pragma once

// Doubles of the result screens' services: friends' boards by id (entries, the player's own
// index), the network flags and the signed-in player (id 1000, "me"), sign-in requests and a
// cross promotion; an end-of-game process that finishes after a chosen number of updates with
// the counter values a test chooses.

#include "App/FinishSingleGameProcess.h"
#include "GUI/GUIScreenCollection.h"
#include "KEL_GUI/Screens/ResultServices.h"
#include "kelgui/support/FriendsBoard.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace qotest {

// The table's "Screens" layer, whose orientation changes do nothing.
class ScreensLayer : public GUI::cGUIScreenCollection {
public:
    ScreensLayer() : GUI::cGUIScreenCollection(Qo::PureString("Screens")) {}
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}
};

class ResultServicesDouble : public cResultServices {
public:
    static constexpr int64_t kPlayerId = 1000;

    std::map<int, Qo::SharedPointer<FriendsBoard>> boards;
    bool internet = false;
    bool online = false;
    bool restricted = false;
    bool signInAnswer = false;
    int signInRequests = 0;
    Qo::Delegate<void(bool)> pendingSignIn;
    Qo::SharedPointer<cCrossPromotionBase> promotion;
    Qo::Delegate<void()> catalogueHandler;

    // Friend i + 1 (or the player at own), ranked by place.
    static sFriendLBEntry Entry(int i, long long score, int own, bool onlineName) {
        sFriendLBEntry e;
        e.m_OnlineId = i == own ? kPlayerId : i + 1;
        e.m_Score = score;
        e.m_Rank = i + 1;
        const std::string name = i == own ? "me" : "f" + std::to_string(i + 1);
        if (onlineName)
            e.m_OnlineName.set(Qo::PureString(name.c_str()));
        e.m_DisplayName.setAsUtf8(name.c_str(), int(name.size()));
        return e;
    }
    // A board of friends' scores, best first; own >= 0 puts the player at that index (with the
    // score given there). Friends have ids 1..n, ranks by place.
    FriendsBoard& board(int id, std::initializer_list<long long> scores, int own = -1) {
        Qo::SharedPointer<FriendsBoard> data(new FriendsBoard);
        int i = 0;
        for (long long score : scores)
            data->entries.push_back(Entry(i++, score, own, true));
        data->own = own;
        boards[id] = data;
        return *data;
    }
    // n friends with scores from top down in steps of step.
    FriendsBoard& ladder(int id, int n, long long top, long long step, int own = -1) {
        FriendsBoard& made = board(id, {}, -1);
        for (int i = 0; i < n; ++i)
            made.entries.push_back(Entry(i, top - step * i, own, false));
        made.own = own;
        return made;
    }

    Qo::SharedPointer<cFriendsLBNode> GetLBData(int id, int) override {
        auto it = boards.find(id);
        return it == boards.end() ? Qo::SharedPointer<cFriendsLBNode>()
                                  : Qo::SharedPointer<cFriendsLBNode>(it->second);
    }
    bool IsInternet() override { return internet; }
    bool IsUserOnline() override { return online; }
    bool IsOnlineRestricted() override { return restricted; }
    int64_t GetUserOnlineId(Qo::EmbeddedString<64>& name) override {
        name.set(Qo::PureString(online ? "me" : ""));
        return online ? kPlayerId : -1;
    }
    Qo::PureUcs2 GetUserDisplayName() override {
        static const unsigned short me[] = {'m', 'e'};
        return Qo::PureUcs2(me, 2);
    }
    bool ForceSignInIfNeeded(const Qo::Delegate<void(bool)>& done) override {
        ++signInRequests;
        if (online && internet)
            return true;
        pendingSignIn = done;
        return signInAnswer;
    }
    Qo::SharedPointer<cCrossPromotionBase> FindActivePromotion() override { return promotion; }
    void SetCatalogueChangedHandler(const Qo::Delegate<void()>& handler) override {
        catalogueHandler = handler;
    }
};

// Finishes after `updates` calls of Step; the counter is filled by the test.
class ScriptedFinishProcess : public cVudavivFinishSingleGameProcess {
public:
    explicit ScriptedFinishProcess(int updates) : cVudavivFinishSingleGameProcess(false), left(updates) {
        if (left <= 0)
            FinishNow();
    }
    void Step() {
        if (left > 0 && --left == 0)
            FinishNow();
    }
    int left;
};

} // namespace qotest
