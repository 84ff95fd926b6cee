/*
 * Shows the visible tables as a grid of icons that scrolls sideways by columns, and tracks which
 * icon has the focus. Activation sorts the tables into the rows of m_Matrix; each dial option then
 * stands for one column, and a change of dial position decides which columns have their icons set
 * up, placed or deactivated. A matrix cell, its icon's index and its icon's id share one number,
 * row * Columns + column. The focus is kept as a row and a column counted from m_FirstVisible,
 * which the dial rewrites as it scrolls. The matrix has to be built before the options, and the
 * options before a dial position is handled.
 */
#include "KEL_GUI/Components/CTRTableCollectionComponent.h"

#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/KELGUILog.h"
#include "Qo/Model.h"
#include "Qo/TransformableKinds.h"

QO_RTI_DEFINE(cCTRTableCollectionComponent, "cCTRTableCollectionComponent");

namespace {

constexpr float kHalf = 0.35f;         // half an option
constexpr float kWindowShift = 0.175f; // a quarter option: where the view's window starts
// Margin past a column's start before it counts as the first visible one, so that a position right
// on a border does not switch columns yet.
constexpr float kPastStart = 0.01f;

} // namespace

cCTRTableCollectionComponent::cCTRTableCollectionComponent(GUI::cGUIComponentGroup* group,
                                                           const Qo::SharedPointer<cGUIQOMovie>& movie,
                                                           const Qo::PureString& nodeName, int id)
    : cLinearSwitchBaseComponent(group, movie, nodeName, id) {
    m_Axis = Axis_Horizontal;
    // -1 marks a cell without a table; 0 would read as a context id.
    for (auto& row : m_Matrix)
        for (int32_t& cell : row)
            cell = -1;
}

cCTRTableCollectionComponent::cCTRTableCollectionComponent() {
    m_Axis = Axis_Horizontal;
    for (auto& row : m_Matrix)
        for (int32_t& cell : row)
            cell = -1;
}

cCTRTableCollectionComponent::~cCTRTableCollectionComponent() {
    m_Placeholder.Destroy();
}

// Icons exist only once the icon movie could be made, so the result may be null and callers check
// it before use.
cCollectionIconComponent* cCTRTableCollectionComponent::GetIcon(int index) const {
    return static_cast<cCollectionIconComponent*>(
        m_IconGroup.GetComponentByIndex(index, &cCollectionIconComponent::s_ClassRTI));
}

void cCTRTableCollectionComponent::Initialize() {
    cLinearSwitchBaseComponent::Initialize();
    m_Placeholder.Create(Qo::PureString("gui_table_icon.qot"), true);
    const Qo::SharedPointer<cGUIQOMovie>& owner = m_NodeOwner.m_Movie;
    // The icon movie borrows the graphics library and scene of the movie that holds the dial.
    // Without them or the GUI host no icons are made, and the methods below then find nothing to
    // show.
    if (!m_IconMovie && owner && owner->m_GraphicsLib != nullptr && owner->m_Scene != nullptr &&
        GUI::gGUI.m_Host != nullptr) {
        m_IconMovie = Qo::SharedPointer<cGUIQOMovie>(new cGUIQOMovie(Qo::PureString("table_icon.cfg")));
        m_IconMovie->Initialize(GUI::gGUI.m_Host->GetLoadRepository(), owner->m_GraphicsLib, owner->m_Scene);
        // Done before the cloning below, because each icon gets its own texture later and clones
        // sharing a material would all show the same one.
        cCollectionIconComponent::GiveClonesTheirOwnMaterials(*m_IconMovie, *owner->m_GraphicsLib);
    }
    // Starting at the present component count keeps a repeated Initialize from adding icons twice.
    // Icon 0 uses the loaded movie itself, the others use clones of it.
    if (m_IconMovie)
        for (int i = m_IconGroup.GetComponentCount(); i < Icons; ++i) {
            Qo::SharedPointer<cGUIQOMovie> movie =
                i == 0 ? m_IconMovie : Qo::SharedPointer<cGUIQOMovie>(m_IconMovie->Clone());
            // shown column by column as the dial brings them into view
            auto* icon = new cCollectionIconComponent(&m_IconGroup, movie, i);
            icon->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
        }
    m_IconGroup.Initialize();
}

