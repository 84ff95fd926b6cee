#pragma once

// What a tilt switches off and on: the flippers and the kicking elements. A class implements
// it as a further base after its GLTarget part and enters the cast in its descriptor, so that
// the nudge manager can ask any object whether it is tiltable.

#include "ZIvozo/Common/Core/GLBase.h"

class Tiltable : public Interface<Tiltable> {
public:
    virtual void TiltEnable() = 0;
    virtual void TiltDisable() = 0;
};
