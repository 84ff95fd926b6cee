// The logic-file vocabulary and save layout of the spring, the object mover and shower with
// their interfaces, and the ball redirector.

#include <gtest/gtest.h>

#include "ZIvozo/MOK/ObjectMover.h"
#include "ZIvozo/MOK/Porszivo.h"
#include "ZIvozo/MOK/Spring.h"
#include "glcore/support/DescriptorVocabulary.h"

using gltest::ClassVocabulary;
using gltest::PropertyLine;

namespace {

// Expected lines of a 32-element array whose indices are written with two digits. The first ten
// names are rebuilt with a leading zero, as in position_00 to position_09, while 10 to 31 keep the
// names PropertyArray gives them.
std::vector<PropertyLine> TwoDigitArray(const std::string& base, const std::string& signature, int flags) {
    std::vector<PropertyLine> lines = gltest::PropertyArray(base, 32, 0, signature, flags);
    for (int k = 0; k < 10; ++k)
        lines[size_t(k)].name = base + "0" + std::to_string(k);
    return lines;
}

// The five properties that both mode interfaces begin with. The order counts, so each test appends
// its own properties after these.
std::vector<PropertyLine> InterfaceBase() {
    return {{"originalProcessEnabled", "bool", 2},
            {"processEnabled", "bool", 2},
            {"Owner", "ResourceOwnerBase", 0},
            {"AutoOn", "bool", 0},
            {"AutoOff", "bool", 0}};
}

TEST(MechanismsVocabularyTest, TheSpringHasItsMembersInOrder) {
    ClassVocabulary spring;
    spring.name = "AnimatedSpring";
    spring.interfaces = {"GLResource"};
    // The names are those of the logic files and are compared as spelled: the property is
    // "accleration" while the slot is "setAcceleration". Correcting either one here breaks the
    // match.
    spring.properties = {{"geometry", "GLStr", 2},
                         {"strength", "float", 2},
                         {"accleration", "float", 2},
                         {"mecha", "Animation", 2}};
    spring.slots = {{"setTargetPosition", "float"}, {"setStrength", "float"}, {"setAcceleration", "float"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*GLAnimatedSpring::GetDescStatic(), spring));
}

TEST(MechanismsVocabularyTest, TheMoverItsBaseAndItsInterfaceHaveTheirMembersAndSaveGates) {
    ClassVocabulary base;
    base.name = "ObjectMoverBase";
    // Pos carries no version limit in the descriptor. That a mover with skipHotseat leaves it out
    // of a version 12 save, as the demo test shows, is therefore decided elsewhere.
    base.properties = {{"Pos", "int", 3},          {"geometry", "GLStr", 0}, {"default", "s64", 0},
                       {"skipHotseat", "bool", 0}, {"skipSave", "bool", 0},  {"moveLocaly", "bool", 0}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*ObjectMoverBase::GetDescStatic(), base));

    // The mover repeats the base's six properties first and adds 32 positions and 32 visibilities,
    // 70 in all; the copy keeps that common start in step with the base.
    ClassVocabulary mover = base;
    mover.name = "ObjectMover";
    mover.interfaces = {"GLResource"};
    gltest::Append(mover.properties, TwoDigitArray("position_", "GLStr", 0));
    gltest::Append(mover.properties, TwoDigitArray("visible_", "bool", 0));
    EXPECT_TRUE(gltest::MatchesVocabulary(*ObjectMover::GetDescStatic(), mover));
    // The same 32 as the length of both arrays, and the bound beyond which the demo test sees
    // moves ignored.
    EXPECT_EQ(ObjectMover::GetDescStatic()->GetSizeLimit(), 32);

    ClassVocabulary face;
    face.name = "ObjectMoverInterface";
    face.properties = InterfaceBase();
    // The Resource here is typed as ObjectMoverBase, whereas the shower's interface names
    // ObjectShower itself.
    gltest::Append(face.properties, std::vector<PropertyLine>{{"PausedState", "int", 3, 24},
                                                              {"Resource", "ObjectMoverBase", 0}});
    face.slots = {{"enableProcess", "void"}, {"disableProcess", "void"}, {"move", "Qo::s64"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*ObjectMoverInterface::GetDescStatic(), face));
}

TEST(MechanismsVocabularyTest, TheShowerAndItsInterfaceHaveTheirMembersAndSaveGates) {
    ClassVocabulary shower;
    shower.name = "ObjectShower";
    shower.interfaces = {"GLResource"};
    // The two version limits meet without a gap: State is stored from 13 on and Visible up to 12,
    // so a save of either kind carries exactly one of them, and a version 12 load has to derive
    // the state from Visible.
    shower.properties = {{"State", "s64", 3, 13},
                         {"Visible", "bool", 2, 0, 12},
                         {"geometry", "GLStr", 0},
                         {"defaultVisible", "bool", 0},
                         {"skipHotseat", "bool", 0}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*ObjectShower::GetDescStatic(), shower));

    ClassVocabulary face;
    // The registered name differs from the C++ class ObjectShowerInterface and must be matched
    // letter by letter.
    face.name = "ObjectShowerInterdace";
    face.properties = InterfaceBase();
    gltest::Append(face.properties,
                   std::vector<PropertyLine>{{"PausedState", "int", 3, 24}, {"Resource", "ObjectShower", 2}});
    face.slots = {{"enableProcess", "void"},
                  {"disableProcess", "void"},
                  {"show", "void"},
                  {"hide", "void"},
                  {"visible", "bool"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*ObjectShowerInterface::GetDescStatic(), face));
}

TEST(MechanismsVocabularyTest, TheRedirectorSavesOnlyItsSwitch) {
    ClassVocabulary redirector;
    redirector.name = "Porszivo";
    // Rgb, rGb and rgB differ only in case, so these names have to be compared case-sensitively.
    redirector.properties = {{"priority", "s64", 0},
                             {"Head", "GLStr", 0},
                             {"Tail", "GLStr", 0},
                             {"HeadAngleThreshold", "float", 0},
                             {"TailAngleThreshold", "float", 0},
                             {"TailAngleThreshold2", "float", 0},
                             {"SpeedLimit", "float", 0},
                             {"minDistance", "float", 0},
                             {"maxDistance", "float", 0},
                             {"Rgb", "s64", 0},
                             {"rGb", "s64", 0},
                             {"rgB", "s64", 0},
                             {"processEnabled", "bool", 2}};
    redirector.slots = {{"enableProcess", "void"}, {"disableProcess", "void"}, {"setFactor", "float"}};
    // The demo test's probes log this signal with its type and value, as in "Qo::s64=0" for ball
    // 0, so a change of signature would alter those expected lines too.
    redirector.signals = {{"corrected", "Qo::s64"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*Porszivo::GetDescStatic(), redirector));
}

} // namespace
