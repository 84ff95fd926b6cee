// The time and control objects' shares of the three common registration lists. Each class
// is entered at its place in the final order.

#include "ZIvozo/Common/LogicControl/GLControlObjects.h"

#include "ZIvozo/Common/LogicControl/AssertBox.h"
#include "ZIvozo/Common/LogicControl/Comparator.h"
#include "ZIvozo/Common/LogicControl/CounterFilter.h"
#include "ZIvozo/Common/LogicControl/DelayedCall.h"
#include "ZIvozo/Common/LogicControl/Delayer.h"
#include "ZIvozo/Common/LogicControl/FarLink.h"
#include "ZIvozo/Common/LogicControl/Interpolator.h"
#include "ZIvozo/Common/LogicControl/InterpolatorNG.h"
#include "ZIvozo/Common/LogicControl/ReportBox.h"
#include "ZIvozo/Common/LogicControl/SinusBox.h"
#include "ZIvozo/Common/LogicControl/Stopper.h"
#include "ZIvozo/Common/LogicControl/Task.h"
#include "ZIvozo/Common/LogicControl/TaskManager.h"
#include "ZIvozo/Common/LogicControl/Timer.h"

namespace {

// One class a line, so that each class is entered at its place.
// clang-format off
const GLTypeRegistrar controlObjects1[] = {
    GL_TYPE_REGISTRAR(Timer),
    GL_TYPE_REGISTRAR(Stopper),
    GL_TYPE_REGISTRAR(SinusBox),
    GL_TYPE_REGISTRAR(Interpolator),
    GL_TYPE_REGISTRAR(InterpolatorNG),
    GL_TYPE_REGISTRAR(TestINT),
    GL_TYPE_REGISTRAR(TestINT_VOID),
    GL_TYPE_REGISTRAR(TestFLOAT),
    GL_TYPE_REGISTRAR(TestFLOAT_VOID),
    GL_TYPE_REGISTRAR(TestSTR),
    GL_TYPE_REGISTRAR(TestSTR_VOID),
    GL_TYPE_REGISTRAR(CounterFilterBase),
    GL_TYPE_REGISTRAR(CounterFilterVOID),
    GL_TYPE_REGISTRAR(CounterFilterBOOL),
    GL_TYPE_REGISTRAR(CounterFilterINT),
    GL_TYPE_REGISTRAR(CounterFilterFLOAT),
    GL_TYPE_REGISTRAR(CounterFilterSTRING),
};
GL_REGISTER_TYPES(controlObjects1);

// The assert boxes have an array of their own because each array is the share of a different
// common list; joining them to a neighbour would move them to another list. The typed classes here
// are VOID, INT, FLOAT and STRING, with no BOOL entry.
const GLTypeRegistrar controlObjects2[] = {
    GL_TYPE_REGISTRAR(AssertBoxBase),
    GL_TYPE_REGISTRAR(AssertBoxVOID),
    GL_TYPE_REGISTRAR(AssertBoxINT),
    GL_TYPE_REGISTRAR(AssertBoxFLOAT),
    GL_TYPE_REGISTRAR(AssertBoxSTRING),
};
GL_REGISTER_TYPES(controlObjects2);

// The Delayer, DelayedCall, FarSend and FarReceiver groups each enter their base before the typed
// classes, while ReportBox and Reporter have typed entries only. A new class belongs where the
// final order wants it, which need not be beside its relatives: an entry put in the middle shifts
// all those after it.
const GLTypeRegistrar controlObjects3[] = {
    GL_TYPE_REGISTRAR(DelayerBase),
    GL_TYPE_REGISTRAR(DelayerVOID),
    GL_TYPE_REGISTRAR(DelayerINT),
    GL_TYPE_REGISTRAR(DelayerFLOAT),
    GL_TYPE_REGISTRAR(DelayedCallBase),
    GL_TYPE_REGISTRAR(DelayedCallVOID),
    GL_TYPE_REGISTRAR(DelayedCallINT),
    GL_TYPE_REGISTRAR(DelayedCallFLOAT),
    GL_TYPE_REGISTRAR(ReportBoxVOID),
    GL_TYPE_REGISTRAR(ReportBoxBOOL),
    GL_TYPE_REGISTRAR(ReportBoxINT),
    GL_TYPE_REGISTRAR(ReportBoxFLOAT),
    GL_TYPE_REGISTRAR(ReportBoxSTRING),
    GL_TYPE_REGISTRAR(ReporterVOID),
    GL_TYPE_REGISTRAR(ReporterBOOL),
    GL_TYPE_REGISTRAR(ReporterINT),
    GL_TYPE_REGISTRAR(ReporterFLOAT),
    GL_TYPE_REGISTRAR(ReporterSTRING),
    GL_TYPE_REGISTRAR(FarSendBase),
    GL_TYPE_REGISTRAR(FarSendVOID),
    GL_TYPE_REGISTRAR(FarSendBOOL),
    GL_TYPE_REGISTRAR(FarSendINT),
    GL_TYPE_REGISTRAR(FarSendFLOAT),
    GL_TYPE_REGISTRAR(FarSendSTRING),
    GL_TYPE_REGISTRAR(FarReceiverBase),
    GL_TYPE_REGISTRAR(FarReceiverVOID),
    GL_TYPE_REGISTRAR(FarReceiverBOOL),
    GL_TYPE_REGISTRAR(FarReceiverINT),
    GL_TYPE_REGISTRAR(FarReceiverFLOAT),
    GL_TYPE_REGISTRAR(FarReceiverSTRING),
    GL_TYPE_REGISTRAR(TaskBase),
    GL_TYPE_REGISTRAR(TaskManager),
    GL_TYPE_REGISTRAR(TaskManagerInterface),
    GL_TYPE_REGISTRAR(Task),
    GL_TYPE_REGISTRAR(TaskPausable),
    GL_TYPE_REGISTRAR(TaskUnInterruptable),
};
GL_REGISTER_TYPES(controlObjects3);
// clang-format on

} // namespace

// Hands out the array itself, not a copy. The array is constant and has static storage, so the
// caller must not free it and may keep the pointer. Valid indexes run from 0 to count - 1;
// whatever count held before is overwritten.
const GLTypeRegistrar* GLControlObjects1Registrars(int& count) {
    // The length follows from the array, here 17 entries, so adding a line above needs no change
    // here. This works only while controlObjects1 is a real array in this scope; with a pointer
    // the division would give a wrong count.
    count = int(sizeof(controlObjects1) / sizeof(controlObjects1[0]));
    return controlObjects1;
}

const GLTypeRegistrar* GLControlObjects2Registrars(int& count) {
    // Gives 5, the assert box base and its four typed classes.
    count = int(sizeof(controlObjects2) / sizeof(controlObjects2[0]));
    return controlObjects2;
}

// The largest share, with 36 entries from DelayerBase to TaskUnInterruptable. As with the other
// two functions, the count must be taken from the same array that is returned, or a caller would
// read past the end or miss entries.
const GLTypeRegistrar* GLControlObjects3Registrars(int& count) {
    count = int(sizeof(controlObjects3) / sizeof(controlObjects3[0]));
    return controlObjects3;
}
