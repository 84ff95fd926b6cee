/*
 * Runs the main menu as a game object and wraps it in a flow object that takes it through loading,
 * frames and teardown. The flow object either adopts an existing menu or builds one from a
 * configuration file, then forwards its calls to it. In postInitialize the menu object finds the
 * main screen layer in the GUI's list and activates a first screen on it. It keeps a shared
 * reference to that layer, which render and Get3DCameraSpace query until destroy releases it.
 */
#include "KEL_GUI/MainMenu/GUIMainMenu.h"

#include <cstdio>

#include "App/Applet.h"
#include "App/Application.h"
#include "App/DisplayManager.h"
#include "App/GameObject.h"
#include "App/PlatformViews.h"
#include "App/ShellSeams.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreenCollection.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/VAVOZIParamHolder.h"

#include "Qo/Graphics.h"

tKELMenuObjectClassRTI cGUIMainMenuObject::s_ClassRTI(Qo::PureString("cGUIMainMenuObject"),
                                                      &cGUIMainMenuObject::InitClassRTI,
                                                      &cGUIMainMenuObject::CreateObject,
                                                      &cGUIMainMenuObject::DestroyObject);

void cGUIMainMenuObject::InitClassRTI(cClassRTIBase* record) {
    static_cast<tChildRTIClass*>(record)->m_Parents.add(&cKELMenuObject::s_ClassRTI);
}

namespace {

constexpr int kMenuPassFlags = KELGUI::RenderFlag_ClearDepthAfterPost | KELGUI::RenderFlag_ClearDepth |
                               KELGUI::RenderFlag_PrimaryLayerPass | KELGUI::RenderFlag_SceneOnPrimary |
                               KELGUI::RenderFlag_Primary;
// The flag values are defined elsewhere; the assertion stops the build if a change there alters
// this combination.
static_assert(kMenuPassFlags == 0x3085, "the menu's render pass");
constexpr unsigned kFirstStartFlags = 128;
// The profile boxes: a notice of priority 1.
constexpr uint32_t kProfileBoxKind = 2;
constexpr int8_t kProfileBoxPriority = 1;

// Null when there is no host or the host is of another type, so callers have to check.
cVAVOZIParamHolder* gameHost() {
    return dynamic_cast<cVAVOZIParamHolder*>(GUI::gGUI.m_Host);
}

// Looks the interface up through the layer's class record. The cast to void* gives the start of
// the complete object, which is the address that belongs with that record. The layer must not be
// null; the result is null if the lookup finds no such interface.
cKELScreenLayerInterface* screenLayerOf(GUI::cGUILayer* layer) {
    cClassRTIBase* record = layer->GetClass();
    const cObjectPtr view = record->GetInterface(cObjectPtr(dynamic_cast<void*>(layer), record),
                                                 &cKELScreenLayerInterface::s_ClassRTI);
    return view.IsNull() ? nullptr : static_cast<cKELScreenLayerInterface*>(view.object);
}

// Set on the first announcement and not reset, so returning to the menu later prints nothing.
bool announced = false;

} // namespace

void AnnounceMainMenu(const Qo::PureString& screen) {
    if (announced)
        return;
    announced = true;
    Qo::String name(screen);
    name += '\0';
    std::printf("main menu, frame %u: %s\n", appDelegate ? appDelegate->frameNumber + 1 : 0u, name.getText());
    std::fflush(stdout);
}

cGUIMainMenuObject::~cGUIMainMenuObject() {}

// The flags depend on firstStart alone, not on the screen found: a first start without
// StartupScreen but with CollectionScreen returns CollectionScreen with flags 128. A null
// collection gives TableScreen.
Qo::PureString cGUIMainMenuObject::FirstScreen(GUI::cGUIScreenCollection* collection, bool firstStart,
                                               unsigned& flags) {
    flags = firstStart ? kFirstStartFlags : 0;
    const Qo::PureString startup("StartupScreen"), collectionScreen("CollectionScreen");
    if (collection != nullptr && firstStart && collection->GetScreenByName(startup) != nullptr)
        return startup;
    if (collection != nullptr && collection->GetScreenByName(collectionScreen) != nullptr)
        return collectionScreen;
    // Missing too: the navigation decides.
    return Qo::PureString("TableScreen");
}

bool cGUIMainMenuObject::sMainMenuStarted = false;
void (*cGUIMainMenuObject::sStartUpBox)(bool) = nullptr;

