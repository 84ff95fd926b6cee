/*
 * Plays unlocked achievements one at a time in a queue and, separately, a celebration movie, each
 * from its own movie and scene. Both layers need a movie name before Initialize, which loads the
 * movie; PostInitialize then binds its nodes. QueueAchievement starts the flip layer, and Process
 * takes the next entry once the panel animation has stopped, until an empty queue deactivates the
 * layer. The celebration layer is switched by SetActive alone. Drawing comes through the flagged
 * render interface and needs a scene camera, which is picked only after the movie is shown.
 */
#include "KEL_GUI/Layers/AchievementLayers.h"

#include "App/TableInfo.h"
#include "GUI/GUI.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELGUILog.h"
#include "Qo/Camera.h"
#include "Qo/Graphics.h"

QO_GUI_LAYER_RTI_DEFINE(cGUIAchiFlipLayer, "cGUIAchiFlipLayer");
QO_GUI_LAYER_RTI_DEFINE(cGUICelebrationLayer, "cGUICelebrationLayer");

namespace {

cAchievementLayerServices gDefaultServices;
cAchievementLayerServices* gServices = nullptr;

Qo::Graphics* HostGraphics() {
    return GUI::gGUI.m_Host != nullptr ? GUI::gGUI.m_Host->GetGraphics() : nullptr;
}

// The camera the movie brought into the scene.
Qo::Fp::Camera* MovieCamera(const Qo::Fp::Scene& scene) {
    // An active index outside the list, such as -1, falls back to the first camera; a scene
    // without cameras gives null, which the Render methods test for.
    const int active = scene.activeCameraIndex;
    if (active >= 0 && active < scene.cameras.getCount())
        return scene.cameras[active];
    return scene.cameras.getCount() > 0 ? scene.cameras[0] : nullptr;
}

} // namespace

cAchievementLayerServices& GetAchievementLayerServices() {
    return gServices != nullptr ? *gServices : gDefaultServices;
}

// The pointer is kept, not owned, so the object must stay alive until another is set. Null brings
// back the default, which has no social trophy pictures.
void SetAchievementLayerServices(cAchievementLayerServices* services) {
    gServices = services;
}

// ---- flip -------------------------------------------------------------------------------------

cGUIAchiFlipLayer::cGUIAchiFlipLayer() {
    // The render interface calls through m_Layer without testing it, so each constructor has to
    // set it.
    m_RenderInterface.m_Layer = this;
}

cGUIAchiFlipLayer::cGUIAchiFlipLayer(const Qo::PureString& name) : GUI::cGUILayer(name) {
    m_RenderInterface.m_Layer = this;
}

cGUIAchiFlipLayer::~cGUIAchiFlipLayer() {
    Destroy();
}

void cGUIAchiFlipLayer::Destroy() {
    // The icon may still refer to m_Picture, so it gets its original texture back before the
    // picture is destroyed.
    if (m_Icon.IsValid() && m_Icon.IsVisible())
        if (cGUIQOPlaneNode* icon = m_Icon.AsPlane())
            icon->SetOriginalTexture(true);
    m_Picture.Destroy();
    if (MovieShown())
        m_Movie->Hide();
    m_Root.Invalidate();
    m_Anim.Invalidate();
    m_Icon.Invalidate();
    m_Movie = Qo::SharedPointer<cGUIQOMovie>();
    m_Scene.camera = nullptr;
    m_Active = false;
    m_QueueLength = 0;
}

void cGUIAchiFlipLayer::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) {
    if (m_MovieName.getLength() == 0)
        return;
    m_Movie = Qo::SharedPointer<cGUIQOMovie>(new cGUIQOMovie());
    m_Movie->Initialize(m_MovieName, repository, graphics, &m_Scene);
}

void cGUIAchiFlipLayer::PostInitialize() {
    if (!m_Movie)
        return;
    m_Movie->PostInitialize();
    m_Root.Set(m_Movie, Qo::PureString("Root"));
    m_Anim.Set(m_Movie, Qo::PureString("Root.Anim"));
    m_Icon.Set(m_Movie, Qo::PureString("Root.Icon"));
}

