/*
 * Chooses between a table's icon and an explicit texture and hands the choice to the animated
 * plane. A table id of -1 selects the explicit texture; another id is looked up in the table list
 * at each refresh. The setters only store the choice while the component is inactive, and Activate
 * then brings it onto the plane.
 */
#include "KEL_GUI/InfoPane/TableIconComponent.h"

#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"

QO_RTI_DEFINE(cTableIconComponent, "cTableIconComponent");

cTableIconComponent::cTableIconComponent() {
    Init();
}

cTableIconComponent::cTableIconComponent(GUI::cGUIComponentGroup* group,
                                         const Qo::SharedPointer<cGUIQOMovie>& movie,
                                         const Qo::PureString& nodeName, int id)
    : cAnimatedPlaneComponent(group, movie, nodeName, id) {
    Init();
}

void cTableIconComponent::Init() {
    m_TablesHandler.Register(
        gTableInfoHolder.changed,
        Qo::Delegate<void()>::create<cTableIconComponent, &cTableIconComponent::OnTablesChanged>(*this));
}

// The holder's event is bound to this object, so the registration must not outlast it.
cTableIconComponent::~cTableIconComponent() {
    m_TablesHandler.Unregister();
}

void cTableIconComponent::Activate() {
    ShowIcon();
    cAnimatedPlaneComponent::Activate();
}

void cTableIconComponent::SetTableID(int id) {
    m_Texture = Qo::SharedPointer<Qo::Texture>();
    if (id == m_TableID)
        return;
    m_TableID = id;
    if (IsFlagSet(GUI::ComponentFlag_Active))
        ShowIcon();
}

void cTableIconComponent::SetTexture(const Qo::SharedPointer<Qo::Texture>& texture) {
    if (m_TableID == -1 && texture.get() == m_Texture.get())
        return;
    m_TableID = -1;
    m_Texture = texture;
    if (IsFlagSet(GUI::ComponentFlag_Active))
        ShowIcon();
}

Qo::Texture* cTableIconComponent::ChosenTexture() const {
    if (m_TableID == -1)
        return m_Texture.get();
    const Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableID);
    if (entry.get() == nullptr)
        return nullptr;
    // A group switches to the unlocked icon only once the holder reports it fully purchased; other
    // entries keep their ordinary icon.
    if (entry->IsGroup() && gTableInfoHolder.IsGroupFullyPurchased(entry->guiCategory))
        return entry->GetIconTextureUnlocked();
    return entry->GetIconTexture();
}

void cTableIconComponent::ShowIcon() {
    Qo::Texture* texture = ChosenTexture();
    if (texture == nullptr) {
        ChangeTexture(nullptr);
        return;
    }
    m_Handle.m_Texture = texture;
    ChangeTexture(&m_Handle);
}

void cTableIconComponent::OnTablesChanged() {
    // An explicit texture does not depend on the table list, and an inactive component catches up
    // in Activate.
    if (IsFlagSet(GUI::ComponentFlag_Active) && m_TableID != -1)
        ShowIcon();
}
