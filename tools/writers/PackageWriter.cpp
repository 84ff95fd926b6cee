/*
 * Collects entries and lays them out as one package in memory. The add calls turn stored bytes,
 * encoded streams or hand-made data into entries, and build() makes the directory from them, then
 * the file header, and appends the entries' data in the same order. The steps in build() depend on
 * each other: data offsets go into the directory before its CRC is taken, the CRC is taken before
 * scrambling, and the format 3 fingerprint comes last because it covers the finished bytes. The
 * add calls return the writer so that they can be chained.
 */
#include "writers/PackageWriter.h"

#include "Qo/Hash.h"
#include "Qo/SharedConstants.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace qotest {

namespace K = Qo::Constants::Qop;

void putU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Overwrites four bytes that must already exist; at() throws std::out_of_range instead of growing
// the buffer.
void setU32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.at(at + size_t(i)) = uint8_t(v >> (8 * i));
}

uint32_t getU32(const Bytes& in, size_t at) {
    return uint32_t(in.at(at)) | (uint32_t(in.at(at + 1)) << 8) | (uint32_t(in.at(at + 2)) << 16) |
           (uint32_t(in.at(at + 3)) << 24);
}

namespace {
void pad4(Bytes& out) {
    while (out.size() % 4)
        out.push_back(0);
}
uint32_t step(uint32_t x, const int s[3]) {
    x ^= x << s[0];
    x ^= x >> s[1];
    x ^= x << s[2];
    return x;
}
} // namespace

PackageWriter& PackageWriter::add(const std::string& name, const Bytes& data, unsigned flags) {
    PackageEntry e;
    e.name = name;
    // The mode bits are cleared because build() writes a stored-size field for an entry with a
    // mode, and a plain entry has none.
    e.flags = flags & ~7u;
    e.size = uint32_t(data.size());
    e.data = data;
    e.expected = data;
    entries.push_back(e);
    return *this;
}

PackageWriter& PackageWriter::addCompressed(const std::string& name, const Bytes& data, unsigned flags,
                                            bool withStored, int variant) {
    // The encoder gets the mode and the 0x80 bit; 0x40 is put back on the entry afterwards.
    QozWriter writer(flags & 0x87u);
    writer.encode(data, withStored, variant);
    return addStream(name, writer, flags & 0x40u);
}

PackageWriter& PackageWriter::addStream(const std::string& name, const QozWriter& writer,
                                        unsigned extraFlags) {
    PackageEntry e;
    e.name = name;
    e.flags = writer.flags() | extraFlags;
    e.size = uint32_t(writer.expected.size());
    e.data = writer.stream;
    e.expected = writer.expected;
    entries.push_back(e);
    return *this;
}

// Leaves expected empty, so a caller who compares output must fill it in.
PackageWriter& PackageWriter::addRaw(const std::string& name, unsigned flags, uint32_t size,
                                     const Bytes& data) {
    PackageEntry e;
    e.name = name;
    e.flags = flags;
    e.size = size;
    e.data = data;
    entries.push_back(e);
    return *this;
}

void PackageWriter::scramble(uint8_t* bytes, size_t n) {
    // Both generators restart from the seeds at each call, so the buffer has to begin at the
    // directory's first byte; a piece from the middle would meet the wrong keystream.
    uint32_t w1 = K::keySeeds[0];
    uint32_t w2 = K::keySeeds[1];
    for (size_t i = 0; i < n; ++i) {
        w1 = step(w1, K::keyShifts1);
        w2 = step(w2, K::keyShifts2);
        uint32_t t = w1 ^ w2;
        bytes[i] ^= uint8_t(t ^ (t >> 16));
    }
}

void PackageWriter::fingerprint(const Bytes& package, uint32_t words[8]) {
    Bytes copy = package;
    // The eight size bytes and the 32 fingerprint bytes count as zeros, so the result doesn't
    // depend on what they held.
    for (size_t i = 12; i < 52 && i < copy.size(); ++i)
        copy[i] = 0;
    Qo::Sha256 sha;
    sha.add(copy.data(), int(copy.size()));
    sha.getValue(words);
}

