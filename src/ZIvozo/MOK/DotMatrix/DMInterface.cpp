/*
 * Runs the channels of the dot-matrix display: it raises events on them, shows their animations
 * and messages, and reports through the event's signals when those end. An event is looked up by
 * identifier and reaches ProcessEvent on its target channel, which shows, queues or forwards it.
 * ProcessDMI starts delayed sounds, removes ended content and sends the reports, and Display
 * draws. AnimEnd and MsgEnd hold the events awaiting a report, clearDepth is above zero during a
 * clear or forward, and the Run flag goes together with a place in the display's runningChannels.
 */
#include "ZIvozo/MOK/DotMatrix/DMInterface.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "DotMatrix/dotmatrix_device.h"
#include "DotMatrix/dotmatrix_movie.h"
#include "PhysicsDescriptors/SampleBase.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrixHost.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/Lights/LightControllers.h"
#include "ZIvozo/MOK/MOKScoreboard.h"

namespace {

const GLStr& HotseatFlag() {
    static const GLStr flag = GLStr::Ref("HotseatSaveMode");
    return flag;
}

// Ignores the case of a, but b must be given in capitals: "ball" equals "BALL". The length test
// first keeps the loop inside both texts.
bool SameTarget(const GLStr& a, const char* b) {
    const int n = int(std::strlen(b));
    if (a.GetLength() != n)
        return false;
    for (int i = 0; i < n; ++i) {
        char c = a.GetText()[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != b[i])
            return false;
    }
    return true;
}

// Keeps the low half without a range check: 4294967321, which is 2^32 + 25, becomes 25.
int Low32(long long v) {
    return int(unsigned(static_cast<unsigned long long>(v) & 0xFFFFFFFFu));
}

// Converting a NaN or an out-of-range double to int is undefined in C++, so NaN becomes 0 and
// large values stop at the int limits. Others lose their fraction: 2.9 gives 2 and -2.9 gives -2.
int Truncate(double v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 0x7FFFFFFF;
    if (v <= -2147483648.0)
        return -0x7FFFFFFF - 1;
    return int(v);
}

} // namespace

// ---- DMInterfaceBase -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(DMInterfaceBase)

void DMInterfaceBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateHolder::GetDescStatic(), registered, "DMInterfaceBase", &DMInterfaceBase::Create,
                   false);
    static GLIntPVP priorityProvider(0);
    desc.AddProperty<&DMInterfaceBase::SetPriority, &DMInterfaceBase::GetPriority>("Priority",
                                                                                   &priorityProvider, 3);
    static GLBoolPVP runProvider(false);
    desc.AddProperty<&DMInterfaceBase::SetRun, &DMInterfaceBase::GetRun>("Run", &runProvider, 3);
    desc.AddProperty<&DMInterfaceBase::SetOwner, &DMInterfaceBase::GetOwner>("Owner",
                                                                             GLResourceOwnerProvider(), 0);
    static GLInt64PVP deltaProvider(0);
    desc.AddProperty<&DMInterfaceBase::SetpriorityDelta, &DMInterfaceBase::GetpriorityDelta>(
        "priorityDelta", &deltaProvider, 0);
    static GLBoolPVP userClearProvider(false);
    desc.AddProperty<&DMInterfaceBase::SetuserClearAllowed, &DMInterfaceBase::GetuserClearAllowed>(
        "userClearAllowed", &userClearProvider, 0);
    static GLBoolPVP stopProvider(true);
    desc.AddProperty<&DMInterfaceBase::SetstopProcess, &DMInterfaceBase::GetstopProcess>("stopProcess",
                                                                                         &stopProvider, 0);
    static GLBoolPVP delayedProvider(false);
    desc.AddProperty<&DMInterfaceBase::SetdelayedPaint, &DMInterfaceBase::GetdelayedPaint>(
        "delayedPaint", &delayedProvider, 0);
    desc.AddSlot<&DMInterfaceBase::OnsetPriority>("setPriority");
    GLTarget::RegisterTarget(&desc);
}

void DMInterfaceBase::Initialize() {
    dotMatrix = DMHost::GetDotMatrix(engine);
    // Needs the display fetched on the line above, since SetPriority passes the value through it
    // or sorts its list.
    SetPriority(m_Priority);
    postPostLoadOrder = postPostLoadOrderOfChannels;
}

void DMInterfaceBase::SetPriority(const int& priority) {
    // Below debug version 1 the value is stored here and the list sorted after it. From version 1
    // on, or without an engine, the display applies the change if there is one.
    if (engine && engine->GetDebugVersion() < 1) {
        m_Priority = priority;
        // The list is kept in order, so a changed priority needs a new sort. A stopped channel has
        // no place in it and needs none.
        if (m_Run && dotMatrix)
            dotMatrix->runningChannels.Sort();
        return;
    }
    if (dotMatrix)
        dotMatrix->SetPriority(this, priority);
    else
        m_Priority = priority;
}

void DMInterfaceBase::OnsetPriority(const long long& value) {
    SetPriority(Low32(value));
}

