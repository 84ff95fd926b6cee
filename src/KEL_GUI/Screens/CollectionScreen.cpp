/*
 * Drives the main menu's root screen through its life: the loader builds the matrix and buttons,
 * StartActivation subscribes to events and picks a starting selection, and Deactivated undoes the
 * subscriptions. Input arrives in OnComponentEvent, where button clicks act at once while matrix
 * events only set a countdown or a request flag. OnUpdate later turns those into a selection or a
 * navigation, so selection always settles before a requested page opens. The global
 * gActiveTableID, gActiveGroupID and gGroupSelected carry the choice between these steps. Calls to
 * sign-in, bundles and promotions pass through a replaceable services object with logging or
 * do-nothing defaults.
 */
#include "KEL_GUI/Screens/CollectionScreen.h"

#include "App/Applet.h"
#include "App/GameFlow.h"
#include "App/GameObject.h"
#include "App/OSFeatures.h"
#include "App/PlatformUtilities.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/Layout/GUILayout.h"
#include "KEL_GUI/Components/AnimatedButtonLayout.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/TableCollectionComponent.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/Layers/TutorialLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/MenuScreen.h"

QO_RTI_DEFINE(cCollectionScreen, "cCollectionScreen");

namespace {

cCollectionScreenServices gDefaultCollectionScreenServices;
// Null selects the default object above. The pointer is borrowed: nothing here deletes it, so an
// installed object has to stay alive for as long as it is set.
cCollectionScreenServices* gCollectionScreenServices = nullptr;

enum { kGoOnlineKind = 1, kQuestionKind = 4, kBoxPriority = 1 };

// Probes by binding a temporary node owner to the path, which lets CreateButton skip buttons that
// the loaded movie has no node for.
bool Exists(const Qo::SharedPointer<cGUIQOMovie>& movie, const char* path) {
    cGUIQOMovieNodeOwner probe;
    probe.Set(movie, Qo::PureString(path));
    return probe.IsValid();
}

void RefreshMovie(GUI::cGUIScreen* screen) {
    if (screen != nullptr && screen->m_Movie && screen->m_Movie->m_Root != nullptr)
        screen->m_Movie->m_Root->ValidateWorldMatrix();
}

} // namespace

// ---- services ----

cCollectionScreenServices& GetCollectionScreenServices() {
    return gCollectionScreenServices != nullptr ? *gCollectionScreenServices
                                                : gDefaultCollectionScreenServices;
}

// Passing null goes back to the defaults. A screen that is already active keeps its handlers on
// the events of the earlier object, since Subscribe binds to whichever services are current when
// StartActivation runs.
void SetCollectionScreenServices(cCollectionScreenServices* services) {
    gCollectionScreenServices = services;
}

void cCollectionScreenServices::ShowGoOnline() {
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
        new cGUIMsgBoxProcess(Qo::PureString("GO_ONLINE"), kGoOnlineKind, kBoxPriority, 0));
    // The empty callback means that confirming the box runs no code of this screen.
    box->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback());
}

// This default never calls the delegate and answers false with or without internet, so SignInAndGo
// stays on the current screen unless a derived service overrides it.
bool cCollectionScreenServices::ForceSignInIfNeeded(const Qo::Delegate<void(bool)>&) {
    if (!IsInternet()) {
        ShowGoOnline();
        return false;
    }
    KELGUILogWarning("collection: no sign-in service; the player stays offline");
    return false;
}

bool cCollectionScreenServices::ActivateBundleLayer() {
    KELGUILogWarning("collection: no bundle store layer");
    return false;
}

void cCollectionScreenServices::StartRestoreTables() {
    KELGUILogWarning("collection: no store; restoring the tables dropped");
}

bool cCollectionScreenServices::OpenSocialPage(int network) {
    // Any value other than Social_Twitter falls to slot 0, so the index stays within the
    // two-element array even for an unexpected network number.
    const Qo::String& page = m_SocialPages[network == Social_Twitter ? 1 : 0];
    if (page.getLength() == 0) {
        KELGUILogWarning("collection: no address set for social page %n; refused", Qo::fs32(network));
        return false;
    }
    return GetOSFeatures().OpenAddress(page);
}

