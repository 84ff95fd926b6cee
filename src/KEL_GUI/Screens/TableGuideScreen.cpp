/*
 * Runs a how-to-play guide on the live table and puts the table back afterwards. StartActivation
 * queues a job that saves the table's state, and OnActivate holds back the guide until that job
 * and the opening animation are done. On closing, Deactivate stops the guide and queues a load of
 * the saved buffer, OnDeactivate waits for it, and Deactivated resets the viewport. m_TableSaved
 * marks an open guide run and m_ActivationFlags carries the code of the latest transition, so a
 * cover by another screen skips this teardown.
 */
#include "KEL_GUI/Screens/TableGuideScreen.h"

#include "App/Controller.h"
#include "App/StringTable.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/Screens/PauseScreens.h"
#include "KEL_GUI/Screens/ScreenServices.h"
#include "Qo/Camera.h"
#include "Qo/TransformableKinds.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

QO_RTI_DEFINE(cTableGuideScreen, "cTableGuideScreen");

namespace {

const char* const kQueue = "Default";

GameFlowObject_Table* RunningTable() {
    return GameFlowObject_Table::m_Instance;
}

// Gives null when no table is running, when the flow has no table object or when that object has
// no play table, so callers need just one check.
PlayTable* RunningPlayTable() {
    GameFlowObject_Table* flow = RunningTable();
    GLTable* host = flow != nullptr ? flow->GetTable() : nullptr;
    return host != nullptr ? host->GetPlayTable() : nullptr;
}

void PlayWindowClip(const cGUIQOMovieNodeOwner& owner, int clip) {
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(owner))
        KELWidgets::PlayClip(anim, clip);
}

bool WindowStopped(const cGUIQOMovieNodeOwner& owner) {
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(owner);
    // A missing animation counts as stopped. Otherwise a movie without that node would keep
    // OnActivate and OnDeactivate returning false.
    return anim == nullptr || KELWidgets::Finished(anim);
}

void PlayFailedSound() {
    cGUISFXInterface& sfx = GetGUISFX();
    sfx.PlaySFX(sfx.GetSound(KELGUI::SFX_Failed));
}

} // namespace

cTableGuideScreen::cTableGuideScreen() {
    // No picture holder; every page change is announced.
    m_TableGuide = true;
}

void cTableGuideScreen::OnInitialize(Qo::LoadRepository& repository) {
    cBookScreen::OnInitialize(repository);
    m_TableSaved = false;
    m_GuidePage = -1;
}

void cTableGuideScreen::SetupNodes() {
    cBookScreen::SetupNodes();
    if (m_Screen == nullptr)
        return;
    m_WindowAnim.Set(m_Screen->m_Movie, Qo::PureString("Root.WindowAnim"));
    m_WindowArea.Set(m_Screen->m_Movie, Qo::PureString("Root.Window.Area"));
    m_ViewPanel.Set(m_Screen->m_Movie, Qo::PureString("Root.Window.ViewPanel"));
}

void cTableGuideScreen::Activate(int code) {
    // The rule sheet's text source has to be set before the base activation, which then works with
    // the new info.
    if (code == FillForRunningTableCode) {
        const Qo::EmbeddedString<64> prefix = PauseScreens::RuleSheetPrefix(GetPlayTableID());
        SetInfo(Qo::PureString(), prefix.getPureString(), StringTable::sInstance, Qo::PureString("RULESHEET"),
                2, 2);
    }
    cBookScreen::Activate(code);
}

