/*
 * Builds a layer's screens from configuration groups and runs the title, Home and Back controls
 * those screens share. CreateScreen gets a handler from KELCreateScreenHandler, wraps it in a
 * one-movie or two-movie screen and adds it to the layer. SetLayer and SetMovie must come before
 * Initialize, since the controls need the layer's component group and the movie. Later, clicks and
 * presses pass a set of guards before reaching the active menu screen's handler, and Update
 * enforces the online requirement. The variants change node paths and visuals; the screen classes
 * link and choose movies.
 */
#include "KEL_GUI/Layers/ScreenLayerHandler.h"

#include "App/ShellSeams.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"
#include "KEL_GUI/Screens/ScreenServices.h"
#include "KEL_GUI/VAVOZIParamHolder.h"
#include "Qo/Config.h"

// The first two records are abstract because CreateScreen is pure virtual in the base and
// cPSScreenLayerHandler leaves it so. The four tablet classes are concrete and use the macro
// instead.
tAbstractClassRTI cKELScreenLayerHandler::s_ClassRTI(Qo::PureString("cKELScreenLayerHandler"));
tAbstractClassRTI cPSScreenLayerHandler::s_ClassRTI(Qo::PureString("cPSScreenLayerHandler"));
QO_RTI_DEFINE(cTabletScreenLayerHandler, "cTabletScreenLayerHandler");
QO_RTI_DEFINE(cTabletJDScreenLayerHandler, "cTabletJDScreenLayerHandler");
QO_RTI_DEFINE(cTabletKOBScreenLayerHandler, "cTabletKOBScreenLayerHandler");
QO_RTI_DEFINE(cTabletDO3ScreenLayerHandler, "cTabletDO3ScreenLayerHandler");

namespace {

// Delays handed to the layer's two buttons when CreateComponents builds them; Back waits twice as
// long as Home.
const float kHomeDelay = 0.05f;
const float kBackDelay = 0.1f;

// Gives null both when there is no host and when the host is of another class, so callers test the
// result before using the dispatcher list.
cVAVOZIParamHolder* GameHost() {
    return dynamic_cast<cVAVOZIParamHolder*>(GUI::gGUI.m_Host);
}

// Without a GUI frame no flow change counts as running, so input is not blocked on that account.
bool FlowChangeRunning() {
    return Seams::current.guiFrame != nullptr && Seams::current.guiFrame->flowChangeRunning();
}

// Appends to a copy, so the prefix can be reused for the next path: "Root" and ".Home" give
// "Root.Home".
Qo::String Path(const Qo::PureString& prefix, const char* suffix) {
    Qo::String path(prefix);
    path += Qo::PureString(suffix);
    return path;
}

bool EndsWith(const Qo::PureString& text, const char* suffix) {
    const Qo::PureString tail(suffix);
    const int n = tail.getLength();
    // The length test must come first: it keeps the start of the tail inside the text. For
    // "menu.cfg" and ".cfg" the comparison starts at 8 - 4 = 4; a text of three characters fails
    // before any pointer is formed.
    return text.getLength() >= n && Qo::PureString(text.getText() + text.getLength() - n, n) == tail;
}

// A handler object as a screen handler; null (destroyed, logged) when it is of another class.
GUI::cGUIScreenHandler* AsScreenHandler(cObjectPtr object, const Qo::PureString& screen) {
    if (object.IsNull())
        return nullptr;
    if (!object.IsInstanceOf(&GUI::cGUIScreenHandler::s_ClassRTI)) {
        KELGUILogWarning("screen \"%n\": the handler is a %n, not a screen handler", screen,
                         object.rti->GetName());
        // The caller gets null and has no other way to reach the object, so it has to be destroyed
        // here. The warning above comes first because it still reads the object's class record.
        object.rti->DestroyObject(object);
        return nullptr;
    }
    // Screen handler classes derive from the handler base alone, so the object starts with it.
    return static_cast<GUI::cGUIScreenHandler*>(object.object);
}

} // namespace

// ---- base ----------------------------------------------------------------------------------

void cKELScreenLayerHandler::SetLayer(cKELScreenLayer* layer) {
    // Caches pointers to members of the layer itself, so they are valid only as long as the layer
    // lives. Passing null clears all three together, which the null checks in the other methods
    // rely on.
    m_Layer = layer;
    m_ComponentGroup = layer != nullptr ? &layer->m_ComponentGroup : nullptr;
    m_TouchHandler = layer != nullptr ? &layer->m_TouchHandler : nullptr;
}

