/*
 * Binds the controls movie's sliders, choosers and buttons to the user profile, in two variants.
 * cControlsScreen builds its components in OnInitialize, fills them from the profile on
 * activation, and gets each change back through OnComponentEvent, which stores it and brings the
 * warning up to date. cMobileControlsScreen creates no components here: its getters and setters
 * carry values between the profile and the menu set. Both use the slider mapping and the warning
 * rule in ControlsRules, keep in m_WarningShown which warning state was last played, and force a
 * profile write when they really close.
 */
#include "KEL_GUI/Screens/ControlsScreens.h"

#include "App/ShellSeams.h"
#include "App/UserProfile.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/Components/GUISlider.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/KELGUILog.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

QO_RTI_DEFINE(cControlsScreen, "cControlsScreen");
QO_RTI_DEFINE(cMobileControlsScreen, "cMobileControlsScreen");
QO_RTI_DEFINE(cMobileControlsScreenInterface, "cMobileControlsScreenInterface");

namespace {

constexpr float kComponentDelay = 0.05f;
constexpr float kDefaultButtonDelay = 0.1f;

// Binds a temporary node owner to the path and asks whether it resolved. OnInitialize uses this to
// test for optional controls before building a component on them; the matching member stays null
// when the node is absent.
bool HasNode(const Qo::SharedPointer<cGUIQOMovie>& movie, const char* path) {
    cGUIQOMovieNodeOwner probe;
    probe.Set(movie, Qo::PureString(path));
    return probe.IsValid();
}

cGUISlider* MakeSlider(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                       const char* path, int id) {
    cGUISlider::sDescriptor descriptor;
    descriptor.m_IncreaseButton = 5;
    descriptor.m_DecreaseButton = 6;
    descriptor.m_Step = 0.01f;
    descriptor.m_Margin = 0.07f;
    return new cGUISlider(group, movie, Qo::PureString(path), descriptor, id, kComponentDelay);
}

// Null without a table flow, otherwise whatever the flow returns, so callers test the result
// before they use it.
GLTable* RunningTable() {
    GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
    return flow != nullptr ? flow->GetTable() : nullptr;
}

// Clip 0 brings the warning in and clip 1 takes it away; both screens pass the number by this
// convention.
void PlayWarning(const cGUIQOMovieNodeOwner& owner, int clip) {
    KELWidgets::PlayClip(KELWidgets::AnimOf(owner), clip);
}

} // namespace