void cTableGuideScreen::StartActivation() {
    if (m_ViewPanel.IsValid())
        m_ViewPanel.Hide();
    // Coming back from a cover keeps the existing save job and page, so no second save can replace
    // the state taken before the guide began.
    if (m_ActivationFlags == CoverCode && m_TableSaved) {
        PlayWindowClip(m_WindowAnim, 0);
        cBookScreen::StartActivation();
        return;
    }
    // A cover code without a guide run starts one.
    if (m_ActivationFlags == CoverCode)
        m_ActivationFlags = 0;
    m_SaveJob = new SaveTableJob(Qo::PureString("SaveTable"));
    m_SaveJob->Start(Qo::PureString(kQueue));
    ++controller.guideCounter;
    // Set as soon as the job is queued, so it means that a guide run is open and not that the save
    // has succeeded. Deactivated relies on it to match this counter increase with one decrease.
    m_TableSaved = true;
    m_GuidePage = -1;
    PlayWindowClip(m_WindowAnim, 0);
    cBookScreen::StartActivation();
}

bool cTableGuideScreen::OnActivate(float dt) {
    if (!cBookScreen::OnActivate(dt) || !WindowStopped(m_WindowAnim))
        return false;
    // The guide changes the running table, so it must not start until the state to return to has
    // been captured.
    if (m_SaveJob && !m_SaveJob->IsFinished())
        return false;
    if (m_ActivationFlags == CoverCode) {
        if (PlayTable* table = RunningPlayTable())
            table->HideTableGUI();
        GetScreenServices().ShowTableUnderMenu(true);
    } else {
        if (GameFlowObject_Table* flow = RunningTable())
            flow->SetGuideState(m_SaveJob ? m_SaveJob->GetBuffer()
                                          : PlatformLib::RCOReference<PlatformLib::DataBuffer>());
        StartTableGuide();
    }
    m_GuideStarted = true;
    // Takes up a page announced before the guide started. If page 2 came in early, m_GuidePage
    // goes from -1 to 2 here and that page is selected below.
    if (m_GuidePage < 0 && m_PendingGuidePage >= 0)
        m_GuidePage = m_PendingGuidePage;
    // No page chosen yet: the book's first page change selects one.
    if (m_GuidePage >= 0)
        SetActiveGuidePage(m_GuidePage);
    if (m_ViewPanel.IsValid())
        m_ViewPanel.Show();
    return true;
}

void cTableGuideScreen::OnSetActivePage(int page) {
    if (!m_GuideStarted) {
        m_PendingGuidePage = page;
        return;
    }
    // While the old state is being loaded back, a page change must not touch the table. The second
    // test drops repeats of the page already shown.
    if ((m_LoadJob && !m_LoadJob->IsFinished()) || page == m_GuidePage)
        return;
    SetActiveGuidePage(page);
    m_GuidePage = page;
}

void cTableGuideScreen::OnPreRender() {
    // Recomputed before rendering, so the table stays inside its window while the movie moves or
    // scales it.
    UpdateTableViewport();
}

void cTableGuideScreen::UpdateTableViewport() {
    cKELScreenLayer* layer = GetLayer();
    Qo::Fp::Camera* camera = layer != nullptr ? layer->GetSceneCamera() : nullptr;
    cGUIQORectangleAreaNode* area = m_WindowArea.AsArea();
    const int displayWidth = GUI::gGUI.m_Host != nullptr ? GUI::gGUI.m_Host->GetDisplayWidth() : 0;
    const int displayHeight = GUI::gGUI.m_Host != nullptr ? GUI::gGUI.m_Host->GetDisplayHeight() : 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (camera != nullptr && area != nullptr && area->m_Rectangle != nullptr) {
        const Qo::Matrix_float& world = area->m_Rectangle->currentWorldMatrix();
        const float halfWidth = area->GetWidth() * 0.5f;
        const float halfHeight = area->GetHeight() * 0.5f;
        float left = 0, right = 0, top = 0, bottom = 0;
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 0 of corner picks the horizontal side and bit 1 the vertical one, so 0 to 3
            // cover the four corners around the centre. Projecting them all gives a bounding box
            // even when the area is rotated.
            const Qo::Point3_float local((corner & 1) ? halfWidth : -halfWidth,
                                         (corner & 2) ? halfHeight : -halfHeight, 0.0f);
            const Qo::Point3_float ndc = camera->project(world.transform(local));
            const float px = float(displayWidth) * (ndc.x + 1.0f) * 0.5f;
            // Projected y grows upwards and display y downwards, hence the flip. On a
            // 1080-pixel-high display, y = 0.5 gives 270 and y = -0.5 gives 810.
            const float py = float(displayHeight) * (1.0f - ndc.y) * 0.5f;
            if (corner == 0 || px < left)
                left = px;
            if (corner == 0 || px > right)
                right = px;
            if (corner == 0 || py < top)
                top = py;
            if (corner == 0 || py > bottom)
                bottom = py;
        }
        // One pixel more on each side, never below 0.
        x0 = int(left) - 1;
        y0 = int(top) - 1;
        x1 = int(right) + 1;
        y1 = int(bottom) + 1;
        x0 = x0 < 0 ? 0 : x0;
        y0 = y0 < 0 ? 0 : y0;
        x1 = x1 < 0 ? 0 : x1;
        y1 = y1 < 0 ? 0 : y1;
    }
    if (x1 > x0 && y1 > y0)
        SetTableViewport(x0, y0, x1 - x0, y1 - y0);
    else
        SetTableViewport(-2, -2, 1, 1);
}

