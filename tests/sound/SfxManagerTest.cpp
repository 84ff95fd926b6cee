/*
 * Exercises the sound manager from name lookup to mixed output, against real files in a temporary
 * directory and a null audio output. A test writes sound files, registers them with addWave, loads
 * them through the repository, and then plays them for handles that refer to the manager's fixed
 * set of voices. Two clocks drive the rest by hand: pull renders frames, which lets sounds reach
 * their end, and process advances fades and the music level and takes finished, unheld voices
 * back. Many tests therefore need pull before process, and they identify voices by index.
 */
#include "Sound/SfxManager.h"

#include "Qo/FileSystem.h"
#include "support/CountingNew.h"
#include "support/FileSystemSupport.h"
#include "writers/OggWriter.h"
#include "writers/PackageWriter.h"
#include "writers/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using qotest::Bytes;
using Voice = SfxManager::SourceVoiceNode;

// A mono 44,100 Hz sound of the given frames (it ends after that many output frames).
Bytes wavFile(int frames) {
    std::vector<int16_t> samples(size_t(frames), 1000);
    qotest::WavWriter w;
    w.format(qotest::WavFormat::pcm16(1, 44100));
    return w.pcm16(samples).finish();
}

// The members depend on one another in declaration order. The manager comes last so that it is
// destroyed first, while the repository and file system it was given still exist.
class SfxManagerTest : public ::testing::Test {
protected:
    qotest::TempDir dir;
    Qo::FileSystem_General fs;
    qotest::PackageManagerScope packages;
    qotest::GlobalFileSystemScope global{fs};
    Qo::LoadRepository repository;
    SfxManager manager;

    void SetUp() override {
        fs.setNMaxOpenedFiles(16);
        fs.setRootPath(Qo::PureString((dir.path() + "/").c_str()));
        manager.setLoadRepository(&repository);
        // 44 voices in all, the last 6 reserved for music and the 4 before them for GUI sounds.
        // That leaves 44 - 6 - 4 = 34 for game sounds: indices 0 to 33, then GUI 34 to 37 and
        // music 38 to 43.
        manager.initialize(44, 6, 4, new Qo::NullAudioOutput);
        // This has to follow initialize, which sets the volumes from the profile. Full volume
        // keeps the gains in the tests easy to work out.
        for (int type = 0; type < 3; ++type)
            manager.setVolume(type, 1.0f);
    }
    void TearDown() override {
        manager.shutdown();
        Qo::Xbox360_::XAudio::shutdown();
    }

    void write(const std::string& name, const Bytes& bytes) { qotest::writeTreeFile(dir, name, bytes); }
    // Registers and loads a sound (short: it ends after 64 output frames).
    Sfx sound(const std::string& name, int frames = 44100) {
        write(name, wavFile(frames));
        const Sfx sfx = manager.addWave(Qo::PureString(name.c_str()), SfxStyle_Game, -1);
        // A failed load is reported without leaving the helper, because gtest's fatal assertions
        // need a function that returns void.
        EXPECT_TRUE(repository.load_(nullptr, true)) << name;
        return sfx;
    }
    static void pull(int frames) {
        // The mix is stereo, so a frame takes two shorts. The samples are thrown away; callers
        // want the voices to move on by that many frames.
        std::vector<short> out(size_t(frames) * 2);
        Qo::Xbox360_::XAudio::renderMix(out.data(), frames);
    }
    std::string path(Sfx sfx) const {
        const Qo::PureString p = const_cast<SfxManager&>(manager).wavePath(sfx);
        // The text may be null, and a std::string must not be built from a null pointer.
        return std::string(p.getText() ? p.getText() : "", size_t(p.getLength()));
    }
};

