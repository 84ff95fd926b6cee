/*
 * Shows a page of a data source's items in a fixed set of row components and moves a cursor or the
 * page by buttons, touch or a scroll bar. The state is the item at the top of the page plus the
 * cursor's row within it, so the selected item is their sum. Input changes that pair, Refresh has
 * the data source fill the rows from it, and events tell listeners. In animated lists a selector
 * tracks the top item and a fraction of a row, and Update turns these into the page and the pose
 * of the row strip. Update also compares the source's revision with the last one seen, so changed
 * data redraws without a call to the list.
 */
#include "GUI/Components/GUIListBox.h"

#include "GUI/GUIHooks.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"

QO_RTI_DEFINE(cGUIListBox, "cGUIListBox");

namespace {
constexpr float kAnimEpsilon = 0.000001f;
int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

// ---- scroll-bar target ----------------------------------------------------------------------

void tBasicScrollBarTarget<cGUIListBox>::SetScrollPos(float p) {
    m_Owner->ScrollBar_SetScrollPos(p);
}

float tBasicScrollBarTarget<cGUIListBox>::GetScrollPos() const {
    // The range is the number of steps the top can take: 30 items in 10 rows give 20, so top 5
    // with the strip halfway to the next row is 5.5 / 20 = 0.275. A list that fits its page
    // reports the middle.
    const int range = m_Owner->Count() - m_Owner->m_Desc.m_Rows;
    if (range < 1)
        return 0.5f;
    return (float(m_Owner->m_Top) + m_Owner->m_Selector.m_AnimPosition) / float(range);
}

float tBasicScrollBarTarget<cGUIListBox>::GetScrollRangeSize() const {
    if (!m_Owner->m_DataSource || m_Owner->m_Desc.m_Rows <= 0)
        return 0.0f;
    // The content length in pages, for example 3 for 30 items in 10 rows.
    return float(m_Owner->Count()) / float(m_Owner->m_Desc.m_Rows);
}

bool tBasicScrollBarTarget<cGUIListBox>::IsEnabled() const {
    return m_Owner->m_DataSource && m_Owner->Count() > m_Owner->m_Desc.m_Rows;
}

void tBasicScrollBarTarget<cGUIListBox>::OnNext() {
    m_Owner->ScrollBar_OnNext();
}
void tBasicScrollBarTarget<cGUIListBox>::OnPrev() {
    m_Owner->ScrollBar_OnPrev();
}

// ---- cGUIListBox ----------------------------------------------------------------------------

cGUIListBox::cGUIListBox(GUI::cGUIComponentGroup* group, const sDescriptor& descriptor,
                         const Qo::SharedPointer<cHandlerInterface>& dataSource,
                         Qo::SharedPointer<cGUIQOMovie>& movie, const Qo::PureString& nodeName, int id)
    : cBasicNavComponent(group, movie, nodeName, id), m_DataSource(dataSource), m_Desc(descriptor) {}

cGUIListBox::cGUIListBox() {}

bool cGUIListBox::CursorShown() const {
    return !m_Desc.m_NoCursor && (IsFocused() || !m_Desc.m_CursorOnlyWhenFocused);
}

void cGUIListBox::PlaySound() const {
    GUI::gGUIHooks.navigationSound();
}

void cGUIListBox::ReadRows(int bound) {
    // The bound counts the spare rows on both sides of the page: 7 rows with one spare on each
    // side leave 5 regular ones. The other methods test for a row count below 1 before they touch
    // rows or scroll.
    m_Desc.m_Rows = bound - 2 * Spare();
    if (m_Desc.m_Rows < 1) {
        // Inert: no negative row reaches the data source.
        m_Desc.m_Rows = 0;
        if (!m_LoggedInert) {
            m_LoggedInert = true;
            GUILogMovie("list box %n: fewer than one regular row; the list stays inert",
                        Qo::PureString(m_NodeName));
        }
    }
}

void cGUIListBox::Initialize() {
    if (m_DataSource)
        ReadRows(m_DataSource->Initialize(m_RowGroup, m_RowTouch, m_NodeOwner));
    m_RowGroup.Initialize();
}

void cGUIListBox::PostInitialize() {
    SetupNodes();
    m_RowGroup.PostInitialize();
    m_RowGroup.SetEventReceiver(
        Qo::DelegateBaseVoid2<int, int>::create<cGUIListBox, &cGUIListBox::OnComponentEvent>(*this));
}

void cGUIListBox::SetupNodes() {
    if (m_Desc.m_Animated && m_NodeOwner.IsValid())
        m_RowScrollAnim.Set(m_NodeOwner.m_Movie, m_NodeOwner.GetNodeByName(Qo::PureString("RowScrollAnim")));
    else
        m_RowScrollAnim.Invalidate();
}

// Poses the row strip at a fraction of the way to the next item by mapping it onto clip 0: a clip
// from 2 to 4 at fraction 0.25 is applied at 2.5.
void cGUIListBox::SetAnimTime(float fraction) {
    cGameGUIQOAnim* anim = m_RowScrollAnim.AsAnim();
    if (anim == nullptr || !anim->IsInitialized())
        return;
    anim->ActivateClip(0);
    const float t0 = anim->m_ClipStart;
    const float t1 = anim->m_ClipEnd;
    anim->m_Iterator.setToAndApply(t0 + fraction * (t1 - t0));
}

// The selector's fraction and the strip's pose must agree, so both return to zero together
// whenever the page jumps instead of gliding.
void cGUIListBox::ResetAnimPosition() {
    m_Selector.SetAnimPosition(0.0f);
    SetAnimTime(0.0f);
    m_NodeOwner.InvalidateWorldMatrix();
}

void cGUIListBox::Activate() {
    if (IsFlagSet(GUI::ComponentFlag_Active))
        return;
    // The flag is set before the rest because Refresh at the end fills no rows while it is clear.
    m_Flags |= GUI::ComponentFlag_Active;
    if (m_Desc.m_Animated)
        SetAnimTime(0.0f);
    m_RowGroup.Activate();
    m_TouchNode.Activate();
    if (m_Desc.m_Animated) {
        m_Selector.SetupTouchScroller(m_Desc.m_Rows);
        m_Selector.Unlock();
        UpdateSelector();
    }
    m_ButtonScroll = false;
    Refresh();
}

void cGUIListBox::Deactivate() {
    if (!IsFlagSet(GUI::ComponentFlag_Active))
        return;
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    m_RowGroup.Deactivate();
    if (m_Desc.m_Animated)
        m_Selector.Lock();
    m_TouchNode.Deactivate();
}

// Unlike Deactivate this does not test the active flag, so it completes the shutdown whether or
// not Deactivate ran before.
void cGUIListBox::Deactivated() {
    m_RowGroup.Deactivated();
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    if (m_Desc.m_Animated)
        m_Selector.Lock();
    m_TouchNode.Deactivate();
}

bool cGUIListBox::IsProcessing() const {
    return IsFlagSet(Flag_Deactivating) || m_RowGroup.IsActive() || m_Selector.IsProcessing();
}

void cGUIListBox::Refresh() {
    if (!IsFlagSet(GUI::ComponentFlag_Active)) {
        if (m_DataSource)
            m_SeenRevision = m_DataSource->m_Revision - 1;
        return;
    }
    if (!m_DataSource || m_Desc.m_Rows < 1)
        return;
    cHandlerInterface& ds = *m_DataSource;
    const int a = Spare();
    ds.PreUpdate();
    const bool shown = CursorShown();
    // Rows are numbered from the first spare one. With top 4, 5 regular rows and one spare on each
    // side, rows 0 to 6 show items 3 to 9. At the ends of the list the item index can be -1 or
    // reach the item count, and SetupRow must cope with that.
    for (int r = 0; r < m_Desc.m_Rows + 2 * a; ++r)
        ds.SetupRow(m_RowGroup, r, m_Top - a + r, shown && r == m_Selected + a);
    ds.PostUpdate();
    UpdateSelector();
    const int count = ds.GetDataSize();
    const bool reset = ds.m_ResetCount != m_SeenResetCount;
    // Seen first, so the nested refresh of the return to item 0 ends at once.
    m_SeenRevision = ds.m_Revision;
    m_SeenResetCount = ds.m_ResetCount;
    // The selection returns to item 0 when the data shrank below the selected item or the source
    // counted a reset. An empty list without a reset keeps its state.
    if ((m_Top + m_Selected >= count && count > 0) || reset) {
        if (m_Desc.m_Animated) {
            m_Selector.ForceStop();
            ResetAnimPosition();
        }
        SetSelection(0);
    }
}

void cGUIListBox::UpdateSelector() {
    if (!m_Desc.m_Animated)
        return;
    const int count = Count();
    if (count > m_Desc.m_Rows) {
        // The selector counts from 1 and selects the top item, not the cursor: 10 items in 4 rows
        // give 7 positions, where position 1 is top 0 and position 7 is top 6. A list that fits
        // has a single position and cannot scroll.
        m_Selector.SetRange(count - m_Desc.m_Rows + 1);
        m_Selector.SetSelection(m_Top + 1);
    } else {
        m_Selector.SetRange(1);
        m_Selector.SetSelection(1);
    }
}

void cGUIListBox::Update(float dt) {
    if (m_DataSource && m_DataSource->m_Revision != m_SeenRevision)
        Refresh();
    m_RowTouch.Update(dt);
    m_RowGroup.Update(dt);
    if (m_Desc.m_Animated && m_Desc.m_Rows >= 1) {
        // The frame a glide comes to rest without crossing an item reports no change; it still
        // poses the strip at its last fraction and ends the move.
        const bool wasWorking = m_Selector.m_Mode != cAbstractSelector::Mode_Idle;
        m_Selector.Process(dt);
        if (wasWorking || m_Selector.IsProcessing()) {
            const float f = m_Selector.m_AnimPosition;
            SetAnimTime(f);
            const int rows = m_Desc.m_Rows;
            const int count = Count();
            if (m_ButtonScroll) {
                if (m_Selector.m_Changed) {
                    // In a glide started by a button the cursor's row stays and the page moves
                    // beneath it, so the selected item changes with the top.
                    m_Top = m_Selector.m_Selection - 1;
                    Refresh();
                    GenerateEvent(Event_Changed);
                }
            } else if (m_Selector.m_Changed) {
                // Keep the selected item while the page moves.
                int item = m_Top + m_Selected;
                const int s = m_Selector.m_Selection;
                // With top 3 and row 2 the item is 5; when the selector moves to 5, the top
                // becomes 4 and the row 1, still item 5. The row is clamped to the page, so an
                // item scrolled out of view hands the cursor to the edge row.
                m_Top = s - 1;
                if (s < 1) {
                    item += s - 1;
                    m_Top = 0;
                }
                if (s > count)
                    m_Top = count - 1;
                m_Selected = Clamp(item - m_Top, 0, rows - 1);
                if (m_Top + m_Selected >= count)
                    m_Selected = count - 1 - m_Top;
                Refresh();
                GenerateEvent(Event_Changed);
            } else {
                // Keep the cursor on fully visible rows.
                const int low = f > m_Desc.m_FirstRowThreshold ? 1 : 0;
                const int high = f < m_Desc.m_LastRowThreshold ? rows - 2 : rows - 1;
                const int moved = Clamp(m_Selected, low, high);
                if (moved != m_Selected) {
                    m_Selected = moved;
                    if (CursorShown() && m_DataSource)
                        m_DataSource->SetFocused(m_RowGroup, moved + 1, m_Top + moved);
                    GenerateEvent(Event_Changed);
                }
            }
            if (m_Selector.m_Mode == cAbstractSelector::Mode_Idle) {
                m_ButtonScroll = false;
                // Passing the current row sends no change event but puts the focus visual back and
                // brings the selector in line with the final top.
                MoveSelection(m_Selected);
            }
            m_NodeOwner.InvalidateWorldMatrix();
        }
    }
    // Clearing this here limits the list's own button handling to one accepted event between two
    // updates.
    m_Flags &= ~uint32_t(Flag_HandledThisFrame);
}

// Steps forward by one item, or by one top position when there is no cursor. A held button stops
// at the end; only a fresh press wraps to the start, and only if wrapping is on.
void cGUIListBox::OnNext(bool repeat) {
    const int c = Count();
    const int rows = m_Desc.m_Rows;
    if (c < 2 || rows < 1)
        return;
    const float anim = m_Selector.m_AnimPosition;
    if (m_Desc.m_NoCursor) {
        const int maxTop = c - rows;
        const int before = m_Top;
        if (m_Top < maxTop) {
            ++m_Top;
            // A strip resting between two rows glides the remaining part to the end. Rows are not
            // refreshed here, since Update does that when the selector reports the change.
            if (m_Top == maxTop && anim > kAnimEpsilon) {
                m_Selected = rows - 1;
                m_ButtonScroll = true;
                PlaySound();
                m_Selector.ScrollToNext();
                return;
            }
        } else {
            m_Top = ((repeat || !m_Desc.m_Wrap) && maxTop >= 1) ? maxTop : 0;
        }
        if (m_Top != before) {
            PlaySound();
            Refresh();
        }
        return;
    }
    const int item = m_Top + m_Selected;
    int next;
    if (item < c - 1) {
        next = item + 1;
        // The last item is reached by a glide when the strip is off its rest position. With 10
        // items, 4 rows, top 5 and row 3, the cursor stays on row 3, which becomes item 9 once the
        // glide brings the top to 6.
        if (next == c - 1 && next - m_Top >= rows - 1 && anim > kAnimEpsilon) {
            m_Selected = rows - 1;
            m_ButtonScroll = true;
            m_Selector.ScrollToNext();
            PlaySound();
            return;
        }
    } else {
        next = (!repeat && m_Desc.m_Wrap) ? 0 : c - 1;
    }
    if (next != item) {
        PlaySound();
        SetSelection_(next);
    }
}

// The mirror of OnNext, except that without a cursor the page stops at the top and does not wrap.
void cGUIListBox::OnPrev(bool repeat) {
    const int c = Count();
    const int rows = m_Desc.m_Rows;
    if (c < 2 || rows < 1)
        return;
    const float anim = m_Selector.m_AnimPosition;
    if (m_Desc.m_NoCursor) {
        const int before = m_Top;
        const int top = m_Top - 1 < 0 ? 0 : m_Top - 1;
        // This also holds when the top is already 0 but the strip is partly scrolled, so the first
        // row glides fully into view.
        if (top == 0 && anim > kAnimEpsilon) {
            m_Top = top;
            m_Selected = 0;
            m_ButtonScroll = true;
            m_Selector.ScrollToPrev();
            PlaySound();
            return;
        }
        m_Top = top;
        if (m_Top != before) {
            PlaySound();
            Refresh();
        }
        return;
    }
    const int item = m_Top + m_Selected;
    int next;
    if (item <= 0) {
        next = (!repeat && m_Desc.m_Wrap) ? c - 1 : 0;
    } else if (item == 1 && anim > kAnimEpsilon) {
        m_Selected = 0;
        m_ButtonScroll = true;
        m_Selector.ScrollToPrev();
        PlaySound();
        return;
    } else {
        next = item - 1;
    }
    if (next != item) {
        SetSelection_(next);
        PlaySound();
    }
}

// Moves the cursor within the current page without refilling the rows. An inactive list just
// stores the row, with no visual and no event.
void cGUIListBox::MoveSelection(int row) {
    const bool changed = row != m_Selected;
    m_Selected = row;
    if (!IsFlagSet(GUI::ComponentFlag_Active))
        return;
    if (CursorShown() && m_DataSource)
        m_DataSource->SetFocused(m_RowGroup, row + Spare(), m_Top + row);
    UpdateSelector();
    if (changed)
        GenerateEvent(Event_Changed);
}

void cGUIListBox::SetSelection(int top, int row) {
    const int count = Count();
    if (top < 0 || top > count)
        return;
    // Lower bound first, then the upper: an empty list leaves the cursor at -1.
    int item = top + row;
    // The item is clamped rather than the row: top 6 and row 3 in a list of 8 give item 7, so the
    // cursor lands on row 1.
    if (item < 0)
        item = 0;
    if (item > count - 1)
        item = count - 1;
    if (top == m_Top) {
        MoveSelection(item - top);
        return;
    }
    m_Top = top;
    m_Selected = item - top;
    if (IsFlagSet(GUI::ComponentFlag_Active)) {
        Refresh();
        UpdateSelector();
        GenerateEvent(Event_Changed);
    }
}

void cGUIListBox::SetSelection(int index) {
    const int count = Count();
    if (!m_DataSource || count == 0)
        return;
    const int rows = m_Desc.m_Rows;
    const int i = Clamp(index, 0, count - 1);
    // Puts the item in the middle of the page where the ends allow it: with 20 items and 5 rows,
    // index 10 gives top 8 and row 2, and index 19 gives top 15 and row 4. The lower clamp must
    // come last, because a list shorter than its page makes the upper limit negative.
    int top = i - rows / 2;
    if (top > count - rows)
        top = count - rows;
    if (top < 0)
        top = 0;
    SetSelection(top, i - top);
}

// Scrolls no further than needed to show the item. With 5 rows and top 3, index 9 gives top 5 and
// row 4, while index 2 gives top 2 and row 0.
void cGUIListBox::SetSelection_(int index) {
    const int rows = m_Desc.m_Rows;
    const int d = index - m_Top;
    if (d >= 0 && d < rows) {
        MoveSelection(d);
        return;
    }
    if (d < 0)
        SetSelection(index, 0);
    else
        SetSelection(index - rows + 1, rows - 1);
    // The page has jumped, so a leftover fraction would show the new rows displaced.
    ResetAnimPosition();
}

void cGUIListBox::SetLBData(const Qo::SharedPointer<cHandlerInterface>& dataSource) {
    m_DataSource = dataSource;
    if (m_DataSource) {
        ReadRows(m_DataSource->OnMovieChanged(m_RowGroup, m_RowTouch, m_NodeOwner));
        const int count = Count();
        if (count > m_Desc.m_Rows) {
            // The new source may hold fewer items or offer a different number of rows, so the top
            // is limited to the last full page before the selection is applied.
            if (m_Top > count - m_Desc.m_Rows)
                m_Top = count - m_Desc.m_Rows;
        } else {
            m_Top = 0;
        }
        SetSelection(m_Top, m_Selected);
    }
    if (IsFlagSet(GUI::ComponentFlag_Active))
        Refresh();
}

void cGUIListBox::SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) {
    cBasicNavComponent::SetMovie(movie);
    if (!m_DataSource)
        return;
    ReadRows(m_DataSource->OnMovieChanged(m_RowGroup, m_RowTouch, m_NodeOwner));
    const int count = Count();
    if (count > m_Desc.m_Rows) {
        if (m_Top > count - m_Desc.m_Rows)
            m_Top = count - m_Desc.m_Rows;
    } else {
        m_Top = 0;
    }
    // An inactive list keeps this adjusted pair until Activate fills the rows from it.
    if (m_Selected >= m_Desc.m_Rows)
        m_Selected = m_Desc.m_Rows - 1;
    if (IsFlagSet(GUI::ComponentFlag_Active)) {
        SetSelection(m_Top, m_Selected);
        // The rebound rows, and a top the clamp moved, show their items only once set up.
        Refresh();
    }
}

