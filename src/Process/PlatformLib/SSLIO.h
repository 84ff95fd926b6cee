#pragma once

// The TLS layer: a client TLS connection run entirely in memory. Bytes from the layer below
// go into one memory BIO, the records the connection makes come out of another and go down;
// the connection never touches the socket, so the channel keeps its non-blocking I/O.
//
// The peer is verified (SSLConf's contexts): a failed verification or any other handshake
// failure is logged once with its reason and turns every later call into 4; no application
// byte leaves before the handshake is complete.

#include "PlatformLib/NetworkIO.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

namespace PlatformLib {

class SSLIO : public NetworkIO {
public:
    // The work area of one read from the connection or its output BIO.
    static const int WorkSize = 65536;

    SSLIO(NetworkIO* lower, NetworkIO* upper);
    // Frees the connection without sending a close record; releases the pending buffers.
    ~SSLIO() override;

    // The name the peer's certificate must carry: a host name (also sent as the server name)
    // or an IPv4 or IPv6 literal (checked against the certificate's addresses). Before Create.
    void SetPeerName(const Qo::PureString& host);

    // A connection on the context with its two memory BIOs: 0, or 5.
    int Create(SSL_CTX* context);
    // Create on the calling thread's negotiating (legacy) or TLS 1.2 client context, then the
    // first handshake record goes down. 0, or 5 (no peer name given counts as a failure).
    int CreateClient(bool legacy);

    // Received bytes: those still pending first, in order; decrypted application bytes go up.
    // 0; 5 for a TLS failure or the peer's close record; 4 once the handshake has failed.
    int NIOReceive(char* data, int len) override;
    // Application bytes: held while the handshake runs or the connection cannot take them
    // (in order behind earlier ones), else written at once. 0; 4 when the held bytes would
    // not fit (nothing of the call is kept, so no part of a packet goes out); 5 for a TLS
    // failure.
    int NIOSend(char* data, int len) override;
    // The lower layer's code when not 0; else 0 once the handshake is complete, 2 while it
    // runs, 4 once it has failed.
    int NIOIsConnected() override;
    bool NIOCanSend(int len) const override;
    int NIOGetMaxSendSize() const override;
    // The record overhead is not counted.
    int NIOGetSendBufferSize(int len) override;
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int len) override;

    // Retries the held bytes (received first, then application ones): 0, 2 while the
    // connection still cannot take them, or a failure.
    int ProcessInput();
    // Bytes held for the peer, not yet taken by the connection.
    int GetPendingOutputSize() const;
    bool IsHandshakeComplete() const;
    bool HasFailed() const { return m_failed; }
    // The failure was logged here (TLS failures and a failed handshake are).
    bool HasReportedFailure() const { return m_reported; }

private:
    // Reads application data up and records down until neither moves: 0 or a failure.
    int ProcessOutput();
    int Read(int& count);
    int GetDataToSend(int& count);
    int ReceiveData(const char* data, int len, int& taken);
    int Write(const char* data, int len, int& taken);
    int Receive(const char* data, int len, int& taken);
    int Send(const char* data, int len, int& taken);
    // The code of a failed TLS call: 0 for want-read or want-write, else the failure
    // (logged once, the handshake's failures with their reason).
    int Failure(int result);
    int Held(PPtr<CommunicationBuffer>& held, const char* data, int len);
    int FailedCode() const { return m_handshakeFailed ? 4 : 5; }

    SSL* m_ssl;
    BIO* m_networkIn;
    BIO* m_networkOut;
    PPtr<CommunicationBuffer> m_pendingOutput;
    PPtr<CommunicationBuffer> m_pendingInput;
    Qo::String m_peerName;
    bool m_failed;
    bool m_handshakeFailed;
    bool m_reported;
    // Apart, so that bytes handed up are never overwritten by records going down.
    char m_readWork[WorkSize];
    char m_sendWork[WorkSize];
};

} // namespace PlatformLib
