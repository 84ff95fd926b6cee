/*
 * Checks how sections travel to and from configuration text. Text goes in through LoadText or a
 * real file and ends up as sections held by a Serializer, or through Parsed when a test calls
 * LoadFromConfig on a single section. Saved goes the other way and returns the text a section
 * writes, which the round-trip test then loads back. The section classes, their type names and
 * their defaults come from the fixtures, so expected values such as 2 for OldOnly depend on the
 * defaults set there.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "PlatformLib/ConfigFile.h"
#include "SectionFixtures.h"
#include "support/FileSystemSupport.h"
#include "support/TestSupport.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace section_config_test {

using namespace PlatformLib;
using namespace sectiontest;

namespace {

// A null text pointer is replaced by "" because std::string must not be built from null; the
// length comes from the string itself, not from a terminator.
std::string Str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

bool LoadText(Serializer& serializer, const std::string& text) {
    // The caller's buffer goes away at once: the serializer must keep what it needs.
    RCOReference<DataBuffer> bytes = DataBuffer::Copy(text.data(), int(text.size()));
    ReadBuffer rb{PPtr<DataBuffer>(bytes)};
    return serializer.LoadFromConfigMemory(rb);
}

// SetOutput comes before SaveToConfig because the section writes through the file into that
// buffer. The bytes are then copied out, so the result outlives the buffer.
std::string Saved(const Section& s, const char* name) {
    ConfigFile file;
    RCOReference<WriteBuffer> out(new WriteBuffer(1024));
    file.SetOutput(out);
    s.SaveToConfig(file, name);
    std::vector<uint8_t> b = BytesOf(*out);
    return std::string(b.begin(), b.end());
}

// The engine file system that configuration files are read through.
struct EngineFiles {
    EngineFiles() { files.setNMaxOpenedFiles(8); }
    qotest::PackageManagerScope packages;
    Qo::FileSystem_General files;
    // Takes a reference to files, so it must be declared after it: members are built in this order
    // and torn down in reverse.
    qotest::GlobalFileSystemScope global{files};
};

struct Parsed {
    explicit Parsed(const std::string& text)
        : bytes(DataBuffer::Copy(text.data(), int(text.size()))), reader(PPtr<DataBuffer>(bytes)) {
        file.Parse(reader, ConfigFormatDefault);
    }
    // The reader is built from bytes, so bytes has to stay declared before it; the order of the
    // members decides, not the order in the constructor's list.
    RCOReference<DataBuffer> bytes;
    ReadBuffer reader;
    ConfigFile file;
};

} // namespace

TEST(SerializerConfig, KeysCreateAndUpdateSectionsByNameAndType) {
    Serializer serializer;
    // The load succeeds although some entries are passed over: NoType has no type after a colon,
    // NoSuchType names no known type, and the class has no property called Unknown.
    ASSERT_TRUE(LoadText(serializer, "Main:TestVersioned = {\n"
                                     "\tAlways = \"5\"\n"
                                     "\tNewOnly = \"6\"\n"
                                     "\tUnknown = \"ignored\"\n"
                                     "}\n"
                                     "NoType = {\n\tAlways = \"1\"\n}\n"
                                     "Ghost:NoSuchType = {\n\tAlways = \"1\"\n}\n"
                                     "Main:TestVersioned = {\n\tAlways = \"7\"\n}\n"));
    ASSERT_EQ(serializer.count, 1);
    EXPECT_EQ(serializer.FindSection("NoType"), -1);
    EXPECT_EQ(serializer.FindSection("Ghost"), -1);
    RCOReference<VersionedSection> main = serializer.GetSection<VersionedSection>("Main");
    ASSERT_TRUE(main);
    EXPECT_EQ(Str(main->GetSectionName()), "Main");
    EXPECT_EQ(main->GetDesc(), VersionedSection::GetDescStatic());
    EXPECT_EQ(main->m_Always, 7u); // the second entry updated the same section
    EXPECT_EQ(main->m_NewOnly, 6u);
    // OldOnly belongs to version 0 and the class is at version 1; the text has no entry for it
    // either, so the default 2 stays.
    EXPECT_EQ(main->m_OldOnly, 2u);

    // A second text merges: a known name of another type is left alone.
    ASSERT_TRUE(LoadText(serializer, "Main:TestAllKinds = {\n\tU8 = \"1\"\n}\n"
                                     "Other:TestAllKinds = {\n\tU8 = \"9\"\n\tCS1 = \"view\"\n}\n"));
    // Main from the first load plus Other; the entry Main:TestAllKinds neither added nor replaced
    // a section.
    ASSERT_EQ(serializer.count, 2);
    EXPECT_EQ(serializer.GetSection("Main").Get(), main.Get());
    RCOReference<AllKindsSection> other = serializer.GetSection<AllKindsSection>("Other");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->m_U8, 9);
    EXPECT_EQ(other->m_U16, 16); // defaults for everything not in the text
    // The view points into text the serializer keeps.
    EXPECT_EQ(Str(other->m_CS1), "view");
    EXPECT_FALSE(serializer.GetSection("Nobody"));
}

TEST(SerializerConfig, SectionLoadChecksTheTypeInItsKey) {
    Parsed text("X:TestAllKinds = {\n\tAlways = \"5\"\n}\n"
                "Y:TestVersioned = {\n\tAlways = \"abc\"\n}\n"
                "Z:TestVersioned = {\n\tAlways = \"8\"\n}\n"
                "Always = \"11\"\n");
    ConfigPosition root = text.file.GetRoot();
    VersionedSection s("Kept", true);
    // The types differ, so the entry is refused before its Always = 5 is applied: the field keeps
    // the default 1 and the name stays Kept.
    EXPECT_FALSE(s.LoadFromConfig(root.FindChild("X:TestAllKinds")));
    EXPECT_EQ(s.m_Always, 1u);
    EXPECT_EQ(Str(s.GetSectionName()), "Kept");
    // A property that does not parse fails the section.
    EXPECT_FALSE(s.LoadFromConfig(root.FindChild("Y:TestVersioned")));
    // A successful load also takes the name from the key, so Kept becomes Z.
    EXPECT_TRUE(s.LoadFromConfig(root.FindChild("Z:TestVersioned")));
    EXPECT_EQ(s.m_Always, 8u);
    EXPECT_EQ(Str(s.GetSectionName()), "Z");
    // The root carries no key: its entries load without a type check or a new name.
    EXPECT_TRUE(s.LoadFromConfig(root));
    EXPECT_EQ(s.m_Always, 11u);
    EXPECT_EQ(Str(s.GetSectionName()), "Z");
    // No node: nothing happens.
    EXPECT_TRUE(s.LoadFromConfig(ConfigPosition()));
}

TEST(SerializerConfig, SaveWritesAKeyedStructOfTheVersionsProperties) {
    VersionedSection s;
    // OldOnly is absent because its version range 0..0 excludes the class's version 1.
    EXPECT_EQ(Saved(s, "Main"), "Main:TestVersioned = {\n\tAlways = \"1\"\n\tNewOnly = \"3\"\n}\n");
    // An empty name drops the key, the braces and the indentation.
    EXPECT_EQ(Saved(s, ""), "Always = \"1\"\nNewOnly = \"3\"\n");

    // The key is cut at 256 characters.
    std::string longName(300, 'n');
    std::string text = Saved(s, longName.c_str());
    // Everything before the first space is 256 times n, so the limit covers name and type together
    // and :TestVersioned is lost here.
    EXPECT_EQ(text.substr(0, text.find(' ')), std::string(256, 'n'));
}

TEST(SerializerConfig, ConfigFileRoundTripOfEverySingleValueKind) {
    AllKindsSection s;
    s.m_U8 = 200;
    s.m_U16 = 65535;
    s.m_U32 = 4000000000u;
    s.m_U64 = 18446744073709551615ull;
    s.m_U16LE = 2;
    s.m_U32LE = 3;
    s.m_U64LE = 4;
    s.m_I8 = -100;
    s.m_I32 = -2000000000;
    s.m_I64 = -9000000000000000000ll;
    s.m_F32 = 2.5f;
    s.m_Flag = false;
    s.m_CS1 = Qo::ConstString("const one");
    s.m_CS2 = Qo::ConstString("const two");
    s.m_Str = "owned";
    // Empty differs from the default "str2", so reading back length 0 shows that an empty value is
    // stored and not skipped.
    s.m_Str2 = "";
    s.m_When = DateTime(2020, 2, 29, 23, 59, 58, 0);
    s.m_Data = RCOReference<DataBuffer>();
    std::string blob(120, '\x7F');
    s.m_Buffer = WriteBuffer::Copy(blob.data(), int(blob.size()));

    // Must be in place before LoadFromConfigFile, which reads through the engine's file system.
    EngineFiles engine;
    qotest::TempDir dir;
    const std::string path = dir.file("sections.cfg");
    {
        // The inner block closes the stream, which flushes the text to disk before the load;
        // binary mode keeps the line ends as written.
        std::ofstream out(path, std::ios::binary);
        out << Saved(s, "Main");
    }

    Serializer serializer;
    ASSERT_TRUE(serializer.LoadFromConfigFile(Qo::PureString(path.c_str())));
    RCOReference<AllKindsSection> back = serializer.GetSection<AllKindsSection>("Main");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_U8, 200);
    EXPECT_EQ(back->m_U16, 65535);
    EXPECT_EQ(back->m_U32, 4000000000u);
    EXPECT_EQ(back->m_U64, 18446744073709551615ull);
    EXPECT_EQ(back->m_U16LE, 2);
    EXPECT_EQ(back->m_U32LE, 3u);
    EXPECT_EQ(back->m_U64LE, 4u);
    EXPECT_EQ(back->m_I8, -100);
    EXPECT_EQ(back->m_I32, -2000000000);
    EXPECT_EQ(back->m_I64, -9000000000000000000ll);
    // 2.5 is exact in binary floating point, so plain equality holds.
    EXPECT_EQ(back->m_F32, 2.5f);
    EXPECT_FALSE(back->m_Flag);
    EXPECT_EQ(Str(back->m_CS1), "const one");
    EXPECT_EQ(Str(back->m_CS2), "const two");
    EXPECT_EQ(Str(back->m_Str), "owned");
    EXPECT_EQ(back->m_Str2.getLength(), 0);
    EXPECT_EQ(back->m_When, s.m_When);
    EXPECT_FALSE(back->m_Data);
    ASSERT_TRUE(back->m_Buffer);
    EXPECT_EQ(std::string(back->m_Buffer->GetData(), size_t(back->m_Buffer->GetLength())), blob);

    // The file is gone, the views stay valid for the serializer's life.
    std::remove(path.c_str());
    EXPECT_EQ(Str(back->m_CS1), "const one");

    Serializer missing;
    EXPECT_FALSE(missing.LoadFromConfigFile(Qo::PureString(dir.file("none.cfg").c_str())));
    // A failed load leaves the serializer without sections.
    EXPECT_EQ(missing.count, 0);
}

} // namespace section_config_test
