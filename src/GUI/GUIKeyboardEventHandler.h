#pragma once

// Key-event handlers and dispatchers: a second way to deliver button events besides the
// layer-by-layer input. A plain dispatcher offers an event to its handlers in order until
// one consumes it; a focusable dispatcher keeps one handler focused, gives it events first
// and moves the focus on the next-focus code. Focusable dispatchers nest into focus chains.
// Handlers are not owned: whoever adds one removes it before destroying it.

#include "GUI/GUIEvents.h"
#include "Qo/Array.h"

namespace GUI {

class cGUIKeyboardEventHandler {
public:
    virtual ~cGUIKeyboardEventHandler() {}
    // True: consumed.
    virtual bool OnKeyEvent(sButtonEventData& event) = 0;

    signed char m_Priority = -1;
    signed char m_Id = -1;
};

class cGUIKeyboardEventDispatcher : public cGUIKeyboardEventHandler {
public:
    bool OnKeyEvent(sButtonEventData& event) override;
    // Appends; with sort, orders the list ascending by priority (equal priorities in no
    // guaranteed order).
    void AddHandler(cGUIKeyboardEventHandler* handler, bool sort);
    // The first handler of that id; nothing when none.
    void RemoveHandler(signed char id);
    // That handler; nothing when it is not added. Layers of one kind share an id, and a layer
    // that goes must not take another's handler with it.
    void RemoveHandler(const cGUIKeyboardEventHandler* handler);

    Qo::DynamicArray<cGUIKeyboardEventHandler*> m_Handlers;
};

class cGUIFocusableKeyboardEventDispatcher;

class cGUIFocusableKeyboardEventHandler : public cGUIKeyboardEventHandler {
public:
    virtual void OnFocused() = 0;
    virtual void OnFocusLost() = 0;
    virtual void SetParent(cGUIFocusableKeyboardEventDispatcher* parent) { m_Parent = parent; }
    // Asks the parent dispatcher to focus this handler.
    virtual void SetFocused();

    cGUIFocusableKeyboardEventDispatcher* m_Parent = nullptr;
};

class cGUIFocusableKeyboardEventDispatcher : public cGUIFocusableKeyboardEventHandler {
public:
    bool OnKeyEvent(sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    // Being added to a parent takes the focus away until the parent gives it back.
    void SetParent(cGUIFocusableKeyboardEventDispatcher* parent) override;
    // Focus wraps around within a dispatcher only while every dispatcher above it holds a
    // single handler.
    virtual bool IsChildLoopAllowed() const;

    void AddHandler(cGUIFocusableKeyboardEventHandler* handler);
    void RemoveHandler(cGUIFocusableKeyboardEventHandler* handler);
    void ForceHandler(cGUIFocusableKeyboardEventHandler* handler);
    // Moves the focus to the handler after position index (wrapping only with loop); false
    // when there is none or it is the focused one already.
    bool OnNext(int index, bool loop);

    int IndexOf(const cGUIFocusableKeyboardEventHandler* handler) const;

    bool m_HasFocus = true;
    cGUIFocusableKeyboardEventHandler* m_Focused = nullptr;
    Qo::DynamicArray<cGUIFocusableKeyboardEventHandler*> m_Handlers;
};

// A handler that passes events to an owner's OnKeyEvent.
template <class T> class tGUIKeyboardEventHandler : public cGUIKeyboardEventHandler {
public:
    explicit tGUIKeyboardEventHandler(T* owner = nullptr) : m_Owner(owner) {}
    bool OnKeyEvent(sButtonEventData& event) override { return m_Owner && m_Owner->OnKeyEvent(event); }

    T* m_Owner;
};

// A focusable handler that passes events and focus changes to an owner.
template <class T> class tGUIFocusableKeyboardEventHandler : public cGUIFocusableKeyboardEventHandler {
public:
    explicit tGUIFocusableKeyboardEventHandler(T* owner = nullptr) : m_Owner(owner) {}
    bool OnKeyEvent(sButtonEventData& event) override { return m_Owner && m_Owner->OnKeyEvent(event); }
    void OnFocused() override {
        if (m_Owner)
            m_Owner->OnFocused();
    }
    void OnFocusLost() override {
        if (m_Owner)
            m_Owner->OnFocusLost();
    }

    T* m_Owner;
};

} // namespace GUI
