// The vocabulary of the strings, testers, casts, converters, constants and the score-text
// converter, pinned against golden lists: logic files and the save layout depend on it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/Casts.h"
#include "ZIvozo/Common/Logic/Constants.h"
#include "ZIvozo/Common/Logic/GLCommonObjects.h"
#include "ZIvozo/Common/Logic/StringVariable.h"
#include "ZIvozo/Common/Logic/VariableTester.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/LogicHarness.h"
#include "gllogic/RegistrationChecks.h"

namespace {

using gltest::ClassVocabulary;
using gltest::MatchesVocabulary;
using gltest::Names;
using gltest::OnlyOf;

// Builds one golden entry from its lists, which are taken by value and moved in. The size list is
// left untouched, as none of the classes described through this helper sets one.
ClassVocabulary Class(const std::string& name, std::vector<gltest::PropertyLine> properties,
                      std::vector<gltest::MemberLine> slots, std::vector<gltest::MemberLine> signals) {
    ClassVocabulary golden;
    golden.name = name;
    golden.properties = std::move(properties);
    golden.slots = std::move(slots);
    golden.signals = std::move(signals);
    return golden;
}

TEST(ConversionVocabulary, StringBaseAndString) {
    gltest::TestEngine engine;
    ClassVocabulary base =
        Class("StringBase", {{"Value", "GLUcs2", 2}}, {{"get", "void"}}, {{"String", "GLUcs2"}});
    EXPECT_TRUE(MatchesVocabulary(*GLStringBase::GetDescStatic(), base));
    // The derived string starts from a copy of the base entry, so the inherited slot "get" and
    // signal "String" stay in front and the new members are appended behind them. A member added
    // to the base therefore shifts all of the later ones.
    ClassVocabulary string = base;
    string.name = "String";
    gltest::Append(string.slots, {{"add", "GLUcs2"},
                                  {"set", "GLUcs2"},
                                  {"getChar", "Qo::s64"},
                                  {"getAllChars", "void"},
                                  {"getLength", "void"}});
    gltest::Append(string.signals, {{"setted", "GLUcs2"},
                                    {"changed", "GLUcs2"},
                                    {"length", "Qo::s64"},
                                    {"char", "GLUcs2"},
                                    {"outOfRange", "void"}});
    EXPECT_TRUE(MatchesVocabulary(*GLString::GetDescStatic(), string));
    // The check uses the registered name "StringBase", not the C++ class name GLStringBase.
    EXPECT_TRUE(GLTarget::IsInstanceOf(GLString::GetDescStatic(), GLStr::Ref("StringBase")));
}

TEST(ConversionVocabulary, VariableTesters) {
    gltest::TestEngine engine;
    // The four testers differ in two types only: the first part of the name sets the type of the
    // limit, the second the type of the signals. An integer limit is spelled "s64" as a property
    // but "Qo::s64" as a slot, hence two columns; for float the two spellings agree.
    const struct {
        GLTargetDesc* desc;
        const char* name;
        const char* limit;
        const char* limitType;
        const char* signalType;
    } testers[] = {
        {VariableTesterINT_INT::GetDescStatic(), "VariableTesterINT_INT", "s64", "Qo::s64", "Qo::s64"},
        {VariableTesterINT_VOID::GetDescStatic(), "VariableTesterINT_VOID", "s64", "Qo::s64", "void"},
        {VariableTesterFLOAT_INT::GetDescStatic(), "VariableTesterFLOAT_INT", "float", "float", "Qo::s64"},
        {VariableTesterFLOAT_VOID::GetDescStatic(), "VariableTesterFLOAT_VOID", "float", "float", "void"},
    };
    for (const auto& t : testers) {
        const std::string s = t.signalType;
        // "Number" is a StateHolder in all four, whatever the type of the limit. One signal type
        // serves all four outputs, so a tester never mixes void and integer outputs.
        EXPECT_TRUE(
            MatchesVocabulary(*t.desc, Class(t.name, {{"Number", "StateHolder", 2}, {"limit", t.limit, 2}},
                                             {{"setLimit", t.limitType}, {"test", "void"}},
                                             {{"under", s}, {"over", s}, {"equals", s}, {"notEquals", s}})));
    }
}

TEST(ConversionVocabulary, Converters) {
    gltest::TestEngine engine;
    // VOID2BOOL and BOOL2VOID mirror each other: the two void slots of the one have the same names
    // as the two void signals of the other.
    EXPECT_TRUE(
        MatchesVocabulary(*VOID2BOOL::GetDescStatic(),
                          Class("VOID2BOOL", {}, {{"true", "void"}, {"false", "void"}}, {{"out", "bool"}})));
    EXPECT_TRUE(MatchesVocabulary(*BOOL2VOID::GetDescStatic(), Class("BOOL2VOID", {}, {{"boolean", "bool"}},
                                                                     {{"true", "void"}, {"false", "void"}})));
    // One float input feeds two separate integer outputs, so the receiver picks truncation or
    // rounding by the output it connects to.
    EXPECT_TRUE(
        MatchesVocabulary(*FLOAT2INT::GetDescStatic(), Class("FLOAT2INT", {}, {{"input", "float"}},
                                                             {{"trunc", "Qo::s64"}, {"round", "Qo::s64"}})));
}

TEST(ConversionVocabulary, TheTwelveCasts) {
    gltest::TestEngine engine;
    // Every cast has one slot "cast" and one signal "signal"; only the types and the properties
    // vary. Casts from void have a "data" property of the output type, casts from a number to a
    // string have a format, and the remaining six have no property. The spelling "formating" is
    // part of the vocabulary and must not be corrected here alone. The two format properties also
    // have different signatures, "GLUcs2" for the integer and "ucs2" for the float.
    const struct {
        GLTargetDesc* desc;
        const char* name;
        const char* from;
        const char* to;
        std::vector<gltest::PropertyLine> properties;
    } casts[] = {
        {Cast_VOID_BOOL::GetDescStatic(), "Cast_VOID_BOOL", "void", "bool", {{"data", "bool", 0}}},
        {Cast_VOID_INT::GetDescStatic(), "Cast_VOID_INT", "void", "Qo::s64", {{"data", "s64", 0}}},
        {Cast_VOID_FLOAT::GetDescStatic(), "Cast_VOID_FLOAT", "void", "float", {{"data", "float", 0}}},
        {Cast_VOID_STRING::GetDescStatic(), "Cast_VOID_STRING", "void", "GLUcs2", {{"data", "GLUcs2", 2}}},
        {Cast_BOOL_VOID::GetDescStatic(), "Cast_BOOL_VOID", "bool", "void", {}},
        {Cast_INT_VOID::GetDescStatic(), "Cast_INT_VOID", "Qo::s64", "void", {}},
        {Cast_FLOAT_VOID::GetDescStatic(), "Cast_FLOAT_VOID", "float", "void", {}},
        {Cast_STRING_VOID::GetDescStatic(), "Cast_STRING_VOID", "GLUcs2", "void", {}},
        {Cast_FLOAT_INT::GetDescStatic(), "Cast_FLOAT_INT", "float", "Qo::s64", {}},
        {Cast_INT_FLOAT::GetDescStatic(), "Cast_INT_FLOAT", "Qo::s64", "float", {}},
        {Cast_INT_STRING::GetDescStatic(),
         "Cast_INT_STRING",
         "Qo::s64",
         "GLUcs2",
         {{"formating", "GLUcs2", 2}}},
        {Cast_FLOAT_STRING::GetDescStatic(),
         "Cast_FLOAT_STRING",
         "float",
         "GLUcs2",
         {{"formating", "ucs2", 2}}},
    };
    for (const auto& c : casts)
        EXPECT_TRUE(
            MatchesVocabulary(*c.desc, Class(c.name, c.properties, {{"cast", c.from}}, {{"signal", c.to}})));
}

TEST(ConversionVocabulary, CastPropertyDefaults) {
    gltest::TestEngine engine;
    // Copies by pointer and length, so the text does not need a terminating zero.
    auto text = [](const GLStr& s) { return std::string(s.GetText(), size_t(s.GetLength())); };
    // Gives the default of the first property as text. The descriptor must have at least one
    // property, so casts such as Cast_BOOL_VOID, which have none, cannot be passed. The const_cast
    // is there only because ToString takes a plain void pointer.
    auto defaultText = [&](GLTargetDesc* desc) {
        GLPropertyValueProviderBase* provider = desc->properties[0].provider;
        return text(provider->ToString(&engine, const_cast<void*>(provider->GetDefaultValue())));
    };
    // Only the bool cast has a real value as its default; the integer, float and string ones show
    // "None".
    EXPECT_EQ(defaultText(Cast_VOID_BOOL::GetDescStatic()), "False");
    EXPECT_EQ(defaultText(Cast_VOID_INT::GetDescStatic()), "None");
    EXPECT_EQ(defaultText(Cast_VOID_FLOAT::GetDescStatic()), "None");
    EXPECT_EQ(defaultText(Cast_VOID_STRING::GetDescStatic()), "None");
    // The inner quotes belong to the expected text: a format default is written as a quoted
    // string, unlike the bare False and None above.
    EXPECT_EQ(defaultText(Cast_INT_STRING::GetDescStatic()), "\"%3d\"");
    EXPECT_EQ(defaultText(Cast_FLOAT_STRING::GetDescStatic()), "\"%0.2f\"");
    // The float format comes with a list of choices, and the first of them is the default checked
    // just above. Changing one means changing the other.
    EXPECT_EQ(text(Cast_FLOAT_STRING::GetDescStatic()->properties[0].provider->GetDefinition(0)),
              "StringListProvider([\"%0.2f\", \"%0.1f\", \"%0.0f\"])");
}

TEST(ConversionVocabulary, ConstantsAndPoint2String) {
    gltest::TestEngine engine;
    // The five constants share the slot "get" and the signal "number". IntConst has the same types
    // as ConstINT and differs in its property, which is called "Number" instead of "Const"; a
    // snippet that sets the wrong one of the two would not match this vocabulary.
    const struct {
        GLTargetDesc* desc;
        const char* name;
        const char* property;
        const char* signature;
        const char* type;
    } constants[] = {
        {ConstBOOL::GetDescStatic(), "ConstBOOL", "Const", "bool", "bool"},
        {ConstINT::GetDescStatic(), "ConstINT", "Const", "s64", "Qo::s64"},
        {ConstFLOAT::GetDescStatic(), "ConstFLOAT", "Const", "float", "float"},
        {ConstSTRING::GetDescStatic(), "ConstSTRING", "Const", "GLUcs2", "GLUcs2"},
        {IntConst::GetDescStatic(), "IntConst", "Number", "s64", "Qo::s64"},
    };
    for (const auto& c : constants)
        EXPECT_TRUE(MatchesVocabulary(
            *c.desc, Class(c.name, {{c.property, c.signature, 2}}, {{"get", "void"}}, {{"number", c.type}})));
    // The C++ class is Point2String, but its registered name is "Point2Str". Logic files have to
    // use the short form.
    EXPECT_TRUE(
        MatchesVocabulary(*Point2String::GetDescStatic(),
                          Class("Point2Str", {{"convertMillion", "bool", 2}, {"upperCase", "bool", 2}},
                                {{"point", "Qo::s64"}}, {{"str", "GLUcs2"}})));
}

TEST(ConversionVocabulary, EveryClassIsMadeByItsRegisteredName) {
    gltest::TestEngine engine;
    // A selection with members from each family, not the full set. These are registered names, so
    // the string class appears as "String" and the score converter as "Point2Str".
    for (const char* name : {"String", "StringBase", "VariableTesterINT_INT", "VariableTesterFLOAT_VOID",
                             "VOID2BOOL", "BOOL2VOID", "FLOAT2INT", "Cast_VOID_STRING", "Cast_STRING_VOID",
                             "Cast_FLOAT_STRING", "ConstSTRING", "IntConst", "Point2Str"}) {
        gltest::MakeByName(engine, name);
    }
}

TEST(ConversionVocabulary, FirstRegistrationListKeepsTheClassesInTheirOrder) {
    // Unlike the names used for making objects, this list holds the C++ class names: GLStringBase,
    // GLString and Point2String. A base stands before the classes built on it, as with
    // GLStringBase and GLString. A new class of these families belongs here at the place where it
    // is registered.
    const std::vector<std::string> order = {"StateHolder",
                                            "StateGetter",
                                            "VOID2BOOL",
                                            "BOOL2VOID",
                                            "FLOAT2INT",
                                            "Cast_VOID_BOOL",
                                            "Cast_VOID_INT",
                                            "Cast_VOID_FLOAT",
                                            "Cast_VOID_STRING",
                                            "Cast_BOOL_VOID",
                                            "Cast_INT_VOID",
                                            "Cast_FLOAT_VOID",
                                            "Cast_STRING_VOID",
                                            "Cast_FLOAT_INT",
                                            "Cast_INT_FLOAT",
                                            "Cast_INT_STRING",
                                            "Cast_FLOAT_STRING",
                                            "Point2String",
                                            "ConstBOOL",
                                            "ConstINT",
                                            "ConstFLOAT",
                                            "ConstSTRING",
                                            "IntConst",
                                            "NumberBase",
                                            "NumberBaseINT",
                                            "NumberBaseFLOAT",
                                            "GLStringBase",
                                            "GLString",
                                            "IntNumber",
                                            "FloatNumber",
                                            "IntRangedNumber",
                                            "FloatRangedNumber",
                                            "VariableTesterINT_INT",
                                            "VariableTesterINT_VOID",
                                            "VariableTesterFLOAT_INT",
                                            "VariableTesterFLOAT_VOID"};
    // The call below fills in the count, so it has to finish before the list is read.
    int count = 0;
    const GLTypeRegistrar* list = GLCommonObjects1Registrars(count);
    // The comparison covers only the names that OnlyOf keeps for this order, not the raw list. A
    // class that is missing or has changed places makes the two sides differ.
    EXPECT_EQ(OnlyOf(Names(list, count), order), order);
}

} // namespace