// The nudge slider and the Default button are built for any movie, the other controls only when
// their node exists. Code that uses an optional control therefore has to test its pointer, or rely
// on another control that implies it.
void cControlsScreen::OnInitialize(Qo::LoadRepository& repository) {
    cDelayedActivationScreen::OnInitialize(repository);
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    const Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    if (HasNode(movie, "Root.Controls.NudgeType")) {
        cGUIChooserBase::sDescriptor descriptor;
        descriptor.m_NextButton = 5;
        descriptor.m_PrevButton = 6;
        m_NudgeType = new cGUIChooser(m_ComponentGroup, movie, Qo::PureString("Root.Controls.NudgeType"),
                                      descriptor, Id_NudgeType, kComponentDelay);
        // The entries must stay in the order that ControlsRules::NudgeEntry assumes: 19 at index
        // 0, 17 at index 1, anything else at index 2. The number is the entry's data, which
        // OnNudgeTypeChange stores in the profile.
        m_NudgeType->AddOption(Qo::PureString("OPTION_NUDGE_SWIPE"), 19);
        m_NudgeType->AddOption(Qo::PureString("OPTION_NUDGE_TOUCH"), 17);
        m_NudgeType->AddOption(Qo::PureString("NUDGE_GYRO_AND_TOUCH"), 18);
    }
    m_Nudge = MakeSlider(m_ComponentGroup, movie, "Root.Controls.Nudge", Id_Nudge);
    const bool rumble = HasNode(movie, "Root.Controls.Rumble");
    if (rumble)
        m_Rumble = MakeSlider(m_ComponentGroup, movie, "Root.Controls.Rumble", Id_Rumble);
    if (HasNode(movie, "Root.Controls.ArmSensitivity"))
        m_ArmSensitivity =
            MakeSlider(m_ComponentGroup, movie, "Root.Controls.ArmSensitivity", Id_ArmSensitivity);
    if (HasNode(movie, "Root.Controls.RumbleChooser")) {
        // The chooser drives the strength slider; without that slider it is left out.
        if (rumble) {
            m_RumbleChooser =
                new cGUIChooser(m_ComponentGroup, movie, Qo::PureString("Root.Controls.RumbleChooser"),
                                cGUIChooserBase::sDescriptor(), Id_RumbleChooser, kComponentDelay);
            // The index doubles as the on/off value: ReadVibration selects 0 or 1 and
            // OnVibrationChange tests for index 1, so these two entries must keep their order.
            m_RumbleChooser->AddOption(Qo::PureString("FUNCTION_DISABLED"), 0);
            m_RumbleChooser->AddOption(Qo::PureString("FUNCTION_ENABLED"), 1);
        } else {
            KELGUILogWarning("controls: Root.Controls.RumbleChooser without Root.Controls.Rumble; left out");
        }
    }
    m_Default = new cMenuButtonComponent(m_ComponentGroup, movie, Qo::PureString("Root.Controls.Default"),
                                         Id_Default, kDefaultButtonDelay, true);
    if (HasNode(movie, "Root.Controller.ArrowLeft"))
        m_ArrowLeft =
            new cPressableGUIButton(m_ComponentGroup, movie, Qo::PureString("Root.Controller.ArrowLeft"),
                                    Id_ArrowLeft, cGUIChooserBase::kNoDelay);
    if (HasNode(movie, "Root.Controller.ArrowRight"))
        m_ArrowRight =
            new cPressableGUIButton(m_ComponentGroup, movie, Qo::PureString("Root.Controller.ArrowRight"),
                                    Id_ArrowRight, cGUIChooserBase::kNoDelay);
    SetupNodes();
}

// The base call has to come first. It makes Home or Back the layout's default node, and the end of
// this method replaces that with the nudge slider; in the other order the focus would start on a
// bar button.
void cControlsScreen::OnPostInitialize() {
    cDelayedActivationScreen::OnPostInitialize();
    if (m_TouchHandler != nullptr) {
        for (cGUIChooser* chooser : {m_NudgeType, m_RumbleChooser})
            if (chooser != nullptr)
                chooser->AddTo(m_TouchHandler);
        for (cGUISlider* slider : {m_Nudge, m_Rumble, m_ArmSensitivity})
            if (slider != nullptr)
                slider->AddTo(m_TouchHandler);
        if (m_Default != nullptr)
            m_Default->AddTo(m_TouchHandler);
    }
    GUI::cGUINavigationLayout* layout = m_NavigationLayout;
    if (layout == nullptr || m_Nudge == nullptr || m_Default == nullptr)
        return;
    // The base screen puts Back first when both bar buttons are used.
    GUI::cGUINavigationNode* first = &m_BackNode;
    GUI::cGUINavigationNode* second = &m_HomeNode;
    // The fixed links name just the two components that OnInitialize always creates, plus the bar
    // nodes, so they hold for a movie without any optional control.
    layout->SetVChain(&m_Nudge->m_NavNode, &m_Default->m_NavNode, first);
    layout->SetVPath(&m_Default->m_NavNode, second, &m_Default->m_NavNode);
    // Linked in both orders, so Back and Home lead to each other from either side.
    layout->SetHLink(first, second);
    layout->SetHLink(second, first);
    layout->m_DefaultNode = &m_Nudge->m_NavNode;
}

