/*
 * Streams answers to delegates in two stages. Inside curl_multi_perform the callbacks OnHeaderLine
 * and OnBytes just record: the content range, the verdict of CheckAnswer and the bytes in
 * m_pending. Afterwards, in the poll, DeliverAll passes the bytes on and Finish reports the end.
 * Start files the connection in gRunning under a new serial and Detach takes it out; a pass tests
 * that serial after a delegate call before it touches the connection again. The closing calls,
 * finish or failure, come after Detach, so the delegate finds the connection idle.
 */
#include "PlatformLib/HTTPConnection.h"

#include "PlatformLib/HTTP.h"
#include "PlatformLib/HTTPLimits.h"
#include "PlatformLib/NetworkIO.h"
#include "PlatformLib/SSLConf.h"

#include <curl/curl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

namespace PlatformLib {

namespace {

struct Running {
    HTTPConnection* connection;
    uint64_t serial;
};

// The connections with a transfer on the multi handle. A delegate call may cancel or restart
// any connection, so every pass works on a copy and checks an entry is still the same
// transfer (its serial) before it touches it.
Qo::DynamicArray<Running> gRunning;
// Goes up by one for each started transfer, so a connection restarted within a delegate call no
// longer matches: a pass holding serial 7 finds 8.
uint64_t gNextSerial = 1;

// Compares the pointer without following it, because the connection may have been destroyed since
// the copy was made.
bool StillRunning(const Running& entry) {
    for (int i = 0; i < gRunning.count; ++i)
        if (gRunning[i].connection == entry.connection && gRunning[i].serial == entry.serial)
            return true;
    return false;
}

size_t WriteBytes(char* data, size_t size, size_t count, void* self) {
    return static_cast<HTTPConnection*>(self)->OnBytes(data, size * count);
}

size_t HeaderBytes(char* data, size_t size, size_t count, void* self) {
    static_cast<HTTPConnection*>(self)->OnHeaderLine(data, size * count);
    return size * count;
}

bool ParseNumber(const char*& at, const char* end, int64_t& value) {
    const char* start = at;
    value = 0;
    while (at < end && *at >= '0' && *at <= '9') {
        // Leaves room for one more digit: 922337203685477579 passes and gives at most
        // 9223372036854775799, while a larger value is refused, a little below the int64 maximum.
        if (value > (INT64_MAX - 9) / 10)
            return false;
        value = value * 10 + (*at - '0');
        ++at;
    }
    return at > start;
}

} // namespace

// Reads "bytes 100-199/1000" as first 100, last 199, size 1000, and accepts it since 100 <= 199 <
// 1000. The at == end tests stand before the reads they guard, as the text is bounded by its
// length. first is written before the rest is checked, so it counts only on true.
bool ParseContentRangeStart(const Qo::PureString& value, int64_t& first) {
    const char* at = value.getText();
    if (!at)
        return false;
    const char* end = at + value.getLength();
    while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
    if (end - at < 6 || strncasecmp(at, "bytes ", 6) != 0)
        return false;
    at += 6;
    int64_t last = 0;
    if (!ParseNumber(at, end, first) || at == end || *at++ != '-' || !ParseNumber(at, end, last) ||
        at == end || *at++ != '/' || last < first)
        return false;
    int64_t size = 0;
    if (at < end && *at == '*')
        ++at;
    else if (!ParseNumber(at, end, size) || last >= size)
        return false;
    while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
    return at == end;
}

HTTPConnection::HTTPConnection(HTTPConnectionDelegate* delegate)
    : m_delegate(delegate), m_easy(nullptr), m_headerList(nullptr), m_rangeStart(0), m_answerStart(0),
      m_serial(0), m_idle(0), m_answerChecked(false), m_responded(false), m_failReason(nullptr) {}

HTTPConnection::~HTTPConnection() {
    // gRunning holds a plain pointer to this object, so the entry must go before the object does.
    Cancel();
}

bool HTTPConnection::Start(const Qo::PureString& url, const Qo::DynamicArray<HTTPHeaderField>& headers,
                           const char* body, int bodyLength, int64_t rangeStart) {
    // Comes before the checks, so a refused address ends the running transfer too.
    Cancel();
    m_logName = HTTPLogName(url);
    const char* text = url.getText();
    bool plain = text != nullptr && url.getLength() > 8 && strncasecmp(text, "https://", 8) == 0;
    // Blanks and control characters are refused. The unsigned cast matters: a byte from 0x80 up
    // would be negative where char is signed and count as below the blank.
    for (int i = 0; plain && i < url.getLength(); ++i)
        plain = (unsigned char)text[i] > ' ' && text[i] != 0x7f;
    if (!plain || m_logName.getLength() == 0 || rangeStart < 0 || bodyLength < 0) {
        log_network.log_(Qo::LogLevel_ERROR, "HTTP transfer: address refused (%n)",
                         m_logName.getLength() ? Qo::PureString(m_logName) : Qo::PureString("unparsable"));
        return false;
    }
    CURLM* multi = GetSharedHTTPMulti();
    CURL* easy = multi ? curl_easy_init() : nullptr;
    if (!easy)
        return false;
    curl_slist* list = nullptr;
    for (int i = 0; i < headers.count; ++i) {
        // The body's type is ours to say.
        if (bodyLength > 0 && headers[i].name.getLength() == 12 &&
            strncasecmp(headers[i].name.getText(), "Content-Type", 12) == 0)
            continue;
        Qo::String line(headers[i].name);
        line += ": ";
        line += headers[i].value;
        Qo::StringZeroTerminator<256> zero(line);
        list = curl_slist_append(list, zero.get());
    }
    // No wait for a "100 Continue" the server may never send.
    list = curl_slist_append(list, "Expect:");
    m_body.removeAll();
    if (bodyLength > 0) {
        list = curl_slist_append(list, "Content-Type: application/octet-stream");
        // libcurl reads POSTFIELDS from this buffer without copying, so m_body must stay unchanged
        // until Detach has removed the handle.
        m_body.addArray(body, bodyLength);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bodyLength));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_body.items);
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    if (rangeStart > 0) {
        char range[32];
        snprintf(range, sizeof range, "%lld-", (long long)rangeStart);
        curl_easy_setopt(easy, CURLOPT_RANGE, range);
    }
    Qo::StringZeroTerminator<256> address(url);
    curl_easy_setopt(easy, CURLOPT_URL, address.get());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    const Qo::String trust = SSLConf::Get()->GetTrustFile();
    if (trust.getLength()) {
        Qo::StringZeroTerminator<256> file(trust);
        curl_easy_setopt(easy, CURLOPT_CAINFO, file.get());
    }
    // The process clock ends a silent transfer; these only back it up. A long download that
    // keeps moving has no overall limit.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(kHTTPTimeoutSeconds) + 5L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(kHTTPTimeoutSeconds) + 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HeaderBytes);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    // The list and handle stay local until this succeeds, so on failure they are freed here and
    // the connection remains idle.
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        curl_slist_free_all(list);
        curl_easy_cleanup(easy);
        return false;
    }
    // The callbacks first run in a later curl_multi_perform, so the state of the last transfer can
    // still be cleared here.
    m_easy = easy;
    m_headerList = list;
    m_rangeStart = rangeStart;
    m_answerStart = 0;
    m_idle = 0;
    m_answerChecked = false;
    m_responded = false;
    m_failReason = nullptr;
    m_pending.removeAll();
    m_contentRange = Qo::String();
    m_serial = gNextSerial++;
    gRunning.add(Running{this, m_serial});
    log_network.log_(Qo::LogLevel_INFO, "HTTP %n %n", bodyLength > 0 ? "POST" : "GET", m_logName);
    return true;
}

