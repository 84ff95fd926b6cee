// Configuration entries converted into property values, one table of cases.

#include "GUI/RTISystem/RTILog.h"
#include "support/ConfigFixtures.h"
#include "support/LogLines.h"
#include "support/RTITestClasses.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qotest;

namespace {

// Turns one configuration entry at a time into a property of a cTestRoot object and checks the
// value and the number of log lines. Each case puts its entry into an object built from a template
// that presets Int to 5 and Flag to 1, so an ignored entry shows as the preset value. The
// serializer creates the object, the case's own function reads it back as text, and the registered
// objects are deleted at the end. A last test feeds an empty list straight to a property that
// already has elements.
extern "C++" Qo::Log log_rti_ref;

struct ConversionCase {
    const char* entry;                           // one entry of the object group
    // Often reads a different member from the one the entry names: WriteOnly is seen through
    // level, and Reset through the number of recorded calls.
    std::function<std::string(cTestRoot&)> read; // the value afterwards
    const char* expected;
    // True means exactly one line, false means none. A value that is cut to fit its type, or an
    // unknown property name, gives none.
    bool logged;
};

// Takes a signed type, so the UBig case calls std::to_string itself: 18446744073709551615 would
// come out as -1 here.
std::string str(long long v) {
    return std::to_string(v);
}

// Its cases run under the suite name Table/PropertyConversion, so the plain TEST of the same name
// further down does not clash with this fixture.
class PropertyConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(PropertyConversion, EntryGivesValueOrIsIgnoredWithOneLine) {
    initializeRTIOnce();
    const ConversionCase& c = GetParam();
    Qo::Config config;
    // Seven is a top-level constant that entries can refer to. The entry comes after the template
    // reference, inside the object's own group, and overrides the preset.
    ASSERT_TRUE(loadText(
        config, std::string("Seven = 7\nTemplates = { T = { Class = cTestRoot\n Int = 5\n Flag = 1 } }\n"
                            "Obj = { Template = T\n ") +
                    c.entry + " }"));
    // Capturing starts after the text has been loaded and before Create(), so the count is about
    // the conversion.
    LogLines lines(log_rti);
    cConfigSerializer serializer;
    serializer.Create(config);
    // The template must not count as an object: only Obj is created. The assertion also guards the
    // access to element 0 below.
    ASSERT_EQ(serializer.m_CreatedObjects.count, 1);
    cTestRoot& object = *static_cast<cTestRoot*>(serializer.m_CreatedObjects[0].object);
    EXPECT_EQ(c.read(object), c.expected) << c.entry;
    EXPECT_EQ(lines.lines.size(), c.logged ? 1u : 0u) << c.entry;
    deleteRegistered(serializer);
}

// Integers too large for the type wrap silently: 70000 - 65536 = 4464 for Short, 200 - 256 = -56
// for Tiny, 300 - 256 = 44 for Byte. Any non-zero number sets Flag to 1, but the word true is
// refused. A single number becomes a one-element list, and a bad element is dropped while the rest
// move up, so [1 x 3] holds 3 at index 1. A constant's name works for Int but not inside a list.
INSTANTIATE_TEST_SUITE_P(
    Table, PropertyConversion,
    testing::Values(
        ConversionCase{"Flag = 0", [](cTestRoot& o) { return str(o.Flag); }, "0", false},
        ConversionCase{"Flag = -1", [](cTestRoot& o) { return str(o.Flag); }, "1", false},
        ConversionCase{"Flag = 2", [](cTestRoot& o) { return str(o.Flag); }, "1", false},
        ConversionCase{"Flag = true", [](cTestRoot& o) { return str(o.Flag); }, "1", true}, // unchanged
        ConversionCase{"Int = 0x10", [](cTestRoot& o) { return str(o.Int); }, "16", false},
        ConversionCase{"Int = Seven", [](cTestRoot& o) { return str(o.Int); }, "7", false}, // constant
        ConversionCase{"Int = 5x", [](cTestRoot& o) { return str(o.Int); }, "5", true},
        ConversionCase{"Int = 1.5", [](cTestRoot& o) { return str(o.Int); }, "5", true},
        ConversionCase{"Int = { a = 1 }", [](cTestRoot& o) { return str(o.Int); }, "5", true},
        ConversionCase{"Short = 70000", [](cTestRoot& o) { return str(o.Short); }, "4464", false},
        ConversionCase{"Tiny = 200", [](cTestRoot& o) { return str(o.Tiny); }, "-56", false},
        ConversionCase{"Byte = 300", [](cTestRoot& o) { return str(o.Byte); }, "44", false},
        ConversionCase{"UInt = 4294967295", [](cTestRoot& o) { return str(o.UInt); }, "4294967295", false},
        ConversionCase{"Big = -9000000000", [](cTestRoot& o) { return str(o.Big); }, "-9000000000", false},
        ConversionCase{"UBig = 0xFFFFFFFFFFFFFFFF", [](cTestRoot& o) { return std::to_string(o.UBig); },
                       "18446744073709551615", false},
        ConversionCase{"Float = 2.5", [](cTestRoot& o) { return std::to_string(o.Float); }, "2.500000",
                       false},
        ConversionCase{"Text = \"two words\"", [](cTestRoot& o) { return cTestRoot::text(o.Text); },
                       "two words", false},
        ConversionCase{"Label = lab", [](cTestRoot& o) { return o.label; }, "lab", false},
        ConversionCase{"Level = 9", [](cTestRoot& o) { return str(o.level); }, "9", false},
        ConversionCase{"WriteOnly = 4", [](cTestRoot& o) { return str(o.level); }, "4", false},
        ConversionCase{"Wide = abc", [](cTestRoot& o) { return str(o.wide.getLength()); }, "0", true},
        ConversionCase{"Object = abc", [](cTestRoot& o) { return str(o.object.IsNull()); }, "1", true},
        ConversionCase{"Reset = 1", [](cTestRoot& o) { return str(long(o.calls.size())); }, "0", true},
        ConversionCase{"Numbers = 5",
                       [](cTestRoot& o) { return str(o.Numbers.count) + ":" + str(o.Numbers[0]); }, "1:5",
                       false},
        ConversionCase{"Numbers = [1 x 3]",
                       [](cTestRoot& o) { return str(o.Numbers.count) + ":" + str(o.Numbers[1]); }, "2:3",
                       true},
        ConversionCase{"Numbers = [Seven]", [](cTestRoot& o) { return str(o.Numbers.count); }, "0", true},
        ConversionCase{
            "Words = [a \"b c\"]",
            [](cTestRoot& o) { return cTestRoot::text(o.Words[0]) + "|" + cTestRoot::text(o.Words[1]); },
            "a|b c", false},
        ConversionCase{"Unknown = 1", [](cTestRoot& o) { return str(o.Int); }, "5", false}));

// An empty list does not clear the property: the two elements from the first configuration remain.
TEST(PropertyConversion, AnEmptyIntListKeepsItsElements) {
    initializeRTIOnce();
    Qo::Config config;
    ASSERT_TRUE(loadText(config, "Obj = { Class = cTestRoot\n Numbers = [4 5] }\n"));
    cConfigSerializer serializer;
    serializer.Create(config);
    cTestRoot& object = *static_cast<cTestRoot*>(serializer.m_CreatedObjects[0].object);
    Qo::Config more;
    ASSERT_TRUE(loadText(more, "Obj = { Numbers = [] }\n"));
    // Goes through the property directly, so the second text reaches the existing object. The path
    // nodes[0] then nodes[0] leads to the Numbers entry inside Obj.
    object.GetClass()->GetProperty("Numbers")->SerializeFrom(
        serializer.m_CreatedObjects[0], more.nodes[0].value.getStruct()->nodes[0], &serializer);
    EXPECT_EQ(object.Numbers.count, 2);
    deleteRegistered(serializer);
}

} // namespace
