/*
 * Turns points into awards, keeps the running score and shows the largest award as pop-ups. A
 * Score finds the board through the table's services and hands it the points with its node's
 * space. The board multiplies them, updates the total, the log and the table's top score, and
 * returns a text that Score signals on. LaunchScoreFor later reads that top score, shows it and
 * clears it. ScoreBoard::Initialize must run before awards, because it sets the table pointer that
 * statistics and top score depend on.
 */
#include "ZIvozo/MOK/MOKScoreboard.h"

#include <cmath>

#include "App/UserProfile.h"
#include "Physics/Ball.h"
#include "Qo/Space.h"
#include "Qo/Ucs2.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/MOK/GLTable.h"

namespace {

// The 64-bit value of a rounded product: saturated at both ends, 0 for not a number.
long long Saturate(double value) {
    // Not a number is the one value unequal to itself; it has to go first, as it would pass both
    // range tests and reach the cast.
    if (value != value)
        return 0;
    // As a double this constant is 2 to the 63rd, the first value too large for the result, hence
    // the test with equality.
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return (long long)value;
}

long long WrapAdd(long long a, long long b) {
    // Added as unsigned because signed overflow is undefined in C++, while unsigned sums wrap.
    return (long long)((unsigned long long)a + (unsigned long long)b);
}

// The UTF-8 form of a score text for the pop-up queue; empty when it does not fit.
Qo::PureString Utf8(const GLUcs2& text, unsigned char* buffer, int size) {
    const int n = Qo::Utf8Util::encode(text.GetText(), text.GetLength(), buffer, size);
    return Qo::PureString(reinterpret_cast<const char*>(buffer), n < 0 ? 0 : n);
}

} // namespace

// ---- ArcadeFX -----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ArcadeFX)

void ArcadeFX::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ArcadeFX", &ArcadeFX::Create, false);
    GLTarget::RegisterTarget(&desc);
}

// ---- ScoreBoard ---------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ScoreBoard)

void ScoreBoard::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*ArcadeFX::GetDescStatic(), registered, "ScoreBoard", &ScoreBoard::Create, false);
    // Static, so that the addresses given to AddProperty stay valid after this function returns.
    static GLBoolPVP p_Enabled(true);
    static GLInt64PVP p_BestOneMinute(0);
    static GLInt64PVP p_Score(0);
    static GLFloatPVP p_Time(0.0f);
    static GLFloatPVP p_ScoreMultiplyer(1.0f);
    static GLScoreListPVP p_ScoreList;
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&ScoreBoard::SetEnabledProperty, &ScoreBoard::GetEnabled>("Enabled", &p_Enabled, saved);
    desc.AddProperty<&ScoreBoard::SetBestOneMinute, &ScoreBoard::GetBestOneMinute>("BestOneMinute",
                                                                                   &p_BestOneMinute, saved);
    desc.AddProperty<&ScoreBoard::SetScore, &ScoreBoard::GetScore>("Score", &p_Score, saved);
    desc.AddProperty<&ScoreBoard::SetTime, &ScoreBoard::GetTime>("Time", &p_Time, saved);
    desc.AddProperty<&ScoreBoard::SetScoreMultiplyer, &ScoreBoard::GetScoreMultiplyer>(
        "ScoreMultiplyer", &p_ScoreMultiplyer, saved);
    desc.AddProperty<&ScoreBoard::SetScoreList, &ScoreBoard::GetScoreList>("ScoreList", &p_ScoreList, saved);
    desc.AddSlot<&ScoreBoard::Onreset>("reset");
    desc.AddSlot<&ScoreBoard::OnsetMultiplyer>("setMultiplyer");
    desc.AddSlot<&ScoreBoard::OnresetMultiplyer>("resetMultiplyer");
    desc.AddSignal("score", "Qo::s64", SignalscoreIndex());
    desc.AddSignal("scoreAdded", "Qo::s64", SignalscoreAddedIndex());
    GLTarget::RegisterTarget(&desc);
}

ScoreBoard::~ScoreBoard() {
    ScoreList.destroy();
}

float ScoreBoard::Now() const {
    return engine ? engine->GetTime() : 0.0f;
}

// The logic file's Enabled, Score, multiplier, Time and BestOneMinute are overwritten; the
// log is kept.
void ScoreBoard::Initialize() {
    Reset();
    // Null when the engine is not a GLTable; AddScore then still counts the score but skips
    // statistics and top score.
    table = dynamic_cast<GLTable*>(engine);
    popupsOn = true;
    Enabled = true;
    Time = 0.0f;
    BestOneMinute = 0;
}

void ScoreBoard::Reset() {
    Score = 0;
    ScoreMultiplyer = 1.0f;
    Enabled = true;
}

void ScoreBoard::SetArcadeFXs(unsigned flags) {
    // Flags 4 to 7 turn the pop-ups on, 0 to 3 turn them off. Initialize turns them on again, so
    // the flags have to be applied after it.
    popupsOn = (flags & popupsFlag) != 0;
}

