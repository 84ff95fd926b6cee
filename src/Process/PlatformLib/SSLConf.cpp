/*
 * Keeps up to two OpenSSL client contexts per thread, each built on first request with peer
 * verification and the trust file. A request finds or adds the calling thread's record, then fills
 * in the context it lacks. Setting a trust file also loads it into existing contexts, and Reset
 * drops everything.
 */
#include "PlatformLib/SSLConf.h"

#include <openssl/ssl.h>

namespace PlatformLib {

PLock gSSLLocks[MaxSSLLocks];
int gSSLLockCount = 0;
int gSSLLockOps = 0;

void SSLLock(int mode, int n, const char*, int) {
    // Until InitSSLLocks sets the count, this rejects every index.
    if (n < 0 || n >= gSSLLockCount)
        return;
    if (mode & 1) {
        ++gSSLLockOps;
        gSSLLocks[n].Lock(true);
    } else {
        gSSLLocks[n].Unlock();
    }
}

SSLConf::SSLConf() {
    // The library initialises itself on first use, with its default allocator and its error
    // strings (the one-line failure reasons).
    InitSSLLocks();
}

SSLConf::~SSLConf() {
    for (int i = 0; i < m_contexts.count; ++i) {
        SSL_CTX_free(m_contexts[i].clientContext);
        SSL_CTX_free(m_contexts[i].negotiatingContext);
    }
}

void SSLConf::InitSSLLocks() {
    // The count the library asked for before it locked itself; installing is a no-op now.
    gSSLLockCount = 41;
}

SSLThreadContext& SSLConf::GetCurrentThreadContext(bool) {
    ScopedLock<PLock> lock(m_lock);
    pthread_t self = pthread_self();
    for (int i = 0; i < m_contexts.count; ++i)
        if (pthread_equal(m_contexts[i].thread, self))
            return m_contexts[i];
    // The record stays until Reset or destruction, even after its thread ends.
    SSLThreadContext record = {self, nullptr, nullptr};
    m_contexts.add(record);
    return m_contexts[m_contexts.count - 1];
}

SSL_CTX* SSLConf::GetClientContext(bool legacy) {
    ScopedLock<PLock> lock(m_lock);
    // This call takes m_lock again, so PLock must be recursive. The outer lock keeps other threads
    // from changing the array while the reference is in use.
    SSLThreadContext& record = GetCurrentThreadContext(legacy);
    SSL_CTX*& context = legacy ? record.negotiatingContext : record.clientContext;
    // After a failed creation the slot stays null, so the next request tries again.
    if (!context)
        context = MakeContext(legacy);
    return context;
}

SSL_CTX* SSLConf::MakeContext(bool legacy) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // Equal minimum and maximum pin this context to TLS 1.2; a legacy one has no upper limit set
    // here.
    if (!legacy)
        SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
    // Lets a write finish with only part of the data sent, and lets a retry pass the same data
    // from another address.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(context);
    if (m_trustFile.getLength() > 0) {
        Qo::StringZeroTerminator<256> file(m_trustFile);
        SSL_CTX_load_verify_locations(context, file.get(), nullptr);
    }
    return context;
}

bool SSLConf::SetTrustFile(const Qo::PureString& path) {
    ScopedLock<PLock> lock(m_lock);
    m_trustFile = path;
    Qo::StringZeroTerminator<256> file(m_trustFile);
    // With no contexts yet, this stays true without the file being opened; MakeContext loads it
    // later.
    bool loaded = true;
    for (int i = 0; i < m_contexts.count; ++i) {
        SSL_CTX* contexts[2] = {m_contexts[i].clientContext, m_contexts[i].negotiatingContext};
        for (SSL_CTX* context : contexts)
            if (context && SSL_CTX_load_verify_locations(context, file.get(), nullptr) != 1)
                loaded = false;
    }
    return loaded;
}

Qo::String SSLConf::GetTrustFile() {
    ScopedLock<PLock> lock(m_lock);
    return m_trustFile;
}

void SSLConf::Reset() {
    ScopedLock<PLock> lock(m_lock);
    for (int i = 0; i < m_contexts.count; ++i) {
        // SSL_CTX_free accepts null, so a half-filled record needs no check.
        SSL_CTX_free(m_contexts[i].clientContext);
        SSL_CTX_free(m_contexts[i].negotiatingContext);
    }
    m_contexts.removeAll();
    m_trustFile = Qo::String();
}

} // namespace PlatformLib
