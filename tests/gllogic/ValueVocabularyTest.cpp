// The vocabulary of the state holders, numbers and variable interfaces, pinned against
// golden lists: the logic files' names and the save layout depend on it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/GLCommonObjects.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/Common/Logic/RangedNumbers.h"
#include "ZIvozo/Common/Logic/StateHolder.h"
#include "ZIvozo/Common/Logic/VariableInterface.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/LogicHarness.h"
#include "gllogic/RegistrationChecks.h"

namespace {

using gltest::ClassVocabulary;
using gltest::MatchesVocabulary;
using gltest::Names;
using gltest::OnlyOf;

// A golden entry with a name and no members, for classes that declare none and as a start for
// small ones.
ClassVocabulary Empty(const std::string& name) {
    ClassVocabulary golden;
    golden.name = name;
    return golden;
}

// The type is the argument type of slots and signals, the signature is how the property type is
// written. They differ for integers ("Qo::s64" and "s64") and coincide for floats.
ClassVocabulary NumberVocabulary(const std::string& name, const std::string& type,
                                 const std::string& signature) {
    ClassVocabulary golden;
    golden.name = name;
    golden.properties = {{"Number", signature, 2}, {"skipHotseat", "bool", 2}};
    // Slots that combine the number with an operand take the number's type; inc1, dec1 and get
    // need no operand and are void.
    golden.slots = {{"set", type},    {"test", type},   {"add", type},  {"sub", type},
                    {"mul", type},    {"pow", type},    {"div", type},  {"mod", type},
                    {"inc1", "void"}, {"dec1", "void"}, {"get", "void"}};
    // Signals that report a value carry the number's type, while the results of comparisons are
    // void and tell their outcome by which signal fires.
    golden.signals = {
        {"equals", "void"}, {"notEquals", "void"}, {"setted", type},           {"old", type},
        {"changed", type},  {"number", type},      {"Number_above_N", "void"}, {"N_above_Number", "void"},
        {"max", type},      {"min", type}};
    return golden;
}

// Extends the golden list of the plain number, so a change in NumberVocabulary also changes what
// is expected of the ranged classes. The additions go after the inherited members.
ClassVocabulary RangedVocabulary(const std::string& name, const std::string& type,
                                 const std::string& signature) {
    ClassVocabulary golden = NumberVocabulary(name, type, signature);
    gltest::Append(golden.properties, {{"Min", signature, 2}, {"Max", signature, 2}});
    gltest::Append(golden.slots, {{"setMinValue", type},
                                  {"setMaxValue", type},
                                  {"setMin", "void"},
                                  {"setMax", "void"},
                                  {"setRandom", "void"},
                                  {"setDifferentRandom", "void"}});
    // Both are void: they tell that a bound was passed, not by how much.
    gltest::Append(golden.signals, {{"overflow", "void"}, {"underflow", "void"}});
    return golden;
}

// Written out in full instead of extending NumberVocabulary, because the interface offers fewer
// members in another order: there is no pow or mod slot, and no "old", "notEquals", "max" or "min"
// signal. The last parameter is the class of the number object that the "Number" property refers
// to.
ClassVocabulary InterfaceVocabulary(const std::string& name, const std::string& type,
                                    const std::string& number) {
    ClassVocabulary golden;
    golden.name = name;
    golden.properties = {{"Number", number, 0}};
    golden.slots = {{"set", type}, {"test", type},   {"add", type},    {"sub", type},  {"mul", type},
                    {"div", type}, {"inc1", "void"}, {"dec1", "void"}, {"get", "void"}};
    golden.signals = {{"changed", type},          {"setted", type},           {"equals", "void"},
                      {"Number_above_N", "void"}, {"N_above_Number", "void"}, {"number", type}};
    return golden;
}

TEST(ValueVocabulary, StateHoldersAndGetter) {
    gltest::TestEngine engine;
    EXPECT_TRUE(MatchesVocabulary(*StateHolder::GetDescStatic(), Empty("StateHolder")));
    // The getter is a separate class that refers to a holder by property: a void "getState" goes
    // in and the state comes out as a 64-bit integer.
    ClassVocabulary getter = Empty("StateGetter");
    getter.properties = {{"stateHolder", "StateHolder", 2}};
    getter.slots = {{"getState", "void"}};
    getter.signals = {{"state", "Qo::s64"}};
    EXPECT_TRUE(MatchesVocabulary(*StateGetter::GetDescStatic(), getter));
}

// These bases contribute no member of their own, so the full set expected of the numbers has to
// come from the concrete classes.
TEST(ValueVocabulary, NumberBasesAddNothing) {
    gltest::TestEngine engine;
    EXPECT_TRUE(MatchesVocabulary(*NumberBase::GetDescStatic(), Empty("NumberBase")));
    EXPECT_TRUE(MatchesVocabulary(*NumberBaseINT::GetDescStatic(), Empty("NumberBaseINT")));
    EXPECT_TRUE(MatchesVocabulary(*NumberBaseFLOAT::GetDescStatic(), Empty("NumberBaseFLOAT")));
}

// Integer and float classes are checked against the same lists with only the type names exchanged,
// so a member added to one kind alone makes this fail.
TEST(ValueVocabulary, NumbersAndRangedNumbers) {
    gltest::TestEngine engine;
    EXPECT_TRUE(
        MatchesVocabulary(*IntNumber::GetDescStatic(), NumberVocabulary("IntNumber", "Qo::s64", "s64")));
    EXPECT_TRUE(
        MatchesVocabulary(*FloatNumber::GetDescStatic(), NumberVocabulary("FloatNumber", "float", "float")));
    EXPECT_TRUE(MatchesVocabulary(*IntRangedNumber::GetDescStatic(),
                                  RangedVocabulary("IntRangedNumber", "Qo::s64", "s64")));
    EXPECT_TRUE(MatchesVocabulary(*FloatRangedNumber::GetDescStatic(),
                                  RangedVocabulary("FloatRangedNumber", "float", "float")));
}

TEST(ValueVocabulary, VariableInterfacesShareOneVocabulary) {
    gltest::TestEngine engine;
    EXPECT_TRUE(MatchesVocabulary(*VariableInterfaceInt::GetDescStatic(),
                                  InterfaceVocabulary("VariableInterfaceInt", "Qo::s64", "IntNumber")));
    // Same members and same number class as VariableInterfaceInt; only the class name differs.
    EXPECT_TRUE(MatchesVocabulary(*VariableInterface::GetDescStatic(),
                                  InterfaceVocabulary("VariableInterface", "Qo::s64", "IntNumber")));
    EXPECT_TRUE(MatchesVocabulary(*VariableInterfaceFloat::GetDescStatic(),
                                  InterfaceVocabulary("VariableInterfaceFloat", "float", "FloatNumber")));
}

// Checks ancestry by class name, including ancestors more than one step up: IntRangedNumber counts
// as an IntNumber and also as a StateHolder.
TEST(ValueVocabulary, ClassChainsFollowTheClassTree) {
    gltest::TestEngine engine;
    const GLStr stateHolder = GLStr::Ref("StateHolder");
    EXPECT_TRUE(GLTarget::IsInstanceOf(IntRangedNumber::GetDescStatic(), stateHolder));
    EXPECT_TRUE(GLTarget::IsInstanceOf(FloatRangedNumber::GetDescStatic(), GLStr::Ref("NumberBaseFLOAT")));
    EXPECT_TRUE(GLTarget::IsInstanceOf(IntRangedNumber::GetDescStatic(), GLStr::Ref("IntNumber")));
    // The integer and float numbers are separate branches, so one cannot stand in where the other
    // is asked for.
    EXPECT_FALSE(GLTarget::IsInstanceOf(FloatNumber::GetDescStatic(), GLStr::Ref("IntNumber")));
    // StateGetter uses a state holder but is not one itself.
    EXPECT_FALSE(GLTarget::IsInstanceOf(StateGetter::GetDescStatic(), stateHolder));
    EXPECT_TRUE(
        GLTarget::IsInstanceOf(VariableInterface::GetDescStatic(), GLStr::Ref("VariableInterfaceInt")));
    // Every one of them can be made by name.
    for (const char* name : {"StateHolder", "NumberBase", "NumberBaseINT", "NumberBaseFLOAT",
                             "IntRangedNumber", "VariableInterface", "VariableInterfaceFloat"}) {
        gltest::MakeByName(engine, name);
    }
}

// Compares relative order only. OnlyOf reduces the registered names to the expected ones, so other
// classes may stand between them, while a missing class or a swapped pair makes the lists differ.
TEST(ValueVocabulary, RegistrationListsKeepTheClassesInTheirOrder) {
    int count = 0;
    const GLTypeRegistrar* first = GLCommonObjects1Registrars(count);
    const std::vector<std::string> firstOrder = {"StateHolder",   "StateGetter",     "NumberBase",
                                                 "NumberBaseINT", "NumberBaseFLOAT", "IntNumber",
                                                 "FloatNumber",   "IntRangedNumber", "FloatRangedNumber"};
    EXPECT_EQ(OnlyOf(Names(first, count), firstOrder), firstOrder);
    // The count is an output parameter and is overwritten here, so the first list must already
    // have been read.
    const GLTypeRegistrar* second = GLCommonObjects2Registrars(count);
    const std::vector<std::string> secondOrder = {"VariableInterfaceInt", "VariableInterfaceFloat",
                                                  "VariableInterface"};
    EXPECT_EQ(OnlyOf(Names(second, count), secondOrder), secondOrder);
}

} // namespace
