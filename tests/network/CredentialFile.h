#pragma once

// Test-only writer of the credential cache file's content: version, count, entries (auth id,
// user id, key) and, from version 2, the last auth id. A cut leaves the bytes short.

#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

struct CredentialEntry {
    std::string authId;
    uint64_t userId = 0;
    std::string key;
};

inline void putText8(std::vector<uint8_t>& out, const std::string& text) {
    out.push_back(uint8_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// count < 0: the number of entries.
inline std::vector<uint8_t> credentialFile(int version, const std::vector<CredentialEntry>& entries,
                                           const std::string& lastId, int count = -1) {
    std::vector<uint8_t> out;
    out.push_back(uint8_t(version));
    out.push_back(uint8_t(count < 0 ? int(entries.size()) : count));
    for (const CredentialEntry& entry : entries) {
        putText8(out, entry.authId);
        for (int i = 7; i >= 0; --i)
            out.push_back(uint8_t(entry.userId >> (8 * i)));
        putText8(out, entry.key);
    }
    if (version >= 2)
        putText8(out, lastId);
    return out;
}

} // namespace qotest
