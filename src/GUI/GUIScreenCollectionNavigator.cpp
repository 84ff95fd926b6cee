/*
 * Moves a collection from one screen to another by editing its current screen, stack and closing
 * list. A request by name looks up its target first, so an unknown name changes nothing; then the
 * old screen is left and the new one becomes current. Deactivation can reach a handler that
 * navigates again, so m_CurrentScreen is compared afterwards and the outer request stops if it has
 * moved. Going forward, the default navigator closes the old screen, while the DO3 one can leave
 * it running on the closing list and also records a history.
 */
#include "GUI/GUIScreenCollectionNavigator.h"

#include "GUI/GUI.h"
#include "GUI/GUIHooks.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/RTISystem/RTILog.h"

namespace GUI {

tAbstractClassRTI cGUIScreenCollectionNavigationInterface::s_ClassRTI(
    Qo::PureString("cGUIScreenCollectionNavigationInterface"));
QO_RTI_DEFINE(cDefaultGUIScreenCollectionNavigator, "cDefaultGUIScreenCollectionNavigator");
QO_RTI_DEFINE(cDO3GUIScreenCollectionNavigator, "cDO3GUIScreenCollectionNavigator");

static bool contains(const Qo::DynamicArray<cGUIScreen*>& list, const cGUIScreen* screen) {
    for (int i = 0; i < list.getCount(); ++i)
        if (list[i] == screen)
            return true;
    return false;
}

// ---- the steps every navigator uses ----

bool cGUIScreenCollectionNavigationInterface::Leave(unsigned int param) {
    // The current pointer stays on the old screen during its Deactivate call, so a change of it
    // shows that the handler navigated. On true the caller has to set the new current screen
    // itself.
    cGUIScreen* old = m_Collection->m_CurrentScreen;
    if (old == nullptr)
        return true;
    old->Deactivate(param);
    if (m_Collection->m_CurrentScreen != old)
        return false;
    if (old->IsActive() && !contains(m_Collection->m_ClosingScreens, old))
        m_Collection->m_ClosingScreens.add(old);
    return true;
}

void cGUIScreenCollectionNavigationInterface::Enter(cGUIScreen* screen, unsigned int flags) {
    // The collection is up to date before Activate runs, so a handler may navigate from its own
    // activation. Callers that change the stack do so beforehand for the same reason.
    m_Collection->m_CurrentScreen = screen;
    m_Collection->RemoveFromActiveList(screen);
    screen->Activate(flags);
}

cGUIScreen* cGUIScreenCollectionNavigationInterface::Find(const Qo::PureString& name) const {
    // A missing collection also gives null, so callers can test the result alone before they use
    // m_Collection.
    return m_Collection != nullptr ? m_Collection->GetScreenByName(name) : nullptr;
}

void cGUIScreenCollectionNavigationInterface::NavBackTo(const Qo::PureString& name, unsigned int,
                                                        unsigned int) {
    if (m_Collection == nullptr)
        return;
    cGUIScreen* current = m_Collection->m_CurrentScreen;
    if (current != nullptr && current->GetName() == name)
        return;
    Qo::DynamicArray<cGUIScreen*>& stack = m_Collection->m_Stack;
    for (int i = 0; i < stack.getCount(); ++i) {
        if (stack[i]->GetName() == name) {
            // Example: depth 4 with a match at index 1 gives a count of 2, which leaves indexes 0
            // and 1 with the match on top. A match already on top gives 0, which NavBack ignores.
            NavBack(unsigned(stack.getCount() - 1 - i), 0, 0);
            return;
        }
    }
}

void cGUIScreenCollectionNavigationInterface::NavBackToEntryPoint(unsigned int, unsigned int) {
    // At depth 3 the count is 2, which leaves just the entry point. Both flag values are passed as
    // 0.
    if (m_Collection != nullptr && m_Collection->m_Stack.getCount() >= 2)
        NavBack(unsigned(m_Collection->m_Stack.getCount() - 1), 0, 0);
}

void cGUIScreenCollectionNavigationInterface::NavToEntryPoint(const Qo::PureString& name, unsigned int flags,
                                                              unsigned int param) {
    cGUIScreen* screen = Find(name);
    if (screen == nullptr) {
        if (m_Collection != nullptr)
            RTILogWarning("screens: no screen \"%n\" to start at; nothing changed", name);
        return;
    }
    if (!Leave(param))
        return;
    m_Collection->m_Stack.removeAll();
    // These are the steps of Enter written out, because the activation may have to wait. If the
    // named screen was already current, Leave may have listed it as closing; it is taken off again
    // and restarted.
    m_Collection->m_CurrentScreen = screen;
    m_Collection->RemoveFromActiveList(screen);
    m_Collection->m_Stack.add(screen);
    // During an orientation change the collection activates its current screen once the new
    // orientation is applied.
    if (!gGUI.m_OrientationChanging)
        screen->Activate(flags);
}

void cGUIScreenCollectionNavigationInterface::NavForwardFromEntryPoint(const Qo::PureString& entry,
                                                                       const Qo::PureString& name,
                                                                       unsigned int flags,
                                                                       unsigned int param) {
    cGUIScreen* first = Find(entry);
    cGUIScreen* screen = Find(name);
    if (first == nullptr || screen == nullptr) {
        if (m_Collection != nullptr)
            RTILogWarning("screens: no screen \"%n\" or \"%n\" to start at; nothing changed", entry, name);
        return;
    }
    if (!Leave(param))
        return;
    m_Collection->m_Stack.removeAll();
    // The entry screen is only stacked, not activated; a later NavBack of 1 opens it.
    m_Collection->m_Stack.add(first);
    m_Collection->m_Stack.add(screen);
    Enter(screen, flags);
}

// ---- default ----

void cDefaultGUIScreenCollectionNavigator::NavForward(const Qo::PureString& name, unsigned int flags,
                                                      unsigned int param) {
    cGUIScreen* screen = Find(name);
    if (screen == nullptr || screen == m_Collection->m_CurrentScreen)
        return;
    if (!Leave(param))
        return;
    m_Collection->m_Stack.add(screen);
    Enter(screen, flags);
}

void cDefaultGUIScreenCollectionNavigator::NavBack(unsigned int count, unsigned int flags,
                                                   unsigned int param) {
    if (m_Collection == nullptr)
        return;
    Qo::DynamicArray<cGUIScreen*>& stack = m_Collection->m_Stack;
    if (count == 0 || count >= unsigned(stack.getCount()))
        return;
    // The stack is cut before Leave, so a handler that navigates during its deactivation builds on
    // the shortened stack.
    stack.removeArray(int(count));
    cGUIScreen* top = stack.getLast();
    // NavForward can stack a screen twice. From A, B, A a count of 2 leaves A, which is already
    // current.
    if (top == m_Collection->m_CurrentScreen)
        return;
    if (!Leave(param))
        return;
    Enter(top, flags);
}

void cDefaultGUIScreenCollectionNavigator::NavBackToScreenInStack(const Qo::PureString& name,
                                                                  unsigned int flags) {
    if (m_Collection == nullptr)
        return;
    Qo::DynamicArray<cGUIScreen*>& stack = m_Collection->m_Stack;
    // The search runs from the top, unlike NavBackTo, and the stack stays as it is. The current
    // screen is not deactivated here, which suits the state after the collection's Deactivate: no
    // current screen, stack kept.
    for (int i = stack.getCount() - 1; i >= 0; --i) {
        if (stack[i]->GetName() == name) {
            Enter(stack[i], flags);
            return;
        }
    }
}

// ---- tablet ----

void cDO3GUIScreenCollectionNavigator::UpdateBackgroundAnimation(const cGUIScreen* screen) {
    gGUIHooks.backgroundAnimation(m_Collection, screen->m_PlayBackgroundAnim);
}

void cDO3GUIScreenCollectionNavigator::NavForward(const Qo::PureString& name, unsigned int flags,
                                                  unsigned int param) {
    cGUIScreen* screen = Find(name);
    if (screen == nullptr || screen == m_Collection->m_CurrentScreen)
        return;
    cGUIScreen* old = m_Collection->m_CurrentScreen;
    if (old != nullptr) {
        // The closing list also carries screens that keep running underneath, since Process
        // updates its entries until they turn inactive.
        if (!contains(m_Collection->m_ClosingScreens, old))
            m_Collection->m_ClosingScreens.add(old);
        // An independent screen stays active and keeps running under the new one.
        if (!old->m_Independent) {
            old->Deactivate(param);
            if (m_Collection->m_CurrentScreen != old)
                return;
        }
    }
    m_Collection->m_CurrentScreen = screen;
    screen->Activate(flags);
    if (m_Collection->m_CurrentScreen != screen)
        return;
    m_Collection->m_Stack.add(screen);
    m_Collection->m_History.add(screen);
    m_Collection->RemoveFromActiveList(screen);
    UpdateBackgroundAnimation(screen);
    if (screen->m_Independent) {
        // Walk by index and re-read the count: a screen's handler may navigate from here.
        Qo::DynamicArray<cGUIScreen*>& stack = m_Collection->m_Stack;
        // The top entry is the screen just opened and is spared: with A, B, C stacked, A and B are
        // deactivated.
        for (int i = 0; i + 1 < stack.getCount(); ++i)
            stack[i]->Deactivate(param);
    }
}

void cDO3GUIScreenCollectionNavigator::NavBack(unsigned int count, unsigned int flags, unsigned int param) {
    if (m_Collection == nullptr)
        return;
    Qo::DynamicArray<cGUIScreen*>& stack = m_Collection->m_Stack;
    if (stack.getCount() < 2 || count == 0 || count >= unsigned(stack.getCount()))
        return;
    stack.removeArray(int(count));
    cGUIScreen* top = stack.getLast();
    if (top == m_Collection->m_CurrentScreen)
        return;
    if (!Leave(param))
        return;
    m_Collection->m_CurrentScreen = top;
    // An independent screen that kept running underneath is not activated again.
    if (!top->IsActive())
        top->Activate(flags);
    if (m_Collection->m_CurrentScreen != top)
        return;
    // The screen may be listed here from running underneath; left there, it would be drawn twice.
    m_Collection->RemoveFromActiveList(top);
    UpdateBackgroundAnimation(top);
}

void cDO3GUIScreenCollectionNavigator::NavBackPrevious(unsigned int flags, unsigned int param) {
    if (m_Collection == nullptr)
        return;
    const Qo::DynamicArray<cGUIScreen*>& history = m_Collection->m_History;
    if (history.getCount() < 2)
        return;
    // Example: history A, B and stack E, A, B. The previous screen is A, NavBack(2) returns to E,
    // and NavForward opens A. The stack is then E, A and the history A, B, A, so the next call
    // goes to B.
    cGUIScreen* previous = history[history.getCount() - 2];
    NavBack(unsigned(m_Collection->m_Stack.getCount() - 1), 0, 0);
    NavForward(previous->GetName(), flags, param);
}

} // namespace GUI
