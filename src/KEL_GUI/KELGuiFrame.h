#pragma once

// The game's GUI frame at start-up: the GUI root gets the game's host, and the game-data step
// registers the GUI sounds and installs the GUI library's hooks (orientation event, the
// list boxes' navigation sound).

#include "App/ShellSeams.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "PlatformLib/Event.h"

class cKELGuiFrame : public Seams::GuiFrame {
public:
    GUI::cGUIParamHolder* createGuiHost() override;
    void initializeSounds() override;
    // The game object's handler of the main menu's root-screen events (an empty one: none).
    void onMainMenuRootScreen(Qo::Delegate<void(bool)> handler) override;

private:
    void OnRootOpened(cObjectPtr) {
        if (!m_RootHandler.isNull())
            m_RootHandler(true);
    }
    void OnRootClosed(cObjectPtr) {
        if (!m_RootHandler.isNull())
            m_RootHandler(false);
    }
    Qo::Delegate<void(bool)> m_RootHandler;
    // Never destroyed: the frame is a static object, and the event machinery may be gone
    // before its destructor runs.
    PlatformLib::EventHandler<void(cObjectPtr)>* m_Opened = nullptr;
    PlatformLib::EventHandler<void(cObjectPtr)>* m_Closed = nullptr;
};

// Installs the orientation-changed and navigation-sound hooks of the GUI library.
void InstallKELGUIHooks();

extern cKELGuiFrame kelGuiFrame;