bool DMInterfaceBase::PostLoad() {
    if (engine && engine->GetDebugVersion() >= 1) {
        SetPriority(m_Priority);
        return false;
    }
    if (!dotMatrix)
        return false;
    GLSortedArray<DMInterfaceBase, DMICompare>& running = dotMatrix->runningChannels;
    // Loaded priorities may differ from those the list was sorted by, and Insert below relies on a
    // sorted list.
    running.Sort();
    int found = -1;
    for (int i = 0; i < running.GetCount(); ++i) {
        if (running[i] == this) {
            found = i;
            break;
        }
    }
    // The loaded Run flag decides: a running channel missing from the list is inserted, a stopped
    // one still in it is taken out. In the other two cases flag and list already agree.
    if (m_Run && found < 0)
        running.Insert(this);
    else if (!m_Run && found >= 0)
        running.items.removeAt(found);
    return false;
}

void DMInterfaceBase::On() {
    StartRunning();
}

void DMInterfaceBase::StartRunning() {
    // A second start does nothing, which keeps the channel from entering the list twice.
    if (m_Run)
        return;
    m_Run = true;
    if (dotMatrix)
        dotMatrix->runningChannels.Insert(this);
}

void DMInterfaceBase::StopRunning() {
    if (!m_Run)
        return;
    // The flag changes even without a display; PostLoad can bring a list into line with it later.
    m_Run = false;
    if (dotMatrix)
        dotMatrix->runningChannels.Remove(this);
}

// ---- Event ---------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Event)

void Event::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Event", &Event::Create, false);
    static GLObjectPVPDMInterfaceBase targetProvider;
    desc.AddProperty<&Event::Settarget, &Event::Gettarget>("target", &targetProvider, 0);
    static GLBoolPVP onlyShowProvider(true);
    desc.AddProperty<&Event::SetOnlyShowIfAvailable, &Event::GetOnlyShowIfAvailable>("OnlyShowIfAvailable",
                                                                                     &onlyShowProvider, 0);
    static GLObjectPVPDotmatrixMessageClip clipProvider;
    desc.AddProperty<&Event::SetmessageClip, &Event::GetmessageClip>("messageClip", &clipProvider, 0);
    static GLBoolPVP alwaysSoundProvider(false);
    desc.AddProperty<&Event::SetalwaysPlaySound, &Event::GetalwaysPlaySound>("alwaysPlaySound",
                                                                             &alwaysSoundProvider, 0);
    static GLBoolPVP disableForwardProvider(false);
    desc.AddProperty<&Event::SetdisableForward, &Event::GetdisableForward>("disableForward",
                                                                           &disableForwardProvider, 0);
    static GLBoolPVP naturalProvider(false);
    desc.AddProperty<&Event::SetendReport_Only_NaturalDeath, &Event::GetendReport_Only_NaturalDeath>(
        "endReport_Only_NaturalDeath", &naturalProvider, 0);
    static GLObjectPVPMessageBase msgProvider;
    desc.AddProperty<&Event::Setmsg, &Event::Getmsg>("msg", &msgProvider, 0);
    static GLObjectPVPGLLightControllerBase lampProvider;
    desc.AddProperty<&Event::Setlamp, &Event::Getlamp>("lamp", &lampProvider, 0);
    static GLObjectPVPDotmatrixAnimation animationProvider;
    desc.AddProperty<&Event::Setanimation, &Event::Getanimation>("animation", &animationProvider, 0);
    static GLObjectPVPSampleBase soundProvider;
    desc.AddProperty<&Event::Setsound, &Event::Getsound>("sound", &soundProvider, 0);
    static GLInt64PVP scoreProvider(0);
    desc.AddProperty<&Event::Setscore, &Event::Getscore>("score", &scoreProvider, 0);
    static GLGeometryPVPTable geometryProvider("");
    desc.AddProperty<&Event::SetscoreGeometry, &Event::GetscoreGeometry>("scoreGeometry", &geometryProvider,
                                                                         0);
    desc.AddSlot<&Event::Onemit_on_this>("emit_on_this");
    // The signals that carry this type tell the receiver which channel sent them and with what
    // data. eventSkipped carries nothing.
    const char* const argument = GLArgumentType<DMI_AND_Data_Ref>::Name();
    desc.AddSignal("eventSkipped", "void", SignaleventSkippedIndex());
    desc.AddSignal("emitted", argument, SignalemittedIndex());
    desc.AddSignal("anim_end", argument, Signalanim_endIndex());
    desc.AddSignal("msg_end", argument, Signalmsg_endIndex());
    desc.AddSignal("anim_cleared", argument, Signalanim_clearedIndex());
    desc.AddSignal("msg_cleared", argument, Signalmsg_clearedIndex());
    desc.AddSignal("last_message_end", argument, Signallast_message_endIndex());
    GLTarget::RegisterTarget(&desc);
}

Event::~Event() {
    m_scoreGeometry.Clear();
}

void Event::Initialize() {
    if (DotMatrixHost* host = DotMatrixHost::Of(engine))
        host->RegisterEvent(id, this);
}

void Event::InitializeGeometry() {
    // A scoring event aimed at "BALL", in any mix of capitals, loses its node name. AwardScore
    // looks up no space for an empty name and awards the points without one.
    if (m_score > 0 && m_scoreGeometry.GetLength() > 0 && SameTarget(m_scoreGeometry, "BALL"))
        m_scoreGeometry.Set(GLStr());
}