// An entry leaves the queue as soon as it starts playing, so ten can wait behind the one on
// screen. Without a movie the entry is stored and true returned, but nothing starts.
bool cGUIAchiFlipLayer::QueueAchievement(int id, int index) {
    if (m_QueueLength >= kMaxQueue) {
        KELGUILogWarning("achievement flip: the queue holds %n already; %n/%n is dropped", int(kMaxQueue), id,
                         index);
        return false;
    }
    m_Queue[m_QueueLength].id = id;
    m_Queue[m_QueueLength].index = index;
    ++m_QueueLength;
    if (!m_Active && m_Movie) {
        m_Active = true;
        // Show comes before ChangeOrientation because the camera is looked up in the scene the
        // movie fills. ActivateNext comes last and takes the entry just added.
        if (!m_Movie->m_Shown)
            m_Movie->Show();
        ChangeOrientation(GUI::gGUI.m_Orientation);
        ActivateNext();
    }
    return true;
}

// Asks the services first and falls back to the table's own picture, which needs a known table, an
// index in range and a system achievement number that is not negative.
bool cGUIAchiFlipLayer::LoadTexture(int id, int index) {
    m_Picture.Destroy();
    Qo::String path;
    if (!GetAchievementLayerServices().GetSocialTrophyPicture(id, index, path)) {
        const int table = findTableInfoByContextId(id);
        if (table < 0 || index < 0 || index >= TableInfo::kAchievements ||
            tableInfo[table].systemAchievements[index] < 0)
            return false;
        // The 0 is literal text: index 3 gives achievement_03.qot under the table's root path.
        path.format(Qo::PureString("%nmeta/achievement_0%n.qot"), tableInfo[table].rootPath, index);
    }
    m_Picture.Create(path, true);
    if (m_Picture.GetTexture() == nullptr)
        return false;
    m_Picture.Upload();
    return true;
}

void cGUIAchiFlipLayer::ActivateNext() {
    if (m_QueueLength == 0) {
        Deactivate();
        return;
    }
    const Entry next = m_Queue[0];
    if (cGUIQOPlaneNode* icon = m_Icon.AsPlane()) {
        if (LoadTexture(next.id, next.index)) {
            icon->SetTexture(&m_Picture);
            m_Icon.Show();
        } else {
            // An entry without a picture still plays, with the icon hidden so that the previous
            // picture does not show again.
            m_Icon.Hide();
        }
    }
    if (cGameGUIQOAnim* anim = m_Anim.AsAnim(); anim != nullptr && anim->IsInitialized()) {
        anim->m_Iterator.setToAndApply(0.0f);
        // A speed of zero or less counts as 1, which keeps the division valid. A length of 60 at
        // speed 30 ends the clip at 2.
        const float speed = anim->m_Instance.speed > 0.0f ? anim->m_Instance.speed : 1.0f;
        anim->m_ClipStart = 0.0f;
        anim->m_ClipEnd = anim->m_Instance.length / speed;
        anim->m_Backward = false;
        anim->m_Loop = false;
        anim->m_Finished = false;
        anim->m_Clip = -1;
        anim->m_Playing = true;
    }
    // Closes the gap at the front: A, B, C becomes B, C with length 2 while A plays. The length is
    // lowered afterwards because the loop needs the old one.
    for (int i = 1; i < m_QueueLength; ++i)
        m_Queue[i - 1] = m_Queue[i];
    --m_QueueLength;
}

void cGUIAchiFlipLayer::Process(float dt) {
    if (!m_Active)
        return;
    if (m_Movie)
        m_Movie->Process(dt);
    // Tested after the movie's update, so an animation that ends in this update makes way at once.
    // Without an animation node each entry lasts a single update.
    cGameGUIQOAnim* anim = m_Anim.AsAnim();
    if (anim != nullptr && anim->m_Playing)
        return;
    if (m_QueueLength > 0)
        ActivateNext();
    else
        Deactivate();
}

// Entries still waiting are dropped as well, so a later QueueAchievement starts from an empty
// queue.
void cGUIAchiFlipLayer::Deactivate() {
    if (!m_Active)
        return;
    m_Active = false;
    if (MovieShown()) {
        if (cGUIQOPlaneNode* icon = m_Icon.AsPlane())
            icon->SetOriginalTexture(true);
        m_Picture.Destroy();
        m_Movie->Hide();
    }
    m_QueueLength = 0;
}

