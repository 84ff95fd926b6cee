// The table's sound objects over the real sound manager on a pulled null output: samples,
// the routing objects, sound groups and the callout voice, read from a logic file.

#include "ZIvozo/MOK/Sound/TableSounds.h"
#include "Qo/XAudio.h"
#include "ZIvozo/MOK3/GuideCharacter.h"
#include "glcore/support/SaveHarness.h"
#include "mok/HostFixture.h"
#include "writers/WavWriter.h"

#include <functional>
#include <vector>

namespace {

using gltest::HarnessProbe;
using moktest::HostTest;

// A mono 16-bit WAV at 44100 Hz whose samples are a constant 1000. The length is what the tests
// rely on: 64 frames last about 1.5 ms and 44100 frames one second, so the number of frames pulled
// decides whether a voice has ended.
qotest::Bytes wavFile(int frames) {
    std::vector<int16_t> samples(size_t(frames), 1000);
    qotest::WavWriter w;
    w.format(qotest::WavFormat::pcm16(1, 44100));
    return w.pcm16(samples).finish();
}

// Runs the sound objects on the global sound manager. SetUp writes the waves and adds the search
// path before a test calls Start, because the sample names are looked up while the table is built
// and loaded.
class TableSoundsTest : public HostTest {
protected:
    // The sound manager holds this member's address from SetUp on, so TearDown takes the pointer
    // back before the fixture is destroyed.
    Qo::LoadRepository repository;

    void SetUp() override {
        HostTest::SetUp();
        HarnessProbe::Log().clear();
        sfxManager.setLoadRepository(&repository);
        // Nothing plays by itself on the null output: a voice moves on when Pull renders frames,
        // which keeps the tests independent of real time.
        sfxManager.initialize(44, 6, 4, new Qo::NullAudioOutput);
        for (int type = 0; type < 3; ++type)
            sfxManager.setVolume(type, 1.0f);
        qotest::writeTreeFile(dir, "sfx/short.wav", wavFile(64));
        qotest::writeTreeFile(dir, "sfx/long.wav", wavFile(44100));
        qotest::writeTreeFile(dir, "sfx/other.wav", wavFile(64));
        sfxManager.addSearchPath("sfx/");
    }
    // The host's part goes first, while the sound manager is still up. The search path, the
    // manager's voices and its repository pointer follow, and the audio layer beneath them goes
    // last.
    void TearDown() override {
        HostTest::TearDown();
        sfxManager.removeSearchPath("sfx/");
        sfxManager.shutdown();
        sfxManager.setLoadRepository(nullptr);
        Qo::Xbox360_::XAudio::shutdown();
    }