// Must be repeatable: it runs from OnInitialize, again from the base OnPostInitialize, and after
// each orientation change, when m_Screen may hold a different movie and nodes of the old one must
// not be kept.
void cControlsScreen::SetupNodes() {
    if (m_Screen == nullptr)
        return;
    const Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    m_Anim.Set(movie, Qo::PureString("Root.Anim"));
    m_ClipArea.Set(movie, Qo::PureString("Root.Controls.ClipArea"));
    m_WarningAnim.Set(movie, Qo::PureString("Root.WarningAnim"));
}

// RefreshWarningText and Deactivate both ask this, so in that language this screen plays neither
// warning clip. Without a GUI host the answer is false.
bool cControlsScreen::Japanese() const {
    return GUI::gGUI.m_Host != nullptr && GUI::gGUI.m_Host->GetLanguage() == Qo::PureString("jap", 3);
}

// Judges the stored settings, not the controls, so a change must be in the profile before this is
// asked. Type 18 or 14 with vibration on gives true; type 17 with vibration, or type 18 without
// it, gives false.
bool cControlsScreen::NeedToShowWarningText() const {
    return ControlsRules::NeedWarning(userProfile.control_nudge(), userProfile.useVibration());
}

// Plays a clip only when the state changes, because several refresh paths end here and would
// otherwise restart the animation. If the player turns vibration on with type 18, shown goes from
// 0 to 1 and clip 0 plays; a second call finds 1 equal to 1 and does nothing.
void cControlsScreen::RefreshWarningText() {
    if (Japanese() || !m_WarningAnim.IsValid())
        return;
    const int shown = NeedToShowWarningText() ? 1 : 0;
    if (shown == m_WarningShown)
        return;
    m_WarningShown = shown;
    PlayWarning(m_WarningAnim, shown ? 0 : 1);
}

void cControlsScreen::RefreshTopText() {
    if (m_NudgeType != nullptr)
        m_NudgeType->SetTopTextVisibility(userProfile.control_nudge() == ControlsDefaults::kProfileNudge &&
                                          userProfile.useVibration());
}

void cControlsScreen::RefreshNudgeTypeSetting() {
    if (m_NudgeType == nullptr)
        return;
    const int nudge = userProfile.control_nudge();
    m_NudgeType->SetTopTextVisibility(nudge != ControlsDefaults::kTouchNudge &&
                                      nudge != ControlsDefaults::kScreenDefaultNudge);
    // A stored value outside the list still gets an entry: 14 gives index 2, the entry that
    // carries 18.
    m_NudgeType->SetSelected(ControlsRules::NudgeEntry(nudge));
    RefreshWarningText();
}

void cControlsScreen::ReadSliders() {
    if (m_Nudge != nullptr)
        m_Nudge->SetValue(userProfile.control_nudgeSensitivity());
    if (m_Rumble != nullptr)
        m_Rumble->SetValue(userProfile.control_rumbleSensitivity());
    // The profile holds the flipper value reversed and scaled, so it can't be put on the slider
    // directly: a stored 0.45 shows as 0, 0.225 as 0.5 and 0 as 1.
    if (m_ArmSensitivity != nullptr)
        m_ArmSensitivity->SetValue(ControlsRules::SliderFromArm(userProfile.control_armSensitivity()));
}

// m_Rumble is used without a test because OnInitialize creates this chooser only when the strength
// slider exists. Changing that condition means adding a test here and in OnVibrationChange.
void cControlsScreen::ReadVibration() {
    if (m_RumbleChooser == nullptr)
        return;
    const bool on = userProfile.useVibration();
    m_RumbleChooser->SetSelected(on ? 1 : 0);
    m_RumbleChooser->Enable();
    if (on)
        m_Rumble->Enable();
    else
        m_Rumble->Disable();
}

