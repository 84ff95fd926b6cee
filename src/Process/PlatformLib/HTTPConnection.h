#pragma once

// One streamed HTTP transfer on the multi handle the HTTP requests use: the bytes of the
// answer go to a delegate as they arrive, rather than into memory. The file downloaders sit on
// it. Polled with the requests before every update's ticks, so every delegate call lands
// between two ticks, never inside a libcurl callback: a delegate may cancel or restart its
// connection from any of its calls. The same rules as the requests: https only, peer and host
// verified, TLS 1.2 at least, no redirects, non-2xx fails, 30 s of the process clock without a
// byte fails.

#include "Qo/Array.h"
#include "Qo/String.h"

#include <stdint.h>

typedef void CURL;
typedef void CURLM;

namespace PlatformLib {

class HTTPConnectionDelegate {
public:
    // Before the first bytes of a 2xx answer: the offset in the resource they start at (the
    // asked range start for a partial answer, 0 for a whole one).
    virtual void connectionDidReceiveResponse(int64_t start) { (void)start; }
    virtual void connectionDidReceiveData(const char* bytes, int length) = 0;
    virtual void connectionDidFinishLoading() = 0;
    virtual void connectionDidFailWithError(const char* reason) = 0;

protected:
    ~HTTPConnectionDelegate() = default;
};

struct HTTPHeaderField {
    Qo::String name;
    Qo::String value;
};

class HTTPConnection {
public:
    explicit HTTPConnection(HTTPConnectionDelegate* delegate);
    ~HTTPConnection();
    HTTPConnection(const HTTPConnection&) = delete;
    HTTPConnection& operator=(const HTTPConnection&) = delete;

    // Starts a transfer (a running one is cancelled first). A non-empty body makes it a POST
    // sent as "application/octet-stream"; a range start above 0 asks for the bytes from there
    // on. False when the address is refused; then no delegate call follows.
    bool Start(const Qo::PureString& url, const Qo::DynamicArray<HTTPHeaderField>& headers, const char* body,
               int bodyLength, int64_t rangeStart);
    // Ends the transfer; no delegate call after it.
    void Cancel();
    bool IsRunning() const { return m_easy != nullptr; }

    // The HTTP poll's business: delivers what arrived and ends silent transfers (dt: seconds of
    // the process clock since the last poll); then the completion of one finished handle.
    static void DeliverAll(double dt);
    static bool Finish(CURL* easy, int curlResult);
    static int GetRunningCount();

    // The libcurl callbacks' business.
    size_t OnBytes(const char* data, size_t n);
    void OnHeaderLine(const char* data, size_t n);

private:
    void Detach();
    void Fail(const char* reason);
    bool CheckAnswer();

    HTTPConnectionDelegate* m_delegate;
    CURL* m_easy;
    void* m_headerList;
    Qo::DynamicArray<char> m_body;
    Qo::DynamicArray<char> m_pending;
    Qo::String m_contentRange;
    Qo::String m_logName;
    int64_t m_rangeStart;
    int64_t m_answerStart;
    uint64_t m_serial;
    double m_idle;
    bool m_answerChecked;
    bool m_responded;
    const char* m_failReason;
};

// The first byte of a "Content-Range: bytes first-last/size" value ("*" for an unknown size).
// False for anything else, and for last below first or not below the size.
bool ParseContentRangeStart(const Qo::PureString& value, int64_t& first);

// The multi handle every HTTP transfer shares (made on first use, polled by the process
// manager from then on); null when libcurl cannot start.
CURLM* GetSharedHTTPMulti();

} // namespace PlatformLib
