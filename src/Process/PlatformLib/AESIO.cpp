/*
 * Sits between two NetworkIO layers, encrypting in place what goes down and decrypting what comes
 * up. Create must run before any traffic, because the constructor only zeroes the key schedules.
 * NIOReceive carries an incomplete block over to its next call in m_remainder, so input has to
 * arrive in stream order. The default key is separate, process-wide state guarded by s_keyLock.
 */
#include "PlatformLib/AESIO.h"

#include "PlatformLib/Socket.h"

#include "Qo/Aes.h"
#include "Qo/SharedConstants.h"

#include <stdlib.h>
#include <string.h>

namespace PlatformLib {

namespace {

int RoundUpToBlocks(int len) {
    if (len <= 0)
        return 0;
    // Adding 15 and clearing the low four bits rounds up: 17 gives 32, 16 stays 16. Above
    // 0x7FFFFFF0, the largest multiple of 16 in an int, the addition would overflow, so the result
    // is capped.
    return len > 0x7FFFFFF0 ? 0x7FFFFFF0 : (len + AESIO::BlockSize - 1) & ~(AESIO::BlockSize - 1);
}

bool IsHexKeyText(const char* text) {
    if (!text || strlen(text) != 32)
        return false;
    for (int i = 0; i < 32; ++i)
        if (Qo::hexDigitValue(text[i]) < 0)
            return false;
    return true;
}

PLock s_keyLock;
bool s_keySet = false;
Key128Bit s_key;

} // namespace

AESIO::AESIO(NetworkIO* lower, NetworkIO* upper)
    : NetworkIO(Qo::PureString("AES"), lower, upper), m_remainderLength(0) {
    memset(m_cryptKey, 0, sizeof m_cryptKey);
    memset(m_decryptKey, 0, sizeof m_decryptKey);
    memset(m_remainder, 0, sizeof m_remainder);
}

int AESIO::Create(const Key128Bit& key) {
    Qo::aes128CalculateCryptKey(key.GetBytes(), m_cryptKey);
    Qo::aes128CalculateDecryptKey(key.GetBytes(), m_decryptKey);
    return TransportOK;
}

int AESIO::Encrypt(char* data, int len) {
    // Clearing the low four bits rounds down: for 37 bytes whole is 32 and the last 5 stay
    // untouched.
    int whole = len > 0 ? len & ~(BlockSize - 1) : 0;
    for (int i = 0; i < whole; i += BlockSize)
        Qo::aes128CryptWithCryptKey(reinterpret_cast<unsigned char*>(data + i), m_cryptKey);
    return whole;
}

int AESIO::Decrypt(char* data, int len) {
    int whole = len > 0 ? len & ~(BlockSize - 1) : 0;
    for (int i = 0; i < whole; i += BlockSize)
        Qo::aes128DecryptWithDecryptKey(reinterpret_cast<unsigned char*>(data + i), m_decryptKey);
    return whole;
}

int AESIO::NIOReceive(char* data, int len) {
    if (len <= 0)
        return TransportOK;
    // A block begun by the last call is completed from the front of this one.
    char block[BlockSize];
    bool haveBlock = false;
    // With 10 bytes waiting and 25 arriving, 6 complete the old block, 16 are decrypted in place
    // and 3 wait for the next call.
    if (m_remainderLength > 0) {
        int take = BlockSize - m_remainderLength < len ? BlockSize - m_remainderLength : len;
        memcpy(m_remainder + m_remainderLength, data, size_t(take));
        m_remainderLength += take;
        data += take;
        len -= take;
        if (m_remainderLength < BlockSize)
            return TransportOK;
        // Copied out because m_remainder may take this call's tail before the block is handed up.
        memcpy(block, m_remainder, BlockSize);
        m_remainderLength = 0;
        Decrypt(block, BlockSize);
        haveBlock = true;
    }
    const int whole = Decrypt(data, len);
    // The tail is saved before the upper layer is called, so an early return on its failure keeps
    // the remainder correct.
    m_remainderLength = len - whole;
    if (m_remainderLength > 0)
        memcpy(m_remainder, data + whole, size_t(m_remainderLength));
    if (!m_upper)
        return TransportOK;
    if (haveBlock) {
        int code = m_upper->NIOReceive(block, BlockSize);
        if (code != TransportOK)
            return code;
    }
    for (int done = 0; done < whole;) {
        // MaxPiece is a multiple of 16, so each piece holds whole blocks: 100000 bytes go up as
        // 65536 and 34464.
        int piece = whole - done < MaxPiece ? whole - done : MaxPiece;
        int code = m_upper->NIOReceive(data + done, piece);
        if (code != TransportOK)
            return code;
        done += piece;
    }
    return TransportOK;
}

int AESIO::NIOGetSendBufferSize(int len) {
    int rounded = RoundUpToBlocks(len);
    return m_lower ? m_lower->NIOGetSendBufferSize(rounded) : rounded;
}

RCOReference<WriteBuffer> AESIO::NIOCreateSendBuffer(int len) {
    return m_lower ? m_lower->NIOCreateSendBuffer(RoundUpToBlocks(len)) : RCOReference<WriteBuffer>();
}

int AESIO::NIOSend(char* data, int n) {
    // The caller's buffer holds ciphertext afterwards, so sending it again would encrypt it twice.
    Encrypt(data, n);
    if (m_lower)
        m_lower->NIOSend(data, n);
    return TransportOK;
}

// ---- The transport key ------------------------------------------------------------------

Key128Bit AESIO::DefaultKey() {
    {
        // The guard covers the copy of s_key into the return value and ends before the environment
        // is read.
        ScopedLock<PLock> guard(s_keyLock);
        if (s_keySet)
            return s_key;
    }
    const char* setting = getenv("QO_TRANSPORT_KEY");
    // A malformed setting counts as a missing one.
    if (IsHexKeyText(setting))
        return Key128Bit(Qo::PureString(setting, 32));
    return Key128Bit(Qo::PureString(Qo::Constants::transportKey));
}

// Key and flag change under one lock, so DefaultKey cannot see the flag without its key. Layers
// already created keep the schedules computed in Create.
void AESIO::SetDefaultKey(const Key128Bit& key) {
    ScopedLock<PLock> guard(s_keyLock);
    s_key = key;
    s_keySet = true;
}

void AESIO::ResetDefaultKey() {
    ScopedLock<PLock> guard(s_keyLock);
    s_key = Key128Bit();
    s_keySet = false;
}

} // namespace PlatformLib
