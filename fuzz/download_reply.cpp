// Untrusted bytes as a download service's reply: preamble, header and pack bytes, handed to the
// reply reader in chunks whose lengths the input's first bytes choose. Whatever the cut, the
// body the reader passes on must be the same bytes.

#include "Catalogue/PackDownloader.h"

#include <stddef.h>
#include <stdint.h>
#include <string>

namespace {

std::string readAll(const uint8_t* data, size_t size, const uint8_t* cuts, size_t cutCount,
                    cDownloadReplyReader& reader) {
    std::string body;
    size_t at = 0;
    for (size_t i = 0; at < size; ++i) {
        size_t n = cutCount ? size_t(cuts[i % cutCount]) + 1 : size;
        if (n > size - at)
            n = size - at;
        const char* out = nullptr;
        int outLength = 0;
        reader.Feed(reinterpret_cast<const char*>(data + at), int(n), out, outLength);
        if (outLength < 0 ||
            (outLength > 0 && (out < reinterpret_cast<const char*>(data + at) ||
                               out + outLength > reinterpret_cast<const char*>(data + at + n))))
            __builtin_trap();
        body.append(out ? out : "", size_t(outLength));
        at += n;
    }
    return body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    // The first byte says how many of the following bytes are chunk lengths.
    const size_t cutCount = data[0] % 8 < size - 1 ? data[0] % 8 : size - 1;
    const uint8_t* cuts = data + 1;
    const uint8_t* reply = data + 1 + cutCount;
    const size_t replySize = size - 1 - cutCount;

    cDownloadReplyReader whole, pieces;
    const std::string a = readAll(reply, replySize, nullptr, 0, whole);
    const std::string b = readAll(reply, replySize, cuts, cutCount, pieces);
    if (whole.GetState() != pieces.GetState() || a != b)
        __builtin_trap();
    if (whole.GetState() == cDownloadReplyReader::Body) {
        fuzzReached();
        int64_t value = 0;
        for (const char* key : {"size", "crc", "version"})
            GetReplyNumber(whole.GetHeader(), key, -0x7FFFFFFFll - 1, 0xFFFFFFFFll, value);
        IsReplyWord(whole.GetHeader(), "status", "ok");
    }
    return 0;
}
