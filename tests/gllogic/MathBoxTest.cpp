// Arithmetic boxes: one signal per input, wrapping integers, float edge values, the unset
// constant by logic version and across a load, boxes over a number variable.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/GLCommonObjects.h"
#include "ZIvozo/Common/Logic/MathBox.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/ValueProbes.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace math_box_test {

namespace {

using gltest::ClearEvents;
using gltest::Slot;
using gltest::Watch;
using Lines = std::vector<std::string>;

constexpr long long kMin = std::numeric_limits<long long>::min();
constexpr long long kMax = std::numeric_limits<long long>::max();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
// The value a float constant holds while nothing has set it; kMin plays the same part for the
// integer boxes.
const float kUnsetFloat = -std::numeric_limits<float>::max();

// The integer boxes have no "unknownOperation": that signal belongs to the logarithm, which only
// the float boxes with a constant offer.
const Lines kIntSignals = {"output", "divisionByZero"};
const Lines kFloatSignals = {"output", "divisionByZero", "unknownOperation"};

// The probe log, with the sign of a NaN left out (0/0 gives the negative one on this CPU).
Lines Events() {
    // Only the end of a line is looked at, so "output -nan" becomes "output nan". The size check
    // comes first because size() - 4 would wrap around for a shorter line.
    Lines events = gltest::Events();
    for (std::string& e : events)
        if (e.size() >= 4 && e.compare(e.size() - 4, 4, "-nan") == 0)
            e.replace(e.size() - 4, 4, "nan");
    return events;
}

// Gives the raw representation of a float, for checks that == cannot make: it tells -0.0f from
// 0.0f and lets two NaNs compare equal. memcpy avoids reading the float through a pointer of
// another type.
unsigned Bits(float f) {
    unsigned bits = 0;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

class MathBoxTest : public ::testing::Test {
protected:
    // The event log lives outside the fixture, so it is emptied on both sides of a test; otherwise
    // lines of one test could show up in the next.
    void SetUp() override { ClearEvents(); }
    void TearDown() override { ClearEvents(); }

    // Makes a box and logs its signals. The signal list follows from the base class of Box, so the
    // same call serves the plain and the Const variants of either number type.
    template <class Box> Box* MakeWatched(gltest::TestEngine& engine, const std::string& id) {
        Box* box = engine.template Make<Box>(id);
        Watch(engine, box, std::is_base_of_v<BaseMathFLOAT, Box> ? kFloatSignals : kIntSignals);
        return box;
    }

    gltest::TestEngine engine;
};

TEST_F(MathBoxTest, DescriptorsPinTheVocabulary) {
    // The expected flag of every property below is the serializable one, which is what lets the
    // constant or the reference take part in a save.
    const int saved = GLConstants::propertyFlagSerializable;
    const std::vector<gltest::MemberLine> intSignals = {{"output", "Qo::s64"}, {"divisionByZero", "void"}};
    // All slots of one box take the same argument type, so the expected lines are built from the
    // names alone.
    auto slotsOf = [](const std::vector<std::string>& names, const char* type) {
        std::vector<gltest::MemberLine> lines;
        for (const std::string& n : names)
            lines.emplace_back(n, type);
        return lines;
    };
    const std::vector<std::string> constIntSlots = {"add", "sub",     "inv_sub", "mul",     "div", "inv_div",
                                                    "pow", "inv_pow", "mod",     "inv_mod", "abs"};
    // The same names as for integers plus "log_const". The boxes over a variable, listed next,
    // have neither powers nor a logarithm.
    const std::vector<std::string> constFloatSlots = {"add",     "sub",     "inv_sub", "mul",
                                                      "div",     "inv_div", "pow",     "log_const",
                                                      "inv_pow", "mod",     "inv_mod", "abs"};
    const std::vector<std::string> variableSlots = {"add",     "sub", "inv_sub", "mul", "div",
                                                    "inv_div", "mod", "inv_mod", "abs"};

    // The Base and Const classes must offer the same vocabulary and differ in the class name only,
    // so one expectation is filled in for both.
    for (auto [desc, name] : {std::pair{BaseMathINT::GetDescStatic(), "BaseMathINT"},
                              std::pair{ConstMathINT::GetDescStatic(), "ConstMathINT"}}) {
        gltest::ClassVocabulary golden;
        golden.name = name;
        golden.properties = {{"const", "s64", saved}};
        golden.slots = slotsOf(constIntSlots, "Qo::s64");
        golden.signals = intSignals;
        EXPECT_TRUE(gltest::MatchesVocabulary(*desc, golden));
    }
    for (auto [desc, name] : {std::pair{BaseMathFLOAT::GetDescStatic(), "BaseMathFLOAT"},
                              std::pair{ConstMathFLOAT::GetDescStatic(), "ConstMathFLOAT"}}) {
        gltest::ClassVocabulary golden;
        golden.name = name;
        golden.properties = {{"const", "float", saved}};
        golden.slots = slotsOf(constFloatSlots, "float");
        golden.signals = {{"output", "float"}, {"divisionByZero", "void"}, {"unknownOperation", "void"}};
        EXPECT_TRUE(gltest::MatchesVocabulary(*desc, golden));
    }
    gltest::ClassVocabulary mathInt;
    mathInt.name = "MathINT";
    mathInt.properties = {{"number", "IntNumber", saved}};
    mathInt.slots = slotsOf(variableSlots, "Qo::s64");
    mathInt.signals = intSignals;
    EXPECT_TRUE(gltest::MatchesVocabulary(*MathINT::GetDescStatic(), mathInt));

    gltest::ClassVocabulary mathFloat;
    mathFloat.name = "MathFLOAT";
    mathFloat.properties = {{"number", "FloatNumber", saved}};
    mathFloat.slots = slotsOf(variableSlots, "float");
    // Without a logarithm slot there is no "unknownOperation" here, unlike in the float boxes with
    // a constant.
    mathFloat.signals = {{"output", "float"}, {"divisionByZero", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*MathFLOAT::GetDescStatic(), mathFloat));
}

TEST_F(MathBoxTest, RegisteredInTheirPlaceOfTheThirdList) {
    int count = 0;
    const GLTypeRegistrar* list = GLCommonObjects3Registrars(count);
    const Lines order = {"BaseMathINT",    "BaseMathFLOAT", "ConstMathINT",
                         "ConstMathFLOAT", "MathINT",       "MathFLOAT"};
    Lines listed;
    // Picks the six names out of the registrar list in the order they are met. Other classes in
    // between are ignored, but a missing, repeated or swapped box makes the result differ from the
    // expected order.
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(*list[i].registered) << list[i].className;
        for (const std::string& name : order)
            if (name == list[i].className)
                listed.push_back(name);
    }
    EXPECT_EQ(listed, order);
}

// One input and the single log line it must cause: c is the constant (or the variable's value), x
// is the argument sent to the slot.
struct IntCase {
    long long c;
    const char* slot;
    long long x;
    const char* event;
};

// The plain slots take the input as the left operand and the "inv_" ones take the constant: with
// constant 3 and input 10, "sub" is 10 - 3 = 7 and "inv_sub" is 3 - 10 = -7. For "pow" the
// constant is the exponent, so constant 10 and input 2 give 2^10 = 1024. Remainders follow the
// sign of the dividend: -20 by 7 leaves -6, not 1.
const IntCase kIntCases[] = {
    {7, "div", 20, "output 2"},
    {7, "div", -20, "output -2"},
    {7, "mod", -20, "output -6"},
    {7, "mod", 20, "output 6"},
    {-7, "mod", 20, "output 6"},
    {7, "inv_div", 20, "output 0"},
    {20, "inv_div", -7, "output -2"},
    {20, "inv_mod", -7, "output 6"},
    {3, "add", 10, "output 13"},
    {3, "sub", 10, "output 7"},
    {3, "inv_sub", 10, "output -7"},
    {3, "mul", -10, "output -30"},
    {3, "abs", -10, "output 10"},
    {3, "abs", 10, "output 10"},
    // Division by zero fires only its own signal.
    {0, "div", 20, "divisionByZero"},
    {0, "mod", 20, "divisionByZero"},
    {7, "inv_div", 0, "divisionByZero"},
    {7, "inv_mod", 0, "divisionByZero"},
    {0, "inv_div", 0, "divisionByZero"},
    // Wrapping, without a trap.
    {-1, "div", kMin, "output -9223372036854775808"},
    {-1, "mod", kMin, "output 0"},
    {kMin, "inv_div", -1, "output -9223372036854775808"},
    {kMin, "inv_mod", -1, "output 0"},
    {0, "abs", kMin, "output -9223372036854775808"},
    {1, "add", kMax, "output -9223372036854775808"},
    {1, "sub", kMin, "output 9223372036854775807"},
    {kMin, "inv_sub", 1, "output 9223372036854775807"},
    {2, "mul", kMax, "output -2"},
    {kMin, "mul", -1, "output -9223372036854775808"},
    // Powers through floats, half added, saturated to 32 bits.
    {10, "pow", 2, "output 1024"},
    {-1, "pow", 2, "output 1"},
    {-1, "pow", 3, "output 0"},
    {3, "pow", -2, "output -7"},
    {2, "pow", -3, "output 9"},
    {40, "pow", 2, "output 2147483647"},
    {41, "pow", -2, "output -2147483648"},
    {-1, "pow", 0, "output 2147483647"},
    {1, "pow", 16777217, "output 16777216"},
    {0, "pow", 0, "output 1"},
    {2, "inv_pow", 10, "output 1024"},
    {2, "inv_pow", -1, "output 1"},
    {0, "inv_pow", -1, "output 2147483647"},
};

// Runs the whole table on both classes through the base pointer, so ConstMathINT has to behave
// exactly as BaseMathINT does.
TEST_F(MathBoxTest, IntegerBoxesFireOneSignalPerInput) {
    BaseMathINT* boxes[] = {MakeWatched<BaseMathINT>(engine, "base"),
                            MakeWatched<ConstMathINT>(engine, "const")};
    for (BaseMathINT* box : boxes) {
        for (const IntCase& c : kIntCases) {
            SCOPED_TRACE(box->id.GetText() + (" const " + std::to_string(c.c) + " " + c.slot + " ") +
                         std::to_string(c.x));
            box->Setconst(c.c);
            // Emptied after the constant is set, so that the log holds only what the slot call
            // emits. The comparison with a one-line list then also proves that no second signal
            // fired.
            ClearEvents();
            Slot(box, c.slot, c.x);
            EXPECT_EQ(Events(), Lines({c.event}));
            EXPECT_EQ(box->Getconst(), c.c) << "the constant is not changed";
        }
    }
}

TEST_F(MathBoxTest, IntegerPowerRoundsThroughSinglePrecision) {
    // 2^24 + 1 has no float of its own and becomes 2^24 on the way through single precision.
    EXPECT_EQ(GLMath::PowInt(16777217, 1), 16777216);
    // The half is added for negative results too, and the sum is then cut toward zero: -8 + 0.5 =
    // -7.5 becomes -7.
    EXPECT_EQ(GLMath::PowInt(-2, 3), -7);
    // The result type may be 64 bits wide, but the value stops at the 32-bit limits.
    EXPECT_EQ(GLMath::PowInt(kMax, 1), 2147483647);
    EXPECT_EQ(GLMath::PowInt(kMin, 1), -2147483648ll);
    // Any base to the power 0 is 1, zero included; 1 + 0.5 is cut back to 1.
    EXPECT_EQ(GLMath::PowInt(-8, 0), 1);
    EXPECT_EQ(GLMath::PowInt(0, 0), 1);
}

// The float counterpart of IntCase. The expected text carries six significant digits, as in
// 1.41421, so exact results are checked separately on GLMath::ApplyFloat.
struct FloatCase {
    float c;
    const char* slot;
    float x;
    const char* event;
};

// Operands are ordered as in the integer table: constant 0.5 with "pow" and input 4 is 4^0.5 = 2.
// A logarithm needs both the base and the input above zero, and NaN fails that as well. Base 1 is
// let through, and since its logarithm is 0 the quotient gives inf for 8, -inf for 0.5 and nan for
// 1.
const FloatCase kFloatCases[] = {
    {2.0f, "add", 0.5f, "output 2.5"},
    {2.0f, "sub", 0.5f, "output -1.5"},
    {2.0f, "inv_sub", 0.5f, "output 1.5"},
    {2.0f, "mul", 0.5f, "output 1"},
    {2.0f, "div", 1.0f, "output 0.5"},
    {2.0f, "inv_div", 0.5f, "output 4"},
    {0.5f, "pow", 4.0f, "output 2"},
    {2.0f, "inv_pow", 0.5f, "output 1.41421"},
    // Either zero divides by zero; a NaN divisor divides.
    {-0.0f, "div", 1.0f, "divisionByZero"},
    {0.0f, "div", 1.0f, "divisionByZero"},
    {2.0f, "inv_div", -0.0f, "divisionByZero"},
    {kNaN, "div", 1.0f, "output nan"},
    {2.0f, "inv_div", kNaN, "output nan"},
    {-0.0f, "mod", 1.0f, "divisionByZero"},
    {2.0f, "inv_mod", 0.0f, "divisionByZero"},
    // The remainder keeps the sign of the dividend.
    {2.0f, "mod", 5.5f, "output 1.5"},
    {2.0f, "mod", -5.5f, "output -1.5"},
    {-2.0f, "mod", 5.5f, "output 1.5"},
    {5.5f, "inv_mod", 2.0f, "output 1.5"},
    {kInf, "mod", 3.0f, "output 3"},
    // Logarithm to the base of the constant.
    {2.0f, "log_const", 8.0f, "output 3"},
    {10.0f, "log_const", 1000.0f, "output 3"},
    {2.0f, "log_const", 0.0f, "unknownOperation"},
    {2.0f, "log_const", -8.0f, "unknownOperation"},
    {-2.0f, "log_const", 8.0f, "unknownOperation"},
    {0.0f, "log_const", 8.0f, "unknownOperation"},
    {kNaN, "log_const", 8.0f, "unknownOperation"},
    {2.0f, "log_const", kNaN, "unknownOperation"},
    {1.0f, "log_const", 8.0f, "output inf"},
    {1.0f, "log_const", 0.5f, "output -inf"},
    {1.0f, "log_const", 1.0f, "output nan"},
    {2.0f, "abs", -3.5f, "output 3.5"},
    {2.0f, "abs", -kInf, "output inf"},
};

TEST_F(MathBoxTest, FloatBoxesFireOneSignalPerInput) {
    // Both classes are driven through the base type, with one signal list that includes
    // "unknownOperation"; an extra signal next to the expected one would fail the comparison.
    BaseMathFLOAT* boxes[] = {MakeWatched<BaseMathFLOAT>(engine, "base"),
                              MakeWatched<ConstMathFLOAT>(engine, "const")};
    for (BaseMathFLOAT* box : boxes) {
        for (const FloatCase& c : kFloatCases) {
            SCOPED_TRACE(box->id.GetText() + (" const " + std::to_string(c.c) + " " + c.slot + " ") +
                         std::to_string(c.x));
            box->Setconst(c.c);
            ClearEvents();
            Slot(box, c.slot, c.x);
            EXPECT_EQ(Events(), Lines({c.event}));
        }
    }
}

TEST_F(MathBoxTest, FloatAbsClearsOnlyTheSignBit) {
    const float negativeNaN = -kNaN;
    // The bits are compared because == would accept -0.0f for 0.0f and would reject a NaN that is
    // right.
    for (float x : {-0.0f, 0.0f, -2.5f, negativeNaN, -kInf}) {
        float result = 1.0f;
        // The second operand plays no part in "abs". The result starts at 1.0f, which is the
        // answer for none of the inputs, so a result left unwritten would be noticed.
        ASSERT_EQ(GLMath::ApplyFloat(GLMathOp::abs, x, 0.0f, result), GLMathOutcome::output);
        EXPECT_EQ(Bits(result), Bits(x) & 0x7FFFFFFFu) << x;
    }
}

TEST_F(MathBoxTest, FloatRemainderIsComputedInDoubleAndRoundedOnce) {
    // 1e10 mod 3: the float dividend is 10000000000 exactly; its remainder is 1.
    float result = 0.0f;
    ASSERT_EQ(GLMath::ApplyFloat(GLMathOp::mod, 1e10f, 3.0f, result), GLMathOutcome::output);
    EXPECT_EQ(result, 1.0f);
    ASSERT_EQ(GLMath::ApplyFloat(GLMathOp::mod, 0.1f, 0.03f, result), GLMathOutcome::output);
    // Neither 0.1f nor 0.03f is an exact decimal, so the expected value is computed the same way:
    // both are widened to double first, and only the remainder is rounded to float.
    EXPECT_EQ(result, float(fmod(double(0.1f), double(0.03f))));
}

// ---- the unset constant --------------------------------------------------------------------

class UnsetConstantTest : public ::testing::TestWithParam<int> {
protected:
    // The boxes come from a loaded snippet instead of Make, because the test is about what a load
    // does with a property that is not given. The engine already carries the tested version when
    // this runs.
    void SetUp() override {
        ClearEvents();
        gltest::Snippet snippet({"BaseMathINT", "ConstMathFLOAT", "ConstMathINT"});
        snippet.Object("i", "BaseMathINT").Object("f", "ConstMathFLOAT").Object("set", "ConstMathINT");
        // Only this box gets a constant. It is the control: its 5 must survive whatever happens to
        // the unset ones.
        snippet.Property("set", "const", "5");
        ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
        i = gltest::Find<BaseMathINT>(engine, "i");
        f = gltest::Find<BaseMathFLOAT>(engine, "f");
        set = gltest::Find<BaseMathINT>(engine, "set");
        Watch(engine, i, kIntSignals, "i.");
        Watch(engine, f, kFloatSignals, "f.");
    }
    void TearDown() override { ClearEvents(); }

