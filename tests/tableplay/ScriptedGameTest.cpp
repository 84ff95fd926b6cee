// A scripted game of the bundled table, played by the program itself (tableplay::PlayHarness:
// the real wiring, the real physics, a fixed frame of 1/60 s), checked against a record worked
// out by hand from the table's RULES.md before the first run.
//
// Where a shot cannot be scripted to the frame with the flippers (a ramp, an orbit, the saucer,
// a target), the ball is set down a few centimetres before the shot's switch, moving towards
// it, with the harness's ball placer (the debug ball placer's power: a test build's), and taken
// off the playfield as soon as the switch has closed, so that nothing else scores between two
// steps. A ball taken off waits beside the playfield without gravity; the rules still count it
// in play.
//
// The record (one player, the factory settings: 3 balls, ball save 8 s, extra ball on, replay
// at 1 500 000). Each step's points are what RULES.md gives the switch and the award; after
// each award the display's award channel shows its text, once the award's animation has played
// (SKILL SHOT, STORM WATCH, MODE WON, LIFEBOAT, BALL LOCKED, HIGH TIDE MULTIBALL, JACKPOT,
// REPLAY, which takes the channel from the SUPER JACKPOT that passes the replay level, BALL
// LOCKED, LAMP ROOM; on ball 2 EXTRA BALL, WARNING twice; on the extra ball WARNING):
//
//   step                                         points      why (RULES.md)
//   the player's launch                               10      over the shooter lane kicker's switch
//   skill lane within 3 s of the launch         100 000      skill shot (the lit lane: no 1 000)
//   skill lane again                               1 000      unlit skill lane
//   saucer, a mode lit                            10 000      saucer; STORM WATCH starts
//   orbit across the top, 3 times        65 000 65 000 315 000  15 000 + 50 000 each; the third
//                                                              wins: MODE WON 250 000
//   saucer, a mode lit                            10 000      saucer; LIFEBOAT starts
//   ramp made, twice                     125 000 125 000      25 000 + LIFEBOAT 75 000 + the lock's
//                                                              25 000; the second lock starts HIGH
//                                                              TIDE MULTIBALL (a second ball)
//   ramp made in multiball                       525 000      25 000 + JACKPOT 500 000
//   saucer, super jackpot lit                  1 510 000      10 000 + SUPER JACKPOT 1 500 000;
//                                                              the score passes the replay level:
//                                                              REPLAY
//   one of the two balls drains                        0      the multiball ends; same ball
//   ramp made                                     50 000      25 000 + the lock's 25 000: the
//                                                              locks start again after it
//   saucer, a mode lit                            10 000      saucer; LAMP ROOM starts
//   vari-target 1                                 30 000      5 000 + LAMP ROOM 25 000
//   the ball drains (save over)                  122 000      bonus: 4 ramps x 10 000, 3 orbits
//                                                              x 10 000, 1 vari-target x 2 000,
//                                                              1 mode won x 50 000; 1x; the mode
//                                                              ends with the ball
//   ball 2: the player's launch                       10      the kicker's switch
//   vari-targets 1, 2, 3, twice     5 000 5 000 25 000 (x2)   5 000 each, the third completes the
//                                                              bank: BANK 20 000; the second bank
//                                                              lights the extra ball
//   keeper's target                                2 500      its points; EXTRA BALL collected
//   two nudges                                         0      WARNING, WARNING: no tilt (the third
//                                                              would tilt)
//   the ball drains (save over)                   12 000      bonus: 6 vari-targets x 2 000; 1x;
//                                                              the extra ball: the same player
//                                                              shoots again, the same ball number
//   the extra ball: launched                          10      the kicker's switch
//   a nudge                                            0      WARNING, not a tilt: the warnings
//                                                              start again at each ball
//   the ball drains                                    0      no bonus; ball 3 comes
//   ball 3: launched, drained                         10      the kicker's switch; no bonus
//   the game's end: initials AAA, fifth in the list (after SLT 3 500 000, before FOG
//   3 000 000); GAME OVER, the attract music
//   the attract loop: the title, the list's 1-5 (5. AAA 3,147,550), 6-10, LAST GAME 3,147,550,
//   3.5 s a page, the title again; the start button ends it and a new game's music plays
//
// The displays beside the record: STORM WATCH's status screen counts 30, then 29 a second
// later, over the score 111,010; the bonus's lines (the bonus, the multiplier, the total);
// in the hot-seat game each player's score in his corner, the player's own blinking.
//
//   total after the vari-target: 2 941 020; after ball 1's bonus 3 063 020; ball 2 with its
//   bonus 84 510; the game: 3 147 550.
//
// Where the first runs and the record disagreed: no award's sound sounded: the rules had made
// their samples of the silent base class; they were mended (the table's playing sample). The
// display first showed the texts' keys
// (GULLWICK_SKILL) in place of the texts: the harness built the table (whose check of the rules
// makes the logic's neutral interface) before the program made its own, and kept the neutral
// one; the harness was mended. And: the second lock scored 125 010, not 125 000,
// and the total came out 10 above the steps' sum. Both are the shooter lane kicker's switch (10
// by the sheet): the second ball comes in through the kicker, and the player's launch rolls
// over its cup. The record had left them out, the run was right, and the record was mended
// (the launch's step, the lock's step and the total). And the vari-targets and the keeper's
// target first scored nothing at all: their switches closed, but the rules had never switched
// on the interfaces that report their hits. The rules were mended (the interfaces come on with
// the game mode); the record stood.
// The attract loop, the status and players' screens and the bonus lines, added later: the rules
// and this test first had the loop start with the table's set-up, but the table starts a game
// as it is set up, so the loop ended the moment it began; both were mended (from GAME OVER). The
// list's scores first read "3 Million_s" and the seconds " 30" (the number-to-text objects' own
// defaults: whole millions in words, three places): the rules were mended. And the bonus lines,
// first above the awards, swallowed the awards of the next ball's first seconds (the hot-seat
// game's HIGH TIDE MULTIBALL was never shown): the lines went under the awards, and the sheet
// says so.
// The extra ball and the tilt warnings, brought into this game later: after the extra ball's
// drain no ball came to the plunger (the ball manager's shoot-again went to nothing); the rules
// were mended (it makes the same player's ball ready), the record stood. The hot-seat game's
// banks, checked then: the second player's vari-targets scored nothing (each player's state is
// a copy of the game's start, taken before the game mode, whose interfaces report the hits,
// came on); the rules were mended (the mode comes on first).