void cCTRTableCollectionComponent::PostInitialize() {
    m_Placeholder.Upload();
    cLinearSwitchBaseComponent::PostInitialize();
    m_IconGroup.SetEventReceiver(
        Qo::DelegateBaseVoid2<int, int>::create<cCTRTableCollectionComponent,
                                                &cCTRTableCollectionComponent::OnComponentEvent>(*this));
    m_IconGroup.PostInitialize();
    for (int i = 0; i < m_IconGroup.GetComponentCount(); ++i)
        if (cCollectionIconComponent* icon = GetIcon(i))
            icon->m_NavNode.m_Layout = &m_IconLayout;
}

// ---- the matrix ----

int cCTRTableCollectionComponent::GetNextVisible(int listIndex) {
    // The search includes listIndex itself, so a caller that wants the following table passes
    // listIndex + 1. The -1 at the end of the list is what stops the loops in AddTable and
    // CreateMatrix.
    for (int i = listIndex < 0 ? 0 : listIndex; i < gTableInfoHolder.GetTableInfoCount(); ++i)
        if (gTableInfoHolder.GetTableInfo(i)->IsVisible())
            return i;
    return -1;
}

// m_RowCount[row] is both the row's length, with its empty first cell, and the next free column. A
// full row leaves the table out, and the warning is logged once, as CreateMatrix does not reset
// the flag.
void cCTRTableCollectionComponent::PlaceInRow(int row, int contextId) {
    if (m_RowCount[row] >= Columns) {
        // the first slot of a row stays empty: a row holds 19 tables
        if (!m_ReportedOverflow)
            KELGUILogWarning("dial collection: row %n is full; table %n and later ones left out",
                             Qo::fs32(row), Qo::fs32(contextId));
        m_ReportedOverflow = true;
        return;
    }
    m_Matrix[row][m_RowCount[row]++] = contextId;
}

// Places one table and the visible tables right after it that share its category, then leaves
// listIndex at the next table to place, or at -1.
void cCTRTableCollectionComponent::AddTable(int& listIndex) {
    int row = 0;
    // The shortest row wins, and the upper one on a tie: lengths 3, 2, 2 give row 1.
    for (int r = 1; r < Rows; ++r)
        if (m_RowCount[r] < m_RowCount[row])
            row = r;
    Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.GetTableInfo(listIndex);
    PlaceInRow(row, entry->contextId);
    const int group = entry->guiCategory;
    listIndex = GetNextVisible(listIndex + 1);
    // A category stays in one row even when that row becomes the longest. Category -1 means no
    // category, so such tables are spread one by one.
    while (group != -1 && listIndex >= 0 && gTableInfoHolder.GetTableInfo(listIndex)->guiCategory == group) {
        PlaceInRow(row, gTableInfoHolder.GetTableInfo(listIndex)->contextId);
        listIndex = GetNextVisible(listIndex + 1);
    }
}

void cCTRTableCollectionComponent::CreateMatrix() {
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c)
            m_Matrix[r][c] = -1;
        // Counting from 1 keeps column 0 empty in each row.
        m_RowCount[r] = 1;
    }
    for (int i = GetNextVisible(0); i >= 0;)
        AddTable(i);
    m_WidestRow = 0;
    for (int r = 0; r < Rows; ++r)
        if (m_RowCount[r] > m_WidestRow)
            m_WidestRow = m_RowCount[r];
    // The last column that may stand first in view. It is at least 1, so the dial keeps a range to
    // move in even when all tables fit.
    const int largest = m_WidestRow - VisibleColumns;
    m_MaxFirstVisible = static_cast<signed char>(largest > 1 ? largest : 1);
}

