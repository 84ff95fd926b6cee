#pragma once

namespace Qo {

// AES-128 (FIPS-197). Schedules are 176 bytes: 11 round keys. The decryption schedule is
// the equivalent-inverse-cipher form (InverseMixColumns on the nine inner round keys).
void aes128CalculateCryptKey(const unsigned char key[16], unsigned char schedule[176]);
void aes128CalculateDecryptKey(const unsigned char key[16], unsigned char schedule[176]);
void aes128CryptWithCryptKey(unsigned char block[16], const unsigned char* schedule);
void aes128DecryptWithDecryptKey(unsigned char block[16], const unsigned char* schedule);

// CBC in place with an all-zero initialisation vector. Only whole 16-byte blocks are
// processed; a trailing part shorter than a block is left as it is.
void aes128CbcCrypt(void* data, int length, const unsigned char key[16]);
void aes128CbcDecrypt(void* data, int length, const unsigned char key[16]);

} // namespace Qo
