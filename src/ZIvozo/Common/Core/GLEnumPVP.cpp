/*
 * Holds the label and value tables behind the enum property providers, along with the text helpers
 * those providers share. GLEnumPVP walks a list from index 0 up to its count and compares labels
 * or values, so one index ties together the text, the value and the byte written to a save.
 * Inserting or reordering entries therefore changes what stored bytes mean, and a table has to
 * stay as long as the count declared for its list. The lookups defined here answer an out-of-range
 * index with an empty label or the list's invalid value. Position labels and UCS-2 formats are
 * built on first use and kept in function statics.
 */
#include "ZIvozo/Common/Core/GLEnumPVP.h"

#include <cstring>

#include "ZIvozo/Common/Core/GLConstants.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"

namespace {

// Labels "P<n>" for n from first to last: at least two digits, "-" before negative ones.
struct PositionLabels {
    // A row holds "P", up to three more characters and the terminator, so "P-32" and "P127" both
    // fill it. A range of more than 160 numbers, or one reaching down to -100, would not fit.
    char texts[160][5];
    int lengths[160];

    PositionLabels(int first, int last) {
        for (int n = first, i = 0; n <= last; ++n, ++i) {
            char* out = texts[i];
            int length = 0;
            out[length++] = 'P';
            if (n < 0)
                out[length++] = '-';
            const int magnitude = n < 0 ? -n : n;
            if (magnitude >= 100)
                out[length++] = char('0' + magnitude / 100);
            // The tens digit is left out only for -9 to -1: 5 gives "P05", but -5 gives "P-5". The
            // remainder matters from 100 up, where 127 / 10 is 12 and only the 2 belongs in this
            // place.
            if (magnitude >= 10 || n >= 0)
                out[length++] = char('0' + magnitude / 10 % 10);
            out[length++] = char('0' + magnitude % 10);
            out[length] = 0;
            lengths[i] = length;
        }
    }
    // Takes the offset from the first number, not the number itself: in a range starting at -32,
    // offset 32 is "P00". Callers must check the range first.
    GLStr Get(int i) const { return GLStr::Ref(texts[i], lengths[i]); }
};

// N is deduced from the table, so the bound follows the entries really present rather than the
// list's declared count. With a table shorter than count, the last indices would give empty
// labels.
template <int N> GLStr Pick(const char* const (&labels)[N], int index) {
    if (index < 0 || index >= N)
        return GLStr();
    return GLStr::Ref(labels[index]);
}

} // namespace

// GLEnumPVP keeps the result in a static for each list type, so the labels are joined once and not
// on each request. Labels go between the quotes as they are, without escaping.
GLStr GLEnumDetail::MakeDefinition(GLStr (*label)(int), int count) {
    Qo::DynamicArray<char> text;
    auto add = [&text](const char* s, int n) {
        for (int i = 0; i < n; ++i)
            text.add(s[i]);
    };
    // The lengths are counted by hand and leave out the terminator, so they must change together
    // with the literals.
    add("StringListProvider([", 20);
    for (int i = 0; i < count; ++i) {
        const GLStr name = label(i);
        if (i > 0)
            add(", ", 2);
        add("\"", 1);
        add(name.GetText(), name.GetLength());
        add("\"", 1);
    }
    add("])", 2);
    return GLBlockAllocator::GetGlobalAllocator().Allocate(text.items, unsigned(text.count));
}

GLStr GLEnumDetail::QuoteLabel(GLEngine* engine, const GLStr& label) {
    char buffer[GLConstants::maxValueText];
    int length = 0;
    // Both appends are given one byte less than the buffer holds, which keeps a place for the
    // closing quote even when a long label is cut.
    AppendBounded(buffer, GLConstants::maxValueText - 1, length, "\"", 1);
    AppendBounded(buffer, GLConstants::maxValueText - 1, length, label.GetText(), label.GetLength());
    buffer[length++] = '"';
    return GLMakeValueText(engine, buffer, length);
}

