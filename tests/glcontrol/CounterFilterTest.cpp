// Counter filters: "count" then "true" or "false" per input, each expression against its
// limit, receivers of "count" that change the outcome, unknown expressions, the counter's
// wrap, the reset, the state and what is saved.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/GLStreamReader.h"
#include "ZIvozo/Common/LogicControl/CounterFilter.h"
#include "ZIvozo/Common/LogicControl/GLControlObjects.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace counter_filter_test {

namespace {

using gltest::HarnessProbe;
using Lines = std::vector<std::string>;

constexpr long long kMin = std::numeric_limits<long long>::min();

// The filter's signals go to probes named after them; the log reads "count 1", "true 7".
void WatchFilter(gltest::TestEngine& engine, GLTarget* filter, const std::string& prefix = "") {
    // The probe's slot is chosen by the signal's own argument type, so one helper serves all five
    // typed filters. When a connection fails, the ASSERT leaves only this helper; the calling test
    // runs on.
    for (const char* signal : {"count", "true", "false"}) {
        const GLSignalDesc desc = filter->GetSignal(filter->FindSignal(signal));
        auto* probe = engine.Make<HarnessProbe>(prefix + signal);
        ASSERT_TRUE(GLTarget::Connect(filter, GLStr::Ref(signal), probe, desc.argumentType,
                                      unsigned(engine.GetConnectorCount())));
    }
}

// Reads the log without clearing it, so a test that looks twice has to clear it in between. A void
// entry shows only the name of its probe.
Lines Events() {
    Lines events;
    for (const gltest::ProbeEntry& e : HarnessProbe::Log())
        events.push_back(e.slot == "void" ? e.object : e.object + " " + e.value);
    return events;
}

// "T" or "F" per input, read from the probe log.
std::string Verdicts() {
    std::string verdicts;
    for (const gltest::ProbeEntry& e : HarnessProbe::Log()) {
        if (e.object == "true")
            verdicts += 'T';
        else if (e.object == "false")
            verdicts += 'F';
    }
    return verdicts;
}

TEST(CounterFilter, DescriptorsPinTheVocabulary) {
    const int saved = GLConstants::propertyFlagSerializable;
    // Each typed class below copies this base and adds its own "input" slot and two signals. Of
    // the three properties only the expression lacks the serializable flag, which is why a save
    // carries the counter and the limit but not the expression.
    gltest::ClassVocabulary base;
    base.name = "CounterFilterBase";
    base.properties = {{"counter", "int", saved}, {"expression", "int", 0}, {"limit", "s64", saved}};
    base.slots = {{"reset", "void"}, {"resetCounter", "void"}, {"setLimit", "Qo::s64"}};
    base.signals = {{"count", "Qo::s64"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*CounterFilterBase::GetDescStatic(), base));
    EXPECT_TRUE(GLTarget::IsInstanceOf(CounterFilterBase::GetDescStatic(), "StateHolder"));

    struct Case {
        GLTargetDesc* desc;
        const char* name;
        const char* type;
    };
    const Case cases[] = {
        {CounterFilterVOID::GetDescStatic(), "CounterFilterVOID", "void"},
        {CounterFilterBOOL::GetDescStatic(), "CounterFilterBOOL", "bool"},
        {CounterFilterINT::GetDescStatic(), "CounterFilterINT", "Qo::s64"},
        {CounterFilterFLOAT::GetDescStatic(), "CounterFilterFLOAT", "float"},
        {CounterFilterSTRING::GetDescStatic(), "CounterFilterSTRING", "GLUcs2"},
    };
    for (const Case& c : cases) {
        gltest::ClassVocabulary golden = base;
        golden.name = c.name;
        golden.slots.emplace_back("input", c.type);
        golden.signals.emplace_back("true", c.type);
        golden.signals.emplace_back("false", c.type);
        EXPECT_TRUE(gltest::MatchesVocabulary(*c.desc, golden));
    }
}

TEST(CounterFilter, ExpressionLabelsAreTheProvidersList) {
    const GLPropertyDesc& expression = CounterFilterBase::GetDescStatic()->properties[1];
    // The position of a label is the number stored for it: the first is 0 and "<= Occurrence" is
    // 5. Moving a label would change what an expression byte in binary data selects.
    const GLStr definition = expression.provider->GetDefinition(0);
    EXPECT_EQ(std::string(definition.GetText(), size_t(definition.GetLength())),
              "StringListProvider([\"First Occurrence (=)\", \"Every Occurrence (mod)\", \">= Occurrence\", "
              "\"> Occurrence\", \"< Occurrence\", \"<= Occurrence\"])");
}

TEST(CounterFilter, RegisteredAfterTheComparatorsInTheFirstList) {
    int count = 0;
    const GLTypeRegistrar* list = GLControlObjects1Registrars(count);
    const Lines order = {"TestSTR_VOID",     "CounterFilterBase",  "CounterFilterVOID",  "CounterFilterBOOL",
                         "CounterFilterINT", "CounterFilterFLOAT", "CounterFilterSTRING"};
    Lines listed;
    for (int i = 0; i < count; ++i)
        for (const std::string& name : order)
            if (name == list[i].className)
                listed.push_back(name);
    EXPECT_EQ(listed, order);
}

class CounterFilterTest : public ::testing::Test {
protected:
    // The probe log is static, so all engines and tests share it. Clearing it on both sides keeps
    // entries from leaking in from another test or out to the next one.
    void SetUp() override { HarnessProbe::Log().clear(); }
    void TearDown() override { HarnessProbe::Log().clear(); }

