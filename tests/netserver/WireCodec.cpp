/*
 * Builds and reads length-prefixed frames, optionally through AES-128-ECB. encode picks the
 * padding and goes through writeFrame and encodeFrame; feed deciphers into m_plain, where parse
 * cuts whole frames into m_payloads for takePayloads. Separate cipher contexts serve the two
 * directions, and incomplete input stays buffered between feeds.
 */
#include "netserver/WireCodec.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace qotest {

WireBytes writeFrame(const WireBytes& payload, int pad, uint8_t padByte) {
    // A negative pad adds no bytes, yet its low 8 bits still go into P: -1 writes 0xFF.
    const size_t length = payload.size() + size_t(pad < 0 ? 0 : pad);
    WireBytes frame;
    frame.push_back(uint8_t(length >> 8));
    frame.push_back(uint8_t(length));
    frame.push_back(uint8_t(pad));
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.insert(frame.end(), size_t(pad < 0 ? 0 : pad), padByte);
    return frame;
}

namespace {

EVP_CIPHER_CTX* makeCipher(const uint8_t key[16], bool encrypt) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context ||
        EVP_CipherInit_ex(context, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) != 1)
        throw std::runtime_error("WireCodec: cipher set-up failed");
    // With EVP padding on, decryption would hold back the last whole block until finalised, and
    // feed would lag behind the stream.
    EVP_CIPHER_CTX_set_padding(context, 0);
    return context;
}

} // namespace

WireCodec::WireCodec() : m_encrypt(nullptr), m_decrypt(nullptr), m_partialBlock(0), m_failed(false) {}

WireCodec::WireCodec(const uint8_t key[16])
    : m_encrypt(makeCipher(key, true)), m_decrypt(makeCipher(key, false)), m_partialBlock(0),
      m_failed(false) {}

WireCodec::~WireCodec() {
    // Both contexts are null in plain mode, which the free function accepts.
    EVP_CIPHER_CTX_free(m_encrypt);
    EVP_CIPHER_CTX_free(m_decrypt);
}

WireBytes WireCodec::encode(const WireBytes& payload) {
    int pad = 0;
    // The 3 header bytes count towards the block: a 5-byte payload gets 8 pad bytes, 13 gets 0 and
    // 14 gets 15.
    if (usesAes())
        pad = int((16 - (3 + payload.size()) % 16) % 16);
    return encodeFrame(writeFrame(payload, pad));
}

WireBytes WireCodec::encodeFrame(const WireBytes& frame) {
    if (!usesAes())
        return frame;
    if (frame.size() % 16 != 0)
        throw std::runtime_error("WireCodec: an enciphered frame must fill whole blocks");
    WireBytes out(frame.size());
    int written = 0;
    if (EVP_CipherUpdate(m_encrypt, out.data(), &written, frame.data(), int(frame.size())) != 1 ||
        size_t(written) != frame.size())
        throw std::runtime_error("WireCodec: enciphering failed");
    return out;
}

void WireCodec::feed(const uint8_t* data, size_t n) {
    if (n == 0)
        return;
    if (!usesAes()) {
        m_plain.insert(m_plain.end(), data, data + n);
    } else {
        // EVP keeps a block that is not complete yet until the next update.
        WireBytes out(n + 16);
        int written = 0;
        if (EVP_CipherUpdate(m_decrypt, out.data(), &written, data, int(n)) != 1)
            throw std::runtime_error("WireCodec: deciphering failed");
        m_plain.insert(m_plain.end(), out.begin(), out.begin() + written);
        // Feeding 10 bytes twice leaves 10, then 4, since the second call completes a block.
        m_partialBlock = (m_partialBlock + n) % 16;
    }
    parse();
}

void WireCodec::parse() {
    size_t at = 0;
    while (!m_failed && m_plain.size() - at >= 3) {
        const size_t length = size_t(m_plain[at]) << 8 | m_plain[at + 1];
        const size_t pad = m_plain[at + 2];
        // Equality fails too, so a frame with an empty payload is malformed.
        if (pad > 15 || length <= pad) {
            m_failed = true;
            break;
        }
        // at still points to the header, so the next feed reads this frame again from its start.
        if (m_plain.size() - at - 3 < length)
            break;
        const uint8_t* payload = m_plain.data() + at + 3;
        m_payloads.emplace_back(payload, payload + (length - pad));
        at += 3 + length;
    }
    m_plain.erase(m_plain.begin(), m_plain.begin() + long(at));
}

std::vector<WireBytes> WireCodec::takePayloads() {
    std::vector<WireBytes> taken;
    taken.swap(m_payloads);
    return taken;
}

} // namespace qotest