int cCTRTableCollectionComponent::FindTable(int contextId) const {
    // Without this check -1 would match the first empty cell.
    if (contextId == -1)
        return -1;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c)
            if (m_Matrix[r][c] == contextId)
                return r * Columns + c;
    return -1;
}

// ---- activation ----

void cCTRTableCollectionComponent::Activate() {
    m_IconGroup.Activate();
    // The matrix and m_FirstVisible must be ready before the base activation, since InitOptions
    // takes the option count and the starting position from them.
    CreateMatrix();
    const int place = FindTable(gActiveTableID);
    const int column = place >= 0 ? place % Columns : 0;
    m_FocusRow = static_cast<signed char>(place >= 0 ? place / Columns : 0);
    // The active table's column goes first in view if the dial can scroll that far; otherwise the
    // focus moves right by the rest. With a limit of 4, column 6 gives first column 4 and focus
    // column 2, while column 3 gives 3 and 0.
    m_FirstVisible = static_cast<signed char>(column < m_MaxFirstVisible ? column : m_MaxFirstVisible);
    m_FocusColumn = static_cast<signed char>(column - m_FirstVisible);
    m_CurrentTable = gActiveTableID;
    m_IconLayout.SetFocused(nullptr);
    m_IconLayout.OnActivate();
    m_IconLayout.Enable();
    cLinearSwitchBaseComponent::Activate();
}

void cCTRTableCollectionComponent::InitOptions() {
    m_Options.removeAll();
    float start = 0.0f;
    // Column c lies at option index c + 1, because the list opens with an option for column -1.
    for (int column = -1; column <= m_MaxFirstVisible + 5; ++column) {
        sOption& o = m_Options.add();
        o.start = o.position = start;
        o.size = kOptionWidth;
        o.end = start + kOptionWidth;
        o.column = column;
        start = o.end;
    }
    // The last option is made empty like the first, so both ends of the dial carry no icons.
    m_Options[m_Options.getCount() - 1].column = -1;
    m_TotalLength = start;
    // Option 2 is column 1. The limits are the centres of column 0 and of column
    // m_MaxFirstVisible: with options 0.7 wide and a limit of 4, third is 1.4 and the range runs
    // from 1.05 to 3.85.
    const float third = m_Options[2].position;
    m_MinPosition = m_MinTarget = third - kHalf;
    m_MaxPosition = m_MaxTarget = third + float(m_MaxFirstVisible - 1) * kOptionWidth + kHalf;
    // the dial starts at the first visible column
    const sOption& reference = m_Options[m_FirstVisible + 1];
    m_Position = reference.position + kHalf;
    // Position and target are set together so that the dial starts at rest instead of scrolling
    // there.
    m_Scroller.m_Pos = m_Scroller.m_Target = m_Position;
    m_FirstActivation = false;
}

Qo::Point2_float cCTRTableCollectionComponent::GetOptionInfo(int optionIndex) const {
    if (optionIndex < 0 || optionIndex >= m_Options.getCount())
        return Qo::Point2_float{0.0f, 0.0f};
    const sOption& o = m_Options[optionIndex];
    return Qo::Point2_float{o.position + o.size * 0.5f, o.size};
}

void cCTRTableCollectionComponent::MyAddOptionsTo(Qo::DynamicArray<sVisibleOption>& list, float from,
                                                  float length) {
    for (int i = 0; i < m_Options.getCount(); ++i) {
        const sOption& o = m_Options[i];
        // Options that merely touch the window's edge are left out. With options 0.7 wide, a
        // window from 0.875 of length 2.8 takes options 1 to 5, which span 0.7 to 4.2.
        if (o.end > from && o.start < from + length) {
            sVisibleOption& v = list.add();
            v.m_OptionIndex = i;
            v.m_Size = o.size;
            v.m_Position = o.position;
        }
    }
}

