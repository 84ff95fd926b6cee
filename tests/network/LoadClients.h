#pragma once

// Many guests at once against the loopback game server: each client is its own game-server
// connection with its own telemetry service on it, signed in as a guest of its own, all ticked
// by the one process manager on the calling thread at the platform's real clock, while the
// server runs on a thread of its own. Each client sends a set number of telemetry packets of
// one event each (its index and the packet's number), keeping a few queued, and notes when
// each went and when its ack came. Shared by the load test and the load benchmark.

#include "PlatformLib/GameServerConnection.h"
#include "PlatformLib/GameServerEvent.h"
#include "PlatformLib/GameServerTelemetry.h"
#include "PlatformLib/Online.h"
#include "PlatformLib/Process.h"
#include "PlatformLib/Reachability.h"
#include "PlatformLib/SSLConf.h"
#include "PlatformLib/ShellServices.h"
#include "PlatformLib/System.h"
#include "PlatformLib/TelemetrySink.h"
#include "netserver/ControlServer.h"
#include "netserver/LoopbackGameServer.h"
#include "netserver/TelemetryServer.h"
#include "netserver/TestCertificates.h"
#include "support/Environment.h"
#include "support/FileSystemSupport.h"
#include "support/TestSupport.h"

#include "Qo/SharedConstants.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace loadtest {

using Clock = std::chrono::steady_clock;

// The telemetry service with its sends and acks noted (real time).
class CountingTelemetry : public PlatformLib::GameServerTelemetry {
public:
    explicit CountingTelemetry(PlatformLib::GameServerConnection* connection)
        : PlatformLib::GameServerTelemetry(connection) {}

    // A packet goes only from the work tick, after the ack of the one before.
    bool OnWork(double dt) override {
        const bool waiting = IsWaitingForAck();
        const bool done = PlatformLib::GameServerTelemetry::OnWork(dt);
        if (!waiting && IsWaitingForAck()) {
            ++sends;
            sentAt = Clock::now();
        }
        return done;
    }

    void OnDataReceived(PlatformLib::ReadBuffer& buffer) override {
        const int at = buffer.GetReadPos();
        const bool dataReply = buffer.GetRemaining() >= 1 && buffer.ReadUInt8() == 2;
        buffer.SetReadPos(at);
        const int queued = GetQueuedPacketCount();
        PlatformLib::GameServerTelemetry::OnDataReceived(buffer);
        if (!dataReply)
            return;
        ++dataReplies;
        if (GetQueuedPacketCount() < queued) {
            ++acked;
            latencies.push_back(std::chrono::duration<double>(Clock::now() - sentAt).count());
        }
    }

    int sends = 0;
    int dataReplies = 0;
    int acked = 0;
    Clock::time_point sentAt;
    // Send to ack, seconds, one per packet acked.
    std::vector<double> latencies;
};

// The network reported as up, whatever the machine's interfaces.
class UpNetwork : public PlatformLib::Reachability {
public:
    PlatformLib::NetworkType GetNetworkType() override { return PlatformLib::NetworkType_Local; }
};

struct LoadOptions {
    int clients = 64;
    int packetsPerClient = 100;
    // At most this many packets queued per client (the one in flight among them).
    int queued = 4;
    // The game's own transport (TLS 1.2), or plain TCP.
    bool tls = true;
    // Real seconds the server's thread may run.
    double serverSeconds = 600;
};

// Data folders of its own, the engine's file system, the network up, the test authority
// trusted; the server with its control and telemetry ends; the clients. Everything is put
// back when it goes.
class LoadRun {
public:
    explicit LoadRun(LoadOptions options) : m_options(options) {
        m_files.setNMaxOpenedFiles(8);
        for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            m_env.set(variable, m_home.path().c_str());
        m_env.set("QO_DOCUMENT_PATH", nullptr);
        setDocumentPath(Qo::PureString());
        PlatformLib::System::ResetInstance();
        PlatformLib::gProcessManager.Reset();
        PlatformLib::gProcessManager.SetClock(nullptr);
        Qo::BigTime::setUptimeSource(nullptr);
        m_previousReachability = PlatformLib::SetReachability(&m_network);
        PlatformLib::Online::Get()->UpdateNetworkType();
        PlatformLib::GameServerConnection::ResetUserInfoCache();
        trusted =
            PlatformLib::SSLConf::Get()->SetTrustFile(qotest::TestCertificates::get().authority.c_str());

        qotest::LoopbackServerOptions serverOptions;
        serverOptions.type = options.tls ? 3 : 0;
        serverOptions.echo = false;
        // Every client connects at once: none waits for a place in the queue.
        serverOptions.backlog = options.clients + 8;
        const Clock::time_point start = Clock::now();
        serverOptions.clock = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
        server = std::make_unique<qotest::LoopbackGameServer>(std::move(serverOptions));
        server->Start();
        control = std::make_unique<qotest::ControlServer>(*server);
        telemetry = std::make_unique<qotest::TelemetryServer>(*server);

        // The event type lives beside the sinks it is registered with.
        PlatformLib::TelemetrySink* previous = PlatformLib::SetTelemetrySink(nullptr);
        m_type = std::make_unique<PlatformLib::GameServerEventType>(901, Qo::PureString("LoadPacket"),
                                                                    Qo::PureString("Load"));
        PlatformLib::SetTelemetrySink(previous);
        for (int i = 0; i < options.clients; ++i) {
            Client client;
            client.connection = new PlatformLib::GameServerConnection();
            client.telemetry = new CountingTelemetry(client.connection.Get());
            client.telemetry->RegisterEventType(m_type.get());
            m_clients.push_back(std::move(client));
        }
    }

