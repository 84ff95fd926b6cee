/*
 * Adjusts a game's ball-save time and ball count, and ends a game early once a score or play time
 * is reached. Process watches for that end and either fires the game-end event at once or tilts
 * the table so that the ball in play is lost. In the second case OnBalloutFinished fires the event
 * if the condition still holds. Save and Load keep the settings and the progress of such an ending
 * in the saved game, with Load also accepting older layouts.
 */
#include "ZIvozo/MOK/Tweaks.h"

#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/Nudge.h"

#include <float.h>

namespace {

// One byte holding the low byte of a value; read back as 0 to 255.
void WriteLowByte(DataBufferIOHandler& out, int32_t value) {
    // Only 0 to 255 survives the round trip: 300 is written as 44 and comes back as 44.
    out.se_write<uint8_t>(uint8_t(uint32_t(value) & 0xFF));
}
int32_t ReadByteValue(DataBufferIOHandler& in) {
    return int32_t(in.se_read<uint8_t>());
}
void WriteBool(DataBufferIOHandler& out, bool value) {
    out.se_write<uint8_t>(value ? 1 : 0);
}
bool ReadBool(DataBufferIOHandler& in) {
    return in.se_read<uint8_t>() != 0;
}

// The float's four bytes as held in memory.
void WriteRawFloat(DataBufferIOHandler& out, float value) {
    out.WriteBytes(&value, 4);
}
float ReadRawFloat(DataBufferIOHandler& in) {
    // A short buffer is marked as failed and gives 0 without a partial read.
    if (in.GetBytesLeft() < 4) {
        in.SetFailed();
        return 0.0f;
    }
    float value = 0.0f;
    in.ReadBytes(&value, 4);
    return value;
}

} // namespace

// ---- the three override records --------------------------------------------------------------

float MOKBallSaveOverride::GetLength(float length) const {
    // Mode 2 makes the ball save practically endless and mode 1 scales it, so factor 0.5 turns 10
    // into 5. Other modes leave the length alone.
    if (mode == 2)
        return FLT_MAX;
    if (mode == 1)
        return factor * length;
    return length;
}

void MOKBallSaveOverride::Save(DataBufferIOHandler& out) const {
    WriteLowByte(out, mode);
    WriteRawFloat(out, factor);
}

void MOKBallSaveOverride::Load(DataBufferIOHandler& in, int version) {
    (void)version;
    mode = ReadByteValue(in);
    factor = ReadRawFloat(in);
}

int32_t MOKBallNumberOverride::GetBallNum(int32_t number) const {
    if (mode == 2)
        return value;
    if (mode == 1)
        return int32_t(uint32_t(value) + uint32_t(number));
    return number;
}

void MOKBallNumberOverride::Save(DataBufferIOHandler& out) const {
    WriteLowByte(out, mode);
    WriteLowByte(out, value);
}

void MOKBallNumberOverride::Load(DataBufferIOHandler& in, int version) {
    (void)version;
    mode = ReadByteValue(in);
    value = ReadByteValue(in);
}

void MOKSpecialGameEnd::Save(DataBufferIOHandler& out) const {
    WriteLowByte(out, mode);
    out.se_write<int64_t>(threshold);
}

void MOKSpecialGameEnd::Load(DataBufferIOHandler& in, int version) {
    (void)version;
    mode = ReadByteValue(in);
    threshold = in.se_read<int64_t>();
}

// ---- MOKTweaks ------------------------------------------------------------------------------

MOKTweaks& MOKTweaks::operator=(const MOKTweaks& other) {
    if (this == &other)
        return *this;
    // Members are copied by hand, so a new one must be added here. ownerTable is copied too, but
    // m_MissingLogged is not: the target keeps its own record of having warned.
    gameEndEvent.Share(other.gameEndEvent);
    specialEndReached = other.specialEndReached;
    specialEndTilted = other.specialEndTilted;
    ownerTable = other.ownerTable;
    forceFactorySettings = other.forceFactorySettings;
    highScoresEnabled = other.highScoresEnabled;
    noExtraBalls = other.noExtraBalls;
    instantBallout = other.instantBallout;
    extraPerBall = other.extraPerBall;
    ballSave = other.ballSave;
    ballNumber = other.ballNumber;
    specialGameEnd = other.specialGameEnd;
    return *this;
}

void MOKTweaks::LogMissing(const char* what) {
    // One warning per object covers all missing services. Process tries again on later calls and
    // would otherwise repeat it each time.
    if (m_MissingLogged)
        return;
    m_MissingLogged = true;
    if (log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "Special game end: the table has no %n; nothing done",
                       Qo::PureString(what));
}

