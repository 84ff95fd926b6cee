/*
 * Builds game-server sections by type name, fills them with fixed values and turns them into bytes
 * or text for the tests to compare. MakeFilled creates a section through Make, then finds the Fill
 * overload for its class in a table keyed by type name; overloads for lists call Pair, which runs
 * the element's own Fill. The values mirror the hand-written filled vectors, so a value changed
 * here has to change there too. Texts are set through Kept because the setters for plain texts
 * take views, and VectorBytes asks SetupTimeOf for dates that differ from run to run.
 */
#include "GameServerSectionFixtures.h"

#include "PlatformLib/GameServerDataSections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>

using namespace PlatformLib;

namespace gstest {

// A null text pointer becomes "" because std::string must not be built from null. The length is
// passed explicitly, so the view needs no terminating zero.
std::string Str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

Qo::ConstString Kept(const char* text) {
    // A deque never moves what it holds, so earlier views stay valid.
    static std::deque<std::string> texts;
    texts.emplace_back(text);
    // The view points at the stored copy, not at the argument. Short texts may live inside the
    // std::string object itself, so a container that moved its elements would leave views
    // dangling.
    return Qo::ConstString(texts.back().data(), int(texts.back().size()));
}

// Takes the default of the first DateTime property it meets, which stands for the type's other
// dates as well.
uint64_t SetupTimeOf(const std::string& typeName) {
    const SectionDesc* desc = Section::GetRegistry()->Get(Qo::PureString(typeName.c_str()));
    if (!desc) {
        ADD_FAILURE() << "no type " << typeName;
        return 0;
    }
    for (int i = 0; i < desc->properties.count; ++i) {
        const PropertyBase* p = desc->properties[i];
        // The signature is compared before the cast because static_cast checks nothing itself.
        if (p->GetSignature() == "DateTime")
            return uint64_t(int64_t(static_cast<const DateTime*>(p->GetDefaultValue())->ToQoTime()));
    }
    ADD_FAILURE() << typeName << " has no dates";
    return 0;
}

std::vector<uint8_t> VectorBytes(const char* text) {
    // SetupTimeOf is handed over as a callback, so the parser can ask for a date by the type name
    // it finds in the text.
    return qotest::gameServerSectionBytes(text, SetupTimeOf);
}

RCOReference<Section> Make(const std::string& typeName) {
    return Section::Create(Qo::PureString(typeName.c_str()), "", true, nullptr);
}

// The buffer has exactly the announced size, so a GetDataSize that is too small makes Write fail
// here. EXPECT is used since ASSERT needs a function returning void.
std::vector<uint8_t> Written(const Section& s) {
    const int size = int(s.GetDataSize());
    RCOReference<WriteBuffer> wb(new WriteBuffer(size));
    EXPECT_TRUE(s.Write(*wb));
    const char* data = wb->GetData();
    return std::vector<uint8_t>(data, data + wb->GetLength());
}

std::string Text(const Section& s, const char* name) {
    ConfigFile file;
    RCOReference<WriteBuffer> out(new WriteBuffer(1024));
    file.SetOutput(out);
    s.SaveToConfig(file, name);
    return std::string(out->GetData(), size_t(out->GetLength()));
}

// Text fields read through this reader are views into its copy of the bytes, so keep the reader in
// scope for as long as the section's texts are examined.
ReadBuffer Reader(const std::vector<uint8_t>& bytes) {
    RCOReference<DataBuffer> copy =
        DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    return ReadBuffer{PPtr<DataBuffer>(copy)};
}

DateTime D1() {
    return DateTime(2024, 5, 6, 7, 8, 9);
}
DateTime D2() {
    return DateTime(2025, 1, 2, 3, 4, 5);
}
DateTime D3() {
    return DateTime(2030, 12, 31, 23, 59, 59);
}

namespace {

RCOReference<DataBuffer> Bytes(std::initializer_list<uint8_t> bytes) {
    const std::vector<uint8_t> b(bytes);
    // The local vector dies on return, hence the copy.
    return DataBuffer::Copy(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

// A filled element, then a default one.
template <class S> Qo::DynamicArray<S> Pair(void (*fill)(S&)) {
    Qo::DynamicArray<S> a;
    // The reference that add returns is used up before the next add, so it does not matter whether
    // the array moves its elements when it grows.
    fill(a.add(S()));
    a.add(S());
    return a;
}

void Fill(ScoreboardFilterSection& s) {
    s.SetPropertyID(ScoreboardProperty_Size);
    s.SetOperator(ScoreboardFilterOperator_SmallerOrEqual);
    // The refused-read test expects this text to survive a read that fails at the operator.
    s.SetParameter(Kept("abc"));
}

void Fill(ScoreboardListRequestSection& s) {
    // Eight different bytes, so a swapped or dropped byte shows up in the written form.
    s.SetOwnerID(0x0102030405060708ull);
    s.SetVisibility(ScoreboardVisibility_Friends);
    s.SetType(ScoreboardType_Cumulative);
    s.SetResetType(ScoreboardResetType_Matchup);
    s.SetSBStatus(ScoreboardStatusFilter_All);
    s.SetFrom(D1());
    s.SetTo(D2());
    s.SetPriority(7);
    s.SetFilter(0x2A);
    // Pair's parameter type selects the overload from the address of Fill, so the element's Fill
    // has to be declared above this one.
    s.SetPropertyFilters(Pair<ScoreboardFilterSection>(&Fill));
    Qo::DynamicArray<signed char> order;
    order.add(-1);
    order.add(5);
    s.SetOrder(order);
    s.SetOffset(0x10);
    s.SetLimit(0x100);
}

void Fill(ScoreboardResultSection& s) {
    s.SetScoreboardID(0x102);
    s.SetScoreboardName(Kept("Top"));
    s.SetOwnerID(9);
    s.SetOwnerName(Kept("Ann"));
    s.SetCreator(Kept("Bo"));
    s.SetVisibility(ScoreboardVisibility_Friends);
    s.SetType(ScoreboardType_Latest);
    s.SetResetType(ScoreboardResetType_Periodic);
    s.SetResetInterval(Kept("1w"));
    // Three different dates, so that two exchanged date fields cannot go unnoticed.
    s.SetNextResetDate(D1());
    s.SetValidFrom(D2());
    s.SetValidTo(D3());
    s.SetPriority(3);
    tIntColumns ints;
    ints.add(1);
    ints.add(-2);
    s.SetIntProperty(ints);
    tConstStrColumns strs;
    strs.add(Kept("x"));
    strs.add(Kept("yz"));
    s.SetStrProperty(strs);
    s.SetSize(100);
    s.SetSeason(4);
    s.SetTopUserID(0x10);
    s.SetTopUserName(Kept("Cy"));
    s.SetTopUserScore(-5);
    s.SetUserRank(7);
    // Needs 33 bits: cut to 32 it would become 0x23456789.
    s.SetUserScore(0x123456789ll);
}

void Fill(ScoreboardResultListSection& s) {
    // Matches the two elements that Pair puts into the list.
    s.SetTotalSize(2);
    s.SetScoreboardList(Pair<ScoreboardResultSection>(&Fill));
}

void Fill(ScoreboardCreateRequestSection& s) {
    s.SetName(Kept("New"));
    s.SetVisibility(ScoreboardVisibility_Friends);
    s.SetType(ScoreboardType_Cumulative);
    s.SetResetType(ScoreboardResetType_Tournament);
    s.SetResetInterval(Kept("2d"));
    s.SetNextResetDate(D1());
    s.SetValidFrom(D2());
    s.SetValidTo(D3());
    s.SetPriority(10);
    tIntColumns ints;
    // The largest value and -1 cover both states of the sign bit.
    ints.add(INT64_MAX);
    ints.add(-1);
    s.SetIntProperties(ints);
    tStrColumns strs;
    // These columns own their texts as Qo::String, so Kept is not needed.
    strs.add(Qo::String("p"));
    strs.add(Qo::String("qr"));
    s.SetStrProperties(strs);
}

void Fill(ScoreboardCreateResponseSection& s) {
    s.SetScoreboardID(0xDEADBEEF);
}

void Fill(ScoreEntrySection& s) {
    s.SetScoreboardID(5);
    s.SetRank(1);
    s.SetScore(~0ull);
    s.SetScoreGroup(3);
    s.SetData(Bytes({0xAA, 0xBB, 0xCC}));
}

void Fill(ScoreboardGetAllScoreResponseSection& s) {
    s.SetScores(Pair<ScoreEntrySection>(&Fill));
}

void Fill(MatchupGetUserInfoRequestSection& s) {
    s.SetMatchupID(Kept("m1"));
}

void Fill(MatchupGetUserInfoResponseSection& s) {
    s.SetLevel(3);
    s.SetMaxLevel(9);
    // Above 0x7FFF, so reading the two-byte field as signed would change it.
    s.SetScoreboardID(0xFFFE);
    s.SetPoints(1000);
    s.SetRank(2);
    s.SetData(Bytes({1, 2}));
    s.SetScoreboardGroupSize(50);
    s.SetSeason(6);
    s.SetNextResetDate(D1());
    s.SetRisePercent(20);
    s.SetFallPercent(10);
}

void Fill(MatchupStartRequestSection& s) {
    s.SetPoolID(Kept("pool"));
}

void Fill(MatchupOpponentSection& s) {
    s.SetDifficulty(MatchupDifficulty_Hard);
    s.SetID(10);
    s.SetName(Kept("Rex"));
    s.SetScore(-100);
}

void Fill(MatchupStartResponseSection& s) {
    s.SetLevel(1);
    s.SetMaxLevel(5);
    s.SetPoints(100);
    s.SetData(Kept("d"));
    s.SetSeason(2);
    s.SetRisePercent(15);
    s.SetFallPercent(5);
    s.SetOpponents(Pair<MatchupOpponentSection>(&Fill));
}

void Fill(MatchupFinishRequestSection& s) {
    s.SetPoolID(Kept("p2"));
    s.SetOpponentScore(-1);
    s.SetUserScore(127);
    s.SetDifficulty(MatchupDifficulty_Easy);
    // The refused-read test relies on this 3 remaining after a bad difficulty.
    s.SetSeason(3);
}

void Fill(MatchupDetailsSection& s) {
    s.SetNameKey(Kept("k"));
    s.SetValueKey(Kept("v"));
    s.SetValue(1.0f);
}

void Fill(MatchupFinishResponseSection& s) {
    s.SetLevel(4);
    s.SetPoints(500);
    s.SetLevelGained(1);
    s.SetPointsGained(50);
    s.SetNewRank(8);
    s.SetScoreboardSize(1000);
    s.SetData(Kept("ok"));
    s.SetDetails(Pair<MatchupDetailsSection>(&Fill));
}

void Fill(MatchupGetActiveScorePoolListRequestSection& s) {
    s.SetMatchupID(Kept("m2"));
}

void Fill(MatchupGetScorePoolListRequestSection& s) {
    s.SetMatchupID(Kept("m3"));
}

void Fill(MatchupSeasonInfoRequestSection& s) {
    s.SetMatchupID(Kept("m4"));
}

void Fill(MatchupSeasonInfoResponseSection& s) {
    s.SetSeason(-1);
    s.SetNextResetDate(D2());
}

void Fill(ScorePoolSection& s) {
    s.SetName(Kept("A"));
    s.SetDescription(Kept("desc"));
    s.SetActive(true);
}

void Fill(ScorePoolListSection& s) {
    s.SetNextResetDate(D3());
    s.SetValidFrom(D1());
    s.SetValidTo(D2());
    s.SetScorePools(Pair<ScorePoolSection>(&Fill));
}

void Fill(CreateNewsFeedEventSection& s) {
    s.SetEventName(Kept("win"));
    s.SetParameters(Kept("a=1"));
}

void Fill(NewsFeedEventSection& s) {
    s.SetSenderID(42);
    s.SetSenderName(Kept("Sue"));
    s.SetEventName(Kept("lvl"));
    s.SetParameters(Kept("x"));
    s.SetExpirationDate(D2());
}

void Fill(NewsFeedSection& s) {
    s.SetEvents(Pair<NewsFeedEventSection>(&Fill));
}

} // namespace

RCOReference<Section> MakeFilled(const std::string& typeName) {
    using Filler = std::function<void(Section&)>;
    // Built once, on the first call, with one entry per class in the macro list. A listed class
    // without a Fill overload does not compile. The cast inside an entry is unchecked, so the
    // section passed to it must come from the same type name, as it does below.
    static const std::map<std::string, Filler> fillers = {
#define FILLER(Class, TypeName) {TypeName, [](Section& s) { Fill(static_cast<Class&>(s)); }},
        PLATFORMLIB_GAME_SERVER_DATA_SECTIONS(FILLER)
#undef FILLER
    };
    RCOReference<Section> s = Make(typeName);
    auto it = fillers.find(typeName);
    // Either lookup can miss; the test is marked failed and the caller gets an empty reference to
    // check.
    if (!s || it == fillers.end()) {
        ADD_FAILURE() << "no type " << typeName;
        return RCOReference<Section>();
    }
    it->second(*s);
    return s;
}

} // namespace gstest
