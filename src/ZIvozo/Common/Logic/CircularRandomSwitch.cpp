/*
 * Routes each input to a randomly drawn connected output, in shuffled cycles. Initialize lists the
 * connected outputs and Reset copies that list into the pool. HandleInput draws from the pool,
 * notes the pick among the latest ones, takes it out of the pool and fires it through the virtual
 * CallSignal. The VOID and INT switches differ in the pointer they pass to HandleInput and in how
 * CallSignal delivers it.
 */
#include "ZIvozo/Common/Logic/CircularRandomSwitch.h"

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"

// ---- the base --------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(CircularRandomSwitchBase)

void CircularRandomSwitchBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef CircularRandomSwitchBase B;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "CircularRandomSwitchBase", &B::Create, false);
    // Derived switches of other kinds may declare no sizes of their own: they still get no
    // more outputs than there are signals.
    desc.SetMaxSize(outputCount);
    static GLArrayPVP<long long, GLInt64PVP> p_Cases;
    static GLArrayPVP<long long, GLInt64PVP> p_LastCases;
    static GLInt64PVP p_minDistance(0);
    // The pool and the latest picks are serializable like the setting, so a save can hold a
    // half-finished cycle. ConnectedCases has no property because Initialize rebuilds it from the
    // connections.
    desc.AddProperty<&B::SetCases, &B::GetCases>("Cases", &p_Cases, GLConstants::propertyFlagSerializable);
    desc.AddProperty<&B::SetLastCases, &B::GetLastCases>("LastCases", &p_LastCases,
                                                         GLConstants::propertyFlagSerializable);
    desc.AddProperty<&B::SetminDistance, &B::GetminDistance>("minDistance", &p_minDistance,
                                                             GLConstants::propertyFlagSerializable);
    desc.AddSlot("reset", "void", GLSetter::Make<&B::SlotHandlerreset>());
    GLTarget::RegisterTarget(&desc);
}

void CircularRandomSwitchBase::AddSwitchMembers(GLTargetDesc& desc, const char* valueType,
                                                const GLSetter& input, int& signalIndexStatic) {
    desc.SetMultiSizes(2, 4, 8, 12, 16, 32);
    desc.AddSlot("input", valueType, input);
    // Names count from 1 but indices from 0: output 0 in the pool is "Signal1", output 31 is
    // "Signal32".
    desc.AddSignalArray("Signal", outputCount, 1, valueType, signalIndexStatic);
}

void CircularRandomSwitchBase::SlotHandlerreset(const long long&) {
    Reset();
}

void CircularRandomSwitchBase::Initialize() {
    ConnectedCases.removeAll();
    const int outputs = int(size) < outputCount ? int(size) : outputCount;
    // Both bounds matter: size limits which outputs take part, connectionCount limits what may be
    // read from the connections.
    for (int k = 0; k < outputs; ++k)
        if (k < connectionCount && connections && connections[k] != GLConstants::noConnection)
            ConnectedCases.add((long long)k);
    Reset();
}

void CircularRandomSwitchBase::Reset() {
    Cases.removeAll();
    Cases.addArray(ConnectedCases);
}

void CircularRandomSwitchBase::CallSignal(int output, void*) {
    long long zero = 0;
    GetConnection(unsigned(output))->_Call(this, &zero);
}

bool CircularRandomSwitchBase::IsPicked(long long candidate) const {
    for (int i = 0; i < LastCases.count; ++i)
        if (LastCases[i] == candidate)
            return true;
    return false;
}

void CircularRandomSwitchBase::HandleInput(void* value) {
    if (Cases.count == 0)
        Reset();
    // Still empty after a refill means nothing is connected. Without this return, Cases.count - 1
    // would wrap to a huge unsigned bound below.
    if (Cases.count == 0)
        return;

    Qo::GoodRandom& random = engine->GetRandom();
    const unsigned last = unsigned(Cases.count - 1);
    int position = int(random.getU32(last));
    // A clash arises mostly just after a refill. With outputs 0, 1, 2 and minDistance 1, a cycle
    // ending in 2 leaves LastCases = [2], so a first draw of 2 from the new pool is repeated until
    // it gives 0 or 1.
    if (LastCases.count > 0 && IsPicked(Cases[position])) {
        // Redraw only while another entry can end the draw.
        bool open = false;
        for (int i = 0; i < Cases.count && !open; ++i)
            open = !IsPicked(Cases[i]);
        if (open) {
            do
                position = int(random.getU32(last));
            while (IsPicked(Cases[position]));
        }
    }
    const long long candidate = Cases[position];

    // The oldest pick leaves once the list outgrows minDistance: with minDistance 1, [2] becomes
    // [2, 0] and then [0]. With minDistance 0 the new pick itself goes at once, so no pick is ever
    // barred.
    LastCases.add(candidate);
    if ((long long)LastCases.count > minDistance)
        LastCases.removeAt(0);
    // The pool is updated before the output fires, so a receiver that triggers this switch again
    // during the call already finds this pick used up.
    Cases.removeAt(position);

    // Only outputs among the first size ones take part.
    if (candidate >= 0 && candidate < (long long)size && candidate < outputCount)
        CallSignal(int(candidate), value);
}

// ---- VOID and INT ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(CircularRandomSwitchVOID)

void CircularRandomSwitchVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*CircularRandomSwitchBase::GetDescStatic(), registered, "CircularRandomSwitchVOID",
                   &CircularRandomSwitchVOID::Create, false);
    AddSwitchMembers(desc, "void", GLSetter::Make<&CircularRandomSwitchVOID::SlotHandlerinput>(),
                     SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

void CircularRandomSwitchVOID::SlotHandlerinput(const long long&) {
    HandleInput(nullptr);
}

GL_IMPLEMENT_TARGET(CircularRandomSwitchINT)

void CircularRandomSwitchINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*CircularRandomSwitchBase::GetDescStatic(), registered, "CircularRandomSwitchINT",
                   &CircularRandomSwitchINT::Create, false);
    AddSwitchMembers(desc, "Qo::s64", GLSetter::Make<&CircularRandomSwitchINT::Oninput>(),
                     SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

void CircularRandomSwitchINT::Oninput(const long long& value) {
    HandleInput(const_cast<long long*>(&value));
}

void CircularRandomSwitchINT::CallSignal(int output, void* value) {
    // Without a value there is nothing to forward, so the base sends its zeroed word instead.
    if (!value) {
        CircularRandomSwitchBase::CallSignal(output, value);
        return;
    }
    GetConnection(unsigned(output))->_Call(this, value);
}