// ---- tablet handler -----------------------------------------------------------------------

cTabletScreenLayerHandler::cTabletScreenLayerHandler() : m_ComponentPrefix(Qo::PureString("Root")) {}

cTabletScreenLayerHandler::~cTabletScreenLayerHandler() {
    // Covers a handler destroyed without Deactivated: m_Dispatcher is a member, and the host would
    // otherwise keep a pointer to it after it is gone.
    if (cVAVOZIParamHolder* host = GameHost(); host != nullptr && m_DispatcherAdded)
        host->m_FocusableDispatcher.RemoveHandler(&m_Dispatcher);
}

GUI::cGUIScreenHandler* KELCreateScreenHandler(const Qo::Config& group, cConfigSerializer* serializer,
                                               const Qo::PureString& name) {
    // Stays null when "Handler" is missing, when a struct comes without a serializer, when a file
    // creates no objects or when the class name is unknown. CreateScreen then logs and skips the
    // screen.
    GUI::cGUIScreenHandler* handler = nullptr;
    const Qo::ConfigValue* value = group.findConfigValue("Handler");
    if (value != nullptr && value->isStruct() && serializer != nullptr) {
        handler = AsScreenHandler(serializer->CreateObject(Qo::PureString("Handler"), *value), name);
    } else if (value != nullptr && value->isString()) {
        const Qo::PureString text = value->getString();
        if (EndsWith(text, ".cfg")) {
            // File names are relative to the host's configuration path; without a host the name is
            // used as it stands.
            Qo::String path(GUI::gGUI.m_Host != nullptr ? GUI::gGUI.m_Host->GetConfigPath()
                                                        : Qo::PureString(""));
            path += text;
            cConfigSerializer file;
            file.Create(path);
            // A file of several handlers gives the one named like the screen; otherwise its first.
            const cObjectPtr named = file.GetObject(name);
            // Index 0 is the fallback when no object carries the screen's name. With objects A, B
            // and C and a screen named B, pick becomes 1, so B is used and A and C are destroyed
            // below.
            int pick = 0;
            for (int i = 0; i < file.m_CreatedObjects.getCount(); ++i) {
                if (!named.IsNull() && file.m_CreatedObjects[i].object == named.object)
                    pick = i;
            }
            // Every non-null object is either offered as the handler or destroyed here, so the
            // ones not picked do not outlive the call. With an empty list the loop does nothing
            // and the result is null.
            for (int i = 0; i < file.m_CreatedObjects.getCount(); ++i) {
                cObjectPtr object = file.m_CreatedObjects[i];
                if (i == pick)
                    handler = AsScreenHandler(object, name);
                else if (!object.IsNull())
                    object.rti->DestroyObject(object);
            }
        } else if (cClassRTIBase* record = cClassRTIRegistry::GetInstance()->GetClass(text)) {
            // The registry finds the class by its registered name; AsScreenHandler still checks
            // the new object, since any registered class could be named here.
            handler = AsScreenHandler(record->CreateObject(), name);
        }
    }
    return handler;
}

