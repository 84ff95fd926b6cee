/*
 * Drives two pause menus over a running table, one with its buttons built in code and one with its
 * menu supplied by a named interface object, plus a screen that cycles through tips in shuffled
 * order. Both menus build their shortcut row with the same helpers, then turn component events
 * into navigation, a resumed table, or a restart or operator menu that may first ask in a message
 * box. Pad presses on either menu go through PauseButton, which relies on m_Leaving: Home sets the
 * flag, further back presses do nothing, and the next update clears it. The rule sheet book is
 * filled before navigation, so it opens only when it has pages.
 */
#include "KEL_GUI/Screens/PauseScreens.h"

#include "App/Applet.h"
#include "App/ShellSeams.h"
#include "App/StringTable.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUITextCreator.h"
#include "GUI/Layout/GUILayout.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/BookScreen.h"
#include "KEL_GUI/Screens/ScreenServices.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Random.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

QO_RTI_DEFINE(cPauseScreen, "cPauseScreen");
QO_RTI_DEFINE(cScriptedPauseScreen, "cScriptedPauseScreen");
QO_RTI_DEFINE(cPauseMenuScreenInterface, "cPauseMenuScreenInterface");
QO_RTI_DEFINE(cSkinOnlyScreen, "cSkinOnlyScreen");

// ShowNextTip indexes this table through m_Order, so its length, TipCount and the starting list in
// StartActivation have to change together.
const char* const cSkinOnlyScreen::kTipKeys[cSkinOnlyScreen::TipCount] = {
    "LOAD_TIP_01", "LOAD_TIP_02", "LOAD_TIP_06", "LOAD_TIP_07", "LOAD_TIP_08"};