void GLEnumDetail::FormatInvalid(const Qo::PureString& text, const GLStr& definition, char* buffer,
                                 int& length) {
    static const char middle[] = "\nEnum definition:\n";
    // Room for the prefix SetError puts in front.
    const int capacity = GLConstants::maxValueText - 32;
    // The caller's length is an output only and starts again from zero. The rejected text goes in
    // before the definition, so when room runs out it is the end of a long definition that is lost
    // first.
    length = 0;
    if (!text.isNull() && text.getLength() > 0)
        AppendBounded(buffer, capacity, length, text.getText(), text.getLength());
    AppendBounded(buffer, capacity, length, middle, int(sizeof(middle)) - 1);
    AppendBounded(buffer, capacity, length, definition.GetText(), definition.GetLength());
}

// ---- the lists ---------------------------------------------------------------------------

GLStr GLQueueTypeList::GetLabel(int index) {
    static const char* const labels[] = {"STACK", "QUEUE"};
    return Pick(labels, index);
}

// Hides the GetValue of GLIndexedList, which turns whatever index it gets into a value. Here index
// 1 gives 1, but index 2 gives invalidInt.
int GLQueueTypeList::GetValue(int index) {
    static const int values[] = {0, 1};
    return index >= 0 && index < count ? values[index] : GLConstants::invalidInt;
}

GLStr GLExpressionList::GetLabel(int index) {
    // The value is the index, so ">= Occurrence" stands for 2. Parsing compares exact bytes, which
    // makes the spaces and brackets part of each label.
    static const char* const labels[] = {"First Occurrence (=)", "Every Occurrence (mod)", ">= Occurrence",
                                         "> Occurrence",         "< Occurrence",           "<= Occurrence"};
    return Pick(labels, index);
}

GLStr PauseModeList::GetLabel(int index) {
    static const char* const labels[] = {"Pause", "Cancel", "Force", "Restart"};
    return Pick(labels, index);
}

int PauseModeList::GetValue(int index) {
    static const int values[] = {0, 1, 2, 3};
    return index >= 0 && index < count ? values[index] : GLConstants::invalidInt;
}

GLStr GameModeMultiSwitchModeList::GetLabel(int index) {
    // The order is a contract with GetControlRun and ProcessInput: entries come in pairs that test
    // the same state, with "_next" at even and "_stop" at odd indices. "PAUSED_stop" is 5, so 5 >>
    // 1 selects the paused test and 5 & 1 ends the evaluation.
    static const char* const labels[] = {"RUN_next",        "RUN_stop",           "NOT_run_next",
                                         "NOT_run_stop",    "PAUSED_next",        "PAUSED_stop",
                                         "NOT_PAUSED_next", "NOT_PAUSED_stop",    "ACTIVAED_next",
                                         "ACTIVAED_stop",   "NOT_ACTIVATED_next", "NOT_ACTIVATED_stop"};
    return Pick(labels, index);
}

GLStr DotmatrixPositionList::GetLabel(int index) {
    static const char* const labels[] = {"TopLeft", "TopCenter", "TopRight", "BottomLeft", "BottomRight"};
    return Pick(labels, index);
}

GLStr BorderList::GetLabel(int index) {
    static const char* const labels[] = {"Black", "Half", "Full", "Transparent"};
    return Pick(labels, index);
}

GLStr GuideCharacterCloseEventList::GetLabel(int index) {
    // A provider built without a default value starts at index 0, here "Default".
    static const char* const labels[] = {"Default",   "Launch",     "Camera",  "NudgeUp",
                                         "NudgeLeft", "NudgeRight", "LeftArm", "RightArm"};
    return Pick(labels, index);
}

GLStr UpgradeTypeEnum::GetLabel(int index) {
    // "Invalid" is an ordinary entry with value 0: it parses without an error and saves as byte 0.
    // An unknown text gives invalidInt instead, which saves as 255.
    static const char* const labels[] = {"Invalid",
                                         "StartingKickback",
                                         "ComboTimerMultiplier",
                                         "SkillshotScoreMultiplier",
                                         "SlingshotScoreMultiplier",
                                         "BumperScoreMultiplier",
                                         "BalloutBonusMultiplier"};
    return Pick(labels, index);
}