    // The list names the classes a snippet may use. Both probes write to one log under their own
    // names, so a test can tell "probe.void=0" from "stops.void=0" and check their order.
    static gltest::Snippet Sounds() {
        gltest::Snippet s({"Sample", "SampleInterface", "PositionedPlay", "SfxInstance", "JukeBox",
                           "GrouppedSampleInterface", "VoiceOver", "DirectPositionedSound", "HarnessProbe"});
        s.Object("probe", "HarnessProbe").Object("stops", "HarnessProbe");
        return s;
    }
    // Reads the logic, registers and loads the sounds, resets the objects.
    GLTable& Start(const gltest::Snippet& snippet, int dirid = 20) {
        // The logic file has to exist before Build reads it. The sounds are then queued and
        // loaded, and Initialize and Reset follow with the waves in place.
        WriteLogic("game/GL/1", snippet);
        Build(0, dirid);
        table->GLEngine::AddToLoadRepository(Qo::PureString(), Qo::PureString());
        EXPECT_TRUE(repository.load_(nullptr, true));
        table->Initialize();
        table->GLEngine::Reset();
        // Drops whatever the probes logged while the table was built and reset, so a test's log
        // starts with its own actions.
        HarnessProbe::Log().clear();
        return *table;
    }
    template <class T> T* Get(const std::string& key) { return gltest::Find<T>(*table, key); }
    // The waves of the voices in use, in voice order.
    static std::vector<Sfx> Sounding() {
        std::vector<Sfx> out;
        for (int i = 0; i < sfxManager.getVoiceCount(); ++i) {
            SfxManager::SourceVoiceNode& v = sfxManager.getVoice(i);
            // A voice can still be assigned to a type after its wave has ended, so both conditions
            // are needed to count it as sounding.
            if (v.voiceType != SfxManager::Type_Free && v.sourceVoice.isPlaying())
                out.push_back(v.sound);
        }
        return out;
    }
    // Renders stereo output, hence two shorts for a frame, and then runs the manager once so that
    // it takes note of voices that ended in the rendered stretch. The table's clock does not move
    // here.
    static void Pull(int frames) {
        std::vector<short> out(size_t(frames) * 2);
        Qo::Xbox360_::XAudio::renderMix(out.data(), frames);
        sfxManager.process(0.0f);
    }
    static void Fire(GLTarget* target, const char* slot) {
        const int index = target->FindSlot(Qo::PureString(slot));
        // A failed assertion returns from Fire alone, which keeps a negative index out of GetSlot
        // while the calling test carries on.
        ASSERT_GE(index, 0) << slot;
        // Handlers take a pointer to their argument. The slots fired this way need no value, so a
        // zero is passed.
        long long none = 0;
        target->GetSlot(index).handler.Call(&none);
    }
};

TEST_F(TableSoundsTest, SamplesRegisterTheirNamesAndKeepTheirRepeatInterval) {
    gltest::Snippet s = Sounds();
    // The name may come without its extension: "short" is found as sfx/short.wav, while
    // "other.wav" below is found as written.
    s.Object("bare", "Sample").Text("bare", "sample", "short").Property("bare", "maxRepeat", "0.5");
    s.Object("physical", "Sample")
        .Text("physical", "sample", "other.wav")
        .Property("physical", "efx", "False");
    s.Object("missing", "Sample").Text("missing", "sample", "nowhere");
    // With the search path in front this would lead to the existing sfx/short.wav, so the -1
    // expected below comes from the form of the name and not from an absent file.
    s.Object("unsafe", "Sample").Text("unsafe", "sample", "../sfx/short");
    s.Object("piped", "Sample").Text("piped", "sample", "sfx.qop|short");
    Start(s);
    auto* bare = Get<Sample>("bare");
    auto* physical = Get<Sample>("physical");
    EXPECT_EQ(sfxManager.wavePath(bare->GetSfx()), Qo::PureString("sfx/short.wav"));
    EXPECT_EQ(sfxManager.wavePath(physical->GetSfx()), Qo::PureString("sfx/other.wav"));
    EXPECT_EQ(Get<Sample>("missing")->GetSfx(), -1);
    EXPECT_EQ(Get<Sample>("unsafe")->GetSfx(), -1);
    EXPECT_EQ(Get<Sample>("piped")->GetSfx(), -1);
    EXPECT_FALSE(Get<Sample>("missing")->Play());

    // The first play after a reset is accepted; 0.3 s later it is refused.
    table->SetTime(10.0f);
    EXPECT_TRUE(bare->Play());
    table->SetTime(10.3f);
    EXPECT_FALSE(bare->CheckPlayability());
    EXPECT_FALSE(bare->Play());
    // The refused play at 10.3 has not moved the time, so the interval still counts from the
    // accepted play at 10.0.
    EXPECT_EQ(bare->GetLastPlayed(), 10.0f);
    // Exactly the interval: 10.5 - 10.0 = 0.5 equals maxRepeat and is accepted. These values are
    // exact in floating point, so the comparison has no rounding in it.
    table->SetTime(10.5f);
    EXPECT_TRUE(bare->Play());

    SfxInstance effect = physical->Play();
    ASSERT_TRUE(effect);
    // Setting efx to False is what puts the sample among the physical sounds; "bare" leaves the
    // property alone and is not one.
    EXPECT_EQ(effect.get()->voiceType, SfxManager::Type_PhysicalSfx);
    EXPECT_TRUE(physical->IsPhysicalSound());
    EXPECT_FALSE(bare->IsPhysicalSound());
}

TEST_F(TableSoundsTest, LastPlayedIsSavedRelativeToTheClockAndRestoredAgainstTheLoadedOne) {
    gltest::Snippet s = Sounds();
    s.Object("bare", "Sample").Text("bare", "sample", "short").Property("bare", "maxRepeat", "0.5");
    Start(s);
    auto* bare = Get<Sample>("bare");
    table->SetTime(20.0f);
    ASSERT_TRUE(bare->Play());
    // The save is made 0.25 s after the play, and that age is what has to survive loading.
    table->SetTime(20.25f);
    std::vector<unsigned char> bytes = gltest::SaveEngine(*table);
    EXPECT_EQ(bare->GetLastPlayed(), 20.0f); // the running object keeps its time
    table->SetTime(100.0f);
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes, false));
    // The age is taken off the clock at loading: 100 - 0.25 = 99.75. The sample is thus still
    // inside its 0.5 s interval, and the next play is refused.
    EXPECT_FLOAT_EQ(bare->GetLastPlayed(), 99.75f);
    EXPECT_FALSE(bare->Play());
    // Reset forgets the last play, so the sample is accepted again although the clock has not
    // moved.
    bare->Reset();
    EXPECT_TRUE(bare->Play());
}

