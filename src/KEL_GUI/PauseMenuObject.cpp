/*
 * Switches a running table between its HUD and its pause menu, and draws the GUI around the table.
 * postInitialize finds the layers by name or interface and keeps plain pointers to them; later
 * calls test these for null. Opening a pause screen only activates the collection: process then
 * notices through IsPauseMenuActive, hides the HUD, and brings it back after the menu closes. In
 * drawing, SetTableViewport may put the backdrop down before the table, and m_SceneUnderTable
 * tells the later RenderGUIToPrimary to leave it out.
 */
#include "KEL_GUI/PauseMenuObject.h"

#include "App/DisplayManager.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/InGameGUILayer.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxHandler.h"
#include "KEL_GUI/Screens/ScreenServices.h"
#include "KEL_GUI/VAVOZIParamHolder.h"

tKELMenuObjectClassRTI cGUIPauseMenuObject::s_ClassRTI(Qo::PureString("cGUIPauseMenuObject"),
                                                       &cGUIPauseMenuObject::InitClassRTI,
                                                       &cGUIPauseMenuObject::CreateObject,
                                                       &cGUIPauseMenuObject::DestroyObject);

namespace {

cKELScreenLayerInterface* ScreenLayerInterface(GUI::cGUILayer* layer) {
    if (layer == nullptr)
        return nullptr;
    // The layer is wrapped with its runtime class, so the interface is found by class information
    // rather than by a C++ cast; callers must expect null.
    cObjectPtr found =
        cObjectPtr(layer, layer->GetClass()).GetInterface(&cKELScreenLayerInterface::s_ClassRTI);
    return static_cast<cKELScreenLayerInterface*>(found.object);
}

// The returned pointer does not own the layer and holds only while the GUI keeps it; destroy
// clears the stored ones.
GUI::cGUILayer* LayerByName(const char* name) {
    return GUI::gGUI.GetGUILayerByName(Qo::PureString(name)).get();
}

cVAVOZIParamHolder* ParamHolder() {
    return dynamic_cast<cVAVOZIParamHolder*>(GUI::gGUI.m_Host);
}

void TriggerHUDShown(bool shown) {
    if (cVAVOZIParamHolder* holder = ParamHolder())
        (shown ? holder->InGameGUIShown : holder->InGameGUIHidden).Trigger();
}

bool MessageBoxShowing() {
    return cGUIMsgBoxHandler::Get()->IsActive();
}

bool RendersWithEnhancements() {
    return displayManager.glowEnhancement != 0 || displayManager.halfResolutionEnhancement != 0;
}

float DisplayAspect() {
    const int width =
        GUI::gGUI.m_Host != nullptr ? GUI::gGUI.m_Host->GetDisplayWidth() : displayManager.width;
    const int height =
        GUI::gGUI.m_Host != nullptr ? GUI::gGUI.m_Host->GetDisplayHeight() : displayManager.height;
    // A 1280 by 720 display gives about 1.78; a height of 0 gives 1.0 instead of a division by
    // zero.
    return height > 0 ? float(width) / float(height) : 1.0f;
}

} // namespace

void cGUIPauseMenuObject::postInitialize() {
    cKELMenuObject::postInitialize();
    m_HUD = dynamic_cast<cInGameGUILayer*>(LayerByName("InGameGUI"));
    if (m_HUD != nullptr) {
        m_HUD->Activate(0);
        TriggerHUDShown(true);
    }
    // Cleared first so that a second initialisation cannot keep an old collection. If several
    // collections report themselves as the main one, the last wins.
    m_PauseCollection = nullptr;
    for (int i = 0; i < GUI::gGUI.m_Layers.getCount(); ++i) {
        auto* collection = dynamic_cast<GUI::cGUIScreenCollection*>(GUI::gGUI.m_Layers[i].get());
        if (collection == nullptr)
            continue;
        cKELScreenLayerInterface* screens = ScreenLayerInterface(collection);
        if (screens != nullptr && screens->IsMainScreenLayer())
            m_PauseCollection = collection;
        // No menu collection stays up under a table.
        if (collection->IsActive())
            collection->Deactivated();
    }
    m_InfoPane = LayerByName("InfoPane");
    m_GroupInfoPane = LayerByName("GroupInfoPane");
    m_Bundles = LayerByName("Bundles");
    if (m_HUD == nullptr)
        KELGUILogWarning("pause menu: no \"InGameGUI\" layer; the table runs without a HUD");
    if (m_PauseCollection == nullptr)
        KELGUILogWarning("pause menu: no main screen collection; the table cannot pause");
    m_SkinOnlyScreen = m_PauseCollection != nullptr
                           ? m_PauseCollection->GetScreenByName(Qo::PureString("SkinOnlyScreen"))
                           : nullptr;
    m_CustomViewport = false;
    m_Initialised = true;
}

