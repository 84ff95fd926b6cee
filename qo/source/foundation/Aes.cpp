/*
 * AES-128 on single 16-byte blocks and in CBC mode over whole buffers, always in place. The lookup
 * tables are computed at compile time, and both the key schedules and the block functions read
 * them. A schedule is 176 bytes, eleven 16-byte round keys, and must come from the calculate
 * function that matches the direction, because the two kinds differ in the middle nine round keys.
 * The CBC functions try OpenSSL first and run the table code only when OpenSSL's cipher could not
 * be set up, so both paths must give identical bytes.
 */
#include "Qo/Aes.h"

#include "Qo/Fatal.h"

#include <openssl/evp.h>

#include <cstdint>
#include <cstring>

namespace Qo {

namespace {

// Multiplies by x in GF(2^8): the bit shifted out of the top is folded back as 0x1B, so 0x80 gives
// 0x1B.
constexpr uint8_t xtime(uint8_t x) {
    return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

// Shift-and-add multiplication with XOR as the addition. For b = 3 it yields a ^ xtime(a), so
// gmul(0x80, 3) is 0x80 ^ 0x1B = 0x9B.
constexpr uint8_t gmul(uint8_t a, uint8_t b) {
    uint8_t p = 0;
    while (b) {
        if (b & 1)
            p ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return p;
}

constexpr uint8_t ginverse(uint8_t x) {
    // x^254 is the multiplicative inverse in GF(2^8); 0 maps to 0.
    uint8_t result = 1;
    uint8_t base = x;
    // Square and multiply: 254 is 2 + 4 + ... + 128, so the result gathers every repeated square
    // of x except x itself.
    int e = 254;
    while (e) {
        if (e & 1)
            result = gmul(result, base);
        base = gmul(base, base);
        e >>= 1;
    }
    return x ? result : 0;
}

constexpr uint8_t rotl8(uint8_t x, int k) {
    return uint8_t((x << k) | (x >> (8 - k)));
}

// b0 lands in the top byte. The casts come before the shifts because a promoted int could overflow
// at << 24.
constexpr uint32_t word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return uint32_t(b0) << 24 | uint32_t(b1) << 16 | uint32_t(b2) << 8 | uint32_t(b3);
}

// Zero is handled apart because a 32-bit shift by 32 is undefined; the table constructor does pass
// 0.
constexpr uint32_t ror32(uint32_t x, int k) {
    return k == 0 ? x : (x >> k) | (x << (32 - k));
}

// S-boxes and round tables, built at compile time from the field arithmetic.
struct Tables {
    uint8_t sbox[256];
    uint8_t inverseSbox[256];
    uint32_t te[4][256];
    uint32_t td[4][256];

    // The first loop must finish before the second, since inverseSbox is filled in the order of s,
    // not of i. Entry 0 has inverse 0, so sbox[0] is 0x63 and inverseSbox[0x63] is 0.
    constexpr Tables() : sbox(), inverseSbox(), te(), td() {
        for (int i = 0; i < 256; ++i) {
            uint8_t b = ginverse(uint8_t(i));
            uint8_t s = uint8_t(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
            sbox[i] = s;
            inverseSbox[s] = uint8_t(i);
        }
        for (int i = 0; i < 256; ++i) {
            uint8_t s = sbox[i];
            uint32_t e = word(gmul(s, 2), s, s, gmul(s, 3));
            uint8_t v = inverseSbox[i];
            uint32_t d = word(gmul(v, 14), gmul(v, 9), gmul(v, 13), gmul(v, 11));
            // Each further table is the first rotated right by a byte, one per row of the state.
            // For i = 0, te[0] holds 0xC66363A5 and te[1] holds 0xA5C66363.
            for (int k = 0; k < 4; ++k) {
                te[k][i] = ror32(e, 8 * k);
                td[k][i] = ror32(d, 8 * k);
            }
        }
    }
};

constexpr Tables tables;

const uint8_t roundConstants[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};

uint32_t load(const unsigned char* p) {
    return word(p[0], p[1], p[2], p[3]);
}

void store(unsigned char* p, uint32_t w) {
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

uint32_t inverseMixColumn(uint32_t w) {
    // td[k][sbox[x]] undoes the substitution, leaving InverseMixColumns alone.
    return tables.td[0][tables.sbox[w >> 24]] ^ tables.td[1][tables.sbox[(w >> 16) & 0xFF]] ^
           tables.td[2][tables.sbox[(w >> 8) & 0xFF]] ^ tables.td[3][tables.sbox[w & 0xFF]];
}

} // namespace

// Expands the key into 44 big-endian words, four per round key, the first four being the key
// itself. The key is read in full before anything is stored.
void aes128CalculateCryptKey(const unsigned char key[16], unsigned char schedule[176]) {
    uint32_t w[44];
    for (int i = 0; i < 4; ++i)
        w[i] = load(key + 4 * i);
    for (int i = 4; i < 44; ++i) {
        uint32_t t = w[i - 1];
        // The first word of each round key takes the previous word rotated by a byte, substituted,
        // and XORed with a round constant in its top byte; i = 4 uses constant 0 and i = 40
        // constant 9.
        if (i % 4 == 0) {
            t = (t << 8) | (t >> 24);
            t = word(tables.sbox[t >> 24], tables.sbox[(t >> 16) & 0xFF], tables.sbox[(t >> 8) & 0xFF],
                     tables.sbox[t & 0xFF]);
            t ^= uint32_t(roundConstants[i / 4 - 1]) << 24;
        }
        w[i] = w[i - 4] ^ t;
    }
    for (int i = 0; i < 44; ++i)
        store(schedule + 4 * i, w[i]);
}

// Round keys 1 to 9 go through InverseMixColumns so that decryption can use combined tables too:
// the step is linear, so applying it to state and key separately equals applying it to their XOR.
// The first and last round keys stay as they are.
void aes128CalculateDecryptKey(const unsigned char key[16], unsigned char schedule[176]) {
    aes128CalculateCryptKey(key, schedule);
    for (int i = 4; i < 40; ++i)
        store(schedule + 4 * i, inverseMixColumn(load(schedule + 4 * i)));
}

void aes128CryptWithCryptKey(unsigned char block[16], const unsigned char* schedule) {
    const auto& te = tables.te;
    uint32_t s0 = load(block) ^ load(schedule);
    uint32_t s1 = load(block + 4) ^ load(schedule + 4);
    uint32_t s2 = load(block + 8) ^ load(schedule + 8);
    uint32_t s3 = load(block + 12) ^ load(schedule + 12);
    for (int round = 1; round < 10; ++round) {
        const unsigned char* rk = schedule + 16 * round;
        // One lookup per byte does substitution, row shift and column mix together. The row shift
        // is in the choice of words: s0, s1, s2, s3 for column 0. All four results need the old
        // state, hence the temporaries.
        uint32_t t0 = te[0][s0 >> 24] ^ te[1][(s1 >> 16) & 0xFF] ^ te[2][(s2 >> 8) & 0xFF] ^
                      te[3][s3 & 0xFF] ^ load(rk);
        uint32_t t1 = te[0][s1 >> 24] ^ te[1][(s2 >> 16) & 0xFF] ^ te[2][(s3 >> 8) & 0xFF] ^
                      te[3][s0 & 0xFF] ^ load(rk + 4);
        uint32_t t2 = te[0][s2 >> 24] ^ te[1][(s3 >> 16) & 0xFF] ^ te[2][(s0 >> 8) & 0xFF] ^
                      te[3][s1 & 0xFF] ^ load(rk + 8);
        uint32_t t3 = te[0][s3 >> 24] ^ te[1][(s0 >> 16) & 0xFF] ^ te[2][(s1 >> 8) & 0xFF] ^
                      te[3][s2 & 0xFF] ^ load(rk + 12);
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // The last round has no column mix, so it uses the plain S-box.
    const uint8_t* sb = tables.sbox;
    const unsigned char* rk = schedule + 160;
    store(block, word(sb[s0 >> 24], sb[(s1 >> 16) & 0xFF], sb[(s2 >> 8) & 0xFF], sb[s3 & 0xFF]) ^ load(rk));
    store(block + 4,
          word(sb[s1 >> 24], sb[(s2 >> 16) & 0xFF], sb[(s3 >> 8) & 0xFF], sb[s0 & 0xFF]) ^ load(rk + 4));
    store(block + 8,
          word(sb[s2 >> 24], sb[(s3 >> 16) & 0xFF], sb[(s0 >> 8) & 0xFF], sb[s1 & 0xFF]) ^ load(rk + 8));
    store(block + 12,
          word(sb[s3 >> 24], sb[(s0 >> 16) & 0xFF], sb[(s1 >> 8) & 0xFF], sb[s2 & 0xFF]) ^ load(rk + 12));
}

// Takes the round keys from last to first. Rows shift the other way than in encryption, so column
// 0 draws on s0, s3, s2, s1.
void aes128DecryptWithDecryptKey(unsigned char block[16], const unsigned char* schedule) {
    const auto& td = tables.td;
    const unsigned char* last = schedule + 160;
    uint32_t s0 = load(block) ^ load(last);
    uint32_t s1 = load(block + 4) ^ load(last + 4);
    uint32_t s2 = load(block + 8) ^ load(last + 8);
    uint32_t s3 = load(block + 12) ^ load(last + 12);
    for (int round = 9; round >= 1; --round) {
        const unsigned char* rk = schedule + 16 * round;
        uint32_t t0 = td[0][s0 >> 24] ^ td[1][(s3 >> 16) & 0xFF] ^ td[2][(s2 >> 8) & 0xFF] ^
                      td[3][s1 & 0xFF] ^ load(rk);
        uint32_t t1 = td[0][s1 >> 24] ^ td[1][(s0 >> 16) & 0xFF] ^ td[2][(s3 >> 8) & 0xFF] ^
                      td[3][s2 & 0xFF] ^ load(rk + 4);
        uint32_t t2 = td[0][s2 >> 24] ^ td[1][(s1 >> 16) & 0xFF] ^ td[2][(s0 >> 8) & 0xFF] ^
                      td[3][s3 & 0xFF] ^ load(rk + 8);
        uint32_t t3 = td[0][s3 >> 24] ^ td[1][(s2 >> 16) & 0xFF] ^ td[2][(s1 >> 8) & 0xFF] ^
                      td[3][s0 & 0xFF] ^ load(rk + 12);
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    const uint8_t* ib = tables.inverseSbox;
    store(block,
          word(ib[s0 >> 24], ib[(s3 >> 16) & 0xFF], ib[(s2 >> 8) & 0xFF], ib[s1 & 0xFF]) ^ load(schedule));
    store(block + 4, word(ib[s1 >> 24], ib[(s0 >> 16) & 0xFF], ib[(s3 >> 8) & 0xFF], ib[s2 & 0xFF]) ^
                         load(schedule + 4));
    store(block + 8, word(ib[s2 >> 24], ib[(s1 >> 16) & 0xFF], ib[(s0 >> 8) & 0xFF], ib[s3 & 0xFF]) ^
                         load(schedule + 8));
    store(block + 12, word(ib[s3 >> 24], ib[(s2 >> 16) & 0xFF], ib[(s1 >> 8) & 0xFF], ib[s0 & 0xFF]) ^
                          load(schedule + 12));
}

namespace {

// CBC through OpenSSL's EVP (the processor's AES instructions where it has them), with the
// engine's conventions: zero initialisation vector, whole blocks, in place. False when the
// cipher could not be set up; the data is then untouched.
bool evpCbc(bool encrypt, unsigned char* data, int length, const unsigned char key[16]) {
    static const unsigned char zeroIv[16] = {};
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (context == nullptr)
        return false;
    // With padding on, decryption would hold back the final block; with it off, the update call
    // alone delivers every byte and no final call is needed.
    bool ready = EVP_CipherInit_ex(context, EVP_aes_128_cbc(), nullptr, key, zeroIv, encrypt ? 1 : 0) == 1 &&
                 EVP_CIPHER_CTX_set_padding(context, 0) == 1;
    int produced = 0;
    // The buffer may already be partly overwritten here, so returning false would let the caller's
    // fallback process altered data.
    if (ready && (EVP_CipherUpdate(context, data, &produced, data, length) != 1 || produced != length))
        fatal("AES-128-CBC: the cipher failed half-way");
    EVP_CIPHER_CTX_free(context);
    return ready;
}

} // namespace

void aes128CbcCrypt(void* data, int length, const unsigned char key[16]) {
    unsigned char* p = static_cast<unsigned char*>(data);
    // A trailing partial block is left unchanged: 35 bytes become 32. Anything below 16, negative
    // lengths included, becomes 0.
    length = length >= 16 ? length & ~15 : 0;
    if (length == 0 || evpCbc(true, p, length, key))
        return;
    unsigned char schedule[176];
    aes128CalculateCryptKey(key, schedule);
    // The chain starts at zero on every call, so encrypting a buffer in two calls differs from
    // encrypting it in one.
    unsigned char chain[16] = {};
    for (; length >= 16; length -= 16, p += 16) {
        for (int i = 0; i < 16; ++i)
            p[i] ^= chain[i];
        aes128CryptWithCryptKey(p, schedule);
        std::memcpy(chain, p, 16);
    }
}

void aes128CbcDecrypt(void* data, int length, const unsigned char key[16]) {
    unsigned char* p = static_cast<unsigned char*>(data);
    length = length >= 16 ? length & ~15 : 0;
    if (length == 0 || evpCbc(false, p, length, key))
        return;
    unsigned char schedule[176];
    aes128CalculateDecryptKey(key, schedule);
    unsigned char chain[16] = {};
    for (; length >= 16; length -= 16, p += 16) {
        // The ciphertext is saved first because decryption overwrites it, and the next block needs
        // it as its chain value.
        unsigned char cipher[16];
        std::memcpy(cipher, p, 16);
        aes128DecryptWithDecryptKey(p, schedule);
        for (int i = 0; i < 16; ++i)
            p[i] ^= chain[i];
        std::memcpy(chain, cipher, 16);
    }
}

} // namespace Qo
