// The table logic's high-score road on a host with service doubles (the demo's "highscore"
// fragment): storing an entry in the profile through the table settings, the list's check of
// a final score, the languages and display options, the legal-versus and achievement tests,
// the table guide's signals and the pending entry in saved games.

#include "mok/HostFixture.h"
#include "mok/PlayTableDoubles.h"

#include "App/UserProfileSeams.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/MOK/TableServices/HighScores.h"
#include "ZIvozo/MOK/TableServices/TableSettings.h"
#include "demo/DemoLogic.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace moktest {
namespace {

// The tilt answer the test sets.
struct HighScoreTiltDoubles : Doubles {
    // Stands in for the nudge manager so that a test can switch the tilt on and off between two
    // calls on the same table.
    struct TiltNudge : NudgeManagerDouble {
        bool tilted = false;
        bool IsTilted() override { return tilted; }
    } tilt;
    // The tilt double records into the same call list as the other doubles; the guide test looks
    // there for nudge.TiltEnableAll.
    HighScoreTiltDoubles() { tilt.calls = &calls; }
    // The base fills in its doubles first, so the two assignments after it have the last word.
    void Resolve(GLTable& table, MOKServices& s) override {
        Doubles::Resolve(table, s);
        s.nudgeManager = &tilt;
        s.howToPlay = nullptr; // the logic's guide
    }
};

// The installed table's defaults from its description.
struct DefaultsList : ProfileSeams::TableList {
    // Answers for one table id and leaves the output untouched for others. The skin variant test
    // relies on this: its base table has no defaults here, so the ones it sees must come from the
    // variant's id.
    bool findDefaultHighScores(int id, ProfileSeams::DefaultHighScores& out) override {
        if (id != contextId)
            return false;
        out.count = 2;
        out.names[0] = Qo::String("ACE");
        out.scores[0] = 2000000;
        out.names[1] = Qo::String("BOB");
        out.scores[1] = 1000000;
        return true;
    }
};

// Every player's colour is its own number.
struct ColourSeats : Table::HotSeatInterface {
    bool isValid() const override { return true; }
    // With a separate colour for each player, a mixed-up player would also show up as a different
    // colour.
    int colourIndex(int player) const override { return player; }
};

// Reads the char16_t units as 16-bit shorts and hands over the length, so no terminator is needed.
GLUcs2 Ucs2(const std::u16string& s) {
    GLUcs2 out;
    out.Set(reinterpret_cast<const unsigned short*>(s.data()), unsigned(s.size()));
    return out;
}

// Cuts each 16-bit unit down to one char, which is enough for the plain ASCII names in these
// tests.
std::string Narrow(const Qo::PureUcs2& text) {
    std::string out;
    for (int i = 0; i < text.getLength(); ++i)
        out += char(text.getUnits()[i]);
    return out;
}

// Runs the table's high-score objects against the global profile. Start builds the table and finds
// the settings and the list by name; the tests then call slots and compare the signals from Trace,
// the list stored in the profile and the table's copy of it. The profile outlives each test, so
// what a test changes there has to be set or put back explicitly.
class HighScoresTest : public HostTest {
protected:
    PlayTableSeams seams;
    HighScoreTiltDoubles tiltDoubles;
    DefaultsList defaults;
    TableSettingsInterface* settings = nullptr;
    HighScoreInterface* list = nullptr;

