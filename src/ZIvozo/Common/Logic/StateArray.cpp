/*
 * Answers a "get" by indexing a table with the state read from a holder. The typed Onget methods
 * share one sequence: ReadState, InRange, a test for an empty item, then the emission, so a "get"
 * fires at most one signal of its own. The base registers the holder reference, the slot and the
 * two failure signals; SetupTypedArray adds the items and the "item" signal to a copy of that
 * descriptor.
 */
#include "ZIvozo/Common/Logic/StateArray.h"

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"

namespace {

// Unset values: the provider default of an integer item, and of a float item; float items
// at or below half the lowest float (-1.7014117e38) count as empty too.
constexpr long long emptyInt = GLConstants::invalidS64;
constexpr float emptyFloat = -3.40282346638528859812e+38f;
constexpr float emptyFloatLevel = -1.70141173319264429906e+38f;

// S and G are the members through which the properties reach the items. The type string has to
// agree with what the array's Onget passes to EmitSignal by address.
template <class Array, auto S, auto G, class T>
void SetupTypedArray(GLTargetDesc& desc, bool* registered, const char* name, GLCreateFunction create,
                     GLPropertyValueProvider<T>* provider, const char* type) {
    desc.SetupFrom(*StateArrayBase::GetDescStatic(), registered, name, create, false);
    desc.AddPropertyArray<S, G>("Item", StateArrayBase::itemCount, 0, provider,
                                GLConstants::propertyFlagSerializable);
    desc.AddSignal("item", type, Array::SignalitemIndex());
    GLTarget::RegisterTarget(&desc);
}

} // namespace

// ---- StateArrayBase ------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(StateArrayBase)

void StateArrayBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "StateArrayBase", &StateArrayBase::Create, false);
    // The size bounds the integer array's items.
    desc.SetMaxSize(itemCount);
    static GLObjectPVPStateHolder p_StateHolder;
    desc.AddProperty<&StateArrayBase::SetStateHolder, &StateArrayBase::GetStateHolder>(
        "StateHolder", &p_StateHolder, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&StateArrayBase::SlotHandlerget>("get");
    desc.AddSignal("noItem", "void", SignalnoItemIndex());
    desc.AddSignal("outOfRange", "void", SignaloutOfRangeIndex());
    GLTarget::RegisterTarget(&desc);
}

bool StateArrayBase::ReadState(int& state) {
    // The reference provider admits only state holders, so null is the one case to skip.
    if (!m_StateHolder)
        return false;
    state = m_StateHolder->GetState();
    return true;
}

bool StateArrayBase::InRange(int state, int count) {
    if (state >= 0 && state < count)
        return true;
    // With count 4, states 0 to 3 pass, while -1 and 4 end here; the signal is already fired, so
    // callers just return.
    FireVoid(SignaloutOfRangeIndex());
    return false;
}

void StateArrayBase::FireVoid(int signalIndex) {
    long long zero = 0;
    EmitSignal(signalIndex, &zero);
}

// ---- typed arrays --------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(StateArrayINT)

void StateArrayINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    static GLInt64PVP p_Item(emptyInt);
    SetupTypedArray<StateArrayINT, &StateArrayINT::SetItem, &StateArrayINT::GetItem>(
        desc, registered, "StateArrayINT", &StateArrayINT::Create, &p_Item, "Qo::s64");
}

void StateArrayINT::Onget() {
    int state = 0;
    // ReadState must come first: without a holder the short circuit skips InRange, which would
    // otherwise fire "outOfRange" for a state nobody supplied. With size 4, state 5 is out of
    // range although m_Items[5] exists.
    if (!ReadState(state) || !InRange(state, int(size)))
        return;
    if (m_Items[state] == emptyInt) {
        FireVoid(SignalnoItemIndex());
        return;
    }
    EmitSignal(SignalitemIndex(), &m_Items[state]);
}

GL_IMPLEMENT_TARGET(StateArrayFLOAT)

void StateArrayFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    static GLFloatPVP p_Item(emptyFloat);
    SetupTypedArray<StateArrayFLOAT, &StateArrayFLOAT::SetItem, &StateArrayFLOAT::GetItem>(
        desc, registered, "StateArrayFLOAT", &StateArrayFLOAT::Create, &p_Item, "float");
}

void StateArrayFLOAT::Onget() {
    int state = 0;
    // The bound is itemCount, not size: state 31 passes and 32 does not, whatever the object's
    // size.
    if (!ReadState(state) || !InRange(state, itemCount))
        return;
    // An item of -2e38 counts as empty and -1e38 is emitted; a NaN item fails the comparison and
    // is emitted too.
    if (m_Items[state] <= emptyFloatLevel) {
        FireVoid(SignalnoItemIndex());
        return;
    }
    EmitSignal(SignalitemIndex(), &m_Items[state]);
}

GL_IMPLEMENT_TARGET(StateArraySTRING)

void StateArraySTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    static GLUcs2PVP p_Item;
    SetupTypedArray<StateArraySTRING, &StateArraySTRING::SetItem, &StateArraySTRING::GetItem>(
        desc, registered, "StateArraySTRING", &StateArraySTRING::Create, &p_Item, "GLUcs2");
}

void StateArraySTRING::Onget() {
    int state = 0;
    if (!ReadState(state) || !InRange(state, itemCount))
        return;
    // The stored key is tested, not the looked-up text, so a key whose text turns out empty still
    // goes out on "item".
    if (m_Items[state].GetLength() == 0) {
        FireVoid(SignalnoItemIndex());
        return;
    }
    GLInterface* host = GLInterface::Get();
    // Without an engine or its localized texts this is true; otherwise the host's localization
    // setting decides.
    const bool englishOnly = engine && engine->GetLocalizedTexts() ? !host->IsLocalizationEnabled() : true;
    GLUcs2 text = host->GetStringU16(m_Items[state], englishOnly);
    EmitSignal(SignalitemIndex(), &text);
}
