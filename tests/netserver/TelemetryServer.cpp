/*
 * Answers the telemetry channel of the loopback game server from scripted queues while recording
 * what the client sent. A message arrives through the handler set in the constructor, is decoded
 * and recorded, and then takes the next scripted reply. Messages that fail to decode or whose hash
 * differs only raise the bad count and use up no reply.
 */
#include "netserver/TelemetryServer.h"

#include <algorithm>

namespace qotest {

TelemetryServer::TelemetryServer(LoopbackGameServer& server) : m_server(server) {
    // The handler keeps the this pointer, so the object must stay in place while the server can
    // still call it.
    m_server.SetHandler(ChannelMetric, [this](LoopbackGameServer::Connection& connection,
                                              const WireBytes& packet) { OnMessage(connection, packet); });
}

void TelemetryServer::ScriptDataReplies(std::vector<DataReply> replies) {
    m_data.assign(replies.begin(), replies.end());
}

void TelemetryServer::OnMessage(LoopbackGameServer::Connection& connection, const WireBytes& packet) {
    if (packet.size() < 2) {
        ++m_bad;
        return;
    }
    // Drops the channel byte, which the decoder does not expect.
    const std::vector<uint8_t> message(packet.begin() + 1, packet.end());
    if (message[0] == 0) {
        TelemetryConfigRequest request;
        if (!TelemetryDecoder::decodeConfigRequest(message, request)) {
            ++m_bad;
            return;
        }
        m_requests.push_back(request);
        if (m_config.empty())
            return;
        const std::vector<uint8_t>& body = m_config.front();
        WireBytes reply(2 + body.size());
        reply[0] = ChannelMetric;
        reply[1] = 0;
        std::copy(body.begin(), body.end(), reply.begin() + 2);
        // body refers to the queue's front, so the entry may go only after the copy.
        m_config.pop_front();
        m_server.Reply(connection, reply);
        return;
    }
    TelemetryPacket decoded;
    if (!TelemetryDecoder::decodePacket(message, decoded) || decoded.hash != decoded.expectedHash) {
        ++m_bad;
        return;
    }
    m_packets.push_back(decoded);
    DataReply kind = m_defaultData;
    if (!m_data.empty()) {
        kind = m_data.front();
        m_data.pop_front();
    }
    WireBytes reply;
    reply.reserve(7);
    reply.push_back(ChannelMetric);
    reply.push_back(2);
    switch (kind) {
    // The packet stays recorded and its script entry is spent, but no acknowledgement is noted.
    case DataReply::Silence:
        return;
    case DataReply::Refuse:
        reply.push_back(1);
        break;
    case DataReply::AcceptWithoutGroup:
        reply.push_back(0);
        break;
    case DataReply::Accept:
    case DataReply::AcceptOtherGroup: {
        reply.push_back(0);
        const uint32_t group = decoded.groupID + (kind == DataReply::AcceptOtherGroup ? 1 : 0);
        for (int i = 3; i >= 0; --i)
            reply.push_back(uint8_t(group >> (8 * i)));
        break;
    }
    }
    // An acceptance for another group does not count as an acknowledgement.
    if (kind == DataReply::Accept || kind == DataReply::AcceptWithoutGroup)
        m_acks.emplace_back(decoded.previousEvents, decoded.eventNum);
    m_server.Reply(connection, reply);
}

} // namespace qotest
