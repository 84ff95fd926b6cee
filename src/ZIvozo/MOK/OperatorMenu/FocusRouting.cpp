/*
 * Registers the logic objects that route Focus values between menu nodes, and holds the
 * replicator's delivery loop. A Focus arriving at a slot is passed on to many outputs, routed to a
 * selected one by CaseBase, reduced to a plain trigger or dropped. The objects keep no Focus after
 * the call.
 */
#include "ZIvozo/MOK/OperatorMenu/FocusRouting.h"

GL_IMPLEMENT_TARGET(ReplicatorFocus)

void ReplicatorFocus::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ReplicatorFocus", &ReplicatorFocus::Create,
                   false);
    desc.AddSlot<&ReplicatorFocus::Oninput>("input");
    desc.AddSignalArray("Signal", signalCount, 1, GLArgumentType<Focus>::Name(), SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

void ReplicatorFocus::Oninput(const Focus& value) {
    // The outputs of a signal array have consecutive indices, so output k is connection first + k;
    // they are called one after another, from 0 to 31.
    const int first = SignalSignalsIndex();
    for (int k = 0; k < signalCount; ++k) {
        // Afresh for each output: a receiver may have written through the pointer.
        const Focus copy = value;
        GetConnection(unsigned(first + k))->_Call(this, &copy);
    }
}

GL_IMPLEMENT_TARGET(CaseFOCUS)

void CaseFOCUS::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*CaseBase::GetDescStatic(), registered, "CaseFOCUS", &CaseFOCUS::Create, false);
    desc.SetMultiSizes(2, 4, 8, 16, 24, 32);
    desc.AddSlot<&CaseFOCUS::Oninput>("input");
    // The selection slots and the signal array must use the same count, so that each selection
    // slot has its output.
    CaseBase::AddSelectionSlots(desc, outputCount);
    desc.AddSignalArray("Signal", outputCount, 1, GLArgumentType<Focus>::Name(), SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(Cast_Focus_VOID)

void Cast_Focus_VOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Cast_Focus_VOID", &Cast_Focus_VOID::Create,
                   false);
    desc.AddSlot<&Cast_Focus_VOID::Oncast>("cast");
    // Declared as "void" because the Focus that triggered the cast is not passed along.
    desc.AddSignal("signal", "void", SignalsignalIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(GUIDebugGate)

void GUIDebugGate::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "GUIDebugGate", &GUIDebugGate::Create, false);
    desc.AddSlot<&GUIDebugGate::Onfocus>("focus");
    desc.AddSignal("send", GLArgumentType<Focus>::Name(), SignalsendIndex());
    GLTarget::RegisterTarget(&desc);
}