void cControlsScreen::StartActivation() {
    ActivateButtonLayer();
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim))
        KELWidgets::PlayClip(anim, KELWidgets::ClipIndex(anim, "in"));
    if (m_Screen != nullptr && m_Screen->m_Movie && m_Screen->m_Movie->m_Root != nullptr)
        m_Screen->m_Movie->m_Root->InvalidateWorldMatrix();
    ReadSliders();
    ReadVibration();
    RefreshNudgeTypeSetting();
    // From here until Deactivated, profile changes made elsewhere reach OnUserProfileChanged. The
    // controls have already been filled once by this point.
    m_ProfileListener.Listen(true);
    RefreshWarningText();
}

void cControlsScreen::OnUserProfileChanged() {
    if (m_Nudge != nullptr)
        m_Nudge->SetValue(userProfile.control_nudgeSensitivity());
    RefreshNudgeTypeSetting();
    ReadSliders();
    if (m_RumbleChooser != nullptr)
        m_RumbleChooser->SetSelected(userProfile.useVibration() ? 1 : 0);
}

// The new value is stored before the refreshes, since both read the profile and would otherwise
// judge the old setting. The strength slider can be used only while vibration is on.
void cControlsScreen::OnVibrationChange() {
    if (m_RumbleChooser == nullptr)
        return;
    const bool on = m_RumbleChooser->GetSelected() == 1;
    userProfile.setUseVibration(on);
    if (on)
        m_Rumble->Enable();
    else
        m_Rumble->Disable();
    RefreshTopText();
    RefreshWarningText();
}

// Stores the data of the chosen entry, not its index: picking the second entry stores 17. The
// entries carry 17 to 19, so the narrowing to eight bits loses nothing.
void cControlsScreen::OnNudgeTypeChange() {
    if (m_NudgeType == nullptr)
        return;
    userProfile.setControl_nudge(uint8_t(m_NudgeType->GetSelectedData()));
    RefreshTopText();
    RefreshWarningText();
}

// Nudge sensitivity is reset on any movie, the other settings only when their control exists, so a
// setting the player can't see here keeps its stored value.
void cControlsScreen::OnReset() {
    userProfile.SetControl_nudgeSensitivity(ControlsDefaults::kNudgeSensitivity);
    if (m_Nudge != nullptr)
        m_Nudge->SetValue(ControlsDefaults::kNudgeSensitivity);
    if (m_RumbleChooser != nullptr) {
        userProfile.setUseVibration(false);
        m_RumbleChooser->SetSelected(0);
    }
    if (m_Rumble != nullptr) {
        userProfile.SetControl_rumbleSensitivity(ControlsDefaults::kVibrationStrength);
        m_Rumble->SetValue(ControlsDefaults::kVibrationStrength);
    }
    if (m_ArmSensitivity != nullptr) {
        // The running table takes it at its next load.
        userProfile.SetControl_armSensitivity(ControlsDefaults::kArmSensitivity);
        // The default of 0.05 lies near the top of the slider: 1 - 0.05 / 0.45 is about 0.889.
        m_ArmSensitivity->SetValue(ControlsRules::SliderFromArm(ControlsDefaults::kArmSensitivity));
    }
    // Entry 0 carries 19, so this screen resets to another nudge type than the mobile screen,
    // which goes to 17.
    if (m_NudgeType != nullptr) {
        // The chooser's value-changed event stores the nudge type.
        m_NudgeType->SetSelected(0);
        RefreshTopText();
    }
    RefreshWarningText();
}

