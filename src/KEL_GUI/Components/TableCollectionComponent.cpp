/*
 * Lays out the tables, table groups or skins of one page as a grid of icons and tracks which are
 * focused and selected. CreateMatrix gathers the entries and asks the layout creator for a grid;
 * CreateLayout then sizes the cells, fills the icons and assigns pack frames. Icon events come
 * back through OnComponentEvent, which turns focus into a selection and reports to the parent
 * group. CreateIconComponents and PostInitialize must run before Activate, which builds the first
 * grid. Cell indexes in the selection and m_FocusedIndex hold for the current grid only, so a
 * rebuild has to renew them.
 */
#include "KEL_GUI/Components/TableCollectionComponent.h"

#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/KELGUILog.h"
#include "Qo/Model.h"
#include "Qo/TransformableKinds.h"

#include <cmath>

QO_RTI_DEFINE(cTableCollectionComponent, "cTableCollectionComponent");

namespace {

constexpr float kGap = 0.1f;
constexpr int kNoPack = cCollectionLayoutCreator::NoPack;

// Truncated toward zero to two decimals.
float Cut2(float value) {
    // Unlike floor, this treats both signs alike: 1.239 gives 1.23 and -1.239 gives -1.23.
    return std::trunc(value * 100.0f) / 100.0f;
}

// Looks up a table by context id; the pointer is null for -1, the id that empty cells carry, so
// callers test it before use.
Qo::SharedPointer<cTableInfoBase> Entry(int contextId) {
    if (contextId == -1)
        return Qo::SharedPointer<cTableInfoBase>();
    return gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
}

// The table the focus goes to: the active one, or the active skin when the skins of a base
// table are shown.
int FocusTarget(int skinOwner) {
    // The active table remains the answer when the owner is unknown, isn't a base table or has no
    // active skin.
    int target = gActiveTableID;
    const Qo::SharedPointer<cTableInfoBase> owner = Entry(skinOwner);
    if (owner.get() != nullptr && owner->IsBaseTable()) {
        const Qo::SharedPointer<cTableInfoBase> skin = owner->GetActiveSkin();
        if (skin.get() != nullptr)
            target = skin->contextId;
    }
    return target;
}

// The type code is tested before the downcast, so a node of another kind gives null. Callers then
// use a zero size or the identity matrix.
const Qo::Fp::Transformable_MaxRectangle* Rectangle(const cGUIQOMovieNodeOwner& owner) {
    if (!owner.IsValid() || owner.m_Node->m_TypeCode != cGUIQOMovieNode::Type_RectangleArea)
        return nullptr;
    return static_cast<cGUIQORectangleAreaNode*>(owner.m_Node)->m_Rectangle;
}

} // namespace

// ---- navigation group

void cTableCollectionComponent::cNavGroup::GetSubNodes(cKELAutoNavCandidates& list, bool all) {
    // Icons past m_CellCount exist but aren't part of the current grid, so they must not become
    // navigation targets.
    const int cells = m_Owner->m_CellCount;
    for (int i = 0; i < cells; ++i) {
        cCollectionIconComponent* icon = m_Owner->GetIcon(i);
        if (icon == nullptr || !icon->IsNavigationActive())
            continue;
        // Unless all is set, the focused icon is left out, so that a move can't end on the icon it
        // started from.
        if (!all && icon->IsFocused())
            continue;
        list.Add(&icon->m_AutoNav);
    }
}

void cTableCollectionComponent::cNavGroup::SetFocused(GUI::cGUINavigationNode* node) {
    // The comparison has to come before the focus changes, since afterwards the node would always
    // look focused already. Choosing the icon that holds the focus in a focused collection stays
    // silent.
    if (!(m_Owner->IsFocused() && m_Owner->m_IconLayout.GetFocusedNode() == node)) {
        cGUISFXInterface& sfx = GetGUISFX();
        sfx.PlaySFX(sfx.GetSound(KELGUI::SFX_Navigation2));
    }
    m_Owner->m_IconLayout.SetFocused(node);
}

// Picks the icon a move starts from. A vertical move starts at the focused icon, any other at an
// end of the selection, so that a selected pack is left as one block: with cells 2, 3 and 4
// selected, a move left starts at 2 and a move right at 4. The result is null if that icon doesn't
// have the focus itself.
cKELAutoNavInterfaceBase*
cTableCollectionComponent::cNavGroup::GetFocused(const Qo::Vector2_float& direction) {
    cCollectionIconComponent* icon = nullptr;
    if (std::fabs(direction.y) > 0.5f) {
        if (m_Owner->m_FocusedIndex < 0)
            return nullptr;
        icon = m_Owner->GetIcon(m_Owner->m_FocusedIndex);
    } else {
        if (m_Owner->m_SelectionCount == 0)
            return nullptr;
        const int at = direction.x < -0.5f ? 0 : m_Owner->m_SelectionCount - 1;
        icon = m_Owner->GetIcon(m_Owner->m_Selection[at]);
    }
    return icon != nullptr && icon->IsFocused() ? &icon->m_AutoNav : nullptr;
}