// ---- the matrix parts ----

cCollectionMatrixParts::~cCollectionMatrixParts() {
    // A creator passed in place belongs to its giver and is left alone; only one made by
    // SetConfig, or read by the property's SerializeFrom, is deleted here.
    if (m_CreatorOwned)
        delete m_Creator;
    m_Creator = nullptr;
    m_EmptyTexture.Destroy();
}

void cCollectionMatrixParts::SetCreator(cCollectionLayoutCreator* creator, bool owned) {
    // Setting the same creator again changes only who owns it. Without this early return an owned
    // creator would be deleted and its dangling pointer stored again.
    if (creator == m_Creator) {
        m_CreatorOwned = owned;
        return;
    }
    if (m_CreatorOwned)
        delete m_Creator;
    m_Creator = creator;
    m_CreatorOwned = owned;
}

// The new creator is initialized before it replaces the old one, and SetCreator then frees the old
// one if it was owned.
void cCollectionMatrixParts::SetConfig(const Qo::String& name) {
    auto* creator = new cCollectionLayoutCreator;
    creator->Initialize(name);
    SetCreator(creator, true);
}

// Returns null when the screen has no movie screen or component group, so m_Matrix keeps its
// earlier value and callers have to cope with a null matrix. Otherwise the matrix is built on the
// screen's component group and m_Matrix is only a borrowed pointer to it.
cTableCollectionComponent* cCollectionMatrixParts::Create(GUI::cGUIScreenHandler& screen, int id,
                                                          bool autoActivate) {
    if (screen.m_Screen == nullptr || screen.m_ComponentGroup == nullptr)
        return nullptr;
    const Qo::SharedPointer<cGUIQOMovie>& movie = screen.m_Screen->m_Movie;
    // With no creator configured, the matrix gets the built-in empty one, so it never receives a
    // null creator. That fallback is a member and therefore lives as long as these parts do.
    cCollectionLayoutCreator* creator = m_Creator != nullptr ? m_Creator : &m_EmptyCreator;
    m_Matrix = new cTableCollectionComponent(screen.m_ComponentGroup, movie, Qo::PureString("Root.Matrix"),
                                             creator, id);
    if (!autoActivate)
        m_Matrix->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
    // Icons need the movie's graphics library and scene as well as the GUI host's load repository.
    // If one of them is absent the matrix still exists, just without this step.
    if (movie && movie->m_GraphicsLib != nullptr && movie->m_Scene != nullptr && GUI::gGUI.m_Host != nullptr)
        m_Matrix->CreateIconComponents(GUI::gGUI.m_Host->GetLoadRepository(), *movie->m_GraphicsLib,
                                       *movie->m_Scene, creator->GetMaxSize());
    m_EmptyTexture.Create(Qo::PureString("gui_table_icon.qot"), true);
    // This hands over what the texture holds at this stage; both Upload overloads fetch it again
    // afterwards, so the matrix follows the uploaded picture.
    m_Matrix->m_EmptyTexture = m_EmptyTexture.GetTexture();
    if (screen.m_NavigationLayout != nullptr) {
        // The node must know its layout before it can serve as the layout's default.
        // StartActivation later compares this same node with the focused one to decide whether the
        // matrix has focus.
        m_Matrix->m_NavNode.m_Layout = screen.m_NavigationLayout;
        screen.m_NavigationLayout->m_DefaultNode = &m_Matrix->m_NavNode;
    }
    return m_Matrix;
}

void cCollectionMatrixParts::Upload(Qo::UploadRepository& repository) {
    m_EmptyTexture.Upload(repository);
    // Create may have returned early, so the matrix can still be null when the upload comes.
    if (m_Matrix != nullptr)
        m_Matrix->m_EmptyTexture = m_EmptyTexture.GetTexture();
}

void cCollectionMatrixParts::Upload() {
    m_EmptyTexture.Upload();
    if (m_Matrix != nullptr)
        m_Matrix->m_EmptyTexture = m_EmptyTexture.GetTexture();
}

