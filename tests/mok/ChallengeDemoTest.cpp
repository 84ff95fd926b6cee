// The "challenges" fragment on the demo table, read through either logic reader and run by
// the host's frames: the challenge timer, bonus time and the reset on the real score board,
// a shared counter, the outcomes and the four events, the selector, the guide task, and the
// guide voices playing the demo's "sfx/bumper.wav" through a voice-source double.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/ChallengeEvents.h"
#include "mok/GLTableSteps.h"
#include "mok/HostDoubles.h"

#include "App/ShellSeams.h"
#include "App/UserProfileProcesses.h"
#include "PlatformLib/Process.h"
#include "Qo/XAudio.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/Common/LogicControl/Timer.h"
#include "ZIvozo/MOK/MOKScoreboard.h"
#include "ZIvozo/MOK/Sound/TableSounds.h"
#include "ZIvozo/MOK3/GuideCharacter.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace moktest {
namespace {

constexpr float dt = 1.0f / 60;

using qotest::DemoGui;

// The table's own score board, sound groups and callouts.
struct ChallengeDoubles : Doubles {
    void Resolve(GLTable& table, MOKServices& s) override {
        Doubles::Resolve(table, s);
        s.scoreBoard = nullptr;
        s.soundGroups = nullptr;
        s.callout = nullptr;
    }
};

// Answers the sound of the demo's "ding" for every guide voice and records the names.
class DingSource : public GuideCharacterVoiceOverInterface {
public:
    std::vector<std::string> asked;
    GLTable** table = nullptr;
    int32_t GetSoundID(const Qo::PureString& name) override {
        asked.emplace_back(name.getText(), size_t(name.getLength()));
        auto* ding = gltest::Find<Sample>(**table, "ding");
        return ding ? ding->GetSfx() : -1;
    }
};

// The parameter: the demo's logic as "skeleton.bgl" (else "skeleton_00.py").
class ChallengeDemoTest : public qotest::ModelFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        sfxManager.initialize(44, 6, 4, new Qo::NullAudioOutput);
        sfxManager.addSearchPath("demo.qop|");
        gltest::HarnessProbe::Log().clear();
        source.table = &raw;
        GuideCharacterVoiceOver::m_Interface = &source;
    }
    void TearDown() override {
        runner.reset();
        GuideCharacterVoiceOver::m_Interface = nullptr;
        sfxManager.removeSearchPath("demo.qop|");
        sfxManager.shutdown();
        Qo::Xbox360_::XAudio::shutdown();
        Seams::reset();
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
        gltest::HarnessProbe::Log().clear();
        qotest::ModelFixture::TearDown();
    }
    void Start() {
        const bool binary = GetParam();
        qotest::DemoTable demo;
        demo.logic = qotest::demoLogic({"physics", "sounds", "scoring", "challenges"}, !binary, binary);
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        InstallGLTableSteps(*runner, table, &doubles);
        runner->steps.create = [this](TableInfo& info) {
            table = std::make_unique<GLTable>(&info, 0, MOKTweaks(), int(info.diridVersion),
                                              int(info.debugVersion), info.version, &doubles);
            raw = table.get();
            table->AddToLoadRepository(Qo::PureString("table.qom"), Qo::PureString("score.qom"));
            return true;
        };
        runner->steps.initialize = [this] {
            table->Initialize();
            table->GLEngine::Reset();
            return true;
        };
        ASSERT_TRUE(runner->start()) << runner->error();
        ASSERT_TRUE(table);
        events.Take();
        gltest::HarnessProbe::Log().clear();
    }
    template <class T> T* Get(const char* key) {
        T* object = gltest::Find<T>(*table, key);
        EXPECT_NE(object, nullptr) << key;
        return object;
    }
    void Seconds(float seconds) {
        const int n = int(std::lround(seconds / dt));
        for (int i = 0; i < n; ++i)
            table->Process(dt);
    }
    // A slot fired the way a connection fires it.
    void Fire(const char* key, const char* slot) {
        GLTarget* target = Get<GLTarget>(key);
        ASSERT_NE(target, nullptr);
        const int index = target->FindSlot(Qo::PureString(slot));
        ASSERT_GE(index, 0) << key << "." << slot;
        long long none = 0;
        target->GetSlot(index).handler.Call(&none);
    }
    static std::vector<std::string> Probes() {
        std::vector<std::string> lines = gltest::HarnessProbe::LogLines();
        gltest::HarnessProbe::Log().clear();
        return lines;
    }
    static std::vector<Sfx> Sounding() {
        std::vector<Sfx> out;
        for (int i = 0; i < sfxManager.getVoiceCount(); ++i) {
            SfxManager::SourceVoiceNode& v = sfxManager.getVoice(i);
            if (v.voiceType != SfxManager::Type_Free && v.sourceVoice.isPlaying())
                out.push_back(v.sound);
        }
        return out;
    }

    DemoGui gui;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    ChallengeDoubles doubles;
    DingSource source;
    GLTable* raw = nullptr;
    std::unique_ptr<GLTable> table;
    std::unique_ptr<qotest::DemoTableHost> runner;
    ChallengeEventListener events;
};

