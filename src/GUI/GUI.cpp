#include "GUI/GUI.h"

#include "GUI/GUIHooks.h"
#include "GUI/GUIParamHolder.h"

namespace GUI {

cGUI gGUI;
sGUIHooks gGUIHooks;

cGUI::cGUI() {}

cGUI::~cGUI() {
    delete m_Host;
    m_Host = nullptr;
}

void cGUI::Initialize(cGUIParamHolder* host) {
    m_Initialised = true;
    m_Host = host;
    m_FreeTextures = host->FreeTexturesFromMainMemory();
    m_Orientation = host->GetOrientation();
    m_OrientationChanging = false;
}

void cGUI::Process(float dt) {
    m_InProcess = true;
    m_FrameTime = dt;
    if (!m_OrientationChanging && m_Host->GetOrientation() != m_Orientation) {
        // An operating system that turns the display itself needs no grace time.
        m_OrientationCountdown = m_Host->OSRotateDisplay() ? -1.0f : 1.0f;
        m_OrientationChanging = true;
    }
    m_InProcess = false;
    if (!m_OrientationChanging)
        return;
    m_OrientationCountdown -= dt;
    // With no layer asking for more time the change is made in this frame.
    MakeOrientationChange();
}

void cGUI::MakeOrientationChange() {
    m_OrientationChanging = false;
    m_Orientation = m_Host->GetOrientation();
    gGUIHooks.orientationChanged(m_Orientation);
    m_Host->UpdateVertexToPixelScale();
}

} // namespace GUI
