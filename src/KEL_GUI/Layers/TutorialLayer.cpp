/*
 * Runs the tutorial as a small state machine that takes the place of the menu screens and gives
 * them back at the end. Activate makes the handler close the "Screens" collection; Process waits
 * until that is inactive, then shows the movie, sets the camera and starts the pages, which are
 * updated from State_Running on. Closing and turning the device both pass through Deactivated, but
 * only its finish argument makes the handler restore the menu. The handler's m_Started survives a
 * turn, and this is how a restart is told from a first run. Nodes must be bound to the current
 * movie before the handler shows or places them.
 */
#include "KEL_GUI/Layers/TutorialLayer.h"

#include "App/UserProfile.h"
#include "GUI/GUI.h"
#include "GUI/GUIBasicComponent.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/LayerMovies.h"
#include "KEL_GUI/Screens/ScreenServices.h"
#include "KEL_GUI/VAVOZIParamHolder.h"
#include "Qo/Camera.h"
#include "Qo/EffectMaterial.h"
#include "Table/TableHudLayout.h"

#include <cmath>

QO_GUI_LAYER_RTI_DEFINE(cTutorialLayer, "cTutorialLayer");

namespace {

const char* const kScreens = "Screens";
const char* const kInfoPane = "InfoPane";
const char* const kGroupInfoPane = "GroupInfoPane";
const char* const kCollectionScreen = "CollectionScreen";

bool IsPortrait(int orientation) {
    return orientation == 1 || orientation == 3;
}

// Gives null for a missing movie, a movie without a root or a root that is not a model, so
// SetupCamera can go straight to its fallback.
Qo::Fp::Space* FindModelSpace(const Qo::SharedPointer<cGUIQOMovie>& movie, const char* name) {
    if (!movie || movie->m_Root == nullptr)
        return nullptr;
    cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(movie->m_Root);
    return model != nullptr ? model->FindSpaceByName(Qo::PureString(name)) : nullptr;
}

// The blender writes textures into parameters 2 to 4 and numbers into 5 to 7: only a material
// laid out that way takes them (another one keeps its own picture).
bool HasBlendLayout(const Qo::EffectMaterial* material) {
    // The highest parameter written is 7, so at least 8 must exist; a material with 7 is refused
    // before any index is read.
    if (material == nullptr || material->parameters.getCount() < 8)
        return false;
    for (int i = 2; i <= 4; ++i)
        if (material->parameters[i].kind != 8)
            return false;
    return true;
}

// The cast gives null both for a layer that was not found and for one of another type, so callers
// need a single test.
GUI::cGUIScreenCollection* AsCollection(const Qo::SharedPointer<GUI::cGUILayer>& layer) {
    return dynamic_cast<GUI::cGUIScreenCollection*>(layer.get());
}

} // namespace

// ---- handler ---------------------------------------------------------------------------------------

const char* const cTutorialLayerHandler::s_NodeNames[NodeCount] = {
    "Root",
    "Root.BG",
    "Root.BGP",
    "Root.DummyPlunger",
    "Root.DummyLeftFlipper",
    "Root.DummyRightFlipper",
    "Root.DummyLaunch",
    "Root.DummyLeftNudge",
    "Root.DummyLeftNudgeP",
    "Root.DummyCenterNudge",
    "Root.DummyCenterNudgeP",
    "Root.DummyRightNudge",
    "Root.DummyRightNudgeP",
    "Root.DummyDotMatrix",
    "Root.DummyCamera",
    "Root.DummyPause",
    "Root.PlungerAnim",
    "Root.FlippersAnim",
    "Root.LaunchButtonAnim",
    "Root.PauseAnim",
    "Root.CameraAnim",
    "Root.NudgeAnim",
};

// s_NodeNames is indexed by the Node_ enum, so both lists must keep the same order: entry 2 is
// Node_BGP and "Root.BGP". A null movie unbinds every node, which Destroy uses.
void cTutorialLayerHandler::SetupNodes(const Qo::SharedPointer<cGUIQOMovie>& movie) {
    for (int i = 0; i < NodeCount; ++i) {
        if (movie)
            m_Nodes[i].Set(movie, Qo::PureString(s_NodeNames[i]));
        else
            m_Nodes[i].Invalidate();
    }
}

