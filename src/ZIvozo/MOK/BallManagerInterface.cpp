/*
 * Answers table-logic slot calls by reading the ball manager and what it leads to, and hands out a
 * score ranking place by place. In BallManagerInterface a query goes from the slot through
 * m_BallManager to the launcher, the ball saver or the host table, and the result leaves as a
 * signal before the slot returns. Slots return quietly when the manager, launcher or saver they
 * need is missing, so Initialize logs the first gap it finds. Ranking orders the players in Reset;
 * repeated OngetNext calls then walk the places and start over at the end.
 */
#include "ZIvozo/MOK/BallManagerInterface.h"

#include "Table/PlayTable.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/BallSavers.h"

#include <stdint.h>

// ---- BallManagerInterface ------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BallManagerInterface)

void BallManagerInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef BallManagerInterface C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BallManagerInterface", &C::Create, false);
    desc.AddSlot<&C::OngetBallSaverStatus>("getBallSaverStatus");
    desc.AddSlot<&C::OngetBallSaver_Once>("getBallSaver_Once");
    desc.AddSlot<&C::OngetBallSaver_remainingTime>("getBallSaver_remainingTime");
    desc.AddSlot<&C::OnstartBallSaver>("startBallSaver");
    desc.AddSlot<&C::OnstartBallSaverOnce>("startBallSaverOnce");
    desc.AddSlot<&C::OnstartBallSaverOnceAtTime>("startBallSaverOnceAtTime");
    desc.AddSlot<&C::OnsaveBallOff>("saveBallOff");
    desc.AddSlot<&C::OnextraBallReached>("extraBallReached");
    desc.AddSlot<&C::OnlauncANewBall>("launcANewBall");
    desc.AddSlot<&C::OnlauncANewBall_manual>("launcANewBall_manual");
    desc.AddSlot<&C::OngetNumberOfPlayers>("getNumberOfPlayers");
    desc.AddSlot<&C::OngetBallsLeftOnThePlayfield>("getBallsLeftOnThePlayfield");
    desc.AddSlot<&C::OngetActualPlayer>("getActualPlayer");
    desc.AddSlot<&C::OngetPlayerScore>("getPlayerScore");
    desc.AddSlot<&C::OngetAllPlayersScore>("getAllPlayersScore");
    desc.AddSlot<&C::OngetExtraballAvailable>("getExtraballAvailable");
    desc.AddSlot<&C::OnsetBallsNumberOfBallout>("setBallsNumberOfBallout");
    desc.AddSlot<&C::OnisLastPlayer>("isLastPlayer");
    desc.AddSlot<&C::OnisMultiplayerGame>("isMultiplayerGame");
    desc.AddSlot<&C::OngetRemainingBalls>("getRemainingBalls");
    desc.AddSlot<&C::OnsetDotMatrixVisible>("setDotMatrixVisible");
    desc.AddSlot<&C::OnisHotSeatGame>("isHotSeatGame");
    // The declared type has to match what EmitValue passes: counts go out as Qo::s64, which is why
    // the slots cast their int values to long long before firing.
    desc.AddSignal("extraballAvailable", "bool", SignalextraballAvailableIndex());
    desc.AddSignal("totalExtraBalls", "Qo::s64", SignaltotalExtraBallsIndex());
    desc.AddSignal("lockedExtraBalls", "Qo::s64", SignallockedExtraBallsIndex());
    desc.AddSignal("availableExtraBalls", "Qo::s64", SignalavailableExtraBallsIndex());
    desc.AddSignal("NumberOfPlayers", "Qo::s64", SignalNumberOfPlayersIndex());
    desc.AddSignal("ActualPlayer", "Qo::s64", SignalActualPlayerIndex());
    desc.AddSignal("PlayerScore", "Qo::s64", SignalPlayerScoreIndex());
    desc.AddSignal("ballsLeft", "Qo::s64", SignalballsLeftIndex());
    desc.AddSignal("ballsLeftOnThePlayfield", "Qo::s64", SignalballsLeftOnThePlayfieldIndex());
    desc.AddSignal("ballSaverStatus", "bool", SignalballSaverStatusIndex());
    desc.AddSignal("ballSaver_Once", "bool", SignalballSaver_OnceIndex());
    desc.AddSignal("ballSaver_remainingTime", "float", SignalballSaver_remainingTimeIndex());
    desc.AddSignal("extraBallAccepted", "void", SignalextraBallAcceptedIndex());
    desc.AddSignal("extraBallDenied", "void", SignalextraBallDeniedIndex());
    desc.AddSignal("lastPlayer", "bool", SignallastPlayerIndex());
    desc.AddSignal("MultiplayerGame", "bool", SignalMultiplayerGameIndex());
    desc.AddSignal("remainingBalls", "Qo::s64", SignalremainingBallsIndex());
    desc.AddSignal("HotSeatGame", "bool", SignalHotSeatGameIndex());
    GLTarget::RegisterTarget(&desc);
}

