#pragma once

// The user and friends transactions: setting the player's name, attaching another service's
// identity to the account, asking who owns one, listing the attached identities, and
// sending the player's friends. Each writes its body behind the transaction header and reads
// its result; a result shorter than its fixed part ends it with 4.

#include "PlatformLib/GameServerTransaction.h"

namespace PlatformLib {

struct UserUniqueID {
    eGameServerAuthenticationType m_type = GSAT_Orsk;
    Qo::String m_id;
};

struct GSFriendID {
    uint16_t m_value = 0;
    uint64_t m_userId = 0;
};

enum eUniqueIDListFormat : int32_t {
    UIDF_Common = 0,
    UIDF_Raw = 1,
};

class GameServerSetUserName : public GameServerTransaction {
public:
    explicit GameServerSetUserName(const Qo::PureString& name,
                                   PPtr<GameServerTransactionManager> manager = DefaultManager());
    RCOReference<WriteBuffer> CreateRequest() override;
    void ProcessResult(ReadBuffer& buffer) override;
    static PPtr<GameServerTransactionManager> DefaultManager();

private:
    Qo::String m_name;
};

class GameServerSetUserUniqueID : public GameServerTransaction {
public:
    GameServerSetUserUniqueID(
        eGameServerAuthenticationType type, const Qo::PureString& id, bool flag,
        PPtr<GameServerTransactionManager> manager = GameServerSetUserName::DefaultManager());
    RCOReference<WriteBuffer> CreateRequest() override;
    void ProcessResult(ReadBuffer&) override {}

private:
    eGameServerAuthenticationType m_type;
    Qo::String m_id;
    bool m_flag;
};

class GameServerGetUserInfoByUniqueID : public GameServerTransaction {
public:
    GameServerGetUserInfoByUniqueID(
        eGameServerAuthenticationType type, const Qo::PureString& id, eUniqueIDListFormat format,
        PPtr<GameServerTransactionManager> manager = GameServerSetUserName::DefaultManager());
    RCOReference<WriteBuffer> CreateRequest() override;
    void ProcessResult(ReadBuffer& buffer) override;

    const Qo::String& GetID() const { return m_id; }
    uint64_t GetUserID() const { return m_userId; }
    const Qo::String& GetUserName() const { return m_userName; }

private:
    eGameServerAuthenticationType m_type;
    Qo::String m_id;
    uint64_t m_userId;
    Qo::String m_userName;
};

class GameServerGetUserUniqueIDList : public GameServerTransaction {
public:
    explicit GameServerGetUserUniqueIDList(
        PPtr<GameServerTransactionManager> manager = GameServerSetUserName::DefaultManager());
    RCOReference<WriteBuffer> CreateRequest() override;
    void ProcessResult(ReadBuffer& buffer) override;

    const Qo::DynamicArray<UserUniqueID>& GetList() const { return m_list; }

private:
    Qo::DynamicArray<UserUniqueID> m_list;
};

class GSUpdateFriendsTransaction : public GameServerTransaction {
public:
    static const int MaxFriends = 255;

    GSUpdateFriendsTransaction(GameServerTransactionManager* manager, eGameServerAuthenticationType type,
                               const Qo::DynamicArray<Qo::String>& friendIds);
    RCOReference<WriteBuffer> CreateRequest() override;
    void ProcessResult(ReadBuffer& buffer) override;

    const Qo::DynamicArray<GSFriendID>& GetFriends() const { return m_friends; }

private:
    eGameServerAuthenticationType m_type;
    Qo::DynamicArray<Qo::String> m_friendIds;
    Qo::DynamicArray<GSFriendID> m_friends;
};

} // namespace PlatformLib