bool cGUIListBox::OnButtonEvent(GUI::sButtonEventData& event) {
    if (!IsFlagSet(ComponentFlag_NavEnabled))
        return false;
    // The data source sees the event first, even if the list has already handled one since the
    // last update.
    if (m_DataSource && m_DataSource->OnButtonEvent(event)) {
        m_Flags |= Flag_HandledThisFrame;
        return true;
    }
    if (IsFlagSet(Flag_HandledThisFrame) || !m_Selector.IsButtonScrollAllowed() ||
        event.flags == GUI::ButtonFlag_Held)
        return false;
    const bool repeat = event.flags == GUI::ButtonFlag_Repeat;
    if (event.button == m_Desc.m_SelectButton) {
        // A held select button does not choose again and again; the repeat is reported as
        // unhandled.
        if (repeat)
            return false;
        GenerateEvent(Event_Chosen);
    } else if (event.button == m_Desc.m_NextButton) {
        OnNext(repeat);
    } else if (event.button == m_Desc.m_PrevButton) {
        OnPrev(repeat);
    } else {
        return false;
    }
    m_Flags |= Flag_HandledThisFrame;
    return true;
}

void cGUIListBox::OnFocused() {
    m_Flags |= ComponentFlag_Focused;
    if (m_DataSource)
        m_DataSource->OnFocused(m_RowGroup, m_Selected + Spare(), m_Top + m_Selected);
    GenerateEvent(Event_FocusGot);
}