// The id is written as soon as an icon is found, even if the table lookup then yields null. For an
// index out of range or an empty slot it is left untouched, so callers should initialize it, as
// OpenIcon does with -1.
Qo::SharedPointer<cTableInfoBase> cCollectionMatrixParts::IconEntry(int index, int& id) const {
    if (m_Matrix == nullptr || index < 0 || index >= m_Matrix->GetIconCount())
        return Qo::SharedPointer<cTableInfoBase>();
    cCollectionIconComponent* icon = m_Matrix->GetIcon(index);
    if (icon == nullptr)
        return Qo::SharedPointer<cTableInfoBase>();
    id = icon->GetTableID();
    return gTableInfoHolder.FindTableInfoPtrByContextID(id);
}

void cCollectionMatrixParts::PlayPressSound() {
    cGUISFXInterface& sfx = GetGUISFX();
    sfx.PlaySFX(sfx.GetSound(KELGUI::SFX_ButtonPress));
}

// A value of -1 stands for a table without a name voice-over. The result says whether a sound was
// started: OpenIcon uses false to fall back to the press sound, while ApplySelection ignores it
// and stays silent.
bool cCollectionMatrixParts::PlayNameVO(int voiceOver) {
    cGUISFXInterface& sfx = GetGUISFX();
    if (voiceOver == -1 || sfx.IsSFXPlaying(voiceOver))
        return false;
    sfx.PlaySFX(voiceOver);
    return true;
}

// ---- the screen ----

cCollectionScreen::cCollectionScreen() {}

cCollectionScreen::~cCollectionScreen() {
    // The registered delegates point at this object, so they have to be removed before it goes,
    // even if Deactivated was never reached.
    Unsubscribe();
    DropPromotion();
}

// Creates one button and advances the shared delay, which staggers the row. Starting at 0.05, the
// first button gets 0.05 and the second 0.10; a button whose node is absent returns null without
// using up a step, so no gap appears in the sequence.
cButtonSetButton* cCollectionScreen::CreateButton(const char* node, int id, float& delay, bool autoActivate) {
    if (m_Screen == nullptr || m_ComponentGroup == nullptr || !Exists(m_Screen->m_Movie, node))
        return nullptr;
    auto* button = new cButtonSetButton(m_ComponentGroup, m_Screen->m_Movie, Qo::PureString(node), id, delay);
    // The flag is written both ways, so the result does not depend on what the button's
    // constructor set.
    if (autoActivate)
        button->m_Flags |= GUI::ComponentFlag_AutoActivate;
    else
        button->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
    delay += kDelayStep;
    return button;
}

void cCollectionScreen::OnInitialize(Qo::LoadRepository& repository) {
    cDelayedActivationScreen::OnInitialize(repository);
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    cCollectionScreenServices& services = GetCollectionScreenServices();
    m_Matrix.Create(*this, Id_Matrix, true);

    float delay = kDelayStep;
    CreateButton("Root.Buttons.Options", Id_Options, delay, true);
    CreateButton("Root.Buttons.Trophy", Id_Trophy, delay, true);
    CreateButton("Root.Buttons.Leaderboards", Id_Leaderboards, delay, true);
    CreateButton("Root.Buttons.Help", Id_Help, delay, true);
    // Below system version 6.0 the button is still created, only without auto-activation, so
    // UpdateBundleButton can find it by its id.
    if (cButtonSetButton* dashboard =
            CreateButton("Root.Buttons.DashBoard", Id_DashBoard, delay, services.GetSystemVersion() >= 6.0f))
        dashboard->WaitForPressSound = true;
    CreateButton("Root.Buttons.Tournament", Id_Tournament, delay, true);
    // Starts inactive because UpdateBundleButton decides later whether it takes the dashboard
    // button's place.
    CreateButton("Root.Buttons.Bundles", Id_Bundles, delay, false);
    CreateButton("Root.Buttons.Restore", Id_Restore, delay, true);
    CreateButton("Root.Buttons.ExitButton", Id_Exit, delay, true);

    if (m_UseLayout) {
        auto* linear = new GUI::cGUILayoutLinear();
        auto* params = new GUI::cGUILayoutParam();
        params->SetWeight(1.0f);
        linear->SetParams(params);
        linear->SetOrientation(0);
        linear->SetVAlign(1);
        linear->SetHAlign(m_HAlign);
        linear->m_Padding = m_Padding;
        linear->m_FillParent = true;
        // the buttons made so far, in group order
        Qo::DynamicArray<cButtonSetButton*> buttons;
        // This loop must run before the social, feedback and promotion buttons are created further
        // down; otherwise they would be pulled into the animated row too.
        for (int i = 0; i < m_ComponentGroup->GetComponentCount(); ++i)
            if (auto* button = dynamic_cast<cButtonSetButton*>(
                    m_ComponentGroup->GetComponentByIndex(i, &cButtonSetButton::s_ClassRTI)))
                buttons.add(button);
        m_ButtonLayout = new cAnimatedButtonLayout(m_ComponentGroup, m_Screen->m_Movie,
                                                   Qo::PureString("Root.Buttons.Area"), Id_Layout, linear);
        for (cButtonSetButton* button : buttons)
            m_ButtonLayout->AddComponent(button);
    }

    // The second row restarts the stagger, so its first button has the same 0.05 delay as the
    // first button of the main row.
    delay = kDelayStep;
    CreateButton("Root.Buttons.FBButton", Id_Facebook, delay, true);
    CreateButton("Root.Buttons.TwitterButton", Id_Twitter, delay, true);
    CreateButton("Root.Buttons.FeedbackButton", Id_Feedback, delay,
                 services.CanSendMail() && !gApplet.IsTVDevice());
    // The promotion button has no delay and stays inactive until UpdatePromotionButton finds
    // something to show.
    float none = 0.0f;
    CreateButton("Root.CrossPromotion", Id_Promotion, none, false);

    if (m_Screen != nullptr)
        m_Screen->AutoRegisterTouchableComponents(true);
}

