#pragma once

// The pinball king: whoever leads the signed-in player's friends on the super-score board,
// read from the friends' scores holder (never asked of the score service directly).

#include <cstdint>

#include "Network/FriendsLBInfoHolder.h"

#include "PlatformLib/Event.h"
#include "PlatformLib/OnlineID.h"
#include "PlatformLib/Service.h"
#include "PlatformLib/Singleton.h"

#include "Qo/Ucs2.h"

class VudavivKingInfoHolder : public PlatformLib::Service,
                              public PlatformLib::Singleton<VudavivKingInfoHolder> {
public:
    enum { kSuperScoreView = 978836 };
    enum eState { Unknown = 0, Loading = 2, NoKing = 3, Alone = 4, FriendIsKing = 5, PlayerIsKing = 6 };
    enum ePhase : uint8_t { Idle = 0, WaitingFirst = 1, Following = 2, RefreshRequested = 255 };

    VudavivKingInfoHolder();
    ~VudavivKingInfoHolder() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;

    void CheckOnlineState();
    void Update(FriendsLBInfoHolder::FriendLBNode* node);
    void SetKing(const PlatformLib::OnlineID& player, const Qo::PureUcs2& name, int64_t score);
    // Asks for fresher data when what the node holds is older than maxAge seconds.
    void UpdateIfNeed(float maxAge);
    void Reset();
    void OnUserEvent(int kind);
    void OnNetEvent(int kind);

    int32_t GetChangeCounter() const { return m_ChangeCounter; }
    uint8_t GetPhase() const { return m_Phase; }
    int32_t GetKingState() const { return m_State; }
    int64_t GetKingScore() const { return m_KingScore; }
    Qo::PureUcs2 GetKingName() const { return m_KingName.getPureUcs2(); }
    const PlatformLib::OnlineID& GetKing() const { return m_King; }
    FriendsLBInfoHolder::FriendLBNode* GetNode() const { return m_Node.Get(); }

    // Tests only: unregisters and forgets the instance.
    static void ResetForTests();

private:
    int32_t m_ChangeCounter = 0;
    uint8_t m_Phase = Idle;
    int32_t m_State = Unknown;
    float m_TimeSeen = 0.0f;
    int64_t m_KingScore = 0;
    Qo::EmbeddedUcs2<32> m_KingName;
    PlatformLib::OnlineID m_King;
    PlatformLib::OnlineID m_User;
    FriendsLBInfoHolder::NodeRef m_Node;
    PlatformLib::EventHandler<void(int)> m_UserHandler;
    PlatformLib::EventHandler<void(int)> m_NetHandler;
};
