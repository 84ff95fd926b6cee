#pragma once

// The peer's side of the game-server framing, written from the frame layout alone and
// sharing no code with the product's layers: a frame writer that takes any pad count, an
// incremental reader, and AES-128-ECB over the framed stream through OpenSSL's EVP.

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace qotest {

using WireBytes = std::vector<uint8_t>;

// One frame: L = payload + pad, P = pad, then the payload and pad bytes of padByte. Any pad
// count and payload size are written as asked (L and P are cut to 16 and 8 bits), so that
// malformed frames can be made too.
WireBytes writeFrame(const WireBytes& payload, int pad, uint8_t padByte = 0);

class WireCodec {
public:
    // Plain framing: P is 0.
    WireCodec();
    // Frames padded with zeros to whole 16-byte blocks, the stream enciphered with the key.
    explicit WireCodec(const uint8_t key[16]);
    ~WireCodec();
    WireCodec(const WireCodec&) = delete;
    WireCodec& operator=(const WireCodec&) = delete;

    bool usesAes() const { return m_encrypt != nullptr; }

    // The wire bytes of one payload.
    WireBytes encode(const WireBytes& payload);
    // The wire bytes of a frame as writeFrame makes it (enciphered with AES; its length must
    // then be whole blocks).
    WireBytes encodeFrame(const WireBytes& frame);

    // Takes any cut of the received stream; whole payloads collect in order.
    void feed(const uint8_t* data, size_t n);
    void feed(const WireBytes& data) { feed(data.data(), data.size()); }
    std::vector<WireBytes> takePayloads();

    // A malformed header was met (P above 15, or L not above P); nothing after it is read.
    bool failed() const { return m_failed; }
    // Deciphered bytes not yet part of a whole frame, and enciphered ones short of a block.
    size_t pendingBytes() const { return m_plain.size() + m_partialBlock; }

private:
    void parse();

    EVP_CIPHER_CTX* m_encrypt;
    EVP_CIPHER_CTX* m_decrypt;
    WireBytes m_plain;
    size_t m_partialBlock;
    std::vector<WireBytes> m_payloads;
    bool m_failed;
};

} // namespace qotest