TEST_P(ChallengeDemoTest, ChallengesRunOnTheTablesFrames) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    auto* c1 = Get<Challenge>("C1");
    auto* c2 = Get<Challenge>("C2");
    auto* board = Get<ScoreBoard>("board");
    ASSERT_TRUE(c1 && c2 && board);
    ASSERT_NE(c1->timer, nullptr);
    EXPECT_EQ(gltest::FindKey(*table, "C1._Timer"), c1->timer);
    EXPECT_EQ(c2->timer, nullptr);
    EXPECT_EQ(c1->required, 5 + 3);
    EXPECT_EQ(c2->required, 5);

    // The limit starts with the first task and is not restarted by the second.
    board->Score = 1234;
    Fire("ch_a", "Activate");
    Seconds(4);
    Fire("ch_b", "Activate");
    EXPECT_NEAR(c1->timer->Remaining(), 6.0f, 0.05f);
    Fire("C1", "ResetChallenge");
    EXPECT_NEAR(c1->timer->Remaining(), 10.0f, 0.05f);
    EXPECT_EQ(board->Score, 0);
    Seconds(3);
    Fire("ch_b", "Progress"); // 7 s left, 2 s of bonus
    EXPECT_NEAR(c1->timer->Remaining(), 9.0f, 0.05f);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"progress C1 1", "bonus C1 20"}));

    // The shared counter: five steps on one task complete C2, the other completes at its
    // next step.
    Fire("ch_s1", "Activate");
    Fire("ch_s2", "Activate");
    EXPECT_TRUE(c2->started); // no limit: nothing armed
    for (int i = 0; i < 5; ++i)
        Fire("ch_s1", "Progress");
    EXPECT_EQ(c2->progress, 5);
    EXPECT_EQ(Get<IntNumber>("ch_n")->GetNumber(), 5);
    std::vector<std::string> e = events.Take();
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.back(), "finished C2 ok");
    EXPECT_EQ(Probes(), (std::vector<std::string>{"ch_s1_Completed.void=0"}));
    Fire("ch_s2", "Progress"); // a step past required: progress only, no second finish
    EXPECT_EQ(Probes(), (std::vector<std::string>{"ch_s2_Completed.void=0"}));
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"progress C2 6"}));

    // C1 runs out on the frames: failed, once.
    Seconds(9.5f);
    EXPECT_TRUE(c1->failed);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"finished C1 failed"}));
    Fire("C1", "Failed");
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"finished C1 failed"}));

    // The selector answers the host's challenge.
    Fire("ch_selector", "Get");
    table->TestSetSelectedChallenge(3);
    Fire("ch_selector", "Get");
    EXPECT_EQ(Probes(), (std::vector<std::string>{"ch_selector_ChallengeID.Qo::s64=-1",
                                                  "ch_selector_ChallengeID.Qo::s64=3"}));
}

TEST_P(ChallengeDemoTest, TheGuideTaskAndItsVoicesOnTheDemoSound) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    auto* guide = Get<GuideCharacterTask>("guide");
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->MsgBubbleCloseEvent, 4);
    EXPECT_EQ(std::string(guide->ButtonTextKey[1].GetText(), size_t(guide->ButtonTextKey[1].GetLength())),
              "second");
    EXPECT_EQ(guide->AnimationID, -1);

    // Each voice asks the source for its sample without the extension and gets the ding.
    EXPECT_EQ(source.asked, (std::vector<std::string>{"sfx/bumper", "sfx/bumper"}));
    auto* ding = Get<Sample>("ding");
    auto* first = Get<GuideCharacterVoiceOver>("guide_voice");
    auto* second = Get<GuideCharacterVoiceOver>("guide_voice_2");
    ASSERT_TRUE(ding && first && second);
    ASSERT_GE(ding->GetSfx(), 0);
    EXPECT_EQ(first->GetSoundHandle(), ding->GetSfx());

    // While one guide voice sounds the other starts nothing and its check answers false.
    table->Process(dt);
    SfxInstance playing = first->Play();
    ASSERT_TRUE(playing && playing.isPlaying());
    EXPECT_EQ(Sounding(), (std::vector<Sfx>{ding->GetSfx()}));
    EXPECT_FALSE(second->Play());
    Fire("guide_voice_2", "playCheck");
    EXPECT_EQ(Probes(), (std::vector<std::string>{"guide_voice_2_playCheckResult.bool=false"}));

    // Once "sfx/bumper.wav" ended, both work again.
    for (int i = 0; i < 240 && playing.isPlaying(); ++i) {
        std::vector<short> out(2 * 735);
        Qo::Xbox360_::XAudio::renderMix(out.data(), 735);
        table->Process(dt);
    }
    ASSERT_FALSE(playing.isPlaying());
    playing = SfxInstance();
    Fire("guide_voice_2", "playCheck");
    EXPECT_EQ(Probes(), (std::vector<std::string>{"guide_voice_2_playCheckResult.bool=true"}));
    EXPECT_TRUE(second->Play());
}

INSTANTIATE_TEST_SUITE_P(BothReaders, ChallengeDemoTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Binary" : "Text"; });

} // namespace
} // namespace moktest
