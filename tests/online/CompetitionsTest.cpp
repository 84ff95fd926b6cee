// The running table's competitions on the friends' boards of the scripted player service: the
// targets made from the profile and the boards, their order, when a target is shown, each passed
// target reported once per game, the super-score targets and the invalidated game; the texts
// each kind shows from the game's English strings.

#include "SocialFixture.h"

#include "App/StringTable.h"
#include "App/TableInfo.h"
#include "Network/Competitions.h"
#include "Network/OnlineSeams.h"

#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "support/RecordingOutputStream.h"

#include <cstring>
#include <string>
#include <utility>

namespace onlinetest {
namespace social {
namespace {

using Kind = CompetitionHandler;
using Targets = std::vector<std::pair<int, int64_t>>;

// Serves both as the table's context id and as the key of its node in the profile, so a best set
// on that node belongs to the running table.
const int kTable = 5;
const int kBoard = 1001;

// The profile's bests are zeroed before and after each test, so the own-score targets come only
// from what the test sets up.
class CompetitionsTest : public SocialTest {
protected:
    CompetitionsTest() {
        info.contextId = kTable;
        info.leaderboardIdAllTime = kBoard;
        for (int i = 0; i < userProfile.nTableNodes(); ++i)
            userProfile.tableNodeAlt(i)->bestScore = 0;
        handler.setTableInfo(&info);
    }
    ~CompetitionsTest() override {
        for (int i = 0; i < userProfile.nTableNodes(); ++i)
            userProfile.tableNodeAlt(i)->bestScore = 0;
    }
    // Signs in, lets the holder fetch both boards and answers them.
    void Boards(const std::vector<Row>& table, const std::vector<Row>& super) {
        SignIn();
        Start();
        handler.PostInitialize();
        handler.Reset(true);
        handler.Update(0);
        // Two rounds, so that a request sent only after the first answer is still served. The
        // super-score board is recognised by a part of the call, the table's board by the whole
        // call; other calls stay unanswered.
        for (int i = 0; i < 2; ++i) {
            Tick(4);
            for (const std::string& call : NewCalls())
                if (call.find("SUPERSCORE") != std::string::npos)
                    Answer(super);
                else if (call == Ask(kBoard))
                    Answer(table);
        }
        // The answers become targets only in an Update, so the list is ready for the test after
        // this one.
        handler.Update(0);
    }
    // Kind and target score in the handler's own order, so comparing the result checks the sorting
    // as well.
    Targets List() const {
        Targets out;
        for (int i = 0; i < handler.GetCount(); ++i)
            out.emplace_back(handler.Get(i).kind, handler.Get(i).targetScore);
        return out;
    }
    // Gives -1 for no competition, which lies outside the kinds, so a null result fails a
    // comparison instead of being dereferenced.
    static int KindOf(Seams::Competition* c) { return c ? c->kind : -1; }