TEST_F(TableSoundsTest, SampleInterfacesPlayStopAndLoopUntilStopped) {
    gltest::Snippet s = Sounds();
    s.Object("ding", "Sample").Text("ding", "sample", "short");
    s.Object("loop", "SampleInterface").Property("loop", "sample", "ding");
    // With forceInstance a plain "play" leaves its handle in the object, and "stop" can then
    // silence that voice.
    s.Object("kept", "SampleInterface")
        .Property("kept", "sample", "ding")
        .Property("kept", "forceInstance", "True");
    s.Object("at", "PositionedPlay").Property("at", "sample", "ding").Text("at", "geometry", "no_such_node");
    Start(s);
    auto* loop = Get<SampleInterface>("loop");
    auto* kept = Get<SampleInterface>("kept");

    // stop without a handle only switches processing off.
    loop->EnableProcess();
    Fire(loop, "stop");
    EXPECT_FALSE(loop->GetprocessEnabled());

    Fire(loop, "playLooped");
    EXPECT_TRUE(loop->GetInstance());
    EXPECT_TRUE(loop->GetprocessEnabled());
    for (int round = 0; round < 3; ++round) {
        // 200 frames run well past the 64 of the wave, so the voice has ended. Rendering does not
        // restart it; the object's own Process does that.
        Pull(200);
        EXPECT_FALSE(loop->GetInstance().isPlaying()) << round;
        loop->Process(0.016f);
        EXPECT_TRUE(loop->GetInstance().isPlaying()) << round; // restarted
    }
    // The node is fetched before the stop, because stopping empties the object's handle and the
    // voice could not be reached through it afterwards.
    SfxManager::SourceVoiceNode* voice = loop->GetInstance().get();
    Fire(loop, "stop");
    EXPECT_FALSE(loop->GetInstance());
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_TRUE(voice->stopped);
    EXPECT_FALSE(loop->GetprocessEnabled());

    Fire(kept, "play");
    EXPECT_TRUE(kept->GetInstance().isPlaying());
    Fire(kept, "stop");
    EXPECT_TRUE(Sounding().empty());

    // A positioned play without its node still plays.
    EXPECT_EQ(Get<PositionedPlay>("at")->GetNode(), nullptr);
    Fire(Get<PositionedPlay>("at"), "play");
    EXPECT_EQ(Sounding().size(), 1u);
}

TEST_F(TableSoundsTest, JukeBoxAsksForItsTrackOrTheDefaultAndSfxInstanceHoldsAVoice) {
    gltest::Snippet s = Sounds();
    s.Object("song", "Sample").Text("song", "sample", "long");
    s.Object("juke", "JukeBox").Property("juke", "sample", "song");
    s.Object("held", "SfxInstance");
    Start(s);
    Fire(Get<JukeBox>("juke"), "play");
    EXPECT_EQ(table->GetPlayTable()->requestedMusic, Get<Sample>("song")->GetSfx());
    Fire(Get<JukeBox>("juke"), "restore");
    EXPECT_EQ(table->GetPlayTable()->requestedMusic, -1);

    auto* held = Get<GLSfxInstance>("held");
    {
        // The local handle dies with this block, so the reference count of 1 checked below is the
        // one held by the object.
        SfxInstance voice = Get<Sample>("song")->Play();
        const int slot = held->FindSlot("set");
        // This slot takes an SfxInstance as its argument, so it is called directly instead of
        // through Fire, which passes a zero.
        held->GetSlot(slot).handler.Call(&voice);
    }
    EXPECT_EQ(held->GetInstance().get()->referenceCount, 1);
    // Unlike the stop of a SampleInterface, this one silences the voice and keeps the handle.
    Fire(held, "stop");
    EXPECT_FALSE(held->GetInstance().isPlaying());
    EXPECT_TRUE(held->GetInstance()); // the handle stays
}