void PackageWriter::refreshFingerprint(Bytes& package) {
    uint64_t size = package.size();
    for (int i = 0; i < 8; ++i)
        package.at(12 + size_t(i)) = uint8_t(size >> (8 * i));
    uint32_t words[8];
    fingerprint(package, words);
    // The words go out high byte first, unlike the size above, which goes out low byte first.
    for (int w = 0; w < 8; ++w)
        for (int i = 0; i < 4; ++i)
            package.at(20 + size_t(4 * w + i)) = uint8_t(words[w] >> (24 - 8 * i));
}

Bytes PackageWriter::build() {
    if (format < 1 || format > 3)
        throw std::invalid_argument("formats 1 to 3");
    layout = PackageLayout();

    // Directory first (its length fixes where the data start); offsets are filled in below.
    Bytes dir;
    if (format == 3) {
        dir.insert(dir.end(), 32, K::reservedByte);
        putU32(dir, uint32_t(countedText.size()));
        dir.insert(dir.end(), countedText.begin(), countedText.end());
        pad4(dir);
        putU32(dir, headerWord);
    }
    layout.firstEntry = dir.size();
    for (const PackageEntry& e : entries) {
        if (e.name.size() > 255)
            throw std::invalid_argument("entry names hold at most 255 bytes");
        layout.entryPositions.push_back(dir.size());
        putU32(dir, 0);
        putU32(dir, e.sizeOverride >= 0 ? uint32_t(e.sizeOverride) : e.size);
        dir.push_back(uint8_t(e.flags));
        dir.push_back(uint8_t(e.name.size()));
        dir.insert(dir.end(), e.name.begin(), e.name.end());
        // Padding counts from the directory's start: a first entry in formats 1 and 2 with a
        // 5-byte name takes 4 + 4 + 1 + 1 + 5 = 15 bytes, padded to 16.
        pad4(dir);
        if (e.flags & 7u)
            putU32(dir, e.storedSizeOverride >= 0 ? uint32_t(e.storedSizeOverride) : uint32_t(e.data.size()));
    }

    if (useDirectoryOverride) {
        dir = directoryOverride;
        // The recorded positions belong to the replaced directory; clearing them keeps the offset
        // loop below from patching the caller's bytes.
        layout.entryPositions.clear();
    }

    Bytes out = {'Q', 'O', 0x1A, 0xCD};
    putU32(out, uint32_t(version));
    putU32(out, uint32_t(format));
    if (format == 3)
        out.insert(out.end(), 40, 0); // size and fingerprint, below
    else
        putU32(out, headerWord);
    const uint32_t L = uint32_t(dir.size());
    layout.lengthField = out.size();
    putU32(out, L);
    if (format >= 2) {
        layout.maskedCopies = out.size();
        for (uint32_t mask : K::lengthMasks)
            putU32(out, L ^ mask);
        putU32(out, checkWord);
        layout.crcField = out.size();
        putU32(out, 0);
    }
    layout.directoryStart = out.size();
    layout.directoryLength = L;

    // Offsets count from the start of the file, and out already holds the complete header here, so
    // its size plus the directory's is where the first entry's data go.
    size_t dataStart = out.size() + dir.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        const PackageEntry& e = entries[i];
        layout.dataOffsets.push_back(dataStart);
        if (i < layout.entryPositions.size())
            setU32(dir, layout.entryPositions[i],
                   e.offsetOverride >= 0 ? uint32_t(e.offsetOverride) : uint32_t(dataStart));
        dataStart += e.data.size();
    }
    // Taken over the plain directory with its final offsets.
    if (format >= 2)
        setU32(out, layout.crcField, Qo::crc32(dir.data(), int(dir.size())));
    if (format == 3)
        scramble(dir.data(), dir.size());
    out.insert(out.end(), dir.begin(), dir.end());
    for (const PackageEntry& e : entries)
        out.insert(out.end(), e.data.begin(), e.data.end());
    if (format == 3)
        refreshFingerprint(out);
    return out;
}

bool PackageWriter::write(const std::string& path) {
    Bytes bytes = build();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

} // namespace qotest