// The order counts: the handle leaves the multi, is cleaned up, and then the header list is freed,
// because libcurl uses the list without copying it. Undelivered bytes are dropped. A second call
// finds null handles and empty arrays, so Cancel may be called on an idle connection.
void HTTPConnection::Detach() {
    for (int i = 0; i < gRunning.count; ++i)
        if (gRunning[i].connection == this) {
            gRunning.removeAt(i);
            break;
        }
    if (m_easy) {
        curl_multi_remove_handle(GetSharedHTTPMulti(), m_easy);
        curl_easy_cleanup(m_easy);
        m_easy = nullptr;
    }
    curl_slist_free_all(static_cast<curl_slist*>(m_headerList));
    m_headerList = nullptr;
    m_pending.removeAll();
    m_body.removeAll();
}

void HTTPConnection::Cancel() {
    Detach();
}

void HTTPConnection::Fail(const char* reason) {
    Detach();
    log_network.log_(Qo::LogLevel_ERROR, "DOWNLOAD ERROR: %n (%n)", reason, m_logName);
    // Last: the delegate may start this connection again.
    m_delegate->connectionDidFailWithError(reason);
}

// Judges status and range once the head is in, and leaves the reporting to Finish through
// m_failReason, because OnBytes calls it inside a libcurl callback. For a start of 500, a 206 with
// "bytes 500-999/1000" passes and one starting at 0 fails; a plain 200 passes with start 0, so the
// delegate must expect the whole resource.
bool HTTPConnection::CheckAnswer() {
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        m_failReason = "not a 2xx answer";
        return false;
    }
    if (status == 206) {
        // Only the range asked for is taken.
        int64_t first = -1;
        if (m_rangeStart == 0 || !ParseContentRangeStart(m_contentRange, first) || first != m_rangeStart) {
            m_failReason = "an answer for another range";
            return false;
        }
        m_answerStart = first;
    } else {
        // A whole answer starts from the resource's first byte.
        m_answerStart = 0;
    }
    return true;
}

