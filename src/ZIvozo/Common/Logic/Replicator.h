#pragma once

// Fan-out of one signal: a signal carries one connection, a replicator's input fires its 32
// numbered outputs ("Signal1" ... "Signal32") in order with the same value. Valued members
// pass every output a pointer to one copy of the input, taken before the first output, so a
// receiver that changes the source does not change what later outputs get.
//
// StartSignal fires "Start" when a game starts; the ball manager walks every object of the
// class (and its subclasses) in creation order and calls Start().

#include "ZIvozo/Common/Core/GLBase.h"

class ReplicatorVOID : public GLTarget {
    GL_DECLARE_TARGET(ReplicatorVOID)
public:
    static constexpr int signalCount = 32;
    GL_SIGNAL_ARRAY_INDEX(Signal)

    // The argument is ignored.
    void SlotHandlerinput(const long long& unused);
    void Oninput();
};

class ReplicatorBOOL : public GLTarget {
    GL_DECLARE_TARGET(ReplicatorBOOL)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const bool& value);
};

class ReplicatorINT : public GLTarget {
    GL_DECLARE_TARGET(ReplicatorINT)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const long long& value);
};

class ReplicatorFLOAT : public GLTarget {
    GL_DECLARE_TARGET(ReplicatorFLOAT)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const float& value);
};

class ReplicatorSTRING : public GLTarget {
    GL_DECLARE_TARGET(ReplicatorSTRING)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const GLUcs2& value);
};

class StartSignal : public GLTarget {
    GL_DECLARE_TARGET(StartSignal)
public:
    GL_SIGNAL_INDEX(Start)
    // Fires "Start" with a pointer to a 64-bit zero.
    void Start();
};
