/*
 * Each channel lets one box at a time onto a GUI layer and holds the rest in a sorted queue.
 * Taking a box down is not immediate: DeactivateInstance asks the layer to start, m_Shown stays
 * occupied while the layer reports itself visible, and OnWork then frees the slot and activates
 * the head of the queue. The m_Result written before the take-down decides what follows:
 * kResultPreempted sends the box back to the queue, other values end it.
 */
#include "KEL_GUI/MsgBox/GUIMsgBoxHandler.h"

#include "GUI/GUI.h"
#include "KEL_GUI/KELGUILog.h"

using PlatformLib::eProcessState;
using PlatformLib::RCOReference;

tAbstractClassRTI cGUIMsgBoxHandlerInterface::s_ClassRTI(Qo::PureString("cGUIMsgBoxHandlerInterface"));

cGUIMsgBoxHandlerInstance::cGUIMsgBoxHandlerInstance()
    : Process(Qo::PureString("cGUIMsgBoxHandlerInstance"), true) {}

// Ascending by priority; equal priorities keep their arrival order so that a replaced box
// waits behind its replacement and replays stay deterministic.
void cGUIMsgBoxHandlerInstance::SortQueue() {
    // Insertion sort; the strict > 0 stops a new entry behind its equals. Adding priority 1 to 1,
    // 3, 3 moves it past both 3s to index 1.
    for (int i = 1; i < m_Queue.count; ++i) {
        for (int j = i; j > 0 && cGUIMsgBoxInstance::ByPriority::compare(m_Queue[j - 1], m_Queue[j]) > 0;
             --j) {
            RCOReference<cGUIMsgBoxInstance> t = m_Queue[j];
            m_Queue[j] = m_Queue[j - 1];
            m_Queue[j - 1] = t;
        }
    }
}

void cGUIMsgBoxHandlerInstance::OpenMsgBox(cGUIMsgBoxInstance* instance) {
    if (GetState() != eProcessState::Work) {
        instance->m_Result = cGUIMsgBoxInstance::kResultClosed;
        return;
    }
    instance->m_Open = true;
    if (!m_Shown.Get()) {
        ActivateInstance(instance);
        return;
    }
    m_Queue.add(RCOReference<cGUIMsgBoxInstance>(instance));
    SortQueue();
    cGUIMsgBoxInstance* shown = m_Shown.Get();
    // A lower number is more urgent, and a tie goes on to the push-back: with a box of priority 2
    // shown, a 3 at the head of the queue waits while a 2 or 1 replaces it.
    if (shown->m_Priority < m_Queue[0]->m_Priority)
        return;
    // A result already set means the box is on its way out, so an answer is not overwritten by 7
    // and a box pushed back earlier is not queued twice.
    if (shown->m_Result != cGUIMsgBoxInstance::kResultNone ||
        (shown->m_Flags & cGUIMsgBoxInstance::kFlagNotInterruptible) != 0)
        return;
    shown->m_Result = cGUIMsgBoxInstance::kResultPreempted;
    DeactivateInstance();
}

void cGUIMsgBoxHandlerInstance::DeactivateInstance() {
    cGUIMsgBoxInstance* shown = m_Shown.Get();
    if (!shown)
        return;
    if (shown->m_Result == cGUIMsgBoxInstance::kResultPreempted) {
        // The box now sits in both the queue and m_Shown until OnWork frees the slot; m_Open stays
        // true for it.
        m_Queue.add(RCOReference<cGUIMsgBoxInstance>(shown));
        SortQueue();
    } else {
        shown->m_Open = false;
    }
    if (m_Interface)
        m_Interface->DeactivateInstance(shown);
}

void cGUIMsgBoxHandlerInstance::ActivateInstance(cGUIMsgBoxInstance* instance) {
    m_Shown = instance;
    instance->m_Result = cGUIMsgBoxInstance::kResultNone;
    instance->m_Shown = true;
    m_Interface = nullptr;
    const cClassRTIBase* wanted = instance->m_HandlerInterfaceClass;
    for (int i = 0; wanted && i < GUI::gGUI.m_Layers.count; ++i) {
        GUI::cGUILayer* layer = GUI::gGUI.m_Layers[i].get();
        cClassRTIBase* record = layer->GetClass();
        // The record describes the layer's real class, so it needs the address of the whole
        // object, which dynamic_cast to void* yields.
        const cObjectPtr view = record->GetInterface(cObjectPtr(dynamic_cast<void*>(layer), record), wanted);
        if (!view.IsNull()) {
            m_Interface = static_cast<cGUIMsgBoxHandlerInterface*>(view.object);
            break;
        }
    }
    if (m_Interface) {
        m_Interface->ActivateInstance(instance);
        return;
    }
    // Nothing can display it: it counts as invisible and ends with 6 on the next tick.
    KELGUILogWarning("message box: no layer displays boxes of %n; the box is closed",
                     wanted ? wanted->GetName() : Qo::PureString("(no class)"));
}

