// Package headers and directories read from memory: the three formats, every rejection of
// a broken header, lookups, and the fingerprint that validates a downloaded package.

#include "Qo/Qop.h"
#include "support/CountingNew.h"
#include "writers/PackageWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using qotest::Bytes;
using qotest::PackageWriter;

namespace {

PackageWriter samplePackage(int format) {
    PackageWriter w(format);
    w.add("a.txt", "alpha");
    w.add("data.cfg", "config");
    w.add("", "unnamed");
    return w;
}

// The header has to keep its own copy of the directory, because callers pass temporary bytes and
// do lookups after those are gone.
bool readHeader(const Bytes& bytes, Qo::QopHeader& header) {
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    return header.read(stream);
}

// Starts from a new header each time, so nothing left from an earlier read can affect the result.
bool parses(const Bytes& bytes) {
    Qo::QopHeader header;
    return readHeader(bytes, header);
}

// The name is given as a pointer and a length, so it is built from both instead of relying on a
// terminator.
std::string nameOf(const Qo::QopHeader::Entry& e) {
    return std::string(e.name, size_t(e.nameLength));
}

} // namespace

TEST(QopHeader, ReadsEachFormatWithItsOwnHeaderFields) {
    for (int format = 1; format <= 3; ++format) {
        SCOPED_TRACE(format);
        PackageWriter w = samplePackage(format);
        // Four different bytes, so a wrong byte order would show.
        w.headerWord = 0x01020304;
        Bytes bytes = w.build();
        Qo::QopHeader header;
        ASSERT_TRUE(readHeader(bytes, header));
        EXPECT_EQ(header.format, format);
        EXPECT_EQ(header.headerWord, 0x01020304u);
        EXPECT_EQ(header.directoryLength, int(w.layout.directoryLength));
        if (format == 3) {
            // The file size and fingerprint are read from format 3 headers; for the other two
            // formats they stay zero. The writer's calculation over the finished bytes must give
            // the words stored in those same bytes.
            EXPECT_EQ(header.fileSize, bytes.size());
            uint32_t words[8];
            PackageWriter::fingerprint(bytes, words);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(header.fingerprint[i], words[i]);
        } else {
            EXPECT_EQ(header.fileSize, 0u);
            EXPECT_EQ(header.fingerprint[0], 0u);
        }
        Qo::QopHeader::Entry e;
        ASSERT_TRUE(header.findEntry("data.cfg", e));
        EXPECT_EQ(e.offset, w.layout.dataOffsets[1]);
        EXPECT_EQ(e.size, 6u);
        // An entry that isn't compressed reports its plain size as its stored size, 6 for the text
        // config.
        EXPECT_EQ(e.storedSize, 6u);
        EXPECT_TRUE(header.findEntry("", e)); // an empty name finds the entry without a name
        EXPECT_EQ(e.offset, w.layout.dataOffsets[2]);
    }
}

TEST(QopHeader, FormatOneHasNoCopiesNoCrcAndNoScramble) {
    // Format 1: the directory follows L directly, in plain text.
    Bytes one = samplePackage(1).build();
    // The directory starts at byte 20 here. Within an entry the flags are at byte 8, the name
    // length at byte 9 and the name itself from byte 10.
    EXPECT_EQ(std::memcmp(one.data() + 20 + 10, "a.txt", 5), 0);
    // Format 2 has the copies and the CRC but the names are still readable.
    PackageWriter two = samplePackage(2);
    Bytes bytes2 = two.build();
    EXPECT_EQ(two.layout.directoryStart, 40u);
    EXPECT_EQ(std::memcmp(bytes2.data() + 40 + 10, "a.txt", 5), 0);
    // Format 3 scrambles them.
    PackageWriter three = samplePackage(3);
    Bytes bytes3 = three.build();
    // A format 3 directory has other fields ahead of its entries, so firstEntry is added to reach
    // the place where the plain name would be.
    EXPECT_NE(
        std::memcmp(bytes3.data() + three.layout.directoryStart + three.layout.firstEntry + 10, "a.txt", 5),
        0);
}