Qo::Matrix_float cTableCollectionComponent::cNavGroup::GetWorldMatrix() {
    const Qo::Fp::Transformable_MaxRectangle* r = Rectangle(m_Owner->m_IconArea);
    return r ? KELAutoNavWorldMatrix(*r) : Qo::Matrix_float::identity;
}

Qo::Vector2_float cTableCollectionComponent::cNavGroup::GetSize() {
    const Qo::Fp::Transformable_MaxRectangle* r = Rectangle(m_Owner->m_IconArea);
    return r ? KELAutoNavSize(*r) : Qo::Vector2_float{0.0f, 0.0f};
}

// ---- the component

cTableCollectionComponent::cTableCollectionComponent(GUI::cGUIComponentGroup* group,
                                                     const Qo::SharedPointer<cGUIQOMovie>& movie,
                                                     const Qo::PureString& nodeName,
                                                     cCollectionLayoutCreator* creator, int id)
    : cBasicNavComponent(group, movie, nodeName, id), m_LayoutCreator(creator) {
    Init();
}

cTableCollectionComponent::cTableCollectionComponent() {
    Init();
}

void cTableCollectionComponent::Init() {
    // The delegate is bound to this object, so the destructor has to unregister it; otherwise a
    // later change of the table list would call into a destroyed component.
    m_TableListHandler.Register(
        gTableInfoHolder.changed,
        Qo::Delegate<void()>::create<cTableCollectionComponent,
                                     &cTableCollectionComponent::OnTableListChanged>(*this));
    m_NavNode.m_StepSound = GetGUISFX().GetSound(KELGUI::SFX_Navigation2);
    for (int i = 0; i < 4; ++i)
        m_WorldBounds.points[i] = Qo::Point3_float{0, 0, 0};
}

cTableCollectionComponent::~cTableCollectionComponent() {
    // Unregistering comes first, so no list change can reach the component while it is being torn
    // down. The frames are created in SetupNodes and owned here.
    m_TableListHandler.Unregister();
    for (int i = 0; i < m_PackFrames.count; ++i)
        delete m_PackFrames[i];
}

// Raises the number of icons to count and never lowers it: with 8 icons present, a count of 12
// adds ids 8 to 11 and a count of 6 adds nothing. The picture movie is loaded once, on the first
// call.
void cTableCollectionComponent::CreateIconComponents(Qo::LoadRepository& repository, cGraphicsLib& lib,
                                                     Qo::Fp::Scene& scene, int count) {
    if (!m_IconMovie) {
        m_IconMovie = Qo::SharedPointer<cGUIQOMovie>(new cGUIQOMovie(Qo::PureString("table_icon.cfg")));
        m_IconMovie->Initialize(repository, &lib, &scene);
        // Has to happen before the first Clone below, because the clones are made from this movie.
        cCollectionIconComponent::GiveClonesTheirOwnMaterials(*m_IconMovie, lib);
    }
    for (int i = m_IconGroup.GetComponentCount(); i < count; ++i) {
        Qo::SharedPointer<cGUIQOMovie> movie =
            i == 0 ? m_IconMovie : Qo::SharedPointer<cGUIQOMovie>(m_IconMovie->Clone());
        // The id equals the icon's index in the group. OnComponentEvent stores ids in
        // m_FocusedIndex and the selection, where GetIcon later reads them as indexes, so the two
        // must stay equal.
        new cCollectionIconComponent(&m_IconGroup, movie, i);
    }
}

// The class RTI passed to the group restricts the lookup to icon components, which the static_cast
// relies on. Callers check the result for null.
cCollectionIconComponent* cTableCollectionComponent::GetIcon(int index) const {
    return static_cast<cCollectionIconComponent*>(
        m_IconGroup.GetComponentByIndex(index, &cCollectionIconComponent::s_ClassRTI));
}

// A skin's id is replaced by that of its base table, so the page shows all visible skins of the
// base whichever of them was given. Other ids are kept as they are; -1 selects the normal table
// list.
void cTableCollectionComponent::SetSkinOwner(int contextId) {
    const Qo::SharedPointer<cTableInfoBase> entry = Entry(contextId);
    if (entry.get() != nullptr && !entry->IsBaseTable() && entry->baseEntry != nullptr)
        m_SkinOwner = entry->baseEntry->contextId;
    else
        m_SkinOwner = contextId;
}

// m_FocusedIndex keeps its value after Deactivate, so the icon's Active flag is tested too.
// Returns the table's context id, or -1 when nothing usable is focused; an empty cell gives -1 as
// well.
int cTableCollectionComponent::GetSelected() const {
    cCollectionIconComponent* icon = m_FocusedIndex >= 0 ? GetIcon(m_FocusedIndex) : nullptr;
    if (icon == nullptr || !icon->IsFlagSet(GUI::ComponentFlag_Active))
        return -1;
    return icon->GetTableID();
}