void cGUIAchiFlipLayer::Render() {
    Qo::Graphics* graphics = HostGraphics();
    if (graphics == nullptr || m_Scene.camera == nullptr)
        return;
    graphics->clear(2);
    m_Scene.render(*graphics, Qo::RenderFlags());
}

void cGUIAchiFlipLayer::Render(int flags) {
    if ((flags & KELGUI::RenderFlag_AfterPostPass) != 0 && m_Active)
        Render();
}

void cGUIAchiFlipLayer::OnGestureEvent(GUI::sGestureData& gesture) {
    // A gesture handler returns nothing, so the flag does what the true return does for buttons
    // and touches.
    if (m_Active)
        gesture.flags |= GUI::GestureFlag_Consumed;
}

void cGUIAchiFlipLayer::ChangeOrientation(int orientation) {
    // The source comes from the scene's camera list and not from m_Scene.camera, so repeated calls
    // each start from the movie's own camera. Without one the current camera stays.
    if (Qo::Fp::Camera* source = MovieCamera(m_Scene))
        m_Scene.camera = m_RenderCamera.Setup(source, true, true, orientation);
}

void cGUIAchiFlipLayer::OnResolutionChanged() {
    // An idle layer needs nothing here, since QueueAchievement sets the camera up when it starts.
    if (m_Active && MovieShown())
        ChangeOrientation(GUI::gGUI.m_Orientation);
}

// ---- celebration --------------------------------------------------------------------------------

cGUICelebrationLayer::cGUICelebrationLayer() {
    m_RenderInterface.m_Layer = this;
}

cGUICelebrationLayer::cGUICelebrationLayer(const Qo::PureString& name) : GUI::cGUILayer(name) {
    m_RenderInterface.m_Layer = this;
}

cGUICelebrationLayer::~cGUICelebrationLayer() {
    Destroy();
}

void cGUICelebrationLayer::Destroy() {
    for (cGUIQOMovieNodeOwner* node : {&m_Root, &m_Anim, &m_Particle1, &m_Particle2, &m_Particle3})
        node->Invalidate();
    if (m_Movie && m_Movie->m_Shown)
        m_Movie->Hide();
    m_Movie = Qo::SharedPointer<cGUIQOMovie>();
    m_Active = false;
}

void cGUICelebrationLayer::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) {
    // Without a name m_Movie stays null, and the other methods test for that.
    if (m_MovieName.getLength() == 0)
        return;
    m_Movie = Qo::SharedPointer<cGUIQOMovie>(new cGUIQOMovie());
    m_Movie->Initialize(m_MovieName, repository, graphics, &m_Scene);
}

void cGUICelebrationLayer::PostInitialize() {
    if (!m_Movie)
        return;
    m_Movie->PostInitialize();
    m_Root.Set(m_Movie, Qo::PureString("Root"));
    m_Anim.Set(m_Movie, Qo::PureString("Root.Anim"));
    m_Particle1.Set(m_Movie, Qo::PureString("Root.Particle1"));
    m_Particle2.Set(m_Movie, Qo::PureString("Root.Particle2"));
    m_Particle3.Set(m_Movie, Qo::PureString("Root.Particle3"));
}

// Repeating a call with the same value is harmless: the movie is shown or hidden only when its
// state differs.
void cGUICelebrationLayer::SetActive(bool active) {
    m_Active = active;
    if (!m_Movie)
        return;
    if (active && !m_Movie->m_Shown) {
        m_Movie->Show();
        // The movie's camera is used directly, with no set-up per orientation, so
        // ChangeOrientation has nothing to do in this layer.
        m_Scene.camera = MovieCamera(m_Scene);
    } else if (!active && m_Movie->m_Shown) {
        m_Movie->Hide();
    }
}

void cGUICelebrationLayer::Process(float dt) {
    if (m_Active && m_Movie)
        m_Movie->Process(dt);
}

// Unlike the flip layer, nothing is cleared before the scene is drawn.
void cGUICelebrationLayer::Render() {
    Qo::Graphics* graphics = HostGraphics();
    if (graphics == nullptr || m_Scene.camera == nullptr)
        return;
    m_Scene.render(*graphics, Qo::RenderFlags());
}

void cGUICelebrationLayer::Render(int flags) {
    if ((flags & KELGUI::RenderFlag_AfterPostPass) != 0 && m_Active)
        Render();
}