void cTabletScreenLayerHandler::CreateScreen(const Qo::ConfigNode& node, cConfigSerializer* serializer) {
    // A node whose value is not a group describes no screen and is passed over without a log line.
    const Qo::Config* group = node.value.getStruct();
    if (group == nullptr || m_Layer == nullptr)
        return;
    const Qo::PureString name = node.name;
    GUI::cGUIScreenHandler* handler = KELCreateScreenHandler(*group, serializer, name);
    if (handler == nullptr) {
        KELGUILogWarning("screen layer \"%n\": the screen \"%n\" has no handler; skipped", m_Layer->GetName(),
                         name);
        return;
    }
    // The class record is checked first because the static_cast below does no checking of its own.
    // Handlers of other classes skip the refusal test and go straight on to become screens.
    if (cObjectPtr(handler, handler->GetClass()).IsInstanceOf(&cDelayedActivationScreen::s_ClassRTI)) {
        if (const char* reason = static_cast<cDelayedActivationScreen*>(handler)->RefusedConfiguration()) {
            KELGUILogWarning("screen layer \"%n\": the screen \"%n\" is refused: %n; skipped",
                             m_Layer->GetName(), name, Qo::PureString(reason));
            // No screen has been built around the handler yet, so a refused one must be deleted
            // here. The reason is logged before this, while the handler still exists.
            cObjectPtr object(handler, handler->GetClass());
            object.Delete();
            return;
        }
    }
    Qo::PureString movie;
    if (const Qo::ConfigValue* m = group->findConfigValue("Movie"); m != nullptr && m->isString())
        movie = m->getString();
    GUI::cGUIScreen* screen = nullptr;
    // The layer, not the screen's group, decides the kind of screen. "MovieP" is read only for a
    // layer that supports orientation changes and is ignored otherwise.
    if (m_Layer->SupportsOrientationChange()) {
        Qo::PureString portrait;
        if (const Qo::ConfigValue* m = group->findConfigValue("MovieP"); m != nullptr && m->isString())
            portrait = m->getString();
        screen = new cOrientedScreen(handler, name, movie, portrait, m_Layer);
    } else {
        screen = new cVAVOZIScreen(handler, name, movie, m_Layer);
    }
    // Only a string value counts, and it must parse to exactly 1: "1" sets the flag, "0" and "2"
    // clear it. A missing key or a value of another type keeps the screen's default. The next key
    // follows the same rule.
    if (const Qo::ConfigValue* v = group->findConfigValue("Independent"); v != nullptr && v->isString())
        screen->m_Independent = v->getString().asS32() == 1;
    if (const Qo::ConfigValue* v = group->findConfigValue("PlayBackgroundAnim");
        v != nullptr && v->isString())
        screen->m_PlayBackgroundAnim = v->getString().asS32() == 1;
    m_Layer->AddScreen(screen);
}

void cTabletScreenLayerHandler::CreateComponents(const Qo::PureString& title, const Qo::PureString& home,
                                                 const Qo::PureString& back, bool titleAlways,
                                                 bool backOnlyWhenPresent) {
    // Without a layer or a movie no component is made, and Title() and Button() then return null
    // or find nothing. Calling this before SetLayer and SetMovie therefore leaves the layer
    // without controls.
    if (m_ComponentGroup == nullptr || !m_Movie)
        return;
    // With titleAlways the component is created even if the movie lacks the node; otherwise a
    // missing node means no title.
    if (titleAlways || m_Movie->GetNode(title) != nullptr) {
        auto* text = new cDynamicTextComponent(m_ComponentGroup, m_Movie, title, TitleId);
        // The title must not come up by itself: SetTitle activates it once there is text, and
        // HideTitle deactivates it.
        text->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
    }
    auto addButton = [&](const Qo::PureString& path, int id, float delay) {
        auto* button = new cGUIMultiScreenButton(m_ComponentGroup, m_Movie, path, id, delay);
        // Auto-activation is cleared because the Show and Hide methods decide when a button is
        // visible. The press sound flag is cleared in the same step.
        button->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate | ButtonFlag_PressSound);
        if (m_TouchHandler != nullptr)
            button->AddTo(m_TouchHandler);
    };
    // Home is created whether or not the movie has its node; only Back can be made conditional.
    addButton(home, HomeId, kHomeDelay);
    if (!backOnlyWhenPresent || m_Movie->GetNode(back) != nullptr)
        addButton(back, BackId, kBackDelay);
}

void cTabletScreenLayerHandler::CreateLayerComponents() {
    // Title and Back are passed with both switches false: the title is left out when its node is
    // missing, while Back is created regardless.
    const Qo::PureString prefix = m_ComponentPrefix;
    CreateComponents(Path(prefix, ".Title"), Path(prefix, ".Home"), Path(prefix, ".Back"), false, false);
}

void cTabletScreenLayerHandler::Initialize(Qo::LoadRepository&, cGraphicsLib*) {
    CreateLayerComponents();
}

void cTabletScreenLayerHandler::PostInitialize() {
    // The dispatcher gets its priority and id here, before Activate hands it to the host's list.
    m_Dispatcher.m_Priority = DispatcherPriority;
    m_Dispatcher.m_Id = DispatcherId;
    if (m_ComponentGroup != nullptr)
        m_ComponentGroup->SetEventReceiver(
            Qo::DelegateBaseVoid2<int, int>::create<cTabletScreenLayerHandler,
                                                    &cTabletScreenLayerHandler::ComponentCallback>(*this));
}

