/*
 * Fills an array from the limits of a switch, limit k going to item k as a float. Oncopy does the
 * work, and Reset runs it again while m_autoCopy is on.
 */
#include "ZIvozo/Common/Logic/SetupArrayFromSwitch.h"

GL_IMPLEMENT_TARGET(SetupArrayFromSwitchForLooter)

void SetupArrayFromSwitchForLooter::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef SetupArrayFromSwitchForLooter S;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "SetupArrayFromSwitchForLooter", &S::Create,
                   false);
    static GLBoolPVP p_autoCopy(true);
    static GLObjectPVPSwitchBase p_switch;
    static GLObjectPVPArrayBase p_array;
    desc.AddProperty<&S::SetautoCopy, &S::GetautoCopy>("autoCopy", &p_autoCopy,
                                                       GLConstants::propertyFlagSerializable);
    desc.AddProperty<&S::Setswitch, &S::Getswitch>("switch", &p_switch,
                                                   GLConstants::propertyFlagSerializable);
    desc.AddProperty<&S::Setarray, &S::Getarray>("array", &p_array, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&S::SlotHandlercopy>("copy");
    GLTarget::RegisterTarget(&desc);
}

void SetupArrayFromSwitchForLooter::Oncopy() {
    // Either reference may be null, in which case nothing is written; Reset relies on this and
    // makes no check of its own.
    if (!m_switch || !m_array)
        return;
    // The switch's size is read at every step; the array keeps to its own items.
    for (unsigned k = 0; k < m_switch->size; ++k)
        m_array->SetItemAsFloat(k, m_switch->GetLimit(k));
}

void SetupArrayFromSwitchForLooter::Reset() {
    if (m_autoCopy)
        Oncopy();
}
