// The GUI sounds on the real sound manager over a pulled null output: registration order and
// fallbacks, the ring of four voices, and the menu music.

#include "KEL_GUI/GUISFX.h"

#include "App/Applet.h"
#include "Qo/FileSystem.h"
#include "support/FileSystemSupport.h"
#include "writers/WavWriter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using qotest::Bytes;

// Builds a mono 16-bit file at 44,100 Hz with a constant level, so the frame count sets the
// length: 44,100 frames last one second.
Bytes wavFile(int frames) {
    std::vector<int16_t> samples(size_t(frames), 1000);
    qotest::WavWriter w;
    w.format(qotest::WavFormat::pcm16(1, 44100));
    return w.pcm16(samples).finish();
}

// Base names of the sample files. Start adds ".wav" and writes one file for each name that the
// test does not skip.
const char* const allSamples[] = {
    "failed",     "failed02",  "gomb_navigalas", "gomb_navigalas2", "gomb_megnyomas", "lapozas02",
    "lapozas02r", "lapozas04", "lapozas04r",     "hotseat_result",  "trophy",         "settings_onoff",
    "sr_count",   "sr_csatt2", "sr_csatt1",      "music",           "popup",          "home"};

// Runs a cGUISFX of its own against the global sfxManager, with sample files in a temporary
// folder. SetUp readies the manager, but a test must call Start before it asks for sounds, because
// Start writes the files and loads them.
class GUISFXTest : public ::testing::Test {
protected:
    qotest::TempDir dir;
    Qo::FileSystem_General fs;
    qotest::PackageManagerScope packages;
    // Declared after fs because it refers to it; members are destroyed in reverse, so the global
    // file system is put back before fs goes.
    qotest::GlobalFileSystemScope global{fs};
    Qo::LoadRepository repository;
    cGUISFX sfx;

    void SetUp() override {
        fs.setNMaxOpenedFiles(16);
        fs.setRootPath(Qo::PureString((dir.path() + "/").c_str()));
        sfxManager.setLoadRepository(&repository);
        sfxManager.initialize(44, 6, 4, new Qo::NullAudioOutput);
        for (int type = 0; type < 3; ++type)
            sfxManager.setVolume(type, 1.0f);
    }
    // The sounds let go of their voices before the manager shuts down. The manager then drops its
    // pointer to the fixture's repository, which is about to be destroyed, and the device flag is
    // cleared for the next test.
    void TearDown() override {
        sfx.Reset();
        sfxManager.shutdown();
        sfxManager.setLoadRepository(nullptr);
        Qo::Xbox360_::XAudio::shutdown();
        gApplet.limitedDevice = 0;
    }
    // Every sample but the skipped ones, then Initialize and the load pass.
    void Start(const std::set<std::string>& skip = {}) {
        // A skipped name has no file on disk when Initialize runs, which is what triggers the
        // fallbacks.
        for (const char* name : allSamples)
            if (!skip.count(name))
                qotest::writeTreeFile(dir, std::string(name) + ".wav", wavFile(44100));
        sfx.Initialize();
        // Initialize leaves the samples to be read by this pass. ASSERT_TRUE requires the helper
        // to return void.
        ASSERT_TRUE(repository.load_(nullptr, true));
    }
    // A null text becomes an empty string, since std::string must not be built from a null
    // pointer.
    std::string PathOf(int field) const {
        const Qo::PureString p = sfxManager.wavePath(sfx.GetSound(field));
        return std::string(p.getText() ? p.getText() : "", size_t(p.getLength()));
    }
};

