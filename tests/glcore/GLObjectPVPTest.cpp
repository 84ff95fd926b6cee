/*
 * Checks two kinds of property value provider. The first kind refers to objects of a loaded logic
 * file, by key in text and by 16-bit index in binary, and yields null for a missing object or one
 * of an unaccepted class. The second kind, for run-time messages, stores the object itself once
 * per serialisation pass and later refers to it by a number. Snippet and LoadSnippet build the
 * engine contents, and Saved captures what a provider writes. Providers are reached through static
 * accessors, so error state and pass memory are cleared between uses.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLStreamReader.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/ReferenceClasses.h"
#include "glcore/support/SnippetLoader.h"

namespace {

using gltest::FixtureScalars;
using gltest::FixtureScalarsPVP;
using gltest::GLDynObjectPVPHarnessMessage;
using gltest::HarnessHolder;
using gltest::HarnessMessage;
using gltest::Snippet;
using gltest::TestEngine;

// HarnessMessage is absent because messages aren't objects of the snippet; their class name
// travels inside the property text or the saved bytes.
const std::vector<std::string> types = {"FixtureBare", "FixtureScalars", "FixtureDerived", "HarnessHolder"};

// b (FixtureBare, index 0), s (FixtureScalars, 1), d (FixtureDerived, 2), h (HarnessHolder, 3).
Snippet Objects() {
    // The order of these calls fixes the object indexes. Putting another object ahead of d would
    // change the byte strings expected below, where 02 00 means d.
    Snippet snippet(types);
    snippet.Object("b", "FixtureBare", "Bare").Object("s", "FixtureScalars", "Scalars");
    snippet.Object("d", "FixtureDerived", "Derived").Object("h", "HarnessHolder", "Holder");
    return snippet;
}

// Takes the address of the property's pointer, not of the object. The value goes into a 64-byte
// buffer that is then cut to the position reached, so callers see exactly the bytes written and a
// record has to fit in 64.
std::vector<unsigned char> Saved(GLPropertyValueProviderBase& provider, void* value) {
    std::vector<unsigned char> bytes(64);
    DataBufferIOHandler io(bytes.data(), int(bytes.size()));
    provider.SaveValue(io, value, 38);
    bytes.resize(io.GetPosition());
    return bytes;
}

TEST(GLObjectPVP, ALogicFileNamesObjectsByKeyAndNoneIsNull) {
    TestEngine engine;
    Snippet snippet = Objects();
    // A FixtureDerived object goes into a property declared for FixtureScalars, so a subclass must
    // be accepted there.
    snippet.Property("h", "any", "s").Property("h", "scalars", "d");
    gltest::LoadSnippet(engine, snippet);
    auto* h = gltest::Find<HarnessHolder>(engine, "h");
    EXPECT_EQ(*h->Getany(), gltest::FindKey(engine, "s"));
    EXPECT_EQ(*h->Getscalars(), gltest::FindKey(engine, "d"));

    GLObjectPVPGLTarget& any = HarnessHolder::AnyProvider();
    // Parse answers the address of a value, and the value is itself a pointer, hence the cast to a
    // pointer to pointer and the dereference.
    EXPECT_EQ(*static_cast<GLTarget* const*>(any.Parse(&engine, Qo::PureString())), nullptr);
    EXPECT_EQ(*static_cast<GLTarget* const*>(any.Parse(&engine, Qo::PureString("Scalars"))), nullptr)
        << "an id that is not a key";
    // A name that matches no key gives null without raising the error flag; a class mismatch,
    // checked in the next case, does raise it.
    EXPECT_EQ(any.GetErrorFlag(), 0);
    EXPECT_EQ(*static_cast<GLTarget* const*>(any.Parse(&engine, Qo::PureString("b"))),
              gltest::FindKey(engine, "b"))
        << "GLTarget accepts every class";
}

TEST(GLObjectPVP, AnObjectOfAnotherClassIsNullAtEveryDebugVersion) {
    for (const int debugVersion : {0, 1, 2}) {
        TestEngine engine(20, debugVersion);
        Snippet snippet = Objects();
        snippet.Property("h", "scalars", "b");
        gltest::LoadSnippet(engine, snippet);
        EXPECT_EQ(*gltest::Find<HarnessHolder>(engine, "h")->Getscalars(), nullptr) << debugVersion;

        FixtureScalarsPVP& provider = HarnessHolder::ScalarsProvider();
        // Loading the snippet above has already met the same mismatch. Clearing here ties the flag
        // and text checked below to the direct Parse call.
        provider.ClearError();
        EXPECT_EQ(*static_cast<FixtureScalars* const*>(provider.Parse(&engine, Qo::PureString("b"))),
                  nullptr);
        EXPECT_EQ(provider.GetErrorFlag(), 1);
        EXPECT_EQ(gltest::Text(provider.GetErrorText()),
                  "Type mismatch !\nExpected type : FixtureScalars\nActual type : FixtureBare");
        // Cleared again so that the error doesn't reach the next round or a later case using the
        // same provider.
        provider.ClearError();
    }
}

// A list that also holds siblings of its signature's class.
class ScalarsOrBarePVP : public GLObjectPVP<GLTarget*> {
public:
    GLStr GetSignature() override { return GLStr::Ref("FixtureScalars"); }
    // Accepts decides which objects pass, while the signature supplies the class name in the
    // definition and the error text. Object d passes as a subclass of FixtureScalars and b through
    // the second test; h fails both, and its message still names FixtureScalars alone.
    bool Accepts(const GLTargetDesc* desc) override {
        return GLObjectPVPDetail::IsA(desc, GLStr::Ref("FixtureScalars")) ||
               GLObjectPVPDetail::IsA(desc, GLStr::Ref("FixtureBare"));
    }
};

TEST(GLObjectPVP, AProviderMayAcceptOtherClassesThanItsSignatureNames) {
    TestEngine engine(20, 2);
    gltest::LoadSnippet(engine, Objects());
    ScalarsOrBarePVP provider;
    EXPECT_EQ(*static_cast<GLTarget* const*>(provider.Parse(&engine, Qo::PureString("b"))),
              gltest::FindKey(engine, "b"));
    EXPECT_EQ(*static_cast<GLTarget* const*>(provider.Parse(&engine, Qo::PureString("d"))),
              gltest::FindKey(engine, "d"));
    EXPECT_EQ(*static_cast<GLTarget* const*>(provider.Parse(&engine, Qo::PureString("h"))), nullptr);
    EXPECT_EQ(gltest::Text(provider.GetErrorText()),
              "Type mismatch !\nExpected type : FixtureScalars\nActual type : HarnessHolder");
    EXPECT_EQ(gltest::Text(provider.GetDefinition(0)), "ObjectSelector(FixtureScalars,True)");
}

TEST(GLObjectPVP, TheBinaryFormIsALittleEndianObjectIndex) {
    TestEngine engine(20, 2);
    gltest::LoadSnippet(engine, Objects());
    FixtureScalarsPVP& provider = HarnessHolder::ScalarsProvider();
    struct Case {
        const char* bytes;
        const char* key; // "" for null
    };
    // Bytes 02 00 read as 2, object d. Index 4 is one past the last of the four objects, ff ff is
    // the form that null is saved in, and index 0 exists but is a FixtureBare. A lone 01 gives
    // null instead of being taken as index 1.
    const Case cases[] = {
        {"02 00", "d"},         {"01 00", "s"}, {"ff ff", ""}, {"04 00", ""}, {"00 00", ""} /* FixtureBare */,
        {"01", ""} /* short */,
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> bytes = gltest::HexBytes(c.bytes);
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        // The one-byte case runs past the end of its data, so the stream is given the null handler
        // before anything is read.
        stream.errorHandler = &Qo::nullInputStreamErrorHandler;
        GLStreamReader reader(stream);
        // Starts as a non-null address that matches no expected result, so a Parse that left the
        // output untouched would fail the check. It is compared, not dereferenced.
        FixtureScalars* out = reinterpret_cast<FixtureScalars*>(&engine);
        provider.Parse(&engine, reader, out);
        EXPECT_EQ(out, std::string(c.key).empty() ? nullptr : gltest::FindKey(engine, c.key)) << c.bytes;
        provider.ClearError();
    }
}