    // Declared before the handler, so the table info whose address the handler is given is
    // destroyed after it.
    TableInfo info;
    CompetitionHandler handler;
};

TEST_F(CompetitionsTest, TheOwnBestIsShownWithinTenPercentAndReportedOnceWhenPassed) {
    userProfile.tableNode(kTable)->bestScore = 1000000;
    handler.Reset(true);
    handler.Update(0);
    ASSERT_EQ(List(), (Targets{{Kind::OWN_ALLTIME, 1000000}})) << "no friends' data: the profile alone";
    EXPECT_EQ(handler.FindCompetition(899998), nullptr);
    // The edge lies one point below 900,000: at 899,999 the target is shown with 100,001 to go, at
    // 899,998 it is still hidden.
    EXPECT_EQ(KindOf(handler.FindCompetition(899999)), Kind::OWN_ALLTIME);
    EXPECT_EQ(KindOf(handler.FindBeatenCompetition(1000001)), Kind::OWN_ALLTIME);
    // What is remembered is the score of the target, not the player's 1,000,001.
    EXPECT_EQ(handler.lastBeaten, 1000000);
    // The report must not come back after an Update, nor at a much higher score.
    handler.Update(1000001);
    EXPECT_EQ(handler.FindBeatenCompetition(1000002), nullptr) << "once per game";
    EXPECT_EQ(handler.FindBeatenCompetition(2000000), nullptr);
}

TEST_F(CompetitionsTest, TheLastBeatenTargetIsSavedBigEndianAndARestoredOneIsNotReportedAgain) {
    userProfile.tableNode(kTable)->bestScore = 1000000;
    handler.Reset(true);
    handler.Update(0);
    ASSERT_NE(handler.FindBeatenCompetition(1000001), nullptr);
    qotest::RecordingOutputStream out;
    handler.save(out);
    // 1,000,000 is 0x000F4240, written as eight bytes with the highest first. The length is passed
    // explicitly because the zero bytes would otherwise end the string at once.
    EXPECT_EQ(out.text(), std::string("\0\0\0\0\x00\x0f\x42\x40", 8));

    CompetitionHandler restored;
    restored.setTableInfo(&info);
    // Updated before loading so that the own best can be in the list; with an empty list, the null
    // result below would prove nothing.
    restored.Update(0);
    // Kept in a local, so the bytes outlive both streams that read them.
    const std::string record = out.text();
    Qo::MemoryInputStream in(record.data(), int(record.size()));
    restored.load(in);
    EXPECT_EQ(restored.lastBeaten, 1000000);
    EXPECT_EQ(restored.FindBeatenCompetition(1000001), nullptr) << "passed before the save";

    // A cut record leaves the value as it was.
    Qo::MemoryInputStream cut(record.data(), 5);
    cut.errorHandler = &Qo::nullInputStreamErrorHandler;
    // A marker that differs from the saved value, so a partly read number would show.
    restored.lastBeaten = 7;
    restored.load(cut);
    EXPECT_EQ(restored.lastBeaten, 7);
}

TEST_F(CompetitionsTest, FriendsAboveTheOwnBestComeInOrderAndArePassedOneAtATime) {
    userProfile.tableNode(kTable)->bestScore = 2000000;
    // A row is player, place, score. The board runs from the highest score down, the targets from
    // the lowest up; 1,500,000 drops out because it is below the own best of 2,000,000.
    Boards({{7, 1, 5000000}, {8, 2, 3000000}, {kOwn, 3, 2000000}, {9, 4, 1500000}}, {});
    ASSERT_EQ(List(), (Targets{{Kind::OWN_ALLTIME, 2000000},
                               {Kind::OPPONENT_ALLTIME, 3000000},
                               {Kind::OPPONENT_ALLTIME, 5000000}}))
        << "friends at or below the own best and the own entry are no targets";
    EXPECT_EQ(handler.Get(1).position, 2);
    EXPECT_EQ(Utf8(handler.Get(1).name), "P8");

    EXPECT_EQ(handler.FindCompetition(100), nullptr) << "the own best is the next target, and far";
    // The ten percent rule holds for the own best only: this friend is still 999,999 points away
    // and is shown all the same.
    EXPECT_EQ(KindOf(handler.FindCompetition(2000001)), Kind::OPPONENT_ALLTIME)
        << "a friend is shown at once";
    // FindCompetition moves the current index to the target it returns.
    EXPECT_EQ(handler.currentIndex, 1);
    handler.Update(2000001);
    EXPECT_EQ(handler.currentIndex, 1) << "the current one survives a rebuild";

    EXPECT_EQ(KindOf(handler.FindBeatenCompetition(2000001)), Kind::OWN_ALLTIME);
    // The own best is below this score too, but it was reported one call earlier, so the friend at
    // 3,000,000 is the one returned.
    Seams::Competition* passed = handler.FindBeatenCompetition(3000001);
    ASSERT_NE(passed, nullptr);
    EXPECT_EQ(passed->targetScore, 3000000) << "only the friend just passed";
    EXPECT_EQ(handler.FindBeatenCompetition(3000001), nullptr);
    Seams::Competition* next = handler.FindCompetition(3000001);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->targetScore, 5000000) << "on a later frame";
}

// A super score counts whole millions over all tables. The target is the points this table needs
// to reach the next million: for 120, 121,000,000 less the 100,000,000 held on the other table
// gives 21,000,000; for 150 it gives 51,000,000.
TEST_F(CompetitionsTest, SuperScoresBecomeTableTargetsOverTheOtherTables) {
    SignIn(); // a first sign-in clears the profile's tables: set the bests after it
    userProfile.tableNodeAlt(1)->bestScore = 100000000;
    Boards({}, {{7, 1, 150}, {kOwn, 2, 120}, {8, 3, 100}});
    EXPECT_EQ(List(), (Targets{{Kind::OWN_SUPERSCORE, 21000000}, {Kind::OPPONENT_SUPERSCORE, 51000000}}))
        << "a friend below the own super score is no target";
    // The shown value stays the super score from the board, while the target is in points of this
    // table.
    EXPECT_EQ(handler.Get(0).shownValue, 120);
    EXPECT_EQ(handler.GetBestSuperScore(), 120);

    userProfile.tableNodeAlt(1)->bestScore = 150000000;
    // No board is fetched again; an Update alone works the targets out anew. The friend's becomes
    // 151,000,000 - 150,000,000 = 1,000,000, the own one would be -29,000,000 and is dropped.
    handler.Update(0);
    EXPECT_EQ(List(), (Targets{{Kind::OPPONENT_SUPERSCORE, 1000000}})) << "a target of 0 or less is none";
}

TEST_F(CompetitionsTest, AnInvalidatedGameHasNoCompetitionsUntilAFullReset) {
    userProfile.tableNode(kTable)->bestScore = 1000;
    Boards({{7, 1, 5000}}, {{7, 1, 9}});
    // There must be targets first, or the empty lists below would say nothing about the
    // invalidated state.
    ASSERT_FALSE(List().empty());
    handler.legalState = 3;
    handler.Update(0);
    EXPECT_TRUE(List().empty());
    // Only Reset(true) clears the invalid state; after Reset(false) the next Update still leaves
    // the list empty.
    handler.Reset(false);
    handler.Update(0);
    EXPECT_TRUE(List().empty());
    handler.Reset(true);
    handler.Update(0);
    EXPECT_FALSE(List().empty());
}

// Both the sum of the two bests and the step from super score to points exceed 64 bits, and signed
// overflow is undefined. Held at INT64_MAX, the two sides leave no positive difference, so no
// target is made.
TEST_F(CompetitionsTest, HugeBoardValuesSaturateInsteadOfOverflowing) {
    SignIn();
    userProfile.tableNodeAlt(1)->bestScore = INT64_MAX;
    userProfile.tableNodeAlt(2)->bestScore = INT64_MAX;
    Boards({}, {{kOwn, 1, INT64_MAX}});
    EXPECT_TRUE(List().empty()) << "no target can be made, and nothing wrapped around";
}

// The game's English strings as the GUI table while a test runs.
class ProductTexts {
public:
    ProductTexts() : m_Saved(StringTable::sInstance) {
        Qo::FileSystem_General files;
        files.setNMaxOpenedFiles(2);
        const std::string name = std::string(QO_GUI_DATA) + "/strings/gui_eng.lst";
        Qo::InputStream* stream = files.eopen(Qo::PureString(name.data(), int(name.size())));
        // If the file does not open, loaded stays false, and the tests stop on that before they
        // look at any text.
        if (stream) {
            loaded = table.load(*stream);
            files.close(*stream);
        }
        table.sort();
        StringTable::sInstance = &table;
    }
    // The table is a member and dies with this object, so the global pointer must go back to the
    // earlier table or it would dangle.
    ~ProductTexts() { StringTable::sInstance = m_Saved; }

