// The game around the played table: game begin and end with their events, the hot-seat
// result, achievements, the notices, online configuration and metric events, and the played
// table's fields of the table state.

#include "App/Controller.h"
#include "App/ShellSeams.h"
#include "App/StringTable.h"
#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "Qo/InputStream.h"
#include "Qo/OutputStream.h"
#include "Qo/Ucs2.h"
#include "Table/PlayTable.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLBase.h"

#include <stdint.h>
#include <string.h>

namespace {

// Puts the low byte first whatever the machine's own order: 0x0102 in 4 bytes goes out as 02 01 00
// 00. The count may be at most 8, the size of the buffer.
void writeLe(Qo::OutputStream& out, uint64_t value, int bytes) {
    uint8_t b[8];
    for (int i = 0; i < bytes; ++i)
        b[i] = uint8_t(value >> (8 * i));
    out.writeSafe(b, bytes);
}

// The inverse of writeLe(): it starts at the highest byte and shifts upward. A failed read is not
// reported here; loadState() asks the stream once after its last field.
uint64_t readLe(Qo::InputStream& in, int bytes) {
    uint8_t b[8] = {};
    in.fread(b, bytes);
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | b[i];
    return value;
}

} // namespace

// With newGame false, the score, ball count, invalidation and earned achievements survive. In a
// two-table game the first block is skipped even for a new game, while the steps after it still
// run.
void PlayTable::gameBegin_(bool newGame) {
    if (!twoTableGame) {
        if (newGame) {
            score = 0;
            ballsPerGame = 0;
            invalidatedLegalState = -1;
            invalidationNoticePending = false;
        }
        controller.hudTouch = 0;
        resetCompetition();
        Seams::current.guiFrame->resetNotify();
    }
    if (newGame && competitionScoreCounter)
        competitionScoreCounter->resetStatistics();
    earnedAchievements = newGame ? 0 : earnedAchievements;
    gameRunning = true;
    if (hotSeatInterface)
        hotSeatInterface->onGameStarted();
    if (buyIn)
        buyIn->OnGameStarted(gameType, false);
    Seams::current.telemetry->gameStarted();
}

// The metric and telemetry reports need the owner's clock and are left out without an owner. The
// hot-seat interface, when there is one, and the glue are told either way.
void PlayTable::gameEnd(long long endScore, long long bestOneMinute, long long scoreSpeed, int legalState) {
    gameRunning = false;
    if (owner) {
        const float begin = owner->GetGameBeginTimeOfTable();
        // A negative begin time counts as 0 seconds. Otherwise adding 0.5 before the cast rounds
        // to whole seconds: begin 10.0 and now 72.6 give 63.1, so 63.
        const long long playTime = begin < 0.0f ? 0 : (long long)(owner->GetTableTime() - begin + 0.5f);
        generateMetricEventForGameEnd(endScore, playTime, scoreSpeed);
        Seams::current.telemetry->singleGameEnd(endScore, playTime, scoreSpeed, bestOneMinute, false,
                                                legalState);
    }
    if (hotSeatInterface)
        hotSeatInterface->onSingleGameEnd(legalState < 1, endScore, bestOneMinute, scoreSpeed);
    Seams::current.glue->onSingleGameEnd(tableInfo, endScore, bestOneMinute, scoreSpeed, legalState);
    gameOver = true;
    resetCompetition();
    Seams::current.guiFrame->resetNotify();
    Seams::current.telemetry->contentProgress();
}