    // Sends 0 to "add" on both boxes, so each output equals the constant the box really calculates
    // with.
    Lines AddZero() {
        ClearEvents();
        Slot(i, "add", 0ll);
        Slot(f, "add", 0.0f);
        return Events();
    }

    // Built from the test parameter before SetUp, so the snippet is loaded under the version being
    // tested.
    gltest::TestEngine engine{GetParam()};
    BaseMathINT* i = nullptr;
    BaseMathFLOAT* f = nullptr;
    BaseMathINT* set = nullptr;
};

TEST_P(UnsetConstantTest, OldTablesReadItAsZeroNewerOnesAsItsValue) {
    // Up to version 6 an unset constant counts as zero. From 7 on the marker value itself takes
    // part in the sum: 0 + kMin is kMin, and 0 plus the lowest float is that float.
    if (GetParam() <= 6) {
        EXPECT_EQ(AddZero(), Lines({"i.output 0", "f.output 0"}));
    } else {
        EXPECT_EQ(i->Getconst(), kMin);
        // Compared by bits, since the log shows the value only as the rounded -3.40282e+38.
        EXPECT_EQ(Bits(f->Getconst()), Bits(kUnsetFloat));
        EXPECT_EQ(AddZero(), Lines({"i.output -9223372036854775808", "f.output -3.40282e+38"}));
    }
    EXPECT_EQ(set->Getconst(), 5);
}

TEST_P(UnsetConstantTest, ALoadZeroesTheIntegerConstantOnly) {
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    // The load goes into the same engine and fills the existing objects, so the pointers found in
    // SetUp are still used afterwards.
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(i->Getconst(), 0);
    EXPECT_EQ(set->Getconst(), 5);
    // The versions differ only in the float box now: the integer constant is zero in both after
    // the load, while the float one still shows its unset value in version 7.
    if (GetParam() <= 6)
        EXPECT_EQ(AddZero(), Lines({"i.output 0", "f.output 0"}));
    else
        EXPECT_EQ(AddZero(), Lines({"i.output 0", "f.output -3.40282e+38"}));
    // Even one set to the unset value at run time.
    i->Setconst(kMin);
    // A value assigned by Setconst is treated like one never given, so kMin cannot come through a
    // save and load.
    ASSERT_TRUE(gltest::LoadEngine(engine, gltest::SaveEngine(engine)));
    EXPECT_EQ(i->Getconst(), 0);
}

// The two versions on either side of the change.
INSTANTIATE_TEST_SUITE_P(DiridVersions, UnsetConstantTest, ::testing::Values(6, 7));

// ---- boxes over a variable -------------------------------------------------------------------

class VariableMathTest : public ::testing::Test {
protected:
    // Builds three boxes of each kind: one with a matching variable, one with none and one
    // pointing at a number of the wrong type.
    void SetUp() override {
        ClearEvents();
        gltest::Snippet snippet({"IntNumber", "FloatNumber", "MathINT", "MathFLOAT"});
        snippet.Object("n", "IntNumber").Property("n", "Number", "5");
        snippet.Object("x", "FloatNumber").Property("x", "Number", "2");
        snippet.Object("mi", "MathINT").Property("mi", "number", "n");
        snippet.Object("mf", "MathFLOAT").Property("mf", "number", "x");
        snippet.Object("noInt", "MathINT").Object("noFloat", "MathFLOAT");
        // A number of the other kind is no reference.
        snippet.Object("wrongInt", "MathINT").Property("wrongInt", "number", "x");
        snippet.Object("wrongFloat", "MathFLOAT").Property("wrongFloat", "number", "n");
        // The mismatched references do not make the load report an error; the boxes are simply
        // left without a variable.
        ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
        n = gltest::Find<IntNumber>(engine, "n");
        x = gltest::Find<FloatNumber>(engine, "x");
        mi = gltest::Find<MathINT>(engine, "mi");
        mf = gltest::Find<MathFLOAT>(engine, "mf");
        // The integer list fits the float boxes too, as both kinds have exactly these two signals.
        // The key is put before each line to tell the six boxes apart in the shared log.
        for (const char* key : {"mi", "noInt", "wrongInt", "mf", "noFloat", "wrongFloat"})
            Watch(engine, gltest::FindKey(engine, key), kIntSignals, std::string(key) + ".");
    }
    void TearDown() override { ClearEvents(); }

