// The online seam's friends' scores: the holders made when the game data has loaded, the
// player's new scores merged into their boards, and the profile's question about the friends'
// super-score board answered from the holder's node.

#include "App/UserProfileSeams.h"
#include "KEL_GUI/Components/FriendsLBNode.h"
#include "Network/FriendsLBInfoHolder.h"
#include "Network/OnlineSeams.h"
#include "Network/VudavivKingInfoHolder.h"

namespace {

// The friends' super-score board as the score counter reads it; false until its data is there.
class HolderFriendsLeaderboard : public ProfileSeams::FriendsLeaderboard {
public:
    bool fetch(int leaderboardId, Board& out) override {
        FriendsLBInfoHolder* holder = FriendsLBInfoHolder::Peek();
        const int i = holder ? holder->FindNodeOfView(leaderboardId) : -1;
        if (i < 0 || !holder->GetNode(i)->m_Data.Get())
            return false;
        const FriendsLBInfoHolder::FriendLBData& data = *holder->GetNode(i)->m_Data;
        out.count = data.GetCount() < kMaxEntries ? data.GetCount() : int(kMaxEntries);
        for (int e = 0; e < out.count; ++e) {
            out.values[e] = data.GetEntry(e).score;
            out.own[e] = e == data.GetOwnIndex();
        }
        return true;
    }
};

// The GUI's view of one holder node: it reads the node's data in place and, held, keeps the
// node held, so the holder refreshes it while a screen shows it.
class HolderNodeView : public cFriendsLBNode {
public:
    explicit HolderNodeView(FriendsLBInfoHolder::NodeRef node) : m_Node(node) {}

    bool HasData() const override { return m_Node->m_Data.Get() != nullptr; }
    int GetCount() const override { return HasData() ? m_Node->m_Data->GetCount() : 0; }
    sFriendLBEntry GetEntry(int i) const override {
        sFriendLBEntry out;
        if (i < 0 || i >= GetCount())
            return out;
        const FriendsLBInfoHolder::sFriendLBEntry& entry = m_Node->m_Data->GetEntry(i);
        out.m_OnlineName.set(entry.user.text);
        out.m_OnlineId = entry.user.id;
        out.m_Score = entry.score;
        out.m_Rank = entry.rank;
        entry.GetName(out.m_DisplayName);
        return out;
    }
    int GetOwnIndex() const override { return HasData() ? m_Node->m_Data->GetOwnIndex() : -1; }
    uint32_t GetTimeStamp() const override { return m_Node->m_Changes; }

private:
    FriendsLBInfoHolder::NodeRef m_Node;
};

} // namespace

Qo::SharedPointer<cFriendsLBNode> friendsNodeView(int view, float maxAge) {
    FriendsLBInfoHolder* holder = FriendsLBInfoHolder::Peek();
    if (!holder)
        return Qo::SharedPointer<cFriendsLBNode>();
    return Qo::SharedPointer<cFriendsLBNode>(new HolderNodeView(holder->GetLBData(view, maxAge)));
}

void GameOnlineSeam::ensureLeaderboardHolders() {
    static HolderFriendsLeaderboard board;
    FriendsLBInfoHolder::Get();
    VudavivKingInfoHolder::Get();
    ProfileSeams::setFriendsLeaderboard(&board);
}

void GameOnlineSeam::updateFriendsNode(int table, long long score) {
    if (FriendsLBInfoHolder* holder = FriendsLBInfoHolder::Peek())
        holder->UpdateNode(table, score);
}

void GameOnlineSeam::fetchFriendsLeaderboard(int view, float maxAge) {
    FriendsLBInfoHolder::Get()->GetLBData(view, maxAge);
}
