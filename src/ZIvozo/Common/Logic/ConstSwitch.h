#pragma once

// Constant switches and diverters route by the input value itself, against up to 32
// constant limits (the first N, N the object's size). A constant switch fires the
// highest-numbered output whose limit is set and at or below the input, a constant diverter
// the highest-numbered one whose limit equals it. Outputs fire without a value; when none
// qualifies "Else" fires with the input (ConstDiverterVOID: without a value).
//
// The limits of the first N outputs are saved: by the diverters at every save version, by
// the switches only in old saves (versions 0 to 8).

#include "ZIvozo/Common/Core/GLBase.h"

// The members every constant switch and diverter has: the limits, of type Limit, and their
// accessors. Each registered class adds its own "Else" and output signal indices.
template <class Limit> class ConstRouter : public GLTarget {
public:
    // The outputs; larger sizes are clamped at creation.
    static constexpr int maxOutputs = 32;

    void Setlimit_(int index, const Limit& limit) { m_limits[index] = limit; }
    const Limit* Getlimit_(int index) const { return &m_limits[index]; }
    void Initialize() override {}

protected:
    Limit m_limits[maxOutputs];
};

class ConstSwitchINT : public ConstRouter<long long> {
    GL_DECLARE_TARGET(ConstSwitchINT)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const long long& value);
};

class ConstSwitchFLOAT : public ConstRouter<float> {
    GL_DECLARE_TARGET(ConstSwitchFLOAT)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const float& value);
};

class ConstDiverterVOID : public ConstRouter<long long> {
    GL_DECLARE_TARGET(ConstDiverterVOID)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const long long& value);
};

class ConstDiverterINT : public ConstRouter<long long> {
    GL_DECLARE_TARGET(ConstDiverterINT)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const long long& value);
};