#include "tableplay/PlayHarness.h"

#include "DotMatrix/dotmatrix_device.h"
#include "Sound/SfxManager.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Logic/Case.h"
#include "ZIvozo/Common/LogicControl/Comparator.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/DotMatrix/DMING.h"
#include "ZIvozo/MOK/DotMatrix/DMINGText.h"
#include "ZIvozo/MOK/DotMatrix/DMInterface.h"
#include "ZIvozo/MOK/DotMatrix/DMMessage.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/Lights/Lamps.h"
#include "ZIvozo/MOK/Lights/LightControllers.h"
#include "ZIvozo/MOK/MOKScoreboard.h"
#include "ZIvozo/MOK/OperatorMenu/Setting.h"
#include "support/DotBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace scriptedgame {

using tableplay::PlayHarness;
using tableplay::Vec;

constexpr double r = PlayHarness::ballRadius;

class Script {
public:
    explicit Script(PlayHarness& play) : m_play(play) {}

    long long score() {
        auto* board = dynamic_cast<ScoreBoard*>(gltest::FindKey(m_play.table(), "board"));
        return board ? board->Score : -1;
    }
    BallManager* manager() { return dynamic_cast<BallManager*>(gltest::FindKey(m_play.table(), "balls")); }

    // The texts the award channel of the display shows now.
    std::vector<std::string> shown() {
        std::vector<std::string> texts;
        auto* channel = dynamic_cast<DMInterface*>(gltest::FindKey(m_play.table(), "award_channel"));
        if (!channel)
            return texts;
        for (const GLPtr<MsgBase>& m : channel->GetMessages()) {
            if (!m.Get())
                continue;
            const GLUcs2& t = m->GetTxt();
            std::string text;
            for (int i = 0; i < t.GetLength(); ++i)
                text += char(t.GetText()[i] < 128 ? t.GetText()[i] : '?');
            texts.push_back(text);
        }
        return texts;
    }
    std::string shownText() {
        std::string all = "the display shows:";
        for (const std::string& t : shown())
            all += " [" + t + "]";
        return all;
    }
    bool shows(const std::string& text) {
        for (const std::string& t : shown())
            if (t == text)
                return true;
        return false;
    }
    // An award's text comes once its animation has played (the animation says it in big
    // letters): what the award channel shows when no animation plays there any more, at most
    // `seconds` on, marked "(over its animation)" where a text was drawn while one played.
    std::string textAfterAnimation(double seconds = 3.5) {
        auto* channel = dynamic_cast<DMInterface*>(gltest::FindKey(m_play.table(), "award_channel"));
        if (!channel)
            return "(no award channel)";
        std::string over;
        auto settled = [&] {
            const bool playing = channel->GetAnims().count > 0;
            if (playing && !shown().empty() && over.empty())
                over = " (over its animation: " + shownText() + ")";
            return !playing && !shown().empty();
        };
        if (!settled())
            m_play.run(seconds, settled);
        return shownText() + over;
    }

    // Whether a sound of that key (its file's name) plays now.
    static bool sounding(const std::string& key) {
        for (int i = 0; i < sfxManager.getVoiceCount(); ++i) {
            SfxManager::SourceVoiceNode& v = sfxManager.getVoice(i);
            if (v.sound < 0 || !v.isPlaying())
                continue;
            const Qo::PureString path = sfxManager.wavePath(v.sound);
            const std::string name(path.getText(), size_t(path.getLength()));
            const size_t slash = name.find_last_of("/|");
            const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
            if (file.rfind(key + ".", 0) == 0)
                return true;
        }
        return false;
    }

    // Whether a direct-draw channel of the display is on (the attract loop's, a mode's status);
    // the attract loop's page (1 the title, 2 and 3 the high scores, 4 the last game); the text
    // of a line.
    bool on(const char* key) {
        auto* channel = dynamic_cast<DMING*>(gltest::FindKey(m_play.table(), key));
        return channel && channel->GetRun();
    }
    int page(const char* key = "attract_pages") {
        auto* pages = dynamic_cast<CaseBase*>(gltest::FindKey(m_play.table(), key));
        return pages ? *pages->GetCase() + 1 : -1;
    }
    std::string line(const char* key) {
        auto* text = dynamic_cast<DMING_Text*>(gltest::FindKey(m_play.table(), key));
        if (!text)
            return "(no " + std::string(key) + ")";
        std::string s;
        for (int i = 0; i < text->Getmsg().GetLength(); ++i)
            s += char(text->Getmsg().GetText()[i] < 128 ? text->Getmsg().GetText()[i] : '?');
        return s;
    }
    bool blinks(const char* key) {
        auto* text = dynamic_cast<DMING_Text*>(gltest::FindKey(m_play.table(), key));
        return text && text->Getblink();
    }
    // A score as the display writes it: 3,063,040.
    static std::string points(long long n) {
        std::string digits = std::to_string(n), out;
        for (size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0)
                out += ',';
            out += digits[i];
        }
        return out;
    }
    std::string listLine(int n) {
        const std::string k = std::to_string(n);
        return line(("hs_rank_" + k).c_str()) + " " + line(("hs_initials_" + k).c_str()) + " " +
               line(("hs_score_" + k).c_str());
    }
    // The pages a channel shows, in turn, over so many seconds; 0 for the channel off.
    std::vector<int> pages(double seconds, const char* channel = "attract_channel",
                           const char* key = "attract_pages") {
        auto now = [&] { return on(channel) ? page(key) : 0; };
        std::vector<int> seen{now()};
        m_play.run(seconds, [&] {
            if (now() != seen.back())
                seen.push_back(now());
            return false;
        });
        return seen;
    }

    // Whether the light controller runs its program on its insert.
    bool lit(const char* key) {
        auto* light = dynamic_cast<GLLightControllerBase*>(gltest::FindKey(m_play.table(), key));
        return light && light->GetState() == 1;
    }

    // The priority of the show the insert follows now (the highest running on it), -1 for none.
    int showing(const char* lamp) {
        auto* light = dynamic_cast<GLLight*>(gltest::FindKey(m_play.table(), lamp));
        Light1* l = light ? light->GetLamp() : nullptr;
        if (!l)
            return -1;
        l->updateCurrentController();
        return l->currentController ? l->currentController->priority : -1;
    }

    // The display's lit dots in columns [x0, x1) and rows [y0, y1).
    int litDots(int x0, int y0, int x1, int y1) {
        DotMatrix* dm = m_play.table().GetDotMatrix();
        if (!dm || !dm->GetDevice())
            return 0;
        const unsigned char* dots = dm->GetDevice()->presentBuffer;
        int lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                lit += dots[y * qotest::DotBuffer::width + x] != 0 ? 1 : 0;
        return lit;
    }
    // The display's frame now against its text golden (tableplay/golden/NAME.txt).
    ::testing::AssertionResult frame(const std::string& name) {
        DotMatrix* dm = m_play.table().GetDotMatrix();
        if (!dm || !dm->GetDevice())
            return ::testing::AssertionFailure() << "the table has no display device";
        return qotest::DotBuffer::expectFrame(dm->GetDevice()->presentBuffer, QO_PLAY_GOLDENS, name);
    }

    // Beside the playfield without gravity: out of the way, still in play for the rules.
    void hold(int i) {
        m_play.place(i, {m_play.layout().width + 0.1 + 0.05 * i, r, 0}, {});
        m_play.ball(i).gravityFactor = 0;
    }
    // The ball set down there, moving so, until the switch closes (at most 1.5 s) and `settle`
    // seconds more (a target's stroke), then held. Answers the points scored meanwhile, or -1
    // when the switch did not close.
    long long shot(int i, Vec at, Vec v, const std::string& sw, double settle = 0) {
        const long long before = score();
        const long closures = m_play.switches()[sw].closures;
        m_play.ball(i).gravityFactor = 1;
        m_play.place(i, at, v);
        const bool closed = m_play.run(1.5, [&] { return m_play.switches()[sw].closures > closures; });
        m_play.run(settle);
        hold(i);
        m_play.run(0.05);
        return closed ? score() - before : -1;
    }
    // The ball rolled into the drain.
    void drain(int i) {
        const Vec d = m_play.nodePlace("drain");
        m_play.ball(i).gravityFactor = 1;
        m_play.place(i, {d.x, r, d.z - 0.03}, {0, 0, 0.5});
        m_play.run(1.0, [&] { return !m_play.inPlay(i); });
        m_play.run(0.5);
    }

