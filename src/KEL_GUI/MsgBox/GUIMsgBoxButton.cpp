/*
 * Drives one message-box button: it binds the movie nodes, plays the focus clips and turns
 * gestures and confirm presses into a click on the target. Initialize binds the nodes that Set and
 * Show then work on: Set gives code, caption and place, Show poses the animation and activates the
 * touch side. Focus comes from the pad through the nav node or from a touch entering the button,
 * and both routes share m_Focused.
 */
#include "KEL_GUI/MsgBox/GUIMsgBoxButton.h"

#include "GUI/GUI.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/GUISFX.h"
#include "Qo/Animation.h"

#include <cstdio>

// ---- clips -----------------------------------------------------------------------------------

namespace {

cGameGUIQOAnim* Player(const cGUIQOMovieNodeOwner& anim) {
    // The type code has to be tested before the static_cast below, which checks nothing at run
    // time.
    if (!anim.IsValid() || anim.m_Node->m_TypeCode != cGUIQOMovieNode::Type_Anim)
        return nullptr;
    cGameGUIQOAnim* player = &static_cast<cGUIQOAnimNode*>(anim.m_Node)->m_Player;
    return player->IsInitialized() ? player : nullptr;
}

// A null player gives -1, just as a missing clip does, so callers that reject a negative index may
// use the player afterwards without a null test.
int ClipIndex(cGameGUIQOAnim* player, const char* clip) {
    return player == nullptr ? -1 : player->m_Animation->findClipIndexByName(Qo::PureString(clip));
}

// The first node of that name below the node, depth first.
cGUIQOMovieNode* FindBelow(cGUIQOMovieNode* node, const Qo::PureString& name) {
    if (node == nullptr)
        return nullptr;
    // The search starts with the children, so the node passed in is not returned even when it
    // bears the name itself.
    for (int i = 0; i < node->m_Children.getCount(); ++i) {
        cGUIQOMovieNode* child = node->m_Children[i];
        if (child->GetNode(name) == child)
            return child;
        if (cGUIQOMovieNode* found = FindBelow(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

bool MsgBoxClips::Play(const cGUIQOMovieNodeOwner& anim, const char* clip) {
    cGameGUIQOAnim* player = Player(anim);
    const int i = ClipIndex(player, clip);
    if (i < 0)
        return false;
    player->ActivateClip(i);
    player->m_Loop = false;
    player->m_Playing = true;
    return true;
}

bool MsgBoxClips::PlayMirrored(const cGUIQOMovieNodeOwner& anim, const char* from, const char* to) {
    cGameGUIQOAnim* player = Player(anim);
    const int j = ClipIndex(player, to);
    if (j < 0)
        return false;
    player->m_Loop = false;
    // Only a missing "to" clip makes the call fail; a missing "from" is handed on as -1.
    player->InvertClip(ClipIndex(player, from), j);
    return true;
}

bool MsgBoxClips::SetToEnd(const cGUIQOMovieNodeOwner& anim, const char* clip) {
    cGameGUIQOAnim* player = Player(anim);
    const int i = ClipIndex(player, clip);
    if (i < 0)
        return false;
    player->ActivateClip(i);
    player->m_Iterator.setToAndApply(player->m_ClipEnd);
    // With this cleared, Finished reports true at once for a posed clip.
    player->m_Playing = false;
    player->m_Finished = true;
    return true;
}

bool MsgBoxClips::Finished(const cGUIQOMovieNodeOwner& anim) {
    cGameGUIQOAnim* player = Player(anim);
    return player == nullptr || !player->m_Playing;
}

// ---- cGUIMsgBoxButton ------------------------------------------------------------------------

cGUIMsgBoxButton::cGUIMsgBoxButton() {
    m_NavNode.m_Owner = this;
    // Clicks come from gestures only: a tap or a drag released over the button.
    m_ClickOnRelease = true;
}

bool cGUIMsgBoxButton::cNavNode::OnButtonEvent(GUI::sButtonEventData& event) {
    // The flags must equal the press exactly; a press combined with another flag is left
    // unhandled.
    if (event.flags != GUI::ButtonFlag_Press || event.button != GUI::Button_Confirm)
        return false;
    m_Owner->Click();
    return true;
}

const char* cGUIMsgBoxButton::PositionDummy(int index, int count) {
    // A single button takes dummy_button02. Of two, index 0 takes dummy_button01 and index 1
    // dummy_button03, which leaves the middle free.
    if (count <= 1)
        return "dummy_button02";
    return index == 0 ? "dummy_button01" : "dummy_button03";
}

void cGUIMsgBoxButton::Initialize(Qo::SharedPointer<cGUIQOMovie>& movie, const Qo::PureString& rootPath) {
    // Comes before the rebinding so that it hides the node bound earlier; after m_Node.Set it
    // would act on the new one.
    TakeDown();
    m_Node.Set(movie, rootPath);
    m_Caption.Set(movie, m_Node.FindNodeByName(Qo::PureString("Caption")));
    m_Area.Set(movie, FindBelow(m_Node.m_Node, Qo::PureString("Area")));
    m_Anim.Set(movie, FindBelow(m_Node.m_Node, Qo::PureString("Anim")));
    m_ButtonBG.Set(movie, FindBelow(m_Node.m_Node, Qo::PureString("ButtonBG")));
}

void cGUIMsgBoxButton::Set(int code, uint8_t style, cGUIQOTexture* texture, const Qo::PureString& captionKey,
                           int index, int count) {
    (void)texture;
    m_Code = code;
    m_ButtonID = code;
    m_Style = style;
    m_CaptionKey.set(captionKey);
    if (cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(m_Node.m_Node)) {
        model->SetPositionDummyName(Qo::PureString(PositionDummy(index, count)));
        model->InvalidateWorldMatrix();
    }
    // Without a host there is no text lookup: the caption node is left as it was, though
    // m_CaptionKey already holds the new key.
    if (m_Caption.IsValid() && GUI::gGUI.m_Host != nullptr) {
        m_Caption.SetScaleText(GUI::gGUI.m_Host->GetText(m_CaptionKey.getPureString()), 0.0f, 12.0f);
        CaptionColor();
    }
}

void cGUIMsgBoxButton::CaptionColor() {
    if (!m_Caption.IsValid() || m_Caption.AsText() == nullptr)
        return;
    if (m_Focused)
        m_Caption.SetSelectionTextColor(false);
    else
        m_Caption.SetDefaultTextColor(false);
}

void cGUIMsgBoxButton::Show() {
    m_Shown = true;
    if (m_Node.IsValid())
        m_Node.Show();
    // A button that is already focused appears in the end pose of "select". Otherwise, or when
    // that clip cannot be posed, the last frame of clip 0 is used.
    if (!(m_Focused && MsgBoxClips::SetToEnd(m_Anim, "select"))) {
        if (cGameGUIQOAnim* player = Player(m_Anim); player != nullptr && player->GetClipCount() > 0) {
            player->ActivateClip(0);
            player->m_Iterator.setToAndApply(player->m_ClipEnd);
            player->m_Playing = false;
        }
    }
    Activate();
}

void cGUIMsgBoxButton::TakeDown() {
    m_Shown = false;
    // Focus is cleared directly and not through OnFocusLost, so no "default" clip plays and the
    // caption colour stays until CaptionColor runs again.
    m_Focused = false;
    if (m_Node.IsValid())
        m_Node.Hide();
    Deactivate();
}

void cGUIMsgBoxButton::OnFocused() {
    // A repeated call must not restart the "select" clip, and a hidden button takes no focus.
    if (m_Focused || !m_Node.IsVisible())
        return;
    m_Focused = true;
    MsgBoxClips::Play(m_Anim, "select");
    CaptionColor();
}

void cGUIMsgBoxButton::OnFocusLost() {
    if (!m_Focused)
        return;
    m_Focused = false;
    MsgBoxClips::Play(m_Anim, "default");
    CaptionColor();
}

void cGUIMsgBoxButton::Update(float dt) {
    cGUITouchButton::Update(dt);
}

void cGUIMsgBoxButton::OnTouchEnter(int touchId) {
    if (touchId != GUI::TouchId_Pending) {
        if (m_Layout == nullptr)
            OnFocused();
        else {
            m_Layout->SetFocused(&m_NavNode);
            // When the layout shows no focus, the button highlights itself. If SetFocused has
            // already reached OnFocused, the m_Focused test there makes this second call do
            // nothing.
            if (!m_Layout->IsFocusShown())
                OnFocused();
        }
    }
    cGUITouchButton::OnTouchEnter(touchId);
}

void cGUIMsgBoxButton::OnTouchLeave(int touchId) {
    // While the layout shows focus, the highlight stays after the finger has left; without a
    // layout, or with its focus hidden, it ends here.
    if (touchId != GUI::TouchId_Pending && (m_Layout == nullptr || !m_Layout->IsFocusShown()))
        OnFocusLost();
    cGUITouchButton::OnTouchLeave(touchId);
}

void cGUIMsgBoxButton::OnGesture(GUI::sGestureData& gesture) {
    if (gesture.id != m_TrackedTouch || (gesture.flags & GUI::GestureFlag_Consumed) != 0)
        return;
    if (gesture.kind != GUI::Gesture_Tap && gesture.kind != GUI::Gesture_ScrollEnd)
        return;
    // A later OnGesture call with the same data returns at the first test, so one release clicks
    // once.
    gesture.flags |= GUI::GestureFlag_Consumed;
    Click();
}

bool cGUIMsgBoxButton::CheckTouch(const GUI::sTouchEventData& event) const {
    // A miss on ButtonBG falls through to Area, so a hit on either is enough. An unbound node is
    // skipped, and with both unbound no touch hits.
    if (m_ButtonBG.IsValid() && m_ButtonBG.IntersectSegmentMin(event.rayOrigin, event.rayDirection) < 1.5f)
        return true;
    return m_Area.IsValid() && m_Area.IntersectSegmentMin(event.rayOrigin, event.rayDirection) < 1.5f;
}

void cGUIMsgBoxButton::Click() {
    // The sound plays even when there is no target. The target receives m_Code, which is -1 until
    // Set has run.
    GetGUISFX().PlaySFX(GetGUISFX().GetSound(KELGUI::SFX_ButtonPress));
    if (m_Target != nullptr)
        m_Target->OnClick(m_Code);
}
