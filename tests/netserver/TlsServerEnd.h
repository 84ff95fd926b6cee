#pragma once

// The server's end of a TLS connection on two memory BIOs, apart from the product's layer:
// wire bytes from the client go in, records for the client come out, so that a test or the
// loopback game server decides how they travel (cut, held, coalesced).

#include "netserver/TestCertificates.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

namespace qotest {

enum class TlsVersions { Tls12Only, Tls12To13, Tls13Only };

class TlsServerEnd {
public:
    TlsServerEnd(const CertificateFiles& certificate, TlsVersions versions);
    ~TlsServerEnd();
    TlsServerEnd(const TlsServerEnd&) = delete;
    TlsServerEnd& operator=(const TlsServerEnd&) = delete;

    // Wire bytes from the client: the handshake advances, application bytes collect.
    void feed(const uint8_t* data, size_t n);
    void feed(const std::vector<uint8_t>& bytes) { feed(bytes.data(), bytes.size()); }
    // Application bytes for the client (held by the engine until the handshake is done).
    void send(const std::vector<uint8_t>& bytes);
    // The close record.
    void closeNotify();

    std::vector<uint8_t> takeWire();
    std::vector<uint8_t> takeApplication();

    bool handshakeDone() const;
    // The client sent an alert or the records were bad.
    bool failed() const { return m_failed; }
    // The protocol agreed ("TLSv1.2", "TLSv1.3"), once done.
    std::string version() const;
    // The host name the client asked for (server name indication); empty when none.
    std::string serverName() const;

private:
    void pump();

    SSL_CTX* m_context;
    SSL* m_ssl;
    BIO* m_in;
    BIO* m_out;
    std::vector<uint8_t> m_application;
    std::vector<uint8_t> m_heldForHandshake;
    bool m_failed;
};

} // namespace qotest
