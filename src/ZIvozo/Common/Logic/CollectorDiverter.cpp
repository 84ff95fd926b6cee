/*
 * Turns a void signal into its number and a number back into a void signal. Both classes register
 * their numbered slots or signals from 0, so the number on the wire equals the array index.
 */
#include "ZIvozo/Common/Logic/CollectorDiverter.h"

GL_IMPLEMENT_TARGET(Collector)

void Collector::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Collector", &Collector::Create, false);
    desc.SetMultiSizes(2, 4, 8, 10, 16, 24, 32, 64, 128);
    desc.AddSlotArray("Select_", inputCount, 0, "void", GLSetter::Make<&Collector::SlotHandlerSelect_s>());
    desc.AddSignal("Output", "Qo::s64", SignalOutputIndex());
    GLTarget::RegisterTarget(&desc);
}

void Collector::SlotHandlerSelect_s(unsigned index, const long long&) {
    const long long number = (long long)index;
    EmitSignal(SignalOutputIndex(), &number);
}

GL_IMPLEMENT_TARGET(DiverterX)

void DiverterX::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DiverterX", &DiverterX::Create, false);
    desc.SetMultiSizes(2, 4, 8, 10, 16, 32, 64, 128, 256);
    desc.AddSlot<&DiverterX::Onselect>("select");
    desc.AddSignalArray("Value_", outputCount, 0, "void", SignalValue_sIndex());
    desc.AddSignal("Else", "void", SignalElseIndex());
    GLTarget::RegisterTarget(&desc);
}

void DiverterX::Onselect(const long long& v) {
    long long zero = 0;
    // The comparison is signed, so a negative number cannot pass as a large index. With size 4, 3
    // fires "Value_3", while 4 and -1 both fire "Else".
    if (v >= 0 && v < (long long)size)
        EmitSignal(SignalValue_sIndex() + int(v), &zero);
    else
        EmitSignal(SignalElseIndex(), &zero);
}