TEST_F(TableSoundsTest, EachGroupPlaysItsFirstHighestPriorityRequestOncePerFrame) {
    gltest::Snippet s = Sounds();
    s.Object("a", "Sample").Text("a", "sample", "short");
    s.Object("b", "Sample").Text("b", "sample", "long");
    s.Object("c", "Sample").Text("c", "sample", "other");
    s.Object("blocked", "Sample").Text("blocked", "sample", "other").Property("blocked", "maxRepeat", "5");
    // Group 2 holds a lower priority and a tie, groups 0 and 3 are used together, and group 4 has
    // a high request that its sample refuses. The last two rows have no group and a very large
    // group number.
    struct Request {
        const char* key;
        const char* sample;
        const char* group;
        const char* priority;
    } requests[] = {{"g5", "a", "2", "5"},         {"g7", "b", "2", "7"},    {"g7late", "c", "2", "7"},
                    {"zero", "a", "0", "1"},       {"three", "b", "3", "1"}, {"low", "c", "4", "1"},
                    {"high", "blocked", "4", "9"}, {"unset", "a", "", "1"},  {"huge", "a", "1024", "1"}};
    for (const Request& r : requests) {
        s.Object(r.key, "GrouppedSampleInterface").Property(r.key, "sample", r.sample);
        // An empty string leaves the property out of the logic, so the object keeps its default
        // group.
        if (*r.group)
            s.Property(r.key, "soundGroup", r.group);
        s.Property(r.key, "priority", r.priority);
        s.Connect(r.key, "notPlay", "probe", "void");
    }
    Start(s);
    const Sfx a = Get<Sample>("a")->GetSfx(), b = Get<Sample>("b")->GetSfx(), c = Get<Sample>("c")->GetSfx();
    for (const char* key : {"g5", "g7", "g7late"})
        Fire(Get<GLTarget>(key), "play");
    GrouppedSampleInterface::HandleGroups(table.get());
    // Of priorities 5, 7 and 7 the first 7 wins, so "b" sounds; "g7late" ties but came later.
    EXPECT_EQ(Sounding(), (std::vector<Sfx>{b}));
    // The voice has to be silent before the next round, or Sounding would count "b" from group 2
    // again.
    sfxManager.killAllByType(0), sfxManager.pauseAllByType(0), sfxManager.killAllByType(0);
    sfxManager.process(0);

    for (const char* key : {"three", "zero"})
        Fire(Get<GLTarget>(key), "play");
    GrouppedSampleInterface::HandleGroups(table.get());
    // The requests came as group 3, then group 0, yet "a" has the earlier voice: groups are
    // handled by rising number, not in the order of the requests.
    EXPECT_EQ(Sounding(), (std::vector<Sfx>{a, b}));
    sfxManager.pauseAllByType(0), sfxManager.killAllByType(0);
    sfxManager.process(0);

    // A sample inside its repeat interval: notPlay, and the lower request sounds.
    Get<Sample>("blocked")->SetLastPlayed(table->GetTime());
    Fire(Get<GLTarget>("high"), "play");
    Fire(Get<GLTarget>("low"), "play");
    Fire(Get<GLTarget>("unset"), "play");
    Fire(Get<GLTarget>("huge"), "play");
    // Counted before this frame's HandleGroups, and over everything logged since Start cleared the
    // log.
    EXPECT_EQ(HarnessProbe::LogLines().size(), 3u);
    GrouppedSampleInterface::HandleGroups(table.get());
    // Only "low" gets through. "high" has priority 9 but was refused, so it does not hold the
    // group, and neither "unset" nor "huge" makes a sound.
    EXPECT_EQ(Sounding(), (std::vector<Sfx>{c}));
    sfxManager.pauseAllByType(0), sfxManager.killAllByType(0);
    sfxManager.process(0);

    // Requests last for one handling: with nothing fired since, none of the earlier ones plays
    // again.
    GrouppedSampleInterface::HandleGroups(table.get()); // a frame without requests
    EXPECT_TRUE(Sounding().empty());
}

