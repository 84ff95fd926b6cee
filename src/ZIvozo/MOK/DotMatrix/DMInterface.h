#pragma once

// Display channels. A channel is a table-logic object with a priority; while it has something
// to show it runs, that is it sits in the DotMatrix's list of running channels. Once per frame
// the display lets every running channel advance and then draw, highest priority first.
//
// DMInterfaceBase is the channel every kind shares (priority, running flag, the virtual
// operations the display calls); DMInterface is the message channel: the animations and
// message instances it shows, their end reports to the display events that put them there,
// clearing and saving. Event is the display event whose signals those end reports fire.

#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"
#include "ZIvozo/Common/Logic/StateHolder.h"
#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"
#include "ZIvozo/MOK/DotMatrix/DMMessage.h"

class DMInterface;
class DotMatrix;
class Event;
class GLLightControllerBase;
class SampleBase;

// A message channel with a data text: the argument of the display signals and slots.
struct DMI_AND_Data_Ref {
    DMInterface* channel = nullptr;
    GLUcs2 data;
};

template <> struct GLArgumentType<DMI_AND_Data_Ref> {
    static const char* Name() { return "DMI_AND_Data_Ref"; }
};

// ---- the channel base ----------------------------------------------------------------------

class DMInterfaceBase : public StateHolder {
    GL_DECLARE_TARGET(DMInterfaceBase)
public:
    static constexpr unsigned char postPostLoadOrderOfChannels = 42;

    // Finds the display and applies Priority; PostPostLoad order 42.
    void Initialize() override;
    // Priority again, and membership of the running list as Run says.
    bool PostLoad() override;

    // Priority; a running channel moves to its new place (how, the table's debugVersion says).
    void SetPriority(const int& priority);
    // Switches the channel on without content; it leaves again at the next pass when empty.
    void On();

    virtual void OnsetPriority(const long long& value);
    virtual void DMInit(DotMatrix*) {}
    virtual bool Display(DotMatrix*) { return false; }
    virtual void ProcessDMI() {}
    virtual void ProcessEvent(Event*, const GLUcs2&) {}
    virtual void AnimsReset() {}
    virtual void AnimsAdd(DotmatrixAnimation*) {}
    virtual void AnimsRemove(DotmatrixAnimation*) {}
    virtual void Clear() {}
    virtual bool IsEmpty() { return false; }
    virtual bool ClearIfNotVisible() { return false; }
    virtual void DumpInterface() {}

    const int& GetPriority() const { return m_Priority; }
    void SetRun(const bool& v) { m_Run = v; }
    const bool& GetRun() const { return m_Run; }
    void SetOwner(GLResourceOwnerBase* const& v) { m_Owner = v; }
    GLResourceOwnerBase* const* GetOwner() const { return &m_Owner; }
    void SetpriorityDelta(const long long& v) { m_priorityDelta = v; }
    const long long& GetpriorityDelta() const { return m_priorityDelta; }
    void SetuserClearAllowed(const bool& v) { m_userClearAllowed = v; }
    const bool& GetuserClearAllowed() const { return m_userClearAllowed; }
    void SetstopProcess(const bool& v) { m_stopProcess = v; }
    const bool& GetstopProcess() const { return m_stopProcess; }
    void SetdelayedPaint(const bool& v) { m_delayedPaint = v; }
    const bool& GetdelayedPaint() const { return m_delayedPaint; }

    // The priority as stored, without moving the channel (the display's own bookkeeping).
    void StorePriority(int priority) { m_Priority = priority; }

    DotMatrix* dotMatrix = nullptr;

protected:
    // Run := true and into the running list, when it was not running.
    void StartRunning();
    // Run := false and out of the running list, when it was running.
    void StopRunning();

private:
    int m_Priority = 0;
    bool m_Run = false;
    GLResourceOwnerBase* m_Owner = nullptr;
    long long m_priorityDelta = 0;
    bool m_userClearAllowed = false;
    bool m_stopProcess = true;
    bool m_delayedPaint = false;
};

GL_DECLARE_OBJECT_PVP(DMInterfaceBase, DMInterfaceBase)

// ---- the display event (its data and signals; raising and forwarding are the event side) --

class Event : public GLTarget {
    GL_DECLARE_TARGET(Event)
public:
    GL_SIGNAL_INDEX(eventSkipped)
    GL_SIGNAL_INDEX(emitted)
    GL_SIGNAL_INDEX(anim_end)
    GL_SIGNAL_INDEX(msg_end)
    GL_SIGNAL_INDEX(anim_cleared)
    GL_SIGNAL_INDEX(msg_cleared)
    GL_SIGNAL_INDEX(last_message_end)

    ~Event() override;

    // Enters the event into the table's registry under its id (a later one takes over).
    void Initialize() override;
    // A positive score credited to "BALL" (any case) is credited to no node.
    void InitializeGeometry() override;

    // Whether the signal has a connection (end reports are kept only for those).
    bool IsConnected(int signalIndex);
    void Fire(int signalIndex, DMInterface* channel, const GLUcs2& data);
    // Raises this event on the given channel with the given data.
    void Onemit_on_this(const DMI_AND_Data_Ref& value);

