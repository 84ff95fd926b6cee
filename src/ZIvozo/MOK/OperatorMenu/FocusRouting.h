#pragma once

// The routing objects typed on the menu's Focus value: a replicator (32 outputs in order), a
// case (8 outputs, the usual case sizes), a cast to a trigger, and a closed gate that lets
// nothing through.

#include "ZIvozo/Common/Logic/Case.h"
#include "ZIvozo/MOK/OperatorMenu/GUIElements.h"

class ReplicatorFocus : public GLTarget {
    GL_DECLARE_TARGET(ReplicatorFocus)
public:
    static constexpr int signalCount = 32;
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const Focus& value);
};

class CaseFOCUS : public CaseBase {
    GL_DECLARE_TARGET(CaseFOCUS)
public:
    static constexpr int outputCount = 8;
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const Focus& value) {
        const Focus copy = value;
        RouteInput(&copy);
    }
};

class Cast_Focus_VOID : public GLTarget {
    GL_DECLARE_TARGET(Cast_Focus_VOID)
public:
    GL_SIGNAL_INDEX(signal)
    void Oncast(const Focus&) { EmitSignal(SignalsignalIndex()); }
};

class GUIDebugGate : public GLTarget {
    GL_DECLARE_TARGET(GUIDebugGate)
public:
    GL_SIGNAL_INDEX(send)
    // Closed: "send" is never fired.
    void Onfocus(const Focus&) {}
};
