/*
 * Registers two logic targets, each with an identifier property and a "Get" slot that answers by
 * emitting signals. SetupTargetDesc ties the property and slot names used by logic files to the
 * C++ members. After that, a "Get" call on an Upgrade reads value and sends it out in up to three
 * forms, with RoundedValue() making the integer one.
 */
#include "ZIvozo/MOK3/Booster.h"

#include "ZIvozo/Common/Core/GLEnumPVP.h"

// ---- Booster ---------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Booster)

void Booster::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Booster", &Booster::Create, false);
    desc.versionFrom = 20;
    // Static because the descriptor receives its address, which must stay valid after this
    // function returns.
    static GLInt64PVP boosterIdProvider(0);
    desc.AddProperty<&Booster::SetBoosterID, &Booster::GetBoosterID>("BoosterID", &boosterIdProvider, 2);
    desc.AddSlot<&Booster::OnGet>("Get");
    desc.AddSignal("Value", "Qo::s64", SignalValueIndex());
    GLTarget::RegisterTarget(&desc);
}

// ---- Upgrade ---------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Upgrade)

void Upgrade::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Upgrade", &Upgrade::Create, false);
    desc.versionFrom = 20;
    static GLInt64PVP upgradeIdProvider(0);
    desc.AddProperty<&Upgrade::SetUpgradeID, &Upgrade::GetUpgradeID>("UpgradeID", &upgradeIdProvider, 3, 0,
                                                                     25);
    static GLStringPVP upgradeStringIdProvider("");
    desc.AddProperty<&Upgrade::SetUpgradeStringID, &Upgrade::GetUpgradeStringID>(
        "UpgradeStringID", &upgradeStringIdProvider, 2, 26, 27);
    static UpgradeTypePVP upgradeTypeProvider(0);
    desc.AddProperty<&Upgrade::SetUpgradeType, &Upgrade::GetUpgradeType>("UpgradeType", &upgradeTypeProvider,
                                                                         0, 28);
    desc.AddSlot<&Upgrade::OnGet>("Get");
    desc.AddSignal("IntValue", "Qo::s64", SignalIntValueIndex());
    desc.AddSignal("FloatValue", "float", SignalFloatValueIndex());
    desc.AddSignal("BoolValue", "bool", SignalBoolValueIndex());
    desc.AddSignal("Value", "Qo::s64", SignalValueIndex());
    GLTarget::RegisterTarget(&desc);
}

// Adding 0.5 and cutting toward zero rounds non-negative input to nearest: 2.4 becomes 2.9 and
// gives 2, 2.5 becomes 3.0 and gives 3. Negative input differs: -2.7 becomes -2.2 and gives -2.
int Upgrade::RoundedValue(float v) {
    const float shifted = v + 0.5f;
    // NaN is the one value unequal to itself. It must go first, since both range tests below are
    // false for it and converting it to int is undefined.
    if (!(shifted == shifted))
        return 0;
    // The bound is 2 to the power 31, which a float holds exactly; 2147483647 has no exact float.
    if (shifted >= 2147483648.0f)
        return 2147483647;
    if (shifted <= -2147483648.0f)
        return -2147483647 - 1;
    return int(shifted);
}

void Upgrade::OnGet() {
    // Each value is taken afresh: a receiver of one may have written through the pointer.
    if (IsConnected(SignalIntValueIndex())) {
        const long long asInt = RoundedValue(value);
        EmitValue(SignalIntValueIndex(), asInt);
    }
    if (IsConnected(SignalFloatValueIndex())) {
        const float asFloat = value;
        EmitValue(SignalFloatValueIndex(), asFloat);
    }
    if (IsConnected(SignalBoolValueIndex())) {
        // Tests the unrounded value, so 0.3 gives true here while the integer signal carries 0.
        const bool asBool = value != 0.0f;
        EmitValue(SignalBoolValueIndex(), asBool);
    }
}