bool Event::IsConnected(int signalIndex) {
    // The range and null tests must come before the array is read. An entry of 0xFFFF counts as
    // not connected.
    return signalIndex >= 0 && signalIndex < connectionCount && connections &&
           connections[signalIndex] != 0xFFFF;
}

void Event::Onemit_on_this(const DMI_AND_Data_Ref& value) {
    // Goes back through CallEvent and not straight to ProcessEvent, so the event's own target
    // channel is respected. The data travels along, so a chain of events keeps its text; a value
    // without a channel is ignored.
    if (value.channel)
        value.channel->CallEvent(id, value.data);
}

void Event::Fire(int signalIndex, DMInterface* channel, const GLUcs2& data) {
    DMI_AND_Data_Ref argument;
    argument.channel = channel;
    argument.data = data;
    EmitValue(signalIndex, argument);
}

// ---- DMInterface ---------------------------------------------------------------------------

int DMAnimationOrder::compare(DotmatrixAnimation* const& a, DotmatrixAnimation* const& b) {
    // Null counts as -1 and so sorts before index 0. Ordering by index and not by address keeps
    // the order independent of where objects lie in memory.
    const int x = a ? a->objectIndex : -1;
    const int y = b ? b->objectIndex : -1;
    return x < y ? -1 : (x > y ? 1 : 0);
}

int DMMessageOrder::compare(const GLPtr<MsgBase>& a, const GLPtr<MsgBase>& b) {
    // Messages sort by age, the lowest creation number first; null counts as 0. Comparing avoids
    // the wrap that subtracting unsigned numbers would bring.
    const unsigned long long x = a.Get() ? a->GetCreationNumber() : 0;
    const unsigned long long y = b.Get() ? b->GetCreationNumber() : 0;
    return x < y ? -1 : (x > y ? 1 : 0);
}

GL_IMPLEMENT_TARGET(DMInterface)

void DMInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*DMInterfaceBase::GetDescStatic(), registered, "DMInterface", &DMInterface::Create, false);
    static GLArrayPVPEvent clearedProvider;
    desc.AddProperty<&DMInterface::SetCleared, &DMInterface::GetCleared>("Cleared", &clearedProvider, 3);
    static GLArrayPVPDotmatrixAnimation animsProvider;
    desc.AddProperty<&DMInterface::SetAnims, &DMInterface::GetAnims>("Anims", &animsProvider, 3);
    static GLArrayPVPMsgBase messagesProvider;
    desc.AddProperty<&DMInterface::SetMessages, &DMInterface::GetMessages>("Messages", &messagesProvider, 3);
    static GLMapPVPAnimSounds soundsProvider;
    desc.AddProperty<&DMInterface::SetAnimSoundsPlayed, &DMInterface::GetAnimSoundsPlayed>(
        "AnimSoundsPlayed", &soundsProvider, 3);
    static GLMapPVPAnimEnd animEndProvider;
    desc.AddProperty<&DMInterface::SetAnimEnd, &DMInterface::GetAnimEnd>("AnimEnd", &animEndProvider, 3);
    static GLMapPVPMsgEnd msgEndProvider;
    desc.AddProperty<&DMInterface::SetMsgEnd, &DMInterface::GetMsgEnd>("MsgEnd", &msgEndProvider, 3);
    static GLBoolPVP clearIfProvider(true);
    desc.AddProperty<&DMInterface::SetClearIfNotVisible, &DMInterface::GetClearIfNotVisible>(
        "ClearIfNotVisible", &clearIfProvider, 2);
    static GLBoolPVP queueProvider(false);
    desc.AddProperty<&DMInterface::SetusingEventQueue, &DMInterface::GetusingEventQueue>("usingEventQueue",
                                                                                         &queueProvider, 2);
    desc.AddSlot<&DMInterface::OnclearWithoutMessageQueue>("clearWithoutMessageQueue");
    desc.AddSlot<&DMInterface::Onclear>("clear");
    desc.AddSignal("finished", "void", SignalfinishedIndex());
    GLTarget::RegisterTarget(&desc);
}

DMInterface::~DMInterface() {
    m_EndedMsgs.destroy();
    m_EndedAnims.destroy();
    eventQueue.destroy();
    MsgEnd.Clear();
    AnimEnd.Clear();
    AnimSoundsPlayed.Clear();
    Messages.destroy();
    Anims.destroy();
    Cleared.destroy();
}

void DMInterface::Initialize() {
    // Must run first, because it fetches the display that the closing SetPriority uses.
    DMInterfaceBase::Initialize();
    clearDepth = 0;
    Cleared.removeAll();
    int priority;
    GLResourceOwnerBase* owner = *GetOwner();
    // An owner at 100 with a delta of 5 gives 105. Without an owner the delta stands alone, and
    // without either the priority is 25.
    if (owner) {
        // Wrapping like the 32-bit sum it is.
        priority = int(unsigned(Low32(owner->priority)) + unsigned(Low32(GetpriorityDelta())));
    } else if (GetpriorityDelta() != 0) {
        priority = Low32(GetpriorityDelta());
    } else {
        priority = 25;
        // Stored as the delta too, so another Initialize without an owner arrives at 25 again.
        SetpriorityDelta(25);
    }
    SetPriority(priority);
}

