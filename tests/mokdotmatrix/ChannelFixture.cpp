/*
 * Builds the objects that dot matrix channel tests need and records the signals they send.
 * ChannelRig sets up the engine, the display and a font, and its helpers add channels, animations,
 * events and timed messages to them. MakeEvent wires an event's signals to a ChannelProbe, whose
 * slots turn each one into a line of text in a single log shared by all probes. Tests then compare
 * that log, or the list from Running, with what they expect.
 */
#include "mokdotmatrix/ChannelFixture.h"

#include "ZIvozo/MOK/DotMatrix/DMTimers.h"

namespace dmtest {

GL_IMPLEMENT_TARGET(ChannelProbe)

void ChannelProbe::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Slots are found by these names when a connection is made, so they must match the strings
    // given to Connect. The description is registered last, once it is complete.
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ChannelProbe", &ChannelProbe::Create, false);
    desc.AddSlot<&ChannelProbe::Onanim_end>("anim_end");
    desc.AddSlot<&ChannelProbe::Onmsg_end>("msg_end");
    desc.AddSlot<&ChannelProbe::Onanim_cleared>("anim_cleared");
    desc.AddSlot<&ChannelProbe::Onmsg_cleared>("msg_cleared");
    desc.AddSlot<&ChannelProbe::Onlast_message_end>("last_message_end");
    desc.AddSlot("finished", "void", GLSetter::Make<&ChannelProbe::Onfinished>());
    desc.AddSlot<&ChannelProbe::Onemitted>("emitted");
    desc.AddSlot("eventSkipped", "void", GLSetter::Make<&ChannelProbe::OneventSkipped>());
    GLTarget::RegisterTarget(&desc);
}

std::vector<std::string>& ChannelProbe::Log() {
    static std::vector<std::string> log;
    return log;
}

// Writes probe, slot, channel and text: probe p, channel c and data x give "p.anim_end(c,x)".
// Without a channel that part stays empty, as in "p.anim_end(,x)".
void ChannelProbe::Record(const char* slot, const DMI_AND_Data_Ref& v) {
    std::string line = Str(Qo::PureString(id.GetText(), int(id.GetLength()))) + "." + slot + "(";
    if (v.channel)
        line += Str(Qo::PureString(v.channel->id.GetText(), int(v.channel->id.GetLength())));
    line += "," + Ascii(v.data.GetPureUcs2()) + ")";
    // The line is logged before the reaction runs, so whatever the reaction causes is logged after
    // it. The reaction gets the local string, which stays valid even if the log grows or is
    // cleared.
    Log().push_back(line);
    if (reaction)
        reaction(line);
}

// The number that comes with the signal is ignored, so the line has no parentheses: "p.finished".
void ChannelProbe::Onfinished(const long long&) {
    const std::string line = Str(Qo::PureString(id.GetText(), int(id.GetLength()))) + ".finished";
    Log().push_back(line);
    if (reaction)
        reaction(line);
}

void ChannelProbe::OneventSkipped(const long long&) {
    const std::string line = Str(Qo::PureString(id.GetText(), int(id.GetLength()))) + ".eventSkipped";
    Log().push_back(line);
    if (reaction)
        reaction(line);
}

GL_IMPLEMENT_TARGET(CountingSample)

void CountingSample::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*SampleBase::GetDescStatic(), registered, "CountingSample", &CountingSample::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}

// Every frame is the same picture of 32 rows by 128 columns, filled with '3'. The band includes
// both ends, so 0 to 63 covers 64 columns. Indexing is unchecked: x0 must not be negative and x1
// must stay below 128.
std::vector<uint8_t> bandMovie(int x0, int x1, char value, int frames) {
    std::vector<qotest::DotRows> all;
    for (int k = 0; k < frames; ++k) {
        qotest::DotRows rows(32, std::string(128, '3'));
        for (auto& row : rows)
            for (int x = x0; x <= x1; ++x)
                row[size_t(x)] = value;
        all.push_back(rows);
    }
    return qotest::DotMatrixWriter::movie(all);
}

ChannelRig::ChannelRig(int diridVersion, int debugVersion) : engine(diridVersion, debugVersion) {
    // The log is static and outlives each rig, so lines from an earlier test must go first.
    ChannelProbe::Log().clear();
    dm = engine.Make<DotMatrix>("DotMatrix");
    engine.dotMatrix = dm;
    dm->SetDMD(&device);
    font = engine.Make<GLFont>("font");
    font->Setfont_file(GLStr::Ref("font.dmf"));
    font->AddToLoadRepository();
    // The glyphs come straight from the bytes of smallFont(), under the name set above; this needs
    // the device font, which exists at the earliest after the load request.
    if (font->deviceFont)
        LoadDotFile(*font->deviceFont, smallFont(), "font.dmf");
}