// The results are handed over last player first: with 3 players the numbers are 3, 2, 1 and the
// scores score3, score2, score1, so each number stays paired with its score.
void PlayTable::endHotseatGame(int players, uint64_t score1, uint64_t score2, uint64_t score3,
                               uint64_t score4) {
    gameRunning = false;
    // The arrays hold four entries. A count outside 2 to 4 only skips the result screen; the game
    // still ends and its telemetry is sent.
    if (players >= 2 && players <= 4) {
        const unsigned long long all[4] = {score1, score2, score3, score4};
        int numbers[4];
        unsigned long long scores[4];
        for (int i = 0; i < players; ++i) {
            numbers[i] = players - i;
            scores[i] = all[players - 1 - i];
        }
        Seams::current.guiFrame->setHotseatResults(numbers, scores, players);
        Seams::current.guiFrame->activateScreen(Qo::PureString("Screens"), Qo::PureString("HSResultScreen"),
                                                0);
    } else if (log_table.isEnabled(Qo::LogLevel_ERROR)) {
        log_table.log_(Qo::LogLevel_ERROR, "Hot-seat game end with %n players: no result shown", players);
    }
    gameOver = true;
    Seams::current.telemetry->addMetricEvent(Qo::PureString("Local Hotseat GameEnd"), nullptr, nullptr, 0);
    Seams::current.telemetry->localHotseatGameEnd();
}

// Reports ranges instead of exact values: the score's first range ends at 100000, those of time
// and speed at 10.
void PlayTable::generateMetricEventForGameEnd(long long endScore, long long playTime, long long scoreSpeed) {
    Qo::EmbeddedString<128> name;
    if (tableInfo)
        name.format(Qo::PureString("%n SinglePlay GameEnd"), Qo::fucs2(tableInfo->name));
    else
        name.set(Qo::PureString(" SinglePlay GameEnd"));
    Qo::EmbeddedString<128> values[3];
    calculateMetricValue(endScore, 0, 100000, values[0]);
    calculateMetricValue(playTime, 0, 10, values[1]);
    calculateMetricValue(scoreSpeed, 0, 10, values[2]);
    const Qo::PureString names[3] = {Qo::PureString("Score"), Qo::PureString("Time"),
                                     Qo::PureString("ScoreSpeed")};
    const Qo::PureString texts[3] = {values[0], values[1], values[2]};
    Seams::current.telemetry->addMetricEvent(name, names, texts, 3);
}

// Doubles the upper bound until the value fits. Value 250000 with low 0 and step 100000 passes
// 100000 and 200000 and ends as 200000 - 400000. A value equal to a bound stays in the lower
// range, so 100000 gives 0 - 100000.
void PlayTable::calculateMetricValue(long long value, long long low, long long step,
                                     Qo::EmbeddedString<128>& out) {
    // Doubling stops before it would overflow; the last range then ends at the largest value.
    while (step > 0 && step < value) {
        low = step;
        if (step > INT64_MAX / 2) {
            step = INT64_MAX;
            break;
        }
        step *= 2;
    }
    out.format(Qo::PureString("%n - %n"), low, step);
}

// The index is the achievement's place in the table, id the number the online side knows. An index
// of 32 or more is refused because earnedAchievements has 32 bits.
void PlayTable::achievementEarned(int index) {
    if (index < 0 || index >= achievementCount || index >= 32 || gameType != 0 || !tableInfo)
        return;
    const int id = index < TableInfo::kAchievements ? tableInfo->systemAchievements[index] : -1;
    if (id == -1 || invalidatedLegalState != -1 || !Seams::current.online->achievementsEnabled())
        return;
    if (earnedAchievements & (1u << index))
        return;
    // The bit is set even when the achievement was unlocked long ago, so the online side is not
    // asked about it again until the mask is cleared.
    earnedAchievements |= 1u << index;
    if (!Seams::current.online->isAchievementUnlocked(id)) {
        Seams::current.online->setAchievementUnlocked(id);
        controller.zeroVibration();
        playAchievementAnimation(index);
    }
}

// The permission falls when the question opens, so it does not come up twice. During a flow change
// only the pending flag is set and the permission stays, so a later call can still open it.
void PlayTable::ActivateFactorySettingsWarningWindow() {
    if (!factoryWarningAllowed)
        return;
    if (Seams::current.guiFrame->flowChangeRunning()) {
        factoryWarningPending = true;
        return;
    }
    factoryQuestion =
        Seams::current.guiFrame->showQuestion(Qo::PureString("NOT_FACTORY_SETTINGS_POPUP"),
                                              Qo::PureString("MBOK"), Qo::PureString("OPERATOR_MENU"));
    factoryWarningAllowed = false;
    factoryWarningPending = false;
    ++factoryWarnings;
}

