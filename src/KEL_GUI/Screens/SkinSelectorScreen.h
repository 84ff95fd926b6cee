#pragma once

// The skin selector of a base table: its skins as a matrix of icons. The focused skin is
// previewed as the GUI skin a few updates after the focus settles; a click makes it the base
// table's active skin (kept in the profile) and goes back to the table page. Leaving without a
// click shows the active table's skin again.

#include "KEL_GUI/Screens/CollectionScreen.h"

class cSkinSelectorScreen : public cDelayedActivationScreen {
public:
    QO_RTI_CONCRETE(cSkinSelectorScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDelayedActivationScreen>(record, p);
        record->AddProperty(new tLayoutCreatorRTIProperty<D>("CLC", &D::m_CLCSlot));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("CLCConfig", &D::SetCLCConfig, nullptr));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum { Id_Matrix = 0, SelectionDelay = 5 };

    void OnInitialize(Qo::LoadRepository& repository) override;
    void OnUpload(Qo::UploadRepository& repository) override;
    void OnPostInitialize() override;
    void SetupNodes() override;
    void Activate(int flags) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnUpdate(float dt) override;
    void Deactivate(int flags) override;
    bool OnDeactivate(float dt) override;
    void OnComponentEvent(int kind, int id) override;

    void SetCLCConfig(const Qo::String& name) { m_Matrix.SetConfig(name); }
    cTableCollectionComponent* GetMatrix() const { return m_Matrix.m_Matrix; }

    cCollectionLayoutCreator* m_CLCSlot = nullptr;
    cCollectionMatrixParts m_Matrix;

private:
    void OpenIcon(int index);
    void Preview();

    cGUIQOMovieNodeOwner m_Anim;
    int32_t m_SelectionCountdown = 0;
    int32_t m_LastAnnounced = -1;
};
