// The fixed order of the shared registration lists: the three lists of the common logic
// objects and the function-call classes, complete, and the order the type initializer gives
// every other list (by the list's name, whatever order the files' initializers ran in).

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/GLRegistrationOrder.h"
#include "glcore/support/LogicHarness.h"

namespace {

// Class names; four classes register under other type names: Point2String as "Point2Str",
// GLStringBase as "StringBase", GLString as "String", CaseBase as "Case".
// clang-format off
const std::vector<std::string> firstList = {
    "Timer", "Stopper", "StateHolder", "StateGetter", "VOID2BOOL", "BOOL2VOID", "FLOAT2INT", "Cast_VOID_BOOL",
    "Cast_VOID_INT", "Cast_VOID_FLOAT", "Cast_VOID_STRING", "Cast_BOOL_VOID", "Cast_INT_VOID",
    "Cast_FLOAT_VOID", "Cast_STRING_VOID", "Cast_FLOAT_INT", "Cast_INT_FLOAT", "Cast_INT_STRING",
    "Cast_FLOAT_STRING", "Point2String", "ConstBOOL", "ConstINT", "ConstFLOAT", "ConstSTRING", "IntConst",
    "NumberBase", "NumberBaseINT", "NumberBaseFLOAT", "SinusBox", "Interpolator", "InterpolatorNG", "TestINT",
    "TestINT_VOID", "TestFLOAT", "TestFLOAT_VOID", "TestSTR", "TestSTR_VOID", "CounterFilterBase",
    "CounterFilterVOID", "CounterFilterBOOL", "CounterFilterINT", "CounterFilterFLOAT", "CounterFilterSTRING",
    "GLStringBase", "GLString", "IntNumber", "FloatNumber", "IntRangedNumber", "FloatRangedNumber",
    "VariableTesterINT_INT", "VariableTesterINT_VOID", "VariableTesterFLOAT_INT", "VariableTesterFLOAT_VOID",
};

// These 58 names follow the 53 of the first list, so they take ranks 53 to 110. Adding, removing
// or moving a name shifts the rank of each one behind it, in this list and in the later ones.
const std::vector<std::string> secondList = {
    "VariableInterfaceInt", "VariableInterfaceFloat", "VariableInterface", "ReplicatorVOID", "ReplicatorBOOL",
    "ReplicatorINT", "ReplicatorFLOAT", "ReplicatorSTRING", "StartSignal", "ArrayBase", "ArrayINT",
    "ArrayFLOAT", "ArraySTRING", "StateArrayBase", "StateArrayINT", "StateArrayFLOAT", "StateArraySTRING",
    "Collector", "DiverterX", "CaseBase", "CaseVOID", "CaseINT", "CaseFLOAT", "CaseSTRING", "AssertBoxBase",
    "AssertBoxVOID", "AssertBoxINT", "AssertBoxFLOAT", "AssertBoxSTRING", "StateCaseBase", "StateCaseVOID",
    "StateCaseINT", "StateCaseFLOAT", "StateCaseSTRING", "ConstSwitchINT", "ConstSwitchFLOAT",
    "ConstDiverterVOID", "ConstDiverterINT", "StateDiverterBase", "StateDiverterVOID", "StateDiverterINT",
    "StateDiverterFLOAT", "StateDiverterSTRING", "StateDiverterInt", "StateSwitchBase", "StateSwitchVOID",
    "StateSwitchINT", "StateSwitchFLOAT", "StateSwitchSTRING", "StateSwitchInt", "SwitchBase", "SwitchVOID",
    "SwitchINT", "SwitchFLOAT", "SwitchSTRING", "SwitchInt", "SwitchFloat", "SwitchString",
};

// The 51 names here take ranks 111 to 161 and bring the three lists to 162, which is where the
// function-call classes begin.
const std::vector<std::string> thirdList = {
    "CircularRandomSwitchBase", "CircularRandomSwitchVOID", "CircularRandomSwitchINT", "BooleanFieldBase",
    "SemiAutomaticCircularSwitchControllOverABooleanField", "BooleanField", "BooleanFieldPassiveInterface",
    "SetupArrayFromSwitchForLooter", "WeightedChoice", "DelayerBase", "DelayerVOID", "DelayerINT",
    "DelayerFLOAT", "BaseMathINT", "BaseMathFLOAT", "ConstMathINT", "ConstMathFLOAT", "MathINT", "MathFLOAT",
    "DelayedCallBase", "DelayedCallVOID", "DelayedCallINT", "DelayedCallFLOAT", "ReportBoxVOID",
    "ReportBoxBOOL", "ReportBoxINT", "ReportBoxFLOAT", "ReportBoxSTRING", "ReporterVOID", "ReporterBOOL",
    "ReporterINT", "ReporterFLOAT", "ReporterSTRING", "FarSendBase", "FarSendVOID", "FarSendBOOL",
    "FarSendINT", "FarSendFLOAT", "FarSendSTRING", "FarReceiverBase", "FarReceiverVOID", "FarReceiverBOOL",
    "FarReceiverINT", "FarReceiverFLOAT", "FarReceiverSTRING", "TaskBase", "TaskManager",
    "TaskManagerInterface", "Task", "TaskPausable", "TaskUnInterruptable",
};
// clang-format on

// The roots, the function bases, the functions, the caller bases, the callers; argument
// type first, then return type.
std::vector<std::string> FunctionCallList() {
    // The order of this array fixes the order of the generated names, since it serves both as the
    // argument types and as the return types. The total is 2 roots + 2 sides * (5 bases + 5 * 5
    // pairs) = 62 names.
    const char* const types[] = {"VOID", "BOOL", "INT", "FLOAT", "STRING"};
    std::vector<std::string> names = {"FunctionCallerBase", "FunctionCallBase"};
    // The sides come in the opposite order to the two roots: the caller root is first above, but
    // the "FunctionCall_" names are generated before the "FunctionCaller_" ones. The first side
    // fills indices 2 to 31, the second 32 to 61.
    for (const char* side : {"FunctionCall_", "FunctionCaller_"}) {
        // The five bases of a side stand together ahead of its pairs, so FunctionCall_VOID_Base to
        // FunctionCall_STRING_Base are at indices 2 to 6.
        for (const char* a : types)
            names.push_back(std::string(side) + a + "_Base");
        // The argument type is the outer loop and the return type the inner one.
        // FunctionCall_VOID_VOID is at index 7, FunctionCall_VOID_BOOL at 8, and
        // FunctionCall_BOOL_VOID follows five places after the first, at 12.
        for (const char* a : types)
            for (const char* r : types)
                names.push_back(std::string(side) + a + "_" + r);
    }
    return names;
}

std::vector<std::string> Classes(const GLRegistrationOrder::List& list) {
    // Each entry becomes a std::string, so lists are compared by text and not by pointer, and a
    // failure prints both lists in full. The count member is the only bound on the array, so it
    // has to match the number of entries.
    return std::vector<std::string>(list.classes, list.classes + list.count);
}

// Two fixture lists whose initializers run in the opposite order of their names.
class OrderLateA : public GLTarget {
    GL_DECLARE_TARGET(OrderLateA)
};
// OrderLateB shares a list with OrderLateA. The pair shows that classes inside one list keep the
// order they are written in and stay next to each other.
class OrderLateB : public GLTarget {
    GL_DECLARE_TARGET(OrderLateB)
};
// OrderEarly sits alone in a list that is defined last but whose name sorts first.
class OrderEarly : public GLTarget {
    GL_DECLARE_TARGET(OrderEarly)
};

// Gives a fixture class its descriptor set-up: it starts from the GLTarget descriptor, takes the
// class name itself as the type name through #Class, and enters the descriptor in the registry.
// The registry lookup of "OrderEarly" in the last test depends on that name.
#define GL_ORDER_FIXTURE(Class)                                                                              \
    GL_IMPLEMENT_TARGET(Class)                                                                               \
    void Class::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {                                      \
        desc.SetupFrom(*GLTarget::GetDescStatic(), registered, #Class, &Class::Create, false);               \
        GLTarget::RegisterTarget(&desc);                                                                     \
    }
GL_ORDER_FIXTURE(OrderLateA)
GL_ORDER_FIXTURE(OrderLateB)
GL_ORDER_FIXTURE(OrderEarly)
#undef GL_ORDER_FIXTURE

const GLTypeRegistrar zzOrderLateList[] = {GL_TYPE_REGISTRAR(OrderLateA), GL_TYPE_REGISTRAR(OrderLateB)};
// Namespace-scope objects of one file are initialized in the order of their definition, so this
// list is entered before the aa one. The two definitions must stay in this order, or the test
// could pass without any sorting.
GL_REGISTER_TYPES(zzOrderLateList);
const GLTypeRegistrar aaOrderEarlyList[] = {GL_TYPE_REGISTRAR(OrderEarly)};
// Entered second. Only an ordering by list name, where "aa" comes before "zz", brings this list to
// the front.
GL_REGISTER_TYPES(aaOrderEarlyList);

// Gives the place of a registrar in the initializer's current order, or -1 if it is not listed.
// Each class has its own GetDescStatic function, so the function's address is enough to identify
// the class.
int IndexOf(GLTypeRegistrarFunction registrar) {
    const GLTypeInitializer& initializer = GLTypeInitializer::Get();
    for (int i = 0; i < initializer.GetCount(); ++i) {
        if (initializer.GetRegistrar(i) == registrar)
            return i;
    }
    return -1;
}

} // namespace

TEST(GLRegistrationOrderTest, TheSharedListsHoldTheCommonObjectsAndTheFunctionCallsCompleteAndInOrder) {
    int count = 0;
    // GetLists() returns the array and reports its length through count.
    const GLRegistrationOrder::List* lists = GLRegistrationOrder::GetLists(count);
    // This one has to be an ASSERT: the checks below subscript lists[0] to lists[11], and with
    // fewer lists they would read past the end.
    ASSERT_EQ(count, 12);
    EXPECT_STREQ(lists[0].name, "CommonObjects1");
    // Whole lists are compared, so a missing, additional or swapped name fails here before it
    // shows up as a shifted rank further down.
    EXPECT_EQ(Classes(lists[0]), firstList);
    EXPECT_STREQ(lists[1].name, "CommonObjects2");
    EXPECT_EQ(Classes(lists[1]), secondList);
    EXPECT_STREQ(lists[2].name, "CommonObjects3");
    EXPECT_EQ(Classes(lists[2]), thirdList);
    EXPECT_STREQ(lists[3].name, "FunctionCalls");
    // The only expected list that is computed. It takes ranks 162 to 223, and together with the
    // three lists before it makes the 224 that the sums below start from.
    EXPECT_EQ(Classes(lists[3]), FunctionCallList());
    EXPECT_STREQ(lists[4].name, "Lamps");
    // The added parentheses around the vector are needed: the preprocessor does not treat braces
    // as grouping, so the commas between the names would otherwise split the macro's arguments.
    // The 18 names take ranks 224 to 241.
    EXPECT_EQ(
        Classes(lists[4]),
        (std::vector<std::string>{"LampFx", "Flash", "RunningLight_idx", "RunningLight_radial",
                                  "RunningLight_linear", "LampListBase", "LampHandler", "LampHandlerX1",
                                  "LampHandlerX2", "LampHandlerX4", "LampHandlerX8", "GlobalLampOnOffHandler",
                                  "GLLight", "GLLightControllerBase", "SingleLightController", "LampList",
                                  "GLLightController", "ProcessableLightControllerForBetterFXs"}));
    // The display's classes, all 43 in place.
    EXPECT_STREQ(lists[5].name, "DotMatrix");
    // Here the parentheses of the constructor call already enclose the braces, so the commas are
    // protected without another pair. The ranks run from 242 to 284.
    EXPECT_EQ(Classes(lists[5]), std::vector<std::string>({"Cast_DMI_AND_Data_Ref_VOID",
                                                           "DMInterfaceBase",
                                                           "DotmatrixMessageClip",
                                                           "GLFont",
                                                           "MessageBase",
                                                           "DotmatrixAnimation",
                                                           "ScrolledMessage",
                                                           "Message",
                                                           "Event",
                                                           "TimerBase",
                                                           "VideoTimer",
                                                           "SimpleTimer",
                                                           "EndlessTimer",
                                                           "MsgBase",
                                                           "Msg",
                                                           "ScrolledMsg",
                                                           "DMInterface",
                                                           "ReplicatorDMI_AND_Data_Ref",
                                                           "CaseDMI_AND_Data_Ref",
                                                           "StateDiverterDMI_AND_Data_Ref",
                                                           "GameModeSwitchDMI_AND_Data_Ref",
                                                           "CircularRandomSwitchDMI_AND_DataRef",
                                                           "ReportBoxDMI_AND_Data_Ref",
                                                           "ReporterDMI_AND_Data_Ref",
                                                           "StateSwitchDMI_AND_Data_Ref",
                                                           "StateCaseDMI_AND_Data_Ref",
                                                           "DotMatrixClearer",
                                                           "DotMatrix",
                                                           "ScoreingForwarder",
                                                           "EventEmiter",
                                                           "EventEmiterInterface",
                                                           "EventEmiterNG",
                                                           "DMING_Interface",
                                                           "DMING",
                                                           "ReplicatorDMING_Interface",
                                                           "CaseDMING",
                                                           "StateCaseDMING",
                                                           "StateDiverterDMING",
                                                           "GameModeSwitchDMING",
                                                           "InitialsConsole",
                                                           "DMING_Text",
                                                           "DMING_Animation",
                                                           "DotmatrixAnimationManualController"}));
    // The sensor unit's classes in their order (the wire and polygon sensors end it).
    EXPECT_STREQ(lists[6].name, "Sensor");
    // Eight names, ranks 285 to 292.
    EXPECT_EQ(Classes(lists[6]),
              std::vector<std::string>({"GLSensor", "GLSensorInterfaceBase", "GLSensorInterface",
                                        "Bits2Balls", "BallSelector", "Ramp", "PolySensor", "GLWireSensor"}));
    EXPECT_STREQ(lists[7].name, "Mechanics");
    // Fifteen names, ranks 293 to 307. The trailing underscores of the last two belong to the
    // names and have to match exactly.
    EXPECT_EQ(Classes(lists[7]),
              (std::vector<std::string>{
                  "MechanicsBaseBase", "MechanicsBase", "MechanicsBase8", "MechanicsX", "Mechanics",
                  "GLAnimation", "MechanicsControllerBase", "MechanicsController", "MechanicsController8",
                  "MechanicsControllerInterface", "ManualAnimationController", "Solution", "SpecialSolution",
                  "SemiAbstractResolver_", "AbstractResolver_"}));
    // The operator menu's unit, all 31 in place (classes built later keep their places).
    EXPECT_STREQ(lists[8].name, "OperatorMenu");
    // Ranks 308 to 338. A class of this unit that moves even one place changes the ranks checked
    // one by one below.
    EXPECT_EQ(Classes(lists[8]), (std::vector<std::string>{"CaseFOCUS",
                                                           "VersionCheckerNG_Focus",
                                                           "Cast_Focus_VOID",
                                                           "GUIDebugGate",
                                                           "GUIParent",
                                                           "GUIElement",
                                                           "OperatorMenu",
                                                           "GUIEntry",
                                                           "GUIMessage",
                                                           "GUIQuestion",
                                                           "GUIMenu",
                                                           "GUIItemFolder",
                                                           "GUISoundTester",
                                                           "GUIDotmatrixAnimTester",
                                                           "GUIFlasherTester",
                                                           "GUILightTester",
                                                           "GUIFolderElement",
                                                           "Booking",
                                                           "BookingINT",
                                                           "BookingString",
                                                           "BookingTIME",
                                                           "BookingAverage",
                                                           "BookingPercent",
                                                           "BookingInterface_INT",
                                                           "BookingInterface_String",
                                                           "BookingInterface_Time",
                                                           "Setting",
                                                           "FreeSetting",
                                                           "SettingsHandler",
                                                           "PreSetter",
                                                           "ReplicatorFocus"}));
    EXPECT_STREQ(lists[9].name, "TableServices");
    // Twelve names, ranks 339 to 350.
    EXPECT_EQ(Classes(lists[9]),
              (std::vector<std::string>{
                  "DotMatrixHandler", "TableNudgeInterface", "DebugKeys", "TableDebugInterface", "SysEvent",
                  "OnScreenButtons", "TableSettingsInterface", "HighScoreInterface", "DefaultHighScoreTable",
                  "AchievementAndTrophyBox", "LegalStateChecker", "HowToPlayInterface"}));
    // The diverter unit: the diverter and its interface, then the gadgets.
    EXPECT_STREQ(lists[10].name, "Diverter");
    // Five names, ranks 351 to 355.
    EXPECT_EQ(Classes(lists[10]), (std::vector<std::string>{"GLDiverter", "DiverterInterface", "BigyoManager",
                                                            "GLBigyo", "GLBigyoClassic"}));
    EXPECT_STREQ(lists[11].name, "OnlineConfig");
    // The last three names, ranks 356 to 358, which makes 359 classes in all.
    EXPECT_EQ(Classes(lists[11]),
              (std::vector<std::string>{"OnlineConfig", "GLMetricEvent", "GLMetricEventV2"}));
    // 53 + 58 + 51 = 162. This checks the expected lists themselves, so that a name dropped both
    // here and in the real list is still noticed.
    EXPECT_EQ(firstList.size() + secondList.size() + thirdList.size(), 162u);
    EXPECT_EQ(FunctionCallList().size(), 62u);

    // Ranks run over the lists in order; every class has one place.
    std::set<std::string> seen;
    // The rank is not set back between lists: it advances together with i in the inner loop, so
    // the first class of a list continues from the last class of the one before.
    int rank = 0;
    for (int l = 0; l < count; ++l) {
        for (int i = 0; i < lists[l].count; ++i, ++rank) {
            // insert() reports false for a name already in the set, so a class entered in two
            // lists, or twice in one, fails here under its own name.
            EXPECT_TRUE(seen.insert(lists[l].classes[i]).second) << lists[l].classes[i];
            EXPECT_EQ(GLRegistrationOrder::Rank(lists[l].classes[i]), rank) << lists[l].classes[i];
        }
    }
    // One summand per list after the first 224, in list order: 359 in total. When a list grows,
    // its summand changes here and in each sum below that counts past it.
    EXPECT_EQ(rank, 224 + 18 + 43 + 8 + 15 + 31 + 12 + 5 + 3);
    // GUISoundTester is the 13th name of its list, so its offset is 12 and its rank 308 + 12 =
    // 320.
    EXPECT_EQ(GLRegistrationOrder::Rank("GUISoundTester"), 224 + 18 + 43 + 8 + 15 + 12);
    EXPECT_EQ(GLRegistrationOrder::Rank("DotMatrixHandler"), 224 + 18 + 43 + 8 + 15 + 31);
    EXPECT_EQ(GLRegistrationOrder::Rank("Timer"), 0);
    // 53 is the size of the first list, so the second list's first class has it as its rank.
    EXPECT_EQ(GLRegistrationOrder::Rank("VariableInterfaceInt"), 53);
    EXPECT_EQ(GLRegistrationOrder::Rank("CircularRandomSwitchBase"), 111);
    EXPECT_EQ(GLRegistrationOrder::Rank("FunctionCallerBase"), 162);
    // The last of the 62 generated names has offset 61, and 162 + 61 = 223.
    EXPECT_EQ(GLRegistrationOrder::Rank("FunctionCaller_STRING_STRING"), 223);
    EXPECT_EQ(GLRegistrationOrder::Rank("MechanicsBaseBase"), 224 + 18 + 43 + 8);
    EXPECT_EQ(GLRegistrationOrder::Rank("CaseFOCUS"), 224 + 18 + 43 + 8 + 15);
    EXPECT_EQ(GLRegistrationOrder::Rank("VersionCheckerNG_Focus"), 224 + 18 + 43 + 8 + 15 + 1);
    EXPECT_EQ(GLRegistrationOrder::Rank("ReplicatorFocus"), 224 + 18 + 43 + 8 + 15 + 30);
    // Type names are not class names here.
    for (const char* other : {"Point2Str", "StringBase", "String", "Case", "OrderEarly", ""})
        EXPECT_EQ(GLRegistrationOrder::Rank(other), -1) << other;
    // A null name is answered like an unknown one.
    EXPECT_EQ(GLRegistrationOrder::Rank(nullptr), -1);
}

TEST(GLRegistrationOrderTest, ListsOutsideTheSharedOnesAreBuiltInTheOrderOfTheirNames) {
    // The late list was entered first (initializers of one file run in definition order).
    gltest::TestEngine engine;
    const int early = IndexOf(&OrderEarly::GetDescStatic);
    const int lateA = IndexOf(&OrderLateA::GetDescStatic);
    // Only early needs this check. If OrderLateA were missing, lateA would be -1 and the
    // comparison below would fail by itself.
    ASSERT_GE(early, 0);
    // Other lists may sort between the two, so only the direction is checked across lists. Within
    // one list the neighbours must be exact, as the next check shows.
    EXPECT_LT(early, lateA);
    EXPECT_EQ(IndexOf(&OrderLateB::GetDescStatic), lateA + 1);
    // The class name is looked up by the same index as the registrar, so names and functions must
    // have been reordered together.
    EXPECT_STREQ(GLTypeInitializer::Get().GetClassName(lateA), "OrderLateA");
    // The registry must hand back the very descriptor that the class reports, not merely one with
    // an equal name.
    EXPECT_EQ(GLTarget::GetRegistry().Find(GLStr::Ref("OrderEarly")), OrderEarly::GetDescStatic());

    // A second start-up keeps the order.
    std::vector<GLTypeRegistrarFunction> before;
    // The whole order is copied before the second start-up, since InitializeTypes() works on the
    // same shared initializer and could rearrange it.
    for (int i = 0; i < GLTypeInitializer::Get().GetCount(); ++i)
        before.push_back(GLTypeInitializer::Get().GetRegistrar(i));
    GLTypeInitializer::Get().InitializeTypes();
    // Each position is compared, not just the fixture classes, so lists that swap places on a
    // repeated start-up are noticed wherever they are.
    for (int i = 0; i < GLTypeInitializer::Get().GetCount(); ++i)
        EXPECT_EQ(GLTypeInitializer::Get().GetRegistrar(i), before[size_t(i)]) << i;
}
