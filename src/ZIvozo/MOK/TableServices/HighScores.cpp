/*
 * Answers the table logic's questions about high scores and the running game's legality, and
 * passes on achievements and table guide events. Slots read the host table afresh and reply by
 * signal, so little state is kept between calls. HighScoreInterface reports list entries and
 * decides whether a player's score enters the list. LegalGame::Test is the shared gate:
 * achievements ask it for the ordinary game, LegalStateChecker for the versus one.
 * DefaultHighScoreTable only holds entries filled through its properties, and HowToPlayInterface
 * only declares signals its header methods fire.
 */
#include "ZIvozo/MOK/TableServices/HighScores.h"

#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/MOK/GLTable.h"

// ---- HighScoreInterface ---------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(HighScoreInterface)

void HighScoreInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HighScoreInterface", &HighScoreInterface::Create,
                   false);
    desc.AddSlot<&HighScoreInterface::OngetNumOfHighScores>("getNumOfHighScores");
    desc.AddSlot<&HighScoreInterface::Onreset>("reset");
    desc.AddSlot<&HighScoreInterface::OngetScore>("getScore");
    desc.AddSlot<&HighScoreInterface::OngetInitial>("getInitial");
    desc.AddSlot<&HighScoreInterface::OnevaluateHighScore>("evaluateHighScore");
    // The type named for each signal has to match what its slot emits: long long for the numbers,
    // GLUcs2 for the initials, nothing for notHighScore.
    desc.AddSignal("numOfHighScores", "Qo::s64", SignalnumOfHighScoresIndex());
    desc.AddSignal("score", "Qo::s64", SignalscoreIndex());
    desc.AddSignal("initial", "GLUcs2", SignalinitialIndex());
    desc.AddSignal("inputInitial", "Qo::s64", SignalinputInitialIndex());
    desc.AddSignal("notHighScore", "void", SignalnotHighScoreIndex());
    GLTarget::RegisterTarget(&desc);
}

// Null when the engine is not a GLTable; each slot tests for that.
GLTable* HighScoreInterface::Host() const {
    return dynamic_cast<GLTable*>(engine);
}

void HighScoreInterface::OngetNumOfHighScores() {
    GLTable* table = Host();
    // The signal goes out in every case; with high scores disabled, or no table, the answer is 0.
    long long count = 0;
    if (table && table->GetTweaks().highScoresEnabled)
        count = table->GetLocalHighScores().count;
    EmitValue(SignalnumOfHighScoresIndex(), count);
}

void HighScoreInterface::OngetScore(const long long& i) {
    GLTable* table = Host();
    // An index outside the list gets no answer at all. It is tested at full width before the cast
    // to int, since 4294967296 cut to 32 bits would pass as entry 0.
    if (!table || i < 0 || i >= table->GetLocalHighScores().count)
        return;
    const long long score = table->GetLocalHighScores()[int(i)].score;
    EmitValue(SignalscoreIndex(), score);
}

void HighScoreInterface::OngetInitial(const long long& i) {
    GLTable* table = Host();
    if (!table || i < 0 || i >= table->GetLocalHighScores().count)
        return;
    // A copy: a slot may refill the list while the value travels.
    const GLUcs2 initials(table->GetLocalHighScores()[int(i)].name);
    EmitValue(SignalinitialIndex(), initials);
}

// Ends in one of two signals: notHighScore, or inputInitial with the player's number. The list
// itself is not changed here.
void HighScoreInterface::OnevaluateHighScore(const long long& player) {
    GLTable* table = Host();
    if (!table || !table->GetTweaks().highScoresEnabled) {
        EmitSignal(SignalnotHighScoreIndex());
        return;
    }
    const int number = int(uint32_t(uint64_t(player)));
    BallManagerService* balls = table->GetServices().ballManager;
    // Without a ball manager the score counts as 0, which can still enter a list that is not full.
    const int64_t score = balls ? balls->GetPlayerScore(unsigned(number)) : 0;
    // Signed, as the profile sorts the list: a negative score never passes a stored one.
    const Qo::DynamicArray<HighScoreEntry>& list = table->GetLocalHighScores();
    // A list with fewer than ten entries takes any score, even 0 or a negative one.
    bool enters = list.count < listSize;
    // A full list needs a score strictly above at least one entry. If the lowest is 500, a score
    // of 500 stays out and 501 enters. The whole list is searched, so the test does not depend on
    // its order.
    for (int i = 0; !enters && i < list.count; ++i)
        enters = list[i].score < score;
    if (!enters) {
        EmitSignal(SignalnotHighScoreIndex());
        return;
    }
    // The play table, the display colour and the interface are switched to this player before
    // inputInitial is sent, so that handlers asking for initials find the right player selected.
    // Without a play table the first two steps are skipped and the signal still goes out.
    if (PlayTable* played = table->GetPlayTable()) {
        played->onPlayerChange(number);
        table->SetMultiDotmatrixColor(played->multiPlayerIndex(number));
    }
    GLInterface::Get()->OnPlayerChange(number);
    EmitValue(SignalinputInitialIndex(), (long long)number);
}

// ---- DefaultHighScoreTable --------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(DefaultHighScoreTable)

