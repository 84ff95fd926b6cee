#pragma once

// Light controller objects: the table logic's handles on one engine light controller. Each
// names a light program and a priority; "activate" starts the program on the controller's
// lamps and "off" lets them go. Objects on the same lamp set and priority share one engine
// controller; the all-lamps registry remembers which object started a program on it last,
// and only that object restores the controller after a table load.

#include "ZIvozo/Common/Core/GLProcessable.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/Logic/StateHolder.h"
#include "ZIvozo/MOK/Lights/Lamps.h"
#include "ZIvozo/MOK/Lights/LightPrograms.h"

// The common part. As an object of its own it has no engine controller: "activate" and
// "off" do nothing, its state reads 0 and it saves the state 0.
class GLLightControllerBase : public StateHolder, public GLResource {
    GL_DECLARE_TARGET(GLLightControllerBase)
public:
    // ControllerState values.
    enum { stateIdle = 0, stateHolding = 1, stateRunning = 2, stateNotLast = 3 };

    void Initialize() override;
    void PreSave() override;
    bool PostLoad() override;
    void Reset() override { Onoff(); }

    int GetState() override;
    float GetStateF() override { return float(GetState()); }
    // Starts the program from its beginning (nothing without controller or program).
    virtual void Onactivate();
    virtual void Onoff();
    GLTarget* GetGLTarget() override { return this; }

    // The engine controller on, then the program's records hold their lamps again.
    void TurnOn();

    SimpleLightController* GetController() const { return m_Controller; }
    // The priority as the engine controller takes it (the low 32 bits).
    int Priority() const { return int(uint32_t(uint64_t(m_priority))); }
    // Whether the program lets go of its lamps when it finishes.
    bool Hold() const { return !m_autoOff || Priority() < 9; }

    void SetControllerState(const long long& v) { m_ControllerState = v; }
    const long long& GetControllerState() const { return m_ControllerState; }
    void Setprg(LampFx* const& v) { m_prg = v; }
    LampFx* const* Getprg() const { return &m_prg; }
    void SetautoOff(const bool& v) { m_autoOff = v; }
    const bool& GetautoOff() const { return m_autoOff; }
    void Setpriority(const long long& v) { m_priority = v; }
    const long long& Getpriority() const { return m_priority; }

    void Slotactivate() { Onactivate(); }
    void Slotoff() { Onoff(); }

protected:
    AllLightController* Registry() const;

    long long m_ControllerState = 0;
    LampFx* m_prg = nullptr;
    bool m_autoOff = true;
    long long m_priority = 7;
    SimpleLightController* m_Controller = nullptr;
};

// The program on one lamp, through the per-lamp factory: every such object on the same lamp
// and priority shares one controller. It also hosts that factory for lamp handlers and the
// button lamp handler.
class SingleLightController : public GLLightControllerBase {
    GL_DECLARE_TARGET(SingleLightController)
public:
    void Initialize() override;

    // An empty name shares one controller per lamp and priority; a named request always gets
    // a controller of its own. Null when the lamp or the table host is missing.
    static SimpleLightController* GetController(GLTarget* owner, GLLight* lamp, int priority,
                                                const GLStr& name);
    using GLLightControllerBase::GetController;

    void Setlamp(GLLight* const& v) { m_lamp = v; }
    GLLight* const* Getlamp() const { return &m_lamp; }

private:
    GLLight* m_lamp = nullptr;
};

// The program on a lamp list ("LightController").
class GLLightController : public GLLightControllerBase {
    GL_DECLARE_TARGET(GLLightController)
public:
    // Shares the list's controller at the priority when the list has one; otherwise makes
    // it. Running it again finds the registered controller.
    void Initialize() override;

    void Setlamplist(LampListBase* const& v) { m_lamplist = v; }
    LampListBase* const* Getlamplist() const { return &m_lamplist; }
    const Qo::DynamicArray<Light1*>& GetLampArray() const { return m_Lamps; }

protected:
    LampListBase* m_lamplist = nullptr;
    Qo::DynamicArray<Light1*> m_Lamps;
};

// A program on a lamp list that fires "fxFinished" once the program let go of every lamp.
class ProcessableLightControllerForBetterFXs : public GLLightController,
                                               public GLProcessable<GLConstants::queueLightControllers> {
    GL_DECLARE_TARGET(ProcessableLightControllerForBetterFXs)
public:
    GL_SIGNAL_INDEX(fxFinished)

    void Initialize() override;
    void Onactivate() override;
    void Onoff() override;

    GLEngine* GetEngine() override { return engine; }
    bool& GetOriginalProcessEnabledRef() override { return m_originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return m_processEnabled; }
    GLTarget* GetProcessableTarget() override { return this; }
    void Process(float dt) override;

    void SetoriginalProcessEnabled(const bool& v) { m_originalProcessEnabled = v; }
    const bool& GetoriginalProcessEnabled() const { return m_originalProcessEnabled; }
    void SetprocessEnabled(const bool& v) { m_processEnabled = v; }
    const bool& GetprocessEnabled() const { return m_processEnabled; }
    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }

private:
    bool m_originalProcessEnabled = false;
    bool m_processEnabled = false;
    bool m_Registered = false;
};

GL_DECLARE_OBJECT_PVP(GLLightControllerBase, GLLightControllerBase)
