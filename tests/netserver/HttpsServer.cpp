/*
 * Serves scripted HTTPS answers to one request per connection, driven either by explicit pumping
 * or by a background thread. A pass accepts connections, feeds received bytes to an in-memory TLS
 * end, parses the decrypted text, and looks up a route. The answer is cut into timed pieces, which
 * later passes encrypt and send once due. One mutex guards routes, links and counters, and is held
 * for a whole pass. Reads run until the socket would block, so descriptors must be non-blocking.
 */
#include "netserver/HttpsServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

namespace qotest {

namespace {

constexpr size_t maxHead = 64 * 1024;
constexpr size_t maxBody = 1024 * 1024;

const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string trim(const std::string& text) {
    size_t a = text.find_first_not_of(" \t");
    size_t b = text.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

} // namespace

// The first match wins, ignoring case. An absent header and an empty one both give an empty
// string.
std::string HttpRequestRecord::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return {};
}

HttpsServer::HttpsServer(Options options) : m_options(std::move(options)) {}

HttpsServer::~HttpsServer() {
    // The thread must end first, because the links are closed below without the lock.
    Stop();
    for (auto& link : m_links)
        if (link->descriptor >= 0)
            ::close(link->descriptor);
}

// Answers are used in order and the last one repeats. Setting a route again restarts from its
// first answer and drops any responder, which would otherwise take precedence.
void HttpsServer::Route(const std::string& method, const std::string& path, std::vector<HttpAnswer> answers) {
    std::lock_guard<std::mutex> lock(m_mutex);
    RouteEntry& entry = m_routes[method + " " + path];
    entry.answers = std::move(answers);
    entry.next = 0;
    entry.responder = nullptr;
}

// The responder runs while m_mutex is held, so it must not call this server's locking methods;
// that would deadlock.
void HttpsServer::Route(const std::string& method, const std::string& path, Responder responder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    RouteEntry& entry = m_routes[method + " " + path];
    entry.answers.clear();
    entry.responder = std::move(responder);
}

void HttpsServer::Pump() {
    std::lock_guard<std::mutex> lock(m_mutex);
    PumpLocked();
}

void HttpsServer::StartThread() {
    m_running = true;
    m_thread = std::thread([this] {
        for (;;) {
            std::vector<pollfd> descriptors;
            {
                // The lock covers only the pass and the descriptor snapshot. It is released before
                // the poll so that other threads can change routes or read results meanwhile.
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_running)
                    return;
                PumpLocked();
                for (auto& link : m_links)
                    if (!link->done)
                        descriptors.push_back({link->descriptor, POLLIN, 0});
            }
            // Waits for traffic, or a short while for answers the clock releases.
            ::poll(descriptors.data(), descriptors.size(), 5);
        }
    });
}

void HttpsServer::Stop() {
    {
        // The flag is cleared under the lock but the join happens outside it: the thread needs the
        // mutex to see the flag, so joining while holding it would deadlock. A repeated call
        // returns here.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running)
            return;
        m_running = false;
    }
    m_thread.join();
}

std::vector<HttpRequestRecord> HttpsServer::Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int HttpsServer::FailedHandshakes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failedHandshakes;
}

int HttpsServer::Connections() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

void HttpsServer::PumpLocked() {
    for (int descriptor; (descriptor = m_listener.acceptDescriptor()) >= 0;) {
        ++m_connections;
        // Such a connection is counted but gets no link, so it never adds to the failed
        // handshakes.
        if (m_options.closeBeforeTls) {
            ::close(descriptor);
            continue;
        }
        auto link = std::make_unique<Link>();
        link->descriptor = descriptor;
        link->tls = std::make_unique<TlsServerEnd>(m_options.certificate ? *m_options.certificate
                                                                         : TestCertificates::get().good,
                                                   m_options.versions);
        m_links.push_back(std::move(link));
    }
    for (auto& link : m_links)
        if (!link->done)
            Serve(*link);
    // Finished links are removed after the loop, since erasing inside it would invalidate the
    // iteration.
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(), [](const auto& link) { return link->done; }),
                  m_links.end());
}

