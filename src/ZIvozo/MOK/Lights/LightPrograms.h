#pragma once

// Light programs: patterns that lamp handlers, light controller objects and the button lamp
// handler apply to an engine light controller, whose flash records then run them. A program
// keeps no run-time state of its own.

#include "Qo/Math.h"
#include "Table/Lights.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"

class LampFx : public GLTarget {
    GL_DECLARE_TARGET(LampFx)
public:
    virtual void Apply(SimpleLightController* controller, bool hold);
    virtual bool IsMultiLamp() { return true; }
    virtual bool IsFinished(SimpleLightController* controller);
    virtual void TurnOn(SimpleLightController* controller);

    void SetonTime(const float& v) { m_onTime = v; }
    const float& GetonTime() const { return m_onTime; }
    void SetoffTime(const float& v) { m_offTime = v; }
    const float& GetoffTime() const { return m_offTime; }
    void Setcount(const long long& v) { m_count = v; }
    const long long& Getcount() const { return m_count; }
    void SetisOnAtBegin(const bool& v) { m_isOnAtBegin = v; }
    const bool& GetisOnAtBegin() const { return m_isOnAtBegin; }

protected:
    int Count() const { return int(uint32_t(uint64_t(m_count))); }
    // For every lamp of the controller: held again with hold set.
    static void HoldAll(SimpleLightController* controller);

    float m_onTime = 0.1f;
    float m_offTime = 0.1f;
    long long m_count = 1;
    bool m_isOnAtBegin = true;
};

class Flash : public LampFx {
    GL_DECLARE_TARGET(Flash)
public:
    // A lamp number outside the controller's lamps: nothing, and finished.
    void Apply(SimpleLightController* controller, bool hold) override;
    bool IsMultiLamp() override { return false; }
    bool IsFinished(SimpleLightController* controller) override;
    void TurnOn(SimpleLightController* controller) override;

    void Setidx(const long long& v) { m_idx = v; }
    const long long& Getidx() const { return m_idx; }
    void Setwait(const float& v) { m_wait = v; }
    const float& Getwait() const { return m_wait; }

private:
    // The lamp number, -1 when it is not one of the controller's.
    int Lamp(SimpleLightController* controller) const;

    long long m_idx = 0;
    float m_wait = 0;
};

class RunningLight_idx : public LampFx {
    GL_DECLARE_TARGET(RunningLight_idx)
public:
    void Apply(SimpleLightController* controller, bool hold) override;
    bool IsFinished(SimpleLightController* controller) override;
    void TurnOn(SimpleLightController* controller) override;

    void Setdelta(const float& v) { m_delta = v; }
    const float& Getdelta() const { return m_delta; }

private:
    float m_delta = 0;
};

class RunningLight_radial : public LampFx {
    GL_DECLARE_TARGET(RunningLight_radial)
public:
    // Takes the centre node's world position; a name that no node carries is logged, and
    // the program then changes nothing.
    void PostInitialize() override;
    void Apply(SimpleLightController* controller, bool hold) override;
    bool IsFinished(SimpleLightController* controller) override;
    void TurnOn(SimpleLightController* controller) override;

    void Setcenter(const GLStr& v) { m_center.Set(v); }
    const GLStr& Getcenter() const { return m_center; }
    void Setspeed(const float& v) { m_speed = v; }
    const float& Getspeed() const { return m_speed; }

    bool HasCentre() const { return m_HasCentre; }
    const Qo::Point3_float& GetCentre() const { return m_Centre; }

private:
    GLStr m_center;
    float m_speed = 0;
    Qo::Point3_float m_Centre{0, 0, 0};
    bool m_HasCentre = false;
};

class RunningLight_linear : public LampFx {
    GL_DECLARE_TARGET(RunningLight_linear)
public:
    void PostInitialize() override;
    void Apply(SimpleLightController* controller, bool hold) override;
    // As the index and radial running lights: all lamps' counts, all lamps held again.
    bool IsFinished(SimpleLightController* controller) override;
    void TurnOn(SimpleLightController* controller) override;

    void Setdirection(const GLStr& v) { m_direction.Set(v); }
    const GLStr& Getdirection() const { return m_direction; }
    void SetX(const float& v) { m_X = v; }
    const float& GetX() const { return m_X; }
    void SetY(const float& v) { m_Y = v; }
    const float& GetY() const { return m_Y; }
    void SetZ(const float& v) { m_Z = v; }
    const float& GetZ() const { return m_Z; }
    void Setspeed(const float& v) { m_speed = v; }
    const float& Getspeed() const { return m_speed; }

private:
    GLStr m_direction;
    float m_X = 0, m_Y = 0, m_Z = 0;
    float m_speed = 0;
    Qo::Vector3_float m_Vector{0, 0, 0};
};

GL_DECLARE_OBJECT_PVP(LampFx, LampFx)
