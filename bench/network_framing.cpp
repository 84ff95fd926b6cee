// The receiving side of the game-server transport over a stream cut at random places: the
// framing layer alone and over the AES layer, side by side with the tests' wire codec
// (OpenSSL's EVP for AES) on the same bytes and cuts; the ratio is codec time / project time
// (above 1 the project is faster). Then one steady-state message cycle: a buffer from the
// TCP ring, framed (and enciphered), handed back up through the chain and delivered, with
// the allocations it makes per message (the goal is none).

#include "PlatformLib/AESIO.h"
#include "PlatformLib/OrskIO.h"
#include "PlatformLib/TCPBuffer.h"
#include "netserver/GoldenFrames.h"
#include "netserver/WireCodec.h"
#include "support/CountingNew.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using PlatformLib::PPtr;
using PlatformLib::RCOReference;
using PlatformLib::WriteBuffer;

// Counts what arrives at the top of the chain.
class Sink : public PlatformLib::NetworkIO {
public:
    Sink() : NetworkIO(Qo::PureString("Sink"), nullptr, nullptr) {}
    int NIOReceive(char* data, int len) override {
        ++messages;
        bytes += len;
        last = data[0];
        return 0;
    }
    int NIOGetSendBufferSize(int len) override { return GetLower()->NIOGetSendBufferSize(len); }
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int len) override {
        return GetLower()->NIOCreateSendBuffer(len);
    }
    int NIOSend(char* data, int len) override { return GetLower()->NIOSend(data, len); }

    long long messages = 0;
    long long bytes = 0;
    char last = 0;
};

// Stands for the channel: buffers from the TCP ring, and what is sent comes straight back up.
class Loopback : public PlatformLib::NetworkIO {
public:
    Loopback() : NetworkIO(Qo::PureString("Loopback"), nullptr, nullptr) {}
    int NIOReceive(char*, int) override { return 5; }
    int NIOGetSendBufferSize(int len) override { return len; }
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int len) override {
        return PlatformLib::TCPBuffer::Get()->GetBuffer(len, 4);
    }
    int NIOSend(char* data, int len) override { return GetUpper()->NIOReceive(data, len); }
};

struct Chain {
    explicit Chain(bool aes) : bottom(new Loopback()), top(new Sink()) {
        if (aes) {
            cipher = new PlatformLib::AESIO(bottom, nullptr);
            cipher->Create(PlatformLib::Key128Bit(qotest::golden::transportKey));
            framing = new PlatformLib::OrskIO(cipher, top);
        } else {
            framing = new PlatformLib::OrskIO(bottom, top);
        }
    }
    PlatformLib::NetworkIO* entry() const {
        return cipher ? static_cast<PlatformLib::NetworkIO*>(cipher.Get()) : framing.Get();
    }
    PPtr<Loopback> bottom;
    PPtr<Sink> top;
    PPtr<PlatformLib::AESIO> cipher;
    PPtr<PlatformLib::OrskIO> framing;
};

// 4 MiB or so of messages of 1 to 2,000 bytes, on the wire, and random cuts of 1 to 3,000.
struct Stream {
    explicit Stream(bool aes) {
        std::mt19937 random(aes ? 11 : 7);
        qotest::WireCodec codec = aes ? qotest::WireCodec(qotest::golden::transportKey) : qotest::WireCodec();
        while (wire.size() < (4u << 20)) {
            Bytes payload(1 + random() % 2000);
            for (uint8_t& b : payload)
                b = uint8_t(random());
            Bytes frame = codec.encode(payload);
            wire.insert(wire.end(), frame.begin(), frame.end());
            ++messages;
        }
        for (size_t at = 0; at < wire.size();) {
            size_t cut = std::min<size_t>(1 + random() % 3000, wire.size() - at);
            cuts.push_back(cut);
            at += cut;
        }
    }
    Bytes wire;
    std::vector<size_t> cuts;
    long long messages = 0;
};

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void FramingRandomCuts(benchmark::State& state) {
    const bool aes = state.range(0) != 0;
    static const Stream plainStream(false);
    static const Stream aesStream(true);
    const Stream& stream = aes ? aesStream : plainStream;
    Chain chain(aes);
    Bytes scratch(stream.wire.size());
    double projectTime = 0;
    double peerTime = 0;
    for (auto _ : state) {
        // Both sides take a fresh copy: the AES layer deciphers in the caller's buffer.
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(scratch.data(), stream.wire.data(), scratch.size());
        const long long before = chain.top->messages;
        size_t at = 0;
        for (size_t cut : stream.cuts) {
            chain.entry()->NIOReceive(reinterpret_cast<char*>(scratch.data() + at), int(cut));
            at += cut;
        }
        auto t1 = std::chrono::steady_clock::now();
        std::memcpy(scratch.data(), stream.wire.data(), scratch.size());
        qotest::WireCodec codec = aes ? qotest::WireCodec(qotest::golden::transportKey) : qotest::WireCodec();
        at = 0;
        for (size_t cut : stream.cuts) {
            codec.feed(scratch.data() + at, cut);
            at += cut;
        }
        const size_t peerMessages = codec.takePayloads().size();
        auto t2 = std::chrono::steady_clock::now();
        projectTime += seconds(t1 - t0);
        peerTime += seconds(t2 - t1);
        if (chain.top->messages - before != stream.messages || (long long)peerMessages != stream.messages) {
            state.SkipWithError("the two sides read different messages");
            break;
        }
    }
    const double bytes = double(state.iterations()) * double(stream.wire.size());
    state.counters["project_MBps"] = bytes / projectTime / 1e6;
    state.counters["peer_MBps"] = bytes / peerTime / 1e6;
    state.counters["ratio"] = peerTime / projectTime;
}
BENCHMARK(FramingRandomCuts)->ArgName("aes")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void SteadyStateMessageCycle(benchmark::State& state) {
    const bool aes = state.range(0) != 0;
    const int size = int(state.range(1));
    Chain chain(aes);
    Bytes payload(size_t(size), 'M');
    auto cycle = [&] {
        RCOReference<WriteBuffer> buffer = chain.framing->NIOCreateSendBuffer(size);
        buffer->Write(size, reinterpret_cast<const char*>(payload.data()));
        chain.framing->NIOSend(buffer->GetData(), buffer->GetLength());
    };
    for (int i = 0; i < 1000; ++i)
        cycle();
    qotest::AllocationCounter allocations;
    const long long before = chain.top->messages;
    for (auto _ : state)
        cycle();
    const long long messages = chain.top->messages - before;
    state.counters["allocs_per_message"] =
        double(allocations.allocations()) / double(messages > 0 ? messages : 1);
    state.counters["messages/s"] = benchmark::Counter(double(messages), benchmark::Counter::kIsRate);
    if (messages != (long long)state.iterations())
        state.SkipWithError("a message was not delivered");
}
BENCHMARK(SteadyStateMessageCycle)->ArgNames({"aes", "bytes"})->ArgsProduct({{0, 1}, {200, 4000, 60000}});

} // namespace
