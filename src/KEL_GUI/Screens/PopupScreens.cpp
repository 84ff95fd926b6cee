/*
 * Runs the popup layer's picture notice, progress wait and terms screens, and the button that the
 * terms screens use. A box instance carries what to show; when the picture or progress screen
 * starts activating, it fetches the shown box from the layer by class and fills its movie nodes
 * from it. The progress box also points back to its live screen, so changes made while it is shown
 * are drawn at once, and earlier ones wait in the box until activation. Button presses return by
 * id through OnComponentEvent, which may end in Close with a result number. Pictures and link
 * addresses come from a replaceable services object.
 */
#include "KEL_GUI/Screens/PopupScreens.h"

#include "App/OSFeatures.h"
#include "GUI/GUI.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxButton.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/MenuScreen.h"

#include <cmath>

using namespace KELWidgets;

QO_RTI_DEFINE(cTexturedInformScreen, "cTexturedInformScreen");
QO_RTI_DEFINE(cProgressWaitPopupScreen, "cProgressWaitPopupScreen");
QO_RTI_DEFINE(cShowEULAStartPopupScreen, "cShowEULAStartPopupScreen");
QO_RTI_DEFINE(cShowEULAPopupScreen, "cShowEULAPopupScreen");
QO_RTI_DEFINE(cEULAPopupScreenButton, "cEULAPopupScreenButton");

namespace {

cPopupServices gDefaultServices;
// Null means that gDefaultServices is in use.
cPopupServices* gServices = nullptr;

// Fits the string-table text of a key into a text node, shrinking down to 12.
void FitText(cGUIQOMovieNodeOwner& node, const Qo::PureUcs2& text) {
    // A movie may lack the node or have something other than text there; the text is then dropped
    // without a warning.
    if (!node.IsValid() || node.AsText() == nullptr)
        return;
    node.SetScaleText(text, -1.0f, 12.0f);
}

// The shown box of the popup layer, as the screen's box class; null when it is another.
template <class T> T* ShownAs(const cPopupScreenBase& screen) {
    // A screen without a layer, a layer showing nothing and a box of another class all give null,
    // so callers need a single null test.
    cGUIPopupScreenLayer* layer = screen.GetPopupLayer();
    return layer != nullptr ? dynamic_cast<T*>(layer->GetShownInstance()) : nullptr;
}

void OpenCatalogueLink(const char* key) {
    // An empty link is the sign of a missing catalogue entry: it is logged and nothing is opened,
    // while the popup stays up.
    const Qo::String link = GetPopupServices().GetCatalogueLink(Qo::PureString(key));
    if (link.getLength() == 0) {
        KELGUILogWarning("terms popup: no \"%n\" in the catalogue; nothing opens", Qo::PureString(key));
        return;
    }
    GetOSFeatures().OpenAddress(link);
}

} // namespace

cPopupServices& GetPopupServices() {
    return gServices != nullptr ? *gServices : gDefaultServices;
}

// Only the pointer is stored and nothing here deletes it, so the object must outlive its use.
// Passing null brings the default services back.
void SetPopupServices(cPopupServices* services) {
    gServices = services;
}

// ---- boxes ------------------------------------------------------------------------------------

cTexturedInformMsgBoxInstance::cTexturedInformMsgBoxInstance(const Qo::PureString& picture, int style,
                                                             const Qo::PureString& textKey)
    : cGUIPopupScreenMBoxInstance(Qo::PureString("TexturedInformScreen"), kFlags),
      m_Style(style >= 1 && style <= 3 ? style : 1), m_PictureName(picture), m_TextKey(textKey) {}

// No screen is attached yet. Title, progress and cancel data gather in the box until
// StartActivation reads them.
cProgressWaitMBoxInstance::cProgressWaitMBoxInstance(const Qo::PureString& titleKey)
    : cGUIPopupScreenMBoxInstance(Qo::PureString("ProgressPopupScreen"), kFlags) {
    m_Priority = kPriority;
    m_TitleKey.set(titleKey);
}