// Returns a reference to a member that the next call overwrites, so a caller that needs the text
// longer must copy it. The text is empty when no table is selected.
const Qo::PureUcs2& cTableCollectionComponent::GetTooltip() {
    m_Tooltip.setLength(0);
    const Qo::SharedPointer<cTableInfoBase> entry = Entry(GetSelected());
    if (entry.get() == nullptr)
        return m_Tooltip;
    const Qo::Ucs2 name = entry->GetName();
    GUI::cGUIParamHolder* host = GUI::gGUI.m_Host;
    if (entry->IsStartable() && host != nullptr) {
        m_Tooltip.format(host->GetText(Qo::PureString("TOOLTIP_SELECTED_TABLE")), name);
        return m_Tooltip;
    }
    // A table that can't be started shows the text of its package; without a host or a package key
    // its plain name is used.
    const Qo::PureString key = entry->GetPackageKey();
    const Qo::PureUcs2 text =
        (host != nullptr && key.getLength() > 0) ? host->GetText(key) : Qo::PureUcs2(name);
    // The buffer holds TooltipCapacity units, so a longer text is cut at the end rather than
    // written past it.
    const int n = text.getLength() < TooltipCapacity ? text.getLength() : TooltipCapacity;
    for (int i = 0; i < n; ++i)
        m_TooltipUnits[i] = text.getUnits()[i];
    m_Tooltip.setLength(n);
    return m_Tooltip;
}

void cTableCollectionComponent::UpdateIconsWorldMatrix() {
    for (int i = 0; i < m_CellCount; ++i)
        if (cCollectionIconComponent* icon = GetIcon(i))
            if (cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(icon->m_NodeOwner.m_Node)) {
                model->InvalidateWorldMatrix();
                model->ValidateWorldMatrix();
            }
}

cCollectionIconComponent* cTableCollectionComponent::GetIconComponentForTable(int contextId) const {
    const int index = FindComponentByCtxID(contextId);
    return index >= 0 ? GetIcon(index) : nullptr;
}

// Linear search over the cells in use; the first match wins. It reads the ids that CreateLayout
// gave the icons, so it is meaningful only after a layout.
int cTableCollectionComponent::FindComponentByCtxID(int contextId) const {
    // -1 names no table (empty cells show it).
    if (contextId == -1)
        return -1;
    for (int i = 0; i < m_CellCount; ++i)
        if (cCollectionIconComponent* icon = GetIcon(i))
            if (icon->GetTableID() == contextId)
                return i;
    return -1;
}

void cTableCollectionComponent::Initialize() {
    m_SkinOwner = -1;
    m_IconGroup.Initialize();
}

void cTableCollectionComponent::SetupNodes() {
    // The old area is dropped first, so a movie without an IconArea leaves an invalid owner and
    // not a stale node. Rectangle then returns null and the layout works with a size of 0.
    m_IconArea.Invalidate();
    if (cGUIQOMovieNode* node =
            m_NodeOwner.IsValid() ? m_NodeOwner.FindNodeByName(Qo::PureString("IconArea")) : nullptr)
        m_IconArea.Set(m_NodeOwner.m_Movie, node);
    // SetupNodes can run more than once; the earlier frames are freed before the new ones are
    // collected.
    for (int i = 0; i < m_PackFrames.count; ++i)
        delete m_PackFrames[i];
    m_PackFrames.removeAll();
    if (!m_NodeOwner.IsValid())
        return;
    // Frames are numbered without gaps from GroupBG01, with two digits: GroupBG09 is followed by
    // GroupBG10. The first missing number ends the search, so a movie with 01, 02 and 04 yields
    // two frames.
    for (int n = 1; n < 100; ++n) {
        Qo::String name;
        name.format(Qo::PureString(n < 10 ? "GroupBG0%n" : "GroupBG%n"), n);
        cGUIQOMovieNode* node = m_NodeOwner.FindNodeByName(name);
        if (node == nullptr)
            break;
        auto* frame = new sPackGroupNode();
        frame->node.Set(m_NodeOwner.m_Movie, node);
        Qo::String part;
        // The left and right parts are optional; a part that isn't found stays invalid and
        // UpdatePackFrames skips it.
        part.format(Qo::PureString("%n.Left"), name);
        if (cGUIQOMovieNode* left = m_NodeOwner.FindNodeByName(part))
            frame->left.Set(m_NodeOwner.m_Movie, left);
        part.format(Qo::PureString("%n.Right"), name);
        if (cGUIQOMovieNode* right = m_NodeOwner.FindNodeByName(part))
            frame->right.Set(m_NodeOwner.m_Movie, right);
        m_PackFrames.add(frame);
    }
}

void cTableCollectionComponent::PostInitialize() {
    SetupNodes();
    m_IconGroup.SetEventReceiver(
        Qo::DelegateBaseVoid2<int, int>::create<cTableCollectionComponent,
                                                &cTableCollectionComponent::OnComponentEvent>(*this));
    m_IconGroup.PostInitialize();
    m_FocusedIndex = -1;
    // Links the icons' navigation nodes to this component's layout, through which focus is set and
    // read. It covers the icons that exist now, so CreateIconComponents has to come first.
    for (int i = 0; i < m_IconGroup.GetComponentCount(); ++i)
        if (cCollectionIconComponent* icon = GetIcon(i))
            icon->m_NavNode.m_Layout = &m_IconLayout;
}

