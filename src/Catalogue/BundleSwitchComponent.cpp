/*
 * Runs a carousel in which a few icons, fixed by the movie, are lent to a longer list of options.
 * SetupNodes makes the icons and must come before Start, which takes the number of fillers from
 * them, lists the options and activates the dial. From then on the dial's position decides the
 * reference option; when that changes, RefillWindow moves the icons to the options around it and
 * PlaceIcons sets them on the model's anchor spaces. Icons not in use are hidden and hold no
 * bundle.
 */
#include "Catalogue/BundleSwitchComponent.h"

#include "App/TableInfoHolder.h"
#include "Catalogue/StoreSKUInfoHandler.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/GUICodes.h"
#include "Qo/Animation.h"
#include "Qo/Model.h"
#include "Qo/Texture.h"
#include "Qo/Transformable.h"

#include <cmath>

QO_RTI_DEFINE(cBundleSwitchComponent, "cBundleSwitchComponent");

namespace {

// An icon is hit when the touch ray meets its area this near.
constexpr float kTapHit = 1.5f;

// "Root.Bundle01", "dummy_bundle_icon01": numbers from 1 with at least two digits.
template <int N> void numbered(Qo::EmbeddedString<N>& out, const char* prefix, int n) {
    out.format("%n%n", Qo::PureString(prefix), Qo::fs32(n, 2, 2));
}

void setText(cGUIQOMovieNodeOwner& node, const Qo::PureUcs2& text) {
    // A movie may lack the text node; the text is then dropped.
    if (KELWidgets::TextNodeOf(node) != nullptr)
        node.SetScaleText(text, 0, 0);
}

} // namespace

// Collects the tables' SKUs first, because Reset needs the final number of slots, then fills in
// each price the store list has. It starts from nothing on each call, so it can be repeated
// whenever a price arrives.
void ReadBundlePrices(const cBundleDefinition& bundle, cBundlePrices& prices) {
    cStoreSKUInfoHandler& list = cStoreSKUInfoHandler::Get();
    Qo::DynamicArray<Qo::String> tableSKUs;
    for (int32_t id : bundle.m_Tables) {
        Qo::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(id);
        if (!table)
            continue; // left out of the list and of the sum
        const CatalogueSeams::OfferID* offer = table->GetOfferID(CatalogueSeams::kOfferKindProduct);
        // A table that is found but has no product offer keeps its slot with an empty SKU. That
        // slot is never priced, so the bundle stays incomplete rather than showing a sum that is
        // too low.
        tableSKUs.add(offer != nullptr ? Qo::String(Qo::PureString(offer->id)) : Qo::String());
    }
    prices.Reset(tableSKUs.count, bundle.m_SKUs.count);
    auto take = [&](const Qo::String& sku, bool table, int index) {
        long long cents = 0;
        // A price the list doesn't have leaves the slot unknown, which keeps IsComplete false.
        if (sku.isEmpty() || !list.GetPriceInCents(sku, cents))
            return;
        if (table)
            prices.SetTablePrice(index, int32_t(cents));
        else
            prices.SetProductPrice(index, int32_t(cents));
        // Offered with each price found, but the first template that isn't empty stays; tables
        // come before products.
        prices.OfferTemplate(list.GetSKUInfo(sku).priceText);
    };
    for (int i = 0; i < tableSKUs.count; ++i)
        take(tableSKUs[i], true, i);
    for (int i = 0; i < bundle.m_SKUs.count; ++i)
        take(bundle.m_SKUs[i], false, i);
}

// The clip runs from its start, for an icon at the dial's position, to its end at half an option's
// width or farther, on either side. With width 1 and a clip of 2 seconds, distance 0.25 gives
// share 0.5 and time 1, and distance 0.5 or more gives 2. A width that isn't above 0 gives the end
// and avoids the division.
float BundleIconClipTime(float clipEnd, float distance, float optionWidth) {
    if (!(optionWidth > 0.0f))
        return clipEnd;
    const float share = 2.0f * std::fabs(distance) / optionWidth;
    return clipEnd * (share < 1.0f ? share : 1.0f);
}

// ---- cBundleIcon ----

