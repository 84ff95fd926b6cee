// Text and bytes from the download path: the first byte picks the announced-hash check of a
// configuration address (0), the split of a header line (1), the validation of a package
// file (2) or the start of a Content-Range answer (3); the rest is the input. Every result
// stays inside its input.

#include "PlatformLib/GameServerConfig.h"
#include "PlatformLib/HTTPConnection.h"
#include "PlatformLib/HTTPDownloadFileEx.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

using namespace PlatformLib;

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

const char* PackagePath() {
    static char path[] = "/tmp/qo_fuzz_download_XXXXXX";
    static bool made = false;
    if (!made) {
        int fd = mkstemp(path);
        if (fd >= 0)
            close(fd);
        made = true;
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int n = int(size - 1);
    const Qo::PureString input(text, n);
    fuzzReached();
    switch (data[0] % 4) {
    case 0: {
        Qo::PureString hash;
        if (GameServerConfig::AnnouncedHash(input, hash)) {
            Check(hash.getLength() >= 0 && hash.getText() >= text &&
                  hash.getText() + hash.getLength() <= text + n);
            Check(GameServerConfig::SameHash(hash, hash));
        }
        break;
    }
    case 1: {
        Qo::String name, value;
        if (SplitHeaderLine(input, name, value)) {
            Check(name.getLength() + value.getLength() < n || n == 0);
            Check(!memchr(text, '\r', size_t(n)) && !memchr(text, '\n', size_t(n)));
        }
        break;
    }
    case 3: {
        int64_t first = -1;
        if (ParseContentRangeStart(input, first))
            Check(first >= 0 && memchr(text, '-', size_t(n)) && memchr(text, '/', size_t(n)));
        break;
    }
    default: {
        FILE* file = fopen(PackagePath(), "wb");
        if (!file)
            return 0;
        fwrite(text, 1, size_t(n), file);
        fclose(file);
        ValidatePackageFile(Qo::PureString(PackagePath()));
        break;
    }
    }
    return 0;
}