long long ScoreBoard::Multiply(long long points) const {
    const double multiplier = double(ScoreMultiplyer);
    // Whole multipliers avoid floating point for the points themselves, so large awards keep every
    // digit. With 3.0 the factor is 3.5 cut to 3, and 1000 points give 3000.
    if (multiplier - std::trunc(multiplier) == 0.0) {
        const long long factor = Saturate(double(ScoreMultiplyer + 0.5f));
        return (long long)((unsigned long long)points * (unsigned long long)factor);
    }
    // Single precision on purpose: replays and recorded awards follow this product.
    const float product = float(points) * ScoreMultiplyer;
    // 1001 points at 1.5 make 1501.5, and the added half brings 1502. A float holds 24 significant
    // bits, so products above 16777216 can lose their last digits.
    return Saturate(double(product + 0.5f));
}

GLUcs2 SignedPoint2Str(GLEngine* engine, long long points, bool millions) {
    if (points >= 0)
        return Point2Str(engine, (unsigned long long)points, millions);
    // Subtracting from unsigned zero gives the magnitude even of the lowest 64-bit value, whose
    // signed negation would overflow. For -250 it gives 250.
    const GLUcs2 magnitude = Point2Str(engine, 0ull - (unsigned long long)points, millions);
    Qo::DynamicArray<unsigned short> units;
    units.add('-');
    units.addArray(magnitude.GetText(), magnitude.GetLength());
    GLUcs2 text;
    text.Set(units.items, unsigned(units.count));
    units.destroy();
    return text;
}

GLUcs2 ScoreBoard::AddScore(long long points, Qo::Fp::Space* space, bool convertMillion) {
    if (!Enabled)
        return GLUcs2();
    const long long award = Multiply(points);
    // Statistics are fed before the zero test below, so an award of 0 reaches them too, though it
    // changes nothing on the board.
    if (table && table->GetMultiplayerFlag() == 0) {
        const float begin = table->GetGameBeginTime();
        // A negative begin time counts as time 0; otherwise a game begun at 12 with the clock at
        // 20 gives 8.
        const double time = begin < 0.0f ? 0.0 : double(Now() - begin);
        table->GetStatistics().AddScore(time, (uint64_t)award);
    }
    if (award == 0)
        return GLUcs2();
    // The total is updated before either signal goes out, so a slot that reads the board sees the
    // new score. The scoreAdded signal comes first, from UpdateScoreList, then score.
    Score = WrapAdd(Score, award);
    UpdateScoreList(award);
    EmitValue(SignalscoreIndex(), Score);
    // An equal award does not replace the earlier one, so the first keeps its space for the
    // pop-up.
    if (table && award > table->GetTopScore())
        table->SetTopScore(award, space);
    return AwardText(award, convertMillion);
}

void ScoreBoard::UpdateScoreList(long long award) {
    // Sent before the award enters the log, so a slot reading ScoreList or BestOneMinute here
    // still finds the old state.
    EmitValue(SignalscoreAddedIndex(), award);
    const float now = Now();
    ScoreList.add(ScoreboardEntry{award, now});
    // At time 100 the limit is 40: an entry from 39.9 has expired, one from exactly 40 still
    // counts.
    const float limit = now + -oneMinute;
    long long sum = 0;
    int lastExpired = -1;
    for (int i = 0; i < ScoreList.count; ++i) {
        if (ScoreList[i].value < limit)
            lastExpired = i;
        else
            sum = WrapAdd(sum, ScoreList[i].score);
    }
    // Kept as a maximum, so negative awards or expiring entries cannot lower it.
    if (sum > BestOneMinute)
        BestOneMinute = sum;
    // The last expired entry stays first; it counts in no later sum.
    if (lastExpired > 0) {
        // With entries at 10, 20, 50 and 100 and the clock at 100, the last expired index is 1.
        // All move down by one and the list shrinks to 20, 50 and 100. Copying upwards is right
        // because each target lies below its source.
        for (int i = lastExpired; i < ScoreList.count; ++i)
            ScoreList[i - lastExpired] = ScoreList[i];
        ScoreList.resize(ScoreList.count - lastExpired);
    }
}

void ScoreBoard::StartScoreLog() {
    // GetScoreSpeed measures from this moment. Score itself is left as it is.
    Time = Now();
    ScoreList.removeAll();
    BestOneMinute = 0;
}

float ScoreBoard::GetScoreSpeed() const {
    const float elapsed = Now() - Time;
    // Keeps the division from a zero or tiny time, and also answers 0 when the clock stands before
    // Time. A score of 6000 after 30 seconds gives 200 per second.
    if (elapsed < 1e-6f)
        return 0.0f;
    return float(Score) / elapsed;
}

