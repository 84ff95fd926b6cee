/*
 * Runs a dial of table icons along one axis: options are laid out as positions on a strip, and a
 * small pool of movie nodes is lent to the options that show. InitOptions builds the strip and its
 * bounds, then each change of m_Position goes through OnDialPositionChanged, which hands nodes to
 * options and lets UpdateSelection pick the option under the dial. m_SelectionDirty makes the next
 * update pose and report the selection even when its index is unchanged. SetupNodes has to fill
 * the node pool before InitOptions, which takes clip indices and icon scale from the first node.
 * Two variants replace the placement: one uses spaces in a model, the other a wrapping ring.
 */
#include "KEL_GUI/Components/TableSwitchComponent.h"

#include "App/ShellSeams.h"
#include "App/TableInfoHolder.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/GUICodes.h"
#include "Qo/Animation.h"
#include "Qo/Model.h"
#include "Qo/ParticleEmitter.h"
#include "Qo/Texture.h"
#include "Qo/Transformable.h"
#include "Qo/TransformableKinds.h"

#include <cmath>

tAbstractClassRTI cTableSwitchInterface::s_ClassRTI(Qo::PureString("cTableSwitchInterface"));
QO_RTI_DEFINE(cTableSwitchComponent, "cTableSwitchComponent");
QO_RTI_DEFINE(cWIIUTableSwitchComponent, "cWIIUTableSwitchComponent");
QO_RTI_DEFINE(cQP2TableSwitchComponent, "cQP2TableSwitchComponent");

