/*
 * Checks that a logic file in binary form builds the same engine state as its script form, and
 * that a refused file leaves nothing behind. A LogicBinWriter assembles the bytes in file order
 * (name, objects, properties, connections), ParseBinary feeds them to a fresh or already filled
 * TestEngine, and the tests then look at objects, ids, property values and connectors, or emit
 * signals to see where they arrive. ScriptForm and BinaryForm describe one shared logic that
 * several tests start from, so the two must be changed together. The last part reads through a
 * stream that fails midway instead of through a complete byte vector.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Qo/InputStream.h"
#include "Qo/SysError.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/ReferenceClasses.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "writers/LogicBinWriter.h"

using namespace gltest;

namespace {

// Copies exactly GetLength() bytes, so the result does not depend on a terminating zero and can be
// compared and printed by gtest.
std::string Text(const GLStr& s) {
    return std::string(s.GetText(), size_t(s.GetLength()));
}

// Two scalar objects, a holder that references the first, and two connections; written
// both as a script and as a binary file.
Snippet ScriptForm() {
    // The objects are declared in the order b1, b2, h, which gives them the indexes 0, 1 and 2.
    // BinaryForm refers to objects by those numbers, so reordering here breaks the comparison of
    // the two forms.
    Snippet snippet({"FixtureScalars", "HarnessHolder"});
    snippet.Object("b1", "FixtureScalars")
        .Object("b2", "FixtureScalars")
        .Object("h", "HarnessHolder")
        .Property("b1", "count", "5")
        .Property("b1", "ratio", "-0.25")
        .Text("b1", "name", "hello")
        .Property("b2", "total", "None")
        .Property("h", "scalars", "b1")
        .Text("h", "queue", "QUEUE")
        .Connect("b1", "changed", "b2", "setCount")
        .Connect("b2", "Else", "b1", "reset");
    return snippet;
}

// The counterpart of ScriptForm. Objects are addressed by position instead of by id, and each
// section has to be closed by its End call before the next one starts, because the reader takes
// the sections in this fixed order.
qotest::LogicBinWriter BinaryForm() {
    qotest::LogicBinWriter w;
    w.Name("Table");
    w.Object("FixtureScalars", "b1");
    w.Object("FixtureScalars", "b2");
    w.Object("HarnessHolder", "h");
    w.EndObjects();
    w.BeginProperties(0);
    w.Property("count", "5");
    w.Property("ratio", "-0.25");
    w.Property("name", "hello");
    w.EndObjectProperties();
    w.BeginProperties(1);
    // Stands for the script's "None": the property is present in the file but holds no value, and
    // it reads back as the type's invalid constant.
    w.PropertyNull("total");
    w.EndObjectProperties();
    w.BeginProperties(2);
    // The script names the object by its id "b1"; here it is index 0, the first object written.
    w.PropertyObject("scalars", 0);
    w.Property("queue", "QUEUE");
    w.EndObjectProperties();
    w.EndProperties();
    w.Connection(0, "changed", 1, "setCount");
    w.Connection(1, "Else", 0, "reset");
    w.EndConnections();
    return w;
}

TEST(BinaryReader, ReadsTheSameLogicAsTheScript) {
    TestEngine text;
    LoadSnippet(text, ScriptForm(), SnippetStop::AfterRead);
    TestEngine binary;
    ASSERT_TRUE(ParseBinary(binary, BinaryForm().bytes));
    EXPECT_EQ(Text(binary.GetName()), "Table");
    // The dumps cover the engines as a whole; the checks after this pin single values, so that two
    // readers making the same mistake would still be noticed.
    EXPECT_EQ(DumpEngine(binary), DumpEngine(text));
    EXPECT_EQ(binary.GetConnectorCount(), text.GetConnectorCount());
    FixtureScalars* b1 = static_cast<FixtureScalars*>(binary.FindObjectByShortID(GLStr::Ref("b1")));
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->Getcount(), 5);
    // Index 1 is b2, whose total was written as null.
    EXPECT_EQ(static_cast<FixtureScalars*>(binary.GetObject(1))->Gettotal(), GLConstants::invalidS64);
    EXPECT_EQ(*static_cast<HarnessHolder*>(binary.GetObject(2))->Getscalars(), b1);
    // Goes through the connection changed -> setCount from object 0 to object 1, so 42 must turn
    // up as the count of b2. This shows that the connector works and is not merely counted.
    b1->EmitValue(FixtureScalars::SignalchangedIndex(), 42LL);
    EXPECT_EQ(static_cast<FixtureScalars*>(binary.GetObject(1))->Getcount(), 42);
}

TEST(BinaryReader, FileWithoutObjects) {
    // Name "T", "END" introduced (index 0), no properties, no connections.
    const std::vector<unsigned char> bytes = HexBytes("01 54 ff ff 03 45 4e 44 ff ff ff ff");
    qotest::LogicBinWriter w;
    w.Name("T");
    w.EndObjects();
    w.EndProperties();
    w.EndConnections();
    // Comparing the writer with bytes spelled out by hand ties it to the format itself. Without
    // this, writer and reader could agree with each other on a wrong layout. The name is a length
    // byte and its text, ff ff announces a string new to the dictionary, and the last two ff ff
    // pairs close the properties and the connections.
    EXPECT_EQ(ToHex(w.bytes), ToHex(bytes));
    TestEngine engine;
    ASSERT_TRUE(ParseBinary(engine, bytes));
    EXPECT_EQ(engine.GetObjectCount(), 0);
    // "END" has index 0 from then on.
    qotest::LogicBinWriter again;
    again.Name("T");
    again.Object("FixtureBare", "x");
    again.EndObjects();
    // A property block may be opened and closed with nothing in it; the object is still created
    // and the file accepted.
    again.BeginProperties(0);
    again.EndObjectProperties();
    again.EndProperties();
    again.EndConnections();
    TestEngine second;
    ASSERT_TRUE(ParseBinary(second, again.bytes));
    EXPECT_EQ(second.GetObjectCount(), 1);
}

TEST(BinaryReader, EmptyOrNullIdsAreGeneratedFromTheObjectIndex) {
    for (bool nullId : {false, true}) {
        qotest::LogicBinWriter w;
        w.Name("T");
        // These five take the indexes 0 to 4, so the object without an id gets index 5.
        for (int i = 0; i < 5; ++i)
            w.Object("FixtureBare", "o" + std::to_string(i));
        if (nullId)
            w.ObjectNullId("FixtureBare");
        else
            w.Object("FixtureBare", "");
        w.EndObjects();
        w.EndProperties();
        w.EndConnections();
        TestEngine engine;
        ASSERT_TRUE(ParseBinary(engine, w.bytes));
        ASSERT_EQ(engine.GetObjectCount(), 6);
        // The id is derived from the index by counting letters from "a": 0 is "a", so 5 is "f". An
        // empty id and a null id must give the same result.
        EXPECT_EQ(Text(engine.GetObject(5)->id), "f");
        // The generated id has to be registered as a key too, not just stored in the object.
        EXPECT_EQ(engine.FindObjectByShortID(GLStr::Ref("f")), engine.GetObject(5));
    }
}

TEST(BinaryReader, StringsOf254BytesAreWholeAnd255IsNull) {
    qotest::LogicBinWriter w;
    // 254 is the longest text a one-byte length can announce, since the value 255 is taken as the
    // mark for null.
    w.Name(std::string(254, 'n'));
    w.EndObjects();
    w.EndProperties();
    w.EndConnections();
    TestEngine engine;
    ASSERT_TRUE(ParseBinary(engine, w.bytes));
    EXPECT_EQ(engine.GetName().GetLength(), 254);

    qotest::LogicBinWriter n;
    n.NullName();
    n.Object("FixtureScalars", "s");
    n.EndObjects();
    n.BeginProperties(0);
    n.PropertyNull("count");
    n.EndObjectProperties();
    n.EndProperties();
    n.EndConnections();
    TestEngine nulls;
    ASSERT_TRUE(ParseBinary(nulls, n.bytes));
    EXPECT_EQ(nulls.GetName().GetLength(), 0);
    // A null value overwrites the property with the invalid constant. That differs from a property
    // missing from the file, which keeps its default.
    EXPECT_EQ(static_cast<FixtureScalars*>(nulls.GetObject(0))->Getcount(), GLConstants::invalidInt);
}

TEST(BinaryReader, ObjectIndex0xFFFFGivesNoObjectAndPropertiesMayBeAbsent) {
    qotest::LogicBinWriter w;
    w.Name("T");
    w.Object("HarnessHolder", "h");
    w.EndObjects();
    w.BeginProperties(0);
    // 0xFFFF is beyond the objects of this file, yet it does not cause a refusal: as a property
    // value it means no object, and the property becomes null.
    w.PropertyObject("scalars", 0xFFFF);
    w.EndObjectProperties();
    w.EndProperties();
    w.EndConnections();
    TestEngine engine;
    ASSERT_TRUE(ParseBinary(engine, w.bytes));
    EXPECT_EQ(*static_cast<HarnessHolder*>(engine.GetObject(0))->Getscalars(), nullptr);

    qotest::LogicBinWriter none;
    none.Name("T");
    none.Object("FixtureScalars", "s");
    none.EndObjects();
    none.EndProperties();
    none.EndConnections();
    TestEngine defaults;
    ASSERT_TRUE(ParseBinary(defaults, none.bytes));
    // No property block was written for the object, so count still has the value it was
    // constructed with.
    EXPECT_EQ(static_cast<FixtureScalars*>(defaults.GetObject(0))->Getcount(), FixtureScalars::defaultCount);
}

TEST(BinaryReader, UnknownSignalsAndSlotsAreSkippedAndOnlyMadeConnectionsCount) {
    qotest::LogicBinWriter w;
    w.Name("T");
    w.Object("FixtureScalars", "a");
    w.Object("FixtureScalars", "b");
    w.EndObjects();
    w.EndProperties();
    // The first two connections each have one unknown end, once the slot and once the signal. They
    // are dropped without refusing the file, unlike an unknown property or an object index out of
    // range.
    w.Connection(0, "changed", 1, "noSuchSlot");
    w.Connection(0, "noSuchSignal", 1, "reset");
    w.Connection(0, "changed", 1, "setCount");
    w.Connection(1, "changed", 0, "setCount");
    w.EndConnections();
    TestEngine engine;
    ASSERT_TRUE(ParseBinary(engine, w.bytes));
    EXPECT_EQ(engine.GetConnectorCount(), 2);
    const int changed = FixtureScalars::SignalchangedIndex();
    // Connectors are numbered as they are made, not by their place in the file. The third
    // connection written is therefore connector 0 and the fourth is connector 1; counting the
    // skipped ones would give 2 and 3.
    EXPECT_EQ(engine.GetObject(0)->connections[changed], 0);
    EXPECT_EQ(engine.GetObject(1)->connections[changed], 1);
}

TEST(BinaryReader, ConnectionsOfASecondFileReachTheSlotsItNames) {
    // The engine already holds the script's three objects and two connections.
    TestEngine engine;
    LoadSnippet(engine, ScriptForm(), SnippetStop::AfterRead);
    ASSERT_EQ(engine.GetObjectCount(), 3);
    ASSERT_EQ(engine.GetConnectorCount(), 2);
    qotest::LogicBinWriter w;
    w.Name("Second");
    w.Object("FixtureScalars", "c");
    w.Object("FixtureScalars", "d");
    w.EndObjects();
    w.EndProperties();
    // Object indexes count through the whole engine, not from the start of this file. The script's
    // objects hold 0 to 2, so c is 3 and d is 4.
    w.Connection(3, "changed", 4, "setCount");
    w.Connection(4, "Else", 3, "reset");
    w.EndConnections();
    ASSERT_TRUE(ParseBinary(engine, w.bytes));
    EXPECT_EQ(engine.GetConnectorCount(), 4);

    auto* b1 = static_cast<FixtureScalars*>(engine.GetObject(0));
    auto* b2 = static_cast<FixtureScalars*>(engine.GetObject(1));
    auto* c = static_cast<FixtureScalars*>(engine.GetObject(3));
    auto* d = static_cast<FixtureScalars*>(engine.GetObject(4));
    // Remembered because b2 is the target of the first file's changed connection. If the new
    // connector were mixed up with the old one, the 42 emitted by c would land here instead of in
    // d.
    const int b2Count = b2->Getcount();
    c->EmitValue(FixtureScalars::SignalchangedIndex(), 42LL);
    EXPECT_EQ(d->Getcount(), 42);
    EXPECT_EQ(b2->Getcount(), b2Count);
    d->EmitSignal(FixtureScalars::SignalElseIndex());
    EXPECT_EQ(c->resets, 1);
    EXPECT_EQ(b1->resets, 0);
    // The first file's connections are untouched.
    b1->EmitValue(FixtureScalars::SignalchangedIndex(), 7LL);
    EXPECT_EQ(b2->Getcount(), 7);
    EXPECT_EQ(d->Getcount(), 42);
}

// A holder whose message property names a run-time object, read by either reader.
bool ReadMessageHolder(TestEngine& engine, bool binary) {
    // The class stands in brackets and the id of the object to create follows it, so this yields a
    // HarnessMessage whose id is "m1".
    const char* value = "[HarnessMessage]m1";
    if (!binary)
        return LoadSnippet(engine,
                           Snippet({"HarnessHolder"}).Object("h", "HarnessHolder").Text("h", "msgA", value),
                           SnippetStop::AfterRead) == 0;
    qotest::LogicBinWriter w;
    w.Name("T");
    w.Object("HarnessHolder", "h");
    w.EndObjects();
    w.BeginProperties(0);
    w.Property("msgA", value);
    w.EndObjectProperties();
    w.EndProperties();
    w.EndConnections();
    return ParseBinary(engine, w.bytes);
}

TEST(BinaryReader, ARunTimeObjectReadIntoAPropertyDiesWithItsHolder) {
    // The provider is process-wide: were it to keep the object it parsed, the object would
    // outlive its engine and the next file read through the provider would release it there.
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        // The count is compared with this starting value and not with zero, so message objects
        // alive for other reasons do not disturb the test.
        const int live = HarnessMessage::Live();
        for (int file = 0; file < 2; ++file) {
            {
                // The inner block ends the engine's life before the count is taken again. Moving
                // the engine out of it would leave the message alive at that check.
                TestEngine engine;
                ASSERT_TRUE(ReadMessageHolder(engine, binary));
                const GLPtr<HarnessMessage>& message =
                    static_cast<HarnessHolder*>(engine.GetObject(0))->GetmsgA();
                ASSERT_NE(message.Get(), nullptr);
                EXPECT_EQ(Text(message->id), "m1");
                EXPECT_EQ(HarnessMessage::Live(), live + 1);
            }
            EXPECT_EQ(HarnessMessage::Live(), live) << "file " << file;
        }
    }
}

TEST(BinaryReader, ARefusedSecondFileLeavesTheFirstAsItWas) {
    TestEngine engine;
    ASSERT_TRUE(ParseBinary(engine, BinaryForm().bytes));
    const std::string before = DumpEngine(engine);
    // Objects, a connection from an object of the first file, then a connection to an
    // object that does not exist.
    qotest::LogicBinWriter w;
    w.Name("Second");
    w.Object("FixtureScalars", "c");
    // Uses an id the first file already has. While the file is being read, the key "b1" moves to
    // this new object, so the refusal has to give it back as well as remove the object.
    w.Object("FixtureScalars", "b1");
    w.EndObjects();
    w.EndProperties();
    w.Connection(3, "changed", 0, "setCount");
    w.Connection(0, "changed", 3, "setCount");
    // The engine holds five objects at this point, 0 to 4, so index 9 is refused. The two
    // connections before it are valid and already made, one of them starting at b1, which means
    // that undoing must also reach into objects of the first file.
    w.Connection(3, "changed", 9, "setCount");
    w.EndConnections();
    EXPECT_FALSE(ParseBinary(engine, w.bytes));
    EXPECT_EQ(engine.GetObjectCount(), 3);
    EXPECT_EQ(engine.GetConnectorCount(), 2);
    EXPECT_EQ(Text(engine.GetName()), "Table");
    EXPECT_EQ(DumpEngine(engine), before);
    EXPECT_EQ(engine.FindObjectByShortID(GLStr::Ref("c")), nullptr);
    // The key the refused file had taken over names the first file's object again.
    EXPECT_EQ(engine.FindObjectByShortID(GLStr::Ref("b1")), engine.GetObject(0));
    int scalars = 0;
    GLMultiMapIterator<int, GLTarget*> it = engine.GetIterator(GLStr::Ref("FixtureScalars"));
    // GetNext both advances and fills in the object, so the loop needs no step of its own.
    // Expected are b1 and b2; a count of 3 or 4 would mean that objects of the refused file are
    // still listed under their class.
    for (GLTarget* object = nullptr; it.GetNext(object);)
        ++scalars;
    EXPECT_EQ(scalars, 2);
    // The first file's connections work as before.
    auto* first = static_cast<FixtureScalars*>(engine.GetObject(0));
    first->EmitValue(FixtureScalars::SignalchangedIndex(), 7LL);
    EXPECT_EQ(static_cast<FixtureScalars*>(engine.GetObject(1))->Getcount(), 7);
}

TEST(BinaryReader, BrokenFilesAnswerFalse) {
    const std::vector<uint8_t> good = BinaryForm().bytes;
    // Every cut of a good file.
    for (size_t n = 0; n < good.size(); ++n) {
        TestEngine engine;
        EXPECT_FALSE(ParseBinary(engine, std::vector<uint8_t>(good.begin(), good.begin() + long(n)))) << n;
        // Nothing of a refused file stays: no object, key, class entry, connection or name.
        EXPECT_EQ(engine.GetObjectCount(), 0) << n;
        EXPECT_EQ(engine.GetConnectorCount(), 0) << n;
        EXPECT_EQ(engine.FindObjectByShortID(GLStr::Ref("b1")), nullptr) << n;
        EXPECT_EQ(engine.GetSingleton(GLStr::Ref("FixtureScalars"), false), nullptr) << n;
        EXPECT_EQ(engine.GetName().GetLength(), 0) << n;
    }

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        qotest::LogicBinWriter w; // a dictionary index the dictionary does not hold
        w.Name("T");
        // Written raw, since the writer's named calls would add the string properly. The
        // dictionary is still empty here, because the file name is not entered in it.
        w.U16(3);
        cases.push_back({"dictionary index", w.bytes});
    }
    {
        qotest::LogicBinWriter w;
        w.Name("T");
        w.Object("NoSuchClassAnywhere", "x");
        w.EndObjects();
        w.EndProperties();
        w.EndConnections();
        cases.push_back({"unknown class", w.bytes});
    }
    {
        qotest::LogicBinWriter w;
        w.Name("T");
        w.Object("FixtureScalars", "x");
        w.EndObjects();
        // The single object has index 0, so 1 is the smallest index that must be refused.
        w.BeginProperties(1);
        w.EndObjectProperties();
        w.EndProperties();
        w.EndConnections();
        cases.push_back({"property object index", w.bytes});
    }
    {
        qotest::LogicBinWriter w;
        w.Name("T");
        w.Object("FixtureScalars", "x");
        w.EndObjects();
        w.BeginProperties(0);
        w.Property("noSuchProperty", "1");
        w.EndObjectProperties();
        w.EndProperties();
        w.EndConnections();
        cases.push_back({"unknown property", w.bytes});
    }
    {
        qotest::LogicBinWriter w;
        w.Name("T");
        w.Object("FixtureScalars", "x");
        w.EndObjects();
        w.EndProperties();
        // The signal and slot both exist, so the refusal can come from the object index 7 alone.
        w.Connection(0, "changed", 7, "reset");
        w.EndConnections();
        cases.push_back({"connection object index", w.bytes});
    }
    for (const Case& c : cases) {
        TestEngine engine;
        EXPECT_FALSE(ParseBinary(engine, c.bytes)) << c.what;
        EXPECT_EQ(engine.GetObjectCount(), 0) << c.what;
    }
    TestEngine engine;
    // The cast gives the null pointer its type and so selects the overload taking a pointer. It
    // must answer false and leave the engine empty.
    EXPECT_FALSE(engine.ParseBin(static_cast<Qo::InputStream*>(nullptr), true));
    EXPECT_EQ(engine.GetObjectCount(), 0);
}

} // namespace

namespace {

// Serves the bytes it holds in small pieces, then fails with a system error.
class FailingStream : public Qo::InputStream {
public:
    // Allocates a buffer of 16 bytes, far smaller than the test data, so the reader has to come
    // back to lread many times. The destructor releases this buffer.
    explicit FailingStream(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) { allocateBuffer_(16); }
    ~FailingStream() override { freeBuffer_(); }
    bool getSize(long long& size) override {
        // Claims 1000 bytes more than are held, so the size does not tell a reader in advance
        // where the data ends.
        size = (long long)m_Bytes.size() + 1000;
        return true;
    }
    void ldestroy() override {}
    int lread(void* target, int n, Qo::SysError& error) override {
        const size_t left = m_Bytes.size() - m_Position;
        // The error is raised on the call after the last byte was handed out. Bytes served earlier
        // arrive without an error, and the 0 returned here comes together with the error being
        // set.
        if (left == 0) {
            error.set(Qo::SysError::Kind_System, 5);
            return 0;
        }
        // Hands out the smaller of the request and the rest. With 20 bytes left and 16 asked for,
        // the calls return 16, then 4, and the next one fails.
        const size_t k = size_t(n) < left ? size_t(n) : left;
        std::memcpy(target, m_Bytes.data() + m_Position, k);
        m_Position += k;
        return int(k);
    }
    // Refuses every seek, so the data can be read forward only.
    bool lseekSet(long long, Qo::SysError& error) override {
        error.set(Qo::SysError::Kind_System, 29);
        return false;
    }
    void lsetWholeArea() override {}

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Position = 0;
};

TEST(BinaryReader, AReadErrorStopsTheReader) {
    std::vector<uint8_t> bytes = BinaryForm().bytes;
    // Half of a good file is served before the error, so the reader is already at work when it
    // strikes and must then answer false.
    bytes.resize(bytes.size() / 2);
    FailingStream stream(bytes);
    TestEngine engine;
    EXPECT_FALSE(engine.ParseBin(stream, true));
}

} // namespace
