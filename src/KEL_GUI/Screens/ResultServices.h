#pragma once

// What the result screens ask of the leaderboards, the network state and the catalogue, through
// one narrow seam: the friends' view of a leaderboard, the network's flags and the signed-in
// user, the sign-in request, the cross promotion and the catalogue's change notice. Offline
// defaults: no leaderboard data, no internet, nobody signed in (user id -1), no promotion; a
// sign-in request shows "GO_ONLINE" and answers false.

#include "KEL_GUI/Components/FriendsLBNode.h"
#include "KEL_GUI/Screens/CrossPromotionBase.h"

#include "Qo/Array.h"
#include "Qo/Delegate.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

#include <cstdint>

namespace Qo {
class Texture;
}
class TextureObject;

// The friends' leaderboard order: higher score first, equal scores by smaller rank. Negative,
// 0 or positive.
int CompareFriendLBEntries(const sFriendLBEntry& a, const sFriendLBEntry& b);

// A one-off read of a range of a leaderboard's ranks; the owner polls it and may drop it at any
// time.
class cLBRangeFetch : public Qo::SharedObject {
public:
    virtual ~cLBRangeFetch() {}
    virtual bool IsFinished() const = 0;
    // Finished without data (the count is then 0).
    virtual bool HasFailed() const = 0;
    virtual int GetCount() const = 0;
    // Entry i with its rank.
    virtual sFriendLBEntry GetEntry(int i) const = 0;
};

// The king of the player's circle on the super-score board, as the king pane reads it.
struct sKingView {
    // 0 unknown, 2 loading, 3 no king yet, 4 alone, 5 a friend is king, 6 the player is king.
    int32_t m_State = 0;
    int32_t m_ChangeCounter = 0;
    int64_t m_KingScore = 0;
    Qo::EmbeddedUcs2<32> m_KingName;
    int64_t m_KingId = -1;
    // The king's board has data; the player's own super score on it (0 without an entry).
    bool m_HasData = false;
    int64_t m_OwnScore = 0;
};

class cResultServices {
public:
    virtual ~cResultServices() {}
    // A view of a leaderboard's friends' node, refreshed when older than maxAge seconds (-1
    // never for age); null while there is none.
    virtual Qo::SharedPointer<cFriendsLBNode> GetLBData(int leaderboardId, int maxAge) {
        (void)leaderboardId, (void)maxAge;
        return Qo::SharedPointer<cFriendsLBNode>();
    }
    // Starts reading count ranks of a leaderboard from firstRank; null when it cannot start (a
    // failed read for the caller).
    virtual Qo::SharedPointer<cLBRangeFetch> FetchRanks(int leaderboardId, int firstRank, int count) {
        (void)leaderboardId, (void)firstRank, (void)count;
        return Qo::SharedPointer<cLBRangeFetch>();
    }
    // The king's holder; false while there is none.
    virtual bool GetKing(sKingView& view) {
        (void)view;
        return false;
    }
    // The picture of a player in that kind, filled once it has loaded; null when pictures are
    // not kept.
    virtual Qo::SharedPointer<TextureObject> GetFriendAvatarTexture(int64_t onlineId, int kind);
    // Asks the king's board again when its data is older than maxAge seconds.
    virtual void UpdateKingIfNeed(float maxAge) { (void)maxAge; }
    virtual bool IsInternet() { return false; }
    virtual bool IsUserOnline() { return false; }
    // The signed-in user's online features are restricted (parental restriction).
    virtual bool IsOnlineRestricted() { return false; }
    // The signed-in user's online id (name and id; -1 when nobody is signed in) and display name.
    virtual int64_t GetUserOnlineId(Qo::EmbeddedString<64>& name) {
        name.setLength(0);
        return -1;
    }
    virtual Qo::PureUcs2 GetUserDisplayName() { return Qo::PureUcs2(); }
    // True when the user is signed in; otherwise a sign-in may start that later calls the
    // delegate, or without internet the "GO_ONLINE" box shows; false.
    virtual bool ForceSignInIfNeeded(const Qo::Delegate<void(bool)>& done);
    // The promotion to show now, or null.
    virtual Qo::SharedPointer<cCrossPromotionBase> FindActivePromotion() {
        return Qo::SharedPointer<cCrossPromotionBase>();
    }
    // Registers the catalogue's change handler (a null delegate unregisters it).
    virtual void SetCatalogueChangedHandler(const Qo::Delegate<void()>& handler) { (void)handler; }
};

// The installed services; the offline defaults while none (or null) is installed.
cResultServices& GetResultServices();
void SetResultServices(cResultServices* services);
