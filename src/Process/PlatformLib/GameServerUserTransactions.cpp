#include "PlatformLib/GameServerUserTransactions.h"

#include "PlatformLib/GameServer.h"

namespace PlatformLib {

namespace {

const char UserLetter = 'P';
const char FriendsLetter = 'S';

Qo::String Copy(const Qo::PureString& text) {
    return Qo::String(text.getText(), text.getLength());
}

// What a text8 or text16 field carries of a text.
int Cut(const Qo::PureString& text, int limit) {
    int n = text.getText() ? text.getLength() : 0;
    return n > limit ? limit : n;
}

} // namespace

PPtr<GameServerTransactionManager> GameServerSetUserName::DefaultManager() {
    return GameServer::Get()->GetTransactionManager();
}

// ---- set user name ---------------------------------------------------------------------------

GameServerSetUserName::GameServerSetUserName(const Qo::PureString& name,
                                             PPtr<GameServerTransactionManager> manager)
    : GameServerTransaction(manager, UserLetter, Qo::PureString("GameServerSetUserNameTransaction"), 0, false,
                            true),
      m_name(Copy(name)) {}

RCOReference<WriteBuffer> GameServerSetUserName::CreateRequest() {
    // The size is the name's whole length + 3; a longer name sends its first 255 bytes.
    RCOReference<WriteBuffer> buffer = CreateSpecSendBuffer(GSTC_Request, UserLetter, m_name.getLength() + 3);
    if (!buffer.Get())
        return buffer;
    buffer->WriteUInt8(9);
    buffer->WriteUInt8(5);
    buffer->WriteQoString1L(m_name);
    return buffer;
}

void GameServerSetUserName::ProcessResult(ReadBuffer&) {
    GameServerConnection* connection = GetGameServerConnection();
    // The server holds what was sent, not the longer name given.
    if (connection)
        connection->SetUserName(Qo::PureString(m_name.getText(), Cut(m_name, 255)));
}

// ---- set user unique id ----------------------------------------------------------------------

GameServerSetUserUniqueID::GameServerSetUserUniqueID(eGameServerAuthenticationType type,
                                                     const Qo::PureString& id, bool flag,
                                                     PPtr<GameServerTransactionManager> manager)
    : GameServerTransaction(manager, UserLetter, Qo::PureString("SetUserUniqueIDTransaction"), 0, true, true),
      m_type(type), m_id(Copy(id)), m_flag(flag) {}

RCOReference<WriteBuffer> GameServerSetUserUniqueID::CreateRequest() {
    RCOReference<WriteBuffer> buffer = CreateSpecSendBuffer(GSTC_Request, UserLetter, m_id.getLength() + 6);
    if (!buffer.Get())
        return buffer;
    buffer->WriteUInt8(9);
    buffer->WriteUInt8(6);
    buffer->WriteUInt8(uint8_t(m_type));
    buffer->WriteQoString2L(m_id);
    buffer->WriteUInt8(m_flag ? 1 : 0);
    return buffer;
}

// ---- get user info by unique id --------------------------------------------------------------

GameServerGetUserInfoByUniqueID::GameServerGetUserInfoByUniqueID(eGameServerAuthenticationType type,
                                                                 const Qo::PureString& id,
                                                                 eUniqueIDListFormat format,
                                                                 PPtr<GameServerTransactionManager> manager)
    : GameServerTransaction(manager, UserLetter, Qo::PureString("GetUserInfoByUniqueIDTransaction"), 0, true,
                            true),
      m_type(type), m_userId(0) {
    if (format == UIDF_Common) {
        m_id = Qo::String("{\"Common\":\"");
        m_id += id;
        m_id += Qo::PureString("\"}");
    } else {
        m_id = Copy(id);
    }
}

RCOReference<WriteBuffer> GameServerGetUserInfoByUniqueID::CreateRequest() {
    RCOReference<WriteBuffer> buffer = CreateSpecSendBuffer(GSTC_Request, UserLetter, m_id.getLength() + 6);
    if (!buffer.Get())
        return buffer;
    buffer->WriteUInt8(9);
    buffer->WriteUInt8(9);
    buffer->WriteUInt8(uint8_t(m_type));
    buffer->WriteQoString2L(m_id);
    return buffer;
}

void GameServerGetUserInfoByUniqueID::ProcessResult(ReadBuffer& buffer) {
    if (buffer.GetRemaining() < 9) {
        SetError(GSTransaction_BadReply);
        return;
    }
    m_userId = buffer.ReadUInt64();
    m_userName = Copy(buffer.ReadQoString1L());
}

// ---- get user unique-id list -----------------------------------------------------------------

GameServerGetUserUniqueIDList::GameServerGetUserUniqueIDList(PPtr<GameServerTransactionManager> manager)
    : GameServerTransaction(manager, UserLetter, Qo::PureString("GetUserUniqueIDListTransaction"), 0, true,
                            true) {}

RCOReference<WriteBuffer> GameServerGetUserUniqueIDList::CreateRequest() {
    RCOReference<WriteBuffer> buffer = CreateSpecSendBuffer(GSTC_Request, UserLetter, 2);
    if (!buffer.Get())
        return buffer;
    buffer->WriteUInt8(9);
    buffer->WriteUInt8(12);
    return buffer;
}

void GameServerGetUserUniqueIDList::ProcessResult(ReadBuffer& buffer) {
    if (buffer.GetRemaining() < 1) {
        SetError(GSTransaction_BadReply);
        return;
    }
    int count = buffer.ReadUInt8();
    for (int i = 0; i < count; ++i) {
        if (buffer.GetRemaining() < 2) {
            SetError(GSTransaction_BadReply);
            return;
        }
        UserUniqueID entry;
        entry.m_type = eGameServerAuthenticationType(buffer.ReadUInt8());
        entry.m_id = Copy(buffer.ReadQoString1L());
        m_list.add(entry);
    }
}

// ---- update friends --------------------------------------------------------------------------

GSUpdateFriendsTransaction::GSUpdateFriendsTransaction(GameServerTransactionManager* manager,
                                                       eGameServerAuthenticationType type,
                                                       const Qo::DynamicArray<Qo::String>& friendIds)
    : GameServerTransaction(PPtr<GameServerTransactionManager>(manager), FriendsLetter,
                            Qo::PureString("GSUpdateFriends"), 0, true, true),
      m_type(type) {
    for (int i = 0; i < friendIds.count; ++i)
        m_friendIds.add(friendIds[i]);
}

RCOReference<WriteBuffer> GSUpdateFriendsTransaction::CreateRequest() {
    int n = m_friendIds.count < MaxFriends ? m_friendIds.count : MaxFriends;
    int size = 4;
    for (int i = 0; i < n; ++i)
        size += m_friendIds[i].getLength() + 1;
    RCOReference<WriteBuffer> buffer = CreateSpecSendBuffer(GSTC_Request, FriendsLetter, size);
    if (!buffer.Get())
        return buffer;
    buffer->WriteUInt8(6);
    buffer->WriteUInt8(0);
    buffer->WriteUInt8(uint8_t(m_type));
    buffer->WriteUInt8(uint8_t(n));
    for (int i = 0; i < n; ++i)
        buffer->WriteQoString1L(m_friendIds[i]);
    return buffer;
}

void GSUpdateFriendsTransaction::ProcessResult(ReadBuffer& buffer) {
    if (buffer.GetRemaining() < 1)
        return;
    int count = buffer.ReadUInt8();
    // Never more entries than the bytes can hold.
    if (count > buffer.GetRemaining() / 10)
        count = buffer.GetRemaining() / 10;
    for (int i = 0; i < count; ++i) {
        GSFriendID id;
        id.m_value = buffer.ReadUInt16();
        id.m_userId = buffer.ReadUInt64();
        m_friends.add(id);
    }
}

} // namespace PlatformLib