private:
    PlayHarness& m_play;
};

// The game of the record up to the multiball: both balls held beside the playfield after it.
class ScriptedGame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(play.start()) << play.error();
        ASSERT_NE(s.manager(), nullptr);
        scoop = play.nodePlace("scoop");
        scoop = {scoop.x, r, scoop.z - 0.012};
    }

    void toMultiball() {
        // The game started at the table's start, the first ball waiting on the plunger.
        play.press(KeyPad::Start, true);
        play.run(2 * PlayHarness::dt);
        play.press(KeyPad::Start, false);
        play.run(1.0);
        ASSERT_FALSE(play.table().IsGameOver());
        EXPECT_TRUE(s.sounding("music_main")) << "the game's music";
        const Vec plunger = play.nodePlace("plunger");
        for (int i = 0; i < play.ballCount(); ++i)
            if (tableplay::flat(play.position(i), plunger) < 0.04)
                ball = i;
        ASSERT_GE(ball, 0) << "no ball waits on the plunger";
        start = s.score();

        // The player's launch; the plunge set down before the skill lane.
        play.press(KeyPad::Plunger, true);
        play.run(0.5);
        play.press(KeyPad::Plunger, false);
        ASSERT_TRUE(play.run(1.0, [&] { return play.position(ball).z < plunger.z - 0.02; })) << "no launch";
        play.run(0.1);
        EXPECT_EQ(s.score() - start, 10) << "the launch rolls over the shooter lane kicker's switch";
        EXPECT_EQ(s.shot(ball, {0.205, r, -0.375}, {-0.6, 0, -1.2}, "skill_shot"), 100000) << "skill shot";
        EXPECT_TRUE(s.sounding("skill_shot"));
        EXPECT_EQ(s.textAfterAnimation(), "the display shows: [SKILL SHOT]");
        EXPECT_EQ(s.shot(ball, {0.205, r, -0.375}, {-0.6, 0, -1.2}, "skill_shot"), 1000)
            << "skill lane unlit";
        // The ball save runs out before the drains of the script.
        play.run(9.0);

        // The shows flash over the steady arrows: the mode lit at the saucer, the lock at the ramp.
        EXPECT_EQ(s.showing("lamp_scoop"), 2) << "mode lit";
        EXPECT_EQ(s.showing("lamp_ramp"), 2) << "lock lit";
        EXPECT_EQ(s.shot(ball, scoop, {}, "scoop"), 10000) << "saucer: STORM WATCH";
        EXPECT_TRUE(s.sounding("mode_start"));
        EXPECT_TRUE(s.lit("mode_orbit") && s.lit("mode_spinner")) << "STORM WATCH's shots flash";
        EXPECT_FALSE(s.lit("blink_scoop")) << "a mode runs: none lit at the saucer";
        // The mode's status screen: its seconds counted down from 30, the score.
        EXPECT_TRUE(s.on("mode_channel"));
        EXPECT_EQ(s.line("mode_seconds"), "30");
        play.run(1.0);
        EXPECT_EQ(s.line("mode_seconds"), "29");
        EXPECT_EQ(s.line("mode_score"), "111,010");
        EXPECT_EQ(s.textAfterAnimation(), "the display shows: [STORM WATCH]");
        EXPECT_EQ(s.shot(ball, orbitTop, orbitTopV, "orbit_top"), 65000) << "STORM WATCH orbit 1";
        EXPECT_EQ(s.shot(ball, orbitTop, orbitTopV, "orbit_top"), 65000) << "STORM WATCH orbit 2";
        EXPECT_EQ(s.shot(ball, orbitTop, orbitTopV, "orbit_top"), 315000) << "STORM WATCH won";
        EXPECT_TRUE(s.shows("MODE WON")) << s.shownText();
        EXPECT_TRUE(s.sounding("mode_won"));
        EXPECT_FALSE(s.lit("mode_orbit")) << "the won mode's shots go out";
        EXPECT_TRUE(s.lit("blink_scoop")) << "the next mode is lit at the saucer";
        EXPECT_FALSE(s.on("mode_channel")) << "no mode runs: the score screen";
        EXPECT_EQ(s.shot(ball, scoop, {}, "scoop"), 10000) << "saucer: LIFEBOAT";
        EXPECT_EQ(s.textAfterAnimation(), "the display shows: [LIFEBOAT]");
        EXPECT_EQ(s.shot(ball, ramp, rampV, "ramp_made"), 125000) << "LIFEBOAT ramp, lock 1";
        EXPECT_TRUE(s.sounding("lock"));
        EXPECT_EQ(s.textAfterAnimation(), "the display shows: [BALL LOCKED]");
        EXPECT_EQ(s.shot(ball, ramp, rampV, "ramp_made"), 125000 + 10) << "LIFEBOAT ramp, lock 2: multiball";
        EXPECT_TRUE(s.sounding("multiball"));
        EXPECT_TRUE(s.sounding("music_multiball")) << "the multiball's music";
        EXPECT_TRUE(s.lit("jackpot_ramp")) << "the jackpot is lit at the ramp";
        EXPECT_FALSE(s.lit("mode_lane_left")) << "the multiball ends LIFEBOAT";

        // The second ball comes in through the shooter lane's kicker; it is held beside the
        // playfield while the first one plays the jackpots.
        ASSERT_TRUE(play.run(3.0, [&] {
            for (int i = 0; i < play.ballCount(); ++i)
                if (i != ball && play.inPlay(i))
                    second = i;
            return second >= 0;
        })) << "no second ball";
        s.hold(second);
        EXPECT_EQ(s.textAfterAnimation(), "the display shows: [HIGH TIDE MULTIBALL]");
        // The multiball's shows: the jackpot fast over the lock at the ramp, the lanes' chase
        // (each insert's turn started by now).
        EXPECT_EQ(s.showing("lamp_ramp"), 3) << "jackpot lit";
        for (const char* lamp :
             {"lamp_outlane_left", "lamp_inlane_left", "lamp_inlane_right", "lamp_outlane_right"})
            EXPECT_EQ(s.showing(lamp), 5) << lamp << ": the multiball's chase";
    }

    // The rest of the ball from the multiball on: the points of each step, the balls left
    // after the drain in multiball, the score in all; the display's texts after the awards in
    // `texts`.
    std::vector<long long> afterMultiball() {
        texts.clear();
        s.hold(ball);
        s.hold(second);
        std::vector<long long> record;
        record.push_back(s.shot(ball, ramp, rampV, "ramp_made"));
        const std::string jackpotSound = s.sounding("jackpot") ? " sound jackpot" : "";
        texts.push_back(s.textAfterAnimation() + jackpotSound);
        record.push_back(s.lit("super_scoop"));
        record.push_back(s.shot(ball, scoop, {}, "scoop"));
        const std::string superSound = s.sounding("super_jackpot") ? " sound super_jackpot" : "";
        texts.push_back(s.textAfterAnimation() + superSound);
        record.push_back(s.lit("super_scoop"));
        record.push_back(s.manager()->BallsLeft);
        s.drain(second);
        record.push_back(s.manager()->BallsLeft);
        record.push_back(s.lit("jackpot_ramp"));
        record.push_back(s.shot(ball, ramp, rampV, "ramp_made"));
        texts.push_back(s.textAfterAnimation());
        record.push_back(s.shot(ball, scoop, {}, "scoop"));
        texts.push_back(s.textAfterAnimation());
        record.push_back(s.shot(ball, {0.15, r, -0.14}, {2.0, 0, 0}, "vari_1", 0.15));
        record.push_back(s.score() - start);
        record.push_back(play.table().IsGameOver() ? 1 : 0);
        return record;
    }

    // The next ball waits on the plunger: the player's launch (10 over the shooter lane
    // kicker's switch), the ball held off the playfield until its save is over.
    void launchNext(const std::string& which) {
        ball = -1;
        const Vec plunger = play.nodePlace("plunger");
        ASSERT_TRUE(play.run(3.0,
                             [&] {
                                 for (int i = 0; i < play.ballCount(); ++i)
                                     if (play.ball(i).active &&
                                         tableplay::flat(play.position(i), plunger) < 0.04)
                                         ball = i;
                                 return ball >= 0;
                             }))
            << which << " waits on the plunger";
        play.run(0.5);
        const long long before = s.score();
        play.press(KeyPad::Plunger, true);
        play.run(0.5);
        play.press(KeyPad::Plunger, false);
        ASSERT_TRUE(play.run(1.0, [&] { return play.position(ball).z < plunger.z - 0.02; }))
            << which << " is not launched";
        play.run(0.1);
        s.hold(ball);
        EXPECT_EQ(s.score() - before, 10) << which << "'s launch";
        play.run(9.0);
    }
    void nudge() {
        play.press(KeyPad::NudgeUp, true);
        play.run(PlayHarness::dt);
        play.press(KeyPad::NudgeUp, false);
        play.run(0.2);
    }

    PlayHarness play{QO_PLAY_TABLE};
    Script s{play};
    int ball = -1, second = -1;
    long long start = 0;
    std::vector<std::string> texts;
    Vec scoop;
    const Vec orbitTop = {-0.045, r, -0.508}, orbitTopV = {1.0, 0, 0};
    const Vec ramp = {-0.2275, 0.0605 + r + 0.001, -0.18}, rampV = {0, 0, 1.0};
};