    // The fixed countdown of 10 lets a test see how far an entry pushes the autosave back.
    void SetUp() override {
        HostTest::SetUp();
        ProfileSeams::setTableList(&defaults);
        userProfile.dirty = false;
        userProfile.autosaveCountdown = 10.0f;
    }
    void TearDown() override {
        gameType = 0;
        HostTest::TearDown();
        // The seam holds a pointer to a member of this fixture, so it must be cleared before the
        // fixture goes away.
        ProfileSeams::setTableList(nullptr);
        userProfile.dirty = false;
    }
    // The script is written before the table is built, so that Initialize finds it. The log is
    // cleared last: signals fired during the set-up would otherwise turn up in the first Trace of
    // a test.
    GLTable& Start(int mode = 0) {
        qotest::writeTreeFile(dir, "game/GL/1/skeleton_00.py",
                              qotest::composeDemoLogic({"highscore"}).script());
        table = std::make_unique<GLTable>(&info, mode, tweaks, 20, 2, 1, &tiltDoubles);
        table->Initialize();
        settings = gltest::Find<TableSettingsInterface>(*table, "hs_settings");
        list = gltest::Find<HighScoreInterface>(*table, "hs_list");
        // EXPECT, since gtest's ASSERT macros return without a value and only compile in void
        // functions.
        EXPECT_TRUE(settings && list);
        gltest::HarnessProbe::Log().clear();
        return *table;
    }
    // T is deduced from the argument, so callers choose the slot's type with the literal: 0LL,
    // 0.25f or a bool. A call that does not get through fails the test but lets it run on.
    template <class T> void Call(GLTarget* target, const char* slot, const T& value) {
        if (!gltest::CallSlot(target, slot, value))
            ADD_FAILURE() << "no slot " << slot;
    }
    void Slot(GLTarget* target, const char* slot) { Call(target, slot, 0LL); }
    // registerHighscore, registerInitial and AddLocalHighScore as the logic calls them.
    void Store(const std::u16string& initials, long long score) {
        // The first two calls only leave the score and the initials pending in the settings; the
        // third stores them in the profile and clears both.
        Call(settings, "registerHighscore", score);
        Call(settings, "registerInitial", Ucs2(initials));
        Slot(settings, "AddLocalHighScore");
    }
    static sTableNodeBase& Node() { return *userProfile.tableNodeAlt(contextId); }
    // The profile's list as "NAME score" lines.
    static std::vector<std::string> Profile() {
        std::vector<std::string> out;
        for (int i = 0; i < Node().highScoreCount; ++i)
            out.push_back(Narrow(Node().highScores[i].GetName()) + " " +
                          std::to_string(Node().highScores[i].score));
        return out;
    }
    // Reads the table's own copy, not the profile. Comparing it with Profile shows whether the
    // copy was refilled after a change.
    std::vector<std::string> TableList() const {
        std::vector<std::string> out;
        for (int i = 0; i < table->GetLocalHighScores().count; ++i)
            out.push_back(Narrow(table->GetLocalHighScores()[i].name) + " " +
                          std::to_string(table->GetLocalHighScores()[i].score));
        return out;
    }
    // The profile holds n entries 100, 200, ... and the table's list follows it.
    void Fill(int n) {
        // Setting the count to 0 empties the list, and the entries then go straight into the node,
        // past the settings' pending fields. Fill(3) leaves 300, 200, 100, highest first. Without
        // GetHighScores the table would still show its earlier copy.
        Node().highScoreCount = 0;
        for (int i = 1; i <= n; ++i)
            Node().AddLocalHighScore(Ucs2(u"AAA").GetPureUcs2(), i * 100);
        table->GetHighScores();
    }
    // Hands out the log and empties it, so each comparison covers the signals since the previous
    // one.
    static std::vector<std::string> Trace() {
        std::vector<std::string> lines = gltest::HarnessProbe::LogLines();
        gltest::HarnessProbe::Log().clear();
        return lines;
    }
};

// ---- table settings: storing and resetting ------------------------------------------------------------

TEST_F(HighScoresTest, AnEntryGoesToTheProfileMarksItAndRefillsTheList) {
    Start();
    // Set again after Start, so that the flag and the countdown of 11 seen below come from the
    // entry alone.
    userProfile.dirty = false;
    userProfile.autosaveCountdown = 10.0f;
    // Five initials go in and three are kept, hence ABC.
    Store(u"ABCDE", 5000);
    EXPECT_EQ(Profile(), std::vector<std::string>{"ABC 5000"});
    EXPECT_EQ(TableList(), std::vector<std::string>{"ABC 5000"});
    // Marked changed, and the autosave one second further off.
    EXPECT_TRUE(userProfile.dirty);
    EXPECT_FLOAT_EQ(userProfile.autosaveCountdown, 11.0f);
    EXPECT_TRUE(settings->Initial.IsEmpty());
    EXPECT_EQ(settings->Score, 0);

    // A second call has nothing left to store.
    userProfile.dirty = false;
    Slot(settings, "AddLocalHighScore");
    EXPECT_EQ(Profile().size(), 1u);
    EXPECT_FALSE(userProfile.dirty);
    // Initials alone store score 0; a score without initials stores nothing and is cleared.
    Call(settings, "registerInitial", Ucs2(u"ZZ"));
    Slot(settings, "AddLocalHighScore");
    EXPECT_EQ(Profile(), (std::vector<std::string>{"ABC 5000", "ZZ 0"}));
    Call(settings, "registerHighscore", 700LL);
    Slot(settings, "AddLocalHighScore");
    EXPECT_EQ(Profile().size(), 2u);
    EXPECT_EQ(settings->Score, 0);
}

TEST_F(HighScoresTest, TheProfileKeepsTheTenHighestAndAnEqualScoreDoesNotEnter) {
    Start();
    // Eleven entries from PA 100 to PK 1100. The list holds ten, so PA drops out and PB 200
    // becomes the lowest.
    for (int i = 1; i <= 11; ++i)
        Store(u"P" + std::u16string(1, char16_t('A' + i - 1)), i * 100);
    std::vector<std::string> expected;
    for (int i = 11; i >= 2; --i)
        expected.push_back("P" + std::string(1, char('A' + i - 1)) + " " + std::to_string(i * 100));
    EXPECT_EQ(Profile(), expected);
    EXPECT_EQ(TableList(), expected);
    // 200 only equals the lowest entry and stays out; 201 beats it and pushes PB off the end.
    Store(u"EQ", 200);
    EXPECT_EQ(Profile().back(), "PB 200");
    Store(u"UP", 201);
    EXPECT_EQ(Profile().back(), "UP 201");
    EXPECT_EQ(Profile().size(), 10u);
}

TEST_F(HighScoresTest, ResetPutsBackTheTableDefaultsAndMarksTheProfile) {
    Start();
    Store(u"ABC", 99);
    // The entry above has already marked the profile, so the flag and countdown go back to a known
    // state before the reset is judged.
    userProfile.dirty = false;
    userProfile.autosaveCountdown = 10.0f;
    // Left pending on purpose: the reset must replace the stored list without touching an entry
    // still being made.
    Call(settings, "registerHighscore", 5LL);
    Slot(settings, "resetLocalHighScores");
    EXPECT_EQ(Profile(), (std::vector<std::string>{"ACE 2000000", "BOB 1000000"}));
    EXPECT_EQ(TableList(), Profile());
    // The reset survives an exit before the next autosave: it is due like a new entry.
    EXPECT_TRUE(userProfile.dirty);
    EXPECT_FLOAT_EQ(userProfile.autosaveCountdown, 11.0f);
    // The pending score is left alone.
    EXPECT_EQ(settings->Score, 5);
}

// A skin variant shares its base table's list in the profile: an entry made on the variant goes
// there, and the variant's own list (what its display's high-score page shows) is that list; a
// reset puts the variant's defaults into it.
TEST_F(HighScoresTest, ASkinVariantsEntryShowsOnItsListAndItsResetResetsTheSharedList) {
    Start();
    constexpr int base = contextId + 1;
    sTableNodeBase& shared = *userProfile.tableNodeAlt(base);
    shared.highScoreCount = 0;
    Node().highScoreCount = 0;
    // From here on the variant's node points at the base's node, and entries are to land there.
    Node().baseNode = base;
    // The profile outlives the test: the link goes also when an assertion ends it.
    struct Unlink {
        ~Unlink() { Node().baseNode = -1; }
    } unlink;
    Store(u"SKN", 4200);
    ASSERT_EQ(shared.highScoreCount, 1);
    // The variant's own node stays empty although the table's list shows the entry: the list is
    // read through the link.
    EXPECT_EQ(Node().highScoreCount, 0);
    EXPECT_EQ(TableList(), std::vector<std::string>{"SKN 4200"});
    Slot(settings, "resetLocalHighScores");
    EXPECT_EQ(shared.highScoreCount, 2);
    EXPECT_EQ(TableList(), (std::vector<std::string>{"ACE 2000000", "BOB 1000000"}));
    // The base node lives in the global profile too, so its entries are removed for the tests that
    // follow.
    shared.highScoreCount = 0;
}

// ---- languages and display options ---------------------------------------------------------------------

TEST_F(HighScoresTest, LanguagesFireTheSignalTheStringTableNames) {
    Start();
    // The field system is the signal expected from getSystemLanguage, display the one from
    // getDotmatrixLanguage. They differ in the last case: with display localisation off, the
    // system still follows the localized text, lang_GER, while the display takes the English one,
    // lang_ENG. A text that matches no signal falls back to lang_ENG.
    struct Case {
        const char* what;
        std::u16string english, localized;
        bool localisationEnabled, displayLocalised;
        std::string system, display;
    } cases[] = {
        {"French game", u"lang_ENG", u"lang_FR", true, true, "lang_FR", "lang_FR"},
        {"no key anywhere", u"", u"", true, true, "lang_ENG", "lang_ENG"},
        {"a text naming no signal", u"lang_ENG", u"Francais", true, true, "lang_ENG", "lang_ENG"},
        {"display localisation off", u"lang_ENG", u"lang_GER", true, false, "lang_GER", "lang_ENG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The host keeps its texts between cases; without clearing them, the French text of the
        // first case would answer in the second.
        host.english.clear();
        host.localized.clear();
        if (!c.english.empty())
            host.english["LANG_LANG"] = c.english;
        if (!c.localized.empty())
            host.localized["LANG_LANG"] = c.localized;
        host.localizationEnabled = c.localisationEnabled;
        Call(settings, "setDotmatrixLocalisation", c.displayLocalised);
        EXPECT_EQ(table->GetLocalizedTexts(), c.displayLocalised);
        Slot(settings, "getSystemLanguage");
        Slot(settings, "getDotmatrixLanguage");
        EXPECT_EQ(Trace(), (std::vector<std::string>{"hs_settings." + c.system + ".void=0",
                                                     "hs_settings." + c.display + ".void=0"}));
    }
}

TEST_F(HighScoresTest, DisplayLocalisationStartsOnAndThePresetSlotYieldsToPlayerColours) {
    Start();
    EXPECT_TRUE(table->GetLocalizedTexts());
    Call(settings, "setDotmatrixColorPreset", 5LL);
    EXPECT_EQ(tiltDoubles.dmd.palette, 5);
    // The low 32 bits reach the display, which clamps them.
    Call(settings, "setDotmatrixColorPreset", (1LL << 32) + 3);
    EXPECT_EQ(tiltDoubles.dmd.palette, 3);
    // Once player colours are on, a preset must no longer change the display. The colour is read
    // back rather than written here as a number, so the test does not depend on the colour table.
    table->SetMultiDotmatrixColor(1);
    const int playerColour = tiltDoubles.dmd.palette;
    Call(settings, "setDotmatrixColorPreset", 4LL);
    EXPECT_EQ(tiltDoubles.dmd.palette, playerColour);
    Call(settings, "setBallCollisionNudgeLimit", 0.25f);
    EXPECT_FLOAT_EQ(table->GetBallCollisionNudgeLimit(), 0.25f);
}

TEST_F(HighScoresTest, APendingEntryTravelsInSavesFromVersionThirty) {
    Start();
    // Taken from the save constant, so the loop below tests the last version without the pending
    // entry, 29, and the first one with it, 30.
    const unsigned first = unsigned(GLConstants::tableSettingsPendingEntry.lastVersionWithout + 1);
    ASSERT_EQ(first, 30u);
    for (unsigned version : {first - 1, first}) {
        SCOPED_TRACE(version);
        settings->Initial = Ucs2(u"AB");
        settings->Score = 77;
        unsigned char bytes[256] = {};
        DataBufferIOHandler out(bytes, int(sizeof bytes));
        settings->Save(out, version);
        // Other values go in between saving and loading, which tells the two outcomes apart:
        // version 30 brings back AB and 77, version 29 leaves XY and 5 as they are.
        settings->Initial = Ucs2(u"XY");
        settings->Score = 5;
        DataBufferIOHandler in(bytes, int(sizeof bytes));
        settings->Load(in, version);
        const bool saved = version >= first;
        EXPECT_EQ(Narrow(settings->Initial), saved ? "AB" : "XY");
        EXPECT_EQ(settings->Score, saved ? 77 : 5);
    }
}

// ---- the high-score list ---------------------------------------------------------------------------------

TEST_F(HighScoresTest, AFinalScoreEntersAShortListOrBeatsAnEntryOfAFullOne) {
    Start();
    // Fill(10) stores 100 to 1000, so 100 ties with the lowest and is refused while 101 enters.
    // With fewer than ten entries even -5 gets in. The two extremes of the 64-bit range would
    // expose a comparison done by subtraction or in 32 bits.
    struct Case {
        int entries;
        int64_t score;
        bool enters;
    } cases[] = {
        {0, 0, true},     {9, 0, true},    {9, -5, true},          {10, 100, false},      {10, 101, true},
        {10, 1001, true}, {10, -1, false}, {10, INT64_MIN, false}, {10, INT64_MAX, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries, score " + std::to_string(c.score));
        Fill(c.entries);
        // The score to judge comes from the ball manager; the slot's argument is the player, who
        // comes back as the 0 in inputInitial.
        tiltDoubles.ballManager.maxScore = c.score;
        Call(list, "evaluateHighScore", 0LL);
        EXPECT_EQ(Trace(), std::vector<std::string>{c.enters ? "hs_list.inputInitial.Qo::s64=0"
                                                             : "hs_list.notHighScore.void=0"});
    }
}

TEST_F(HighScoresTest, TheListAnswersEntriesAndOnlyEntries) {
    Start();
    Fill(3);
    Slot(list, "getNumOfHighScores");
    Call(list, "getScore", 0LL);
    Call(list, "getInitial", 2LL);
    // Indexes outside the list get no signal at all. 2^32 is among them because cut to 32 bits it
    // would be 0, a valid entry.
    for (long long outside : {-1LL, 3LL, 1LL << 32})
        Call(list, "getScore", outside), Call(list, "getInitial", outside);
    Slot(list, "reset");
    EXPECT_EQ(Trace(), (std::vector<std::string>{"hs_list.numOfHighScores.Qo::s64=3",
                                                 "hs_list.score.Qo::s64=300", "hs_list.initial.GLUcs2=AAA"}));

    // Switched off by the rule overrides: no list and no entry, but the stored entries answer.
    table->GetTweaks().highScoresEnabled = false;
    // An empty list would normally let a score of 1000 in, so notHighScore here can only come from
    // the switch.
    Fill(0);
    tiltDoubles.ballManager.maxScore = 1000;
    Call(list, "evaluateHighScore", 0LL);
    Fill(3);
    Slot(list, "getNumOfHighScores");
    Call(list, "getScore", 1LL);
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"hs_list.notHighScore.void=0", "hs_list.numOfHighScores.Qo::s64=0",
                                        "hs_list.score.Qo::s64=200"}));
}