namespace {

// Added to the icon's cell size to get the distance between option centres: an area 1.9 across
// gives a pitch of 2.0.
constexpr float kPitchGap = 0.1f;
// A tap counts as on an icon only when the value from IntersectSegmentMin is below this limit.
constexpr float kTapHit = 1.5f;

float Clamp(float x, float lo, float hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

// Clearing m_Playing as well as rewinding keeps the animation from running on from the start.
void StopAtStart(const cGUIQOMovieNodeOwner& owner) {
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(owner)) {
        anim->m_Playing = false;
        anim->m_Iterator.setToAndApply(0.0f);
    }
}

// Whether a table-list entry gets an option of its own.
bool Offered(const cTableInfoBase& entry, int filter) {
    // Groups are left out because an option stands for one table, and entries of type 2 or lower
    // never get an option.
    if (!entry.IsVisible() || entry.IsGroup() || entry.type <= 2)
        return false;
    if (filter == cTableSwitchComponent::Filter_Startable && !entry.IsStartable())
        return false;
    // An entry based on another entry is represented by that base. A null base or a base pointing
    // to itself both mean the entry stands on its own.
    return entry.baseEntry == nullptr || entry.baseEntry == &entry;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------------

cTableSwitchComponent::cTableSwitchComponent() {
    Init();
}

cTableSwitchComponent::cTableSwitchComponent(GUI::cGUIComponentGroup* group,
                                             const Qo::SharedPointer<cGUIQOMovie>& movie,
                                             const Qo::PureString& nodeName, int id)
    : cLinearSwitchBaseComponent(group, movie, nodeName, id) {
    Init();
}

// Shared by both constructors. The axis set here holds until SetMovie derives it from
// m_ConfiguredAxis, which the flag set at the end allows.
void cTableSwitchComponent::Init() {
    m_Axis = Axis_Horizontal;
    m_ButtonSwitchSpeed = kButtonSwitchSpeed;
    m_Scroller.m_MaxSpeed = 15.0f;
    m_Scroller.m_Acceleration = 50.0f;
    m_Scroller.m_Deceleration = 50.0f;
    m_Flags |= ComponentFlag_AutoChangeAxis;
}

cTableSwitchComponent::~cTableSwitchComponent() {
    ClearTableNodes();
}

// The array owns its nodes. Each texture reference is given up before its node is deleted, and the
// array is emptied so that SetupNodes can fill it again.
void cTableSwitchComponent::ClearTableNodes() {
    for (int i = 0; i < m_TableNodes.getCount(); ++i) {
        m_TableNodes[i]->m_IconTexture.Destroy();
        delete m_TableNodes[i];
    }
    m_TableNodes.removeAll();
}

void cTableSwitchComponent::SetAutoChangeFilter(bool on) {
    m_Flags =
        on ? (m_Flags | ComponentFlag_AutoChangeAxis) : (m_Flags & ~uint32_t(ComponentFlag_AutoChangeAxis));
}

// ---- nodes ----------------------------------------------------------------------------------------

void cTableSwitchComponent::SetupNodes() {
    cLinearSwitchBaseComponent::SetupNodes();
    KELWidgets::BindBelow(m_NodeOwner, m_ClipArea, "ClipArea");
    // Setup may run again for a new movie, so the old pool goes first; otherwise the array would
    // keep nodes bound to the previous one. If "Icons" is missing the pool stays empty, and the
    // other methods cope with that.
    ClearTableNodes();
    cGUIQOMovieNode* icons =
        m_NodeOwner.IsValid() ? m_NodeOwner.FindNodeByName(Qo::PureString("Icons")) : nullptr;
    if (icons == nullptr)
        return;
    for (int c = 0; c < icons->m_Children.getCount(); ++c) {
        cGUIQOMovieNode* child = icons->m_Children[c];
        // Only model children become pool nodes, so their number, not the child count, limits how
        // many options can show at once.
        if (child == nullptr || child->m_TypeCode != cGUIQOMovieNode::Type_Model)
            continue;
        auto* node = new sTableNode;
        node->m_Node.Set(m_NodeOwner.m_Movie, child);
        KELWidgets::BindBelow(node->m_Node, node->m_Icon, "Icon");
        KELWidgets::BindBelow(node->m_Node, node->m_Anim, "Anim");
        KELWidgets::BindBelow(node->m_Node, node->m_FocusAnim, "FocusAnim");
        KELWidgets::BindBelow(node->m_Node, node->m_FlashAnim, "FlashAnim");
        KELWidgets::BindBelow(node->m_Node, node->m_Selection, "Selection");
        KELWidgets::BindBelow(node->m_Node, node->m_Flash, "Flash");
        KELWidgets::BindBelow(node->m_Node, node->m_Particle, "Particle");
        KELWidgets::BindBelow(node->m_Node, node->m_Area, "Area");
        // Trophy nodes are looked up by running number and the first gap ends the search.
        // m_TrophyCount is therefore the length of an unbroken run, which SetupTableNode can walk
        // without checking each node.
        for (int t = 0; t < MaxTrophyNodes; ++t) {
            Qo::EmbeddedString<16> name;
            name.format("Trophy%n", Qo::fs32(t + 1, 2, 2));
            if (!KELWidgets::BindBelow(node->m_Node, node->m_Trophies[t],
                                       Qo::PureString(name.getText(), name.getLength())))
                break;
            node->m_TrophyCount = t + 1;
        }
        child->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
        // A pool node starts hidden and unused; SetupTableNode shows it when an option claims it.
        node->m_Node.Hide();
        node->m_Selected = false;
        node->m_AnimState = Anim_Unused;
        m_TableNodes.add(node);
    }
}

void cTableSwitchComponent::SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) {
    cLinearSwitchBaseComponent::SetMovie(movie);
    if ((m_Flags & ComponentFlag_AutoChangeAxis) == 0 || m_ConfiguredAxis == Axis_Any)
        return;
    const int orientation = GUI::gGUI.m_Orientation;
    const bool portrait = orientation == 1 || orientation == 3;
    // The axis is derived from the configured one and not from the current m_Axis, so calling this
    // twice in portrait does not flip it back. Configured horizontal gives vertical in portrait
    // and horizontal otherwise.
    m_Axis = !portrait ? m_ConfiguredAxis
                       : (m_ConfiguredAxis == Axis_Horizontal ? Axis_Vertical : Axis_Horizontal);
}

// Returns null when the area node is absent or is not a rectangle area.
const Qo::Fp::Transformable_MaxRectangle* cTableSwitchComponent::GetAutoNavRectangle() const {
    const cGUIQORectangleAreaNode* area = m_AreaNode.AsArea();
    return area != nullptr ? area->m_Rectangle : nullptr;
}

bool cTableSwitchComponent::IsMovieShown() const {
    return m_NodeOwner.IsValid();
}

void cTableSwitchComponent::FindClips(const char* select, const char* dflt) {
    // -1 marks a clip as absent, and the code that plays clip pairs tests for it. Resetting all
    // four first means that an empty pool or switched-off focus clips leave no index from an
    // earlier movie.
    m_SelectClip = m_DefaultClip = m_FocusOnClip = m_FocusOffClip = -1;
    if (m_TableNodes.getCount() == 0)
        return;
    // Only the first node is examined. Its clip indices are used for the whole pool, so all icon
    // nodes must carry the same clips in the same order.
    const sTableNode& first = *m_TableNodes[0];
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(first.m_Anim);
    m_SelectClip = int16_t(KELWidgets::ClipIndex(anim, select));
    m_DefaultClip = int16_t(KELWidgets::ClipIndex(anim, dflt));
    if (!m_FocusClips)
        return;
    // Focus clips come either from a separate FocusAnim or, failing that, from the main animation
    // under other names. The methods that play them choose the animation by the same test, since
    // an index is meaningful only in the animation it was found in.
    if (cGameGUIQOAnim* focus = KELWidgets::AnimOf(first.m_FocusAnim)) {
        m_FocusOnClip = int16_t(KELWidgets::ClipIndex(focus, "select"));
        m_FocusOffClip = int16_t(KELWidgets::ClipIndex(focus, "default"));
    } else {
        m_FocusOnClip = int16_t(KELWidgets::ClipIndex(anim, "focus_on"));
        m_FocusOffClip = int16_t(KELWidgets::ClipIndex(anim, "focus_off"));
    }
}

// ---- the option strip -----------------------------------------------------------------------------

int cTableSwitchComponent::GetFillerNum(float pitch) const {
    // Written as a negated comparison so that a NaN pitch also ends here instead of reaching the
    // division.
    if (!(pitch > 0.0f))
        return 1;
    // Enough empty options to cover half the area on either side, plus one. With a length of 8 and
    // a pitch of 2.0, 8 / 4 = 2, so 3 fillers go at each end.
    const float length = CurrentAreaLength();
    // rounds half to even (the default rounding mode)
    return int(std::nearbyint(length / (2.0f * pitch))) + 1;
}

// Positions are option centres: with a pitch of 2.0, option 0 sits at 1.0 and option 3 at 7.0.
void cTableSwitchComponent::PlaceOptions(int from, float pitch) {
    for (int i = from; i < m_Options.getCount(); ++i) {
        m_Options[i].m_Size = pitch;
        m_Options[i].m_Position = (float(i) + 0.5f) * pitch;
    }
}

// Builds the strip as f fillers, the table options, then f fillers again. The fillers let the
// first and last table reach the centre without the strip running out. Tables come from the
// callback first and then from the table list, and the first one matching m_PreselectedID becomes
// the selection.
void cTableSwitchComponent::InitOptions() {
    m_Options.removeAll();
    const cGUIQORectangleAreaNode* area = m_AreaNode.AsArea();
    // The cell is square, so its size is the area's extent across the scroll axis: the height for
    // a horizontal dial and the width for a vertical one.
    const float s =
        area == nullptr ? 0.0f : (m_Axis == Axis_Horizontal ? area->GetHeight() : area->GetWidth());
    FindClips("select", "default");
    m_IconScale = 1.0f;
    if (m_TableNodes.getCount() > 0)
        if (const cGUIQORectangleAreaNode* first = m_TableNodes[0]->m_Area.AsArea())
            if (first->GetWidth() > 0.0f)
                m_IconScale = s / first->GetWidth();
    // Scales the icon to fill the cell: a cell of 1.9 and a node area 0.95 wide give a scale of 2.
    // Without a usable node area the scale stays 1.
    const float p = s + kPitchGap;
    const int f = GetFillerNum(p);
    for (int i = 0; i < f; ++i)
        m_Options.add();
    m_SelectedIndex = -1;
    if (m_OptionCallback != nullptr) {
        // The callback receives the list with the leading fillers already in it and must only
        // append, because f is used below as the index of the first table.
        m_OptionCallback(m_Owner, m_Options);
        for (int i = f; i < m_Options.getCount(); ++i)
            if (m_Options[i].m_TableID == m_PreselectedID && m_SelectedIndex < 0)
                m_SelectedIndex = i;
    }
    if (m_TableFilter != Filter_None)
        for (int i = 0; i < gTableInfoHolder.GetTableInfoCount(); ++i) {
            const cTableInfoBase* entry = gTableInfoHolder.entries[i].get();
            if (entry == nullptr || !Offered(*entry, m_TableFilter))
                continue;
            sOption& option = m_Options.add();
            option.m_TableID = entry->contextId;
            if (entry->contextId == m_PreselectedID && m_SelectedIndex < 0)
                m_SelectedIndex = m_Options.getCount() - 1;
        }
    int count = m_Options.getCount() - f;
    // the dial's bounds keep option indices in a byte
    if (f + count > 127 - f) {
        // Cuts surplus tables from the end so that the whole strip, both filler runs included,
        // holds at most 127 options and the highest index is 126. With 3 fillers a side, that
        // leaves room for 121 tables.
        count = 127 - 2 * f;
        while (m_Options.getCount() > f + count)
            m_Options.removeAt(m_Options.getCount() - 1);
    }
    m_TableOptionCount = uint8_t(count);
    for (int i = 0; i < f; ++i)
        m_Options.add();
    // Placing waits until the list has been trimmed and the trailing fillers added, so that every
    // option gets its position and m_TotalLength covers the full strip.
    PlaceOptions(0, p);
    m_TotalLength = float(m_Options.getCount()) * p;
    m_AreaLength = CurrentAreaLength();
    if (m_SelectedIndex < f || m_SelectedIndex >= f + count)
        m_SelectedIndex = f;
    m_FirstTableOption = f;
    m_EndTableOption = f + count;
    m_Position = m_Options[m_SelectedIndex].m_Position;
    m_Scroller.m_Pos = m_Scroller.m_Target = m_Position;
    // The selected index is already set, so without this flag the first dial update would see no
    // change and would neither pose the icon nor raise the value event.
    m_SelectionDirty = true;
    if (count > 0) {
        // The bounds reach half a pitch past the outer table centres. With 3 fillers, a pitch of
        // 2.0 and 5 tables, the centres run from 7.0 to 15.0 and the bounds from 6.0 to 16.0.
        m_MinPosition = m_MinTarget = m_Options[f].m_Position - p * 0.5f;
        m_MaxPosition = m_MaxTarget = m_Options[f + count - 1].m_Position + p * 0.5f;
        m_MinOptionIndex = int8_t(f);
        m_MaxOptionIndex = int8_t(f + count - 1);
    } else {
        m_MinPosition = m_MinTarget = m_MaxPosition = m_MaxTarget = m_Position;
        m_MinOptionIndex = m_MaxOptionIndex = int8_t(f);
    }
    m_FirstActivation = false;
}

// Packs the option's centre in x and its size in y. An index out of range gives zeros, so callers
// need no check of their own.
Qo::Point2_float cTableSwitchComponent::GetOptionInfo(int optionIndex) const {
    if (optionIndex < 0 || optionIndex >= m_Options.getCount())
        return Qo::Point2_float{0.0f, 0.0f};
    return Qo::Point2_float{m_Options[optionIndex].m_Position, m_Options[optionIndex].m_Size};
}

// A filler has the table id -1, so the result is -1 both for a filler and for an index out of
// range.
int cTableSwitchComponent::GetSelectedTable() const {
    if (m_SelectedIndex < 0 || m_SelectedIndex >= m_Options.getCount())
        return -1;
    return m_Options[m_SelectedIndex].m_TableID;
}

void cTableSwitchComponent::RefreshList() {
    // The selection is carried over by table id, since indices can shift when the list is rebuilt.
    // If the table is gone, InitOptions falls back to its default.
    m_PreselectedID = GetSelectedTable();
    // Nodes are released with a full reset while their old option indices are still in place; the
    // new list gives those indices other meanings.
    DeactivateVisibleOptions(true);
    m_VisibleOptions.removeAll();
    InitOptions();
    if (IsFlagSet(GUI::ComponentFlag_Active))
        OnDialPositionChanged();
}

// ---- visible options ------------------------------------------------------------------------------

cTableSwitchComponent::sTableNode* cTableSwitchComponent::NodeOfOption(int optionIndex) {
    if (optionIndex < 0)
        return nullptr;
    // A released node may still carry its old option index, so m_InUse has to be checked along
    // with it.
    for (int i = 0; i < m_TableNodes.getCount(); ++i)
        if (m_TableNodes[i]->m_InUse && m_TableNodes[i]->m_OptionIndex == optionIndex)
            return m_TableNodes[i];
    return nullptr;
}

void cTableSwitchComponent::OnDialPositionChanged() {
    DefaultOnDialPositionChanged();
    for (int i = 0; i < m_TableNodes.getCount(); ++i) {
        sTableNode& node = *m_TableNodes[i];
        // HideNode leaves the option index on a released node. Once the base has finished placing
        // options, nodes still unused are cut loose here so that they start clean for their next
        // option.
        if (!node.m_InUse && node.m_OptionIndex != -1) {
            node.m_OptionIndex = -1;
            node.m_Selected = false;
        }
    }
}

void cTableSwitchComponent::SetupVisibleOption(sVisibleOption& option, float offset) {
    const Qo::Point2_float info = GetOptionInfo(option.m_OptionIndex);
    option.m_Position = info.x + offset;
    option.m_Size = info.y;
    // Goes by the option's index and not by its shifted position, so an option that already has a
    // node keeps it.
    SetupTableNode(option.m_OptionIndex);
}

void cTableSwitchComponent::SetupTableNode(int optionIndex) {
    if (optionIndex < 0 || optionIndex >= m_Options.getCount())
        return;
    // Prefers the node that already shows the option, then the first free one. When the pool is
    // used up the option simply gets no node, and callers that look it up must expect null.
    sTableNode* node = NodeOfOption(optionIndex);
    for (int i = 0; i < m_TableNodes.getCount() && node == nullptr; ++i)
        if (!m_TableNodes[i]->m_InUse)
            node = m_TableNodes[i];
    if (node == nullptr)
        return;
    const sOption& option = m_Options[optionIndex];
    node->m_Node.Show();
    node->m_OptionIndex = optionIndex;
    node->m_TableID = option.m_TableID;
    node->m_InUse = true;
    const Qo::SharedPointer<cTableInfoBase> entry =
        option.m_TableID != -1 ? gTableInfoHolder.FindTableInfoPtrByContextID(option.m_TableID)
                               : Qo::SharedPointer<cTableInfoBase>();
    for (int t = 0; t < node->m_TrophyCount; ++t) {
        bool shown = false;
        if (m_ShowTrophies && entry.get() != nullptr) {
            // A trophy shows only when the entry names an achievement for that slot and it is
            // unlocked; an id of -1 means the slot has none.
            const int id = entry->GetAchivementId(t);
            shown = id != -1 && Seams::current.online->isAchievementUnlocked(id);
        }
        if (shown)
            node->m_Trophies[t].Show();
        else
            node->m_Trophies[t].Hide();
    }
    // The node is always left in the unselected rest pose, even for the option that is selected.
    // Bringing back the selected look is up to a later UpdateSelection, which does that for an
    // unchanged index only while m_SelectionDirty is set.
    SetNodeDeselected(*node, false);
    ResetAnimState(*node);
    node->m_IconTexture.Destroy();
    // An icon set on the option wins over the one from the table entry. A filler has neither and
    // ends up with the plane's default texture, as does a texture that is not a plane texture.
    Qo::Texture* texture = option.m_Icon != nullptr ? option.m_Icon
                           : entry.get() != nullptr ? entry->GetIconTexture()
                                                    : nullptr;
    if (auto* plane = dynamic_cast<Qo::PlaneTexture*>(texture))
        node->m_IconTexture.CreateRef(plane);
    if (cGUIQOPlaneNode* plane = node->m_Icon.IsValid() ? node->m_Icon.AsPlane() : nullptr) {
        if (node->m_IconTexture.GetTexture() != nullptr)
            plane->SetTexture(&node->m_IconTexture);
        else
            plane->SetDefaultTexture(true);
    }
}

void cTableSwitchComponent::UpdateVisibleOption(const sVisibleOption& option, float offsetFromCentre,
                                                float position) {
    sTableNode* node = NodeOfOption(option.m_OptionIndex);
    if (node != nullptr) {
        Qo::Matrix_float m = Qo::Matrix_float::identity;
        // Puts the icon scale on the diagonal and the distance from the centre in the translation
        // along the dial's axis.
        m.m[0] = m.m[5] = m.m[10] = m_IconScale;
        m.setTranslation(m_Axis == Axis_Vertical ? Qo::Vector3_float(0.0f, offsetFromCentre, 0.0f)
                                                 : Qo::Vector3_float(offsetFromCentre, 0.0f, 0.0f));
        cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(node->m_Node.m_Node);
        const cGUIQORectangleAreaNode* area = m_AreaNode.AsArea();
        Qo::Fp::Space* dummy =
            model != nullptr ? model->FindSpaceByName(Qo::PureString("dummy_table_icon")) : nullptr;
        // If the model contains the placeholder space, the matrix is taken to world space through
        // the area's rectangle and set on that space. Otherwise the model itself is moved, with
        // the rectangle as its position space and the matrix as its offset.
        if (dummy != nullptr && area != nullptr && area->m_Rectangle != nullptr) {
            Qo::Matrix_float world;
            Qo::multiply(&world, &m, &area->m_Rectangle->currentWorldMatrix());
            if (auto* transformable = dynamic_cast<Qo::Fp::Transformable*>(dummy))
                transformable->setWorldMatrix(world);
        } else if (model != nullptr) {
            if (area != nullptr)
                model->m_PosSpace = area->m_Rectangle;
            model->SetOffsetMatrix(m);
            model->InvalidateWorldMatrix();
            model->ValidateWorldMatrix();
        }
        if (m_ClipArea.IsValid()) {
            node->m_Node.SetWorldBorder(m_ClipArea, 0);
            if (node->m_Icon.IsValid())
                node->m_Icon.SetWorldBorder(m_ClipArea, 0);
        }
    }
    float d = std::fabs(option.m_Position - position);
    if (m_TotalLength > 0.0f)
        d = std::fmod(d, m_TotalLength);
    // An option is under the dial when its centre is less than half its size away: with a size of
    // 2.0, a distance of 0.9 selects it and 1.0 does not.
    if (d < option.m_Size * 0.5f)
        UpdateSelection(option.m_OptionIndex);
}

// Takes the option now under the dial. An unchanged index does nothing unless the selection is
// dirty, in which case it is posed without animation and reported without a sound. A new index
// animates both nodes, reports the change and plays the navigation sound.
void cTableSwitchComponent::UpdateSelection(int index) {
    if (index == m_SelectedIndex) {
        if (!m_SelectionDirty)
            return;
        m_SelectionDirty = false;
        if (index != -1)
            if (sTableNode* node = NodeOfOption(index))
                SetNodeSelected(*node, false);
        GenerateEvent(KELGUI::ComponentEvent_ValueChanged);
        return;
    }
    // During the glide after a tap the dial passes over other options, and m_TapPending keeps
    // those from being selected on the way. Fillers are refused as well, so the last real table
    // stays selected when the dial rests beside the list.
    if (m_TapPending || index < 0 || index >= m_Options.getCount() || m_Options[index].m_TableID == -1)
        return;
    // The old node is looked up before m_SelectedIndex changes. It may already have scrolled out
    // and lost its node, in which case nothing needs animating.
    if (sTableNode* old = NodeOfOption(m_SelectedIndex))
        SetNodeDeselected(*old, true);
    m_SelectedIndex = index;
    m_SelectionDirty = false;
    if (sTableNode* node = NodeOfOption(index))
        SetNodeSelected(*node, true);
    GenerateEvent(KELGUI::ComponentEvent_ValueChanged);
    KELWidgets::PlaySound(KELGUI::SFX_Navigation);
}

// The plane is put back on its default texture before the reference it was handed is destroyed.
// The option index stays on the node, but NodeOfOption no longer finds it once m_InUse is false.
void cTableSwitchComponent::HideNode(sTableNode& node) {
    node.m_InUse = false;
    if (cGUIQOPlaneNode* plane = node.m_Icon.IsValid() ? node.m_Icon.AsPlane() : nullptr)
        plane->SetDefaultTexture(true);
    node.m_IconTexture.Destroy();
    node.m_Node.Hide();
}

void cTableSwitchComponent::DeactivateVisibleOptions(bool reset) {
    for (int i = 0; i < m_TableNodes.getCount(); ++i) {
        sTableNode& node = *m_TableNodes[i];
        HideNode(node);
        if (reset) {
            node.m_TableID = -1;
            node.m_OptionIndex = -1;
            node.m_Selected = false;
            ResetAnimState(node);
        }
    }
    // When nodes are only hidden, the selection is still valid and must be posed again once nodes
    // return, so it is marked dirty. After a full reset it is not; RefreshList relies on
    // InitOptions to mark it again.
    m_SelectionDirty = !reset;
}

// Takes an index into m_VisibleOptions, not an option index, so it must be called before the entry
// is removed from that list.
void cTableSwitchComponent::DeactivateVisibleOption(int visibleIndex) {
    if (visibleIndex < 0 || visibleIndex >= m_VisibleOptions.getCount())
        return;
    if (sTableNode* node = NodeOfOption(m_VisibleOptions[visibleIndex].m_OptionIndex)) {
        HideNode(*node);
        ResetAnimState(*node);
    }
}

// ---- selection looks ------------------------------------------------------------------------------

void cTableSwitchComponent::SetParticle(sTableNode& node, bool on, bool reset) {
    if (!node.m_Particle.IsValid())
        return;
    // The emitter can be reached only through a space-owner node; for other node types a reset
    // changes visibility alone.
    if (reset && node.m_Particle.m_Node->m_TypeCode == cGUIQOMovieNode::Type_SpaceOwner)
        if (auto* emitter = dynamic_cast<Qo::Fp::ParticleEmitter*>(node.m_Particle.AsSpace()))
            emitter->reset();
    if (on)
        node.m_Particle.Show();
    else
        node.m_Particle.Hide();
}

// If the focus clips live in the main animation and the dial has no focus, the selected icon takes
// the end pose of the focus-off clip. In the other cases the main animation goes from the default
// clip to the select clip.
void cTableSwitchComponent::PlaySelect(sTableNode& node) {
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(node.m_Anim);
    const bool focused = IsFocused();
    if (focused || m_FocusOffClip < 0 || node.m_FocusAnim.IsValid()) {
        if (anim != nullptr && m_DefaultClip >= 0 && m_SelectClip >= 0)
            anim->InvertClip(m_DefaultClip, m_SelectClip);
    } else {
        KELWidgets::PoseAtEnd(anim, m_FocusOffClip);
    }
}

void cTableSwitchComponent::SetNodeSelected(sTableNode& node, bool animate) {
    // Fillers never take the selected look.
    if (node.m_TableID == -1 || !IsMovieShown())
        return;
    const bool focused = IsFocused();
    if (focused)
        SetParticle(node, true);
    node.m_Selected = true;
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(node.m_Anim);
    cGameGUIQOAnim* focusAnim = KELWidgets::AnimOf(node.m_FocusAnim);
    if (animate) {
        PlaySelect(node);
        if (focused && focusAnim != nullptr && m_FocusOffClip >= 0 && m_FocusOnClip >= 0)
            focusAnim->InvertClip(m_FocusOffClip, m_FocusOnClip);
        KELWidgets::PlayClip(KELWidgets::AnimOf(node.m_FlashAnim), 0);
        node.m_AnimState = Anim_Selecting;
    } else {
        // The same choice as in PlaySelect, made here for a still pose: the select clip, or the
        // focus-off clip when the main animation has to show the missing focus.
        const bool selectLook = focused || m_FocusOffClip < 0 || node.m_FocusAnim.IsValid();
        KELWidgets::PoseAtEnd(anim, selectLook ? m_SelectClip : m_FocusOffClip);
        if (focused)
            KELWidgets::PoseAtEnd(focusAnim, m_FocusOnClip);
        StopAtStart(node.m_FlashAnim);
        node.m_AnimState = Anim_Selected;
    }
}

void cTableSwitchComponent::SetNodeDeselected(sTableNode& node, bool animate) {
    node.m_Selected = false;
    SetParticle(node, false);
    const bool focused = IsFocused();
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(node.m_Anim);
    cGameGUIQOAnim* focusAnim = KELWidgets::AnimOf(node.m_FocusAnim);
    // A filler has nothing to animate, so it goes straight to the rest pose even when animation is
    // asked for.
    if (animate && node.m_TableID != -1) {
        if (focused || m_FocusOffClip < 0 || node.m_FocusAnim.IsValid()) {
            if (anim != nullptr && m_DefaultClip >= 0 && m_SelectClip >= 0)
                anim->InvertClip(m_SelectClip, m_DefaultClip);
            if (focused && focusAnim != nullptr && m_FocusOffClip >= 0 && m_FocusOnClip >= 0)
                focusAnim->InvertClip(m_FocusOnClip, m_FocusOffClip);
        } else {
            KELWidgets::PoseAtEnd(anim, m_DefaultClip);
        }
        node.m_AnimState = Anim_Deselecting;
    } else {
        KELWidgets::PoseAtEnd(anim, m_DefaultClip);
        if (focused)
            KELWidgets::PoseAtEnd(focusAnim, m_FocusOffClip);
        node.m_AnimState = Anim_Reset;
    }
}

// Unlike SetNodeDeselected, this also poses the focus animation when the dial is not focused,
// rewinds the flash and resets the particle emitter, so nothing of the node's previous option
// remains.
void cTableSwitchComponent::ResetAnimState(sTableNode& node) {
    node.m_AnimState = Anim_Reset;
    KELWidgets::PoseAtEnd(KELWidgets::AnimOf(node.m_Anim), m_DefaultClip);
    KELWidgets::PoseAtEnd(KELWidgets::AnimOf(node.m_FocusAnim), m_FocusOffClip);
    StopAtStart(node.m_FlashAnim);
    SetParticle(node, false, true);
}

// Replays the selection effects on the current node without changing the index or raising an
// event. It does nothing while the selection has no node or is a filler.
void cTableSwitchComponent::RefreshSelection() {
    sTableNode* node = NodeOfOption(m_SelectedIndex);
    if (node == nullptr || node->m_TableID == -1)
        return;
    PlaySelect(*node);
    KELWidgets::PlayClip(KELWidgets::AnimOf(node->m_FlashAnim), 0);
    if (IsFocused())
        SetParticle(*node, true, true);
}

// ---- focus and input ------------------------------------------------------------------------------

void cTableSwitchComponent::OnFocused() {
    if (IsFocused())
        return;
    m_Flags |= ComponentFlag_Focused;
    if (sTableNode* node = NodeOfOption(m_SelectedIndex)) {
        SetParticle(*node, true);
        if (m_FocusOnClip >= 0) {
            // Must match the source that FindClips used: the focus clip index belongs to FocusAnim
            // if the node has one and to the main animation if not.
            const cGUIQOMovieNodeOwner& owner =
                node->m_FocusAnim.IsValid() ? node->m_FocusAnim : node->m_Anim;
            KELWidgets::PlayClip(KELWidgets::AnimOf(owner), m_FocusOnClip);
            node->m_AnimState = Anim_FocusOn;
        }
    }
    GenerateEvent(KELGUI::ComponentEvent_Focused);
}

void cTableSwitchComponent::OnFocusLost() {
    if (!IsFocused())
        return;
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    // Covers every node in use and not just the selected one, so no particle effect outlasts the
    // focus.
    for (int i = 0; i < m_TableNodes.getCount(); ++i)
        if (m_TableNodes[i]->m_InUse)
            SetParticle(*m_TableNodes[i], false);
    if (sTableNode* node = NodeOfOption(m_SelectedIndex)) {
        if (m_FocusOffClip >= 0) {
            const cGUIQOMovieNodeOwner& owner =
                node->m_FocusAnim.IsValid() ? node->m_FocusAnim : node->m_Anim;
            KELWidgets::PlayClip(KELWidgets::AnimOf(owner), m_FocusOffClip);
        }
        node->m_AnimState = Anim_FocusOff;
    }
    GenerateEvent(KELGUI::ComponentEvent_FocusLost);
}

bool cTableSwitchComponent::IsNavigationActive() const {
    // Both bits must be set, hence the comparison with the full mask. With focus clips switched
    // off the answer is false whatever the flags say.
    const uint32_t bits = uint32_t(GUI::ComponentFlag_Active) | ComponentFlag_NavEnabled;
    return m_FocusClips && (m_Flags & bits) == bits;
}

void cTableSwitchComponent::Next() {
    if (HasTableOptions())
        cLinearSwitchBaseComponent::Next();
}

void cTableSwitchComponent::Prev() {
    if (HasTableOptions())
        cLinearSwitchBaseComponent::Prev();
}

bool cTableSwitchComponent::OnButtonEvent(GUI::sButtonEventData& event) {
    // Buttons work only at rest or during a switch begun by a button, so they cannot interrupt a
    // drag or the glide after a tap.
    if ((m_State != State_Idle && m_State != State_ButtonSwitch) || !HasTableOptions() || event.flags == 2)
        return false;
    // The button codes follow the axis: 7 and 4 are next and previous on a vertical dial, 5 and 6
    // on a horizontal one. Any other button is left unhandled.
    const int next = m_Axis == Axis_Vertical ? 7 : 5;
    const int prev = m_Axis == Axis_Vertical ? 4 : 6;
    if (event.button == next) {
        Next();
        return true;
    }
    if (event.button == prev) {
        Prev();
        return true;
    }
    return false;
}

void cTableSwitchComponent::OnGesture(GUI::sGestureData& gesture) {
    if ((gesture.flags & GUI::GestureFlag_Consumed) != 0 || !HasTableOptions())
        return;
    // The end of a scroll is treated like a tap, but only while the dial is idle; otherwise the
    // gesture belongs to the base class.
    if ((gesture.kind == GUI::Gesture_Tap || gesture.kind == GUI::Gesture_ScrollEnd) &&
        m_State == State_Idle) {
        for (int i = 0; i < m_TableNodes.getCount(); ++i) {
            sTableNode& node = *m_TableNodes[i];
            if (!node.m_InUse || node.m_TableID == -1 || !node.m_Area.IsValid())
                continue;
            // The negated comparison also turns away a NaN result as a miss.
            if (!(node.m_Area.IntersectSegmentMin(gesture.rayOrigin, gesture.rayDirection) < kTapHit))
                continue;
            gesture.flags |= GUI::GestureFlag_Consumed;
            if (!IsFocused())
                m_NavNode.SetFocused();
            // Tapping the icon already selected still consumes the gesture and takes the focus,
            // but starts no movement.
            if (node.m_OptionIndex == m_SelectedIndex)
                return;
            // The selection changes before the dial moves. This call has to come before
            // m_TapPending is set, since UpdateSelection refuses a new index while that flag is
            // on.
            UpdateSelection(node.m_OptionIndex);
            m_TapPending = true;
            m_Scroller.m_Pos = m_Position;
            m_Scroller.m_Target = Clamp(GetOptionInfo(node.m_OptionIndex).x, m_MinTarget, m_MaxTarget);
            m_TargetFixed = true;
            m_State = State_SwitchAnim;
            OnSwitchAnimStart();
            return;
        }
    }
    cLinearSwitchBaseComponent::OnGesture(gesture);
}

void cTableSwitchComponent::OnScrollStarted() {
    // A new scroll can cut off the glide after a tap. The selection is then marked dirty so that
    // the option under the dial is posed and reported again, even if it is the tapped one.
    if (m_TapPending)
        m_SelectionDirty = true;
    m_TapPending = false;
}

void cTableSwitchComponent::OnScrollFinished() {
    // From here on dial movement may change the selection again. The dirty flag is dropped too, so
    // coming to rest does not cause a second report.
    m_TapPending = false;
    m_SelectionDirty = false;
    m_TouchSwitch = false;
    m_State = State_Idle;
}

// ---- the model-placed variant ---------------------------------------------------------------------

void cWIIUTableSwitchComponent::SetupNodes() {
    cTableSwitchComponent::SetupNodes();
    KELWidgets::BindBelow(m_NodeOwner, m_Anim, "Anim");
}

void cWIIUTableSwitchComponent::Activate() {
    // -1 forces the next dial update to rebuild the whole window, even if the same option is in
    // the centre as before.
    m_CentredOption = -1;
    m_Spaces.removeAll();
    cGUIQOMovieNode* holder = m_NodeOwner.IsValid() ? m_NodeOwner.m_Node->GetParent() : nullptr;
    // The model may be the direct parent or one level further up; nothing beyond that is searched.
    if (holder != nullptr && holder->m_TypeCode != cGUIQOMovieNode::Type_Model)
        holder = holder->GetParent();
    if (cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(holder))
        for (int n = 1; n < 100; ++n) {
            Qo::EmbeddedString<32> name;
            name.format("dummy_table_icon%n", Qo::fs32(n, 2, 2));
            Qo::Fp::Space* space = model->FindSpaceByName(Qo::PureString(name.getText(), name.getLength()));
            // Spaces are numbered without gaps, so the first missing one ends the list. The order
            // matters, because window slot k is placed on m_Spaces[k].
            if (space == nullptr)
                break;
            m_Spaces.add(space);
        }
    cTableSwitchComponent::Activate();
}

int cWIIUTableSwitchComponent::GetFillerNum(float) const {
    // Depends on the pool and not on the pitch. With 7 nodes there are 4 fillers a side, one more
    // than the 3 slots beside the centre, so a table in the centre always has a full window around
    // it.
    return m_TableNodes.getCount() / 2 + 1;
}

// Maps the offset from the centre, in option sizes, to a time. Zero and negative offsets run into
// clip 0, positive ones into clip 1, both measured by the length of clip 0. With speed 30, clip 0
// from 0 to 30 and clip 1 starting at 30, -0.25 gives 0.25 and 0.25 gives 1.25.
float cWIIUTableSwitchComponent::AnimTime(float x) const {
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    if (anim == nullptr || anim->m_Animation == nullptr || anim->GetClipCount() < 2)
        return 0.0f;
    const Qo::Fp::Animation& a = *anim->m_Animation;
    const float speed = a.speed > 0.0f ? a.speed : 1.0f;
    const float start0 = a.clips[0].start / speed;
    const float length0 = (a.clips[0].end - a.clips[0].start) / speed;
    const float start1 = a.clips[1].start / speed;
    return x <= 0.0f ? start0 + std::fabs(x) * length0 : start1 + x * length0;
}

void cWIIUTableSwitchComponent::OnDialPositionChanged() {
    const int n = m_Options.getCount();
    if (n == 0)
        return;
    int centre = m_CentredOption;
    // The current centre is kept as long as the dial is within half its size, edge included. On
    // the exact border between two options the centre therefore does not flip back and forth.
    if (centre < 0 || centre >= n ||
        !(std::fabs(m_Options[centre].m_Position - m_Position) <= m_Options[centre].m_Size * 0.5f)) {
        centre = -1;
        for (int i = 0; i < n && centre < 0; ++i)
            if (std::fabs(m_Options[i].m_Position - m_Position) <= m_Options[i].m_Size * 0.5f)
                centre = i;
    }
    if (centre < 0)
        return;
    const float size = m_Options[centre].m_Size;
    // Lies between -0.5 and 0.5: an option at 7.0 with size 2.0 and the dial at 6.5 gives 0.25.
    const float x = size > 0.0f ? (m_Options[centre].m_Position - m_Position) / size : 0.0f;
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim)) {
        anim->m_Playing = false;
        anim->m_Iterator.setToAndApply(AnimTime(x));
    }
    // Movement within one option is shown by the animation alone; nodes are handed out again only
    // when another option reaches the centre.
    if (centre == m_CentredOption)
        return;
    const int m = m_TableNodes.getCount() / 2;
    // Keeps the window from starting before option 0. With 7 nodes m is 3, so a centre of 4 shows
    // options 1 to 7, while a centre of 0 is treated as 3 and shows 0 to 6.
    int clamped = centre < m ? m : centre;
    clamped = clamped > n - m ? n - m : clamped;
    m_CentredOption = centre;
    const int first = clamped - m;
    const int window = m_TableNodes.getCount();
    // Options that left the window give up their nodes first, so the new ones below find free
    // nodes in the pool. The loop runs backwards because removal shifts the later entries.
    for (int i = m_VisibleOptions.getCount() - 1; i >= 0; --i) {
        const int index = m_VisibleOptions[i].m_OptionIndex;
        if (index < first || index >= first + window) {
            DeactivateVisibleOption(i);
            m_VisibleOptions.removeAt(i);
        }
    }
    Qo::DynamicArray<sVisibleOption> ordered;
    for (int k = 0; k < window; ++k) {
        const int index = first + k;
        if (index < 0 || index >= n)
            continue;
        sVisibleOption& v = ordered.add();
        v.m_OptionIndex = index;
        v.m_Position = m_Options[index].m_Position;
        v.m_Size = m_Options[index].m_Size;
        SetupTableNode(index);
        if (sTableNode* node = NodeOfOption(index)) {
            cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(node->m_Node.m_Node);
            // Slot k of the window sits on space k, so an icon moves over by taking another space.
            // A slot without a space is hidden again, since SetupTableNode has just shown its
            // node.
            if (k < m_Spaces.getCount() && model != nullptr) {
                model->m_PosSpace = m_Spaces[k];
                model->InvalidateWorldMatrix();
                model->ValidateWorldMatrix();
            } else {
                node->m_Node.Hide();
            }
        }
    }
    m_VisibleOptions = ordered;
    for (int i = 0; i < m_TableNodes.getCount(); ++i) {
        sTableNode& node = *m_TableNodes[i];
        if (!node.m_InUse && node.m_OptionIndex != -1) {
            node.m_OptionIndex = -1;
            node.m_Selected = false;
        }
    }
    // SetupTableNode has put every node of the window into the rest pose, the selected one
    // included. The dirty flag makes the call below restore it even if the index is the same.
    m_SelectionDirty = true;
    UpdateSelection(centre);
}

