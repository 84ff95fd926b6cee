#pragma once

// The AES layer of the transport: AES-128 in ECB mode over the framed stream, each 16-byte
// block on its own. The framing layer above pads every packet to whole blocks.

#include "PlatformLib/Key128Bit.h"
#include "PlatformLib/NetworkIO.h"

namespace PlatformLib {

class AESIO : public NetworkIO {
public:
    static const int BlockSize = 16;
    // The most bytes handed up in one NIOReceive.
    static const int MaxPiece = 65536;

    AESIO(NetworkIO* lower, NetworkIO* upper);

    // Computes both key schedules; always 0.
    int Create(const Key128Bit& key);

    // Transform every whole block in place, leave a trailing partial block as it is, and
    // return the count of bytes transformed.
    int Encrypt(char* data, int len);
    int Decrypt(char* data, int len);

    // Decrypts the stream cut anywhere: whole blocks go up (decrypted in the caller's
    // buffer), a trailing partial block waits for the next call. The upper layer's first
    // failure, else 0.
    int NIOReceive(char* data, int len) override;
    // len rounded up to whole blocks, as the layer below counts it.
    int NIOGetSendBufferSize(int len) override;
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int len) override;
    // Encrypts the n bytes in place (whole blocks) and hands them down; 0 whatever happens
    // below, where the channel records its own failures.
    int NIOSend(char* data, int n) override;

    int GetRemainderLength() const { return m_remainderLength; }

    // The transport key the channel gives its AES layer. A setting: SetDefaultKey, else
    // "QO_TRANSPORT_KEY" in the environment (exactly 32 hex digits), else the built-in
    // default. Never logged.
    static Key128Bit DefaultKey();
    static void SetDefaultKey(const Key128Bit& key);
    // Back to the environment or the built-in default.
    static void ResetDefaultKey();

private:
    unsigned char m_cryptKey[176];
    unsigned char m_decryptKey[176];
    unsigned char m_remainder[BlockSize];
    int m_remainderLength;
};

} // namespace PlatformLib
