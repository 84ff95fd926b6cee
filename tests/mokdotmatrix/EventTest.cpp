// Display events on message channels: showing, forwarding, skipping, queueing on a busy
// channel, raising by id and through the event's own slot.

#include "ZIvozo/MOK/DotMatrix/DMEmitters.h"
#include "ZIvozo/MOK/Lights/LightControllers.h"
#include "mokdotmatrix/ChannelFixture.h"

#include <algorithm>

namespace dmtest {
namespace {

// Raises display events on message channels and checks, through the probe log, which reports come
// out, in which order, and what the channel holds afterwards. EventRig adds events whose sample,
// message template and lamp count their uses, so a test can tell an event that was shown from one
// that was only forwarded. Events reach a channel by id through CallEvent and TopEvent, by pointer
// through ProcessEvent or the event's slot, or from an emitter; raising by id needs the event
// registered with the engine first. The log and the template's rig pointer are shared, so the
// tests keep one EventRig alive at a time and clear the log between phases.
std::vector<std::string>& Log() {
    return ChannelProbe::Log();
}

// The rig with which TestTemplate builds its messages. The engine makes templates by type and name
// alone, so the pointer can't be handed to them and sits here. EventRig sets it on construction
// and nulls it on destruction; GetMsg dereferences it unchecked and may run only while a rig is
// alive.
ChannelRig* templateRig = nullptr;

// A message template whose instances show the argument for ten seconds under its own key.
class TestTemplate : public MessageBase {
    GL_DECLARE_TARGET(TestTemplate)
public:
    // Records the call and the text the event passed, then has the rig build a message from the
    // template's own id. The animation and the clip are ignored.
    GLPtr<MsgBase> GetMsg(DotmatrixAnimation*, DotmatrixMessageClip*, const GLUcs2& argument) override {
        ++made;
        lastArgument = Ascii(argument.GetPureUcs2());
        return templateRig->Message(Str(Qo::PureString(id.GetText(), int(id.GetLength()))), 10.0f);
    }
    // Shows whether an event got as far as asking for its message: the score test expects 1 on a
    // free channel and 0 when the event is forwarded.
    int made = 0;
    std::string lastArgument;
};

GL_IMPLEMENT_TARGET(TestTemplate)

void TestTemplate::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*MessageBase::GetDescStatic(), registered, "TestTemplate", &TestTemplate::Create, false);
    GLTarget::RegisterTarget(&desc);
}

// A light controller that counts its activations.
class CountingLamp : public GLLightControllerBase {
    GL_DECLARE_TARGET(CountingLamp)
public:
    // Full attaches the lamp to the event, so the count separates a shown event (1) from a
    // forwarded one (0).
    void Onactivate() override { ++activations; }
    int activations = 0;
};

GL_IMPLEMENT_TARGET(CountingLamp)

void CountingLamp::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLLightControllerBase::GetDescStatic(), registered, "CountingLamp", &CountingLamp::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}

// The channel fixture together with the counters of the event that Full made last.
struct EventRig : ChannelRig {
    EventRig() { templateRig = this; }
    ~EventRig() { templateRig = nullptr; }

    // An event with a sample, a message template and an animation.
    Event* Full(const std::string& name) {
        // MakeEvent also provides the probe that logs the event's reports under its name plus
        // "Probe": event E logs as "EProbe.emitted(...)".
        Event* event = MakeEvent(name);
        // Replaces the rig's pointer, as does the lamp below. After several calls both belong to
        // the last event made.
        sample = engine.Make<CountingSample>(name + "_snd");
        event->Setsound(sample);
        TestTemplate* templ = engine.Make<TestTemplate>(name + "_msg");
        event->Setmsg(templ);
        // With an animation and a message the event reports anim_end and msg_end when forwarded; a
        // bare event from MakeEvent then reports last_message_end alone.
        event->Setanimation(Animation(name + "_anim", bandMovie(0, 3, '2', 50)));
        lamp = engine.Make<CountingLamp>(name + "_lamp");
        event->Setlamp(lamp);
        return event;
    }
    GLUcs2 U(const std::string& s) { return Ucs2(s); }
    GLStr S(const char* s) { return GLStr::Ref(s); }
    CountingSample* sample = nullptr;
    CountingLamp* lamp = nullptr;
};

