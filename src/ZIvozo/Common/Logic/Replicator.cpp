/*
 * Passes one incoming value to a row of consecutive signal connections, with one class for each
 * value type. SetupReplicator registers the input slot and the outputs under the same type name,
 * and the valued inputs copy their argument and hand its address to FireOutputs. The void class
 * runs its own loop because it makes a new argument for each output. The objects hold no state
 * between calls, so nested calls do not disturb each other. StartSignal is a plain source with one
 * signal and no input.
 */
#include "ZIvozo/Common/Logic/Replicator.h"

namespace {

// Bounds the firing loops and sizes the registered signal array, so the two cannot drift apart.
constexpr int outputCount = ReplicatorVOID::signalCount;

// Every output in ascending order with the one value; the loop keeps nothing but its
// counter, so a receiver that calls the input again runs a whole nested pass first.
void FireOutputs(GLTarget* replicator, int firstSignal, const void* value) {
    // The value travels untyped, so the caller must point to the type it registered, such as a
    // long long for "Qo::s64". The connection is looked up at its own turn, after the earlier
    // receivers have run.
    for (int k = 0; k < outputCount; ++k)
        replicator->GetConnection(unsigned(firstSignal + k))->_Call(replicator, value);
}

// R serves only to supply the class's own first signal index; everything else that differs comes
// in as arguments.
template <class R>
void SetupReplicator(GLTargetDesc& desc, bool* registered, const char* name, GLCreateFunction create,
                     const char* type, const GLSetter& input) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, name, create, false);
    desc.AddSlot("input", type, input);
    desc.AddSignalArray("Signal", outputCount, 1, type, R::SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

} // namespace

// ---- VOID --------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ReplicatorVOID)

void ReplicatorVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReplicator<ReplicatorVOID>(desc, registered, "ReplicatorVOID", &ReplicatorVOID::Create, "void",
                                    GLSetter::Make<&ReplicatorVOID::SlotHandlerinput>());
}

void ReplicatorVOID::SlotHandlerinput(const long long&) {
    Oninput();
}

// FireOutputs would give all outputs the same pointer. Here a receiver on the third output that
// writes 7 through its pointer leaves the fourth still getting 0.
void ReplicatorVOID::Oninput() {
    const int first = SignalSignalsIndex();
    for (int k = 0; k < outputCount; ++k) {
        // Afresh for each output: a receiver may have written through the pointer.
        long long zero = 0;
        GetConnection(unsigned(first + k))->_Call(this, &zero);
    }
}

// ---- BOOL, INT, FLOAT ------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ReplicatorBOOL)

void ReplicatorBOOL::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReplicator<ReplicatorBOOL>(desc, registered, "ReplicatorBOOL", &ReplicatorBOOL::Create, "bool",
                                    GLSetter::Make<&ReplicatorBOOL::Oninput>());
}

void ReplicatorBOOL::Oninput(const bool& value) {
    const bool copy = value;
    FireOutputs(this, SignalSignalsIndex(), &copy);
}

GL_IMPLEMENT_TARGET(ReplicatorINT)

void ReplicatorINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReplicator<ReplicatorINT>(desc, registered, "ReplicatorINT", &ReplicatorINT::Create, "Qo::s64",
                                   GLSetter::Make<&ReplicatorINT::Oninput>());
}

void ReplicatorINT::Oninput(const long long& value) {
    // If 5 comes in and the first receiver raises the source to 6, the second output still gets 5.
    const long long copy = value;
    FireOutputs(this, SignalSignalsIndex(), &copy);
}

GL_IMPLEMENT_TARGET(ReplicatorFLOAT)

void ReplicatorFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReplicator<ReplicatorFLOAT>(desc, registered, "ReplicatorFLOAT", &ReplicatorFLOAT::Create, "float",
                                     GLSetter::Make<&ReplicatorFLOAT::Oninput>());
}

void ReplicatorFLOAT::Oninput(const float& value) {
    const float copy = value;
    FireOutputs(this, SignalSignalsIndex(), &copy);
}

// ---- STRING ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ReplicatorSTRING)

void ReplicatorSTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupReplicator<ReplicatorSTRING>(desc, registered, "ReplicatorSTRING", &ReplicatorSTRING::Create,
                                      "GLUcs2", GLSetter::Make<&ReplicatorSTRING::Oninput>());
}

void ReplicatorSTRING::Oninput(const GLUcs2& value) {
    // Referred text stays shared, owned text is copied once for all outputs.
    GLUcs2 copy;
    copy.Set(value);
    FireOutputs(this, SignalSignalsIndex(), &copy);
    // This must follow the last output, since all of them are handed the address of this one
    // local. A receiver that needs the text after the call has to keep its own copy.
    copy.Clear();
}

// ---- StartSignal -----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(StartSignal)

void StartSignal::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "StartSignal", &StartSignal::Create, false);
    desc.AddSignal("Start", "void", SignalStartIndex());
    GLTarget::RegisterTarget(&desc);
}

// One signal reaches one receiver; to start several objects, connect "Start" to the input of a
// ReplicatorVOID, whose slot has the same "void" type.
void StartSignal::Start() {
    EmitSignal(SignalStartIndex());
}
