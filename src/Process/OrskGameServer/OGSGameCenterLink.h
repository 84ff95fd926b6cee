#pragma once

// Tying the player service's local player to the game-server account: the link (attach the
// player's id to this account, or switch to the account that owns it, after asking), the
// sign-out that switches, and the nickname taken from the player's alias.

#include "Network/PlayerService.h"
#include "PlatformLib/GameServerUserTransactions.h"
#include "PlatformLib/Process.h"

#include "Qo/String.h"
#include "Qo/Ucs2.h"

class cGUIMsgBoxProcess;

class cQPOGSGameCenterProfileLinkSigninProcess : public PlatformLib::Process {
public:
    cQPOGSGameCenterProfileLinkSigninProcess();

    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override { return OnStop(dt); }

    int GetLinkState() const { return m_State; }

private:
    void OnFriends(const PlayerServiceAnswer& answer);
    void OnSwitchYes(cGUIMsgBoxProcess* box);
    // Asks before another account takes over; the answer comes in state 12.
    void AskToSwitch();

    PlayerService::LocalPlayer m_Player;
    int m_State = 0;
    bool m_SwitchWanted = false;
    double m_WaitedForSignin = 0;
    PlatformLib::RCOReference<PlatformLib::GameServerSetUserUniqueID> m_SetUniqueID;
    PlatformLib::RCOReference<PlatformLib::GameServerGetUserInfoByUniqueID> m_GetUserInfo;
    PlatformLib::RCOReference<PlatformLib::GameServerGetUserUniqueIDList> m_UniqueIDList;
    PlatformLib::RCOReference<PlatformLib::GSUpdateFriendsTransaction> m_UpdateFriends;
    PlatformLib::RCOReference<cGUIMsgBoxProcess> m_SwitchBox;
};

class cQPOGSGameCenterProfileLinkSignoutProcess : public PlatformLib::Process {
public:
    cQPOGSGameCenterProfileLinkSignoutProcess();
    bool OnWork(double dt) override;

private:
    int m_State = 0;
};

class cChangeDefaultNickNameToThirdPartyUserNameProcess : public PlatformLib::Process {
public:
    enum { MaxAlias = 256 };
    cChangeDefaultNickNameToThirdPartyUserNameProcess();
    bool OnWork(double dt) override;

private:
    int m_State = 0;
    Qo::Ucs2 m_Alias;
    Qo::String m_AliasUtf8;
    PlatformLib::RCOReference<PlatformLib::GameServerSetUserName> m_SetUserName;
};
