#pragma once

// Delayers pass a signal on after a fixed time. An input arms the delayer's own timer with
// its timeout and keeps the value; the timer's alarm sends it out on "output". Rules decide
// what a further input does while a value is pending, and what pausing the owning game mode
// does to it. DelayerBase holds the logic; the typed classes differ only in their value.

#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/Logic/StateHolder.h"
#include "ZIvozo/Common/LogicControl/Timer.h"

class DelayerBase : public StateHolder,
                    public GLResourceInterfaceBase,
                    public GLResource,
                    public GLAlarmable {
    GL_DECLARE_TARGET(DelayerBase)
public:
    GL_SIGNAL_INDEX(remainingTime)

    enum { PauseMode_Pause = 0, PauseMode_Cancel = 1, PauseMode_Force = 2, PauseMode_Restart = 3 };

    GL_INTERFACE_CAST(DelayerBase, GLResource)
    GL_INTERFACE_CAST(DelayerBase, GLAlarmable)

    ~DelayerBase() override;

    // ---- GLTarget ----------------------------------------------------------------------------
    void Initialize() override;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;
    void AutoDump() override { GLResource::AutoDump(); }

    // ---- state: 1 pending, 2 paused, 0 idle --------------------------------------------------
    int GetState() override;
    float GetStateF() override { return float(GetState()); }

    // ---- processable and resource interface ----------------------------------------------
    GLEngine* GetEngine() override { return engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    // The pending value; the base keeps none.
    virtual void SetVData(void*) {}
    virtual void* GetVData();
    virtual int GetDataSize() { return 1; }
    void Pause(bool) override { Onpause(); }
    void Continue() override { Oncont(); }
    GLTarget* GetGLTarget() override { return this; }
    GLTarget* GetProcessableTarget() override { return this; }
    bool IsExclusive() override { return false; }
    // Being processed means being registered with the timer, listed once, at the end.
    // Unlike other resource interfaces it is not gated by the owner's running state.
    void EnableProcess() override;
    void DisableProcess() override;
    void Alarmed(Timer*) override { Send(); }
    // Sends the pending value out; the base has no output and only drops it.
    virtual void Send();

    // ---- slots -------------------------------------------------------------------------------
    void HandleInput(void* value);
    void OngetRemainingTime();
    void OnsetTimeout(const float& value) { timeout = value; }
    void Oncancel();
    void Onforce();
    void OnultraForce();
    void Onpause();
    void Oncont();
    void OnmultiplyRemainingTime(const float& factor);
    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }

    // A value is pending: the timer runs or is in its firing pass.
    bool IsPending() const;
    Timer* GetTimer() const { return internalTimer; }

    // ---- accessors -----------------------------------------------------------------------------
    void SetoriginalProcessEnabled(const bool& v) { originalProcessEnabled = v; }
    const bool& GetoriginalProcessEnabled() const { return originalProcessEnabled; }
    void SetprocessEnabled(const bool& v) { processEnabled = v; }
    const bool& GetprocessEnabled() const { return processEnabled; }
    void SetAutoOn(const bool& v) { AutoOn = v; }
    const bool& GetAutoOn() const { return AutoOn; }
    void SetAutoOff(const bool& v) { AutoOff = v; }
    const bool& GetAutoOff() const { return AutoOff; }
    void Settimeout(const float& v) { timeout = v; }
    const float& Gettimeout() const { return timeout; }
    void Setsend_out_if_a_new_input_comming(const bool& v) { send_out_if_a_new_input_comming = v; }
    const bool& Getsend_out_if_a_new_input_comming() const { return send_out_if_a_new_input_comming; }
    void Setnew_input_ignored(const bool& v) { new_input_ignored = v; }
    const bool& Getnew_input_ignored() const { return new_input_ignored; }
    void SetOwner(GLResourceOwnerBase* const& v) { Owner = v; }
    GLResourceOwnerBase* const* GetOwner() const { return &Owner; }
    void SetPauseMode(const int& v) { PauseMode = v; }
    const int& GetPauseMode() const { return PauseMode; }
    void SetskipHotseat(const bool& v) { skipHotseat = v; }
    const bool& GetskipHotseat() const { return skipHotseat; }
    void SetDEBUG_godMode_scale(const float& v) { DEBUG_godMode_scale = v; }
    const float& GetDEBUG_godMode_scale() const { return DEBUG_godMode_scale; }

    // ---- fields, in this order -----------------------------------------------------------------
    bool originalProcessEnabled = false;
    bool processEnabled = false;
    bool AutoOn = false;
    bool AutoOff = false;
    // Negative: inputs are dropped.
    float timeout = 1.0f;
    bool send_out_if_a_new_input_comming = false;
    // Takes precedence over send_out_if_a_new_input_comming.
    bool new_input_ignored = false;
    GLResourceOwnerBase* Owner = nullptr;
    int PauseMode = PauseMode_Cancel;
    bool skipHotseat = false;
    float DEBUG_godMode_scale = 1.0f;
    // An ordinary object of the engine, made at initialisation; null when the engine had no
    // room for it.
    Timer* internalTimer = nullptr;
    float initialTimeout = 1.0f;
};

class DelayerVOID : public DelayerBase {
    GL_DECLARE_TARGET(DelayerVOID)
public:
    GL_SIGNAL_INDEX(output)
    void SlotHandlerinput() { HandleInput(nullptr); }
    void Send() override;
};

class DelayerINT : public DelayerBase {
    GL_DECLARE_TARGET(DelayerINT)
public:
    GL_SIGNAL_INDEX(output)
    void Oninput(const long long& value) { HandleInput(const_cast<long long*>(&value)); }
    void SetVData(void* value) override { Data = value ? *static_cast<const long long*>(value) : 0; }
    void Send() override;

    void SetData(const long long& v) { Data = v; }
    const long long& GetData() const { return Data; }

    long long Data = 0;
};

class DelayerFLOAT : public DelayerBase {
    GL_DECLARE_TARGET(DelayerFLOAT)
public:
    GL_SIGNAL_INDEX(output)
    void Oninput(const float& value) { HandleInput(const_cast<float*>(&value)); }
    void SetVData(void* value) override { Data = value ? *static_cast<const float*>(value) : 0.0f; }
    void Send() override;

    void SetData(const float& v) { Data = v; }
    const float& GetData() const { return Data; }

    float Data = 0.0f;
};
