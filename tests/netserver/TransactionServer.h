#pragma once

// Phase 3 of the loopback server: channel 'T'. A start gets the chosen ids (accepted), or a
// scripted reply or silence; requests and upload chunks go to a responder that returns the
// replies to send (none: silence). Every message is parsed and recorded.

#include "netserver/LoopbackGameServer.h"
#include "netserver/MessageBytes.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace qotest {

class TransactionServer {
public:
    struct Message {
        uint8_t command = 0xff;
        uint64_t transactionId = 0;
        uint64_t secondId = 0;
        uint8_t letter = 0;
        // Start: the start parameter; otherwise the bytes behind the header.
        uint64_t startParameter = 0;
        WireBytes body;
        WireBytes raw;
    };
    using Responder = std::function<std::vector<WireBytes>(const Message&)>;

    explicit TransactionServer(LoopbackGameServer& server);

    // The ids the next accepted starts get, in turn; past them, counting up from 1000.
    void ChooseIds(std::vector<std::pair<uint64_t, uint64_t>> ids);
    // The next start's reply: these bytes after 'T' (nullopt: no reply).
    void ScriptStart(std::optional<WireBytes> reply);
    // Answers requests and chunks; by default a final result with an empty body.
    void SetResponder(Responder responder) { m_responder = std::move(responder); }

    // A request reply (kind 1) for the ids, the code and body.
    static WireBytes Result(uint64_t transactionId, uint64_t secondId, uint8_t code, const WireBytes& body);
    static WireBytes Result(const Message& to, uint8_t code, const WireBytes& body) {
        return Result(to.transactionId, to.secondId, code, body);
    }
    // A start reply (kind 0) accepting, or with the accepted byte given.
    static WireBytes StartReply(uint64_t transactionId, uint64_t secondId, std::optional<uint8_t> accepted);

    // Sends a packet after 'T' to the first connection now.
    void Push(const WireBytes& payload);

    std::vector<Message> Messages() const { return m_messages; }
    std::vector<uint8_t> Commands() const;

    static Message Parse(const WireBytes& packet);

private:
    void Handle(LoopbackGameServer::Connection& connection, const WireBytes& packet);

    LoopbackGameServer& m_server;
    std::deque<std::pair<uint64_t, uint64_t>> m_ids;
    uint64_t m_nextId = 1000;
    std::deque<std::optional<WireBytes>> m_startScripts;
    Responder m_responder;
    std::vector<Message> m_messages;
};

} // namespace qotest