// The order matters: input is read, a request is answered, due pieces are encrypted, and the wire
// bytes are flushed before any close. A peer that has already closed its side therefore still gets
// one attempt at sending.
void HttpsServer::Serve(Link& link) {
    uint8_t chunk[16384];
    bool peerClosed = false;
    for (;;) {
        ssize_t n = ::recv(link.descriptor, chunk, sizeof chunk, 0);
        if (n > 0) {
            link.tls->feed(chunk, size_t(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            peerClosed = true;
        break;
    }
    // Counted once per link, and only when TLS failed before the handshake finished.
    if (link.tls->failed() && !link.failedCounted) {
        link.failedCounted = true;
        if (!link.tls->handshakeDone())
            ++m_failedHandshakes;
    }
    std::vector<uint8_t> application = link.tls->takeApplication();
    // A request may arrive over several passes, so decrypted bytes accumulate and parsing starts
    // again from the beginning each time.
    link.application.insert(link.application.end(), application.begin(), application.end());
    if (!link.answered && link.tls->handshakeDone()) {
        HttpRequestRecord request;
        bool bad = false;
        if (ParseRequest(link, request, bad)) {
            request.serverName = link.tls->serverName();
            m_requests.push_back(request);
            HttpAnswer answer;
            // This stands when no route matches or the route has no answers.
            answer.status = 404;
            auto route = m_routes.find(request.method + " " + request.path);
            if (route != m_routes.end()) {
                RouteEntry& entry = route->second;
                if (entry.responder)
                    answer = entry.responder(request);
                else if (!entry.answers.empty()) {
                    // With answers A and B, successive requests get A, B, B.
                    answer = entry.answers[std::min(entry.next, entry.answers.size() - 1)];
                    ++entry.next;
                }
            }
            Answer(link, answer);
        } else if (bad) {
            // A malformed request is not recorded and gets no HTTP answer, only an orderly TLS
            // close.
            link.answered = true;
            link.closeAfterPieces = true;
        }
    }
    const double now = Now();
    while (!link.pieces.empty() && link.pieces.front().due <= now) {
        link.tls->send(link.pieces.front().bytes);
        link.pieces.erase(link.pieces.begin());
    }
    // A hanging answer never counts as finished, so its link stays open until the peer closes or
    // TLS fails.
    const bool finished = link.answered && !link.hang && link.pieces.empty();
    if (finished && link.closeAfterPieces) {
        link.tls->closeNotify();
        // Cleared so the close notice is produced once, even if flushing it takes further passes.
        link.closeAfterPieces = false;
    }
    std::vector<uint8_t> wire = link.tls->takeWire();
    link.wireOut.insert(link.wireOut.end(), wire.begin(), wire.end());
    while (!link.wireOut.empty()) {
        // A partial send keeps the remainder for the next pass. MSG_NOSIGNAL stops a vanished peer
        // from raising SIGPIPE, which would kill the process.
        ssize_t n = ::send(link.descriptor, link.wireOut.data(), link.wireOut.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        link.wireOut.erase(link.wireOut.begin(), link.wireOut.begin() + n);
    }
    if (peerClosed || link.tls->failed() || (finished && link.wireOut.empty())) {
        ::close(link.descriptor);
        link.descriptor = -1;
        link.done = true;
    }
}

// False with bad unset means more bytes are needed; false with bad set means the request can never
// become valid.
bool HttpsServer::ParseRequest(Link& link, HttpRequestRecord& request, bool& bad) {
    const std::string text(link.application.begin(), link.application.end());
    const size_t headEnd = text.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        bad = text.size() > maxHead;
        return false;
    }
    if (headEnd + 4 > maxHead) {
        bad = true;
        return false;
    }
    size_t lineEnd = text.find("\r\n");
    const std::string requestLine = text.substr(0, lineEnd);
    const size_t space1 = requestLine.find(' ');
    // The target lies between the first and last space. "GET /a?x=1 HTTP/1.1" has them at 3 and
    // 10, giving path "/a" and query "x=1".
    const size_t space2 = requestLine.rfind(' ');
    if (space1 == std::string::npos || space2 == space1 || requestLine.compare(space2 + 1, 5, "HTTP/") != 0) {
        bad = true;
        return false;
    }
    request.method = requestLine.substr(0, space1);
    const std::string target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    const size_t question = target.find('?');
    request.path = target.substr(0, question);
    request.query = question == std::string::npos ? std::string() : target.substr(question + 1);
    size_t contentLength = 0;
    for (size_t at = lineEnd + 2; at < headEnd;) {
        size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            bad = true;
            return false;
        }
        request.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
        // A missing length counts as 0, and a repeated header overrides the earlier one.
        if (strcasecmp(request.headers.back().first.c_str(), "Content-Length") == 0)
            contentLength = size_t(std::strtoul(request.headers.back().second.c_str(), nullptr, 10));
    }
    // Refused on the announced size, without waiting for the body.
    if (contentLength > maxBody) {
        bad = true;
        return false;
    }
    if (text.size() < headEnd + 4 + contentLength)
        return false;
    request.body = text.substr(headEnd + 4, contentLength);
    return true;
}

// Only queues the answer; Serve sends the pieces as they fall due.
void HttpsServer::Answer(Link& link, const HttpAnswer& answer) {
    link.answered = true;
    link.closeAfterPieces = true;
    if (answer.hang) {
        link.hang = true;
        return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) + "\r\n";
    if (answer.hugeHeaderBytes)
        head += "X-Filler: " + std::string(answer.hugeHeaderBytes, 'f') + "\r\n";
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    if (answer.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + std::to_string(long(answer.body.size()) + answer.contentLengthDelta) +
                "\r\n";
    head += "Connection: close\r\n\r\n";
    std::string body = answer.body;
    if (answer.closeAfterBodyBytes >= 0 && size_t(answer.closeAfterBodyBytes) < body.size())
        body.resize(size_t(answer.closeAfterBodyBytes));
    std::string stream = head;
    std::vector<std::string> parts;
    if (answer.chunked) {
        // A 10-byte body split every 4 becomes chunks of 4, 4 and 2, with sizes written in hex.
        const size_t step = answer.splitEvery ? answer.splitEvery : std::max<size_t>(body.size(), 1);
        for (size_t at = 0; at < body.size(); at += step) {
            const std::string piece = body.substr(at, step);
            char size[20];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            stream += size + piece + "\r\n";
        }
        // Any early-close setting omits the final chunk, so the client sees an unfinished body.
        if (answer.closeAfterBodyBytes < 0)
            stream += "0\r\n\r\n";
    } else {
        stream += body;
    }
    // This split runs over the whole stream, headers and chunk framing included, so pieces need
    // not line up with chunks.
    const size_t step = answer.splitEvery ? answer.splitEvery : stream.size();
    double due = Now();
    for (size_t at = 0; at < stream.size(); at += step) {
        // Delays add up: three pieces at 2 seconds fall due after 2, 4 and 6, or after 0, 2 and 4
        // when the first goes at once.
        if (at > 0 || !answer.firstPieceAtOnce)
            due += answer.slowSeconds;
        link.pieces.push_back({bytesOf(stream.substr(at, step)), due});
    }
}

} // namespace qotest