void cCTRTableCollectionComponent::OnDialPositionChanged() {
    // With a length of zero the wrapping loops below would not end.
    if (!(m_TotalLength > 0.0f))
        return;
    while (m_Position < 0.0f)
        m_Position += m_TotalLength;
    while (m_Position > m_TotalLength)
        m_Position -= m_TotalLength;
    // The window starts a quarter option before the dial position and wraps at zero: position 0.1
    // on a dial 5.6 long gives -0.075, then 5.525.
    float d = m_Position - kWindowShift;
    if (d < 0.0f)
        d += m_TotalLength;
    m_ScratchOptions.removeAll();
    MyAddOptionsTo(m_ScratchOptions, d, m_AreaLength);
    auto contains = [](const Qo::DynamicArray<sVisibleOption>& list, int index) {
        for (int i = 0; i < list.getCount(); ++i)
            if (list[i].m_OptionIndex == index)
                return true;
        return false;
    };
    // Runs backwards because entries are removed on the way. DeactivateVisibleOption looks the
    // column up in m_VisibleOptions, so it has to come before removeAt.
    for (int i = m_VisibleOptions.getCount() - 1; i >= 0; --i)
        if (!contains(m_ScratchOptions, m_VisibleOptions[i].m_OptionIndex)) {
            DeactivateVisibleOption(i);
            m_VisibleOptions.removeAt(i);
        }
    for (int i = 0; i < m_ScratchOptions.getCount(); ++i)
        if (!contains(m_VisibleOptions, m_ScratchOptions[i].m_OptionIndex)) {
            sVisibleOption& v = m_VisibleOptions.add();
            v.m_OptionIndex = m_ScratchOptions[i].m_OptionIndex;
            SetupVisibleOption(v, 0.0f);
        }
    // Columns that stay in view are not set up again, but they are all placed anew, as each offset
    // depends on the window's start.
    for (int i = 0; i < m_VisibleOptions.getCount(); ++i)
        UpdateVisibleOption(m_VisibleOptions[i], m_VisibleOptions[i].m_Position - d, d + 2.0f * kWindowShift);
}

void cCTRTableCollectionComponent::SetupVisibleOption(sVisibleOption& option, float offset) {
    const sOption& o = m_Options[option.m_OptionIndex];
    option.m_Size = o.size;
    option.m_Position = o.position + offset;
    if (o.column < 0)
        return;
    for (int r = 0; r < Rows; ++r) {
        cCollectionIconComponent* icon = GetIcon(o.column + r * Columns);
        if (icon == nullptr)
            continue;
        if (!icon->IsFlagSet(GUI::ComponentFlag_Active))
            icon->Activate();
        const int id = m_Matrix[r][o.column];
        Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(id);
        // An empty cell and a table whose entry is not found both show the placeholder and carry
        // table id -1.
        if (id == -1 || !entry)
            icon->SetTableID(-1, m_Placeholder.GetTexture(), nullptr);
        else
            icon->SetTableID(id, entry->GetIconTexture(), nullptr);
    }
}

