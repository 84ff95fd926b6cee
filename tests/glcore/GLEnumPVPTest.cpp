/*
 * Checks the enumeration lists and the providers that convert their values. A list maps an index
 * to a label; a provider turns label text or a saved index byte into a value, and a value back
 * into quoted text or a byte. The text direction runs through ParseValue and ToString, the binary
 * one through SaveValue, LoadValue and the stream-based Parse. A provider remembers whether its
 * last parse failed, so the order of parse calls and flag checks matters. One test loads a snippet
 * to show labels reaching an object's properties through the loader.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLStreamReader.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/ReferenceClasses.h"
#include "glcore/support/SnippetLoader.h"

namespace {

using gltest::HarnessHolder;
using gltest::TestEngine;

// Works for a list type that has a static count and GetLabel. Comparing the whole vector catches a
// changed spelling, a changed order and a wrong count at once. The order matters beyond display,
// since the save format stores a value as its index.
template <class L> std::vector<std::string> Labels() {
    std::vector<std::string> out;
    for (int i = 0; i < L::count; ++i)
        out.push_back(gltest::Text(L::GetLabel(i)));
    return out;
}

// "P<first>" ... "P<last>" as the position lists write them.
std::vector<std::string> Positions(int first, int last) {
    std::vector<std::string> out;
    for (int n = first; n <= last; ++n) {
        // Room for the longest labels, "P-32" and "P127", with four characters and the terminator.
        char text[8];
        // Negative numbers are printed without padding and others with at least two digits: -9
        // gives "P-9", 5 gives "P05" and 127 gives "P127". The sign is part of the format text, so
        // the argument is always the absolute value.
        std::snprintf(text, sizeof(text), n < 0 ? "P-%d" : "P%02d", n < 0 ? -n : n);
        out.push_back(text);
    }
    return out;
}

// The first list is taken by value, extended and returned, so the caller's lists stay untouched.
// The third part may be left out.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b,
                              const std::vector<std::string>& c = {}) {
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    return a;
}

// The labels are compared character by character because logic files name values by exactly these
// texts.
TEST(GLEnumLists, CarryTheirLabelsInIndexOrder) {
    typedef std::vector<std::string> V;
    EXPECT_EQ(Labels<GLQueueTypeList>(), (V{"STACK", "QUEUE"}));
    EXPECT_EQ(Labels<GLExpressionList>(),
              (V{"First Occurrence (=)", "Every Occurrence (mod)", ">= Occurrence", "> Occurrence",
                 "< Occurrence", "<= Occurrence"}));
    EXPECT_EQ(Labels<PauseModeList>(), (V{"Pause", "Cancel", "Force", "Restart"}));
    EXPECT_EQ(Labels<GameModeMultiSwitchModeList>(),
              (V{"RUN_next", "RUN_stop", "NOT_run_next", "NOT_run_stop", "PAUSED_next", "PAUSED_stop",
                 "NOT_PAUSED_next", "NOT_PAUSED_stop", "ACTIVAED_next", "ACTIVAED_stop", "NOT_ACTIVATED_next",
                 "NOT_ACTIVATED_stop"}));
    EXPECT_EQ(Labels<DotmatrixPositionList>(),
              (V{"TopLeft", "TopCenter", "TopRight", "BottomLeft", "BottomRight"}));
    EXPECT_EQ(Labels<BorderList>(), (V{"Black", "Half", "Full", "Transparent"}));
    EXPECT_EQ(Labels<GuideCharacterCloseEventList>(), (V{"Default", "Launch", "Camera", "NudgeUp",
                                                         "NudgeLeft", "NudgeRight", "LeftArm", "RightArm"}));
    EXPECT_EQ(Labels<UpgradeTypeEnum>(),
              (V{"Invalid", "StartingKickback", "ComboTimerMultiplier", "SkillshotScoreMultiplier",
                 "SlingshotScoreMultiplier", "BumperScoreMultiplier", "BalloutBonusMultiplier"}));
    EXPECT_EQ(Labels<GLOSBList>(),
              (V{"Left", "Right", "Launch", "Back", "Fullscreen Launch", "Custom1", "Custom2"}));
    EXPECT_EQ(Labels<GLOSBPosList>(), (V{"Default", "Left", "Right", "Top", "Bottom"}));
    EXPECT_EQ(Labels<LauncherModeList>(), (V{"None", "Left", "Right"}));
    EXPECT_EQ(Labels<GLCameraDisableModeList>(), (V{"True", "False", "tessalVudaviv_platformDefault"}));
    EXPECT_EQ(Labels<FloatFormatList>(), (V{"%0.2f", "%0.1f", "%0.0f"}));
    EXPECT_EQ(Labels<MetricList>(), (V{"Linear", "LinearElastic", "Circular", "CircularCW", "CircularCCW"}));
    // Four named entries, 160 positions from -32 to 127 and one last name make 165 entries.
    // Position n therefore sits at index n + 36.
    EXPECT_EQ(Labels<HPosList>(),
              Join(V{"Left", "Right", "WideRight", "Center"}, Positions(-32, 127), V{"dotMatrixCenter"}));
    // With three named entries in front and 64 positions, there are 67 entries and position n sits
    // at index n + 35, one lower than in the horizontal list.
    EXPECT_EQ(Labels<VPosList>(), Join(V{"Up", "Down", "Center"}, Positions(-32, 31)));
    EXPECT_EQ(Labels<MOKMetricEventList>(), (V{"BallLaunch", "BallSave", "BallOut", "Tilt", "MissionStart",
                                               "MissionEnd", "Outlane", "Kickback"}));
    EXPECT_EQ(Labels<DebugColorList>(),
              (V{"NONE", "RED", "GREEN", "BLUE", "YELLOW", "PURPLE", "CYAN", "WHITE", "BLACK"}));

    // Spot checks of the generated position labels.
    EXPECT_EQ(HPosList::count, 165);
    EXPECT_EQ(gltest::Text(HPosList::GetLabel(4)), "P-32");
    // 23 steps after P-32 is -9, which shows that a single negative digit is not padded.
    EXPECT_EQ(gltest::Text(HPosList::GetLabel(4 + 23)), "P-9");
    EXPECT_EQ(gltest::Text(HPosList::GetLabel(4 + 32)), "P00");
    // The last number: 163 - 36 = 127. Index 164 holds the name that follows the positions.
    EXPECT_EQ(gltest::Text(HPosList::GetLabel(163)), "P127");
    EXPECT_EQ(VPosList::count, 67);
    EXPECT_EQ(gltest::Text(VPosList::GetLabel(66)), "P31");
}

// The signature gives the type of the stored value, not the name of the list. Lists stored by
// index say "int", while others store the label itself or a mapped value such as a colour, and
// name that type.
TEST(GLEnumPVP, DefinitionsListTheLabelsAndSignaturesNameTheValueType) {
    GLQueueTypePVP queue;
    EXPECT_EQ(gltest::Text(queue.GetDefinition(0)), "StringListProvider([\"STACK\", \"QUEUE\"])");
    EXPECT_EQ(gltest::Text(queue.GetSignature()), "int");
    EXPECT_EQ(gltest::Text(GLCameraDisableModePVP().GetSignature()), "GLCameraDisableMode");
    EXPECT_EQ(gltest::Text(FloatFormatPVP().GetSignature()), "ucs2");
    EXPECT_EQ(gltest::Text(HPosPVP().GetSignature()), "GLStr");
    EXPECT_EQ(gltest::Text(DebugColorPVP().GetSignature()), "ColorRgb3f");
    EXPECT_EQ(gltest::Text(GLOSBPVP().GetSignature()), "int");
    EXPECT_EQ(gltest::Text(LauncherModePVP().GetDefinition(0)),
              "StringListProvider([\"None\", \"Left\", \"Right\"])");
    EXPECT_FALSE(queue.IsObject());
}

TEST(GLEnumPVP, ParsesExactLabelsAndReportsOthers) {
    TestEngine engine;
    GLQueueTypePVP queue(0);
    // The value of this list is the label's index, so "QUEUE" gives 1, and ToString leads back to
    // the label in quotes.
    EXPECT_EQ(queue.ParseValue(&engine, Qo::PureString("QUEUE")), 1);
    EXPECT_EQ(queue.GetErrorFlag(), 0);
    EXPECT_EQ(gltest::Text(queue.ToString(&engine, 1)), "\"QUEUE\"");

    // Matching is case-sensitive. A miss returns the invalid value and raises the flag, and the
    // error text repeats both the input and the full definition.
    EXPECT_EQ(queue.ParseValue(&engine, Qo::PureString("queue")), GLConstants::invalidInt);
    EXPECT_EQ(queue.GetErrorFlag(), 1);
    EXPECT_EQ(gltest::Text(queue.GetErrorText()),
              "Invalid enum value : queue\nEnum definition:\nStringListProvider([\"STACK\", \"QUEUE\"])");
    // The invalid value prints as a bare None, without the quotes that a label gets.
    EXPECT_EQ(gltest::Text(queue.ToString(&engine, GLConstants::invalidInt)), "None");

    EXPECT_EQ(queue.ParseValue(&engine, Qo::PureString("STACK")), 0);
    EXPECT_EQ(queue.GetErrorFlag(), 0) << "a good parse clears the error";
    // Empty text is a failed parse as well, not a silent default.
    EXPECT_EQ(queue.ParseValue(&engine, Qo::PureString()), GLConstants::invalidInt);
    EXPECT_EQ(queue.GetErrorFlag(), 1);

    HPosPVP hpos;
    EXPECT_EQ(gltest::Text(hpos.ParseValue(&engine, Qo::PureString("P05"))), "P05");
    // "P5" is not the label "P05", and numbers are not interpreted. For a provider whose values
    // are strings the invalid value is the empty string.
    EXPECT_EQ(gltest::Text(hpos.ParseValue(&engine, Qo::PureString("P5"))), "");
    EXPECT_EQ(hpos.GetErrorFlag(), 1);
    EXPECT_EQ(gltest::Text(hpos.GetDefault()), "Left");
}

// NONE and BLACK share the value (0, 0, 0). Text is looked up by label, but printing and saving
// search by value and stop at the first match, so a colour read as "BLACK" comes out as "NONE",
// index 0 instead of 8.
TEST(GLEnumPVP, BlackIsFoundAsNoneAndUnlistedValuesPrintNoneAndSave255) {
    TestEngine engine;
    DebugColorPVP color;
    const Qo::ColorRgb3f black = color.ParseValue(&engine, Qo::PureString("BLACK"));
    EXPECT_EQ(black, (Qo::ColorRgb3f{0, 0, 0}));
    EXPECT_EQ(gltest::Text(color.ToString(&engine, black)), "\"NONE\"");
    const Qo::ColorRgb3f odd{1, 2, 3};
    EXPECT_EQ(gltest::Text(color.ToString(&engine, odd)), "None");

    unsigned char bytes[4] = {};
    DataBufferIOHandler io(bytes, 4);
    color.SaveValue(io, black, 38);
    color.SaveValue(io, odd, 38);
    color.SaveValue(io, Qo::ColorRgb3f{0, 255, 255}, 38);
    // Black is saved as index 0, the unlisted colour as ff and (0, 255, 255) as index 6, CYAN.
    // Cutting the buffer at the current position also checks that each save wrote one byte.
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + io.GetPosition()), gltest::HexBytes("00 ff 06"));
    // Compare subtracts the first value's index from the second's: 6 - 0 = 6. An unlisted value
    // counts as index -1, so the next line gives 0 - (-1) = 1.
    EXPECT_EQ(color.Compare(black, Qo::ColorRgb3f{0, 255, 255}), 6);
    EXPECT_EQ(color.Compare(odd, black), 1);
}

TEST(GLEnumPVP, LoadsTheValueOfAnIndexAndTheInvalidValueBeyondTheList) {
    TestEngine engine;
    GLQueueTypePVP queue(0);
    // The list has two entries: 01 is its last valid index, 02 the first one beyond it, and ff is
    // the byte that unlisted values are saved as.
    std::vector<unsigned char> bytes = gltest::HexBytes("01 02 ff");
    DataBufferIOHandler io(bytes.data(), int(bytes.size()));
    EXPECT_EQ(queue.LoadValue(&engine, io, 38), 1);
    EXPECT_EQ(queue.LoadValue(&engine, io, 38), GLConstants::invalidInt);
    EXPECT_EQ(queue.LoadValue(&engine, io, 38), GLConstants::invalidInt);
    // An index beyond the list is a matter of the value only; the handler has read its byte and
    // reports no failure.
    EXPECT_FALSE(io.HasFailed());
    // With the buffer used up the read yields 0, which looks like a valid STACK. Only HasFailed
    // tells the two apart, so a caller has to ask it.
    EXPECT_EQ(queue.LoadValue(&engine, io, 38), 0) << "nothing left reads index 0";
    EXPECT_TRUE(io.HasFailed());

    // The same rule through the stream reader: index 2 gives the third format, while 7 lies beyond
    // the three entries and leaves an empty string, replacing what the earlier Parse had put into
    // out.
    FloatFormatPVP format;
    const std::vector<unsigned char> binary = gltest::HexBytes("02 07");
    Qo::MemoryInputStream stream(binary.data(), int(binary.size()));
    GLStreamReader reader(stream);
    GLUcs2 out;
    format.Parse(&engine, reader, out);
    EXPECT_EQ(gltest::Utf8(out), "%0.0f");
    format.Parse(&engine, reader, out);
    EXPECT_TRUE(out.IsEmpty());
}

TEST(GLEnumPVP, ALogicFileSetsEnumerationsByLabel) {
    TestEngine engine;
    gltest::Snippet snippet({"HarnessHolder"});
    snippet.Object("h", "HarnessHolder");
    // The texts are labels. The loader stores what the property's provider makes of them: an index
    // for queue and osb, a colour for color, and the label itself for hpos and format.
    snippet.Text("h", "queue", "QUEUE").Text("h", "hpos", "P-9").Text("h", "color", "CYAN");
    snippet.Text("h", "osb", "Custom2").Text("h", "format", "%0.1f");
    gltest::LoadSnippet(engine, snippet);
    auto* h = gltest::Find<HarnessHolder>(engine, "h");
    EXPECT_EQ(h->Getqueue(), 1);
    EXPECT_EQ(gltest::Text(h->Gethpos()), "P-9");
    EXPECT_EQ(h->Getcolor(), (Qo::ColorRgb3f{0, 255, 255}));
    EXPECT_EQ(h->Getosb(), 6);
    EXPECT_EQ(gltest::Utf8(h->Getformat()), "%0.1f");
    EXPECT_EQ(HarnessHolder::QueueProvider().GetErrorFlag(), 0) << "the reader clears the error";
}

TEST(GLIntEnumPVP, PrintsNumbersAndSavesOneSignExtendedByte) {
    TestEngine engine;
    // This provider has no label list: it reads and prints the number itself, and the signature is
    // "int" although the value has an enum type.
    GLIntEnumPVP<gltest::HarnessState> state;
    EXPECT_EQ(gltest::Text(state.ToString(&engine, gltest::HarnessState(GLConstants::invalidInt))), "None");
    EXPECT_EQ(gltest::Text(state.ToString(&engine, gltest::HarnessState(-3))), "-3");
    EXPECT_EQ(state.ParseValue(&engine, Qo::PureString("12")), gltest::HarnessState(12));
    EXPECT_EQ(state.ParseValue(&engine, Qo::PureString()), gltest::HarnessState(GLConstants::invalidInt));
    EXPECT_EQ(state.ParseValue(&engine, Qo::PureString("x")), gltest::HarnessState(GLConstants::invalidInt));
    EXPECT_EQ(state.GetErrorFlag(), 1);
    EXPECT_EQ(gltest::Text(state.GetSignature()), "int");

    unsigned char bytes[2] = {};
    DataBufferIOHandler io(bytes, 2);
    state.SaveValue(io, gltest::HarnessState(-2), 38);
    // Only the low byte is written: 0x17F becomes 7f and loads as 127. The byte is sign-extended
    // on loading, so fe comes back as -2, and only values from -128 to 127 survive a round trip.
    state.SaveValue(io, gltest::HarnessState(0x17F), 38);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 2), gltest::HexBytes("fe 7f"));
    DataBufferIOHandler in(bytes, 2);
    EXPECT_EQ(state.LoadValue(&engine, in, 38), gltest::HarnessState(-2));
    EXPECT_EQ(state.LoadValue(&engine, in, 38), gltest::HarnessState(127));

    // 80 is the lowest signed byte; the stream reader path has to extend the sign as well and give
    // -128, not 128.
    const std::vector<unsigned char> binary = gltest::HexBytes("80");
    Qo::MemoryInputStream stream(binary.data(), int(binary.size()));
    GLStreamReader reader(stream);
    gltest::HarnessState out = gltest::HarnessState_Idle;
    state.Parse(&engine, reader, out);
    EXPECT_EQ(int(out), -128);
    EXPECT_EQ(state.Compare(gltest::HarnessState(1), gltest::HarnessState(3)), 2);
}

} // namespace

namespace {

TEST(GLEnumPVP, DisplayPositionsLoadFromSaveBytesAndBordersPrintTheirLabel) {
    TestEngine engine;
    HPosPVP hpos;
    VPosPVP vpos;
    // Each byte is read as an index into both lists. Byte 66 is position 66 - 36 = 30 horizontally
    // but 66 - 35 = 31 vertically. Byte 67 is already past the 67 vertical entries, and 165 is
    // past the 165 horizontal ones; both then load as an empty string.
    struct Case {
        unsigned char byte;
        const char* horizontal;
        const char* vertical;
    } cases[] = {
        {3, "Center", "P-32"},
        {2, "WideRight", "Center"},
        {164, "dotMatrixCenter", ""},
        {66, "P30", "P31"},
        {67, "P31", ""},
        {165, "", ""},
        {255, "", ""},
    };
    for (const Case& c : cases) {
        // The handler wants a writable pointer, hence the cast; the array itself is not const, and
        // loading only reads from it. The vertical list gets a handler of its own because a load
        // moves the position past the single byte.
        DataBufferIOHandler h(&const_cast<Case&>(c).byte, 1);
        EXPECT_EQ(gltest::Text(hpos.LoadValue(&engine, h, 38)), c.horizontal) << int(c.byte);
        DataBufferIOHandler v(&const_cast<Case&>(c).byte, 1);
        EXPECT_EQ(gltest::Text(vpos.LoadValue(&engine, v, 38)), c.vertical) << int(c.byte);
    }
    BorderPVP border(0);
    EXPECT_EQ(gltest::Text(border.ToString(&engine, 2)), "\"Full\"");
    EXPECT_EQ(gltest::Text(border.ToString(&engine, GLConstants::invalidInt)), "None");
    EXPECT_EQ(gltest::Text(hpos.ToString(&engine, GLStr())), "None");
}

} // namespace
