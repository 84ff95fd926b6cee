// Comparators: one of "under", "over", "equals" per test, the unset limits, text order by
// unsigned units, run-time limits undone by a reset, what the signals carry.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ZIvozo/Common/LogicControl/Comparator.h"
#include "ZIvozo/Common/LogicControl/GLControlObjects.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"

namespace {

using gltest::HarnessProbe;
using Lines = std::vector<std::string>;

constexpr long long kMin = std::numeric_limits<long long>::min();
constexpr long long kMax = std::numeric_limits<long long>::max();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kLowest = std::numeric_limits<float>::lowest();

// The length is passed along, so the units need no terminator. The cast relies on unsigned short
// being as wide as char16_t, 16 bits.
GLUcs2 Text(const std::u16string& units) {
    GLUcs2 text;
    text.Set(reinterpret_cast<const unsigned short*>(units.data()), unsigned(units.size()));
    return text;
}

// Each comparator's three signals go to a probe keyed "<key>.<signal>".
void WatchComparator(gltest::TestEngine& engine, GLTarget* comparator, const std::string& key) {
    for (const char* signal : {"under", "over", "equals"}) {
        // The argument type is taken from the signal's own descriptor, so one helper connects both
        // the variants that carry a value and those whose signals are void.
        const GLSignalDesc desc = comparator->GetSignal(comparator->FindSignal(signal));
        auto* probe = engine.Make<HarnessProbe>(key + "." + signal);
        ASSERT_TRUE(GLTarget::Connect(comparator, GLStr::Ref(signal), probe, desc.argumentType,
                                      unsigned(engine.GetConnectorCount())));
    }
}

// Comparators with unset limits (i, f, s) and set ones (i5, iv, abc), each watched.
void LoadComparators(gltest::TestEngine& engine) {
    gltest::Snippet snippet({"TestINT", "TestINT_VOID", "TestFLOAT", "TestSTR", "TestSTR_VOID"});
    snippet.Object("i", "TestINT").Object("f", "TestFLOAT").Object("s", "TestSTR");
    // "i5" and "iv" share the limit 5, so one tested value drives both and only what their signals
    // carry differs.
    snippet.Object("i5", "TestINT").Property("i5", "limit", "5");
    snippet.Object("iv", "TestINT_VOID").Property("iv", "limit", "5");
    snippet.Object("abc", "TestSTR_VOID").Text("abc", "limit", "abc");
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
    for (const char* key : {"i", "f", "s", "i5", "iv", "abc"})
        WatchComparator(engine, gltest::FindKey(engine, key), key);
}

// The signal that one test fires, or "" when none or more than one.
template <class C, class T> std::string Outcome(C* comparator, const T& value) {
    // Emptying the log leaves just the entries of this one test, but also discards whatever a
    // caller had gathered before. With limit 5 and value 7 the single entry's object is "i5.over",
    // and the part after the dot, "over", is returned. An empty result equals no signal name, so a
    // comparator that fires twice or not at all fails the caller's check.
    HarnessProbe::Log().clear();
    comparator->Ontest(value);
    if (HarnessProbe::Log().size() != 1)
        return "";
    const std::string& object = HarnessProbe::Log()[0].object;
    return object.substr(object.find('.') + 1);
}

TEST(Comparator, DescriptorsPinTheVocabulary) {
    struct Case {
        GLTargetDesc* desc;
        const char* name;
        const char* provider;
        const char* type;
        const char* signal;
    };
    const Case cases[] = {
        {TestINT::GetDescStatic(), "TestINT", "s64", "Qo::s64", "Qo::s64"},
        {TestINT_VOID::GetDescStatic(), "TestINT_VOID", "s64", "Qo::s64", "void"},
        {TestFLOAT::GetDescStatic(), "TestFLOAT", "float", "float", "float"},
        {TestFLOAT_VOID::GetDescStatic(), "TestFLOAT_VOID", "float", "float", "void"},
        {TestSTR::GetDescStatic(), "TestSTR", "GLUcs2", "GLUcs2", "GLUcs2"},
        {TestSTR_VOID::GetDescStatic(), "TestSTR_VOID", "GLUcs2", "GLUcs2", "void"},
    };
    // The void variants differ from the plain ones only in their signals: the "test" and
    // "setLimit" slots still take the typed value. The property is described by a provider name,
    // which for integers is "s64" and not the slot type "Qo::s64".
    for (const Case& c : cases) {
        gltest::ClassVocabulary golden;
        golden.name = c.name;
        golden.properties = {{"limit", c.provider, GLConstants::propertyFlagSerializable}};
        golden.slots = {{"test", c.type}, {"setLimit", c.type}};
        golden.signals = {{"under", c.signal}, {"over", c.signal}, {"equals", c.signal}};
        EXPECT_TRUE(gltest::MatchesVocabulary(*c.desc, golden));
    }
}

TEST(Comparator, RegisteredAfterTheInterpolatorsInTheFirstList) {
    int count = 0;
    const GLTypeRegistrar* list = GLControlObjects1Registrars(count);
    const Lines order = {"InterpolatorNG", "TestINT", "TestINT_VOID", "TestFLOAT",
                         "TestFLOAT_VOID", "TestSTR", "TestSTR_VOID", "CounterFilterBase"};
    Lines listed;
    // The registrars form the outer loop, so the names are gathered in registration order; with
    // the loops swapped the result would follow "order" and prove nothing. Classes not named in
    // "order" are skipped, so others may register in between, while a missing or repeated one
    // fails the comparison.
    for (int i = 0; i < count; ++i)
        for (const std::string& name : order)
            if (name == list[i].className)
                listed.push_back(name);
    EXPECT_EQ(listed, order);
}

class ComparatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        HarnessProbe::Log().clear();
        LoadComparators(engine);
        i = gltest::Find<TestINT>(engine, "i");
        f = gltest::Find<TestFLOAT>(engine, "f");
        s = gltest::Find<TestSTR>(engine, "s");
        i5 = gltest::Find<TestINT>(engine, "i5");
        iv = gltest::Find<TestINT_VOID>(engine, "iv");
        abc = gltest::Find<TestSTR_VOID>(engine, "abc");
    }
    void TearDown() override { HarnessProbe::Log().clear(); }

    gltest::TestEngine engine;
    TestINT* i = nullptr;
    TestFLOAT* f = nullptr;
    TestSTR* s = nullptr;
    TestINT* i5 = nullptr;
    TestINT_VOID* iv = nullptr;
    TestSTR_VOID* abc = nullptr;
};

