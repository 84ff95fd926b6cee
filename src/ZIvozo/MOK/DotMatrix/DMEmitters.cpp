/*
 * Sends events, with a text, from the table logic to a display channel. The emitters choose
 * between two routes: if the channel already holds content that the emitter's flags care about,
 * the event goes through ForwardEvent, otherwise straight to the channel through TopEvent or
 * CallEvent. EventEmiterInterface sends nothing itself but passes its slots on to an EventEmiter.
 * ScoreingForwarder first adds points to the scoreboard, then announces them on the channel that
 * came with the call.
 */
#include "ZIvozo/MOK/DotMatrix/DMEmitters.h"

#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/MOKScoreboard.h"

namespace {

// Reads through the pointer unchecked, as HasMessage does, so callers must rule out a null channel
// first.
bool HasAnimation(DMInterface* channel) {
    return channel->Anims.count > 0;
}

bool HasMessage(DMInterface* channel) {
    return channel->Messages.count > 0;
}

// The slots the three emitters share, with the same names and argument types.
template <class C> void AddEmitterSlots(GLTargetDesc& desc) {
    // The members are found by name at compile time, so the emitters need no common base; a class
    // lacking one of the four fails to build. The two "void" slots go through handlers taking a
    // long long, which carries nothing of use.
    desc.AddSlot("emit", "void", GLSetter::Make<&C::SlotHandleremit>());
    desc.AddSlot<&C::OnemitWithData>("emitWithData");
    desc.AddSlot<&C::OnsetData>("setData");
    desc.AddSlot("clearDMI", "void", GLSetter::Make<&C::SlotHandlerclearDMI>());
}

// "key_00" ... "key_03": the element names are two digits wide.
const char* const ngKeyNames[EventEmiterNG::keyCount] = {"key_00", "key_01", "key_02", "key_03"};

// Ignores case for ASCII letters but wants exactly four characters: "Ball" matches, "balls"
// doesn't. The length test also keeps the loop inside the name.
bool IsBall(const GLStr& name) {
    static const char ball[] = "BALL";
    if (name.GetLength() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        char c = name.GetText()[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != ball[i])
            return false;
    }
    return true;
}

} // namespace

// ---- EventEmiter ---------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(EventEmiter)

void EventEmiter::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "EventEmiter", &EventEmiter::Create, false);
    static GLObjectPVPEvent keyProvider;
    desc.AddProperty<&EventEmiter::Setkey, &EventEmiter::Getkey>("key", &keyProvider, 0);
    static GLBoolPVP topProvider(false);
    desc.AddProperty<&EventEmiter::SettopEvent, &EventEmiter::GettopEvent>("topEvent", &topProvider, 0);
    static GLBoolPVP messageProvider(false);
    desc.AddProperty<&EventEmiter::Setonly_if_no_other_message, &EventEmiter::Getonly_if_no_other_message>(
        "only_if_no_other_message", &messageProvider, 0);
    static GLBoolPVP animProvider(false);
    desc.AddProperty<&EventEmiter::Setonly_if_no_other_anim, &EventEmiter::Getonly_if_no_other_anim>(
        "only_if_no_other_anim", &animProvider, 0);
    // The only property of this class registered with the serializable flag; the others pass 0.
    static GLUcs2PVP dataProvider;
    desc.AddProperty<&EventEmiter::Setdata, &EventEmiter::Getdata>("data", &dataProvider,
                                                                   GLConstants::propertyFlagSerializable);
    static GLObjectPVPDMInterface channelProvider;
    desc.AddProperty<&EventEmiter::SetDMI, &EventEmiter::GetDMI>("DMI", &channelProvider, 0);
    AddEmitterSlots<EventEmiter>(desc);
    GLTarget::RegisterTarget(&desc);
}