// m_BallManager is replaced only when a manager is found here, so one given earlier through
// SetBallManager survives a host without the service. An engine that is no GLTable makes the whole
// chain null.
void BallManagerInterface::Initialize() {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    BallManagerService* service = host ? host->GetServices().ballManager : nullptr;
    if (BallManager* manager = service ? dynamic_cast<BallManager*>(service->GetTarget()) : nullptr)
        m_BallManager = manager;
    // Tested in order of dependence, so only the first gap is named: without a manager no launcher
    // can be reached, and without a launcher no saver.
    const char* missing = nullptr;
    if (!m_BallManager)
        missing = "no BallManager; its slots do nothing and its queries fire nothing";
    else if (!m_BallManager->GetLauncher())
        missing = "no LauncherBase; the launch calls and the ball-saver slots do nothing";
    else if (!engine->GetSingleton(GLStr::Ref("BallSaverBase"), false))
        missing = "no BallSaverBase; the ball-saver slots do nothing";
    if (missing && log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "%n: %n", Qo::fstring(id.GetText(), id.GetLength()),
                       Qo::PureString(missing));
}

// Asked anew on each call instead of being kept, so a launcher that the manager gains or swaps
// later is picked up.
LauncherBase* BallManagerInterface::Launcher() const {
    return m_BallManager ? m_BallManager->GetLauncher() : nullptr;
}

BallSaverBase* BallManagerInterface::Saver() const {
    LauncherBase* launcher = Launcher();
    return launcher ? launcher->ballSaver : nullptr;
}

int BallManagerInterface::ModeKind() const {
    GLTable* host = m_BallManager ? m_BallManager->GetHost() : nullptr;
    return host ? host->GetMultiplayerFlag() : 0;
}

// The answer depends on the saver class: BallSaver counts as on while Once is set or its timer
// runs, BallSaverNG while Active is not 0, which includes the wait for offReady.
void BallManagerInterface::OngetBallSaverStatus() {
    if (BallSaverBase* saver = Saver())
        EmitValue(SignalballSaverStatusIndex(), saver->BallSaverIsOn());
}

void BallManagerInterface::OngetBallSaver_Once() {
    if (BallSaverBase* saver = Saver())
        EmitValue(SignalballSaver_OnceIndex(), saver->Once);
}

void BallManagerInterface::OngetBallSaver_remainingTime() {
    if (BallSaverBase* saver = Saver())
        EmitValue(SignalballSaver_remainingTimeIndex(), saver->TimerRemaining());
}

void BallManagerInterface::OnstartBallSaver(const float& seconds) {
    // The saver takes 0 or less as its default time.
    if (BallSaverBase* saver = Saver())
        saver->SaveBall(seconds);
}

void BallManagerInterface::OnstartBallSaverOnce() {
    if (BallSaverBase* saver = Saver())
        saver->SaveBallOnce(saver->defaultTime);
}

void BallManagerInterface::OnstartBallSaverOnceAtTime(const float& seconds) {
    if (BallSaverBase* saver = Saver())
        saver->SaveBallOnce(seconds);
}

// BallSaver ends the save during this call; BallSaverNG only announces the end and keeps saving
// until offReady arrives.
void BallManagerInterface::OnsaveBallOff() {
    if (BallSaverBase* saver = Saver())
        saver->OnsaveBallOff();
}

// Exactly one of the two signals answers each call, so the logic can branch on them; without a
// manager neither fires.
void BallManagerInterface::OnextraBallReached() {
    if (!m_BallManager)
        return;
    if (m_BallManager->ExtraReached())
        EmitSignal(SignalextraBallAcceptedIndex());
    else
        EmitSignal(SignalextraBallDeniedIndex());
}

// The position is a plain index into the signals of whichever launcher class is present, so it
// relies on the order in which that class registers them. With 3 signals, position 2 fires and
// position 3 is dropped.
void BallManagerInterface::FireLauncherPosition(int position) {
    // A launcher class without a signal at that position stays silent.
    LauncherBase* launcher = Launcher();
    if (launcher && position < launcher->desc->signals.count)
        launcher->EmitSignal(position);
}

void BallManagerInterface::OnlauncANewBall() {
    FireLauncherPosition(2);
}

// Shares the path of launcANewBall and differs only in the position, so a launcher with just 3
// signals ignores the manual call.
void BallManagerInterface::OnlauncANewBall_manual() {
    FireLauncherPosition(3);
}

