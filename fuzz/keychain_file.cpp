// Reads untrusted bytes as the keychain file and writes what it took back: a file the reader
// accepts must encode to the very same bytes.

#include "PlatformLib/LinuxPlatform.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace PlatformLib::Linux;
    if (size > size_t(kKeychainMaxBytes) + 1)
        return 0;
    static KeychainItem items[kKeychainMaxItems];
    const int count = ParseKeychain(reinterpret_cast<const char*>(data), int(size), items, kKeychainMaxItems);
    if (count < 0)
        return 0;
    fuzzReached();
    static std::vector<char> again(kKeychainMaxBytes);
    const int n = EncodeKeychain(items, count, again.data(), int(again.size()));
    if (n < 0 || size_t(n) != size || memcmp(again.data(), data, size) != 0)
        __builtin_trap();
    return 0;
}
