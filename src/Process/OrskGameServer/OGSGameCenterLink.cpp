/*
 * Ties the signed-in game account to the local player of the player service. The link process
 * looks up which account owns the player's id, attaches the id to the current account if it is
 * free, or asks the player to switch accounts; then it sends the friends list and starts the
 * nickname process. A switch runs the sign-out process, which drops the connection and begins a
 * new sign-in. The processes are state machines: OnWork runs one state per call, with true ending
 * the process, and sub-processes are waited for between states.
 */
#include "Process/OrskGameServer/OGSGameCenterLink.h"

#include "App/UserProfile.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "Network/GameCenter.h"
#include "Network/Net.h"
#include "PlatformLib/GameServer.h"
#include "Process/OrskGameServer/OGSGuestIdentity.h"
#include "Process/OrskGameServer/OGSUserProcess.h"
#include "Process/OrskGameServer/ORSKGameServer.h"

namespace {

using PlatformLib::eProcessState;
using PlatformLib::eSubProcessFinishTask;

// What none of the link's sub-processes fails the link by: it reads their outcomes itself.
void waitFor(PlatformLib::Process& owner, PlatformLib::Process* process) {
    owner.WaitForProcess(PlatformLib::RCOReference<PlatformLib::Process>(process),
                         eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone,
                         eSubProcessFinishTask::TaskCancel, eProcessState::Finished);
}

// No account owns the player service's id.
const int kNoOwner = 66;

} // namespace

// ---- The link --------------------------------------------------------------------------------

cQPOGSGameCenterProfileLinkSigninProcess::cQPOGSGameCenterProfileLinkSigninProcess()
    : Process(Qo::PureString("cQPOGSGameCenterProfileLinkSigninProcess"), true) {
    // The player is read once, here; the later states work with this record even if the local
    // player changes meanwhile.
    if (PlayerService* service = GameCenter::GetService())
        m_Player = service->GetLocalPlayer();
}

bool cQPOGSGameCenterProfileLinkSigninProcess::OnStop(double) {
    return true;
}

// Clears the answer before the box opens, since only YES has a callback: choosing NO leaves
// m_SwitchWanted false. State 12 reads it after the wait.
void cQPOGSGameCenterProfileLinkSigninProcess::AskToSwitch() {
    m_SwitchWanted = false;
    m_SwitchBox = new cGUIMsgBoxProcess(Qo::PureString("OGS_SWITCH_ACCOUNT"), 2, 1, 0);
    m_SwitchBox->AddFunction(
        Qo::PureString("YES"), 0,
        cGUIMsgBoxProcess::Callback::create<cQPOGSGameCenterProfileLinkSigninProcess,
                                            &cQPOGSGameCenterProfileLinkSigninProcess::OnSwitchYes>(*this),
        0);
    m_SwitchBox->AddFunction(Qo::PureString("GUI_NO"), 1, cGUIMsgBoxProcess::Callback(), 0);
    waitFor(*this, m_SwitchBox.Get());
    m_State = 12;
}

void cQPOGSGameCenterProfileLinkSigninProcess::OnSwitchYes(cGUIMsgBoxProcess*) {
    m_SwitchWanted = true;
}