// Does nothing without both a channel and a key.
void EventEmiter::Emit() {
    if (!m_DMI || !m_key)
        return;
    // Each flag looks only at its own kind of content: with only_if_no_other_message set and just
    // an animation on the channel, the event still goes out directly. ForwardEvent takes the Event
    // itself, the direct calls below only its id.
    if ((m_onlyIfNoAnim && HasAnimation(m_DMI)) || (m_onlyIfNoMessage && HasMessage(m_DMI))) {
        m_DMI->ForwardEvent(m_key, m_data);
        return;
    }
    // Matters only on the direct route; a forwarded event ignores topEvent.
    if (m_topEvent)
        m_DMI->TopEvent(m_key->id, m_data);
    else
        m_DMI->CallEvent(m_key->id, m_data);
}

void EventEmiter::SlotHandlerclearDMI(const long long&) {
    if (m_DMI)
        m_DMI->Clear();
}

// ---- EventEmiterInterface ------------------------------------------------------------------

GL_IMPLEMENT_TARGET(EventEmiterInterface)

void EventEmiterInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "EventEmiterInterface",
                   &EventEmiterInterface::Create, false);
    static GLObjectPVPEvent keyProvider;
    desc.AddProperty<&EventEmiterInterface::Setkey, &EventEmiterInterface::Getkey>(
        "key", &keyProvider, GLConstants::propertyFlagSerializable);
    static GLObjectPVPEventEmiter emitterProvider;
    desc.AddProperty<&EventEmiterInterface::Setemitter, &EventEmiterInterface::Getemitter>(
        "emitter", &emitterProvider, GLConstants::propertyFlagSerializable);
    AddEmitterSlots<EventEmiterInterface>(desc);
    GLTarget::RegisterTarget(&desc);
}

// The event goes out with the emitter's own key, data, flags and channel. Without an emitter this
// slot, like the others here, does nothing.
void EventEmiterInterface::SlotHandleremit(const long long&) {
    if (m_emitter)
        m_emitter->Emit();
}

void EventEmiterInterface::OnemitWithData(const GLUcs2& text) {
    if (m_emitter)
        m_emitter->OnemitWithData(text);
}

void EventEmiterInterface::OnsetData(const GLUcs2& text) {
    if (m_emitter)
        m_emitter->OnsetData(text);
}

void EventEmiterInterface::SlotHandlerclearDMI(const long long& unused) {
    if (m_emitter)
        m_emitter->SlotHandlerclearDMI(unused);
}

// ---- EventEmiterNG -------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(EventEmiterNG)

void EventEmiterNG::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "EventEmiterNG", &EventEmiterNG::Create, false);
    // Only four keys exist: larger sizes are clamped when the object is made.
    desc.SetMaxSize(keyCount);
    const int saved = GLConstants::propertyFlagSerializable;
    static GLBoolPVP topProvider(false);
    desc.AddProperty<&EventEmiterNG::SettopEvent, &EventEmiterNG::GettopEvent>("topEvent", &topProvider,
                                                                               saved);
    static GLBoolPVP messageProvider(false);
    desc.AddProperty<&EventEmiterNG::Setonly_if_no_other_message,
                     &EventEmiterNG::Getonly_if_no_other_message>("only_if_no_other_message",
                                                                  &messageProvider, saved);
    static GLBoolPVP animProvider(false);
    desc.AddProperty<&EventEmiterNG::Setonly_if_no_other_anim, &EventEmiterNG::Getonly_if_no_other_anim>(
        "only_if_no_other_anim", &animProvider, saved);
    static GLUcs2PVP dataProvider;
    desc.AddProperty<&EventEmiterNG::Setdata, &EventEmiterNG::Getdata>("data", &dataProvider, saved);
    static GLObjectPVPDMInterface channelProvider;
    desc.AddProperty<&EventEmiterNG::SetDMI, &EventEmiterNG::GetDMI>("DMI", &channelProvider, saved);
    static GLObjectPVPEvent keyProvider;
    // Returns the index of the first array element among the properties, which the loop below
    // needs to reach the rest.
    const int first = desc.AddPropertyArray<&EventEmiterNG::Setkey_, &EventEmiterNG::Getkey_>(
        "key_", keyCount, 0, &keyProvider, saved);
    // Gives each element its two-digit name, so element 2 becomes "key_02". The names are string
    // literals and live as long as the program.
    for (int k = 0; k < keyCount; ++k)
        desc.properties[first + k].name = GLStr::Ref(ngKeyNames[k]);
    AddEmitterSlots<EventEmiterNG>(desc);
    GLTarget::RegisterTarget(&desc);
}

