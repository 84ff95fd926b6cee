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

class ConstSwitchINT : public GLTarget {
    GL_DECLARE_TARGET(ConstSwitchINT)
public:
    // The outputs; larger sizes are clamped at creation.
    static constexpr int maxOutputs = 32;

    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)

    void Setlimit_(int index, const long long& limit) { m_limits[index] = limit; }
    const long long* Getlimit_(int index) const { return &m_limits[index]; }
    void Initialize() override {}
    void Oninput(const long long& value);

private:
    long long m_limits[maxOutputs];
};

class ConstSwitchFLOAT : public GLTarget {
    GL_DECLARE_TARGET(ConstSwitchFLOAT)
public:
    static constexpr int maxOutputs = 32;

    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)

    void Setlimit_(int index, const float& limit) { m_limits[index] = limit; }
    const float* Getlimit_(int index) const { return &m_limits[index]; }
    void Initialize() override {}
    void Oninput(const float& value);

private:
    float m_limits[maxOutputs];
};

class ConstDiverterVOID : public GLTarget {
    GL_DECLARE_TARGET(ConstDiverterVOID)
public:
    static constexpr int maxOutputs = 32;

    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)

    void Setlimit_(int index, const long long& limit) { m_limits[index] = limit; }
    const long long* Getlimit_(int index) const { return &m_limits[index]; }
    void Initialize() override {}
    void Oninput(const long long& value);

private:
    long long m_limits[maxOutputs];
};

class ConstDiverterINT : public GLTarget {
    GL_DECLARE_TARGET(ConstDiverterINT)
public:
    static constexpr int maxOutputs = 32;

    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)

    void Setlimit_(int index, const long long& limit) { m_limits[index] = limit; }
    const long long* Getlimit_(int index) const { return &m_limits[index]; }
    void Initialize() override {}
    void Oninput(const long long& value);

private:
    long long m_limits[maxOutputs];
};