// Slider changes are finished inside the switch. A value change from a chooser leaves it through
// the default branch and joins the presses in the id tests at the end, so choosers and the Default
// button react to both event kinds. Any other kind stops at the kind test.
void cControlsScreen::OnComponentEvent(int kind, int id) {
    if (kind == Event_ValueChanged) {
        switch (id) {
        case Id_Nudge:
            userProfile.SetControl_nudgeSensitivity(m_Nudge->GetValue());
            return;
        case Id_Rumble:
            if (m_Rumble != nullptr)
                userProfile.SetControl_rumbleSensitivity(m_Rumble->GetValue());
            return;
        case Id_ArmSensitivity:
            if (m_ArmSensitivity == nullptr)
                return;
            // Slider 0.5 stores 0.45 - 0.45 * 0.5 = 0.225. The table gets the value read back from
            // the profile, so the two agree even if the setter adjusts it.
            userProfile.SetControl_armSensitivity(ControlsRules::ArmFromSlider(m_ArmSensitivity->GetValue()));
            if (GLTable* table = RunningTable())
                table->SetArmSensitivity(userProfile.control_armSensitivity());
            return;
        default:
            break;
        }
    }
    if (kind != Event_ValueChanged && kind != Event_Pressed)
        return;
    if (id == Id_RumbleChooser)
        OnVibrationChange();
    else if (id == Id_NudgeType)
        OnNudgeTypeChange();
    else if (id == Id_Default)
        OnReset();
}

// Takes the warning away with the screen and sets the state back to 0. Left at 1, the next
// activation would find nothing changed and would not play the warning in again.
void cControlsScreen::Deactivate(int flags) {
    cDelayedActivationScreen::Deactivate(flags);
    if (m_WarningShown != 0 && !Japanese()) {
        m_WarningShown = 0;
        PlayWarning(m_WarningAnim, 1);
    }
}

// Forces the profile write once, at the end of the visit, and then stops listening. The telemetry
// states are sent last and so report the settings the player left with.
void cControlsScreen::Deactivated() {
    userProfile.forceWrite();
    cDelayedActivationScreen::Deactivated();
    m_ProfileListener.Listen(false);
    if (Seams::Telemetry* telemetry = Seams::current.telemetry) {
        telemetry->setFloatState(Qo::PureString("NudgeSensitivity"), userProfile.control_nudgeSensitivity());
        telemetry->setBoolState(Qo::PureString("Vibration"), userProfile.useVibration());
        telemetry->setFloatState(Qo::PureString("VibrationStrength"),
                                 userProfile.control_rumbleSensitivity());
        telemetry->setIntState(Qo::PureString("NudgeType"), int(userProfile.control_nudge()));
    }
}

// ---- the scripted variant ----

cObjectPtr cMobileControlsScreenInterface::ScreenCast(cObjectPtr p) {
    auto* self = static_cast<cMobileControlsScreenInterface*>(p.object);
    // An interface sitting on another kind of screen gives an empty pointer here, so options aimed
    // at this class find no target instead of a wrongly typed one.
    auto* screen = self != nullptr ? dynamic_cast<cMobileControlsScreen*>(self->m_Screen) : nullptr;
    return screen != nullptr ? cObjectPtr(screen, &cMobileControlsScreen::s_ClassRTI) : cObjectPtr();
}

void cMobileControlsScreen::SetupNodes() {
    cMenuScreen::SetupNodes();
    if (m_Screen != nullptr)
        m_WarningAnim.Set(m_Screen->m_Movie, Qo::PureString("Root.WarningAnim"));
}

bool cMobileControlsScreen::NeedToShowWarningText() const {
    return ControlsRules::NeedWarning(userProfile.control_nudge(), userProfile.useVibration());
}

// The same change test as in cControlsScreen, but without the language exception.
void cMobileControlsScreen::RefreshWarningText() {
    if (!m_WarningAnim.IsValid())
        return;
    const int shown = NeedToShowWarningText() ? 1 : 0;
    if (shown == m_WarningShown)
        return;
    m_WarningShown = shown;
    PlayWarning(m_WarningAnim, shown ? 0 : 1);
}

// Needed after a setting changes in code, so that the options read their values and the functions
// that disable them again.
void cMobileControlsScreen::RefreshMenuSet() {
    if (m_MenuSet != nullptr)
        m_MenuSet->Refresh();
}

int cMobileControlsScreen::GetNudgeType() const {
    return userProfile.control_nudge();
}