TEST(GLObjectPVP, SavesTheObjectIndexAndLoadsNullForNoneAWrongClassOrShortData) {
    TestEngine engine;
    gltest::LoadSnippet(engine, Objects());
    FixtureScalarsPVP& provider = HarnessHolder::ScalarsProvider();
    FixtureScalars* d = gltest::Find<FixtureScalars>(engine, "d");
    FixtureScalars* none = nullptr;
    // Object d has index 2, written low byte first; null is written as ff ff, so it takes two
    // bytes like any index.
    EXPECT_EQ(Saved(provider, &d), gltest::HexBytes("02 00"));
    EXPECT_EQ(Saved(provider, &none), gltest::HexBytes("ff ff"));

    struct Case {
        const char* bytes;
        const char* key;
        bool failed;
    };
    // An index beyond the objects (9) or one of the wrong class (0) loads as null while the
    // handler stays good. Missing bytes are what mark it as failed.
    const Case cases[] = {
        {"02 00", "d", false}, {"ff ff", "", false}, {"09 00", "", false},
        {"00 00", "", false},  {"02", "", true},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = gltest::HexBytes(c.bytes);
        DataBufferIOHandler io(bytes.data(), int(bytes.size()));
        // Preset to d so that the null cases prove LoadValue overwrites the old pointer.
        FixtureScalars* out = d;
        provider.LoadValue(&engine, io, &out, 38);
        EXPECT_EQ(out, std::string(c.key).empty() ? nullptr : gltest::FindKey(engine, c.key)) << c.bytes;
        EXPECT_EQ(io.HasFailed(), c.failed) << c.bytes;
        provider.ClearError();
    }
}