void EventEmiterNG::Onemit() {
    if (!m_DMI)
        return;
    // Decided once for the whole batch. If the channel starts out empty and the first key puts a
    // message on it, the remaining keys still go out directly instead of being forwarded behind
    // it.
    const bool busy = (m_onlyIfNoAnim && HasAnimation(m_DMI)) || (m_onlyIfNoMessage && HasMessage(m_DMI));
    // Keeps the index inside m_keys whatever the size: 7 gives 4 keys, 2 gives the first two.
    const int count = size < keyCount ? int(size) : keyCount;
    for (int i = 0; i < count; ++i) {
        Event* key = m_keys[i];
        // A gap doesn't end the batch; later keys are still sent.
        if (!key)
            continue;
        if (busy)
            m_DMI->ForwardEvent(key, m_data);
        else if (i == 0 && m_topEvent)
            m_DMI->TopEvent(key->id, m_data);
        else
            m_DMI->CallEvent(key->id, m_data);
    }
}

void EventEmiterNG::SlotHandlerclearDMI(const long long&) {
    if (m_DMI)
        m_DMI->Clear();
}

// ---- ScoreingForwarder ---------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ScoreingForwarder)

void ScoreingForwarder::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ScoreingForwarder", &ScoreingForwarder::Create,
                   false);
    const int saved = GLConstants::propertyFlagSerializable;
    static GLObjectPVPEvent eventProvider;
    desc.AddProperty<&ScoreingForwarder::Setevent, &ScoreingForwarder::Getevent>("event", &eventProvider,
                                                                                 saved);
    static GLInt64PVP scoreProvider(100);
    desc.AddProperty<&ScoreingForwarder::Setscore, &ScoreingForwarder::Getscore>("score", &scoreProvider,
                                                                                 saved);
    static GLGeometryPVPTable geometryProvider("");
    desc.AddProperty<&ScoreingForwarder::SetscoreGeometry, &ScoreingForwarder::GetscoreGeometry>(
        "scoreGeometry", &geometryProvider, saved);
    desc.AddSlot<&ScoreingForwarder::Onemit_on_this>("emit_on_this");
    GLTarget::RegisterTarget(&desc);
}

// Frees the name only; scoreNode was looked up by name and is not deleted here.
ScoreingForwarder::~ScoreingForwarder() {
    m_scoreGeometry.Clear();
}

void ScoreingForwarder::InitializeGeometry() {
    // With no name or no points there is nothing to look up, and scoreNode keeps the value it had.
    if (m_scoreGeometry.GetLength() == 0 || m_score == 0)
        return;
    // Reset before the lookup, so a node from an earlier call can't survive when the name is
    // "BALL" or the engine is no table factory.
    scoreNode = nullptr;
    if (IsBall(m_scoreGeometry))
        return;
    if (TableFactoryInterface* factory = dynamic_cast<TableFactoryInterface*>(engine))
        scoreNode = factory->GetSpaceByName(m_scoreGeometry);
}

void ScoreingForwarder::Onemit_on_this(const DMI_AND_Data_Ref& ref) {
    GLTable* table = dynamic_cast<GLTable*>(engine);
    // A dynamic_cast of null gives null, so a missing table or scoreboard just skips the score.
    if (ScoreBoard* board = table ? dynamic_cast<ScoreBoard*>(table->GetServices().scoreBoard) : nullptr)
        board->AddScore(m_score, scoreNode, true);
    DMInterface* channel = ref.channel;
    // Tested only after the score is added, so the points count even when there is no channel or
    // event to show them.
    if (!channel || !m_event)
        return;
    // The text shown is built from the score itself.
    const GLUcs2 text = SignedPoint2Str(engine, m_score, true);
    // Unlike the emitters, this has no flags to consult: either kind of content on the channel is
    // enough to forward the event.
    if (HasAnimation(channel) || HasMessage(channel))
        channel->ForwardEvent(m_event, text);
    else
        channel->CallEvent(m_event->id, text);
}
