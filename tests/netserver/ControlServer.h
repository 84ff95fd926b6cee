#pragma once

// Phase 2 of the loopback server: the control channel 'U'. Requests are parsed and answered in
// order, each reply the channel byte and the result (no command byte). Registration makes an
// account (auth id -> user id, key from a seeded generator); sign-in checks the key. Scripts
// replace the next reply to a command: any bytes (result codes, fields left out, long texts)
// or silence.

#include "netserver/LoopbackGameServer.h"
#include "netserver/MessageBytes.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace qotest {

class ControlServer {
public:
    enum Command : uint8_t {
        Register = 0,
        Signin = 1,
        KeepAlive = 2,
        Disconnect = 3,
        SetTitleID = 5,
        Signout = 6,
    };

    struct Account {
        uint64_t userId = 0;
        std::string key;
    };

    // A request as parsed; texts and numbers by field name.
    struct Request {
        uint8_t command = 0xff;
        std::map<std::string, std::string> texts;
        std::map<std::string, uint64_t> numbers;
        bool complete = false;
    };

    explicit ControlServer(LoopbackGameServer& server, uint64_t seed = 7);

    // The next reply to a command: these bytes after 'U' (nullopt: no reply).
    void Script(Command command, std::optional<WireBytes> reply);
    // The result byte of registration replies that make an account: 0 or 64.
    void SetRegisterResult(uint8_t result) { m_registerResult = result; }
    // The name and reply byte a good sign-in gets (none: left out).
    void SetSigninReply(std::optional<std::string> name, std::optional<uint8_t> byte) {
        m_signinName = std::move(name);
        m_signinByte = byte;
    }
    void AddAccount(const std::string& authId, const Account& account) { m_accounts[authId] = account; }

    std::vector<Request> Requests() const { return m_requests; }
    std::vector<uint8_t> Commands() const;
    const std::map<std::string, Account>& Accounts() const { return m_accounts; }

    static Request Parse(const WireBytes& packet);

private:
    void Handle(LoopbackGameServer::Connection& connection, const WireBytes& packet);

    LoopbackGameServer& m_server;
    std::mt19937_64 m_keys;
    uint64_t m_nextUserId = 1000;
    uint8_t m_registerResult = 0;
    std::optional<std::string> m_signinName;
    std::optional<uint8_t> m_signinByte;
    std::map<std::string, Account> m_accounts;
    std::map<uint8_t, std::deque<std::optional<WireBytes>>> m_scripts;
    std::vector<Request> m_requests;
};

} // namespace qotest
