#pragma once

// A player service whose answers, failures and account changes come when the test says: every
// request waits (its owner held) until the test replies to it, and the reply is delivered on
// the next Update, as the real service delivers on its own tick. The call log names every
// request in order.

#include "Network/PlayerService.h"

#include <string>
#include <vector>

namespace qotest {

class ScriptedPlayerService : public PlayerService {
public:
    struct Request {
        std::string call;
        Holder holder;
        AnswerDelegate answer;
        PlayerServiceAnswer result;
        bool due = false;
        bool answered = false;
    };

    std::vector<std::string> calls;
    std::vector<Request> requests;
    LocalPlayer player;
    int authenticateCalls = 0;
    int handlerInstalls = 0; // every install re-arms the sign-in

    // The account becomes this one (signed out when id is empty); the handler hears of it on
    // the next Update.
    void ChangeAccount(const std::string& id, const std::string& alias = "Alias", bool failed = false) {
        m_next.authenticated = !id.empty();
        m_next.playerID = id.empty() ? Qo::String() : Qo::String(id.c_str());
        m_next.alias = alias.c_str();
        m_failed = failed;
        m_accountDue = true;
    }
    // The request at index is answered with result on the next Update.
    void Reply(size_t index, const PlayerServiceAnswer& result) {
        requests.at(index).result = result;
        requests.at(index).due = true;
    }
    void Fail(size_t index) {
        PlayerServiceAnswer failed;
        failed.ok = false;
        Reply(index, failed);
    }
    // Every request not answered yet, with an empty success.
    void ReplyToAll() {
        for (size_t i = 0; i < requests.size(); ++i)
            if (!requests[i].answered && !requests[i].due)
                Reply(i, PlayerServiceAnswer());
    }
    bool IsWaiting(size_t index) const { return !requests.at(index).answered; }

    LocalPlayer GetLocalPlayer() const override { return player; }
    void SetAuthenticateHandler(AuthenticateDelegate handler) override {
        m_handler = handler;
        ++handlerInstalls;
    }
    void ReportScore(const Qo::PureString& leaderboard, int64_t value, Holder holder,
                     AnswerDelegate answer) override {
        Add("ReportScore " + Text(leaderboard) + " " + std::to_string(value), holder, answer);
    }
    void LoadScores(const Qo::PureString& leaderboard, bool friendsOnly, int count, Holder holder,
                    AnswerDelegate answer) override {
        Add("LoadScores " + Text(leaderboard) + (friendsOnly ? " friends " : " all ") + std::to_string(count),
            holder, answer);
    }
    void LoadPlayers(const Qo::DynamicArray<Qo::String>& playerIDs, Holder holder,
                     AnswerDelegate answer) override {
        std::string call = "LoadPlayers";
        for (int i = 0; i < playerIDs.getCount(); ++i) {
            call.push_back(' ');
            call.append(Text(playerIDs[i]));
        }
        Add(call, holder, answer);
    }
    void LoadAchievements(Holder holder, AnswerDelegate answer) override {
        Add("LoadAchievements", holder, answer);
    }
    void ReportAchievement(const Qo::PureString& achievement, Holder holder, AnswerDelegate answer) override {
        Add("ReportAchievement " + Text(achievement), holder, answer);
    }
    void LoadFriends(Holder holder, AnswerDelegate answer) override { Add("LoadFriends", holder, answer); }

    void Update() override {
        if (m_accountDue) {
            m_accountDue = false;
            player = m_next;
            ++authenticateCalls;
            m_handler(m_failed);
        }
        // Replies made while these are delivered wait for the next Update.
        std::vector<size_t> due;
        for (size_t i = 0; i < requests.size(); ++i)
            if (requests[i].due && !requests[i].answered)
                due.push_back(i);
        for (size_t i : due) {
            requests[i].answered = true;
            const AnswerDelegate answer = requests[i].answer;
            const PlayerServiceAnswer result = requests[i].result;
            Holder holder = requests[i].holder;
            requests[i].holder = nullptr;
            answer(result);
        }
    }

private:
    static std::string Text(const Qo::PureString& text) {
        return text.isNull() ? std::string() : std::string(text.getText(), size_t(text.getLength()));
    }
    void Add(const std::string& call, Holder holder, AnswerDelegate answer) {
        calls.push_back(call);
        Request& request = requests.emplace_back();
        request.call = call;
        request.holder = holder;
        request.answer = answer;
    }

    AuthenticateDelegate m_handler;
    LocalPlayer m_next;
    bool m_failed = false;
    bool m_accountDue = false;
};

} // namespace qotest