// The prefix is the outer loop and the extension the inner one: "f" finds f.wav in the root before
// paths/f.ogg, although Ogg comes first within one prefix. A known extension on the name is
// dropped before the search, so "e.wav" finds more/e.ogg and "b.xma" prefers b.wav to b.xma.wav.
TEST_F(SfxManagerTest, NamesTryOggThenWavThenXmaWavUnderEachPrefixInTurn) {
    struct Case {
        std::vector<std::string> files;
        std::string name;
        std::string found; // "" : not found
    } cases[] = {
        {{"a.ogg", "a.wav"}, "a", "a.ogg"},
        {{"b.wav", "b.xma.wav"}, "b.xma", "b.wav"},
        {{"c.xma.wav"}, "c.xma.wav", "c.xma.wav"},
        {{"c2.wav"}, "c2.xma.wav", "c2.wav"},
        {{"paths/d.wav", "more/d.ogg"}, "d", "paths/d.wav"},
        {{"more/e.ogg"}, "e.wav", "more/e.ogg"},
        {{"f.wav", "paths/f.ogg"}, "f", "f.wav"},
        {{}, "g", ""},
    };
    manager.addSearchPath("paths/");
    manager.addSearchPath("more/");
    manager.addSearchPath("paths/"); // no duplicates
    for (const Case& c : cases) {
        // Files stay in the directory from one case to the next, which is why each case has a base
        // name of its own.
        for (const std::string& f : c.files)
            write(f, f.find(".ogg") != std::string::npos ? qotest::oggFile(1, 22050, 100) : wavFile(10));
        const Sfx sfx = manager.addWave(Qo::PureString(c.name.c_str()), SfxStyle_Game, -1);
        if (c.found.empty()) {
            EXPECT_EQ(sfx, -1) << c.name;
            continue;
        }
        ASSERT_GE(sfx, 0) << c.name;
        EXPECT_EQ(path(sfx), c.found) << c.name;
    }
    EXPECT_TRUE(repository.load_(nullptr, true));
}

TEST_F(SfxManagerTest, StylePackagesComeLastAndRemovedSearchPathsAreNotTried) {
    qotest::writeTreeFile(dir, "sfx.qop", qotest::PackageWriter().add("boom.wav", wavFile(10)).build());
    qotest::writeTreeFile(dir, "gui_sfx.qop",
                          qotest::PackageWriter().add("click.ogg", qotest::oggFile(1, 22050, 50)).build());
    // This loose file would win over the one in the package if the removed prefix were still
    // searched.
    write("extra/boom.wav", wavFile(10));
    manager.addSearchPath("extra/");
    manager.removeSearchPath("extra/");
    const Sfx boom = manager.addWave("boom", SfxStyle_Game, -1);
    const Sfx click = manager.addWave("click", SfxStyle_Gui, -1);
    EXPECT_EQ(path(boom), "sfx.qop|boom.wav");
    EXPECT_EQ(path(click), "gui_sfx.qop|click.ogg");
    // The third argument is the answer when nothing is found. A value other than -1 shows that it
    // is passed through.
    EXPECT_EQ(manager.addWave("click", SfxStyle_Game, -7), -7); // the game package lacks it
    ASSERT_TRUE(repository.load_(nullptr, false));
    // The file's type decides which member holds the data: wav for boom, ogg for click.
    EXPECT_NE(manager.getWave(boom).wav.data, nullptr);
    EXPECT_NE(manager.getWave(click).ogg.data, nullptr);
    EXPECT_TRUE(manager.play(click, 1, 0, true));
}

TEST_F(SfxManagerTest, ASoundRegisteredTwiceLoadsOnceAndFreedSlotsAreReused) {
    write("x.wav", wavFile(10));
    write("y.wav", wavFile(10));
    const Sfx first = manager.addWave("x", SfxStyle_Game, -1);
    // "x.xma" resolves to x.wav, which is already registered, so the same index comes back.
    // Nothing more is queued, and the style of the first registration stays.
    EXPECT_EQ(manager.addWave("x.xma", SfxStyle_Gui, -1), first);
    EXPECT_EQ(repository.pending.count, 1);
    EXPECT_EQ(manager.findWave(Qo::PureString("x.wav")), first);
    EXPECT_EQ(manager.getWave(first).style, SfxStyle_Game);
    const Sfx second = manager.addWave("y", SfxStyle_Game, -1);
    ASSERT_TRUE(repository.load_(nullptr, true));
    manager.destroyWave(first);
    EXPECT_EQ(manager.findWave(Qo::PureString("x.wav")), -1);
    EXPECT_FALSE(manager.play(first, 1, 0, false));
    write("z.wav", wavFile(10));
    // The new sound takes the index that x gave up, so an index kept after destroyWave can come to
    // mean another sound.
    EXPECT_EQ(manager.addWave("z", SfxStyle_Game, -1), first);
    EXPECT_NE(second, first);
    EXPECT_EQ(manager.getWaveCount(), 2);
}

