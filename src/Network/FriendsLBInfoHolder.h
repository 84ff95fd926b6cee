#pragma once

// The signed-in player's friends' scores, one shared node per leaderboard (its view), fetched
// one view at a time from the player service and refreshed while a consumer holds the node.
// The player's scores the service does not know yet (pending submissions) are merged in, and
// the profile's stored bests are lifted to the player's own leaderboard scores. Main thread
// only.

#include <cstdint>

#include "PlatformLib/Event.h"
#include "PlatformLib/OnlineID.h"
#include "PlatformLib/ReferenceCountedObject.h"
#include "PlatformLib/ScoreboardCache.h"
#include "PlatformLib/Service.h"
#include "PlatformLib/Singleton.h"
#include "PlatformLib/UserNameString.h"

#include "Qo/Array.h"
#include "Qo/Ucs2.h"

#include "Network/GameCenterProcesses.h"

// Engine uptime in seconds: the clock of the social features' times.
float SocialUptimeSeconds();

// Tests only: takes the singleton instance of T away (the next Get makes a new one) and ends it
// as a service once the caller has let go of what it holds.
template <class T> PlatformLib::RCOReference<T> TakeSingletonForTests() {
    T* instance = T::Peek();
    T::Forget();
    return PlatformLib::RCOReference<T>(instance);
}
inline void EndServiceForTests(PlatformLib::Service& service) {
    service.Unregister();
    service.Shutdown_AtExit();
}

// Stands in for a friends service the platform does not have: it only lives.
class FriendsHandler : public PlatformLib::Service, public PlatformLib::Singleton<FriendsHandler> {
public:
    FriendsHandler();
    bool OnWork(double dt) override;
    // Tests only: unregisters and forgets the instance.
    static void ResetForTests();
};

class FriendsLBInfoHolder : public PlatformLib::Service, public PlatformLib::Singleton<FriendsLBInfoHolder> {
public:
    enum { kMaxEntries = 101 };
    // Seconds after which a node held by a consumer is fetched again.
    static constexpr float kRefreshAge = 300.0f;
    // Work ticks of the pause after a failed fetch.
    enum { kCoolDownTicks = 300 };

    struct sFriendLBEntry {
        PlatformLib::OnlineID user;
        int64_t score = 0;
        int32_t rank = 0;
        PlatformLib::tVudavivUserNameString<32> name;

        void GetName(Qo::EmbeddedUcs2<32>& out) const;
    };

    // Higher score first; equal scores by the reported rank, lower first.
    struct ByScore {
        bool operator()(const sFriendLBEntry& a, const sFriendLBEntry& b) const {
            return a.score != b.score ? a.score > b.score : a.rank < b.rank;
        }
    };

    class FriendLBData : public PlatformLib::ReferenceCountedObject {
    public:
        explicit FriendLBData(int32_t view) : m_View(view) {}

        // The cache's entries (at most 101), merged with the player's pending score; sorted
        // unless onlyIfChanged and the merge changed nothing.
        virtual void Update(const PlatformLib::ScoreboardCache& cache, const PlatformLib::OnlineID& user,
                            bool onlyIfChanged);
        // No friends' list: at most the player's own (local) entry.
        virtual void Update(FriendsHandler* friendsHandler, const PlatformLib::OnlineID& user);
        // A new score of the player; false when the own entry is already higher.
        virtual bool UpdateUserScore(int64_t score, const PlatformLib::OnlineID& user, bool noSort);
        bool SetLocalScoreIfNeed(const PlatformLib::OnlineID& user);
        void UpdateProfileNode(int32_t view, int index, const PlatformLib::ScoreboardCache& cache);
        bool ChangeUserName(const Qo::PureUcs2& name);

        int GetCount() const { return m_Count; }
        const sFriendLBEntry& GetEntry(int i) const { return m_Entries[i]; }
        int GetOwnIndex() const { return m_OwnIndex; }
        int32_t GetView() const { return m_View; }

    private:
        void Sort(const PlatformLib::OnlineID& user);

        sFriendLBEntry m_Entries[kMaxEntries];
        int32_t m_Count = 0;
        int32_t m_OwnIndex = -1;
        int32_t m_View;
    };

    class FriendLBNode : public PlatformLib::ReferenceCountedObject {
    public:
        explicit FriendLBNode(int32_t view) : m_View(view) {}
        float m_Time = 0.0f; // uptime of the last change; 0 = never
        int32_t m_View;
        PlatformLib::RCOReference<FriendLBData> m_Data;
        // Counts the node-changed events: the GUI's views poll it (a rename keeps the time).
        uint32_t m_Changes = 0;
    };
    using NodeRef = PlatformLib::RCOReference<FriendLBNode>;

    FriendsLBInfoHolder();
    ~FriendsLBInfoHolder() override;

    // The node of the view (made when missing); a stale or empty one is queued for a fetch
    // unless maxAge is below 0.
    NodeRef GetLBData(int32_t view, float maxAge);
    // Merges a new score of the player into the view's data.
    void UpdateNode(int32_t view, int64_t score);
    int FindNodeOfView(int32_t view) const;
    bool IsUnderUpdate(int32_t view) const;
    void InsertViewToUpdateList(int32_t view);
    NodeRef GetCreateNode();
    void UpdateReferencedNodes(bool all);
    // Once per player: asks for every table's all-time board (held here alone, fetched once).
    void UpdateProfile(int except);
    void CheckOnlineState();
    void Reset();
    void UpdateNodes();

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;

    uint8_t GetHolderState() const { return m_State; }
    uint8_t GetFetchPhase() const { return m_FetchPhase; }
    int GetNodeCount() const { return m_Nodes.getCount(); }
    const NodeRef& GetNode(int i) const { return m_Nodes[i]; }
    const Qo::DynamicArray<int32_t>& GetUpdateList() const { return m_UpdateList; }
    GetScoreOfFriendsProcess* GetRunningFetch() const { return m_Fetch.Get(); }

    // Fired with a node's index whenever its data changed.
    PlatformLib::Event<void(int)> m_NodeChangedEvent;

    static bool m_ProfileUpdated;

    // Tests only: unregisters and forgets the holder (and the friends handler it made).
    static void ResetForTests();

private:
    void OnUserEvent(int kind);
    void OnNetEvent(int kind);
    void OnUserNameChanged(const Qo::PureUcs2& name);
    int FindOrCreateNode(int32_t view);
    void NodeChanged(int i);
    void StartFetch(int32_t view);
    bool FetchIsFor(int32_t view) const {
        return m_Fetch.Get() && !m_Fetch->HasError() && m_FetchView == view;
    }

    uint8_t m_State = 0;
    uint8_t m_FetchPhase = 0;
    int32_t m_CoolDown = 0;
    PlatformLib::RCOReference<GetScoreOfFriendsProcess> m_Fetch;
    int32_t m_FetchView = -1;
    PlatformLib::RCOReference<FriendsHandler> m_FriendsHandler;
    PlatformLib::OnlineID m_User;
    Qo::DynamicArray<NodeRef> m_Nodes;
    Qo::DynamicArray<int32_t> m_UpdateList;
    PlatformLib::EventHandler<void(int)> m_UserHandler;
    PlatformLib::EventHandler<void(int)> m_NetHandler;
    PlatformLib::EventHandler<void(const Qo::PureUcs2&)> m_NameHandler;
};
