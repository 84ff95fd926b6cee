#pragma once

// The process-wide TLS set-up: one pair of client contexts per thread that asks. Every
// context verifies its peer: a certificate must come, chain to a trusted authority (the
// system's store, plus a trust file when one is given) and, once SSLIO names the host, match
// it. Nothing turns these checks off.

#include "PlatformLib/PLock.h"
#include "PlatformLib/Singleton.h"

#include "Qo/Array.h"
#include "Qo/String.h"

#include <pthread.h>

typedef struct ssl_ctx_st SSL_CTX;

namespace PlatformLib {

struct SSLThreadContext {
    pthread_t thread;
    // At most TLS 1.2 (and at least 1.2): connection type "SSL".
    SSL_CTX* clientContext;
    // TLS 1.2 or anything newer the peer offers: connection type "LegacySSL".
    SSL_CTX* negotiatingContext;
};

// The library's own lock array. The TLS library locks itself since 3.0: the array is made
// and SSLLock kept for callers that count on them, but nothing installs them.
const int MaxSSLLocks = 255;
extern PLock gSSLLocks[MaxSSLLocks];
extern int gSSLLockCount;
extern int gSSLLockOps;
void SSLLock(int mode, int n, const char* file, int line);

class SSLConf : public ThreadSafeSingleton<SSLConf> {
public:
    SSLConf();
    ~SSLConf() override;
    SSLConf(const SSLConf&) = delete;
    SSLConf& operator=(const SSLConf&) = delete;

    void InitSSLLocks();

    // The calling thread's record, appended on its first call (the flag has no effect).
    SSLThreadContext& GetCurrentThreadContext(bool unused);
    // The calling thread's negotiating (legacy true) or TLS 1.2 client context, made on first
    // use and kept until exit; null only when the library cannot make one.
    SSL_CTX* GetClientContext(bool legacy);

    // Adds the authorities of a PEM file to every context, made or still to come, beside the
    // system's store. A call only (tests give their own authority); false when the file does
    // not load into a context.
    bool SetTrustFile(const Qo::PureString& path);
    // The file SetTrustFile gave (empty when none): the HTTP requests add it the same way.
    Qo::String GetTrustFile();

    // Lets go of every thread's contexts (links still open keep theirs) and of the trust file;
    // contexts are made afresh on the next use. For tests and tools.
    void Reset();

private:
    SSL_CTX* MakeContext(bool legacy);

    PLock m_lock;
    Qo::DynamicArray<SSLThreadContext> m_contexts;
    Qo::String m_trustFile;
};

} // namespace PlatformLib
