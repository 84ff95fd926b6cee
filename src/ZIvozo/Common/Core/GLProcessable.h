#pragma once

// Per-frame processing. An object that needs a call every frame registers as a processable
// of one of the nine queues; its engine walks a queue when the host says so. Removal from a
// queue is lazy: a disabled object stays in the active list until the end of the next walk,
// so that enabling it again in between keeps its place.

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLBase.h"

class GLEngine;

typedef int GLProcessableType;

class GLProcessableBase {
public:
    GLProcessableBase() : m_ResetGuard(0), m_Queued(0), m_QueuePosition(-1) {}

    // Back to the value the object had when it registered: disabled, then enabled through
    // EnableProcess when originalProcessEnabled is set. Not re-entrant.
    virtual void ResetProcess();
    virtual GLEngine* GetEngine() = 0;
    virtual bool& GetOriginalProcessEnabledRef() = 0;
    virtual bool& GetProcessEnabledRef() = 0;
    virtual ~GLProcessableBase() {}
    virtual GLProcessableType GetProcessableType() = 0;
    virtual GLTarget* GetProcessableTarget() = 0;
    // Classes override these to add their own effects and call the internal ones.
    virtual void EnableProcess() { EnableProcessInternal(); }
    virtual void DisableProcess() { DisableProcessInternal(); }
    virtual void Process(float) {}

    // Once per object, from its initialization: remembers processEnabled as the original
    // value and asks the engine for SpecPostLoad after a load.
    void RegisterProcessable();
    void EnableProcessInternal();
    void DisableProcessInternal();
    // After a load: applies the loaded processEnabled through the class's own Enable/Disable.
    void SpecPostLoad();

    bool IsQueued() const { return m_Queued != 0; }
    int GetQueuePosition() const { return m_QueuePosition; }

    // ---- fields, in this order -----------------------------------------------------------
    unsigned char m_ResetGuard;
    unsigned char m_Queued;
    int m_QueuePosition;
};

template <int N> class GLProcessable : public GLProcessableBase {
public:
    GLProcessableType GetProcessableType() override { return N; }
};

// A table-logic object processed in queue N. Its class adds the process members with
// AddProcessMembers<Class>(desc) and, when it overrides Initialize, calls
// RegisterProcessable (or the base's Initialize).
template <int N> class GLProcessableTarget : public GLTarget, public GLProcessable<N> {
public:
    void EnableProcess() override { GLProcessableBase::EnableProcessInternal(); }
    void DisableProcess() override { GLProcessableBase::DisableProcessInternal(); }
    GLTarget* GetProcessableTarget() override { return this; }
    GLEngine* GetEngine() override { return engine; }
    bool& GetOriginalProcessEnabledRef() override { return m_originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return m_processEnabled; }
    void Process(float) override {}

    void Initialize() override { GLProcessableBase::RegisterProcessable(); }

    void SetoriginalProcessEnabled(const bool& v) { m_originalProcessEnabled = v; }
    const bool& GetoriginalProcessEnabled() const { return m_originalProcessEnabled; }
    void SetprocessEnabled(const bool& v) { m_processEnabled = v; }
    const bool& GetprocessEnabled() const { return m_processEnabled; }
    void OnenableProcess() { this->EnableProcess(); }
    void OndisableProcess() { this->DisableProcess(); }

    // The two properties ("originalProcessEnabled", "processEnabled", both false by default
    // and saved) and the slots "enableProcess" and "disableProcess", for the class C.
    template <class C> static void AddProcessMembers(GLTargetDesc& desc) {
        static GLBoolPVP originalProvider(false);
        static GLBoolPVP enabledProvider(false);
        desc.AddProperty("originalProcessEnabled", GLSetter::Make<&C::SetoriginalProcessEnabled>(),
                         GLGetter::Make<&C::GetoriginalProcessEnabled>(), &originalProvider, 3);
        desc.AddProperty("processEnabled", GLSetter::Make<&C::SetprocessEnabled>(),
                         GLGetter::Make<&C::GetprocessEnabled>(), &enabledProvider, 2);
        desc.AddSlot("enableProcess", "void", GLSetter::Make<&C::OnenableProcess>());
        desc.AddSlot("disableProcess", "void", GLSetter::Make<&C::OndisableProcess>());
    }

private:
    bool m_originalProcessEnabled = false;
    bool m_processEnabled = false;
};

// One processing queue: the active list in enabling order and the entries found disabled
// during the current walk.
class ProcessableQueue {
public:
    explicit ProcessableQueue(int reserve = 0);

    // Appends p unless it is queued or still sits in the list.
    void Add(GLProcessableBase* p);
    // Processes every queued entry, including those enabled during the walk, then takes
    // the disabled ones out.
    void Process(float dt);
    // Empties the queue; every entry's position becomes -1, its queued flag stays.
    void Clear();
    // The host's debug dump; a diagnostic hook without output.
    void Dump() const {}

    int GetCount() const { return m_Active.count; }
    GLProcessableBase* Get(int index) const {
        return index >= 0 && index < m_Active.count ? m_Active[index] : nullptr;
    }

private:
    void Compact();

    Qo::DynamicArray<GLProcessableBase*> m_Active;
    Qo::DynamicArray<GLProcessableBase*> m_PendingRemoval;
};

QO_DECLARE_RELOCATABLE(ProcessableQueue)