// Can be called before or during display. Without a screen the caption key and callback are only
// stored, and StartActivation sets the button up from them. An empty caption key hides the button
// again.
void cProgressWaitMBoxInstance::SetCancelable(const Qo::PureString& captionKey, const Callback& callback) {
    m_CancelCaptionKey.set(captionKey);
    m_CancelCallback = callback;
    if (m_Screen != nullptr)
        m_Screen->SetupCancelButton();
}

// Clamps to 0..1 before storing, so 1.3 becomes 1 and -0.2 becomes 0. SetupProgress relies on this
// range when it turns the value into an animation time.
void cProgressWaitMBoxInstance::UpdateProgress(float value) {
    m_Progress = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    if (m_Screen != nullptr)
        m_Screen->SetupProgress();
}

// ---- textured inform --------------------------------------------------------------------------

void cTexturedInformScreen::OnInitialize(Qo::LoadRepository&) {
    if (m_Screen != nullptr)
        m_Screen->AutoRegisterTouchableComponents(false);
}

void cTexturedInformScreen::SetupNodes() {
    cPopupScreenBase::SetupNodes();
    if (m_Screen == nullptr)
        return;
    m_Panel.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel"));
    m_Area.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel.Area"));
    m_Icon.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel.Icon"));
    m_Text.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel.Text"));
    m_DarkenPlaneAnim.Set(m_Screen->m_Movie, Qo::PureString("Root.DarkenPlane.Anim"));
}

// The box is looked up afresh on each activation. If the shown box is of another class, the icon
// and text stay as they are, but the darkening still plays.
void cTexturedInformScreen::StartActivation() {
    cPopupScreenBase::StartActivation();
    m_Instance = ShownAs<cTexturedInformMsgBoxInstance>(*this);
    if (m_Instance.Get() != nullptr) {
        // A null texture leaves the icon's present picture in place.
        if (cGUIQOTexture* texture = GetPopupServices().GetTextureForNotification(
                Qo::PureString(m_Instance->m_PictureName), m_Instance->m_Style))
            if (cGUIQOPlaneNode* icon = m_Icon.AsPlane())
                icon->SetTexture(texture);
        FitText(m_Text, Text(Qo::PureString(m_Instance->m_TextKey)));
    }
    MsgBoxClips::Play(m_DarkenPlaneAnim, "in");
}

// Activation lasts until both the base class and the panel's own clip are done.
bool cTexturedInformScreen::OnActivate(float dt) {
    return cPopupScreenBase::OnActivate(dt) && MsgBoxClips::Finished(m_Anim);
}

// Answers true when it cannot tell, that is without an area node or without a ray in the event, so
// that such a touch does not close the notice. Otherwise an intersection result of 1.5 or more
// counts as outside.
bool cTexturedInformScreen::TouchInsidePanel(const GUI::sTouchEventData& event) const {
    if (!m_Area.IsValid() || (event.flags & GUI::TouchFlag_Ray) == 0)
        return true;
    return m_Area.IntersectSegmentMin(event.rayOrigin, event.rayDirection) < 1.5f;
}

// Only the release of a touch outside the panel closes the notice, with result 0, and is consumed.
// Presses, moves and releases inside return false, so they are left for other handling.
bool cTexturedInformScreen::OnTouchEvent(GUI::sTouchEventData& event) {
    if (event.type != GUI::TouchType_Up || TouchInsidePanel(event))
        return false;
    Close(0);
    return true;
}

void cTexturedInformScreen::Deactivate(int flags) {
    cPopupScreenBase::Deactivate(flags);
    MsgBoxClips::Play(m_DarkenPlaneAnim, "out");
}

// The base must finish, the panel clip must end and the component group must be idle before the
// screen counts as gone; a missing group does not hold it up.
bool cTexturedInformScreen::OnDeactivate(float dt) {
    return cPopupScreenBase::OnDeactivate(dt) && MsgBoxClips::Finished(m_Anim) &&
           (m_ComponentGroup == nullptr || !m_ComponentGroup->IsProcessing());
}