void cGUIMainMenuObject::postInitialize() {
    cKELMenuObject::postInitialize();
    m_DataStampHandler.Register(
        gTableInfoHolder.changed,
        Qo::Delegate<void()>::create<cGUIMainMenuObject, &cGUIMainMenuObject::OnTIHDataStampEvent>(*this));
    gameAllocator.destroy();

    m_MainScreenLayer = Qo::SharedPointer<GUI::cGUILayer>();
    // There is no early exit, so if several layers report themselves as main, the last in the list
    // is kept. The member stays empty when none does, and the code below allows for that.
    for (int i = 0; i < GUI::gGUI.m_Layers.getCount(); ++i) {
        GUI::cGUILayer* layer = GUI::gGUI.m_Layers[i].get();
        if (dynamic_cast<GUI::cGUIScreenCollection*>(layer) == nullptr)
            continue;
        cKELScreenLayerInterface* screens = screenLayerOf(layer);
        if (screens != nullptr && screens->IsMainScreenLayer())
            m_MainScreenLayer = GUI::gGUI.m_Layers[i];
    }

    showPromotion();
    GetGUISFX().StartMenuMusic();

    auto* collection = dynamic_cast<GUI::cGUIScreenCollection*>(m_MainScreenLayer.get());
    if (collection != nullptr) {
        unsigned flags = 0;
        const Qo::PureString screen = FirstScreen(collection, m_FirstStart, flags);
        collection->Activate(screen, flags);
        AnnounceMainMenu(screen);
    } else {
        KELGUILogWarning("main menu: no main screen layer; no first screen");
    }

    onResolutionChanged();
    gApplet.SetPresence(Qo::PureString("RP_MAINMENU"));
    if (sStartUpBox != nullptr)
        sStartUpBox(m_FirstStart);
    sMainMenuStarted = true;

    // Checked on a first start only. Opening the box writes nothing; the OK button leads to
    // OnProfileCorruptOK, which forces the profile to be written.
    if (m_FirstStart && userProfile.isCorrupt()) {
        const Qo::PureString text =
            userProfile.isCopied() ? Qo::PureString("SYS_PROFILE_COPY") : Qo::PureString("PROFILE_CORRUPT");
        PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
            new cGUIMsgBoxProcess(text, kProfileBoxKind, kProfileBoxPriority, 0));
        box->AddFunction(
            Qo::PureString("MBOK"), 0,
            cGUIMsgBoxProcess::Callback::create<cGUIMainMenuObject, &cGUIMainMenuObject::OnProfileCorruptOK>(
                *this));
    }

    if (m_FirstStart && gApplet.game != nullptr)
        gApplet.game->OnStartupFinished();

    if (GUI::gGUI.m_Host != nullptr && !GUI::gGUI.m_Host->IsVertextToPixelScaleValid())
        GUI::gGUI.m_Host->UpdateVertexToPixelScale();
}

void cGUIMainMenuObject::destroy() {
    // The handler goes first, so that a table info change cannot call into an object that is being
    // torn down.
    m_DataStampHandler.Unregister();
    cKELMenuObject::destroy();
    m_MainScreenLayer = Qo::SharedPointer<GUI::cGUILayer>();
    GetGUISFX().StopMenuMusic();
}

void cGUIMainMenuObject::process(float dt) {
    // Reset every frame before the base class runs, so a glow left over from elsewhere does not
    // carry into the menu.
    displayManager.postEffect.glowAmount = 0.0f;
    cKELMenuObject::process(dt);
}

void cGUIMainMenuObject::render() {
    PreparePrimaryRender(kMenuPassFlags);
    // The main layer's backdrop may leave its widest flat colour to the clear.
    Qo::ColorRgba4u8 colour;
    cKELScreenLayerInterface* screens = m_MainScreenLayer ? screenLayerOf(m_MainScreenLayer.get()) : nullptr;
    // The clear has to sit between preparing the target and drawing the scene; any later it would
    // wipe what was drawn.
    if (screens != nullptr && screens->GetClearColour(colour))
        GetKELRenderOps().ClearColour(colour);
    RenderSceneToPrimary();
    RenderFlaggedRenderables(kMenuPassFlags);
    FinishPrimaryRender(kMenuPassFlags);
    RenderGUIToPrimaryAfterPost(kMenuPassFlags);
}