// On a free channel the raise logs just "emitted", while the sample, the lamp, the animation and
// the message each count one. The end reports wait in AnimEnd and MsgEnd until the clear releases
// them.
TEST(DisplayEvent, AShownEventPlaysShowsAndReportsItsEndsLater) {
    EventRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    Event* event = rig.Full("E");
    // CallEvent goes by id, so the event must be in the engine's table before the call.
    rig.engine.RegisterEvent(event->id, event);
    channel->CallEvent(rig.S("E"), rig.U("d"));
    EXPECT_EQ(Log(), (std::vector<std::string>{"EProbe.emitted(c,d)"}));
    EXPECT_TRUE(channel->GetRun());
    EXPECT_EQ(rig.sample->plays, 1);
    EXPECT_EQ(rig.lamp->activations, 1);
    EXPECT_EQ(channel->Anims.count, 1);
    EXPECT_EQ(channel->Messages.count, 1);
    EXPECT_EQ(channel->AnimEnd.GetCount(), 1);
    EXPECT_EQ(channel->MsgEnd.GetCount(), 1);
    // Drops the "emitted" line, so that the next comparison holds only what the clear reports.
    Log().clear();
    channel->Clear();
    // The data "d" given at the raise comes back in each end report, and the animation's end
    // precedes the message's.
    EXPECT_EQ(Log(), (std::vector<std::string>{"EProbe.anim_end(c,d)", "EProbe.msg_end(c,d)",
                                               "EProbe.last_message_end(c,d)"}));
}

// A target takes the event to another channel: raised on a, it is emitted on b, and b is switched
// on while a stays off. An id that isn't registered raises nothing at all.
TEST(DisplayEvent, TargetUnknownIdAndTheSlotRouteAsRaised) {
    EventRig rig;
    DMInterface* a = rig.Channel("a", 10);
    DMInterface* b = rig.Channel("b", 5);
    Event* event = rig.MakeEvent("E");
    event->Settarget(b);
    rig.engine.RegisterEvent(event->id, event);
    a->CallEvent(rig.S("nope"), rig.U("x"));
    EXPECT_TRUE(Log().empty());
    a->CallEvent(rig.S("E"), rig.U("x"));
    // The slot belongs to the event itself, so this raise needs no id. Its argument carries the
    // channel and the data, and the target still wins over the channel given.
    event->Onemit_on_this(DMI_AND_Data_Ref{a, rig.U("y")});
    EXPECT_EQ(Log(), (std::vector<std::string>{"EProbe.emitted(b,x)", "EProbe.emitted(b,y)"}));
    EXPECT_TRUE(b->GetRun());
    EXPECT_FALSE(a->GetRun());
}

// A busy channel of higher priority on top: the event is handled as ended at once.
TEST(DisplayEvent, ABusyTopChannelForwardsSkipsOrPlaysSoundsAsFlagged) {
    // Mode 0 is the plain event, mode 1 sets alwaysPlaySound and mode 2 sets disableForward.
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        EventRig rig;
        DMInterface* top = rig.Channel("top", 20);
        DMInterface* channel = rig.Channel("c", 10);
        top->AddMsg(rig.Message("busy", 10.0f));
        top->On();
        // Names the top channel by hand, since no display pass runs here that could choose it.
        rig.dm->topChannel = top;
        Event* event = rig.Full("E");
        event->SetalwaysPlaySound(mode == 1);
        event->SetdisableForward(mode == 2);
        channel->ProcessEvent(event, rig.U("d"));
        if (mode == 2) {
            // With forwarding disabled the event leaves a single eventSkipped. Neither "emitted"
            // nor an end report follows, so logic hanging on those signals isn't run.
            EXPECT_EQ(Log(), (std::vector<std::string>{"EProbe.eventSkipped"}));
        } else {
            // A forwarded event sends its whole sequence within the call, so logic that waits for
            // the ends goes on although nothing was shown.
            EXPECT_EQ(Log(),
                      (std::vector<std::string>{"EProbe.emitted(c,d)", "EProbe.anim_end(c,d)",
                                                "EProbe.msg_end(c,d)", "EProbe.last_message_end(c,d)"}));
        }
        // The flag concerns the sound only: in mode 1 the forwarded event plays its sample, yet
        // the lamp below stays at 0 as in the other modes.
        EXPECT_EQ(rig.sample->plays, mode == 1 ? 1 : 0);
        EXPECT_EQ(rig.lamp->activations, 0);
        EXPECT_EQ(channel->Messages.count, 0);
        EXPECT_FALSE(channel->GetRun());
        // Each way out of ProcessEvent has to leave the depth balanced at 0.
        EXPECT_EQ(channel->clearDepth, 0);
    }
}