void DMInterface::Reset() {
    DMInit(dotMatrix);
}

// Empties the channel without a word to the events: the end maps are dropped here, where Clear
// would report each entry.
void DMInterface::DMInit(DotMatrix* display) {
    dotMatrix = display;
    Cleared.removeAll();
    // Goes through AnimsReset so that the animations also let go of this channel.
    AnimsReset();
    Messages.removeAll();
    AnimSoundsPlayed.Clear();
    AnimEnd.Clear();
    MsgEnd.Clear();
    StopRunning();
}

int DMInterface::GetState() {
    // A clear or forward in progress hides the content state. Otherwise 1 means animations, 2
    // messages and 3 both.
    if (clearDepth > 0)
        return 4;
    return (Anims.count > 0 ? 1 : 0) + (Messages.count > 0 ? 2 : 0);
}

bool DMInterface::IsEmpty() {
    // Events still awaiting an end report count as content, so a channel with nothing to draw may
    // yet not be empty.
    return Anims.count == 0 && Messages.count == 0 && AnimEnd.GetCount() == 0 && MsgEnd.GetCount() == 0;
}

// ---- content -------------------------------------------------------------------------------

void DMInterface::AnimsAdd(DotmatrixAnimation* animation) {
    if (!animation)
        return;
    bool present = false;
    for (int i = 0; i < Anims.count; ++i) {
        if (Anims[i] == animation) {
            present = true;
            break;
        }
    }
    if (!present)
        Anims.add(animation);
    // The link has two sides, this list and the animation's own record. AnimsRemove and AnimsReset
    // undo both.
    animation->AddDMI(this);
}

void DMInterface::AnimsRemove(DotmatrixAnimation* animation) {
    // A null entry (a reference a save could not resolve) leaves the list as well.
    for (int i = 0; i < Anims.count; ++i) {
        if (Anims[i] == animation) {
            // Stops at the first match, which is enough because AnimsAdd lists an animation once.
            Anims.removeAt(i);
            break;
        }
    }
    if (animation)
        animation->RemoveDMI(this);
}

void DMInterface::AnimsReset() {
    // The links are undone before the list is emptied, since the list is what names the
    // animations.
    for (int i = 0; i < Anims.count; ++i) {
        if (Anims[i])
            Anims[i]->RemoveDMI(this);
    }
    Anims.removeAll();
}

bool DMInterface::HasSoundPlayed(DotmatrixAnimation* animation) {
    // The key's presence is the answer; the stored value is not read.
    return AnimSoundsPlayed.Find(animation) >= 0;
}

void DMInterface::ForgetSound(DotmatrixAnimation* animation) {
    // Once forgotten, the sound can start again at the animation's next showing.
    const int found = AnimSoundsPlayed.Find(animation);
    if (found >= 0)
        AnimSoundsPlayed.RemoveAt(found);
}

DMIEventEntry DMInterface::TakeAnimEnd(DotmatrixAnimation* animation) {
    // Removing the entry as it is handed over keeps an end from being reported twice. The null
    // event returned when nobody waits is ignored by ProcessAnimEnd.
    DMIEventEntry entry{nullptr, GLUcs2()};
    const int found = AnimEnd.Find(animation);
    if (found >= 0) {
        entry = AnimEnd[found].value;
        AnimEnd.RemoveAt(found);
    }
    return entry;
}

void DMInterface::RegisterAnimation(DotmatrixAnimation* animation) {
    if (!animation)
        return;
    AnimsAdd(animation);
    MessageBase* subtitle = *animation->Getsubtitle();
    if (subtitle && dotMatrix && dotMatrix->GetSubtitles())
        AddMsg(subtitle->GetMsg(animation, nullptr, GLUcs2()));
    // A registered animation counts as a new showing, so a sound played in an earlier one does not
    // hold it back.
    ForgetSound(animation);
}

void DMInterface::Play(DotmatrixAnimation* animation) {
    if (!animation)
        return;
    RegisterAnimation(animation);
    animation->ReInit();
    // The pointer is read after ReInit and the movie started from its beginning. An animation
    // without a movie is treated as ended by the next ProcessDMI.
    if (animation->movie) {
        animation->movie->reset();
        animation->movie->playForward(0);
    }
}

void DMInterface::AddMsg(const GLPtr<MsgBase>& message) {
    // Held for the whole walk: end reports may drop every other holder.
    const GLPtr<MsgBase> added = message;
    if (!added.Get())
        return;
    // The mark lasts until the next ProcessDMI, so messages added between two passes do not push
    // each other out.
    added->SetFirst(true);
    for (int i = 0; i < Messages.count;) {
        const GLPtr<MsgBase> shown = Messages[i];
        // A message with the same key is replaced, and its waiting entry dropped without a report.
        // The index stays put because the next message moves into this place.
        if (shown.Get() && shown->GetKey() == added->GetKey()) {
            Messages.removeAt(i);
            const int found = MsgEnd.Find(shown);
            if (found >= 0)
                MsgEnd.RemoveAt(found);
            continue;
        }
        // Messages still marked first stay, and a replace-only message pushes out none with
        // another key. What remains comes from an earlier pass and makes way for the new one.
        if (!shown.Get() || shown->GetFirst() || added->GetReplaceOnly()) {
            ++i;
            continue;
        }
        const DMIEventEntry entry = RemoveMsg(shown);
        // The new message joins after the walk, so the list can be empty at this point and
        // last_message_end may fire for the old event.
        ProcessMsgEnd(entry, true, false);
    }
    Messages.add(added);
}