void cBundleIcon::Bind(const Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOMovieNode* node, int id) {
    m_Id = id;
    // The node comes first, since the parts are looked up below it.
    m_Node.Set(movie, node);
    KELWidgets::BindBelow(m_Node, m_Area, "Area");
    KELWidgets::BindBelow(m_Node, m_Anim, "Anim");
    KELWidgets::BindBelow(m_Node, m_Name, "Name");
    KELWidgets::BindBelow(m_Node, m_NameBG, "NameBG");
    KELWidgets::BindBelow(m_Node, m_Icon, "Icon");
    KELWidgets::BindBelow(m_Node, m_Percent, "Percent");
    node->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
    m_Node.Hide();
}

void cBundleIcon::Activate() {
    m_Node.Show();
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim)) {
        // The clip doesn't run by itself: it is held still and SetDistance sets its time from the
        // dial.
        anim->m_Playing = false;
        anim->m_Iterator.setToAndApply(0.0f);
    }
    m_Bundle = Qo::SharedPointer<cBundleDefinition>();
    m_Prices.Reset(0, 0);
    setText(m_Name, Qo::PureUcs2());
    setText(m_Percent, Qo::PureUcs2());
    m_NameBG.Hide();
}

// Expects Activate to have shown the icon already; it changes only the contents. Without a bundle
// the picture, texts and prices are cleared, so nothing of an earlier bundle stays visible on a
// reused icon.
void cBundleIcon::Setup(const Qo::SharedPointer<cBundleDefinition>& bundle) {
    m_Bundle = bundle;
    ShowPicture(bundle ? bundle->m_IconTexture.get() : nullptr);
    if (!bundle) {
        m_Prices.Reset(0, 0);
        setText(m_Name, Qo::PureUcs2());
        setText(m_Percent, Qo::PureUcs2());
        m_NameBG.Hide();
        return;
    }
    Qo::EmbeddedUcs2<128> name;
    name.format(Qo::PureString("%n"), Qo::PureString(bundle->m_Name));
    setText(m_Name, name.getPureUcs2());
    m_NameBG.Show();
    RefreshPrices();
}

void cBundleIcon::RefreshPrices() {
    if (!m_Bundle)
        return;
    ReadBundlePrices(*m_Bundle, m_Prices);
    unsigned short units[32];
    Qo::StaticUcs2 percent(units, 32);
    m_Prices.PercentText(percent);
    setText(m_Percent, percent);
}

// Drops the old picture, then refers to the new one. A null texture, or one that isn't a plane
// texture, leaves m_Texture empty, and the plane goes back to its default texture so that it
// doesn't keep pointing at m_Texture.
void cBundleIcon::ShowPicture(Qo::Texture* texture) {
    m_Texture.Destroy();
    if (auto* plane = dynamic_cast<Qo::PlaneTexture*>(texture))
        m_Texture.CreateRef(plane);
    if (cGUIQOPlaneNode* icon = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr) {
        if (m_Texture.GetTexture() != nullptr)
            icon->SetTexture(&m_Texture);
        else
            icon->SetDefaultTexture(true);
    }
}

// Gives the icon back to the pool. Clearing m_InUse makes it free for RefillWindow, and releasing
// the bundle and picture here keeps a hidden icon from holding on to them.
void cBundleIcon::Deactivated() {
    ShowPicture(nullptr);
    m_Bundle = Qo::SharedPointer<cBundleDefinition>();
    m_InUse = false;
    m_OptionIndex = -1;
    m_Node.Hide();
}

void cBundleIcon::SetDistance(float distance, float optionWidth) {
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    if (anim == nullptr || anim->m_Animation == nullptr || anim->GetClipCount() < 1)
        return;
    const Qo::Fp::Animation& a = *anim->m_Animation;
    // Turns the clip's end into playing time: an end of 30 at speed 30 is 1. A speed that isn't
    // above 0 counts as 1.
    const float speed = a.speed > 0.0f ? a.speed : 1.0f;
    anim->m_Playing = false;
    anim->m_Iterator.setToAndApply(BundleIconClipTime(a.clips[0].end / speed, distance, optionWidth));
}

// ---- cBundleSwitchComponent ----

cBundleSwitchComponent::cBundleSwitchComponent() {
    m_Axis = Axis_Horizontal;
}

cBundleSwitchComponent::cBundleSwitchComponent(GUI::cGUIComponentGroup* group,
                                               const Qo::SharedPointer<cGUIQOMovie>& movie,
                                               const Qo::PureString& nodeName, int id)
    : cLinearSwitchBaseComponent(group, movie, nodeName, id) {
    m_Axis = Axis_Horizontal;
}

