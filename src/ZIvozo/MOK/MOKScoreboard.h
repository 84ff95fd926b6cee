#pragma once

// The score board and the playfield score text. Every award of a table passes through the
// table's one ScoreBoard: it applies the multiplier, adds the award to the score, feeds the
// game statistics and the one-minute log, and remembers the frame's largest award, which
// LaunchScore shows once per frame as a 3-D score pop-up where it was scored or on every
// ball in play. A Score object awards points tied to a node of the table model and hands
// the award's text on to the logic.

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"
#include "ZIvozo/MOK/MOKServices.h"
#include "ZIvozo/MOK/Tweaks.h"

#include <stdint.h>

class GLTable;

namespace Qo {
namespace Fp {
class Space;
}
} // namespace Qo

// The text of a score or award: the number formatter takes magnitudes only, so a negative
// one is "-" and its magnitude.
GLUcs2 SignedPoint2Str(GLEngine* engine, long long points, bool millions);

// The base of the objects that follow the user's arcade-effect flags (bit 0 ball collision
// particles, bit 1 vapour trail, bit 2 score pop-ups, bit 3 enhanced-device effects). A
// plain "ArcadeFX" object ignores them.
class ArcadeFX : public GLTarget, public ArcadeFXService {
    GL_DECLARE_TARGET(ArcadeFX)
public:
    static constexpr unsigned popupsFlag = 4;
    void SetArcadeFXs(unsigned) override {}
};

class ScoreBoard : public ArcadeFX, public ScoreBoardService, public TweaksScoreBoardService {
    GL_DECLARE_TARGET(ScoreBoard)
public:
    // The window of the best one-minute score, seconds.
    static constexpr float oneMinute = 60.0f;
    // Room for a score text in UTF-8.
    static constexpr int textBufferSize = 1024;

    GL_SIGNAL_INDEX(score)
    GL_SIGNAL_INDEX(scoreAdded)

    ~ScoreBoard() override;

    void Initialize() override;
    // Score 0, multiplier 1, enabled; the log and the best one-minute score stay.
    void Reset() override;
    void SetArcadeFXs(unsigned flags) override;

    // Takes one award and answers its display text; empty when the award was not taken
    // (board disabled, or 0 after the multiplier).
    GLUcs2 AddScore(long long points, Qo::Fp::Space* space, bool convertMillion);
    // The award the multiplier makes of the points: whole multipliers in 64-bit integers
    // (wrapping), others as a single-precision product rounded half up, saturated to the
    // 64-bit range; not a number gives 0.
    long long Multiply(long long points) const;
    // Shows the frame's largest award as pop-ups and answers it (0 when there was none).
    long long LaunchScoreFor(GLTable* table);
    void LaunchScore(GLTable* table) override { LaunchScoreFor(table); }
    void StartScoreLog();
    float GetScoreSpeed() const;
    void UpdateScoreList(long long award);
    GLUcs2 AwardText(long long award, bool convertMillion) {
        return SignedPoint2Str(engine, award, convertMillion);
    }

    // The special game end marks the board.
    void SetEnabled(bool on) override { Enabled = on; }

    void Onreset() { Reset(); }
    void OnsetMultiplyer(const float& v) { ScoreMultiplyer = v; }
    void OnresetMultiplyer() { ScoreMultiplyer = 1.0f; }

    void SetEnabledProperty(const bool& v) { Enabled = v; }
    const bool& GetEnabled() const { return Enabled; }
    void SetBestOneMinute(const long long& v) { BestOneMinute = v; }
    const long long& GetBestOneMinute() const { return BestOneMinute; }
    void SetScore(const long long& v) { Score = v; }
    const long long& GetScore() const { return Score; }
    void SetTime(const float& v) { Time = v; }
    const float& GetTime() const { return Time; }
    void SetScoreMultiplyer(const float& v) { ScoreMultiplyer = v; }
    const float& GetScoreMultiplyer() const { return ScoreMultiplyer; }
    void SetScoreList(const Qo::DynamicArray<ScoreboardEntry>& v) { ScoreList = v; }
    const Qo::DynamicArray<ScoreboardEntry>& GetScoreList() const { return ScoreList; }
    bool GetPopupsOn() const { return popupsOn; }

    // ---- fields, in this order ------------------------------------------------------------
    bool Enabled = true;
    long long BestOneMinute = 0;
    long long Score = 0;
    float Time = 0.0f;
    float ScoreMultiplyer = 1.0f;
    Qo::DynamicArray<ScoreboardEntry> ScoreList;
    GLTable* table = nullptr;
    bool popupsOn = true;

private:
    float Now() const;
};

class Score : public GLTarget {
    GL_DECLARE_TARGET(Score)
public:
    GL_SIGNAL_INDEX(addedScore)
    GL_SIGNAL_INDEX(noScore)

    ~Score() override;

    void InitializeGeometry() override;
    void Initialize() override;
    void Reset() override;

    // Awards the points on the table's score board: "addedScore" with the text when it took
    // them, "noScore" otherwise (no board included).
    void Award(long long points);
    void OnsetScore(const long long& v) { points = v; }
    void OnaddScore(const long long& v) { Award(v); }
    void Onpoint() { Award(points); }

    void SetScore(const long long& v) { points = v; }
    const long long& GetScore() const { return points; }
    void Setgeometry(const GLStr& v) { geometry.Set(v); }
    const GLStr& Getgeometry() const { return geometry; }
    void SetconvertMillion(const bool& v) { convertMillion = v; }
    const bool& GetconvertMillion() const { return convertMillion; }
    void SetupperCase(const bool& v) { upperCase = v; }
    const bool& GetupperCase() const { return upperCase; }
    Qo::Fp::Space* GetSpace() const { return space; }

    // ---- fields, in this order ------------------------------------------------------------
    long long points = 1000;
    GLStr geometry;
    bool convertMillion = true;
    bool upperCase = false;
    long long initialPoints = 1000;
    Qo::Fp::Space* space = nullptr;
};
