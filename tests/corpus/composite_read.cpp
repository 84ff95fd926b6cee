// Seeds for fuzz/composite_read.cpp: the first byte picks the form (0 binary section data,
// 1 configuration text).

#include "corpus/Corpus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low n bytes of v, highest first, so be(b, 2, 2) gives 00 02.
void be(Bytes& b, uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// Appends the low n bytes of v, lowest first, so le(b, 70, 4) gives 46 00 00 00.
void le(Bytes& b, uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

void text(Bytes& b, const std::string& s) {
    // Adds neither a length nor a terminator; the caller writes whichever the field needs.
    b.insert(b.end(), s.begin(), s.end());
}

// An inner section: version, Value (u32 BE), Label (NUL-terminated), Level (one byte).
void inner(Bytes& b, uint32_t value, const std::string& label, uint8_t level) {
    // With value 5, label "in" and level 2 the nine bytes are 01 00 00 00 05 69 6E 00 02.
    b.push_back(1);
    be(b, value, 4);
    text(b, label);
    b.push_back(0);
    b.push_back(level);
}

// The composite section: version, Status, Inner, Inners, Bytes, IntProperty,
// ConstStrProperty, StrProperty, Names, Numbers, Users, Pending.
Bytes composite(bool filled) {
    // The 0 is the form byte that selects binary data, and the 1 after it is the section's
    // version.
    Bytes b{0, 1};
    b.push_back(filled ? 3 : 7);
    inner(b, 5, "in", 2);
    // Every list starts with a big-endian 32-bit count, written as 0 when unfilled, so that the
    // fields after it keep their place.
    be(b, filled ? 2 : 0, 4);
    if (filled) {
        inner(b, 1, "a", 0);
        inner(b, 2, "", 1);
    }
    be(b, filled ? 2 : 0, 4);
    // The lowest and highest values of a signed byte, -128 and 127.
    if (filled)
        b.insert(b.end(), {0x80, 0x7F});
    be(b, filled ? 8 : 0, 4);
    // From i = 1 on the values need more than 32 bits: 1 becomes 00 00 01 00 00 00 00 00. The test
    // of filled in the condition skips the loop for the empty form.
    for (int i = 0; filled && i < 8; ++i)
        be(b, uint64_t(i) << 40, 8);
    be(b, filled ? 1 : 0, 4);
    if (filled) {
        // These strings have a two-byte length in front and no terminator, unlike a label.
        be(b, 2, 2);
        text(b, "cs");
    }
    be(b, filled ? 4 : 0, 4);
    for (int i = 0; filled && i < 4; ++i) {
        be(b, 1, 2);
        b.push_back(uint8_t('0' + i));
    }
    be(b, filled ? 1 : 0, 4);
    if (filled)
        text(b, std::string("k\0v\0", 4));
    be(b, filled ? 2 : 0, 4);
    if (filled) {
        // Key 7 appears twice, with 70 and then 71, to exercise a duplicate. Keys and values here
        // are little-endian although the count is not.
        le(b, 7, 4);
        le(b, 70, 4);
        le(b, 7, 4);
        le(b, 71, 4);
    }
    be(b, filled ? 1 : 0, 4);
    if (filled) {
        le(b, 1ull << 40, 8);
        inner(b, 3, "user", 1);
    }
    be(b, filled ? 2 : 0, 4);
    if (filled) {
        inner(b, 8, "q1", 0);
        inner(b, 9, "q2", 2);
    }
    return b;
}

Bytes config(const std::string& s) {
    Bytes b{1};
    text(b, s);
    return b;
}

qotest::CorpusGenerator seeds("composite_read", [](const std::string& dir) {
    qotest::writeSeed(dir, "empty_fields", composite(false));
    qotest::writeSeed(dir, "filled", composite(true));
    // Form, version and status are followed by one inner section, so the count 0xFFFFFFFF lands
    // where the length of Inners is read, and no element follows it.
    Bytes huge{0, 1, 7};
    inner(huge, 1, "", 0);
    be(huge, 0xFFFFFFFF, 4);
    qotest::writeSeed(dir, "huge_count", huge);
    // Names gives one pair as a = "b" and one as an Item with Key and Value. Several inner
    // sections leave fields out, and the one in Pending is empty.
    qotest::writeSeed(
        dir, "text",
        config("Main:FuzzComposite = {\n\tStatus = \"Active\"\n\tInner:FuzzInner = {\n\t\tValue = "
               "\"4\"\n\t\tLevel = \"Hard\"\n\t}\n\tInners = [\n\t\t:FuzzInner = {\n\t\t\tLabel = "
               "\"x\"\n\t\t}\n\t]\n\tBytes = [\n\t\t\"-1\"\n\t]\n\tIntProperty = [\n\t\t\"5\"\n\t]\n"
               "\tNames = [\n\t\ta = \"b\"\n\t\tItem = {\n\t\t\tKey = \"c\"\n\t\t\tValue = "
               "\"d\"\n\t\t}\n\t]\n\tUsers = [\n\t\tItem = {\n\t\t\tKey = \"5\"\n\t\t\tValue:FuzzInner "
               "= {\n\t\t\t\tValue = \"6\"\n\t\t\t}\n\t\t}\n\t]\n\tPending = [\n\t\t:FuzzInner = "
               "{\n\t\t}\n\t]\n}\n"));
});

} // namespace