TEST_F(SfxManagerTest, LoadWaveLoadsAtOnceAndANameFoundNowhereAnswersMinusOne) {
    write("vo_table_name.wav", wavFile(10));
    const Sfx sfx = manager.loadWave(Qo::PureString("vo_table_name"), fs, SfxStyle_Gui);
    ASSERT_GE(sfx, 0);
    EXPECT_NE(manager.getWave(sfx).wav.data, nullptr);
    EXPECT_EQ(manager.loadWave(Qo::PureString("vo_table_name.wav"), fs, SfxStyle_Gui), sfx);
    EXPECT_EQ(manager.loadWave(Qo::PureString("missing"), fs, SfxStyle_Gui), -1);
    // The data stops right after the RIFF tag, so the name is found but the load fails. The
    // registration is undone as well, and findWave no longer knows the path.
    write("broken.wav", Bytes{'R', 'I', 'F', 'F', 1, 2});
    EXPECT_EQ(manager.loadWave(Qo::PureString("broken"), fs, SfxStyle_Gui), -1);
    EXPECT_EQ(manager.findWave(Qo::PureString("broken.wav")), -1);
}

TEST_F(SfxManagerTest, VoiceRangesKeepGuiAndMusicVoicesFromGameSounds) {
    const Sfx s = sound("long.wav");
    std::vector<SfxInstance> held;
    // One sound on many voices: nothing is rendered until the pull below, so none of them can end
    // and the ranges really fill up.
    for (int i = 0; i < 34; ++i) {
        held.push_back(manager.play(s, 1, 0, false));
        ASSERT_TRUE(held.back()) << i;
    }
    EXPECT_FALSE(manager.play(s, 1, 0, false));
    // GUI sounds still find their four voices.
    SfxInstance gui = manager.play(s, 1, 0, true);
    ASSERT_TRUE(gui);
    EXPECT_EQ(gui.get(), &manager.getVoice(34));
    for (int i = 0; i < 3; ++i)
        held.push_back(manager.play(s, 1, 0, true));
    EXPECT_FALSE(manager.play(s, 1, 0, true));
    // Music takes the reserve now that everything else is busy.
    SfxInstance music = manager.playMusic(s);
    ASSERT_TRUE(music);
    EXPECT_EQ(music.get(), &manager.getVoice(38));
    for (int i = 0; i < 5; ++i)
        held.push_back(manager.playMusic(s));
    EXPECT_FALSE(manager.playMusic(s));
    // A finished voice comes back once its handles are gone.
    held[3].stop();
    manager.process(0.01f);
    // The voice is stopped but held[3] still refers to it, so process could not take it back.
    EXPECT_FALSE(manager.play(s, 1, 0, false));
    held[3].reset();
    manager.process(0.01f);
    SfxInstance again = manager.play(s, 1, 0, false);
    EXPECT_EQ(again.get(), &manager.getVoice(3));
    // Music below the reserve when a voice there is free.
    held.clear();
    gui.reset(), music.reset(), again.reset();
    manager.process(0.01f);
    EXPECT_EQ(manager.getVoice(0).voiceType, SfxManager::Type_Sfx); // still playing, not held
    // The sound lasts 44,100 output frames; the rest is margin so that it has surely ended before
    // process looks for finished voices.
    pull(44100 + 600);
    manager.process(0.01f);
    SfxInstance low = manager.playMusic(s);
    EXPECT_EQ(low.get(), &manager.getVoice(0));
}

TEST_F(SfxManagerTest, LoopInThePathLoopsAndMusicAlwaysLoops) {
    const Sfx plain = sound("short.wav", 64);
    const Sfx looped = sound("shortLOOP.wav", 64);
    SfxInstance a = manager.play(plain, 1, 0, false);
    SfxInstance b = manager.play(looped, 1, 0, false);
    SfxInstance m = manager.playMusic(plain);
    // Far more than 64 frames, so a voice still playing afterwards must have looped.
    pull(1000);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_TRUE(b.isPlaying());
    EXPECT_TRUE(m.isPlaying());
    EXPECT_EQ(a.wave(), plain);
    EXPECT_EQ(SfxInstance().wave(), -1);
}