void BallManagerInterface::OngetNumberOfPlayers() {
    if (m_BallManager)
        EmitValue(SignalNumberOfPlayersIndex(), (long long)m_BallManager->Players);
}

void BallManagerInterface::OngetBallsLeftOnThePlayfield() {
    if (m_BallManager)
        EmitValue(SignalballsLeftOnThePlayfieldIndex(),
                  (long long)m_BallManager->GetBallsLeftOnThePlayfield());
}

// Player counts from 0, as the score loop and the last-player test do, so the first player is
// reported as 0.
void BallManagerInterface::OngetActualPlayer() {
    if (m_BallManager)
        EmitValue(SignalActualPlayerIndex(), (long long)m_BallManager->Player);
}

// Only the low 32 bits of the number pick the player: 4294967297 asks for player 1, and -1 becomes
// 4294967295.
void BallManagerInterface::OngetPlayerScore(const long long& player) {
    if (m_BallManager)
        EmitValue(SignalPlayerScoreIndex(),
                  (long long)m_BallManager->GetPlayerScore(uint32_t(uint64_t(player))));
}

void BallManagerInterface::OngetAllPlayersScore() {
    if (!m_BallManager)
        return;
    // All scores leave through the same signal in player order, so a listener tells them apart
    // only by counting the calls.
    for (int i = 0; i < m_BallManager->Players; ++i)
        EmitValue(SignalPlayerScoreIndex(), (long long)m_BallManager->GetPlayerScore(unsigned(i)));
}

void BallManagerInterface::OngetExtraballAvailable() {
    if (!m_BallManager)
        return;
    // Read before the first fires: a reaction may change the counters.
    const bool available = m_BallManager->Limit > 0;
    const long long total = (long long)int32_t(uint32_t(uint64_t(m_BallManager->ExtraPerBall)));
    const long long locked = m_BallManager->Reached;
    const long long limit = m_BallManager->Limit;
    EmitValue(SignalextraballAvailableIndex(), available);
    EmitValue(SignaltotalExtraBallsIndex(), total);
    EmitValue(SignallockedExtraBallsIndex(), locked);
    EmitValue(SignalavailableExtraBallsIndex(), limit);
}

// The number is cut to its low 32 bits and read as signed, so 4294967295 is stored as -1 while
// ordinary small counts pass unchanged.
void BallManagerInterface::OnsetBallsNumberOfBallout(const long long& n) {
    if (m_BallManager)
        m_BallManager->BalloutAt = int32_t(uint32_t(uint64_t(n)));
}

// With 4 players, Player 3 is the last; a lone player 0 is the last as well.
void BallManagerInterface::OnisLastPlayer() {
    if (m_BallManager)
        EmitValue(SignallastPlayerIndex(), m_BallManager->Players == m_BallManager->Player + 1);
}

void BallManagerInterface::OnisMultiplayerGame() {
    if (!m_BallManager)
        return;
    const int kind = ModeKind();
    // Online and split screen count as multiplayer. A hot seat game has kind 0 and answers false
    // here; isHotSeatGame is the query for it.
    EmitValue(SignalMultiplayerGameIndex(), kind == 1 || kind == -1);
}

void BallManagerInterface::OngetRemainingBalls() {
    if (!m_BallManager)
        return;
    // Online and split-screen games report noBalls, all others BallsLeft. A missing host also
    // leads to BallsLeft, because ModeKind then gives 0.
    const int kind = ModeKind();
    const long long balls =
        (kind == 1 || kind == -1) ? m_BallManager->noBalls : (long long)m_BallManager->BallsLeft;
    EmitValue(SignalremainingBallsIndex(), balls);
}

void BallManagerInterface::OnsetDotMatrixVisible(const bool& visible) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    if (host && host->GetPlayTable())
        host->GetPlayTable()->dotMatrixVisible = visible;
}

// Stays silent without a host, whereas isMultiplayerGame then answers false. Two players give
// true, one gives false.
void BallManagerInterface::OnisHotSeatGame() {
    GLTable* host = m_BallManager ? m_BallManager->GetHost() : nullptr;
    if (host)
        EmitValue(SignalHotSeatGameIndex(), host->GetPlayerCount() > 1);
}

// ---- Ranking -----------------------------------------------------------------------------------------

namespace {

class GLRankingArrayPVP : public GLArrayPVP<long long, GLInt64PVP> {};

// Scores compare as unsigned: a negative score ranks above every positive one.
struct ByScore : Qo::DefaultFunctor {
    const Qo::DynamicArray<long long>* scores;
    // The arguments are player numbers, not scores, and each must be a valid index into scores. An
    // unsigned difference could not serve as the result: 3 - 5 would wrap to a huge value.
    int compare(long long a, long long b) const {
        const uint64_t sa = uint64_t((*scores)[int(a)]), sb = uint64_t((*scores)[int(b)]);
        return sa < sb ? -1 : (sa > sb ? 1 : 0);
    }
};

} // namespace

