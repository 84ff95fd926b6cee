#pragma once

// A ramp shot: a ball that passes the head sensor and then the tail sensor within threshold
// seconds is a hit. The ramp listens to its sensors only while it is on and its game mode
// runs; an off sensor cancels a ball's run.

#include "ZIvozo/MOK/Sensor.h"

class Ramp : public GLSensorInterfaceBase {
    GL_DECLARE_TARGET(Ramp)
public:
    GL_SIGNAL_INDEX(hit)
    GL_SIGNAL_INDEX(hitWithBall)

    ~Ramp() override;

    void Initialize() override;
    void PostInitialize() override;
    void Reset() override;
    void EnteredCB(GLSensor* sensor, uint32_t balls) override;
    // Never processed. Disabling still clears the flag, so that a load, which applies the
    // saved flag through an inverted one, cannot leave it set.
    void EnableProcess() override {}
    void DisableProcess() override { GLProcessableBase::DisableProcessInternal(); }
    void Deallocate(GLResource* resource) override;
    void Pause(bool deallocate) override;
    void Continue() override;

    void Set(bool on);
    void Listen(bool on);

    void OnsetOn();
    void OnsetOff();
    void Onset(const bool& v) { Set(v); }
    void OnReset() { Reset(); }

    void SetEnteredTimes(const Qo::DynamicArray<float>& v) { EnteredTimes = v; }
    const Qo::DynamicArray<float>& GetEnteredTimes() const { return EnteredTimes; }
    void SetState(const bool& v) { State = v; }
    const bool& GetState() const { return State; }
    void Sethead(GLSensor* const& v) { head = v; }
    GLSensor* const* Gethead() const { return &head; }
    void Settail(GLSensor* const& v) { tail = v; }
    GLSensor* const* Gettail() const { return &tail; }
    void Setoff(GLSensor* const& v) { off = v; }
    GLSensor* const* Getoff() const { return &off; }
    void Setthreshold(const float& v) { threshold = v; }
    const float& Getthreshold() const { return threshold; }

    // ---- fields, in this order -------------------------------------------------------------
    Qo::DynamicArray<float> EnteredTimes;
    bool State = false;
    GLSensor* head = nullptr;
    GLSensor* tail = nullptr;
    GLSensor* off = nullptr;
    float threshold = 3.0f;
};