void cTableGuideScreen::OnResolutionChanged() {
    if (IsFullyActive())
        UpdateTableViewport();
}

void cTableGuideScreen::Deactivate(int code) {
    cBookScreen::Deactivate(code);
    // Overwrites the activation code with the closing code, which Deactivated reads later to tell
    // a cover from a real close.
    m_ActivationFlags = code;
    PlayWindowClip(m_WindowAnim, 1);
    if (code == CoverCode)
        return;
    m_GuideStarted = false;
    // An unfinished save means OnActivate has not got past its wait, so the job is cancelled and
    // there is nothing to load back.
    if (!m_SaveJob || m_SaveJob->IsFinished()) {
        if (m_ViewPanel.IsValid())
            m_ViewPanel.Hide();
        StopTableGuide();
        if (GameFlowObject_Table* flow = RunningTable())
            flow->SetGuideState(PlatformLib::RCOReference<PlatformLib::DataBuffer>());
        // A job that finished without a buffer has no state to restore, so the table is restarted
        // instead.
        if (m_SaveJob && m_SaveJob->GetBuffer()) {
            m_LoadJob = new LoadTableJob(m_SaveJob->GetBuffer());
            m_LoadJob->Start(Qo::PureString(kQueue));
        } else {
            RestartTable_(false);
        }
    } else {
        m_SaveJob->Cancel();
    }
    m_SaveJob = nullptr;
}

bool cTableGuideScreen::OnDeactivate(float dt) {
    // Keeps the screen from finishing its exit until the table has its old state again.
    if (m_LoadJob && !m_LoadJob->IsFinished())
        return false;
    m_LoadJob = nullptr;
    return cBookScreen::OnDeactivate(dt) && WindowStopped(m_WindowAnim);
}

void cTableGuideScreen::Deactivated() {
    if (m_ActivationFlags != CoverCode && m_TableSaved) {
        GetScreenServices().ResetTableViewport();
        --controller.guideCounter;
        m_TableSaved = false;
    }
    cBookScreen::Deactivated();
}

void cTableGuideScreen::TriggerActivationEvent() {
    if (m_Screen == nullptr)
        return;
    cVudavivOnEnterScreenWithTableNameEvent event(m_Screen->GetName());
    event.Trigger();
}

void cTableGuideScreen::OnDefaultBack() {
    cKELScreenLayer* layer = GetLayer();
    // With another screen below, back just returns to it. On the last screen, back closes the
    // pause menu and resumes the game, and without a running table it does nothing.
    if (layer != nullptr && layer->m_Stack.getCount() > 1) {
        layer->NavBack(1, 0, 0);
        PlayFailedSound();
        return;
    }
    if (RunningTable() == nullptr)
        return;
    HideBackButton();
    HideHomeButton();
    PlayFailedSound();
    DeactivatePauseMenu();
    cVudavivResumeGameEvent::Trigger();
}