// Looks the component up by id on each call instead of keeping a pointer, so a title that was
// never created simply gives null. The cast also gives null if the id belongs to another component
// type.
cDynamicTextComponent* cTabletScreenLayerHandler::Title() const {
    return m_ComponentGroup != nullptr
               ? dynamic_cast<cDynamicTextComponent*>(m_ComponentGroup->GetComponent(TitleId, nullptr))
               : nullptr;
}

cGUIMultiScreenButton* cTabletScreenLayerHandler::Button(int id) const {
    return m_ComponentGroup != nullptr
               ? dynamic_cast<cGUIMultiScreenButton*>(m_ComponentGroup->GetComponent(id, nullptr))
               : nullptr;
}

void cTabletScreenLayerHandler::StartBackgroundLoop() {
    // Clip 0 is activated below, so an animation without clips has to be turned away here along
    // with a missing one.
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_BackgroundAnim);
    if (anim == nullptr || anim->GetClipCount() == 0)
        return;
    anim->ActivateClip(0);
    anim->m_Playing = true;
    anim->m_Loop = true;
}

void cTabletScreenLayerHandler::Activate(unsigned int flags) {
    // The flag keeps a repeated Activate from adding the same dispatcher twice, and tells
    // Deactivated and the destructor whether there is anything to remove.
    if (cVAVOZIParamHolder* host = GameHost(); host != nullptr && !m_DispatcherAdded) {
        host->m_FocusableDispatcher.AddHandler(&m_Dispatcher);
        m_DispatcherAdded = true;
    }
    StartBackgroundLoop();
    // Starts each activation without the previous title and with both buttons off; the screens
    // then ask for what they need through SetTitle and the Show methods.
    if (cDynamicTextComponent* title = Title(); title != nullptr && GUI::gGUI.m_Host != nullptr)
        title->ForceText(GUI::gGUI.m_Host->GetEmptyText());
    if (m_ComponentGroup != nullptr) {
        m_ComponentGroup->DeactivateComponent(BackId, true);
        m_ComponentGroup->DeactivateComponent(HomeId, true);
    }
    // On reactivation the stored state is applied again. The call is virtual, so the JD and KOB
    // variants also refresh the title background, while the base merely stores the same value.
    if (flags == cKELScreenLayer::ReactivationFlags)
        ChangeBGState(m_BGState);
}

void cTabletScreenLayerHandler::Deactivated() {
    // Removal depends on the flag, which is cleared below, so Destroy can follow Deactivated and
    // remove nothing the second time.
    if (cVAVOZIParamHolder* host = GameHost(); host != nullptr && m_DispatcherAdded)
        host->m_FocusableDispatcher.RemoveHandler(&m_Dispatcher);
    m_DispatcherAdded = false;
}

void cTabletScreenLayerHandler::Destroy() {
    Deactivated();
}

void cTabletScreenLayerHandler::SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) {
    // The movie must be stored first, because the node below is looked up in it. Overrides call
    // this method first for the same reason.
    m_Movie = movie;
    m_BackgroundAnim.Set(m_Movie, Qo::PureString("Root.Background.Anim"));
    // Activate starts the loop as well, but a movie that is already on screen when it is set needs
    // its new animation started here.
    if (m_Movie && m_Movie->m_Shown)
        StartBackgroundLoop();
}

cDelayedActivationScreen* cTabletScreenLayerHandler::ActiveMenuScreen() const {
    GUI::cGUIScreen* screen = m_Layer != nullptr ? m_Layer->GetCurrentScreen() : nullptr;
    // A screen that is still opening or closing does not count, so Back, Home and the online check
    // have no effect during a transition. Null also results when the handler is not a
    // cDelayedActivationScreen.
    if (screen == nullptr || screen->GetState() != GUI::cGUIScreen::State_Active)
        return nullptr;
    return dynamic_cast<cDelayedActivationScreen*>(screen->GetHandler());
}

