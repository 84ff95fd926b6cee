/*
 * Runs the life cycle of a group's components and passes their events to one receiver. Adding a
 * component hands its ownership to the group, which walks its list for each life-cycle step and
 * deletes the components at the end. The group's state bits decide whether Update does anything,
 * and the components' own flags decide which of them are updated or deactivated.
 */
#include "GUI/GUIComponent.h"

namespace GUI {

tAbstractClassRTI cGUIComponent::s_ClassRTI(Qo::PureString("cGUIComponent"));

cGUIComponent::cGUIComponent(cGUIComponentGroup* group, int id) : m_ID(id) {
    // Runs while the derived part is not yet built, so AddComponent may store the pointer but must
    // not call the component's virtual methods.
    if (group != nullptr)
        group->AddComponent(this);
}

cGUIComponent::cGUIComponent() {}

void cGUIComponent::GenerateEvent(int kind) const {
    if (m_Group != nullptr)
        m_Group->OnComponentEvent(kind, m_ID);
}

cGUIComponentGroup::~cGUIComponentGroup() {
    for (int i = 0; i < m_Components.getCount(); ++i)
        delete m_Components[i];
    m_Components.removeAll();
}

void cGUIComponentGroup::Initialize() {
    for (int i = 0; i < m_Components.getCount(); ++i)
        m_Components[i]->Initialize();
}

void cGUIComponentGroup::PostInitialize() {
    for (int i = 0; i < m_Components.getCount(); ++i)
        m_Components[i]->PostInitialize();
}

void cGUIComponentGroup::Activate() {
    if (IsActive())
        return;
    // Set before the walk, so a component that calls back into Activate returns at the check
    // above.
    m_State |= State_Active;
    for (int i = 0; i < m_Components.getCount(); ++i) {
        cGUIComponent* component = m_Components[i];
        if (component->IsFlagSet(ComponentFlag_AutoActivate))
            component->Activate();
    }
}

void cGUIComponentGroup::Update(float dt) {
    if (!IsProcessing())
        return;
    // Rebuilt on every update: the bit returns only if a component still carries its own
    // deactivating flag after its Update. Once the last one finishes in an inactive group, the
    // state goes from 2 to 0 and later updates return at once.
    m_State &= ~uint32_t(State_Deactivating);
    for (int i = 0; i < m_Components.getCount(); ++i) {
        cGUIComponent* component = m_Components[i];
        // IsFlagSet is true when either bit is set, so components animating out are still updated.
        if (!component->IsFlagSet(ComponentFlag_Active | ComponentFlag_Deactivating))
            continue;
        component->Update(dt);
        if (component->IsFlagSet(ComponentFlag_Deactivating))
            m_State |= State_Deactivating;
    }
}

void cGUIComponentGroup::Deactivate() {
    if (!IsActive())
        return;
    // The bit is set even when nothing animates, and the next Update clears it.
    m_State = (m_State & ~uint32_t(State_Active)) | State_Deactivating;
    for (int i = 0; i < m_Components.getCount(); ++i) {
        cGUIComponent* component = m_Components[i];
        if (component->IsFlagSet(ComponentFlag_Active))
            component->Deactivate();
    }
}

void cGUIComponentGroup::Deactivated() {
    // Ends the group at once and tells every component, whatever its flags.
    m_State &= ~uint32_t(State_Active | State_Deactivating);
    for (int i = 0; i < m_Components.getCount(); ++i)
        m_Components[i]->Deactivated();
}

void cGUIComponentGroup::OnComponentEvent(int kind, int id) {
    m_EventReceiver(kind, id);
}

void cGUIComponentGroup::AddComponent(cGUIComponent* component) {
    if (component == nullptr)
        return;
    component->m_Group = this;
    m_Components.add(component);
}

int cGUIComponentGroup::FindComponent(int id) const {
    for (int i = 0; i < m_Components.getCount(); ++i) {
        if (m_Components[i]->m_ID == id)
            return i;
    }
    return -1;
}

cGUIComponent* cGUIComponentGroup::GetComponent(int id, cClassRTIBase* cls) const {
    return GetComponentByIndex(FindComponent(id), cls);
}

cGUIComponent* cGUIComponentGroup::GetComponentByIndex(int index, cClassRTIBase*) const {
    if (index < 0 || index >= m_Components.getCount())
        return nullptr;
    return m_Components[index];
}

void cGUIComponentGroup::ActivateComponent(int id) {
    ActivateComponentByIndex(FindComponent(id));
}

void cGUIComponentGroup::ActivateComponentByIndex(int index) {
    cGUIComponent* component = GetComponentByIndex(index, nullptr);
    if (component != nullptr && !component->IsFlagSet(ComponentFlag_Active))
        component->Activate();
}

void cGUIComponentGroup::DeactivateComponent(int id, bool now) {
    DeactivateComponentByIndex(FindComponent(id), now);
}

void cGUIComponentGroup::DeactivateComponentByIndex(int index, bool now) {
    cGUIComponent* component = GetComponentByIndex(index, nullptr);
    if (component == nullptr || !component->IsFlagSet(ComponentFlag_Active))
        return;
    component->Deactivate();
    // Finishes without waiting for the closing animation.
    if (now)
        component->Deactivated();
}

} // namespace GUI
