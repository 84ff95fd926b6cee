#pragma once

// The GUI root: the one process-wide object `GUI::gGUI` that owns the host interface and the
// GUI's shared services, and drives the per-frame update and display-orientation changes.

#include "GUI/GUITextCreator.h"
#include "GUI/GraphicsLib.h"

#include <cstdint>

namespace GUI {

class cGUIParamHolder;

class cGUI {
public:
    cGUI();
    cGUI(const cGUI&) = delete;
    cGUI& operator=(const cGUI&) = delete;
    // Deletes the host.
    virtual ~cGUI();

    // Builds the GUI around the host, which the GUI then owns. Called once by the game's
    // start-up.
    void Initialize(cGUIParamHolder* host);
    // Per-frame update: frame time and orientation changes.
    void Process(float dt);

    // Every field is readable by the rest of the library and by the game.
    cGUIParamHolder* m_Host = nullptr;
    // True from the start of Process until the frame's input has been dispatched.
    bool m_InProcess = false;
    // Seconds the layers still get to become ready for an orientation change.
    float m_OrientationCountdown = 0.0f;
    // The host's FreeTexturesFromMainMemory, read once in Initialize.
    bool m_FreeTextures = false;
    bool m_OrientationChanging = false;
    bool m_Initialised = false;
    // The dt of the current frame.
    float m_FrameTime = 0.0f;
    // The host orientation code the GUI currently shows.
    int32_t m_Orientation = 0;
    // The store of GUI drawing resources.
    cGraphicsLib m_GraphicsLib;
    // The one text layout engine, shared by every text.
    cGUITextCreator m_TextCreator;

private:
    void MakeOrientationChange();
};

// The one GUI root.
extern cGUI gGUI;

} // namespace GUI