namespace {

enum { kQuestionKind = 4, kNoticeKind = 1, kBoxPriority = 1 };
// Pad codes the pause screens take: back (and the pad's second back), home.
enum { kBackCode = 1, kHomeCode = 3, kBackCode2 = 12 };
// Linux reports system version 8.0: the dashboard shortcut is on.
const int kSystemVersionMajor = 8;
// Linux sends no mail: the feedback shortcut stays off.
const bool kCanSendMail = false;

// Binds a temporary node owner to the path and asks whether it took. The creation code uses this
// to leave out buttons that a movie doesn't contain, so one code path serves movies with different
// button sets.
bool Exists(const Qo::SharedPointer<cGUIQOMovie>& movie, const char* path) {
    cGUIQOMovieNodeOwner probe;
    probe.Set(movie, Qo::PureString(path));
    return probe.IsValid();
}

void Analytics(const char* name) {
    // Telemetry is optional: with no service installed the metric is dropped and the caller
    // carries on.
    if (Seams::Telemetry* telemetry = Seams::current.telemetry)
        telemetry->addMetricEvent(Qo::PureString(name), nullptr, nullptr, 0);
}

GameFlowObject_Table* RunningTable() {
    return GameFlowObject_Table::m_Instance;
}

int RunningGameType() {
    GameFlowObject_Table* flow = RunningTable();
    // With no table flow running this gives 0, which the multiplayer tests below treat as neither
    // split screen (-1) nor online (1).
    return flow != nullptr ? flow->GetGameType() : 0;
}

void NavForward(cDelayedActivationScreen& screen, const char* name) {
    if (cKELScreenLayer* layer = screen.GetLayer())
        layer->NavForward(Qo::PureString(name), 0, 0);
}

// Trophies and leaderboards need a signed-in player; a refused sign-in stays here.
void NavSignedIn(cDelayedActivationScreen& screen, const char* name) {
    // The sign-in check comes before navigation, and a false result leaves the pause screen as it
    // is.
    if (GetMenuScreenServices().ForceSignInIfNeeded())
        NavForward(screen, name);
}

void OpenDashboard() {
    cOpenDashboardMenuEvent event;
    event.Trigger();
}

// The common Back of the pause screens: resume the table.
void Resume(cDelayedActivationScreen& screen) {
    cGUISFXInterface& sfx = GetGUISFX();
    sfx.PlaySFX(sfx.GetSound(KELGUI::SFX_Failed));
    // The menu is told to deactivate before the resume event goes out, so whatever reacts to the
    // event finds the menu already closing.
    screen.DeactivatePauseMenu();
    cVudavivResumeGameEvent::Trigger();
}

// Shortcut buttons of the pause screens, in creation order, with their ids on each screen.
struct sShortcut {
    // The node path decides whether a button is made at all; the two ids differ because each
    // screen numbers its components in its own enum.
    const char* node;
    int nativeId;
    int scriptedId;
};
const sShortcut kShortcuts[] = {
    {"Root.Shortcuts.Options", cPauseScreen::Id_Options, cScriptedPauseScreen::Id_Options},
    {"Root.Shortcuts.Trophy", cPauseScreen::Id_Trophy, cScriptedPauseScreen::Id_Trophy},
    {"Root.Shortcuts.Leaderboards", cPauseScreen::Id_Leaderboards, cScriptedPauseScreen::Id_Leaderboards},
    {"Root.Shortcuts.Help", cPauseScreen::Id_Help, cScriptedPauseScreen::Id_Help},
    {"Root.Shortcuts.DashBoard", cPauseScreen::Id_DashBoard, cScriptedPauseScreen::Id_DashBoard},
};

// Creates the shortcuts the movie has; the running delay grows only with those created.
void CreateShortcuts(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie, bool native,
                     float& delay, float* delays) {
    for (const sShortcut& s : kShortcuts) {
        if (!Exists(movie, s.node))
            continue;
        const int id = native ? s.nativeId : s.scriptedId;
        // The constructor enters the button in the group, which is why the pointer needn't be kept
        // here and why CreateShortcutArea can find the button later by walking the group.
        auto* button = new cButtonSetButton(group, movie, Qo::PureString(s.node), id, delay);
        // The id doubles as the index into the caller's delay array, so native shortcut ids must
        // fit it. The scripted screen passes null and records no delays.
        if (delays != nullptr)
            delays[id] = delay;
        delay += cPauseScreen::kDelayStep;
        if (s.nativeId == cPauseScreen::Id_DashBoard && kSystemVersionMajor < 6)
            button->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
    }
}

// The row that lays the shortcut buttons out, owned by an area component that waits to be
// activated by its screen.
cGUIAreaLayoutComponent* CreateShortcutArea(GUI::cGUIComponentGroup* group,
                                            const Qo::SharedPointer<cGUIQOMovie>& movie, int id,
                                            signed char hAlign, signed char padding, int skippedId) {
    auto* linear = new GUI::cGUILayoutLinear;
    linear->SetOrientation(0);
    linear->SetVAlign(1);
    linear->SetHAlign(hAlign);
    linear->m_Padding = padding;
    linear->m_FillParent = true;
    auto* params = new GUI::cGUILayoutParam;
    params->m_Weight = 1.0f;
    linear->SetParams(params, true);
    // Collects the cButtonSetButton components present in the group at this moment, in creation
    // order. A button created after this call is not in the row, and one that exists already but
    // doesn't belong there must be named by skippedId.
    for (int i = 0; i < group->GetComponentCount(); ++i) {
        auto* button = dynamic_cast<cButtonSetButton*>(group->GetComponentByIndex(i, nullptr));
        if (button != nullptr && button->m_ID != skippedId)
            linear->AddObject(&button->m_Layout);
    }
    auto* area = new cGUIAreaLayoutComponent(group, movie, Qo::PureString("Root.Shortcuts.Area"), id, linear);
    // Without this the area could start along with the group. StartActivation of the owning screen
    // activates it instead, after checking the orientation with LayoutWanted.
    area->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
    return area;
}

// Orientations 0 and 2 get the row in any case; the others, 1 for example, get it only if the
// screen's portrait layout setting is on.
bool LayoutWanted(int orientation, bool portraitLayout) {
    return orientation == 0 || orientation == 2 || portraitLayout;
}

void RegisterTouch(GUI::cGUIComponentGroup* group, GUI::cGUITouchHandler* touch) {
    if (group == nullptr || touch == nullptr)
        return;
    // Components that aren't cBasicNavComponent, such as plain text, are passed over. Only what is
    // in the group already gets registered, so this has to run after the last button is created.
    for (int i = 0; i < group->GetComponentCount(); ++i)
        if (auto* nav = dynamic_cast<cBasicNavComponent*>(group->GetComponentByIndex(i, nullptr)))
            nav->AddTo(touch);
}

// Pad buttons of both pause screens: nothing after Home until the next update, presses only.
template <class S> bool PauseButton(S& screen, bool leaving, GUI::sButtonEventData& event) {
    // Returning true marks the event as handled, so a Home press followed by Back in the same
    // update can't both leave for the main menu and resume the table.
    if (leaving)
        return true;
    // This is an exact comparison, not a bit test: an event that carries another flag beside the
    // press is reported as not handled.
    if (event.flags != GUI::ButtonFlag_Press)
        return false;
    if (event.button == kBackCode || event.button == kBackCode2) {
        screen.OnDefaultBack();
        return true;
    }
    if (event.button == kHomeCode) {
        screen.OnDefaultHome();
        return true;
    }
    return false;
}

// Restarts at once when NeedRestartWarning sees nothing to warn about; otherwise the restart waits
// for the answer. The member function given as Yes runs on the YES button, so the screen must
// still exist when the box is answered.
template <class S, void (S::*Yes)(cGUIMsgBoxProcess*)> void AskRestart(S& screen) {
    bool booster = false;
    if (!screen.NeedRestartWarning(booster)) {
        screen.RestartTable_(true);
        return;
    }
    // The flag filled in by NeedRestartWarning picks the wording. It starts as false, so the plain
    // question is the fallback.
    const char* key = booster ? "RESTARTGAME_REALLY_W_BOOSTER" : "RESTARTGAME_REALLY";
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
        new cGUIMsgBoxProcess(Qo::PureString(key), kQuestionKind, kBoxPriority, 0));
    box->AddFunction(Qo::PureString("YES"), 0, cGUIMsgBoxProcess::Callback::create<S, Yes>(screen));
    // An empty callback means that choosing this button does nothing to the screen, and the game
    // stays paused.
    box->AddFunction(Qo::PureString("GUI_NO"), 1, cGUIMsgBoxProcess::Callback());
}

