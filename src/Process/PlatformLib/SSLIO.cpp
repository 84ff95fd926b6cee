/*
 * Runs a client TLS connection between two NetworkIO layers. Ciphertext from below enters through
 * NIOReceive into m_networkIn; ProcessOutput then calls SSL_read, which drives the handshake as
 * well as decrypting, passes plaintext up and moves the records collected in m_networkOut down.
 * Plaintext from above enters through NIOSend and is held until the handshake is done, and
 * ProcessInput retries what is held. The peer name has to be set before CreateClient, and
 * CreateClient has to succeed before bytes can move. m_failed is sticky: once it is set,
 * ProcessInput and ProcessOutput return FailedCode without going back to the connection.
 */
#include "PlatformLib/SSLIO.h"

#include "PlatformLib/SSLConf.h"
#include "PlatformLib/Socket.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

namespace PlatformLib {

namespace {

// inet_pton gives 1 only when the whole text is one numeric address, so a host name fails both
// calls, and so does an address followed by a port. Sixteen bytes hold the larger IPv6 form.
bool IsAddressLiteral(const char* name) {
    unsigned char address[16];
    return inet_pton(AF_INET, name, address) == 1 || inet_pton(AF_INET6, name, address) == 1;
}

} // namespace

SSLIO::SSLIO(NetworkIO* lower, NetworkIO* upper)
    : NetworkIO(Qo::PureString("SSL"), lower, upper), m_ssl(nullptr), m_networkIn(nullptr),
      m_networkOut(nullptr), m_failed(false), m_handshakeFailed(false), m_reported(false) {}

SSLIO::~SSLIO() {
    // No close record: the channel is going away with its socket.
    if (m_ssl)
        SSL_free(m_ssl);
}

// Only stores the name. Create reads it when it sets up the checks, so a change after that reaches
// the log lines and not the verification.
void SSLIO::SetPeerName(const Qo::PureString& host) {
    m_peerName = host;
}

// One connection per object: a second call is refused while m_ssl is set.
int SSLIO::Create(SSL_CTX* context) {
    if (!context || m_ssl)
        return TransportFailed;
    m_ssl = SSL_new(context);
    if (!m_ssl)
        return TransportFailed;
    m_networkIn = BIO_new(BIO_s_mem());
    m_networkOut = BIO_new(BIO_s_mem());
    // Until SSL_set_bio the two BIOs belong to this function, so they are freed by hand; BIO_free
    // accepts null for one that was not made. Clearing m_ssl keeps the destructor from freeing the
    // connection again.
    if (!m_networkIn || !m_networkOut) {
        BIO_free(m_networkIn);
        BIO_free(m_networkOut);
        SSL_free(m_ssl);
        m_ssl = nullptr;
        m_networkIn = m_networkOut = nullptr;
        return TransportFailed;
    }
    // An empty input BIO means "more to come", never the end of the stream.
    BIO_set_mem_eof_return(m_networkIn, -1);
    // Hands both BIOs to the connection: from here SSL_free releases them, and the two members are
    // borrowed pointers.
    SSL_set_bio(m_ssl, m_networkIn, m_networkOut);
    SSL_set_mode(m_ssl, SSL_MODE_AUTO_RETRY);
    if (m_peerName.getLength() > 0) {
        Qo::StringZeroTerminator<256> name(m_peerName);
        // An address gets no server name, since that extension carries host names only. A host
        // name needs both calls: the first tells the server which certificate is wanted, the
        // second makes verification compare the name.
        int named =
            IsAddressLiteral(name.get())
                ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), name.get())
                : (SSL_set_tlsext_host_name(m_ssl, name.get()) == 1 && SSL_set1_host(m_ssl, name.get()) == 1);
        if (!named)
            return TransportFailed;
    }
    return TransportOK;
}

int SSLIO::CreateClient(bool legacy) {
    // Without a name only the chain could be checked: any certificate of a trusted
    // authority would pass.
    if (m_peerName.getLength() == 0) {
        if (log_network.isEnabled(Qo::LogLevel_ERROR))
            log_network.log_(Qo::LogLevel_ERROR, "TLS: %n", "no peer name to verify the certificate against");
        return TransportFailed;
    }
    int code = Create(SSLConf::Get()->GetClientContext(legacy));
    if (code != TransportOK)
        return code;
    // The role must be set before the first SSL_read, which otherwise has no handshake to start.
    // The result of ProcessOutput is not returned: a TLS failure stays in m_failed and comes back
    // from a later call.
    SSL_set_connect_state(m_ssl);
    ProcessOutput();
    return TransportOK;
}