void cTutorialLayerHandler::Activate(const Qo::PureString& parameter) {
    m_Screens = GUI::gGUI.GetGUILayerByName(Qo::PureString(kScreens));
    // Cleared first, so a name from an earlier run cannot decide which screen comes back.
    m_ScreenName.set(Qo::PureString());
    if (GUI::cGUIScreenCollection* screens = AsCollection(m_Screens)) {
        if (GUI::cGUIScreen* current = screens->GetCurrentScreen()) {
            const Qo::PureString name = current->GetName();
            // A name that does not fit is not remembered: the collection screen comes back.
            if (name.getLength() <= ScreenNameLength)
                m_ScreenName.set(name);
        }
        // This only asks for the close; the layer's Process stays in State_Activating until the
        // collection is no longer active.
        screens->Deactivate(0);
    }
    // The info panes are optional.
    m_InfoPane = GUI::gGUI.GetGUILayerByName(Qo::PureString(kInfoPane));
    m_GroupInfoPane = GUI::gGUI.GetGUILayerByName(Qo::PureString(kGroupInfoPane));
    GetScreenServices().DeactivateInfoPane(Qo::PureString(kInfoPane));
    GetScreenServices().DeactivateInfoPane(Qo::PureString(kGroupInfoPane));
    // m_Started is set in StartActivation and cleared in Deactivated, so a restart after a turn
    // does not send the entry event again.
    if (!m_Started) {
        cVudavivOnEnterScreenWithParamEvent event(m_Layer->GetName(), parameter);
        event.Trigger();
    }
}

void cTutorialLayerHandler::StartActivation(int orientation) {
    m_Orientation = orientation;
    const bool portrait = IsPortrait(orientation);
    // Needs SetupNodes to have run for the current movie; the layer does that in
    // ChangeBackgroundOrientation just before this call.
    cGUIQOMovieNodeOwner& chosen = m_Nodes[portrait ? Node_BGP : Node_BG];
    m_Nodes[portrait ? Node_BG : Node_BGP].Hide();
    const char* const names[2] = {portrait ? "tutorial_p.qot" : "tutorial.qot",
                                  portrait ? "tutorial_plunger_p.qot" : "tutorial_plunger.qot"};
    // The folder is joined to the file name without a separator: with no host, portrait gives
    // "gui.qop|tutorial_p.qot".
    const Qo::PureString folder =
        GUI::gGUI.m_Host != nullptr ? GUI::gGUI.m_Host->GetGFxPath() : Qo::PureString("gui.qop|");
    // The blender was initialised with m_Textures, so it lets go of them before they are created
    // again for the new orientation.
    m_Blender.Destroy();
    for (int i = 0; i < 2; ++i) {
        Qo::String path(folder);
        path += Qo::PureString(names[i]);
        m_Textures[i].Create(path, true);
    }
    // An unbound node or another material type gives null, and then the background is shown
    // without a blend and without a warning.
    auto* material = chosen.IsValid() ? dynamic_cast<Qo::EffectMaterial*>(chosen.AsMaterial(0)) : nullptr;
    if (HasBlendLayout(material))
        m_Blender.Init(material, m_Textures[0], m_Textures[1]);
    else if (material != nullptr)
        KELGUILogWarning("tutorial: the background's material has no blend parameters; no cross-fade");
    chosen.Show();
    // After a turn m_Started is still true, so Start is skipped and the pages keep their position.
    if (!m_Started)
        Start();
    // The page shown when the device turned comes again; the time counts from here.
    m_Elapsed = 0.0f;
    m_Closed = false;
    m_Started = true;
}

