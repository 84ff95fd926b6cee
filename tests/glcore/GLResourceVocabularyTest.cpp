/*
 * Compares what the resource and game mode switch classes report about themselves with golden
 * descriptions written out by hand. Helper functions build the golden ClassVocabulary for families
 * that share a shape, and the first test completes the remaining ones, pairs each with a static
 * descriptor and hands both to MatchesVocabulary. The second test walks the registrar list, pins
 * its order and checks that the registry finds the same descriptors by name. The strings are
 * expected values, so spellings such as StartSignalEmited and stoped have to stay exactly as the
 * classes declare them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Core/GLGameModeSwitch.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/FixtureClasses.h"

using namespace gltest;

namespace {

// Type text expected for properties that refer to an owner; it matches the registered name of the
// base class, not of the derived ResourceOwner.
const char* const owner = "ResourceOwnerBase";

// Returned by value so that a caller can extend the result: ResourceInterfaceRo takes these five
// properties and adds Exclusive behind them.
ClassVocabulary InterfaceClass(const std::string& name) {
    ClassVocabulary golden;
    golden.name = name;
    golden.properties = {{"originalProcessEnabled", "bool", 2},
                         {"processEnabled", "bool", 2},
                         {"Owner", owner, 0},
                         {"AutoOn", "bool", 0},
                         {"AutoOff", "bool", 0}};
    golden.slots = {{"enableProcess", "void"}, {"disableProcess", "void"}};
    return golden;
}

// The value type is used for the input slot and for each signal alike. With "float" and threeWay
// set, the result has input(float) and the signals running, paused and notRunning, all float.
ClassVocabulary Switch(const std::string& name, const std::string& type, bool threeWay) {
    ClassVocabulary golden;
    golden.name = name;
    // The void switches expect 0 as the last field of resource_owner, while the switches that
    // carry a value expect 2.
    golden.properties = {{"resource_owner", owner, type == "void" ? 0 : 2}};
    golden.slots = {{"input", type}};
    golden.signals = {{"running", type}};
    // Added before notRunning so that paused sits in the middle; appending it last would describe
    // a different signal order.
    if (threeWay)
        golden.signals.emplace_back("paused", type);
    golden.signals.emplace_back("notRunning", type);
    return golden;
}

// The whole resourceOwner_ array comes first and the whole mode_ array after it; the two are not
// interleaved pair by pair.
ClassVocabulary MultiSwitchBase(const std::string& name) {
    ClassVocabulary golden;
    golden.name = name;
    golden.properties = PropertyArray("resourceOwner_", 32, 1, owner, 0);
    Append(golden.properties, PropertyArray("mode_", 32, 1, "int", 0));
    return golden;
}

// Starts from the base golden, so a change to the shared arrays reaches the typed multi switches
// too. Else follows the numbered signals as the last entry.
ClassVocabulary MultiSwitch(const std::string& name, const std::string& type) {
    ClassVocabulary golden = MultiSwitchBase(name);
    golden.slots = {{"input", type}};
    golden.signals = MemberArray("Signal", 32, 1, type);
    golden.signals.emplace_back("Else", type);
    return golden;
}

} // namespace

// Goldens without slots, signals or properties are left empty on purpose: an empty list is itself
// the expectation for that class.
TEST(GLResourceVocabularyTest, EveryResourceAndSwitchClassHasItsDocumentedMembersInOrder) {
    ClassVocabulary target;
    target.name = "ResourceTarget";
    target.interfaces = {"GLResource"};
    ClassVocabulary ro = InterfaceClass("ResourceInterfaceRo");
    ro.properties.emplace_back("Exclusive", "bool", 2);
    ClassVocabulary ownerBase;
    ownerBase.name = "ResourceOwnerBase";
    ClassVocabulary fake;
    fake.name = "FakeResourceOwner";
    ClassVocabulary mode;
    mode.name = "ResourceOwner";
    // Paused is expected twice for this class, here as a bool property and below as a void signal.
    mode.properties = {{"priority", "s64", 0},   {"Paused", "bool", 2},
                       {"Activated", "bool", 2}, {"StartSignalEmited", "bool", 2},
                       {"Allocated", "bool", 2}, {"godModeSaveChance", "float", 2}};
    mode.slots = {{"activate", "void"}, {"deactivate", "void"}};
    mode.signals = {{"started", "void"},  {"delayedStart", "void"}, {"beforeStopped", "void"},
                    {"stoped", "void"},   {"beforePause", "void"},  {"Paused", "void"},
                    {"continued", "void"}};
    ClassVocabulary pauser;
    pauser.name = "Pauser";
    pauser.properties = {{"Game", owner, 2}, {"Pause", owner, 2}};
    ClassVocabulary pauserX;
    pauserX.name = "PauserX";
    pauserX.properties = {{"Game", owner, 2}};
    // PauserX differs from Pauser by an array of Pause properties in place of the single one; Game
    // stays in front in both.
    Append(pauserX.properties, PropertyArray("Pause", 16, 1, owner, 2));

    const std::pair<GLTargetDesc*, ClassVocabulary> classes[] = {
        {GLResourceTarget::GetDescStatic(), target},
        {GLResourceInterface::GetDescStatic(), InterfaceClass("ResourceInterface")},
        {GLResourceInterfaceRo::GetDescStatic(), ro},
        {GLResourceOwnerBase::GetDescStatic(), ownerBase},
        {FakeResourceOwner::GetDescStatic(), fake},
        {GLResourceOwner::GetDescStatic(), mode},
        {Pauser::GetDescStatic(), pauser},
        {PauserX::GetDescStatic(), pauserX},
        {GameModeSwitchNG_VOID::GetDescStatic(), Switch("GameModeSwitchNG_VOID", "void", true)},
        {GameModeSwitchNG_INT::GetDescStatic(), Switch("GameModeSwitchNG_INT", "Qo::s64", true)},
        {GameModeSwitchNG_FLOAT::GetDescStatic(), Switch("GameModeSwitchNG_FLOAT", "float", true)},
        {GameModeSwitchNG_STRING::GetDescStatic(), Switch("GameModeSwitchNG_STRING", "GLUcs2", true)},
        {GameModeSwitchVOID::GetDescStatic(), Switch("GameModeSwitchVOID", "void", false)},
        {GameModeSwitchINT::GetDescStatic(), Switch("GameModeSwitchINT", "Qo::s64", false)},
        {GameModeSwitchFLOAT::GetDescStatic(), Switch("GameModeSwitchFLOAT", "float", false)},
        {GameModeSwitchSTRING::GetDescStatic(), Switch("GameModeSwitchSTRING", "GLUcs2", false)},
        {GameModeMultiSwitchBase::GetDescStatic(), MultiSwitchBase("GameModeMultiSwitchBase")},
        {GameModeMultiSwitchVOID::GetDescStatic(), MultiSwitch("GameModeMultiSwitchVOID", "void")},
        {GameModeMultiSwitchBOOL::GetDescStatic(), MultiSwitch("GameModeMultiSwitchBOOL", "bool")},
        {GameModeMultiSwitchINT::GetDescStatic(), MultiSwitch("GameModeMultiSwitchINT", "Qo::s64")},
        {GameModeMultiSwitchFLOAT::GetDescStatic(), MultiSwitch("GameModeMultiSwitchFLOAT", "float")},
        {GameModeMultiSwitchSTRING::GetDescStatic(), MultiSwitch("GameModeMultiSwitchSTRING", "GLUcs2")},
    };
    // EXPECT rather than ASSERT, so one mismatching class does not hide the results of those after
    // it.
    for (const auto& entry : classes)
        EXPECT_TRUE(MatchesVocabulary(*entry.first, entry.second));
}

// Comparing the whole name vector pins the count as well as the order: a class added, dropped or
// moved among the 22 entries fails here, and a new class also needs its own golden in the table
// above.
TEST(GLResourceVocabularyTest, ClassesRegisterInOneFixedOrder) {
    int count = 0;
    // count is filled in by this call, so it has to come before either loop over the list.
    const GLTypeRegistrar* list = GLResourceRegistrars(count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(Text(list[i].getDesc()->name));
    EXPECT_EQ(names, (std::vector<std::string>{"ResourceTarget",
                                               "ResourceInterface",
                                               "ResourceInterfaceRo",
                                               "ResourceOwnerBase",
                                               "FakeResourceOwner",
                                               "ResourceOwner",
                                               "Pauser",
                                               "PauserX",
                                               "GameModeSwitchNG_VOID",
                                               "GameModeSwitchNG_INT",
                                               "GameModeSwitchNG_FLOAT",
                                               "GameModeSwitchNG_STRING",
                                               "GameModeSwitchVOID",
                                               "GameModeSwitchINT",
                                               "GameModeSwitchFLOAT",
                                               "GameModeSwitchSTRING",
                                               "GameModeMultiSwitchBase",
                                               "GameModeMultiSwitchVOID",
                                               "GameModeMultiSwitchBOOL",
                                               "GameModeMultiSwitchINT",
                                               "GameModeMultiSwitchFLOAT",
                                               "GameModeMultiSwitchSTRING"}));
    // Each registered under its name, its class chain ending in itself.
    for (int i = 0; i < count; ++i) {
        GLTargetDesc* desc = list[i].getDesc();
        // Compares pointers, not names: the registry has to return this very descriptor, so a
        // second one registered under the same name would be noticed.
        EXPECT_EQ(GLTarget::GetRegistry().Find(desc->name), desc) << names[size_t(i)];
        EXPECT_TRUE(*list[i].registered) << names[size_t(i)];
    }
    // Both owner classes are asked for the base by its registered name, which only works if their
    // descriptors are linked to that of ResourceOwnerBase.
    EXPECT_TRUE(
        GLTarget::IsInstanceOf(GLResourceOwner::GetDescStatic(), Qo::PureString("ResourceOwnerBase")));
    EXPECT_TRUE(
        GLTarget::IsInstanceOf(FakeResourceOwner::GetDescStatic(), Qo::PureString("ResourceOwnerBase")));
}
