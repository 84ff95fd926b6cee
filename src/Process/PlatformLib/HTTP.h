#pragma once

// One HTTP request as a process: a GET (or a JSON POST) of one https URL whose whole answer is kept in
// memory. Every transfer runs on one multi handle that the process manager polls once per update before the
// processes tick, so a completion always lands between two ticks, never inside OnWork. Peers are verified
// (certificate and host name), TLS 1.2 at least, no redirects.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/Process.h"

#include "Qo/String.h"

typedef void CURL;

namespace PlatformLib {

// The one start-up of the HTTP library, on the main thread before any worker uses it;
// later calls return the first result. Everything that uses libcurl relies on it.
bool InitHTTP();

class HTTPBase : public Process {
public:
    HTTPBase(const Qo::PureString& url, RCOReference<DataBuffer> requestBody);

    // -1 until finished; then 200 (a non-empty body arrived), 404 (an empty 2xx answer) or 0
    // (failed).
    virtual int GetResponseCode() = 0;
    virtual RCOReference<DataBuffer> GetResponseBody() = 0;
    // No behaviour in this system.
    virtual void SetRequestHeaderField(const Qo::PureString& name, const Qo::PureString& value) = 0;
    virtual void GetResponseHeaderField(const Qo::ConstString& name) = 0;

    const Qo::String& GetURL() const { return m_url; }

protected:
    Qo::String m_url;
    // A non-empty body makes the request a POST of JSON; without one it is a GET.
    RCOReference<DataBuffer> m_requestBody;
};

class IphoneHTTP : public HTTPBase {
public:
    IphoneHTTP(const Qo::PureString& url, RCOReference<DataBuffer> requestBody);
    ~IphoneHTTP() override;

    int GetResponseCode() override { return m_responseCode; }
    RCOReference<DataBuffer> GetResponseBody() override { return m_responseBody; }
    void SetRequestHeaderField(const Qo::PureString&, const Qo::PureString&) override {}
    void GetResponseHeaderField(const Qo::ConstString&) override {}

    bool OnWork(double dt) override;
    // Only flags: the request still ends at its completion.
    void Cancel() override;

    bool IsBusy() const { return m_busy; }
    bool IsRequestCancelled() const { return m_requestCancelled; }
    int GetRequestState() const { return m_requestState; }

    // The poll the process manager runs before every update's ticks (dt: the update's seconds of
    // the process clock): moves the transfers on, the streamed ones (HTTPConnection) too, and
    // delivers what completed. Transfers still running (for tests and tools).
    static void PollAll(double dt);
    static int GetRunningCount();
    // Ends every transfer still running as failed (-2, code 0): for shut-down, tests and tools.
    static void AbortAll();

    // The multi handle's business.
    void OnTransferDone(int curlResult);
    size_t OnBodyBytes(const char* data, size_t n);

private:
    bool Issue();
    void Fail(bool cancelled);
    void Detach();

    enum { StateNotStarted = 0, StateWaiting = 1, StateReceived = 2, StateFailed = 3 };
    int m_requestState;
    bool m_busy;
    bool m_requestCancelled;
    bool m_overCap;
    RCOReference<DataBuffer> m_responseBody;
    int m_responseCode;
    double m_waited;
    CURL* m_easy;
    Qo::DynamicArray<char> m_received;
};

// "scheme://host/path" of a URL for logs: no user, port, query or fragment. Empty when the
// URL does not parse.
Qo::String HTTPLogName(const Qo::PureString& url);

} // namespace PlatformLib