// A negative event keeps the handle for the next call. Otherwise the handle is cleared before the
// answer is acted on, so a question is handled once; event 1 leads to the operator menu.
void PlayTable::pollFactoryQuestion() {
    if (!factoryQuestion)
        return;
    const int event = Seams::current.guiFrame->questionCloseEvent(factoryQuestion);
    if (event < 0)
        return;
    factoryQuestion = 0;
    if (event == 1)
        FactorySettingsReset();
}

// Resets no setting itself: it asks the owner for the operator menu, and without an owner nothing
// happens.
void PlayTable::FactorySettingsReset() {
    if (owner)
        owner->OpenOperatorMenu();
}

void PlayTable::showLocalizedNotice(const char* topKey, const char* bottomKey) {
    if (StringTable* texts = StringTable::sInstance) {
        setCompetitionNotify(texts->getData(Qo::ConstString(topKey)),
                             texts->getData(Qo::ConstString(bottomKey)));
        return;
    }
    // No string table yet: the keys themselves.
    Qo::Ucs2 top, bottom;
    top.set(topKey, int(strlen(topKey)));
    bottom.set(bottomKey, int(strlen(bottomKey)));
    setCompetitionNotify(top, bottom);
}

// The counter is reset whenever there is nothing to count: no current competition, no running
// game, the target reached, or operatorMenuMode 2. A score equal to the target counts as reached.
void PlayTable::updateCompetitionProgress() {
    Seams::Competition* competition = competitionHandler ? competitionHandler->current() : nullptr;
    if (!competition || !gameRunning) {
        if (competitionScoreCounter)
            competitionScoreCounter->Reset();
        return;
    }
    const long long now = (long long)score;
    if (now >= competition->targetScore) {
        competitionHandler->currentIndex = -1;
        if (competitionScoreCounter)
            competitionScoreCounter->Reset();
    } else if (operatorMenuMode != 2) {
        if (competitionScoreCounter)
            competitionScoreCounter->Update(*competition, now);
    } else if (competitionScoreCounter) {
        competitionScoreCounter->Reset();
    }
}

// Progress is updated before the window is asked, so the counter follows the score even while no
// notice can be shown. At most one notice goes out per call: the invalidation first, then a beaten
// competition, then the next one.
void PlayTable::SetCompetitionInfo() {
    updateCompetitionProgress();
    Seams::GuiFrame& gui = *Seams::current.guiFrame;
    if (!gui.notifyWindowReady())
        return;
    // Only the legal states 1 and 3 have texts; with another state the flag stays set and the
    // competitions get their turn.
    if (invalidationNoticePending && (invalidatedLegalState == 1 || invalidatedLegalState == 3)) {
        if (invalidatedLegalState == 1)
            showLocalizedNotice("CH_INVALIDATED_CAUSE_1_0", "CH_INVALIDATED_CAUSE_1_1");
        else
            showLocalizedNotice("CH_INVALIDATED_CAUSE_3_0", "CH_INVALIDATED_CAUSE_3_1");
        invalidationNoticePending = false;
        return;
    }
    if (!competitionHandler || !gameRunning || operatorMenuMode == 2 || competitionHandler->HasCompetition())
        return;
    const long long now = (long long)score;
    if (Seams::Competition* beaten = competitionHandler->FindBeatenCompetition(now)) {
        setCompetitionNotify(beaten->GetDescTop(true, now), beaten->GetDescBottom(true, now));
        if (beaten->kind == 0)
            Seams::current.telemetry->beatOwnHighscore();
        competitionHandler->currentIndex = -1;
    } else if (Seams::Competition* next = competitionHandler->FindCompetition(now)) {
        setCompetitionNotify(next->GetDescTop(false, now), next->GetDescBottom(false, now));
    }
}

void PlayTable::ResetLocalHighScore() {
    if (!tableInfo)
        return;
    // The list the table shows: a skin variant's is its base table's.
    sTableNodeBase* node = userProfile.tableNode(tableInfo->contextId);
    if (!node)
        return;
    node->highScoreCount = 0;
    node->SetDefaultLocalHighscores(tableInfo->contextId);
    // The reset list is kept like any other change of the profile.
    userProfile.write();
}