TEST_F(ScriptedGame, PlaysTheRuleSheetsRecord) {
    toMultiball();
    const std::vector<long long> record = afterMultiball();
    const std::vector<long long> expected = {
        525000,  // JACKPOT
        1,       // the super jackpot lit at the saucer
        1510000, // SUPER JACKPOT
        0,       // the super jackpot collected
        record.size() > 4 ? record[4] : -1,
        record.size() > 4 ? record[4] : -1, // a drain in multiball does not end the ball
        0,                                  // the multiball over: no jackpot lit
        50000,                              // the ramp locks again
        10000,                              // saucer: LAMP ROOM
        30000,                              // LAMP ROOM vari-target
        2941020,                            // the record's total
        0,                                  // not game over
    };
    EXPECT_EQ(record, expected);
    EXPECT_FALSE(s.lit("chase_1") || s.lit("chase_4")) << "the multiball over: its chase too";
    ASSERT_EQ(texts.size(), 4u);
    const char* const shownTexts[] = {"[JACKPOT] sound jackpot", "[REPLAY] sound super_jackpot",
                                      "[BALL LOCKED]", "[LAMP ROOM]"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(texts[i], std::string("the display shows: ") + shownTexts[i]);

    // The ball ends: its bonus. Balls 2 and 3 are launched, held off the playfield until their
    // save is over, and drained.
    const long long beforeBonus = s.score();
    s.drain(ball);
    EXPECT_EQ(s.score() - beforeBonus, 122000) << "the first ball's bonus";
    EXPECT_TRUE(s.on("bonus_channel"));
    EXPECT_EQ(s.line("bonus_result"), "122,000");
    // Ball 2: the bank twice lights the extra ball, the keeper's target collects it; two
    // nudges warn without a tilt; the drain counts the bonus of the six vari-target hits and
    // the same player shoots again (the ball's number stays); the warnings start again with
    // that ball. Then ball 3.
    launchNext("ball 2");
    for (int bank = 0; bank < 2; ++bank) {
        EXPECT_EQ(s.shot(ball, {0.15, r, -0.14}, {2.0, 0, 0}, "vari_1", 0.15), 5000) << "bank " << bank;
        EXPECT_EQ(s.shot(ball, {0.15, r, -0.10}, {2.0, 0, 0}, "vari_2", 0.15), 5000) << "bank " << bank;
        EXPECT_EQ(s.shot(ball, {0.15, r, -0.06}, {2.0, 0, 0}, "vari_3", 0.15), 25000) << "bank " << bank;
        EXPECT_EQ(s.lit("blink_keeper"), bank == 1) << "the extra ball lit after bank " << bank;
    }
    EXPECT_EQ(s.shot(ball, {-0.16, r, -0.20}, {-1.0, 0, 0}, "target_keeper", 0.1), 2500) << "EXTRA BALL";
    EXPECT_TRUE(s.sounding("extra_ball"));
    EXPECT_EQ(s.textAfterAnimation(), "the display shows: [EXTRA BALL]");
    EXPECT_FALSE(s.lit("blink_keeper")) << "the extra ball collected";
    for (int warning = 1; warning <= 2; ++warning) {
        nudge();
        EXPECT_TRUE(s.sounding("tilt_warning")) << "warning " << warning;
        EXPECT_EQ(s.textAfterAnimation(), "the display shows: [WARNING]") << "warning " << warning;
        EXPECT_FALSE(play.table().GetServices().nudgeManager->IsTilted()) << "warning " << warning;
    }
    const int ballsLeft = s.manager()->BallsLeft;
    long long before = s.score();
    s.drain(ball);
    EXPECT_EQ(s.score() - before, 12000) << "ball 2's bonus";
    EXPECT_EQ(s.manager()->BallsLeft, ballsLeft) << "the extra ball: the same ball again";
    launchNext("the extra ball");
    nudge();
    EXPECT_EQ(s.textAfterAnimation(), "the display shows: [WARNING]") << "the extra ball's first warning";
    EXPECT_FALSE(play.table().GetServices().nudgeManager->IsTilted()) << "the warnings start again";
    before = s.score();
    s.drain(ball);
    EXPECT_EQ(s.score() - before, 0) << "the extra ball's bonus";
    EXPECT_EQ(s.manager()->BallsLeft, ballsLeft - 1);
    launchNext("ball 3");
    s.drain(ball);
    // The game's end: the initials asked for (the score, 3 147 550, enters the list before FOG
    // 3 000 000): the launch button takes A three times, then the entry; GAME OVER and the
    // attract music.
    EXPECT_EQ(s.score() - start, 3147550) << "the game's score";
    EXPECT_FALSE(play.table().IsGameOver()) << "over before the initials";
    // The entry line: the letters taken and the cursor after them.
    EXPECT_EQ(s.line("hs_name"), "_");
    // The entry as the player sees it: the prompt, the cursor, the strip of letters with the
    // selected one (A) in its blinking box (caught lit).
    play.run(1.0, [&] { return s.litDots(0, 21, 128, 22) > 0; });
    EXPECT_TRUE(s.frame("gullwick_initials"));
    for (int press = 0; press < 4; ++press) {
        play.press(KeyPad::Plunger, true);
        play.run(3 * PlayHarness::dt);
        play.press(KeyPad::Plunger, false);
        play.run(0.3);
        if (press < 2) {
            EXPECT_EQ(s.line("hs_name"), std::string(size_t(press + 1), 'A') + "_") << "press " << press;
        }
    }
    play.run(0.2);
    EXPECT_TRUE(play.table().IsGameOver());
    EXPECT_TRUE(s.sounding("music_attract"));
    EXPECT_EQ(s.textAfterAnimation(), "the display shows: [GAME OVER]");
    const auto& list = play.table().GetLocalHighScores();
    ASSERT_GE(list.count, 5);
    const GLUcs2& name = list[4].name;
    EXPECT_TRUE(name.GetLength() == 3 && name.GetText()[0] == 'A' && name.GetText()[1] == 'A' &&
                name.GetText()[2] == 'A')
        << "the fifth entry";
    EXPECT_EQ(list[4].score, s.score()) << "the fifth entry";
    EXPECT_EQ(list[3].score, 3500000) << "SLT stays fourth";

    // Back to the attract loop: the list with the new entry fifth, the game's score as the last
    // game's only line; the pages in turn, 3.5 s each; the wave over the inserts.
    EXPECT_TRUE(s.on("attract_channel"));
    EXPECT_FALSE(s.on("players_channel")) << "one player: the score screen";
    EXPECT_TRUE(s.lit("wave_shoot_again") && s.lit("wave_scoop"));
    EXPECT_EQ(s.listLine(4), "4. SLT 3,500,000");
    EXPECT_EQ(s.listLine(5), "5. AAA 3,147,550");
    EXPECT_EQ(s.listLine(6), "6. FOG 3,000,000");
    EXPECT_EQ(s.line("last_score_1"), "3,147,550");
    EXPECT_EQ(s.line("last_score_2"), "");
    EXPECT_EQ(s.pages(13.5), (std::vector<int>{1, 2, 3, 4, 1}));
    EXPECT_TRUE(s.sounding("music_attract"));
    // The start button plays again: the loop, its wave and its music stop.
    play.press(KeyPad::Start, true);
    play.run(2 * PlayHarness::dt);
    play.press(KeyPad::Start, false);
    play.run(1.0);
    EXPECT_FALSE(play.table().IsGameOver());
    EXPECT_FALSE(s.on("attract_channel"));
    EXPECT_FALSE(s.lit("wave_shoot_again") || s.lit("wave_scoop"));
    EXPECT_TRUE(s.sounding("music_main"));
    EXPECT_EQ(s.score(), 0) << "a fresh game";
}

// A game saved in the middle of the multiball and restored ends its ball with the same record
// as the game played on without the break.
TEST_F(ScriptedGame, AGameSavedMidMultiballAndRestoredEndsWithTheSameRecord) {
    toMultiball();
    std::vector<uint8_t> saved(1 << 20);
    DataBufferIOHandler out(saved.data(), int(saved.size()));
    ASSERT_TRUE(play.table().GetStoredState(out, true));
    saved.resize(size_t(out.GetPosition()));
    const std::vector<long long> unbroken = afterMultiball();
    const std::vector<std::string> unbrokenTexts = texts;

    DataBufferIOHandler in(saved.data(), int(saved.size()));
    ASSERT_TRUE(play.table().SetStoredState(in, true));
    play.run(PlayHarness::dt);
    EXPECT_EQ(afterMultiball(), unbroken);
    EXPECT_EQ(texts, unbrokenTexts);
}

// The record's second part, on a fresh ball: the bank twice, the keeper's target collects the
// extra ball, and the ball's drain gives the same player the next one.
TEST(ScriptedGameParts, TheSecondBankLightsTheExtraBallAtTheKeepersTarget) {
    PlayHarness play(QO_PLAY_TABLE);
    ASSERT_TRUE(play.start()) << play.error();
    Script s(play);
    ASSERT_TRUE(play.serve());
    const int ball = play.liveBall();
    play.clearOthers(ball);
    const long long start = s.score();
    for (int bank = 0; bank < 2; ++bank) {
        EXPECT_EQ(s.shot(ball, {0.15, r, -0.14}, {2.0, 0, 0}, "vari_1", 0.15), 5000) << "bank " << bank;
        EXPECT_EQ(s.shot(ball, {0.15, r, -0.10}, {2.0, 0, 0}, "vari_2", 0.15), 5000) << "bank " << bank;
        EXPECT_EQ(s.shot(ball, {0.15, r, -0.06}, {2.0, 0, 0}, "vari_3", 0.15), 25000) << "bank " << bank;
        EXPECT_EQ(s.lit("blink_keeper"), bank == 1) << "the extra ball lit after bank " << bank;
    }
    EXPECT_EQ(s.shot(ball, {-0.16, r, -0.20}, {-1.0, 0, 0}, "target_keeper", 0.1), 2500) << "EXTRA BALL";
    EXPECT_EQ(s.textAfterAnimation(), "the display shows: [EXTRA BALL]");
    EXPECT_FALSE(s.lit("blink_keeper")) << "the extra ball collected";
    EXPECT_EQ(s.score() - start, 72500);
    play.run(9.0); // the ball save runs out
    const int ballsLeft = s.manager()->BallsLeft;
    s.drain(ball);
    EXPECT_EQ(s.manager()->BallsLeft, ballsLeft) << "the extra ball: the same player shoots again";
}

// The operator's settings, changed as the operator menu changes them, reach the rules and change the play:
// five balls, no ball save (a drain right after the launch ends the ball), extra ball off (the keeper's
// target gives its 250 000 instead, and the ball ends at its drain), replay at 1 000 000.
TEST(ScriptedGameParts, TheOperatorsSettingsChangeThePlay) {
    PlayHarness play(QO_PLAY_TABLE);
    ASSERT_TRUE(play.start()) << play.error();
    Script s(play);
    auto setting = [&](const char* key) {
        return dynamic_cast<Setting*>(gltest::FindKey(play.table(), key));
    };
    for (const char* key : {"set_balls", "set_save", "set_extra", "set_replay"})
        ASSERT_NE(setting(key), nullptr) << key;
    // The menu's way: the first press of its select key opens the setting for editing, the
    // second takes the shown choice, stores it and sends it on; back leaves the edit.
    auto choose = [&](const char* key, int choice) {
        Setting* chosen = setting(key);
        chosen->Enter();
        chosen->current = choice;
        chosen->Enter();
        chosen->Back();
    };
    // The operator menu opens (the game in play ends), the settings are chosen, and the table
    // starts again when the menu is left: the next game plays them.
    play.table().OpenOperatorMenu();
    choose("set_balls", 5);
    choose("set_save", 0);
    choose("set_extra", 0);
    choose("set_replay", 2);
    EXPECT_EQ(s.manager()->noBalls, 5);
    auto* replay = dynamic_cast<TestINT_VOID*>(gltest::FindKey(play.table(), "replay_test"));
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->Getlimit(), 1000000);
    play.table().Restart();
    play.run(1.0);
    EXPECT_EQ(s.manager()->BallsLeft, 5) << "the new game's balls";

    ASSERT_TRUE(play.serve());
    int ball = play.liveBall();
    play.clearOthers(ball);
    int ballsLeft = s.manager()->BallsLeft;
    s.drain(ball);
    EXPECT_EQ(s.manager()->BallsLeft, ballsLeft - 1)
        << "a drain right after the launch is saved (balls left before: " << ballsLeft << ")";

    ASSERT_TRUE(play.serve());
    ball = play.liveBall();
    play.clearOthers(ball);
    for (int bank = 0; bank < 2; ++bank) {
        s.shot(ball, {0.15, r, -0.14}, {2.0, 0, 0}, "vari_1", 0.15);
        s.shot(ball, {0.15, r, -0.10}, {2.0, 0, 0}, "vari_2", 0.15);
        s.shot(ball, {0.15, r, -0.06}, {2.0, 0, 0}, "vari_3", 0.15);
    }
    EXPECT_EQ(s.shot(ball, {-0.16, r, -0.20}, {-1.0, 0, 0}, "target_keeper", 0.1), 2500 + 250000);
    EXPECT_TRUE(s.shows("EXTRA BALL 250,000")) << s.shownText();
    ballsLeft = s.manager()->BallsLeft;
    s.drain(ball);
    EXPECT_EQ(s.manager()->BallsLeft, ballsLeft - 1) << "no extra ball with the setting off";

    // The factory settings back: the table's storage outlives this test's table.
    play.table().OpenOperatorMenu();
    choose("set_balls", 3);
    choose("set_save", 2);
    choose("set_extra", 1);
    choose("set_replay", 3);
}

