/*
 * Shows texts in movie nodes in three ways: with a fade between texts, as a plain label, and
 * blinking. All of them write through ScaleText and SetTextAlpha, which do nothing while the bound
 * node is not a text node or holds no text object. The fading component stores a new text first
 * and lets Update fade the old one out, swap at zero alpha and fade back in. The same fade-out
 * also ends its deactivation, with the Active flag deciding which of the two happens at zero. The
 * blinking label derives its alpha from the time since it was activated.
 */
#include "GUI/Components/GUITextComponents.h"

#include "GUI/GUIQOTextNodes.h"
#include "GUI/GUITextCreator.h"
#include "GUI/GameGUIQOAnim.h"
#include "GUI/RenderableTextObject.h"

#include <cmath>

namespace {

// Upper-cased texts are cut at this many characters.
constexpr int UpperCaseCapacity = 256;

// The text node the owner is bound to, while it holds a text object.
cGUIQOTextNode* ShownTextNode(const cGUIQOMovieNodeOwner& owner) {
    // The type code guards the cast below. A text node without a text object counts as not shown,
    // so callers need only one null check.
    cGUIQOMovieNode* node = owner.m_Node;
    if (node == nullptr || node->m_TypeCode != cGUIQOMovieNode::Type_Text)
        return nullptr;
    auto* text = static_cast<cGUIQOTextNode*>(node);
    return text->m_TextObject != nullptr ? text : nullptr;
}

// Fitted into the node's box from its font size down to its smallest size, upper-cased when the
// node asks.
void ScaleText(const cGUIQOMovieNodeOwner& owner, const Qo::PureUcs2& text) {
    cGUIQOTextNode* node = ShownTextNode(owner);
    if (node == nullptr)
        return;
    // The buffer lives on the stack for this call only and is filled just when the node wants
    // upper case; otherwise the caller's text is passed on without a copy.
    unsigned short buffer[UpperCaseCapacity];
    Qo::StaticUcs2 upper(buffer, UpperCaseCapacity);
    if (node->m_ToUpperCase)
        GUI::cGUITextCreator::MakeUpper(text, upper);
    const Qo::PureUcs2& shown = node->m_ToUpperCase ? static_cast<const Qo::PureUcs2&>(upper) : text;
    node->m_TextObject->SetScaleText(shown, node->m_VAlign, node->m_HAlign, node->m_FontSize,
                                     float(node->m_MinFontSize), 1.0f, true, 0.0f);
}

void SetTextAlpha(const cGUIQOMovieNodeOwner& owner, float alpha) {
    if (cGUIQOTextNode* node = ShownTextNode(owner))
        node->m_TextObject->SetAlpha(alpha);
}

} // namespace

// ---- cDynamicTextComponent ----

cDynamicTextComponent::cDynamicTextComponent(GUI::cGUIComponentGroup* group,
                                             Qo::SharedPointer<cGUIQOMovie>& movie,
                                             const Qo::PureString& node, int id)
    : cBasicGUIComponent(group, movie, node, id) {}

void cDynamicTextComponent::SetupNodes() {
    // Old bindings are dropped before the early return, so a component without a node does not
    // keep nodes from an earlier setup.
    m_TextNode.Invalidate();
    m_Background.Invalidate();
    m_InOutAnim.Invalidate();
    cGUIQOMovieNode* node = m_NodeOwner.m_Node;
    if (node == nullptr)
        return;
    // A group supplies the text and its optional background and animation as children. Any other
    // node is taken as the text itself, with neither extra.
    if (node->m_TypeCode == cGUIQOMovieNode::Type_Group) {
        m_TextNode.Set(m_NodeOwner.m_Movie, m_NodeOwner.FindNodeByName(Qo::PureString("Text")));
        if (cGUIQOMovieNode* background = m_NodeOwner.FindNodeByName(Qo::PureString("Background")))
            m_Background.Set(m_NodeOwner.m_Movie, background);
        if (cGUIQOMovieNode* anim = m_NodeOwner.FindNodeByName(Qo::PureString("InOutAnim")))
            m_InOutAnim.Set(m_NodeOwner.m_Movie, anim);
    } else {
        m_TextNode.Set(m_NodeOwner.m_Movie, node);
    }
    // The component stays invisible until Activate shows it.
    m_NodeOwner.Hide();
    node->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
}

