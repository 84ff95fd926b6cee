#pragma once

// Requests to the game server's services run as transactions on channel 'T'. A transaction
// waits for the connection, asks the server to open it, optionally uploads data in chunks,
// sends one request and takes one or more results (possibly streamed in chunks), then tells
// the server it is done. The manager owns the channel, lets one transaction open at a time and
// routes replies to the transaction whose two ids they carry.

#include "PlatformLib/GameServerConnection.h"

namespace PlatformLib {

class GameServerTransactionManager;

enum class eGameServerTransactionState : int32_t {
    Initialize = 0,
    SendStartMsg = 1,
    WaitForStart = 2,
    Upload = 3,
    WaitForUpload = 4,
    SendRequest = 5,
    WaitForResponse = 6,
    Finish = 7,
};

enum eGameServerTransactionCommand : uint8_t {
    GSTC_Start = 0,
    GSTC_Request = 1,
    GSTC_Finish = 2,
    GSTC_UploadChunk = 4,
};

// Outcomes besides the server's own result codes.
enum {
    GSTransaction_NotConnected = 2,
    GSTransaction_NotSignedIn = 3,
    GSTransaction_BadReply = 4,
    GSTransaction_TimedOut = 13,
    GSTransaction_Declined = 14,
};

// Result codes of a request reply.
enum {
    GSResult_Final = 0,
    GSResult_More = 23,
    GSResult_StreamChunk = 26,
};

class GameServerTransaction : public Process {
public:
    static constexpr double Timeout = 30.0;
    // A transaction made while disconnected waits this long for the link before failing.
    static constexpr double Grace = 2.0;
    static const int MaxChunk = 65000;
    static const int HeaderSize = 18;

    GameServerTransaction(PPtr<GameServerTransactionManager> manager, char serverLetter,
                          const Qo::PureString& name, uint64_t startParameter, bool requiresSignin,
                          bool skipResultOnError);
    ~GameServerTransaction() override;

    void SetError(int code) override;
    void ClearError() override;
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

    virtual bool HasRequest() { return true; }
    virtual bool CanStart() { return true; }
    virtual void Initialize() {}
    virtual RCOReference<WriteBuffer> CreateRequest() = 0;
    virtual void ProcessResult(ReadBuffer& buffer) = 0;

    RCOReference<WriteBuffer> CreateSpecSendBuffer(eGameServerTransactionCommand command, char letter,
                                                   int bodySize);
    void SendStartMsg();
    void UploadNextChunk();
    void SendFinishMsg();
    void OnResponseReceived(ReadBuffer& body, int code);
    void HandleResponse(ReadBuffer& body, int code);
    void ProcessStream(ReadBuffer& body);
    // The start reply's outcome: both ids, or an end with the error (declined, short).
    void OnStartAccepted(uint64_t transactionId, uint64_t secondId);
    void EndWithError(int code);

    eGameServerTransactionState GetTransactionState() const { return m_transactionState; }
    uint64_t GetTransactionID() const { return m_transactionId; }
    uint64_t GetSecondID() const { return m_secondId; }
    char GetServerLetter() const { return m_serverLetter; }
    bool RequiresSignin() const { return m_requiresSignin; }
    bool HasStreamBuffer() const { return m_streamBuffer.Get() != nullptr; }
    GameServerConnection* GetGameServerConnection() const;

protected:
    // Upload data of a derived transaction, filled before the upload state.
    void SetUploadData(RCOReference<DataBuffer> data) {
        m_uploadData = data;
        m_uploadOffset = 0;
    }

    PPtr<GameServerTransactionManager> m_manager;
    eGameServerTransactionState m_transactionState;
    uint64_t m_transactionId;
    uint64_t m_secondId;
    uint64_t m_startParameter;
    char m_serverLetter;
    bool m_requiresSignin;
    bool m_skipResultOnError;
    RCOReference<DataBuffer> m_uploadData;
    int m_uploadOffset;
    RCOReference<WriteBuffer> m_streamBuffer;
    int m_streamTotal;
    double m_lastActivity;
};

class GameServerTransactionManager : public Process, public GameServerChannel {
public:
    explicit GameServerTransactionManager(GameServerConnection* connection);
    ~GameServerTransactionManager() override;

    bool OnWork(double) override { return false; }
    void OnDataReceived(ReadBuffer& buffer) override;

    bool CanCreateNewGameServerTransaction();
    void FinishGameServerTransaction(RCOReference<GameServerTransaction> transaction);
    RCOReference<GameServerTransaction> FindTransaction(uint64_t transactionId, uint64_t secondId);
    // A transaction opening: it becomes the current one and joins the list.
    void OpenTransaction(GameServerTransaction* transaction);

    // Lets go of every transaction (the root's end): they hold the manager in turn.
    void Clear();

    GameServerTransaction* GetCurrentTransaction() const { return m_current.Get(); }
    int GetOpenCount() const { return m_opened.count; }

private:
    void ProcessStartResponse(ReadBuffer& buffer);
    void ProcessRequestResponse(ReadBuffer& buffer);

    RCOReference<GameServerTransaction> m_current;
    Qo::DynamicArray<RCOReference<GameServerTransaction>> m_opened;
};

} // namespace PlatformLib