// Uses the same warning test as AskRestart, but the booster flag has no effect on the text here,
// because there is a single question for both cases.
template <class S, void (S::*Yes)(cGUIMsgBoxProcess*)> void AskOpMenu(S& screen) {
    bool booster = false;
    if (!screen.NeedRestartWarning(booster)) {
        screen.StartOpMenu();
        return;
    }
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
        new cGUIMsgBoxProcess(Qo::PureString("OP_MENU_WARNING"), kQuestionKind, kBoxPriority, 0));
    box->AddFunction(Qo::PureString("CONTINUE"), 0, cGUIMsgBoxProcess::Callback::create<S, Yes>(screen));
    box->AddFunction(Qo::PureString("MBCANCEL"), 1, cGUIMsgBoxProcess::Callback());
}

void OpenRuleSheet(cDelayedActivationScreen& screen) {
    // Sent before the book is filled, so the metric counts attempts, including those where no page
    // is found and the screen stays put.
    Analytics("Enter table guide");
    if (PauseScreens::FillRuleSheet(screen))
        NavForward(screen, "TableGuide");
}

} // namespace

// ---- shared helpers ----------------------------------------------------------------------------

Qo::EmbeddedString<64> PauseScreens::RuleSheetPrefix(int contextId) {
    // Builds the key prefix for a table's rule texts: a short name of "Abc1" gives "HTP_ABC1". An
    // id with no table info gives just "HTP_", for which FillRuleSheet then depends on the page
    // count to refuse.
    Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    Qo::EmbeddedString<64> prefix;
    prefix.format(Qo::PureString("HTP_%n"), table ? table->GetShortName() : Qo::PureString());
    for (int i = 0; i < prefix.getLength(); ++i) {
        char& c = prefix.getBuffer()[i];
        // Changes ASCII lower case letters in place, leaving digits, underscores and other
        // characters alone. The length stays the same, so the buffer needs no further care.
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return prefix;
}

// Finds the "TableGuide" screen in the caller's own layer and loads it with the texts of the table
// being played. It must run before navigation, since its result tells OpenRuleSheet whether there
// is anything to open.
bool PauseScreens::FillRuleSheet(cDelayedActivationScreen& screen) {
    cKELScreenLayer* layer = screen.GetLayer();
    GUI::cGUIScreen* target =
        layer != nullptr ? layer->GetScreenByName(Qo::PureString("TableGuide")) : nullptr;
    // The cast guards against a screen of that name with another kind of handler; a missing layer,
    // a missing screen and a wrong handler all end in the same warning.
    auto* book = target != nullptr ? dynamic_cast<cBookScreen*>(target->GetHandler()) : nullptr;
    if (book == nullptr) {
        KELGUILogWarning("pause screen: no \"TableGuide\" book");
        return false;
    }
    const Qo::EmbeddedString<64> prefix = RuleSheetPrefix(screen.GetPlayTableID());
    book->SetInfo(Qo::PureString(), prefix.getPureString(), StringTable::sInstance,
                  Qo::PureString("RULESHEET"), 2, 2);
    // A book that was found but has no pages for this prefix also counts as failure, so the player
    // isn't sent to an empty guide.
    return book->GetBookPageCount() > 0;
}

// ---- the native pause screen --------------------------------------------------------------------

void cPauseScreen::OnInitialize(Qo::LoadRepository& repository) {
    cDelayedActivationScreen::OnInitialize(repository);
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    const Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    GUI::cGUIComponentGroup* group = m_ComponentGroup;
    // One running delay is shared by the shortcuts, the feedback button and the store button, so
    // they start one step apart in creation order. The main buttons use fixed delays of their own.
    float delay = kDelayStep;
    CreateShortcuts(group, movie, true, delay, m_Delays);
    if (Exists(movie, "Root.Buttons.FeedbackButton")) {
        auto* feedback = new cButtonSetButton(group, movie, Qo::PureString("Root.Buttons.FeedbackButton"),
                                              Id_Feedback, delay);
        m_Delays[Id_Feedback] = delay;
        delay += kDelayStep;
        // Clearing the flag only stops automatic activation. The button still exists in the group,
        // which is why the shortcut row has to skip Id_Feedback explicitly.
        if (!kCanSendMail || gApplet.IsTVDevice())
            feedback->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
    }
    // Has to stay ahead of the store button: that one is also a cButtonSetButton and would be
    // taken into the row if it were already in the group.
    if (m_UseLayout)
        m_Area = CreateShortcutArea(group, movie, Id_Area, m_HAlign, m_Padding, Id_Feedback);
    if (Exists(movie, "Root.Store")) {
        new cButtonSetButton(group, movie, Qo::PureString("Root.Store"), Id_Store, delay);
        m_Delays[Id_Store] = delay;
        delay += kDelayStep;
    }

    struct sMain {
        int id;
        const char* node;
        float delay;
    };
    // The game type chooses the button set: -1 is split screen, 1 is online, which offers no
    // restart, and any other value gets the full set with rule sheet, operator menu and avatar
    // chooser.
    const bool splitScreen = m_GameType == -1;
    const bool online = m_GameType == 1;
    // Sized for the largest set, which fills all six places; a seventh button in that branch needs
    // a bigger array.
    sMain buttons[6];
    int count = 0;
    if (splitScreen) {
        buttons[count++] = {Id_Resume, "Root.Buttons.Resume", 0.05f};
        buttons[count++] = {Id_Restart, "Root.Buttons.Restart", 0.10f};
        buttons[count++] = {Id_Statistics, "Root.Buttons.Statistics", 0.15f};
    } else if (online) {
        buttons[count++] = {Id_Resume, "Root.Buttons.Resume", 0.05f};
        buttons[count++] = {Id_Statistics, "Root.Buttons.Statistics", 0.10f};
    } else {
        buttons[count++] = {Id_RuleSheet, "Root.Buttons.RuleSheet", 0.05f};
        buttons[count++] = {Id_Resume, "Root.Buttons.Resume", 0.10f};
        buttons[count++] = {Id_Restart, "Root.Buttons.Restart", 0.15f};
        // Array order and delay order differ here: this button and the avatar chooser come in last
        // at 0.25, after statistics at 0.20, although they stand before it in the list.
        buttons[count++] = {Id_OpMenu, "Root.Buttons.OpMenu", 0.25f};
        buttons[count++] = {Id_AvatarChooser, "Root.Buttons.AvatarChooser", 0.25f};
        buttons[count++] = {Id_Statistics, "Root.Buttons.Statistics", 0.20f};
    }
    // The list holds plain pointers for OnPreRender, so it is emptied first to keep buttons of an
    // earlier initialization out of it.
    m_MainButtons.removeAll();
    for (int i = 0; i < count; ++i) {
        // Only these two may be missing from the movie. The other nodes are used unchecked, so a
        // movie for this screen is expected to have them.
        const bool optional = buttons[i].id == Id_OpMenu || buttons[i].id == Id_AvatarChooser;
        if (optional && !Exists(movie, buttons[i].node))
            continue;
        auto* button = new cMenuButtonComponent(group, movie, Qo::PureString(buttons[i].node), buttons[i].id,
                                                buttons[i].delay, true);
        m_Delays[buttons[i].id] = buttons[i].delay;
        m_MainButtons.add(button);
    }
    RegisterTouch(group, m_TouchHandler);
}

// Gives the recorded start delay for a component id, or -1 for an id outside 0 to 15. OnInitialize
// writes the array without such a check, so new button ids must stay below 16.
float cPauseScreen::GetDelay(int id) const {
    return id >= 0 && id < 16 ? m_Delays[id] : -1.0f;
}

void cPauseScreen::OnPostInitialize() {
    cDelayedActivationScreen::OnPostInitialize();
    // Resume is where the pad starts, whatever the game type.
    GUI::cGUIComponent* resume =
        m_ComponentGroup != nullptr ? m_ComponentGroup->GetComponent(Id_Resume, nullptr) : nullptr;
    // If the button is missing or offers no navigation node, the layout keeps the default it
    // already had.
    if (m_NavigationLayout != nullptr && resume != nullptr)
        if (auto* node = resume->GetInterface<GUI::cGUINavigationNode>())
            m_NavigationLayout->m_DefaultNode = node;
}

void cPauseScreen::SetupNodes() {
    if (m_Screen == nullptr)
        return;
    m_Anim.Set(m_Screen->m_Movie, Qo::PureString("Root.Anim"));
    m_AnimPanel.Set(m_Screen->m_Movie, Qo::PureString("Root.AnimPanel"));
    m_ClipArea.Set(m_Screen->m_Movie, Qo::PureString("Root.Buttons.ClipArea"));
}

void cPauseScreen::Activate(int flags) {
    // The table flow object turns the effect workaround on for the table's own materials.
    Qo::EffectMaterial::siOS8HackEnabled = false;
    // Cleared before the base activation, so a Home press that closed the menu last time can't
    // block its buttons when it opens again.
    m_Leaving = false;
    cDelayedActivationScreen::Activate(flags);
    ActivateInfoPane();
}

void cPauseScreen::StartActivation() {
    ActivateButtonLayer();
    // Root.Anim is put straight at the end of its "in" clip, while the panel below really plays
    // its own. Only the panel is waited for, in OnActivate.
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim))
        KELWidgets::PoseAtEnd(anim, KELWidgets::ClipIndex(anim, "in"));
    if (cGameGUIQOAnim* panel = KELWidgets::AnimOf(m_AnimPanel))
        KELWidgets::PlayClip(panel, KELWidgets::ClipIndex(panel, "in"));
    // The poses just set can move nodes, so the root's world matrix is invalidated before the
    // shortcut area is activated.
    if (m_Screen != nullptr && m_Screen->m_Movie && m_Screen->m_Movie->m_Root != nullptr)
        m_Screen->m_Movie->m_Root->InvalidateWorldMatrix();
    if (m_UseLayout && m_Area != nullptr && LayoutWanted(GetOrientation(), m_UsePortraitLayout))
        m_Area->Activate();
    // Runs last because ActivateButtonLayer has already dealt with the buttons above; on a limited
    // device these two shortcuts are then put back into the deactivated state. A movie without
    // them gives null and is skipped.
    if (gApplet.IsLimitedDevice() && m_ComponentGroup != nullptr)
        for (int id : {int(Id_Trophy), int(Id_Leaderboards)})
            if (GUI::cGUIComponent* shortcut = m_ComponentGroup->GetComponent(id, nullptr))
                shortcut->Deactivated();
}

