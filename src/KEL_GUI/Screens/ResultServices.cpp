/*
 * Hands out the services object the result screens talk to: the installed one, or a static offline
 * default while none is set. It also orders friends' leaderboard entries and gates sign-in through
 * the virtual network flags, so overriding those flags changes the gate's answer.
 */
#include "KEL_GUI/Screens/ResultServices.h"

#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "Qo/Texture.h"

namespace {

cResultServices defaultServices;
cResultServices* installed = nullptr;

// "GO_ONLINE": a notice with one button.
enum { kNoticeKind = 0, kNoticePriority = 1 };

} // namespace

// Scores 500 and 300 give -1, and at equal scores ranks 2 and 5 give -1 as well. Comparing instead
// of subtracting cannot overflow.
int CompareFriendLBEntries(const sFriendLBEntry& a, const sFriendLBEntry& b) {
    if (a.m_Score != b.m_Score)
        return a.m_Score > b.m_Score ? -1 : 1;
    if (a.m_Rank != b.m_Rank)
        return a.m_Rank < b.m_Rank ? -1 : 1;
    return 0;
}

bool cResultServices::ForceSignInIfNeeded(const Qo::Delegate<void(bool)>&) {
    if (IsUserOnline() && IsInternet())
        return true;
    // With internet but nobody signed in, no box shows and the caller just gets false.
    if (!IsInternet()) {
        PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
            new cGUIMsgBoxProcess(Qo::PureString("GO_ONLINE"), kNoticeKind, kNoticePriority, 0));
        box->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback());
    }
    return false;
}

cResultServices& GetResultServices() {
    return installed != nullptr ? *installed : defaultServices;
}

void SetResultServices(cResultServices* services) {
    installed = services;
}

Qo::SharedPointer<TextureObject> cResultServices::GetFriendAvatarTexture(int64_t onlineId, int kind) {
    (void)onlineId, (void)kind;
    return Qo::SharedPointer<TextureObject>();
}
