/*
 * Lets channel tests run on injected time. tick advances g_clockUnits, then updates the process
 * manager and pumps the loopback server, which both take their time from that counter; runUntil
 * repeats this until a condition holds. open builds channels and can route their packets to an
 * Inbox, startServer supplies the peer, and TearDown removes the clock and log hooks that SetUp
 * installed.
 */
#pragma once

// What the channel tests share: the one injected clock that drives the process manager, the
// platform clock and the loopback server; the channel's packets collected; the network log
// captured; a loop that ticks the manager and pumps the server.

#include "PlatformLib/NetworkIO.h"
#include "PlatformLib/Process.h"
#include "PlatformLib/SSLConf.h"
#include "PlatformLib/TCPChannel.h"
#include "netserver/LoopbackGameServer.h"
#include "netserver/TestCertificates.h"

#include "Qo/Log.h"
#include "Qo/Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace channeltest {

using PlatformLib::DefaultTCPChannel;
using PlatformLib::eProcessState;
using PlatformLib::PPtr;
using qotest::LoopbackGameServer;
using qotest::WireBytes;

// Engine time units; read by the server's thread too.
inline std::atomic<int64_t> g_clockUnits{0};
inline Qo::BigTime managerClock() {
    return Qo::BigTime(g_clockUnits.load());
}
inline int64_t uptimeClock() {
    return g_clockUnits.load();
}
inline double clockSeconds() {
    return double(g_clockUnits.load()) / double(Qo::bigTimeUnitsPerSecond);
}
// The fraction of a unit is cut off, so a step shorter than one unit leaves the clock where it is.
inline void advance(double seconds) {
    g_clockUnits += int64_t(seconds * double(Qo::bigTimeUnitsPerSecond));
}

// onMessage and take lock the same mutex, so lines may arrive from another thread while a test
// collects them.
class NetworkLogLines : public Qo::LogOutput {
public:
    void onMessage(const Qo::LogMessage& message) override {
        std::lock_guard<std::mutex> lock(mutex);
        lines.emplace_back(message.text, size_t(message.length));
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Collects what the channel delivers, payload by payload.
struct Inbox {
    std::vector<WireBytes> packets;
    void OnPacket(PPtr<PlatformLib::TCPChannelBase>, PlatformLib::ReadBuffer& buffer) {
        WireBytes bytes(size_t(buffer.GetRemaining()));
        // An empty payload skips the read but is still stored, so packets counts it.
        if (!bytes.empty())
            buffer.Read(int(bytes.size()), reinterpret_cast<char*>(bytes.data()));
        packets.push_back(std::move(bytes));
    }
    WireBytes joined() const {
        WireBytes all;
        for (const WireBytes& packet : packets)
            all.insert(all.end(), packet.begin(), packet.end());
        return all;
    }
};

// A xorshift sequence, the same for the same seed, so a test can rebuild the expected bytes. Seed
// 0 starts from x = 7, which becomes 0x1CE0E7 after the three steps and yields 0xE7 first.
inline WireBytes patternedBytes(size_t n, unsigned seed) {
    WireBytes bytes(n);
    unsigned x = seed * 2654435761u + 7u;
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    return bytes;
}

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformLib::gProcessManager.Reset();
        g_clockUnits = 0;
        PlatformLib::gProcessManager.SetClock(&managerClock);
        Qo::BigTime::setUptimeSource(&uptimeClock);
        // Only the tests trust their own authority; the system's store stays as it is.
        ASSERT_TRUE(
            PlatformLib::SSLConf::Get()->SetTrustFile(qotest::TestCertificates::get().authority.c_str()));
        Qo::Log::update();
        PlatformLib::log_network.addOutput(log);
    }
    void TearDown() override {
        // The server's thread reads the clock, so it stops before anything else is taken down.
        if (server)
            server->Stop();
        for (auto& channel : channels)
            channel->Unregister();
        channels.clear();
        PlatformLib::gProcessManager.Reset();
        PlatformLib::gProcessManager.SetClock(nullptr);
        Qo::BigTime::setUptimeSource(nullptr);
        // log is a member of the fixture, so it is taken out of the global log before the fixture
        // goes.
        PlatformLib::log_network.removeOutput(log);
    }

    LoopbackGameServer& startServer(LoopbackGameServer::Options options) {
        // Replaces whatever clock the caller put in options, so server and manager share one time.
        options.clock = &clockSeconds;
        server = std::make_unique<LoopbackGameServer>(std::move(options));
        server->Start();
        return *server;
    }

    PPtr<DefaultTCPChannel> open(const std::string& host, int type, bool framed = true,
                                 Inbox* inbox = nullptr) {
        PPtr<DefaultTCPChannel> channel(
            new DefaultTCPChannel(Qo::PureString(host.c_str()), PlatformLib::eConnectionType(type),
                                  framed ? PlatformLib::PT_Framed : PlatformLib::PT_Stream));
        // The delegate refers to the caller's inbox, which must therefore live for as long as the
        // channel can deliver.
        if (inbox)
            channel->m_receiveDelegate =
                DefaultTCPChannel::ReceiveDelegate::create<Inbox, &Inbox::OnPacket>(*inbox);
        // Kept so that TearDown can unregister it even when the test body leaves early.
        channels.push_back(channel);
        return channel;
    }

    // One tick: the clock, the manager, the server.
    void tick(double dt) {
        // The clock moves first, so manager and server both see the new time within the same tick.
        advance(dt);
        PlatformLib::gProcessManager.Update();
        if (server)
            server->Pump();
    }

    // Ticks until the condition holds; a failure past maxTicks or 10 s of real time.
    bool runUntil(const std::function<bool()>& condition, int maxTicks, double dt = 0.01) {
        // Injected time says nothing about real delays, so a wall-clock limit also applies. The
        // condition is tested before each tick: maxTicks 100 with dt 0.01 allows 100 ticks, or one
        // second of injected time.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int ticks = 0; !condition(); ++ticks) {
            if (ticks >= maxTicks || std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "condition not met after " << ticks << " ticks";
                return false;
            }
            tick(dt);
        }
        return true;
    }

    static bool finished(const PPtr<DefaultTCPChannel>& channel) {
        return channel->GetState() == eProcessState::Finished;
    }
    static bool working(const PPtr<DefaultTCPChannel>& channel) {
        return channel->GetState() == eProcessState::Work;
    }

    // Sends one payload as the game-server connection does.
    static int send(const PPtr<DefaultTCPChannel>& channel, const WireBytes& payload) {
        auto buffer = channel->CreateSendBuffer(int(payload.size()));
        // A channel that gives no buffer yields -1, and nothing is sent.
        if (!buffer)
            return -1;
        buffer->Write(int(payload.size()), reinterpret_cast<const char*>(payload.data()));
        return channel->Send(buffer);
    }

    std::unique_ptr<LoopbackGameServer> server;
    std::vector<PPtr<DefaultTCPChannel>> channels;
    NetworkLogLines log;
};

} // namespace channeltest