// Activation is complete once the panel's "in" clip has ended. A movie without the panel animation
// counts as finished, otherwise the screen would wait for good.
bool cPauseScreen::OnActivate(float) {
    return KELWidgets::AnimOf(m_AnimPanel) == nullptr ||
           KELWidgets::Finished(KELWidgets::AnimOf(m_AnimPanel));
}

void cPauseScreen::OnUpdate(float dt) {
    cDelayedActivationScreen::OnUpdate(dt);
    // Ends the input block that OnDefaultHome began; it therefore lasts until the next update and
    // no longer.
    m_Leaving = false;
}

void cPauseScreen::Deactivate(int flags) {
    cDelayedActivationScreen::Deactivate(flags);
    if (cGameGUIQOAnim* panel = KELWidgets::AnimOf(m_AnimPanel))
        KELWidgets::PlayClip(panel, KELWidgets::ClipIndex(panel, "out"));
}

bool cPauseScreen::OnDeactivate(float dt) {
    cGameGUIQOAnim* panel = KELWidgets::AnimOf(m_AnimPanel);
    // Holds back the base class's own deactivation step until the "out" clip started in Deactivate
    // has played, so the panel is seen leaving.
    if (!KELWidgets::Finished(panel))
        return false;
    return cDelayedActivationScreen::OnDeactivate(dt);
}