// The flow manager's loader thread builds the menus; only the main thread has the GL context.
void cCollectionScreen::OnUpload(Qo::UploadRepository& repository) {
    cDelayedActivationScreen::OnUpload(repository);
    m_Matrix.Upload(repository);
}

void cCollectionScreen::OnPostInitialize() {
    cDelayedActivationScreen::OnPostInitialize();
    m_Matrix.Upload();
}

// Both clips are optional for the rest of the code, which checks the animation for null before
// relying on it in most steps.
void cCollectionScreen::SetupNodes() {
    if (m_Screen == nullptr)
        return;
    m_Anim.Set(m_Screen->m_Movie, Qo::PureString("Root.Anim"));
    m_AnimRight.Set(m_Screen->m_Movie, Qo::PureString("Root.AnimRight"));
}

void cCollectionScreen::Activate(int flags) {
    // Returning to the root screen forgets the group that was open, before the base class starts
    // its own activation.
    gActiveGroupID = -1;
    cDelayedActivationScreen::Activate(flags);
    ActivateInfoPane();
    if (gActiveTableID == -1 && gTableInfoHolder.GetTableInfoCount() > 0) {
        Qo::SharedPointer<cTableInfoBase> first = gTableInfoHolder.GetTableInfo(0);
        // With nothing active yet, the first table becomes the default. An entry that has a base
        // entry is replaced by that base, so the default names the base table rather than its
        // variant.
        gActiveTableID = first->baseEntry != nullptr ? first->baseEntry->contextId : first->contextId;
    }
}

// Registers for the time the screen is active. A changed server parameter shares the catalogue's
// handler because it can affect both the promotion and the bundle button, whereas a network change
// refreshes only the bundle button and a table-list change only the promotion.
void cCollectionScreen::Subscribe() {
    cCollectionScreenServices& services = GetCollectionScreenServices();
    m_CatalogueHandler.Register(
        services.m_CatalogueChanged,
        Qo::Delegate<void()>::create<cCollectionScreen, &cCollectionScreen::OnCatalogueChanged>(*this));
    m_NetworkHandler.Register(
        services.m_NetworkChanged,
        Qo::Delegate<void(int)>::create<cCollectionScreen, &cCollectionScreen::OnNetworkChanged>(*this));
    m_ParameterHandler.Register(
        services.m_ParameterChanged,
        Qo::Delegate<void()>::create<cCollectionScreen, &cCollectionScreen::OnCatalogueChanged>(*this));
    m_TableListHandler.Register(
        gTableInfoHolder.changed,
        Qo::Delegate<void()>::create<cCollectionScreen, &cCollectionScreen::OnTableListStamp>(*this));
}

