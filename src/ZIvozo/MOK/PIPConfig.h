#pragma once

// Lets a table's rules ask for the player's picture-in-picture choice (off, guides only,
// guides and effects, always) and branch on it.

#include "ZIvozo/Common/Core/GLBase.h"

class PIPConfig : public GLTarget {
    GL_DECLARE_TARGET(PIPConfig)
public:
    GL_SIGNAL_INDEX(pipMode)
    GL_SIGNAL_INDEX(pip_Off)
    GL_SIGNAL_INDEX(pip_GuideOnly)
    GL_SIGNAL_INDEX(pip_GuideAndFx)
    GL_SIGNAL_INDEX(pip_Permanent)

    // Reads the profile anew each time, so a change of the setting shows at the next request.
    void OngetConf();
    // Bits 12 and 13 of the profile's table-HUD layout word.
    static int CurrentMode();
};

// The camera unit's classes in their registration order (PIPConfig ends the list).
const GLTypeRegistrar* GLCameraUnitRegistrars(int& count);