// The box reference is kept through the closing animation and dropped only here.
void cTexturedInformScreen::Deactivated() {
    cPopupScreenBase::Deactivated();
    m_Instance = nullptr;
}

// ---- progress -----------------------------------------------------------------------------

void cProgressWaitPopupScreen::OnInitialize(Qo::LoadRepository&) {
    if (m_Screen == nullptr)
        return;
    // The button is created whether or not the box can be cancelled, because SetCancelable may
    // come later. SetupCancelButton decides whether it shows.
    m_CancelButton =
        new cMenuButtonComponent(m_ComponentGroup, m_Screen->m_Movie, Qo::PureString("Root.Window.Cancel"),
                                 CancelId, kMenuWidgetNoDelay, false);
    m_Screen->AutoRegisterTouchableComponents(false);
    if (m_NavigationLayout != nullptr)
        m_NavigationLayout->m_DefaultNode = &m_CancelButton->m_NavNode;
}

void cProgressWaitPopupScreen::SetupNodes() {
    cPopupScreenBase::SetupNodes();
    if (m_Screen == nullptr)
        return;
    m_Title.Set(m_Screen->m_Movie, Qo::PureString("Root.Window.Title"));
    m_ProgressAnim.Set(m_Screen->m_Movie, Qo::PureString("Root.Window.ProgressAnim"));
    m_ProgressText.Set(m_Screen->m_Movie, Qo::PureString("Root.Window.ProgressText"));
}

void cProgressWaitPopupScreen::StartActivation() {
    // The box is linked to this screen before the base class starts, and the three setup calls
    // then draw whatever was stored in it earlier. From here on, UpdateProgress and SetCancelable
    // reach the screen directly.
    m_Instance = ShownAs<cProgressWaitMBoxInstance>(*this);
    if (m_Instance.Get() != nullptr)
        m_Instance->m_Screen = this;
    cPopupScreenBase::StartActivation();
    SetupTitle();
    SetupProgress();
    SetupCancelButton();
}

void cProgressWaitPopupScreen::SetupTitle() {
    if (m_Instance.Get() == nullptr)
        return;
    // A title key takes precedence; the ready-made title text is used only when the key is empty.
    if (m_Instance->m_TitleKey.getLength() > 0)
        FitText(m_Title, Text(m_Instance->m_TitleKey.getPureString()));
    else
        FitText(m_Title, m_Instance->m_TitleText);
}

// Halves go to the even neighbour: 0.125 gives 12.5 and shows "12%", while 0.375 gives 37.5 and
// shows "38%".
void cProgressWaitPopupScreen::FormatPercent(float progress, Qo::Ucs2& out) {
    // The default rounding mode rounds halves to even.
    const int percent = int(std::nearbyint(double(progress) * 100.0));
    out.format(Qo::PureString("%n%%"), percent);
}

void cProgressWaitPopupScreen::SetupProgress() {
    if (m_Instance.Get() == nullptr)
        return;
    const float progress = m_Instance->m_Progress;
    // The animation serves as a gauge: it is stopped and placed by hand at the share of its
    // running time. With length 3, speed 2 and progress 0.5 the time is 3 / 2 * 0.5 = 0.75. A
    // speed of zero or less is taken as 1, which avoids dividing by zero.
    if (cGameGUIQOAnim* anim = AnimOf(m_ProgressAnim)) {
        anim->m_Playing = false;
        const float speed = anim->m_Instance.speed > 0.0f ? anim->m_Instance.speed : 1.0f;
        anim->m_Iterator.setToAndApply(anim->m_Instance.length / speed * progress);
    }
    if (m_ProgressText.IsValid()) {
        Qo::Ucs2 text;
        FormatPercent(progress, text);
        FitText(m_ProgressText, text);
    }
}

