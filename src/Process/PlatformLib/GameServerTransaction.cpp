/*
 * Steps client transactions through a start, an optional chunked upload, a request and its
 * response, and routes the server's replies to them. OnWork sends whatever the current state calls
 * for, while replies enter through the manager's OnDataReceived and move the waiting states on. A
 * start reply names no earlier request, so the manager keeps a single starting transaction in
 * m_current and lets the next one start when that slot is free. Once the server has assigned an id
 * pair, responses are matched against m_opened by those ids. A transaction stays in m_opened until
 * it is finished or the manager is cleared.
 */
#include "PlatformLib/GameServerTransaction.h"

#include "PlatformLib/Time.h"

#include "Qo/SharedConstants.h"
#include "Qo/Time.h"

namespace PlatformLib {

namespace {

// The integer division comes first, so the result moves in steps of a thousandth: a difference of
// 16777000 gives 1000 and then 1.0, and one of 16776 gives 0.
double Now() {
    Qo::BigTime now;
    now.setToUptime();
    return double((now.value - Time::GetStartTime().value) / 16777) / 1000.0;
}

} // namespace

// m_lastActivity starts at construction, so time spent waiting for a free start slot already
// counts towards the timeout.
GameServerTransaction::GameServerTransaction(PPtr<GameServerTransactionManager> manager, char serverLetter,
                                             const Qo::PureString& name, uint64_t startParameter,
                                             bool requiresSignin, bool skipResultOnError)
    : Process(name, true), m_manager(manager), m_transactionState(eGameServerTransactionState::Initialize),
      m_transactionId(0), m_secondId(0), m_startParameter(startParameter), m_serverLetter(serverLetter),
      m_requiresSignin(requiresSignin), m_skipResultOnError(skipResultOnError), m_uploadOffset(0),
      m_streamTotal(0), m_lastActivity(Now()) {}

GameServerTransaction::~GameServerTransaction() {}

void GameServerTransaction::SetError(int code) {
    Process::SetError(code);
}

void GameServerTransaction::ClearError() {
    Process::ClearError();
}

GameServerConnection* GameServerTransaction::GetGameServerConnection() const {
    return m_manager.Get() ? m_manager->GetConnection() : nullptr;
}

// Returning true ends the work. The timeout is tested before the state, so it also ends a
// transaction whose reply never arrives.
bool GameServerTransaction::OnWork(double) {
    if (Now() - m_lastActivity > Timeout) {
        SetError(GSTransaction_TimedOut);
        return true;
    }
    GameServerConnection* connection = GetGameServerConnection();
    if (!m_manager.Get()) {
        SetError(GSTransaction_NotConnected);
        return true;
    }
    eGameServerConnectionState state = connection ? connection->GetConnectionState() : Disconnected;
    // This relies on the order of the connection states: Connected and those above it count as
    // ready, but a transaction that needs sign-in accepts SignedIn alone.
    bool ready = state >= Connected && (!m_requiresSignin || state == SignedIn);
    // A link on its way back gets a short grace before the transaction gives up.
    if (m_transactionState == eGameServerTransactionState::Initialize && !ready && state != Connecting &&
        state != SigningIn && GetTimeInState() < Grace)
        return false;
    if (m_requiresSignin && state != SignedIn) {
        SetError(GSTransaction_NotSignedIn);
        return true;
    }
    // SigningIn is enough for a transaction without sign-in. Past this check the state can't be
    // Disconnected, so connection is not null, which the upload step below depends on.
    if (!m_requiresSignin && (state == Connecting || state == Disconnected)) {
        SetError(GSTransaction_NotConnected);
        return true;
    }
    switch (m_transactionState) {
    case eGameServerTransactionState::Initialize:
        // The transaction stays in Initialize and asks again at the next step until its own
        // condition holds and no other start is pending.
        if (!CanStart() || !m_manager->CanCreateNewGameServerTransaction())
            return false;
        m_transactionState = eGameServerTransactionState::SendStartMsg;
        [[fallthrough]];
    case eGameServerTransactionState::SendStartMsg:
        // Opening comes before the start message because m_current is the only way the start reply
        // finds its transaction.
        m_manager->OpenTransaction(this);
        Initialize();
        SendStartMsg();
        m_transactionState = eGameServerTransactionState::WaitForStart;
        return false;
    case eGameServerTransactionState::Upload:
        // One chunk is sent at a time: WaitForUpload holds until the server answers, which returns
        // the state here. With no upload data, or with all of it sent, the request follows.
        if (m_uploadData.Get() && m_uploadOffset < m_uploadData->GetLength()) {
            if (!connection->IsSending()) {
                UploadNextChunk();
                m_transactionState = eGameServerTransactionState::WaitForUpload;
            }
            return false;
        }
        m_transactionState = eGameServerTransactionState::SendRequest;
        return false;
    case eGameServerTransactionState::SendRequest: {
        if (!HasRequest())
            return true;
        RCOReference<WriteBuffer> request = CreateRequest();
        if (request.Get())
            m_manager->Send(request);
        m_transactionState = eGameServerTransactionState::WaitForResponse;
        return false;
    }
    case eGameServerTransactionState::Finish:
        return true;
    // The waiting states do nothing here; OnStartAccepted and OnResponseReceived move them on.
    default:
        return false;
    }
}

bool GameServerTransaction::OnCancel(double dt) {
    return OnStop(dt);
}

// The finish message goes out first, then the manager drops its references, after which late
// responses no longer find this transaction.
bool GameServerTransaction::OnStop(double) {
    SendFinishMsg();
    if (m_manager.Get())
        m_manager->FinishGameServerTransaction(RCOReference<GameServerTransaction>(this));
    return true;
}

// The header takes 1 + 8 + 8 + 1 = 18 bytes. bodySize must cover what the caller writes after it,
// and the caller must check for a null buffer.
RCOReference<WriteBuffer> GameServerTransaction::CreateSpecSendBuffer(eGameServerTransactionCommand command,
                                                                      char letter, int bodySize) {
    if (!m_manager.Get())
        return RCOReference<WriteBuffer>();
    RCOReference<WriteBuffer> buffer = m_manager->CreateSendBuffer(HeaderSize + bodySize);
    if (!buffer.Get())
        return buffer;
    buffer->WriteUInt8(uint8_t(command));
    buffer->WriteUInt64(m_transactionId);
    buffer->WriteUInt64(m_secondId);
    buffer->WriteUInt8(uint8_t(letter));
    return buffer;
}

void GameServerTransaction::SendStartMsg() {
    // Nine bytes are the command and the 64-bit parameter. No ids are sent, since the server
    // assigns them in its reply.
    RCOReference<WriteBuffer> buffer = m_manager->CreateSendBuffer(9);
    if (!buffer.Get())
        return;
    buffer->WriteUInt8(GSTC_Start);
    buffer->WriteUInt64(m_startParameter);
    m_manager->Send(buffer);
}

// Sends the next piece behind a 6-byte prefix: the full size in 4 bytes and the piece's size in 2.
// Data of MaxChunk + 10 bytes goes out as MaxChunk and then 10. MaxChunk has to fit the 16-bit
// size field.
void GameServerTransaction::UploadNextChunk() {
    int total = m_uploadData->GetLength();
    int chunk = total - m_uploadOffset;
    if (chunk > MaxChunk)
        chunk = MaxChunk;
    RCOReference<WriteBuffer> buffer = CreateSpecSendBuffer(GSTC_UploadChunk, m_serverLetter, 6 + chunk);
    if (!buffer.Get())
        return;
    buffer->WriteUInt32(uint32_t(total));
    buffer->WriteUInt16(uint16_t(chunk));
    buffer->Write(chunk, m_uploadData->GetData() + m_uploadOffset);
    m_uploadOffset += chunk;
    m_manager->Send(buffer);
}

void GameServerTransaction::SendFinishMsg() {
    GameServerConnection* connection = GetGameServerConnection();
    // Only a transaction the server opened has anything to finish.
    if (!connection || connection->GetConnectionState() != SignedIn ||
        (m_transactionId == 0 && m_secondId == 0))
        return;
    RCOReference<WriteBuffer> buffer = CreateSpecSendBuffer(GSTC_Finish, m_serverLetter, 0);
    if (buffer.Get())
        m_manager->Send(buffer);
}

void GameServerTransaction::OnStartAccepted(uint64_t transactionId, uint64_t secondId) {
    m_transactionId = transactionId;
    m_secondId = secondId;
    if (m_transactionState == eGameServerTransactionState::WaitForStart)
        m_transactionState = eGameServerTransactionState::Upload;
}

// ProcessResult gets an empty reader here, so overrides must cope with having no bytes to read.
// The error is set beforehand so that they can see it.
void GameServerTransaction::EndWithError(int code) {
    SetError(code);
    if (!m_skipResultOnError) {
        ReadBuffer empty;
        ProcessResult(empty);
    }
    m_transactionState = eGameServerTransactionState::Finish;
}

void GameServerTransaction::OnResponseReceived(ReadBuffer& body, int code) {
    // Each response restarts the timeout, so a long stream may last longer than Timeout as long as
    // the gaps between its chunks don't.
    m_lastActivity = Now();
    if (m_transactionState == eGameServerTransactionState::WaitForResponse) {
        HandleResponse(body, code);
        // More and StreamChunk announce further responses, so the state is left as it is; other
        // codes finish the transaction.
        if (code != GSResult_More && code != GSResult_StreamChunk)
            m_transactionState = eGameServerTransactionState::Finish;
    } else if (m_transactionState == eGameServerTransactionState::WaitForUpload) {
        if (code != 0 && !m_skipResultOnError)
            ProcessResult(body);
        m_transactionState = eGameServerTransactionState::Upload;
    }
}

// Without a stream the body itself is the result. With one, the collected bytes are delivered once
// they match the named total: chunks of 6 and 4 complete a total of 10. With just the 6, the code
// reaches the last test, which passes on the closing reply's own body unless m_skipResultOnError
// is set.
void GameServerTransaction::HandleResponse(ReadBuffer& body, int code) {
    SetError(code);
    if (code == GSResult_StreamChunk) {
        ProcessStream(body);
        return;
    }
    if (code == GSResult_Final || code == GSResult_More) {
        if (!m_streamBuffer.Get()) {
            ProcessResult(body);
            return;
        }
        if (m_streamBuffer->GetLength() == m_streamTotal) {
            RCOReference<WriteBuffer> stream = m_streamBuffer;
            // Cleared before the result is processed, so a stream following a More reply starts
            // with a new buffer; the local reference keeps the data alive meanwhile.
            m_streamBuffer = nullptr;
            ReadBuffer reader{PPtr<WriteBuffer>(stream)};
            ProcessResult(reader);
            return;
        }
    }
    if (!m_skipResultOnError)
        ProcessResult(body);
}

void GameServerTransaction::ProcessStream(ReadBuffer& body) {
    if (body.GetRemaining() < 6)
        return;
    uint32_t total = body.ReadUInt32();
    int chunk = body.ReadUInt16();
    if (!m_streamBuffer.Get()) {
        // The server names the size: past the limit nothing is allocated and the result is lost.
        if (total > uint32_t(Qo::Constants::gameServerStreamLimit)) {
            // The Finish state set by this call lasts, because OnResponseReceived doesn't touch
            // the state after a stream chunk.
            EndWithError(GSTransaction_BadReply);
            return;
        }
        m_streamTotal = int(total);
        m_streamBuffer = new WriteBuffer(m_streamTotal);
    }
    // With a total of 10 and 6 bytes held, 4 are free, so a chunk of 5 is dropped and the stream
    // stays short of its total.
    int free = m_streamTotal - m_streamBuffer->GetLength();
    // The chunk is appended whole; one that would overrun the named total is ignored.
    if (total != uint32_t(m_streamTotal) || chunk > free || body.GetRemaining() > free)
        return;
    // This copies whatever remains in the body, not the count in chunk, which is why the remaining
    // length is tested separately above.
    body.CopyAllTo(m_streamBuffer);
}

// ---- manager ---------------------------------------------------------------------------------

GameServerTransactionManager::GameServerTransactionManager(GameServerConnection* connection)
    : Process(Qo::PureString("GameServerTransactionManager"), true),
      GameServerChannel(connection, 'T', Qo::String("GameServerTransactionManager")) {}

GameServerTransactionManager::~GameServerTransactionManager() {}

// The first byte selects the kind of reply; empty messages and other kinds are ignored.
void GameServerTransactionManager::OnDataReceived(ReadBuffer& buffer) {
    if (buffer.GetRemaining() < 1)
        return;
    int kind = buffer.ReadUInt8();
    if (kind == 0)
        ProcessStartResponse(buffer);
    else if (kind == 1)
        ProcessRequestResponse(buffer);
}

// A finished transaction still holding the start slot is cleared out here, so it can't block the
// next one.
bool GameServerTransactionManager::CanCreateNewGameServerTransaction() {
    if (m_current.Get() && m_current->GetState() == eProcessState::Finished)
        FinishGameServerTransaction(m_current);
    return !m_current.Get();
}

// The parameter is taken by value on purpose: callers pass m_current itself, and a reference to it
// would become null before the loop compares it. The loop runs backwards so that a removal doesn't
// shift entries still to be visited.
void GameServerTransactionManager::FinishGameServerTransaction(
    RCOReference<GameServerTransaction> transaction) {
    if (m_current.Get() == transaction.Get())
        m_current = nullptr;
    for (int i = m_opened.count - 1; i >= 0; --i)
        if (m_opened[i].Get() == transaction.Get())
            m_opened.removeAt(i);
}

// The first entry with a matching transaction id settles the search; if its second id differs, the
// result is null.
RCOReference<GameServerTransaction> GameServerTransactionManager::FindTransaction(uint64_t transactionId,
                                                                                  uint64_t secondId) {
    for (int i = 0; i < m_opened.count; ++i) {
        if (m_opened[i]->GetTransactionID() == transactionId) {
            if (m_opened[i]->GetSecondID() == secondId)
                return m_opened[i];
            break;
        }
    }
    return RCOReference<GameServerTransaction>();
}

// The transactions are not told; the manager just lets go of them, and later replies find no
// target.
void GameServerTransactionManager::Clear() {
    m_current = nullptr;
    m_opened.removeAll();
}

void GameServerTransactionManager::OpenTransaction(GameServerTransaction* transaction) {
    RCOReference<GameServerTransaction> reference(transaction);
    m_current = reference;
    m_opened.add(reference);
}

void GameServerTransactionManager::ProcessStartResponse(ReadBuffer& buffer) {
    RCOReference<GameServerTransaction> current = m_current;
    // The slot is freed before the reply is read, so a declined or malformed reply also lets the
    // next transaction start.
    m_current = nullptr;
    if (buffer.GetRemaining() >= 16) {
        uint64_t transactionId = buffer.ReadUInt64();
        uint64_t secondId = buffer.ReadUInt64();
        // The acceptance byte is optional: 16 bytes of ids alone mean accepted, while a 17th byte
        // of 0 means declined.
        bool accepted = buffer.GetRemaining() < 1 || buffer.ReadUInt8() != 0;
        if (!current.Get())
            return;
        if (accepted)
            current->OnStartAccepted(transactionId, secondId);
        else
            current->EndWithError(GSTransaction_Declined);
    } else if (current.Get()) {
        current->EndWithError(GSTransaction_BadReply);
    }
}

void GameServerTransactionManager::ProcessRequestResponse(ReadBuffer& buffer) {
    // Two ids and the code need 17 bytes; the body after them may be empty. A shorter reply
    // identifies no transaction, so the error is set on the manager.
    if (buffer.GetRemaining() <= 16) {
        SetError(GSTransaction_BadReply);
        return;
    }
    uint64_t transactionId = buffer.ReadUInt64();
    uint64_t secondId = buffer.ReadUInt64();
    int code = buffer.ReadUInt8();
    RCOReference<GameServerTransaction> transaction = FindTransaction(transactionId, secondId);
    if (transaction.Get())
        transaction->OnResponseReceived(buffer, code);
}

} // namespace PlatformLib