void cGUIPauseMenuObject::destroy() {
    // The HUD is deactivated while its pointer is still held, and the base class is torn down
    // last.
    if (m_HUD != nullptr)
        m_HUD->Deactivate(0);
    m_HUD = nullptr;
    m_PauseCollection = nullptr;
    m_InfoPane = m_GroupInfoPane = m_Bundles = nullptr;
    m_SkinOnlyScreen = nullptr;
    m_Initialised = false;
    cKELMenuObject::destroy();
}

void cGUIPauseMenuObject::process(float dt) {
    if (m_HUD != nullptr) {
        // The menu state is compared with the HUD's own active state, so the shown and hidden
        // events fire only on a change, not on each call.
        const bool menu = IsPauseMenuActive();
        if (!menu && !m_HUD->IsActive()) {
            m_HUD->Activate(0);
            TriggerHUDShown(true);
        } else if (menu && m_HUD->IsActive()) {
            m_HUD->Deactivate(0);
            TriggerHUDShown(false);
        }
    }
    cKELMenuObject::process(dt);
}

bool cGUIPauseMenuObject::IsPauseMenuActive() const {
    // The bundle layer counts as a pause menu by itself, whatever the collection shows.
    if (m_Bundles != nullptr && m_Bundles->IsActive())
        return true;
    if (m_PauseCollection == nullptr || !m_PauseCollection->IsActive())
        return false;
    // A shown skin-only screen does not pause the table.
    return m_SkinOnlyScreen == nullptr || m_SkinOnlyScreen->GetState() != GUI::cGUIScreen::State_Active;
}

int cGUIPauseMenuObject::GetRenderTargetFlags() const {
    // Unlike IsPauseMenuActive, this makes no exception for the skin-only screen: it does not
    // pause the table, but MenuFlags still apply while it shows.
    const bool menu = (m_PauseCollection != nullptr && m_PauseCollection->IsActive()) ||
                      (m_Bundles != nullptr && m_Bundles->IsActive());
    int flags = menu ? MenuFlags : PrimaryFlags;
    if (MessageBoxShowing())
        flags |= KELGUI::RenderFlag_ClearDepthAfterPost;
    return flags;
}

void cGUIPauseMenuObject::GetViewportInfo(float& aspect, bool& custom) const {
    // A 640 by 480 rectangle gives about 1.33. The height test guards the division, and a
    // rectangle without height falls back to the display's aspect.
    if (m_CustomViewport && m_Initialised && m_ViewportHeight > 0) {
        aspect = float(m_ViewportWidth) / float(m_ViewportHeight);
        custom = true;
        return;
    }
    aspect = DisplayAspect();
    custom = false;
}

void cGUIPauseMenuObject::SetTableViewport(float& aspect, bool& custom) {
    GetViewportInfo(aspect, custom);
    if (!custom)
        return;
    // Drawn after the GUI, the backdrop would cover the table's window.
    const int flags = GetRenderTargetFlags();
    if ((flags & KELGUI::RenderFlag_Primary) != 0 && (flags & KELGUI::RenderFlag_SceneOnPrimary) != 0) {
        // The depth left by the backdrop is cleared so that the table is not tested against it.
        // The custom viewport is set only afterwards, as it would otherwise apply to the backdrop
        // too.
        PreparePrimaryRender(0);
        RenderSceneToPrimary();
        GetKELRenderOps().ClearDepth();
        m_SceneUnderTable = true;
    }
    GetKELRenderOps().SetViewport(m_ViewportX, m_ViewportY, m_ViewportWidth, m_ViewportHeight);
}

