#pragma once

// The loopback server's time service: channel 'D' answers a time request with the injected
// UTC clock plus an offset chosen per reply, and the transactions of service 1 (1/1 every
// timer, 1/3 one timer) read timers kept on the server's own clock. Everything is recorded.

#include "netserver/LoopbackGameServer.h"
#include "netserver/TransactionServer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qotest {

class TimeServer {
public:
    // Engine time (2^-24 s since 0001-01-01) and the server's clock in seconds.
    using UtcClock = std::function<int64_t()>;
    using Clock = std::function<double()>;

    TimeServer(LoopbackGameServer& server, TransactionServer& transactions, UtcClock utc, Clock clock);

    // Microseconds added to the UTC of each reply from now on in turn; past the list the last
    // one stays (none: 0).
    void SetOffsets(std::vector<int64_t> microseconds);
    // Requests past this many are not answered (negative: every one).
    void AnswerOnly(int replies) { m_answerLimit = replies; }
    int Requests() const { return m_requests; }
    int Replies() const { return m_replies; }

    // The 9 bytes after 'D' for an engine time; the sub-second part in microseconds stops at
    // 65,535, the most its field holds.
    static WireBytes Reply(int64_t engineTime);

    // A timer that ends this many seconds from now on the server's clock (0 or less: ended).
    void SetTimer(const std::string& name, double seconds);
    // The next timer result's body as given, instead of the computed one.
    void ScriptTimerResult(WireBytes body) { m_scripted.push_back(std::move(body)); }
    // The bodies of the timer requests, in order ({service, operation, ...}).
    std::vector<WireBytes> TimerRequests() const { return m_timerRequests; }

    // A float64 as the client reads it (the byte order pinned by the tests).
    static void AppendFloat64(WireBytes& bytes, double value);

private:
    void OnTime(LoopbackGameServer::Connection& connection, const WireBytes& packet);
    std::vector<WireBytes> OnTransaction(const TransactionServer::Message& message);
    double Remaining(const std::string& name) const;

    LoopbackGameServer& m_server;
    UtcClock m_utc;
    Clock m_clock;
    std::vector<int64_t> m_offsets;
    int m_answerLimit = -1;
    int m_requests = 0;
    size_t m_offsetIndex = 0;
    int m_replies = 0;
    std::map<std::string, double> m_timers;
    std::vector<WireBytes> m_scripted;
    std::vector<WireBytes> m_timerRequests;
};

} // namespace qotest