void cTutorialLayerHandler::PlaceDummies() {
    GUI::cGUIParamHolder* host = GUI::gGUI.m_Host;
    if (host == nullptr)
        return;
    const float width = float(host->GetDisplayWidth());
    const float height = float(host->GetDisplayHeight());
    Qo::Fp::Camera* camera = m_Layer->GetCamera();
    // Stays 1 when there is no camera or it is not a perspective one, so W and H below then equal
    // the display size in pixels.
    float c = 1.0f;
    if (auto* perspective = dynamic_cast<Qo::Fp::PerspectiveCamera*>(camera)) {
        const Qo::Matrix_float& m = perspective->currentWorldMatrix();
        // The camera's distance from the origin, as the length of its translation: (3, 4, 12)
        // gives 13.
        const float distance = std::sqrt(m.m[12] * m.m[12] + m.m[13] * m.m[13] + m.m[14] * m.m[14]);
        c = TutorialCameraScale(false, distance, perspective->perspective.horizontalFov(), width);
    }
    TableHudLayout layout;
    layout.set((unsigned short)userProfile.tableHudLayout());
    TableHudLayoutInputs inputs;
    inputs.width = int(width);
    inputs.height = int(height);
    TableHudLayoutData hud;
    layout.get(hud, TableRenderTarget_Display, inputs);
    const bool portrait = IsPortrait(m_Orientation);
    const sTutorialDummies d = PlaceTutorialDummies(width, height, c, portrait, hud);
    // The placement area is the display scaled by c: a width of 1000 with c = 0.5 gives W = 500.
    // The dummies' own positions are passed on as PlaceTutorialDummies returned them.
    const float W = width * c, H = height * c;
    // The landscape and portrait nudge nodes share one position, so either variant is in place
    // whenever OnNudgePage shows it. Nodes the movie lacks are skipped.
    const struct {
        int node;
        Qo::Point2_float pixel;
    } places[] = {{Node_DummyLaunch, d.launch},
                  {Node_DummyPlunger, d.plunger},
                  {Node_DummyRightFlipper, d.rightFlipper},
                  {Node_DummyLeftFlipper, d.leftFlipper},
                  {Node_DummyLeftNudge, d.leftNudge},
                  {Node_DummyLeftNudgeP, d.leftNudge},
                  {Node_DummyCenterNudge, d.centreNudge},
                  {Node_DummyCenterNudgeP, d.centreNudge},
                  {Node_DummyRightNudge, d.rightNudge},
                  {Node_DummyRightNudgeP, d.rightNudge},
                  {Node_DummyDotMatrix, d.dotMatrix},
                  {Node_DummyCamera, d.camera},
                  {Node_DummyPause, d.pause}};
    for (const auto& p : places)
        if (m_Nodes[p.node].IsValid())
            PlaceTutorialNode(m_Nodes[p.node], W, H, p.pixel, false);
    if (m_Nodes[Node_BG].IsValid())
        PlaceTutorialNode(m_Nodes[Node_BG], W, H, d.background, true);
}

void cTutorialLayerHandler::UpdatePages(float dt) {
    // Placed again every frame from the current display size, camera and HUD layout, so a change
    // in any of them needs no extra call here.
    PlaceDummies();
    Update(dt);
}

cGameGUIQOAnim* cTutorialLayerHandler::GetHighlight(int highlight) {
    // The highlight numbers follow another order than the Node_ enum, so they cannot be added to
    // Node_PlungerAnim: highlight 2 is Node_NudgeAnim, while Node_PlungerAnim + 2 is
    // Node_LaunchButtonAnim. Numbers outside 0 to 5 give null.
    static const int nodes[] = {Node_PlungerAnim,      Node_FlippersAnim, Node_NudgeAnim,
                                Node_LaunchButtonAnim, Node_CameraAnim,   Node_PauseAnim};
    if (highlight < 0 || highlight >= int(sizeof nodes / sizeof nodes[0]))
        return nullptr;
    return KELWidgets::AnimOf(m_Nodes[nodes[highlight]]);
}

void cTutorialLayerHandler::OnFirstPage() {
    m_Nodes[Node_DummyLeftNudge].Hide();
    m_Nodes[Node_DummyLeftNudgeP].Hide();
}

void cTutorialLayerHandler::OnNudgePage() {
    const bool portrait = IsPortrait(m_Orientation);
    // All six variants are hidden first, so whatever an earlier page or orientation left visible,
    // only the centre one for this orientation remains.
    for (int node : {Node_DummyLeftNudge, Node_DummyCenterNudge, Node_DummyRightNudge, Node_DummyLeftNudgeP,
                     Node_DummyRightNudgeP, Node_DummyCenterNudgeP})
        m_Nodes[node].Hide();
    m_Nodes[portrait ? Node_DummyCenterNudgeP : Node_DummyCenterNudge].Show();
}

