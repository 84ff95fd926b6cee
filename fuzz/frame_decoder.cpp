// Feeds untrusted bytes through the receiving side of the game-server transport: the framing
// layer alone or over the AES layer, with the stream cut where the input says. Every payload
// delivered, and whether the stream failed, must equal what the tests' wire codec (written
// apart, AES through OpenSSL) reads from the same bytes.
//
// Input: a flags byte (bit 0: AES), a count k (0 to 15, low four bits) of cut lengths, k
// big-endian 16-bit cut lengths (0 is read as 1), then the stream, handed in pieces of the
// cut lengths in turn (whole when k is 0).

#include "PlatformLib/AESIO.h"
#include "PlatformLib/OrskIO.h"
#include "netserver/GoldenFrames.h"
#include "netserver/WireCodec.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class PayloadSink : public PlatformLib::NetworkIO {
public:
    PayloadSink() : NetworkIO(Qo::PureString("Sink"), nullptr, nullptr) {}

    int NIOReceive(char* data, int len) override {
        payloads.emplace_back(data, data + len);
        return 0;
    }
    int NIOGetSendBufferSize(int len) override { return len; }
    PlatformLib::RCOReference<PlatformLib::WriteBuffer> NIOCreateSendBuffer(int) override {
        return PlatformLib::RCOReference<PlatformLib::WriteBuffer>();
    }
    int NIOSend(char*, int) override { return 5; }

    std::vector<Bytes> payloads;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20))
        return 0;
    const bool aes = (data[0] & 1) != 0;
    const size_t cutCount = data[1] & 15;
    size_t at = 2;
    std::vector<size_t> cuts;
    for (size_t i = 0; i < cutCount && at + 1 < size; ++i, at += 2) {
        size_t cut = size_t(data[at]) << 8 | data[at + 1];
        cuts.push_back(cut ? cut : 1);
    }
    const Bytes stream(data + at, data + size);

    PlatformLib::PPtr<PayloadSink> sink(new PayloadSink());
    PlatformLib::PPtr<PlatformLib::AESIO> cipher;
    PlatformLib::PPtr<PlatformLib::OrskIO> framing;
    PlatformLib::NetworkIO* entry;
    if (aes) {
        cipher = new PlatformLib::AESIO(nullptr, nullptr);
        cipher->Create(PlatformLib::Key128Bit(qotest::golden::transportKey));
        framing = new PlatformLib::OrskIO(cipher, sink);
        entry = cipher;
    } else {
        framing = new PlatformLib::OrskIO(nullptr, sink);
        entry = framing;
    }

    bool failed = false;
    Bytes piece;
    for (size_t done = 0, k = 0; done < stream.size() && !failed; ++k) {
        size_t n = cuts.empty() ? stream.size() : cuts[k % cuts.size()];
        if (n > stream.size() - done)
            n = stream.size() - done;
        // The AES layer deciphers in the caller's buffer.
        piece.assign(stream.begin() + long(done), stream.begin() + long(done + n));
        int code = entry->NIOReceive(reinterpret_cast<char*>(piece.data()), int(n));
        if (code != 0 && code != 5)
            abort();
        failed = code == 5;
        done += n;
    }

    // A header got through the prelude into the framing reader: it delivered a payload or
    // refused the header.
    if (failed || !sink->payloads.empty())
        fuzzReached();

    qotest::WireCodec reference = aes ? qotest::WireCodec(qotest::golden::transportKey) : qotest::WireCodec();
    reference.feed(stream);
    if (reference.failed() != failed || reference.takePayloads() != sink->payloads)
        abort();
    return 0;
}
