// The operator menu's testers: the flasher tester's cursor, wrapping and empty list; then the
// four testers on the demo table's "testers" fragment (what each lists, its keys, signals and
// pages).

#include "DotMatrix/dotmatrix_movie.h"
#include "PhysicsDescriptors/SampleBase.h"
#include "Qo/FileSystem.h"
#include "Qo/XAudio.h"
#include "Sound/SfxManager.h"
#include "ZIvozo/MOK/DotMatrix/DMAnimation.h"
#include "ZIvozo/MOK/Lights/Lamps.h"
#include "ZIvozo/MOK/Lights/LightPrograms.h"
#include "ZIvozo/MOK/OperatorMenu/GUITesters.h"
#include "opmenu/OpMenuFixture.h"
#include "writers/WavWriter.h"

#include <algorithm>
#include <fstream>

namespace omtest {
namespace {

class TestersTest : public OpMenuTest {
protected:
    void StartTesters() {
        Start([](qotest::DemoLogic& logic) {
            logic.object("tt_flash", "GUIFlasherTester").text("tt_flash", "EntryName", "OM_ENTRY");
            logic.connect("om_main_rep", "Signal7", "tt_flash", "parent");
            logic.object("tt_idx", "HarnessProbe", "flash.idx");
            logic.connect("tt_flash", "activatedFlasherIdx", "tt_idx", "Qo::s64");
            logic.object("tt_leave", "HarnessProbe", "flash.leave");
            logic.connect("tt_flash", "leave", "tt_leave", "void");
        });
    }
    GUIFlasherTester& Flasher() { return *Find<GUIFlasherTester>("tt_flash"); }
};

TEST_F(TestersTest, FlasherTesterWithoutFlashersRefusesKeysAndLeavesOnBack) {
    StartTesters();
    ASSERT_FALSE(HasFatalFailure());
    table->StartOpMenu();
    GUIFlasherTester& f = Flasher();
    f.TakeFocus();
    EXPECT_EQ(Focused(), &f);
    EXPECT_EQ(f.flashers.count, 0);
    EXPECT_FALSE(f.Enter());
    EXPECT_FALSE(f.Left());
    EXPECT_FALSE(f.Right());
    Signals();
    EXPECT_TRUE(f.Back());
    EXPECT_EQ(Signals(), (std::vector<std::string>{"flash.leave"}));
    EXPECT_NE(Focused(), &f);
}

TEST_F(TestersTest, FlasherTesterReportsTheCursorAndWraps) {
    StartTesters();
    ASSERT_FALSE(HasFatalFailure());
    table->StartOpMenu();
    GUIFlasherTester& f = Flasher();
    f.TakeFocus();
    // Three listed flashers (the list only needs entries here).
    for (int i = 0; i < 3; ++i)
        f.flashers.add(reinterpret_cast<GLLight*>(&f));
    f.OnsortFlashers();
    EXPECT_TRUE(f.Right());
    EXPECT_TRUE(f.Right());
    Signals();
    EXPECT_TRUE(f.Enter());
    ASSERT_EQ(gltest::HarnessProbe::Log().size(), 1u);
    EXPECT_EQ(gltest::HarnessProbe::Log()[0].value, "2");
    EXPECT_TRUE(f.Right());
    EXPECT_EQ(f.cursor, 0);
    EXPECT_TRUE(f.Left());
    EXPECT_EQ(f.cursor, 2);
    // A new focus keeps the list (built once) and starts at 0.
    f.TakeFocus();
    EXPECT_EQ(f.cursor, 0);
    EXPECT_EQ(f.flashers.count, 3);
    f.flashers.removeAll();
}

TEST_F(TestersTest, FlasherTesterPageShowsTheHeadAndTheFlasherUnderTheCursor) {
    StartTesters();
    ASSERT_FALSE(HasFatalFailure());
    table->StartOpMenu();
    GUIFlasherTester& f = Flasher();
    f.TakeFocus();
    GUIDisplay d = Display();
    f.Render(d);
    EXPECT_TRUE(Page("flasher_empty_head_only"));
    GLLight* lamp = static_cast<GLLight*>(
        GLLight::Create(table.get(), GLLight::GetDescStatic(), 0, GLStr::Ref("tt_lamp"), false));
    ASSERT_NE(lamp, nullptr);
    lamp->Setgeometry(GLStr::Ref("L1"));
    f.flashers.add(lamp);
    f.Render(d);
    EXPECT_TRUE(Page("flasher_item_and_wire"));
    f.flashers.removeAll();
}

using Lines = std::vector<std::string>;

// A mono 44,100 Hz sound of the given frames.
qotest::Bytes Wav(int frames) {
    std::vector<int16_t> samples(size_t(frames), 1000);
    qotest::WavWriter w;
    w.format(qotest::WavFormat::pcm16(1, 44100));
    return w.pcm16(samples).finish();
}

class TesterFragmentTest : public OpMenuTest {
protected:
    void SetUp() override {
        OpMenuTest::SetUp();
        fragments = {"physics", "opmenu", "testers"};
    }
    template <class T> T& O(const std::string& key) { return *Find<T>(key); }
    // Probe lines of the testers since the last call.
    Lines Probes() {
        Lines out;
        for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log())
            out.push_back(e.object + "=" + e.value);
        gltest::HarnessProbe::Log().clear();
        return out;
    }
    static std::vector<std::string> Ids(const Qo::DynamicArray<SampleBase*>& samples) {
        std::vector<std::string> ids;
        for (SampleBase* s : samples)
            ids.emplace_back(s->id.GetText(), size_t(s->id.GetLength()));
        return ids;
    }
    void Begin() {
        Start();
        ASSERT_FALSE(HasFatalFailure());
        table->StartOpMenu();
        Probes();
    }
};

TEST_F(TesterFragmentTest, SoundTesterListsEffectSamplesAndSplitsTheIdOnItsPage) {
    Begin();
    ASSERT_FALSE(HasFatalFailure());
    auto& tester = O<GUISoundTester>("tt_sound");
    tester.TakeFocus();
    const std::vector<std::string> ids = Ids(tester.samples);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "sfx.bumper1"), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "callout"), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "ts_skip"), 0);     // skipTest
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "ts_physical"), 0); // a physical sound
    EXPECT_EQ(tester.Len(), int(ids.size()));

    // The keys answer false (the menu's failure sound) but move and play.
    const int bumper = int(std::find(ids.begin(), ids.end(), "sfx.bumper1") - ids.begin());
    EXPECT_FALSE(tester.Left());
    EXPECT_EQ(tester.cursor, tester.Len() - 1);
    EXPECT_FALSE(tester.Right());
    EXPECT_EQ(tester.cursor, 0);
    tester.cursor = bumper;
    EXPECT_FALSE(tester.Enter());
    GUIDisplay d = Display();
    tester.Render(d);
    EXPECT_TRUE(Page("sound_tester_head_and_tail"));
    tester.cursor = int(std::find(ids.begin(), ids.end(), "callout") - ids.begin());
    tester.Render(d);
    EXPECT_TRUE(Page("sound_tester_no_dot"));

    // A new focus lists again and starts at 0; Back gives the focus back.
    tester.TakeFocus();
    EXPECT_EQ(tester.cursor, 0);
    EXPECT_EQ(Ids(tester.samples), ids);
    EXPECT_TRUE(tester.Back());
    EXPECT_NE(Focused(), &tester);
}