TEST(QopHeader, RejectsEveryBrokenHeaderField) {
    struct Case {
        const char* what;
        // Selects a package that has the field to be damaged; format 1, for example, has no copies
        // and no CRC.
        int format;
        // Receives the layout of the built package, so the damage is placed by field and stays
        // right when the sample entries change.
        std::function<void(Bytes&, const qotest::PackageLayout&)> breakIt;
    };
    // Each case makes one change. The cuts end inside a field or just before its end: lengthField
    // + 2 leaves half of the length, and maskedCopies + 6 leaves one and a half of the three
    // copies. The changed copy bytes 0, 4 and 11 fall in the first, second and third copy.
    // Flipping 0x20 in a name merely changes the case of a letter, and using the whole file size
    // as the length overruns because the directory does not start at byte 0.
    const Case cases[] = {
        {"empty file", 3, [](Bytes& b, auto&) { b.clear(); }},
        {"short signature", 1, [](Bytes& b, auto&) { b.resize(3); }},
        {"short header", 3, [](Bytes& b, auto&) { b.resize(40); }},
        {"no length", 1, [](Bytes& b, auto& l) { b.resize(l.lengthField + 2); }},
        {"short copies", 2, [](Bytes& b, auto& l) { b.resize(l.maskedCopies + 6); }},
        {"short directory", 2, [](Bytes& b, auto& l) { b.resize(l.directoryStart + l.directoryLength - 1); }},
        {"signature", 3, [](Bytes& b, auto&) { b[1] = 'o'; }},
        {"signature byte 0xCD", 1, [](Bytes& b, auto&) { b[3] = 0xCC; }},
        {"version 4", 3, [](Bytes& b, auto&) { qotest::setU32(b, 4, 4); }},
        {"version 6", 1, [](Bytes& b, auto&) { qotest::setU32(b, 4, 6); }},
        {"format 0", 1, [](Bytes& b, auto&) { qotest::setU32(b, 8, 0); }},
        {"format 4", 3, [](Bytes& b, auto&) { qotest::setU32(b, 8, 4); }},
        {"first copy", 2, [](Bytes& b, auto& l) { b[l.maskedCopies] ^= 1; }},
        {"second copy", 3, [](Bytes& b, auto& l) { b[l.maskedCopies + 4] ^= 0x80; }},
        {"third copy", 3, [](Bytes& b, auto& l) { b[l.maskedCopies + 11] ^= 1; }},
        {"crc field", 2, [](Bytes& b, auto& l) { b[l.crcField] ^= 1; }},
        // A changed name still parses as a directory; only the CRC tells.
        {"directory byte, format 2", 2, [](Bytes& b, auto& l) { b[l.directoryStart + 10] ^= 0x20; }},
        {"directory byte, format 3", 3,
         [](Bytes& b, auto& l) { b[l.directoryStart + l.firstEntry + 10] ^= 0x20; }},
        {"length beyond the file", 1,
         [](Bytes& b, auto& l) { qotest::setU32(b, l.lengthField, uint32_t(b.size())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageWriter w = samplePackage(c.format);
        Bytes bytes = w.build();
        // The undamaged package has to parse first, otherwise the rejection below would prove
        // nothing about the damage.
        ASSERT_TRUE(parses(bytes));
        c.breakIt(bytes, w.layout);
        Qo::QopHeader header;
        EXPECT_FALSE(readHeader(bytes, header));
    }
}

TEST(QopHeader, RejectsShortFormatThreeDirectories) {
    // Under 9 bytes, and anything too short for the reserved bytes, the counted text and
    // the header word.
    for (size_t length : {0u, 8u, 9u, 35u, 39u}) {
        SCOPED_TRACE(length);
        PackageWriter w(3);
        w.useDirectoryOverride = true;
        // Replaces the directory the writer would have built with zeros, while the writer still
        // completes the rest of the package around it.
        w.directoryOverride = Bytes(length, 0);
        EXPECT_FALSE(parses(w.build()));
    }
    // Goes the same way through the writer with one byte more than the 39 refused above, which
    // shows that the length alone caused those rejections.
    PackageWriter ok(3);
    ok.useDirectoryOverride = true;
    ok.directoryOverride = Bytes(40, 0); // count 0, header word 0, no entries
    EXPECT_TRUE(parses(ok.build()));
}

TEST(QopHeader, RejectsDirectoriesWhoseEntriesLeaveThem) {
    for (int format : {1, 2, 3}) {
        SCOPED_TRACE(format);
        // The plain directory of a good package, and where its last entry starts.
        PackageWriter plain = samplePackage(format);
        Bytes b = plain.build();
        Bytes dir(b.begin() + long(plain.layout.directoryStart),
                  b.begin() + long(plain.layout.directoryStart + plain.layout.directoryLength));
        // Scrambling a second time restores the plain bytes. The override has to be plain because
        // the writer scrambles format 3 directories itself.
        if (format == 3)
            PackageWriter::scramble(dir.data(), dir.size());
        // Counted from the start of the directory, so it can index the copied bytes directly. This
        // is the unnamed entry, with no name bytes after its first ten.
        const size_t last = plain.layout.entryPositions.back();

        PackageWriter w = samplePackage(format);
        w.useDirectoryOverride = true;
        w.directoryOverride = dir;
        // The unchanged directory must be accepted, so each rejection below comes from its own
        // edit. The writer computes the CRC over the override, so it is the walk over the entries
        // that has to notice the damage.
        ASSERT_TRUE(parses(w.build()));
        // The name of the last entry runs past the end.
        w.directoryOverride[last + 9] = 40;
        EXPECT_FALSE(parses(w.build()));
        // A stray tail shorter than an entry.
        w.directoryOverride = dir;
        // Four bytes can't hold even the ten that precede an entry's name, so the walk must not
        // try to read them as one.
        w.directoryOverride.insert(w.directoryOverride.end(), {1, 2, 3, 4});
        EXPECT_FALSE(parses(w.build()));
        // A compressed entry whose stored-size word would lie beyond the directory.
        w.directoryOverride = dir;
        // The directory was copied back first, so the longer tail is gone. The flag now calls for
        // a word after the empty name, at a point where the directory has already ended.
        w.directoryOverride[last + 8] = 0x01;
        EXPECT_FALSE(parses(w.build()));
    }
}

TEST(QopHeader, DirectoryLengthIsCheckedBeforeAnythingIsAllocated) {
    PackageWriter w(1);
    w.add("x", "y");
    Bytes bytes = w.build();
    // Still positive as a signed 32-bit number but close to 2 GB, so a check for negative lengths
    // alone would let it through.
    qotest::setU32(bytes, w.layout.lengthField, 0x7FFFFFF0u);
    Qo::QopHeader header;
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    // Created after the bytes, header and stream, so it counts what the read allocates. The length
    // has to be compared with the bytes left in the stream before a buffer is requested.
    qotest::AllocationCounter counter;
    EXPECT_FALSE(header.read(stream));
    EXPECT_EQ(counter.allocations(), 0);
}

TEST(QopHeader, LookupIsCaseSensitiveAndExact) {
    PackageWriter w(3);
    // One name is the end of the other, so a lookup that compared just the last part of a name
    // could return the wrong entry.
    w.add("data.cfg", "x").add("dir/data.cfg", "y");
    Qo::QopHeader header;
    ASSERT_TRUE(readHeader(w.build(), header));
    Qo::QopHeader::Entry e;
    EXPECT_FALSE(header.findEntry("Data.cfg", e));
    EXPECT_FALSE(header.findEntry("data.cf", e));
    EXPECT_FALSE(header.findEntry("data.cfg2", e));
    // Unlike the sample package, this one has no unnamed entry, so an empty name finds nothing.
    EXPECT_FALSE(header.findEntry("", e));
    EXPECT_FALSE(header.findEntry(Qo::PureString(), e)); // no text matches nothing
    ASSERT_TRUE(header.findEntry("dir/data.cfg", e));
    EXPECT_EQ(nameOf(e), "dir/data.cfg");
    EXPECT_EQ(header.findEntry_("data.cfg"), header.firstEntry);
}

TEST(QopHeader, OnlyCompressedEntriesCarryTheStoredSizeWord) {
    // 0x81 (mode 1, guarded) has the word after its name; 0x40 (stored, needs a base) has
    // none. The entries after each are found only if the walk steps correctly.
    PackageWriter w(2);
    w.addRaw("m", 0x81, 1000, Bytes(37, 0xAA));
    w.addRaw("next1", 0, 3, Bytes{1, 2, 3});
    w.addRaw("b", 0x40, 4, Bytes{4, 5, 6, 7});
    w.addRaw("next2", 0, 1, Bytes{8});
    Bytes bytes = w.build();
    // A walk that left out the word after m would step 12 bytes and take the stored size for the
    // start of next1. One that expected a word after b would step 16 and begin 4 bytes too far
    // into next2.
    EXPECT_EQ(w.layout.entryPositions[1] - w.layout.entryPositions[0], 16u); // 10 + 1, pad, word
    EXPECT_EQ(w.layout.entryPositions[3] - w.layout.entryPositions[2], 12u); // 10 + 1, pad
    Qo::QopHeader header;
    ASSERT_TRUE(readHeader(bytes, header));
    Qo::QopHeader::Entry e;
    ASSERT_TRUE(header.findEntry("m", e));
    EXPECT_EQ(e.flags, 0x81);
    EXPECT_EQ(e.size, 1000u);
    EXPECT_EQ(e.storedSize, 37u);
    ASSERT_TRUE(header.findEntry("next1", e));
    EXPECT_EQ(e.offset, w.layout.dataOffsets[1]);
    ASSERT_TRUE(header.findEntry("b", e));
    EXPECT_EQ(e.flags, 0x40);
    // With no word of its own, the entry takes its stored size from the plain size, 4.
    EXPECT_EQ(e.storedSize, 4u);
    ASSERT_TRUE(header.findEntry("next2", e));
    EXPECT_EQ(e.offset, w.layout.dataOffsets[3]);
}

TEST(QopHeader, WalksEntriesInDirectoryOrder) {
    PackageWriter w(3);
    // The names are not in alphabetical order, so sorting would show. The compressed entry in the
    // middle is longer than its neighbours and has to be stepped over correctly to reach x.
    w.add("z", "1").addCompressed("y", qotest::repetitiveBytes(3000, 1), 1).add("x", "3");
    Qo::QopHeader header;
    ASSERT_TRUE(readHeader(w.build(), header));
    std::vector<std::string> names;
    Qo::QopHeader::Entry e;
    // A null pointer asks for the first entry, each result is passed back in to get the next one,
    // and null ends the walk.
    for (const unsigned char* p = header.nextEntry(nullptr, e); p; p = header.nextEntry(p, e))
        names.push_back(nameOf(e));
    EXPECT_EQ(names, (std::vector<std::string>{"z", "y", "x"}));
}

TEST(QopHeader, ReusesItsDirectoryBufferForTheSameLength) {
    Bytes a = samplePackage(2).build();
    Qo::QopHeader header;
    ASSERT_TRUE(readHeader(a, header));
    const unsigned char* first = header.directory;
    ASSERT_TRUE(readHeader(a, header));
    EXPECT_EQ(header.directory, first);
    // Another length gets a buffer of its own.
    PackageWriter longer = samplePackage(2);
    longer.add("more", "bytes");
    ASSERT_TRUE(readHeader(longer.build(), header));
    // Checks the length and not the address, since a new allocation may well be given the address
    // of the one just freed.
    EXPECT_EQ(header.directoryLength, int(longer.layout.directoryLength));
}

// ---- fingerprints --------------------------------------------------------------------------

namespace {

// What the downloader checks: stored size equals the file's, computed words equal stored.
bool validates(const Bytes& bytes) {
    Qo::MemoryInputStream first(bytes.data(), int(bytes.size()));
    Qo::QopMeta stored;
    // The size is compared before any fingerprint is computed, so a file with bytes missing or
    // added is refused without reading it all.
    if (!Qo::readQopMeta(stored, first) || stored.fileSize != bytes.size())
        return false;
    // The first stream has already been read from, so the calculation gets a new one that starts
    // at byte 0.
    Qo::MemoryInputStream second(bytes.data(), int(bytes.size()));
    Qo::QopMeta computed;
    if (!Qo::calculateQopFingerprint(computed, second))
        return false;
    // The member is an array, so sizeof covers the whole fingerprint and not just a pointer.
    return std::memcmp(stored.fingerprint, computed.fingerprint, sizeof stored.fingerprint) == 0;
}

} // namespace

TEST(QopFingerprint, EqualsTheStoredOneWhateverBytes12To51Hold) {
    PackageWriter w = samplePackage(3);
    w.addCompressed("big", qotest::repetitiveBytes(20000, 4), 3);
    Bytes bytes = w.build();
    Qo::QopMeta stored;
    Qo::MemoryInputStream s1(bytes.data(), int(bytes.size()));
    ASSERT_TRUE(Qo::readQopMeta(stored, s1));
    EXPECT_EQ(stored.fileSize, bytes.size());
    // The index is added to each base value, so the bytes within the range differ from one another
    // as well. The sum wraps in 8 bits: 0xFF + 12 gives 0x0B.
    for (uint8_t fill : {0x00, 0xFF, 0x5A}) {
        Bytes copy = bytes;
        for (size_t i = 12; i < 52; ++i)
            copy[i] = uint8_t(fill + i);
        Qo::QopMeta computed;
        Qo::MemoryInputStream s2(copy.data(), int(copy.size()));
        ASSERT_TRUE(Qo::calculateQopFingerprint(computed, s2));
        // The size has to come from the bytes read and not from the header, since the range just
        // overwritten must have no effect on the result.
        EXPECT_EQ(computed.fileSize, bytes.size());
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(computed.fingerprint[i], stored.fingerprint[i]);
    }
}

TEST(QopFingerprint, MetaAndCalculationRefuseFormatsOneAndTwoAndShortFiles) {
    for (int format : {1, 2}) {
        Bytes bytes = samplePackage(format).build();
        Qo::QopMeta meta;
        Qo::MemoryInputStream s1(bytes.data(), int(bytes.size()));
        EXPECT_FALSE(Qo::readQopMeta(meta, s1));
        Qo::MemoryInputStream s2(bytes.data(), int(bytes.size()));
        EXPECT_FALSE(Qo::calculateQopFingerprint(meta, s2));
    }
    Bytes bytes = samplePackage(3).build();
    // The version is at byte 4 and the format at byte 8, so 11 bytes cut the format short and 12
    // hold it with nothing after it. 51 is one byte short of the end of the range that the
    // fingerprint ignores.
    for (size_t cut : {0u, 11u, 12u, 51u}) {
        Bytes shortBytes(bytes.begin(), bytes.begin() + long(cut));
        Qo::QopMeta meta;
        Qo::MemoryInputStream s1(shortBytes.data(), int(shortBytes.size()));
        EXPECT_FALSE(Qo::readQopMeta(meta, s1)) << cut;
        Qo::MemoryInputStream s2(shortBytes.data(), int(shortBytes.size()));
        EXPECT_FALSE(Qo::calculateQopFingerprint(meta, s2)) << cut;
    }
    Bytes wrongVersion = bytes;
    // The format is still 3, so this shows that the calculation checks the version as well.
    qotest::setU32(wrongVersion, 4, 4);
    Qo::QopMeta meta;
    Qo::MemoryInputStream s(wrongVersion.data(), int(wrongVersion.size()));
    EXPECT_FALSE(Qo::calculateQopFingerprint(meta, s));
}

TEST(QopFingerprint, DownloadCheckAcceptsWriterOutputAndRejectsDamage) {
    PackageWriter w = samplePackage(3);
    w.addCompressed("big", qotest::randomBytes(9000, 2), 4);
    Bytes bytes = w.build();
    EXPECT_TRUE(validates(bytes));
    // Byte 0 is in the signature and 60 lies just after the ignored range of 12 to 51; the other
    // two are in the middle and at the very end. A single flipped bit must be noticed in each
    // place.
    for (size_t at : {size_t(0), size_t(60), bytes.size() / 2, bytes.size() - 1}) {
        Bytes flipped = bytes;
        flipped[at] ^= 0x10;
        EXPECT_FALSE(validates(flipped)) << at;
    }
    // The stored size still gives the original length, so both this file and the one with a byte
    // added fail at the size comparison.
    Bytes truncated(bytes.begin(), bytes.end() - 1);
    EXPECT_FALSE(validates(truncated));
    Bytes longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(validates(longer));
}
