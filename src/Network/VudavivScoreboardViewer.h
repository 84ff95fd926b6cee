#pragma once

// Scoreboard viewers: background processes that keep one page of one leaderboard current for
// a filter (everybody's or the friends' scores) and tell their users through a version that
// moves whenever what they answer changes.

#include <cstdint>

#include "PlatformLib/OnlineID.h"
#include "PlatformLib/Process.h"
#include "PlatformLib/ScoreboardCache.h"

class cVudavivScoreboardViewerBase : public PlatformLib::Process {
public:
    enum eFilter : signed char {
        FilterNone = -1,
        FilterOverall = 0,
        FilterMyself = 1,
        FilterFriends = 2,
        FilterMyCountry = 3
    };

    // A viewer for pages of pageSize entries, registered with the process manager.
    static PlatformLib::RCOReference<cVudavivScoreboardViewerBase> Create(int pageSize);

    virtual bool SetScoreboardID(int32_t id) = 0;
    virtual int32_t GetScoreboardID() const = 0;
    virtual bool SetFilter(int filter) = 0;
    virtual int GetFilter() const = 0;
    virtual bool SetMyCountry(bool flag) = 0;
    virtual bool GetMyCountry() const = 0;
    virtual int32_t GetScoreboardSize() const = 0;
    virtual int32_t GetVersion() const = 0;
    virtual bool IsLoading() const = 0;
    // The entry at a 1-based position of the page, null when there is none.
    virtual const PlatformLib::ScoreboardEntry* GetEntry(int position) const = 0;
    virtual int32_t GetUserRank() const = 0;
    virtual void Reset() = 0;
    virtual void Refresh() = 0;

protected:
    cVudavivScoreboardViewerBase() : PlatformLib::Process(Qo::PureString("cVudavivScoreboardViewer"), true) {}
};

class cVudavivScoreboardViewer : public cVudavivScoreboardViewerBase {
public:
    enum eQueryState : uint8_t { Idle = 0, LoadingScores = 1, LoadingFriends = 2 };

    explicit cVudavivScoreboardViewer(int pageSize) : m_PageSize(pageSize) {}

    bool SetScoreboardID(int32_t id) override;
    int32_t GetScoreboardID() const override { return m_ScoreboardId; }
    bool SetFilter(int filter) override;
    int GetFilter() const override { return m_Filter; }
    bool SetMyCountry(bool flag) override;
    bool GetMyCountry() const override { return m_MyCountry; }
    int32_t GetScoreboardSize() const override { return m_ScoreboardSize; }
    int32_t GetVersion() const override { return m_Version; }
    bool IsLoading() const override { return m_QueryState != Idle; }
    const PlatformLib::ScoreboardEntry* GetEntry(int position) const override;
    int32_t GetUserRank() const override { return m_UserRank; }
    void Reset() override;

    // Index of the user's entry in the page; -1 when absent, without a page, or for a user
    // nobody signed in as.
    int FindOnlineID(const PlatformLib::OnlineID& user) const;
    PlatformLib::ScoreboardCache* GetCache() const { return m_Cache.Get(); }

protected:
    void TakeCache(const PlatformLib::ScoreboardCacheRef& cache);

    int32_t m_ScoreboardId = -1;
    int32_t m_UserRank = -1;
    int32_t m_FirstRank = 1;
    int32_t m_ScoreboardSize = 0;
    int32_t m_PageSize;
    int32_t m_Version = 0;
    uint8_t m_QueryState = Idle;
    signed char m_Filter = 0;
    bool m_MyCountry = false;
    PlatformLib::ScoreboardCacheRef m_Cache;
};

class cMobileScoreboardViewer : public cVudavivScoreboardViewer {
public:
    explicit cMobileScoreboardViewer(int pageSize) : cVudavivScoreboardViewer(pageSize) {}
    ~cMobileScoreboardViewer() override;

    void Refresh() override;
    bool OnWork(double dt) override;
    void Cancel() override;

    PlatformLib::Process* GetQuery() const { return m_Query.Get(); }

private:
    void DropQuery();
    void StartQuery();

    PlatformLib::RCOReference<PlatformLib::Process> m_Query;
    bool m_RefreshRequested = false;
    bool m_FilterLogged = false;
};