void HTTPConnection::OnHeaderLine(const char* data, size_t n) {
    // Every answer's head starts with its status line (an interim "100" too).
    if (n >= 5 && strncmp(data, "HTTP/", 5) == 0) {
        // Drops a range left from an earlier head, so that CheckAnswer sees the final answer's
        // alone.
        m_contentRange = Qo::String();
        return;
    }
    static const char name[] = "content-range:";
    const size_t length = sizeof name - 1;
    if (n > length && strncasecmp(data, name, length) == 0) {
        // The line is bounded by n, not by a zero byte. Its CR LF is cut; a leading blank stays
        // for ParseContentRangeStart to skip.
        size_t end = n;
        while (end > length && (data[end - 1] == '\r' || data[end - 1] == '\n'))
            --end;
        m_contentRange.set(data + length, int(end - length));
    }
}

// Returning 0 for a chunk makes libcurl end the transfer with a write error, and Finish then
// reports m_failReason in its place.
size_t HTTPConnection::OnBytes(const char* data, size_t n) {
    if (!m_answerChecked) {
        m_answerChecked = true;
        if (!CheckAnswer())
            return 0;
    } else if (m_failReason) {
        return 0;
    }
    m_pending.addArray(data, int(n));
    return n;
}

void HTTPConnection::DeliverAll(double dt) {
    Qo::DynamicArray<Running> pass;
    pass.addArray(gRunning.items, gRunning.count);
    for (int i = 0; i < pass.count; ++i) {
        if (!StillRunning(pass[i]))
            continue;
        HTTPConnection* c = pass[i].connection;
        if (c->m_pending.count == 0) {
            c->m_idle += dt;
            if (c->m_idle >= kHTTPTimeoutSeconds)
                c->Fail("no bytes in time");
            continue;
        }
        c->m_idle = 0;
        if (!c->m_responded) {
            c->m_responded = true;
            c->m_delegate->connectionDidReceiveResponse(c->m_answerStart);
            if (!StillRunning(pass[i]))
                continue;
        }
        // Moved to a local array, since the delegate may cancel or restart and so clear m_pending
        // while still reading the bytes.
        Qo::DynamicArray<char> bytes;
        bytes.addArray(c->m_pending.items, c->m_pending.count);
        c->m_pending.removeAll();
        c->m_delegate->connectionDidReceiveData(bytes.items, bytes.count);
    }
}

bool HTTPConnection::Finish(CURL* easy, int curlResult) {
    HTTPConnection* c = nullptr;
    for (int i = 0; i < gRunning.count && !c; ++i)
        if (gRunning[i].connection->m_easy == easy)
            c = gRunning[i].connection;
    if (!c)
        return false;
    if (curlResult != CURLE_OK) {
        c->Fail(c->m_failReason ? c->m_failReason : curl_easy_strerror(CURLcode(curlResult)));
        return true;
    }
    // An answer without a body has not been checked yet.
    if (!c->m_answerChecked && !c->CheckAnswer()) {
        c->Fail(c->m_failReason);
        return true;
    }
    // Remembers the transfer, as the delegate calls below may end or replace it. The DeliverAll(0)
    // visits the other connections too, and the zero adds nothing to their idle time.
    const Running entry{c, c->m_serial};
    if (c->m_pending.count) {
        // Bytes that came with the end.
        DeliverAll(0);
        if (!StillRunning(entry))
            return true;
    }
    if (!c->m_responded) {
        // An empty answer is an answer too (an empty resource replaces the file).
        c->m_responded = true;
        c->m_delegate->connectionDidReceiveResponse(c->m_answerStart);
        if (!StillRunning(entry))
            return true;
    }
    // c must not be used after the final call, which may restart or destroy it.
    c->Detach();
    c->m_delegate->connectionDidFinishLoading();
    return true;
}

int HTTPConnection::GetRunningCount() {
    return gRunning.count;
}

} // namespace PlatformLib