void cTabletScreenLayerHandler::Update(float) {
    GUI::cGUIScreen* current = m_Layer != nullptr ? m_Layer->GetCurrentScreen() : nullptr;
    // Ends the visit once the screen is left or stops being active, which allows a new box next
    // time. The remembered pointer is only compared, not followed. A null current differs from it,
    // so GetState is not reached on null.
    if (m_OnlineBoxScreen != nullptr &&
        (current != m_OnlineBoxScreen || current->GetState() != GUI::cGUIScreen::State_Active))
        m_OnlineBoxScreen = nullptr;
    // Drops the reference once the box is done; the comparison also accepts any state that follows
    // Finished.
    if (m_OnlineBox && m_OnlineBox->GetState() >= PlatformLib::eProcessState::Finished)
        m_OnlineBox = nullptr;
    cDelayedActivationScreen* screen = ActiveMenuScreen();
    if (screen == nullptr || !screen->m_OnlineStateRequired)
        return;
    // While the applet is paused nothing is opened. The check runs again on each update, so a user
    // still offline after the pause gets the box then.
    cScreenServices& services = GetScreenServices();
    if (services.IsUserOnline() || services.IsAppletPaused())
        return;
    // One box per visit of the screen: none while one is open or the screen stays current.
    if (m_OnlineBox || m_OnlineBoxScreen == current)
        return;
    // The screen is remembered before navigating back. Suppose the user closes the box while the
    // same screen is still current and active: m_OnlineBox becomes null, but m_OnlineBoxScreen
    // still matches, so no second box opens.
    m_OnlineBox = new cGUIMsgBoxProcess(Qo::PureString("GO_ONLINE"), 2, 1, 0);
    m_OnlineBox->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback());
    m_OnlineBoxScreen = current;
    m_Layer->NavBackToEntryPoint(0, 0);
}

bool cTabletScreenLayerHandler::OnButtonEvent(GUI::sButtonEventData& event) {
    // The flags must equal Press exactly, so a press combined with other flags is not taken.
    // Presses are also ignored during a flow change.
    if (event.flags != GUI::ButtonFlag_Press || (event.button != 1 && event.button != 12) ||
        FlowChangeRunning())
        return false;
    if (m_Layer == nullptr || m_Layer->GetOrientationState() != cKELScreenLayer::Orientation_Normal)
        return false;
    // The result is true even when no menu screen is active, so an accepted press is reported as
    // handled although nothing was called.
    if (cDelayedActivationScreen* screen = ActiveMenuScreen())
        screen->OnDefaultBack();
    return true;
}

void cTabletScreenLayerHandler::OnComponentEvent(int kind, int id) {
    // Applies the same flow and orientation guards as OnButtonEvent and also needs an active
    // layer. Only events of kind 0 go further.
    if (FlowChangeRunning() || m_Layer == nullptr ||
        m_Layer->GetOrientationState() != cKELScreenLayer::Orientation_Normal || !m_Layer->IsActive() ||
        kind != 0)
        return;
    cDelayedActivationScreen* screen = ActiveMenuScreen();
    if (screen == nullptr)
        return;
    if (id == BackId)
        screen->OnDefaultBack();
    else if (id == HomeId)
        screen->OnDefaultHome();
}

void cTabletScreenLayerHandler::SetTitle(const Qo::PureUcs2& text, int) {
    if (cDynamicTextComponent* title = Title()) {
        // The text is set before the title is activated, so it does not appear with the old text.
        // A title that is already active just changes its text.
        title->SetText(text);
        if (!title->IsFlagSet(GUI::ComponentFlag_Active))
            title->Activate();
    }
}

void cTabletScreenLayerHandler::HideTitle(bool clear) {
    cDynamicTextComponent* title = Title();
    if (title == nullptr)
        return;
    // Clearing is separate from hiding: with clear false the old text stays in the component and
    // returns if the title is activated without a new one.
    if (clear && GUI::gGUI.m_Host != nullptr)
        title->ForceText(GUI::gGUI.m_Host->GetEmptyText());
    if (title->IsFlagSet(GUI::ComponentFlag_Active))
        title->Deactivate();
}

