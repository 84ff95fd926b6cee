/*
 * Checks the rules that keep a number within a range and measure the way between two numbers, and
 * then the property provider that turns a rule into a label, a byte or an object and back. Each
 * rule has one shared prototype, found by its index. The range tests have a prototype create an
 * instance with limits and call that, while the provider works with the prototypes themselves.
 * Results are mostly compared exactly, so the tables double as worked examples of each rule.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLStreamReader.h"
#include "ZIvozo/Common/LogicControl/Metric.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/LogicHarness.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace metric_test {

namespace {

// The values are the indices of the prototype list and also the bytes written to a save, so a
// changed order would give saved data another meaning.
enum Rule { Linear = 0, LinearElastic = 1, Circular = 2, CircularCW = 3, CircularCCW = 4 };
// Indexed by Rule, so both must keep the same order. The names appear in failure messages and are
// also looked up as labels, so spelling and case have to match the provider's.
const char* const ruleNames[] = {"Linear", "LinearElastic", "Circular", "CircularCW", "CircularCCW"};

// Gives the shared object as a plain pointer, without taking a reference. An index outside the
// list gives null, which Instance would dereference, so pass it valid rules.
Metric* Prototype(int rule) {
    return MetricValueList::GetValue(rule).Get();
}

// An instance held the way an interpolator holds it.
GLPtr<Metric> Instance(int rule, float lo, float hi) {
    // A new instance has no holder yet; Set takes the first reference. Once the result is handed
    // to the caller, that caller is the one holder and the count is 1.
    GLPtr<Metric> held;
    held.Set(Prototype(rule)->CreateInstance(lo, hi));
    return held;
}

// Copies by length and does not look for a terminating zero.
std::string Text(const GLStr& s) {
    return std::string(s.GetText(), size_t(s.GetLength()));
}

// One call of Normalize(x) on the range lo to hi. The result is compared without a tolerance.
struct NormalizeCase {
    int rule;
    float lo, hi, x, expected;
};

// Linear clamps, LinearElastic mirrors at the end it passes, and the circular rules shift by whole
// periods. For example, 2.5 on 0 to 1 mirrors at 1 to -0.5 and at 0 to 0.5, while 25 on 10 to 20
// wraps to 15. The top end needs care: 360 itself wraps to 0, yet -360 gives 360, so a caller can
// receive either end.
TEST(Metric, NormalizeClampsReflectsAndWrapsIntoTheRange) {
    const NormalizeCase cases[] = {
        {Linear, 0, 1, 1.5f, 1.0f},          {Linear, 0, 1, -0.2f, 0.0f},
        {Linear, 0, 1, 0.25f, 0.25f},        {Linear, 2, 1, 1.5f, 2.0f}, // min above max yields min
        {LinearElastic, 0, 1, 1.25f, 0.75f}, {LinearElastic, 0, 1, -0.25f, 0.25f},
        {LinearElastic, 0, 1, 2.5f, 0.5f},   {LinearElastic, 0, 1, -1.5f, 0.5f},
        {LinearElastic, 0, 1, 1.0f, 1.0f},   {LinearElastic, 0, 1, 0.0f, 0.0f},
        {Circular, 0, 360, -90.0f, 270.0f},  {Circular, 0, 360, 720.0f, 0.0f},
        {Circular, 0, 360, -360.0f, 360.0f}, // a whole number of periods below maps to the top
        {Circular, 0, 360, 360.0f, 0.0f},    {Circular, 10, 20, 25.0f, 15.0f},
        {Circular, 10, 20, 5.0f, 15.0f},     {CircularCW, 0, 360, -90.0f, 270.0f},
        {CircularCCW, 0, 360, 725.0f, 5.0f},
    };
    for (const NormalizeCase& c : cases) {
        GLPtr<Metric> m = Instance(c.rule, c.lo, c.hi);
        EXPECT_EQ(m->Normalize(c.x), c.expected)
            << ruleNames[c.rule] << " [" << c.lo << ", " << c.hi << "] Normalize(" << c.x << ")";
    }
}

// One call of Distance(a, b): the signed amount that leads from b to a.
struct DistanceCase {
    int rule;
    float a, b, expected;
};

TEST(Metric, DistanceIsTheSignedWayFromTheSecondValueToTheFirst) {
    // On a line this is plain subtraction: 0.25 - 0.75 = -0.5.
    const DistanceCase linear[] = {{Linear, 0.25f, 0.75f, -0.5f}, {LinearElastic, 0.75f, 0.25f, 0.5f}};
    for (const DistanceCase& c : linear)
        EXPECT_EQ(Instance(c.rule, 0, 1)->Distance(c.a, c.b), c.expected) << ruleNames[c.rule];

    // Circular picks the shorter way: from 10 to 350 it is -20, not 340. At exactly half a turn
    // the sign is the opposite of a - b, so 190 and 10 give -180. CircularCW goes downward, so
    // from 350 to 10 it needs -340, and CircularCCW goes upward, so from 10 to 350 it needs 340.
    // Equal values give 0 and not a full turn.
    const DistanceCase circular[] = {
        {Circular, 350, 10, -20},                              // the short way across the wrap
        {Circular, 10, 350, 20},    {Circular, 190, 10, -180}, // a tie goes the wrap way
        {Circular, 10, 190, 180},   {Circular, 100, 40, 60},     {CircularCW, 10, 350, -340},
        {CircularCW, 350, 10, -20}, {CircularCW, 40, 100, -60},  {CircularCW, 100, 40, -300},
        {CircularCW, 5, 5, 0},      {CircularCCW, 350, 10, 340}, {CircularCCW, 10, 350, 20},
        {CircularCCW, 100, 40, 60}, {CircularCCW, 5, 5, 0},
    };
    for (const DistanceCase& c : circular)
        EXPECT_EQ(Instance(c.rule, 0, 360)->Distance(c.a, c.b), c.expected)
            << ruleNames[c.rule] << " Distance(" << c.a << ", " << c.b << ")";
}

TEST(Metric, NearnessIsStrictAndCircularRulesMeasureAcrossTheWrapPoint) {
    GLPtr<Metric> line = Instance(Linear, 0, 360);
    EXPECT_TRUE(line->Near(1.0f, 1.0005f, 0.001f));
    // The values are exactly 0.5 apart, and a difference equal to the tolerance is not near.
    EXPECT_FALSE(line->Near(1.0f, 1.5f, 0.5f)) << "strict";
    EXPECT_FALSE(line->Near(359.9995f, 0.0001f, 0.001f));

    for (int rule : {Circular, CircularCW, CircularCCW}) {
        GLPtr<Metric> circle = Instance(rule, 0, 360);
        // These two are about 359.9994 apart on a line but about 0.0006 apart across the wrap
        // point.
        EXPECT_TRUE(circle->Near(359.9995f, 0.0001f, 0.001f)) << ruleNames[rule];
        // With the one-way rules, one of the two argument orders has a Distance of nearly a full
        // turn. Nearness must hold in both orders, so it cannot rest on that signed distance
        // alone.
        EXPECT_TRUE(circle->Near(0.0001f, 359.9995f, 0.001f)) << ruleNames[rule];
        EXPECT_TRUE(circle->Near(10.0f, 10.0f, 0.001f)) << ruleNames[rule];
        // Because the comparison is strict, a tolerance of 0 makes even equal values not near.
        EXPECT_FALSE(circle->Near(10.0f, 10.0f, 0.0f)) << ruleNames[rule];
        EXPECT_FALSE(circle->Near(180.0f, 0.0f, 0.001f)) << ruleNames[rule];
    }
}

TEST(Metric, CircularRulesKeepTheirRangeAsOriginAndPeriod) {
    GLPtr<Metric> m = Instance(Circular, 10, 370);
    // The cast is unchecked and relies on the Circular prototype creating a CircularMetric.
    auto* circle = static_cast<CircularMetric*>(m.Get());
    EXPECT_EQ(circle->origin, 10.0f);
    EXPECT_EQ(circle->period, 360.0f);
    // The range 10 to 370 lives in origin and period alone. Code that reads min and max of a
    // circular rule gets 0 and 0, not its limits.
    EXPECT_EQ(circle->min, 0.0f);
    EXPECT_EQ(circle->max, 0.0f);
    // Re-ranged in place.
    circle->Init(-1, 1);
    EXPECT_EQ(circle->origin, -1.0f);
    // The length of the new range, 1 - (-1) = 2; nothing of the former 360 remains.
    EXPECT_EQ(circle->period, 2.0f);

    GLPtr<Metric> line = Instance(LinearElastic, -2, 3);
    EXPECT_EQ(line->min, -2.0f);
    EXPECT_EQ(line->max, 3.0f);
}

// Ranges the rules cannot work with end with a defined answer instead of looping or
// producing NaN.
TEST(Metric, DegenerateRangesGiveDefinedAnswers) {
    const float inf = std::numeric_limits<float>::infinity();
    const NormalizeCase cases[] = {
        {LinearElastic, 1, 1, 5.0f, 1.0f}, {LinearElastic, 1, 1, -5.0f, 1.0f},
        {LinearElastic, 1, 1, 1.0f, 1.0f}, {LinearElastic, 2, 1, 0.0f, 2.0f},
        {LinearElastic, 2, 1, 1.5f, 2.0f}, {LinearElastic, 0, 1, inf, 0.0f},
        {LinearElastic, 0, 1, -inf, 0.0f}, {Circular, 5, 5, 7.0f, 5.0f},
        {Circular, 5, 5, -1e30f, 5.0f},    {CircularCW, 5, 5, 5.0f, 5.0f},
    };
    for (const NormalizeCase& c : cases) {
        GLPtr<Metric> m = Instance(c.rule, c.lo, c.hi);
        EXPECT_EQ(m->Normalize(c.x), c.expected)
            << ruleNames[c.rule] << " [" << c.lo << ", " << c.hi << "] Normalize(" << c.x << ")";
    }
}

// Mirroring alone would not bring 1e30 back: floats of that size lie much further apart than the
// range is wide, so subtracting a few units changes nothing. Hence the reduction before the fold.
TEST(Metric, ReflectionOfFarValuesIsReducedFirstAndStaysInTheRange) {
    GLPtr<Metric> m = Instance(LinearElastic, 0, 1);
    // Within one reflection the fold is the plain mirror at the end.
    EXPECT_EQ(m->Normalize(1.9f), 2.0f - 1.9f);
    EXPECT_EQ(m->Normalize(-0.9f), 0.9f);
    // Far away: the value is taken modulo twice the range first.
    EXPECT_EQ(m->Normalize(1000.25f), 0.25f);
    // 1001.25 modulo 2 is 1.25, which mirrors at 1 to 0.75. The 1000.25 above leaves 0.25, which
    // is already inside.
    EXPECT_EQ(m->Normalize(1001.25f), 0.75f);
    EXPECT_EQ(m->Normalize(-1000.25f), 0.25f);
    // Just the bounds are checked, since rounding decides where such values land. The literal
    // 16777217 itself becomes 16777216, from where on floats are two apart.
    for (float x : {1e30f, -1e30f, 3.4e38f, -3.4e38f, 16777217.0f, 123456.789f}) {
        const float folded = m->Normalize(x);
        EXPECT_GE(folded, 0.0f) << x;
        EXPECT_LE(folded, 1.0f) << x;
    }
    GLPtr<Metric> wide = Instance(LinearElastic, -10, 30);
    // Mirrored at 30, 75 becomes 60 - 75 = -15, and at -10 that becomes -20 + 15 = -5. From below,
    // -45 becomes -20 + 45 = 25.
    EXPECT_EQ(wide->Normalize(75.0f), -5.0f);  // reduced: 75 -> -15 -> -5 by the loop
    EXPECT_EQ(wide->Normalize(-45.0f), 25.0f); // one reflection
}

TEST(Metric, InstancesAreNewObjectsOfThePrototypesClassCountedByTheirHolder) {
    for (int rule = 0; rule < MetricList::count; ++rule) {
        Metric* prototype = Prototype(rule);
        ASSERT_NE(prototype, nullptr);
        // Identity matters here, because a rule is recognised by its prototype's address when it
        // is compared or printed.
        EXPECT_EQ(prototype, Prototype(rule)) << "one shared prototype per rule";
        GLPtr<Metric> held = Instance(rule, 0, 4);
        EXPECT_NE(held.Get(), prototype);
        // Dereferencing makes typeid report the class of the actual object and not the Metric of
        // the pointer's type.
        EXPECT_EQ(typeid(*held.Get()), typeid(*prototype)) << ruleNames[rule];
        EXPECT_EQ(held->GetRefCount(), 1);
        {
            GLPtr<Metric> second;
            // A second holder of the same object. Its destructor at the end of the block gives the
            // reference back, so the count returns to 1.
            second.Set(held.Get());
            EXPECT_EQ(held->GetRefCount(), 2);
        }
        EXPECT_EQ(held->GetRefCount(), 1);
        // Replacing the last reference deletes the old instance (AddressSanitizer watches).
        held.Set(prototype->CreateInstance(1, 2));
        EXPECT_EQ(held->GetRefCount(), 1);
        EXPECT_EQ(prototype->GetRefCount(), 0) << "nothing references a prototype";
    }
    // An index past either end gives null instead of reading outside the list, so a caller with an
    // unchecked index has to test the result.
    EXPECT_EQ(MetricValueList::GetValue(5).Get(), nullptr);
    EXPECT_EQ(MetricValueList::GetValue(-1).Get(), nullptr);
}

// ---- the Metric property's provider -------------------------------------------------------

TEST(MetricProvider, NamesTheTypeAndListsTheLabels) {
    MetricPVP provider;
    EXPECT_EQ(Text(provider.GetSignature()), "Metric");
    EXPECT_EQ(
        Text(provider.GetDefinition(0)),
        "StringListProvider([\"Linear\", \"LinearElastic\", \"Circular\", \"CircularCW\", \"CircularCCW\"])");
    // A property without a value starts as Linear, while null stands for an invalid one.
    EXPECT_EQ(provider.GetDefault().Get(), Prototype(Linear));
    EXPECT_EQ(provider.GetInvalid().Get(), nullptr);
    for (int rule = 0; rule < MetricList::count; ++rule)
        EXPECT_EQ(MetricPVP::FindLabel(Qo::PureString(ruleNames[rule])), rule);
    // The lookup is case-sensitive and answers -1 for a label it does not know.
    EXPECT_EQ(MetricPVP::FindLabel(Qo::PureString("circular")), -1);
}

TEST(MetricProvider, ParsesLabelsToPrototypesAndPrintsThemBack) {
    gltest::TestEngine engine;
    MetricPVP provider;
    // The result is the shared prototype, not an instance, and the text gives it no range. Limits
    // come in later, through CreateInstance.
    const GLPointer<Metric> circular = provider.ParseValue(&engine, Qo::PureString("Circular"));
    EXPECT_EQ(circular.Get(), Prototype(Circular));
    EXPECT_EQ(provider.GetErrorFlag(), 0);
    // Printing adds quotes around the label, although ParseValue takes it without them.
    EXPECT_EQ(Text(provider.ToString(&engine, circular)), "\"Circular\"");
    EXPECT_EQ(Text(provider.ToString(&engine, GLPointer<Metric>(Prototype(CircularCCW)))), "\"CircularCCW\"");

    // An unknown label gives null and raises the error flag. The error text repeats the rejected
    // label and the whole definition, so a change to the list of labels changes this message too.
    const GLPointer<Metric> unknown = provider.ParseValue(&engine, Qo::PureString("Spiral"));
    EXPECT_EQ(unknown.Get(), nullptr);
    EXPECT_EQ(provider.GetErrorFlag(), 1);
    EXPECT_EQ(
        Text(provider.GetErrorText()),
        "Invalid enum value : Spiral\nEnum definition:\nStringListProvider([\"Linear\", \"LinearElastic\", "
        "\"Circular\", \"CircularCW\", \"CircularCCW\"])");
    EXPECT_EQ(Text(provider.ToString(&engine, unknown)), "None");
    // An instance is no listed value either.
    GLPtr<Metric> instance = Instance(Circular, 0, 1);
    // Having the same class as the Circular prototype is not enough: the label belongs to the
    // prototype object itself.
    EXPECT_EQ(Text(provider.ToString(&engine, GLPointer<Metric>(instance.Get()))), "None");
}

TEST(MetricProvider, SavesTheListIndexAndLoadsNullBeyondTheList) {
    gltest::TestEngine engine;
    MetricPVP provider;
    unsigned char bytes[3] = {};
    DataBufferIOHandler out(bytes, 3);
    // Each value takes one byte: 2 for Circular, ff for null, 4 for CircularCCW. The three-byte
    // buffer leaves no room for a wider encoding.
    provider.SaveValue(out, GLPointer<Metric>(Prototype(Circular)), 38);
    provider.SaveValue(out, GLPointer<Metric>(), 38);
    provider.SaveValue(out, GLPointer<Metric>(Prototype(CircularCCW)), 38);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + out.GetPosition()), gltest::HexBytes("02 ff 04"));

    // 05 is one past the last index and ff is the saved null. Both load as null without failing
    // the handler, so reading goes on with the next byte and 00 still gives Linear.
    std::vector<unsigned char> saved = gltest::HexBytes("04 05 ff 00");
    DataBufferIOHandler in(saved.data(), int(saved.size()));
    EXPECT_EQ(provider.LoadValue(&engine, in, 38).Get(), Prototype(CircularCCW));
    EXPECT_EQ(provider.LoadValue(&engine, in, 38).Get(), nullptr);
    EXPECT_EQ(provider.LoadValue(&engine, in, 38).Get(), nullptr);
    EXPECT_EQ(provider.LoadValue(&engine, in, 38).Get(), Prototype(Linear));
    EXPECT_FALSE(in.HasFailed());

    // The binary logic file holds the same byte.
    const std::vector<unsigned char> binary = gltest::HexBytes("01 05");
    Qo::MemoryInputStream stream(binary.data(), int(binary.size()));
    GLStreamReader reader(stream);
    GLPointer<Metric> value;
    // The result comes back through value, so the second call must overwrite LinearElastic with
    // null for the byte 05.
    provider.Parse(&engine, reader, value);
    EXPECT_EQ(value.Get(), Prototype(LinearElastic));
    provider.Parse(&engine, reader, value);
    EXPECT_EQ(value.Get(), nullptr);

    // Zero means equal. For different rules any other number will do, as the sign is not checked.
    EXPECT_EQ(
        provider.Compare(GLPointer<Metric>(Prototype(Circular)), GLPointer<Metric>(Prototype(Circular))), 0);
    EXPECT_NE(provider.Compare(GLPointer<Metric>(Prototype(Circular)), GLPointer<Metric>(Prototype(Linear))),
              0);
}

} // namespace

} // namespace metric_test