// ---- the carousel variant -------------------------------------------------------------------------

void cQP2TableSwitchComponent::SetupNodes() {
    cTableSwitchComponent::SetupNodes();
    KELWidgets::BindBelow(m_NodeOwner, m_Anim, "Anim");
}

void cQP2TableSwitchComponent::Enable() {
    m_Flags |= ComponentFlag_NavEnabled | ComponentFlag_TouchEnabled;
    m_TouchNode.Activate();
}

// Undoes both halves of Enable, the navigation and touch flags and the touch node, so the two must
// be changed together.
void cQP2TableSwitchComponent::Disable() {
    m_Flags &= ~uint32_t(ComponentFlag_NavEnabled | ComponentFlag_TouchEnabled);
    m_TouchNode.Deactivate();
}

// Builds a closed ring, so there are no fillers and table option i is simply index i. Entries are
// chosen by m_TableGroup; the option callback and m_TableFilter play no part here.
void cQP2TableSwitchComponent::InitOptions() {
    m_Options.removeAll();
    FindClips("focus", "default");
    for (int i = 0; i < gTableInfoHolder.GetTableInfoCount(); ++i) {
        const cTableInfoBase* entry = gTableInfoHolder.entries[i].get();
        if (entry == nullptr || !entry->IsVisible() ||
            (entry->baseEntry != nullptr && entry->baseEntry != entry))
            continue;
        if (entry->guiCategory != m_TableGroup)
            continue;
        m_Options.add().m_TableID = entry->contextId;
    }
    // At most 127 options are kept, so the highest index, 126, still fits the int8_t bound set
    // below.
    const int count = m_Options.getCount() < 127 ? m_Options.getCount() : 127;
    while (m_Options.getCount() > count)
        m_Options.removeAt(m_Options.getCount() - 1);
    m_TableOptionCount = uint8_t(count);
    m_AreaLength = CurrentAreaLength();
    // The whole ring takes half the area's length: 8 tables in an area of length 8 get a size of
    // 0.5 and a total of 4.0. The check avoids dividing by zero for an empty group.
    const float size = count > 0 ? m_AreaLength / float(count) / 2.0f : 0.0f;
    PlaceOptions(0, size);
    m_TotalLength = float(count) * size;
    m_SelectedIndex = 0;
    // If several options carry the preselected id the last one wins; without a match, option 0
    // stays selected.
    for (int i = 0; i < count; ++i)
        if (m_Options[i].m_TableID == m_PreselectedID)
            m_SelectedIndex = i;
    m_FirstTableOption = 0;
    m_EndTableOption = count;
    m_SelectionDirty = true;
    if (count > 0) {
        m_Position = m_Options[m_SelectedIndex].m_Position;
        m_MinPosition = m_MinTarget = m_Options[0].m_Position - size * 0.5f;
        m_MaxPosition = m_MaxTarget = m_Options[count - 1].m_Position + size * 0.5f;
        m_MinOptionIndex = 0;
        m_MaxOptionIndex = int8_t(count - 1);
    } else {
        m_Position = m_MinPosition = m_MinTarget = m_MaxPosition = m_MaxTarget = 0.0f;
        m_MinOptionIndex = m_MaxOptionIndex = 0;
    }
    m_Scroller.m_Pos = m_Scroller.m_Target = m_Position;
    m_FirstActivation = false;
}

