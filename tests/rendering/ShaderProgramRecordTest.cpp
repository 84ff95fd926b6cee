/*
 * Checks how the shader program collection reads its binary record and how it merges equal
 * entries. Records come from writeShaderProgramRecord, are wrapped in a MemoryInputStream and go
 * through load_, the creator, or createFromStream, which picks the class by the type id in front.
 * Broken records are made by cutting or patching good ones at fixed offsets, so those cases depend
 * on the record's layout. The last test uses no stream: it builds arrays in memory to see which
 * differences make add store a new entry.
 */
#include "Qo/InputStream.h"
#include "Qo/ModelComponentCollection_ShaderProgram.h"

#include "writers/ShaderProgramRecordWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Collection = Qo::ModelComponentCollection_ShaderProgram;
using qotest::ShaderRecordEntry;
using qotest::ShaderRecordParameter;

Qo::ModelMeta& noMeta() {
    static char placeholder[16]; // the collection never looks at the model meta
    return *reinterpret_cast<Qo::ModelMeta*>(placeholder);
}

std::string codeOf(const Qo::ModelComponent_ShaderProgram& e) {
    return std::string(reinterpret_cast<const char*>(e.code.getItems()), size_t(e.code.getCount()));
}

// A null name and an empty one must stay distinguishable here, because add treats them as
// different names.
std::string nameOf(const Qo::ShaderParameter& p) {
    return p.name.isNull() ? "<null>" : std::string(p.name.getText(), size_t(p.name.getLength()));
}

std::vector<uint8_t> bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

ShaderRecordParameter parameter(const std::string& name, uint32_t first) {
    ShaderRecordParameter p;
    p.name = name;
    p.words = {first, first + 1, first + 2, first + 3, first + 4, first + 5};
    // Easily recognised values: if the reader took these for parameter words, they would show up
    // in place of the run from first to first + 5.
    p.reserved = {0xAAAAAAAAu, 0xBBBBBBBBu};
    return p;
}

// Two entries, the first with flags bit 0 (eight more words), then a marker after the record.
std::vector<uint8_t> twoEntries() {
    ShaderRecordEntry first;
    first.code = bytes("void main() {}");
    first.parameters = {parameter("worldViewProj", 10)};
    first.parameters.push_back(parameter("", 20));
    first.parameters.back().named = false;
    first.flags = 3;
    first.extra = {1, 2, 3, 4, 5, 6, 7, 8};
    // This entry comes after the first one's eight extra words, so its code reads as x only if
    // exactly those words were skipped.
    ShaderRecordEntry second;
    second.code = bytes("x");
    return qotest::writeShaderProgramRecord({first, second});
}

TEST(ShaderProgramRecord, ReadsEntriesSkippingTheExtraWordsOfFlagBitZeroAndNullNames) {
    std::vector<uint8_t> data = twoEntries();
    data.push_back(0x5A);
    Qo::MemoryInputStream stream(data.data(), int(data.size()));
    Collection collection;
    ASSERT_TRUE(collection.load_(stream, noMeta()));
    EXPECT_EQ(stream.fread_u8(), 0x5A) << "the record ends exactly";
    ASSERT_EQ(collection.entries.getCount(), 2);
    const Qo::ModelComponent_ShaderProgram& e = collection.entries[0];
    EXPECT_EQ(codeOf(e), "void main() {}");
    ASSERT_EQ(e.parameters.getCount(), 2);
    EXPECT_EQ(nameOf(e.parameters[0]), "worldViewProj");
    EXPECT_EQ(e.parameters[0].words[0], 10u);
    EXPECT_EQ(e.parameters[0].words[5], 15u);
    EXPECT_EQ(nameOf(e.parameters[1]), "<null>");
    EXPECT_EQ(e.parameters[1].words[2], 22u);
    EXPECT_EQ(codeOf(collection.entries[1]), "x");
    EXPECT_EQ(collection.entries[1].parameters.getCount(), 0);
}

TEST(ShaderProgramRecord, LoadingResizesTheCollectionToTheRecordsCount) {
    std::vector<uint8_t> data = twoEntries();
    Collection collection;
    // Three entries that already own code: the load must drop the surplus one and replace what the
    // other two held.
    for (int i = 0; i < 3; ++i)
        collection.entries.add().code.allocate(4);
    Qo::MemoryInputStream stream(data.data(), int(data.size()));
    ASSERT_TRUE(collection.load_(stream, noMeta()));
    EXPECT_EQ(collection.entries.getCount(), 2);
    EXPECT_EQ(codeOf(collection.entries[1]), "x");
}

