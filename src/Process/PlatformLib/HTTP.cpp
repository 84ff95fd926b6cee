/*
 * Runs whole-answer HTTP requests as processes on one libcurl multi handle. The first OnWork tick
 * calls Issue, which builds the easy handle, adds it to gMulti and files a reference in
 * gTransfers; later ticks watch the clock. Between ticks PollAll drives libcurl, whose write
 * callback gathers the body through OnBodyBytes, and hands finished handles to OnTransferDone,
 * which sets the state the next tick acts on. HTTPConnection shares the handle and is served from
 * the same poll. Whatever ends a transfer must take it off both gMulti and gTransfers.
 */
#include "PlatformLib/HTTP.h"

#include "PlatformLib/HTTPConnection.h"
#include "PlatformLib/HTTPLimits.h"
#include "PlatformLib/NetworkIO.h"
#include "PlatformLib/SSLConf.h"

#include <curl/curl.h>
#include <string.h>

namespace PlatformLib {

namespace {

// The transfers in flight: each holds its request, so that a request its owner dropped
// stays alive until its completion has run.
struct Transfer {
    CURL* easy;
    RCOReference<IphoneHTTP> request;
};

CURLM* gMulti = nullptr;
Qo::DynamicArray<Transfer> gTransfers;

int gInitResult = -1;

// A return other than size * count makes libcurl abort the transfer with a write error;
// OnBodyBytes uses that to refuse a body.
size_t WriteBody(char* data, size_t size, size_t count, void* self) {
    return static_cast<IphoneHTTP*>(self)->OnBodyBytes(data, size * count);
}

bool StartsWithNoCase(const Qo::PureString& text, const char* prefix) {
    const int n = int(strlen(prefix));
    if (text.getLength() < n)
        return false;
    return strncasecmp(text.getText(), prefix, size_t(n)) == 0;
}

} // namespace

// The poll is hooked in once, when the handle is made. If curl_multi_init fails, gMulti stays null
// and the next call tries again, while a failed InitHTTP is final.
CURLM* GetSharedHTTPMulti() {
    if (!gMulti && InitHTTP()) {
        gMulti = curl_multi_init();
        if (gMulti)
            gProcessManager.SetPreUpdate(&IphoneHTTP::PollAll);
    }
    return gMulti;
}

bool InitHTTP() {
    if (gInitResult < 0)
        gInitResult = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? 1 : 0;
    return gInitResult == 1;
}

Qo::String HTTPLogName(const Qo::PureString& url) {
    Qo::String name;
    CURLU* parsed = curl_url();
    if (!parsed)
        return name;
    Qo::StringZeroTerminator<256> text(url);
    char* scheme = nullptr;
    char* host = nullptr;
    char* path = nullptr;
    // With no flags libcurl refuses a URL without a scheme, so such text gives an empty name,
    // which Issue treats as a refused address.
    if (curl_url_set(parsed, CURLUPART_URL, text.get(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PATH, &path, 0) == CURLUE_OK) {
        name = scheme;
        name += "://";
        name += host;
        name += path;
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(path);
    curl_url_cleanup(parsed);
    return name;
}

HTTPBase::HTTPBase(const Qo::PureString& url, RCOReference<DataBuffer> requestBody)
    : Process("HTTP", true), m_url(url), m_requestBody(requestBody) {}

IphoneHTTP::IphoneHTTP(const Qo::PureString& url, RCOReference<DataBuffer> requestBody)
    : HTTPBase(url, requestBody), m_requestState(StateNotStarted), m_busy(false), m_requestCancelled(false),
      m_overCap(false), m_responseCode(-1), m_waited(0), m_easy(nullptr) {}

IphoneHTTP::~IphoneHTTP() {
    // A transfer holds its request, so none can be left here; the handle only when never added.
    if (m_easy)
        curl_easy_cleanup(m_easy);
}

void IphoneHTTP::Cancel() {
    m_requestCancelled = true;
}

// The tick that issues returns false even when Issue failed; the next tick finds StateFailed and
// returns true through the default branch. Waiting time is counted from the second tick, since the
// first sets m_waited to 0 and adds nothing.
bool IphoneHTTP::OnWork(double dt) {
    switch (m_requestState) {
    case StateNotStarted:
        m_busy = true;
        m_waited = 0;
        if (!Issue())
            return false;
        m_requestState = StateWaiting;
        return false;
    case StateWaiting:
        m_waited += dt;
        if (m_waited >= kHTTPTimeoutSeconds) {
            log_network.log_(Qo::LogLevel_ERROR, "HTTP %n: no answer in time", HTTPLogName(m_url));
            Detach();
            Fail(m_requestCancelled);
        }
        return false;
    case StateReceived:
        ClearError();
        m_responseCode = 200;
        m_busy = false;
        return true;
    default:
        m_busy = false;
        return true;
    }
}

bool IphoneHTTP::Issue() {
    const Qo::String name = HTTPLogName(m_url);
    // Only https goes out; anything else is a malformed address.
    if (name.getLength() == 0 || !StartsWithNoCase(m_url, "https://") || !InitHTTP()) {
        log_network.log_(Qo::LogLevel_ERROR, "HTTP: address refused (%n)",
                         name.getLength() ? Qo::PureString(name) : Qo::PureString("unparsable"));
        // A refused address is marked cancelled as well as failed, so IsRequestCancelled turns
        // true without a call to Cancel.
        Fail(true);
        return false;
    }
    log_network.log_(Qo::LogLevel_INFO,
                     m_requestBody.Get() && m_requestBody->GetLength() > 0 ? "HTTP POST %n" : "HTTP GET %n",
                     name);
    CURLM* multi = GetSharedHTTPMulti();
    m_easy = multi ? curl_easy_init() : nullptr;
    if (!m_easy) {
        Fail(false);
        return false;
    }
    Qo::StringZeroTerminator<256> url(m_url);
    curl_easy_setopt(m_easy, CURLOPT_URL, url.get());
    if (m_requestBody.Get() && m_requestBody->GetLength() > 0) {
        // A body goes as a JSON POST (the store's exchanges); libcurl keeps its own copy.
        static curl_slist* const jsonHeader = curl_slist_append(nullptr, "Content-Type: application/json");
        // The size must be set before COPYPOSTFIELDS: libcurl copies that many bytes, and without
        // it would take the length up to the first zero byte.
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE, long(m_requestBody->GetLength()));
        curl_easy_setopt(m_easy, CURLOPT_COPYPOSTFIELDS, m_requestBody->GetData());
        // libcurl keeps the pointer to the list and does not copy it; the static list outlives the
        // requests that share it.
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, jsonHeader);
    } else {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(m_easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    const Qo::String trust = SSLConf::Get()->GetTrustFile();
    if (trust.getLength()) {
        Qo::StringZeroTerminator<256> file(trust);
        curl_easy_setopt(m_easy, CURLOPT_CAINFO, file.get());
    }
    // The process clock ends a silent request; this is only the backstop.
    curl_easy_setopt(m_easy, CURLOPT_TIMEOUT, long(kHTTPTimeoutSeconds) + 5L);
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    // Stops an answer whose announced length is over the limit; OnBodyBytes catches one that
    // announces none.
    curl_easy_setopt(m_easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kHTTPMaxBodyBytes));
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_PRIVATE, this);
    if (curl_multi_add_handle(gMulti, m_easy) != CURLM_OK) {
        // The handle is on neither gMulti nor gTransfers here, so m_easy stays set and the
        // destructor frees it.
        Fail(false);
        return false;
    }
    gTransfers.add(Transfer{m_easy, RCOReference<IphoneHTTP>(this)});
    return true;
}

// Runs inside curl_multi_perform. The test comes before the append, so m_received stays within
// kHTTPMaxBodyBytes; a body of exactly that size passes. m_overCap lets OnTransferDone log the
// real cause instead of libcurl's write error.
size_t IphoneHTTP::OnBodyBytes(const char* data, size_t n) {
    if (size_t(m_received.count) + n > size_t(kHTTPMaxBodyBytes)) {
        m_overCap = true;
        return 0;
    }
    m_received.addArray(data, int(n));
    return n;
}

// Sets the cancelled flag but does not clear it, so an earlier Cancel still shows. The partial
// body is dropped, and the next OnWork tick turns StateFailed into the end of the process.
void IphoneHTTP::Fail(bool cancelled) {
    if (cancelled)
        m_requestCancelled = true;
    m_received.removeAll();
    m_responseBody = nullptr;
    SetError(-2);
    m_responseCode = 0;
    m_requestState = StateFailed;
}

void IphoneHTTP::Detach() {
    for (int i = 0; i < gTransfers.count; ++i)
        if (gTransfers[i].easy == m_easy) {
            curl_multi_remove_handle(gMulti, m_easy);
            curl_easy_cleanup(m_easy);
            m_easy = nullptr;
            // The list may hold the last reference, so a local one keeps the request alive while
            // the entry is removed. A caller that goes on using the request needs its own
            // reference, as AbortAll has.
            RCOReference<IphoneHTTP> keep = gTransfers[i].request;
            gTransfers.removeAt(i);
            return;
        }
}

// Called with the handle off the multi but not yet cleaned up, since the status is read from it
// here. An empty 2xx answer ends as failed with error -1 and code 404, unlike the -2 and 0 of
// Fail.
void IphoneHTTP::OnTransferDone(int curlResult) {
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    if (m_requestState != StateWaiting)
        return;
    if (curlResult != CURLE_OK || status < 200 || status > 299) {
        if (curlResult != CURLE_OK)
            log_network.log_(Qo::LogLevel_ERROR, "DOWNLOAD ERROR: %n (%n)",
                             m_overCap ? "body too large" : curl_easy_strerror(CURLcode(curlResult)),
                             HTTPLogName(m_url));
        else
            log_network.log_(Qo::LogLevel_ERROR, "DOWNLOAD ERROR: status %n (%n)", int(status),
                             HTTPLogName(m_url));
        Fail(false);
        return;
    }
    if (m_received.count == 0) {
        SetError(-1);
        m_responseCode = 404;
        m_requestState = StateFailed;
        return;
    }
    m_responseBody = DataBuffer::Copy(m_received.items, m_received.count);
    m_received.removeAll();
    m_requestState = StateReceived;
}

void IphoneHTTP::PollAll(double dt) {
    if (!gMulti)
        return;
    int running = 0;
    if (gTransfers.count || HTTPConnection::GetRunningCount())
        curl_multi_perform(gMulti, &running);
    // Streamed bytes first, so that a transfer's end comes after all of its bytes.
    HTTPConnection::DeliverAll(dt);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(gMulti, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // Copied out now, because the message is gone once its handle is removed from the multi.
        CURL* easy = message->easy_handle;
        const int result = int(message->data.result);
        if (HTTPConnection::Finish(easy, result))
            continue;
        for (int i = 0; i < gTransfers.count; ++i)
            if (gTransfers[i].easy == easy) {
                // Keeps the request alive past removeAt, which may drop the last other reference,
                // until m_easy is cleared.
                RCOReference<IphoneHTTP> request = gTransfers[i].request;
                gTransfers.removeAt(i);
                curl_multi_remove_handle(gMulti, easy);
                request->OnTransferDone(result);
                curl_easy_cleanup(easy);
                request->m_easy = nullptr;
                break;
            }
    }
}

void IphoneHTTP::AbortAll() {
    while (gTransfers.count) {
        RCOReference<IphoneHTTP> request = gTransfers[0].request;
        request->Detach();
        request->Fail(false);
    }
}

int IphoneHTTP::GetRunningCount() {
    return gTransfers.count;
}

} // namespace PlatformLib
