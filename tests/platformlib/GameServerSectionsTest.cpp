/*
 * Checks the binary and text forms of the game-server sections against hand-written byte vectors.
 * Loops over Vectors() take a type name, build a default or filled section through the fixtures,
 * write or read it, and compare the bytes as hex. Other tests single out one type to examine
 * failed reads, text ownership, default dates or loading from config text. Since texts read from a
 * buffer are views, readers and buffers stay in scope until the checks on the section are done.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GameServerSectionFixtures.h"
#include "support/CountingNew.h"

using namespace PlatformLib;
using namespace gstest;

namespace {

using Bytes = std::vector<uint8_t>;

const std::vector<qotest::GameServerSectionVector>& Vectors() {
    return qotest::gameServerSectionVectors();
}

// The reference points into the table that Vectors() returns, so nothing is copied.
const qotest::GameServerSectionVector& Of(const std::string& typeName) {
    for (const qotest::GameServerSectionVector& v : Vectors()) {
        if (typeName == v.typeName)
            return v;
    }
    // There is no vector to return a reference to, so a wrong name throws, which GoogleTest
    // reports as a failure of the running test.
    throw std::string("no vector for ") + typeName;
}

// The cast is unchecked: S must be the class behind the type name the section was made from. The
// result refers to the object held by s and must not outlive it.
template <class S> S& As(const RCOReference<Section>& s) {
    return *static_cast<S*>(s.Get());
}

// Comparing hex strings rather than vectors makes a failed comparison print the bytes in nearly
// the same form as the hand-written vectors.
std::string Hex(const Bytes& b) {
    std::string s;
    char two[4];
    for (uint8_t v : b) {
        snprintf(two, sizeof(two), "%02X", v);
        s += two;
    }
    return s;
}

// The end may equal the buffer's end, because a text that closes the buffer stops one past its
// last byte.
bool InBuffer(const Qo::PureString& text, const DataBuffer& buffer) {
    return text.getText() >= buffer.GetData() &&
           text.getText() + text.getLength() <= buffer.GetData() + buffer.GetLength();
}

bool LoadText(Serializer& serializer, const std::string& text) {
    RCOReference<DataBuffer> bytes = DataBuffer::Copy(text.data(), int(text.size()));
    ReadBuffer rb{PPtr<DataBuffer>(bytes)};
    return serializer.LoadFromConfigMemory(rb);
}

TEST(GameServerSections, DefaultsAreWrittenByteForByte) {
    // This has to stop the test on a mismatch, since sizes[i] below is indexed by position in
    // Vectors().
    ASSERT_EQ(Vectors().size(), 25u);
    // Sizes in the order of Vectors(), with empty texts and lists. A ScoreboardFilter, for
    // example, takes 5 bytes: version, property, operator and a two-byte text count of zero.
    const std::vector<uint32_t> sizes = {5,  46, 93, 7, 42, 5, 25, 5, 2,  37, 2,  19, 20,
                                         23, 7,  24, 2, 2,  2, 13, 4, 29, 4,  21, 5};
    for (size_t i = 0; i < Vectors().size(); ++i) {
        const qotest::GameServerSectionVector& v = Vectors()[i];
        SCOPED_TRACE(v.typeName);
        RCOReference<Section> s = Make(v.typeName);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->GetDataSize(), sizes[i]);
        EXPECT_EQ(Hex(Written(*s)), Hex(VectorBytes(v.defaults)));
    }

    // One default score entry: the list's version and count, then the entry with its own
    // version byte.
    RCOReference<Section> scores = Make("ScoreboardGetAllScoreResponse");
    Qo::DynamicArray<ScoreEntrySection> one;
    one.add(ScoreEntrySection());
    As<ScoreboardGetAllScoreResponseSection>(scores).SetScores(one);
    // The list takes 1 + 4 bytes and the entry 25: version 1, scoreboard ID 4, rank 4, score 8,
    // group 4 and data count 4. The closing FFFFFFFF is the count -1, meaning no data block, and
    // 80000000 is the default group.
    EXPECT_EQ(Hex(Written(*scores)), "01"
                                     "00000001"
                                     "01"
                                     "00000000"
                                     "00000000"
                                     "0000000000000000"
                                     "80000000"
                                     "FFFFFFFF");
}

TEST(GameServerSections, FilledInstancesWriteTheirVectorsAndReadBackEqual) {
    for (const qotest::GameServerSectionVector& v : Vectors()) {
        SCOPED_TRACE(v.typeName);
        RCOReference<Section> filled = MakeFilled(v.typeName);
        ASSERT_TRUE(filled);
        const Bytes expected = VectorBytes(v.filled);
        EXPECT_EQ(Hex(Written(*filled)), Hex(expected));

        // Starts from defaults, so the filled values can only have come from the bytes.
        RCOReference<Section> back = Make(v.typeName);
        ReadBuffer rb = Reader(expected);
        ASSERT_TRUE(back->Read(rb));
        // The position proves that the read consumed the whole vector and not merely a valid
        // beginning of it.
        EXPECT_EQ(rb.GetReadPos(), int(expected.size()));
        EXPECT_EQ(Hex(Written(*back)), Hex(expected));
        EXPECT_EQ(Text(*back, "x"), Text(*filled, "x"));
    }
}

TEST(GameServerSections, FloatsAreStoredLeastSignificantByteFirst) {
    MatchupDetailsSection details;
    details.SetValue(1.0f);
    const Bytes b = Written(details);
    // Version byte, two empty texts of one count byte each, then four bytes of float.
    ASSERT_EQ(b.size(), 7u);
    // 1.0f has the bit pattern 3F800000, so the low byte comes first here, while the integers in
    // the vectors are written high byte first.
    EXPECT_EQ(Hex(Bytes(b.end() - 4, b.end())), "0000803F");
}

// Refused reads start from a filled section: what the read reached before the failure
// holds the data's values, the rest keeps the filled ones.
struct RefusedRead {
    const char* what;
    const char* type;
    // In the notation of the vectors: hex digits, quoted text and <Type> dates, expanded by
    // VectorBytes.
    std::string bytes;
    // Runs after the failed read and tells fields already taken from the bytes from those still
    // holding the filled values.
    std::function<void(Section&)> check;
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(GameServerSections, ReadsRefuseBadValuesAndKeepWhatTheyReachedBeforeTheFailure) {
    const std::vector<RefusedRead> cases = {
        {"operator 6", "ScoreboardFilter", "01 0A 06 0000",
         [](Section& s) {
             // 0A comes before the bad operator and is taken; the parameter comes after it and
             // keeps the filled text.
             auto& f = static_cast<ScoreboardFilterSection&>(s);
             EXPECT_EQ(f.GetPropertyID(), ScoreboardProperty_Priority);
             EXPECT_EQ(Str(f.GetParameter()), "abc");
         }},
        {"status filter 0", "ScoreboardListRequest",
         "01 0000000000000063 00 01 00 00 <ScoreboardListRequest> <ScoreboardListRequest> 000F4240 00 "
         "00000000 00000000 0000 0000",
         [](Section& s) {
             // The owner and the reset type precede the refused status and come from the data. The
             // dates follow it, so From is still the filled D1.
             auto& r = static_cast<ScoreboardListRequestSection&>(s);
             EXPECT_EQ(r.GetOwnerID(), 0x63u);
             EXPECT_EQ(r.GetResetType(), ScoreboardResetType_Permanent);
             EXPECT_EQ(r.GetFrom(), D1());
         }},
        {"difficulty 3", "MatchupFinishRequest", "01 02 'p9' 0000000000000001 0000000000000002 03 00000009",
         [](Section& s) {
             // The user score 2 was read before the bad difficulty; the season 9 behind it is
             // never reached, so the filled 3 stays.
             auto& r = static_cast<MatchupFinishRequestSection&>(s);
             EXPECT_EQ(r.GetUserScore(), 2);
             EXPECT_EQ(r.GetSeason(), 3u);
         }},
        {"data count past the end", "MatchupGetUserInfoResponse",
         "01 07 08 0001 00000001 00000001 00000005 0102",
         [](Section& s) {
             // The count claims five bytes where only two follow. The rank before it has already
             // changed from the filled 2 to 1.
             auto& r = static_cast<MatchupGetUserInfoResponseSection&>(s);
             EXPECT_EQ(r.GetRank(), 1u);
             ASSERT_TRUE(r.GetData());
             EXPECT_EQ(r.GetData()->GetLength(), 2);
         }},
        {"one-byte text count past the end", "ScorePool", "01 01 'B' 09 'xy'",
         [](Section& s) {
             // The description claims nine bytes and two are left, so the name is new and the
             // description is not.
             auto& p = static_cast<ScorePoolSection&>(s);
             EXPECT_EQ(Str(p.GetName()), "B");
             EXPECT_EQ(Str(p.GetDescription()), "desc");
         }},
        {"two-byte text count past the end", "CreateNewsFeedEvent", "01 03 'sun' 0009 'b=2'",
         [](Section& s) {
             // Event names carry a one-byte count and parameters a two-byte one, which is why 0009
             // is the length that fails here.
             auto& e = static_cast<CreateNewsFeedEventSection&>(s);
             EXPECT_EQ(Str(e.GetEventName()), "sun");
             EXPECT_EQ(Str(e.GetParameters()), "a=1");
         }},
        {"owned text count past the end", "ScoreboardCreateRequest",
         "01 03 'Old' 00 01 00 00 <ScoreboardCreateRequest> <ScoreboardCreateRequest> "
         "<ScoreboardCreateRequest> "
         "000F4240 00000000 00000001 0005 'p'",
         [](Section& s) {
             // The integer column count of 0 was accepted and emptied the filled pair; the failure
             // comes later, inside the first owned text.
             auto& r = static_cast<ScoreboardCreateRequestSection&>(s);
             EXPECT_EQ(Str(r.GetName()), "Old");
             EXPECT_EQ(r.GetIntProperties().count, 0);
         }},
        {"text without its count", "MatchupStartRequest", "01",
         [](Section& s) { EXPECT_EQ(Str(static_cast<MatchupStartRequestSection&>(s).GetPoolID()), "pool"); }},
        {"nine 64-bit columns", "ScoreboardResult",
         "01 00000001 00 0000000000000000 00 00 00 01 00 00 <ScoreboardResult> <ScoreboardResult> "
         "<ScoreboardResult> 000F4240 00000009" +
             Repeat("0000000000000000", 9) + "00000000" + Repeat("00", 60),
         [](Section& s) {
             // The nine columns are present in full and enough zero bytes follow for the remaining
             // fields, so the count itself must cause the refusal and not the end of the data.
             // Size lies behind the columns and keeps the filled 100.
             auto& r = static_cast<ScoreboardResultSection&>(s);
             EXPECT_EQ(r.GetScoreboardID(), 1u);
             EXPECT_EQ(r.GetSize(), 100u);
             EXPECT_LE(r.GetIntProperty().count, 8);
         }},
        {"five owned text columns", "ScoreboardCreateRequest",
         "01 00 00 01 00 00 <ScoreboardCreateRequest> <ScoreboardCreateRequest> <ScoreboardCreateRequest> "
         "000F4240 00000000 00000005" +
             Repeat("0001 'z'", 5),
         [](Section& s) {
             // The five texts are complete and are the last field, so only the limit of four can
             // make this read fail.
             auto& r = static_cast<ScoreboardCreateRequestSection&>(s);
             EXPECT_EQ(r.GetIntProperties().count, 0);
             EXPECT_LE(r.GetStrProperties().count, 4);
         }},
        {"five text columns", "ScoreboardResult",
         "01 00000001 00 0000000000000000 00 00 00 01 00 00 <ScoreboardResult> <ScoreboardResult> "
         "<ScoreboardResult> 000F4240 00000000 00000005" +
             Repeat("0001 'z'", 5) + Repeat("00", 60),
         [](Section& s) {
             // The same limit for texts held as views. The 60 zero bytes again rule out running
             // short of data.
             auto& r = static_cast<ScoreboardResultSection&>(s);
             EXPECT_EQ(r.GetIntProperty().count, 0);
             EXPECT_LE(r.GetStrProperty().count, 4);
         }},
        {"an element that fails", "ScoreboardGetAllScoreResponse",
         "01 00000002 01 00000009 00000002 0000000000000001 00000000 FFFFFFFF 02",
         [](Section& s) {
             // The first entry is whole, with ID 9. The second consists of a version byte 02,
             // which is refused, and the first one stays in the list.
             auto& r = static_cast<ScoreboardGetAllScoreResponseSection&>(s);
             ASSERT_GE(r.GetScores().count, 1);
             EXPECT_EQ(r.GetScores()[0].GetScoreboardID(), 9u);
         }},
        {"an element with a bad enumeration", "MatchupStartResponse",
         "01 07 05 00000064 00 00000002 000F 0005 00000001 01 03 000000000000000A 00 0000000000000000",
         [](Section& s) { EXPECT_EQ(static_cast<MatchupStartResponseSection&>(s).GetLevel(), 7); }},
    };
    for (const RefusedRead& c : cases) {
        SCOPED_TRACE(c.what);
        RCOReference<Section> s = MakeFilled(c.type);
        ASSERT_TRUE(s);
        // The reader is declared in the loop body so that it is still alive when check looks at
        // texts viewing its bytes.
        ReadBuffer rb = Reader(VectorBytes(c.bytes.c_str()));
        EXPECT_FALSE(s->Read(rb));
        c.check(*s);
    }
}

TEST(GameServerSections, TheVersionByteAdmitsZeroAndOneOnly) {
    for (const qotest::GameServerSectionVector& v : Vectors()) {
        SCOPED_TRACE(v.typeName);
        Bytes bytes = VectorBytes(v.defaults);
        // The first byte of a section is its version.
        bytes[0] = 2;
        RCOReference<Section> s = Make(v.typeName);
        ReadBuffer newer = Reader(bytes);
        EXPECT_FALSE(s->Read(newer));
        // Only the version byte has been consumed, so a newer section is refused before its fields
        // are looked at.
        EXPECT_EQ(newer.GetReadPos(), 1);

        // Version 0 holds every field too: all are read, and the section writes version 1.
        bytes = VectorBytes(v.filled);
        bytes[0] = 0;
        ReadBuffer older = Reader(bytes);
        EXPECT_TRUE(s->Read(older));
        EXPECT_EQ(older.GetReadPos(), int(bytes.size()));
        EXPECT_EQ(Hex(Written(*s)), Hex(VectorBytes(v.filled)));

        // With no bytes at all there is not even a version to read.
        ReadBuffer empty = Reader({});
        EXPECT_FALSE(s->Read(empty));
    }
}

TEST(GameServerSections, AcceptedOddValues) {
    // A data count of -1 is no data block.
    RCOReference<Section> info = MakeFilled("MatchupGetUserInfoResponse");
    // The filled section must have data first; otherwise its absence after the read would prove
    // nothing.
    ASSERT_TRUE(As<MatchupGetUserInfoResponseSection>(info).GetData());
    // The default vector carries the data count FFFFFFFF, which is -1.
    ReadBuffer rb = Reader(VectorBytes(Of("MatchupGetUserInfoResponse").defaults));
    ASSERT_TRUE(info->Read(rb));
    EXPECT_FALSE(As<MatchupGetUserInfoResponseSection>(info).GetData());

    // Any non-zero byte is true, and true is written back as 1.
    ScorePoolSection pool;
    // Version 1, an empty name, an empty description and 2 as the active flag.
    ReadBuffer two = Reader({1, 0, 0, 2});
    ASSERT_TRUE(pool.Read(two));
    EXPECT_TRUE(pool.GetActive());
    EXPECT_EQ(Hex(Written(pool)), "01000001");
}

TEST(GameServerSections, WritesNeedRoomForTheWholeSectionAndCutLongTexts) {
    for (const qotest::GameServerSectionVector& v : Vectors()) {
        SCOPED_TRACE(v.typeName);
        RCOReference<Section> s = MakeFilled(v.typeName);
        // One byte short is enough for a refusal, whatever the type.
        RCOReference<WriteBuffer> small(new WriteBuffer(int(s->GetDataSize()) - 1));
        EXPECT_FALSE(s->Write(*small));
        // The refused write leaves neither a partial section nor a moved position behind.
        EXPECT_EQ(small->GetWritePos(), 0);
        EXPECT_EQ(small->GetLength(), 0);
    }

    // The name's count is a single byte, so 255 of these 300 characters can be written.
    const std::string name(300, 'n');
    ScoreboardResultSection result;
    result.SetScoreboardName(Qo::ConstString(name.data(), int(name.size())));
    const Bytes b = Written(result);
    // 93 is the size of the section with empty texts; the cut name adds 255 bytes.
    ASSERT_EQ(b.size(), 93u + 255u);
    // Offset 5 is the name's count, after the version byte and the four-byte scoreboard ID.
    EXPECT_EQ(b[5], 255);
    EXPECT_EQ(std::string(b.begin() + 6, b.begin() + 6 + 255), name.substr(0, 255));
    EXPECT_EQ(b[6 + 255], 0); // OwnerID follows at once
}

TEST(GameServerSections, DatesDefaultToTheMomentTheClassWasSetUp) {
    // Property 9, counted from zero, is the first of the three dates. The index shifts if a
    // property is added before it, and the cast to DateTime would then be wrong.
    const DateTime setup = *static_cast<const DateTime*>(
        ScoreboardResultSection::GetDescStatic()->properties[9]->GetDefaultValue());
    ScoreboardResultSection first;
    first.SetNextResetDate(D1());
    first.SetValidFrom(D1());
    first.SetValidTo(D1());
    ScoreboardResultSection second("later", true);
    // One section gets its dates back by Reset and the other was constructed later; both must show
    // the descriptor's time rather than the current one.
    first.Reset();
    for (const ScoreboardResultSection* s : {&first, &second}) {
        EXPECT_EQ(s->GetNextResetDate(), setup);
        EXPECT_EQ(s->GetValidFrom(), setup);
        EXPECT_EQ(s->GetValidTo(), setup);
    }
    // A UTC time of this run, not a fixed date.
    Qo::BigTime now;
    now.setToUtcTime();
    DateTime today;
    today.FromQoTime(now);
    // The set-up must lie in the past, by less than a day: 86,400,000,000 microseconds.
    const int64_t age = (today - setup).GetMicroseconds();
    EXPECT_GE(age, 0);
    EXPECT_LT(age, int64_t(86400) * 1000000);
}

TEST(GameServerSections, ReadTextsAreViewsIntoTheBufferAndOwnedTextsAreCopies) {
    const Bytes event = VectorBytes(Of("NewsFeedEvent").filled);
    RCOReference<DataBuffer> source =
        DataBuffer::Copy(reinterpret_cast<const char*>(event.data()), int(event.size()));
    ReadBuffer rb{PPtr<DataBuffer>(source)};
    NewsFeedEventSection e;
    {
        // The inner scope limits the count to the read itself, keeping the set-up and the checks
        // out of it.
        qotest::AllocationCounter counter;
        ASSERT_TRUE(e.Read(rb));
        EXPECT_EQ(counter.allocations(), 0);
    }
    EXPECT_TRUE(InBuffer(e.GetSenderName(), *source));
    EXPECT_TRUE(InBuffer(e.GetEventName(), *source));
    EXPECT_TRUE(InBuffer(e.GetParameters(), *source));
    EXPECT_EQ(Str(e.GetSenderName()), "Sue");

    // Owned texts are copied out of the buffer: changing its bytes changes the views only.
    const Bytes request = VectorBytes(Of("ScoreboardCreateRequest").filled);
    RCOReference<DataBuffer> requestBytes =
        DataBuffer::Copy(reinterpret_cast<const char*>(request.data()), int(request.size()));
    ReadBuffer requestReader{PPtr<DataBuffer>(requestBytes)};
    ScoreboardCreateRequestSection r("r", true);
    ASSERT_TRUE(r.Read(requestReader));
    ASSERT_EQ(r.GetStrProperties().count, 2);
    EXPECT_FALSE(InBuffer(r.GetStrProperties()[1], *requestBytes));
    char* data = requestBytes->GetData();
    for (int i = 0; i < requestBytes->GetLength(); ++i) {
        // Hits the "qr" of the owned column and the "New" of the name. The fields have already
        // been read, so changing other bytes that happen to match does no harm.
        if (data[i] == 'q' || data[i] == 'N')
            data[i] = '?';
    }
    // The owned copy keeps its q while the name, a view, shows the changed byte.
    EXPECT_EQ(Str(r.GetStrProperties()[1]), "qr");
    EXPECT_EQ(Str(r.GetName()), "?ew");

    // Array setters keep copies of what they are given.
    Qo::DynamicArray<ScorePoolSection> pools;
    pools.add(ScorePoolSection()).SetName(Kept("first"));
    ScorePoolListSection list("l", true);
    list.SetScorePools(pools);
    // The source is changed and extended after the call; the list must still hold one pool with
    // the first name.
    pools[0].SetName(Kept("changed"));
    pools.add(ScorePoolSection());
    ASSERT_EQ(list.GetScorePools().count, 1);
    EXPECT_EQ(Str(list.GetScorePools()[0].GetName()), "first");
    tStrColumns columns;
    columns.add(Qo::String("mine"));
    ScoreboardCreateRequestSection owner("o", true);
    owner.SetStrProperties(columns);
    columns[0] = Qo::String("gone");
    EXPECT_EQ(Str(owner.GetStrProperties()[0]), "mine");
}

TEST(GameServerSections, ConfigTextCreatesSectionsByTypeName) {
    Serializer serializer;
    ASSERT_TRUE(LoadText(serializer, "Main:ScoreboardFilter = {\n"
                                     "\tPropertyID = \"Priority\"\n"
                                     "\tOperator = \"Greater\"\n"
                                     "\tParameter = \"100\"\n"
                                     "}\n"
                                     "Other:ScoreboardFilterSection = {\n\tOperator = \"Greater\"\n}\n"));
    // "Other" uses the C++ class name instead of the registered type name, so no section is made
    // for it, yet the load as a whole succeeds.
    ASSERT_EQ(serializer.count, 1);
    RCOReference<ScoreboardFilterSection> main = serializer.GetSection<ScoreboardFilterSection>("Main");
    ASSERT_TRUE(main);
    // Confirms the real class of the object, which a static cast could not.
    ASSERT_TRUE(dynamic_cast<ScoreboardFilterSection*>(main.Get()));
    EXPECT_EQ(Str(main->GetSectionName()), "Main");
    EXPECT_EQ(main->GetPropertyID(), ScoreboardProperty_Priority);
    EXPECT_EQ(main->GetOperator(), ScoreboardFilterOperator_Greater);
    EXPECT_EQ(Str(main->GetParameter()), "100");
}

TEST(GameServerSections, TextFormLoadsBackEqual) {
    // Between them these cover every property kind of the family. Text dates hold whole
    // seconds, so the two lists whose default element keeps its set-up date are left out.
    for (const qotest::GameServerSectionVector& v : Vectors()) {
        const std::string type = v.typeName;
        // The other types with dates have them set to whole seconds by Fill, so they survive the
        // text form.
        if (type == "ScoreboardResultList" || type == "NewsFeedData")
            continue;
        SCOPED_TRACE(type);
        RCOReference<Section> filled = MakeFilled(type);
        // The name given here is the key that GetSection looks up below.
        const std::string text = Text(*filled, "Main");
        Serializer serializer;
        ASSERT_TRUE(LoadText(serializer, text));
        RCOReference<Section> loaded = serializer.GetSection("Main");
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetDesc(), filled->GetDesc());
        // Equal bytes mean equal field values; the text is printed on a mismatch to show what was
        // loaded.
        EXPECT_EQ(Hex(Written(*loaded)), Hex(Written(*filled))) << text;
    }
}

} // namespace