// Runs at activation and again on each SetCancelable, so it must cope with a button in either
// state.
void cProgressWaitPopupScreen::SetupCancelButton() {
    if (m_CancelButton == nullptr || m_Instance.Get() == nullptr)
        return;
    if (m_Instance->m_CancelCaptionKey.getLength() == 0) {
        // Both steps run back to back, so the button is taken down at once instead of staying up
        // between them.
        m_CancelButton->Deactivate();
        m_CancelButton->Deactivated();
        return;
    }
    // A button that is already active is not activated again; only its caption changes.
    if (!m_CancelButton->IsFlagSet(GUI::ComponentFlag_Active))
        m_CancelButton->Activate();
    m_CancelButton->SetCaption(m_Instance->m_CancelCaptionKey.getPureString());
}

void cProgressWaitPopupScreen::OnComponentEvent(int kind, int id) {
    if (kind != KELGUI::ComponentEvent_Pressed || id != CancelId)
        return;
    // A local reference keeps the box alive through the callback and lets it be passed on even if
    // the callback makes the screen drop m_Instance. The callback runs before Close, so it still
    // sees the box on display.
    PlatformLib::RCOReference<cProgressWaitMBoxInstance> instance = m_Instance;
    if (instance.Get() != nullptr && !instance->m_CancelCallback.isNull())
        instance->m_CancelCallback(instance.Get());
    Close(0);
}

void cProgressWaitPopupScreen::Deactivated() {
    // The back pointer is cleared only if it still names this screen, so a link that another
    // screen has since made survives. Clearing it stops later UpdateProgress calls from reaching a
    // screen that is no longer shown.
    if (m_Instance.Get() != nullptr && m_Instance->m_Screen == this)
        m_Instance->m_Screen = nullptr;
    m_Instance = nullptr;
    cPopupScreenBase::Deactivated();
}

// ---- terms start --------------------------------------------------------------------------------

void cShowEULAStartPopupScreen::OnInitialize(Qo::LoadRepository&) {
    if (m_Screen == nullptr)
        return;
    const Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    auto* first = new cEULAPopupScreenButton(m_ComponentGroup, movie, Qo::PureString("Root.Window.Continue"),
                                             ContinueId, true);
    new cEULAPopupScreenButton(m_ComponentGroup, movie, Qo::PureString("Root.Window.Info"), InfoId, true);
    // The exit button is optional: it is made only when the movie has a node for it. The other two
    // are created without this check.
    if (movie && movie->GetNode(Qo::PureString("Root.Window.Exit")) != nullptr)
        new cEULAPopupScreenButton(m_ComponentGroup, movie, Qo::PureString("Root.Window.Exit"), ExitId, true);
    if (m_NavigationLayout != nullptr)
        m_NavigationLayout->m_DefaultNode = &first->m_NavNode;
    m_Screen->AutoRegisterTouchableComponents(false);
}

void cShowEULAStartPopupScreen::StartActivation() {
    m_Instance = ShownAs<cGUIPopupScreenMBoxInstance>(*this);
    cPopupScreenBase::StartActivation();
}

// The pressed button's id is itself the box's result. Ids outside ContinueId to ExitId are
// ignored.
void cShowEULAStartPopupScreen::OnComponentEvent(int kind, int id) {
    if (kind == KELGUI::ComponentEvent_Pressed && id >= ContinueId && id <= ExitId)
        Close(id);
}

// ---- terms --------------------------------------------------------------------------------------

void cShowEULAPopupScreen::OnInitialize(Qo::LoadRepository&) {
    if (m_Screen == nullptr)
        return;
    const Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    new cEULAPopupScreenButton(m_ComponentGroup, movie, Qo::PureString("Root.Window.ButtonEULA"), EULAId,
                               true);
    new cEULAPopupScreenButton(m_ComponentGroup, movie, Qo::PureString("Root.Window.ButtonCodeOfConduct"),
                               CodeOfConductId, true);
    new cEULAPopupScreenButton(m_ComponentGroup, movie, Qo::PureString("Root.Window.ButtonPrivacyPolicy"),
                               PrivacyPolicyId, true);
    auto* accept = new cEULAPopupScreenButton(m_ComponentGroup, movie, Qo::PureString("Root.Window.Accept"),
                                              AcceptId, true);
    if (m_NavigationLayout != nullptr)
        m_NavigationLayout->m_DefaultNode = &accept->m_NavNode;
    m_Screen->AutoRegisterTouchableComponents(false);
}