DMIEventEntry DMInterface::RemoveMsg(const GLPtr<MsgBase>& message) {
    // The caller's reference may be to a pointer that changes as entries go; this copy keeps the
    // message alive and the comparisons valid.
    const GLPtr<MsgBase> held = message;
    // Walks backwards so that a removal does not shift entries still to be checked. Every
    // occurrence goes, not just the first.
    for (int i = Messages.count - 1; i >= 0; --i) {
        if (Messages[i] == held)
            Messages.removeAt(i);
    }
    DMIEventEntry entry{nullptr, GLUcs2()};
    const int found = MsgEnd.Find(held);
    if (found >= 0) {
        entry = MsgEnd[found].value;
        MsgEnd.RemoveAt(found);
    }
    return entry;
}

// ---- end reports and clearing --------------------------------------------------------------

void DMInterface::ProcessAnimEnd(const DMIEventEntry& entry, bool natural) {
    Event* event = entry.event;
    if (!event)
        return;
    // An event that does not insist on a natural end gets anim_end even when a clear cut the
    // animation short. One that does gets anim_cleared instead.
    if (natural || !event->GetendReport_Only_NaturalDeath())
        event->Fire(Event::Signalanim_endIndex(), this, entry.data);
    else
        event->Fire(Event::Signalanim_clearedIndex(), this, entry.data);
}

void DMInterface::ProcessMsgEnd(const DMIEventEntry& entry, bool reportLast, bool natural) {
    Event* event = entry.event;
    if (!event)
        return;
    if (natural || !event->GetendReport_Only_NaturalDeath()) {
        event->Fire(Event::Signalmsg_endIndex(), this, entry.data);
        // Counted after msg_end has fired, so a message added by its receiver holds
        // last_message_end back. Callers must have removed the ended message before, or the list
        // would not be empty.
        if (reportLast && Messages.count == 0)
            event->Fire(Event::Signallast_message_endIndex(), this, entry.data);
    } else {
        event->Fire(Event::Signalmsg_clearedIndex(), this, entry.data);
    }
}

void DMInterface::Clear() {
    // While this is above zero, ProcessEvent queues or forwards what the report receivers raise,
    // so nothing new is shown in the middle of a clear.
    ++clearDepth;
    // Forgets the last message of an earlier clear, so that its event is not reported again below.
    if (eventQueue.count == 0)
        lastMessageEnd.event = nullptr;
    // Taken out whole: the reports may add new content, which stays.
    DMAnimEndMap animEnds = std::move(AnimEnd);
    // A moved-from object has no promised content, so the map is emptied explicitly before
    // receivers run.
    AnimEnd.Clear();
    for (int i = 0; i < animEnds.GetCount(); ++i)
        ProcessAnimEnd(animEnds[i].value, false);
    DMMsgEndMap msgEnds = std::move(MsgEnd);
    MsgEnd.Clear();
    for (int i = 0; i < msgEnds.GetCount(); ++i) {
        // last_message_end is held back here and sent once at the end of the outermost clear.
        ProcessMsgEnd(msgEnds[i].value, false, false);
        // Overwritten on each turn, so the entry last in the map's order remains.
        lastMessageEnd = msgEnds[i].value;
    }
    Messages.removeAll();
    AnimSoundsPlayed.Clear();
    AnimsReset();
    StopRunning();
    // A clear started by a report receiver ends above zero and leaves these closing steps to the
    // outermost one.
    if (--clearDepth == 0) {
        Cleared.removeAll();
        Event* event = lastMessageEnd.event;
        // A clear is no natural end, so an event that accepts nothing else gets no
        // last_message_end.
        if (event && !event->GetendReport_Only_NaturalDeath())
            event->Fire(Event::Signallast_message_endIndex(), this, lastMessageEnd.data);
        // Must follow the decrement: with the depth still above zero, ProcessEvent would queue or
        // forward these events again.
        ProcessEventQueue();
    }
}

void DMInterface::OnclearWithoutMessageQueue() {
    const bool queued = m_usingEventQueue;
    // With the queue off, events raised by the end reports are forwarded at once and not kept for
    // showing after the clear. The former setting is put back afterwards.
    m_usingEventQueue = false;
    Clear();
    m_usingEventQueue = queued;
}

void DMInterface::ProcessEventQueue() {
    if (eventQueue.count == 0)
        return;
    // Moved out first because ProcessEvent shows nothing while eventQueue holds entries. The local
    // list also stays intact when receivers queue more events.
    Qo::DynamicArray<DMIEventEntry> queue = std::move(eventQueue);
    eventQueue.removeAll();
    for (int i = 0; i < queue.count; ++i)
        ProcessEvent(queue[i].event, queue[i].data);
}