void cTableCollectionComponent::Activate() {
    // Active from the start: the icon focused while the matrix is built hands the focus to the
    // matrix's own node, which only an active component can take.
    m_Flags |= GUI::ComponentFlag_Active;
    m_IconGroup.Activate();
    // Indexes left from an earlier activation refer to an old grid and are dropped before the new
    // one is built.
    m_SelectionCount = 0;
    m_FocusedIndex = -1;
    m_IconLayout.SetFocused(nullptr);
    CreateMatrix();
    // Needs the finished matrix: the icon to focus is found by the table ids that CreateLayout has
    // just assigned.
    CheckNavigationLayout();
    m_IconLayout.OnActivate();
    m_IconLayout.Enable();
    m_TouchNode.Activate();
    ValidateSelection();
    // Frames start hidden. Update shows those that belong to a pack not yet installed, once it has
    // updated the icons they are placed on.
    for (int i = 0; i < m_PackFrames.count; ++i)
        m_PackFrames[i]->node.Hide();
}

// Fills m_Tables with the entries of the current page, in list order and at most MaxTables of
// them, then lets the layout creator choose the grid. With a skin owner set the page consists of
// that table's visible skins.
void cTableCollectionComponent::CreateMatrix() {
    m_TableCount = 0;
    const int count = gTableInfoHolder.GetTableInfoCount();
    // Adds one entry without checking for space; both loops below stop at MaxTables before calling
    // it. A group whose tables are all purchased gets its unlocked picture.
    auto take = [&](cTableInfoBase& e) {
        cCollectionLayoutCreator::sTableInfo& t = m_Tables[m_TableCount++];
        t.contextId = e.contextId;
        t.packId = e.purchaseGroupId;
        t.texture = (e.IsGroup() && gTableInfoHolder.IsGroupFullyPurchased(e.guiCategory))
                        ? e.GetIconTextureUnlocked()
                        : e.GetIconTexture();
    };
    if (m_SkinOwner == -1) {
        for (int i = 0; i < count && m_TableCount < MaxTables; ++i) {
            cTableInfoBase& e = *gTableInfoHolder.entries[i];
            if (!e.IsVisible() || e.baseEntry != nullptr)
                continue;
            // With no active group the page holds the group entries and the tables that belong to
            // no category. Inside group 3 it holds the tables of category 3, without the group
            // entry itself.
            const bool onPage = gActiveGroupID == -1 ? (e.IsGroup() || e.guiCategory == -1)
                                                     : (e.guiCategory == gActiveGroupID && !e.IsGroup());
            if (onPage)
                take(e);
        }
    } else {
        const Qo::SharedPointer<cTableInfoBase> owner = Entry(m_SkinOwner);
        if (owner.get() != nullptr)
            for (int i = 0; i < owner->skins.count && m_TableCount < MaxTables; ++i)
                if (owner->skins[i]->IsVisible())
                    take(*owner->skins[i]);
    }

    int width = 0, height = 0;
    float w = 0, h = 0;
    if (const Qo::Fp::Transformable_MaxRectangle* r = Rectangle(m_IconArea)) {
        w = r->width();
        h = r->height();
    }
    // Without a layout creator the grid stays at 0 by 0, which CreateLayout handles as a page with
    // no cells.
    m_Columns = m_Rows = 0;
    if (m_LayoutCreator != nullptr) {
        m_LayoutCreator->Create(m_Tables, m_TableCount, GUI::gGUI.m_Orientation, w, h);
        width = m_LayoutCreator->m_Columns;
        height = m_LayoutCreator->m_Rows;
    }
    m_Columns = width;
    m_Rows = height;
    // The smaller of table count and cell count: 10 tables in a 4 by 2 grid give 8, 5 tables give
    // 5.
    m_ShownTables = m_TableCount < m_Columns * m_Rows ? m_TableCount : m_Columns * m_Rows;
    CreateLayout();
}

