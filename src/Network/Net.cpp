/*
 * Keeps the player's online state and fires events when it changes. Update polls the connection,
 * the sign-in callbacks set the player and the name, and a feature that needs a player calls
 * ForceThirdpartySignIn, which returns true when it may go on at once.
 */
#include "Network/Net.h"

#include <string.h>

#include "App/Application.h"
#include "App/UserProfile.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "Network/ThirdpartySignInProcess.h"

Net net;

void Net::Init() {
    m_Internet = false;
    m_UserID = PlatformLib::OnlineID();
    m_LastUserID = PlatformLib::OnlineID();
    m_OnlineName.clear();
}

bool Net::IsInternet() const {
    return appDelegate && appDelegate->HasActiveInternetConnection();
}

void Net::Update() {
    const bool internet = IsInternet();
    if (internet == m_Internet)
        return;
    m_Internet = internet;
    m_NetEvent.Trigger(InternetChanged);
}

bool Net::ForceSignInIfNeeded(const Qo::Delegate<void(bool)>& done) {
    return ForceThirdpartySignIn(done, true);
}

// done goes only to the sign-in process. When the player is already signed in, or only the offline
// box is shown, it is not used.
bool Net::ForceThirdpartySignIn(const Qo::Delegate<void(bool)>& done, bool askFirst) {
    // The stored flag, so a connection Update has not copied yet still asks for a sign-in.
    const bool signedIn = IsUserOnline();
    if (IsInternet()) {
        if (signedIn)
            return true;
        cThirdpartySignInProcess::Create(done, false, askFirst);
        return false;
    }
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box =
        new cGUIMsgBoxProcess(Qo::PureString("GO_ONLINE"), 2, 1, 0);
    box->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback(), 0);
    return false;
}

void Net::SetUserOnlineName(const Qo::PureUcs2& name) {
    m_OnlineName = name;
    // Handlers get a copy, so one that sets the name again does not change the text for the rest.
    const Qo::Ucs2 copy(m_OnlineName);
    m_OnlineNameEvent.Trigger(copy);
}

void Net::OnUserLoggedIn(const Qo::String& id, const char* alias) {
    const PlatformLib::OnlineID user(id);
    // Fires before m_UserID is set, so UserChanged handlers still find the old value there.
    // Logging out keeps m_LastUserID, so the same player coming back brings only UserLoggedIn.
    if (user.id != m_LastUserID.id) {
        m_LastUserID = user;
        m_UserEvent.Trigger(UserChanged);
    }
    m_UserID = user;
    userProfile.ChangeUserID(user.id);
    // An alias that is not valid UTF-8 leaves the previous name.
    Qo::Ucs2 name;
    if (name.set(alias, alias ? int(strlen(alias)) : 0))
        m_OnlineName = name;
    m_UserEvent.Trigger(UserLoggedIn);
}

void Net::OnUserLoggedOut(const Qo::String&) {
    m_UserID = PlatformLib::OnlineID();
    m_UserEvent.Trigger(UserLoggedOut);
}

void Net::ResetForTests() {
    Init();
}
