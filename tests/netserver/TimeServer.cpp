/*
 * Answers clock and timer requests from clocks supplied by the test. Time requests arrive through
 * a channel handler and are answered with the UTC clock plus a scripted offset, broken into
 * calendar fields; timer requests arrive as transactions and are answered from a script or the
 * named timers. Timers are kept as expiry times on a second clock, so the time left is worked out
 * at each query.
 */
#include "netserver/TimeServer.h"

#include "netserver/MessageBytes.h"

#include <cstring>

namespace qotest {

namespace {

const int64_t UnitsPerSecond = int64_t(1) << 24;
// Days from 0001-01-01 to 1970-01-01.
const int64_t UnixEpochDay = 719162;

// The civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t& year, unsigned& month, unsigned& day) {
    // Counts from 0000-03-01 instead, so a leap day ends its year and each era of 400 years has
    // 146097 days. For 1970-01-01: z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, giving
    // day 1, month 1, year 1970.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = int64_t(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

int64_t FloorDiv(int64_t a, int64_t b) {
    // Division truncates toward zero, so a negative inexact quotient is lowered by one: -1 / 86400
    // gives 0, then -1. Times before the epoch thus keep a non-negative remainder.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

TimeServer::TimeServer(LoopbackGameServer& server, TransactionServer& transactions, UtcClock utc, Clock clock)
    : m_server(server), m_utc(std::move(utc)), m_clock(std::move(clock)) {
    m_server.SetHandler(ChannelTime, [this](LoopbackGameServer::Connection& connection,
                                            const WireBytes& packet) { OnTime(connection, packet); });
    transactions.SetResponder([this](const TransactionServer::Message& m) { return OnTransaction(m); });
}

void TimeServer::SetOffsets(std::vector<int64_t> microseconds) {
    m_offsets = std::move(microseconds);
    m_offsetIndex = 0;
}

WireBytes TimeServer::Reply(int64_t engineTime) {
    const int64_t seconds = FloorDiv(engineTime, UnitsPerSecond);
    const int64_t fraction = engineTime - seconds * UnitsPerSecond;
    int64_t microseconds = (fraction * 1000000 + UnitsPerSecond / 2) / UnitsPerSecond;
    // The field has 16 bits; half a second is 500000 and would wrap to 41248 without the cap.
    if (microseconds > 65535)
        microseconds = 65535;
    const int64_t days = FloorDiv(seconds, 86400);
    const int64_t rest = seconds - days * 86400;
    int64_t year;
    unsigned month, day;
    CivilFromDays(days - UnixEpochDay, year, month, day);
    MessageBytes m;
    m.u16(uint16_t(year))
        .u8(uint8_t(month))
        .u8(uint8_t(day))
        .u8(uint8_t(rest / 3600))
        .u8(uint8_t(rest / 60 % 60))
        .u8(uint8_t(rest % 60))
        .u16(uint16_t(microseconds));
    return m;
}

void TimeServer::OnTime(LoopbackGameServer::Connection& connection, const WireBytes& packet) {
    if (packet.size() < 2 || packet[1] != 0)
        return;
    // Unanswered requests count too, but they use up no offset. A negative limit means no limit.
    const int index = m_requests++;
    if (m_answerLimit >= 0 && index >= m_answerLimit)
        return;
    int64_t offset = 0;
    if (!m_offsets.empty()) {
        // Past the end of the list the last offset repeats.
        offset = m_offsets[m_offsetIndex < m_offsets.size() ? m_offsetIndex : m_offsets.size() - 1];
        ++m_offsetIndex;
    }
    // The offset in microseconds, to the nearest engine time unit.
    const int64_t units = (offset * UnitsPerSecond + (offset >= 0 ? 500000 : -500000)) / 1000000;
    WireBytes reply{ChannelTime};
    const WireBytes body = Reply(m_utc() + units);
    reply.insert(reply.end(), body.begin(), body.end());
    ++m_replies;
    m_server.Reply(connection, reply);
}

void TimeServer::SetTimer(const std::string& name, double seconds) {
    m_timers[name] = m_clock() + seconds;
}

double TimeServer::Remaining(const std::string& name) const {
    auto found = m_timers.find(name);
    // An unknown timer and an expired one both read as 0.
    if (found == m_timers.end())
        return 0;
    const double left = found->second - m_clock();
    return left > 0 ? left : 0;
}

void TimeServer::AppendFloat64(WireBytes& bytes, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Low byte first, unlike the integers of MessageBytes: 1.0 goes out as six zero bytes, then F0
    // 3F.
    for (int i = 0; i < 8; ++i)
        bytes.push_back(uint8_t(bits >> (8 * i)));
}

std::vector<WireBytes> TimeServer::OnTransaction(const TransactionServer::Message& message) {
    // Messages that do not fit get a result with an empty body and are not recorded.
    if (message.letter != ChannelTime || message.body.size() < 2 || message.body[0] != 1)
        return {TransactionServer::Result(message, 0, {})};
    m_timerRequests.push_back(message.body);
    WireBytes body;
    // A scripted body goes out first, whatever the request's second byte is.
    if (!m_scripted.empty()) {
        body = m_scripted.front();
        m_scripted.erase(m_scripted.begin());
    } else if (message.body[1] == 1) {
        body.push_back(uint8_t(m_timers.size()));
        for (const auto& timer : m_timers) {
            const WireBytes name = MessageBytes().text8(timer.first);
            body.insert(body.end(), name.begin(), name.end());
            AppendFloat64(body, Remaining(timer.first));
        }
    } else if (message.body[1] == 3 && message.body.size() >= 3 &&
               message.body.size() >= 3u + message.body[2]) {
        // The length was checked above: 01 03 02 and two name bytes make 5, which is at least 3 +
        // 2.
        const std::string name(message.body.begin() + 3, message.body.begin() + 3 + message.body[2]);
        AppendFloat64(body, Remaining(name));
    } else {
        return {TransactionServer::Result(message, 66, {})};
    }
    return {TransactionServer::Result(message, 0, body)};
}

} // namespace qotest