TEST(GLObjectPVP, PrintsIdsComparesThemAndDescribesItsClass) {
    TestEngine engine;
    gltest::LoadSnippet(engine, Objects());
    GLObjectPVPGLTarget& any = HarnessHolder::AnyProvider();
    GLTarget* b = gltest::FindKey(engine, "b");
    GLTarget* s = gltest::FindKey(engine, "s");
    GLTarget* none = nullptr;
    EXPECT_EQ(gltest::Text(any.ToString(&engine, &b)), "Bare");
    EXPECT_EQ(gltest::Text(any.ToString(&engine, &none)), "None");
    EXPECT_EQ(any.Compare(&b, &b), 0);
    // Null ranks after an object: 1 with null on the left, -1 with it on the right.
    EXPECT_EQ(any.Compare(&none, &b), 1);
    EXPECT_EQ(any.Compare(&b, &none), -1);
    EXPECT_EQ(any.Compare(&b, &s), -1);
    EXPECT_EQ(any.Compare(&s, &b), 1);
    EXPECT_TRUE(any.IsObject());
    EXPECT_EQ(gltest::Text(any.GetSignature()), "GLTarget");
    EXPECT_EQ(gltest::Text(any.GetDefinition(0)), "ObjectSelector(GLTarget,True)");
}

TEST(GLObjectPVPSignatures, HoldsEveryNamedProviderOnceWithItsClassName) {
    int count = 0;
    const GLObjectPVPSignature* table = GLObjectPVPDetail::GetSignatures(count);
    // Fatal on mismatch, because the lines below index the table as far as entry 91.
    ASSERT_EQ(count, 92);
    std::set<std::string> names;
    for (int i = 0; i < count; ++i)
        names.insert(table[i].provider);
    // A set drops repeats, so 92 names from 92 entries means that none occurs twice.
    EXPECT_EQ(names.size(), 92u);
    EXPECT_STREQ(table[0].provider, "GLObjectPVPArrayBase");
    EXPECT_STREQ(table[22].provider, "GLObjectPVPFunctionCall_VOID_VOID");
    EXPECT_STREQ(table[23].provider, "GLObjectPVPFunctionCall_VOID_BOOL");
    EXPECT_STREQ(table[27].provider, "GLObjectPVPFunctionCall_BOOL_VOID");
    EXPECT_STREQ(table[46].provider, "GLObjectPVPFunctionCall_STRING_STRING");
    EXPECT_STREQ(table[91].provider, "GLObjectPVPTaskManager");
    // Dropping the GLObjectPVP prefix isn't enough to get the class name. It works for GLTarget
    // and EventEmiter, but GLAnimation loses its GL and MechanicsBase gains a second Base, so such
    // names have to come from the table.
    const std::pair<const char*, const char*> odd[] = {
        {"GLObjectPVPMechanicsBase", "MechanicsBaseBase"},
        {"GLObjectPVPMechanicsController", "MechanicsControllerBase"},
        {"GLObjectPVPGLAnimation", "Animation"},
        {"GLObjectPVPGLResourceOwnerBase", "ResourceOwnerBase"},
        {"GLObjectPVPGLTarget", "GLTarget"},
        {"GLObjectPVPReportBoxDMI_AND_Data_Ref", "ReportBoxDMI_AND_Data_Ref"},
        {"GLObjectPVPEventEmiter", "EventEmiter"},
    };
    for (const auto& pair : odd)
        EXPECT_EQ(gltest::Text(GLObjectPVPDetail::FindSignature(pair.first)), pair.second) << pair.first;
}

// ---- run-time objects ---------------------------------------------------------------------

class GLDynObjectPVPTest : public ::testing::Test {
protected:
    // Run before and after each case, since the provider's memory of objects belongs to the class
    // and not to an engine; otherwise one case could resolve numbers left by another.
    void SetUp() override { GLDynObjectPVPHarnessMessage::CleanupGlobalMemory(); }
    void TearDown() override { GLDynObjectPVPHarnessMessage::CleanupGlobalMemory(); }

