/*
 * Routes button events through handler lists and tracks which handler has the focus. The plain
 * dispatcher stops at the first consumer. A focusable one offers the event to its focused handler
 * and, when that declines, may move the focus itself; a false result lets the dispatcher above try
 * the same, so the focus walks along nested chains. Adding, removing, forcing and stepping all
 * work on the same m_Focused.
 */
#include "GUI/GUIKeyboardEventHandler.h"

namespace GUI {

namespace {

struct ByPriority {
    // Handlers added with priorities 5, -1 and 2 are sorted to -1, 2, 5, so the lowest number is
    // offered an event first.
    static int compare(const cGUIKeyboardEventHandler* a, const cGUIKeyboardEventHandler* b) {
        return int(a->m_Priority) - int(b->m_Priority);
    }
    static void swap(cGUIKeyboardEventHandler*& a, cGUIKeyboardEventHandler*& b) { Qo::swap(a, b); }
};

} // namespace

// ---- plain dispatcher ----

bool cGUIKeyboardEventDispatcher::OnKeyEvent(sButtonEventData& event) {
    for (int i = 0; i < m_Handlers.getCount(); ++i)
        if (m_Handlers[i]->OnKeyEvent(event))
            return true;
    return false;
}

void cGUIKeyboardEventDispatcher::AddHandler(cGUIKeyboardEventHandler* handler, bool sort) {
    m_Handlers.add(handler);
    if (sort && m_Handlers.getCount() > 1)
        m_Handlers.quickSort(ByPriority());
}

void cGUIKeyboardEventDispatcher::RemoveHandler(signed char id) {
    for (int i = 0; i < m_Handlers.getCount(); ++i)
        if (m_Handlers[i]->m_Id == id) {
            m_Handlers.removeAt(i);
            return;
        }
}

void cGUIKeyboardEventDispatcher::RemoveHandler(const cGUIKeyboardEventHandler* handler) {
    for (int i = 0; i < m_Handlers.getCount(); ++i)
        if (m_Handlers[i] == handler) {
            m_Handlers.removeAt(i);
            return;
        }
}

// ---- focusable handler ----

void cGUIFocusableKeyboardEventHandler::SetFocused() {
    if (m_Parent)
        m_Parent->ForceHandler(this);
}

// ---- focusable dispatcher ----

int cGUIFocusableKeyboardEventDispatcher::IndexOf(const cGUIFocusableKeyboardEventHandler* handler) const {
    for (int i = 0; i < m_Handlers.getCount(); ++i)
        if (m_Handlers[i] == handler)
            return i;
    return -1;
}

bool cGUIFocusableKeyboardEventDispatcher::OnKeyEvent(sButtonEventData& event) {
    if (m_Focused == nullptr)
        return false;
    if (m_Focused->OnKeyEvent(event))
        return true;
    // A held next-focus event is not acted on, so keeping the button down does not run through the
    // handlers.
    if (event.button != Button_NextFocus || (event.flags & ButtonFlag_Held))
        return false;
    const bool loop = m_Parent ? m_Parent->IsChildLoopAllowed() : true;
    return OnNext(IndexOf(m_Focused), loop);
}

bool cGUIFocusableKeyboardEventDispatcher::OnNext(int index, bool loop) {
    // Index -1 leads to the first handler. With three handlers, index 2 gives 3, past the end:
    // with loop it becomes 0, without it the focus stays. A lone handler wraps to itself and
    // yields false.
    int next = index + 1;
    if (next < 0 || next >= m_Handlers.getCount()) {
        if (!loop || m_Handlers.isEmpty())
            return false;
        next = 0;
    }
    cGUIFocusableKeyboardEventHandler* handler = m_Handlers[next];
    if (handler == m_Focused)
        return false;
    if (m_Focused)
        m_Focused->OnFocusLost();
    m_Focused = handler;
    if (m_HasFocus)
        m_Focused->OnFocused();
    return true;
}

bool cGUIFocusableKeyboardEventDispatcher::IsChildLoopAllowed() const {
    // With several handlers here a child must not wrap, or next-focus would never leave it for its
    // sibling.
    if (m_Handlers.getCount() > 1)
        return false;
    return m_Parent ? m_Parent->IsChildLoopAllowed() : true;
}

void cGUIFocusableKeyboardEventDispatcher::AddHandler(cGUIFocusableKeyboardEventHandler* handler) {
    // Must precede OnFocused: for a nested dispatcher SetParent clears m_HasFocus and would undo
    // the focus just given.
    handler->SetParent(this);
    m_Handlers.add(handler);
    if (m_Focused == nullptr) {
        m_Focused = handler;
        if (m_HasFocus)
            handler->OnFocused();
    }
}

void cGUIFocusableKeyboardEventDispatcher::RemoveHandler(cGUIFocusableKeyboardEventHandler* handler) {
    const int index = IndexOf(handler);
    if (index < 0)
        return;
    // The focus moves on while the handler's position is still valid. OnNext fails when the
    // handler is the only one, and then nothing stays focused.
    if (handler == m_Focused && !OnNext(index, true)) {
        handler->OnFocusLost();
        m_Focused = nullptr;
    }
    handler->SetParent(nullptr);
    m_Handlers.removeAt(IndexOf(handler));
}

void cGUIFocusableKeyboardEventDispatcher::ForceHandler(cGUIFocusableKeyboardEventHandler* handler) {
    if (m_Parent == nullptr) {
        m_HasFocus = true;
    } else if (!m_HasFocus) {
        // When the parent grants the focus, OnFocused here picks the first handler; the code below
        // then moves on to the wanted one.
        m_Parent->ForceHandler(this);
        if (!m_HasFocus) {
            m_Focused = handler;
            return;
        }
    }
    if (handler == m_Focused)
        return;
    if (m_Focused)
        m_Focused->OnFocusLost();
    m_Focused = handler;
    handler->OnFocused();
}

void cGUIFocusableKeyboardEventDispatcher::OnFocused() {
    if (m_HasFocus)
        return;
    m_HasFocus = true;
    // A nested dispatcher starts at its first handler each time it gains the focus; one without a
    // parent keeps its earlier choice.
    if (m_Parent && !m_Handlers.isEmpty())
        m_Focused = m_Handlers[0];
    if (m_Focused)
        m_Focused->OnFocused();
}

void cGUIFocusableKeyboardEventDispatcher::OnFocusLost() {
    if (!m_HasFocus)
        return;
    m_HasFocus = false;
    if (m_Focused)
        m_Focused->OnFocusLost();
    if (m_Parent)
        m_Focused = nullptr;
}

void cGUIFocusableKeyboardEventDispatcher::SetParent(cGUIFocusableKeyboardEventDispatcher* parent) {
    m_Parent = parent;
    m_HasFocus = false;
}

} // namespace GUI