// A's forward raises B, and B's raises A again while the first A is still under way. The inner A
// is skipped, which ends the recursion. Only A, the outermost event, reports last_message_end.
TEST(DisplayEvent, ReraisingInsideItsOwnForwardIsSkippedAndMutualLoopsEnd) {
    EventRig rig;
    DMInterface* top = rig.Channel("top", 20);
    DMInterface* channel = rig.Channel("c", 10);
    top->AddMsg(rig.Message("busy", 10.0f));
    top->On();
    rig.dm->topChannel = top;
    Event* a = rig.MakeEvent("A");
    Event* b = rig.MakeEvent("B");
    rig.engine.RegisterEvent(a->id, a);
    rig.engine.RegisterEvent(b->id, b);
    // The reaction runs inside the report, so its raise is nested in the forward in progress. It
    // answers the "emitted" line alone; the data is empty, hence "(c,)".
    gltest::Find<ChannelProbe>(rig.engine, "AProbe")->reaction = [&](const std::string& line) {
        if (line == "AProbe.emitted(c,)")
            channel->CallEvent(rig.S("B"), GLUcs2());
    };
    gltest::Find<ChannelProbe>(rig.engine, "BProbe")->reaction = [&](const std::string& line) {
        if (line == "BProbe.emitted(c,)")
            channel->CallEvent(rig.S("A"), GLUcs2());
    };
    channel->CallEvent(rig.S("A"), GLUcs2());
    EXPECT_EQ(Log(), (std::vector<std::string>{"AProbe.emitted(c,)", "BProbe.emitted(c,)",
                                               "AProbe.eventSkipped", "AProbe.last_message_end(c,)"}));
    EXPECT_EQ(channel->clearDepth, 0);
    // The nested calls must leave no entry behind in Cleared either.
    EXPECT_EQ(channel->Cleared.count, 0);
}

// An event raised from a clear's end report waits for the clear with the queue, else is
// forwarded at once.
TEST(DisplayEvent, AnEventRaisedDuringAClearIsQueuedOrForwarded) {
    for (bool queued : {true, false}) {
        SCOPED_TRACE(queued);
        EventRig rig;
        DMInterface* channel = rig.Channel("c", 10);
        channel->SetusingEventQueue(queued);
        Event* first = rig.MakeEvent("F");
        Event* second = rig.Full("S");
        rig.engine.RegisterEvent(second->id, second);
        // Only the end entry is added, the message itself is never put on the channel. The clear
        // reports F's end from this entry, and a message counted afterwards can only be S's.
        channel->MsgEnd.Add(rig.Message("m", 10.0f), rig.Entry(first, "f"));
        gltest::Find<ChannelProbe>(rig.engine, "FProbe")->reaction = [&](const std::string& line) {
            if (line == "FProbe.msg_end(c,f)")
                channel->CallEvent(rig.S("S"), rig.U("s"));
        };
        channel->Clear();
        if (queued) {
            // The queue holds S back until F has sent its last report. S is then raised on the
            // cleared channel and its message stays there.
            EXPECT_EQ(Log(), (std::vector<std::string>{"FProbe.msg_end(c,f)", "FProbe.last_message_end(c,f)",
                                                       "SProbe.emitted(c,s)"}));
            EXPECT_EQ(channel->Messages.count, 1);
        } else {
            // Without the queue S runs through all its reports between F's msg_end and F's
            // last_message_end, and shows nothing.
            EXPECT_EQ(Log(), (std::vector<std::string>{"FProbe.msg_end(c,f)", "SProbe.emitted(c,s)",
                                                       "SProbe.anim_end(c,s)", "SProbe.msg_end(c,s)",
                                                       "FProbe.last_message_end(c,f)"}));
            EXPECT_EQ(channel->Messages.count, 0);
        }
        EXPECT_EQ(channel->clearDepth, 0);
    }
}