void cGUIListBox::OnFocusLost() {
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    if (m_DataSource)
        m_DataSource->OnFocusLost(m_RowGroup, m_Selected + Spare(), m_Top + m_Selected);
    GenerateEvent(Event_FocusLost);
}

bool cGUIListBox::OnTouchEvent(GUI::sTouchEventData& event) {
    if (m_Desc.m_Animated) {
        // In an animated list the selector decides: rows see just the touches it accepts, and
        // their own answer is ignored.
        if (!m_Selector.OnTouchEvent(event))
            return false;
        m_RowTouch.OnTouch(event);
        return true;
    }
    return m_RowTouch.OnTouch(event);
}

void cGUIListBox::OnTouchEnter(int touchId) {
    m_Selector.OnTouchEnter(touchId);
}
void cGUIListBox::OnTouchLeave(int touchId) {
    m_Selector.OnTouchLeave(touchId);
}

void cGUIListBox::OnGesture(GUI::sGestureData& gesture) {
    if (m_Desc.m_Animated)
        m_Selector.OnGesture(gesture);
    m_RowTouch.OnGesture(gesture);
}

void cGUIListBox::OnComponentEvent(int kind, int id) {
    if (!m_DataSource)
        return;
    // Row ids include the spare rows, so with one spare on each side id 3 is row 2. A spare row
    // above the page gives a negative row and is ignored, as is a row past the last item.
    const int row = id - Spare();
    if (row < 0 || m_Top + row >= Count())
        return;
    switch (kind) {
    // Kind 0 selects a row first and chooses it when it is already selected, kind 1001 selects and
    // chooses at once, and kind 1 reports a change even if the cursor was already there.
    case 0:
        if (row == m_Selected)
            GenerateEvent(Event_Chosen);
        else
            MoveSelection(row);
        break;
    case 1001:
        if (row != m_Selected)
            MoveSelection(row);
        GenerateEvent(Event_Chosen);
        break;
    case 1:
        if (row != m_Selected)
            MoveSelection(row);
        GenerateEvent(Event_Changed);
        break;
    default:
        break; // other kinds are not expected from rows
    }
}

void cGUIListBox::ScrollBar_SetScrollPos(float p) {
    const int range = Count() - m_Desc.m_Rows;
    // The inverse of GetScrollPos, rounded to a whole item: a range of 20 at 0.52 gives 10.9, cut
    // to top 10. A list shorter than its page has a negative range and gets top 0.
    const int top = Clamp(int(float(range) * p + 0.5f), 0, range < 0 ? 0 : range);
    // The glide is stopped and the fraction cleared before the jump, otherwise the next Update
    // would carry on from the old motion.
    m_Selector.Stop(false);
    ResetAnimPosition();
    SetSelection(top, m_Selected);
}

void cGUIListBox::ScrollBar_OnNext() {
    if (!m_Selector.IsProcessing())
        OnNext(true);
}

void cGUIListBox::ScrollBar_OnPrev() {
    if (!m_Selector.IsProcessing())
        OnPrev(true);
}