// Clears depth first when the flag asks for it and glow enhancement is on, so the renderables
// drawn after the post effect are not tested against older depth values. The added flag tells this
// pass from the earlier one in render.
void cGUIMainMenuObject::RenderGUIToPrimaryAfterPost(int flags) {
    if ((flags & KELGUI::RenderFlag_ClearDepthAfterPost) != 0 && displayManager.glowEnhancement != 0)
        GetKELRenderOps().ClearDepth();
    RenderFlaggedRenderables(flags | KELGUI::RenderFlag_AfterPostPass);
}

Qo::Fp::Space* cGUIMainMenuObject::Get3DCameraSpace() {
    if (m_MainScreenLayer.get() == nullptr)
        return nullptr;
    cKELScreenLayerInterface* screens = screenLayerOf(m_MainScreenLayer.get());
    return screens != nullptr ? screens->Get3DCameraSpace() : nullptr;
}

void cGUIMainMenuObject::OnTIHDataStampEvent() {
    RefreshGUISkin(gActiveTableID);
}

void cGUIMainMenuObject::OnProfileCorruptOK(cGUIMsgBoxProcess*) {
    userProfile.forceWrite(true);
}

// ---- flow object ---------------------------------------------------------------------------

cGUIMainMenuGameFlowObject::cGUIMainMenuGameFlowObject(cGUIMainMenuObject* menu,
                                                       cKELDefaultLayersHolder* layers, bool firstStart) {
    // A menu passed in is taken over together with its layers, and addTo then loads only the
    // music. The flow object owns the menu in both cases and deletes it.
    if (menu != nullptr) {
        m_MenuObject = menu;
        m_DefaultLayers = layers;
        m_LoadsMenu = false;
        return;
    }
    m_MenuObject = new cGUIMainMenuObject(firstStart);
    cVAVOZIParamHolder* host = gameHost();
    // Layers already posted are left out, so this object does not add and initialize them again.
    m_DefaultLayers = host != nullptr && !host->m_DefaultLayers.m_Posted ? &host->m_DefaultLayers : nullptr;
    m_LoadsMenu = true;
}

cGUIMainMenuGameFlowObject::~cGUIMainMenuGameFlowObject() {
    // destroy sets the pointer to null, so this deletes a menu only if destroy has not already
    // done so.
    delete m_MenuObject;
}

int cGUIMainMenuGameFlowObject::addTo(Qo::LoadRepository& repository) {
    if (m_LoadsMenu) {
        if (m_DefaultLayers != nullptr)
            m_DefaultLayers->addTo(repository);
        m_MenuObject->CreateFrom(Qo::PureString("main_menu.cfg"));
        m_MenuObject->addTo(repository);
    }
    GetGUISFX().LoadMenuMusicIfNotLoaded();
    return 0;
}

void cGUIMainMenuGameFlowObject::initialize(Qo::UploadRepository& repository) {
    if (m_DefaultLayers != nullptr)
        m_DefaultLayers->initialize(repository);
    m_MenuObject->initialize(repository);
}

void cGUIMainMenuGameFlowObject::upload() {
    m_MenuObject->upload();
}

void cGUIMainMenuGameFlowObject::postInitialize() {
    Seams::Sound& sound = *Seams::current.sound;
    // Running sounds are paused, killed and freed before the menu's postInitialize, because that
    // starts the menu music, which a later kill could cut off.
    for (int type = 0; type < 2; ++type)
        sound.pauseAllByType(type);
    for (int type = 0; type < 2; ++type)
        sound.killAllByType(type);
    sound.freeNonGuiSounds();
    // Asked again here because layers that came with an adopted menu were not checked in the
    // constructor.
    if (m_DefaultLayers != nullptr && !m_DefaultLayers->m_Posted)
        m_DefaultLayers->postInitialize();
    m_MenuObject->postInitialize();
}

void cGUIMainMenuGameFlowObject::removeFrom() {
    m_MenuObject->removeFrom();
}

// Afterwards the pointer is null and the forwarding methods do not check it, so no process, render
// or resolution call may follow. A second destroy does nothing.
void cGUIMainMenuGameFlowObject::destroy() {
    if (m_MenuObject != nullptr) {
        m_MenuObject->destroy();
        delete m_MenuObject;
        m_MenuObject = nullptr;
    }
}

void cGUIMainMenuGameFlowObject::process(float dt) {
    m_MenuObject->process(dt);
}

void cGUIMainMenuGameFlowObject::prerender() {
    m_MenuObject->prerender();
}

void cGUIMainMenuGameFlowObject::render() {
    m_MenuObject->render();
}

void cGUIMainMenuGameFlowObject::onResolutionChanged() {
    m_MenuObject->onResolutionChanged();
}
