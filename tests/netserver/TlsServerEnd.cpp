/*
 * Runs the accepting end of a TLS connection wholly in memory. feed puts client records into m_in
 * and pump lets OpenSSL read them, which drives the handshake and gathers plaintext in
 * m_application. Records that OpenSSL produces wait in m_out until takeWire, so the caller has to
 * collect them after feed, send and closeNotify, or the client sees nothing.
 */
#include "netserver/TlsServerEnd.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <stdexcept>

namespace qotest {

TlsServerEnd::TlsServerEnd(const CertificateFiles& certificate, TlsVersions versions)
    : m_context(SSL_CTX_new(TLS_server_method())), m_ssl(nullptr), m_in(nullptr), m_out(nullptr),
      m_failed(false) {
    if (!m_context)
        throw std::runtime_error("TlsServerEnd: context");
    // Tls12To13 matches neither condition and gets 1.2 as the floor and 1.3 as the ceiling; the
    // two Only values make floor and ceiling equal.
    SSL_CTX_set_min_proto_version(m_context,
                                  versions == TlsVersions::Tls13Only ? TLS1_3_VERSION : TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(m_context,
                                  versions == TlsVersions::Tls12Only ? TLS1_2_VERSION : TLS1_3_VERSION);
    if (SSL_CTX_use_certificate_file(m_context, certificate.certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_context, certificate.key.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("TlsServerEnd: certificate " + certificate.certificate);
    // No session tickets: the records after the handshake are the application's alone.
    SSL_CTX_set_num_tickets(m_context, 0);
    m_ssl = SSL_new(m_context);
    m_in = BIO_new(BIO_s_mem());
    m_out = BIO_new(BIO_s_mem());
    // With -1 an empty m_in means "retry later" instead of end of stream, so pump gets
    // SSL_ERROR_WANT_READ between records.
    BIO_set_mem_eof_return(m_in, -1);
    // m_ssl owns both BIOs from here on, so the destructor must not free them itself.
    SSL_set_bio(m_ssl, m_in, m_out);
    SSL_set_accept_state(m_ssl);
}

TlsServerEnd::~TlsServerEnd() {
    SSL_free(m_ssl);
    SSL_CTX_free(m_context);
}

void TlsServerEnd::pump() {
    if (m_failed)
        return;
    uint8_t chunk[16384];
    for (;;) {
        // SSL_get_error consults the thread's error queue; a stale entry would turn a plain
        // WANT_READ into a failure.
        ERR_clear_error();
        int n = SSL_read(m_ssl, chunk, sizeof chunk);
        if (n > 0) {
            m_application.insert(m_application.end(), chunk, chunk + n);
            continue;
        }
        int error = SSL_get_error(m_ssl, n);
        // A client's close_notify also ends here, as SSL_ERROR_ZERO_RETURN, and sets m_failed.
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            m_failed = true;
        ERR_clear_error();
        break;
    }
    if (handshakeDone() && !m_heldForHandshake.empty()) {
        std::vector<uint8_t> held;
        // Emptied before sending, so that a later pump does not send the bytes twice.
        held.swap(m_heldForHandshake);
        send(held);
    }
}

void TlsServerEnd::feed(const uint8_t* data, size_t n) {
    if (n > 0)
        BIO_write(m_in, data, int(n));
    pump();
}

void TlsServerEnd::send(const std::vector<uint8_t>& bytes) {
    if (!handshakeDone()) {
        m_heldForHandshake.insert(m_heldForHandshake.end(), bytes.begin(), bytes.end());
        return;
    }
    size_t at = 0;
    while (at < bytes.size() && !m_failed) {
        ERR_clear_error();
        int n = SSL_write(m_ssl, bytes.data() + at, int(bytes.size() - at));
        if (n <= 0) {
            m_failed = true;
            break;
        }
        at += size_t(n);
    }
}

void TlsServerEnd::closeNotify() {
    SSL_shutdown(m_ssl);
}

std::vector<uint8_t> TlsServerEnd::takeWire() {
    std::vector<uint8_t> wire(size_t(BIO_ctrl_pending(m_out)));
    if (!wire.empty())
        wire.resize(size_t(BIO_read(m_out, wire.data(), int(wire.size()))));
    return wire;
}

std::vector<uint8_t> TlsServerEnd::takeApplication() {
    std::vector<uint8_t> taken;
    taken.swap(m_application);
    return taken;
}

bool TlsServerEnd::handshakeDone() const {
    return SSL_is_init_finished(m_ssl);
}

std::string TlsServerEnd::version() const {
    return SSL_get_version(m_ssl);
}

std::string TlsServerEnd::serverName() const {
    const char* name = SSL_get_servername(m_ssl, TLSEXT_NAMETYPE_host_name);
    return name ? name : "";
}

} // namespace qotest