// The bonus, worked out from RULES.md: a ramp (10 000), an orbit across the top (10 000) and a
// vari-target (2 000) make 22 000; both inlanes lit raise the multiplier to 2x: 44 000 when the
// ball ends, shown as BONUS.
TEST(ScriptedGameParts, TheBallsEndCountsItsBonusTimesTheInlanesMultiplier) {
    PlayHarness play(QO_PLAY_TABLE);
    ASSERT_TRUE(play.start()) << play.error();
    Script s(play);
    ASSERT_TRUE(play.serve());
    const int ball = play.liveBall();
    play.clearOthers(ball);
    s.hold(ball);
    play.run(9.0); // the ball save runs out
    const Vec left = play.nodePlace("inlane_left"), right = play.nodePlace("inlane_right");
    EXPECT_EQ(s.shot(ball, {-0.2275, 0.0605 + r + 0.001, -0.18}, {0, 0, 1.0}, "ramp_made"), 50000)
        << "ramp made, lock 1";
    EXPECT_EQ(s.shot(ball, {-0.045, r, -0.508}, {1.0, 0, 0}, "orbit_top"), 15000);
    EXPECT_EQ(s.shot(ball, {0.15, r, -0.14}, {2.0, 0, 0}, "vari_1", 0.15), 5000);
    EXPECT_EQ(s.shot(ball, {left.x, r, left.z - 0.02}, {0, 0, 0.5}, "inlane_left"), 1000);
    EXPECT_EQ(s.shot(ball, {right.x, r, right.z - 0.02}, {0, 0, 0.5}, "inlane_right"), 1000);
    const long long before = s.score();
    const int ballsLeft = s.manager()->BallsLeft;
    s.drain(ball);
    EXPECT_EQ(s.manager()->BallsLeft, ballsLeft - 1);
    EXPECT_EQ(s.score() - before, 44000) << "the bonus";
    // Its count on the display, a line at a time: the bonus, the multiplier, the total.
    EXPECT_EQ(s.line("bonus_amount"), "22,000");
    EXPECT_EQ(s.line("bonus_factor"), "2x");
    EXPECT_EQ(s.line("bonus_result"), "44,000");
    EXPECT_EQ(s.pages(3.0, "bonus_channel", "bonus_pages"), (std::vector<int>{1, 2, 3, 0}));
}