// Tests the table's single callout channel: one sound is current, later requests wait on a stack,
// and CheckStack ends the current one and moves on to the next.
class CalloutTest : public TableSoundsTest {
protected:
    gltest::Snippet Callouts() {
        gltest::Snippet s = Sounds();
        for (const char* key : {"v1", "v2", "v3", "v4", "v5", "v6", "v7"}) {
            s.Object(key, "VoiceOver").Text(key, "sample", "short");
            s.Connect(key, "startPlaying", "probe", "void");
        }
        s.Object("long", "VoiceOver").Text("long", "sample", "long");
        s.Connect("long", "startPlaying", "probe", "void").Connect("long", "stopPlaying", "stops", "void");
        // The low volume is there for the test that expects these sounds to ignore it.
        s.Object("dps", "DirectPositionedSound").Text("dps", "sample", "short").Property("dps", "vol", "0.2");
        s.Connect("v1", "stopPlaying", "stops", "void");
        return s;
    }
    VoiceOver* V(int i) { return Get<VoiceOver>("v" + std::to_string(i)); }
    // The order matters: the clock moves, the audio is rendered, and then the stack is checked, so
    // a voice that ends in this frame frees the channel in the same frame.
    void Frame(float dt) {
        table->AdvanceTime(dt);
        Pull(int(dt * 44100));
        DirectPositionedSoundBase::CheckStack(table.get());
    }
};

TEST_F(CalloutTest, ASecondCalloutWaitsForTheFirstAndGoesStaleAfterItsTimeOut) {
    Start(Callouts());
    table->SetTime(1.0f);
    EXPECT_TRUE(V(1)->Play());
    // False means that it did not start now. The request is still on the stack, as the size of 1
    // shows.
    EXPECT_FALSE(V(2)->Play());
    EXPECT_EQ(table->GetDPSStackSize(), 1);
    EXPECT_TRUE(V(1)->GetPlaying());
    // 0.001 s renders 44 frames of the 64, so the voice is still sounding. The next 0.01 s renders
    // about 441 and takes it past its end.
    Frame(0.001f); // the first still plays
    EXPECT_EQ(table->GetCurrentDPS(), V(1));
    Frame(0.01f); // it ended: v1 stops, v2 starts in the same step
    EXPECT_FALSE(V(1)->GetPlaying());
    EXPECT_EQ(table->GetCurrentDPS(), V(2));
    // The order is part of the check: v1 starts, v1 reports its stop, and only then v2 starts.
    EXPECT_EQ(HarnessProbe::LogLines(),
              (std::vector<std::string>{"probe.void=0", "stops.void=0", "probe.void=0"}));

    // A request older than its time-out is dropped when its turn comes.
    Frame(0.01f);
    table->SetTime(10.0f);
    Get<VoiceOver>("long")->Play();
    V(3)->Play();
    // The clock is set apart from the audio: v3's request is now 2.5 s old, and the three seconds
    // pulled next are more than the one second that "long" lasts.
    table->SetTime(12.5f);
    Pull(44100 * 3);
    DirectPositionedSoundBase::CheckStack(table.get());
    // The stack is emptied in the same step that ends "long", and v3 does not become current.
    EXPECT_EQ(table->GetCurrentDPS(), nullptr);
    EXPECT_EQ(table->GetDPSStackSize(), 0);
}