void cTutorialLayerHandler::OnFinished() {
    // In State_Running this only sets State_Closing; the release happens in the next Process and
    // not inside this call.
    m_Layer->Deactivate();
}

void cTutorialLayerHandler::Deactivated() {
    if (GUI::cGUIScreenCollection* screens = AsCollection(m_Screens)) {
        // An empty name means there was no current screen or its name was too long; both lead to
        // the collection screen.
        if (m_ScreenName.getLength() > 0)
            screens->ActivateLastScreenStack(m_ScreenName.getPureString(), 0);
        else
            screens->Activate(Qo::PureString(kCollectionScreen), 0);
    }
    m_Screens = Qo::SharedPointer<GUI::cGUILayer>();
    m_InfoPane = Qo::SharedPointer<GUI::cGUILayer>();
    m_GroupInfoPane = Qo::SharedPointer<GUI::cGUILayer>();
    // The next Activate then counts as a new run: it sends the entry event and begins with Start.
    m_Started = false;
    Release();
    for (cGUIQOTexture& texture : m_Textures)
        texture.Destroy();
}

// ---- layer -----------------------------------------------------------------------------------------

cTutorialLayer::cTutorialLayer() {
    // The render interface uses this pointer without a test, so it has to be set before the first
    // Render.
    m_RenderInterface.m_Layer = this;
}

cTutorialLayer::~cTutorialLayer() {}

void cTutorialLayer::ChooseMovie() {
    // The background movie is the fallback. A portrait display without a portrait movie gets it
    // too, not the landscape one, and without orientation support it is the only choice.
    m_Movie = m_BackgroundMovie;
    if (m_SupportOrientationChange) {
        const Qo::SharedPointer<cGUIQOMovie>& oriented =
            IsPortrait(m_Orientation) ? m_PortraitMovie : m_LandscapeMovie;
        if (oriented)
            m_Movie = oriented;
    }
}

void cTutorialLayer::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) {
    // The names and the scene are read here, so they must be set before Initialize; setting them
    // later does not reload the movies.
    KELLayerMovies::Set movies = KELLayerMovies::Load(m_Scene, m_LandscapeName, m_PortraitName,
                                                      m_BackgroundName, repository, graphics);
    m_LandscapeMovie = movies.landscape;
    m_PortraitMovie = movies.portrait;
    m_BackgroundMovie = movies.background;
    // Has to come before ChooseMovie, which selects by m_Orientation.
    m_Orientation = GUI::gGUI.m_Orientation;
    ChooseMovie();
    m_Group.Initialize();
}

void cTutorialLayer::PostInitialize() {
    for (const Qo::SharedPointer<cGUIQOMovie>* movie :
         {&m_LandscapeMovie, &m_PortraitMovie, &m_BackgroundMovie})
        if (*movie)
            (*movie)->PostInitialize();
    m_Group.PostInitialize();
    // Binds the movie chosen in Initialize; a later change of movie binds the nodes again in
    // ChangeBackgroundOrientation.
    m_Handler.SetupNodes(m_Movie);
    m_State = State_Idle;
}

void cTutorialLayer::Destroy() {
    if (m_Movie && m_Movie->m_Shown)
        m_Movie->Hide();
    // The scene is cleared only if it still uses this layer's camera; one set by somebody else
    // since then stays.
    if (m_Scene != nullptr && m_Camera != nullptr && m_Scene->camera == m_Camera)
        m_Scene->camera = nullptr;
    m_Camera = nullptr;
    m_Handler.Release();
    m_Handler.SetupNodes(Qo::SharedPointer<cGUIQOMovie>());
    m_Movie = m_LandscapeMovie = m_PortraitMovie = m_BackgroundMovie = Qo::SharedPointer<cGUIQOMovie>();
}