bool cQPOGSGameCenterProfileLinkSigninProcess::OnWork(double dt) {
    switch (m_State) {
    case 0:
        if (!m_Player.authenticated || m_Player.playerID.getLength() == 0 || !gORSKGameServer.IsSignedIn())
            return true;
        m_State = 1;
        return false;
    case 1:
        // The full id, as the service gives it: the peer keys the owner by it.
        m_GetUserInfo = new PlatformLib::GameServerGetUserInfoByUniqueID(
            PlatformLib::GSAT_GameCenter, m_Player.playerID, PlatformLib::UIDF_Common);
        waitFor(*this, m_GetUserInfo.Get());
        m_State = 2;
        return false;
    case 2:
        // An error with code kNoOwner is not a failure here: the id is free and can be attached.
        // Any other error ends the link, because the owner stays unknown.
        if (m_GetUserInfo->HasError()) {
            if (m_GetUserInfo->GetErrorCode() != kNoOwner)
                return true;
            m_State = 3;
        } else if (m_GetUserInfo->GetUserID() == gORSKGameServer.GetUserID()) {
            // Already linked to this account, so the attach is skipped, and the friends update
            // with it; only the nickname is left.
            m_State = 11;
        } else {
            AskToSwitch();
        }
        return false;
    case 3:
        // The id is free, but the account may already carry a different player service id, so its
        // own list is checked before attaching.
        m_UniqueIDList = new PlatformLib::GameServerGetUserUniqueIDList();
        waitFor(*this, m_UniqueIDList.Get());
        m_State = 4;
        return false;
    case 4: {
        bool attached = false;
        const Qo::DynamicArray<PlatformLib::UserUniqueID>& list = m_UniqueIDList->GetList();
        for (int i = 0; i < list.getCount(); ++i)
            attached = attached || list[i].m_type == PlatformLib::GSAT_GameCenter;
        if (attached) {
            // Another player service id is on this account: switching is the player's call.
            AskToSwitch();
            return false;
        }
        m_State = 5;
        return false;
    }
    case 5: {
        // The id is wrapped in a JSON object: a player id abc is sent as {"Common":"abc"}. The
        // earlier look-up passes the bare id and names the form by UIDF_Common instead.
        Qo::String id("{\"Common\":\"");
        id += m_Player.playerID;
        id += Qo::PureString("\"}");
        m_SetUniqueID = new PlatformLib::GameServerSetUserUniqueID(PlatformLib::GSAT_GameCenter, id, false);
        waitFor(*this, m_SetUniqueID.Get());
        m_State = 7;
        return false;
    }
    case 7:
        m_State = 8;
        return false;
    case 8: {
        // After a switch the new sign-in is still on its way: the friends wait for it (for as
        // long as a silent server is given), else they would be refused before it lands.
        if (!gORSKGameServer.IsSignedIn()) {
            // dt is added up over the calls; once the sum reaches DropAfter the link goes on even
            // without a sign-in. An account that is already signed in does not wait.
            m_WaitedForSignin += dt;
            if (m_WaitedForSignin < PlatformLib::GameServerConnection::DropAfter)
                return false;
        }
        // Set before the request, because OnFriends drops an answer in any other state; the direct
        // call below, or an answer given during LoadFriends, would otherwise be lost.
        m_State = 9;
        PlayerService* service = GameCenter::GetService();
        if (!service) {
            OnFriends(PlayerServiceAnswer());
            return false;
        }
        service->LoadFriends(
            PlayerService::Holder(this),
            PlayerService::AnswerDelegate::create<cQPOGSGameCenterProfileLinkSigninProcess,
                                                  &cQPOGSGameCenterProfileLinkSigninProcess::OnFriends>(
                *this));
        return false;
    }
    // Idles until OnFriends moves the state to 10.
    case 9:
        return false;
    case 10:
        // The transaction is polled instead of handed to waitFor; its outcome is not read, so a
        // failed update still leads on to the nickname.
        if (!m_UpdateFriends.Get() || m_UpdateFriends->GetState() == eProcessState::Finished)
            m_State = 11;
        return false;
    case 11:
        // It runs on its own.
        new cChangeDefaultNickNameToThirdPartyUserNameProcess;
        return true;
    case 12:
        // The switch box has closed.
        m_SwitchBox = nullptr;
        // NO ends the whole link here: nothing is attached, no friends are sent and the nickname
        // process is not started.
        if (!m_SwitchWanted)
            return true;
        // The sign-out process finishes as soon as it has started the new sign-in, not when that
        // succeeds. So the link re-enters at state 8, which waits for it, with the wait counted
        // from zero.
        waitFor(*this, new cQPOGSGameCenterProfileLinkSignoutProcess);
        m_WaitedForSignin = 0;
        m_State = 8;
        return false;
    default:
        return true;
    }
}

void cQPOGSGameCenterProfileLinkSigninProcess::OnFriends(const PlayerServiceAnswer& answer) {
    // After the first answer the state is 10, so a second one cannot create another update.
    if (m_State != 9)
        return;
    // A failed or empty answer still sends the update (with no friends).
    Qo::DynamicArray<Qo::String> ids;
    if (answer.ok)
        for (int i = 0; i < answer.ids.getCount(); ++i)
            ids.add(answer.ids[i]);
    PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager =
        PlatformLib::GameServer::Get()->GetTransactionManager();
    m_UpdateFriends =
        new PlatformLib::GSUpdateFriendsTransaction(manager.Get(), PlatformLib::GSAT_GameCenter, ids);
    m_State = 10;
}

