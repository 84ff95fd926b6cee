/*
 * Keeps a skinned model behind the menus and swaps its textures when gGUISkinHandler reports a
 * loaded skin. Initialize and PostInitialize create both movies and subscribe to the event;
 * Activate then picks the movie for the current orientation and binds its animation. OnSkinLoaded
 * stores the new texture set in m_NextSet and either applies it at once or starts the hide clip,
 * after which Process drives the change until the reveal clip ends. Both routes meet in
 * FinishSkinChange, where m_NextSet becomes m_AppliedSet.
 */
#include "KEL_GUI/Layers/TabletJDSkinLayer.h"

#include "GUI/GUI.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/VAVOZIParamHolder.h"

QO_GUI_LAYER_RTI_DEFINE(cTabletJDSkinLayer, "cTabletJDSkinLayer");

cTabletJDSkinLayer::~cTabletJDSkinLayer() {
    Destroy();
}

bool cTabletJDSkinLayer::AnimBound() const {
    cGameGUIQOAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    return anim != nullptr && anim->IsInitialized();
}

void cTabletJDSkinLayer::SetOwner(cKELMenuObject* owner) {
    if (owner != nullptr)
        SetScene(owner->m_Scene);
}

void cTabletJDSkinLayer::SetScene(Qo::Fp::Scene* scene) {
    m_Scene = scene;
    if (m_LandscapeMovie)
        m_LandscapeMovie->SetScene(scene);
    if (m_PortraitMovie)
        m_PortraitMovie->SetScene(scene);
}

void cTabletJDSkinLayer::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) {
    // A layer no menu object owns shows in the GUI's own scene.
    if (m_Scene == nullptr)
        if (auto* host = dynamic_cast<cVAVOZIParamHolder*>(GUI::gGUI.m_Host))
            m_Scene = &host->m_Scene;
    m_LandscapeMovie = Qo::SharedPointer<cGUIQOMovie>(new cGUIQOMovie(Qo::PureString("skin.cfg")));
    m_LandscapeMovie->Initialize(repository, graphics, m_Scene);
    m_PortraitMovie = Qo::SharedPointer<cGUIQOMovie>(new cGUIQOMovie(Qo::PureString("skin_p.cfg")));
    m_PortraitMovie->Initialize(repository, graphics, m_Scene);
}

void cTabletJDSkinLayer::PostInitialize() {
    if (m_LandscapeMovie)
        m_LandscapeMovie->PostInitialize();
    if (m_PortraitMovie)
        m_PortraitMovie->PostInitialize();
    m_SkinChangeState = Change_None;
    // The flag keeps a repeated call from subscribing twice; Destroy clears it, so a later
    // PostInitialize subscribes again.
    if (!m_Registered) {
        gGUISkinHandler.m_SkinLoadedEvent.RegisterEventHandler(
            Qo::Delegate<void(int)>::create<cTabletJDSkinLayer, &cTabletJDSkinLayer::OnSkinLoaded>(*this));
        m_Registered = true;
    }
}

void cTabletJDSkinLayer::Destroy() {
    // The handler's delegate points at this object, so the subscription ends before the movies and
    // sets used by the callback are released.
    if (m_Registered) {
        gGUISkinHandler.m_SkinLoadedEvent.UnregisterEventHandler(this);
        m_Registered = false;
    }
    m_Anim.Invalidate();
    // When set, m_Movie shares its object with one of the other two, so all three references must
    // go before the movie can be freed.
    for (Qo::SharedPointer<cGUIQOMovie>* movie : {&m_Movie, &m_LandscapeMovie, &m_PortraitMovie}) {
        if (*movie && (*movie)->m_Shown)
            (*movie)->Hide();
        *movie = Qo::SharedPointer<cGUIQOMovie>();
    }
    m_NextSet = Qo::SharedPointer<cTabletJDSkinTextureSet>();
    m_AppliedSet = Qo::SharedPointer<cTabletJDSkinTextureSet>();
    m_Active = false;
}

void cTabletJDSkinLayer::Activate() {
    if (m_Active)
        return;
    // m_Active is still false here, so ChangeOrientation only selects and binds the movie; showing
    // it is left to the lines below.
    ChangeOrientation(GUI::gGUI.m_Orientation);
    m_Active = true;
    if (m_Movie && !m_Movie->m_Shown)
        m_Movie->Show();
    m_SkinChangeState = Change_None;
}

