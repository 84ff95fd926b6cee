/*
 * Picks one output for an incoming value by comparing the switch's stored level with a list of
 * limits, and registers the switch classes by name. An input slot passes a pointer to its value,
 * or null for a void input, to HandleInput, which asks the virtual GetLimit for the limits and the
 * virtual CallSignal to fire the winner. The level is kept between inputs; changing it fires
 * nothing and only affects later inputs. Each setup starts from its parent's descriptor and
 * registers the result last.
 */
#include "ZIvozo/Common/Logic/Switch.h"

namespace {

// The unset limit (-FLT_MAX) and the level below which a limit counts as unset
// (bits 0xFEFFFFFF, the threshold below which a float prints as "None").
constexpr float unsetLimit = -0x1.fffffep+127f;
// Half of unsetLimit, so very low values near the marker read as unset too. A limit exactly equal
// to this one still counts as set.
constexpr float unsetBelow = -0x1.fffffep+126f;

} // namespace

// ---- SwitchBase ------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(SwitchBase)

void SwitchBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "SwitchBase", &SwitchBase::Create, false);
    desc.SetMaxSize(maxOutputs);
    static GLFloatPVP p_Value(0.0f);
    desc.AddProperty<&SwitchBase::SetValue, &SwitchBase::GetValue>("Value", &p_Value,
                                                                   GLConstants::propertyFlagSerializable);
    desc.AddSlot<&SwitchBase::OnsetValue>("setValue");
    desc.AddSlot<&SwitchBase::OnintSetValue>("intSetValue");
    GLTarget::RegisterTarget(&desc);
}

// Limits need not be sorted, because the search runs from the highest output down and stops at the
// first match. With size 3, limits 0, 10 and unset, and level 12, index 2 is skipped and index 1
// (12 >= 10) fires. A NaN level or a size of 0 matches nothing.
void SwitchBase::HandleInput(const void* data) {
    const int n = size < maxOutputs ? int(size) : maxOutputs;
    for (int k = n - 1; k >= 0; --k) {
        const float limit = GetLimit(unsigned(k));
        // Unset and NaN limits fail this test.
        if (!(limit >= unsetBelow))
            continue;
        // The first qualifying output takes the input, even when nothing is connected to it.
        if (m_Value >= limit) {
            CallSignal(k, data);
            return;
        }
    }
}

// Uses index directly as the signal number, while the INT, FLOAT and STRING switches add the first
// index of their own outputs. SwitchVOID has no override, so its inputs end here with the null
// data ignored.
void SwitchBase::CallSignal(int index, const void*) {
    // Fresh for every emission: a receiver may write through the pointer.
    const long long zero = 0;
    EmitSignal(index, &zero);
}

float SwitchBase::GetLimit(unsigned) {
    return unsetLimit;
}

// ---- the typed members -----------------------------------------------------------------------

float SwitchLimits::GetLimit(unsigned index) {
    // The unsigned comparison also catches a negative index converted by a caller, since it
    // becomes a very large number.
    return index < unsigned(maxOutputs) ? m_limits[index] : unsetLimit;
}

// signalsIndex is a reference to the calling class's own index, so each typed class must pass its
// own; FireOutput later adds the output index to it. The type string must match the parameter of
// the input handler, because the data travels as an untyped pointer.
void SwitchLimits::AddTypedMembers(GLTargetDesc& desc, GLFloatPVP* limitProvider, const char* type,
                                   const GLSetter& input, int& signalsIndex) {
    desc.AddPropertyArray<&SwitchLimits::Setlimit_, &SwitchLimits::Getlimit_>("limit_", maxOutputs, 1,
                                                                              limitProvider, 0);
    desc.AddSlot("input", type, input);
    desc.AddSignalArray("Signal", maxOutputs, 1, type, signalsIndex);
}

GL_IMPLEMENT_TARGET(SwitchVOID)

void SwitchVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*SwitchBase::GetDescStatic(), registered, "SwitchVOID", &SwitchVOID::Create, false);
    // The default is the unset marker, not 0: a limit of 0 would qualify for every level of 0 or
    // more. Being static, the provider stays valid after setup returns.
    static GLFloatPVP p_limit_(unsetLimit);
    AddTypedMembers(desc, &p_limit_, "void", GLSetter::Make<&SwitchVOID::SlotHandlerinput>(),
                    SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(SwitchINT)

void SwitchINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*SwitchBase::GetDescStatic(), registered, "SwitchINT", &SwitchINT::Create, false);
    static GLFloatPVP p_limit_(unsetLimit);
    AddTypedMembers(desc, &p_limit_, "Qo::s64", GLSetter::Make<&SwitchINT::Oninput>(), SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(SwitchFLOAT)

void SwitchFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*SwitchBase::GetDescStatic(), registered, "SwitchFLOAT", &SwitchFLOAT::Create, false);
    static GLFloatPVP p_limit_(unsetLimit);
    AddTypedMembers(desc, &p_limit_, "float", GLSetter::Make<&SwitchFLOAT::Oninput>(), SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(SwitchSTRING)

void SwitchSTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*SwitchBase::GetDescStatic(), registered, "SwitchSTRING", &SwitchSTRING::Create, false);
    static GLFloatPVP p_limit_(unsetLimit);
    AddTypedMembers(desc, &p_limit_, "GLUcs2", GLSetter::Make<&SwitchSTRING::Oninput>(),
                    SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

// ---- the same under other names --------------------------------------------------------------

GL_IMPLEMENT_TARGET(SwitchInt)

void SwitchInt::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The input slot and CallSignal are inherited, so firing uses the output index stored by the
    // setup of SwitchINT. The two classes below follow the same pattern with their own parents.
    desc.SetupFrom(*SwitchINT::GetDescStatic(), registered, "SwitchInt", &SwitchInt::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(SwitchFloat)

void SwitchFloat::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*SwitchFLOAT::GetDescStatic(), registered, "SwitchFloat", &SwitchFloat::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(SwitchString)

void SwitchString::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*SwitchSTRING::GetDescStatic(), registered, "SwitchString", &SwitchString::Create, false);
    GLTarget::RegisterTarget(&desc);
}
