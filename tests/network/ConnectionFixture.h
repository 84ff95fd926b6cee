/*
 * Gives each test a fresh game-server connection whose network type, clock, random numbers,
 * folders and telemetry the test controls. SetUp puts the test's own objects behind the globals,
 * then resets GameServer and registers the log's handlers on the connection it hands out. A test
 * calls startControl, connects with connectPlain or with params, and ticks with reach or reachStep
 * until a state or step is met; the log then holds the states passed. The sink and reachability
 * globals point into the fixture, so TearDown clears them before the members die.
 */
#pragma once

// What the game-server connection tests share, on top of the channel fixture (one injected
// clock, the loopback server): temporary data folders and a set language, a scripted network
// type, a seeded default generator, a recording telemetry sink, the root made afresh, the
// control server (phase 2) over TLS 1.2, and the connection's state changes recorded.

#include "ChannelFixture.h"

#include "PlatformLib/GameServer.h"
#include "PlatformLib/GameServerControl.h"
#include "PlatformLib/Online.h"
#include "PlatformLib/Random64.h"
#include "PlatformLib/Reachability.h"
#include "PlatformLib/ShellServices.h"
#include "PlatformLib/System.h"
#include "PlatformLib/TelemetrySink.h"
#include "netserver/ControlServer.h"
#include "support/Environment.h"
#include "support/FileSystemSupport.h"
#include "support/RecordingTelemetrySink.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace connectiontest {

using namespace PlatformLib;
using qotest::ControlServer;
using qotest::MessageBytes;

// A null text becomes an empty string, since building a std::string from a null pointer is
// undefined.
inline std::string str(const Qo::PureString& s) {
    return s.getText() ? std::string(s.getText(), size_t(s.getLength())) : std::string();
}

class ScriptedReachability : public Reachability {
public:
    NetworkType GetNetworkType() override { return type; }
    NetworkType type = NetworkType_Local;
};

using RecordingSink = qotest::RecordingTelemetrySink;

// The handlers are bound to this very object, so the fixture declares it before the connection and
// it outlives that reference.
struct StateLog {
    void OnState(eGameServerConnectionState state) { states.push_back(int(state)); }
    void OnSigninError(int code) { errors.push_back(code); }
    std::vector<int> states;
    std::vector<int> errors;
};

class ConnectionTest : public channeltest::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        files.setNMaxOpenedFiles(8);
        for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            env.set(variable, home.path().c_str());
        env.set("QO_DOCUMENT_PATH", nullptr);
        env.set("LANGUAGE", "fr_CA");
        env.set("LANG", nullptr);
        setDocumentPath(Qo::PureString());
        System::ResetInstance();
        SetReachability(&reachability);
        // Has to follow SetReachability, because the type is to come from the scripted object
        // installed there.
        Online::Get()->UpdateNetworkType();
        DefaultRandom::Get()->Initialize(42);
        SetTelemetrySink(&sink);
        GameServer::Reset();
        // Taken after Reset, so the handlers below sit on the new root's connection and not on one
        // from an earlier test.
        connection = GameServer::Get()->GetConnection();
        connection->GetStateEvent().RegisterEventHandler(
            Qo::Delegate<void(eGameServerConnectionState)>::create<StateLog, &StateLog::OnState>(log));
        connection->GetSigninErrorEvent().RegisterEventHandler(
            Qo::Delegate<void(int)>::create<StateLog, &StateLog::OnSigninError>(log));
    }
    // Undoes SetUp from the top down: the connection reference goes before the root is reset, and
    // the control server goes before the base class tears down the server it was built on.
    void TearDown() override {
        connection = nullptr;
        GameServer::Reset();
        control.reset();
        ChannelTest::TearDown();
        SetTelemetrySink(nullptr);
        SetReachability(nullptr);
        Online::Get()->UpdateNetworkType();
        System::ResetInstance();
    }

    // Changing the scripted type alone is not enough; Online is told to ask again.
    void setNetwork(NetworkType type) {
        reachability.type = type;
        Online::Get()->UpdateNetworkType();
    }

    // Must run before params, connectPlain and controlCommands, which dereference the server or
    // the control without a check. The server type 3 matches the connection type that params fills
    // in.
    qotest::LoopbackGameServer& startControl(bool idlePing = true,
                                             const qotest::CertificateFiles* certificate = nullptr) {
        qotest::LoopbackServerOptions options;
        options.type = 3;
        options.echo = false;
        options.idlePing = idlePing;
        options.certificate = certificate;
        qotest::LoopbackGameServer& s = startServer(std::move(options));
        control = std::make_unique<ControlServer>(s);
        return s;
    }

    GameServerConnectionParams params(int authType, const std::string& authId) const {
        GameServerConnectionParams p;
        p.m_Host = Qo::String(server->Address().c_str());
        p.m_TitleID = Qo::String("VN_IOS");
        p.m_ClientVersion = 2020;
        p.m_ConnectionType = 3;
        p.m_AuthType = authType;
        p.m_AuthID = Qo::String(authId.c_str());
        p.m_UserName = Qo::String("Pat");
        return p;
    }

    void connectPlain() {
        connection->Connect(Qo::PureString(server->Address().c_str()), Qo::PureString("VN_IOS"), 2020,
                            CT_SSL);
    }

    bool stateIs(eGameServerConnectionState state) const { return connection->GetConnectionState() == state; }
    bool stepIs(eGameServerConnectionStep step) const { return connection->GetConnectionStep() == step; }

    // With the defaults a wait gives up after 3000 ticks of 0.01, which is 30 seconds of the
    // injected clock.
    bool reach(eGameServerConnectionState state, int maxTicks = 3000, double dt = 0.01) {
        return runUntil([&] { return stateIs(state); }, maxTicks, dt);
    }
    bool reachStep(eGameServerConnectionStep step, int maxTicks = 3000, double dt = 0.01) {
        return runUntil([&] { return stepIs(step); }, maxTicks, dt);
    }

    std::vector<uint8_t> controlCommands() const { return control->Commands(); }

    qotest::TempDir home;
    // The engine's file system with open-file slots, as the start-up leaves it: the cache
    // file loads through it.
    qotest::PackageManagerScope packages;
    Qo::FileSystem_General files;
    // Built on files, so it stands after it: members die in reverse order and the scope ends while
    // the file system still exists.
    qotest::GlobalFileSystemScope global{files};
    qotest::Environment env;
    ScriptedReachability reachability;
    RecordingSink sink;
    StateLog log;
    std::unique_ptr<ControlServer> control;
    RCOReference<GameServerConnection> connection;
};

} // namespace connectiontest