TEST_F(TesterFragmentTest, SoundTesterHoldsNoVoiceForASoundThatDidNotLoad) {
    Begin();
    ASSERT_FALSE(HasFatalFailure());
    auto& tester = O<GUISoundTester>("tt_sound");
    tester.TakeFocus();
    const std::vector<std::string> ids = Ids(tester.samples);
    tester.cursor = int(std::find(ids.begin(), ids.end(), "sfx.bumper1") - ids.begin());
    tester.samples[tester.cursor]->SetSfx(-1);
    EXPECT_FALSE(tester.Enter());
    EXPECT_FALSE(tester.held);
}

TEST_F(TesterFragmentTest, SoundTesterStopsTheHeldVoiceBeforeTheNextStarts) {
    Begin();
    ASSERT_FALSE(HasFatalFailure());
    // Sounds go into the demo's game folder, the root of the engine's file system.
    Qo::FileSystem_General& fs = demo->fileSystem();
    auto& tester = O<GUISoundTester>("tt_sound");
    struct Mixer {
        GUISoundTester& tester;
        ~Mixer() {
            tester.held.reset();
            sfxManager.shutdown();
            Qo::Xbox360_::XAudio::shutdown();
        }
    } mixer{tester};
    // The real manager on the null output; two long sounds for two listed samples.
    auto start = [&](int effectVoices) {
        tester.held.reset();
        sfxManager.initialize(effectVoices + 2, 1, 1, new Qo::NullAudioOutput);
        for (int type = 0; type < 3; ++type)
            sfxManager.setVolume(type, 1.0f);
        tester.TakeFocus();
        ASSERT_GE(tester.Len(), 2);
        const qotest::Bytes wav = Wav(44100);
        for (int i = 0; i < 2; ++i) {
            const std::string name = "t" + std::to_string(i) + ".wav";
            std::ofstream(demo->folder() + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
            const Sfx sfx = sfxManager.loadWave(Qo::PureString(name.c_str()), fs, SfxStyle_Game);
            ASSERT_GE(sfx, 0);
            tester.samples[i]->SetSfx(sfx);
        }
    };

    // Two effect voices: the first voice is stopped and marked, the second plays.
    start(2);
    ASSERT_FALSE(HasFatalFailure());
    tester.cursor = 0;
    EXPECT_FALSE(tester.Enter());
    SfxInstance first = tester.held;
    ASSERT_TRUE(first.isPlaying());
    tester.cursor = 1;
    EXPECT_FALSE(tester.Enter());
    EXPECT_FALSE(first.isPlaying());
    EXPECT_EQ(first.get()->stopped, 1);
    ASSERT_TRUE(tester.held);
    EXPECT_NE(tester.held.get(), first.get());
    EXPECT_TRUE(tester.held.isPlaying());
    EXPECT_EQ(tester.held.wave(), tester.samples[1]->GetSfx());
    first.reset();

    // One effect voice: the second sound finds it only when the first gave it back before.
    start(1);
    ASSERT_FALSE(HasFatalFailure());
    tester.cursor = 0;
    tester.Enter();
    ASSERT_TRUE(tester.held.isPlaying());
    tester.cursor = 1;
    tester.Enter();
    ASSERT_TRUE(tester.held);
    EXPECT_TRUE(tester.held.isPlaying());
    EXPECT_EQ(tester.held.wave(), tester.samples[1]->GetSfx());
}

TEST_F(TesterFragmentTest, AnimationTesterSortsByShortNameAndAlternatesWithTheTextPage) {
    Begin();
    ASSERT_FALSE(HasFatalFailure());
    struct Name {
        const char* id;
        const char* shortName;
    };
    for (const Name& n : {Name{"a.b.intro", "intro"}, Name{"a.intro.Animation", "intro"},
                          Name{"intro.Animation", ""}, Name{"intro", ""}}) {
        auto* a = static_cast<DotmatrixAnimation*>(DotmatrixAnimation::Create(
            table.get(), DotmatrixAnimation::GetDescStatic(), 0, GLStr::Ref(n.id), false));
        const GLStr name = GUIDotmatrixAnimTester::GetAnimName(a);
        EXPECT_EQ(std::string(name.GetText(), size_t(name.GetLength())), n.shortName) << n.id;
    }

    auto& tester = O<GUIDotmatrixAnimTester>("tt_anim");
    std::vector<std::string> names;
    for (DotmatrixAnimation* a : tester.animations) {
        const GLStr name = GUIDotmatrixAnimTester::GetAnimName(a);
        names.emplace_back(name.GetText(), size_t(name.GetLength()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"attract", "bonus", "multi"}));

    tester.TakeFocus();
    tester.cursor = 1; // "bonus": a sound two frames in, drawn on top of the text page
    GUIDisplay d = Display();
    tester.Render(d);
    EXPECT_TRUE(Page("anim_tester_text_with_sound"));
    EXPECT_FALSE(tester.Enter()); // starts
    EXPECT_EQ(tester.playing, 1);
    DotmatrixAnimation* bonus = tester.animations[1];
    ASSERT_NE(bonus->movie, nullptr);
    EXPECT_EQ(bonus->movie->frameToShow(), 0);
    EXPECT_TRUE(tester.Enter()); // back to the text page
    EXPECT_EQ(tester.playing, 0);
    EXPECT_TRUE(tester.Right());
    EXPECT_EQ(tester.cursor, 2);
    EXPECT_TRUE(tester.Right());
    EXPECT_EQ(tester.cursor, 0);
    EXPECT_TRUE(tester.Left());
    EXPECT_EQ(tester.cursor, 2);
}

TEST_F(TesterFragmentTest, AnimationSoundStartsOnceOnItsFrameAndTheEndReturnsToText) {
    Begin();
    ASSERT_FALSE(HasFatalFailure());
    auto& tester = O<GUIDotmatrixAnimTester>("tt_anim");
    tester.TakeFocus();
    DotmatrixAnimation* bonus = tester.animations[1];
    // Played from the start, the sound starts on its frame (2); a movie first drawn past the
    // sound's frame (1) starts it on the frame it shows (2).
    struct Case {
        int delay, from, soundFrame;
    };
    for (const Case& c : {Case{2, 0, 2}, Case{1, 2, 2}}) {
        SCOPED_TRACE(c.delay);
        bonus->Setsound_delay_idx(c.delay);
        tester.cursor = 1;
        tester.playing = 0;
        tester.Enter();
        ASSERT_NE(bonus->movie, nullptr);
        bonus->movie->playForward(c.from);
        // The menu draws the focused tester every frame.
        std::vector<int> soundFrames;
        for (int step = 0; step < 400 && tester.playing; ++step) {
            const bool before = tester.soundPlayed;
            table->Process(1.0f / 60);
            if (!before && tester.soundPlayed)
                soundFrames.push_back(bonus->movie->frameToShow());
        }
        EXPECT_EQ(tester.playing, 0);
        EXPECT_EQ(soundFrames, (std::vector<int>{c.soundFrame}));
    }
}

TEST_F(TesterFragmentTest, AnimationTesterPagesWithoutSoundAndWhilePlaying) {
    Begin();
    ASSERT_FALSE(HasFatalFailure());
    auto& tester = O<GUIDotmatrixAnimTester>("tt_anim");
    tester.TakeFocus();
    GUIDisplay d = Display();
    tester.cursor = 0; // "attract": no sound, drawn over a cleared display
    tester.Render(d);
    EXPECT_TRUE(Page("anim_tester_text_no_sound"));

    // A frame while each plays: "bonus" over its text page, "attract" over a cleared display.
    // The movie's frame is opaque and covers the whole display, so both show only the frame.
    for (const int cursor : {1, 0}) {
        SCOPED_TRACE(cursor);
        tester.cursor = cursor;
        tester.playing = 0;
        EXPECT_FALSE(tester.Enter());
        ASSERT_EQ(tester.playing, 1);
        table->Process(dt);
        ASSERT_EQ(tester.playing, 1);
        EXPECT_TRUE(Page("anim_tester_playing_frame"));
        EXPECT_TRUE(tester.Enter());
    }
}

TEST_F(TesterFragmentTest, FlasherTesterListsTheTablesFlashersOnFirstFocus) {
    Begin();
    ASSERT_FALSE(HasFatalFailure());
    auto& tester = O<GUIFlasherTester>("tt_flasher");
    tester.TakeFocus();
    ASSERT_EQ(tester.flashers.count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tester.flashers[i], &O<GLLight>("tl_lamp" + std::to_string(i)));
    tester.Right();
    tester.Right();
    EXPECT_TRUE(tester.Enter());
    EXPECT_EQ(Probes(), (Lines{"flasher.activatedFlasherIdx=2"}));
}

TEST_F(TesterFragmentTest, LightTesterAppliesItsProgramsToTheListedLamps) {
    Begin();
    ASSERT_FALSE(HasFatalFailure());
    // Other lamps, the skipTest one left out; flashers for the other tester.
    auto& light = O<GUILightTester>("tt_light");
    auto& flashers = O<GUILightTester>("tt_light_fl");
    AllLightController* all = table->GetAllLightController();
    auto positions = [&](const Qo::DynamicArray<int>& lamps) {
        std::vector<std::string> keys;
        for (int n : lamps)
            keys.emplace_back(all->GetLamps()[n]->id.GetText(), size_t(all->GetLamps()[n]->id.GetLength()));
        return keys;
    };
    EXPECT_EQ(positions(light.lamps), (std::vector<std::string>{"tl_lamp3"}));
    EXPECT_EQ(positions(flashers.lamps), (std::vector<std::string>{"tl_lamp0", "tl_lamp1", "tl_lamp2"}));

    // Focus: the first lamp selected, then the only program applied to it.
    auto& program = O<Flash>("tl_prg_a");
    program.Setidx(-1);
    light.TakeFocus();
    EXPECT_EQ(Probes(), (Lines{"tt_light.selected_light=0", "tt_light.apply_prg=0"}));
    EXPECT_EQ(program.Getidx(), light.lamps[0]);
    EXPECT_EQ(light.programs.count, 1);
    // Enter applies the one program again.
    EXPECT_TRUE(light.Enter());
    EXPECT_TRUE(light.Enter());
    EXPECT_EQ(Probes(), (Lines{"tt_light.apply_prg=0", "tt_light.apply_prg=0"}));

    // Two programs (prg0 and prg2): Enter cycles them; Left and Right step the lamp.
    flashers.TakeFocus();
    Probes();
    EXPECT_TRUE(flashers.Enter());
    EXPECT_EQ(O<Flash>("tl_prg_b").Getidx(), flashers.lamps[0]);
    EXPECT_TRUE(flashers.Left());
    EXPECT_EQ(O<Flash>("tl_prg_b").Getidx(), flashers.lamps[2]);
    EXPECT_TRUE(flashers.Enter());
    EXPECT_EQ(Probes(), (Lines{"tt_light_fl.apply_prg=1", "tt_light_fl.selected_light=2",
                               "tt_light_fl.apply_prg=1", "tt_light_fl.apply_prg=0"}));
    EXPECT_EQ(program.Getidx(), flashers.lamps[2]);
    GUIDisplay d = Display();
    flashers.Render(d);
    EXPECT_TRUE(Page("light_tester_lamp_2"));
    EXPECT_TRUE(flashers.Back());
    EXPECT_EQ(Probes(), (Lines{"tt_light_fl.leave=0"}));
}

} // namespace
} // namespace omtest