ChannelRig::~ChannelRig() {
    // The body runs before the members are destroyed, so the engine is still alive while the
    // repository goes.
    dotMatrixImageRepository.destroy();
}

DMInterface* ChannelRig::Channel(const std::string& name, long long priorityDelta) {
    DMInterface* channel = engine.Make<DMInterface>(name);
    // Set before the channel is initialised and linked, so both steps already see the final
    // priority.
    channel->SetpriorityDelta(priorityDelta);
    channel->CheckInitialized();
    dm->LinkInterface(channel);
    return channel;
}

DotmatrixAnimation* ChannelRig::Animation(const std::string& name, const std::vector<uint8_t>& movie,
                                          float fps) {
    DotmatrixAnimation* animation = engine.Make<DotmatrixAnimation>(name);
    // One file per animation: the device shares a movie between equal names.
    GLStr file;
    const std::string fileName = name + ".dmm";
    file.Set(fileName.c_str(), unsigned(fileName.size()));
    animation->Setfilename(file);
    animation->Setfps(fps);
    animation->AddToLoadRepository();
    EXPECT_NE(animation->movie, nullptr);
    if (animation->movie) {
        // The movie's frames are supplied directly from the given bytes. The check above only
        // records a failure and goes on, hence the test for null.
        EXPECT_TRUE(LoadDotFile(*animation->movie, movie, name));
    }
    // Must follow the loading of the movie, because the play time is computed from its frame
    // count.
    animation->PostInitialize();
    return animation;
}

Event* ChannelRig::MakeEvent(const std::string& name, bool naturalOnly) {
    Event* event = engine.Make<Event>(name);
    event->SetendReport_Only_NaturalDeath(naturalOnly);
    event->CheckInitialized();
    ChannelProbe* probe = engine.Make<ChannelProbe>(name + "Probe", "");
    // Each signal goes to the slot of the same name. The probe's "finished" slot isn't among them,
    // so a test that wants it must connect it itself.
    for (const char* signal : {"eventSkipped", "emitted", "anim_end", "msg_end", "anim_cleared",
                               "msg_cleared", "last_message_end"})
        Connect(event, signal, probe, signal);
    return event;
}

GLPtr<MsgBase> ChannelRig::Message(const std::string& key, float length, const std::string& text) {
    GLTarget* made = GLTarget::Create(&engine, GLStr::Ref("SimpleTimer"), GLStr::Ref("t_timer"), true);
    SimpleTimer* timer = static_cast<SimpleTimer*>(made);
    // The timer starts at the engine's current time, so the length counts from the moment the
    // message is made.
    timer->SetStart(engine.GetTime());
    timer->SetLength(length);
    // Holds a reference to the timer while the message is being created.
    const GLPtr<TimerBase> held(timer);
    GLPtr<MsgBase> message(
        static_cast<MsgBase*>(GLTarget::Create(&engine, GLStr::Ref("Msg"), GLStr::Ref("t_msg"), true)));
    // An empty text also means no font, which gives a message that only takes up time.
    message->Create(text.empty() ? nullptr : font, Ucs2(text), held, GLStr::Ref("Left"), GLStr::Ref("Up"),
                    nullptr);
    GLStr k;
    k.Set(key.c_str(), unsigned(key.size()));
    message->SetKey(k);
    return message;
}

void ChannelRig::Connect(GLTarget* source, const char* signal, GLTarget* target, const char* slot) {
    // A failed assertion leaves only this function, so MakeEvent still tries its remaining
    // signals.
    ASSERT_TRUE(GLTarget::Connect(source, GLStr::Ref(signal), target, GLStr::Ref(slot),
                                  unsigned(engine.GetConnectorCount())))
        << signal << " -> " << slot;
}

std::vector<std::string> ChannelRig::Running() const {
    std::vector<std::string> out;
    for (int i = 0; i < dm->runningChannels.GetCount(); ++i) {
        DMInterfaceBase* c = dm->runningChannels[i];
        // Gives "name:priority" in the order of the running list, so one comparison checks both
        // order and priority.
        out.push_back(Str(Qo::PureString(c->id.GetText(), int(c->id.GetLength()))) + ":" +
                      std::to_string(c->GetPriority()));
    }
    return out;
}

} // namespace dmtest