    gltest::TestEngine engine;
    IntNumber* n = nullptr;
    FloatNumber* x = nullptr;
    MathINT* mi = nullptr;
    MathFLOAT* mf = nullptr;
};

TEST_F(VariableMathTest, ReadsTheVariableAtEveryInput) {
    Slot(mi, "add", 1ll);
    // The box must not keep the value it saw first: with input 1 it gives 5 + 1 = 6 before this
    // change and 10 + 1 = 11 after it.
    n->Onset(10);
    Slot(mi, "add", 1ll);
    EXPECT_EQ(Events(), Lines({"mi.output 6", "mi.output 11"}));
    EXPECT_EQ(n->GetNumber(), 10) << "the variable is only read";
}

TEST_F(VariableMathTest, IntegerOperationsUseTheVariableAsOperand) {
    // Here c is the value of the variable, in the place the constant had before. 3 * kMax is 3 *
    // 2^63 - 3, which wraps to 2^63 - 3.
    const IntCase cases[] = {
        {7, "div", -20, "mi.output -2"},
        {7, "mod", -20, "mi.output -6"},
        {7, "inv_div", 2, "mi.output 3"},
        {7, "inv_mod", 2, "mi.output 1"},
        {3, "sub", 10, "mi.output 7"},
        {3, "inv_sub", 10, "mi.output -7"},
        {3, "mul", kMax, "mi.output 9223372036854775805"},
        {3, "abs", -4, "mi.output 4"},
        {0, "div", 1, "mi.divisionByZero"},
        {0, "mod", 1, "mi.divisionByZero"},
        {-1, "div", kMin, "mi.output -9223372036854775808"},
        {-1, "mod", kMin, "mi.output 0"},
        {3, "inv_div", 0, "mi.divisionByZero"},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.c) + " " + c.slot + " " + std::to_string(c.x));
        // The variable is changed before the log is emptied, so only the output of the box is
        // compared.
        n->SetNumber(c.c);
        ClearEvents();
        Slot(mi, c.slot, c.x);
        EXPECT_EQ(Events(), Lines({c.event}));
    }
}

