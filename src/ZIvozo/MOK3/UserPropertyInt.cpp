/*
 * Turns slot calls from the table logic into reads and writes of one named integer in the
 * installed store. The logic side carries 64-bit values and the store 32-bit ones, so values
 * narrow on the way in and widen on the way out. No stored value is cached here: Get and Inc ask
 * the store on every call, and only Get emits Value.
 */
#include "ZIvozo/MOK3/UserPropertyInt.h"

#include <cstdint>

UserPropertyInterface* UserPropertyInt::m_Interface = nullptr;

namespace {

// The low 32 bits, as the interface stores them.
int Low32(long long value) {
    // Drops the high half: 4294967301 (2^32 + 5) becomes 5, and 4294967295 becomes -1.
    return int(uint32_t(uint64_t(value)));
}

} // namespace

GL_IMPLEMENT_TARGET(UserPropertyInt)

void UserPropertyInt::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "UserPropertyInt", &UserPropertyInt::Create,
                   false);
    desc.versionFrom = 31;
    // Static, so the address handed to the descriptor stays valid after this function returns.
    static GLStringPVP nameProvider("");
    desc.AddProperty<&UserPropertyInt::SetPropertyName, &UserPropertyInt::GetPropertyName>("PropertyName",
                                                                                           &nameProvider, 2);
    static GLInt64PVP defaultProvider(0);
    desc.AddProperty<&UserPropertyInt::SetDefaultValue, &UserPropertyInt::GetDefaultValue>(
        "DefaultValue", &defaultProvider, 2);
    desc.AddSlot<&UserPropertyInt::OnSetDefault>("SetDefault");
    desc.AddSlot<&UserPropertyInt::OnGet>("Get");
    desc.AddSlot<&UserPropertyInt::OnSet>("Set");
    desc.AddSlot<&UserPropertyInt::OnInc>("Inc");
    desc.AddSignal("Value", "Qo::s64", SignalValueIndex());
    GLTarget::RegisterTarget(&desc);
}

void UserPropertyInt::OnSetDefault() {
    if (UserPropertyInterface* store = m_Interface)
        store->SetUserProperty(PropertyName, Low32(DefaultValue));
}

void UserPropertyInt::OnSet(const long long& value) {
    if (UserPropertyInterface* store = m_Interface)
        store->SetUserProperty(PropertyName, Low32(value));
}

void UserPropertyInt::OnGet() {
    int stored = Low32(DefaultValue);
    UserPropertyInterface* store = m_Interface;
    if (store && store->GetUserProperty(PropertyName, stored)) {
        EmitValue(SignalValueIndex(), static_cast<long long>(stored));
        return;
    }
    // The default goes out unnarrowed: 4294967301 is emitted whole here, though SetDefault would
    // store it as 5.
    EmitValue(SignalValueIndex(), DefaultValue);
}

void UserPropertyInt::OnInc() {
    UserPropertyInterface* store = m_Interface;
    if (!store)
        return;
    int stored = Low32(DefaultValue);
    // A name without a value counts from the default: with default 5, the first Inc stores 6.
    const int current = store->GetUserProperty(PropertyName, stored) ? stored : Low32(DefaultValue);
    // Wraps at the 32-bit end without an overflow.
    const int next = int(uint32_t(current) + 1u);
    // Read again, so an interface removed during the GetUserProperty call is not written to.
    if ((store = m_Interface))
        store->SetUserProperty(PropertyName, next);
}