cBundleSwitchComponent::~cBundleSwitchComponent() {
    ClearIcons();
}

// The component owns its icons through plain pointers, so they are deleted here, both at
// destruction and before SetupNodes makes new ones. Icon pointers taken earlier are invalid
// afterwards.
void cBundleSwitchComponent::ClearIcons() {
    for (int i = 0; i < m_Icons.count; ++i)
        delete m_Icons[i];
    m_Icons.removeAll();
}

void cBundleSwitchComponent::SetupNodes() {
    cLinearSwitchBaseComponent::SetupNodes();
    KELWidgets::BindBelow(m_NodeOwner, m_Anim, "Anim");
    ClearIcons();
    if (!m_NodeOwner.IsValid())
        return;
    // Stops at the first number the movie lacks: with 01, 02 and 04 present only two icons are
    // made. Their ids follow the same order, from kFirstId up.
    for (int n = 1; n < 100; ++n) {
        Qo::EmbeddedString<32> name;
        numbered(name, "Root.Bundle", n);
        cGUIQOMovieNode* node =
            m_NodeOwner.m_Movie->GetNode(Qo::PureString(name.getText(), name.getLength()));
        if (node == nullptr)
            break;
        auto* icon = new cBundleIcon;
        icon->Bind(m_NodeOwner.m_Movie, node, cBundleIcon::kFirstId + m_Icons.count);
        m_Icons.add(icon);
    }
}

// Puts half the icon count of fillers on each side, so that the first and last bundle can also
// stand in the middle of the window. With 5 icons and 3 bundles there are 2 + 3 + 2 = 7 options,
// and bundle 0 is option 2. Option indices are therefore bundle indices plus m_FillerCount.
void cBundleSwitchComponent::Start(const Qo::DynamicArray<Qo::SharedPointer<cBundleDefinition>>& bundles,
                                   int initialIndex) {
    m_Options.removeAll();
    m_BundleCount = bundles.count;
    m_FillerCount = m_Icons.count / 2;
    m_InitialIndex = initialIndex >= 0 && initialIndex < bundles.count ? initialIndex : 0;
    for (int i = 0; i < m_FillerCount; ++i)
        m_Options.add();
    for (int i = 0; i < bundles.count; ++i) {
        sOption& option = m_Options.add();
        option.m_BundleIndex = i;
        option.m_Bundle = bundles[i];
    }
    for (int i = 0; i < m_FillerCount; ++i)
        m_Options.add();
    Activate();
}

void cBundleSwitchComponent::Activate() {
    // The anchor spaces belong to the movie's model, so they are looked up again on each
    // activation. This comes before the base activation because PlaceIcons skips slots that have
    // no space.
    m_Spaces.removeAll();
    cGUIQOMovieNode* holder = m_NodeOwner.IsValid() ? m_NodeOwner.m_Node : nullptr;
    if (holder != nullptr && holder->m_TypeCode != cGUIQOMovieNode::Type_Model)
        holder = holder->GetParent();
    if (cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(holder))
        for (int n = 1; n < 100; ++n) {
            Qo::EmbeddedString<32> name;
            numbered(name, "dummy_bundle_icon", n);
            Qo::Fp::Space* space = model->FindSpaceByName(Qo::PureString(name.getText(), name.getLength()));
            if (space == nullptr)
                break;
            m_Spaces.add(space);
        }
    // The start is the requested bundle, not the first option.
    m_FirstActivation = false;
    m_SwitchTarget = -1;
    cLinearSwitchBaseComponent::Activate();
}

// Lays the options side by side and limits the dial to the bundles. With width 1, 2 fillers and 3
// bundles the centres are 0.5, 1.5 and so on up to 6.5; targets run from 2.5 to 4.5, and the
// position from 2 to 5, half an option beyond each end.
void cBundleSwitchComponent::InitOptions() {
    m_OptionWidth = kOptionSpacing * 0.5f;
    const float w = m_OptionWidth;
    for (int i = 0; i < m_Options.count; ++i) {
        m_Options[i].m_Size = w;
        m_Options[i].m_Position = w * 0.5f + w * float(i);
    }
    m_TotalLength = w * float(m_Options.count);
    m_Reference = -1;
    // Without bundles the reference stays -1, which the reference getters answer with null.
    if (m_BundleCount == 0)
        return;
    const int first = m_FillerCount;
    const int last = m_FillerCount + m_BundleCount - 1;
    m_MinOptionIndex = int8_t(first);
    m_MaxOptionIndex = int8_t(last < 127 ? last : 127);
    m_MinTarget = m_Options[first].m_Position;
    m_MaxTarget = m_Options[last].m_Position;
    m_MinPosition = m_MinTarget - w * 0.5f;
    m_MaxPosition = m_MaxTarget + w * 0.5f;
    // The starting reference is announced by the page itself, not as a change.
    m_Reference = first + m_InitialIndex;
    m_Position = m_Options[m_Reference].m_Position;
    // Position and target are set equal so that the dial rests on the start instead of scrolling
    // to it.
    m_Scroller.m_Pos = m_Scroller.m_Target = m_Position;
    RefillWindow();
}

