#pragma once

// Replies of the versioned download services: the preamble (signature and header length, both
// u32 little-endian), the header text and the bytes that follow. Shared by the download tests
// and the fuzz seeds.

#include <cstdint>
#include <string>

namespace qotest {

constexpr uint32_t kDownloadReplySignature = 0xAF173990u;

inline std::string downloadReplyPreamble(uint32_t signature, uint32_t headerLength) {
    std::string bytes;
    for (uint32_t word : {signature, headerLength})
        for (int k = 0; k < 4; ++k)
            bytes += char((word >> (8 * k)) & 0xFF);
    return bytes;
}

inline std::string downloadReply(const std::string& header, const std::string& body,
                                 uint32_t signature = kDownloadReplySignature) {
    return downloadReplyPreamble(signature, uint32_t(header.size())) + header + body;
}

// The standard CRC-32 (the one the services announce).
inline uint32_t downloadCrc(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The header of a "newVersion" answer for the whole pack.
inline std::string newVersionHeader(const std::string& pack, int version) {
    return "status = newVersion\nsize = " + std::to_string(pack.size()) +
           "\ncrc = " + std::to_string(downloadCrc(pack)) + "\nversion = " + std::to_string(version) + "\n";
}

// The header of a table download's "ok" answer for the whole package.
inline std::string okTableHeader(const std::string& package) {
    return "status = ok\nsize = " + std::to_string(package.size()) +
           "\ncrc = " + std::to_string(downloadCrc(package)) + "\n";
}

// The raw value after "\"name\": " up to the line's end in a download request's body.
inline std::string requestField(const std::string& body, const std::string& name) {
    const size_t at = body.find("\"" + name + "\": ");
    if (at == std::string::npos)
        return "";
    const size_t from = at + name.size() + 4;
    return body.substr(from, body.find('\n', from) - from);
}

} // namespace qotest
