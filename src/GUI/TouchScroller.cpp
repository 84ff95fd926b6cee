/*
 * Converts finger movement into a scroll position counted in items. Unlock binds and activates the
 * touch area, Process then samples it once per call and turns the change since the last sample
 * into items, and CheckSelectorPos brings the result back into range. SetRange must be given the
 * item counts before positions are checked against them.
 */
#include "GUI/TouchScroller.h"

#include "GUI/GUIQOMovieNodes.h"

#include <cmath>

void cTouchScroller::Init(const sDescriptor& d) {
    m_ItemWidth = d.m_ItemWidth;
    m_ItemHeight = d.m_ItemHeight;
    m_Reserved0 = d.m_Reserved0;
    m_Reserved1 = d.m_Reserved1;
    m_AreaNode = d.m_AreaNode;
    m_Filter = d.m_Filter;
    m_Wrap = d.m_Wrap;
    m_DragState = 0;
}

// An area 6 wide with 3 columns gives items 2 wide. A count of zero or less keeps the old size on
// that axis.
void cTouchScroller::SetupItemSize(int rows, int columns) {
    const cGUIQORectangleAreaNode* area = m_AreaNode != nullptr ? m_AreaNode->AsArea() : nullptr;
    if (area == nullptr)
        return;
    if (columns > 0)
        m_ItemWidth = area->GetWidth() / float(columns);
    if (rows > 0)
        m_ItemHeight = area->GetHeight() / float(rows);
}

// Pulls down a position past the new end; the lower bound and wrapping are left to
// CheckSelectorPos.
void cTouchScroller::SetRange(int x, int y) {
    m_RangeX = x;
    if (m_ScrollX > float(x))
        m_ScrollX = float(x);
    m_RangeY = y;
    if (m_ScrollY > float(y))
        m_ScrollY = float(y);
}

void cTouchScroller::SetScrollPosition(float x, float y) {
    m_ScrollX = x;
    m_ScrollY = y;
    CheckSelectorPos(m_ScrollX, m_RangeX);
    CheckSelectorPos(m_ScrollY, m_RangeY);
}

void cTouchScroller::CheckSelectorPos(float& pos, int range) const {
    const float r = float(range);
    if (m_Wrap) {
        if (range <= 0)
            return;
        if (std::isnan(pos)) {
            pos = 1.0f;
            return;
        }
        // With range 5, 0.4 becomes 5.4 and 6.2 becomes 1.2.
        const float i = std::trunc(pos);
        if (i == 0.0f)
            pos += r;
        else if (i > r)
            pos -= r;
        // Positions one drag step of several items out, or anywhere else, come back in.
        if (!(pos >= 1.0f && pos < r + 1.0f)) {
            if (!std::isfinite(pos)) {
                pos = 1.0f;
                return;
            }
            // With range 5, 12.5 arrives here as 7.5; fmod(6.5, 5) is 1.5, which gives 2.5.
            float inside = std::fmod(pos - 1.0f, r);
            if (inside < 0.0f)
                inside += r;
            pos = inside + 1.0f;
            // Rounding can lift the sum to r + 1, which is the same place as 1.
            if (!(pos < r + 1.0f))
                pos = 1.0f;
        }
        return;
    }
    if (std::isnan(pos) || std::trunc(pos) <= 0.0f)
        pos = 1.0f;
    else if (std::trunc(pos) >= r)
        pos = r;
}

void cTouchScroller::Process(float dt) {
    m_TouchArea.Update(dt);
    if (m_DragState == 0) {
        // The first sample of a drag just sets the reference point, so touching down does not move
        // the content.
        if (m_TouchArea.IsProcessing()) {
            m_LastTouchX = m_TouchArea.m_Value.x;
            m_LastTouchY = m_TouchArea.m_Value.y;
            m_DragState = 1;
        }
        return;
    }
    if (!m_TouchArea.IsProcessing()) {
        m_DragState = 0;
        return;
    }
    const float x = m_TouchArea.m_Value.x;
    const float y = m_TouchArea.m_Value.y;
    // Touch values are fractions of the area: a move of 0.25 over a width of 4 with items 0.5 wide
    // is 2 items. A size of zero stops that axis.
    m_LastDeltaX = m_ItemWidth > 0.0f ? (x - m_LastTouchX) * m_TouchArea.GetAreaWidth() / m_ItemWidth : 0.0f;
    m_LastDeltaY =
        m_ItemHeight > 0.0f ? (y - m_LastTouchY) * m_TouchArea.GetAreaHeight() / m_ItemHeight : 0.0f;
    // The content follows the finger: right lowers x, up raises y.
    m_ScrollX -= m_LastDeltaX;
    m_ScrollY += m_LastDeltaY;
    CheckSelectorPos(m_ScrollX, m_RangeX);
    CheckSelectorPos(m_ScrollY, m_RangeY);
    m_LastTouchX = x;
    m_LastTouchY = y;
}

void cTouchScroller::Lock() {
    m_Locked = true;
    m_TouchArea.Deactivate();
}

void cTouchScroller::Unlock() {
    m_Locked = false;
    // Binding again here is what makes a node or filter changed by Init take effect.
    if (m_AreaNode != nullptr)
        m_TouchArea.Init(m_AreaNode->m_Movie, m_AreaNode->m_Node, cGUITouchAreaBase::eFilters(m_Filter),
                         cGUITouchAreaBase::Type_Relative);
    m_TouchArea.Activate();
}