void cCollectionScreen::Unsubscribe() {
    m_CatalogueHandler.Unregister();
    m_NetworkHandler.Unregister();
    m_ParameterHandler.Unregister();
    m_TableListHandler.Unregister();
}

void cCollectionScreen::OnCatalogueChanged() {
    UpdatePromotionButton();
    UpdateBundleButton();
}

void cCollectionScreen::OnNetworkChanged(int) {
    UpdateBundleButton();
}

void cCollectionScreen::OnTableListStamp() {
    UpdatePromotionButton();
}

void cCollectionScreen::RefreshMatrices() {
    // The movie's root is validated first, since the icons' world matrices are updated from the
    // state of the movie afterwards.
    RefreshMovie(m_Screen);
    if (cTableCollectionComponent* matrix = GetMatrix())
        matrix->UpdateIconsWorldMatrix();
}

// Subscribing comes before the two button updates, so a change raised after those updates still
// reaches the screen. The selection is settled next, and the opened event goes out last, when the
// skin and info pane already match it.
void cCollectionScreen::StartActivation() {
    Subscribe();
    UpdatePromotionButton();
    UpdateBundleButton();
    // The address of a member is passed, so the set must live as long as the button layer may
    // refer to it.
    ActivateButtonLayer(&m_EmptyButtonSet);
    KELWidgets::PlayClip(KELWidgets::AnimOf(m_Anim), KELWidgets::ClipIndex(KELWidgets::AnimOf(m_Anim), "in"));
    if (cGameGUIQOAnim* right = KELWidgets::AnimOf(m_AnimRight))
        KELWidgets::PlayClip(right, KELWidgets::ClipIndex(right, "in"));
    RefreshMatrices();

    // Cancels a countdown left over from an earlier visit, which would otherwise apply an old
    // focus move a few updates after the screen opens.
    m_SelectionCountdown = 0;
    ActivateGUISkin(gActiveTableID);
    cTableCollectionComponent* matrix = GetMatrix();
    const bool focused = matrix != nullptr && m_NavigationLayout != nullptr &&
                         m_NavigationLayout->GetFocusedNode() == &matrix->m_NavNode;
    // Marks the table as already announced, so coming back to a focused matrix does not speak its
    // name again.
    if (focused)
        m_LastAnnounced = gActiveTableID;
    // Without matrix focus, or with no active table, the first group becomes the selection and its
    // pane replaces the table pane opened by Activate. If no group exists, the active id and pane
    // stay as they were.
    if (!focused || gActiveTableID == -1) {
        m_LastAnnounced = -1;
        Qo::SharedPointer<cTableInfoBase> group = gTableInfoHolder.FindFirstGroup();
        if (group) {
            gGroupSelected = true;
            gActiveTableID = m_LastAnnounced = group->contextId;
            ActivateGUISkin(gActiveTableID);
            DeactivateInfoPanel();
            ActivateGroupInfoPane();
        }
    }
    cKELMainMenuRootScreenOpened opened;
    opened.Trigger();
}

// Reports completion once the \"in\" clip has finished, or at once when there is no clip. The
// icons' matrices are updated on each call so that they keep up with the moving movie.
bool cCollectionScreen::OnActivate(float) {
    if (cTableCollectionComponent* matrix = GetMatrix())
        matrix->UpdateIconsWorldMatrix();
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    return anim == nullptr || KELWidgets::Finished(anim);
}

// Closing waits for the main \"out\" clip first, then for the component group to stop processing,
// and only then lets the base class decide. The right-hand clip is not waited for.
bool cCollectionScreen::OnDeactivate(float dt) {
    if (cTableCollectionComponent* matrix = GetMatrix())
        matrix->UpdateIconsWorldMatrix();
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    if (!KELWidgets::Finished(anim))
        return false;
    if (m_ComponentGroup != nullptr && m_ComponentGroup->IsProcessing())
        return false;
    return cDelayedActivationScreen::OnDeactivate(dt);
}

