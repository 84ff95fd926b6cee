#pragma once

// The connection's own conversation on channel 'U': announcing the title, registering and
// signing in, each a short process that sends its request, waits for the reply (the
// connection's liveness check ends a wait on a dead link with error 2) and stores the results.
// A value of ours too long for its field ends the process with 5 and nothing sent: a cut key
// or id would be a wrong one.

#include "PlatformLib/GameServerConnection.h"

namespace PlatformLib {

// Error codes of the control processes besides the server's result.
enum {
    GSControl_LinkLost = 2,
    GSControl_MissingField = 4,
    GSControl_TooLong = 5,
};

class GameServerControlProcess : public Process, public GameServerChannel {
public:
    // Field limits of our texts: the title id, then every text8.
    static const int TitleIDCapacity = 64;
    static const int Text8Capacity = 255;

    GameServerControlProcess(GameServerConnection* connection, const char* name);

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    // While the request waits: the reply read, its error set, the process stopped.
    void OnDataReceived(ReadBuffer& buffer) override;

    // Reads a reply (the bytes after the channel byte) into the results: 0 accepted, else the
    // process error it means.
    virtual int ReadReply(ReadBuffer& buffer) = 0;

protected:
    // The request, or null (with the error set) when a value does not fit.
    virtual RCOReference<WriteBuffer> BuildRequest() = 0;
    // A reply counts only while the request is out and unanswered.
    bool AwaitsReply() const;

private:
    bool m_refused;
};

class GameServerSetTitleIDProcess : public GameServerControlProcess {
public:
    static const int TitleTextCapacity = 128;

    GameServerSetTitleIDProcess(GameServerConnection* connection, const Qo::PureString& titleId);

    int ReadReply(ReadBuffer& buffer) override;

    const GeoLocation& GetLocation() const { return m_location; }
    uint32_t GetTitleValue() const { return m_titleValue; }
    const Qo::String& GetTitleText() const { return m_titleText; }

protected:
    RCOReference<WriteBuffer> BuildRequest() override;

private:
    Qo::String m_titleId;
    GeoLocation m_location;
    uint32_t m_titleValue;
    Qo::String m_titleText;
};

class GameServerRegisterProcess : public GameServerControlProcess {
public:
    GameServerRegisterProcess(GameServerConnection* connection, const Qo::PureString& titleId,
                              const Qo::PureString& userName, eGameServerAuthenticationType authType,
                              const Qo::PureString& authId, const Qo::PureString& authSecret,
                              const Qo::PureString& authData, bool extraFlag);

    int ReadReply(ReadBuffer& buffer) override;

    uint64_t GetUserID() const { return m_userId; }
    const Qo::String& GetUserKey() const { return m_userKey; }

protected:
    RCOReference<WriteBuffer> BuildRequest() override;

private:
    Qo::String m_titleId;
    Qo::String m_userName;
    eGameServerAuthenticationType m_authType;
    Qo::String m_authId;
    Qo::String m_authSecret;
    Qo::String m_authData;
    bool m_extraFlag;
    uint64_t m_userId;
    Qo::String m_userKey;
};

class GameServerSigninProcess : public GameServerControlProcess {
public:
    GameServerSigninProcess(GameServerConnection* connection, const Qo::PureString& titleId,
                            const Qo::PureString& build, uint64_t userId, const Qo::PureString& userKey,
                            const Qo::PureString& userName, const Qo::PureString& authId, int clientVersion,
                            eGameServerAuthenticationType accountType, bool extraFlag);

    int ReadReply(ReadBuffer& buffer) override;

    const Qo::String& GetUserName() const { return m_userName; }
    int GetReplyByte() const { return m_replyByte; }

protected:
    RCOReference<WriteBuffer> BuildRequest() override;

private:
    Qo::String m_titleId;
    Qo::String m_build;
    uint64_t m_userId;
    Qo::String m_userKey;
    Qo::String m_userName;
    Qo::String m_authId;
    int m_clientVersion;
    eGameServerAuthenticationType m_accountType;
    bool m_extraFlag;
    int m_replyByte;
};

} // namespace PlatformLib
