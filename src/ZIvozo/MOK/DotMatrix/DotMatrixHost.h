#pragma once

// What the display objects need of the table that runs them: the table's one DotMatrix,
// its platform number and its dot-matrix language. The table host implements this
// interface; an engine that does not (a bare engine of tests and tools) gets the answers
// below from the engine itself.

#include "ZIvozo/Common/Core/GLString.h"

class DotMatrix;
class GLEngine;
class GLTarget;

class DotMatrixHost {
public:
    virtual ~DotMatrixHost() {}

    virtual DotMatrix* GetDotMatrix() = 0;
    // 5, 6, 7 or 8; Qo::Constants::linuxPlatform in the program.
    virtual int GetPlatform() const = 0;
    // The text of the key "LANG_LANG", asked in English unless both the table's
    // localisation flag and the host interface's localisation are on.
    virtual GLUcs2 GetDMLanguage();
    // The table's registry of display events by id (a later entry takes an id over).
    virtual void RegisterEvent(const GLStr& name, GLTarget* event) = 0;
    virtual GLTarget* GetEvent(const Qo::PureString& name) = 0;
    // The table's operator-menu mode (2 while initials are entered, 0 normal play); a host
    // without a table has no mode.
    virtual void SetOperatorMenuMode(int) {}

    // The engine's host side, or null for an engine that is no table host.
    static DotMatrixHost* Of(GLEngine* engine);
};

namespace DMHost {
// The host's DotMatrix; without a host, the engine's first object of class "DotMatrix".
DotMatrix* GetDotMatrix(GLEngine* engine);
int GetPlatform(GLEngine* engine);
// The table's dot-matrix localisation flag: the engine's localized-texts flag.
bool IsLocalized(GLEngine* engine);
// Whether texts are asked for in English (the flag or the host's localisation is off).
bool UseEnglish(GLEngine* engine);
GLUcs2 GetDMLanguage(GLEngine* engine);
} // namespace DMHost