TEST_F(CalloutTest, FiveRequestsWaitAndARepeatWithinItsIntervalIsNotQueued) {
    Start(Callouts());
    table->SetTime(1.0f);
    ASSERT_TRUE(Get<VoiceOver>("long")->Play());
    // Six requests for five places. Play returns false for the sixth as for the others, so the
    // stack size is what shows that it was dropped.
    for (int i = 1; i <= 6; ++i)
        EXPECT_FALSE(V(i)->Play());
    EXPECT_EQ(table->GetDPSStackSize(), 5);
    EXPECT_FALSE(Get<VoiceOver>("long")->Play()); // within 120 s: refused, not queued
    EXPECT_EQ(table->GetDPSStackSize(), 5);
    EXPECT_FALSE(Get<VoiceOver>("long")->CheckPlayability());
}

TEST_F(CalloutTest, OlderTablesFreeTheChannelAsSoonAsTheVoiceEnds) {
    for (int dirid : {14, 15}) {
        Start(Callouts(), dirid);
        table->SetTime(1.0f);
        ASSERT_TRUE(V(1)->Play());
        EXPECT_FALSE(V(1)->CanPlay());
        // A bare Pull ends the voice without running CheckStack. Tables with a dirid below 15 look
        // at the voice and are free at once; from 15 on, v1 holds the channel until the stack is
        // checked.
        Pull(200);
        EXPECT_EQ(V(2)->CanPlay(), dirid < 15) << dirid;
        table.reset();
    }
}

TEST_F(CalloutTest, ACalloutWithoutAVoiceStartsAndEndsInTheNextStep) {
    Start(Callouts());
    // Keeps the handles alive, so the voices taken below stay in use and none is left for "dps".
    std::vector<SfxInstance> busy;
    const Sfx s = Get<VoiceOver>("long")->GetSfx();
    for (int i = 0; i < 34; ++i)
        busy.push_back(sfxManager.play(s, 1, 0, false));
    table->SetTime(1.0f);
    EXPECT_FALSE(Get<DirectPositionedSoundBase>("dps")->Play());
    // Play returned an empty handle, yet the sound has become the current one. It holds the
    // channel without a voice until the next CheckStack finds nothing playing and ends it.
    EXPECT_EQ(table->GetCurrentDPS(), Get<DirectPositionedSoundBase>("dps"));
    EXPECT_FALSE(table->GetCurrentDPSVoice());
    DirectPositionedSoundBase::CheckStack(table.get());
    EXPECT_EQ(table->GetCurrentDPS(), nullptr);
    EXPECT_FALSE(Get<DirectPositionedSoundBase>("dps")->GetPlaying());
}

TEST_F(CalloutTest, DirectPositionedSoundsPlayAtFullVolume) {
    Start(Callouts());
    SfxInstance voice = Get<DirectPositionedSound>("dps")->Play();
    ASSERT_TRUE(voice);
    // The logic asks for 0.2, but the voice plays at 1.0.
    EXPECT_EQ(voice.get()->volume, 1.0f);
}

TEST_F(CalloutTest, ASaveMadeDuringACalloutEndsItAfterLoading) {
    Start(Callouts());
    table->SetTime(1.0f);
    ASSERT_TRUE(Get<VoiceOver>("long")->Play());
    std::vector<unsigned char> bytes = gltest::SaveEngine(*table);
    // Removes the line logged when the callout started, so the log below shows what loading alone
    // sends.
    HarnessProbe::Log().clear();
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    // The object was saved as playing, and loading ends the callout with one stopPlaying, so logic
    // that waits for the end is not left hanging.
    EXPECT_EQ(HarnessProbe::LogLines(), (std::vector<std::string>{"stops.void=0"}));
    EXPECT_FALSE(Get<VoiceOver>("long")->GetPlaying());

    // Playing is saved from save version 25 on.
    GLTargetDesc* desc = DirectPositionedSoundBase::GetDescStatic();
    const GLPropertyDesc* playing = nullptr;
    for (int i = 0; i < desc->properties.count; ++i)
        if (desc->properties[i].name == Qo::PureString("Playing"))
            playing = &desc->properties[i];
    ASSERT_NE(playing, nullptr);
    EXPECT_FALSE(GLTarget::IsPropertySerializableStatic(desc, *playing, 24));
    EXPECT_TRUE(GLTarget::IsPropertySerializableStatic(desc, *playing, 25));
}

} // namespace

// ---- guide voice-overs ------------------------------------------------------------------------