// Turns the grid into placed icons: it sets which icons are in use, computes a matrix per cell,
// updates the bounds, assigns tables to cells and finally assigns packs to frames. It reads
// m_Columns, m_Rows and m_Tables, so CreateMatrix must have filled them.
void cTableCollectionComponent::CreateLayout() {
    const int iconCount = m_IconGroup.GetComponentCount();
    const int limit = iconCount < MaxTables ? iconCount : MaxTables;
    const int cols = m_Columns, rows = m_Rows;
    m_CellCount = cols * rows < 0 ? 0 : cols * rows;
    // A 4 by 3 grid with 10 icons uses cells 0 to 9. m_ReportedOverflow keeps later rebuilds from
    // repeating the warning.
    if (m_CellCount > limit) {
        if (!m_ReportedOverflow)
            KELGUILogWarning(
                "table collection: a %nx%n grid needs more than the %n icons; the cells past them stay "
                "empty",
                cols, rows, limit);
        m_ReportedOverflow = true;
        m_CellCount = limit;
    }
    // Icons that stay in use are reset in place rather than hidden and shown again, so that a
    // rebuild allocates nothing; the others end as the group's Deactivated would end them.
    for (int i = 0; i < iconCount; ++i)
        if (cCollectionIconComponent* icon = GetIcon(i)) {
            if (i < m_CellCount && icon->IsFlagSet(GUI::ComponentFlag_Active))
                icon->ResetForRebuild();
            else
                icon->Deactivated();
        }
    if (!m_IconGroup.IsActive())
        m_IconGroup.Activate();
    for (int i = 0; i < m_CellCount; ++i)
        m_IconGroup.ActivateComponentByIndex(i);
    // Leaves before the divisions by cols and rows. With no cells in use, UpdatePackFrames finds
    // no icon for a pack and hides its frame.
    if (cols <= 0 || rows <= 0) {
        m_CellCount = 0;
        UpdatePackFrames();
        return;
    }

    const Qo::Fp::Transformable_MaxRectangle* area = Rectangle(m_IconArea);
    const float W = area ? area->width() : 0.0f;
    const float H = area ? area->height() : 0.0f;
    const float gx = float(cols - 1) * kGap, gy = float(rows - 1) * kGap;
    // The gaps are taken off before dividing. For an area of 4.32 by 2.31 with 4 columns and 2
    // rows, the gaps are 0.3 and 0.1, so a cell is 1.005 by 1.105 and the icon edge cs is cut to
    // 1.00.
    const float cellW = (W - gx) / float(cols), cellH = (H - gy) / float(rows);
    const float cs = Cut2(cellW < cellH ? cellW : cellH);
    float iconWidth = 0;
    if (cCollectionIconComponent* first = GetIcon(0))
        if (const Qo::Fp::Transformable_MaxRectangle* r = first->GetAutoNavRectangle())
            iconWidth = r->width();
    // Icon 0 gives the size for all, since the others are clones of its movie. An icon 2 units
    // wide is scaled by 0.5 for an edge of 1.00; a missing or zero width leaves the scale at 1.
    const float scale = iconWidth > 0 ? cs / iconWidth : 1.0f;
    // Centre of the top-left cell, relative to the middle of the area. In the 4.32 by 2.31 example
    // x0 is -1.65 and y0 is 0.60; stepX becomes 1.105 and stepY 1.205, so the columns lie at
    // -1.65, -0.545, 0.56 and 1.665. Rows go down, which is why y is reduced per row.
    const float x0 = Cut2(cellW / 2 - (gx + float(cols) * cellW) / 2);
    const float y0 = Cut2((gy + float(rows) * cellH) / 2 - cellH / 2);
    const float stepX =
        cols > 1 ? cellW + std::fmax((W - float(cols) * cellW) / float(cols - 1), kGap) : 0.0f;
    const float stepY =
        rows > 1 ? cellH + std::fmax((H - float(rows) * cellH) / float(rows - 1), kGap) : 0.0f;

    // Bounded by MaxTables and not by the number of icons, so matrices and bounds also cover cells
    // that have no icon.
    const int limitCells = cols * rows < MaxTables ? cols * rows : MaxTables;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int i = r * cols + c;
            if (i >= limitCells)
                break;
            // The icon sits at the cell's centre, scaled uniformly.
            Qo::Matrix_float m = Qo::Matrix_float::identity;
            m.setScale(scale, scale, scale);
            m.setTranslation(Qo::Point3_float{x0 + float(c) * stepX, y0 - float(r) * stepY, 0.0f});
            m_CellMatrices[i] = m;
        }

    // Half an icon plus half a gap, 0.55 for an edge of 1.00. Entries 1 and 2 of m_Bounds are the
    // top-left and bottom-right corners of the grid; entries 0 and 3 lie 0.01 further out. In the
    // example entry 1 is at (-2.20, 1.15).
    const float hp = (cs + kGap) / 2;
    const int last = limitCells - 1;
    const Qo::Point3_float first = m_CellMatrices[0].getTranslation();
    const Qo::Point3_float end = m_CellMatrices[last].getTranslation();
    m_Bounds[1] = Qo::Point3_float{first.x - hp, first.y + hp, first.z};
    m_Bounds[2] = Qo::Point3_float{end.x + hp, end.y - hp, end.z};
    m_Bounds[0] = Qo::Point3_float{m_Bounds[1].x - 0.01f, m_Bounds[1].y + 0.01f, 0.0f};
    m_Bounds[3] = Qo::Point3_float{m_Bounds[2].x + 0.01f, m_Bounds[2].y - 0.01f, 0.0f};
    // The icons receive the address of m_WorldBounds below, so it is filled for the new grid
    // beforehand.
    UpdateWorldBounds();

    Qo::Fp::Space* parent = const_cast<Qo::Fp::Transformable_MaxRectangle*>(area);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int i = r * cols + c;
            if (i >= m_CellCount)
                break;
            cCollectionIconComponent* icon = GetIcon(i);
            if (icon == nullptr)
                continue;
            cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(icon->m_NodeOwner.m_Node);
            if (model != nullptr) {
                // The cell matrices are relative to the icon area, so the area becomes the model's
                // parent space and the grid follows it when it moves.
                model->m_PosSpace = parent;
                model->SetOffsetMatrix(m_CellMatrices[i]);
            }
            // GetCell returns an index into m_Tables, not a context id. An index out of range
            // makes the cell empty: id -1 with the empty picture.
            const int table = m_LayoutCreator ? m_LayoutCreator->GetCell(r, c) : -1;
            if (table >= 0 && table < m_TableCount)
                icon->SetTableID(m_Tables[table].contextId, m_Tables[table].texture, &m_WorldBounds);
            else
                icon->SetTableID(-1, m_EmptyTexture, &m_WorldBounds);
            if (model != nullptr) {
                model->InvalidateWorldMatrix();
                model->ValidateWorldMatrix();
            }
        }

    // Pack frames, in table-list order.
    for (int i = 0; i < m_PackFrames.count; ++i) {
        m_PackFrames[i]->packId = -1;
        m_PackFrames[i]->ids.removeAll();
    }
    // Each distinct pack takes the next free frame: packs 5, 5 and 7 in the list give frame 0 to
    // pack 5 and frame 1 to pack 7. Base tables and entries without a pack are skipped, and packs
    // beyond the last frame get none.
    int next = 0;
    for (int i = 0; i < gTableInfoHolder.GetTableInfoCount() && next < m_PackFrames.count; ++i) {
        const cTableInfoBase& e = *gTableInfoHolder.entries[i];
        if (e.purchaseGroupId == kNoPack || e.IsBaseTable())
            continue;
        bool shown = false;
        for (int f = 0; f < next; ++f)
            shown = shown || m_PackFrames[f]->packId == e.purchaseGroupId;
        if (shown)
            continue;
        sPackGroupNode& frame = *m_PackFrames[next++];
        frame.packId = e.purchaseGroupId;
        gTableInfoHolder.SetupSameGroupTableContextIDsForTable(e.contextId, frame.ids);
    }
}