// TopEvent empties the channel before it raises the new event, so O's reports stand before N's
// "emitted". An event made with naturalOnly answers a clear with msg_cleared alone, in place of
// msg_end and last_message_end.
TEST(DisplayEvent, TopEventClearsTheChannelFirst) {
    for (bool naturalOnly : {false, true}) {
        EventRig rig;
        DMInterface* channel = rig.Channel("c", 10);
        Event* old = rig.MakeEvent("O", naturalOnly);
        Event* fresh = rig.MakeEvent("N");
        rig.engine.RegisterEvent(fresh->id, fresh);
        GLPtr<MsgBase> message = rig.Message("m", 10.0f);
        // The entry ties the message to the old event. The same message goes on the channel in the
        // next line, so taking it off reports to O.
        channel->MsgEnd.Add(message, rig.Entry(old, "o"));
        channel->AddMsg(message);
        channel->TopEvent(rig.S("N"), rig.U("n"));
        if (naturalOnly) {
            EXPECT_EQ(Log(), (std::vector<std::string>{"OProbe.msg_cleared(c,o)", "NProbe.emitted(c,n)"}));
        } else {
            EXPECT_EQ(Log(), (std::vector<std::string>{"OProbe.msg_end(c,o)", "OProbe.last_message_end(c,o)",
                                                       "NProbe.emitted(c,n)"}));
        }
    }
}

TEST(DisplayEvent, WithoutEndConnectionsNoReportIsKeptButTheMessageShows) {
    EventRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    // Made straight from the engine instead of through MakeEvent, so no probe is connected to its
    // end signals and there is nobody to report to.
    Event* event = rig.engine.Make<Event>("E");
    event->CheckInitialized();
    event->Setmsg(rig.engine.Make<TestTemplate>("E_msg"));
    channel->ProcessEvent(event, rig.U("d"));
    EXPECT_EQ(channel->Messages.count, 1);
    EXPECT_EQ(channel->MsgEnd.GetCount(), 0);
}

// Without a data text a score gives the text: shown only when positive, forwarded when signed.
TEST(DisplayEvent, AScoreGivesTheTextWhenNoneIsGiven) {
    // The data text wins over the score: 1500 gives "1,500" when the data is empty, but "kept"
    // stays "kept". A null messageText means that the template must not be asked for a message at
    // all, which is the forwarded case.
    const struct {
        long long score;
        bool busy;
        const char* data;
        std::vector<std::string> log;
        const char* messageText;
    } cases[] = {
        {1500, false, "", {"EProbe.emitted(c,1,500)"}, "1,500"},
        {1500, false, "kept", {"EProbe.emitted(c,kept)"}, "kept"},
        {-100, false, "", {"EProbe.emitted(c,)"}, ""},
        {-100,
         true,
         "",
         // The text is made after "emitted"; the last end report carries the data as given.
         {"EProbe.emitted(c,)", "EProbe.anim_end(c,-100)", "EProbe.msg_end(c,-100)",
          "EProbe.last_message_end(c,)"},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        EventRig rig;
        DMInterface* channel = rig.Channel("c", 10);
        if (c.busy) {
            DMInterface* top = rig.Channel("top", 20);
            top->AddMsg(rig.Message("busy", 10.0f));
            top->On();
            rig.dm->topChannel = top;
        }
        Event* event = rig.Full("E");
        // The score is set on the event, while the data comes with each call; an empty data text
        // is what brings the score into play.
        event->Setscore(c.score);
        channel->ProcessEvent(event, rig.U(c.data));
        EXPECT_EQ(Log(), c.log);
        auto* templ = gltest::Find<TestTemplate>(rig.engine, "E_msg");
        EXPECT_EQ(templ->made, c.messageText ? 1 : 0);
        if (c.messageText)
            EXPECT_EQ(templ->lastArgument, c.messageText);
    }
}

// ---- emitters ------------------------------------------------------------------------------

// An emitter on channel "c" raising `key`, initialised with the data text.
template <class E>
E* MakeEmitter(EventRig& rig, const std::string& name, const std::string& data, int size = 0) {
    E* emitter = rig.engine.Make<E>(name, "", size);
    // Set before CheckInitialized, so that this text counts as the initial one that a reset
    // returns to.
    emitter->Setdata(rig.U(data));
    // Finds the channel by its id, so the test must have made channel "c" before it calls this.
    emitter->SetDMI(gltest::Find<DMInterface>(rig.engine, "c"));
    emitter->CheckInitialized();
    return emitter;
}

// Data that comes with an emit replaces the emitter's stored text: after "x" the plain emit raises
// "x" again. Emits through the interface object reach the same emitter, so "y" stays in the same
// way.
TEST(EventEmitter, DataGivenWithTheEmitStaysForLaterEmitsUntilReset) {
    EventRig rig;
    rig.Channel("c", 10);
    Event* event = rig.MakeEvent("E");
    rig.engine.RegisterEvent(event->id, event);
    EventEmiter* emitter = MakeEmitter<EventEmiter>(rig, "em", "init");
    emitter->Setkey(event);
    EventEmiterInterface* second = rig.engine.Make<EventEmiterInterface>("second");
    second->Setemitter(emitter);
    emitter->SlotHandleremit(0);
    emitter->OnemitWithData(rig.U("x"));
    emitter->SlotHandleremit(0);
    second->OnemitWithData(rig.U("y"));
    second->SlotHandleremit(0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"EProbe.emitted(c,init)", "EProbe.emitted(c,x)",
                                               "EProbe.emitted(c,x)", "EProbe.emitted(c,y)",
                                               "EProbe.emitted(c,y)"}));
    rig.ResetEngine();
    // The last emit left "y" behind; the reset puts back the text from initialisation.
    EXPECT_EQ(Ascii(emitter->Getdata().GetPureUcs2()), "init");
    // Nothing set, nothing raised.
    Log().clear();
    // With no emitter assigned, each of the three slots must return without reaching for one.
    EventEmiterInterface* unset = rig.engine.Make<EventEmiterInterface>("unset");
    unset->SlotHandleremit(0);
    unset->OnemitWithData(rig.U("z"));
    unset->SlotHandlerclearDMI(0);
    // This emitter has its channel but no key, so there is no event to raise.
    MakeEmitter<EventEmiter>(rig, "nokey", "")->SlotHandleremit(0);
    EXPECT_TRUE(Log().empty());
}

