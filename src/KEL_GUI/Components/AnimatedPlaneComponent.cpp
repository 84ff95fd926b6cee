/*
 * Shows one texture on a plane and swaps it in steps that Update takes: Out, Waiting, In, Idle.
 * ChangeTexture puts the new texture in m_Pending and starts the out clip; m_Shown keeps the old
 * one until that clip has ended and is then filled from m_Pending. While the component is
 * inactive, a change is just stored, and Activate shows it without a clip.
 */
#include "KEL_GUI/Components/AnimatedPlaneComponent.h"

#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/Components/ComponentHelpers.h"

using namespace KELWidgets;

void cAnimatedPlaneComponent::SetupNodes() {
    BindBelow(m_NodeOwner, m_Anim, "Anim");
    BindBelow(m_NodeOwner, m_Plane, "Plane");
}

cGUIQOPlaneNode* cAnimatedPlaneComponent::Plane() const {
    return m_Plane.IsValid() ? m_Plane.AsPlane() : nullptr;
}

void cAnimatedPlaneComponent::ShowTexture() {
    // The plane is given the address of the member m_Shown, so the code that destroys m_Shown in
    // Update turns the plane to its default texture first.
    m_Shown.Upload();
    if (cGUIQOPlaneNode* plane = Plane())
        plane->SetTexture(&m_Shown);
}

void cAnimatedPlaneComponent::ChangeTexture(cGUIQOTexture* texture) {
    cGUIQOPlaneNode* plane = Plane();
    cGUIQOTexture* wanted =
        texture != nullptr ? texture : (plane != nullptr ? plane->GetDefaultTexture() : nullptr);
    // Compares with the texture the plane is heading for: m_Shown when idle or coming in,
    // m_Pending during a swap. Asking for the same one again must not restart the clip.
    const cGUIQOTexture& inUse = m_State == State_Idle || m_State == State_In ? m_Shown : m_Pending;
    const Qo::Texture* wantedTexture = wanted != nullptr ? wanted->GetTexture() : nullptr;
    if (wantedTexture == inUse.GetTexture())
        return;
    // A texture given directly replaces a file name set earlier; otherwise Activate would load
    // that file over it.
    m_PendingName = Qo::PureString();
    if (wanted != nullptr)
        m_Pending.Create(*wanted);
    else
        m_Pending.Destroy();
    if (!IsFlagSet(GUI::ComponentFlag_Active))
        return;
    m_State = State_Out;
    PlayClip(AnimOf(m_Anim), ClipIndex(AnimOf(m_Anim), "out"));
}

void cAnimatedPlaneComponent::Update(float) {
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    switch (m_State) {
    case State_Out:
        if (Finished(anim)) {
            if (cGUIQOPlaneNode* plane = Plane())
                plane->SetDefaultTexture(true);
            m_Shown.Destroy();
            m_State = State_Waiting;
        }
        break;
    case State_Waiting:
        // Checked each update, so the plane keeps its default texture for as long as the loading
        // takes.
        if (m_Pending.IsLoaded()) {
            m_Shown.Create(m_Pending);
            ShowTexture();
            m_State = State_In;
            PlayClip(anim, ClipIndex(anim, "in"));
        }
        break;
    case State_In:
        if (Finished(anim))
            m_State = State_Idle;
        break;
    default:
        break;
    }
}

void cAnimatedPlaneComponent::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    // A name set by SetPendingName goes before a texture already in m_Pending.
    if (m_PendingName.getLength() > 0) {
        m_Pending.Create(m_PendingName, true);
        m_Pending.Upload();
    }
    if (m_Pending.IsLoaded()) {
        m_Shown.Create(m_Pending);
        ShowTexture();
    } else if (cGUIQOPlaneNode* plane = Plane()) {
        plane->SetDefaultTexture(true);
    }
    m_State = State_Idle;
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    // The plane stands as if "in" had just ended, which fits State_Idle: activation plays no clip.
    PoseAtEnd(anim, ClipIndex(anim, "in"));
}

void cAnimatedPlaneComponent::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
}

void cAnimatedPlaneComponent::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    // The plane is touched only while its movie exists and is shown; the textures are released
    // either way.
    if (m_NodeOwner.m_Movie && m_NodeOwner.m_Movie->m_Shown)
        if (cGUIQOPlaneNode* plane = Plane())
            plane->SetDefaultTexture(true);
    m_Shown.Destroy();
    m_Pending.Destroy();
    // The name is forgotten too, so the next activation shows the default texture unless a name or
    // texture is set again.
    m_PendingName = Qo::PureString();
}