// The statistics screen's list: the sheet's four counters in its order, in the player's words, and
// a ball's end counts one ball (since the last reset and all time).
TEST(ScriptedGameParts, TheStatisticsListTheSheetsCountersAndABallsEndCountsOne) {
    PlayHarness play(QO_PLAY_TABLE);
    ASSERT_TRUE(play.start()) << play.error();
    Script s(play);
    GLTable& table = play.table();
    ASSERT_EQ(table.GetStatsNum(), 4);
    const char* const names[] = {"Games played", "Balls played", "Multiballs", "Jackpots"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(table.GetStatName(i), names[i]) << i;
    auto balls = [&](int allTime) { return std::atoll(table.GetStatValue(1, allTime)); };
    const long long actual = balls(0), allTime = balls(1);
    ASSERT_TRUE(play.serve());
    const int ball = play.liveBall();
    play.clearOthers(ball);
    s.hold(ball);
    play.run(9.0); // the ball save runs out
    const int ballsLeft = s.manager()->BallsLeft;
    s.drain(ball);
    ASSERT_EQ(s.manager()->BallsLeft, ballsLeft - 1);
    EXPECT_EQ(balls(0), actual + 1);
    EXPECT_EQ(balls(1), allTime + 1);
}

// A pop bumper scores its 1 000 and booms when it kicks; a ball against plastic (the keeper's
// target) knocks, with no boom.
TEST(ScriptedGameParts, ABumperScoresAndBoomsOnItsKickAndPlasticKnocks) {
    PlayHarness play(QO_PLAY_TABLE);
    ASSERT_TRUE(play.start()) << play.error();
    Script s(play);
    ASSERT_TRUE(play.serve());
    const int ball = play.liveBall();
    play.clearOthers(ball);
    s.hold(ball);
    play.run(1.0);
    long long before = s.score();
    // Just below bumper_2 (radius 2.6 cm), rolling up into it.
    play.ball(ball).gravityFactor = 1;
    play.place(ball, {0.05, r, -0.35 + 0.026 + r + 0.002}, {0, 0, -0.6});
    ASSERT_TRUE(play.run(0.5, [&] { return s.score() != before; })) << "the bumper scored nothing";
    EXPECT_EQ(s.score() - before, 1000);
    EXPECT_TRUE(Script::sounding("bumper")) << "the kick's boom";
    s.hold(ball);
    play.run(1.0);
    EXPECT_FALSE(Script::sounding("bumper"));
    const long closures = play.switches()["target_keeper"].closures;
    play.ball(ball).gravityFactor = 1;
    play.place(ball, {-0.16, r, -0.20}, {-1.0, 0, 0});
    bool knocked = false, boomed = false;
    ASSERT_TRUE(play.run(1.0, [&] {
        knocked = knocked || Script::sounding("knock");
        boomed = boomed || Script::sounding("bumper");
        return play.switches()["target_keeper"].closures > closures;
    })) << "the keeper's target was not hit";
    play.run(2 * PlayHarness::dt, [&] {
        knocked = knocked || Script::sounding("knock");
        return false;
    });
    EXPECT_TRUE(knocked) << "a knock on the target's plastic";
    EXPECT_FALSE(boomed) << "no boom without a kick";
}

// An award shown at the balls goes whole to the one in play: the balls waiting under the apron
// are held, so they take no share and show no pop-up of their own.
TEST(ScriptedGameParts, AnAwardPopsUpOnceInFullAtTheBallInPlay) {
    PlayHarness play(QO_PLAY_TABLE);
    ASSERT_TRUE(play.start()) << play.error();
    Script s(play);
    ASSERT_TRUE(play.serve());
    const int ball = play.liveBall();
    play.run(0.5);
    auto& popups = play.table().GetPlayTable()->scorePopups;
    popups.removeAll();
    const long long before = s.score();
    play.place(ball, {0.15, r, -0.14}, {2.0, 0, 0});
    // Every pop-up of one award comes in the same frame: looked at in that frame.
    ASSERT_TRUE(play.run(1.5, [&] { return popups.getCount() > 0; })) << "no pop-up";
    ASSERT_EQ(s.score() - before, 5000) << "the vari-target's points";
    ASSERT_EQ(popups.getCount(), 1);
    EXPECT_EQ(std::string(popups[0].text, size_t(popups[0].textLength)), "5,000");
    const Vec at = {popups[0].position.x, popups[0].position.y, popups[0].position.z};
    EXPECT_LT(tableplay::norm(at - play.position(ball)), 0.05);
}

// Nudges: the first two warn (WARNING), the third tilts (TILT); a tilted ball scores nothing,
// and its drain ends it without a bonus.
TEST(ScriptedGameParts, TheThirdNudgeWarningTiltsTheBall) {
    PlayHarness play(QO_PLAY_TABLE);
    ASSERT_TRUE(play.start()) << play.error();
    Script s(play);
    ASSERT_TRUE(play.serve());
    const int ball = play.liveBall();
    play.clearOthers(ball);
    s.hold(ball);
    play.run(9.0); // the ball save runs out
    EXPECT_EQ(s.shot(ball, {-0.045, r, -0.508}, {1.0, 0, 0}, "orbit_top"), 15000);
    auto nudge = [&] {
        play.press(KeyPad::NudgeUp, true);
        play.run(PlayHarness::dt);
        play.press(KeyPad::NudgeUp, false);
        play.run(0.2);
    };
    for (int warning = 1; warning <= 2; ++warning) {
        nudge();
        EXPECT_FALSE(play.table().GetServices().nudgeManager->IsTilted()) << "warning " << warning;
        EXPECT_EQ(s.textAfterAnimation(), "the display shows: [WARNING]") << "warning " << warning;
    }
    nudge();
    EXPECT_EQ(s.textAfterAnimation(), "the display shows: [TILT]");
    EXPECT_EQ(s.shot(ball, {-0.045, r, -0.508}, {1.0, 0, 0}, "orbit_top"), 0) << "a tilted ball scores";
    const long long before = s.score();
    const int ballsLeft = s.manager()->BallsLeft;
    s.drain(ball);
    EXPECT_EQ(s.manager()->BallsLeft, ballsLeft - 1);
    EXPECT_EQ(s.score(), before) << "a tilted ball's bonus";
    // The next ball plays again.
    ASSERT_TRUE(play.serve());
    const int next = play.liveBall();
    play.clearOthers(next);
    EXPECT_EQ(s.shot(next, {-0.045, r, -0.508}, {1.0, 0, 0}, "orbit_top"), 15000) << "the next ball";
}

// Two players in a hot-seat game take turns ball by ball and keep their own locks (RULES.md:
// locks are kept by the player from ball to ball): player 1's first ramp locks his first ball,
// player 2's first ramp locks his own first one, and player 1's next ramp, on his second
// ball, is his second lock: the multiball.
TEST(ScriptedGameParts, HotSeatPlayersKeepTheirOwnLocks) {
    PlayHarness play(QO_PLAY_TABLE, 2);
    ASSERT_TRUE(play.start()) << play.error();
    Script s(play);
    const Vec ramp = {-0.2275, 0.0605 + r + 0.001, -0.18}, rampV = {0, 0, 1.0};
    const int expectedPlayer[] = {0, 1, 0};
    const char* const shown[] = {"BALL LOCKED", "BALL LOCKED", "HIGH TIDE MULTIBALL"};
    for (int turn = 0; turn < 3; ++turn) {
        ASSERT_TRUE(play.serve()) << "turn " << turn;
        const int ball = play.liveBall();
        play.clearOthers(ball);
        EXPECT_EQ(s.manager()->Player, expectedPlayer[turn]) << "turn " << turn;
        // Each player's own harbour bank: player 1 hits the first two targets, player 2 only
        // the third (his bank is not complete: 5 000), player 1's third completes his (25 000).
        if (turn == 0) {
            EXPECT_EQ(s.shot(ball, {0.15, r, -0.14}, {2.0, 0, 0}, "vari_1", 0.15), 5000);
            EXPECT_EQ(s.shot(ball, {0.15, r, -0.10}, {2.0, 0, 0}, "vari_2", 0.15), 5000);
        } else {
            EXPECT_EQ(s.shot(ball, {0.15, r, -0.06}, {2.0, 0, 0}, "vari_3", 0.15), turn == 1 ? 5000 : 25000)
                << "turn " << turn << ": the player's own bank";
        }
        EXPECT_EQ(s.shot(ball, ramp, rampV, "ramp_made"), turn < 2 ? 50000 : 50000 + 10) << "turn " << turn;
        if (turn == 2) {
            // The multiball's second ball held as it comes in: kicked up the lane, it would make
            // the skill shot still lit from the serve, a newer award on the channel.
            int second = -1;
            ASSERT_TRUE(play.run(3.0, [&] {
                for (int i = 0; i < play.ballCount(); ++i)
                    if (i != ball && play.inPlay(i))
                        second = i;
                return second >= 0;
            })) << "no second ball";
            s.hold(second);
        }
        EXPECT_EQ(s.textAfterAnimation(), std::string("the display shows: [") + shown[turn] + "]")
            << "turn " << turn;
        // The players' screen: each player's score in his corner, the player's own blinking;
        // no third or fourth player.
        EXPECT_TRUE(s.on("players_channel")) << "turn " << turn;
        for (int p = 0; p < 2; ++p) {
            const std::string line = "players_score_" + std::to_string(p + 1);
            EXPECT_EQ(s.line(line.c_str()), Script::points(s.manager()->GetPlayerScore(unsigned(p))))
                << "turn " << turn << " player " << p + 1;
            EXPECT_EQ(s.blinks(line.c_str()), p == expectedPlayer[turn])
                << "turn " << turn << " player " << p + 1;
        }
        EXPECT_EQ(s.line("players_score_3") + s.line("players_score_4"), "");
        EXPECT_EQ(s.line("players_ball"), turn < 2 ? "BALL 1" : "BALL 2") << "turn " << turn;
        if (turn == 2) {
            // The screen as the players see it once the award's text is gone: player 1's
            // score blinking (caught lit), BALL 2 between the scores.
            play.run(2.5);
            play.run(1.0, [&] { return s.litDots(0, 0, 40, 8) > 0; });
            EXPECT_TRUE(s.frame("gullwick_players"));
        }
        if (turn < 2) {
            s.hold(ball);
            play.run(9.0); // the ball save runs out
            s.drain(ball);
        }
    }
}

} // namespace scriptedgame