TEST_F(GUISFXTest, SoundsRegisterInOrderWithTheirFallbacks) {
    // Both lapozas04 files are missing, so the fallbacks chain: the 4R sound takes the 4 sound,
    // which itself took the plain page turn.
    Start({"gomb_navigalas2", "lapozas04", "lapozas04r", "trophy"});
    using namespace KELGUI;
    EXPECT_EQ(sfx.m_Initialised, 1);
    EXPECT_EQ(PathOf(SFX_Failed), "failed.wav");
    EXPECT_EQ(sfx.GetSound(SFX_Navigation2), sfx.GetSound(SFX_Navigation)) << "no gomb_navigalas2";
    EXPECT_EQ(sfx.GetSound(SFX_PageTurn4), sfx.GetSound(SFX_PageTurn));
    EXPECT_EQ(sfx.GetSound(SFX_PageTurn4R), sfx.GetSound(SFX_PageTurn4)) << "falls back to field 10's";
    EXPECT_EQ(sfx.GetSound(SFX_Trophy), sfx.GetSound(SFX_PageTurn));
    EXPECT_EQ(sfx.GetSound(SFX_ButtonPress2), sfx.GetSound(SFX_ButtonPress));
    EXPECT_EQ(sfx.GetSound(SFX_ButtonPress3), sfx.GetSound(SFX_ButtonPress));
    EXPECT_EQ(sfx.GetSound(SFX_Slingshot), -1) << "no table sounds here";
    EXPECT_EQ(PathOf(SFX_Music), "music.wav");
    EXPECT_EQ(PathOf(SFX_Home), "home.wav");
    // "music" registers before "popup" and "home".
    EXPECT_LT(sfx.GetSound(SFX_Music), sfx.GetSound(SFX_Popup));
    // Sound ids grow in the order of registration, so comparing two ids compares their places in
    // that order.
    EXPECT_LT(sfx.GetSound(SFX_Popup), sfx.GetSound(SFX_Home));
    EXPECT_LT(sfx.GetSound(SFX_SrCsatt1), sfx.GetSound(SFX_Music));
}

TEST_F(GUISFXTest, QuickClicksTakeTheFourSlotsThenReuseTheFirst) {
    Start();
    const int click = sfx.GetSound(KELGUI::SFX_ButtonPress);
    std::vector<SfxManager::SourceVoiceNode*> voices;
    for (int i = 0; i < 4; ++i) {
        sfx.PlaySFX(click);
        // Remembers each slot's voice, so the end of the test can tell an untouched slot from one
        // that was given a new voice. The one-second sample keeps earlier clicks playing
        // meanwhile.
        voices.push_back(sfx.m_Slots[i].get());
        ASSERT_TRUE(sfx.m_Slots[i].isPlaying()) << i;
    }
    // The index has wrapped from 3 to 0, so the fifth click lands in slot 0 although that one is
    // still playing.
    EXPECT_EQ(sfx.m_NextSlot, 0);
    EXPECT_TRUE(sfx.IsSFXPlaying(click));
    EXPECT_FALSE(sfx.IsSFXPlaying(sfx.GetSound(KELGUI::SFX_Home)));
    sfx.PlaySFX(click);
    EXPECT_TRUE(sfx.m_Slots[0].isPlaying());
    EXPECT_EQ(sfx.m_NextSlot, 1);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(sfx.m_Slots[i].get(), voices[i]) << "slot " << i << " untouched";
}

TEST_F(GUISFXTest, MenuMusicStopsFreesAndReloads) {
    Start();
    sfx.StartMenuMusic();
    EXPECT_TRUE(sfx.m_MusicWanted);
    EXPECT_TRUE(sfx.m_MusicVoice.isPlaying());
    sfx.StopMenuMusic();
    EXPECT_FALSE(sfx.m_MusicWanted);
    EXPECT_TRUE(sfx.m_MusicVoice.isNull());
    // Stopping also gives up the sound itself, so its field goes back to -1 and playing again
    // needs a fresh load.
    EXPECT_EQ(sfx.GetSound(KELGUI::SFX_Music), -1);
    // This call only requests the sample; the repository pass on the next line reads it.
    sfx.LoadMenuMusicIfNotLoaded();
    ASSERT_TRUE(repository.load_(nullptr, true));
    EXPECT_EQ(PathOf(KELGUI::SFX_Music), "music.wav");
}

TEST_F(GUISFXTest, ALimitedDeviceHasNoMusicAndTheMusicCallsAreInert) {
    // Set before Start because Initialize decides which sounds to register. The music.wav file is
    // still written, so its absence from the sounds comes from the flag and not from a missing
    // file.
    gApplet.limitedDevice = 1;
    Start();
    EXPECT_EQ(sfx.GetSound(KELGUI::SFX_Music), -1);
    EXPECT_NE(sfx.GetSound(KELGUI::SFX_Home), -1);
    sfx.StartMenuMusic();
    EXPECT_FALSE(sfx.m_MusicWanted);
    EXPECT_TRUE(sfx.m_MusicVoice.isNull());
    sfx.LoadMenuMusicIfNotLoaded();
    EXPECT_EQ(sfx.GetSound(KELGUI::SFX_Music), -1);
    // Set by hand, since StartMenuMusic left it false. On an ordinary device StopMenuMusic clears
    // it, so a flag that stays true shows the call returned without acting.
    sfx.m_MusicWanted = true;
    sfx.StopMenuMusic();
    EXPECT_TRUE(sfx.m_MusicWanted) << "changes nothing";
}

} // namespace