    // The cast relies on the class name given to Create. The result is a raw pointer, and each
    // caller puts it straight into a GLPtr, which then holds the reference.
    HarnessMessage* NewMessage(GLEngine& engine, const char* id, int value) {
        GLTarget* object = GLTarget::Create(&engine, GLStr::Ref("HarnessMessage"), GLStr::Ref(id), true);
        auto* message = static_cast<HarnessMessage*>(object);
        message->Setvalue(value);
        return message;
    }
};

TEST_F(GLDynObjectPVPTest, OneObjectInTwoPropertiesIsSavedOnceAndSharedAgainAfterLoading) {
    GLDynObjectPVPHarnessMessage& provider = HarnessHolder::MessageProvider();
    std::vector<unsigned char> bytes(256);
    int position = 0;
    const int liveBefore = HarnessMessage::Live();
    {
        TestEngine engine;
        // Saving and loading use different pass ids, 101 and 202, so the load can't find its
        // object among those remembered while saving.
        engine.SetSerialisationPassId(101);
        GLPtr<HarnessMessage> a(NewMessage(engine, "m1", 42));
        GLPtr<HarnessMessage> b(a);
        DataBufferIOHandler io(bytes.data(), int(bytes.size()));
        provider.SaveValue(io, &a, 38);
        const unsigned first = io.GetPosition();
        provider.SaveValue(io, &b, 38);
        position = int(io.GetPosition());
        const std::vector<unsigned char> head(bytes.begin(), bytes.begin() + 5);
        // A first record starts with 01, then the object's number 1 as four bytes low byte first,
        // then the length and text of the class name. The repeat is just 00 and the same number,
        // five bytes in all.
        EXPECT_EQ(head, gltest::HexBytes("01 01 00 00 00"));
        EXPECT_EQ(bytes[5], 14); // "HarnessMessage"
        const std::vector<unsigned char> second(bytes.begin() + first, bytes.begin() + position);
        EXPECT_EQ(second, gltest::HexBytes("00 01 00 00 00"));
    }
    // Leaving the block drops both references and the engine, so the load below has to create its
    // object anew.
    EXPECT_EQ(HarnessMessage::Live(), liveBefore);

    TestEngine engine;
    engine.SetSerialisationPassId(202);
    GLPtr<HarnessMessage> a;
    GLPtr<HarnessMessage> b;
    // Limited to the bytes actually written instead of the whole 256, so a read beyond the two
    // records would show as a failure.
    DataBufferIOHandler io(bytes.data(), position);
    provider.LoadValue(&engine, io, &a, 38);
    // Must follow the load of a: this record holds just the number, which resolves to the object
    // the first record created.
    provider.LoadValue(&engine, io, &b, 38);
    EXPECT_FALSE(io.HasFailed());
    EXPECT_EQ(int(io.GetPosition()), position);
    ASSERT_NE(a.Get(), nullptr);
    EXPECT_EQ(a.Get(), b.Get());
    // Exactly one more live object, and each load hook counted once, shows that the second
    // property took a reference and didn't load again.
    EXPECT_EQ(HarnessMessage::Live(), liveBefore + 1);
    EXPECT_EQ(gltest::Text(a->id), "m1");
    EXPECT_EQ(a->Getvalue(), 42);
    EXPECT_EQ(a->preLoads, 1);
    EXPECT_EQ(a->postPostLoads, 1);
}

TEST_F(GLDynObjectPVPTest, ANewPassWritesTheObjectAgain) {
    GLDynObjectPVPHarnessMessage& provider = HarnessHolder::MessageProvider();
    TestEngine engine;
    GLPtr<HarnessMessage> a(NewMessage(engine, "m1", 1));
    engine.SetSerialisationPassId(301);
    // The first byte tells the record kind: 1 carries the whole object, 0 refers back to it. A
    // second save in pass 301 gives 0, and pass 302 starts over with 1.
    EXPECT_EQ(Saved(provider, &a)[0], 1);
    EXPECT_EQ(Saved(provider, &a)[0], 0);
    engine.SetSerialisationPassId(302);
    EXPECT_EQ(Saved(provider, &a)[0], 1);
}