namespace {

// Stands in for the game's source of guide voices: it records the names it is asked for and
// answers with whatever "handle" returns.
class VoiceSource : public GuideCharacterVoiceOverInterface {
public:
    std::vector<std::string> asked;
    // Has to be set before the first request, since calling an empty std::function throws. It runs
    // at the time of the request, so it can look up objects of a table that did not exist when it
    // was set.
    std::function<int32_t()> handle;
    int32_t GetSoundID(const Qo::PureString& name) override {
        asked.emplace_back(name.getText(), size_t(name.getLength()));
        return handle();
    }
};

class GuideVoiceTest : public TableSoundsTest {
protected:
    VoiceSource source;
    void TearDown() override {
        // The pointer is static and refers to this fixture's member, so it is cleared here to keep
        // it from reaching into the next test.
        GuideCharacterVoiceOver::m_Interface = nullptr;
        TableSoundsTest::TearDown();
    }
    gltest::Snippet Voices() {
        gltest::Snippet s({"Sample", "GuideCharacterVoiceOver", "HarnessProbe"});
        s.Object("probe", "HarnessProbe").Object("src", "Sample").Text("src", "sample", "long");
        for (const char* key : {"g1", "g2"}) {
            // With an interval of 0 a refused play cannot be put down to the repeat rule.
            s.Object(key, "GuideCharacterVoiceOver").Property(key, "maxRepeat", "0");
            s.Connect(key, "playCheckResult", "probe", "bool").Connect(key, "startPlaying", "probe", "void");
        }
        s.Text("g1", "sample", "voice_01.wav").Text("g2", "sample", "a.b.wav");
        s.Object("g3", "GuideCharacterVoiceOver").Text("g3", "sample", "v").Property("g3", "maxRepeat", "0");
        return s;
    }
};

TEST_F(GuideVoiceTest, GuideVoicesComeFromTheSourceAndExcludeEachOther) {
    // Set before Start, because the objects ask for their sounds while the table is being started.
    GuideCharacterVoiceOver::m_Interface = &source;
    source.handle = [this] { return Get<Sample>("src")->GetSfx(); };
    Start(Voices());
    // Requests come in object order and without the ".wav" ending: "a.b.wav" loses just its last
    // part, and "v" stays as it is.
    EXPECT_EQ(source.asked, (std::vector<std::string>{"voice_01", "a.b", "v"}));
    auto* g1 = Get<GuideCharacterVoiceOver>("g1");
    auto* g2 = Get<GuideCharacterVoiceOver>("g2");
    ASSERT_GE(g1->GetSoundHandle(), 0);
    SfxInstance first = g1->Play();
    EXPECT_TRUE(first && first.isPlaying());
    // The voice sounds, but the Playing flag of the ordinary callouts stays off. What holds g2
    // back is the sounding guide voice.
    EXPECT_FALSE(g1->GetPlaying());
    EXPECT_FALSE(g2->Play());
    Fire(g2, "playCheck");
    // This is the whole log since Start, so the play of g1 sent no startPlaying although the
    // signal is connected.
    EXPECT_EQ(HarnessProbe::LogLines(), (std::vector<std::string>{"probe.bool=false"}));
    HarnessProbe::Log().clear();
    // Stopping, a pass of the manager and giving up the test's own handle together leave no guide
    // voice in use, and playCheck then answers true.
    first.stop();
    Pull(64);
    first = SfxInstance();
    Fire(g2, "playCheck");
    EXPECT_EQ(HarnessProbe::LogLines(), (std::vector<std::string>{"probe.bool=true"}));
    EXPECT_TRUE(g2->Play());
}

TEST_F(GuideVoiceTest, WithoutASourceNothingStartsButLastPlayedMoves) {
    Start(Voices());
    auto* g1 = Get<GuideCharacterVoiceOver>("g1");
    EXPECT_EQ(g1->GetSoundHandle(), -1);
    table->AdvanceTime(5.0f);
    EXPECT_FALSE(g1->Play());
    // The time moves although nothing sounded, unlike a Sample, whose refused play leaves its last
    // time alone.
    EXPECT_NEAR(g1->GetLastPlayed(), table->GetTime(), 1e-4f);
    EXPECT_TRUE(Sounding().empty());
}

} // namespace