GLStr GLOSBList::GetLabel(int index) {
    // The last two labels come from GLConstants, so changing those constants also changes the
    // texts that parse to 5 and 6.
    static const char* const labels[] = {"Left",
                                         "Right",
                                         "Launch",
                                         "Back",
                                         "Fullscreen Launch",
                                         GLConstants::osbCustomLabel1,
                                         GLConstants::osbCustomLabel2};
    return Pick(labels, index);
}

GLStr GLOSBPosList::GetLabel(int index) {
    static const char* const labels[] = {"Default", "Left", "Right", "Top", "Bottom"};
    return Pick(labels, index);
}

GLStr LauncherModeList::GetLabel(int index) {
    // "None" here is value 0 and prints with quotes, whereas a value outside the list prints as
    // None without them.
    static const char* const labels[] = {"None", "Left", "Right"};
    return Pick(labels, index);
}

GLStr GLCameraDisableModeList::GetLabel(int index) {
    // The order must follow the GLCameraDisableMode enumerators, because GetValue casts the index
    // straight to that type.
    static const char* const labels[] = {"True", "False", "tessalVudaviv_platformDefault"};
    return Pick(labels, index);
}

GLStr FloatFormatList::GetLabel(int index) {
    static const char* const labels[] = {"%0.2f", "%0.1f", "%0.0f"};
    return Pick(labels, index);
}

GLUcs2 FloatFormatList::GetValue(int index) {
    // Converts the labels once, so later calls return the stored UCS-2 texts without allocating
    // again.
    struct Values {
        GLUcs2 texts[count];
        Values() {
            for (int i = 0; i < count; ++i) {
                const GLStr label = GetLabel(i);
                texts[i] = GLBlockAllocator::GetGlobalAllocator().AllocateUcs2(label.GetText(),
                                                                               unsigned(label.GetLength()));
            }
        }
    };
    static const Values values;
    return index >= 0 && index < count ? values.texts[index] : GLUcs2();
}

GLStr MetricList::GetLabel(int index) {
    static const char* const labels[] = {"Linear", "LinearElastic", "Circular", "CircularCW", "CircularCCW"};
    return Pick(labels, index);
}

GLStr HPosList::GetLabel(int index) {
    static const char* const named[] = {"Left", "Right", "WideRight", "Center"};
    // The range -32 to 127 fills all 160 rows. Index 4 is "P-32", 36 is "P00" and 163 is "P127",
    // which leaves 164 for the last label.
    static const PositionLabels positions(-32, 127);
    if (index >= 0 && index < 4)
        return GLStr::Ref(named[index]);
    if (index >= 4 && index < 164)
        return positions.Get(index - 4);
    if (index == 164)
        return GLStr::Ref("dotMatrixCenter");
    return GLStr();
}

GLStr VPosList::GetLabel(int index) {
    static const char* const named[] = {"Up", "Down", "Center"};
    // The 64 numbers after the three names make up the count of 67: index 3 is "P-32" and 66 is
    // "P31".
    static const PositionLabels positions(-32, 31);
    if (index >= 0 && index < 3)
        return GLStr::Ref(named[index]);
    if (index >= 3 && index < count)
        return positions.Get(index - 3);
    return GLStr();
}

GLStr MOKMetricEventList::GetLabel(int index) {
    static const char* const labels[] = {"BallLaunch",   "BallSave",   "BallOut", "Tilt",
                                         "MissionStart", "MissionEnd", "Outlane", "Kickback"};
    return Pick(labels, index);
}

GLStr DebugColorList::GetLabel(int index) {
    static const char* const labels[] = {"NONE",   "RED",  "GREEN", "BLUE", "YELLOW",
                                         "PURPLE", "CYAN", "WHITE", "BLACK"};
    return Pick(labels, index);
}

Qo::ColorRgb3f DebugColorList::GetValue(int index) {
    // Components run from 0 to 255, so the invalid colour of -1s cannot equal an entry. Black is
    // found at index 0 and saved as byte 0 rather than 8, yet it loads as the same colour.
    static const Qo::ColorRgb3f values[] = {{0, 0, 0},     {255, 0, 0},     {0, 255, 0},
                                            {0, 0, 255},   {255, 255, 0},   {255, 0, 255},
                                            {0, 255, 255}, {255, 255, 255}, {0, 0, 0}};
    return index >= 0 && index < count ? values[index] : GetInvalid();
}