// Converts the grid's local bounds to world space. Update repeats this because the icon area may
// have moved since the layout was made.
void cTableCollectionComponent::UpdateWorldBounds() {
    const Qo::Fp::Transformable_MaxRectangle* area = Rectangle(m_IconArea);
    const Qo::Matrix_float world = area ? KELAutoNavWorldMatrix(*area) : Qo::Matrix_float::identity;
    for (int i = 0; i < 4; ++i)
        m_WorldBounds.points[i] = world.transform(m_Bounds[i]);
}

// Stretches a frame between the first and last shown icon of each pack that isn't installed.
// Frames without a pack are skipped.
void cTableCollectionComponent::UpdatePackFrames() {
    for (int f = 0; f < m_PackFrames.count; ++f) {
        sPackGroupNode& frame = *m_PackFrames[f];
        if (frame.packId == -1 || !frame.node.IsValid())
            continue;
        // One startable table is enough to count the pack as installed, and its frame is hidden.
        bool installed = false;
        for (int i = 0; i < frame.ids.count && !installed; ++i) {
            const Qo::SharedPointer<cTableInfoBase> e = Entry(frame.ids[i]);
            installed = e.get() != nullptr && e->IsStartable();
        }
        if (installed) {
            frame.node.Hide();
            continue;
        }
        // The ends are chosen by GUI index, not by cell. If cells 0, 1 and 2 hold indexes 12, 10
        // and 11, the left part goes to cell 1 and the right part to cell 0. A single icon serves
        // as both ends.
        cCollectionIconComponent *low = nullptr, *high = nullptr;
        int lowIndex = 0, highIndex = 0;
        for (int i = 0; i < m_CellCount; ++i) {
            cCollectionIconComponent* icon = GetIcon(i);
            if (icon == nullptr)
                continue;
            bool mine = false;
            for (int k = 0; k < frame.ids.count && !mine; ++k)
                mine = frame.ids[k] == icon->GetTableID();
            if (!mine)
                continue;
            const Qo::SharedPointer<cTableInfoBase> e = Entry(icon->GetTableID());
            const int order = e.get() ? e->GetGUIIndex() : 0;
            if (low == nullptr || order < lowIndex) {
                low = icon;
                lowIndex = order;
            }
            if (high == nullptr || order > highIndex) {
                high = icon;
                highIndex = order;
            }
        }
        if (low == nullptr) {
            frame.node.Hide();
            continue;
        }
        // Moves a frame part to the icon's "dummy_icon_back" space; if the part or that space is
        // missing, nothing moves.
        auto place = [](cGUIQOMovieNodeOwner& part, cCollectionIconComponent* icon) {
            if (!part.IsValid())
                return;
            cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(icon->m_NodeOwner.m_Node);
            Qo::Fp::Space* space =
                model ? model->FindSpaceByName(Qo::PureString("dummy_icon_back")) : nullptr;
            if (auto* t = dynamic_cast<Qo::Fp::Transformable*>(space))
                part.SetWorldMatrix(t->currentWorldMatrix());
        };
        place(frame.left, low);
        place(frame.right, high);
        frame.node.Show();
    }
}

