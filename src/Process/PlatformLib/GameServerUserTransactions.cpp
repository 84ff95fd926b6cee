/*
 * Writes the request bodies and parses the results of the user, profile and friends transactions.
 * Each CreateRequest works out a body size, obtains a buffer for it from CreateSpecSendBuffer,
 * then writes two fixed leading bytes that differ per request, followed by its fields.
 * ProcessResult moves the reply into members that the getters expose, and checks the remaining
 * bytes before it reads. Field order is the wire format in both directions, so a change to it has
 * to match the server.
 */
#include "PlatformLib/GameServerUserTransactions.h"

#include "PlatformLib/GameServer.h"

namespace PlatformLib {

namespace {

// Each letter is passed twice, to the base constructor and to CreateSpecSendBuffer; the constants
// keep the two in step.
const char UserLetter = 'P';
const char FriendsLetter = 'S';

// Passes pointer and length, so the source text needs no terminator.
Qo::String Copy(const Qo::PureString& text) {
    return Qo::String(text.getText(), text.getLength());
}

// What a text8 or text16 field carries of a text.
int Cut(const Qo::PureString& text, int limit) {
    // A null text counts as length 0, whatever length it reports. The result is a byte count, not
    // a text: 300 bytes against a limit of 255 give 255.
    int n = text.getText() ? text.getLength() : 0;
    return n > limit ? limit : n;
}

Qo::String Decimal(int64_t value) {
    // The longest result, the smallest 64-bit value, takes 20 characters: a sign and 19 digits.
    char digits[24];
    int n = 0;
    // Negating in unsigned arithmetic keeps the smallest int64_t defined; its magnitude
    // 9223372036854775808 does not fit the signed type.
    uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    // The body runs at least once so that 0 gives "0". Digits come out lowest first, 120 as 0, 2,
    // 1, and the last loop reverses them.
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    char text[24];
    int length = 0;
    if (value < 0)
        text[length++] = '-';
    while (n)
        text[length++] = digits[--n];
    return Qo::String(text, length);
}

// The zero byte is the only end mark, so a zero inside the text would end it early for a reader of
// this form. An empty text is that single byte.
void WriteText0(const RCOReference<WriteBuffer>& buffer, const Qo::PureString& text) {
    if (text.getLength() > 0)
        buffer->Write(text.getLength(), text.getText());
    buffer->WriteUInt8(0);
}

// A decimal text0 as a signed 64-bit value (out of range wraps, as the server's own
// values never do); false when the text has no end.
bool ReadDecimal0(ReadBuffer& buffer, int64_t& value) {
    bool negative = false;
    uint64_t magnitude = 0;
    // Runs up to the terminating zero. An empty text gives 0, and value stays untouched when the
    // bytes run out first.
    for (bool first = true;; first = false) {
        if (buffer.GetRemaining() < 1)
            return false;
        uint8_t c = buffer.ReadUInt8();
        if (c == 0)
            break;
        // A minus counts only as the first character, and other characters that are not digits are
        // skipped: "-12" gives -12.
        if (first && c == '-')
            negative = true;
        else if (c >= '0' && c <= '9')
            magnitude = magnitude * 10 + (c - '0');
    }
    // The unsigned subtraction lets "-9223372036854775808" come out as the smallest int64_t
    // without signed overflow.
    value = negative ? int64_t(uint64_t(0) - magnitude) : int64_t(magnitude);
    return true;
}

} // namespace

// ---- profile request -------------------------------------------------------------------------

ProfileRequestItemBase::ProfileRequestItemBase(const Qo::PureString& name, eUserProfileOperation operation,
                                               eUserProfileOverflowHandling overflow, bool flag)
    : m_name(Copy(name)), m_operation(operation), m_overflow(overflow), m_status(0), m_flag(flag) {}

// The old and new values stay 0 until Read fills them from the reply.
ProfileRequestItemInt::ProfileRequestItemInt(const Qo::PureString& name, eUserProfileOperation operation,
                                             int64_t value, int64_t second, int64_t third,
                                             eUserProfileOverflowHandling overflow, bool flag)
    : ProfileRequestItemBase(name, operation, overflow, flag), m_values{value, second, third}, m_old(0),
      m_new(0) {}

// Index 0 is the value and 1 and 2 are its bounds. Value 5 with bounds 0 and 100 gives "5", "0",
// "100" with overflow handling 1, but "5" and two empty texts with 0.
Qo::String ProfileRequestItemInt::Text(int which) const {
    if (which > 0 && m_overflow == 0)
        return Qo::String();
    return Decimal(m_values[which]);
}

// The 8 is four single bytes (flag, operation, type, overflow) plus the terminators of the name
// and the three texts. Name "Gold" with value 5 and no bounds takes 4 + 1 + 8 = 13 bytes. A field
// added to Write has to be counted here too.
int ProfileRequestItemInt::GetDataSize() const {
    return m_name.getLength() + Text(0).getLength() + Text(1).getLength() + Text(2).getLength() + 8;
}

void ProfileRequestItemInt::Write(RCOReference<WriteBuffer> buffer) {
    buffer->WriteUInt8(m_flag ? 1 : 0);
    buffer->WriteUInt8(uint8_t(m_operation));
    WriteText0(buffer, m_name);
    buffer->WriteUInt8(uint8_t(GetType()));
    // Empty bounds are still written, as a lone zero byte each, so the number of fields stays the
    // same.
    for (int i = 0; i < 3; ++i)
        WriteText0(buffer, Text(i));
    buffer->WriteUInt8(uint8_t(m_overflow));
}

// The answer is the old value, the new value and a status byte. The checks run in that order and
// stop at the first failure, so a cut-off item may already have changed m_old or m_new while
// m_status keeps its former value.
bool ProfileRequestItemInt::Read(ReadBuffer& buffer) {
    if (!ReadDecimal0(buffer, m_old) || !ReadDecimal0(buffer, m_new) || buffer.GetRemaining() < 1)
        return false;
    m_status = buffer.ReadUInt8();
    return true;
}

ProfileRequestTransaction::ProfileRequestTransaction(PPtr<GameServerTransactionManager> manager,
                                                     uint64_t startParameter,
                                                     const Qo::PureString& profileName)
    : GameServerTransaction(manager, UserLetter, Qo::PureString("ProfileRequestTransaction"), startParameter,
                            true, true),
      m_profileName(Copy(profileName)) {}

// The transaction owns its items, so pointers obtained from GetProperty become invalid here.
ProfileRequestTransaction::~ProfileRequestTransaction() {
    for (int i = 0; i < m_items.count; ++i)
        delete m_items[i];
}

void ProfileRequestTransaction::CreateIntOperation(const Qo::PureString& name,
                                                   eUserProfileOperation operation, int64_t value,
                                                   int64_t second, int64_t third,
                                                   eUserProfileOverflowHandling overflow, bool flag) {
    // The position in this list is what ties an answer to its item: ProcessResult reads the reply
    // in the order of these calls.
    m_items.add(new ProfileRequestItemInt(name, operation, value, second, third, overflow, flag));
}

// Name and flag together form the key. When two items share both, the first one added is returned;
// without a match the result is null.
ProfileRequestItemBase* ProfileRequestTransaction::GetProperty(const Qo::PureString& name, bool flag) const {
    for (int i = 0; i < m_items.count; ++i)
        if (m_items[i]->GetName() == name && m_items[i]->GetFlag() == flag)
            return m_items[i];
    return nullptr;
}

RCOReference<WriteBuffer> ProfileRequestTransaction::CreateRequest() {
    // Every item is asked for its size first, because the buffer has to be requested before
    // anything can be written.
    int size = m_profileName.getLength() + 5;
    for (int i = 0; i < m_items.count; ++i)
        size += m_items[i]->GetDataSize();
    RCOReference<WriteBuffer> buffer = CreateSpecSendBuffer(GSTC_Request, UserLetter, size);
    // Without a buffer the empty reference goes back to the caller; the writes below would
    // dereference it.
    if (!buffer.Get())
        return buffer;
    buffer->WriteUInt8(9);
    buffer->WriteUInt8(0);
    buffer->WriteQoString1L(m_profileName);
    buffer->WriteUInt8(uint8_t(m_items.count));
    for (int i = 0; i < m_items.count; ++i)
        m_items[i]->Write(buffer);
    return buffer;
}

void ProfileRequestTransaction::ProcessResult(ReadBuffer& buffer) {
    if (buffer.GetRemaining() < 1) {
        SetError(GSTransaction_BadReply);
        return;
    }
    int count = buffer.ReadUInt8();
    // A smaller count is accepted: 2 answers for 3 items fill the first two and leave the third as
    // it was.
    if (count > m_items.count) {
        SetError(GSTransaction_BadReply);
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Items carry no length of their own, so after a short one the next could not be located.
        // Those already read keep their values.
        if (!m_items[i]->Read(buffer)) {
            SetError(GSTransaction_BadReply);
            return;
        }
    }
}

GameServerProfileRequest::GameServerProfileRequest(const Qo::PureString& profileName)
    : ProfileRequestTransaction(GameServerSetUserName::DefaultManager(), 0, profileName) {}

// Dereferences the GameServer instance at once, so that instance must exist before a constructor
// is called without a manager.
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

// The reply body is not read; the name comes from the request's own copy and goes to the
// connection, if there is one.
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
    // The 6 is the two leading bytes, the type, a two-byte length and the flag, so the id "abc"
    // asks for 9 bytes.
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
    // The id abc becomes {"Common":"abc"} here. The wrapped text is what gets sent and what GetID
    // returns.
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
    // Nine bytes are the fixed part: 8 for the user id and 1 for the length of the name, which may
    // be 0.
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
        // An entry takes at least 2 bytes, its type and the length of its text. The check repeats
        // per entry because the texts vary in length; entries read before a failure stay in the
        // list.
        if (buffer.GetRemaining() < 2) {
            SetError(GSTransaction_BadReply);
            return;
        }
        UserUniqueID entry;
        // The byte is cast without a range check, so the type may lie outside the enum;
        // GetAuthTypeName returns an empty text for such a value.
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
    // The transaction fills its own list, so the caller's array need not outlive the constructor.
    for (int i = 0; i < friendIds.count; ++i)
        m_friendIds.add(friendIds[i]);
}

RCOReference<WriteBuffer> GSUpdateFriendsTransaction::CreateRequest() {
    // The count travels in one byte, so of 300 ids the first 255 are sent and the rest dropped.
    int n = m_friendIds.count < MaxFriends ? m_friendIds.count : MaxFriends;
    int size = 4;
    // Each id costs its length plus a length byte: ids of 3 and 5 bytes make 4 + 4 + 6 = 14.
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
    // An empty result counts as no friends, not as a bad reply.
    if (buffer.GetRemaining() < 1)
        return;
    // An entry is 10 bytes, 2 for the value and 8 for the user id. A count of 5 with 34 bytes left
    // is lowered to 3, which keeps the loop inside the buffer.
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
