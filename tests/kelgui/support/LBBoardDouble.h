#pragma once

// Leaderboard boards the tests fill (entries by position, loading while asked) and the seam that
// hands them out, keeping each for the test, with the player's online id.

#include "KEL_GUI/Screens/PSP2/LBData.h"

#include <vector>

namespace qotest {

// A board the test fills: entries by position, loading while asked.
class LBBoardDouble : public cLBScoreViewer {
public:
    std::vector<PlatformLib::ScoreboardEntry> entries;
    bool loading = false;
    int32_t version = 0, userRank = -1, id = -1, size = -1;
    int filter = -1;
    bool country = false;
    int resets = 0;

    void Fill(int count, int firstRank = 1, int64_t own = -1, int ownIndex = -1) {
        entries.clear();
        for (int i = 0; i < count; ++i) {
            PlatformLib::ScoreboardEntry& e = entries.emplace_back();
            e.rank = firstRank + i;
            e.score = 100000 - 10 * i;
            e.user = PlatformLib::OnlineID(i == ownIndex ? own : int64_t(1000 + i));
            e.name.Set(Qo::PureString(i == ownIndex ? "Me" : "Player"));
        }
        ++version;
    }
    bool SetScoreboardID(int32_t v) override {
        id = v;
        return true;
    }
    int32_t GetScoreboardID() const override { return id; }
    bool SetFilter(int v) override {
        filter = v;
        return true;
    }
    int GetFilter() const override { return filter; }
    bool SetMyCountry(bool v) override {
        country = v;
        return true;
    }
    bool GetMyCountry() const override { return country; }
    int32_t GetScoreboardSize() const override { return size >= 0 ? size : int32_t(entries.size()); }
    int32_t GetVersion() const override { return version; }
    bool IsLoading() const override { return loading; }
    const PlatformLib::ScoreboardEntry* GetEntry(int position) const override {
        return position >= 1 && position <= int(entries.size()) ? &entries[size_t(position - 1)] : nullptr;
    }
    int32_t GetUserRank() const override { return userRank; }
    void Reset() override { ++resets; }
};

// Hands out boards the test keeps, and the player's id.
class LBBoardServices : public cLBScreenServices {
public:
    std::vector<Qo::SharedPointer<LBBoardDouble>> boards;
    int64_t own = -1;
    Qo::SharedPointer<cLBScoreViewer> CreateViewer(int) override {
        boards.emplace_back(new LBBoardDouble);
        return Qo::SharedPointer<cLBScoreViewer>(boards.back().get());
    }
    PlatformLib::OnlineID GetUserOnlineID() override { return PlatformLib::OnlineID(own); }
};

} // namespace qotest