TEST_F(HighScoresTest, AHotSeatPlayersColourIsSetBeforeTheEntryStarts) {
    Start(3);
    table->GetPlayTable()->hotSeatInterface = new ColourSeats;
    auto* probe = gltest::Find<gltest::HarnessProbe>(*table, "hs_inputInitial");
    ASSERT_TRUE(probe);
    int paletteAtEntry = -1;
    // The reaction runs while the signal is being delivered, so it catches the palette as it is
    // when the entry starts, not after the slot has returned.
    probe->reactions["Qo::s64"] = [&](gltest::HarnessProbe&, const void*) {
        paletteAtEntry = tiltDoubles.dmd.palette;
    };
    // -1 marks a palette nobody has set; if the colour came after the signal, paletteAtEntry would
    // still be -1.
    tiltDoubles.dmd.palette = -1;
    host.playerChanges.clear();
    // The player travels in the low 32 bits.
    Call(list, "evaluateHighScore", (1LL << 32) + 2);
    EXPECT_EQ(Trace(), std::vector<std::string>{"hs_list.inputInitial.Qo::s64=2"});
    EXPECT_EQ(host.playerChanges, std::vector<int>{2});
    EXPECT_NE(paletteAtEntry, -1);
    // The entry leaves the display no longer following the player's colour.
    EXPECT_FALSE(table->IsFollowingPlayerColour());
}