Qo::Point2_float cBundleSwitchComponent::GetOptionInfo(int optionIndex) const {
    if (optionIndex < 0 || optionIndex >= m_Options.count)
        return Qo::Point2_float{0.0f, 0.0f};
    return Qo::Point2_float{m_Options[optionIndex].m_Position, m_Options[optionIndex].m_Size};
}

cBundleIcon* cBundleSwitchComponent::IconOfOption(int optionIndex) {
    for (cBundleIcon* icon : m_Icons)
        if (icon->m_InUse && icon->m_OptionIndex == optionIndex)
            return icon;
    return nullptr;
}

cBundleIcon* cBundleSwitchComponent::GetReferenceIcon() {
    return m_Reference >= 0 ? IconOfOption(m_Reference) : nullptr;
}

cBundleIcon* cBundleSwitchComponent::IconById(int id) {
    for (cBundleIcon* icon : m_Icons)
        if (icon->m_Id == id)
            return icon;
    return nullptr;
}

Qo::SharedPointer<cBundleDefinition> cBundleSwitchComponent::GetReferenceBundle() const {
    if (m_Reference < 0 || m_Reference >= m_Options.count)
        return Qo::SharedPointer<cBundleDefinition>();
    return m_Options[m_Reference].m_Bundle;
}

// Matches the icons to the options from half the icon count before the reference to as many after
// it: with 5 icons and reference 4, options 2 to 6. Icons already on an option in that range keep
// it and aren't set up again. m_Reference must be up to date before the call.
void cBundleSwitchComponent::RefillWindow() {
    const int half = m_Icons.count / 2;
    const int first = m_Reference - half;
    const int last = m_Reference + half;
    // Leaving icons are released first, so that the loop below can lend them again at once.
    for (cBundleIcon* icon : m_Icons)
        if (icon->m_InUse && (icon->m_OptionIndex < first || icon->m_OptionIndex > last))
            icon->Deactivated();
    for (int index = first; index <= last; ++index) {
        // Fillers and indices outside the list get no icon, so their slots stay empty.
        if (index < 0 || index >= m_Options.count || !m_Options[index].m_Bundle ||
            IconOfOption(index) != nullptr)
            continue;
        cBundleIcon* free = nullptr;
        for (cBundleIcon* icon : m_Icons)
            if (!icon->m_InUse && free == nullptr)
                free = icon;
        // An even icon count makes the window one wider than the pool: 4 icons span 5 options, and
        // the last one may go without.
        if (free == nullptr)
            break;
        free->m_InUse = true;
        free->m_OptionIndex = index;
        free->Activate();
        free->Setup(m_Options[index].m_Bundle);
    }
    PlaceIcons();
}

// An icon's slot is its option's place in the window, not its own number. With 5 icons and
// reference 4 the window starts at option 2, so option 4 takes slot 2, the space
// "dummy_bundle_icon03". The reference thus sits on the same slot however far the dial has moved.
void cBundleSwitchComponent::PlaceIcons() {
    const int first = m_Reference - m_Icons.count / 2;
    for (cBundleIcon* icon : m_Icons) {
        const int slot = icon->m_OptionIndex - first;
        cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(icon->m_Node.m_Node);
        if (!icon->m_InUse || slot < 0 || slot >= m_Spaces.count || model == nullptr)
            continue;
        model->m_PosSpace = m_Spaces[slot];
        // The world matrix is worked out again at once, from the new space.
        model->InvalidateWorldMatrix();
        model->ValidateWorldMatrix();
    }
}