void cPauseScreen::OnPreRender() {
    if (!m_ClipArea.IsValid())
        return;
    // Limits the main buttons to the clip area before rendering. Shortcuts, feedback and store are
    // not in m_MainButtons and stay unclipped, as does everything when the movie has no clip area.
    for (GUI::cGUIComponent* button : m_MainButtons)
        if (auto* basic = dynamic_cast<cBasicGUIComponent*>(button);
            basic != nullptr && basic->m_NodeOwner.IsValid())
            basic->m_NodeOwner.SetWorldBorder(m_ClipArea, 0);
}

void cPauseScreen::OnComponentEvent(int kind, int id) {
    if (kind != 0)
        return;
    switch (id) {
    case Id_Resume:
        // Goes through the same method as the pad's back button, so the m_Leaving check holds for
        // both.
        OnDefaultBack();
        break;
    case Id_Restart:
        Restart();
        break;
    case Id_RuleSheet:
        RuleSheet();
        break;
    case Id_Statistics:
        Analytics("Enter statistics");
        NavForward(*this, "StatisticsScreen");
        break;
    case Id_OpMenu:
        OpMenu();
        break;
    case Id_Home:
    case Id_Home2:
        OnDefaultHome();
        break;
    case Id_AvatarChooser:
        NavForward(*this, "AvatarScreen");
        break;
    case Id_Options:
        NavForward(*this, "OptionsScreen");
        break;
    case Id_Trophy:
        NavSignedIn(*this, "TrophyScreen");
        break;
    case Id_Leaderboards:
        NavSignedIn(*this, "LBScreen");
        break;
    case Id_DashBoard:
        OpenDashboard();
        break;
    case Id_Help:
        NavForward(*this, "HelpScreen");
        break;
    case Id_Feedback:
        GetMenuScreenServices().FeedbackMail();
        break;
    default:
        break;
    }
}

