// The online seam's friends' scores: the holders made when the game data has loaded, the
// player's new scores merged into their boards, and the profile's question about the friends'
// super-score board answered from the holder's node.

#include "App/UserProfileSeams.h"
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

} // namespace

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