// Has to follow the failed call directly, because SSL_get_error looks at the thread's error queue
// as well as at the result. Read and Write clear that queue first for the same reason: a stale
// entry could turn a plain want-read into a failure.
int SSLIO::Failure(int result) {
    int error = SSL_get_error(m_ssl, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
        return TransportOK;
    m_failed = true;
    m_handshakeFailed = !SSL_is_init_finished(m_ssl);
    const char* reason = nullptr;
    long verification = SSL_get_verify_result(m_ssl);
    // The most specific reason wins. The verification result counts only while the handshake is
    // unfinished; after that the cause lies elsewhere.
    if (m_handshakeFailed && verification != X509_V_OK)
        reason = X509_verify_cert_error_string(verification);
    else if (error == SSL_ERROR_ZERO_RETURN)
        reason = "the peer closed the connection";
    else if (unsigned long queued = ERR_peek_error())
        reason = ERR_reason_error_string(queued);
    if (!reason)
        reason = "connection failed";
    ERR_clear_error();
    m_reported = true;
    if (log_network.isEnabled(Qo::LogLevel_ERROR))
        log_network.log_(Qo::LogLevel_ERROR,
                         m_handshakeFailed ? "TLS handshake with %n failed: %n"
                                           : "TLS connection to %n failed: %n",
                         Qo::PureString(m_peerName), reason);
    return FailedCode();
}

// SSL_read hands out at most one record's plaintext, so a count above zero tells ProcessOutput to
// come back for more. Want-read gives TransportOK with count 0.
int SSLIO::Read(int& count) {
    count = 0;
    ERR_clear_error();
    int n = SSL_read(m_ssl, m_readWork, WorkSize);
    if (n <= 0)
        return Failure(n);
    count = n;
    // A malformed stream above ends the connection as a TLS failure does.
    int code = m_upper ? m_upper->NIOReceive(m_readWork, n) : TransportOK;
    return code == TransportOK || code == TransportNotYet ? TransportOK : TransportFailed;
}

// Moves at most WorkSize bytes a call: 100000 waiting bytes take two passes of ProcessOutput,
// 65536 and then 34464.
int SSLIO::GetDataToSend(int& count) {
    count = 0;
    if (BIO_ctrl_pending(m_networkOut) == 0)
        return TransportOK;
    int n = BIO_read(m_networkOut, m_sendWork, WorkSize);
    if (n <= 0)
        return BIO_should_retry(m_networkOut) ? TransportNotYet : TransportFailed;
    count = n;
    // The channel records its own failures.
    if (m_lower)
        m_lower->NIOSend(m_sendWork, n);
    return TransportOK;
}

int SSLIO::ProcessOutput() {
    if (!m_ssl)
        return TransportFailed;
    if (m_failed)
        return FailedCode();
    // Reading comes first because SSL_read may itself make records. On a fresh client the first
    // pass reads nothing but sends the opening handshake record, so the loop turns again; a pass
    // that moves nothing either way ends it.
    for (;;) {
        int read = 0;
        int sent = 0;
        int code = Read(read);
        // Records made on the way (an alert after a failure too) still go down.
        int sending = GetDataToSend(sent);
        if (code != TransportOK) {
            m_failed = true;
            return code;
        }
        if (sending != TransportOK)
            return sending;
        if (read == 0 && sent == 0)
            return TransportOK;
    }
}

int SSLIO::ReceiveData(const char* data, int len, int& taken) {
    taken = 0;
    if (len <= 0)
        return TransportOK;
    int n = BIO_write(m_networkIn, data, len);
    if (n <= 0)
        return BIO_should_retry(m_networkIn) ? TransportNotYet : TransportFailed;
    taken = n;
    return TransportOK;
}

int SSLIO::Receive(const char* data, int len, int& taken) {
    taken = 0;
    // The body runs once even for length 0, so ProcessOutput still gets its turn. taken grows
    // before ProcessOutput can fail, so the caller knows which bytes the BIO already has.
    do {
        int got = 0;
        int code = ReceiveData(data + taken, len - taken, got);
        if (code != TransportOK)
            return code;
        taken += got;
        code = ProcessOutput();
        if (code != TransportOK)
            return code;
    } while (taken < len);
    return TransportOK;
}

int SSLIO::Write(const char* data, int len, int& taken) {
    taken = 0;
    ERR_clear_error();
    int n = SSL_write(m_ssl, data, len);
    if (n <= 0)
        return Failure(n);
    taken = n;
    return TransportOK;
}

// A write the connection cannot take now comes back as TransportOK with wrote 0. It becomes
// TransportNotYet here, after ProcessOutput has had a try, and taken marks where the unsent rest
// begins.
int SSLIO::Send(const char* data, int len, int& taken) {
    taken = 0;
    while (taken < len) {
        int wrote = 0;
        int code = Write(data + taken, len - taken, wrote);
        if (code != TransportOK)
            return code;
        taken += wrote;
        code = ProcessOutput();
        if (code != TransportOK)
            return code;
        if (wrote == 0)
            return TransportNotYet;
    }
    return TransportOK;
}

int SSLIO::Held(PPtr<CommunicationBuffer>& held, const char* data, int len) {
    int room = held ? held->GetFree() : CommunicationBuffer::Capacity;
    // Dropping a part would cut a packet and corrupt the stream: refuse it all.
    if (len > room)
        return TransportClosed;
    if (!held)
        held = new CommunicationBuffer();
    held->Write(data, len);
    return TransportOK;
}

int SSLIO::ProcessInput() {
    if (!m_ssl)
        return TransportFailed;
    if (m_failed)
        return FailedCode();
    // Received bytes go first: they may finish the handshake that the held output below waits for.
    // Scroll runs before the code is checked, so bytes already taken are not fed in twice.
    if (m_pendingInput) {
        int taken = 0;
        int code = Receive(m_pendingInput->GetData(), m_pendingInput->GetUsed(), taken);
        m_pendingInput->Scroll(taken);
        if (m_pendingInput->GetUsed() == 0)
            m_pendingInput = nullptr;
        if (code != TransportOK)
            return code;
    }
    if (m_pendingOutput && SSL_is_init_finished(m_ssl)) {
        int taken = 0;
        int code = Send(m_pendingOutput->GetData(), m_pendingOutput->GetUsed(), taken);
        m_pendingOutput->Scroll(taken);
        if (m_pendingOutput->GetUsed() == 0)
            m_pendingOutput = nullptr;
        if (code != TransportOK)
            return code;
    }
    return m_pendingOutput ? TransportNotYet : TransportOK;
}

int SSLIO::NIOSend(char* data, int len) {
    if (!m_ssl || len < 0)
        return TransportFailed;
    // Checked before anything is written, so that whatever Send leaves over fits an empty buffer
    // and can be held whole.
    if (len > CommunicationBuffer::Capacity)
        return TransportClosed;
    int code = ProcessInput();
    if (code != TransportOK && code != TransportNotYet)
        return code;
    // Behind bytes still held, and never before the peer is verified.
    if (m_pendingOutput || !SSL_is_init_finished(m_ssl))
        return Held(m_pendingOutput, data, len);
    int taken = 0;
    code = Send(data, len, taken);
    if (code != TransportNotYet)
        return code;
    return Held(m_pendingOutput, data + taken, len - taken);
}

int SSLIO::NIOReceive(char* data, int len) {
    if (!m_ssl || len < 0)
        return TransportFailed;
    int code = ProcessInput();
    if (code != TransportOK && code != TransportNotYet)
        return code;
    // Newer bytes queue behind older ones, as TLS records decrypt only in order. No room becomes
    // TransportFailed: a gap would break the rest of the stream.
    if (m_pendingInput)
        return Held(m_pendingInput, data, len) == TransportOK ? TransportOK : TransportFailed;
    int taken = 0;
    code = Receive(data, len, taken);
    if (code == TransportNotYet)
        return Held(m_pendingInput, data + taken, len - taken) == TransportOK ? TransportOK : TransportFailed;
    if (code != TransportOK)
        return code;
    // The handshake may have ended with these bytes: what waited for it goes now.
    code = ProcessInput();
    return code == TransportNotYet ? TransportOK : code;
}

// Polling this also does work: it moves the handshake along and, once that is complete, sends what
// was held.
int SSLIO::NIOIsConnected() {
    int below = m_lower ? m_lower->NIOIsConnected() : TransportFailed;
    if (below != TransportOK)
        return below;
    int code = ProcessOutput();
    if (code != TransportOK)
        return code;
    if (!SSL_is_init_finished(m_ssl))
        return TransportNotYet;
    // The pointer is borrowed, so there is nothing to free. Setting all three flags makes
    // FailedCode give 4 from now on.
    if (!SSL_get0_peer_certificate(m_ssl)) {
        m_failed = m_handshakeFailed = m_reported = true;
        if (log_network.isEnabled(Qo::LogLevel_ERROR))
            log_network.log_(Qo::LogLevel_ERROR, "TLS handshake with %n failed: %n",
                             Qo::PureString(m_peerName), "no peer certificate");
        return FailedCode();
    }
    code = ProcessInput();
    return code == TransportNotYet ? TransportOK : code;
}

// A length equal to the room left counts as no room: with 100 bytes free, 100 gets false and 99
// asks the layer below.
bool SSLIO::NIOCanSend(int len) const {
    if (m_pendingOutput && len >= m_pendingOutput->GetFree())
        return false;
    return m_lower ? m_lower->NIOCanSend(len) : false;
}

int SSLIO::NIOGetMaxSendSize() const {
    return CommunicationBuffer::Capacity - GetPendingOutputSize();
}

int SSLIO::NIOGetSendBufferSize(int len) {
    return m_lower ? m_lower->NIOGetSendBufferSize(len) : len;
}

RCOReference<WriteBuffer> SSLIO::NIOCreateSendBuffer(int len) {
    return m_lower ? m_lower->NIOCreateSendBuffer(len) : RCOReference<WriteBuffer>();
}

int SSLIO::GetPendingOutputSize() const {
    return m_pendingOutput ? m_pendingOutput->GetUsed() : 0;
}

bool SSLIO::IsHandshakeComplete() const {
    return m_ssl && SSL_is_init_finished(m_ssl);
}

} // namespace PlatformLib