// ---- legality, achievements, the table guide
// ----------------------------------------------------------------

TEST_F(HighScoresTest, LegalVersusAndAchievementTestsFollowModeLegalityFactoryAndTilt) {
    // The mode is fixed when a table is built, so each one gets its own table; the states,
    // settings and tilts inside make 12 combinations per mode.
    for (int mode : {0, 1, -1, 2}) {
        Start(mode);
        auto* legal = gltest::Find<LegalStateChecker>(*table, "hs_legal");
        auto* box = gltest::Find<AchievementAndTrophyBox>(*table, "hs_achievement");
        ASSERT_TRUE(legal && box);
        for (int state : {0, 1, 2})
            for (bool factory : {true, false})
                for (bool tilted : {false, true}) {
                    SCOPED_TRACE("mode " + std::to_string(mode) + " state " + std::to_string(state) +
                                 (factory ? " factory" : " operator") + (tilted ? " tilted" : ""));
                    table->SetLegalState(state);
                    tiltDoubles.opMenu.factory = factory;
                    tiltDoubles.tilt.tilted = tilted;
                    // All three conditions are needed at once: factory settings, legal state 0 and
                    // no tilt. The mode then decides who may answer true: 1 and -1 count for legal
                    // versus, 0 for achievements, 2 for neither.
                    const bool fair = factory && state == 0 && !tilted;
                    Slot(legal, "getAvailabilityStatus");
                    Slot(box, "getAvailabilityStatus");
                    const auto answer = [](bool b) { return std::string(b ? "true" : "false"); };
                    EXPECT_EQ(
                        Trace(),
                        (std::vector<std::string>{
                            "hs_legal.availailityStatus.bool=" + answer(fair && (mode == 1 || mode == -1)),
                            "hs_achievement.availailityStatus.bool=" + answer(fair && mode == 0)}));
                }
        // The doubles outlive the table, so they are put back before the next mode starts with
        // them.
        table->SetLegalState(0);
        tiltDoubles.opMenu.factory = true;
        tiltDoubles.tilt.tilted = false;
        // Start builds the new table before the assignment would destroy the old one; the explicit
        // reset keeps two tables from being alive at the same time.
        table.reset();
    }
}

