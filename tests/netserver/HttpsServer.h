#pragma once

// A small HTTPS server for the HTTP tests on 127.0.0.1 at a port the system picks: OpenSSL on
// the server side (TlsServerEnd), its own HTTP/1.1 reader (request line, headers,
// Content-Length; head at most 64 KiB, body at most 1 MiB), one request per connection.
// Answers come from routes (method and path) as a queue of scripted answers, the last one
// repeating, or from a function of the recorded request; answers can be cut, slowed, held
// or malformed on purpose. Driven one non-blocking pass at a time (Pump) between client
// ticks, or on its own thread (StartThread/Stop) for clients that block. Time is the test's
// clock, never the wall.

#include "netserver/LoopbackListener.h"
#include "netserver/TestCertificates.h"
#include "netserver/TlsServerEnd.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qotest {

struct HttpRequestRecord {
    std::string method;
    std::string path;
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The name the client asked for in its handshake.
    std::string serverName;

    // The first header of that name (any case), or empty.
    std::string header(const std::string& name) const;
};

struct HttpAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Body as chunked transfer coding (no Content-Length).
    bool chunked = false;
    // Each piece of at most this many bytes goes as its own write (0: one write).
    size_t splitEvery = 0;
    // Seconds of the test clock before the answer and again before each further piece.
    double slowSeconds = 0;
    // The first piece goes without that wait (a stall after the answer began).
    bool firstPieceAtOnce = false;
    // Never answered; the connection stays open.
    bool hang = false;
    // The connection closes once this many body bytes went (negative: never early).
    long closeAfterBodyBytes = -1;
    // Added to the Content-Length announced.
    long contentLengthDelta = 0;
    // A header line of this many bytes goes first.
    size_t hugeHeaderBytes = 0;
};

// A scripted answer: status, body and whatever else a case changes.
inline HttpAnswer httpAnswer(int status, std::string body,
                             const std::function<void(HttpAnswer&)>& change = nullptr) {
    HttpAnswer a;
    a.status = status;
    a.body = std::move(body);
    if (change)
        change(a);
    return a;
}

class HttpsServer {
public:
    struct Options {
        // The good leaf when null.
        const CertificateFiles* certificate = nullptr;
        TlsVersions versions = TlsVersions::Tls12To13;
        // Connections are closed before any TLS byte.
        bool closeBeforeTls = false;
        // Seconds; a clock standing at 0 when empty.
        std::function<double()> clock;
    };
    using Responder = std::function<HttpAnswer(const HttpRequestRecord&)>;

    HttpsServer() : HttpsServer(Options()) {}
    explicit HttpsServer(Options options);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // "127.0.0.1:<port>".
    std::string Address() const { return m_listener.hostAndPort(); }
    int Port() const { return m_listener.port(); }

    void Route(const std::string& method, const std::string& path, std::vector<HttpAnswer> answers);
    void Route(const std::string& method, const std::string& path, Responder responder);

    // One bounded pass: accepts, reads, answers, writes what the socket takes.
    void Pump();
    void StartThread();
    void Stop();

    std::vector<HttpRequestRecord> Requests();
    int FailedHandshakes();
    int Connections();

private:
    struct Piece {
        std::vector<uint8_t> bytes;
        double due;
    };
    struct Link {
        int descriptor = -1;
        std::unique_ptr<TlsServerEnd> tls;
        std::vector<uint8_t> application;
        std::vector<uint8_t> wireOut;
        bool answered = false;
        bool hang = false;
        bool closeAfterPieces = false;
        bool failedCounted = false;
        bool done = false;
        std::vector<Piece> pieces;
    };
    struct RouteEntry {
        std::vector<HttpAnswer> answers;
        size_t next = 0;
        Responder responder;
    };

    void PumpLocked();
    void Serve(Link& link);
    bool ParseRequest(Link& link, HttpRequestRecord& request, bool& bad);
    void Answer(Link& link, const HttpAnswer& answer);
    double Now() const { return m_options.clock ? m_options.clock() : 0.0; }

    Options m_options;
    LoopbackListener m_listener;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Link>> m_links;
    std::map<std::string, RouteEntry> m_routes;
    std::vector<HttpRequestRecord> m_requests;
    int m_failedHandshakes = 0;
    int m_connections = 0;
    std::thread m_thread;
    bool m_running = false;
};

} // namespace qotest