void cCTRTableCollectionComponent::UpdateVisibleOption(const sVisibleOption& option, float offsetFromCentre,
                                                       float position) {
    const sOption& o = m_Options[option.m_OptionIndex];
    if (o.column < 0)
        return;
    const cGUIQORectangleAreaNode* area = m_AreaNode.AsArea();
    const float width = m_AreaLength;
    const float height = area != nullptr ? area->GetHeight() : 0.0f;
    // Measured from the middle of the area. For a resting first column with an option 0.7 wide the
    // offset is -0.175, so its centre lies 0.175 inside the left edge.
    const float x = o.start - o.position + o.size * 0.5f + offsetFromCentre - width * 0.5f;
    for (int r = 0; r < Rows; ++r) {
        cCollectionIconComponent* icon = GetIcon(o.column + r * Columns);
        cGUIQOModelNode* model =
            icon != nullptr ? cGUIQOMovieNode::AsModelNode(icon->m_NodeOwner.m_Node) : nullptr;
        if (model == nullptr)
            continue;
        Qo::Matrix_float m = Qo::Matrix_float::identity;
        // Row 0 lies a third of the height above the middle, row 1 on it and row 2 a third below.
        m.setTranslation(Qo::Vector3_float(x, height / 3.0f * float(1 - r), 0.0f));
        if (area != nullptr)
            model->m_PosSpace = area->m_Rectangle;
        model->SetOffsetMatrix(m);
        model->InvalidateWorldMatrix();
        model->ValidateWorldMatrix();
    }
    // The position passed in is the dial position plus a quarter option. At rest on a column's
    // centre that is 0.35 + 0.175 = 0.525 past its start, inside the 0.7 wide option, so this
    // column becomes the first visible one.
    if (position - o.start > kPastStart && position - o.start < o.size) {
        const int column = o.column < m_WidestRow ? o.column : m_WidestRow;
        m_FirstVisible = static_cast<signed char>(column < 0 ? 0 : column);
    }
}

// Goes through all icons instead of the visible options, so it does not depend on m_VisibleOptions
// being up to date.
void cCTRTableCollectionComponent::DeactivateVisibleOptions(bool) {
    for (int i = 0; i < m_IconGroup.GetComponentCount(); ++i)
        if (cCollectionIconComponent* icon = GetIcon(i))
            icon->Deactivate();
}

// The index counts in m_VisibleOptions, not in m_Options.
void cCTRTableCollectionComponent::DeactivateVisibleOption(int visibleIndex) {
    if (visibleIndex < 0 || visibleIndex >= m_VisibleOptions.getCount())
        return;
    const int column = m_Options[m_VisibleOptions[visibleIndex].m_OptionIndex].column;
    if (column < 0)
        return;
    for (int r = 0; r < Rows; ++r)
        if (cCollectionIconComponent* icon = GetIcon(column + r * Columns))
            icon->Deactivate();
}

// ---- focus and input ----

void cCTRTableCollectionComponent::FocusIcon() {
    // an icon taking the focus hands it to the collection, which focuses the icon: once
    cCollectionIconComponent* icon = GetIcon(GetFocusedIndex());
    if (icon != nullptr && m_IconLayout.GetFocusedNode() != &icon->m_NavNode)
        m_IconLayout.SetFocused(&icon->m_NavNode);
}

void cCTRTableCollectionComponent::OnFocused() {
    m_Flags |= ComponentFlag_Focused;
    // an icon that took the focus is handing it to the collection: it stays focused
    if (m_State == State_Idle && !m_TakingFocus)
        FocusIcon();
}

void cCTRTableCollectionComponent::OnFocusLost() {
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    m_IconLayout.SetFocused(nullptr);
}

void cCTRTableCollectionComponent::OnScrollStarted() {
    m_IconLayout.SetFocused(nullptr);
}

void cCTRTableCollectionComponent::OnScrollFinished() {
    m_State = State_Idle;
    FocusIcon();
}

// m_FocusColumn is left alone, so once the scroll ends OnScrollFinished focuses the icon that has
// moved into the same place on the screen. Prev does the same with the speed reversed.
void cCTRTableCollectionComponent::Next() {
    if (m_State != State_Idle)
        return;
    m_Scroller.m_Speed = kScrollSpeed;
    OnScrollStarted();
    FinishTouchSwitch();
}

void cCTRTableCollectionComponent::Prev() {
    if (m_State != State_Idle)
        return;
    m_Scroller.m_Speed = -kScrollSpeed;
    OnScrollStarted();
    FinishTouchSwitch();
}

