#pragma once

// Writer of .qop packages: formats 1 to 3, stored entries, compressed entries
// (encoded by the qoz writer), entries stored against a base (flag 0x40) and guarded ones
// (flag 0x80). Layout: file header, directory, then the entries' data in entry order.
// build() records where each field went so that tests can break one of them.

#include "Qo/SharedConstants.h"
#include "writers/QozWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

struct PackageEntry {
    std::string name;
    unsigned flags = 0; // mode in bits 0 to 2, 0x40 base, 0x80 guarded
    uint32_t size = 0;  // what readers get
    Bytes data;         // the bytes in the package file (stored bytes or the qoz stream)
    Bytes expected;     // what a reader must deliver (the base's bytes for spans)
    // Overrides of the directory fields (for broken packages); -1: the real value.
    int64_t offsetOverride = -1;
    int64_t sizeOverride = -1;
    int64_t storedSizeOverride = -1;
};

struct PackageLayout {
    size_t lengthField = 0;  // directory length L
    size_t maskedCopies = 0; // the three masked copies (formats 2, 3)
    size_t crcField = 0;     // formats 2, 3
    size_t directoryStart = 0;
    uint32_t directoryLength = 0;
    size_t firstEntry = 0;              // offset of the first entry inside the directory
    std::vector<size_t> entryPositions; // offsets of the entries inside the directory
    std::vector<size_t> dataOffsets;    // offsets of the entries' data in the file
};

class PackageWriter {
public:
    explicit PackageWriter(int format = 3) : format(format) {}

    // A stored entry.
    PackageWriter& add(const std::string& name, const Bytes& data, unsigned flags = 0);
    PackageWriter& add(const std::string& name, const std::string& text) {
        return add(name, Bytes(text.begin(), text.end()));
    }
    // A compressed entry in the mode of flags (1 to 4), encoded with the qoz writer's usual
    // blocks (stored blocks between them when withStored; T2 takes the variant).
    PackageWriter& addCompressed(const std::string& name, const Bytes& data, unsigned flags,
                                 bool withStored = false, int variant = 9);
    // An entry whose qoz stream was written by hand.
    PackageWriter& addStream(const std::string& name, const QozWriter& writer, unsigned extraFlags = 0);
    // Bytes as they are with any flags and size (for hand-made cases).
    PackageWriter& addRaw(const std::string& name, unsigned flags, uint32_t size, const Bytes& data);

    Bytes build();
    // build() written to a file; false when it cannot be written.
    bool write(const std::string& path);

    int format;
    int version = 5;
    unsigned checkWord = Qo::Constants::Qop::checkWord;
    unsigned headerWord = Qo::Constants::Qop::headerWord;
    std::string countedText = Qo::Constants::Qop::countedText;
    std::vector<PackageEntry> entries;
    // When set, these plain (unscrambled) bytes are the whole directory and the entries'
    // data still follow it.
    bool useDirectoryOverride = false;
    Bytes directoryOverride;
    PackageLayout layout; // of the last build()

    // Recomputes the size and fingerprint fields of a format-3 package.
    static void refreshFingerprint(Bytes& package);
    // The directory keystream (applying it twice gives the bytes back).
    static void scramble(uint8_t* bytes, size_t n);
    // SHA-256 of the package with offsets 12 to 51 as zeros, as the eight words.
    static void fingerprint(const Bytes& package, uint32_t words[8]);
};

void putU32(Bytes& out, uint32_t v);
void setU32(Bytes& out, size_t at, uint32_t v);
uint32_t getU32(const Bytes& in, size_t at);

} // namespace qotest