TEST_F(SfxManagerTest, PausingByTypeHoldsVoicesUntilResumeOrKill) {
    const Sfx shortSound = sound("short.wav", 64);
    const Sfx longSound = sound("long.wav");
    // A finished type-0 voice stays out of use while paused by type.
    manager.play(shortSound, 1, 0, false);
    SfxInstance effect = manager.play(longSound, 1, 1, false);
    SfxInstance gui = manager.play(longSound, 1, 0, true);
    pull(200);
    // The pause comes after voice 0 has finished but before process could collect it. With process
    // first, the voice would already be free and the pause would not reach it.
    manager.pauseAllByType(0);
    manager.process(0.01f);
    EXPECT_TRUE(manager.getVoice(0).pausedByType);
    EXPECT_TRUE(gui.isPlaying()); // GUI voices are never paused
    SfxInstance next = manager.play(shortSound, 1, 0, false);
    // Voice 0 is kept by the pause, voice 1 plays the effect, and the GUI sound sits in its own
    // range, so 2 is the lowest one free.
    EXPECT_EQ(next.get(), &manager.getVoice(2));
    next.reset();
    // Killing leaves unpaused voices of the type alone.
    manager.killAllByType(1);
    EXPECT_TRUE(effect.isPlaying());
    manager.killAllByType(0);
    manager.process(0.01f);
    EXPECT_EQ(manager.getVoice(0).voiceType, SfxManager::Type_Free);
    EXPECT_EQ(manager.play(shortSound, 1, 0, false).get(), &manager.getVoice(0));

    // A voice stopped through its handle while paused stays silent after the resume.
    SfxInstance stopped = manager.play(longSound, 1, 0, false);
    SfxInstance resumed = manager.play(longSound, 1, 0, false);
    manager.pauseAllByType(0);
    EXPECT_FALSE(resumed.isPlaying());
    stopped.stop();
    manager.resumeAllByType(0);
    EXPECT_FALSE(stopped.isPlaying());
    EXPECT_TRUE(resumed.isPlaying());
}

TEST_F(SfxManagerTest, GainsFollowTypeVolumesAndTheMusicLevel) {
    const Sfx s = sound("long.wav");
    manager.setVolume(0, 0.5f);
    SfxInstance effect = manager.play(s, 0.8f, 0, false);
    SfxInstance physical = manager.play(s, 0.8f, 1, false);
    SfxInstance music = manager.playMusic(s);
    // The sound's 0.8, the type's 0.5 and a further 0.5 that applies to all three types, on a
    // scale of 1024: 204.8, rounded to 205. Type 1 still has volume 1, so the next voice gets
    // 409.6, rounded to 410.
    EXPECT_EQ(effect.get()->sourceVoice.volume, int(std::lround(0.8 * 0.5 * 0.5 * 1024)));
    EXPECT_EQ(physical.get()->sourceVoice.volume, int(std::lround(0.8 * 0.5 * 1024)));
    EXPECT_EQ(music.get()->sourceVoice.volume, 512);
    // A new type volume reaches voices that are already playing at once, without a call to
    // process.
    manager.setVolume(2, 0);
    EXPECT_EQ(music.get()->sourceVoice.volume, 0);
    EXPECT_EQ(effect.get()->sourceVoice.volume, int(std::lround(0.8 * 0.5 * 0.5 * 1024)));
    manager.setVolume(2, 1);

    // Another application plays: the level falls 0.5 per second, then comes back.
    manager.setMusicFactor(0.0f, 0.5f);
    manager.process(1.0f);
    EXPECT_FLOAT_EQ(manager.getMusicLevel(), 0.5f);
    EXPECT_EQ(music.get()->sourceVoice.volume, 256);
    // 0.5 - 1.5 * 0.5 would be -0.25; the level stops at its target, 0.
    manager.process(1.5f);
    EXPECT_FLOAT_EQ(manager.getMusicLevel(), 0.0f);
    EXPECT_EQ(music.get()->sourceVoice.volume, 0);
    manager.setMusicFactor(1.0f, 0.5f);
    manager.process(1.0f);
    EXPECT_FLOAT_EQ(manager.getMusicLevel(), 0.5f);

    // Fades: one that stops at its target stops its voice.
    effect.fade(0.0f, 2.0f, true);
    // The rate is per second: 0.8 - 0.25 * 2 = 0.3. The next quarter second would pass the target,
    // so the volume ends at 0 and the voice stops.
    manager.process(0.25f);
    EXPECT_TRUE(effect.isPlaying());
    EXPECT_FLOAT_EQ(effect.get()->volume, 0.3f);
    manager.process(0.25f);
    EXPECT_FALSE(effect.isPlaying());
    physical.fade(0.2f, 10.0f, false);
    manager.process(1.0f);
    EXPECT_TRUE(physical.isPlaying());
    EXPECT_FLOAT_EQ(physical.get()->volume, 0.2f);
}

