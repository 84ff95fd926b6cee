#pragma once

// The game's GUI frame at start-up: the GUI root gets the game's host, and the game-data step
// registers the GUI sounds and installs the GUI library's hooks (orientation event, the
// list boxes' navigation sound).

#include "App/ShellSeams.h"

class cKELGuiFrame : public Seams::GuiFrame {
public:
    GUI::cGUIParamHolder* createGuiHost() override;
    void initializeSounds() override;
};

// Installs the orientation-changed and navigation-sound hooks of the GUI library.
void InstallKELGUIHooks();

extern cKELGuiFrame kelGuiFrame;
