#include "App/PlatformUtilities.h"

#include "PlatformLib/HTTP.h"
#include "PlatformLib/Job.h"
#include "PlatformLib/SSLConf.h"

#include <atomic>
#include <cstring>
#include <curl/curl.h>

namespace {

// One GET whose answer nobody reads, never followed elsewhere. It runs on a worker of the job manager so the
// frame never waits for the network; a cancel (the program stopping) makes the transfer give up.
class PingURLJob : public PlatformLib::Job {
public:
    // The address is checked (bounded, no control characters) by the caller.
    explicit PingURLJob(const char* url) : Job("PingURLJob", "PingURL", CompletionDelegate()) {
        strncpy(m_url, url, sizeof(m_url) - 1);
        m_url[sizeof(m_url) - 1] = 0;
        // Read here on the caller's thread: the trust file a test gives replaces the system's store.
        m_trust = PlatformLib::SSLConf::Get()->GetTrustFile();
        ClearSynchronous();
    }

    void OnCancel() override { m_giveUp.store(true); }

    void OnRun() override {
        CURL* curl = curl_easy_init();
        if (!curl) {
            SetError(true, 1);
            return;
        }
        curl_slist* headers = nullptr;
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        headers = curl_slist_append(headers, "Pragma: no-cache");
        curl_easy_setopt(curl, CURLOPT_URL, m_url);
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // A reachability ping may be plain http; a redirect is an answer like any other and is
        // not followed (it could lead anywhere, another scheme included).
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(kPingTimeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        Qo::StringZeroTerminator<256> trust(m_trust);
        if (m_trust.getLength())
            curl_easy_setopt(curl, CURLOPT_CAINFO, trust.get());
        // Worker threads must not take signals for the time-out.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &PingURLJob::Discard);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &PingURLJob::Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        const CURLcode result = curl_easy_perform(curl);
        // The answer is ignored; a failure is only kept on the job.
        if (result != CURLE_OK)
            SetError(true, int(result));
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }

private:
    static size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }
    static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<PingURLJob*>(self)->m_giveUp.load() ? 1 : 0;
    }

    char m_url[maxUrlLength + 1];
    Qo::String m_trust;
    std::atomic<bool> m_giveUp{false};
};

} // namespace

bool PingURL(const char* url) {
    if (!isLaunchableUrl(url)) {
        log_platform.logArray_(Qo::LogLevel_ERROR, "PingURL: address refused", 0, nullptr);
        return false;
    }
    // The program started the library at start-up; this only reads that result.
    if (!PlatformLib::InitHTTP()) {
        log_platform.logArray_(Qo::LogLevel_ERROR, "PingURL: the HTTP library did not start", 0, nullptr);
        return false;
    }
    PlatformLib::RCOReference<PingURLJob> job(new PingURLJob(url));
    job->Start(Qo::PureString());
    return true;
}