    void Settarget(DMInterfaceBase* const& v) { m_target = v; }
    DMInterfaceBase* const* Gettarget() const { return &m_target; }
    void SetOnlyShowIfAvailable(const bool& v) { m_OnlyShowIfAvailable = v; }
    const bool& GetOnlyShowIfAvailable() const { return m_OnlyShowIfAvailable; }
    void SetmessageClip(DotmatrixMessageClip* const& v) { m_messageClip = v; }
    DotmatrixMessageClip* const* GetmessageClip() const { return &m_messageClip; }
    void SetalwaysPlaySound(const bool& v) { m_alwaysPlaySound = v; }
    const bool& GetalwaysPlaySound() const { return m_alwaysPlaySound; }
    void SetdisableForward(const bool& v) { m_disableForward = v; }
    const bool& GetdisableForward() const { return m_disableForward; }
    void SetendReport_Only_NaturalDeath(const bool& v) { m_endReport_Only_NaturalDeath = v; }
    const bool& GetendReport_Only_NaturalDeath() const { return m_endReport_Only_NaturalDeath; }
    void Setmsg(MessageBase* const& v) { m_msg = v; }
    MessageBase* const* Getmsg() const { return &m_msg; }
    void Setlamp(GLLightControllerBase* const& v) { m_lamp = v; }
    GLLightControllerBase* const* Getlamp() const { return &m_lamp; }
    void Setanimation(DotmatrixAnimation* const& v) { m_animation = v; }
    DotmatrixAnimation* const* Getanimation() const { return &m_animation; }
    void Setsound(SampleBase* const& v) { m_sound = v; }
    SampleBase* const* Getsound() const { return &m_sound; }
    void Setscore(const long long& v) { m_score = v; }
    const long long& Getscore() const { return m_score; }
    void SetscoreGeometry(const GLStr& v) { m_scoreGeometry.Set(v); }
    const GLStr& GetscoreGeometry() const { return m_scoreGeometry; }

private:
    DMInterfaceBase* m_target = nullptr;
    bool m_OnlyShowIfAvailable = true;
    DotmatrixMessageClip* m_messageClip = nullptr;
    bool m_alwaysPlaySound = false;
    bool m_disableForward = false;
    bool m_endReport_Only_NaturalDeath = false;
    MessageBase* m_msg = nullptr;
    GLLightControllerBase* m_lamp = nullptr;
    DotmatrixAnimation* m_animation = nullptr;
    SampleBase* m_sound = nullptr;
    long long m_score = 0;
    GLStr m_scoreGeometry;
};

GL_DECLARE_OBJECT_PVP(Event, Event)

// ---- the message channel -------------------------------------------------------------------

// Maps keyed by animation or message order by a number that repeats from run to run (the
// animation's object index, the message's creation number), never by address, so that the
// order of Clear's end reports and of saved bytes does too.
struct DMAnimationOrder {
    static int compare(DotmatrixAnimation* const& a, DotmatrixAnimation* const& b);
};
struct DMMessageOrder {
    static int compare(const GLPtr<MsgBase>& a, const GLPtr<MsgBase>& b);
};

typedef GLMap<DotmatrixAnimation*, bool, DMAnimationOrder> DMAnimSoundsMap;
typedef GLMap<DotmatrixAnimation*, DMIEventEntry, DMAnimationOrder> DMAnimEndMap;
typedef GLMap<GLPtr<MsgBase>, DMIEventEntry, DMMessageOrder> DMMsgEndMap;

class DMInterface : public DMInterfaceBase {
    GL_DECLARE_TARGET(DMInterface)
public:
    GL_SIGNAL_INDEX(finished)

    ~DMInterface() override;

    // Clean event bookkeeping and the priority from the owner (or priorityDelta, or 25).
    void Initialize() override;
    // The DMInit of its own display: emptied without end reports, not running.
    void Reset() override;
    void PreLoad() override;
    // The animations know the channel again; the hot-seat flag asks for PostPostLoad.
    bool PostLoad() override;
    // A hot-seat load clears the channel.
    void PostPostLoad() override;

    int GetState() override;
    float GetStateF() override { return float(GetState()); }

    void DMInit(DotMatrix* display) override;
    bool Display(DotMatrix* display) override;
    void ProcessDMI() override;
    void AnimsReset() override;
    void AnimsAdd(DotmatrixAnimation* animation) override;
    void AnimsRemove(DotmatrixAnimation* animation) override;
    void Clear() override;
    bool IsEmpty() override;
    bool ClearIfNotVisible() override { return m_ClearIfNotVisible; }
    void DumpInterface() override;