TEST_F(SfxManagerTest, InitialisationTakesTheProfileVolumes) {
    // SetUp has set the volumes to 1, so the 0.5 found below can only come from this second call.
    manager.initialize(44, 6, 4, new Qo::NullAudioOutput);
    for (int type = 0; type < 3; ++type)
        EXPECT_EQ(manager.volume(type), 0.5f) << type; // the profile's defaults
    EXPECT_FALSE(manager.isDisabled());
    EXPECT_EQ(manager.getVoiceCount(), 44);
}

TEST_F(SfxManagerTest, CleanupNonGuiKeepsGuiSoundsAndHeldSounds) {
    const Sfx game = sound("game.wav", 64);
    const Sfx held = sound("held.wav", 64);
    write("gui.wav", wavFile(64));
    const Sfx gui = manager.addWave("gui", SfxStyle_Gui, -1);
    ASSERT_TRUE(repository.load_(nullptr, true));
    SfxInstance keep = manager.play(held, 1, 0, false);
    manager.play(game, 1, 0, false);
    // The game sound ends and its voice is collected, so nothing uses it at cleanup. The other
    // sound has ended too, but its handle keeps it loaded.
    pull(500);
    manager.process(0.01f);
    manager.cleanupNonGui();
    EXPECT_EQ(manager.findWave(Qo::PureString("game.wav")), -1);
    EXPECT_EQ(manager.getWave(game).wav.data, nullptr);
    EXPECT_EQ(manager.findWave(Qo::PureString("held.wav")), held);
    EXPECT_EQ(manager.findWave(Qo::PureString("gui.wav")), gui);
}

TEST_F(SfxManagerTest, MutedMusicPausesAsItStartsAndUnmutingResumesIt) {
    const Sfx s = sound("long.wav");
    manager.setMusicMuted(true);
    SfxInstance music = manager.playMusic(s);
    EXPECT_FALSE(music.isPlaying());
    manager.unmuteMusic();
    EXPECT_TRUE(music.isPlaying());
}

TEST_F(SfxManagerTest, ShortSoundsAreDecodedOnceAtLoadWithinTheBudgetAndOthersStream) {
    // The repository loads by extension, then by name: the Ogg files, then the WAV files.
    manager.setDecodeLimits(20000, 34000);
    std::vector<int16_t> adpcmSamples;
    write("a.ogg", qotest::oggFile(2, 22050, 3000));    // 12,000 bytes decoded
    write("b.ogg", qotest::oggFile(1, 22050, 3000, 2)); // 6,000
    write("c.ogg", qotest::oggFile(1, 22050, 6000, 3)); // 12,000
    write("long.ogg", qotest::oggFile(2, 44100, 6000)); // 24,000: past the limit, streams
    write("blip.wav", qotest::adpcmWav(qotest::testSignal(2000, 1), 1, 22050, 256, &adpcmSamples)); // 4,000
    write("plain.wav", wavFile(500)); // PCM already
    write("yblip.wav",
          qotest::adpcmWav(qotest::testSignal(2000, 1, 9000, 5), 1, 22050, 256)); // past the budget
    std::vector<Sfx> sfx;
    for (const char* name : {"a", "b", "c", "long", "blip", "plain", "yblip"})
        sfx.push_back(manager.addWave(Qo::PureString(name), SfxStyle_Game, -1));
    ASSERT_TRUE(repository.load_(nullptr, true));
    const bool decoded[] = {true, true, true, false, true, false, false};
    long long bytes = 0;
    for (size_t i = 0; i < sfx.size(); ++i) {
        const SfxManager::WaveNode& wave = manager.getWave(sfx[i]);
        EXPECT_EQ(wave.pcm.data != nullptr, decoded[i]) << i;
        bytes += wave.pcm.dataSize;
    }
    const SfxManager::WaveNode& blip = manager.getWave(sfx[4]);
    ASSERT_EQ(blip.pcm.frameCount, int(adpcmSamples.size()));
    EXPECT_EQ(0, std::memcmp(blip.pcm.data, adpcmSamples.data(), adpcmSamples.size() * 2));
    EXPECT_EQ(manager.decodedBytes(), bytes);
    EXPECT_EQ(bytes, 34000);

    // A decoded sound plays from memory: the same output as the stream, nothing allocated.
    for (Sfx s : {sfx[1], sfx[2]}) {
        SfxInstance voice = manager.play(s, 0.7f, 0, false);
        ASSERT_TRUE(voice.isPlaying());
        EXPECT_EQ(voice.get()->sourceVoice.format, Qo::Xbox360_::SourceVoice::Format_Pcm16);
        // Both buffers are allocated before the counter starts, so that it sees the rendering
        // alone. 4,000 output frames are well within both sounds: the shorter has 3,000 frames at
        // 22,050 Hz, which makes 6,000.
        std::vector<short> fromMemory(4000 * 2), streamed(4000 * 2);
        {
            qotest::AllocationCounter counter;
            Qo::Xbox360_::XAudio::renderMix(fromMemory.data(), 4000);
            EXPECT_EQ(counter.allocations(), 0);
        }
        const int volume = voice.get()->sourceVoice.volume;
        // The decoded voice must be silent before the second render, or the two would be mixed.
        // The stream takes over its volume so that the samples can match exactly.
        voice.stop();
        Qo::Xbox360_::SourceVoice stream;
        stream.initialize(manager.getWave(s).ogg);
        ASSERT_TRUE(stream.submit(manager.getWave(s).ogg, false));
        stream.volume = volume;
        stream.start();
        Qo::Xbox360_::XAudio::renderMix(streamed.data(), 4000);
        EXPECT_EQ(fromMemory, streamed);
        // Otherwise the stream would still sound in the next round's mix.
        stream.destroy();
    }
    SfxInstance music = manager.playMusic(sfx[3]);
    EXPECT_EQ(music.get()->sourceVoice.format, Qo::Xbox360_::SourceVoice::Format_OggVorbis);
    music.stop();
    music.reset();
    manager.process(0.016f);

    // Freed sounds give their bytes back.
    manager.destroyWave(sfx[0]);
    EXPECT_EQ(manager.decodedBytes(), bytes - 12000);
    manager.cleanupNonGui();
    EXPECT_EQ(manager.decodedBytes(), 0);
}

