// Display events on message channels: showing, forwarding, skipping, queueing on a busy
// channel, raising by id and through the event's own slot.

#include "mokdotmatrix/ChannelFixture.h"

namespace dmtest {
namespace {

std::vector<std::string>& Log() {
    return ChannelProbe::Log();
}

ChannelRig* templateRig = nullptr;

// A message template whose instances show the argument for ten seconds under its own key.
class TestTemplate : public MessageBase {
    GL_DECLARE_TARGET(TestTemplate)
public:
    GLPtr<MsgBase> GetMsg(DotmatrixAnimation*, DotmatrixMessageClip*, const GLUcs2& argument) override {
        ++made;
        lastArgument = Ascii(argument.GetPureUcs2());
        return templateRig->Message(Str(Qo::PureString(id.GetText(), int(id.GetLength()))), 10.0f);
    }
    int made = 0;
    std::string lastArgument;
};

GL_IMPLEMENT_TARGET(TestTemplate)

void TestTemplate::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*MessageBase::GetDescStatic(), registered, "TestTemplate", &TestTemplate::Create, false);
    GLTarget::RegisterTarget(&desc);
}

struct EventRig : ChannelRig {
    EventRig() { templateRig = this; }
    ~EventRig() { templateRig = nullptr; }

    // An event with a sample, a message template and an animation.
    Event* Full(const std::string& name) {
        Event* event = MakeEvent(name);
        sample = engine.Make<CountingSample>(name + "_snd");
        event->Setsound(sample);
        TestTemplate* templ = engine.Make<TestTemplate>(name + "_msg");
        event->Setmsg(templ);
        event->Setanimation(Animation(name + "_anim", bandMovie(0, 3, '2', 50)));
        return event;
    }
    GLUcs2 U(const std::string& s) { return Ucs2(s); }
    GLStr S(const char* s) { return GLStr::Ref(s); }
    CountingSample* sample = nullptr;
};

TEST(DisplayEvent, AShownEventPlaysShowsAndReportsItsEndsLater) {
    EventRig rig;
    DMInterface* channel = rig.Channel("c", 10);
    Event* event = rig.Full("E");
    rig.engine.RegisterEvent(event->id, event);
    channel->CallEvent(rig.S("E"), rig.U("d"));
    EXPECT_EQ(Log(), (std::vector<std::string>{"EProbe.emitted(c,d)"}));
    EXPECT_TRUE(channel->GetRun());
    EXPECT_EQ(rig.sample->plays, 1);
    EXPECT_EQ(channel->Anims.count, 1);
    EXPECT_EQ(channel->Messages.count, 1);
    EXPECT_EQ(channel->AnimEnd.GetCount(), 1);
    EXPECT_EQ(channel->MsgEnd.GetCount(), 1);
    Log().clear();
    channel->Clear();
    EXPECT_EQ(Log(), (std::vector<std::string>{"EProbe.anim_end(c,d)", "EProbe.msg_end(c,d)",
                                               "EProbe.last_message_end(c,d)"}));
}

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
    event->Onemit_on_this(DMI_AND_Data_Ref{a, rig.U("y")});
    EXPECT_EQ(Log(), (std::vector<std::string>{"EProbe.emitted(b,x)", "EProbe.emitted(b,y)"}));
    EXPECT_TRUE(b->GetRun());
    EXPECT_FALSE(a->GetRun());
}

// A busy channel of higher priority on top: the event is handled as ended at once.
TEST(DisplayEvent, ABusyTopChannelForwardsSkipsOrPlaysSoundsAsFlagged) {
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        EventRig rig;
        DMInterface* top = rig.Channel("top", 20);
        DMInterface* channel = rig.Channel("c", 10);
        top->AddMsg(rig.Message("busy", 10.0f));
        top->On();
        rig.dm->topChannel = top;
        Event* event = rig.Full("E");
        event->SetalwaysPlaySound(mode == 1);
        event->SetdisableForward(mode == 2);
        channel->ProcessEvent(event, rig.U("d"));
        if (mode == 2) {
            EXPECT_EQ(Log(), (std::vector<std::string>{"EProbe.eventSkipped"}));
        } else {
            EXPECT_EQ(Log(),
                      (std::vector<std::string>{"EProbe.emitted(c,d)", "EProbe.anim_end(c,d)",
                                                "EProbe.msg_end(c,d)", "EProbe.last_message_end(c,d)"}));
        }
        EXPECT_EQ(rig.sample->plays, mode == 1 ? 1 : 0);
        EXPECT_EQ(channel->Messages.count, 0);
        EXPECT_FALSE(channel->GetRun());
        EXPECT_EQ(channel->clearDepth, 0);
    }
}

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
        channel->MsgEnd.Add(rig.Message("m", 10.0f), rig.Entry(first, "f"));
        gltest::Find<ChannelProbe>(rig.engine, "FProbe")->reaction = [&](const std::string& line) {
            if (line == "FProbe.msg_end(c,f)")
                channel->CallEvent(rig.S("S"), rig.U("s"));
        };
        channel->Clear();
        if (queued) {
            EXPECT_EQ(Log(), (std::vector<std::string>{"FProbe.msg_end(c,f)", "FProbe.last_message_end(c,f)",
                                                       "SProbe.emitted(c,s)"}));
            EXPECT_EQ(channel->Messages.count, 1);
        } else {
            EXPECT_EQ(Log(), (std::vector<std::string>{"FProbe.msg_end(c,f)", "SProbe.emitted(c,s)",
                                                       "SProbe.anim_end(c,s)", "SProbe.msg_end(c,s)",
                                                       "FProbe.last_message_end(c,f)"}));
            EXPECT_EQ(channel->Messages.count, 0);
        }
        EXPECT_EQ(channel->clearDepth, 0);
    }
}

TEST(DisplayEvent, TopEventClearsTheChannelFirst) {
    for (bool naturalOnly : {false, true}) {
        EventRig rig;
        DMInterface* channel = rig.Channel("c", 10);
        Event* old = rig.MakeEvent("O", naturalOnly);
        Event* fresh = rig.MakeEvent("N");
        rig.engine.RegisterEvent(fresh->id, fresh);
        GLPtr<MsgBase> message = rig.Message("m", 10.0f);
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
    Event* event = rig.engine.Make<Event>("E");
    event->CheckInitialized();
    event->Setmsg(rig.engine.Make<TestTemplate>("E_msg"));
    channel->ProcessEvent(event, rig.U("d"));
    EXPECT_EQ(channel->Messages.count, 1);
    EXPECT_EQ(channel->MsgEnd.GetCount(), 0);
}

} // namespace
} // namespace dmtest