bool cPauseScreen::OnButtonEvent(GUI::sButtonEventData& event) {
    return PauseButton(*this, m_Leaving, event);
}

void cPauseScreen::OnDefaultBack() {
    // Once Home has been taken, a late Back must not resume the table that is about to be left.
    if (m_Leaving)
        return;
    Resume(*this);
}

void cPauseScreen::OnDefaultHome() {
    m_Leaving = true;
    // The main menu opens at its top level.
    gGroupSelected = false;
    cDelayedActivationScreen::OnDefaultHome();
}

void cPauseScreen::Restart() {
    AskRestart<cPauseScreen, &cPauseScreen::OnRestartTable>(*this);
}

void cPauseScreen::RuleSheet() {
    OpenRuleSheet(*this);
}

void cPauseScreen::OpMenu() {
    AskOpMenu<cPauseScreen, &cPauseScreen::OnStartOpMenu>(*this);
}

void cPauseScreen::OnRestartTable(cGUIMsgBoxProcess*) {
    Analytics("Restart table");
    cVudavivRestartTableEvent event;
    event.Trigger();
    // The metrics are flushed before the restart, so the metric added above is handed on while the
    // old game is still in place.
    GetScreenServices().FlushMetrics();
    RestartTable(true);
}

void cPauseScreen::OnStartOpMenu(cGUIMsgBoxProcess*) {
    StartOpMenu();
}

// ---- the scripted pause screen ------------------------------------------------------------------

cObjectPtr cPauseMenuScreenInterface::ScreenCast(cObjectPtr p) {
    // Turns a script's interface object into its screen, giving an empty pointer when the object
    // is null or was never bound by OnInitialize. The cast is unchecked, so the caller must pass a
    // cPauseMenuScreenInterface.
    auto* self = static_cast<cPauseMenuScreenInterface*>(p.object);
    if (self == nullptr || self->m_Screen == nullptr)
        return cObjectPtr();
    return cObjectPtr(self->m_Screen, &cScriptedPauseScreen::s_ClassRTI);
}