void cGUIMsgBoxHandlerInstance::CloseMsgBox(cGUIMsgBoxInstance* instance) {
    instance->m_Open = false;
    // A 7 has to become 6 before DeactivateInstance runs, or the closed box would return to the
    // queue; an answer from 0 to 5 is kept.
    if (instance->m_Result == cGUIMsgBoxInstance::kResultNone ||
        instance->m_Result == cGUIMsgBoxInstance::kResultPreempted)
        instance->m_Result = cGUIMsgBoxInstance::kResultClosed;
    for (int i = 0; i < m_Queue.count; ++i) {
        if (m_Queue[i].Get() == instance) {
            m_Queue.removeAt(i);
            break;
        }
    }
    if (m_Shown.Get() == instance)
        DeactivateInstance();
}

bool cGUIMsgBoxHandlerInstance::OnWork(double) {
    cGUIMsgBoxInstance* shown = m_Shown.Get();
    if (!shown)
        return false;
    if (m_Interface && m_Interface->IsVisible())
        return false;
    // A box pushed back stays open, as its queue entry is still due. One whose layer went away
    // without an answer ends with 6.
    if (shown->m_Result != cGUIMsgBoxInstance::kResultPreempted) {
        shown->m_Open = false;
        if (shown->m_Result == cGUIMsgBoxInstance::kResultNone)
            shown->m_Result = cGUIMsgBoxInstance::kResultClosed;
    }
    shown->m_Shown = false;
    m_Shown = nullptr;
    m_Interface = nullptr;
    if (m_Queue.count > 0) {
        // The local reference keeps the box alive between leaving the queue and entering m_Shown.
        RCOReference<cGUIMsgBoxInstance> next = m_Queue[0];
        m_Queue.removeAt(0);
        ActivateInstance(next.Get());
    }
    return false;
}

bool cGUIMsgBoxHandlerInstance::OnStop(double) {
    DropAll();
    return true;
}

void cGUIMsgBoxHandlerInstance::DropAll() {
    // Their owners see closed boxes instead of waiting for a channel that is gone: the shown box
    // and every box that waits for its turn, pushed back or not.
    if (cGUIMsgBoxInstance* shown = m_Shown.Get()) {
        shown->m_Result = cGUIMsgBoxInstance::kResultClosed;
        shown->m_Open = false;
        shown->m_Shown = false;
    }
    m_Shown = nullptr;
    m_Interface = nullptr;
    for (int i = 0; i < m_Queue.count; ++i) {
        m_Queue[i]->m_Result = cGUIMsgBoxInstance::kResultClosed;
        m_Queue[i]->m_Open = false;
    }
    m_Queue.removeAll();
}

bool cGUIMsgBoxHandlerInstance::OnCancel(double dt) {
    return OnStop(dt);
}

cGUIMsgBoxHandler::cGUIMsgBoxHandler() {
    Reset();
}

void cGUIMsgBoxHandler::Reset() {
    for (int i = 0; i < kChannelCount; ++i) {
        if (m_Channels[i].Get()) {
            // Boxes are ended before the channel is replaced, so owners do not wait on it; the
            // first call, from the constructor, finds empty slots.
            m_Channels[i]->DropAll();
            m_Channels[i]->Unregister();
        }
        m_Channels[i] = new cGUIMsgBoxHandlerInstance();
    }
}

void cGUIMsgBoxHandler::OpenMsgBox(cGUIMsgBoxInstance* instance, int channel) {
    if (!instance)
        return;
    if (channel < 0 || channel >= kChannelCount) {
        KELGUILogWarning("message box: no channel %n; the box is refused", channel);
        instance->m_Result = cGUIMsgBoxInstance::kResultClosed;
        return;
    }
    m_Channels[channel]->OpenMsgBox(instance);
}

void cGUIMsgBoxHandler::CloseMsgBox(cGUIMsgBoxInstance* instance) {
    if (!instance)
        return;
    // A box does not record its channel, so each one is asked; those not holding it just repeat
    // the writes to m_Open and m_Result.
    for (int i = 0; i < kChannelCount; ++i)
        m_Channels[i]->CloseMsgBox(instance);
}

bool cGUIMsgBoxHandler::IsActive() const {
    for (int i = 0; i < kChannelCount; ++i) {
        if (m_Channels[i]->HasShownBox())
            return true;
    }
    return false;
}
