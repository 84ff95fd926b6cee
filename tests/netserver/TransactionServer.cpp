/*
 * Answers the transaction channel of the loopback server. The constructor installs Handle, which
 * parses each packet, records it and then replies: starts draw on scripts, chosen ids or a
 * counter, and other commands except 2 go to the responder. Result and StartReply build payloads
 * without the channel byte, which tagged puts in front just before sending.
 */
#include "netserver/TransactionServer.h"

namespace qotest {

namespace {

// Big-endian: bytes 01 02 with width 2 give 0x0102, or 258. The caller checks that pos + width
// lies inside the packet.
uint64_t readNumber(const WireBytes& bytes, size_t pos, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | bytes[pos + size_t(i)];
    return v;
}

WireBytes tagged(const WireBytes& payload) {
    WireBytes packet{ChannelTransaction};
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

} // namespace

TransactionServer::TransactionServer(LoopbackGameServer& server) : m_server(server) {
    // The handler captures this, so the object must stay alive at the same address while the
    // server can still call it.
    m_server.SetHandler(ChannelTransaction, [this](LoopbackGameServer::Connection& connection,
                                                   const WireBytes& packet) { Handle(connection, packet); });
}

void TransactionServer::ChooseIds(std::vector<std::pair<uint64_t, uint64_t>> ids) {
    m_ids.assign(ids.begin(), ids.end());
}

void TransactionServer::ScriptStart(std::optional<WireBytes> reply) {
    m_startScripts.push_back(std::move(reply));
}

WireBytes TransactionServer::Result(uint64_t transactionId, uint64_t secondId, uint8_t code,
                                    const WireBytes& body) {
    MessageBytes m;
    m.u8(1).u64(transactionId).u64(secondId).u8(code);
    m.bytes.insert(m.bytes.end(), body.begin(), body.end());
    return m;
}

WireBytes TransactionServer::StartReply(uint64_t transactionId, uint64_t secondId,
                                        std::optional<uint8_t> accepted) {
    MessageBytes m;
    m.u8(0).u64(transactionId).u64(secondId);
    if (accepted)
        m.u8(*accepted);
    return m;
}

void TransactionServer::Push(const WireBytes& payload) {
    m_server.SendPacket(0, tagged(payload));
}

std::vector<uint8_t> TransactionServer::Commands() const {
    std::vector<uint8_t> commands;
    for (const Message& message : m_messages)
        commands.push_back(message.command);
    return commands;
}

TransactionServer::Message TransactionServer::Parse(const WireBytes& packet) {
    Message message;
    message.raw = packet;
    // A packet rejected here keeps command 0xff and its raw bytes, so Handle still records it.
    if (packet.size() < 2 || packet[0] != ChannelTransaction)
        return message;
    message.command = packet[1];
    if (message.command == 0) {
        if (packet.size() >= 10)
            message.startParameter = readNumber(packet, 2, 8);
        return message;
    }
    // The header is 1 channel byte, 1 command, two 8-byte ids and 1 letter: 19 bytes. A shorter
    // packet keeps its command but has zero ids.
    if (packet.size() < 19)
        return message;
    message.transactionId = readNumber(packet, 2, 8);
    message.secondId = readNumber(packet, 10, 8);
    message.letter = packet[18];
    message.body.assign(packet.begin() + 19, packet.end());
    return message;
}

void TransactionServer::Handle(LoopbackGameServer::Connection& connection, const WireBytes& packet) {
    Message message = Parse(packet);
    m_messages.push_back(message);
    if (message.command == 0) {
        std::optional<WireBytes> reply;
        if (!m_startScripts.empty()) {
            reply = m_startScripts.front();
            m_startScripts.pop_front();
        } else {
            // Without chosen ids the first start gets 1000 and 7003, the next 1001 and 7010.
            // m_nextId stays put while chosen or scripted replies are used.
            std::pair<uint64_t, uint64_t> ids{m_nextId, m_nextId * 7 + 3};
            if (!m_ids.empty()) {
                ids = m_ids.front();
                m_ids.pop_front();
            } else {
                ++m_nextId;
            }
            reply = StartReply(ids.first, ids.second, uint8_t(1));
        }
        if (reply)
            m_server.Reply(connection, tagged(*reply));
        return;
    }
    // Recorded above, but never answered.
    if (message.command == 2)
        return;
    std::vector<WireBytes> replies =
        m_responder ? m_responder(message) : std::vector<WireBytes>{Result(message, 0, {})};
    for (const WireBytes& reply : replies)
        m_server.Reply(connection, tagged(reply));
}

} // namespace qotest