bool MOKTweaks::SpecialEndHolds() {
    if (!ownerTable || (specialGameEnd.mode != 1 && specialGameEnd.mode != 2))
        return false;
    if (specialGameEnd.mode == 1)
        return ownerTable->GetScore() >= specialGameEnd.threshold;
    // Mode 2 compares play time in the table's own time unit: begin 20 and time 80 reach a
    // threshold of 60. A negative begin counts as no time played.
    const float begin = ownerTable->GetGameBeginTime();
    const float playTime = begin < 0.0f ? 0.0f : ownerTable->GetTime() - begin;
    return double(specialGameEnd.threshold) <= double(playTime);
}

void MOKTweaks::FireGameEnd() {
    // The flags are cleared only after the event, and clearing specialEndReached lets Process
    // detect an ending again.
    gameEndEvent.Trigger();
    specialEndReached = false;
    specialEndTilted = false;
}

void MOKTweaks::Process() {
    if (specialEndReached || !SpecialEndHolds())
        return;
    // ownerTable cannot be null here, because SpecialEndHolds returns true only with an owner.
    const MOKServices& services = ownerTable->GetServices();
    auto* launcher = dynamic_cast<TweaksLauncherService*>(services.ballManager);
    TweaksTiltService* tilt = dynamic_cast<TweaksTiltService*>(services.nudgeManager);
    if (auto* nudge = tilt ? nullptr : dynamic_cast<NudgeManager*>(services.nudgeManager))
        tilt = &nudge->GetTweaksTilt();
    // Checked before specialEndReached is set, so a missing service leaves the ending pending for
    // the next call.
    if (!launcher || !tilt) {
        LogMissing(!launcher ? "BallManager launcher" : "NudgeManager");
        return;
    }
    specialEndReached = true;
    if (launcher->GetLaunchSequenceInitiated() == 2 && !launcher->GetAutoLaunch()) {
        FireGameEnd();
        return;
    }
    const float limit = tilt->GetTiltLimit();
    // Records whether this ending causes the tilt, so it must be worked out before SetTilt. With
    // limit 3, a tilt of 1 gives true and a tilt of 3 gives false; a limit of 0 or less gives
    // true.
    specialEndTilted = limit <= 0.0f || tilt->GetTilt() < limit;
    tilt->SetTilt(limit);
    tilt->TiltActivated(true);
}

void MOKTweaks::OnBalloutStarted() {
    // The score board is switched on only for a tilt this ending caused, and not for the
    // score-based mode 1.
    if (!specialEndTilted || specialGameEnd.mode == 1 || !ownerTable)
        return;
    auto* board = dynamic_cast<TweaksScoreBoardService*>(ownerTable->GetServices().scoreBoard);
    if (!board) {
        LogMissing("ScoreBoard");
        return;
    }
    board->SetEnabled(true);
}

void MOKTweaks::OnBalloutFinished() {
    // Tests the condition afresh instead of specialEndReached, so an ending first met during the
    // ballout also counts.
    if (SpecialEndHolds())
        FireGameEnd();
}

void MOKTweaks::Save(DataBufferIOHandler& out) const {
    // The order of these writes is the saved format; Load must read in the same order.
    WriteBool(out, forceFactorySettings);
    ballSave.Save(out);
    ballNumber.Save(out);
    WriteBool(out, noExtraBalls);
    WriteBool(out, instantBallout);
    WriteLowByte(out, extraPerBall);
    WriteBool(out, highScoresEnabled);
    WriteBool(out, specialEndReached);
    WriteBool(out, specialEndTilted);
    specialGameEnd.Save(out);
}

void MOKTweaks::Load(DataBufferIOHandler& in, int version) {
    using namespace GLConstants;
    // A save older than the first record has nothing to read, so the members keep their values.
    if (!savedWith(version, tweaksLegacyRecord))
        return;
    if (!savedWith(version, tweaksRecord)) {
        forceFactorySettings = false;
        // The legacy record has no modes and puts the ball number before the ball-save factor.
        // Mode 1 is set for both: a stored 2 and 1.5 mean two more balls and 1.5 times the save
        // time.
        ballNumber.mode = 1;
        ballNumber.value = ReadByteValue(in);
        ballSave.mode = 1;
        ballSave.factor = ReadRawFloat(in);
        noExtraBalls = false;
        instantBallout = false;
        extraPerBall = ReadByteValue(in);
        return;
    }
    forceFactorySettings = ReadBool(in);
    ballSave.Load(in, version);
    ballNumber.Load(in, version);
    // Reading these from a save without them would shift every later field, so they are skipped
    // and keep their present values.
    if (savedWith(version, tweaksBalloutSwitches)) {
        noExtraBalls = ReadBool(in);
        instantBallout = ReadBool(in);
    }
    extraPerBall = ReadByteValue(in);
    if (savedWith(version, tweaksSpecialGameEnd)) {
        highScoresEnabled = ReadBool(in);
        specialEndReached = ReadBool(in);
        specialEndTilted = ReadBool(in);
        specialGameEnd.Load(in, version);
    }
}
