#pragma once

// Modal boxes: every part of the game hands its box instance to the one handler, which owns
// five independent channels. A channel shows one box at a time, keeps the waiting boxes in a
// queue by priority, lets a more urgent box push the shown one back and finds the GUI layer
// that displays boxes of the instance's kind (the layer publishes the handler-interface the
// instance names). Main thread only.

#include "GUI/RTISystem/ClassRTI.h"
#include "PlatformLib/Process.h"
#include "PlatformLib/ReferenceCountedObject.h"
#include "PlatformLib/Singleton.h"

#include "Qo/Array.h"
#include "Qo/Ucs2.h"

#include <cstdint>

// One box, shared by its owner, a channel's queue, the shown-box slot and the displaying layer.
class cGUIMsgBoxInstance : public PlatformLib::ReferenceCountedObject {
public:
    // Result codes: 0..5 an answer; the others below.
    enum : int8_t { kResultNone = -1, kResultClosed = 6, kResultPreempted = 7 };
    // Flags bit 0: a more urgent box does not push this one back.
    enum : uint8_t { kFlagNotInterruptible = 1 };

    Qo::Ucs2 m_Text;
    bool m_Open = false;
    bool m_Shown = false;
    uint8_t m_Flags = 0;
    int8_t m_Result = kResultNone;
    int8_t m_Priority = 0;
    int32_t m_Revision = 0;
    // Supplied by the box's creator and kept with the box; nothing reads it.
    uint32_t m_Kind = 0;
    // The handler-interface class of the layers that can display this box.
    const cClassRTIBase* m_HandlerInterfaceClass = nullptr;

    struct ByPriority {
        static int compare(const PlatformLib::RCOReference<cGUIMsgBoxInstance>& a,
                           const PlatformLib::RCOReference<cGUIMsgBoxInstance>& b) {
            return a->m_Priority > b->m_Priority ? 1 : (a->m_Priority < b->m_Priority ? -1 : 0);
        }
    };
};

// What a displaying layer publishes. A layer that answers a box writes the result into it and
// takes it down itself; the channel learns of it through IsVisible turning false.
class cGUIMsgBoxHandlerInterface {
public:
    static tAbstractClassRTI s_ClassRTI;
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cGUIMsgBoxHandlerInterface() {}
    virtual void ActivateInstance(cGUIMsgBoxInstance* instance) = 0;
    // Only for the box being shown; others are ignored.
    virtual void DeactivateInstance(cGUIMsgBoxInstance* instance) = 0;
    // True until the box is fully gone (its out animation finished).
    virtual bool IsVisible() = 0;
};

// One channel: a process ticked by the process manager from its creation on.
class cGUIMsgBoxHandlerInstance : public PlatformLib::Process {
public:
    cGUIMsgBoxHandlerInstance();

    void OpenMsgBox(cGUIMsgBoxInstance* instance);
    void CloseMsgBox(cGUIMsgBoxInstance* instance);
    void ActivateInstance(cGUIMsgBoxInstance* instance);
    void DeactivateInstance();

    bool OnWork(double dt) override;
    // Stopped or cancelled, the channel is gone for good: its boxes end with 6 (see DropAll).
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;
    // Closes the shown box and every queued one with 6 and forgets them.
    void DropAll();

    bool HasShownBox() const { return m_Shown.Get() != nullptr; }
    cGUIMsgBoxInstance* GetShownBox() const { return m_Shown.Get(); }
    int GetQueueCount() const { return m_Queue.count; }

private:
    void SortQueue();

    Qo::DynamicArray<PlatformLib::RCOReference<cGUIMsgBoxInstance>> m_Queue;
    PlatformLib::RCOReference<cGUIMsgBoxInstance> m_Shown;
    cGUIMsgBoxHandlerInterface* m_Interface = nullptr;
};

class cGUIMsgBoxHandler : public PlatformLib::Singleton<cGUIMsgBoxHandler> {
public:
    enum { kChannelCount = 5 };

    cGUIMsgBoxHandler();

    // A channel outside 0..4 refuses the box (result 6, logged).
    void OpenMsgBox(cGUIMsgBoxInstance* instance, int channel);
    void CloseMsgBox(cGUIMsgBoxInstance* instance);
    // Some channel has a shown box (also one animating out or just pushed back).
    bool IsActive() const;
    cGUIMsgBoxHandlerInstance* GetChannel(int channel) const {
        return channel >= 0 && channel < kChannelCount ? m_Channels[channel].Get() : nullptr;
    }
    // Replaces the five channels by new ones (the old ones drop their boxes and leave the process
    // manager). For tests and tools, after the process manager was reset.
    void Reset();

private:
    PlatformLib::RCOReference<cGUIMsgBoxHandlerInstance> m_Channels[kChannelCount];
};
