/*
 * Carries out the three request-and-reply exchanges that bring a connection up: title,
 * registration and sign-in. The base class drives each one: OnStart sends what BuildRequest
 * produced, OnWork polls the link while the answer is outstanding, and OnDataReceived passes the
 * answer to ReadReply and stops the process. The subclasses supply only the byte layout in both
 * directions and keep the results in members for their getters. A refused start is remembered in
 * m_refused, so the process ends on its next work step and ignores incoming data.
 */
#include "PlatformLib/GameServerControl.h"

#include "PlatformLib/System.h"

namespace PlatformLib {

namespace {

// These lead the requests only. A reply starts directly with its result byte and does not say
// which command it answers, so its layout follows from the process that receives it.
enum : uint8_t {
    CmdRegister = 0,
    CmdSignin = 1,
    CmdSetTitleID = 5,
};
// The fixed byte after the command of registration and sign-in.
const uint8_t ProtocolConstant = 15;

// One length byte plus the characters: "Alpha" takes 6 bytes. The length byte can express at most
// 255, which is why the builders call Fits before they add up sizes.
int Text8Size(const Qo::PureString& text) {
    return 1 + text.getLength();
}

bool Fits(const Qo::PureString& text, int capacity) {
    return text.getLength() <= capacity;
}

// A text8 of the reply, cut to the field: the bytes past it are skipped.
Qo::String ReadCut(ReadBuffer& buffer, int capacity) {
    // The whole text is read before cutting, so the read position ends up behind it and the next
    // field is read from the right place. With a capacity of 128, a text of 200 bytes keeps its
    // first 128.
    Qo::PureString text = buffer.ReadQoString1L();
    return Qo::String(text.getText(), text.getLength() < capacity ? text.getLength() : capacity);
}

} // namespace

// The control processes share channel 'U', and a message goes to the first channel registered for
// its byte, so one that is still registered would receive the reply meant for its successor.
GameServerControlProcess::GameServerControlProcess(GameServerConnection* connection, const char* name)
    : Process(Qo::PureString(name), true), GameServerChannel(connection, 'U', Qo::String(name)),
      m_refused(false) {}

// Returns true even when nothing could be sent: the failure travels through the error code and
// m_refused, and OnWork then finishes the process.
bool GameServerControlProcess::OnStart(double) {
    if (!m_connection || !m_connection->GetTCPChannel()) {
        m_refused = true;
        SetError(GSControl_LinkLost);
        return true;
    }
    RCOReference<WriteBuffer> request = BuildRequest();
    if (!request.Get()) {
        m_refused = true;
        SetError(GSControl_TooLong);
        return true;
    }
    Send(request);
    return true;
}

// The state test drops a reply that comes before the work phase or after it, so a duplicate cannot
// overwrite results already stored.
bool GameServerControlProcess::AwaitsReply() const {
    return !m_refused && GetState() == eProcessState::Work;
}

void GameServerControlProcess::OnDataReceived(ReadBuffer& buffer) {
    if (!AwaitsReply())
        return;
    // ReadReply stores whatever fields it finds even when the code is an error, so the process
    // error has to be checked before the getters are relied on.
    int code = ReadReply(buffer);
    if (code != 0)
        SetError(code);
    Stop();
}

bool GameServerControlProcess::OnWork(double) {
    if (m_refused)
        return true;
    // This poll is the only way out of the wait when no reply comes; there is no timeout of its
    // own here.
    if (!m_connection || !m_connection->CheckConnection()) {
        SetError(GSControl_LinkLost);
        return true;
    }
    return false;
}

// ---- set title id ----------------------------------------------------------------------------

GameServerSetTitleIDProcess::GameServerSetTitleIDProcess(GameServerConnection* connection,
                                                         const Qo::PureString& titleId)
    : GameServerControlProcess(connection, "GameServerSetTitleID"), m_titleId(titleId), m_titleValue(0) {}

RCOReference<WriteBuffer> GameServerSetTitleIDProcess::BuildRequest() {
    const Qo::String& language = System::Get()->GetLanguage();
    if (!Fits(m_titleId, TitleIDCapacity) || !Fits(language, Text8Capacity))
        return RCOReference<WriteBuffer>();
    // Must match the writes below field by field. A title id of 4 characters and a language of 2
    // give 1 + 5 + 1 + 8 + 3 = 18 bytes.
    int size = 1 + Text8Size(m_titleId) + 1 + 8 + Text8Size(language);
    RCOReference<WriteBuffer> buffer = CreateSendBuffer(size);
    if (!buffer.Get())
        return buffer;
    buffer->WriteUInt8(CmdSetTitleID);
    buffer->WriteQoString1L(m_titleId);
    buffer->WriteUInt8(uint8_t(GetGSPlatform()));
    buffer->WriteUInt64(System::Get()->GetDeviceID());
    buffer->WriteQoString1L(language);
    return buffer;
}

int GameServerSetTitleIDProcess::ReadReply(ReadBuffer& buffer) {
    int result = buffer.ReadUInt8();
    m_location = GeoLocation::Read(buffer);
    // The value and the text are optional: a reply that ends after the location leaves the value
    // at 0 and the text empty.
    if (buffer.GetRemaining() >= 4)
        m_titleValue = buffer.ReadUInt32();
    if (buffer.GetRemaining() >= 2)
        m_titleText = ReadCut(buffer, TitleTextCapacity);
    return result;
}

// ---- register --------------------------------------------------------------------------------

GameServerRegisterProcess::GameServerRegisterProcess(
    GameServerConnection* connection, const Qo::PureString& titleId, const Qo::PureString& userName,
    eGameServerAuthenticationType authType, const Qo::PureString& authId, const Qo::PureString& authSecret,
    const Qo::PureString& authData, bool extraFlag)
    : GameServerControlProcess(connection, "GameServerRegister"), m_titleId(titleId), m_userName(userName),
      m_authType(authType), m_authId(authId), m_authSecret(authSecret), m_authData(authData),
      m_extraFlag(extraFlag), m_userId(0) {}

RCOReference<WriteBuffer> GameServerRegisterProcess::BuildRequest() {
    // The authentication data is the one field with a two-byte length, hence its limit of 65535
    // instead of 255.
    if (!Fits(m_titleId, TitleIDCapacity) || !Fits(m_userName, Text8Capacity) ||
        !Fits(m_authId, Text8Capacity) || !Fits(m_authSecret, Text8Capacity) || !Fits(m_authData, 65535))
        return RCOReference<WriteBuffer>();
    // The leading 2 is the command and the constant, the lone 1 the authentication type, the next
    // 2 the length of the authentication data, and the last 2 the platform and the flag.
    int size = 2 + Text8Size(m_userName) + Text8Size(m_titleId) + 1 + Text8Size(m_authId) +
               Text8Size(m_authSecret) + 2 + m_authData.getLength() + 2;
    RCOReference<WriteBuffer> buffer = CreateSendBuffer(size);
    if (!buffer.Get())
        return buffer;
    buffer->WriteUInt8(CmdRegister);
    buffer->WriteUInt8(ProtocolConstant);
    buffer->WriteQoString1L(m_userName);
    buffer->WriteQoString1L(m_titleId);
    buffer->WriteUInt8(uint8_t(m_authType));
    buffer->WriteQoString1L(m_authId);
    buffer->WriteQoString1L(m_authSecret);
    buffer->WriteQoString2L(m_authData);
    buffer->WriteUInt8(uint8_t(GetGSPlatform()));
    buffer->WriteUInt8(m_extraFlag ? 1 : 0);
    return buffer;
}

int GameServerRegisterProcess::ReadReply(ReadBuffer& buffer) {
    int result = buffer.ReadUInt8();
    // Results 0 and 64 both count as accepted and are both reported as 0, but only if the user id
    // and key follow. A reply that stops after the id's 8 bytes yields GSControl_MissingField,
    // although m_userId has already been set.
    if (result == 0 || result == 64) {
        bool complete = false;
        if (buffer.GetRemaining() >= 8) {
            m_userId = buffer.ReadUInt64();
            if (buffer.GetRemaining() >= 1) {
                m_userKey = ReadCut(buffer, Text8Capacity);
                complete = true;
            }
        }
        return complete ? 0 : int(GSControl_MissingField);
    }
    return result;
}

// ---- sign-in ---------------------------------------------------------------------------------

GameServerSigninProcess::GameServerSigninProcess(GameServerConnection* connection,
                                                 const Qo::PureString& titleId, const Qo::PureString& build,
                                                 uint64_t userId, const Qo::PureString& userKey,
                                                 const Qo::PureString& userName, const Qo::PureString& authId,
                                                 int clientVersion, eGameServerAuthenticationType accountType,
                                                 bool extraFlag)
    : GameServerControlProcess(connection, "GameServerSignin"), m_titleId(titleId), m_build(build),
      m_userId(userId), m_userKey(userKey), m_userName(userName), m_authId(authId),
      m_clientVersion(clientVersion), m_accountType(accountType), m_extraFlag(extraFlag), m_replyByte(0) {}

RCOReference<WriteBuffer> GameServerSigninProcess::BuildRequest() {
    const Qo::String& language = System::Get()->GetLanguage();
    if (!Fits(m_titleId, TitleIDCapacity) || !Fits(m_build, Text8Capacity) ||
        !Fits(m_userKey, Text8Capacity) || !Fits(m_userName, Text8Capacity) ||
        !Fits(m_authId, Text8Capacity) || !Fits(language, Text8Capacity))
        return RCOReference<WriteBuffer>();
    // The fixed fields make up 4 + 8 + 8 + 1 + 2 = 23 bytes, where the 4 covers the command, the
    // constant and the two-byte version. The six texts add a length byte each, so the total is 29
    // plus their characters.
    int size = 4 + Text8Size(m_titleId) + Text8Size(m_build) + 8 + Text8Size(m_userKey) +
               Text8Size(m_userName) + Text8Size(m_authId) + 8 + 1 + Text8Size(language) + 2;
    RCOReference<WriteBuffer> buffer = CreateSendBuffer(size);
    if (!buffer.Get())
        return buffer;
    buffer->WriteUInt8(CmdSignin);
    buffer->WriteUInt8(ProtocolConstant);
    // Only the low 16 bits are sent: a version of -1, the default in the connection parameters,
    // goes out as 65535.
    buffer->WriteUInt16(uint16_t(m_clientVersion));
    buffer->WriteQoString1L(m_titleId);
    buffer->WriteQoString1L(m_build);
    buffer->WriteUInt64(m_userId);
    buffer->WriteQoString1L(m_userKey);
    buffer->WriteQoString1L(m_userName);
    buffer->WriteQoString1L(m_authId);
    buffer->WriteUInt64(System::Get()->GetDeviceID());
    buffer->WriteUInt8(uint8_t(GetGSPlatform()));
    buffer->WriteQoString1L(language);
    buffer->WriteUInt8(uint8_t(m_accountType));
    buffer->WriteUInt8(m_extraFlag ? 1 : 0);
    return buffer;
}

int GameServerSigninProcess::ReadReply(ReadBuffer& buffer) {
    int result = buffer.ReadUInt8();
    // Until here m_userName holds the name that was sent, and it stays if the reply brings none.
    // With a single byte left after the result, the name is skipped and that byte becomes
    // m_replyByte.
    if (buffer.GetRemaining() >= 2)
        m_userName = ReadCut(buffer, Text8Capacity);
    if (buffer.GetRemaining() >= 1)
        m_replyByte = buffer.ReadUInt8();
    return result;
}

} // namespace PlatformLib