void cGUIPauseMenuObject::SetTableViewport(int x, int y, int width, int height) {
    // Only stores the rectangle; the graphics viewport changes when the other overload is called.
    m_ViewportX = x;
    m_ViewportY = y;
    m_ViewportWidth = width;
    m_ViewportHeight = height;
    m_CustomViewport = true;
}

void cGUIPauseMenuObject::render() {
    const int f = m_RenderFlags;
    // Masking with 0x12 must leave exactly RenderFlag_Secondary, so any other bit of that mask
    // rules this pass out.
    if ((f & KELGUI::RenderFlag_PrimaryOnly) == 0 && (f & 0x12) == KELGUI::RenderFlag_Secondary) {
        PrepareSecondaryRender(f);
        if ((f & KELGUI::RenderFlag_SceneOnSecondary) != 0)
            RenderSceneToSecondary();
        RenderFlaggedRenderables((f & ~0x180) | KELGUI::RenderFlag_SecondaryLayerPass);
        FinishSecondaryRender(f);
        // The renderables run twice, before and after the finish step. This second run clears 0x80
        // and sets 0x800 and 0x100.
        RenderFlaggedRenderables((f & ~0x980) | 0x900);
    }
    RenderGUIToPrimary(f);
}

void cGUIPauseMenuObject::RenderGUIToPrimary(int f) {
    if ((f & KELGUI::RenderFlag_Primary) == 0)
        return;
    const int g = (f & KELGUI::RenderFlag_SceneOnPrimary) != 0 ? f & ~KELGUI::RenderFlag_Prepared : f;
    PreparePrimaryRender(g);
    if ((f & KELGUI::RenderFlag_SceneOnPrimary) != 0 && !m_SceneUnderTable)
        RenderSceneToPrimary();
    // Reset on each primary pass, so one SetTableViewport call leaves the backdrop out of one pass
    // only.
    m_SceneUnderTable = false;
    RenderFlaggedRenderables((g & ~0x180) | KELGUI::RenderFlag_PrimaryLayerPass);
    FinishPrimaryRender(f & ~KELGUI::RenderFlag_Prepared);
    // Message boxes draw over the table's own depth.
    if ((g & KELGUI::RenderFlag_ClearDepthAfterPost) != 0 && RendersWithEnhancements())
        GetKELRenderOps().ClearDepth();
    // A g of 0x1005 becomes 0x1885 here: 0x80 and 0x800 are set, and 0x100 would be cleared.
    RenderFlaggedRenderables((g & ~0x980) | 0x880);
}

Qo::Fp::Space* cGUIPauseMenuObject::Get3DCameraSpace() {
    cKELScreenLayerInterface* screens = ScreenLayerInterface(m_PauseCollection);
    return screens != nullptr ? screens->Get3DCameraSpace() : nullptr;
}

// ---- the HUD's notices ----

void cGUIPauseMenuObject::PreRenderTableGUI() {
    if (m_HUD != nullptr)
        m_HUD->PreRenderTableGUI();
}

bool cGUIPauseMenuObject::IsNotifyWindowRdy() const {
    // Without a HUD this stays false, so a caller waiting for true would not get it.
    return m_HUD != nullptr && m_HUD->IsNotifyWindowRdy();
}

bool cGUIPauseMenuObject::IsNotifyCounterActive() const {
    return m_HUD != nullptr && m_HUD->IsNotifyCounterActive();
}

void cGUIPauseMenuObject::SetNotify(const Qo::PureUcs2& text) {
    if (m_HUD != nullptr)
        m_HUD->SetNotify(text, 2);
}

