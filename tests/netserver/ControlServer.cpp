/*
 * Takes each control packet from the loopback server, parses it into a named-field request, logs
 * it, and answers on the same connection. A queued script entry for the command takes precedence;
 * otherwise a built-in answer is made from the accounts held here. Registration fills the account
 * table that sign-in later searches, so a sign-in succeeds only after a built-in registration or
 * an added account.
 */
#include "netserver/ControlServer.h"

#include <cstdio>

namespace qotest {

namespace {

// Reads the request fields in order; a field past the end leaves the request incomplete.
class Reader {
public:
    explicit Reader(const WireBytes& bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos == m_bytes.size(); }
    // Big-endian: bytes 01 2C at width 2 give 1 * 256 + 44 = 300. A read past the end takes
    // nothing and returns 0; m_ok then stays false whatever later reads do.
    uint64_t number(int width) {
        if (m_pos + size_t(width) > m_bytes.size()) {
            m_ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            v = (v << 8) | m_bytes[m_pos++];
        return v;
    }
    std::string text(int lengthWidth) {
        size_t n = size_t(number(lengthWidth));
        if (!m_ok || m_pos + n > m_bytes.size()) {
            m_ok = false;
            return std::string();
        }
        std::string s(m_bytes.begin() + long(m_pos), m_bytes.begin() + long(m_pos + n));
        m_pos += n;
        return s;
    }

private:
    const WireBytes& m_bytes;
    size_t m_pos = 0;
    bool m_ok = true;
};

} // namespace

ControlServer::ControlServer(LoopbackGameServer& server, uint64_t seed) : m_server(server), m_keys(seed) {
    // The handler holds this, so the object must stay alive and in place while the server can
    // still call it.
    m_server.SetHandler(ChannelControl, [this](LoopbackGameServer::Connection& connection,
                                               const WireBytes& packet) { Handle(connection, packet); });
}

// Entries queue per command: two calls set the next two replies, and the built-in answers resume
// afterwards.
void ControlServer::Script(Command command, std::optional<WireBytes> reply) {
    m_scripts[command].push_back(std::move(reply));
}

std::vector<uint8_t> ControlServer::Commands() const {
    std::vector<uint8_t> commands;
    for (const Request& request : m_requests)
        commands.push_back(request.command);
    return commands;
}

// A packet under two bytes or on another channel yields the default request, command 0xff and
// incomplete.
ControlServer::Request ControlServer::Parse(const WireBytes& packet) {
    Request request;
    if (packet.size() < 2 || packet[0] != ChannelControl)
        return request;
    WireBytes payload(packet.begin() + 1, packet.end());
    Reader in(payload);
    request.command = uint8_t(in.number(1));
    // Every call advances the one reader, so the order of calls below is the wire order.
    auto num = [&](const char* name, int width) { request.numbers[name] = in.number(width); };
    auto txt = [&](const char* name, int width) { request.texts[name] = in.text(width); };
    switch (request.command) {
    case SetTitleID:
        txt("title", 1), num("platform", 1), num("device", 8), txt("language", 1);
        break;
    case Register:
        num("constant", 1), txt("name", 1), txt("title", 1), num("authType", 1), txt("authId", 1),
            txt("secret", 1), txt("data", 2), num("platform", 1), num("extra", 1);
        break;
    case Signin:
        num("constant", 1), num("version", 2), txt("title", 1), txt("build", 1), num("userId", 8),
            txt("key", 1), txt("name", 1), txt("authId", 1), num("device", 8), num("platform", 1),
            txt("language", 1), num("account", 1), num("extra", 1);
        break;
    default:
        break;
    }
    // Leftover bytes make a request incomplete just as missing ones do.
    request.complete = in.ok() && in.atEnd();
    return request;
}

void ControlServer::Handle(LoopbackGameServer::Connection& connection, const WireBytes& packet) {
    Request request = Parse(packet);
    m_requests.push_back(request);
    auto& script = m_scripts[request.command];
    std::optional<WireBytes> reply;
    if (!script.empty()) {
        // A queued nullopt leaves reply empty, which means silence. A scripted registration also
        // skips the switch, so it makes no account.
        reply = script.front();
        script.pop_front();
    } else {
        switch (request.command) {
        case SetTitleID:
            reply = MessageBytes().u8(0).text8("EU").text8("Lakeside").u32(3).text8("welcome");
            break;
        case Register: {
            const std::string& authId = request.texts["authId"];
            Account account;
            account.userId = m_nextUserId++;
            // Sixteen zero-padded hex digits and the terminator.
            char key[17];
            std::snprintf(key, sizeof key, "%016llx", (unsigned long long)m_keys());
            account.key = key;
            // Registering an auth id again replaces its account, so the earlier user id and key
            // stop working.
            m_accounts[authId] = account;
            reply = MessageBytes().u8(m_registerResult).u64(account.userId).text8(account.key);
            break;
        }
        case Signin: {
            bool known = false;
            // The user id and key must match within one account; the auth id sent is not compared.
            for (const auto& entry : m_accounts)
                if (entry.second.userId == request.numbers["userId"] &&
                    entry.second.key == request.texts["key"])
                    known = true;
            MessageBytes bytes;
            bytes.u8(known ? 0 : 66);
            if (known && m_signinName)
                bytes.text8(*m_signinName);
            if (known && m_signinByte)
                bytes.u8(*m_signinByte);
            reply = bytes;
            break;
        }
        default:
            break; // keep-alive, disconnect and sign-out get no reply
        }
    }
    if (!reply)
        return;
    WireBytes payload{ChannelControl};
    payload.insert(payload.end(), reply->begin(), reply->end());
    m_server.Reply(connection, payload);
}

} // namespace qotest