// ---- raising, showing and forwarding events ------------------------------------------------

namespace {

// Awards the points on the table's score board at the named node (none when the model lacks it).
void AwardScore(GLEngine* engine, long long score, const GLStr& node) {
    GLTable* table = dynamic_cast<GLTable*>(engine);
    // An engine that is not a table, or a table without such a board, awards no points.
    ScoreBoard* board = table ? dynamic_cast<ScoreBoard*>(table->GetServices().scoreBoard) : nullptr;
    if (!board)
        return;
    Qo::Fp::Space* space = nullptr;
    TableFactoryInterface* factory = dynamic_cast<TableFactoryInterface*>(engine);
    if (factory && !node.isEmpty())
        space = factory->GetSpaceByName(node);
    board->AddScore(score, space, true);
}

// A message channel shows while it holds an animation or a message; another kind while it runs.
bool IsShowing(DMInterfaceBase* channel) {
    if (DMInterface* messages = dynamic_cast<DMInterface*>(channel))
        return messages->Anims.count > 0 || messages->Messages.count > 0;
    return channel->GetRun();
}

bool Contains(const Qo::DynamicArray<Event*>& list, Event* event) {
    for (int i = 0; i < list.count; ++i)
        if (list[i] == event)
            return true;
    return false;
}

} // namespace

void DMInterface::CallEvent(const GLStr& identifier, const GLUcs2& data) {
    DotMatrixHost* host = DotMatrixHost::Of(engine);
    if (!host)
        return;
    // The host may know no such event or hold another kind of object; either way the cast gives
    // null and the call ends.
    Event* event = dynamic_cast<Event*>(
        host->GetEvent(Qo::PureString(identifier.GetText(), int(identifier.GetLength()))));
    if (!event)
        return;
    // An event without a target runs on the channel that raised it. With one, the target's own
    // depth, queue and priority decide what happens.
    DMInterfaceBase* channel = *event->Gettarget();
    if (!channel)
        channel = this;
    channel->ProcessEvent(event, data);
}

void DMInterface::TopEvent(const GLStr& identifier, const GLUcs2& data) {
    // Old content is cleared, and its ends reported, before the new event starts. During a clear
    // or forward, or with events queued, this is left out and the event takes the usual path.
    if (clearDepth == 0 && eventQueue.count == 0)
        Clear();
    CallEvent(identifier, data);
}

void DMInterface::ProcessEvent(Event* event, const GLUcs2& given) {
    if (!event)
        return;
    // A copy of its own, since the score text may replace it and receivers may change the caller's
    // text.
    GLUcs2 data = given;
    // Queued events count as well as a clear in progress, so a newcomer does not overtake those
    // already waiting.
    if (clearDepth > 0 || eventQueue.count > 0) {
        if (m_usingEventQueue)
            eventQueue.add(DMIEventEntry{event, data});
        else
            ForwardEvent(event, data);
        return;
    }
    if (event->GetOnlyShowIfAvailable() && dotMatrix) {
        DMInterfaceBase* top = dotMatrix->topChannel;
        // An equal priority blocks too: at 30, this channel gives way to a showing top channel of
        // 30 or more. A top channel with nothing to show does not block.
        if (top && top != this && top->GetPriority() >= GetPriority() && IsShowing(top)) {
            ForwardEvent(event, data);
            return;
        }
    }
    // Showing an event begins afresh, so the record of events already forwarded is dropped.
    Cleared.removeAll();
    StartRunning();
    const long long score = event->Getscore();
    if (score > 0) {
        // Data passed in wins. Without it the points become the text, which the message and the
        // later reports then carry.
        if (data.IsEmpty())
            data = SignedPoint2Str(engine, score, true);
        AwardScore(engine, score, event->GetscoreGeometry());
    }
    if (GLLightControllerBase* lamp = *event->Getlamp())
        lamp->Onactivate();
    if (SampleBase* sound = *event->Getsound())
        sound->Play();
    DotmatrixAnimation* animation = *event->Getanimation();
    if (animation) {
        // An entry is kept when somebody listens for the end; otherwise there is nothing to
        // report.
        if (event->IsConnected(Event::Signalanim_endIndex())) {
            // Any earlier event waiting on this animation loses its entry without a report, so the
            // animation has one entry at most.
            TakeAnimEnd(animation);
            AnimEnd.Add(animation, DMIEventEntry{event, data});
        }
        Play(animation);
    }
    if (MessageBase* templ = *event->Getmsg()) {
        const GLPtr<MsgBase> instance = templ->GetMsg(animation, *event->GetmessageClip(), data);
        // Either signal is reason enough to remember the event, as both are sent from this one
        // entry.
        if (instance.Get() && (event->IsConnected(Event::Signalmsg_endIndex()) ||
                               event->IsConnected(Event::Signallast_message_endIndex()))) {
            const int at = MsgEnd.Find(instance);
            if (at >= 0) {
                const DMIEventEntry old = MsgEnd[at].value;
                // Removed before it is reported, so a receiver that clears the channel does not
                // report it a second time.
                MsgEnd.RemoveAt(at);
                // The same instance now belongs to a new event, so the old one gets its end as a
                // cut-short one, without last_message_end.
                ProcessMsgEnd(old, false, false);
            }
            MsgEnd.Add(instance, DMIEventEntry{event, data});
        }
        AddMsg(instance);
    }
    // Fires after the animation and message have been added, not before.
    event->Fire(Event::SignalemittedIndex(), this, data);
}