void cGUIPauseMenuObject::ResetNotify() {
    if (m_HUD != nullptr)
        m_HUD->ResetNotify();
}

void cGUIPauseMenuObject::OnResetTable() {
    if (m_HUD != nullptr)
        m_HUD->OnResetTable();
}

// ---- pause ----

void cGUIPauseMenuObject::Open(const char* screen) {
    if (m_PauseCollection == nullptr)
        return;
    if (m_PauseCollection->IsActive())
        m_PauseCollection->NavToEntryPoint(Qo::PureString(screen), 0, 0);
    else
        m_PauseCollection->Activate(Qo::PureString(screen), 0);
    if (GUI::gGUI.m_Host != nullptr && !GUI::gGUI.m_Host->IsVertextToPixelScaleValid())
        GUI::gGUI.m_Host->UpdateVertexToPixelScale();
}

void cGUIPauseMenuObject::OnPause() {
    // Without a collection no screen, sound or event follows, so listeners are not told of a pause
    // that cannot be shown.
    if (m_PauseCollection == nullptr)
        return;
    // The pause screens wear the running table's skin.
    Seams::current.guiFrame->setGuiSkin(gActiveTableID);
    // Game types other than 1 and -1, such as the default 0, get the plain pause screen.
    Open(m_GameType == 1 ? "MultiPauseScreen" : m_GameType == -1 ? "SSPauseScreen" : "PauseScreen");
    cGUISFXInterface& sfx = GetGUISFX();
    sfx.PlaySFX(sfx.GetSound(KELGUI::SFX_ButtonPress));
    cVudavivPauseGameEvent event;
    event.Trigger();
    GetScreenServices().FlushMetrics();
}

void cGUIPauseMenuObject::OnPauseToAvatar() {
    if (m_PauseCollection == nullptr)
        return;
    // The skin is set before the screen opens, as in OnPause; the game type plays no part here.
    Seams::current.guiFrame->setGuiSkin(gActiveTableID);
    Open("AvatarScreen");
    cGUISFXInterface& sfx = GetGUISFX();
    sfx.PlaySFX(sfx.GetSound(KELGUI::SFX_ButtonPress));
    cVudavivPauseGameEvent event;
    event.Trigger();
    GetScreenServices().FlushMetrics();
}

void cGUIPauseMenuObject::OnDeactivatePauseMenu() {
    // The HUD is not restored here; process does it once IsPauseMenuActive turns false.
    if (m_PauseCollection != nullptr)
        m_PauseCollection->Deactivate(0);
    GetScreenServices().DeactivateInfoPane(Qo::PureString("InfoPane"));
    if (m_GroupInfoPane != nullptr)
        GetScreenServices().DeactivateInfoPane(Qo::PureString("GroupInfoPane"));
}

void cGUIPauseMenuObject::ChangeToMainMenu() {
    auto* layer = dynamic_cast<cKELScreenLayer*>(m_PauseCollection);
    GUI::cGUIScreen* screen =
        layer != nullptr ? layer->GetScreenByName(Qo::PureString("LoadingScreen")) : nullptr;
    auto* loading =
        screen != nullptr ? dynamic_cast<cLoadingScreenInterface*>(screen->GetHandler()) : nullptr;
    // This check and the next come before any navigation, so a failure leaves the current screen
    // up and the session running.
    if (loading == nullptr) {
        KELGUILogWarning("pause menu: no \"LoadingScreen\" to leave the table through");
        return;
    }
    GameFlowObject* menu = GetScreenServices().CreateMainMenuFlowObject();
    if (menu == nullptr) {
        KELGUILogWarning("pause menu: no main-menu flow object to leave the table for");
        return;
    }
    // The loading screen gets its target before it is shown, and the exit from the session is
    // triggered last.
    loading->SetGFObject(menu);
    layer->NavForward(Qo::PureString("LoadingScreen"), 0, 0);
    GetScreenServices().TriggerExitSession();
}