void cShowEULAPopupScreen::StartActivation() {
    m_Instance = ShownAs<cGUIPopupScreenMBoxInstance>(*this);
    cPopupScreenBase::StartActivation();
}

// Only accepting closes the popup. The three document buttons open their texts and leave it up, so
// the player comes back to the same choice.
void cShowEULAPopupScreen::OnComponentEvent(int kind, int id) {
    if (kind != KELGUI::ComponentEvent_Pressed)
        return;
    switch (id) {
    case AcceptId:
        Close(cGUIMsgBoxInstance::kResultClosed);
        break;
    case CodeOfConductId:
        OpenCatalogueLink("CodeOfConductLink");
        break;
    case PrivacyPolicyId:
        OpenCatalogueLink("PrivacyPolicyLink");
        break;
    case EULAId:
        GetMenuScreenServices().OpenEulaView();
        break;
    default:
        break;
    }
}

// Back does not close the terms: it puts up a message box instead. Its "GUI_BACK" button has an
// empty callback, so pressing it runs no code from here.
void cShowEULAPopupScreen::OnDefaultBack() {
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
        new cGUIMsgBoxProcess(Qo::PureString("EULA_ENFORCE"), 1, 1, 0));
    box->AddFunction(Qo::PureString("GUI_BACK"), 0, cGUIMsgBoxProcess::Callback());
}

// ---- terms button -------------------------------------------------------------------------------

cEULAPopupScreenButton::cEULAPopupScreenButton(GUI::cGUIComponentGroup* group,
                                               const Qo::SharedPointer<cGUIQOMovie>& movie,
                                               const Qo::PureString& nodeName, int id, bool autoActivate)
    : cGUIButtonComponent(group, movie, nodeName, id) {
    // The flag is written in both cases, so the argument wins over whatever the base constructor
    // set.
    if (autoActivate)
        m_Flags |= uint32_t(GUI::ComponentFlag_AutoActivate);
    else
        m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
}

// Looks up the clip indices once for the focus changes and leaves the button hidden until Activate
// shows it.
void cEULAPopupScreenButton::SetupNodes() {
    cGUIButtonComponent::SetupNodes();
    Bind(m_Anim, "Anim");
    Bind(m_Selection, "Selection");
    Bind(m_Caption, "Caption");
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    m_SelectClip = ClipIndex(anim, "select");
    m_DefaultClip = ClipIndex(anim, "default");
    if (m_NodeOwner.IsValid())
        m_NodeOwner.Hide();
}

// A disabled button uses the fixed disabled alpha. An enabled one takes the alpha set on its text
// node, or 1 when there is no such node.
float cEULAPopupScreenButton::CaptionAlpha() const {
    if (!IsFlagSet(ComponentFlag_NavEnabled))
        return kDisabledAlpha;
    const cGUIQOTextNode* node = TextNodeOf(m_Caption);
    return node != nullptr ? node->m_Alpha : 1.0f;
}

void cEULAPopupScreenButton::ApplyCaptionAlpha() {
    if (cRenderableTextObject* text = m_Caption.IsValid() ? m_Caption.AsText() : nullptr)
        text->SetAlpha(CaptionAlpha());
}