void cTabletJDSkinLayer::Deactivate() {
    if (!m_Active)
        return;
    m_Active = false;
    if (MovieShown())
        m_Movie->Hide();
}

void cTabletJDSkinLayer::ChangeOrientation(int orientation) {
    const bool portrait = orientation == 1 || orientation == 3;
    const Qo::SharedPointer<cGUIQOMovie>& wanted = portrait ? m_PortraitMovie : m_LandscapeMovie;
    // Pointers are compared, so a turn from 1 to 3 keeps the portrait movie and its animation
    // binding, while a turn from 0 to 1 replaces both.
    if (wanted.get() != m_Movie.get()) {
        if (MovieShown())
            m_Movie->Hide();
        m_Movie = wanted;
        m_Anim.Set(m_Movie, Qo::PureString("Root.SkinnedModel.Anim"));
    }
    if (m_Active && m_Movie && !m_Movie->m_Shown)
        m_Movie->Show();
}

void cTabletJDSkinLayer::Process(float dt) {
    if (!m_Active)
        return;
    // The movie goes first, so that ProcessSkinChange reads m_Playing after this frame's step.
    if (m_Movie)
        m_Movie->Process(dt);
    ProcessSkinChange();
}

void cTabletJDSkinLayer::OnSkinLoaded(int) {
    if (!gGUISkinHandler.IsGuiSkinChangePrepared())
        return;
    m_NextSet = Qo::SharedPointer<cTabletJDSkinTextureSet>();
    // Without a changer m_NextSet stays null, which FinishSkinChange treats as a return to the
    // default textures.
    const cObjectPtr found = gGUISkinHandler.GetHandler(&cTabletJDTextureChanger::s_ClassRTI);
    if (!found.IsNull())
        m_NextSet = static_cast<cTabletJDTextureChanger*>(found.object)->GetLoadedSet();
    if (MovieShown() && AnimBound())
        StartSkinChange();
    else
        FinishSkinChange();
}

void cTabletJDSkinLayer::StartSkinChange() {
    // A second skin arriving during the hide has already replaced m_NextSet, so the running clip
    // goes on and the newest set is applied at its end.
    if (m_SkinChangeState == Change_Hiding)
        return;
    if (cGameGUIQOAnim* anim = m_Anim.AsAnim()) {
        // From the mirrored point of a reveal still playing, else from the hide's start.
        anim->InvertClip(Clip_Reveal, Clip_Hide);
        anim->m_Loop = false;
    }
    m_SkinChangeState = Change_Hiding;
}

void cTabletJDSkinLayer::ProcessSkinChange() {
    cGameGUIQOAnim* anim = AnimBound() ? m_Anim.AsAnim() : nullptr;
    switch (m_SkinChangeState) {
    case Change_Hiding:
        // Both conditions must clear: the hide clip has stopped and the handler still has a
        // prepared change. With no bound animation only the handler is waited for.
        if ((anim != nullptr && anim->m_Playing) || !gGUISkinHandler.IsGuiSkinChangePrepared())
            return;
        FinishSkinChange();
        if (anim != nullptr) {
            anim->ActivateClip(Clip_Reveal);
            anim->m_Loop = false;
            anim->m_Playing = true;
        }
        // Written after FinishSkinChange because that call resets the state to Change_None.
        m_SkinChangeState = Change_Revealing;
        break;
    case Change_Revealing:
        if (anim == nullptr || !anim->m_Playing)
            m_SkinChangeState = Change_None;
        break;
    default:
        break;
    }
}

void cTabletJDSkinLayer::FinishSkinChange() {
    // Only a move from an applied set to no set restores the defaults; going from one set to
    // another relies on Apply alone.
    if (m_AppliedSet && !m_NextSet && m_AppliedSet->m_Changer != nullptr)
        m_AppliedSet->m_Changer->SetDefaultTextures();
    m_AppliedSet = m_NextSet;
    m_NextSet = Qo::SharedPointer<cTabletJDSkinTextureSet>();
    if (m_AppliedSet)
        m_AppliedSet->Apply();
    m_SkinChangeState = Change_None;
    // OnSkinLoaded calls this method only when this test fails, so on that direct route the
    // animation is left alone.
    if (MovieShown() && AnimBound()) {
        cGameGUIQOAnim* anim = m_Anim.AsAnim();
        anim->m_Iterator.setToAndApply(0.0f);
    }
}