    // One filter "cf" of the class, with the expression label and limit when given.
    template <class F>
    F* Load(const char* className, const char* expression = nullptr, const char* limit = nullptr) {
        gltest::Snippet snippet({className});
        snippet.Object("cf", className);
        if (expression)
            snippet.Text("cf", "expression", expression);
        if (limit)
            snippet.Property("cf", "limit", limit);
        EXPECT_EQ(gltest::LoadSnippet(engine, snippet), 0);
        F* filter = gltest::Find<F>(engine, "cf");
        // The probes are made after the load, which ends with a reset, so they see only what the
        // test itself causes. Their plain names let a test look them up in the engine later.
        WatchFilter(engine, filter);
        return filter;
    }
    // n inputs of 1, 2, 3 ...
    void Inputs(CounterFilterINT* filter, int n) {
        for (int k = 1; k <= n; ++k)
            filter->Oninput(k);
    }

    gltest::TestEngine engine;
};

// With expression 0, the first occurrence, and limit 1, only count 1 equals the limit. A refused
// input is still passed on, through "false", and "count" announces each input before its verdict.
TEST_F(CounterFilterTest, DefaultsPassTheFirstInputOnly) {
    auto* filter = Load<CounterFilterINT>("CounterFilterINT");
    EXPECT_EQ(filter->Getexpression(), 0);
    EXPECT_EQ(filter->Getlimit(), 1);
    Inputs(filter, 3);
    EXPECT_EQ(Events(), Lines({"count 1", "true 1", "count 2", "false 2", "count 3", "false 3"}));
}

TEST_F(CounterFilterTest, EachExpressionComparesTheLimitWithTheCount) {
    // The limit is the left operand: ">= Occurrence" with 3 asks 3 >= count, so counts 1 to 3 pass
    // and 4 fails. "Every" passes the counts divisible by the limit; the sign makes no difference,
    // as -2 passes 2, 4 and 6, and a limit of 0 passes nothing.
    const struct {
        const char* expression;
        const char* limit;
        const char* verdicts;
    } cases[] = {
        {"First Occurrence (=)", "3", "FFTFFF"},
        {"First Occurrence (=)", "0", "FFFFFF"},
        {"Every Occurrence (mod)", "3", "FFTFFTFFT"},
        {"Every Occurrence (mod)", "0", "FFFFFF"},
        {"Every Occurrence (mod)", "-2", "FTFTFT"},
        {"Every Occurrence (mod)", "1", "TTTT"},
        {"Every Occurrence (mod)", "-1", "TTTT"},
        {"Every Occurrence (mod)", "-9223372036854775808", "FFFF"},
        {">= Occurrence", "3", "TTTFF"},
        {"> Occurrence", "3", "TTFFF"},
        {"< Occurrence", "3", "FFFTT"},
        {"<= Occurrence", "3", "FFTTT"},
        {"<= Occurrence", "0", "TTT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " " + c.limit);
        gltest::TestEngine fresh;
        gltest::Snippet snippet({"CounterFilterINT"});
        snippet.Object("cf", "CounterFilterINT").Text("cf", "expression", c.expression);
        snippet.Property("cf", "limit", c.limit);
        ASSERT_EQ(gltest::LoadSnippet(fresh, snippet), 0);
        auto* filter = gltest::Find<CounterFilterINT>(fresh, "cf");
        WatchFilter(fresh, filter);
        HarnessProbe::Log().clear();
        Inputs(filter, int(std::string(c.verdicts).size()));
        EXPECT_EQ(Verdicts(), c.verdicts);
    }
}

TEST_F(CounterFilterTest, EveryTypePassesItsValueOnAndVoidAZero) {
    auto* v = Load<CounterFilterVOID>("CounterFilterVOID");
    v->SlotHandlerinput();
    v->SlotHandlerinput();
    EXPECT_EQ(Events(), Lines({"count 1", "true", "count 2", "false"}));
    EXPECT_EQ(HarnessProbe::Log()[1].value, "0");

    gltest::TestEngine other;
    gltest::Snippet snippet({"CounterFilterBOOL", "CounterFilterFLOAT", "CounterFilterSTRING"});
    snippet.Object("b", "CounterFilterBOOL")
        .Object("f", "CounterFilterFLOAT")
        .Object("s", "CounterFilterSTRING");
    ASSERT_EQ(gltest::LoadSnippet(other, snippet), 0);
    auto* b = gltest::Find<CounterFilterBOOL>(other, "b");
    auto* f = gltest::Find<CounterFilterFLOAT>(other, "f");
    auto* s = gltest::Find<CounterFilterSTRING>(other, "s");
    WatchFilter(other, b, "b.");
    WatchFilter(other, f, "f.");
    WatchFilter(other, s, "s.");
    HarnessProbe::Log().clear();
    const bool yes = true;
    const float half = 0.5f;
    GLUcs2 word;
    word.Set("word");
    b->Oninput(yes);
    f->Oninput(half);
    s->Oninput(word);
    s->Oninput(word);
    EXPECT_EQ(Events(), Lines({"b.count 1", "b.true true", "f.count 1", "f.true 0.5", "s.count 1",
                               "s.true word", "s.count 2", "s.false word"}));
    // Each input logs "count" and then its verdict, so the odd indices hold the verdicts. Equal
    // addresses show that the filter hands on the caller's own argument, not a copy, through
    // "true" and "false" alike.
    const std::vector<gltest::ProbeEntry>& log = HarnessProbe::Log();
    EXPECT_EQ(log[1].pointer, &yes);
    EXPECT_EQ(log[3].pointer, &half);
    EXPECT_EQ(log[5].pointer, &word);
    EXPECT_EQ(log[7].pointer, &word);
}

TEST_F(CounterFilterTest, ACountReceiverChangesTheOutcomeOfTheSameInput) {
    auto* filter = Load<CounterFilterINT>("CounterFilterINT");
    auto* counts = gltest::Find<HarnessProbe>(engine, "count");
    // The receiver runs inside Oninput, between the "count" signal and the comparison. The signal
    // has already carried 1 when the counter goes back to 0, so limit 1 is compared with 0 and the
    // input fails.
    counts->reactions["Qo::s64"] = [filter](HarnessProbe&, const void*) {
        filter->SlotHandlerresetCounter();
    };
    filter->Oninput(7);
    filter->Oninput(8);
    EXPECT_EQ(Events(), Lines({"count 1", "false 7", "count 1", "false 8"}));
    EXPECT_EQ(filter->Getcounter(), 0);

    // Raising the limit from the receiver lets the second input through.
    HarnessProbe::Log().clear();
    // The counter starts from 0 again after the last reset. For input 10 the count is 2 and the
    // receiver sets the limit to 2 before the comparison, so it passes; under limit 1 it would
    // fail.
    counts->reactions["Qo::s64"] = [filter](HarnessProbe&, const void* count) {
        filter->OnsetLimit(*static_cast<const long long*>(count));
    };
    filter->Oninput(9);
    filter->Oninput(10);
    EXPECT_EQ(Events(), Lines({"count 1", "true 9", "count 2", "true 10"}));
}

TEST_F(CounterFilterTest, AnUnknownExpressionFailsEveryInput) {
    // Labels are matched with their case: the lower-case spelling is unknown and gives invalidInt,
    // though the load itself still succeeds.
    auto* filter = Load<CounterFilterINT>("CounterFilterINT", "first occurrence (=)");
    EXPECT_EQ(filter->Getexpression(), GLConstants::invalidInt);
    Inputs(filter, 3);
    EXPECT_EQ(Verdicts(), "FFF");

    // A binary expression byte beyond the list is no expression either.
    GLPropertyValueProviderBase* provider = filter->desc->properties[1].provider;
    // One reader serves the whole loop, so each Parse takes the next byte. 5 is "<= Occurrence",
    // which holds for limit 1 and counts 1 to 4; 6 and 255 lie past the six labels.
    const std::vector<unsigned char> bytes = gltest::HexBytes("05 06 ff");
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    GLStreamReader reader(stream);
    const char* expected[] = {"TTTT", "FFFF", "FFFF"};
    for (const char* verdicts : expected) {
        // Starting from 0 exposes a Parse that writes nothing: the first occurrence with limit 1
        // would give "TFFF", which no round expects.
        int expression = 0;
        provider->Parse(&engine, reader, &expression);
        filter->Setexpression(expression);
        filter->Reset();
        HarnessProbe::Log().clear();
        Inputs(filter, 4);
        EXPECT_EQ(Verdicts(), verdicts) << expression;
    }
    // The limit is still 1, so counter 1 would satisfy several of the real expressions. State 0
    // shows that a stray number does not fall through to one of them.
    for (int expression : {-1, 6, 255, GLConstants::invalidInt}) {
        filter->Setexpression(expression);
        filter->Setcounter(0);
        EXPECT_EQ(filter->GetState(), 0);
        filter->Setcounter(1);
        EXPECT_EQ(filter->GetState(), 0);
    }
}

TEST_F(CounterFilterTest, TheCounterWrapsPastTheLargest32BitNumber) {
    // The limit is the smallest 32-bit number, so "<=" passes whatever the counter holds and only
    // the wrap shows. 2147483646 goes to 2147483647 and then to -2147483648, although the signal's
    // type is 64 bits wide.
    auto* filter = Load<CounterFilterINT>("CounterFilterINT", "<= Occurrence", "-2147483648");
    filter->Setcounter(2147483646);
    Inputs(filter, 2);
    EXPECT_EQ(Events(), Lines({"count 2147483647", "true 1", "count -2147483648", "true 2"}));
    EXPECT_EQ(filter->Getcounter(), -2147483647 - 1);

    // A negative count is never an occurrence of "every", whatever the limit.
    filter->Setexpression(CounterFilterBase::EveryOccurrence);
    // The remainder by 1 and by -1 is 0 here, so divisibility alone would let this count pass; it
    // is the negative sign that has to refuse it.
    for (long long limit : {1ll, -1ll, kMin}) {
        filter->Setlimit(limit);
        filter->Setcounter(-2147483647 - 1);
        EXPECT_EQ(filter->GetState(), 0) << limit;
    }
}

TEST_F(CounterFilterTest, ResetZeroesTheCounterAndRestoresTheLimitOnly) {
    auto* filter = Load<CounterFilterINT>("CounterFilterINT", "> Occurrence", "2");
    EXPECT_EQ(filter->GetState(), 1) << "nothing counted yet: 2 > 0";
    EXPECT_EQ(filter->GetStateF(), 1.0f);
    filter->OnsetLimit(10);
    Inputs(filter, 4);
    EXPECT_EQ(filter->Getcounter(), 4);
    // Limit 10 and count 4 make "10 < 4" false. Had the limit stayed at 2, "2 < 4" would give
    // state 1.
    filter->Setexpression(CounterFilterBase::LimitBelow);
    EXPECT_EQ(filter->GetState(), 0);
    EXPECT_EQ(filter->GetStateF(), 0.0f);

    // This calls the slot through the class's slot table instead of the method directly; the zero
    // only gives the void slot an argument to point at.
    const int reset = filter->FindSlot("reset");
    ASSERT_GE(reset, 0);
    const long long zero = 0;
    filter->GetSlot(reset).handler.Call(&zero);
    EXPECT_EQ(filter->Getcounter(), 0);
    EXPECT_EQ(filter->Getlimit(), 2);
    EXPECT_EQ(filter->Getexpression(), CounterFilterBase::LimitBelow);

    // The engine's reset does the same and does not restore a counter from the file.
    gltest::TestEngine other;
    gltest::Snippet snippet({"CounterFilterINT"});
    snippet.Object("cf", "CounterFilterINT").Property("cf", "counter", "5");
    // Loading stops before the reset, since after it the 5 from the file could no longer be seen.
    ASSERT_EQ(gltest::LoadSnippet(other, snippet, gltest::SnippetStop::BeforeReset), 0);
    auto* counted = gltest::Find<CounterFilterINT>(other, "cf");
    EXPECT_EQ(counted->Getcounter(), 5);
    other.Reset();
    EXPECT_EQ(counted->Getcounter(), 0);
    EXPECT_EQ(counted->GetState(), 0) << "First Occurrence, limit 1, nothing counted";
}

TEST_F(CounterFilterTest, CounterAndLimitAreSavedTheExpressionIsNot) {
    auto* filter = Load<CounterFilterINT>("CounterFilterINT", "> Occurrence", "2");
    Inputs(filter, 3);
    filter->OnsetLimit(7);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);

    gltest::TestEngine other;
    gltest::Snippet snippet({"CounterFilterINT"});
    // This table has another expression and limit, so each value read back shows where it came
    // from: counter 3 and limit 7 from the save, the expression from here.
    snippet.Object("cf", "CounterFilterINT")
        .Text("cf", "expression", "< Occurrence")
        .Property("cf", "limit", "4");
    ASSERT_EQ(gltest::LoadSnippet(other, snippet), 0);
    // The saving engine also holds the three probes of WatchFilter, so this one gets three objects
    // besides its filter too; their names differ.
    for (int k = 0; k < 3; ++k)
        other.Make<HarnessProbe>("probe" + std::to_string(k));
    ASSERT_TRUE(gltest::LoadEngine(other, bytes));
    auto* loaded = gltest::Find<CounterFilterINT>(other, "cf");
    EXPECT_EQ(loaded->Getcounter(), 3);
    EXPECT_EQ(loaded->Getlimit(), 7);
    EXPECT_EQ(loaded->Getexpression(), CounterFilterBase::LimitBelow);
    // The limit of initialisation is the loading table's own.
    other.Reset();
    EXPECT_EQ(loaded->Getlimit(), 4);

    // At the defaults nothing of the filter is written.
    gltest::TestEngine plain;
    gltest::Snippet defaults({"CounterFilterINT"});
    // The expression is not at its default of 0, yet it adds no bytes to the save.
    defaults.Object("cf", "CounterFilterINT").Text("cf", "expression", "<= Occurrence");
    ASSERT_EQ(gltest::LoadSnippet(plain, defaults), 0);
    const std::vector<unsigned char> empty = gltest::SaveEngine(plain);
    EXPECT_EQ(empty.size(), 32u + 4u + 1u);
}

} // namespace

} // namespace counter_filter_test