long long ScoreBoard::LaunchScoreFor(GLTable* host) {
    if (!host)
        return 0;
    // The user's two thresholds: below the first no pop-up is shown, and from the second on
    // addScore3d is told that the award is a major one.
    const long long popup = userProfile.popupScore();
    const long long major = userProfile.majorPopupScore();
    const long long top = host->GetTopScore();
    if (top < 1)
        return 0;
    PlayTable* playTable = host->GetPlayTable();
    if (popupsOn && playTable) {
        unsigned char buffer[textBufferSize];
        Qo::Fp::Space* space = host->GetTopScoreSpace();
        if (space) {
            // An award with a space is shown whole at that node, whatever balls are in play.
            if (top >= popup) {
                const Qo::PureString text = Utf8(AwardText(top, false), buffer, textBufferSize);
                playTable->addScore3d(text, top >= major, space->currentWorldMatrix());
            }
        } else {
            BallManagerService* balls = host->GetServices().ballManager;
            const uint32_t inPlay = balls ? balls->BallsInTable() : 0;
            const long long count = GetBitNum(int(inPlay));
            // Guards the division against no balls, and keeps the share at 1 or more.
            if (count >= 1 && top > count) {
                // The remainder is dropped from the display: 1000 over three balls shows 333 on
                // each, while the function still returns 1000. The thresholds are compared with
                // the share, not with the whole award.
                const long long share = top / count;
                const Qo::PureString text = Utf8(AwardText(share, false), buffer, textBufferSize);
                for (int n = 0; n < 32; ++n) {
                    // Bit n stands for ball n, so a mask of 5 picks balls 0 and 2.
                    if (!(inPlay & (1u << n)) || share < popup)
                        continue;
                    // Balls the host lacks, or without a simulated ball, show nothing.
                    BallService* ball = host->GetBall(n);
                    Physics::Ball* body = ball ? ball->GetPhysicsBall() : nullptr;
                    if (body)
                        playTable->addScore3d(text, share >= major, *body);
                }
            }
        }
    }
    // Cleared even when nothing was shown; otherwise an old large award would keep later, smaller
    // ones from becoming the top score.
    host->ClearTopScore();
    return top;
}

// ---- Score ----------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Score)

void Score::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Score", &Score::Create, false);
    static GLInt64PVP p_Score(1000);
    static GLGeometryPVPTable p_geometry;
    static GLBoolPVP p_convertMillion(true);
    static GLBoolPVP p_upperCase(false);
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&Score::SetScore, &Score::GetScore>("Score", &p_Score, saved);
    // Registered without the serializable flag that the other three properties carry.
    desc.AddProperty<&Score::Setgeometry, &Score::Getgeometry>("geometry", &p_geometry, 0);
    desc.AddProperty<&Score::SetconvertMillion, &Score::GetconvertMillion>("convertMillion",
                                                                           &p_convertMillion, saved);
    desc.AddProperty<&Score::SetupperCase, &Score::GetupperCase>("upperCase", &p_upperCase, saved);
    desc.AddSlot<&Score::OnsetScore>("setScore");
    desc.AddSlot<&Score::OnaddScore>("addScore");
    desc.AddSlot<&Score::Onpoint>("point");
    desc.AddSignal("addedScore", "GLUcs2", SignaladdedScoreIndex());
    desc.AddSignal("noScore", "void", SignalnoScoreIndex());
    GLTarget::RegisterTarget(&desc);
}

Score::~Score() {
    geometry.Clear();
}

// A name the model lacks is logged by the look-up; the award then shows on the balls.
void Score::InitializeGeometry() {
    initialPoints = points;
    // Stays null when the engine is no table factory or no name is set. LaunchScoreFor takes a
    // null space as the sign to use the balls.
    space = nullptr;
    TableFactoryInterface* factory = dynamic_cast<TableFactoryInterface*>(engine);
    if (factory && !geometry.isEmpty())
        space = factory->GetSpaceByName(geometry);
}

void Score::Initialize() {
    // Remembers the points that Reset brings back after the setScore slot has changed them.
    initialPoints = points;
}

void Score::Reset() {
    points = initialPoints;
}

void Score::Award(long long value) {
    // Each step may give null; the text then stays empty and the award ends in noScore.
    GLTable* table = dynamic_cast<GLTable*>(engine);
    ScoreBoard* board = table ? dynamic_cast<ScoreBoard*>(table->GetServices().scoreBoard) : nullptr;
    GLUcs2 text;
    if (board)
        text = board->AddScore(value, space, convertMillion);
    if (upperCase && !text.IsEmpty()) {
        // ASCII letters only: a localised word keeps its other characters.
        Qo::DynamicArray<unsigned short> units;
        units.addArray(text.GetText(), text.GetLength());
        for (unsigned short& c : units)
            if (c >= 'a' && c <= 'z')
                c = (unsigned short)(c - 'a' + 'A');
        text.Set(units.items, unsigned(units.count));
        units.destroy();
    }
    // An empty text is the board's sign that it took nothing, so no separate result is needed.
    // Exactly one of the two signals goes out for each call.
    if (text.IsEmpty()) {
        EmitSignal(SignalnoScoreIndex());
        return;
    }
    EmitValue(SignaladdedScoreIndex(), text);
}

// ---- registration -----------------------------------------------------------------------------

namespace {

const GLTypeRegistrar scoreboardClasses[] = {
    GL_TYPE_REGISTRAR(ArcadeFX),
    GL_TYPE_REGISTRAR(ScoreBoard),
    GL_TYPE_REGISTRAR(Score),
};

} // namespace

GL_REGISTER_TYPES(scoreboardClasses);