// What the channel shows and the emitter's flags decide between raising, clearing first and
// forwarding (the bare event's forward ends at once with last_message_end).
TEST(EventEmitter, BusyChannelsForwardAsFlaggedAndTopEventClearsFirst) {
    // The first three flags are the emitter's settings; anim and message say what the channel
    // shows before the emit.
    struct Case {
        const char* name;
        bool onlyAnim, onlyMessage, top;
        bool anim, message;
        std::vector<std::string> log;
        // The bare event adds no message of its own, so this counts the busy one: 1 if it was left
        // alone, 0 if it was cleared or never there.
        int messagesAfter;
    };
    const std::vector<std::string> raised = {"EProbe.emitted(c,d)"};
    const std::vector<std::string> forwarded = {"EProbe.emitted(c,d)", "EProbe.last_message_end(c,d)"};
    // Each flag looks at its own kind only: the message flag forwards over a message but raises
    // over an animation. The flags come before topEvent, so "top event but busy" forwards and
    // keeps the message, whereas topEvent alone clears it.
    const Case cases[] = {
        {"plain over both", false, false, false, true, true, raised, 1},
        {"anim flag over an animation", true, false, false, true, false, forwarded, 0},
        {"both flags over an animation", true, true, false, true, false, forwarded, 0},
        {"message flag over an animation", false, true, false, true, false, raised, 0},
        {"message flag over a message", false, true, false, false, true, forwarded, 1},
        {"anim flag over a message", true, false, false, false, true, raised, 1},
        {"top event over a message", false, false, true, false, true, raised, 0},
        {"top event but busy", false, true, true, false, true, forwarded, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventRig rig;
        DMInterface* channel = rig.Channel("c", 10);
        if (c.anim)
            channel->Play(rig.Animation("busy_anim", bandMovie(0, 3, '2', 50)));
        if (c.message)
            channel->AddMsg(rig.Message("busy", 10.0f));
        Event* event = rig.MakeEvent("E");
        rig.engine.RegisterEvent(event->id, event);
        EventEmiter* emitter = MakeEmitter<EventEmiter>(rig, "em", "d");
        emitter->Setkey(event);
        emitter->Setonly_if_no_other_anim(c.onlyAnim);
        emitter->Setonly_if_no_other_message(c.onlyMessage);
        emitter->SettopEvent(c.top);
        emitter->SlotHandleremit(0);
        EXPECT_EQ(Log(), c.log);
        EXPECT_EQ(channel->Messages.count, c.messagesAfter);
    }
}

TEST(EventEmitter, TheNewGenerationRaisesItsKeysInOrderAndClearsOnce) {
    EventRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    DMInterface* other = rig.Channel("other", 5);
    Event* old = rig.MakeEvent("O");
    GLPtr<MsgBase> shown = rig.Message("m", 10.0f);
    channel->MsgEnd.Add(shown, rig.Entry(old, "o"));
    channel->AddMsg(shown);
    Event* keys[4];
    for (int i = 0; i < 4; ++i) {
        keys[i] = rig.Full("K" + std::to_string(i));
        rig.engine.RegisterEvent(keys[i]->id, keys[i]);
    }
    // Size 3 puts keys 0 to 2 in use. The loop below sets a fourth key as well, which must stay
    // silent.
    EventEmiterNG* ng = MakeEmitter<EventEmiterNG>(rig, "ng", "d", 3);
    for (int i = 0; i < 4; ++i)
        ng->Setkey_(i, keys[i]);
    // Clears the old message before K0. Clearing again before K1 and K2 would remove the messages
    // just shown and leave 1 instead of 3.
    ng->SettopEvent(true);
    ng->Onemit();
    EXPECT_EQ(Log(), (std::vector<std::string>{"OProbe.msg_end(c,o)", "OProbe.last_message_end(c,o)",
                                               "K0Probe.emitted(c,d)", "K1Probe.emitted(c,d)",
                                               "K2Probe.emitted(c,d)"}));
    // Each key showed its own message; the clear ran before the first only.
    EXPECT_EQ(channel->Messages.count, 3);

    // Busy: every key is forwarded on the emitter's own channel, a target notwithstanding.
    Log().clear();
    // An ordinary raise would follow this target to the other channel. The forward doesn't, which
    // is why "other" must still be off below.
    keys[0]->Settarget(other);
    ng->Setonly_if_no_other_message(true);
    ng->Onemit();
    // Stops the test on an empty log, where reading the first element below would be out of range.
    ASSERT_GE(Log().size(), 1u);
    EXPECT_EQ(Log()[0], "K0Probe.emitted(c,d)");
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "K2Probe.emitted(c,d)"), 1);
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "K3Probe.emitted(c,d)"), 0);
    EXPECT_FALSE(other->GetRun());

    // Size 0 raises nothing; a sized name above four keeps four keys.
    Log().clear();
    MakeEmitter<EventEmiterNG>(rig, "none", "d")->Onemit();
    EXPECT_TRUE(Log().empty());
    // The next call finds its type by a text name, so the types have to be set up before it.
    GLTypeInitializer::Get().InitializeTypes();
    // The digits after the X in the type name ask for size 7, which is held to 4.
    GLTarget* seven =
        GLTarget::Create(&rig.engine, GLStr::Ref("EventEmiterNGX7"), GLStr::Ref("seven"), false);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->size, 4);
    std::vector<std::string> names;
    const GLTargetDesc* desc = EventEmiterNG::GetDescStatic();
    for (int i = 0; i < desc->properties.count; ++i)
        names.push_back(Str(
            Qo::PureString(desc->properties[i].name.GetText(), int(desc->properties[i].name.GetLength()))));
    // The keys are the last properties of the type, so taking the tail keeps the check independent
    // of how many come before them.
    const std::vector<std::string> keyNames(names.end() - 4, names.end());
    EXPECT_EQ(keyNames, (std::vector<std::string>{"key_00", "key_01", "key_02", "key_03"}));
}

