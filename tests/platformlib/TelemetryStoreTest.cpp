// The telemetry service's persistent part: the section table and its order, the packet
// header's byte layout, the state file round trip, every older layout, value blocks, and
// streams whose counts and lengths overrun the bytes left.

#include "TelemetryFixture.h"

#include "PlatformLib/GameServerTelemetrySections.h"
#include "PlatformLib/GameServerTelemetryStore.h"
#include "PlatformLib/SaveFileJob.h"
#include "PlatformLib/ShellServices.h"
#include "PlatformLib/System.h"
#include "support/FileSystemSupport.h"
#include "support/TestSupport.h"
#include "writers/TelemetryLegacyWriter.h"

#include <sys/stat.h>

#include <fstream>
#include <map>

namespace telemetrystoretest {

using namespace PlatformLib;
using namespace telemetrytest;
using qotest::TelemetryLegacyWriter;

// A null buffer and an empty one both give an empty vector, so comparisons through this helper
// cannot tell them apart.
Bytes BytesOf(const DataBuffer* b) {
    if (!b)
        return {};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(b->GetData());
    return Bytes(p, p + b->GetLength());
}

RCOReference<DataBuffer> BufferOf(const Bytes& bytes) {
    return DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

// The complete saved stream serves as a snapshot. Equal streams before and after a load mean that
// nothing the store saves has changed. Values left out of the stream, such as the event counters,
// need checks of their own.
Bytes StreamOf(const GameServerTelemetryStore& store) {
    RCOReference<DataBuffer> b = store.SaveToBuffer();
    return BytesOf(b.Get());
}

// The result holds pointers to packets, not copies, so the state must outlive it and its queue
// must stay unchanged while the pointers are in use.
std::vector<const TelemetryDataSectionClient*> Packets(const TelemetryStateSection& state) {
    Qo::DynamicArray<const TelemetryDataSectionClient*> elements;
    state.GetSendQueue().GetElements(elements);
    return std::vector<const TelemetryDataSectionClient*>(elements.begin(),
                                                          elements.begin() + elements.count);
}

// The telemetry section table, in the order it must register.
TEST(TelemetrySections, RegisterInTheirFixedOrderUnderTheirTypeNames) {
    const std::vector<std::string> expected = {
        "TelemetryClient", "TelemetryDataBase",  "TelemetryDataServer", "TelemetryDataClient",
        "TelemetryValue",  "TelemetryUserState", "TelemetryState"};
    ASSERT_EQ(kTelemetrySectionCount, int(expected.size()));
    // The global table can hold other types too, so the test first looks for the entry of the
    // first telemetry section. The others must follow it directly and in the same order, with
    // nothing in between.
    const STypeInitializer* table = STypeInitializer::Get();
    int first = -1;
    for (int i = 0; i < table->GetCount(); ++i) {
        if (table->GetFunction(i) == kTelemetrySections[0].getDesc)
            first = i;
    }
    ASSERT_GE(first, 0);
    for (int i = 0; i < kTelemetrySectionCount; ++i) {
        EXPECT_EQ(kTelemetrySections[i].typeName, expected[size_t(i)]);
        EXPECT_EQ(table->GetFunction(first + i), kTelemetrySections[i].getDesc) << expected[size_t(i)];
    }
    EXPECT_EQ(FindSectionTableMismatch(kTelemetrySections, kTelemetrySectionCount), -1);
    for (const std::string& name : expected) {
        // Creating each section from its bare type name shows that the name can be found in the
        // table, which is what a reader of stored sections needs.
        RCOReference<Section> made =
            Section::Create(Qo::PureString(name.c_str()), Qo::PureString(), true, nullptr);
        ASSERT_TRUE(made.Get()) << name;
        EXPECT_EQ(made->GetDesc()->version, 1) << name;
    }
}

TEST(TelemetrySections, APacketWritesEachHeaderFieldLittleEndianAtItsOffset) {
    TelemetryDataSectionClient packet;
    // The numbers have different bytes in each place, so a field written in the wrong byte order
    // or at the wrong offset changes the expected hex text.
    packet.SetGroupID(0x01020304u);
    packet.SetRetryCount(5);
    packet.SetUserID(0x1112131415161718ull);
    packet.SetTelemetryVersion(2020);
    packet.SetConnectionType(GSConnectionType_Wifi);
    packet.SetPreviousEvents(0x21222324u);
    packet.SetEventNum(3);
    packet.SetData(BufferOf({0xAA, 0xBB}));
    // The hash has to be set last, as it covers the fields above. A later change to one of them
    // leaves the stored hash out of date until this is called again.
    packet.SetSectionHash();
    RCOReference<WriteBuffer> wb(new WriteBuffer(int(packet.GetDataSize())));
    ASSERT_TRUE(packet.Write(*wb));
    const std::string hex = THex(TBytesOf(*wb));
    // 31 bytes before the records: version, 26 header bytes, data length.
    ASSERT_EQ(wb->GetLength(), 31 + 2);
    // version, hash (any), group, retry, user, client number, connection, previous, count, data
    EXPECT_EQ(hex.substr(0, 2), "01");
    // Ten hex digits are skipped: one version byte and four hash bytes. The header fields are
    // little-endian, so client number 2020, which is 0x07E4, appears as e407. The data length in
    // front of the records stays big-endian, as 00000002.
    EXPECT_EQ(hex.substr(10), "04030201"
                              "05"
                              "1817161514131211"
                              "e407"
                              "04"
                              "24232221"
                              "0300"
                              "00000002"
                              "aabb");
    EXPECT_NE(packet.GetHash(), 0u);
    // The hash covers every field but itself: a retry changes it, setting it again does not.
    const unsigned int hash = packet.GetHash();
    packet.SetSectionHash();
    EXPECT_EQ(packet.GetHash(), hash);
    packet.SetRetryCount(6);
    packet.SetSectionHash();
    EXPECT_NE(packet.GetHash(), hash);
}

TEST(TelemetrySections, AVersionZeroStateStillReadsItsEventCountersAndVersionOneOmitsThem) {
    TelemetryStateSection state;
    // The counter is set but must not reach the version 1 bytes, which is why the section read
    // back from them has an empty map.
    state.m_EventIDMap.InsertElement(9) = 4;
    state.SetNextGroupID(3);
    RCOReference<WriteBuffer> wb(new WriteBuffer(int(state.GetDataSize())));
    ASSERT_TRUE(state.Write(*wb));
    Bytes v1 = TBytesOf(*wb);
    TelemetryStateSection back;
    ReadBuffer r1 = TReaderOf(v1);
    ASSERT_TRUE(back.Read(r1));
    EXPECT_EQ(back.GetEventIDMap().GetCount(), 0);
    EXPECT_EQ(back.GetNextGroupID(), 3u);

    // Version 0: the counters follow the group id as a map of little-endian pairs.
    Bytes v0 = {0};
    // The version 0 bytes are built from the version 1 bytes. The first byte is replaced by 0, the
    // next 20 run up to the end of the group id, the counter map goes in at offset 21, and the
    // rest follows unchanged.
    v0.insert(v0.end(), v1.begin() + 1, v1.begin() + 21);
    // The map has one entry: a big-endian count of 1, then the key 9 and the value 4 as
    // little-endian pairs.
    for (uint8_t b : Bytes{0, 0, 0, 1, 9, 0, 0, 0, 4, 0, 0, 0})
        v0.push_back(b);
    v0.insert(v0.end(), v1.begin() + 21, v1.end());
    TelemetryStateSection old;
    ReadBuffer r0 = TReaderOf(v0);
    ASSERT_TRUE(old.Read(r0));
    unsigned int count = 0;
    EXPECT_TRUE(old.GetEventIDMap().Find(9u, count));
    EXPECT_EQ(count, 4u);
}

// Parameters and states found by id for value blocks.
class Lookup : public TelemetryValueLookup {
public:
    // Null tells the block reader that the id is unknown, and it then steps over that entry. The
    // maps hold plain pointers, so the parameters and states must outlive the lookup.
    GameServerParameterBase* FindParameterByID(int id) override {
        auto it = parameters.find(id);
        return it == parameters.end() ? nullptr : it->second;
    }
    GameServerStateBase* FindStateByID(int id) override {
        auto it = states.find(id);
        return it == states.end() ? nullptr : it->second;
    }
    std::map<int, GameServerParameterBase*> parameters;
    std::map<int, GameServerStateBase*> states;
};

using TelemetryValueBlock = TelemetryTest;

TEST_F(TelemetryValueBlock, RestoresKnownIdsSkipsUnknownOnesAndStopsAtACutEntry) {
    GameServerIntParameter p1("P1", 11, kTelemetryNoDimension, int64_t(0));
    GameServerIntParameter p2("P2", 12, kTelemetryNoDimension, int64_t(0));
    GameServerIntState s1("S1", 21, "account", kTelemetryNoDimension, 0, 999999, int64_t(0));
    p1.InitializeCache(Qo::PureString("5"), 1);
    p2.InitializeCache(Qo::PureString("6"), 1);
    s1.OnInitialized();
    s1.Set(77);
    Qo::DynamicArray<GameServerParameterBase*> parameters;
    parameters.add(&p1);
    parameters.add(&p2);
    Qo::DynamicArray<GameServerStateBase*> states;
    states.add(&s1);
    const Bytes block = BytesOf(WriteTelemetryValueBlock(parameters, states).Get());
    // u16 count, then id, size, persisted form per entry, big-endian.
    ASSERT_GE(block.size(), 8u);
    // The leading 2 counts the parameters alone, although the block also holds a state. The states
    // follow the parameters with a count of their own. 000b is the id 11 of the first parameter.
    EXPECT_EQ(THex(Bytes(block.begin(), block.begin() + 4)), "0002000b");

    // The targets start at 0 and share only their ids with the originals, so the values 5, 6 and
    // 77 can come from nowhere but the block.
    GameServerIntParameter q1("P1", 11, 5, int64_t(0));
    GameServerIntParameter q2("P2", 12, 5, int64_t(0));
    GameServerIntState t1("S1", 21, "account", 5, 0, 999999, int64_t(0));
    Lookup lookup;
    lookup.parameters = {{11, &q1}, {12, &q2}};
    lookup.states = {{21, &t1}};
    // The result is the number of values restored, two parameters and one state. Entries that are
    // skipped are not counted, as the next lookup shows.
    EXPECT_EQ(ReadTelemetryValueBlock(BufferOf(block).Get(), kTelemetryDataVersion, lookup), 3);
    EXPECT_EQ(q1.Get(), 5);
    EXPECT_EQ(q2.Get(), 6);
    EXPECT_EQ(t1.Get(), 77);

    // An unknown parameter is skipped by its size; the rest still restores.
    GameServerIntParameter r2("P2", 12, 5, int64_t(0));
    GameServerIntState u1("S1", 21, "account", 5, 0, 999999, int64_t(0));
    Lookup partial;
    partial.parameters = {{12, &r2}};
    partial.states = {{21, &u1}};
    EXPECT_EQ(ReadTelemetryValueBlock(BufferOf(block).Get(), kTelemetryDataVersion, partial), 2);
    EXPECT_EQ(r2.Get(), 6);
    EXPECT_EQ(u1.Get(), 77);

    // The second entry announces more bytes than remain: the first alone is restored.
    const size_t firstEntry = 2 + 4 + p1.GetDataSize();
    // The cut leaves the whole first entry, the two-byte id and two-byte size of the second, and a
    // single byte of its value. The second parameter then keeps its 0.
    Bytes cut(block.begin(), block.begin() + firstEntry + 4 + 1);
    GameServerIntParameter c1("P1", 11, 5, int64_t(0));
    GameServerIntParameter c2("P2", 12, 5, int64_t(0));
    Lookup cutLookup;
    cutLookup.parameters = {{11, &c1}, {12, &c2}};
    EXPECT_EQ(ReadTelemetryValueBlock(BufferOf(cut).Get(), kTelemetryDataVersion, cutLookup), 1);
    EXPECT_EQ(c1.Get(), 5);
    EXPECT_EQ(c2.Get(), 0);

    // Too short for a count: nothing.
    EXPECT_EQ(ReadTelemetryValueBlock(BufferOf({0}).Get(), kTelemetryDataVersion, cutLookup), 0);
    EXPECT_EQ(ReadTelemetryValueBlock(nullptr, kTelemetryDataVersion, cutLookup), 0);
}

// Each test gets its own cache folder behind a fresh system object.
class TelemetryStoreFiles : public TelemetryTest {
protected:
    void SetUp() override {
        TelemetryTest::SetUp();
        // The variable is removed before ResetFileKey, so that a value set outside the test plays
        // no part in the file key.
        unsetenv("QO_FILE_KEY");
        ResetFileKey();
        files.setNMaxOpenedFiles(8);
        // The path must be set before the system object is reset, as the fresh object is meant to
        // work in this test's folder.
        setDocumentPath(Qo::PureString(dir.path().c_str()));
        System::ResetInstance();
    }
    void TearDown() override {
        // The path is cleared and the system object replaced here, while the temporary folder
        // still exists. Members are destroyed only after TearDown, so no system object is left
        // working in a folder that is gone.
        setDocumentPath(Qo::PureString());
        System::ResetInstance();
        TelemetryTest::TearDown();
    }
    bool Exists(const std::string& name) const {
        struct stat st;
        return stat(dir.file(name).c_str(), &st) == 0;
    }
    void WriteFile(const std::string& name, const Bytes& bytes) const {
        // The bytes go to disk as given, and the stream closes when the function returns, so the
        // file is complete before a store looks for it.
        std::ofstream out(dir.file(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    qotest::TempDir dir;
    // The engine's global file system, as the start-up leaves it.
    qotest::PackageManagerScope packages;
    Qo::FileSystem_General files;
    // Members are destroyed in reverse order, so this scope ends before the file system it refers
    // to. It has to stay declared after files.
    qotest::GlobalFileSystemScope global{files};
};

TEST_F(TelemetryStoreFiles, TheStateFileKeepsBufferPacketsAndUsers) {
    GameServerTelemetryStore store;
    TelemetryStateSection& state = store.GetState();
    const Bytes event(20, 0x5A);
    store.GetEventBuffer().Write(int(event.size()), reinterpret_cast<const char*>(event.data()));
    state.SetEventNum(1);
    state.SetNextEventID(41);
    state.SetPreviousEvents(40);
    state.SetNextGroupID(8);
    const uint8_t retries[] = {0, 3, 16};
    for (int i = 0; i < 3; ++i) {
        // Push adds an empty packet and returns a reference to it, so the packet is filled in
        // place inside the queue. The hash comes last, once the other fields are set.
        TelemetryDataSectionClient& p = state.m_SendQueue.Push();
        p.SetGroupID(5u + unsigned(i));
        p.SetRetryCount(retries[i]);
        p.SetUserID(7);
        p.SetEventNum(1);
        p.SetData(BufferOf(Bytes(size_t(10 + i), uint8_t(i))));
        p.SetSectionHash();
    }
    // Selecting a user makes it the current one, and the calls that follow write to that user's
    // section. The data of user 7 must stay in the map when user 9 is selected next.
    store.SelectUser(7);
    store.GetCurrentUser().SetLastForcedStateTime(DateTime(2024, 5, 6, 7, 8, 9));
    store.GetCurrentUser().SetParameterAndStateData(BufferOf({0, 0, 0, 0}));
    store.SelectUser(9);
    store.GetCurrentUser().SetLastForcedStateTime(DateTime(2025, 1, 2, 3, 4, 5));
    store.GetCurrentUser().SetParameterAndStateData(BufferOf({0, 1, 0, 3, 0, 1, 3, 1, 0, 0}));
    ASSERT_TRUE(store.SaveFile());
    ASSERT_TRUE(Exists("GameStateCache.dat"));
    struct stat st;
    ASSERT_EQ(stat(dir.file("GameStateCache.dat").c_str(), &st), 0);
    // The state file may be read and written by its owner and by no one else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    GameServerTelemetryStore back;
    TelemetryLoadContext context;
    // The connection's user decides who is current after the load, which is why 9 is expected
    // below while user 7 is looked up in the map.
    context.connectionUserID = 9;
    ASSERT_TRUE(back.LoadStartupFile(context));
    EXPECT_EQ(back.GetLoadedDataVersion(), 12);
    // Comparing the streams covers everything that is saved. The checks that follow look at single
    // fields, so that a failure also shows which part was lost.
    EXPECT_EQ(StreamOf(back), StreamOf(store));
    const TelemetryStateSection& b = back.GetState();
    EXPECT_EQ(b.GetEventNum(), 1);
    EXPECT_EQ(BytesOf(b.GetEventBuffer().Get()), event);
    const auto packets = Packets(b);
    ASSERT_EQ(packets.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(packets[size_t(i)]->GetGroupID(), 5u + unsigned(i));
        EXPECT_EQ(packets[size_t(i)]->GetRetryCount(), retries[i]);
        EXPECT_EQ(BytesOf(packets[size_t(i)]->GetData().Get()), Bytes(size_t(10 + i), uint8_t(i)));
    }
    EXPECT_EQ(back.GetCurrentUserID(), 9u);
    TelemetryUserStateSection found;
    ASSERT_TRUE(b.GetUsers().Find(7ull, found));
    EXPECT_EQ(found.GetLastForcedStateTime(), DateTime(2024, 5, 6, 7, 8, 9));
    EXPECT_EQ(BytesOf(found.GetParameterAndStateData().Get()), Bytes({0, 0, 0, 0}));
    ASSERT_TRUE(b.GetUsers().Find(9ull, found));
    EXPECT_EQ(found.GetLastForcedStateTime(), DateTime(2025, 1, 2, 3, 4, 5));
    EXPECT_EQ(found.GetParameterAndStateData()->GetLength(), 10);
    // The file read was written back under the same name.
    EXPECT_TRUE(Exists("GameStateCache.dat"));
}

TEST_F(TelemetryStoreFiles, NoFileLeavesTheDefaults) {
    GameServerTelemetryStore store;
    const Bytes before = StreamOf(store);
    // With no file there is nothing to load, and the failed load must not create a file with the
    // default state either.
    EXPECT_FALSE(store.LoadStartupFile(TelemetryLoadContext()));
    EXPECT_EQ(StreamOf(store), before);
    EXPECT_FALSE(Exists("GameStateCache.dat"));
    // An empty file is no state either, and is gone once read.
    WriteFile("Telemetry.dat", {});
    EXPECT_FALSE(store.LoadStartupFile(TelemetryLoadContext()));
    EXPECT_FALSE(Exists("Telemetry.dat"));
    EXPECT_FALSE(Exists("GameStateCache.dat"));
}

// A value block of one parameter (id 11) for the older user data.
Bytes SmallValueBlock() {
    // One parameter with id 11 and a size of 2, whose value is the tagged bool true (3, 1),
    // followed by a state count of 0.
    return {0, 1, 0, 11, 0, 2, 3, 1, 0, 0};
}

TEST_F(TelemetryStoreFiles, EveryOlderFormatLoadsFromTheOldFileAndIsKeptUnderTheNewName) {
    const Bytes record(12, 0x42);
    for (int format = 0; format <= 11; ++format) {
        SCOPED_TRACE(format);
        TelemetryLegacyWriter w(format);
        w.previousEvents = 30;
        w.eventCounts = {{3, 17}, {4, 2}};
        // Up to format 7 the file holds loose event records. From format 8 on it holds finished
        // packets with their own headers, so the two groups need different input and different
        // checks.
        if (format <= 7) {
            w.events = {record, record, record};
        } else {
            TelemetryLegacyWriter::Packet p;
            // Odd formats use packet record format 5 here and even ones 3. Format 3 does not bring
            // the group id back, so the check below expects 4 for odd formats and 0 for even ones.
            p.recordFormat = uint8_t(format % 2 ? 5 : 3);
            p.groupID = 4;
            p.telemetryVersion = 2020;
            p.retryCount = 2;
            p.userID = 66;
            p.connectionType = GSConnectionType_Wifi;
            p.previousEvents = 9;
            p.eventNum = 2;
            p.data = Bytes(24, 0x42);
            w.packets = {p, p};
        }
        w.users = {{66, SmallValueBlock()}};
        // From format 8 on there is also a second user without data, a forced-state time and a
        // last valid user, which are checked further down in the same branch.
        if (format >= 8) {
            w.users.push_back({67, {}});
            w.withTime = true;
            w.forcedStateTime = 0x0EDDCA78D9000000ull;
            w.withLastValidUser = true;
            w.lastValidUserID = 66;
        }
        WriteFile("Telemetry.dat", w.bytes());

        GameServerTelemetryStore store;
        // The context supplies what loose events do not carry. The packet built from them takes
        // its client number 2020 and its Wired connection from here, while packets from format 8
        // on keep their own Wifi.
        TelemetryLoadContext context;
        context.connectionUserID = 66;
        context.clientNumber = 2020;
        context.connectionType = GSConnectionType_Wired;
        ASSERT_TRUE(store.LoadStartupFile(context));
        EXPECT_EQ(store.GetLoadedDataVersion(), format);
        EXPECT_FALSE(Exists("Telemetry.dat"));
        ASSERT_TRUE(Exists("GameStateCache.dat"));
        const TelemetryStateSection& s = store.GetState();
        unsigned int count = 0;
        EXPECT_TRUE(s.GetEventIDMap().Find(3u, count));
        EXPECT_EQ(count, 17u);
        const auto packets = Packets(s);
        if (format <= 7) {
            // Three 12-byte records fill one packet under the group id that was next.
            ASSERT_EQ(packets.size(), 1u);
            EXPECT_EQ(packets[0]->GetEventNum(), 3);
            EXPECT_EQ(packets[0]->GetGroupID(), 0u);
            EXPECT_EQ(packets[0]->GetTelemetryVersion(), 2020);
            EXPECT_EQ(packets[0]->GetConnectionType(), GSConnectionType_Wired);
            // Three records of 12 bytes make 36. The new packet uses up group id 0, so the next
            // one is 1, and it carries the file's count of 30 previous events.
            EXPECT_EQ(BytesOf(packets[0]->GetData().Get()).size(), 36u);
            EXPECT_EQ(s.GetNextGroupID(), 1u);
            EXPECT_EQ(s.GetPreviousEvents(), 30u);
        } else {
            ASSERT_EQ(packets.size(), 2u);
            EXPECT_EQ(packets[1]->GetGroupID(), format % 2 ? 4u : 0u);
            EXPECT_EQ(packets[1]->GetRetryCount(), 2);
            EXPECT_EQ(packets[1]->GetUserID(), 66u);
            EXPECT_EQ(packets[1]->GetConnectionType(), GSConnectionType_Wifi);
            EXPECT_EQ(packets[1]->GetPreviousEvents(), 9u);
            EXPECT_EQ(packets[1]->GetEventNum(), 2);
            EXPECT_EQ(BytesOf(packets[1]->GetData().Get()), Bytes(24, 0x42));
            EXPECT_EQ(s.GetLastValidUserID(), 66u);
            // The time must come back as the same raw 64-bit value, so the conversion to the
            // section's DateTime may not round it.
            EXPECT_EQ(store.GetCurrentUser().GetLastForcedStateTime().ToQoTime(),
                      Qo::BigTime(int64_t(0x0EDDCA78D9000000ll)));
        }
        EXPECT_EQ(store.GetCurrentUserID(), 66u);
        const TelemetryUserStateSection& user = store.GetCurrentUser();
        // The value block is kept as it was read, together with the number of the format it came
        // from. ReadTelemetryValueBlock takes such a version, so the number must not be replaced
        // by the current one at load time.
        EXPECT_EQ(user.GetParameterAndStateDataVersion(), format);
        EXPECT_EQ(BytesOf(user.GetParameterAndStateData().Get()), SmallValueBlock());

        // The file kept under the new name holds the same stream; the next save is format 12.
        GameServerTelemetryStore again;
        ASSERT_TRUE(again.LoadStartupFile(context));
        // The kept file still reports the old format, so loading stores the old stream under the
        // new name and does not convert it. Only SaveFile moves it to format 12.
        EXPECT_EQ(again.GetLoadedDataVersion(), format);
        EXPECT_EQ(StreamOf(again), StreamOf(store));
        ASSERT_TRUE(again.SaveFile());
        GameServerTelemetryStore saved;
        ASSERT_TRUE(saved.LoadStartupFile(context));
        EXPECT_EQ(saved.GetLoadedDataVersion(), 12);
        // The conversion must lose nothing that is part of the saved stream. The event counters
        // are outside this comparison, because the current section version does not write them.
        EXPECT_EQ(StreamOf(saved), StreamOf(store));
        // The next format must start with Telemetry.dat as the only file, otherwise a state kept
        // from this round could be loaded in its place.
        std::remove(dir.file("GameStateCache.dat").c_str());
    }
}

ReadBuffer ReaderOf(const Bytes& bytes) {
    return TReaderOf(bytes);
}

TEST(TelemetryStore, FormatElevenWithoutUsersKeepsTheTrailingTimeAndLastValidUser) {
    TelemetryLegacyWriter w(11);
    w.withTime = true;
    w.forcedStateTime = 0x0EDDCA78D9000000ull;
    w.withLastValidUser = true;
    w.lastValidUserID = 0x1234;
    GameServerTelemetryStore store;
    TelemetryLoadContext context;
    context.connectionUserID = 5;
    ReadBuffer rb = ReaderOf(w.bytes());
    ASSERT_TRUE(store.LoadFromStream(rb, context));
    EXPECT_EQ(store.GetState().GetLastValidUserID(), 0x1234u);
    // The last valid user from the file does not become the current user. The connection's user 5
    // is selected, receives the trailing time and is the one entry in the user map.
    EXPECT_EQ(store.GetCurrentUserID(), 5u);
    EXPECT_EQ(store.GetCurrentUser().GetLastForcedStateTime().ToQoTime(),
              Qo::BigTime(int64_t(0x0EDDCA78D9000000ll)));
    EXPECT_EQ(store.GetState().GetUsers().GetCount(), 1);
}

TEST(TelemetryStore, AnOlderRecordLargerThanAPacketIsSkipped) {
    TelemetryLegacyWriter w(7);
    w.events = {Bytes(8, 1), Bytes(300, 2), Bytes(8, 3)};
    // The limit of 256 bytes applies to a packet. The 300-byte record can never fit and is
    // dropped, while the two 8-byte records around it share one packet and the load still
    // succeeds.
    GameServerTelemetryStore store(256);
    ReadBuffer rb = ReaderOf(w.bytes());
    ASSERT_TRUE(store.LoadFromStream(rb, TelemetryLoadContext()));
    const auto packets = Packets(store.GetState());
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]->GetEventNum(), 2);
}

TEST(TelemetryStore, StreamsThatOverrunTheirBytesFailAndLeaveTheStateAsItWas) {
    TelemetryLegacyWriter packets(10);
    TelemetryLegacyWriter::Packet p;
    p.data = Bytes(4, 9);
    packets.packets = {p};
    packets.users = {{1, SmallValueBlock()}};
    TelemetryLegacyWriter events(6);
    events.events = {Bytes(5, 1)};

    struct Case {
        const char* label;
        Bytes bytes;
    };
    // Overwrites bytes at a fixed offset and keeps the length, so a count or length field lies
    // while the data behind it stays as it was. The stream is taken by value, so p10 and e6 remain
    // intact for the later cases.
    auto edited = [](Bytes b, size_t at, std::initializer_list<uint8_t> with) {
        std::copy(with.begin(), with.end(), b.begin() + long(at));
        return b;
    };
    const Bytes p10 = packets.bytes();
    const Bytes e6 = events.bytes();
    // The offsets belong to these two streams. In p10 the format byte is followed by two-byte
    // fields: type count at 1, packet count at 3, first packet length at 5. The user data length
    // starts 22 bytes before the end, so cutting 20 bytes leaves half of it and cutting 24 ends
    // inside the user id. Changing the packets, events or users above moves these places.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"format 13", {13, 1}},
        {"format 12, section cut", {12, 1, 0, 0}},
        {"type count over the rest", edited(p10, 1, {0xFF, 0xFF})},
        {"packet count over the rest", edited(p10, 3, {0xFF, 0xFF})},
        {"packet length over the rest", edited(p10, 5, {0xFF, 0xFF})},
        {"packet record shorter than its header", edited(p10, 5, {0, 3})},
        {"event count over the rest", edited(e6, 11, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"event length over the rest", edited(e6, 23, {0xFF, 0xFF})},
        {"user data length over the rest", edited(p10, p10.size() - 22, {0x7F, 0xFF, 0xFF, 0xFF})},
        {"user data length cut", Bytes(p10.begin(), p10.end() - 20)},
        {"user id cut", Bytes(p10.begin(), p10.end() - 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GameServerTelemetryStore store;
        // A group id other than the default makes the check stricter: a failed load that reset the
        // store to its defaults would be noticed too.
        store.GetState().SetNextGroupID(77);
        const Bytes before = StreamOf(store);
        ReadBuffer rb = ReaderOf(c.bytes);
        EXPECT_FALSE(store.LoadFromStream(rb, TelemetryLoadContext()));
        EXPECT_EQ(StreamOf(store), before);
    }
    // The unedited streams load.
    for (const Bytes& good : {p10, e6}) {
        GameServerTelemetryStore store;
        ReadBuffer rb = ReaderOf(good);
        EXPECT_TRUE(store.LoadFromStream(rb, TelemetryLoadContext()));
    }
}

TEST(TelemetryStore, EveryCutOfAStateStreamLoadsWholeOrNotAtAll) {
    GameServerTelemetryStore store;
    // The store gets event bytes, a packet and a user with data, so the cuts below fall into each
    // of these parts and not just into fixed fields.
    store.GetEventBuffer().Write(3, "abc");
    store.GetState().SetEventNum(1);
    TelemetryDataSectionClient& p = store.GetState().m_SendQueue.Push();
    p.SetData(BufferOf({1, 2, 3}));
    store.SelectUser(4);
    store.GetCurrentUser().SetParameterAndStateData(BufferOf(SmallValueBlock()));
    const Bytes full = StreamOf(store);
    // n runs from the empty stream to one byte short of the whole. Each cut gets a new store, so a
    // change left behind by one length cannot hide in the comparison for the next.
    for (size_t n = 0; n < full.size(); ++n) {
        GameServerTelemetryStore cut;
        const Bytes before = StreamOf(cut);
        ReadBuffer rb = ReaderOf(Bytes(full.begin(), full.begin() + long(n)));
        EXPECT_FALSE(cut.LoadFromStream(rb, TelemetryLoadContext())) << n;
        EXPECT_EQ(StreamOf(cut), before) << n;
    }
}

} // namespace telemetrystoretest
