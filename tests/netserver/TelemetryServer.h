#pragma once

// The loopback server's telemetry end: channel 'M'. Configuration requests and data packets
// are read with TelemetryDecoder (which checks each packet's hash) and recorded; each is
// answered from a script: configuration replies are given as they go on the wire after the
// command byte ("15", a full text or packed configuration, a foreign user, a short one), data
// packets are accepted with or without their group id, accepted for another group, refused
// or met with silence. Messages the decoder refuses are counted.

#include "netserver/LoopbackGameServer.h"
#include "netserver/TelemetryDecoder.h"

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace qotest {

class TelemetryServer {
public:
    enum class DataReply { Accept, AcceptOtherGroup, AcceptWithoutGroup, Refuse, Silence };

    explicit TelemetryServer(LoopbackGameServer& server);

    // The replies to the next data packets in turn; past the script the default one.
    void ScriptDataReplies(std::vector<DataReply> replies);
    void SetDefaultDataReply(DataReply reply) { m_defaultData = reply; }
    // The reply (after the command byte) to the next configuration request; requests
    // without a scripted reply get none.
    void ScriptConfigReply(std::vector<uint8_t> reply) { m_config.push_back(std::move(reply)); }

    // "15": the configuration in use stays.
    static std::vector<uint8_t> Unchanged() { return {15}; }
    // A full reply carrying the data, its length field exact.
    static std::vector<uint8_t> Full(uint64_t user, const std::vector<uint8_t>& data) {
        return telemetryConfigReply(user, uint32_t(data.size()), data);
    }
    static std::vector<uint8_t> FullText(uint64_t user, const std::string& text) {
        return Full(user, std::vector<uint8_t>(text.begin(), text.end()));
    }

    const std::vector<TelemetryConfigRequest>& ConfigRequests() const { return m_requests; }
    const std::vector<TelemetryPacket>& Packets() const { return m_packets; }
    // Messages on 'M' that did not decode, or packets whose hash did not match.
    int BadMessages() const { return m_bad; }
    // The packets acknowledged (an accepting reply sent), in order, by their place in the
    // stream (previous events, event number).
    const std::vector<std::pair<uint32_t, uint16_t>>& Acks() const { return m_acks; }

private:
    void OnMessage(LoopbackGameServer::Connection& connection, const WireBytes& packet);

    LoopbackGameServer& m_server;
    std::deque<DataReply> m_data;
    DataReply m_defaultData = DataReply::Accept;
    std::deque<std::vector<uint8_t>> m_config;
    std::vector<TelemetryConfigRequest> m_requests;
    std::vector<TelemetryPacket> m_packets;
    std::vector<std::pair<uint32_t, uint16_t>> m_acks;
    int m_bad = 0;
};

} // namespace qotest