// Both \"out\" clips start before the component group is deactivated, so the screen and its
// buttons leave together; OnDeactivate then polls for the end.
void cCollectionScreen::Deactivate(int flags) {
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim))
        KELWidgets::PlayClip(anim, KELWidgets::ClipIndex(anim, "out"));
    if (cGameGUIQOAnim* right = KELWidgets::AnimOf(m_AnimRight))
        KELWidgets::PlayClip(right, KELWidgets::ClipIndex(right, "out"));
    if (m_ComponentGroup != nullptr)
        m_ComponentGroup->Deactivate();
    cKELMainMenuRootScreenClosed closed;
    closed.Trigger();
    cDelayedActivationScreen::Deactivate(flags);
}

void cCollectionScreen::Deactivated() {
    // sent again once the screen is gone
    cKELMainMenuRootScreenClosed closed;
    closed.Trigger();
    cDelayedActivationScreen::Deactivated();
    // Counterpart of Subscribe in StartActivation. From here on, service events no longer touch
    // the screen, and the promotion is released so that the next visit asks for a current one.
    Unsubscribe();
    DropPromotion();
}

void cCollectionScreen::DropPromotion() {
    m_PromotionTexture.m_Texture = Qo::SharedPointer<Qo::Texture>();
    m_Promotion = Qo::SharedPointer<cCrossPromotionBase>();
}

// Without a screen layer the request is silently dropped.
void cCollectionScreen::Navigate(const char* screen) {
    if (cKELScreenLayer* layer = GetLayer())
        layer->NavForward(Qo::PureString(screen), 0, 0);
}

void cCollectionScreen::SignInAndGo(const char* screen) {
    // The target is stored before the call because OnSignedIn reads it later. Only the pointer is
    // kept, so callers must pass strings that outlive the sign-in, such as the literals used in
    // OnComponentEvent.
    m_SignInTarget = screen;
    // True means the player is already signed in and navigation happens right here; false leaves
    // it to the callback, if one comes.
    if (GetCollectionScreenServices().ForceSignInIfNeeded(
            Qo::Delegate<void(bool)>::create<cCollectionScreen, &cCollectionScreen::OnSignedIn>(*this)))
        Navigate(screen);
}

void cCollectionScreen::OnSignedIn(bool success) {
    if (success && m_SignInTarget != nullptr)
        Navigate(m_SignInTarget);
}

void cCollectionScreen::AskExit() {
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
        new cGUIMsgBoxProcess(Qo::PureString("AYS_EXIT"), kQuestionKind, kBoxPriority, 0));
    // Only the yes answer is bound to this screen; the no answer carries an empty callback and
    // changes nothing here.
    box->AddFunction(
        Qo::PureString("YES"), 0,
        cGUIMsgBoxProcess::Callback::create<cCollectionScreen, &cCollectionScreen::OnExitYes>(*this));
    box->AddFunction(Qo::PureString("GUI_NO"), 1, cGUIMsgBoxProcess::Callback());
}

void cCollectionScreen::OnExitYes(cGUIMsgBoxProcess*) {
    gameFlow.quit();
}

void cCollectionScreen::ActivateTutorial() {
    Qo::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qo::PureString("Tutorial"));
    // A layer that is absent or of another type makes the cast yield null, and the request then
    // does nothing.
    if (auto* tutorial = dynamic_cast<cTutorialLayer*>(layer.get()))
        tutorial->Activate(Qo::PureString("Button"));
}

