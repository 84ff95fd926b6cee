#pragma once

// The lamp handler: the table logic's per-lamp switchboard over one lamp list. Each lamp is
// released (-1), off (0), on (1) or blinking (2); every state but released shows its program
// on a controller of the handler's own at its priority. After a command that changed a lamp
// a change program may run over the whole list at priority 13. A handler may belong to a
// game mode: while the mode is paused its lamps give way and commands only rewrite the
// remembered states, which come back when the mode continues.

#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/MOK/Lights/LightControllers.h"

class LampHandler : public GLTarget, public GLResourceInterfaceBase, public GLResource {
    GL_DECLARE_TARGET(LampHandler)
public:
    enum { released = -1, stateOff = 0, stateOn = 1, stateBlink = 2 };
    static constexpr int changePriority = 13;

    GL_INTERFACE_CAST(LampHandler, GLResource)

    // ---- GLTarget ----------------------------------------------------------------------------
    void PreInitialize() override;
    void Initialize() override;
    void PreSave() override;
    bool PostLoad() override;
    void PostPostLoad() override;
    void Reset() override;
    void AutoDump() override { GLResource::AutoDump(); }

    // ---- processing and the game mode ----------------------------------------------------
    GLEngine* GetEngine() override { return engine; }
    bool& GetOriginalProcessEnabledRef() override { return m_originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return m_processEnabled; }
    GLTarget* GetGLTarget() override { return this; }
    GLTarget* GetProcessableTarget() override { return this; }
    bool IsExclusive() override { return false; }
    void Pause(bool deallocate) override;
    void Continue() override;
    void Deallocate(GLResource* resource) override;
    // Only while the owner runs; a handler without owner counts as running.
    void EnableProcess() override;
    void Process(float) override {}

    // The one way a lamp changes: true when the lamp took a new state. States outside
    // -1 .. 2 and lamps outside the list are refused.
    bool SetState(int lamp, int state, bool force);
    void ReleaseAllController();

    // ---- slots -----------------------------------------------------------------------------
    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }
    void Onpop1();
    void Onpush1();
    void OnsetLevel(const long long& n);
    void Onon(const long long& n);
    void OnonlyOn(const long long& n);
    void Onoff(const long long& n);
    void Onblink(const long long& n);
    void Onrelease(const long long& n);
    void OnallOff();
    void OnallOn();
    void OnallBlink();
    void OnchangeFx();
    void OnreleaseAllController();

    // ---- read-outs -------------------------------------------------------------------------
    int GetLampCount() const { return m_States.count; }
    int GetLampState(int lamp) const {
        return lamp >= 0 && lamp < m_States.count ? m_States[lamp] : released;
    }
    SimpleLightController* GetLampController(int lamp) const {
        return lamp >= 0 && lamp < m_Controllers.count ? m_Controllers[lamp] : nullptr;
    }
    GLLightController* GetChangeController() const { return m_Change; }
    GLResourceOwnerBase* GetPauserOwner() const { return m_PauserOwner; }

    // ---- accessors ---------------------------------------------------------------------------
    void SetoriginalProcessEnabled(const bool& v) { m_originalProcessEnabled = v; }
    const bool& GetoriginalProcessEnabled() const { return m_originalProcessEnabled; }
    void SetprocessEnabled(const bool& v) { m_processEnabled = v; }
    const bool& GetprocessEnabled() const { return m_processEnabled; }
    void SetStoredStates(const Qo::DynamicArray<int>& v) { m_StoredStates = v; }
    const Qo::DynamicArray<int>& GetStoredStates() const { return m_StoredStates; }
    void SetStack(const Qo::DynamicArray<int>& v) { m_Stack = v; }
    const Qo::DynamicArray<int>& GetStack() const { return m_Stack; }
    void SetPauserOwner(GLResourceOwnerBase* const& v) { m_PauserOwner = v; }
    GLResourceOwnerBase* const* GetPauserOwnerRef() const { return &m_PauserOwner; }
    void Setlamps(LampListBase* const& v) { m_lamps = v; }
    LampListBase* const* Getlamps() const { return &m_lamps; }
    void SetOnFx(LampFx* const& v) { m_OnFx = v; }
    LampFx* const* GetOnFx() const { return &m_OnFx; }
    void SetOffFx(LampFx* const& v) { m_OffFx = v; }
    LampFx* const* GetOffFx() const { return &m_OffFx; }
    void SetBlinkFx(LampFx* const& v) { m_BlinkFx = v; }
    LampFx* const* GetBlinkFx() const { return &m_BlinkFx; }
    void SetChangeFx(LampFx* const& v) { m_ChangeFx = v; }
    LampFx* const* GetChangeFx() const { return &m_ChangeFx; }
    void SetautoOff(const bool& v) { m_autoOff = v; }
    const bool& GetautoOff() const { return m_autoOff; }
    void Setpriority(const long long& v) { m_priority = v; }
    const long long& Getpriority() const { return m_priority; }
    void SetignoreWhenOwnerPaused(const bool& v) { m_ignoreWhenOwnerPaused = v; }
    const bool& GetignoreWhenOwnerPaused() const { return m_ignoreWhenOwnerPaused; }

private:
    // The command guard: with ignoreWhenOwnerPaused, commands act only while the owner runs.
    bool Guard();
    bool OwnerRuns();
    int Priority() const { return int(uint32_t(uint64_t(m_priority))); }
    bool Hold() const { return !m_autoOff || Priority() < 9; }
    // Grows the remembered states to one per lamp (released for the missing ones).
    void GrowStack();
    void SetLevel(int k);
    // The states in list order, applied with force.
    void Restore(const Qo::DynamicArray<int>& states);

    bool m_originalProcessEnabled = false;
    bool m_processEnabled = false;
    Qo::DynamicArray<int> m_StoredStates;
    Qo::DynamicArray<int> m_Stack;
    GLResourceOwnerBase* m_PauserOwner = nullptr;
    LampListBase* m_lamps = nullptr;
    LampFx* m_OnFx = nullptr;
    LampFx* m_OffFx = nullptr;
    LampFx* m_BlinkFx = nullptr;
    LampFx* m_ChangeFx = nullptr;
    bool m_autoOff = true;
    long long m_priority = 7;
    bool m_ignoreWhenOwnerPaused = false;

    Qo::DynamicArray<SimpleLightController*> m_Controllers;
    Qo::DynamicArray<int> m_States;
    // By state: off, on, blink.
    LampFx* m_Programs[3] = {};
    GLLightController* m_Change = nullptr;
};

// The same handler under type names that carry a size, which it does not read.
class LampHandlerX1 : public LampHandler {
    GL_DECLARE_TARGET(LampHandlerX1)
};
class LampHandlerX2 : public LampHandler {
    GL_DECLARE_TARGET(LampHandlerX2)
};
class LampHandlerX4 : public LampHandler {
    GL_DECLARE_TARGET(LampHandlerX4)
};
class LampHandlerX8 : public LampHandler {
    GL_DECLARE_TARGET(LampHandlerX8)
};