void cTutorialLayer::SetupCamera() {
    auto* source = dynamic_cast<Qo::Fp::Camera*>(
        FindModelSpace(m_Movie, IsPortrait(m_Orientation) ? "Cam_GUI_P" : "Cam_GUI"));
    if (source == nullptr) {
        // The scene's camera of index 1 (portrait) or 0.
        const int index = IsPortrait(m_Orientation) ? 1 : 0;
        // With a single scene camera, portrait index 1 is out of range and camera 0 is used
        // instead. With none, m_Camera becomes null, the scene keeps its camera and touches stay
        // unconverted.
        if (m_Scene != nullptr && index < m_Scene->cameras.getCount())
            source = m_Scene->cameras[index];
        else if (m_Scene != nullptr && m_Scene->cameras.getCount() > 0)
            source = m_Scene->cameras[0];
    }
    m_Camera = source != nullptr
                   ? m_RenderCamera.Setup(source, m_SupportOrientationChange, false, m_Orientation)
                   : nullptr;
    if (m_Scene != nullptr && m_Camera != nullptr)
        m_Scene->camera = m_Camera;
}

void cTutorialLayer::ChangeBackgroundOrientation() {
    // A copy, not a reference: ChooseMovie overwrites m_Movie, and the old movie is still needed
    // to be hidden.
    const Qo::SharedPointer<cGUIQOMovie> previous = m_Movie;
    ChooseMovie();
    if (previous.get() != m_Movie.get()) {
        if (previous && previous->m_Shown)
            previous->Hide();
        m_Handler.SetupNodes(m_Movie);
        // Components that handle their own movie change are left out; the others would go on using
        // the hidden movie.
        for (int i = 0; i < m_Group.GetComponentCount(); ++i) {
            auto* component = dynamic_cast<cBasicGUIComponent*>(m_Group.GetComponentByIndex(i, nullptr));
            if (component != nullptr && component->AutoHandleMovieChange())
                component->SetMovie(m_Movie);
        }
    }
    // Outside the branch above because Deactivated may have hidden a movie that stays the same.
    if (m_Movie && !m_Movie->m_Shown)
        m_Movie->Show();
    // Runs even when the movie is unchanged, since one background movie serves both orientations
    // but the camera depends on the orientation.
    SetupCamera();
}

void cTutorialLayer::OnResolutionChanged() {
    if (m_Movie && m_Movie->m_Shown)
        SetupCamera();
}

void cTutorialLayer::ActivateHandler(const Qo::PureString& parameter) {
    m_Handler.Activate(parameter);
    m_State = State_Activating;
}

void cTutorialLayer::Activate(const Qo::PureString& parameter) {
    // While closing, a new call just cancels the close: the handler keeps running and the
    // parameter is not used. In the remaining states the call has no effect.
    if (m_State == State_Idle)
        ActivateHandler(parameter);
    else if (m_State == State_Closing)
        m_State = State_Started;
}

void cTutorialLayer::Deactivate() {
    switch (m_State) {
    case State_Activating:
    case State_OrientationReady:
        // The pages are not being updated in these two states, so the layer can end at once; the
        // states below get one more update in Process first.
        Deactivated(true);
        break;
    case State_Started:
    case State_Running:
    case State_OrientationRequested:
        m_State = State_Closing;
        break;
    default:
        break;
    }
}

void cTutorialLayer::Deactivated(bool finish) {
    m_Group.Deactivated();
    // Skipped for a turn of the device: the menu stays closed and the handler keeps m_Started and
    // its pages.
    if (finish)
        m_Handler.Deactivated();
    if (m_Movie && m_Movie->m_Shown)
        m_Movie->Hide();
    m_State = State_Idle;
}