void cScriptedPauseScreen::OnInitialize(Qo::LoadRepository& repository) {
    // The shortcuts are made before the menu screen's own initialization, the reverse of the
    // native screen. No delays are kept, and -1 leaves no button out of the row, as there is no
    // feedback button here.
    if (m_Screen != nullptr && m_ComponentGroup != nullptr) {
        float delay = cPauseScreen::kDelayStep;
        CreateShortcuts(m_ComponentGroup, m_Screen->m_Movie, false, delay, nullptr);
        if (m_UseLayout)
            m_Area =
                CreateShortcutArea(m_ComponentGroup, m_Screen->m_Movie, Id_Area, m_HAlign, m_Padding, -1);
    }
    // The pause interface binds itself to this screen before the menu set takes it.
    if (m_CustomInterfaceName.getLength() > 0 && m_CustomInterface.IsNull()) {
        cClassRTIBase* record = cClassRTIRegistry::GetInstance()->GetClass(m_CustomInterfaceName);
        // An unknown or abstract class name leaves m_CustomInterface null, and initialization goes
        // on without it.
        if (record != nullptr && !record->IsAbstract()) {
            m_CustomInterface = record->CreateObject();
            // The type is checked before the cast because the name comes from configuration and
            // may create some other class; such an object is kept but gets no screen.
            if (m_CustomInterface.IsInstanceOf(&cPauseMenuScreenInterface::s_ClassRTI))
                static_cast<cPauseMenuScreenInterface*>(m_CustomInterface.object)->m_Screen = this;
        }
    }
    cMenuScreen::OnInitialize(repository);
    // The menu screen lists only its own components for touches.
    if (m_TouchHandler != nullptr && m_ComponentGroup != nullptr)
        for (int i = 0; i < m_ComponentGroup->GetComponentCount(); ++i)
            if (auto* button =
                    dynamic_cast<cButtonSetButton*>(m_ComponentGroup->GetComponentByIndex(i, nullptr)))
                button->AddTo(m_TouchHandler);
}

void cScriptedPauseScreen::Activate(int flags) {
    m_Leaving = false;
    cMenuScreen::Activate(flags);
}

void cScriptedPauseScreen::StartActivation() {
    if (m_UseLayout && m_Area != nullptr && LayoutWanted(GetOrientation(), m_UsePortraitLayout))
        m_Area->Activate();
    cMenuScreen::StartActivation();
}

void cScriptedPauseScreen::OnUpdate(float dt) {
    cMenuScreen::OnUpdate(dt);
    m_Leaving = false;
}

void cScriptedPauseScreen::OnComponentEvent(int kind, int id) {
    if (kind == 0) {
        switch (id) {
        case Id_Options:
            NavForward(*this, "OptionsScreen");
            break;
        case Id_Trophy:
            NavForward(*this, "TrophyScreen");
            break;
        case Id_Leaderboards:
            NavSignedIn(*this, "LBScreen");
            break;
        case Id_DashBoard:
            if (!GetMenuScreenServices().IsInternet()) {
                PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
                    new cGUIMsgBoxProcess(Qo::PureString("GO_ONLINE"), kNoticeKind, kBoxPriority, 0));
                box->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback());
            }
            OpenDashboard();
            break;
        case Id_Help:
            NavForward(*this, "HelpScreen");
            break;
        default:
            break;
        }
    }
    // Reached for handled shortcuts as well as for other events, so the menu screen still sees
    // every event, whatever its kind.
    cMenuScreen::OnComponentEvent(kind, id);
}

bool cScriptedPauseScreen::OnButtonEvent(GUI::sButtonEventData& event) {
    return PauseButton(*this, m_Leaving, event);
}

void cScriptedPauseScreen::OnDefaultBack() {
    if (m_Leaving)
        return;
    Resume(*this);
}

void cScriptedPauseScreen::OnDefaultHome() {
    m_Leaving = true;
    cDelayedActivationScreen::OnDefaultHome();
}

bool cScriptedPauseScreen::IsMultiplayLike() {
    // Reads the type from the running table flow, not from a member as the native screen does.
    // With no table running the type is 0 and the answer is false.
    const int type = RunningGameType();
    return type == 1 || type == -1;
}

bool cScriptedPauseScreen::IsOnlineMultiplay() {
    return RunningGameType() == 1;
}

void cScriptedPauseScreen::OnResume(int) {
    OnDefaultBack();
}

void cScriptedPauseScreen::OnRestart() {
    AskRestart<cScriptedPauseScreen, &cScriptedPauseScreen::OnRestartTable>(*this);
}

void cScriptedPauseScreen::OnRuleSheet() {
    OpenRuleSheet(*this);
}

void cScriptedPauseScreen::OnStatistics(int) {
    Analytics("Enter statistics");
    NavForward(*this, "StatisticsScreen");
}

void cScriptedPauseScreen::OnStartOpMenu() {
    AskOpMenu<cScriptedPauseScreen, &cScriptedPauseScreen::OnStartOpMenuYes>(*this);
}

void cScriptedPauseScreen::OnExitToMainMenu() {
    OnDefaultHome();
}

void cScriptedPauseScreen::OnRestartTable(cGUIMsgBoxProcess*) {
    Analytics("Restart table");
    RestartTable(true);
}

