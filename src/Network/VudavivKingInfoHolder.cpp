/*
 * Follows one node of the friends' scores holder and turns its data into a king state with a name
 * and a score. User and network events lead to CheckOnlineState, which takes the node and waits
 * for its first data; OnWork then watches the node's time stamp and calls Update when it moves on.
 * Reset returns to Idle, where OnWork does nothing. Readers notice changes through the change
 * counter.
 */
#include "Network/VudavivKingInfoHolder.h"

#include "Network/Net.h"

#include "Qo/Time.h"

VudavivKingInfoHolder::VudavivKingInfoHolder()
    : PlatformLib::Service(Qo::PureString("VudavivKingInfoHolder"), true),
      m_UserHandler(
          net.m_UserEvent,
          Qo::Delegate<void(int)>::create<VudavivKingInfoHolder, &VudavivKingInfoHolder::OnUserEvent>(*this)),
      m_NetHandler(
          net.m_NetEvent,
          Qo::Delegate<void(int)>::create<VudavivKingInfoHolder, &VudavivKingInfoHolder::OnNetEvent>(*this)) {
}

VudavivKingInfoHolder::~VudavivKingInfoHolder() {}

void VudavivKingInfoHolder::ResetForTests() {
    PlatformLib::RCOReference<VudavivKingInfoHolder> holder = TakeSingletonForTests<VudavivKingInfoHolder>();
    if (!holder)
        return;
    holder->m_UserHandler.Unregister();
    holder->m_NetHandler.Unregister();
    holder->m_Node = nullptr;
    EndServiceForTests(*holder);
}

bool VudavivKingInfoHolder::OnStart(double) {
    CheckOnlineState();
    return true;
}

void VudavivKingInfoHolder::OnUserEvent(int kind) {
    if (kind == Net::UserLoggedIn || kind == Net::UserChanged) {
        Reset();
        CheckOnlineState();
    } else if (kind == Net::UserLoggedOut) {
        Reset();
    }
}

void VudavivKingInfoHolder::OnNetEvent(int kind) {
    // The king is not reset first: for the same user who is still online, only the state goes back
    // to Loading.
    if (kind == Net::InternetChanged)
        CheckOnlineState();
}

void VudavivKingInfoHolder::CheckOnlineState() {
    if (!net.IsUserOnline()) {
        Reset();
        return;
    }
    // Reset clears m_User too, so a login usually resets twice and then loads, which raises the
    // counter by 3. The counter tells that something changed, not how often.
    if (m_User.id != net.m_UserID.id) {
        Reset();
        m_User = net.m_UserID;
    }
    m_State = Loading;
    ++m_ChangeCounter;
    m_Node = FriendsLBInfoHolder::Get()->GetLBData(kSuperScoreView, 300.0f);
    m_Phase = WaitingFirst;
}

bool VudavivKingInfoHolder::OnWork(double) {
    FriendsLBInfoHolder::FriendLBNode* node = m_Node.Get();
    switch (m_Phase) {
    case WaitingFirst:
        // The first data is taken whatever its age, without a look at m_TimeSeen, which Reset
        // leaves as it was.
        if (node && node->m_Data.Get()) {
            Update(node);
            m_Phase = Following;
        }
        break;
    case Following:
    case RefreshRequested:
        if (node && node->m_Time > m_TimeSeen) {
            if (node->m_Data.Get())
                Update(node);
            // The stamp moves on even when the node has no data, so the phase returns to Following
            // and UpdateIfNeed can ask again.
            m_TimeSeen = node->m_Time;
            m_Phase = Following;
        }
        break;
    default:
        break;
    }
    return false;
}

void VudavivKingInfoHolder::Update(FriendsLBInfoHolder::FriendLBNode* node) {
    if (!node || !node->m_Data.Get())
        return;
    const FriendsLBInfoHolder::FriendLBData& data = *node->m_Data;
    const int n = data.GetCount();
    if (n == 0) {
        m_State = NoKing;
    } else if (n == 1 && data.GetEntry(0).user.id == m_User.id) {
        m_State = Alone;
    } else {
        // Entry 0 is taken as the leader, so this relies on the order of the holder's entries. A
        // single entry that belongs to a friend also lands here.
        Qo::EmbeddedUcs2<32> name;
        data.GetEntry(0).GetName(name);
        SetKing(data.GetEntry(0).user, name, data.GetEntry(0).score);
    }
    m_TimeSeen = node->m_Time;
    ++m_ChangeCounter;
}

void VudavivKingInfoHolder::SetKing(const PlatformLib::OnlineID& player, const Qo::PureUcs2& name,
                                    int64_t score) {
    // A board led by 0 points has no king. The earlier king, name and score stay in place, so they
    // mean something only in the two king states.
    if (score <= 0) {
        m_State = NoKing;
        return;
    }
    m_King = player;
    // A null name becomes empty, and one of 40 units keeps its first 32, the size of the buffer.
    const int length = name.isNull() ? 0 : (name.getLength() < 32 ? name.getLength() : 32);
    for (int i = 0; i < length; ++i)
        m_KingName.getBuffer()[i] = name[i];
    m_KingName.setLength(length);
    m_KingScore = score;
    m_State = player.id == m_User.id ? PlayerIsKing : FriendIsKing;
}

void VudavivKingInfoHolder::UpdateIfNeed(float maxAge) {
    // Only Following may ask, so a second call can't repeat a request still under way.
    if (!m_Node.Get() || m_Phase != Following)
        return;
    // With a stamp of 100 and maxAge 60, uptime 160 is still fresh enough and 161 asks. The king
    // state is kept meanwhile.
    if (m_Node->m_Time + maxAge < SocialUptimeSeconds()) {
        m_TimeSeen = m_Node->m_Time;
        m_Phase = RefreshRequested;
        m_Node = FriendsLBInfoHolder::Get()->GetLBData(kSuperScoreView, maxAge);
    }
}

void VudavivKingInfoHolder::Reset() {
    m_Phase = Idle;
    m_State = Unknown;
    m_King = PlatformLib::OnlineID();
    m_User = PlatformLib::OnlineID();
    ++m_ChangeCounter;
    m_Node = nullptr;
}