void cTutorialLayer::Process(float dt) {
    switch (m_State) {
    case State_Activating: {
        GUI::cGUIScreenCollection* screens = AsCollection(m_Handler.m_Screens);
        // Starting earlier would show the tutorial over a menu screen still closing, or choose the
        // movie in the middle of a turn. A missing collection is not waited for.
        if (GUI::gGUI.m_OrientationChanging || (screens != nullptr && screens->IsActive()))
            return;
        m_Orientation = GUI::gGUI.m_Orientation;
        ChangeBackgroundOrientation();
        // Set before the calls below, so a Deactivate made from inside them yields State_Closing
        // and is not overwritten.
        m_State = State_Started;
        m_Group.Activate();
        m_Handler.StartActivation(m_Orientation);
        return;
    }
    // One frame in which only the touch handler and components are updated; pages and input begin
    // in State_Running.
    case State_Started:
        m_TouchHandler.Update(dt);
        m_Group.Update(dt);
        m_State = State_Running;
        return;
    case State_Running:
        m_TouchHandler.Update(dt);
        m_Group.Update(dt);
        m_Handler.UpdatePages(dt);
        return;
    case State_Closing:
        m_TouchHandler.Update(dt);
        m_Group.Update(dt);
        // Comes after the last update, so the components are not updated again once they have been
        // deactivated.
        Deactivated(true);
        return;
    case State_OrientationRequested:
        m_TouchHandler.Update(dt);
        m_Group.Update(dt);
        m_State = State_OrientationReady;
        m_Handler.OnOrientationChanged();
        // Leaves State_Idle, so the restart below goes to State_Activating, which counts as ready
        // for the turn and then waits until m_OrientationChanging is false.
        Deactivated(false);
        // Nothing else changed the state: the pages come back with the new orientation.
        if (m_State == State_Idle)
            ActivateHandler(Qo::PureString());
        return;
    default:
        return;
    }
}

void cTutorialLayer::PreRender() {
    // The movie advances here by the GUI's frame time and not in Process, so it keeps moving in
    // any state in which it is shown.
    if (m_Movie && m_Movie->m_Shown)
        m_Movie->Process(GUI::gGUI.m_FrameTime);
}

void cTutorialLayer::RenderFlags(int flags) {
    // The movie's models live in the scene the GUI draws in its primary pass; nothing else to do.
    (void)flags;
}

bool cTutorialLayer::OnTouchEvent(GUI::sTouchEventData& event) {
    // Outside State_Running touches are swallowed without reaching a handler, so nothing below the
    // layer reacts during a start or a close.
    if (m_State != State_Running)
        return true;
    // Converts the event in place, so both handlers below see the same converted position.
    if (m_Camera != nullptr && GUI::gGUI.m_Host != nullptr)
        GUI::cGUIInput::ConvertTouchTo(event, *m_Camera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
    // Both results are stored before they are combined; a direct || would keep the event from the
    // layer's handler whenever the first one took it.
    const bool handler = m_Handler.m_TouchHandler.OnTouch(event);
    const bool layer = m_TouchHandler.OnTouch(event);
    return handler || layer;
}

void cTutorialLayer::OnGestureEvent(GUI::sGestureData& gesture) {
    if (m_State != State_Running) {
        // This method returns nothing, so the flag is how a gesture is marked as taken.
        gesture.flags |= GUI::GestureFlag_Consumed;
        return;
    }
    if (m_Camera != nullptr && GUI::gGUI.m_Host != nullptr)
        GUI::cGUIInput::ConvertTouchTo(gesture, *m_Camera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
    m_Handler.m_TouchHandler.OnGesture(gesture);
    m_TouchHandler.OnGesture(gesture);
}

void cTutorialLayer::PrepareForOrientationChange() {
    // State_Activating already counts as ready, and State_Closing ends by itself in the next
    // Process, so neither is turned into a request.
    if (m_State != State_Idle && m_State != State_Activating && m_State != State_Closing)
        m_State = State_OrientationRequested;
}

void cTutorialLayer::BeReadyForOrientationChangeNow() {
    switch (m_State) {
    case State_Idle:
    case State_Activating:
        return;
    case State_Closing:
        Deactivated(true);
        return;
    default:
        m_Handler.OnOrientationChanged();
        Deactivated(false);
        // Deactivated has just set State_Idle; this puts the layer back into a state that reports
        // ready and that ChangeOrientation restarts.
        m_State = State_OrientationReady;
        return;
    }
}

void cTutorialLayer::ChangeOrientation(int orientation) {
    m_Orientation = orientation;
    // Covers the states from 2 to 6. State_Activating needs no restart, because Process reads the
    // GUI's orientation again before it chooses the movie, and State_Idle stays closed.
    if (m_State >= State_Started)
        ActivateHandler(Qo::PureString());
}
