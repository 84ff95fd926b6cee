/*
 * Registers the descriptors of the check-point classes. The base descriptor holds the one text
 * property, and each typed descriptor takes the base as its parent and adds an "input" slot. The
 * typed classes go through one shared helper, so they differ only in name, argument type and
 * handler.
 */
#include "ZIvozo/Common/LogicControl/AssertBox.h"

namespace {

// The slot's type string is handed in, not deduced from the handler: the VOID box's handler takes
// a long long, yet its slot must be declared "void".
template <class C>
void SetupTypedAssertBox(GLTargetDesc& desc, bool* registered, const char* name, const char* type,
                         const GLSetter& input) {
    desc.SetupFrom(*AssertBoxBase::GetDescStatic(), registered, name, &C::Create, false);
    desc.AddSlot("input", type, input);
    GLTarget::RegisterTarget(&desc);
}

} // namespace

GL_IMPLEMENT_TARGET(AssertBoxBase)

void AssertBoxBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "AssertBoxBase", &AssertBoxBase::Create, false);
    // Static because the descriptor is given the provider's address, which has to outlive this
    // call.
    static GLUcs2PVP p_haFalse_akkor_megall;
    desc.AddProperty<&AssertBoxBase::SethaFalse_akkor_megall, &AssertBoxBase::GethaFalse_akkor_megall>(
        "haFalse_akkor_megall", &p_haFalse_akkor_megall, GLConstants::propertyFlagSerializable);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(AssertBoxVOID)

void AssertBoxVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The handler's long long parameter is ignored; only the "void" given here describes the slot.
    SetupTypedAssertBox<AssertBoxVOID>(desc, registered, "AssertBoxVOID", "void",
                                       GLSetter::Make<&AssertBoxVOID::SlotHandlerinput>());
}

GL_IMPLEMENT_TARGET(AssertBoxINT)

void AssertBoxINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupTypedAssertBox<AssertBoxINT>(desc, registered, "AssertBoxINT", "Qo::s64",
                                      GLSetter::Make<&AssertBoxINT::Oninput>());
}

GL_IMPLEMENT_TARGET(AssertBoxFLOAT)

void AssertBoxFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupTypedAssertBox<AssertBoxFLOAT>(desc, registered, "AssertBoxFLOAT", "float",
                                        GLSetter::Make<&AssertBoxFLOAT::Oninput>());
}

GL_IMPLEMENT_TARGET(AssertBoxSTRING)

void AssertBoxSTRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    SetupTypedAssertBox<AssertBoxSTRING>(desc, registered, "AssertBoxSTRING", "GLUcs2",
                                         GLSetter::Make<&AssertBoxSTRING::Oninput>());
}