void cQP2TableSwitchComponent::UpdateDialAnim(const Qo::Point2_float& touchValue) {
    const float c = m_Axis == Axis_Horizontal ? touchValue.x : touchValue.y;
    // Dragging moves the dial against the touch, by a quarter of the area's length per unit. With
    // a length of 8, a value of 1 moves it by -2.0, or four options of size 0.5. The clamp stops a
    // drag at the ends of the list.
    m_Position = Clamp(m_TouchStartPosition + c * m_AreaLength * -0.25f, m_MinPosition, m_MaxPosition);
    OnDialPositionChanged();
}

void cQP2TableSwitchComponent::OnDialPositionChanged() {
    const float total = m_TotalLength;
    if (!(total > 0.0f) || m_Options.getCount() == 0)
        return;
    const float before = m_Position;
    // Brings the position into the range from 0 up to the total. With a total of 4.0, -1.0 becomes
    // 3.0; fmod keeps the sign, which is why the total is added to negative results.
    float wrapped = std::fmod(m_Position, total);
    if (wrapped < 0.0f)
        wrapped += total;
    m_Position = wrapped;
    // The scroller is shifted by the same amount, so the distance left to its target is unchanged
    // and a running movement goes on smoothly across the seam.
    m_Scroller.m_Pos += wrapped - before;
    m_Scroller.m_Target += wrapped - before;
    // All options count as visible at once, so nodes are handed out only when the counts differ.
    // RefreshList empties the visible list, which forces this even if the new list has the same
    // length.
    if (m_VisibleOptions.getCount() != m_Options.getCount()) {
        DeactivateVisibleOptions(false);
        m_VisibleOptions.removeAll();
        for (int i = 0; i < m_Options.getCount(); ++i) {
            sVisibleOption& v = m_VisibleOptions.add();
            v.m_OptionIndex = i;
            SetupVisibleOption(v, 0.0f);
        }
    }
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i) {
        const sVisibleOption& v = m_VisibleOptions[i];
        if (sTableNode* node = NodeOfOption(v.m_OptionIndex))
            if (m_ClipArea.IsValid())
                for (cGUIQOMovieNodeOwner* part : {&node->m_Icon, &node->m_Flash, &node->m_Selection})
                    if (part->IsValid())
                        part->SetWorldBorder(m_ClipArea, 0);
        float d = std::fabs(v.m_Position - m_Position);
        d = std::fmod(d, total);
        if (d < v.m_Size * 0.5f)
            UpdateSelection(v.m_OptionIndex);
    }
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim)) {
        // Measures from the first option's centre, so that option 0 falls on u = 0; subtracting
        // the floor wraps positions just before it to the end of the turn.
        float u = (m_Position - m_Options[0].m_Size * 0.5f) / total;
        u -= std::floor(u);
        const float speed = anim->m_Animation->speed > 0.0f ? anim->m_Animation->speed : 1.0f;
        const float duration = anim->m_Animation->length / speed;
        anim->m_Playing = false;
        // The clip runs backwards as the dial advances. With a size of 0.5 and a total of 4.0,
        // position 0.25 gives the full duration and position 0.75 gives 0.875 of it.
        anim->m_Iterator.setToAndApply((1.0f - u) * duration);
    }
    if (m_NodeOwner.IsValid())
        m_NodeOwner.InvalidateWorldMatrix();
}
