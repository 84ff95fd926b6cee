#include "KEL_GUI/KELGuiFrame.h"

#include "GUI/GUIHooks.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/VAVOZIParamHolder.h"

cKELGuiFrame kelGuiFrame;

namespace {

struct sHookTargets {
    void OnOrientationChanged(int orientation) {
        cScreenOrientationChangedEvent event(orientation);
        event.Trigger();
    }
    void OnNavigationSound() { GetGUISFX().PlaySFX(GetGUISFX().GetSound(KELGUI::SFX_Navigation)); }
};
sHookTargets hookTargets;

} // namespace

void InstallKELGUIHooks() {
    GUI::gGUIHooks.orientationChanged =
        Qo::Delegate<void(int)>::create<sHookTargets, &sHookTargets::OnOrientationChanged>(hookTargets);
    GUI::gGUIHooks.navigationSound =
        Qo::Delegate<void()>::create<sHookTargets, &sHookTargets::OnNavigationSound>(hookTargets);
}

GUI::cGUIParamHolder* cKELGuiFrame::createGuiHost() {
    return new cVAVOZIParamHolder;
}

void cKELGuiFrame::initializeSounds() {
    gGUISFX.Initialize();
    InstallKELGUIHooks();
}

void cKELGuiFrame::onMainMenuRootScreen(Qo::Delegate<void(bool)> handler) {
    m_RootHandler = handler;
    if (m_Opened == nullptr) {
        m_Opened = new PlatformLib::EventHandler<void(cObjectPtr)>;
        m_Closed = new PlatformLib::EventHandler<void(cObjectPtr)>;
    }
    m_Opened->Register(
        cKELMainMenuRootScreenOpened::s_ClassRTI.GetEvent(),
        Qo::Delegate<void(cObjectPtr)>::create<cKELGuiFrame, &cKELGuiFrame::OnRootOpened>(*this));
    m_Closed->Register(
        cKELMainMenuRootScreenClosed::s_ClassRTI.GetEvent(),
        Qo::Delegate<void(cObjectPtr)>::create<cKELGuiFrame, &cKELGuiFrame::OnRootClosed>(*this));
}
