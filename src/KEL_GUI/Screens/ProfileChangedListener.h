#pragma once

// A screen's registration on the user-profile handler's profile-changed event (its loaded event,
// triggered when the profile was replaced or reloaded): on while the screen is shown, off when it
// leaves and when it is destroyed.

#include "App/UserProfileProcesses.h"
#include "PlatformLib/Event.h"

template <class T, void (T::*Handler)()> class tProfileChangedListener {
public:
    explicit tProfileChangedListener(T& owner) : m_Owner(owner) {}
    tProfileChangedListener(const tProfileChangedListener&) = delete;
    tProfileChangedListener& operator=(const tProfileChangedListener&) = delete;
    ~tProfileChangedListener() { Listen(false); }

    void Listen(bool on) {
        if (on == m_Listening)
            return;
        PlatformLib::Event<void()>& event = cUserProfileHandler::Get()->loadedEvent;
        if (on)
            event.RegisterEventHandler(PlatformLib::Event<void()>::Delegate::create<T, Handler>(m_Owner));
        else
            event.UnregisterEventHandler(&m_Owner);
        m_Listening = on;
    }
    bool IsListening() const { return m_Listening; }

private:
    T& m_Owner;
    bool m_Listening = false;
};