// The order matters: the icons are updated after the bounds they were given, and the frames after
// the icons whose matrices they copy.
void cTableCollectionComponent::Update(float dt) {
    UpdateWorldBounds();
    m_IconGroup.Update(dt);
    // Deactivate only starts the closing; the flag falls here once the icons have finished theirs,
    // and IsProcessing depends on it.
    if (!IsFlagSet(GUI::ComponentFlag_Active) && !m_IconGroup.IsProcessing())
        m_Flags &= ~uint32_t(GUI::ComponentFlag_Deactivating);
    if (IsFocused())
        m_IconLayout.CheckFocusedObject(false);
    if (m_IconGroup.IsActive())
        UpdatePackFrames();
}

bool cTableCollectionComponent::InSelection(int icon) const {
    for (int i = 0; i < m_SelectionCount; ++i)
        if (m_Selection[i] == icon)
            return true;
    return false;
}

void cTableCollectionComponent::Report(int kind, int id) const {
    if (m_Group != nullptr)
        m_Group->OnComponentEvent(kind, id);
}

// Icon events arrive here. Focused selects the icon or its pack, a click focuses or opens, and the
// remaining kinds clear the selection if the icon is part of it.
void cTableCollectionComponent::OnComponentEvent(int kind, int iconId) {
    cCollectionIconComponent* icon = GetIcon(m_IconGroup.FindComponent(iconId));
    if (icon == nullptr)
        return;
    if (kind == CollectionIconEvent_Click) {
        // an empty cell takes no focus and opens nothing
        if (!icon->IsNavigationActive())
            return;
        // The first click only moves the focus; a click on the focused icon opens it. This event
        // carries the icon's id, while the others reported by this component carry m_ID.
        if (icon->IsFocused())
            Report(TableCollectionEvent_Open, iconId);
        else
            m_IconLayout.SetFocused(&icon->m_NavNode);
        return;
    }
    if (kind == CollectionIconEvent_Focused) {
        const Qo::SharedPointer<cTableInfoBase> e = Entry(icon->GetTableID());
        // Only a table that can't be started brings its whole pack into the selection; a startable
        // one is selected alone.
        const int pack = (e.get() != nullptr && !e->IsStartable()) ? e->purchaseGroupId : -1;
        m_FocusedIndex = iconId;
        SelectGroup(pack, iconId);
        // Takes the focus in the parent layout as well, unless this component's node already holds
        // it.
        if (m_NavNode.m_Layout != nullptr && m_NavNode.m_Layout->GetFocusedNode() != &m_NavNode)
            m_NavNode.SetFocused();
        Report(TableCollectionEvent_IconFocused, m_ID);
        return;
    }
    if (InSelection(iconId))
        SelectGroup(-1, -1);
}

// Replaces the selection with an icon or its pack; an icon index of -1 just clears it. An icon
// that is already selected changes nothing: with cells 2, 3 and 4 selected, a call for cell 3
// returns at once.
void cTableCollectionComponent::SelectGroup(int packId, int iconIndex) {
    if (iconIndex != -1 && InSelection(iconIndex))
        return;
    // The old count is kept for the whole loop, because OnDeselect receives both the position and
    // the size of the selection being ended.
    const int n = m_SelectionCount;
    for (int k = 0; k < n; ++k) {
        cCollectionIconComponent* icon = GetIcon(m_Selection[k]);
        if (icon == nullptr)
            continue;
        icon->Enable();
        icon->OnDeselect(k, n);
    }
    m_SelectionCount = 0;
    if (iconIndex == -1) {
        // Sent even if nothing was selected, so a receiver must accept repeated clears.
        Report(TableCollectionEvent_SelectionCleared, m_ID);
        return;
    }
    if (packId == -1 || packId == kNoPack) {
        m_Selection[m_SelectionCount++] = iconIndex;
    } else {
        // The first four icons of the pack in row-major order.
        for (int i = 0; i < m_CellCount && m_SelectionCount < MaxSelection; ++i) {
            cCollectionIconComponent* icon = GetIcon(i);
            const Qo::SharedPointer<cTableInfoBase> e =
                icon ? Entry(icon->GetTableID()) : Qo::SharedPointer<cTableInfoBase>();
            if (e.get() != nullptr && int(e->purchaseGroupId) == packId)
                m_Selection[m_SelectionCount++] = i;
        }
        // If no shown icon belongs to the pack, the given icon is selected alone, so the selection
        // isn't left empty.
        if (m_SelectionCount == 0)
            m_Selection[m_SelectionCount++] = iconIndex;
    }
    // Runs only after the list is complete, since each icon is told the total count.
    for (int k = 0; k < m_SelectionCount; ++k)
        if (cCollectionIconComponent* icon = GetIcon(m_Selection[k]))
            icon->OnSelect(k, m_SelectionCount);
    if (m_SelectionCount > 0)
        Report(TableCollectionEvent_Selected, m_ID);
}

