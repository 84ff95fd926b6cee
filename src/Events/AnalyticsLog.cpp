/*
 * Writes analytics events as JSON lines to a local file. LogEvent builds a complete line with
 * escaped texts, and Append opens the file, checks the size bound, writes the line and closes the
 * file again, so no descriptor stays open between events. A line is written whole or taken back,
 * and problems are logged once per client, not per event. StartAnalyticsSession decides whether
 * this client or none is installed.
 */
#include "Events/AnalyticsLog.h"

#include "PlatformLib/System.h"

#include "Qo/Ucs2.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// JSON string text of UTF-8 bytes; a malformed sequence becomes U+FFFD so the line stays
// valid UTF-8.
void AppendJsonString(Qo::String& out, const Qo::PureString& text) {
    out += "\"";
    const char* p = text.getText();
    const char* end = p + text.getLength();
    while (p < end) {
        const unsigned char c = (unsigned char)*p;
        if (c < 0x80) {
            ++p;
            char escaped[8];
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    const char e[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                    out += Qo::PureString(e, 6);
                } else {
                    escaped[0] = char(c);
                    out += Qo::PureString(escaped, 1);
                }
            }
            continue;
        }
        const char* start = p;
        // The call moves p past the sequence, so start to p are the bytes to copy unchanged. The
        // outer loop ends only because p moves here for malformed input too.
        if (Qo::Utf8Util::getAndAdvance(p, end) < 0)
            out += "\\ufffd";
        else
            out += Qo::PureString(start, int(p - start));
    }
    out += "\"";
}

// Created on the first start that is not switched off and reused by later ones.
cJsonLinesAnalyticsClient* productClient = nullptr;

} // namespace

cJsonLinesAnalyticsClient::cJsonLinesAnalyticsClient(const Qo::PureString& path, long maxBytes)
    : m_Path(path), m_MaxBytes(maxBytes) {}

Qo::String cJsonLinesAnalyticsClient::DefaultPath() {
    PlatformLib::System* system = PlatformLib::System::Get();
    // Without a document path the result is empty, and Append then drops the events silently.
    if (system->GetDocumentPath().getLength() == 0)
        return Qo::String();
    return Qo::String(system->GetExternalCacheFilePath(Qo::PureString("analytics.jsonl")));
}

void cJsonLinesAnalyticsClient::LogEvent(const Qo::PureString& name) {
    LogEvent(name, nullptr, nullptr, 0);
}

void cJsonLinesAnalyticsClient::LogEvent(const Qo::PureString& name, const Qo::PureString* keys,
                                         const Qo::PureString* values, int count) {
    // Event "start" with key "mode" and value "1" gives {"event":"start","params":{"mode":"1"}}.
    // Values are written as JSON strings, numbers too, and a count of 0 leaves params as an empty
    // object.
    Qo::String line(Qo::PureString("{\"event\":"));
    AppendJsonString(line, name);
    line += ",\"params\":{";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            line += ",";
        AppendJsonString(line, keys[i]);
        line += ":";
        AppendJsonString(line, values[i]);
    }
    line += "}}\n";
    Append(line);
}

void cJsonLinesAnalyticsClient::Append(const Qo::String& line) {
    // Holds up to 1024 bytes and the terminator that open needs; a longer path is dropped without
    // a log line.
    char path[1025];
    if (m_Path.getLength() == 0 || m_Path.getLength() >= int(sizeof(path)))
        return;
    std::memcpy(path, m_Path.getText(), size_t(m_Path.getLength()));
    path[m_Path.getLength()] = '\0';
    // No link is followed and the file is the player's alone.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // The flag is shared with the failed take-back below, so a client logs at most one of the
        // two.
        if (!m_FailLogged) {
            m_FailLogged = true;
            MetricLogWarning("analytics: cannot open the event file (%n)",
                             Qo::PureString(std::strerror(errno)));
        }
        return;
    }
    struct stat info;
    // Only a regular file is written to. The mode given to open applies to a newly created file
    // only, so fchmod narrows one that already existed. The size read here is also the length to
    // cut back to after a partial write.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        ::fchmod(fd, 0600);
        // The whole line has to fit: at the default bound of 1048576 and a size of 1048500, a line
        // of 100 bytes is dropped while one of 76 still goes in.
        if (long(info.st_size) + line.getLength() > m_MaxBytes) {
            if (!m_FullLogged) {
                m_FullLogged = true;
                MetricLogWarning("analytics: the event file has reached %n bytes; further events are dropped",
                                 m_MaxBytes);
            }
        } else {
            const char* p = line.getText();
            long left = line.getLength();
            // write may take fewer bytes than asked or be interrupted by a signal, so the rest is
            // offered again until it is done or fails.
            while (left > 0) {
                const ssize_t n = ::write(fd, p, size_t(left));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                p += n;
                left -= n;
            }
            // A full disk must not leave half a line for the next event to run on from.
            if (left > 0 && ::ftruncate(fd, info.st_size) != 0 && !m_FailLogged) {
                m_FailLogged = true;
                MetricLogWarning("analytics: cannot take back a partly written event (%n)",
                                 Qo::PureString(std::strerror(errno)));
            }
        }
    }
    ::close(fd);
}

void StartAnalyticsSession() {
    const char* setting = std::getenv("QO_ANALYTICS");
    // Only the exact text "off" switches logging off; an unset variable or another value leaves it
    // on.
    if (setting && std::strcmp(setting, "off") == 0) {
        SetAnalyticsClient(nullptr);
        return;
    }
    if (productClient == nullptr)
        productClient = new cJsonLinesAnalyticsClient(cJsonLinesAnalyticsClient::DefaultPath());
    SetAnalyticsClient(productClient);
}