// ---- The switching sign-out -----------------------------------------------------------------

cQPOGSGameCenterProfileLinkSignoutProcess::cQPOGSGameCenterProfileLinkSignoutProcess()
    : Process(Qo::PureString("cQPOGSGameCenterProfileLinkSignoutProcess"), true) {}

bool cQPOGSGameCenterProfileLinkSignoutProcess::OnWork(double) {
    PlatformLib::RCOReference<PlatformLib::GameServerConnection> connection =
        PlatformLib::GameServer::Get()->GetConnection();
    switch (m_State) {
    case 0:
        m_State = 1;
        return false;
    case 1:
        if (connection.Get())
            connection->Disconnect(false);
        // The old account's id and key go, the keychain's key with them.
        userProfile.gameServerSection().ClearSensitiveData();
        m_State = 2;
        return false;
    case 2:
        // The new sign-in starts only after the old connection has become idle; this state repeats
        // until then. Without a connection object there is nothing to wait for.
        if (connection.Get() && connection->GetConnectionStep() != PlatformLib::GSCS_Idle)
            return false;
        m_State = 3;
        return false;
    case 3:
        // The short id for this sign-in: the peer keys player service sign-ins by it.
        cQPiOSOGSUserProcess::Connect(GameCenter::GetUserName(), PlatformLib::GSAT_GameCenter,
                                      GameCenter::GetUserIDFromLocalUser(), OGSGuest::SigninPassword());
        m_State = 4;
        return false;
    default:
        return true;
    }
}

// ---- The nickname ---------------------------------------------------------------------------

cChangeDefaultNickNameToThirdPartyUserNameProcess::cChangeDefaultNickNameToThirdPartyUserNameProcess()
    : Process(Qo::PureString("cChangeDefaultNickNameToThirdPartyUserNameProcess"), true) {}

bool cChangeDefaultNickNameToThirdPartyUserNameProcess::OnWork(double) {
    switch (m_State) {
    case 0: {
        PlayerService* service = GameCenter::GetService();
        const PlayerService::LocalPlayer player =
            service ? service->GetLocalPlayer() : PlayerService::LocalPlayer();
        if (!player.authenticated)
            return true;
        // At most 256 characters; an alias that is not UTF-8 leaves no name to send.
        Qo::Ucs2 alias;
        if (!alias.set(player.alias.getText(), player.alias.getLength()) || alias.getLength() == 0)
            return true;
        // Two forms of the alias are kept: this one for the local online name, the UTF-8 one for
        // the server.
        m_Alias.set(alias.getUnits(), alias.getLength() > MaxAlias ? MaxAlias : alias.getLength());
        m_AliasUtf8 = Qo::String(player.alias);
        int bytes = 0, characters = 0;
        const char* text = m_AliasUtf8.getText();
        // Whole characters only, within 256 bytes and 256 characters.
        while (bytes < m_AliasUtf8.getLength() && characters < MaxAlias) {
            // n is the length of one character: its first byte plus the following bytes of the
            // form 10xxxxxx. With three-byte characters, 85 fill 255 bytes; the 86th would reach
            // 258 and is left out whole.
            int n = 1;
            while (bytes + n < m_AliasUtf8.getLength() && (text[bytes + n] & 0xC0) == 0x80)
                ++n;
            if (bytes + n > MaxAlias)
                break;
            bytes += n;
            ++characters;
        }
        m_AliasUtf8 = Qo::String(text, bytes);
        m_State = 1;
        return false;
    }
    case 1:
        // Without a sign-in nothing is sent and the local name stays as it was.
        if (!gORSKGameServer.IsSignedIn())
            return true;
        m_State = 2;
        return false;
    case 2:
        m_SetUserName = new PlatformLib::GameServerSetUserName(m_AliasUtf8);
        waitFor(*this, m_SetUserName.Get());
        m_State = 3;
        return false;
    case 3:
        // The name is the player's only once the server took it.
        if (!m_SetUserName->HasError())
            net.SetUserOnlineName(m_Alias);
        return true;
    default:
        return true;
    }
}