TEST_F(HighScoresTest, OnlyAnAchievementOfTheTableIsEarnedAndABadIndexIsNamedOnce) {
    // Filled in before Start, which hands info to the table. The two ids differ, so an unlocked
    // 101 shows that index 1 was used and not index 0.
    info.systemAchievements[1] = 101;
    info.systemAchievements[0] = 100;
    Start();
    table->GetPlayTable()->gameBegin_(true);
    auto* box = gltest::Find<AchievementAndTrophyBox>(*table, "hs_achievement");
    auto* unset = gltest::Find<AchievementAndTrophyBox>(*table, "hs_achievement_unset");
    ASSERT_TRUE(box && unset);
    EXPECT_EQ(unset->index, GLConstants::invalidS64);
    qotest::LogLines lines(log_table);
    Slot(unset, "earned");
    Slot(unset, "earned");
    EXPECT_TRUE(seams.online.unlocked.empty()); // not achievement 0
    // One past the last valid index. Together with the two calls on the unset index this makes
    // three bad calls, but a single log line.
    unset->index = TableInfo::kAchievements;
    Slot(unset, "earned");
    EXPECT_EQ(lines.lines.size(), 1u);
    // Not earned while the game cannot count; then once.
    tiltDoubles.tilt.tilted = true;
    // The refused attempt must not use the achievement up: the same call succeeds as soon as the
    // tilt is gone.
    Slot(box, "earned");
    EXPECT_TRUE(seams.online.unlocked.empty());
    tiltDoubles.tilt.tilted = false;
    Slot(box, "earned");
    EXPECT_EQ(seams.online.unlocked, std::vector<int>{101});
    unset->index = -1;
    Slot(unset, "earned");
    EXPECT_EQ(seams.online.unlocked, std::vector<int>{101});
}

