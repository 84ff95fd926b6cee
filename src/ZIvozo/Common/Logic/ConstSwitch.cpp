/*
 * Routes an input by comparing it with a list of constant limits. Each class passes its names,
 * types and limit provider to SetupConst, which registers the common members. On input, the class
 * gives FindOutput a test for a single limit, and the index that comes back selects an output
 * signal, or "Else" when it is -1. Outputs fire through FireVoid; "Else" forwards the input except
 * in ConstDiverterVOID.
 */
#include "ZIvozo/Common/Logic/ConstSwitch.h"

namespace {

constexpr int outputCount = ConstSwitchINT::maxOutputs;
// The unset limits: the smallest 64-bit integer and -FLT_MAX.
constexpr long long unsetInt = GLConstants::invalidS64;
constexpr float unsetFloat = -0x1.fffffep+127f;
// The constant switches' limits are saved in old saves only.
constexpr unsigned lastSwitchLimitsVersion = 8;

// The highest of the first n outputs whose limit qualifies, -1 for none.
template <class Limit, class Qualifies> int FindOutput(const Limit* limits, int n, Qualifies qualifies) {
    // The size comes from the object, while the limits array has a fixed length, so the scan must
    // not go past it.
    if (n > outputCount)
        n = outputCount;
    // Scanning downwards makes the first hit the highest-numbered one, so limits need not be
    // sorted. With limits 10 and 5, an input of 12 takes the second output although 10 is nearer.
    for (int k = n - 1; k >= 0; --k) {
        if (qualifies(limits[k]))
            return k;
    }
    return -1;
}

// Outputs carry no value: a fresh 64-bit zero, which a receiver may write through.
void FireVoid(GLTarget* object, int signalIndex) {
    const long long zero = 0;
    object->EmitSignal(signalIndex, &zero);
}

template <class C, class Limit>
void SetupConst(GLTargetDesc& desc, bool* registered, const char* name, GLCreateFunction create,
                GLPropertyValueProvider<Limit>* limitProvider, unsigned lastLimitsVersion,
                const char* inputType, const GLSetter& input, const char* elseType) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, name, create, false);
    desc.SetMaxSize(outputCount);
    // Array names start at 1: "limit_1" is m_limits[0] and belongs to "Signal1". lastLimitsVersion
    // is the last save version that holds the limits; the diverters pass the largest unsigned
    // value, so theirs has no practical end.
    desc.AddPropertyArray<&C::Setlimit_, &C::Getlimit_>(
        "limit_", outputCount, 1, limitProvider, GLConstants::propertyFlagSerializable, 0, lastLimitsVersion);
    desc.AddSlot("input", inputType, input);
    desc.AddSignal("Else", elseType, C::SignalElseIndex());
    desc.AddSignalArray("Signal", outputCount, 1, "void", C::SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

} // namespace

// ---- constant switches -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ConstSwitchINT)

void ConstSwitchINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    static GLInt64PVP p_limit_(unsetInt);
    SetupConst<ConstSwitchINT>(desc, registered, "ConstSwitchINT", &ConstSwitchINT::Create, &p_limit_,
                               lastSwitchLimitsVersion, "Qo::s64", GLSetter::Make<&ConstSwitchINT::Oninput>(),
                               "Qo::s64");
}

void ConstSwitchINT::Oninput(const long long& value) {
    const long long x = value;
    // With limits 0, 10, 20 and size 3, an input of 15 gives k = 1 and fires "Signal2"; -1 gives
    // no hit and goes to "Else". The unset test is needed because every input is at or above the
    // smallest integer, so an unset limit would otherwise catch them all.
    const int k =
        FindOutput(m_limits, size, [x](long long limit) { return limit != unsetInt && x >= limit; });
    if (k >= 0)
        FireVoid(this, SignalSignalsIndex() + k);
    else
        EmitSignal(SignalElseIndex(), &value);
}

GL_IMPLEMENT_TARGET(ConstSwitchFLOAT)

void ConstSwitchFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    static GLFloatPVP p_limit_(unsetFloat);
    SetupConst<ConstSwitchFLOAT>(desc, registered, "ConstSwitchFLOAT", &ConstSwitchFLOAT::Create, &p_limit_,
                                 lastSwitchLimitsVersion, "float",
                                 GLSetter::Make<&ConstSwitchFLOAT::Oninput>(), "float");
}

void ConstSwitchFLOAT::Oninput(const float& value) {
    const float x = value;
    // NaN limits are not above -FLT_MAX, and a NaN input is at or above no limit.
    const int k = FindOutput(m_limits, size, [x](float limit) { return limit > unsetFloat && x >= limit; });
    // A limit of minus infinity counts as unset too, and an input of plus infinity takes the
    // highest-numbered set limit.
    if (k >= 0)
        FireVoid(this, SignalSignalsIndex() + k);
    else
        EmitSignal(SignalElseIndex(), &value);
}

// ---- constant diverters ----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ConstDiverterVOID)

void ConstDiverterVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    static GLInt64PVP p_limit_(unsetInt);
    SetupConst<ConstDiverterVOID>(desc, registered, "ConstDiverterVOID", &ConstDiverterVOID::Create,
                                  &p_limit_, 0xFFFFFFFFu, "Qo::s64",
                                  GLSetter::Make<&ConstDiverterVOID::Oninput>(), "void");
}

void ConstDiverterVOID::Oninput(const long long& value) {
    const long long x = value;
    // When limits repeat, the highest number wins: with 5, 7, 5 an input of 5 fires "Signal3".
    const int k =
        FindOutput(m_limits, size, [x](long long limit) { return limit != unsetInt && x == limit; });
    FireVoid(this, k >= 0 ? SignalSignalsIndex() + k : SignalElseIndex());
}

GL_IMPLEMENT_TARGET(ConstDiverterINT)

void ConstDiverterINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    static GLInt64PVP p_limit_(unsetInt);
    SetupConst<ConstDiverterINT>(desc, registered, "ConstDiverterINT", &ConstDiverterINT::Create, &p_limit_,
                                 0xFFFFFFFFu, "Qo::s64", GLSetter::Make<&ConstDiverterINT::Oninput>(),
                                 "Qo::s64");
}

void ConstDiverterINT::Oninput(const long long& value) {
    const long long x = value;
    // The unset test matters only for an input equal to the smallest integer, which would
    // otherwise match every unset limit; it goes to "Else" instead.
    const int k =
        FindOutput(m_limits, size, [x](long long limit) { return limit != unsetInt && x == limit; });
    if (k >= 0)
        FireVoid(this, SignalSignalsIndex() + k);
    else
        EmitSignal(SignalElseIndex(), &value);
}