namespace {

void ShowNavButton(cGUIMultiScreenButton* button, GUI::cGUINavigationNode* node) {
    if (button == nullptr)
        return;
    if (!button->IsFlagSet(GUI::ComponentFlag_Active))
        button->Activate();
    // A null node, or one of another class, removes the node left by the previous screen. Without
    // that the button would keep the earlier destination.
    auto* nav = dynamic_cast<cGUIMultiScreenButton::cScreenNavNode*>(node);
    if (nav != nullptr)
        button->SetScreenNavNode(nav);
    else
        button->ClearScreenNavNode();
}

void HideNavButton(cGUIMultiScreenButton* button) {
    if (button == nullptr)
        return;
    // The node is cleared even if the button is already inactive, so no stale destination waits
    // for the next show.
    button->ClearScreenNavNode();
    if (button->IsFlagSet(GUI::ComponentFlag_Active))
        button->Deactivate();
}

} // namespace

void cTabletScreenLayerHandler::ShowBackButton(GUI::cGUINavigationNode* node) {
    ShowNavButton(Button(BackId), node);
}

void cTabletScreenLayerHandler::HideBackButton() {
    HideNavButton(Button(BackId));
}

void cTabletScreenLayerHandler::ShowHomeButton(GUI::cGUINavigationNode* node) {
    ShowNavButton(Button(HomeId), node);
}

void cTabletScreenLayerHandler::HideHomeButton() {
    HideNavButton(Button(HomeId));
}

// ---- JD ------------------------------------------------------------------------------------

void cTabletJDScreenLayerHandler::CreateLayerComponents() {
    // The paths are fixed here, so m_ComponentPrefix has no effect for this variant. Title and
    // Back are both left out when the movie lacks their nodes.
    CreateComponents(Qo::PureString("Root.Background.Title"), Qo::PureString("Root.Background.Home"),
                     Qo::PureString("Root.Background.Back"), false, true);
}

void cTabletJDScreenLayerHandler::SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) {
    cTabletScreenLayerHandler::SetMovie(movie);
    m_TitleBackground.Set(m_Movie, Qo::PureString("Root.Background.Title.BG"));
    m_SecondNode.Set(m_Movie, Qo::PureString("Root.Background"));
    // The nodes now belong to a new movie, so the visibility that matches m_BGState has to be
    // applied to them again.
    ApplyTitleBackground();
}

void cTabletJDScreenLayerHandler::ApplyTitleBackground() {
    if (!m_TitleBackground.IsValid())
        return;
    // State 2 alone hides the title background; 0, 1 and all other values show it.
    if (m_BGState == 2)
        m_TitleBackground.Hide();
    else
        m_TitleBackground.Show();
}

void cTabletJDScreenLayerHandler::ChangeBGState(unsigned int state) {
    // Stored even if no movie is set yet; SetMovie applies the value when the node becomes
    // available.
    m_BGState = state;
    ApplyTitleBackground();
}

void cTabletJDScreenLayerHandler::SetResolution() {
    // Only the active menu screen is told; other screens get no call from here.
    if (cDelayedActivationScreen* screen = ActiveMenuScreen())
        screen->OnResolutionChanged();
}

// ---- KOB -----------------------------------------------------------------------------------

void cTabletKOBScreenLayerHandler::SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) {
    // Runs the whole JD and tablet chain first, which stores the movie the three animation nodes
    // below are taken from.
    cTabletJDScreenLayerHandler::SetMovie(movie);
    m_AnimHome.Set(m_Movie, Qo::PureString("Root.Background.AnimHome"));
    m_AnimBack.Set(m_Movie, Qo::PureString("Root.Background.AnimBack"));
    m_AnimPanel.Set(m_Movie, Qo::PureString("Root.Background.AnimPanel"));
}

void cTabletKOBScreenLayerHandler::Activate(unsigned int flags) {
    // The base switches the buttons off directly, without the Hide methods and so without an "out"
    // clip. The flags below must be reset to match, or the next Show call would return early and
    // skip its "in" clip.
    cTabletJDScreenLayerHandler::Activate(flags);
    // Both buttons start hidden.
    m_HomeShown = m_BackShown = false;
}

void cTabletKOBScreenLayerHandler::ShowAnimated(cGUIQOMovieNodeOwner& anim, bool& shown, bool show) {
    // Screens may ask for the same state repeatedly; only a real change plays a clip. Two Show
    // calls in a row play "in" once, and a Hide on a hidden button plays nothing.
    if (shown == show)
        return;
    shown = show;
    cGameGUIQOAnim* player = KELWidgets::AnimOf(anim);
    KELWidgets::PlayClip(player, KELWidgets::ClipIndex(player, show ? "in" : "out"));
    if (show)
        if (cGameGUIQOAnim* panel = KELWidgets::AnimOf(m_AnimPanel)) {
            // Whenever a button comes in, the panel is put on its first clip with playback off;
            // hiding a button leaves the panel as it is.
            panel->ActivateClip(0);
            panel->m_Playing = false;
        }
}