void cDynamicTextComponent::ApplyText() {
    // The text is laid out first, because the line count and extents read below come from that
    // layout.
    ScaleText(m_TextNode, m_Text);
    if (!m_Background.IsValid())
        return;
    const cGUIQOTextNode* node = ShownTextNode(m_TextNode);
    // An empty text has no lines, so its background is hidden instead of being drawn as an empty
    // frame.
    if (node == nullptr || node->m_TextObject->m_TextInfo.m_LineCount <= 0) {
        m_Background.Hide();
        return;
    }
    m_Background.Show();
    // The background covers the text and fades out over 0.3 units to the sides and 0.1 above
    // and below.
    const cRenderableTextObject& text = *node->m_TextObject;
    const GUI::cGUITextCreator::sTextInfo& info = text.m_TextInfo;
    // The layout measures from the box's corner, the background from the box's centre. With a box
    // width of 10, a left of 2 and a width of 4, cx is 2 + 2 - 5 = -1, so the solid part spans -3
    // to 1 and the faded edge reaches from -3.3 to 1.3.
    const float halfWidth = info.m_Width / 2.0f;
    const float halfHeight = info.m_Height / 2.0f;
    const float cx = info.m_Left + halfWidth - text.m_BoxWidth / 2.0f;
    const float cy = info.m_Top + halfHeight - text.m_BoxHeight / 2.0f;
    m_Background.SetBorder(
        m_Background.m_Node, Qo::Point2_float{cx - halfWidth - 0.3f, cy - halfHeight - 0.1f},
        Qo::Point2_float{cx - halfWidth, cy - halfHeight}, Qo::Point2_float{cx + halfWidth, cy + halfHeight},
        Qo::Point2_float{cx + halfWidth + 0.3f, cy + halfHeight + 0.1f}, 0);
}

void cDynamicTextComponent::ApplyAlpha() {
    SetTextAlpha(m_TextNode, m_Alpha);
}

void cDynamicTextComponent::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    const cGUIQOMovieNode* node = m_TextNode.m_Node;
    // The alpha set in the movie is the full strength for this text, so fading in stops there and
    // not at 1.
    m_TargetAlpha = node != nullptr && node->m_TypeCode == cGUIQOMovieNode::Type_Text
                        ? static_cast<const cGUIQOTextNode*>(node)->m_Alpha
                        : 1.0f;
    m_Alpha = m_TargetAlpha;
    m_NodeOwner.Show();
    // A text stored while the component was inactive reaches the node here, at full alpha and
    // without a fade.
    ApplyText();
    ApplyAlpha();
    if (cGameGUIQOAnim* anim = m_InOutAnim.IsValid() ? m_InOutAnim.AsAnim() : nullptr)
        anim->InvertClip(1, 0);
    m_FadeState = Fade_Idle;
}

void cDynamicTextComponent::SetText(const Qo::PureUcs2& text) {
    // Setting the same text again starts no fade, so callers may do so every frame.
    if (text == m_Text)
        return;
    m_Text = text;
    // The fade starts from the current alpha, even in the middle of a fade-in. Of several texts
    // set during one fade-out only the last is shown, since m_Text is read when the alpha reaches
    // zero.
    if (IsFlagSet(GUI::ComponentFlag_Active))
        m_FadeState = Fade_Out;
}

void cDynamicTextComponent::ForceText(const Qo::PureUcs2& text) {
    m_Text = text;
    // An inactive component only stores the text, so a fade-out that is ending it runs on
    // undisturbed.
    if (!IsFlagSet(GUI::ComponentFlag_Active))
        return;
    ApplyText();
    // Any running fade is cancelled; otherwise Update would go on dimming the text that was just
    // put in place.
    m_FadeState = Fade_Idle;
    m_Alpha = m_TargetAlpha;
    ApplyAlpha();
}

void cDynamicTextComponent::Update(float) {
    if (m_FadeState == Fade_Out) {
        // The step is per call and ignores the elapsed time, so the fade's length depends on the
        // update rate. With a step of 0.25, for example, an alpha of 1 would reach zero on the
        // fourth call.
        m_Alpha -= FadeStep;
        if (m_Alpha <= 0.0f) {
            m_Alpha = 0.0f;
            // At zero an active component swaps the text while it cannot be seen and starts fading
            // in. An inactive one has finished disappearing and clears the Deactivating flag.
            if (IsFlagSet(GUI::ComponentFlag_Active)) {
                ApplyText();
                m_FadeState = Fade_In;
            } else {
                m_Flags &= ~uint32_t(GUI::ComponentFlag_Deactivating);
            }
        } else {
            m_Flags |= GUI::ComponentFlag_Deactivating;
        }
        ApplyAlpha();
    } else if (m_FadeState == Fade_In) {
        m_Alpha += FadeStep;
        // The last step is cut to the target, so the alpha does not overshoot when the target is
        // no multiple of the step.
        if (m_Alpha >= m_TargetAlpha) {
            m_Alpha = m_TargetAlpha;
            m_FadeState = Fade_Idle;
        }
        m_Flags |= GUI::ComponentFlag_Deactivating;
        ApplyAlpha();
    }
}