TEST(EventEmitter, TheScoreForwarderShowsItsPointsOnAnEmptyChannelAndForwardsOnABusyOne) {
    for (bool busy : {false, true}) {
        SCOPED_TRACE(busy);
        EventRig rig;
        DMInterface* channel = rig.Channel("c", 10);
        if (busy)
            channel->AddMsg(rig.Message("busy", 10.0f));
        Event* event = rig.Full("E");
        // No points are set here, so the 100 in the reports is the forwarder's own default. It
        // replaces the text "ignored" that comes with the slot call.
        ScoreingForwarder* forwarder = rig.engine.Make<ScoreingForwarder>("fw");
        forwarder->Setevent(event);
        forwarder->CheckInitialized();
        forwarder->Onemit_on_this(DMI_AND_Data_Ref{channel, rig.U("ignored")});
        if (busy) {
            EXPECT_EQ(Log(),
                      (std::vector<std::string>{"EProbe.emitted(c,100)", "EProbe.anim_end(c,100)",
                                                "EProbe.msg_end(c,100)", "EProbe.last_message_end(c,100)"}));
            // This is the busy message, left in place. In the other branch the count of 1 is the
            // event's own message.
            EXPECT_EQ(channel->Messages.count, 1);
        } else {
            EXPECT_EQ(Log(), (std::vector<std::string>{"EProbe.emitted(c,100)"}));
            EXPECT_EQ(gltest::Find<TestTemplate>(rig.engine, "E_msg")->lastArgument, "100");
            EXPECT_EQ(channel->Messages.count, 1);
        }
    }
}

} // namespace
} // namespace dmtest
