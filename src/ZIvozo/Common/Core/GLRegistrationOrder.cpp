#include "ZIvozo/Common/Core/GLRegistrationOrder.h"

#include <cstring>

namespace {

// The three lists of the common logic objects. A class's type name may differ from its
// class name (Point2String is "Point2Str", GLStringBase "StringBase", GLString "String",
// CaseBase "Case"); the lists hold class names.
// clang-format off
const char* const commonObjects1[] = {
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

const char* const commonObjects2[] = {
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

const char* const commonObjects3[] = {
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

// The function-call classes: the two roots, the function bases, the functions, the caller
// bases, the callers; argument type first, then return type, each VOID, BOOL, INT, FLOAT,
// STRING.
#define GL_ORDER_TYPES(X) X(VOID) X(BOOL) X(INT) X(FLOAT) X(STRING)
#define GL_ORDER_PAIRS_OF(X, A) X(A, VOID) X(A, BOOL) X(A, INT) X(A, FLOAT) X(A, STRING)
#define GL_ORDER_PAIRS(X)                                                                                    \
    GL_ORDER_PAIRS_OF(X, VOID) GL_ORDER_PAIRS_OF(X, BOOL) GL_ORDER_PAIRS_OF(X, INT)                          \
    GL_ORDER_PAIRS_OF(X, FLOAT) GL_ORDER_PAIRS_OF(X, STRING)
#define GL_ORDER_FUNCTION_BASE(A) "FunctionCall_" #A "_Base",
#define GL_ORDER_CALLER_BASE(A) "FunctionCaller_" #A "_Base",
#define GL_ORDER_FUNCTION(A, R) "FunctionCall_" #A "_" #R,
#define GL_ORDER_CALLER(A, R) "FunctionCaller_" #A "_" #R,

const char* const functionCalls[] = {
    "FunctionCallerBase",
    "FunctionCallBase",
    GL_ORDER_TYPES(GL_ORDER_FUNCTION_BASE)
    GL_ORDER_PAIRS(GL_ORDER_FUNCTION)
    GL_ORDER_TYPES(GL_ORDER_CALLER_BASE)
    GL_ORDER_PAIRS(GL_ORDER_CALLER)
};

// The lamp unit: light programs, lamp sets, lamp handlers, the button lamp handler, the lamp,
// the light controller objects and the lamp list.
const char* const lamps[] = {
    "LampFx", "Flash", "RunningLight_idx", "RunningLight_radial", "RunningLight_linear", "LampListBase",
    "LampHandler", "LampHandlerX1", "LampHandlerX2", "LampHandlerX4", "LampHandlerX8", "GlobalLampOnOffHandler",
    "GLLight", "GLLightControllerBase", "SingleLightController", "LampList", "GLLightController",
    "ProcessableLightControllerForBetterFXs",
};
// The display's classes (GLFont is registered as "Font"), in their start-up order.
const char* const dotMatrix[] = {
    "Cast_DMI_AND_Data_Ref_VOID",
    "DMInterfaceBase", "DotmatrixMessageClip", "GLFont", "MessageBase", "DotmatrixAnimation", "ScrolledMessage",
    "Message", "Event", "TimerBase", "VideoTimer", "SimpleTimer", "EndlessTimer", "MsgBase", "Msg", "ScrolledMsg",
    "DMInterface",
    "ReplicatorDMI_AND_Data_Ref", "CaseDMI_AND_Data_Ref", "StateDiverterDMI_AND_Data_Ref",
    "GameModeSwitchDMI_AND_Data_Ref", "CircularRandomSwitchDMI_AND_DataRef", "ReportBoxDMI_AND_Data_Ref",
    "ReporterDMI_AND_Data_Ref", "StateSwitchDMI_AND_Data_Ref", "StateCaseDMI_AND_Data_Ref", "DotMatrixClearer",
    "DotMatrix",
    "ScoreingForwarder", "EventEmiter", "EventEmiterInterface", "EventEmiterNG",
    "DMING_Interface", "DMING", "ReplicatorDMING_Interface", "CaseDMING", "StateCaseDMING", "StateDiverterDMING",
    "GameModeSwitchDMING", "InitialsConsole", "DMING_Text", "DMING_Animation",
    "DotmatrixAnimationManualController",
};

// The sensor unit's classes, the polygon and wire sensors last.
const char* const sensors[] = {
    "GLSensor", "GLSensorInterfaceBase", "GLSensorInterface", "Bits2Balls", "BallSelector", "Ramp",
    "PolySensor", "GLWireSensor",
};
// The diverter unit: the diverter and its interface, then the animated billboard gadgets.
const char* const diverter[] = {
    "GLDiverter", "DiverterInterface", "BigyoManager", "GLBigyo", "GLBigyoClassic",
};

// The mechanics unit: the toys and the named animation, their controllers, the route
// solutions and the goal resolvers.
const char* const mechanics[] = {
    "MechanicsBaseBase", "MechanicsBase", "MechanicsBase8", "MechanicsX", "Mechanics", "GLAnimation",
    "MechanicsControllerBase", "MechanicsController", "MechanicsController8", "MechanicsControllerInterface",
    "ManualAnimationController", "Solution", "SpecialSolution", "SemiAbstractResolver_", "AbstractResolver_",
};

// The operator menu's unit: the focus routing, an edition selector, the element tree, the
// menu, its messages and questions, the testers, the bookings and the settings. Classes not
// built yet hold their places.
const char* const operatorMenu[] = {
    "CaseFOCUS", "VersionCheckerNG_Focus", "Cast_Focus_VOID", "GUIDebugGate", "GUIParent", "GUIElement",
    "OperatorMenu", "GUIEntry", "GUIMessage", "GUIQuestion", "GUIMenu", "GUIItemFolder", "GUISoundTester",
    "GUIDotmatrixAnimTester", "GUIFlasherTester", "GUILightTester", "GUIFolderElement", "Booking",
    "BookingINT", "BookingString", "BookingTIME", "BookingAverage", "BookingPercent", "BookingInterface_INT",
    "BookingInterface_String", "BookingInterface_Time", "Setting", "FreeSetting", "SettingsHandler",
    "PreSetter", "ReplicatorFocus",
};
// The table-service classes through which a table's logic reaches its host.
const char* const tableServices[] = {
    "DotMatrixHandler", "TableNudgeInterface", "DebugKeys", "TableDebugInterface", "SysEvent", "OnScreenButtons",
    "TableSettingsInterface", "HighScoreInterface", "DefaultHighScoreTable", "AchievementAndTrophyBox",
    "LegalStateChecker", "HowToPlayInterface",
};
// The online services: the server-tuned parameter and the two metric events.
const char* const onlineConfig[] = {
    "OnlineConfig", "GLMetricEvent", "GLMetricEventV2",
};
// clang-format on

#undef GL_ORDER_TYPES
#undef GL_ORDER_PAIRS_OF
#undef GL_ORDER_PAIRS
#undef GL_ORDER_FUNCTION_BASE
#undef GL_ORDER_CALLER_BASE
#undef GL_ORDER_FUNCTION
#undef GL_ORDER_CALLER

#define GL_ORDER_LIST(name, list)                                                                            \
    { name, list, int(sizeof(list) / sizeof((list)[0])) }

const GLRegistrationOrder::List lists[] = {
    GL_ORDER_LIST("CommonObjects1", commonObjects1),
    GL_ORDER_LIST("CommonObjects2", commonObjects2),
    GL_ORDER_LIST("CommonObjects3", commonObjects3),
    GL_ORDER_LIST("FunctionCalls", functionCalls),
    GL_ORDER_LIST("Lamps", lamps),
    GL_ORDER_LIST("DotMatrix", dotMatrix),
    GL_ORDER_LIST("Sensor", sensors),
    GL_ORDER_LIST("Mechanics", mechanics),
    GL_ORDER_LIST("OperatorMenu", operatorMenu),
    GL_ORDER_LIST("TableServices", tableServices),
    GL_ORDER_LIST("Diverter", diverter),
    GL_ORDER_LIST("OnlineConfig", onlineConfig),
};

#undef GL_ORDER_LIST

} // namespace

const GLRegistrationOrder::List* GLRegistrationOrder::GetLists(int& count) {
    count = int(sizeof(lists) / sizeof(lists[0]));
    return lists;
}

int GLRegistrationOrder::Rank(const char* className) {
    if (!className)
        return -1;
    int rank = 0;
    for (const List& list : lists) {
        for (int i = 0; i < list.count; ++i, ++rank) {
            if (std::strcmp(list.classes[i], className) == 0)
                return rank;
        }
    }
    return -1;
}
