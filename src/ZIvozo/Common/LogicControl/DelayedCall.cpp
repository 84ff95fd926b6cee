#include "ZIvozo/Common/LogicControl/DelayedCall.h"

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"

Qo::DynamicArray<DelayedCallBase*> DelayedCallBase::m_DelayedCalls;

namespace {

const bool cleanupRegistered =
    GLGlobalMemoryHolderManager::Get()->Register(&DelayedCallBase::CleanupGlobalMemory);

// The running pass, numbered from 1; 0 is no pass.
unsigned currentPass = 0;
bool processing = false;
// While a pass runs: the entry it looks at next, and the first entry appended during it.
// Every removal keeps both in step.
int cursor = 0;
int firstAppended = 0;

} // namespace

GL_IMPLEMENT_TARGET(DelayedCallBase)

void DelayedCallBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    (void)cleanupRegistered;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DelayedCallBase", &DelayedCallBase::Create,
                   false);
    static GLBoolPVP p_maxOncePerFrame(false);
    static GLBoolPVP p_maxOncePerTime(true);
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&DelayedCallBase::SetmaxOncePerFrame, &DelayedCallBase::GetmaxOncePerFrame>(
        "maxOncePerFrame", &p_maxOncePerFrame, saved);
    desc.AddProperty<&DelayedCallBase::SetmaxOncePerTime, &DelayedCallBase::GetmaxOncePerTime>(
        "maxOncePerTime", &p_maxOncePerTime, saved);
    GLTarget::RegisterTarget(&desc);
}

DelayedCallBase::~DelayedCallBase() {
    // The queue never holds a destroyed object.
    UnregisterDelayedCall(this);
}

void DelayedCallBase::Initialize() {
    SetVData(nullptr);
    calledThisFrame = false;
    queued = false;
    needsReset = false;
}

void DelayedCallBase::Reset() {
    calledThisFrame = false;
    queued = false;
    needsReset = false;
}

void DelayedCallBase::HandleCall(void* value) {
    if (maxOncePerFrame) {
        if (calledThisFrame)
            return;
        calledThisFrame = true;
    }
    SetVData(value);
    if (maxOncePerTime) {
        if (queued)
            return;
        queued = true;
    }
    m_DelayedCalls.add(this);
}

void DelayedCallBase::RemoveEntry(int i) {
    m_DelayedCalls.removeAt(i);
    if (!processing)
        return;
    if (i < cursor)
        --cursor;
    if (i < firstAppended)
        --firstAppended;
}

void DelayedCallBase::ProcessDelayedCalls(GLEngine* engine) {
    // A pass started from inside a pass would walk the same entries twice.
    if (!engine || processing)
        return;
    processing = true;
    if (++currentPass == 0)
        currentPass = 1;
    const unsigned pass = currentPass;
    cursor = 0;
    firstAppended = m_DelayedCalls.count;
    while (cursor < m_DelayedCalls.count) {
        DelayedCallBase* object = m_DelayedCalls[cursor];
        // Another engine's entry, or a repeat of an object that has emitted in this pass:
        // kept for a later pass.
        if (object->engine != engine || (cursor >= firstAppended && object->emittedInPass == pass)) {
            ++cursor;
            continue;
        }
        if (object->calledThisFrame || object->queued)
            object->needsReset = true;
        object->queued = false;
        // Out of the queue before the emission, so that whatever the handlers remove or
        // append, the walk goes on at the right entry.
        RemoveEntry(cursor);
        object->emittedInPass = pass;
        object->Emit();
    }
    processing = false;

    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("DelayedCallBase"));
    GLTarget* target = nullptr;
    while (it.GetNext(target)) {
        DelayedCallBase* object = static_cast<DelayedCallBase*>(target);
        if (object->needsReset)
            object->Reset();
    }
    // A repeat kept for the next pass is still queued: later calls only update its value.
    for (int i = 0; i < m_DelayedCalls.count; ++i) {
        DelayedCallBase* object = m_DelayedCalls[i];
        if (object->engine == engine && object->maxOncePerTime)
            object->queued = true;
    }
}

void DelayedCallBase::ResetDelayedCalls(GLEngine* engine) {
    if (!engine)
        return;
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("DelayedCallBase"));
    GLTarget* target = nullptr;
    while (it.GetNext(target))
        static_cast<DelayedCallBase*>(target)->Reset();
    for (int i = m_DelayedCalls.count - 1; i >= 0; --i) {
        if (m_DelayedCalls[i]->engine == engine)
            RemoveEntry(i);
    }
}

void DelayedCallBase::UnregisterDelayedCall(DelayedCallBase* object) {
    for (int i = m_DelayedCalls.count - 1; i >= 0; --i) {
        if (m_DelayedCalls[i] == object)
            RemoveEntry(i);
    }
}

void DelayedCallBase::CleanupGlobalMemory() {
    m_DelayedCalls.destroy();
}

// ---- typed delayed calls -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(DelayedCallVOID)

void DelayedCallVOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*DelayedCallBase::GetDescStatic(), registered, "DelayedCallVOID", &DelayedCallVOID::Create,
                   false);
    desc.AddSlot<&DelayedCallVOID::SlotHandlercall>("call");
    desc.AddSignal("delayedCall", "void", SignaldelayedCallIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(DelayedCallINT)

void DelayedCallINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*DelayedCallBase::GetDescStatic(), registered, "DelayedCallINT", &DelayedCallINT::Create,
                   false);
    static GLInt64PVP p_Data(0);
    desc.AddProperty<&DelayedCallINT::SetData, &DelayedCallINT::GetData>(
        "Data", &p_Data, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&DelayedCallINT::Oncall>("call");
    desc.AddSignal("delayedCall", "Qo::s64", SignaldelayedCallIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(DelayedCallFLOAT)

void DelayedCallFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*DelayedCallBase::GetDescStatic(), registered, "DelayedCallFLOAT",
                   &DelayedCallFLOAT::Create, false);
    static GLFloatPVP p_Data(0.0f);
    desc.AddProperty<&DelayedCallFLOAT::SetData, &DelayedCallFLOAT::GetData>(
        "Data", &p_Data, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&DelayedCallFLOAT::Oncall>("call");
    desc.AddSignal("delayedCall", "float", SignaldelayedCallIndex());
    GLTarget::RegisterTarget(&desc);
}