bool cCTRTableCollectionComponent::OnButtonEvent(GUI::sButtonEventData& event) {
    // Buttons pressed during a scroll are reported as not handled and leave the focus row and
    // column unchanged.
    if (m_State != State_Idle)
        return false;
    if (event.flags == 2)
        return m_IconLayout.OnButtonEvent(event);
    switch (event.button) {
    case 4:
        m_FocusRow = static_cast<signed char>((m_FocusRow + 1) % Rows);
        break;
    case 7:
        // Adding Rows first keeps the remainder from going negative: with three rows, row 0 goes
        // to row 2.
        m_FocusRow = static_cast<signed char>((m_FocusRow + Rows - 1) % Rows);
        break;
    case 5:
        // At the edge of the view the columns scroll instead of the focus moving; the event counts
        // as handled either way.
        if (m_FocusColumn >= VisibleColumns - 1) {
            Next();
            return true;
        }
        ++m_FocusColumn;
        break;
    case 6:
        if (m_FocusColumn <= 0) {
            Prev();
            return true;
        }
        --m_FocusColumn;
        break;
    default:
        return m_IconLayout.OnButtonEvent(event);
    }
    FocusIcon();
    return true;
}

void cCTRTableCollectionComponent::OnComponentEvent(int kind, int id) {
    cCollectionIconComponent* icon = GetIcon(m_IconGroup.FindComponent(id));
    if (icon == nullptr)
        return;
    if (kind == CollectionIconEvent_Focused) {
        // Splits the id back into row and column: with 20 columns, id 27 is row 1, column 7, which
        // is focus column 2 when column 5 is first in view.
        m_FocusRow = static_cast<signed char>(id / Columns);
        m_FocusColumn = static_cast<signed char>(id % Columns - m_FirstVisible);
        icon->OnSelect(0, 1);
        // The flag tells OnFocused, which runs when the collection gets the focus, not to pick an
        // icon of its own, and it stops a second request from in here.
        if (!IsFocused() && !m_TakingFocus) {
            m_TakingFocus = true;
            m_NavNode.SetFocused();
            m_TakingFocus = false;
        }
        if (m_Group != nullptr)
            m_Group->OnComponentEvent(Event_IconFocused, m_ID);
        return;
    }
    if (kind == CollectionIconEvent_Click) {
        // an empty slot takes no focus: the focus stays where it was
        if (!icon->IsNavigationActive())
            return;
        m_IconLayout.SetFocused(&icon->m_NavNode);
        // Event_Open carries the icon's id, which is a cell number, whereas Event_IconFocused
        // carries the id of this component. Empty cells and group entries take the focus but open
        // nothing.
        if (icon->GetTableID() != -1 && !icon->IsGroupEntry() && m_Group != nullptr)
            m_Group->OnComponentEvent(Event_Open, id);
        return;
    }
    // An icon already deactivated, for instance because its column left the view, is not
    // deselected.
    if (kind == CollectionIconEvent_FocusLost && icon->IsFlagSet(GUI::ComponentFlag_Active))
        icon->OnDeselect(0, 1);
}

void cCTRTableCollectionComponent::Update(float dt) {
    cLinearSwitchBaseComponent::Update(dt);
    m_IconGroup.Update(dt);
}

void cCTRTableCollectionComponent::Deactivate() {
    cLinearSwitchBaseComponent::Deactivate();
    m_IconGroup.Deactivate();
}

void cCTRTableCollectionComponent::Deactivated() {
    cLinearSwitchBaseComponent::Deactivated();
    m_IconGroup.Deactivated();
}

bool cCTRTableCollectionComponent::IsProcessing() const {
    // Stays true while icons are active, even after the dial's own deactivating flag is gone.
    return IsFlagSet(GUI::ComponentFlag_Deactivating) || m_IconGroup.IsActive();
}

void cCTRTableCollectionComponent::AddTo(GUI::cGUITouchHandler* list) {
    cLinearSwitchBaseComponent::AddTo(list);
    if (list == nullptr)
        return;
    for (int i = 0; i < m_IconGroup.GetComponentCount(); ++i)
        if (cCollectionIconComponent* icon = GetIcon(i))
            icon->AddTo(list);
}