// The meaning of id depends on the kind: a component id for clicks and for icon focus, but the
// icon's index in the matrix for TableCollectionEvent_Open. That is why the open event is not
// compared with Id_Matrix.
void cCollectionScreen::OnComponentEvent(int kind, int id) {
    cDelayedActivationScreen::OnComponentEvent(kind, id);
    cCollectionScreenServices& services = GetCollectionScreenServices();
    if (kind == GUI::ComponentEvent_Clicked) {
        switch (id) {
        case Id_Options:
            Navigate("OptionsScreen");
            break;
        case Id_Trophy:
            SignInAndGo("TrophyScreen");
            break;
        case Id_Leaderboards:
            SignInAndGo("LBScreen");
            break;
        case Id_Help:
            Navigate("HelpScreen");
            break;
        case Id_Exit:
            AskExit();
            break;
        case Id_DashBoard: {
            services.OpenDashboard();
            cOpenDashboardMenuEvent event;
            event.Trigger();
            break;
        }
        case Id_Tournament:
            SignInAndGo("TournamentsScreen");
            break;
        case Id_Restore:
            services.StartRestoreTables();
            break;
        case Id_Facebook:
            services.OpenSocialPage(cCollectionScreenServices::Social_Facebook);
            break;
        case Id_Twitter:
            services.OpenSocialPage(cCollectionScreenServices::Social_Twitter);
            break;
        case Id_Feedback:
            GetMenuScreenServices().FeedbackMail();
            break;
        case Id_Promotion:
            if (m_Promotion)
                m_Promotion->OnClick();
            break;
        case Id_Bundles:
            // Checked before the group pane is closed, so an offline player gets the box with the
            // screen behind it unchanged.
            if (!services.IsInternet()) {
                cCollectionScreenServices::ShowGoOnline();
                break;
            }
            DeactivateGroupInfoPanel();
            services.ActivateBundleLayer();
            break;
        case Id_Tutorial:
            ActivateTutorial();
            break;
        default:
            // 15 and 17 are taken and do nothing
            break;
        }
        return;
    }
    if (kind == TableCollectionEvent_IconFocused && id == Id_Matrix) {
        // Every focus move restarts the countdown, so sweeping across several icons applies only
        // the last one. Clearing the announced id lets the name be spoken even if the focus
        // returns to the table announced before.
        m_SelectionCountdown = SelectionDelay;
        m_LastAnnounced = -1;
        return;
    }
    if (kind == TableCollectionEvent_Open)
        OpenIcon(id);
}

// Handles a click on an icon but does not navigate itself: it sets a request flag that OnUpdate
// serves once no selection is pending. A group is handled before the visibility test, so that test
// applies to tables only.
void cCollectionScreen::OpenIcon(int index) {
    int id = -1;
    Qo::SharedPointer<cTableInfoBase> entry = m_Matrix.IconEntry(index, id);
    if (!entry)
        return;
    if (entry->IsGroup()) {
        // Set before the request, because the group screen is opened later and this global is what
        // carries the choice over to it.
        gActiveGroupID = entry->guiCategory;
        cCollectionMatrixParts::PlayPressSound();
        m_OpenGroupRequest = true;
        return;
    }
    if (!entry->IsVisible())
        return;
    // The comparison must precede the assignment of gActiveTableID below. If table 7 is active,
    // clicking 7 gives the press sound, while clicking a startable table 9 speaks its name, or
    // falls back to the press sound when it has no voice-over or that one is already playing.
    const bool announce = id != gActiveTableID && entry->IsStartable();
    if (!announce || !cCollectionMatrixParts::PlayNameVO(entry->GetNameVO()))
        cCollectionMatrixParts::PlayPressSound();
    gActiveTableID = id;
    ActivateGUISkin(id);
    // Types up to and including kComingSoon have no page to open, so the click plays the trailer
    // instead.
    if (entry->type > cTableInfoBase::kComingSoon)
        m_OpenTableRequest = true;
    else
        watchTrailer(-1);
}

// Makes the matrix's selected icon the active table. With a selection of -1 only the countdown and
// the announced id are reset. An id without a table entry still becomes active, counts as no group
// and gets the table pane.
void cCollectionScreen::ApplySelection() {
    cTableCollectionComponent* matrix = GetMatrix();
    const int selected = matrix != nullptr ? matrix->GetSelected() : -1;
    if (selected != -1) {
        Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(selected);
        gGroupSelected = entry && entry->IsGroup();
        gActiveTableID = selected;
        ActivateGUISkin(selected);
        if (entry && selected != m_LastAnnounced && entry->IsStartable())
            cCollectionMatrixParts::PlayNameVO(entry->GetNameVO());
        if (gGroupSelected) {
            // One pane is closed before the other opens, so the group pane and the table pane are
            // not both left active.
            DeactivateInfoPanel();
            ActivateGroupInfoPane();
        } else {
            DeactivateGroupInfoPanel();
            ActivateInfoPane();
        }
    }
    m_SelectionCountdown = 0;
    m_LastAnnounced = selected;
}