// No integer lies below the unset limit, so "under" cannot fire until a limit is set. The kMax
// case also guards against comparing by subtraction: kMax - kMin does not fit in 64 bits and would
// wrap to -1, which looks like "under".
TEST_F(ComparatorTest, UnsetIntegerLimitIsBelowEveryOtherValue) {
    EXPECT_EQ(i->Getlimit(), kMin);
    const std::pair<long long, const char*> cases[] = {
        {kMin, "equals"}, {kMin + 1, "over"}, {-1, "over"}, {0, "over"}, {kMax, "over"}};
    for (const auto& [value, outcome] : cases)
        EXPECT_EQ(Outcome(i, value), outcome) << value;
}

// Every ordered comparison with NaN is false, so a NaN on either side is neither under nor over
// and ends up as "equals". Unlike the integer case, "under" can be reached with the unset limit,
// because minus infinity lies below the lowest finite float.
TEST_F(ComparatorTest, UnsetFloatLimitComparesPlainly) {
    EXPECT_EQ(f->Getlimit(), kLowest);
    const std::pair<float, const char*> cases[] = {
        {kLowest, "equals"},   {kNaN, "equals"}, {-kInf, "under"},
        {kLowest / 2, "over"}, {0.0f, "over"},   {kInf, "over"},
    };
    for (const auto& [value, outcome] : cases)
        EXPECT_EQ(Outcome(f, value), outcome) << value;
    // A NaN limit equals everything.
    f->OnsetLimit(kNaN);
    for (float value : {-kInf, 0.0f, kNaN, kInf})
        EXPECT_EQ(Outcome(f, value), "equals") << value;
}