TEST_F(VariableMathTest, FloatRemainderAndAbsGiveTheirValues) {
    // The same rules as for the constant boxes: the remainder keeps the sign of the dividend, and
    // either zero as a divisor gives the signal instead of a number.
    const FloatCase cases[] = {
        {2.0f, "mod", 5.5f, "mf.output 1.5"},          {2.0f, "mod", -5.5f, "mf.output -1.5"},
        {5.5f, "inv_mod", 2.0f, "mf.output 1.5"},      {2.0f, "abs", -3.5f, "mf.output 3.5"},
        {-0.0f, "div", 1.0f, "mf.divisionByZero"},     {0.0f, "mod", 1.0f, "mf.divisionByZero"},
        {2.0f, "inv_div", -0.0f, "mf.divisionByZero"}, {2.0f, "inv_mod", 0.0f, "mf.divisionByZero"},
        {kNaN, "div", 1.0f, "mf.output nan"},          {2.0f, "inv_div", 0.5f, "mf.output 4"},
        {2.0f, "add", 0.5f, "mf.output 2.5"},          {2.0f, "sub", 0.5f, "mf.output -1.5"},
        {2.0f, "inv_sub", 0.5f, "mf.output 1.5"},      {2.0f, "mul", 0.5f, "mf.output 1"},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.c) + " " + c.slot + " " + std::to_string(c.x));
        x->SetNumber(c.c);
        ClearEvents();
        Slot(mf, c.slot, c.x);
        EXPECT_EQ(Events(), Lines({c.event}));
    }
}