void cCollectionScreen::OnUpdate(float dt) {
    cDelayedActivationScreen::OnUpdate(dt);
    // A countdown of 5 falls to 4, 3, 2 and 1 over four updates, and the fifth applies the
    // selection and sets it to 0. The request checks below then pass within that same update.
    if (m_SelectionCountdown == 1)
        ApplySelection();
    else if (m_SelectionCountdown > 1)
        --m_SelectionCountdown;
    // A click made while a focus move is pending waits here, so the page opens with the active
    // table, skin and pane already settled. Clearing the flag first makes each request navigate
    // once.
    if (m_OpenGroupRequest && m_SelectionCountdown <= 0) {
        m_OpenGroupRequest = false;
        Navigate("CollectionGroupScreen");
    }
    if (m_OpenTableRequest && m_SelectionCountdown <= 0) {
        m_OpenTableRequest = false;
        cTableCollectionComponent* matrix = GetMatrix();
        // The table is taken from the matrix's current selection, not from the clicked index, and
        // with no selection the request is dropped.
        const int selected = matrix != nullptr ? matrix->GetSelected() : -1;
        if (selected != -1) {
            Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(selected);
            // Startable tables and base tables get their page; other entries, including an id with
            // no entry, go to the buy process.
            if (entry && (entry->IsStartable() || entry->IsBaseTable()))
                Navigate("TableScreen");
            else
                GetMenuScreenServices().StartBuyTable(selected, false, false, true);
        }
    }
}

void cCollectionScreen::UpdateBundleButton() {
    // The swap works through the animated layout, so with UseLayout off, or without a bundle
    // button in the movie, both buttons keep their current state.
    if (m_ButtonLayout == nullptr || m_ComponentGroup == nullptr ||
        m_ComponentGroup->FindComponent(Id_Bundles) < 0)
        return;
    // The dashboard and bundle buttons share one place: the one leaving is deactivated before the
    // other is activated.
    if (GetCollectionScreenServices().HasPublicBundle()) {
        m_ButtonLayout->DeactivateComponent(Id_DashBoard);
        m_ButtonLayout->ActivateComponent(Id_Bundles);
    } else {
        m_ButtonLayout->DeactivateComponent(Id_Bundles);
        m_ButtonLayout->ActivateComponent(Id_DashBoard);
    }
}

// Keeps the current promotion while it is still available and looks for another only when there is
// none, so repeated events do not switch a running promotion. When none is found the button is
// switched off.
void cCollectionScreen::UpdatePromotionButton() {
    if (m_ComponentGroup == nullptr)
        return;
    // The static cast relies on the class filter passed to GetComponent.
    auto* button = static_cast<cButtonSetButton*>(
        m_ComponentGroup->GetComponent(Id_Promotion, &cButtonSetButton::s_ClassRTI));
    if (button == nullptr)
        return;
    if (m_Promotion && !m_Promotion->IsAvailable())
        DropPromotion();
    if (!m_Promotion)
        m_Promotion = GetCollectionScreenServices().FindActivePromotion();
    if (!m_Promotion) {
        m_ComponentGroup->DeactivateComponent(Id_Promotion, false);
        return;
    }
    const int orientation = GetOrientation();
    if (orientation == 1 || orientation == 3)
        HideTitle(true);
    // The plane is given the address of this member, so later changes replace only the texture
    // inside it. A promotion without a texture leaves the plane's present picture in place.
    m_PromotionTexture.m_Texture = m_Promotion->GetTexture();
    if (cGUIQOPlaneNode* plane = button->m_Icon.IsValid() ? button->m_Icon.AsPlane() : nullptr)
        if (m_PromotionTexture.m_Texture != nullptr)
            plane->SetTexture(&m_PromotionTexture);
    m_ComponentGroup->ActivateComponent(Id_Promotion);
    const Qo::Ucs2 text = m_Promotion->GetText();
    button->SetText(text);
    // Reached on every refresh that shows a promotion, so one promotion can receive this call
    // several times during a visit.
    m_Promotion->OnActivated();
}