OnlineConfigValue PlayTable::GetOnlineConfigValue(const Qo::PureString& name) {
    // The type says which out parameter counts: 0 the integer, 1 the real number, 2 and 4 the
    // text, 3 a flag reduced to 0 or 1. The start value -1 ends in the default case, so a type
    // left unset gives Unknown.
    int type = -1;
    long long integer = 0;
    float real = 0.0f;
    Qo::String text;
    if (!Seams::current.telemetry->telemetryParameter(name, type, integer, real, text))
        return OnlineConfigValue::Unknown;
    switch (type) {
    case 0:
        return OnlineConfigValue(int64_t(integer));
    case 1:
        return OnlineConfigValue(real);
    case 2:
    case 4: {
        GLStr value;
        value.Set(text.getText(), unsigned(text.getLength()));
        return OnlineConfigValue(value);
    }
    case 3:
        return OnlineConfigValue(int64_t(integer != 0 ? 1 : 0));
    default:
        if (log_table.isEnabled(Qo::LogLevel_ERROR))
            log_table.log_(Qo::LogLevel_ERROR, "Online parameter %n has type %n, outside the schema", name,
                           type);
        return OnlineConfigValue::Unknown;
    }
}

void PlayTable::SendMetricEvent(const Qo::PureString& name, const Qo::PureString& value) {
    Seams::current.telemetry->gameplayEvent(Qo::PureString("DiridEvent"), name, value, Qo::PureString(""),
                                            Qo::PureString(""));
}

void PlayTable::SendMetricEvent(GLTarget* object) {
    if (!object || !GLTarget::IsInstanceOf(object->desc, Qo::PureString("MetricEventNG")))
        return;
    const GLStr& event = object->GetProperty<GLStr>(Qo::PureString("EventName"));
    static const char* const names[4] = {"Parameter1", "Parameter2", "Parameter3", "Parameter4"};
    // The parameter list ends at the first empty parameter.
    Qo::PureString parameters[4] = {Qo::PureString(""), Qo::PureString(""), Qo::PureString(""),
                                    Qo::PureString("")};
    for (int i = 0; i < 4; ++i) {
        const GLStr& value = object->GetProperty<GLStr>(Qo::PureString(names[i]));
        if (value.GetLength() <= 0)
            break;
        parameters[i] = Qo::PureString(value.GetText(), value.GetLength());
    }
    Seams::current.telemetry->gameplayEvent(Qo::PureString(event.GetText(), event.GetLength()), parameters[0],
                                            parameters[1], parameters[2], parameters[3]);
}

// Order and widths must match loadState() and add up to stateFieldBytes: 1 + 8 + 4 + 4 + 1 = 18
// bytes. Change all three together.
void PlayTable::saveState(Qo::OutputStream& out) {
    Table::saveState(out);
    writeLe(out, gameRunning ? 1 : 0, 1);
    writeLe(out, score, 8);
    writeLe(out, uint32_t(ballsPerGame), 4);
    // A value of -1 is stored as 0xFFFFFFFF, and the casts in loadState() turn it back into -1.
    writeLe(out, uint32_t(invalidatedLegalState), 4);
    writeLe(out, invalidationNoticePending ? 1 : 0, 1);
}

// Reads its fields into locals before assigning one of them, so a stream that fails here leaves
// these members as they were; the base part has been loaded by then.
bool PlayTable::loadState(Qo::InputStream& in, int version) {
    if (!Table::loadState(in, version))
        return false;
    const bool running = readLe(in, 1) != 0;
    const uint64_t storedScore = readLe(in, 8);
    const int32_t balls = int32_t(uint32_t(readLe(in, 4)));
    const int32_t invalidated = int32_t(uint32_t(readLe(in, 4)));
    const bool pending = readLe(in, 1) != 0;
    if (in.hasFailed())
        return false;
    gameRunning = running;
    countdown = resumeFrames;
    score = storedScore;
    ballsPerGame = balls;
    invalidatedLegalState = invalidated;
    invalidationNoticePending = pending;
    if (buyIn)
        buyIn->OnGameStarted(gameType, false);
    return true;
}