// Puts the focus on the active table's icon, but only while the collection itself is focused. If
// no table is active, the first entry of the list becomes the active one.
void cTableCollectionComponent::ValidateSelection() {
    if (!IsFocused())
        return;
    if (gActiveTableID == -1 && gTableInfoHolder.GetTableInfoCount() > 0)
        gActiveTableID = gTableInfoHolder.entries[0]->contextId;
    CheckNavigationLayout();
    if (cCollectionIconComponent* icon = GetIconComponentForTable(FocusTarget(m_SkinOwner))) {
        // Clearing first makes this a fresh focus even if the same node held it. The icon's
        // Focused event is what fills the selection again after a rebuild.
        m_IconLayout.SetFocused(nullptr);
        m_IconLayout.SetFocused(&icon->m_NavNode);
    }
}

// Keeps an existing focus and otherwise looks for the active table's icon. If that table isn't on
// the page, nothing gets the focus.
void cTableCollectionComponent::CheckNavigationLayout() {
    if (m_IconLayout.GetFocusedNode() != nullptr)
        return;
    if (cCollectionIconComponent* icon = GetIconComponentForTable(FocusTarget(m_SkinOwner)))
        m_IconLayout.SetFocused(&icon->m_NavNode);
}

void cTableCollectionComponent::OnTableListChanged() {
    // An inactive collection needs no rebuild, because Activate builds the matrix anew.
    if (!IsFlagSet(GUI::ComponentFlag_Active))
        return;
    CreateMatrix();
    // The old indexes refer to the previous grid. Left in place, they could make SelectGroup take
    // the newly focused icon for one already selected and return early.
    m_SelectionCount = 0;
    ValidateSelection();
    Report(TableCollectionEvent_Rebuilt, m_ID);
}

// Starts the closing and leaves the icons time to finish; Deactivated ends everything at once.
// Active is cleared first, so a list change during the closing causes no rebuild.
void cTableCollectionComponent::Deactivate() {
    m_Flags |= GUI::ComponentFlag_Deactivating;
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    m_IconGroup.Deactivate();
    m_TouchNode.Deactivate();
    OnFocusLost();
    SelectGroup(-1, -1);
    for (int i = 0; i < m_PackFrames.count; ++i)
        m_PackFrames[i]->node.Hide();
}

void cTableCollectionComponent::Deactivated() {
    OnFocusLost();
    SelectGroup(-1, -1);
    m_IconGroup.Deactivated();
    m_TouchNode.Deactivate();
    m_SelectionCount = 0;
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | GUI::ComponentFlag_Deactivating);
}

bool cTableCollectionComponent::IsProcessing() const {
    return IsFlagSet(GUI::ComponentFlag_Deactivating) || m_IconGroup.IsActive();
}

bool cTableCollectionComponent::OnButtonEvent(GUI::sButtonEventData& event) {
    return m_IconLayout.OnButtonEvent(event);
}

// With a selection present the icons just regain their keyboard focus; otherwise an icon to focus
// is looked up, which leads to a selection through its Focused event.
void cTableCollectionComponent::OnFocused() {
    m_Flags |= ComponentFlag_Focused;
    if (m_SelectionCount > 0)
        OnGainKeyboardFocus();
    else
        CheckNavigationLayout();
}

// Also clears the focus inside the icon layout, so CheckNavigationLayout picks the active table
// again when the collection next gets the focus.
void cTableCollectionComponent::OnFocusLost() {
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    m_IconLayout.SetFocused(nullptr);
}

void cTableCollectionComponent::OnGainKeyboardFocus() {
    for (int k = 0; k < m_SelectionCount; ++k)
        if (cCollectionIconComponent* icon = GetIcon(m_Selection[k]))
            icon->OnGainKeyboardFocus();
}

void cTableCollectionComponent::OnLoseKeyboardFocus() {
    for (int k = 0; k < m_SelectionCount; ++k)
        if (cCollectionIconComponent* icon = GetIcon(m_Selection[k]))
            icon->OnLoseKeyboardFocus();
}

void cTableCollectionComponent::OnTouchEnter(int) {
    m_NavNode.SetFocused();
}

// Tests the icon area and not the single icons, which are registered for touch separately in
// AddTo.
bool cTableCollectionComponent::CheckTouch(const GUI::sTouchEventData& event) const {
    if (!m_IconArea.IsValid())
        return false;
    return m_IconArea.IntersectSegmentMin(event.rayOrigin, event.rayDirection) < 1.5f;
}

void cTableCollectionComponent::AddTo(GUI::cGUITouchHandler* list) {
    // Registers all icons, including those not in use now, because a later rebuild may bring them
    // into the grid without another call here.
    for (int i = 0; i < m_IconGroup.GetComponentCount(); ++i)
        if (cCollectionIconComponent* icon = GetIcon(i))
            icon->AddTo(list);
}