// The menu set is refreshed because another option depends on this one: storing 17 makes
// IsNudgeSensitivityDisabled return true.
void cMobileControlsScreen::SetNudgeType(int value) {
    userProfile.setControl_nudge(uint8_t(value));
    RefreshMenuSet();
    RefreshWarningText();
}

float cMobileControlsScreen::GetNudgeSensitivity() const {
    return userProfile.control_nudgeSensitivity();
}

// No refresh follows, since neither the warning nor the disabled state of another option depends
// on the sensitivity.
void cMobileControlsScreen::SetNudgeSensitivity(float value) {
    userProfile.SetControl_nudgeSensitivity(value);
}

float cMobileControlsScreen::GetArmSensitivity() const {
    return ControlsRules::SliderFromArm(userProfile.control_armSensitivity());
}

// Takes the slider's scale, as GetArmSensitivity returns it: 0.8 stores 0.45 - 0.36 = 0.09. A
// running table gets the new value at once.
void cMobileControlsScreen::SetArmSensitivity(float value) {
    userProfile.SetControl_armSensitivity(ControlsRules::ArmFromSlider(value));
    if (GLTable* table = RunningTable())
        table->SetArmSensitivity(userProfile.control_armSensitivity());
}

int cMobileControlsScreen::GetRumbleState() const {
    return userProfile.useVibration() ? 1 : 0;
}

// Only 1 turns vibration on; any other number turns it off. The refresh lets IsRumbleDisabled be
// asked again for the strength option.
void cMobileControlsScreen::SetRumbleState(int value) {
    userProfile.setUseVibration(value == 1);
    RefreshMenuSet();
    RefreshWarningText();
}

float cMobileControlsScreen::GetRumbleSensitivity() const {
    return userProfile.control_rumbleSensitivity();
}

void cMobileControlsScreen::SetRumbleSensitivity(float value) {
    userProfile.SetControl_rumbleSensitivity(value);
}

bool cMobileControlsScreen::IsNudgeSensitivityDisabled(const Qo::PureString&) {
    return userProfile.control_nudge() == ControlsDefaults::kTouchNudge;
}

bool cMobileControlsScreen::IsRumbleDisabled(const Qo::PureString&) {
    return !userProfile.useVibration();
}

// Writes to the profile directly instead of through the setters, so the menu set and the warning
// are refreshed once, after all five values are in place, and never see a half-reset profile. With
// vibration off, the warning always ends up hidden.
void cMobileControlsScreen::OnResetToDefault(int) {
    userProfile.SetControl_nudgeSensitivity(ControlsDefaults::kNudgeSensitivity);
    userProfile.setUseVibration(false);
    userProfile.SetControl_rumbleSensitivity(ControlsDefaults::kVibrationStrength);
    userProfile.setControl_nudge(uint8_t(ControlsDefaults::kMobileResetNudge));
    userProfile.SetControl_armSensitivity(ControlsDefaults::kArmSensitivity);
    if (GLTable* table = RunningTable())
        table->SetArmSensitivity(userProfile.control_armSensitivity());
    RefreshMenuSet();
    RefreshWarningText();
}

// Settings may have changed while the screen was closed, and this class has no profile listener of
// its own, so the options are refreshed on each activation.
void cMobileControlsScreen::StartActivation() {
    cMenuScreen::StartActivation();
    RefreshMenuSet();
    RefreshWarningText();
}

// m_WarningShown becomes 1 only after RefreshWarningText found the node valid, so a screen that
// never showed the warning plays nothing here.
void cMobileControlsScreen::Deactivate(int flags) {
    cMenuScreen::Deactivate(flags);
    if (m_WarningShown != 0) {
        m_WarningShown = 0;
        PlayWarning(m_WarningAnim, 1);
    }
}

void cMobileControlsScreen::Deactivated() {
    // The teardown for a device turn (255) keeps the screen's state; the real close writes.
    if (m_ActivationFlags != 255)
        userProfile.forceWrite();
    cMenuScreen::Deactivated();
}