// Passes an event through without showing it: emitted, then its animation and message ends, all
// within this call. Events chained to those signals thus go on as if it had been shown.
bool DMInterface::ForwardEvent(Event* event, const GLUcs2& given) {
    if (!event)
        return false;
    GLUcs2 data = given;
    if (event->GetdisableForward()) {
        event->EmitSignal(Event::SignaleventSkippedIndex());
        return false;
    }
    // An empty record means that a new chain begins, so a left-over queue and last message are
    // dropped.
    if (Cleared.count == 0) {
        eventQueue.removeAll();
        lastMessageEnd.event = nullptr;
    }
    lastForwarded = DMIEventEntry{event, data};
    // An event is forwarded once in a chain. If A raises B and B raises A, the second A sends
    // eventSkipped and stops; without this test the two would call each other without end.
    if (Contains(Cleared, event)) {
        event->EmitSignal(Event::SignaleventSkippedIndex());
        return false;
    }
    Cleared.add(event);
    // Raised before the first signal, so that what the receivers raise is forwarded or queued and
    // not shown.
    ++clearDepth;
    event->Fire(Event::SignalemittedIndex(), this, data);
    // Nothing is drawn here, so sounds stay silent unless the event asks for them. Both its own
    // and its animation's then play, without waiting for the delay frame.
    if (event->GetalwaysPlaySound()) {
        if (SampleBase* sound = *event->Getsound())
            sound->Play();
        DotmatrixAnimation* animation = *event->Getanimation();
        if (animation && *animation->Getsound())
            (*animation->Getsound())->Play();
    }
    const long long score = event->Getscore();
    // The points count even though the event is not shown.
    if (score != 0) {
        if (data.IsEmpty())
            data = SignedPoint2Str(engine, score, true);
        AwardScore(engine, score, event->GetscoreGeometry());
    }
    // Nothing was cut short, so the end counts as natural and anim_end fires whatever the event's
    // flag says.
    if (*event->Getanimation())
        ProcessAnimEnd(DMIEventEntry{event, data}, true);
    // last_message_end is not sent from here, as it is kept for the close of the whole chain.
    if (*event->Getmsg())
        ProcessMsgEnd(DMIEventEntry{event, data}, false, true);
    // Only the outermost forward closes the chain, and the event forwarded last gets
    // last_message_end. For A leading to B, that is B.
    if (--clearDepth == 0) {
        Cleared.removeAll();
        Event* last = lastForwarded.event;
        if (last && !last->GetendReport_Only_NaturalDeath())
            last->Fire(Event::Signallast_message_endIndex(), this, lastForwarded.data);
    }
    // Runs at each level. In a nested forward the depth is still above zero, so ProcessEvent
    // queues or forwards the events once more.
    ProcessEventQueue();
    return true;
}

// ---- the per-frame pass --------------------------------------------------------------------

void DMInterface::ProcessDMI() {
    m_EndedAnims.removeAll();
    m_EndedMsgs.removeAll();
    for (int i = 0; i < Anims.count; ++i) {
        DotmatrixAnimation* animation = Anims[i];
        DotMatrixMovie* movie = animation ? animation->movie : nullptr;
        // A null entry, a missing movie and a stopped movie all count as ended. They are collected
        // first, because removing them here would shift the list under the loop.
        if (!movie || !movie->playing) {
            m_EndedAnims.add(animation);
            continue;
        }
        // Set again on each pass, which holds the movie at the locked frame.
        if (animation->GetLockedFrame() >= 0)
            movie->playForward(animation->GetLockedFrame());
        SampleBase* sound = *animation->Getsound();
        if (sound && !HasSoundPlayed(animation)) {
            int current = Truncate(std::floor(double(movie->position)));
            // Keeps the frame in range: a position of 12.7 in a 10-frame movie gives 9. A position
            // below 1, or NaN, gives 0.
            if (!(movie->position >= 1.0f))
                current = 0;
            else if (current >= movie->frameCount)
                current = movie->frameCount - 1;
            const double rate = double(animation->Getfps());
            // The delay is counted at the base rate and scaled to the current one. A delay of 10
            // with a base of 30 and a rate of 15 gives a ratio of 2 and trigger frame 20; a rate
            // of zero or less leaves it unscaled.
            const double ratio = rate > 0.0 ? double(animation->baseFps) / rate : 1.0;
            const int trigger = Truncate(double(animation->Getsound_delay_idx()) * ratio + 0.5);
            // Reached or passed: a trigger frame the movie jumps over still starts the sound.
            if (current >= trigger) {
                sound->Play();
                // Recorded so that later passes, also beyond the trigger frame, do not start the
                // sound again.
                AnimSoundsPlayed.Add(animation, true);
            }
        }
    }
    for (int i = 0; i < m_EndedAnims.count; ++i) {
        DotmatrixAnimation* ended = m_EndedAnims[i];
        // Looked up anew, since an earlier report may have removed the animation already. Two null
        // entries were collected twice, and each turn removes one.
        for (int k = 0; k < Anims.count; ++k) {
            if (Anims[k] == ended) {
                AnimsRemove(ended);
                break;
            }
        }
        // The entry and the sound mark go before the report, so a receiver that plays the same
        // animation again can set new ones without losing them here.
        const DMIEventEntry entry = TakeAnimEnd(ended);
        ForgetSound(ended);
        if (entry.event)
            ProcessAnimEnd(entry, true);
    }
    for (int i = 0; i < Messages.count; ++i) {
        MsgBase* message = Messages[i].Get();
        if (!message)
            continue;
        // From now on the message is no longer new, and a later AddMsg may push it out.
        message->SetFirst(false);
        if (message->End())
            m_EndedMsgs.add(Messages[i]);
    }
    for (int i = 0; i < m_EndedMsgs.count; ++i) {
        // Taken off the list before the report, so that the last one leaves it empty for
        // last_message_end. If a receiver has removed it already, the entry has no event and
        // nothing is sent.
        const DMIEventEntry entry = RemoveMsg(m_EndedMsgs[i]);
        ProcessMsgEnd(entry, true, true);
    }
    m_EndedAnims.removeAll();
    m_EndedMsgs.removeAll();
    // Checked after the reports, because their receivers may have added content that keeps the
    // channel running.
    if (Messages.count > 0 || Anims.count > 0) {
        StartRunning();
    } else if (GetRun()) {
        // Stopping first means finished fires once, on the way from running to empty, and its
        // receiver may start the channel again.
        StopRunning();
        EmitSignal(SignalfinishedIndex());
    }
}