    // Adds an instance; an instance of the same key is replaced silently, others shown
    // before the last pass end (unless the new one only replaces). None adds nothing.
    void AddMsg(const GLPtr<MsgBase>& message);
    // Every occurrence out of Messages; its MsgEnd entry (the empty entry when none).
    DMIEventEntry RemoveMsg(const GLPtr<MsgBase>& message);
    // Shows the animation and its subtitle (with the table's subtitles on).
    void RegisterAnimation(DotmatrixAnimation* animation);
    // RegisterAnimation, then the movie from its first frame.
    void Play(DotmatrixAnimation* animation);
    void ProcessAnimEnd(const DMIEventEntry& entry, bool natural);
    void ProcessMsgEnd(const DMIEventEntry& entry, bool reportLast, bool natural);
    // Runs every queued event, leaving the queue empty.
    void ProcessEventQueue();

    // Raises the event of that id on its target, or on this channel; an unknown id does nothing.
    void CallEvent(const GLStr& identifier, const GLUcs2& data);
    // Clears this channel first when it is idle for events, then raises the event.
    void TopEvent(const GLStr& identifier, const GLUcs2& data);
    // Shows the event, queues it while the channel is busy, or forwards it.
    void ProcessEvent(Event* event, const GLUcs2& data) override;
    // Handles the event as shown and ended at once; false when it was skipped.
    bool ForwardEvent(Event* event, const GLUcs2& data);

    void Onclear() { Clear(); }
    void OnclearWithoutMessageQueue();

    void SetCleared(const Qo::DynamicArray<Event*>& v) { Cleared = v; }
    const Qo::DynamicArray<Event*>& GetCleared() const { return Cleared; }
    void SetAnims(const Qo::DynamicArray<DotmatrixAnimation*>& v) { Anims = v; }
    const Qo::DynamicArray<DotmatrixAnimation*>& GetAnims() const { return Anims; }
    void SetMessages(const Qo::DynamicArray<GLPtr<MsgBase>>& v) { Messages = v; }
    const Qo::DynamicArray<GLPtr<MsgBase>>& GetMessages() const { return Messages; }
    void SetAnimSoundsPlayed(const DMAnimSoundsMap& v) { AnimSoundsPlayed = v; }
    const DMAnimSoundsMap& GetAnimSoundsPlayed() const { return AnimSoundsPlayed; }
    void SetAnimEnd(const DMAnimEndMap& v) { AnimEnd = v; }
    const DMAnimEndMap& GetAnimEnd() const { return AnimEnd; }
    void SetMsgEnd(const DMMsgEndMap& v) { MsgEnd = v; }
    const DMMsgEndMap& GetMsgEnd() const { return MsgEnd; }
    void SetClearIfNotVisible(const bool& v) { m_ClearIfNotVisible = v; }
    const bool& GetClearIfNotVisible() const { return m_ClearIfNotVisible; }
    void SetusingEventQueue(const bool& v) { m_usingEventQueue = v; }
    const bool& GetusingEventQueue() const { return m_usingEventQueue; }

    Qo::DynamicArray<Event*> Cleared;
    Qo::DynamicArray<DotmatrixAnimation*> Anims;
    Qo::DynamicArray<GLPtr<MsgBase>> Messages;
    DMAnimSoundsMap AnimSoundsPlayed;
    DMAnimEndMap AnimEnd;
    DMMsgEndMap MsgEnd;

    int clearDepth = 0;
    DMIEventEntry lastMessageEnd{nullptr, GLUcs2()};
    DMIEventEntry lastForwarded{nullptr, GLUcs2()};
    Qo::DynamicArray<DMIEventEntry> eventQueue;

private:
    bool HasSoundPlayed(DotmatrixAnimation* animation);
    void ForgetSound(DotmatrixAnimation* animation);
    DMIEventEntry TakeAnimEnd(DotmatrixAnimation* animation);
    void DrawAnimations(DotMatrix* display, bool top);

    bool m_ClearIfNotVisible = true;
    bool m_usingEventQueue = false;
    // Content that ended in one ProcessDMI.
    Qo::DynamicArray<DotmatrixAnimation*> m_EndedAnims;
    Qo::DynamicArray<GLPtr<MsgBase>> m_EndedMsgs;
};

GL_DECLARE_OBJECT_PVP(DMInterface, DMInterface)

// The providers of the message channel's containers.
class GLArrayPVPEvent : public GLArrayPVP<Event*, GLObjectPVPEvent> {};
class GLArrayPVPDotmatrixAnimation : public GLArrayPVP<DotmatrixAnimation*, GLObjectPVPDotmatrixAnimation> {};
class GLArrayPVPMsgBase : public GLArrayPVP<GLPtr<MsgBase>, GLDynObjectPVPMsgBase> {};
class GLMapPVPAnimSounds
    : public GLMapPVP<DotmatrixAnimation*, bool, GLObjectPVPDotmatrixAnimation, GLBoolPVP, DMAnimationOrder> {
};
class GLMapPVPAnimEnd : public GLMapPVP<DotmatrixAnimation*, DMIEventEntry, GLObjectPVPDotmatrixAnimation,
                                        GLDMIEventEntryPVP, DMAnimationOrder> {};
class GLMapPVPMsgEnd : public GLMapPVP<GLPtr<MsgBase>, DMIEventEntry, GLDynObjectPVPMsgBase,
                                       GLDMIEventEntryPVP, DMMessageOrder> {};
