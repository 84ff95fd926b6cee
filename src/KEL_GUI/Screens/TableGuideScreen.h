#pragma once

// The running table's rule sheet: a book whose pages select the table's own how-to-play pages
// and which shows the live table in a window of the screen. The table's logic state is saved
// when the guide starts and loaded back when it closes (or the table restarts when nothing could
// be saved). Activations and deactivations with code 255 (another screen covering the guide)
// keep the guide run, its saved state and the table view.

#include "KEL_GUI/Screens/BookScreen.h"

class cTableGuideScreen : public cBookScreen {
public:
    QO_RTI_CONCRETE(cTableGuideScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBookScreen>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    enum { FillForRunningTableCode = 1981, CoverCode = 255 };

    cTableGuideScreen();

    void OnInitialize(Qo::LoadRepository& repository) override;
    void SetupNodes() override;
    void Activate(int code) override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    void OnPreRender() override;
    void Deactivate(int code) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;
    void OnResolutionChanged() override;
    void TriggerActivationEvent() override;
    void OnDefaultBack() override;

    // Projects "Root.Window.Area" to display pixels and makes it the table's viewport.
    void UpdateTableViewport();

    bool IsTableSaved() const { return m_TableSaved; }
    bool IsGuideStarted() const { return m_GuideStarted; }
    int GetGuidePage() const { return m_GuidePage; }
    int GetPendingGuidePage() const { return m_PendingGuidePage; }

    // Called by the book whenever its active page changes.
    void OnSetActivePage(int page) override;

private:
    PlatformLib::RCOReference<SaveTableJob> m_SaveJob;
    PlatformLib::RCOReference<LoadTableJob> m_LoadJob;
    cGUIQOMovieNodeOwner m_WindowAnim;
    cGUIQOMovieNodeOwner m_WindowArea;
    cGUIQOMovieNodeOwner m_ViewPanel;
    bool m_TableSaved = false;
    bool m_GuideStarted = false;
    int32_t m_GuidePage = -1;
    int32_t m_PendingGuidePage = -1;
};