TEST_F(GLDynObjectPVPTest, NullSavesOneByteAndLoadsNull) {
    GLDynObjectPVPHarnessMessage& provider = HarnessHolder::MessageProvider();
    TestEngine engine;
    GLPtr<HarnessMessage> none;
    EXPECT_EQ(Saved(provider, &none), gltest::HexBytes("ff"));
    // The target already holds a message, so the load has to replace it with null and not merely
    // leave an empty pointer empty.
    GLPtr<HarnessMessage> out(NewMessage(engine, "old", 1));
    std::vector<unsigned char> bytes = gltest::HexBytes("ff");
    DataBufferIOHandler io(bytes.data(), 1);
    provider.LoadValue(&engine, io, &out, 38);
    EXPECT_EQ(out.Get(), nullptr);
    EXPECT_EQ(io.GetPosition(), 1u);
}

TEST_F(GLDynObjectPVPTest, AnUnknownKeyOrABadClassFailsTheLoad) {
    GLDynObjectPVPHarnessMessage& provider = HarnessHolder::MessageProvider();
    TestEngine engine;
    engine.SetSerialisationPassId(401);
    struct Case {
        const char* bytes;
        bool failed;
    };
    // After the marker and the four-byte number come a length-prefixed class name and a
    // length-prefixed id: 05 precedes NoSuc, 0b (11) precedes FixtureBare, and 01 78 is the id x.
    // The last entry ends one byte before its number is complete. Unlike the index form, a wrong
    // class here fails the handler.
    const Case cases[] = {
        {"00 07 00 00 00", true},                                           // a key this pass never wrote
        {"01 01 00 00 00 05 4e 6f 53 75 63 01 78", true},                   // class "NoSuc"
        {"01 01 00 00 00 0b 46 69 78 74 75 72 65 42 61 72 65 01 78", true}, // "FixtureBare" is no message
        {"01 01 00 00", true},                                              // short
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = gltest::HexBytes(c.bytes);
        DataBufferIOHandler io(bytes.data(), int(bytes.size()));
        GLPtr<HarnessMessage> out;
        provider.LoadValue(&engine, io, &out, 38);
        EXPECT_EQ(out.Get(), nullptr) << c.bytes;
        EXPECT_EQ(io.HasFailed(), c.failed) << c.bytes;
    }
}

TEST_F(GLDynObjectPVPTest, PrintsTheWholeObjectAndParsesItBack) {
    GLDynObjectPVPHarnessMessage& provider = HarnessHolder::MessageProvider();
    TestEngine engine;
    GLPtr<HarnessMessage> a(NewMessage(engine, "m1", 5));
    const GLStr text = provider.ToString(&engine, &a);
    // Searching backwards from position 0 can match at the start alone, so this checks the prefix
    // and leaves the rest of the text open.
    EXPECT_EQ(gltest::Text(text).rfind("[HarnessMessage]m1", 0), 0u);
    GLPtr<HarnessMessage> none;
    EXPECT_EQ(gltest::Text(provider.ToString(&engine, &none)), "None");

    const int live = HarnessMessage::Live();
    {
        GLPtr<HarnessMessage> parsed = provider.ParseValue(&engine, text);
        ASSERT_NE(parsed.Get(), nullptr);
        // Parsing creates a second object with the same id; it doesn't look up the existing one.
        EXPECT_NE(parsed.Get(), a.Get());
        EXPECT_EQ(gltest::Text(parsed->id), "m1");
        // A class that isn't a message yields null, even though the text is well formed.
        EXPECT_EQ(provider.ParseValue(&engine, GLStr::Ref("[FixtureBare]x = \n{\n}\n")).Get(), nullptr);
    }
    EXPECT_EQ(HarnessMessage::Live(), live) << "the parsed object goes with its last reference";
    EXPECT_EQ(gltest::Text(provider.GetSignature()), "HarnessMessage");
    EXPECT_EQ(gltest::Text(provider.GetDefinition(0)), "DynObject(HarnessMessage)");
    // Together with the DynObject definition this separates the two kinds: the index-based
    // provider answers true and describes itself as an ObjectSelector.
    EXPECT_FALSE(provider.IsObject());
}

TEST_F(GLDynObjectPVPTest, TheReaderKeepsNoReferenceInTheSharedProvider) {
    const int live = HarnessMessage::Live();
    {
        TestEngine engine;
        Snippet snippet(types);
        snippet.Object("h", "HarnessHolder").Text("h", "msgA", "[HarnessMessage]m = \n");
        gltest::LoadSnippet(engine, snippet, gltest::SnippetStop::AfterRead);
        EXPECT_NE(gltest::Find<HarnessHolder>(engine, "h")->GetmsgA().Get(), nullptr);
        // One more live object while the holder exists, and the earlier count once the engine is
        // gone. A reference kept by the provider, which outlives the engine, would leave the count
        // one too high.
        EXPECT_EQ(HarnessMessage::Live(), live + 1);
    }
    EXPECT_EQ(HarnessMessage::Live(), live);
}

} // namespace