GL_IMPLEMENT_TARGET(Ranking)

void Ranking::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef Ranking C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Ranking", &C::Create, false);
    static GLIntPVP p_counter(0);
    static GLRankingArrayPVP p_players, p_scores;
    desc.AddProperty<&C::SetPlaceCounter, &C::GetPlaceCounter>("PlaceCounter", &p_counter, 2);
    desc.AddProperty<&C::SetPlayers, &C::GetPlayers>("Players", &p_players, 2);
    desc.AddProperty<&C::SetScores, &C::GetScores>("Scores", &p_scores, 2);
    desc.AddSlot<&C::Onreset>("reset");
    desc.AddSlot<&C::OngetNext>("getNext");
    desc.AddSignal("place", "Qo::s64", SignalplaceIndex());
    desc.AddSignal("player1_score", "Qo::s64", Signalplayer1_scoreIndex());
    desc.AddSignal("player2_score", "Qo::s64", Signalplayer2_scoreIndex());
    desc.AddSignal("player3_score", "Qo::s64", Signalplayer3_scoreIndex());
    desc.AddSignal("player4_score", "Qo::s64", Signalplayer4_scoreIndex());
    GLTarget::RegisterTarget(&desc);
}

// Rebuilds the ranking from the current scores. Only Players is sorted, while Scores stays indexed
// by player number: scores 500, 200, 900 give Players 1, 0, 2. Without a manager both arrays end
// empty.
void Ranking::Reset() {
    m_BallManager = BallManager::Of(engine);
    Players.removeAll();
    Scores.removeAll();
    const int count = m_BallManager ? m_BallManager->Players : 0;
    for (int i = 0; i < count; ++i) {
        Players.add((long long)i);
        Scores.add((long long)m_BallManager->GetPlayerScore(unsigned(i)));
    }
    ByScore order;
    order.scores = &Scores;
    if (Players.count <= 7) {
        // Selection sort: the earliest of equal smallest scores moves into each place.
        for (int place = 0; place + 1 < Players.count; ++place) {
            int best = place;
            for (int j = place + 1; j < Players.count; ++j)
                if (order.compare(Players[j], Players[best]) < 0)
                    best = j;
            // The swap can reverse equal players: scores 200, 200, 100 end as players 2, 1, 0.
            if (best != place) {
                const long long kept = Players[place];
                Players[place] = Players[best];
                Players[best] = kept;
            }
        }
    } else {
        Players.quickSort(order);
    }
    PlaceCounter = 0;
}

void Ranking::OngetNext() {
    // Covers a ranking whose Reset found no manager or has not run. Only the pointer is fetched;
    // Players and Scores stay as they are.
    if (!m_BallManager && engine)
        m_BallManager = BallManager::Of(engine);
    // A copy for the whole call, because the notifications and signals below may run code that
    // moves PlaceCounter.
    const int place = PlaceCounter;
    if (GLInterface* host = GLInterface::Get())
        host->OnPlayerChange(place);
    GLTable* table = m_BallManager ? m_BallManager->GetHost() : nullptr;
    if (table && table->GetPlayTable())
        table->GetPlayTable()->onPlayerChange(place);
    EmitValue(SignalplaceIndex(), (long long)place);
    // A place without entry, or a loaded player number outside the scores, fires no score.
    if (place >= 0 && place < 4 && place < Players.count) {
        const long long player = Players[place];
        if (player >= 0 && player < Scores.count) {
            // Indexed by place, not by player: with Players 1, 0, 2 the call for place 0 sends
            // player 1's score on player1_score, and place 1 sends player 0's on player2_score.
            static const int signals[4] = {Signalplayer1_scoreIndex(), Signalplayer2_scoreIndex(),
                                           Signalplayer3_scoreIndex(), Signalplayer4_scoreIndex()};
            EmitValue(signals[place], Scores[int(player)]);
        }
    }
    // Read now: a reaction may have changed the players. Below 1 player it wraps every call.
    const int players = m_BallManager ? m_BallManager->Players : 0;
    // With 3 players the places run 0, 1, 2 and then 0 again.
    ++PlaceCounter;
    if (PlaceCounter >= players)
        PlaceCounter = 0;
}

namespace {

const GLTypeRegistrar ballManagerInterfaceClasses[] = {
    GL_TYPE_REGISTRAR(BallManagerInterface),
    GL_TYPE_REGISTRAR(Ranking),
};

} // namespace

GL_REGISTER_TYPES(ballManagerInterfaceClasses);