void DefaultHighScoreTable::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DefaultHighScoreTable",
                   &DefaultHighScoreTable::Create, false);
    // The array size is set to the same entryCount that sizes Entry and the property array below;
    // the three must stay equal.
    desc.SetMultiSizes(entryCount);
    static GLUcs2PVP entry;
    desc.AddPropertyArray<&DefaultHighScoreTable::SetEntry, &DefaultHighScoreTable::GetEntry>(
        "Entry_", entryCount, 0, &entry, GLConstants::propertyFlagSerializable);
    GLTarget::RegisterTarget(&desc);
}

// ---- the legality of the running game ------------------------------------------------------------------

bool LegalGame::Test(GLTable* table, bool versus) {
    // Accepts a null table and answers false, so callers can pass the result of a failed cast
    // directly.
    if (!table || !table->IsFactorySettings() || table->GetLegalState() != 0)
        return false;
    const MOKMultiplayerMode mode = table->GetMultiplayerMode();
    // The versus test accepts modes 1 and -1, the ordinary one only mode 0. A game in mode 1
    // therefore passes for LegalStateChecker and fails for achievements.
    if (versus ? (mode != 1 && mode != -1) : mode != 0)
        return false;
    NudgeManagerService* nudge = table->GetServices().nudgeManager;
    // A table without a nudge manager can't report a tilt and counts as not tilted.
    return !nudge || !nudge->IsTilted();
}

// ---- AchievementAndTrophyBox ------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(AchievementAndTrophyBox)

void AchievementAndTrophyBox::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "AchievementAndTrophyBox",
                   &AchievementAndTrophyBox::Create, false);
    // The default is the unset marker rather than 0, because 0 is a valid achievement index.
    static GLInt64PVP index(GLConstants::invalidS64);
    desc.AddProperty<&AchievementAndTrophyBox::Setindex, &AchievementAndTrophyBox::Getindex>(
        "index", &index, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&AchievementAndTrophyBox::Onearned>("earned");
    desc.AddSlot<&AchievementAndTrophyBox::OngetAvailabilityStatus>("getAvailabilityStatus");
    desc.AddSignal("availailityStatus", "bool", SignalavailailityStatusIndex());
    GLTarget::RegisterTarget(&desc);
}

void AchievementAndTrophyBox::Onearned() {
    GLTable* table = dynamic_cast<GLTable*>(engine);
    // A true result also proves the table is not null, which the next step relies on.
    if (!LegalGame::Test(table, false))
        return;
    PlayTable* played = table->GetPlayTable();
    if (!played)
        return;
    // An unset or foreign index would earn another achievement (the unset value's low bits
    // are 0): the logic's fault is named once and nothing is earned.
    if (index < 0 || index >= played->achievementCount) {
        if (!m_BadIndexLogged && log_table.isEnabled(Qo::LogLevel_WARNING)) {
            if (index == GLConstants::invalidS64)
                log_table.log_(Qo::LogLevel_WARNING,
                               "Table logic: %n: achievement index not set; nothing earned",
                               id.GetPureString());
            else
                log_table.log_(Qo::LogLevel_WARNING,
                               "Table logic: %n: achievement index %n is none of the table's; nothing earned",
                               id.GetPureString(), Qo::fs64(index));
        }
        // Set even when warnings are disabled, so enabling them later does not bring the message
        // back. The flag covers both messages: after one bad index, another is refused silently.
        m_BadIndexLogged = true;
        return;
    }
    // The range test above keeps the index below achievementCount, so the cast to int loses
    // nothing.
    played->achievementEarned(int(index));
}

void AchievementAndTrophyBox::OngetAvailabilityStatus() {
    // Without a table this is false, so the logic still gets an answer. It is the same test
    // Onearned applies, without looking at the achievement index.
    const bool available = LegalGame::Test(dynamic_cast<GLTable*>(engine), false);
    EmitValue(SignalavailailityStatusIndex(), available);
}

// ---- LegalStateChecker --------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(LegalStateChecker)

void LegalStateChecker::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "LegalStateChecker", &LegalStateChecker::Create,
                   false);
    desc.AddSlot<&LegalStateChecker::OngetAvailabilityStatus>("getAvailabilityStatus");
    desc.AddSignal("availailityStatus", "bool", SignalavailailityStatusIndex());
    GLTarget::RegisterTarget(&desc);
}

void LegalStateChecker::OngetAvailabilityStatus() {
    // The versus form of the test: an ordinary game in mode 0 answers false here.
    const bool available = LegalGame::Test(dynamic_cast<GLTable*>(engine), true);
    EmitValue(SignalavailailityStatusIndex(), available);
}

// ---- HowToPlayInterface -------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(HowToPlayInterface)

void HowToPlayInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // No slots are added, as control runs the other way: the host calls Start, Page and Finish,
    // and the logic listens to the signals.
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HowToPlayInterface", &HowToPlayInterface::Create,
                   false);
    desc.AddSignal("start", "void", SignalstartIndex());
    desc.AddSignal("page", "Qo::s64", SignalpageIndex());
    desc.AddSignal("finish", "void", SignalfinishIndex());
    GLTarget::RegisterTarget(&desc);
}