void cScriptedPauseScreen::OnStartOpMenuYes(cGUIMsgBoxProcess*) {
    StartOpMenu();
}

// ---- the skin-only screen -----------------------------------------------------------------------

void cSkinOnlyScreen::OnInitialize(Qo::LoadRepository& repository) {
    cDelayedActivationScreen::OnInitialize(repository);
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    // If the early return above is taken, no tip components are made here; ShowNextTip checks both
    // pointers before it uses them.
    m_UpperTip = new cDynamicTextComponent(m_ComponentGroup, m_Screen->m_Movie,
                                           Qo::PureString("Root.Panel.UpperTip"), Id_UpperTip);
    m_LowerTip = new cDynamicTextComponent(m_ComponentGroup, m_Screen->m_Movie,
                                           Qo::PureString("Root.Panel.LowerTip"), Id_LowerTip);
}

void cSkinOnlyScreen::StartActivation() {
    // Draws the tips without repeats: each pick leaves the list and the rest close up. From 0 1 2
    // 3 4, a pick of 2 takes tip 2 and leaves 0 1 3 4; a second pick of 2 then takes tip 3.
    int remaining[TipCount] = {0, 1, 2, 3, 4};
    int left = TipCount;
    for (int n = 0; n < TipCount; ++n) {
        // The argument is the last valid index, not the count: 4 for the first draw, 0 for the
        // last, when a single tip remains.
        const int pick = int(Qo::fastRandom.getU16(uint16_t(left - 1)));
        m_Order[n] = remaining[pick];
        for (int i = pick; i + 1 < left; ++i)
            remaining[i] = remaining[i + 1];
        --left;
    }
    m_Next = 0;
    ShowNextTip();
    DeactivateButtonLayer();
}

void cSkinOnlyScreen::ShowNextTip() {
    // The countdown and the position move on before the components are checked, so a screen
    // without tip texts keeps its rhythm instead of coming back here on every update.
    m_Countdown = TipUpdates;
    const Qo::PureString key(kTipKeys[m_Order[m_Next]]);
    // After the last tip the same shuffled order starts again; a new order is drawn only in
    // StartActivation.
    m_Next = m_Next + 1 < TipCount ? m_Next + 1 : 0;
    if (m_UpperTip == nullptr || m_LowerTip == nullptr)
        return;
    const Qo::PureUcs2 text = KELWidgets::Text(key);
    cRenderableTextObject* upper =
        m_UpperTip->m_TextNode.IsValid() ? m_UpperTip->m_TextNode.AsText() : nullptr;
    if (upper == nullptr || upper->m_Font == nullptr) {
        // Without the upper tip's font the whole tip stays on one line.
        m_UpperTip->SetText(text);
        m_LowerTip->SetText(KELWidgets::EmptyText());
        return;
    }
    GUI::cGUITextCreator creator;
    // Wraps at a share of the upper box's width and uses the upper tip's font for both lines. Only
    // the first two resulting lines are shown, so a tip that wraps to three loses its end.
    creator.WrapText(text, *upper->m_Font, int(upper->m_Size), upper->m_BoxWidth * kWrapShare,
                     upper->m_BoxHeight, 0.0f, true, 0.0f, false);
    if (creator.m_Lines.getCount() == 0) {
        // Both texts are emptied, otherwise the previous tip would stay on screen.
        m_UpperTip->SetText(KELWidgets::EmptyText());
        m_LowerTip->SetText(KELWidgets::EmptyText());
        return;
    }
    const GUI::cGUITextCreator::sTextLine& first = creator.m_Lines[0];
    m_UpperTip->SetText(Qo::PureUcs2(first.m_First, first.m_Count));
    if (creator.m_Lines.getCount() > 1) {
        const GUI::cGUITextCreator::sTextLine& second = creator.m_Lines[1];
        m_LowerTip->SetText(Qo::PureUcs2(second.m_First, second.m_Count));
    } else {
        // A one-line tip must clear the lower text, which may still hold the second line of the
        // tip before it.
        m_LowerTip->SetText(KELWidgets::EmptyText());
    }
}

void cSkinOnlyScreen::OnUpdate(float dt) {
    cDelayedActivationScreen::OnUpdate(dt);
    // Counts updates, not seconds, so how long a tip stays depends on the update rate. With a
    // countdown of 3, two updates bring it to 1 and the third shows the next tip, so a tip lasts
    // exactly TipUpdates updates.
    if (m_Countdown <= 1)
        ShowNextTip();
    else
        --m_Countdown;
}