void cTabletKOBScreenLayerHandler::ShowBackButton(GUI::cGUINavigationNode* node) {
    // The qualified call runs the inherited method, which sets the button and its navigation node;
    // the animation is added on top. The other three overrides work the same way.
    cTabletJDScreenLayerHandler::ShowBackButton(node);
    ShowAnimated(m_AnimBack, m_BackShown, true);
}

void cTabletKOBScreenLayerHandler::HideBackButton() {
    cTabletJDScreenLayerHandler::HideBackButton();
    ShowAnimated(m_AnimBack, m_BackShown, false);
}

void cTabletKOBScreenLayerHandler::ShowHomeButton(GUI::cGUINavigationNode* node) {
    cTabletJDScreenLayerHandler::ShowHomeButton(node);
    ShowAnimated(m_AnimHome, m_HomeShown, true);
}

void cTabletKOBScreenLayerHandler::HideHomeButton() {
    cTabletJDScreenLayerHandler::HideHomeButton();
    ShowAnimated(m_AnimHome, m_HomeShown, false);
}

// ---- DO3 -----------------------------------------------------------------------------------

void cTabletDO3ScreenLayerHandler::CreateLayerComponents() {
    // This variant creates the title and Back even when the movie lacks their nodes, unlike the JD
    // one.
    CreateComponents(Qo::PureString("Root.Title.Text"), Qo::PureString("Root.Home"),
                     Qo::PureString("Root.Back"), true, false);
}

void cTabletDO3ScreenLayerHandler::SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) {
    cTabletScreenLayerHandler::SetMovie(movie);
    m_SecondNode.Set(m_Movie, Qo::PureString("Root.BG"));
}

void cTabletDO3ScreenLayerHandler::UpdateBackgroundAnimation(bool show) {
    // Without a valid "Root.BG" node there is nothing to switch. The method changes the node's
    // visibility and plays no clip, whatever its name suggests.
    if (!m_SecondNode.IsValid())
        return;
    if (show)
        m_SecondNode.Show();
    else
        m_SecondNode.Hide();
}

void KELScreenLayerBackgroundAnimation(GUI::cGUIScreenCollection* collection, bool play) {
    // Both casts act as filters: a null or different collection, or a layer with another handler,
    // ends the call with no effect.
    auto* layer = dynamic_cast<cKELScreenLayer*>(collection);
    if (layer == nullptr)
        return;
    if (auto* handler = dynamic_cast<cTabletDO3ScreenLayerHandler*>(layer->GetHandler()))
        handler->UpdateBackgroundAnimation(play);
}

// ---- screens -------------------------------------------------------------------------------

cOrientedScreen::cOrientedScreen(GUI::cGUIScreenHandler* handler, const Qo::PureString& name,
                                 const Qo::PureString& movie, const Qo::PureString& portraitMovie,
                                 cKELScreenLayer* layer)
    : GUI::cGUIScreen(handler, name, movie, layer), m_Layer(layer),
      m_Movies(layer != nullptr ? &layer->m_LayerInterface : nullptr) {
    // The base constructor has already set m_Movie, which becomes the landscape movie; both
    // pointers share it. The screen therefore starts in landscape until Activate picks otherwise.
    m_LandscapeMovie = m_Movie;
    m_PortraitMovie = new cGUIQOMovie(portraitMovie);
}

cOrientedScreen::cOrientedScreen(GUI::cGUIScreenHandler* handler, const Qo::PureString& name,
                                 const Qo::PureString& movie, const Qo::PureString& portraitMovie,
                                 GUI::cGUIScreenCollection* collection, cKELScreenLayerInterface* movies)
    : GUI::cGUIScreen(handler, name, movie, collection), m_Layer(nullptr), m_Movies(movies) {
    // Same setup as above, but m_Layer stays null here, so code using this screen must not assume
    // a layer.
    m_LandscapeMovie = m_Movie;
    m_PortraitMovie = new cGUIQOMovie(portraitMovie);
}