TEST_F(VariableMathTest, WithoutAVariableOnlyAZeroInverseDivisorFires) {
    const char* intSlots[] = {"add", "sub", "inv_sub", "mul", "div", "inv_div", "mod", "inv_mod", "abs"};
    for (const char* key : {"noInt", "wrongInt", "noFloat", "wrongFloat"}) {
        GLTarget* box = gltest::FindKey(engine, key);
        // Property 0 is the reference to the variable. Reading the stored pointer as void* allows
        // one check for both box types; null shows that a number of the wrong type was refused.
        EXPECT_EQ(*static_cast<void* const*>(box->GetPropertyPointer(0)), nullptr) << key;
        // The slots of the two classes take different argument types, so the class name decides
        // whether a float or a long long is sent.
        const bool isFloat = std::string(box->desc->name.GetText()) == "MathFLOAT";
        for (const char* slot : intSlots) {
            if (isFloat) {
                Slot(box, slot, 3.0f);
                Slot(box, slot, 0.0f);
            } else {
                Slot(box, slot, 3ll);
                Slot(box, slot, 0ll);
            }
        }
    }
    // Each box gets 3 and 0 on nine slots, yet only "inv_div" and "inv_mod" with 0 answer, which
    // makes two lines per box. Without a variable the other inputs are silent, "abs" included.
    EXPECT_EQ(Events(), Lines({"noInt.divisionByZero", "noInt.divisionByZero", "wrongInt.divisionByZero",
                               "wrongInt.divisionByZero", "noFloat.divisionByZero", "noFloat.divisionByZero",
                               "wrongFloat.divisionByZero", "wrongFloat.divisionByZero"}));
}

TEST_F(VariableMathTest, TheReferenceIsSavedAndLoaded) {
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    // The references are cleared after the save, so finding them again below proves that they came
    // from the saved bytes.
    mi->Setnumber(nullptr);
    mf->Setnumber(nullptr);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    // Getnumber returns the address of the reference, hence the dereference. The box must point at
    // the very same object, not at one with an equal value.
    EXPECT_EQ(*mi->Getnumber(), n);
    EXPECT_EQ(*mf->Getnumber(), x);
}

} // namespace

} // namespace math_box_test