TEST_F(HighScoresTest, TheGuideStartsOnAResetTableTurnsPagesAndFinishesOnACleanDisplay) {
    Start();
    auto* start = gltest::Find<gltest::HarnessProbe>(*table, "hs_start");
    auto* finish = gltest::Find<gltest::HarnessProbe>(*table, "hs_finish");
    ASSERT_TRUE(start && finish);
    DotMatrixDevice& device = table->GetPlayTable()->dotMatrixDevice;
    std::vector<std::string> seen;
    // Both reactions note the state at the moment of their signal, which shows what had been done
    // before it was fired.
    start->reactions["void"] = [&](gltest::HarnessProbe&, const void*) {
        seen.push_back(std::string("start, ball manager running ") +
                       (tiltDoubles.ballManager.run ? "yes" : "no") + ", time " +
                       std::to_string(table->GetTime()));
    };
    finish->reactions["void"] = [&](gltest::HarnessProbe&, const void*) {
        seen.push_back("finish, dot " + std::to_string(int(device.presentBuffer[0])));
    };
    // Moves the table's time to 0.5, so the time 0 seen by the start signal proves that the table
    // was reset first.
    table->ProcessCoreGL(0.5f);
    // Drops the calls made so far, so a TiltEnableAll found at the end was made by the guide and
    // not during the set-up.
    tiltDoubles.calls.clear();
    table->HowToPlayStart();
    table->HowToPlayPage(3);
    // A lit dot that has to be gone by the finish signal: the display is cleared before the logic
    // hears of the end.
    device.presentBuffer[0] = 2;
    table->HowToPlayFinish();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"hs_guide.start.void=0", "hs_guide.page.Qo::s64=3",
                                                 "hs_guide.finish.void=0"}));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"start, ball manager running yes, time 0.000000", "finish, dot 0"}));
    // The tiltable elements were enabled again before the start.
    EXPECT_NE(std::find(tiltDoubles.calls.begin(), tiltDoubles.calls.end(), "nudge.TiltEnableAll"),
              tiltDoubles.calls.end());
}

} // namespace
} // namespace moktest
