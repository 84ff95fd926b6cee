// Seeds for fuzz/section_read.cpp: the first byte picks the form (0 binary section data,
// 1 configuration text, 2 a date pattern and text).

#include "corpus/Corpus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void be(Bytes& b, uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}

void le(Bytes& b, uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

void text(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
}

// The fuzz section's binary form: version, then U8, U16, U32LE, U64, I8, I32, I64, F32,
// Flag, CS1 (1-byte length), CS2 (2-byte length), Str (NUL-terminated), Str2, When, Data,
// Static, Buffer, Old (version 0 only) and the optional Hash.
Bytes section(uint8_t version, bool nullBlobs, bool withHash) {
    Bytes b{0, version};
    be(b, 0xAB, 1);
    be(b, 0x1234, 2);
    le(b, 0x01020304, 4);
    be(b, 0x0102030405060708ull, 8);
    be(b, 0xFE, 1);
    be(b, 0xFFFFFFFE, 4);
    be(b, 0xFFFFFFFFFFFFFFFEull, 8);
    le(b, 0x3F800000, 4);
    be(b, 7, 1);
    be(b, 3, 1);
    text(b, "one");
    be(b, 3, 2);
    text(b, "two");
    text(b, "str");
    b.push_back(0);
    be(b, 4, 2);
    text(b, "str2");
    be(b, ((735298ull * 86400 + 32702) << 24) + 754975, 8);
    if (nullBlobs) {
        be(b, 0xFFFFFFFF, 4);
        be(b, 0xFFFFFFFF, 4);
        be(b, 0xFFFFFFFF, 4);
        be(b, 0xFFFFFFFF, 4);
        be(b, 0, 4);
    } else {
        be(b, 3, 4);
        text(b, "abc");
        be(b, 2, 4);
        text(b, "xy");
        be(b, 16, 4);
        be(b, 2, 4);
        be(b, 2, 4);
        text(b, "zz");
    }
    if (version == 0)
        be(b, 9, 4);
    if (withHash)
        be(b, 0x12345678, 4);
    return b;
}

Bytes withMode(uint8_t mode, const std::string& s) {
    Bytes b{mode};
    text(b, s);
    return b;
}

void seeds(const std::string& directory) {
    std::vector<Bytes> all = {
        section(1, false, true),
        section(1, true, false),
        section(0, false, true),
        section(2, false, true),
        withMode(1, "Main:FuzzAll = {\n\tU8 = \"300\"\n\tCS1 = \"view\"\n\tWhen = \"2014.03.07 09:05:02\"\n"
                    "\tData = \"AQID\"\n\tStatic = \"<NULL>\"\n\tBuffer = \"CQg=\"\n\tFlag = \"TRUE\"\n"
                    "\tF32 = \"1.5\"\n\tI64 = \"-0x10\"\n}\nOther:FuzzAll = {\n\tStr = NULL\n}\n"
                    "Main:FuzzAll = {\n\tU16 = \"7\"\n}\nloose = \"1\"\n"),
        withMode(2, "YYYY.MM.DD hh:mm:ss.SSS\n2014.03.07 09:05:02.045"),
        withMode(2, "DD/MM/YY\n07/03/60"),
        withMode(2, "\n  -1w 2d 12h 5min 3 MIN"),
    };
    // A section cut in the middle of its strings.
    Bytes cut = section(1, false, true);
    cut.resize(40);
    all.push_back(cut);
    for (size_t i = 0; i < all.size(); ++i)
        qotest::writeSeed(directory, "seed" + std::to_string(i), all[i]);
}

qotest::CorpusGenerator generator("section_read", seeds);

} // namespace
