// An idle frame of the social features once everything has landed: the friends' scores holder
// (16 boards, each held by a screen), the pinball king, 16 scoreboard viewers with their pages
// and a full avatar cache (15 entries, every texture shown by a pane). "SocialIdleFrame" times
// the process manager's tick with the panes' reads of a frame (each viewer's version, each
// avatar asked again, the king's state) and then, as many frames timed the same way on the
// steady clock, the same tick over as many processes that only live: "ratio" = social frame /
// empty frame. "allocations" counts the allocations per social frame (the goal: none).

#include "Network/FriendsLBInfoHolder.h"
#include "Network/GameCenter.h"
#include "Network/Net.h"
#include "Network/TextureManager.h"
#include "Network/VudavivKingInfoHolder.h"
#include "Network/VudavivScoreboardViewer.h"
#include "PlatformLib/Process.h"

#include "GUI/GUIQOTexture.h"

#include "Qo/Texture.h"
#include "Qo/Time.h"

#include "support/CountingNew.h"
#include "support/ScriptedPlayerService.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int64_t g_units = 0;
Qo::BigTime ManagerClock() {
    return Qo::BigTime(g_units);
}
int64_t Uptime() {
    return g_units;
}

const int kBoards = 16;
const int kViewers = 16;
const int kAvatars = 15;
const int kFriends = 20;

// Answers every waiting request: boards of kFriends players (the own one among them) and the
// players they name.
void AnswerAll(qotest::ScriptedPlayerService& service) {
    for (size_t i = 0; i < service.requests.size(); ++i) {
        if (!service.IsWaiting(i) || service.requests[i].due)
            continue;
        PlayerServiceAnswer answer;
        const std::string& call = service.requests[i].call;
        if (call.rfind("LoadScores", 0) == 0) {
            for (int f = 0; f < kFriends; ++f) {
                PlayerServiceScore& score = answer.scores.add();
                score.playerID = Qo::String(("G:" + std::to_string(100 + f)).c_str());
                score.rank = f + 1;
                score.value = 100000 - 1000 * f;
            }
        } else if (call.rfind("LoadPlayers", 0) == 0) {
            for (size_t at = call.find(' '); at != std::string::npos; at = call.find(' ', at + 1)) {
                const size_t end = call.find(' ', at + 1);
                const std::string id = call.substr(at + 1, end == std::string::npos ? end : end - at - 1);
                PlayerServicePlayer& player = answer.players.add();
                player.playerID = Qo::String(id.c_str());
                player.alias = Qo::String(("P" + id.substr(2)).c_str());
            }
        }
        service.Reply(i, answer);
    }
}

// A process that only lives: the empty frame's yardstick.
class IdleProcess : public PlatformLib::Process {
public:
    IdleProcess() : Process(Qo::PureString("IdleProcess"), true) {}
    bool OnWork(double) override { return false; }
};

void Tick() {
    g_units += Qo::bigTimeUnitsPerSecond / 60;
    PlatformLib::gProcessManager.Update();
}

void SocialIdleFrame(benchmark::State& state) {
    PlatformLib::gProcessManager.Reset();
    PlatformLib::gProcessManager.SetClock(&ManagerClock);
    Qo::BigTime::setUptimeSource(&Uptime);
    g_units = 1000 * Qo::bigTimeUnitsPerSecond;
    qotest::ScriptedPlayerService service;
    GameCenter::SetService(&service);
    net.m_Internet = true;
    net.OnUserLoggedIn(Qo::String("100"), "Ada");

    const int processesBefore = PlatformLib::gProcessManager.GetRunCount();
    FriendsLBInfoHolder* holder = FriendsLBInfoHolder::Get();
    VudavivKingInfoHolder::Get();
    TextureManager* avatars = TextureManager::Get();
    Tick();
    std::vector<FriendsLBInfoHolder::NodeRef> boards;
    for (int b = 0; b < kBoards; ++b)
        boards.push_back(holder->GetLBData(5000 + b, FriendsLBInfoHolder::kRefreshAge));
    std::vector<PlatformLib::RCOReference<cVudavivScoreboardViewerBase>> viewers;
    for (int v = 0; v < kViewers; ++v) {
        viewers.push_back(cVudavivScoreboardViewerBase::Create(10));
        viewers.back()->SetFilter(v % 2 == 0 ? cVudavivScoreboardViewer::FilterOverall
                                             : cVudavivScoreboardViewer::FilterFriends);
        viewers.back()->SetScoreboardID(5000 + v);
    }
    std::vector<PlatformLib::OnlineID> players;
    std::vector<Qo::SharedPointer<TextureObject>> shown;
    for (int a = 0; a < kAvatars; ++a) {
        players.emplace_back(Qo::PureString(std::to_string(100 + a).c_str()));
        shown.push_back(avatars->GetAvatarIconTexture(players.back(), 1));
    }
    // Everything asked is answered and lands.
    for (int i = 0; i < 400; ++i) {
        AnswerAll(service);
        service.Update();
        Tick();
    }
    const int social = PlatformLib::gProcessManager.GetRunCount() - processesBefore;

    auto socialFrame = [&] {
        Tick();
        int32_t sum = VudavivKingInfoHolder::Get()->GetKingState();
        for (const auto& viewer : viewers)
            sum += viewer->GetVersion();
        for (const PlatformLib::OnlineID& player : players)
            sum += avatars->GetAvatarIconTexture(player, 1).get() != nullptr;
        benchmark::DoNotOptimize(sum);
    };
    double socialTime = 0;
    long long allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        qotest::AllocationCounter counter;
        const Clock::time_point start = Clock::now();
        socialFrame();
        socialTime += std::chrono::duration<double>(Clock::now() - start).count();
        allocations += counter.allocations();
        ++frames;
    }

    shown.clear();
    viewers.clear();
    boards.clear();
    TextureManager::ResetForTests();
    VudavivKingInfoHolder::ResetForTests();
    FriendsLBInfoHolder::ResetForTests();
    GameCenter::ResetForTests();
    net.ResetForTests();
    PlatformLib::gProcessManager.Reset();

    // The yardstick: as many frames of the same tick over as many processes that only live.
    std::vector<PlatformLib::RCOReference<IdleProcess>> idle;
    for (int i = 0; i < social; ++i)
        idle.push_back(PlatformLib::RCOReference<IdleProcess>(new IdleProcess));
    Tick();
    double emptyTime = 0;
    for (int64_t f = 0; f < frames; ++f) {
        const Clock::time_point start = Clock::now();
        Tick();
        emptyTime += std::chrono::duration<double>(Clock::now() - start).count();
    }
    idle.clear();
    PlatformLib::gProcessManager.Reset();
    PlatformLib::gProcessManager.SetClock(nullptr);
    Qo::BigTime::setUptimeSource(nullptr);

    state.counters["processes"] = double(social);
    state.counters["ratio"] = emptyTime > 0 ? socialTime / emptyTime : 0.0;
    state.counters["allocations"] = frames > 0 ? double(allocations) / double(frames) : 0.0;
}
BENCHMARK(SocialIdleFrame);

} // namespace

BENCHMARK_MAIN();