    StringTable table;
    bool loaded = false;

private:
    StringTable* m_Saved;
};

TEST(CompetitionTextsTest, EveryKindHasItsSixTextsAndEachTextTakesOnlyItsOwnParameters) {
    ProductTexts texts;
    ASSERT_TRUE(texts.loaded);
    // The parameters each text is given: top and bottom lines of a beaten and of a shown
    // competition, and the counter's two lines.
    struct Key {
        const char* prefix;
        int line;
        // The highest parameter number the text may use.
        int count;
    };
    const Key keys[] = {{"CONG_", 0, 4},    {"CONG_", 1, 5}, {"ATTEMPT_", 0, 5},
                        {"ATTEMPT_", 1, 5}, {"", 0, 4},      {"", 1, 4}};
    int found = 0;
    for (int kind = 0; kind < 9; ++kind)
        for (const Key& k : keys) {
            const Qo::EmbeddedString<48> key =
                CompetitionHandler::Competition::TextKey(k.prefix, kind, k.line);
            const std::string name(key.getPureString().getText(), size_t(key.getPureString().getLength()));
            const int index = texts.table.getIndex(Qo::ConstString(key.getPureString()));
            if (index < 0) {
                ADD_FAILURE() << name << " is missing";
                // Goes on to the next key, so one run names every missing text.
                continue;
            }
            ++found;
            const std::string text = Utf8(texts.table.getData(index));
            EXPECT_FALSE(text.empty()) << name;
            // Each percent sign must be followed by n, which counts as parameter 1, or by a digit
            // from 1 to count. With a count of 4, "%5" fails, and so do "%%" and a percent sign at
            // the very end.
            for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
                const char next = at + 1 < text.size() ? text[at + 1] : 0;
                const int number = next == 'n' ? 1 : next - '0';
                EXPECT_TRUE(number >= 1 && number <= k.count) << name << ": " << text;
            }
        }
    // Nine kinds with six texts each.
    EXPECT_EQ(found, 54);
    // Kind 9 is the first one past the range and gives an empty key.
    EXPECT_TRUE(CompetitionHandler::Competition::TextKey("", 9, 0).getPureString().getLength() == 0);
}

TEST(CompetitionTextsTest, EachKindShowsItsTargetTheRemainderAndWhoseItIs) {
    ProductTexts texts;
    ASSERT_TRUE(texts.loaded);
    struct Case {
        int kind;
        const char* name;
        int64_t target, shown;
        int position;
        long long score;
        const char *attemptTop, *attemptBottom, *beatenTop, *beatenBottom, *progress;
    };
    // The remainder is target minus score, as in 51,000,000 - 50,000,001 = 999,999. For super
    // scores the name line or the amount shows the board value, such as 120, while the remainder
    // stays in table points.
    const Case cases[] = {
        {Kind::OWN_ALLTIME, "", 1000000, 1000000, 0, 900000, "Your best: 1,000,000",
         "100,000 more for a new best", "New personal best!", "Your old record is history.",
         "Your best\n100,000 to go"},
        {Kind::OWN_SUPERSCORE, "", 21000000, 120, 0, 20000000, "Your super score: 120",
         "1,000,000 more to raise it", "Super score raised!", "Your super score passes 120.",
         "Super score\n1,000,000 to go"},
        {Kind::OPPONENT_ALLTIME, "Mira", 3000000, 3000000, 2, 2500000, "Next: Mira, place 2",
         "3,000,000 - 500,000 to go", "You passed Mira!", "Place 2 among friends is yours.",
         "Mira\n500,000 to go"},
        {Kind::OPPONENT_SUPERSCORE, "Tomas", 51000000, 150, 1, 50000001, "Super score of Tomas, place 1",
         "150 - 999,999 to go", "You passed the super score of Tomas!", "Super place 1 is yours.",
         "Tomas, super score\n999,999 to go"},
    };
    for (const Case& c : cases) {
        CompetitionHandler::Competition competition;
        competition.kind = c.kind;
        competition.targetScore = c.target;
        competition.shownValue = c.shown;
        competition.position = c.position;
        competition.name.setAsUtf8(c.name, int(strlen(c.name)));
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Utf8(competition.GetDescTop(false, c.score)), c.attemptTop);
        EXPECT_EQ(Utf8(competition.GetDescBottom(false, c.score)), c.attemptBottom);
        // The score is still below the target here: the flag alone picks the beaten texts, not a
        // comparison of the two.
        EXPECT_EQ(Utf8(competition.GetDescTop(true, c.score)), c.beatenTop);
        EXPECT_EQ(Utf8(competition.GetDescBottom(true, c.score)), c.beatenBottom);
        EXPECT_EQ(Utf8(competition.GetProgressText(c.score)), c.progress) << "two lines";
    }
}

