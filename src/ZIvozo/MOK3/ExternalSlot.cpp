/*
 * Passes typed calls from one logic target to another as signals. Link() joins an ExternalSlot and
 * an ExternalSignal by pointing each at the other, and a slot call then emits the signal of the
 * same type on the partner. Neither side owns the other, so both destructors clear the pointer
 * that leads back to them. Calls on an unlinked slot do nothing.
 */
#include "ZIvozo/MOK3/ExternalSlot.h"

// ---- ExternalSlot ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ExternalSlot)

void ExternalSlot::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ExternalSlot", &ExternalSlot::Create, false);
    desc.versionFrom = 34;
    desc.AddSlot<&ExternalSlot::OnVoid>("Void");
    desc.AddSlot<&ExternalSlot::OnBoolean>("Boolean");
    desc.AddSlot<&ExternalSlot::OnInt>("Int");
    desc.AddSlot<&ExternalSlot::OnFloat>("Float");
    desc.AddSlot<&ExternalSlot::OnString>("String");
    GLTarget::RegisterTarget(&desc);
}

ExternalSlot::~ExternalSlot() {
    // The back pointer is cleared only if it still names this object, so the partner is not left
    // pointing at a destroyed slot.
    if (partner && partner->partner == this)
        partner->partner = nullptr;
    partner = nullptr;
}

// The partner is the source: its own connections carry the value.
void ExternalSlot::OnVoid() {
    if (partner)
        partner->EmitSignal(ExternalSignal::SignalVoidIndex());
}
void ExternalSlot::OnBoolean(const bool& value) {
    // The value travels by address, and the caller's reference keeps it valid for the length of
    // this call.
    if (partner)
        partner->EmitSignal(ExternalSignal::SignalBooleanIndex(), &value);
}
void ExternalSlot::OnInt(const long long& value) {
    if (partner)
        partner->EmitSignal(ExternalSignal::SignalIntIndex(), &value);
}
void ExternalSlot::OnFloat(const float& value) {
    if (partner)
        partner->EmitSignal(ExternalSignal::SignalFloatIndex(), &value);
}
void ExternalSlot::OnString(const GLUcs2& value) {
    if (partner)
        partner->EmitSignal(ExternalSignal::SignalStringIndex(), &value);
}

void ExternalSlot::Link(ExternalSlot* slot, ExternalSignal* signal) {
    if (!slot || !signal)
        return;
    // Both old links go before the new one is made. If S1 is joined to G1 and S2 to G2, linking S1
    // with G2 frees G1 and S2. Linking an existing pair again simply renews it, as this call
    // already clears signal->partner.
    Unlink(slot);
    if (signal->partner)
        Unlink(signal->partner);
    slot->partner = signal;
    signal->partner = slot;
}

void ExternalSlot::Unlink(ExternalSlot* slot) {
    if (!slot || !slot->partner)
        return;
    if (slot->partner->partner == slot)
        slot->partner->partner = nullptr;
    // Done last, since the lines above reach the signal through this pointer.
    slot->partner = nullptr;
}

// ---- ExternalSignal --------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ExternalSignal)

void ExternalSignal::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ExternalSignal", &ExternalSignal::Create, false);
    desc.versionFrom = 34;
    desc.AddSignal("Void", "void", SignalVoidIndex());
    desc.AddSignal("Boolean", "bool", SignalBooleanIndex());
    desc.AddSignal("Int", "Qo::s64", SignalIntIndex());
    desc.AddSignal("Float", "float", SignalFloatIndex());
    desc.AddSignal("String", "GLUcs2", SignalStringIndex());
    GLTarget::RegisterTarget(&desc);
}

ExternalSignal::~ExternalSignal() {
    // Mirrors the slot's destructor, so a surviving slot finds a null partner and drops its calls.
    if (partner && partner->partner == this)
        partner->partner = nullptr;
    partner = nullptr;
}