TEST_F(SfxManagerTest, PlayingAllocatesNothing) {
    const Sfx s = sound("long.wav");
    // Played once before the counting starts. Dropped handles do not stop their voices, so the
    // loop keeps taking new ones: 1 + 2 * 10 = 21 of the 44, and none of the plays runs short.
    manager.play(s, 1, 0, false);
    qotest::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        SfxInstance a = manager.play(s, 1, 0, false);
        SfxInstance copy = a;
        SfxInstance music = manager.playMusic(s);
    }
    manager.process(0.016f);
    EXPECT_EQ(counter.allocations(), 0);
}

TEST_F(SfxManagerTest, ThePhysicsScenesHolderOwnsTheVoiceItIsGiven) {
    const Sfx s = sound("short.wav", 64);
    Physics::SoundPlayer& player = manager;
    Physics::VoiceHandle handle;
    handle.hold(
        player.play(s, 0.5f, Physics::SoundPlayer::effectVoiceType, false, Qo::Point3_float(1, 2, 3)));
    ASSERT_TRUE(handle);
    // The pointer from play already carries a reference, and hold takes it over rather than adding
    // one; a count of 2 would keep the voice from ever being freed.
    EXPECT_EQ(handle->referenceCount, 1);
    EXPECT_EQ(static_cast<Voice*>(handle.get())->voiceType, 1);
    pull(500);
    manager.process(0.01f);
    EXPECT_EQ(static_cast<Voice*>(handle.get())->voiceType, 1); // held
    handle.release();
    manager.process(0.01f);
    EXPECT_EQ(manager.getVoice(0).voiceType, SfxManager::Type_Free);
    EXPECT_EQ(player.play(-1, 1, 1, false, Qo::Point3_float()), nullptr);
}

TEST_F(SfxManagerTest, TwoThreadsPlayAndDropHandlesWhileTheFrameRuns) {
    const Sfx s = sound("short.wav", 64);
    auto player = [&] {
        for (int i = 0; i < 200; ++i) {
            // With 400 plays and few rendered frames the game voices may run out, so the handle
            // can be empty here.
            SfxInstance a = manager.play(s, 1, 0, false);
            SfxInstance copy = a;
            copy.fade(0.5f, 1.0f, false);
        }
    };
    std::thread one(player), two(player);
    for (int i = 0; i < 50; ++i) {
        manager.process(0.01f);
        pull(64);
    }
    one.join();
    two.join();
    manager.process(0.01f);
    // Lets the last 64-frame sounds end, so that the following process can collect them.
    pull(200);
    manager.process(0.01f);
    // Each handle and copy must have given back exactly the reference it took, whichever way the
    // threads interleaved.
    for (int i = 0; i < manager.getVoiceCount(); ++i)
        EXPECT_EQ(manager.getVoice(i).referenceCount, 0) << i;
}

} // namespace