TEST(ShaderProgramRecord, TruncatedRecordsAndCountsBeyondTheBytesLeftFailTheStream) {
    const std::vector<uint8_t> whole = twoEntries();
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    // The cuts fall before the entry count, inside it, right after it, and at 10, which is 4 bytes
    // of count, 4 of code size and 2 of the 14 code bytes. The last cut loses a single byte.
    for (size_t cut : {size_t(0), size_t(2), size_t(4), size_t(10), whole.size() / 2, whole.size() - 1})
        cases.push_back(
            {"cut at " + std::to_string(cut), std::vector<uint8_t>(whole.begin(), whole.begin() + cut)});
    cases.push_back({"entry count", qotest::writeShaderProgramRecord({}, 0x10000000)});
    // An entry without code has its code size at offset 4 and its parameter count at offset 8,
    // which the patches below rely on.
    std::vector<uint8_t> hugeCode = qotest::writeShaderProgramRecord({ShaderRecordEntry{}});
    hugeCode[4] = 0xFF; // code size 0x000000FF..: far beyond the record
    // This is the high byte of a little-endian size. 0x7F keeps the size positive as a signed
    // 32-bit number, so a check for negative sizes alone would not reject it.
    hugeCode[7] = 0x7F;
    cases.push_back({"code size", hugeCode});
    std::vector<uint8_t> manyParameters = qotest::writeShaderProgramRecord({ShaderRecordEntry{}});
    manyParameters[8 + 3] = 0x40; // parameter count 0x40000000
    cases.push_back({"parameter count", manyParameters});

    for (const auto& [label, data] : cases) {
        Qo::MemoryInputStream stream(data.data(), int(data.size()));
        Collection collection;
        // An entry put in beforehand shows that a failed load empties the collection instead of
        // keeping the old content.
        collection.entries.add();
        EXPECT_FALSE(collection.load_(stream, noMeta())) << label;
        EXPECT_TRUE(stream.hasFailed()) << label;
        EXPECT_EQ(collection.entries.getCount(), 0) << label;
        // The first stream has already failed, so the creator gets a fresh one over the same
        // bytes.
        Qo::MemoryInputStream again(data.data(), int(data.size()));
        EXPECT_EQ(Qo::ModelComponentCollection_ShaderProgram_creator().create(again, noMeta()), nullptr)
            << label;
    }
}

TEST(ShaderProgramRecord, TheRegistryCreatesTheCollectionFromItsTypeId) {
    Qo::TypeInfo::update();
    // The type id 0xB200 in little-endian order, which has to stand before the body.
    std::vector<uint8_t> data = {0x00, 0xB2, 0x00, 0x00};
    const std::vector<uint8_t> body = twoEntries();
    data.insert(data.end(), body.begin(), body.end());
    Qo::MemoryInputStream stream(data.data(), int(data.size()));
    std::unique_ptr<Qo::Fp::ModelComponent> component(Qo::createFromStream<Qo::Fp::ModelComponent_creator>(
        Qo::Fp::ModelComponent::m_stypeInfo, stream, noMeta()));
    ASSERT_NE(component, nullptr);
    EXPECT_STREQ(component->getTypeInfo().name, "ModelComponentCollection_ShaderProgram");
    EXPECT_EQ(static_cast<Collection&>(*component).entries.getCount(), 2);
    std::unique_ptr<Collection> empty(Qo::ModelComponentCollection_ShaderProgram_creator().create());
    EXPECT_EQ(empty->entries.getCount(), 0);
}

Qo::Array<Qo::ShaderParameter>
parameters(std::initializer_list<std::pair<const char*, std::array<uint32_t, 6>>> list) {
    Qo::Array<Qo::ShaderParameter> out(int(list.size()));
    int i = 0;
    for (const auto& [name, words] : list) {
        // A null pointer leaves the default null name in place, while "" makes an empty name that
        // is not null.
        if (name)
            out[i].name = Qo::PureString(name);
        for (int w = 0; w < 6; ++w)
            out[i].words[w] = words[w];
        ++i;
    }
    return out;
}

Qo::Array<unsigned char> code(const std::string& s) {
    Qo::Array<unsigned char> out(int(s.size()));
    for (size_t i = 0; i < s.size(); ++i)
        out[int(i)] = static_cast<unsigned char>(s[i]);
    return out;
}

TEST(ShaderProgramRecord, AddKeepsOneEntryPerCodeAndParametersIgnoringWordsThreeAndFour) {
    Collection collection;
    const auto base = parameters({{"a", {1, 2, 3, 4, 5, 6}}, {nullptr, {7, 8, 9, 10, 11, 12}}});
    collection.add(code("main"), base);
    // Differs from base just at indices 2 and 3, so no entry is added and the one stored first
    // keeps its own words.
    collection.add(code("main"), parameters({{"a", {1, 2, 99, 99, 5, 6}}, {nullptr, {7, 8, 0, 0, 11, 12}}}));
    EXPECT_EQ(collection.entries.getCount(), 1) << "words 3 and 4 are not compared";
    EXPECT_EQ(collection.entries[0].parameters[0].words[2], 3u);

    // Each case departs from base in one respect, so a failure names the comparison that is
    // missing. The word labels count from one: word 1 is words[0] and word 6 is words[5].
    const struct {
        const char* label;
        Qo::Array<unsigned char> code;
        Qo::Array<Qo::ShaderParameter> parameters;
    } different[] = {
        {"code bytes", code("mainX"), base},
        {"code of equal length", code("mian"), base},
        {"word 1", code("main"), parameters({{"a", {0, 2, 3, 4, 5, 6}}, {nullptr, {7, 8, 9, 10, 11, 12}}})},
        {"word 6", code("main"), parameters({{"a", {1, 2, 3, 4, 5, 0}}, {nullptr, {7, 8, 9, 10, 11, 12}}})},
        {"name", code("main"), parameters({{"b", {1, 2, 3, 4, 5, 6}}, {nullptr, {7, 8, 9, 10, 11, 12}}})},
        {"null name", code("main"), parameters({{"a", {1, 2, 3, 4, 5, 6}}, {"", {7, 8, 9, 10, 11, 12}}})},
        {"parameter count", code("main"), parameters({{"a", {1, 2, 3, 4, 5, 6}}})},
    };
    // Starts with the base entry. Each of the seven cases adds one entry on its first call and
    // none on its second, which ends at 8.
    int expected = 1;
    for (const auto& d : different) {
        collection.add(d.code, d.parameters);
        EXPECT_EQ(collection.entries.getCount(), ++expected) << d.label;
        collection.add(d.code, d.parameters);
        EXPECT_EQ(collection.entries.getCount(), expected) << d.label << " twice";
    }
}

} // namespace