void DMInterface::DrawAnimations(DotMatrix* display, bool top) {
    DotMatrixDevice* device = display ? display->GetDevice() : nullptr;
    if (!device)
        return;
    for (int i = 0; i < Anims.count; ++i) {
        DotmatrixAnimation* animation = Anims[i];
        DotMatrixMovie* movie = animation ? animation->movie : nullptr;
        // The two calls from Display split the animations by their top setting, so each is drawn
        // in one of them.
        if (!movie || !movie->playing || animation->Gettop() != top || !movie->frames)
            continue;
        const int frame = movie->frameToShow();
        // A negative frame number means nothing to draw and must not index the frames.
        if (frame >= 0)
            device->drawImage(&movie->frames[frame], 0, 0, 0, 0, DotMatrixDevice::width,
                              DotMatrixDevice::height);
    }
}

bool DMInterface::Display(DotMatrix* display) {
    // Drawn from back to front: ordinary animations, then messages, then the top animations over
    // the text.
    DrawAnimations(display, false);
    for (int i = 0; i < Messages.count; ++i) {
        if (Messages[i].Get())
            Messages[i]->Display(display);
    }
    DrawAnimations(display, true);
    return GetstopProcess();
}

void DMInterface::DumpInterface() {
    // The listing is built and dropped: no output.
    const int rows = Messages.count > Anims.count ? Messages.count : Anims.count;
    // Row i pairs message i with animation i: one message and three animations give three rows,
    // two of them without a message.
    for (int i = 0; i < rows; ++i) {
        Qo::String line;
        if (i < Messages.count && Messages[i].Get()) {
            const GLStr& key = Messages[i]->GetKey();
            GLStr text;
            text.Set(Messages[i]->GetTxt().GetPureUcs2());
            line.format(Qo::PureString("%n '%n'"), Qo::PureString(key.GetText(), int(key.GetLength())),
                        Qo::PureString(text.GetText(), int(text.GetLength())));
        }
        if (i < Anims.count && Anims[i]) {
            Qo::String anim;
            anim.format(Qo::PureString("%n(%n)"),
                        Qo::PureString(Anims[i]->id.GetText(), int(Anims[i]->id.GetLength())),
                        Qo::fs32(Anims[i]->GetLockedFrame()));
        }
    }
}

// ---- saving --------------------------------------------------------------------------------

void DMInterface::PreLoad() {
    // Unlinks the animations of the present list before loading replaces it; PostLoad links the
    // loaded ones.
    for (int i = 0; i < Anims.count; ++i) {
        if (Anims[i])
            Anims[i]->RemoveDMI(this);
    }
}

bool DMInterface::PostLoad() {
    // The base class first brings the display's running list into line with the loaded Run flag.
    DMInterfaceBase::PostLoad();
    for (int i = 0; i < Anims.count; ++i) {
        if (Anims[i])
            Anims[i]->AddDMI(this);
    }
    // Loaded maps keep the saved order until sorted; sorted now, the order is the run's own.
    AnimSoundsPlayed.Sort();
    AnimEnd.Sort();
    MsgEnd.Sort();
    return engine && engine->CheckUserFlag(HotseatFlag());
}

void DMInterface::PostPostLoad() {
    // Clears with reports, unlike DMInit, so events in the loaded end maps still get their end
    // signals.
    Clear();
}
