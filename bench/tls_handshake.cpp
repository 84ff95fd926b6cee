// One TLS 1.2 connection of the TCP channel over loopback, from its creation to its start's
// end, against the tests' loopback server (TLS on its own end, in the same thread): the wall
// time of the whole, and the client's share of the thread's CPU time (the process manager's
// ticks alone) as the counter client_cpu_ms. The goal is about 1 ms of client CPU: the ratio
// goal / measured is goal_ratio (above 1 the client is within it).

#include "PlatformLib/Process.h"
#include "PlatformLib/SSLConf.h"
#include "PlatformLib/TCPChannel.h"
#include "netserver/LoopbackGameServer.h"
#include "netserver/TestCertificates.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

double threadCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void TlsHandshakeOverLoopback(benchmark::State& state) {
    PlatformLib::SSLConf::Get()->SetTrustFile(qotest::TestCertificates::get().authority.c_str());
    qotest::LoopbackGameServer::Options options;
    options.type = 3;
    options.tlsVersions = qotest::TlsVersions::Tls12Only;
    options.idlePing = false;
    qotest::LoopbackGameServer server(options);
    server.Start();
    const std::string host = server.Address();
    double clientCpu = 0;
    for (auto _ : state) {
        PlatformLib::PPtr<PlatformLib::DefaultTCPChannel> channel(new PlatformLib::DefaultTCPChannel(
            Qo::PureString(host.c_str()), PlatformLib::CT_SSL, PlatformLib::PT_Framed));
        while (channel->GetState() != PlatformLib::eProcessState::Work && !channel->HasError()) {
            double before = threadCpuSeconds();
            PlatformLib::gProcessManager.Update();
            clientCpu += threadCpuSeconds() - before;
            server.Pump();
        }
        if (channel->HasError()) {
            state.SkipWithError("the connection failed");
            break;
        }
        channel->Stop();
        while (channel->GetState() != PlatformLib::eProcessState::Finished)
            PlatformLib::gProcessManager.Update();
        server.Pump();
    }
    const double perHandshakeMs = clientCpu * 1000.0 / double(state.iterations());
    state.counters["client_cpu_ms"] = benchmark::Counter(perHandshakeMs);
    state.counters["goal_ratio"] = benchmark::Counter(perHandshakeMs > 0 ? 1.0 / perHandshakeMs : 0.0);
}
BENCHMARK(TlsHandshakeOverLoopback)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
