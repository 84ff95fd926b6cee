/*
 * Runs the skin choice as a preview that can still be undone, followed by a commit. A focus event
 * from the icon matrix starts a countdown, OnUpdate runs it down, and Preview then changes only
 * the GUI skin. Opening an icon is what writes gActiveTableID and the base entry's active skin.
 * Deactivate applies gActiveTableID again, which drops an uncommitted preview and keeps a
 * committed one. The skins offered belong to whatever gActiveTableID holds when StartActivation
 * runs, so Activate has to settle that id first.
 */
#include "KEL_GUI/Screens/SkinSelectorScreen.h"

#include "App/GameObject.h"
#include "App/PlatformUtilities.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovie.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/TableCollectionComponent.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"

QO_RTI_DEFINE(cSkinSelectorScreen, "cSkinSelectorScreen");

void cSkinSelectorScreen::OnInitialize(Qo::LoadRepository& repository) {
    cDelayedActivationScreen::OnInitialize(repository);
    m_Matrix.Create(*this, Id_Matrix, false);
    if (m_Screen != nullptr)
        m_Screen->AutoRegisterTouchableComponents(true);
}

void cSkinSelectorScreen::OnUpload(Qo::UploadRepository& repository) {
    cDelayedActivationScreen::OnUpload(repository);
    m_Matrix.Upload(repository);
}

void cSkinSelectorScreen::OnPostInitialize() {
    cDelayedActivationScreen::OnPostInitialize();
    m_Matrix.Upload();
}

void cSkinSelectorScreen::SetupNodes() {
    if (m_Screen != nullptr)
        m_Anim.Set(m_Screen->m_Movie, Qo::PureString("Root.Anim"));
}

// With no active table the first entry of the table list stands in, so that StartActivation has an
// owner for the matrix. An empty list leaves the id at -1.
void cSkinSelectorScreen::Activate(int flags) {
    cDelayedActivationScreen::Activate(flags);
    ActivateInfoPane();
    if (gActiveTableID == -1 && gTableInfoHolder.GetTableInfoCount() > 0)
        gActiveTableID = gTableInfoHolder.GetTableInfo(0)->contextId;
}

void cSkinSelectorScreen::StartActivation() {
    ActivateButtonLayer();
    cTableCollectionComponent* matrix = GetMatrix();
    if (matrix != nullptr) {
        matrix->SetSkinOwner(gActiveTableID);
        matrix->Activate();
        if (m_NavigationLayout != nullptr)
            m_NavigationLayout->SetFocused(&matrix->m_NavNode);
    }
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim))
        KELWidgets::PlayClip(anim, KELWidgets::ClipIndex(anim, "in"));
    // The icons are placed from world matrices, so the movie's tree is brought up to date after
    // the clip starts and before the icons read it.
    if (m_Screen != nullptr && m_Screen->m_Movie && m_Screen->m_Movie->m_Root != nullptr)
        m_Screen->m_Movie->m_Root->ValidateWorldMatrix();
    if (matrix != nullptr)
        matrix->UpdateIconsWorldMatrix();
    Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID);
    // Only a base table gets a title here. Its text key is the short name plus a suffix: a short
    // name ABC gives ABC_SELECT_SKIN.
    if (entry && entry->IsBaseTable() && GUI::gGUI.m_Host != nullptr) {
        Qo::EmbeddedString<TitleKeyLength> key;
        key.format("%n_SELECT_SKIN", entry->GetShortName());
        SetTitle(GUI::gGUI.m_Host->GetText(key.getPureString()), 0);
    }
    const bool focused = matrix != nullptr && m_NavigationLayout != nullptr &&
                         m_NavigationLayout->GetFocusedNode() == &matrix->m_NavNode;
    m_LastAnnounced = focused ? gActiveTableID : -1;
    // A countdown left from before is dropped, so the active table's skin set on the next line is
    // not replaced by a stale preview.
    m_SelectionCountdown = 0;
    ActivateGUISkin(gActiveTableID);
}

bool cSkinSelectorScreen::OnActivate(float) {
    if (cTableCollectionComponent* matrix = GetMatrix())
        matrix->UpdateIconsWorldMatrix();
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    return anim == nullptr || KELWidgets::Finished(anim);
}

// Each new icon focus restarts the full delay, so moving quickly across the matrix previews only
// the icon where the focus stops. Resetting the announced id lets the name be spoken again even
// when the focus returns to the same icon.
void cSkinSelectorScreen::OnComponentEvent(int kind, int id) {
    cDelayedActivationScreen::OnComponentEvent(kind, id);
    if (kind == TableCollectionEvent_IconFocused && id == Id_Matrix) {
        m_SelectionCountdown = SelectionDelay;
        m_LastAnnounced = -1;
        return;
    }
    if (kind == TableCollectionEvent_Open)
        OpenIcon(id);
}

void cSkinSelectorScreen::OpenIcon(int index) {
    int id = -1;
    Qo::SharedPointer<cTableInfoBase> skin = m_Matrix.IconEntry(index, id);
    if (!skin || !skin->IsVisible())
        return;
    // A skin whose type lies below kObtainable leads to the trailer instead, and the active skin
    // stays as it was.
    if (skin->type < cTableInfoBase::kObtainable) {
        watchTrailer(-1);
        return;
    }
    // The id must be stored before NavBack, because Deactivate shows the skin of gActiveTableID.
    gActiveTableID = id;
    if (skin->baseEntry != nullptr)
        skin->baseEntry->SetActiveSkin(id);
    ActivateGUISkin(id);
    // The press sound is the fallback for a name that could not be played.
    if (!cCollectionMatrixParts::PlayNameVO(skin->GetNameVO()))
        cCollectionMatrixParts::PlayPressSound();
    if (m_Collection != nullptr)
        m_Collection->NavBack(1, 0, 0);
}

void cSkinSelectorScreen::Preview() {
    cTableCollectionComponent* matrix = GetMatrix();
    const int selected = matrix != nullptr ? matrix->GetSelected() : -1;
    if (selected != -1) {
        ActivateGUISkin(selected);
        Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(selected);
        if (entry && entry->IsStartable() && selected != m_LastAnnounced)
            cCollectionMatrixParts::PlayNameVO(entry->GetNameVO());
    }
    m_SelectionCountdown = 0;
    m_LastAnnounced = selected;
}

void cSkinSelectorScreen::OnUpdate(float dt) {
    cDelayedActivationScreen::OnUpdate(dt);
    // Counting stops at 1, not 0: from 5, four updates bring it to 1 and the fifth calls Preview,
    // which sets 0 and so ends the countdown.
    if (m_SelectionCountdown == 1)
        Preview();
    else if (m_SelectionCountdown > 1)
        --m_SelectionCountdown;
}

void cSkinSelectorScreen::Deactivate(int flags) {
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim))
        KELWidgets::PlayClip(anim, KELWidgets::ClipIndex(anim, "out"));
    // the preview ends
    ActivateGUISkin(gActiveTableID);
    if (m_ComponentGroup != nullptr)
        m_ComponentGroup->Deactivate();
    cDelayedActivationScreen::Deactivate(flags);
}

bool cSkinSelectorScreen::OnDeactivate(float dt) {
    if (cTableCollectionComponent* matrix = GetMatrix())
        matrix->UpdateIconsWorldMatrix();
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    if (!KELWidgets::Finished(anim))
        return false;
    // The screen may leave only when both the "out" clip and the components' own deactivation are
    // done.
    if (m_ComponentGroup != nullptr && m_ComponentGroup->IsProcessing())
        return false;
    return cDelayedActivationScreen::OnDeactivate(dt);
}