cOrientedScreen::~cOrientedScreen() {
    // The base hides the movie in use; the other one may be shown by no one.
    if (m_PortraitMovie && m_PortraitMovie.get() != m_Movie.get() && m_PortraitMovie->m_Shown)
        m_PortraitMovie->Hide();
    if (m_LandscapeMovie && m_LandscapeMovie.get() != m_Movie.get() && m_LandscapeMovie->m_Shown)
        m_LandscapeMovie->Hide();
}

void cOrientedScreen::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics,
                                 Qo::Fp::Scene* scene) {
    if (m_Movies != nullptr) {
        // The links go in before the movies are initialized. Without a layer interface both movies
        // keep the links they had.
        m_LandscapeMovie->m_Link = m_Movies->GetLandscapeMovie();
        m_PortraitMovie->m_Link = m_Movies->GetPortraitMovie();
    }
    // Both movies are initialized now, not just the one in use, so Activate can swap them later
    // without loading.
    m_LandscapeMovie->Initialize(repository, graphics, scene);
    m_PortraitMovie->Initialize(repository, graphics, scene);
    // The handler goes before the component group, so any component it has added by then is
    // already in the group when that is initialized.
    if (m_Handler)
        m_Handler->OnInitialize(repository);
    m_ComponentGroup.Initialize();
    Set(m_Movie, m_Movie->m_Root);
}

void cOrientedScreen::PostInitialize() {
    m_LandscapeMovie->PostInitialize();
    m_PortraitMovie->PostInitialize();
    if (m_Handler)
        m_Handler->OnPostInitialize();
    m_ComponentGroup.PostInitialize();
}

void cOrientedScreen::Activate(unsigned int flags) {
    auto* handler = dynamic_cast<cOrientedScreenHandler*>(m_Handler);
    // The handler's own orientation wins; with a handler of another class the GUI's global
    // orientation is used.
    const int orientation = handler != nullptr ? handler->GetOrientation() : GUI::gGUI.m_Orientation;
    // Orientations 1 and 3 select the portrait movie, all other values landscape. Going from 1 to
    // 3 thus keeps the same movie, and the handler gets no OnOrientationChanged call.
    const Qo::SharedPointer<cGUIQOMovie>& wanted =
        (orientation == 1 || orientation == 3) ? m_PortraitMovie : m_LandscapeMovie;
    if (wanted.get() != m_Movie.get()) {
        // The old movie is hidden before Set replaces m_Movie, since afterwards the screen would
        // no longer reach it through that pointer. The handler hears of the change before the base
        // activates the screen with the new movie.
        if (m_Movie && m_Movie->m_Shown)
            m_Movie->Hide();
        Set(wanted, wanted->m_Root);
        if (handler != nullptr)
            handler->OnOrientationChanged(orientation);
    }
    GUI::cGUIScreen::Activate(flags);
}

void cOrientedScreen::Update(float dt) {
    // Updates are dropped while the screen is not active, so its base and whatever that drives
    // stand still.
    if (IsActive())
        GUI::cGUIScreen::Update(dt);
}

cVAVOZIScreen::cVAVOZIScreen(GUI::cGUIScreenHandler* handler, const Qo::PureString& name,
                             const Qo::PureString& movie, cKELScreenLayer* layer)
    : GUI::cGUIScreen(handler, name, movie, layer), m_Layer(layer),
      m_Movies(layer != nullptr ? &layer->m_LayerInterface : nullptr) {}

cVAVOZIScreen::cVAVOZIScreen(GUI::cGUIScreenHandler* handler, const Qo::PureString& name,
                             const Qo::PureString& movie, GUI::cGUIScreenCollection* collection,
                             cKELScreenLayerInterface* movies)
    : GUI::cGUIScreen(handler, name, movie, collection), m_Layer(nullptr), m_Movies(movies) {}

void cVAVOZIScreen::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics, Qo::Fp::Scene* scene) {
    // The link to the background movie has to be in place before the base initializes the movie. A
    // screen without a layer interface gets no link.
    if (m_Movies != nullptr)
        m_Movie->m_Link = m_Movies->GetBackgroundMovie();
    GUI::cGUIScreen::Initialize(repository, graphics, scene);
}
