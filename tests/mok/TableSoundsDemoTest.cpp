// The table's sound objects on the demo table: its "sfx/" sounds registered while the table
// loads, played through the host's frame.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/GLTableSteps.h"
#include "mok/HostDoubles.h"

#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/UserProfileProcesses.h"
#include "PlatformLib/Process.h"
#include "Qo/XAudio.h"
#include "ZIvozo/MOK/Sound/TableSounds.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace moktest {
namespace {

constexpr float soundsDt = 1.0f / 60;

// The GUI's graphics path is the demo's GUI package.
using qotest::DemoGui;

// The doubles without the sound steps: the table's own groups and callouts run.
struct SoundDoubles : Doubles {
    void Resolve(GLTable& table, MOKServices& s) override {
        Doubles::Resolve(table, s);
        s.soundGroups = nullptr;
        s.callout = nullptr;
    }
};

class SoundsDemoTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        sfxManager.initialize(44, 6, 4, new Qo::NullAudioOutput);
        // What the table flow adds while the table loads.
        sfxManager.addSearchPath("demo.qop|");
    }
    void TearDown() override {
        sfxManager.removeSearchPath("demo.qop|");
        sfxManager.shutdown();
        Qo::Xbox360_::XAudio::shutdown();
        Seams::reset();
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
        qotest::ModelFixture::TearDown();
    }
    DemoGui gui;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    SoundDoubles doubles;
    std::unique_ptr<GLTable> table;

    void Start(qotest::DemoTableHost& demo) {
        moktest::InstallGLTableSteps(demo, table, &doubles);
        demo.steps.initialize = [&] {
            table->Initialize();
            table->GLEngine::Reset();
            return true;
        };
        ASSERT_TRUE(demo.start()) << demo.error();
    }
    template <class T> T* Get(const char* key) { return gltest::Find<T>(*table, key); }
    static int Playing(Sfx sfx) {
        int n = 0;
        for (int i = 0; i < sfxManager.getVoiceCount(); ++i)
            if (sfxManager.getVoice(i).sound == sfx && sfxManager.getVoice(i).sourceVoice.isPlaying())
                ++n;
        return n;
    }
    static void Fire(GLTarget* target, const char* slot) {
        long long none = 0;
        target->GetSlot(target->FindSlot(Qo::PureString(slot))).handler.Call(&none);
    }
};

TEST_F(SoundsDemoTest, TheDemoSoundsLoadWithTheTableAndPlayThroughItsFrames) {
    qotest::DemoTable demo;
    demo.logic = qotest::DemoTable::logicOf({"physics", "sounds"});
    qotest::DemoTableHost runner(demo, qotest::DemoTableHost::Gpu::None);
    Start(runner);
    ASSERT_TRUE(table);
    auto* ding = Get<Sample>("ding");
    auto* music = Get<Sample>("music_track");
    ASSERT_GE(ding->GetSfx(), 0);
    EXPECT_EQ(sfxManager.wavePath(ding->GetSfx()), Qo::PureString("demo.qop|sfx/bumper.wav"));
    EXPECT_EQ(Get<VoiceOver>("callout")->GetSfx(), ding->GetSfx());
    EXPECT_NE(sfxManager.getWave(ding->GetSfx()).wav.data, nullptr);
    EXPECT_NE(sfxManager.getWave(music->GetSfx()).ogg.data, nullptr);

    // Two requests of group 0 in one frame: one ding, in the frame's sound step.
    table->Process(soundsDt);
    Fire(Get<GLTarget>("ding_low"), "play");
    Fire(Get<GLTarget>("ding_high"), "play");
    EXPECT_EQ(Playing(ding->GetSfx()), 0);
    table->Process(soundsDt);
    EXPECT_EQ(Playing(ding->GetSfx()), 1);

    // The callout starts, then ends in the frame after its voice ended.
    auto* callout = Get<VoiceOver>("callout");
    ASSERT_TRUE(callout->Play());
    EXPECT_EQ(table->GetCurrentDPS(), callout);
    for (int i = 0; i < 120 && callout->GetPlaying(); ++i) {
        std::vector<short> out(2 * 735);
        Qo::Xbox360_::XAudio::renderMix(out.data(), 735);
        table->Process(soundsDt);
    }
    EXPECT_FALSE(callout->GetPlaying());
    EXPECT_EQ(table->GetCurrentDPS(), nullptr);

    Fire(Get<GLTarget>("jukebox"), "play");
    EXPECT_EQ(table->GetPlayTable()->requestedMusic, music->GetSfx());
    Fire(Get<GLTarget>("ding_at_bumper"), "play");
    EXPECT_NE(Get<PositionedPlay>("ding_at_bumper")->GetNode(), nullptr);
}

} // namespace
} // namespace moktest