// Follows each move of the dial. The icons' clips are set from their distances on every call,
// while icons are lent anew and the event is raised only when the reference changes.
void cBundleSwitchComponent::OnDialPositionChanged() {
    if (m_BundleCount == 0)
        return;
    const float w = m_OptionWidth;
    int reference = int(std::floor(m_Position / w));
    const int first = m_FillerCount;
    const int last = m_FillerCount + m_BundleCount - 1;
    // Option i covers i to i + 1 widths, so position 3.7 at width 1 means option 3. The clamp
    // keeps the reference on a bundle when the dial goes past an end: 1.9 with 2 fillers gives 1,
    // raised to 2.
    reference = reference < first ? first : (reference > last ? last : reference);
    for (cBundleIcon* icon : m_Icons)
        if (icon->m_InUse)
            icon->SetDistance(m_Options[icon->m_OptionIndex].m_Position - m_Position, w);
    if (reference == m_Reference) {
        // An icon's clip moves its model: back onto its slot.
        PlaceIcons();
        return;
    }
    m_Reference = reference;
    RefillWindow();
    // Needed a second time: icons just lent had their clip put back to the start by Activate.
    for (cBundleIcon* icon : m_Icons)
        if (icon->m_InUse)
            icon->SetDistance(m_Options[icon->m_OptionIndex].m_Position - m_Position, w);
    PlaceIcons();
    if (m_Options[reference].m_Bundle) {
        // Raised last, so a listener already finds the new reference bundle and its icon in place.
        GenerateEvent(KELGUI::ComponentEvent_ValueChanged);
        KELWidgets::PlaySound(KELGUI::SFX_Navigation);
    }
}

// Scrolls the dial to a bundle, matched by pointer and not by name. If the bundle is listed more
// than once, the last option wins; null or an unlisted bundle returns false and leaves the dial as
// it is.
bool cBundleSwitchComponent::SwitchTo(const cBundleDefinition* bundle) {
    int target = -1;
    for (int i = 0; i < m_Options.count; ++i)
        if (bundle != nullptr && m_Options[i].m_Bundle.get() == bundle)
            target = i;
    if (target < 0)
        return false;
    // Asking again for the running target is allowed and restarts the scroll from the current
    // position. OnScrollFinished clears m_SwitchTarget, which opens the way for another bundle.
    if (m_SwitchTarget >= 0 && m_SwitchTarget != target && m_State != State_Idle)
        return false;
    m_SwitchTarget = target;
    m_TargetOption = target;
    m_TargetFixed = true;
    // The scroller starts from where the dial stands, with no speed left over from an earlier
    // movement.
    m_Scroller.m_Pos = m_Position;
    m_Scroller.m_Target = m_Options[target].m_Position;
    m_Scroller.m_Speed = 0.0f;
    m_State = State_SwitchAnim;
    OnSwitchAnimStart();
    return true;
}

void cBundleSwitchComponent::OnGesture(GUI::sGestureData& gesture) {
    // The end of a scroll is tested against the icons as well. A gesture already consumed skips
    // them and goes straight to the dial.
    const bool tap = gesture.kind == GUI::Gesture_Tap || gesture.kind == GUI::Gesture_ScrollEnd;
    if (tap && (gesture.flags & GUI::GestureFlag_Consumed) == 0)
        for (cBundleIcon* icon : m_Icons) {
            if (!icon->m_InUse || !icon->m_Bundle || !icon->m_Area.IsValid() || !icon->m_Node.IsVisible())
                continue;
            // Written as a negated comparison, so a distance that is not a number also counts as a
            // miss.
            if (!(icon->m_Area.IntersectSegmentMin(gesture.rayOrigin, gesture.rayDirection) < kTapHit))
                continue;
            // The first icon hit takes the gesture: it is marked consumed and, through the return
            // below, never reaches the dial. The icon only reports its press; scrolling to its
            // bundle is left to the group's listener.
            gesture.flags |= GUI::GestureFlag_Consumed;
            if (m_Group != nullptr)
                m_Group->OnComponentEvent(KELGUI::ComponentEvent_Pressed, icon->m_Id);
            return;
        }
    cLinearSwitchBaseComponent::OnGesture(gesture);
}

// Returns every lent icon to the pool; the options themselves stay.
void cBundleSwitchComponent::DeactivateVisibleOptions(bool) {
    for (cBundleIcon* icon : m_Icons)
        if (icon->m_InUse)
            icon->Deactivated();
}

// Nothing to do for a single option, since RefillWindow takes back the icons that leave the
// window.
void cBundleSwitchComponent::DeactivateVisibleOption(int) {}
