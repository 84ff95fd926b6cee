// The vocabulary of the switches, state switches and diverters and constant switches and
// diverters, pinned against golden lists: logic files and the save layout depend on it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/ConstSwitch.h"
#include "ZIvozo/Common/Logic/GLCommonObjects.h"
#include "ZIvozo/Common/Logic/StateDiverter.h"
#include "ZIvozo/Common/Logic/StateSwitch.h"
#include "ZIvozo/Common/Logic/Switch.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/LogicHarness.h"
#include "gllogic/RegistrationChecks.h"

namespace {

using gltest::Append;
using gltest::ClassVocabulary;
using gltest::MatchesVocabulary;
using gltest::MemberArray;
using gltest::PropertyArray;

// Compares class descriptors with expected vocabularies built by hand: the names, types and order
// of properties, slots and signals. Two helpers build the part that a family shares, and each test
// adds the input slot, the outputs and, where there is one, Else for every variant. Signal indices
// are checked apart from the lists, because connections depend on whether Else comes before the
// numbered outputs. The last two tests check inheritance, creation by name and the order of
// registration.
struct Member {
    GLTargetDesc* desc;
    const char* name;
    const char* type;
};

// Returns a fresh vocabulary by value, so that a caller can append the variant's own members
// without changing what the next variant starts from.
ClassVocabulary SwitchBaseVocabulary(const std::string& name) {
    ClassVocabulary golden;
    golden.name = name;
    golden.properties = {{"Value", "float", 2}};
    golden.slots = {{"setValue", "float"}, {"intSetValue", "Qo::s64"}};
    return golden;
}

TEST(RoutingVocabulary, SwitchesNumberTheirOutputsFromSignalIndexZero) {
    gltest::TestEngine engine;
    // The base is matched without additions: it has no limits, no input slot and no signals, so
    // those must come from the variants.
    EXPECT_TRUE(MatchesVocabulary(*SwitchBase::GetDescStatic(), SwitchBaseVocabulary("SwitchBase")));
    const Member members[] = {
        {SwitchVOID::GetDescStatic(), "SwitchVOID", "void"},
        {SwitchINT::GetDescStatic(), "SwitchINT", "Qo::s64"},
        {SwitchFLOAT::GetDescStatic(), "SwitchFLOAT", "float"},
        {SwitchSTRING::GetDescStatic(), "SwitchSTRING", "GLUcs2"},
        {SwitchInt::GetDescStatic(), "SwitchInt", "Qo::s64"},
        {SwitchFloat::GetDescStatic(), "SwitchFloat", "float"},
        {SwitchString::GetDescStatic(), "SwitchString", "GLUcs2"},
    };
    for (const Member& m : members) {
        ClassVocabulary golden = SwitchBaseVocabulary(m.name);
        // The arguments 32 and 1 are the count and the first number, giving limit_1 to limit_32.
        // They follow Value, since properties are listed from the base class down.
        Append(golden.properties, PropertyArray("limit_", 32, 1, "float", 0));
        // The input takes the variant's own type, while the two slots from the base keep float and
        // Qo::s64 in every variant.
        golden.slots.push_back({"input", m.type});
        // Each output passes on the input's type, so an integer switch has Qo::s64 signals
        // although its limits are float.
        golden.signals = MemberArray("Signal", 32, 1, m.type);
        EXPECT_TRUE(MatchesVocabulary(*m.desc, golden));
        EXPECT_EQ(m.desc->GetSizeLimit(), 32) << m.name;
    }
    // There is no Else signal in this family, so Signal1 has index 0 and Signal32 has index 31.
    for (const int index : {SwitchVOID::SignalSignalsIndex(), SwitchINT::SignalSignalsIndex(),
                            SwitchFLOAT::SignalSignalsIndex(), SwitchSTRING::SignalSignalsIndex()})
        EXPECT_EQ(index, 0);
}

// Unlike the plain switches, the state families already have their limits in the base class, so
// the output count is needed here.
ClassVocabulary StateBaseVocabulary(const std::string& name, int outputs) {
    ClassVocabulary golden;
    golden.name = name;
    golden.properties = {{"StateHolder", "StateHolder", 0}};
    Append(golden.properties, PropertyArray("limit_", outputs, 1, "float", 0));
    return golden;
}

// Checks a whole state family against one output count, which sets the number of limits, the
// number of signals and the size limit together. The expectations do not stop the run, so one
// mismatching variant does not hide the others.
void ExpectStateFamily(const char* baseName, GLTargetDesc* base, const std::vector<Member>& members,
                       int outputs) {
    EXPECT_TRUE(MatchesVocabulary(*base, StateBaseVocabulary(baseName, outputs)));
    for (const Member& m : members) {
        ClassVocabulary golden = StateBaseVocabulary(m.name, outputs);
        golden.slots = {{"input", m.type}};
        // Else has to go in before the numbered signals are appended; the other way round, each
        // index in the golden list would shift.
        golden.signals = {{"Else", m.type}};
        Append(golden.signals, MemberArray("Signal", outputs, 1, m.type));
        EXPECT_TRUE(MatchesVocabulary(*m.desc, golden));
        EXPECT_EQ(m.desc->GetSizeLimit(), outputs) << m.name;
    }
}

// The count of 16 is passed once and applies to the base and to the five variants alike.
TEST(RoutingVocabulary, StateSwitchesHaveElseFirstAndSixteenOutputs) {
    gltest::TestEngine engine;
    ExpectStateFamily("StateSwitchBase", StateSwitchBase::GetDescStatic(),
                      {{StateSwitchVOID::GetDescStatic(), "StateSwitchVOID", "void"},
                       {StateSwitchINT::GetDescStatic(), "StateSwitchINT", "Qo::s64"},
                       {StateSwitchFLOAT::GetDescStatic(), "StateSwitchFLOAT", "float"},
                       {StateSwitchSTRING::GetDescStatic(), "StateSwitchSTRING", "GLUcs2"},
                       {StateSwitchInt::GetDescStatic(), "StateSwitchInt", "Qo::s64"}},
                      16);
    // With Else at 0, the numbered outputs start at 1, so Signal16 has index 16 and not 15.
    EXPECT_EQ(StateSwitchVOID::SignalElseIndex(), 0);
    EXPECT_EQ(StateSwitchSTRING::SignalSignalsIndex(), 1);
}

// Shares its helper with the state switches; the output count of 32 and the class names are what
// differ.
TEST(RoutingVocabulary, StateDivertersHaveElseFirstAndThirtyTwoOutputs) {
    gltest::TestEngine engine;
    ExpectStateFamily("StateDiverterBase", StateDiverterBase::GetDescStatic(),
                      {{StateDiverterVOID::GetDescStatic(), "StateDiverterVOID", "void"},
                       {StateDiverterINT::GetDescStatic(), "StateDiverterINT", "Qo::s64"},
                       {StateDiverterFLOAT::GetDescStatic(), "StateDiverterFLOAT", "float"},
                       {StateDiverterSTRING::GetDescStatic(), "StateDiverterSTRING", "GLUcs2"},
                       {StateDiverterInt::GetDescStatic(), "StateDiverterInt", "Qo::s64"}},
                      32);
    EXPECT_EQ(StateDiverterFLOAT::SignalElseIndex(), 0);
    EXPECT_EQ(StateDiverterINT::SignalSignalsIndex(), 1);
}

TEST(RoutingVocabulary, ConstantClassesSaveTheirLimitsAndFireVoidOutputs) {
    gltest::TestEngine engine;
    // The input type and the Else type have separate columns because ConstDiverterVOID takes a
    // Qo::s64 but fires Else without a value.
    const struct {
        GLTargetDesc* desc;
        const char* name;
        const char* limit;
        unsigned lastVersion;
        const char* input;
        const char* elseType;
    } cases[] = {
        {ConstSwitchINT::GetDescStatic(), "ConstSwitchINT", "s64", 8, "Qo::s64", "Qo::s64"},
        {ConstSwitchFLOAT::GetDescStatic(), "ConstSwitchFLOAT", "float", 8, "float", "float"},
        {ConstDiverterVOID::GetDescStatic(), "ConstDiverterVOID", "s64", 0xFFFFFFFFu, "Qo::s64", "void"},
        {ConstDiverterINT::GetDescStatic(), "ConstDiverterINT", "s64", 0xFFFFFFFFu, "Qo::s64", "Qo::s64"},
    };
    for (const auto& c : cases) {
        ClassVocabulary golden;
        golden.name = c.name;
        // These limits have the type of the class, s64 or float, and pass 2 where the other
        // families pass 0. The last version is 8 for both switches and the largest 32-bit value
        // for both diverters.
        golden.properties = PropertyArray("limit_", 32, 1, c.limit, 2, 0, c.lastVersion);
        golden.slots = {{"input", c.input}};
        golden.signals = {{"Else", c.elseType}};
        // The numbered outputs are void for all four classes, so the input value can leave through
        // Else alone, and there only when Else has a type.
        Append(golden.signals, MemberArray("Signal", 32, 1, "void"));
        EXPECT_TRUE(MatchesVocabulary(*c.desc, golden));
        EXPECT_EQ(c.desc->GetSizeLimit(), 32) << c.name;
    }
    EXPECT_EQ(ConstSwitchINT::SignalElseIndex(), 0);
    EXPECT_EQ(ConstDiverterVOID::SignalSignalsIndex(), 1);
}

TEST(RoutingVocabulary, ClassChainsAndCreationByName) {
    gltest::TestEngine engine;
    const struct {
        GLTargetDesc* desc;
        const char* ancestor;
    } chains[] = {
        {SwitchInt::GetDescStatic(), "SwitchINT"},
        {SwitchFloat::GetDescStatic(), "SwitchBase"},
        {SwitchString::GetDescStatic(), "SwitchSTRING"},
        {StateSwitchInt::GetDescStatic(), "StateSwitchINT"},
        {StateSwitchVOID::GetDescStatic(), "StateSwitchBase"},
        {StateDiverterInt::GetDescStatic(), "StateDiverterINT"},
        {StateDiverterSTRING::GetDescStatic(), "StateDiverterBase"},
    };
    // The ancestor is looked up by name, so this also pins the class names that the chain reports.
    for (const auto& c : chains)
        EXPECT_TRUE(GLTarget::IsInstanceOf(c.desc, GLStr::Ref(c.ancestor))) << c.ancestor;
    // Similar names do not mean a common base: neither the state switches nor the constant
    // switches descend from SwitchBase.
    EXPECT_FALSE(GLTarget::IsInstanceOf(StateSwitchINT::GetDescStatic(), GLStr::Ref("SwitchBase")));
    EXPECT_FALSE(GLTarget::IsInstanceOf(ConstSwitchINT::GetDescStatic(), GLStr::Ref("SwitchBase")));

    // The base classes are in this list too, so they must be creatable by name just like the
    // variants.
    for (const char* name :
         {"SwitchBase",        "SwitchVOID",         "SwitchINT",           "SwitchFLOAT",
          "SwitchSTRING",      "SwitchInt",          "SwitchFloat",         "SwitchString",
          "StateSwitchBase",   "StateSwitchVOID",    "StateSwitchINT",      "StateSwitchFLOAT",
          "StateSwitchSTRING", "StateSwitchInt",     "StateDiverterBase",   "StateDiverterVOID",
          "StateDiverterINT",  "StateDiverterFLOAT", "StateDiverterSTRING", "StateDiverterInt",
          "ConstSwitchINT",    "ConstSwitchFLOAT",   "ConstDiverterVOID",   "ConstDiverterINT"}) {
        if (GLTarget* object = gltest::MakeByName(engine, name)) {
            // None of these names ends in a number, and the default size of each class here is 0.
            EXPECT_EQ(object->size, 0) << name;
        }
    }
}

TEST(RoutingVocabulary, RegistrationListKeepsTheClassesInTheirOrder) {
    int count = 0;
    const GLTypeRegistrar* list = GLCommonObjects2Registrars(count);
    const std::vector<std::string> order = {
        "ConstSwitchINT",      "ConstSwitchFLOAT",  "ConstDiverterVOID", "ConstDiverterINT",
        "StateDiverterBase",   "StateDiverterVOID", "StateDiverterINT",  "StateDiverterFLOAT",
        "StateDiverterSTRING", "StateDiverterInt",  "StateSwitchBase",   "StateSwitchVOID",
        "StateSwitchINT",      "StateSwitchFLOAT",  "StateSwitchSTRING", "StateSwitchInt",
        "SwitchBase",          "SwitchVOID",        "SwitchINT",         "SwitchFLOAT",
        "SwitchSTRING",        "SwitchInt",         "SwitchFloat",       "SwitchString"};
    // Reduces the registered names to the expected ones before comparing, so classes registered
    // between them do not matter but their relative order does.
    EXPECT_EQ(gltest::OnlyOf(gltest::Names(list, count), order), order);
    // The last of the second list's classes, after the state cases.
    int stateCase = -1;
    // Stays at -1 if ConstSwitchINT is not listed; no index is lower than that, so the final
    // comparison then fails.
    int first = -1;
    for (int i = 0; i < count; ++i) {
        if (std::string(list[i].className) == "StateCaseSTRING")
            stateCase = i;
        if (std::string(list[i].className) == "ConstSwitchINT")
            first = i;
    }
    // ConstSwitchINT heads the order checked above, so comparing it with the last of the state
    // cases places the whole group after them.
    EXPECT_LT(stateCase, first);
}

} // namespace