void cDynamicTextComponent::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    m_Flags |= GUI::ComponentFlag_Deactivating;
    // Reuses the fade-out of a text change. With the Active flag already cleared, Update ends it
    // without fading in again.
    m_FadeState = Fade_Out;
    if (cGameGUIQOAnim* anim = m_InOutAnim.IsValid() ? m_InOutAnim.AsAnim() : nullptr)
        anim->InvertClip(0, 1);
}

void cDynamicTextComponent::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | GUI::ComponentFlag_Deactivating);
    // Ends at once whatever Deactivate had started: the alpha drops to zero without waiting for
    // the fade.
    m_Alpha = 0.0f;
    if (m_NodeOwner.IsVisible()) {
        ApplyAlpha();
        if (cGameGUIQOAnim* anim = m_InOutAnim.IsValid() ? m_InOutAnim.AsAnim() : nullptr) {
            // Still at the end of the out clip.
            anim->ActivateClipReverted(1);
            anim->m_Playing = false;
        }
    }
    m_NodeOwner.Hide();
    // Without this a later Update would carry on with the interrupted fade.
    m_FadeState = Fade_Idle;
}

// ---- cSimpleLabelComponent ----

cSimpleLabelComponent::cSimpleLabelComponent(GUI::cGUIComponentGroup* group,
                                             Qo::SharedPointer<cGUIQOMovie>& movie,
                                             const Qo::PureString& node, int id, bool keepOwnVisibility)
    : cBasicGUIComponent(group, movie, node, id), m_KeepOwnVisibility(keepOwnVisibility) {}

void cSimpleLabelComponent::SetupNodes() {
    m_NodeOwner.Hide();
    // The node may be missing from the movie, so it is checked before the flag is set on it.
    if (m_KeepOwnVisibility && m_NodeOwner.m_Node != nullptr)
        m_NodeOwner.m_Node->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
}

void cSimpleLabelComponent::SetText(const Qo::PureUcs2& text) {
    // The component keeps no copy, so a text set while the node has no text object is lost and has
    // to be set again.
    ScaleText(m_NodeOwner, text);
}

// ---- cBlinkingLabelComponent ----

cBlinkingLabelComponent::cBlinkingLabelComponent(GUI::cGUIComponentGroup* group,
                                                 Qo::SharedPointer<cGUIQOMovie>& movie,
                                                 const Qo::PureString& node, sDescriptor& descriptor, int id)
    : cBasicGUIComponent(group, movie, node, id), m_AlphaFrom(descriptor.m_AlphaFrom),
      m_AlphaTo(descriptor.m_AlphaTo), m_Speed(descriptor.m_Speed) {}

void cBlinkingLabelComponent::ApplyAlpha(float alpha) {
    SetTextAlpha(m_NodeOwner, alpha);
}

void cBlinkingLabelComponent::Activate() {
    // A repeated activation is ignored, so it does not restart a blink that is already running.
    if (IsFlagSet(GUI::ComponentFlag_Active))
        return;
    m_Flags |= GUI::ComponentFlag_Active;
    m_Time = 0.0f;
    m_NodeOwner.Show();
    // Matches what Update computes at time zero, where the sine is 0, so the first update causes
    // no jump.
    ApplyAlpha(m_AlphaFrom);
}

void cBlinkingLabelComponent::Update(float dt) {
    m_Time += dt;
    // The absolute sine runs from 0 to 1 and back, so the alpha stays between the two ends. From
    // 0.2 to 1, a sine of -0.5 gives 0.2 + 0.8 * 0.5 = 0.6. A full blink takes pi / m_Speed, about
    // 1.57 at speed 2.
    ApplyAlpha(m_AlphaFrom + (m_AlphaTo - m_AlphaFrom) * std::fabs(std::sin(m_Time * m_Speed)));
}

void cBlinkingLabelComponent::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    // The node is hidden only while its movie exists and is marked as shown; the pointer is tested
    // first because the owner may have no movie.
    if (m_NodeOwner.m_Movie && m_NodeOwner.m_Movie->m_Shown)
        m_NodeOwner.Hide();
}
