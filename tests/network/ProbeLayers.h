#pragma once

// Layers that sit at the ends of a transport chain in the tests: the bottom one stands for
// the channel and socket (it hands out send buffers and records what is sent), the top one
// for the application (it records what is delivered). Either can be told to act during a
// call, as the TLS layer or a receiver that answers would.

#include "PlatformLib/NetworkIO.h"
#include "PlatformLib/Socket.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qotest {

using Bytes = std::vector<uint8_t>;

class BottomProbe : public PlatformLib::NetworkIO {
public:
    BottomProbe() : NetworkIO(Qo::PureString("BottomProbe"), nullptr, nullptr) {}

    int NIOReceive(char*, int) override { return PlatformLib::TransportFailed; }
    int NIOGetSendBufferSize(int len) override { return len; }
    PlatformLib::RCOReference<PlatformLib::WriteBuffer> NIOCreateSendBuffer(int len) override {
        ++buffersMade;
        return PlatformLib::RCOReference<PlatformLib::WriteBuffer>(new PlatformLib::WriteBuffer(len));
    }
    bool NIOCanSend(int) const override { return true; }
    int NIOGetMaxSendSize() const override { return 1 << 20; }
    int NIOSend(char* data, int len) override {
        sent.insert(sent.end(), data, data + len);
        ++sends;
        if (onSend)
            onSend(data, len);
        return sendResult;
    }
    int NIOIsConnected() override { return 0; }

    // Hands bytes up the chain, as the channel does with what the socket received.
    int deliver(Bytes bytes) {
        return GetUpper()->NIOReceive(reinterpret_cast<char*>(bytes.data()), int(bytes.size()));
    }

    Bytes sent;
    int sends = 0;
    int buffersMade = 0;
    int sendResult = 0;
    std::function<void(char*, int)> onSend;
};

class TopProbe : public PlatformLib::NetworkIO {
public:
    TopProbe() : NetworkIO(Qo::PureString("TopProbe"), nullptr, nullptr) {}

    int NIOReceive(char* data, int len) override {
        received.emplace_back(data, data + len);
        if (onReceive)
            onReceive(received.back());
        return receiveResult;
    }
    int NIOGetSendBufferSize(int len) override { return GetLower()->NIOGetSendBufferSize(len); }
    PlatformLib::RCOReference<PlatformLib::WriteBuffer> NIOCreateSendBuffer(int len) override {
        return GetLower()->NIOCreateSendBuffer(len);
    }
    int NIOSend(char* data, int len) override { return GetLower()->NIOSend(data, len); }

    // Builds a message in a buffer from the chain and sends it, as the application does.
    int send(const Bytes& payload) {
        PlatformLib::RCOReference<PlatformLib::WriteBuffer> buffer = NIOCreateSendBuffer(int(payload.size()));
        buffer->Write(int(payload.size()), reinterpret_cast<const char*>(payload.data()));
        return GetLower()->NIOSend(buffer->GetData(), buffer->GetLength());
    }

    std::vector<Bytes> received;
    int receiveResult = 0;
    std::function<void(const Bytes&)> onReceive;
};

} // namespace qotest
