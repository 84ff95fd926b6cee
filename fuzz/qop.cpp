// Package files held in memory: header parsing, directory walks and lookups, opening and
// reading every entry through the memory file system, and the download fingerprint.

#include "Qo/Qop.h"
#include "Qo/SimpleMemoryFileSystem.h"

#include <cstdint>
#include <cstring>

// Sends the same bytes down three independent routes: a header walk, the meta reader followed by
// the fingerprint, and a file mounted in memory whose entries are opened by path. A rejected
// header does not stop the other two routes. Only an entry that opens calls fuzzReached.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n) {
    static bool initialised = [] {
        // The static's initialiser runs once per process, so the shared manager gets its size
        // before the first input and is not resized between inputs.
        Qo::qopManager.setSize(16);
        return true;
    }();
    (void)initialised;
    // At most 4 MiB, which also keeps the int(n) casts below exact.
    if (n > (1u << 22))
        return 0;

    {
        Qo::MemoryInputStream stream(data, int(n));
        Qo::QopHeader header;
        if (header.read(stream)) {
            Qo::QopHeader::Entry entry;
            // Passing null starts the walk; each returned pointer is handed back to get the next
            // entry, and null ends it.
            for (const unsigned char* p = header.nextEntry(nullptr, entry); p;
                 p = header.nextEntry(p, entry)) {
                Qo::QopHeader::Entry found;
                header.findEntry(Qo::PureString(entry.name, entry.nameLength), found);
            }
            header.findEntry("missing", entry);
        }
    }
    {
        Qo::MemoryInputStream stream(data, int(n));
        Qo::QopMeta meta;
        Qo::readQopMeta(meta, stream);
        // A second stream from offset 0, because the meta reader has already moved the first one.
        Qo::MemoryInputStream again(data, int(n));
        Qo::calculateQopFingerprint(meta, again);
    }

    Qo::SimpleMemoryFileSystem fs;
    fs.errorHandler = &Qo::nullInputStreamErrorHandler;
    fs.setNMaxOpenedFiles(4);
    Qo::SimpleMemoryFileSystem::Node& file = fs.files.add();
    file.name = "F.qop";
    file.data = data;
    file.length = int(n);

    Qo::DynamicArray<Qo::String> names;
    if (fs.getFileList("F.qop|", names, 1) == 0) {
        static unsigned char sink[1 << 16];
        // Shared by all entries: 64 full reads of 64 KiB use it up.
        int budget = 1 << 22; // bytes decoded per input, so that huge declared sizes stay cheap
        for (int i = 0; i < names.count && i < 64 && budget > 0; ++i) {
            Qo::String path("F.qop|");
            path += names[i];
            fs.eexists(path);
            Qo::FileSystemEntryInformation information;
            fs.getInformation(path, information);
            Qo::InputStream* stream = fs.eopen(path);
            if (!stream)
                continue;
            fuzzReached();
            for (;;) {
                int got = stream->read(sink, int(sizeof sink));
                // A read that yields nothing still costs 1, so the budget shrinks on every pass.
                budget -= got > 0 ? got : 1;
                if (got < int(sizeof sink) || budget <= 0)
                    break;
            }
            // Closed on each pass, so streams do not pile up against the limit of 4 set above.
            fs.close(*stream);
        }
        Qo::DynamicArray<Qo::String> sub;
        fs.getFileList("F.qop|a/", sub, 1);
    }
    fs.destroy();
    return 0;
}