void cEULAPopupScreenButton::Activate() {
    if (IsFlagSet(GUI::ComponentFlag_Active))
        return;
    m_Flags |= GUI::ComponentFlag_Active;
    m_NodeOwner.Show();
    if (cGameGUIQOAnim* anim = AnimOf(m_Anim)) {
        // The poses are applied in this order, so where both clips drive the same property the end
        // of "in" prevails. The button thus appears at rest, without playing its entry. Without an
        // animation the selection mark is hidden by hand instead.
        PoseAtEnd(anim, m_DefaultClip);
        PoseAtEnd(anim, ClipIndex(anim, "in"));
    } else if (m_Selection.IsValid()) {
        m_Selection.Hide();
    }
    if (m_Caption.IsValid() && m_Caption.AsText() != nullptr)
        m_Caption.SetDefaultTextColor(false);
    ApplyCaptionAlpha();
    m_TouchNode.Activate();
}

// Stops touches but leaves the node visible; Deactivated hides it.
void cEULAPopupScreenButton::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    m_TouchNode.Deactivate();
}

void cEULAPopupScreenButton::Deactivated() {
    // Focus is cleared too, since OnFocused returns early while that flag is set and would ignore
    // the first focus after the button is shown again.
    m_Flags &= ~(uint32_t(GUI::ComponentFlag_Active) | uint32_t(GUI::ComponentFlag_Deactivating) |
                 uint32_t(ComponentFlag_Focused));
    m_TouchNode.Deactivate();
    m_NodeOwner.Hide();
}

// The flag test makes repeated calls harmless: the clip starts and the focus event is sent once
// per gain of focus.
void cEULAPopupScreenButton::OnFocused() {
    if (IsFlagSet(ComponentFlag_Focused))
        return;
    m_Flags |= ComponentFlag_Focused;
    if (cGameGUIQOAnim* anim = AnimOf(m_Anim)) {
        // If the button is still on its way back to the default look, that clip is inverted into
        // the select clip rather than started afresh, which would make it jump. The index test
        // keeps a negative select index out of InvertClip.
        if (anim->m_Playing && anim->m_Clip == m_DefaultClip && m_SelectClip >= 0)
            anim->InvertClip(m_DefaultClip, m_SelectClip);
        else
            PlayClip(anim, m_SelectClip);
    }
    if (m_Caption.IsValid() && m_Caption.AsText() != nullptr)
        m_Caption.SetSelectionTextColor(false);
    if (m_Selection.IsValid())
        m_Selection.Show();
    GenerateEvent(KELGUI::ComponentEvent_Focused);
}

void cEULAPopupScreenButton::OnFocusLost() {
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    if (cGameGUIQOAnim* anim = AnimOf(m_Anim)) {
        // The mirror of OnFocused: a select clip still playing is turned round into the default
        // clip, otherwise the default clip is played.
        if (anim->m_Playing && anim->m_Clip == m_SelectClip && m_DefaultClip >= 0)
            anim->InvertClip(m_SelectClip, m_DefaultClip);
        else
            PlayClip(anim, m_DefaultClip);
    }
    if (m_Caption.IsValid() && m_Caption.AsText() != nullptr)
        m_Caption.SetDefaultTextColor(false);
    if (m_Selection.IsValid())
        m_Selection.Hide();
}

// On an inactive button only the flag changes; Activate applies the matching caption alpha later.
// Disable works the same way.
void cEULAPopupScreenButton::Enable() {
    m_Flags |= ComponentFlag_NavEnabled;
    if (IsFlagSet(GUI::ComponentFlag_Active))
        ApplyCaptionAlpha();
}

void cEULAPopupScreenButton::Disable() {
    m_Flags &= ~uint32_t(ComponentFlag_NavEnabled);
    if (IsFlagSet(GUI::ComponentFlag_Active))
        ApplyCaptionAlpha();
}

// The sound comes before OnFocused and its early return, so it plays even when the button already
// has the focus.
void cEULAPopupScreenButton::OnTouchEnter(int) {
    cGUISFXInterface& sfx = GetGUISFX();
    sfx.PlaySFX(sfx.GetSound(KELGUI::SFX_Navigation));
    OnFocused();
}

void cEULAPopupScreenButton::OnTouchLeave(int) {
    OnFocusLost();
}
