/*
 * Encodes keychain items with the platform library's own encoder and stores the results as seeds,
 * one without items and one with three.
 */
#include "corpus/Corpus.h"

#include "PlatformLib/LinuxPlatform.h"

#include <string>
#include <vector>

namespace {

void emit(const std::string& dir, const std::string& name, const PlatformLib::Linux::KeychainItem* items,
          int count) {
    std::vector<char> bytes(PlatformLib::Linux::kKeychainMaxBytes);
    const int n = PlatformLib::Linux::EncodeKeychain(items, count, bytes.data(), int(bytes.size()));
    // A result of zero or less gives an empty seed; a negative count used directly would put the
    // end of the range before its start.
    qotest::writeSeed(dir, name, std::vector<uint8_t>(bytes.begin(), bytes.begin() + (n > 0 ? n : 0)));
}

void seeds(const std::string& dir) {
    emit(dir, "empty", nullptr, 0);
    // Each number is the length of the string before it without its NUL, such as 14 for
    // org.qo.pinball, so the two must change together.
    const PlatformLib::Linux::KeychainItem items[] = {
        {"org.qo.pinball", 14, "user", 4, "0123ABCD-4567-89EF-0123-456789ABCDEF", 36},
        {"org.qo.pinball", 14, "local-player", 12, "G:1234567890123456789", 21},
        {"org.qo.pinball.signin", 21, "user-key", 8, "1001:KEY", 8},
    };
    emit(dir, "three_items", items, 3);
}

qotest::CorpusGenerator generator("keychain_file", seeds);

} // namespace