TEST(CompetitionTextsTest, TheCounterRemakesItsTextOnlyWhenTheScoreMoves) {
    ProductTexts texts;
    ASSERT_TRUE(texts.loaded);
    CompetitionHandler::Competition own, rival;
    own.kind = Kind::OWN_ALLTIME;
    own.targetScore = own.shownValue = 1000;
    rival.kind = Kind::OPPONENT_ALLTIME;
    rival.targetScore = rival.shownValue = 5000;
    rival.position = 1;
    rival.name.setAsUtf8("Mira", 4);
    rival.player = PlatformLib::OnlineID(77);

    CompetitionScoreCounter counter;
    EXPECT_FALSE(counter.IsActive());
    struct Step {
        const CompetitionHandler::Competition* competition;
        long long score;
        int count;
        const char* text;
    };
    // The count rises when the score moves and also when the competition changes: 950 appears for
    // both targets, yet the switch to the rival makes the text again.
    const Step steps[] = {
        {&own, 900, 1, "Your best\n100 to go"}, {&own, 900, 1, "Your best\n100 to go"},
        {&own, 950, 2, "Your best\n50 to go"},  {&rival, 950, 3, "Mira\n4,050 to go"},
        {&rival, 950, 3, "Mira\n4,050 to go"},  {&rival, 4999, 4, "Mira\n1 to go"},
    };
    for (const Step& step : steps) {
        counter.Update(*step.competition, step.score);
        EXPECT_TRUE(counter.IsActive());
        EXPECT_EQ(counter.GetUpdateCount(), step.count) << step.score;
        EXPECT_EQ(counter.GetKind(), step.competition->kind);
        EXPECT_EQ(Utf8(counter.GetProgressText()), step.text);
    }
    counter.Reset();
    EXPECT_FALSE(counter.IsActive());
    EXPECT_EQ(counter.GetUpdateCount(), 0);
    // 255 stands for no competition followed; the real kinds run from 0 to 8.
    EXPECT_EQ(counter.GetKind(), 255);
    EXPECT_EQ(Utf8(counter.GetProgressText()), "Mira\n1 to go") << "the text stays";
    // Reset forgets the last score as well, so 4,999 counts as new and the count starts again at
    // 1.
    counter.Update(rival, 4999);
    EXPECT_EQ(counter.GetUpdateCount(), 1) << "followed afresh, the same score remakes it";
}

// The seam hands out raw pointers of its interface types. The caller owns them, hence the
// unique_ptr, and the casts check which concrete classes stand behind them.
TEST_F(CompetitionsTest, TheOnlineSeamMakesTheHandlerAndTheCounter) {
    std::unique_ptr<Seams::CompetitionHandler> made(gameOnlineSeam().createCompetitionHandler());
    EXPECT_NE(dynamic_cast<CompetitionHandler*>(made.get()), nullptr);
    std::unique_ptr<Seams::CompetitionScoreCounter> counter(gameOnlineSeam().createCompetitionScoreCounter());
    EXPECT_NE(dynamic_cast<CompetitionScoreCounter*>(counter.get()), nullptr);
}

} // namespace
} // namespace social
} // namespace onlinetest
