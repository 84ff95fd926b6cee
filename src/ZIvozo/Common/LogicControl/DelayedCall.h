#pragma once

// Delayed calls defer a signal to the end of the frame's table logic: "call" stores the
// value and queues the object; once per frame the host processes the queue and each queued
// object fires "delayedCall" with its stored value. The queue is one list for the whole
// process; each engine processes and clears only its own entries.

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLBase.h"

class DelayedCallBase : public GLTarget {
    GL_DECLARE_TARGET(DelayedCallBase)
public:
    ~DelayedCallBase() override;

    void Initialize() override;
    // Clears the three marks.
    void Reset() override;

    // Stores the value; the base and VOID store nothing.
    virtual void SetVData(void*) {}
    // Fires "delayedCall" with the stored value; the base fires nothing.
    virtual void Emit() {}

    void HandleCall(void* value);

    // The end of the engine's frame: every entry of the engine, in order, including those
    // queued by the emissions; then the frame marks are cleared. An object that already
    // emitted in this pass and is called again waits for the next pass, so a call loop ends.
    static void ProcessDelayedCalls(GLEngine* engine);
    // Drops every pending call of the engine without emitting it (reset, load, shutdown).
    static void ResetDelayedCalls(GLEngine* engine);
    // Removes every entry of the object.
    static void UnregisterDelayedCall(DelayedCallBase* object);
    // Frees the queue's storage.
    static void CleanupGlobalMemory();

    static Qo::DynamicArray<DelayedCallBase*> m_DelayedCalls;

    void SetmaxOncePerFrame(const bool& v) { maxOncePerFrame = v; }
    const bool& GetmaxOncePerFrame() const { return maxOncePerFrame; }
    void SetmaxOncePerTime(const bool& v) { maxOncePerTime = v; }
    const bool& GetmaxOncePerTime() const { return maxOncePerTime; }

    // ---- fields, in this order -----------------------------------------------------------
    bool maxOncePerFrame = false;
    bool maxOncePerTime = true;
    bool calledThisFrame = false;
    bool queued = false;
    bool needsReset = false;
    // The processing pass in which the object last emitted; 0 for none.
    unsigned emittedInPass = 0;

private:
    // Removes entry i and keeps the position of the pass's first appended entry in step.
    static void RemoveEntry(int i);
};

class DelayedCallVOID : public DelayedCallBase {
    GL_DECLARE_TARGET(DelayedCallVOID)
public:
    GL_SIGNAL_INDEX(delayedCall)
    void SlotHandlercall() { HandleCall(nullptr); }
    void Emit() override { EmitSignal(SignaldelayedCallIndex()); }
};

class DelayedCallINT : public DelayedCallBase {
    GL_DECLARE_TARGET(DelayedCallINT)
public:
    GL_SIGNAL_INDEX(delayedCall)
    void Oncall(const long long& value) { HandleCall(const_cast<long long*>(&value)); }
    void SetVData(void* value) override { Data = value ? *static_cast<const long long*>(value) : 0; }
    // A copy: a handler may store a new value while the emission runs.
    void Emit() override {
        const long long value = Data;
        EmitValue(SignaldelayedCallIndex(), value);
    }

    void SetData(const long long& v) { Data = v; }
    const long long& GetData() const { return Data; }

    long long Data = 0;
};

class DelayedCallFLOAT : public DelayedCallBase {
    GL_DECLARE_TARGET(DelayedCallFLOAT)
public:
    GL_SIGNAL_INDEX(delayedCall)
    void Oncall(const float& value) { HandleCall(const_cast<float*>(&value)); }
    void SetVData(void* value) override { Data = value ? *static_cast<const float*>(value) : 0.0f; }
    void Emit() override {
        const float value = Data;
        EmitValue(SignaldelayedCallIndex(), value);
    }

    void SetData(const float& v) { Data = v; }
    const float& GetData() const { return Data; }

    float Data = 0.0f;
};