    ~LoadRun() {
        if (server)
            server->Stop();
        for (Client& client : m_clients) {
            client.connection->UnregisterChannel(client.telemetry.Get());
            client.telemetry->RemoveChild(client.connection.Get());
            client.telemetry->Unregister();
            client.telemetry->Shutdown_AtExit();
            client.telemetry = nullptr;
            client.connection->Unregister();
            client.connection = nullptr;
        }
        m_clients.clear();
        PlatformLib::gProcessManager.Reset();
        PlatformLib::GameServerConnection::ResetUserInfoCache();
        PlatformLib::SetReachability(m_previousReachability);
        PlatformLib::Online::Get()->UpdateNetworkType();
        PlatformLib::System::ResetInstance();
    }

    LoadRun(const LoadRun&) = delete;
    LoadRun& operator=(const LoadRun&) = delete;

    // Starts the server's thread and has every client sign in as its own guest, as the game's
    // guest sign-in fills the parameters. False when the test authority could not be trusted.
    bool Start() {
        server->StartThread(m_options.serverSeconds);
        for (size_t i = 0; i < m_clients.size(); ++i) {
            PlatformLib::GameServerConnectionParams params;
            params.m_ConnectionType = m_options.tls ? Qo::Constants::gameServerConnectionType : 0;
            params.m_ClientVersion = Qo::Constants::gameServerClientNumber;
            params.m_Host = Qo::String(server->Address().c_str());
            params.m_TitleID = Qo::String(Qo::Constants::gameServerTitleCode);
            params.m_Build = Qo::String("68");
            params.m_UserName = Qo::String(("Guest" + std::to_string(100000 + i)).c_str());
            params.m_AuthID = Qo::String(("load-guest-" + std::to_string(i)).c_str());
            params.m_AuthSecret = Qo::String("load-secret");
            params.m_AuthType = PlatformLib::GSAT_DeviceID;
            m_clients[i].connection->Connect(params);
        }
        return trusted;
    }

    // Ticks, making no packets, until every client is signed in with its service started;
    // false when the real-time limit comes first.
    bool SignIn(double seconds) {
        const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                              std::chrono::duration<double>(seconds));
        while (SignedInCount() < m_clients.size()) {
            if (Clock::now() > deadline)
                return false;
            PlatformLib::gProcessManager.Update();
        }
        return true;
    }

    size_t SignedInCount() const {
        size_t n = 0;
        for (const Client& client : m_clients)
            n += Ready(client) ? 1 : 0;
        return n;
    }

    // One pass: every client makes its next packets while it may, then the manager ticks
    // them all. True once every client has had all its packets acked.
    bool Pass() {
        bool done = true;
        for (size_t i = 0; i < m_clients.size(); ++i) {
            Client& client = m_clients[i];
            CountingTelemetry& service = *client.telemetry;
            if (Ready(client)) {
                while (client.made < m_options.packetsPerClient &&
                       service.GetQueuedPacketCount() < m_options.queued) {
                    MakePacket(service, int(i), client.made);
                    ++client.made;
                }
            }
            if (service.acked < m_options.packetsPerClient)
                done = false;
        }
        if (!done)
            PlatformLib::gProcessManager.Update();
        return done;
    }

    // Passes until every packet was acked: the count ends the run (a caller's time limit is
    // the hard stop).
    void RunToCount() {
        while (!Pass()) {
        }
    }

    // The server's thread ends; what it recorded may be read from here on.
    void StopServer() { server->StopThread(); }

    size_t ClientCount() const { return m_clients.size(); }
    CountingTelemetry& Telemetry(size_t i) { return *m_clients[i].telemetry; }
    const PlatformLib::GameServerConnection& Connection(size_t i) const { return *m_clients[i].connection; }

    // Every send-to-ack time of the run, seconds.
    std::vector<double> Latencies() const {
        std::vector<double> all;
        for (const Client& client : m_clients)
            all.insert(all.end(), client.telemetry->latencies.begin(), client.telemetry->latencies.end());
        return all;
    }

    std::unique_ptr<qotest::LoopbackGameServer> server;
    std::unique_ptr<qotest::ControlServer> control;
    std::unique_ptr<qotest::TelemetryServer> telemetry;
    bool trusted = false;

private:
    struct Client {
        PlatformLib::RCOReference<PlatformLib::GameServerConnection> connection;
        PlatformLib::RCOReference<CountingTelemetry> telemetry;
        int made = 0;
    };

    static bool Ready(const Client& client) {
        return client.connection->GetConnectionState() == PlatformLib::SignedIn &&
               client.telemetry->GetStartStep() == 4;
    }

    // One event (the client's index and the packet's number) closed into a packet of its own.
    void MakePacket(CountingTelemetry& service, int client, int packet) {
        PlatformLib::TelemetrySink* previous = PlatformLib::SetTelemetrySink(&service);
        const int64_t who = client, which = packet;
        PlatformLib::GameServerEvent event(*m_type, PlatformLib::GSEParam(who), PlatformLib::GSEParam(which));
        PlatformLib::SetTelemetrySink(previous);
        service.AddEventsToSendQueue();
    }

    LoadOptions m_options;
    qotest::TempDir m_home;
    qotest::Environment m_env;
    qotest::PackageManagerScope m_packages;
    Qo::FileSystem_General m_files;
    qotest::GlobalFileSystemScope m_global{m_files};
    UpNetwork m_network;
    PlatformLib::Reachability* m_previousReachability = nullptr;
    std::unique_ptr<PlatformLib::GameServerEventType> m_type;
    std::vector<Client> m_clients;
};

} // namespace loadtest