TEST_F(ComparatorTest, TextsOrderByUnsignedUnitsCaseSensitively) {
    // The unset text limit is "?", unit 0x3F: "!" (0x21) sorts below it and "A" (0x41) above. The
    // empty text is under it, and "?x" is over because it goes on after an equal start.
    EXPECT_EQ(gltest::Utf8(s->Getlimit()), "?");
    const std::pair<std::u16string, const char*> unset[] = {
        {u"", "under"}, {u"!", "under"}, {u"?", "equals"}, {u"A", "over"}, {u"a", "over"}, {u"?x", "over"},
    };
    for (const auto& [value, outcome] : unset)
        EXPECT_EQ(Outcome(s, Text(value)), outcome) << gltest::Utf8(Text(value));
    // The first differing unit decides before the length does: "b" is over "abc" though shorter,
    // and "ABC" is under because 0x41 is less than 0x61. Read as a signed 16-bit number, 0xFF21
    // would be -223 and fall below "c".
    const std::pair<std::u16string, const char*> limitAbc[] = {
        {u"ab", "under"},
        {u"abd", "over"},
        {u"ABC", "under"},
        {u"abc", "equals"},
        {u"abca", "over"},
        {u"b", "over"},
        // A unit above 0x7FFF is high, not negative.
        {u"ab\uFF21", "over"},
    };
    for (const auto& [value, outcome] : limitAbc)
        EXPECT_EQ(Outcome(abc, Text(value)), outcome) << gltest::Utf8(Text(value));
}

TEST_F(ComparatorTest, PlainVariantsPassTheTestedValueVoidOnesAZero) {
    // A named variable, because its address is compared with the pointer that the probe logged.
    const long long seven = 7;
    i5->Ontest(seven);
    iv->Ontest(seven);
    const GLUcs2 word = Text(u"abd");
    abc->Ontest(word);
    const std::vector<gltest::ProbeEntry>& log = HarnessProbe::Log();
    // One entry per test, in the order of the calls: 7 is over 5 twice, then "abd" is over "abc".
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].object, "i5.over");
    EXPECT_EQ(log[0].pointer, &seven) << "the very value, not a copy";
    EXPECT_EQ(log[1].object, "iv.over");
    EXPECT_EQ(log[1].value, "0");
    EXPECT_NE(log[1].pointer, &seven);
    EXPECT_EQ(log[2].object, "abc.over");
    EXPECT_EQ(log[2].slot, "void");
    EXPECT_EQ(log[2].value, "0");
}

TEST_F(ComparatorTest, SetLimitLastsUntilTheReset) {
    i5->OnsetLimit(10);
    EXPECT_EQ(Outcome(i5, 7ll), "under");
    GLUcs2 limit = Text(u"zzz");
    abc->OnsetLimit(limit);
    // Changes the caller's text after it was handed over. Had the comparator kept a reference, its
    // limit would now be "aaa" and "abc" would come out as "over".
    limit = Text(u"aaa");
    EXPECT_EQ(Outcome(abc, Text(u"abc")), "under") << "an owned text is copied";
    // The reset brings back the limits given by the snippet, 5 and "abc", so the same 7 that was
    // under 10 is over again.
    engine.Reset();
    EXPECT_EQ(i5->Getlimit(), 5);
    EXPECT_EQ(Outcome(i5, 7ll), "over");
    EXPECT_EQ(Outcome(abc, Text(u"abc")), "equals");
}

TEST_F(ComparatorTest, TheLimitIsSavedButNotTheInitialOne) {
    i5->OnsetLimit(10);
    abc->OnsetLimit(Text(u"xyz"));
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);

    // The second engine starts from the same snippet, with limits 5 and "abc", so 10 and "xyz" can
    // reach it only through the saved bytes.
    gltest::TestEngine other;
    LoadComparators(other);
    ASSERT_TRUE(gltest::LoadEngine(other, bytes));
    auto* loaded = gltest::Find<TestINT>(other, "i5");
    auto* loadedText = gltest::Find<TestSTR_VOID>(other, "abc");
    EXPECT_EQ(loaded->Getlimit(), 10);
    EXPECT_EQ(gltest::Utf8(loadedText->Getlimit()), "xyz");
    // Limits that were never changed must still have their unset values after loading.
    EXPECT_EQ(gltest::Find<TestINT>(other, "i")->Getlimit(), kMin);
    EXPECT_EQ(gltest::Utf8(gltest::Find<TestSTR>(other, "s")->Getlimit()), "?");
    // Tells the current limit from the initial one: had loading replaced both, the reset would
    // leave 10 and "xyz" in place.
    other.Reset();
    EXPECT_EQ(loaded->Getlimit(), 5);
    EXPECT_EQ(gltest::Utf8(loadedText->Getlimit()), "abc");
}

} // namespace
