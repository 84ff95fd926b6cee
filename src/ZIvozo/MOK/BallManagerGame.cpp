// The ball manager's game flow (start, ball out, turn passing, game over, the extra-ball
// purchase), its players' stored states for the hot seat and the table save, and the score
// texts on the display channel.

#include "ZIvozo/MOK/BallManager.h"

#include "Qo/Log.h"
#include "Qo/Ucs2.h"
#include "Table/PlayTable.h"
#include "Table/Table.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/Common/Logic/Replicator.h"
#include "ZIvozo/MOK/BallSavers.h"
#include "ZIvozo/MOK/DotMatrix/DMInterface.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrixHost.h"
#include "ZIvozo/MOK/Tiltable.h"

#include <string.h>

namespace {

// Drives a pinball game from start to game over, talking to the table logic through emitted
// signals and the On... calls that answer them. Process is the per-frame motor: it starts the
// game, refreshes the texts and carries out a turn change that a finished ball out has requested
// through PlayerChange. A lost ball goes from Onballout to FinishBallout, then PassTurn, which
// picks the next player or leads to PrepareGameOver and EndGame. Hot seat turns swap whole engine
// states in and out of m_Slots, and the table save writes those same slots. SetupTXT must have
// built the messages in m_Msg before the text methods have anything to fill.
enum MsgIndex { msgSpeed, msgBest, msgPoints, msgPlayer, msgBall };

// The length test comes first, so a longer name such as "Limit2" does not match "Limit", and
// memcmp reads no further than both texts reach.
bool Named(const GLStr& name, const char* text) {
    const int n = int(strlen(text));
    return name.GetLength() == n && memcmp(name.GetText(), text, size_t(n)) == 0;
}

// A timer-less instance of a template; none without one.
GLPtr<MsgBase> Instance(Message* templ) {
    if (!templ)
        return GLPtr<MsgBase>();
    GLPtr<MsgBase> msg = templ->GetMsg(nullptr, nullptr, GLUcs2());
    if (msg.Get())
        msg->SetTimer(GLPtr<TimerBase>());
    return msg;
}

// Passes the length along explicitly instead of relying on a terminator.
GLUcs2 ToText(const Qo::PureUcs2& units) {
    GLUcs2 text;
    text.Set(units.getUnits(), unsigned(units.getLength()));
    return text;
}

} // namespace

// ---- ScoreDisplaySetup, HotSeatHandler --------------------------------------------------------------

GL_IMPLEMENT_TARGET(ScoreDisplaySetup)

void ScoreDisplaySetup::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ScoreDisplaySetup", &ScoreDisplaySetup::Create,
                   false);
    typedef ScoreDisplaySetup S;
    // Static because the descriptor receives their addresses, which must outlive this call.
    static GLObjectPVPMessage p_points, p_players, p_speed, p_best, p_balls;
    desc.AddProperty<&S::SetpointsMsg, &S::GetpointsMsg>("pointsMsg", &p_points, 2);
    desc.AddProperty<&S::SetplayersMsg, &S::GetplayersMsg>("playersMsg", &p_players, 2);
    desc.AddProperty<&S::SetScoreSpeedMessage, &S::GetScoreSpeedMessage>("ScoreSpeedMessage", &p_speed, 2);
    desc.AddProperty<&S::SetBestOneMinute, &S::GetBestOneMinute>("BestOneMinute", &p_best, 2);
    desc.AddProperty<&S::SetballsLeftMsg, &S::GetballsLeftMsg>("ballsLeftMsg", &p_balls, 2);
    desc.AddSlot<&S::OnsetActive>("setActive");
    desc.AddSignal("setupActivating", "void", SignalsetupActivatingIndex());
    desc.AddSignal("setupActivated", "void", SignalsetupActivatedIndex());
    GLTarget::RegisterTarget(&desc);
}

// Makes this setup the current one. The manager rebuilds its messages from it at once, through
// SetupTXT.
void ScoreDisplaySetup::OnsetActive() {
    BallManager* manager = BallManager::Of(engine);
    if (!manager)
        return;
    manager->SetScoreDisplaySetup(this);
}

GL_IMPLEMENT_TARGET(HotSeatHandler)

void HotSeatHandler::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HotSeatHandler", &HotSeatHandler::Create, false);
    desc.AddSignal("loaded", "void", SignalloadedIndex());
    GLTarget::RegisterTarget(&desc);
}

// ---- small helpers ------------------------------------------------------------------------------------

int BallManager::ModeKind() const {
    // Zero stands for a local game, single player or hot seat, and is also the answer without a
    // host. Nonzero values take the multiplayer paths, where a ball out costs score and does not
    // end the game.
    return m_Host ? m_Host->GetMultiplayerFlag() : 0;
}

// Without a host or a nudge service the table counts as not tilted, so ball outs take the ordinary
// path.
bool BallManager::IsTilted() {
    NudgeManagerService* nudge = m_Host ? m_Host->GetServices().nudgeManager : nullptr;
    return nudge && nudge->IsTilted();
}

void BallManager::TiltAll(bool enable) {
    NudgeManagerService* nudge = m_Host ? m_Host->GetServices().nudgeManager : nullptr;
    if (!nudge)
        return;
    if (enable)
        nudge->TiltEnableAll();
    else
        nudge->TiltDisableAll();
}

// The text itself selects the bit, so a caller must spell it exactly as below. Any other text,
// such as "complete ScoreDisplaySetup", shares the last bit and is logged once for the whole
// group.
void BallManager::LogMissingOnce(const char* what) {
    // One line per kind of missing object: bit 0 launcher saver, 1 score board, 2 channel,
    // 3 setup.
    unsigned bit = 0;
    if (Named(GLStr::Ref(what), "ball saver"))
        bit = 1;
    else if (Named(GLStr::Ref(what), "ScoreBoard"))
        bit = 2;
    else if (Named(GLStr::Ref(what), "DMI"))
        bit = 4;
    else
        bit = 8;
    if (m_LoggedMissing & bit)
        return;
    // Set before the log level is checked, so a warning suppressed now does not appear later
    // either.
    m_LoggedMissing |= bit;
    if (log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "%n: the logic lacks a %n; its game steps are skipped",
                       Qo::fstring(id.GetText(), id.GetLength()), Qo::fstring(Qo::PureString(what)));
}

void BallManager::DeactivateModes() {
    if (!engine)
        return;
    Qo::DynamicArray<GLResourceOwner*>& modes = engine->GetResourceOwners();
    // The count is read again on each pass, so a list that changes length during Ondeactivate does
    // not lead the loop past its end.
    for (int i = 0; i < modes.count; ++i)
        if (modes[i])
            modes[i]->Ondeactivate();
}

// ---- initialisation and resets ----------------------------------------------------------------------

void BallManager::PostInitialize() {
    // Has to precede SetupTXT, which builds from ActiveSetup. The objects checked below are merely
    // reported when absent; the steps that need them test for them again.
    ActiveSetup = DefaultScoreDisplaySetup;
    if (!m_ScoreBoard)
        LogMissingOnce("ScoreBoard");
    if (!DMI)
        LogMissingOnce("DMI");
    if (!ActiveSetup || !ActiveSetup->IsComplete())
        LogMissingOnce("complete ScoreDisplaySetup");
    SetupTXT();
}

// Brings the display, the ball markers and the extra-ball counters back to their state before a
// game. It leaves Run, Players and BallsLeft alone; Start and OnstartGame set those.
void BallManager::InitialReset() {
    if (m_Host && m_Host->GetPlayTable())
        m_Host->GetPlayTable()->dotMatrixVisible = true;
    if (DMI)
        DMI->Clear();
    const int count = m_Host ? m_Host->GetBallSlotCount() : 0;
    for (long long i = 0; i < count; ++i)
        EmitValue(SignalhideBallIndex(), i);
    PlayerChange = -1;
    // Remembers the mode as the baseline for Process. Without a host or table it becomes -1, which
    // turns the watching for changes off.
    m_PipMode = m_Host && m_Host->GetPlayTable() ? m_Host->GetPlayTable()->pipMode() : -1;
    // Limit is refilled from ExtraPerBall and Reached goes to zero, so no extra ball is pending;
    // the ball-out code treats Reached of 1 or more as one to be used.
    Limit = int32_t(ExtraPerBall);
    Reached = 0;
    ActiveSetup = DefaultScoreDisplaySetup;
    SetupTXT();
    if (m_Launcher)
        m_Launcher->Initialize();
    if (ModeKind() != 0)
        EmitSignal(SignalnetworkWaitingMessageIndex());
}

void BallManager::Start() {
    // Raised before the signal goes out: while it is false, Process keeps trying to start the host
    // and Onballout ignores lost balls.
    Run = true;
    // The tiltable elements stay dead until the logic answers with "startGame", also when it
    // answers at once from inside the signal.
    TiltAll(false);
    EmitSignal(SignalStartStartGameGameIndex());
    if (m_Host && m_Host->GetServices().cameraManager)
        m_Host->GetServices().cameraManager->Start();
}

// Decides which properties of the manager go into a saved state. With the HotseatSaveMode flag set
// just the four names below pass, provided the base class accepts them too; otherwise the base
// class alone decides.
bool BallManager::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!ExtraBallHandler::IsPropertySerializable(property))
        return false;
    if (!m_Host || !m_Host->CheckUserFlag(GLStr::Ref("HotseatSaveMode")))
        return true;
    const GLStr& name = property.name;
    return Named(name, "Limit") || Named(name, "Reached") || Named(name, "ExtraPerBall") ||
           Named(name, "ScoreDisplaySetup");
}

// ---- game start and turns ---------------------------------------------------------------------------

void BallManager::OnstartGame(const long long& players) {
    TiltAll(true);
    int n = int32_t(uint64_t(players));
    // A count from the host wins over the one in the signal. With neither giving a usable number
    // the range check below decides: 0 becomes 1, and 7 becomes 4.
    if (m_Host && m_Host->GetPlayerCount() >= 1)
        n = m_Host->GetPlayerCount();
    if (n < 1 || n > playerSlots) {
        // Logged once per table (bit 4 of the missing-object bits).
        const bool logged = (m_LoggedMissing & 16) != 0;
        m_LoggedMissing |= 16;
        if (!logged && log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(Qo::LogLevel_WARNING, "%n: startGame with %n players; limited to 1..4",
                           Qo::fstring(id.GetText(), id.GetLength()), Qo::fs32(n));
        n = n < 1 ? 1 : playerSlots;
    }
    Players = n;
    BallsLeft = int32_t(uint64_t(noBalls));
    // A size of zero marks a slot as empty, which RestoreState answers with a reset of the host
    // instead of a load. This keeps states of the previous game from coming back.
    for (Slot& slot : m_Slots) {
        slot.size = 0;
        slot.score = 0;
    }
    SetupTXT();
    if (engine) {
        GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("StartSignal"));
        GLTarget* object = nullptr;
        while (it.GetNext(object))
            if (StartSignal* start = dynamic_cast<StartSignal*>(object))
                start->Start();
    }
    // Gives each further hot seat player a copy of the opening state, so the first RestoreState
    // for that player finds a fresh table. If storing fails, those slots stay empty and
    // RestoreState resets the host instead.
    if (Players >= 2 && StoreState(0, true)) {
        for (int p = 1; p < Players; ++p) {
            memcpy(m_Slots[p].data, m_Slots[0].data, m_Slots[0].size);
            m_Slots[p].size = m_Slots[0].size;
        }
    }
    if (m_ScoreBoard)
        m_ScoreBoard->StartScoreLog();
    if (m_Host) {
        m_Host->GameBegin();
        if (ModeKind() == 0 && m_Host->GetPlayerCount() == 1 && !m_Host->IsFactorySettings()) {
            // Raises the state to at least 2 and never lowers it, for example 1 becomes 2 while 3
            // stays 3. This applies to a local game with exactly one player outside factory
            // settings.
            const MOKLegalState current = m_Host->GetLegalState();
            m_Host->SetLegalState(current > 2 ? current : 2);
        }
    }
    SelectPlayer(0);
}

// Announces a player, counted from zero, to the texts, the logic, the display colour and the
// interface. It loads no state, so in a hot seat game RestoreState must have run first.
void BallManager::SelectPlayer(unsigned p) {
    Player = int(p);
    SetPlayerText();
    EmitValue(SignalplayerSelectedIndex(), (long long)p);
    // The number of the ball in play, counted from 1: with noBalls 3 and BallsLeft 2 it is 3 - 2 +
    // 1 = 2. If extra balls push BallsLeft to 5, the result is -1 and 0 is shown.
    int ball = int(int32_t(uint64_t(noBalls)) - BallsLeft + 1);
    SetBallText(ball < 0 ? 0 : ball);
    if (m_Host && m_Host->GetPlayTable())
        m_Host->SetMultiDotmatrixColor(m_Host->GetPlayTable()->multiPlayerIndex(-1));
    GLInterface::Get()->OnPlayerChange(int(p));
}

// Runs once per frame. The turn change comes last, so the texts and the host's score of this frame
// still belong to the player who lost the ball.
void BallManager::Process(float dt) {
    if (m_PipMode != -1 && m_Host && m_Host->GetPlayTable()) {
        const int mode = m_Host->GetPlayTable()->pipMode();
        if (mode != m_PipMode) {
            m_PipMode = mode;
            // The cast through uint32_t makes the value non-negative for the signal; a mode of -1
            // would go out as 4294967295.
            EmitValue(SignalPIP_Config_ChangedIndex(), (long long)uint32_t(mode));
        }
    }
    // Drops the number Onballout stored, so it holds no longer than until the next frame.
    ActualyCalculatedBallsLeftOnThePlayfiled = notFixed;
    if (!Run) {
        if (m_Host) {
            // Mode 1 waits until the table reports the multiplayer game as started; the other
            // modes start as soon as the host is not in game over.
            if (ModeKind() == 1) {
                if (m_Host->GetPlayTable() && m_Host->GetPlayTable()->isMultiplayGameStarted())
                    m_Host->Start();
            } else if (!m_Host->IsGameOver()) {
                m_Host->Start();
            }
        }
    } else {
        // Logic of a version without the relay switch gets the contacts whatever the flag says.
        // Without an engine the flag alone decides.
        if (ballsContactCalculation ||
            (engine &&
             !GLConstants::logicHas(engine->GetDiridVersion(), GLConstants::ballContactRelaySwitch)))
            RelayBallContacts();
        if (m_Launcher)
            m_Launcher->Process(dt);
        UpdateTexts();
        if (m_Host) {
            m_Host->SetScorePS3(uint64_t(GetPlayerScore(unsigned(Player))));
            m_Host->SetNBalls(BallsLeft);
        }
    }
    // Stands outside the Run branches, so a requested change is carried out even if Run has
    // dropped in the meantime.
    if (PlayerChange >= 0)
        PassTurn();
}

// Ends the current player's turn. BallsLeft is shared by all hot seat players and drops once per
// round: with two players and three balls it goes from 3 to 2 after the second player's first
// ball.
void BallManager::PassTurn() {
    // Cleared first, so the request is served once whichever return is taken below.
    PlayerChange = -1;
    if (Players >= 2) {
        // Must happen before Player moves on, or the live state would land in the next player's
        // slot.
        StoreState(Player, true);
        ++Player;
        if (Player >= Players) {
            --BallsLeft;
            if (BallsLeft == 0) {
                // Player has run past the end here; stepping back keeps it a valid index for the
                // scores and for a ball bought at this point. The last player's state is still the
                // live one, so nothing is loaded.
                Player = Players - 1;
                PrepareGameOver(true);
                return;
            }
            Player = 0;
        }
        RestoreState(Player, true);
        // Tells the logic that another player's state is in place. The texts are rebuilt
        // afterwards, so they can pick up what the handlers changed.
        if (engine) {
            GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("HotSeatHandler"));
            GLTarget* object = nullptr;
            while (it.GetNext(object))
                if (HotSeatHandler* handler = dynamic_cast<HotSeatHandler*>(object))
                    handler->EmitSignal(HotSeatHandler::SignalloadedIndex());
        }
        SetupTXT();
        SelectPlayer(unsigned(Player));
        return;
    }
    // FinishBallout has already lowered BallsLeft in these modes, and the count does not end the
    // game.
    if (ModeKind() != 0) {
        SelectPlayer(unsigned(Player));
        return;
    }
    --BallsLeft;
    if (BallsLeft <= 0)
        PrepareGameOver(true);
    else
        SelectPlayer(unsigned(Player));
}

// ---- ball out -----------------------------------------------------------------------------------------

void BallManager::Onballout(const long long& ball) {
    if (ball >= 0)
        EmitValue(SignalhideBallIndex(), ball);
    if (!Run)
        return;
    const bool tilted = IsTilted();
    BallSaverBase* saver = m_Launcher ? m_Launcher->ballSaver : nullptr;
    if (!saver)
        LogMissingOnce("ball saver");
    // A tilted table does not ask the saver at all. A saved ball is relaunched and leaves the
    // playfield count untouched.
    if (!tilted && saver && saver->Save()) {
        EmitSignal(SignalautoLaunchNeedIndex());
        return;
    }
    const int left = GetBallsLeftOnThePlayfield() - 1;
    ActualyCalculatedBallsLeftOnThePlayfiled = left;
    if (ball >= 0)
        EmitValue(SignalballsLeftOnThePlayfieldIndex(), (long long)left);
    // The last ball is already gone and the game over is being prepared; Run stays true until
    // EndGame, so later losses must be stopped here.
    if (BallsLeft == 0 && ModeKind() == 0) {
        ActualyCalculatedBallsLeftOnThePlayfiled = notFixed;
        return;
    }
    // Play continues while more balls remain than BalloutAt. With BalloutAt 0 and three balls, the
    // first two losses return here and the third goes on.
    if (left > BalloutAt)
        return;
    TriggerOutlets();
    if (ModeKind() != 0) {
        // A pending extra ball spares the player the penalty; the flow continues as if the penalty
        // had already been shown.
        if (Reached >= 1) {
            OnpenaltyFinished();
            return;
        }
        long long penalty = 0;
        if (m_ScoreBoard && m_Host) {
            int percent = m_Host->GetMultiplayPenalty();
            percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
            const long long score = m_ScoreBoard->Score > 0 ? m_ScoreBoard->Score : 0;
            // Single precision as the game always took it; kept within the score.
            const float c = float(score) / 100.0f * float(percent);
            if (c >= float(score))
                penalty = score;
            else if (c > 0.0f)
                penalty = (long long)c;
            m_ScoreBoard->Score -= penalty;
        } else if (!m_ScoreBoard) {
            LogMissingOnce("ScoreBoard");
        }
        // Sent even when the penalty is 0, because the ball out resumes in OnpenaltyFinished.
        EmitValue(SignalpenaltyIndex(), penalty);
        return;
    }
    MOKTweaks* tweaks = m_Host ? &m_Host->GetTweaks() : nullptr;
    if (tweaks)
        tweaks->OnBalloutStarted();
    // A tilted ball normally skips the logic's ball-out sequence. It goes on below only if the
    // tweaks ask for a special tilted end and their game-end mode is not 1. The nudge reset clears
    // the tilt before the next ball.
    if (tilted && (!tweaks || !tweaks->specialEndTilted || tweaks->specialGameEnd.mode == 1)) {
        if (m_Host && m_Host->GetServices().nudgeManager)
            m_Host->GetServices().nudgeManager->FullReset();
        FinishBallout();
        return;
    }
    if (tweaks && tweaks->instantBallout) {
        FinishBallout();
        return;
    }
    // Hands over to the logic; OnballoutFinished is the way back into FinishBallout.
    EmitSignal(SignalstartBallOutGameIndex());
}

void BallManager::OnpenaltyFinished() {
    if (IsTilted()) {
        if (m_Host && m_Host->GetServices().nudgeManager)
            m_Host->GetServices().nudgeManager->FullReset();
        FinishBallout();
        return;
    }
    EmitSignal(SignalstartBallOutGameIndex());
}

void BallManager::OnballoutFinished() {
    FinishBallout();
}

// Closes the ball out without changing turns itself: it sets PlayerChange, and Process calls
// PassTurn later. That keeps the state swap of a hot seat game out of the signal handler that led
// here.
void BallManager::FinishBallout() {
    if (Run) {
        // An extra ball keeps the same player and the same BallsLeft, so no turn change is
        // requested and the steps below are left out.
        if (Reached >= 1) {
            UsingExtra();
            return;
        }
        if (ModeKind() != 0)
            --BallsLeft;
        PlayerChange = 1;
    }
    if (m_Host)
        m_Host->GetTweaks().OnBalloutFinished();
    TelemetryHandler::Get().TriggerBallOut();
}

// ---- game over ----------------------------------------------------------------------------------------

void BallManager::PrepareGameOver(bool offerPurchase) {
    if (offerPurchase && ModeKind() == 0 && m_Host && m_Host->BuyExtraBall())
        return;
    if (engine) {
        GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("Arm"));
        GLTarget* object = nullptr;
        while (it.GetNext(object))
            if (Tiltable* arm = GLInterfaceCast<Tiltable>(object))
                arm->TiltDisable();
    }
    DeactivateModes();
    EmitSignal(SignalprepareGameOverIndex());
}

void BallManager::ExtraBallPurchased() {
    // PassTurn had already counted the last ball off, so this typically lifts BallsLeft from 0 to
    // 1 and the same player shoots again.
    ++BallsLeft;
    EmitSignal(SignalshootAgainIndex());
}

void BallManager::OngameOverPrepared() {
    if (IsTilted() && m_Host && m_Host->GetServices().nudgeManager)
        m_Host->GetServices().nudgeManager->FullReset();
    EndGame();
}

void BallManager::EndGame() {
    ControllerService* controller = m_Host ? m_Host->GetServices().controller : nullptr;
    if (controller) {
        controller->StopVibration();
        controller->SetVibrationEnabled(false);
    }
    // Must be false before the gameOver signal, so that balls still draining no longer count as
    // ball outs.
    Run = false;
    if (ModeKind() == 0) {
        DeactivateModes();
        if (m_Host && m_Host->GetServices().lights)
            m_Host->GetServices().lights->ResetAll();
    }
    EmitSignal(SignalgameOverIndex());
    if (!m_Host)
        return;
    if (Players < 2) {
        const long long best = m_ScoreBoard ? m_ScoreBoard->BestOneMinute : 0;
        const float speed = m_ScoreBoard ? m_ScoreBoard->GetScoreSpeed() : 0.0f;
        // Converting a float outside the range of uint64_t is undefined. The bound lies just under
        // 2^64, about 1.845e19, and NaN fails both comparisons, so such values become 0.
        const uint64_t speedValue = speed > 0.0f && speed < 1.8e19f ? uint64_t(speed) : 0;
        m_Host->GameEnd(uint64_t(GetMaxScore()), uint64_t(best), speedValue, 0);
    } else {
        m_Host->HotseatGameEnd(Players, uint64_t(GetPlayerScore(0)), uint64_t(GetPlayerScore(1)),
                               uint64_t(GetPlayerScore(2)), uint64_t(GetPlayerScore(3)));
    }
}

// ---- players' stored states -------------------------------------------------------------------------

// At most four players, and the current one a slot below the count when there is a count.
static bool PlayerFieldsValid(int players, int player) {
    return players >= 0 && players <= BallManager::playerSlots && player >= 0 &&
           player < BallManager::playerSlots && (players == 0 || player < players);
}

// Saves the engine's state into slot p and returns false if that cannot be done. With hotseat true
// the save is one for passing turns, with false one for the table save.
bool BallManager::StoreState(int p, bool hotseat) {
    if (p < 0 || p >= playerSlots || !m_Slots[p].data || !engine)
        return false;
    if (m_Host) {
        if (m_Host->GetServices().controller)
            m_Host->GetServices().controller->StopVibration();
        // Set before the save, since the choice of properties depends on the mode.
        m_Host->SetHotseatSaveMode(hotseat);
    }
    DataBufferIOHandler h(m_Slots[p].data, int(slotCapacity));
    engine->Save(h);
    if (h.HasFailed()) {
        if (log_table.isEnabled(Qo::LogLevel_WARNING)) {
            const Qo::FormatParameter parameters[] = {Qo::fstring(id.GetText(), id.GetLength()), Qo::fs32(p),
                                                      Qo::fs32(int(slotCapacity))};
            log_table.logArray_(Qo::LogLevel_WARNING,
                                "%n: the state of player %n exceeds %n bytes; the slot is kept", 3,
                                parameters);
        }
        return false;
    }
    // Size and score are updated only after the state has fitted into the slot, because
    // RestoreState takes size as the length to load.
    m_Slots[p].size = h.GetPosition();
    m_Slots[p].score = m_ScoreBoard ? uint64_t(m_ScoreBoard->Score) : 0;
    return true;
}

// Loads slot p into the engine and rebuilds the texts. An empty slot counts as success: it resets
// the host and skips the rest.
bool BallManager::RestoreState(int p, bool hotseat) {
    if (p < 0 || p >= playerSlots)
        return false;
    if (m_Slots[p].size == 0) {
        if (m_Host)
            m_Host->Reset();
        return true;
    }
    if (!engine)
        return false;
    if (m_Host)
        m_Host->SetHotseatSaveMode(hotseat);
    DataBufferIOHandler h(m_Slots[p].data, int(m_Slots[p].size));
    bool ok = engine->Load(h, false);
    // The slot holds the manager's own player fields too; ones no game can have refuse it.
    if (ok && !PlayerFieldsValid(Players, Player)) {
        if (log_table.isEnabled(Qo::LogLevel_WARNING)) {
            const Qo::FormatParameter parameters[] = {Qo::fstring(id.GetText(), id.GetLength()), Qo::fs32(p),
                                                      Qo::fs32(Players), Qo::fs32(Player)};
            log_table.logArray_(Qo::LogLevel_WARNING,
                                "%n: the state of player %n names %n players and player %n; refused", 4,
                                parameters);
        }
        ok = false;
    }
    if (m_Host) {
        if (m_Host->GetServices().controller)
            m_Host->GetServices().controller->StopVibration();
        if (m_Host->GetPlayTable())
            m_Host->SetMultiDotmatrixColor(m_Host->GetPlayTable()->multiPlayerIndex(-1));
    }
    SetupTXT();
    return ok;
}

// Holds what ReadRecord found before anything is applied. The states themselves stay in the input
// buffer; offset and size say where each one lies.
struct BallManager::Record {
    bool hasPlayers = false;
    int players = 0;
    int player = 0;
    bool hasScores = false;
    uint64_t score[playerSlots] = {};
    unsigned size[playerSlots] = {};
    unsigned offset[playerSlots] = {};
};

// Checks a complete players' record and leaves the reading position behind it, without touching
// the slots or player fields. The layout is an optional player count, the current player, a pad
// byte in older saves, then four blocks of optional score, size and state. A refusal marks the
// input as failed.
bool BallManager::ReadRecord(DataBufferIOHandler& in, Record& r) {
    using namespace GLConstants;
    const int version = int(engine ? engine->GetSaveVersion() : saveVersion);
    const char* why = nullptr;
    r.hasPlayers = savedWith(version, playerRecordScores);
    if (r.hasPlayers)
        r.players = in.se_read<uint8_t>();
    r.player = in.se_read<int8_t>();
    if (!savedWith(version, playerRecordWithoutPad))
        in.se_read<uint8_t>();
    r.hasScores = r.hasPlayers;
    // Saves without a player count are judged against the manager's present Players.
    const int players = r.hasPlayers ? r.players : Players;
    if (in.HasFailed())
        why = "the record is cut";
    else if (r.hasPlayers && r.players > playerSlots)
        why = "more than four players";
    else if (!PlayerFieldsValid(players, r.player))
        why = "the current player is not a player of the record";
    // The sizes come from the save, so each is compared with the slot and with the bytes left
    // before it is used. SetStoredState relies on this when it copies by size and offset.
    for (int p = 0; p < playerSlots && !why; ++p) {
        if (r.hasScores)
            r.score[p] = in.se_read<uint64_t>();
        r.size[p] = in.se_read<uint32_t>();
        r.offset[p] = in.GetPosition();
        if (in.HasFailed())
            why = "the record is cut";
        else if (r.size[p] > slotCapacity)
            why = "a player's state is larger than its slot";
        else if (r.size[p] > in.GetBytesLeft())
            why = "a player's state is longer than the record";
        else
            in.SetPosition(in.GetPosition() + r.size[p]);
    }
    if (!why)
        return true;
    if (log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "%n: players' record refused: %n",
                       Qo::fstring(id.GetText(), id.GetLength()), Qo::fstring(Qo::PureString(why)));
    in.SetFailed();
    return false;
}

// Writes the record that ReadRecord takes apart. The live state is stored into its slot first, or
// the record would hold that player's state from an earlier turn.
void BallManager::GetStoredState(DataBufferIOHandler& out) {
    if (!StoreState(Player, false)) {
        out.SetFailed();
        return;
    }
    if (out.GetBytesLeft() < 2) {
        out.SetFailed();
        return;
    }
    out.se_write<uint8_t>(uint8_t(Players));
    out.se_write<uint8_t>(uint8_t(Player));
    for (const Slot& slot : m_Slots) {
        // A block goes whole or not at all.
        if (out.GetBytesLeft() < 12u + slot.size) {
            out.SetFailed();
            return;
        }
        out.se_write<uint64_t>(slot.score);
        out.se_write<uint32_t>(slot.size);
        out.WriteBytes(slot.data, slot.size);
    }
}

// Moves the input past the record with the same checks as a real load, then discards the result.
bool BallManager::SkipStoredState(DataBufferIOHandler& in) {
    Record record;
    return ReadRecord(in, record);
}

bool BallManager::SetStoredState(DataBufferIOHandler& in) {
    Record r;
    if (!ReadRecord(in, r))
        return false;
    // All four buffers are checked before the first change, so a refusal here leaves the current
    // players and slots as they were.
    for (int p = 0; p < playerSlots; ++p)
        if (!m_Slots[p].data)
            return false;
    if (r.hasPlayers)
        Players = r.players;
    Player = r.player;
    for (int p = 0; p < playerSlots; ++p) {
        if (r.hasScores)
            m_Slots[p].score = r.score[p];
        memcpy(m_Slots[p].data, in.GetData() + r.offset[p], r.size[p]);
        m_Slots[p].size = r.size[p];
    }
    // Brings the current player's state into the engine; the others wait in their slots for their
    // turns.
    return RestoreState(Player, false);
}

// ---- score texts --------------------------------------------------------------------------------------

void BallManager::SetScoreDisplaySetup(::ScoreDisplaySetup* const& v) {
    ActiveSetup = v;
    SetupTXT();
}

void BallManager::SetDMI(DMInterface* const& v) {
    DMI = v;
    SetupTXT();
}

GLUcs2 BallManager::DisplayText(const char* key) const {
    return GLInterface::Get()->GetString(Qo::PureString(key), DMHost::UseEnglish(engine));
}

// A single player needs no number, so the text is emptied. Otherwise the zero-based Player is
// shown from 1, so index 0 reads as player 1.
void BallManager::SetPlayerText() {
    if (!m_Msg[msgPlayer].Get())
        return;
    if (Players < 2) {
        m_Msg[msgPlayer]->SetText(GLUcs2());
        return;
    }
    const GLUcs2 label = DisplayText("pLayer");
    Qo::EmbeddedUcs2<2048> text;
    text.format(Qo::PureString("%n %n"), Qo::fucs2(label.GetText(), label.GetLength()), Qo::fs32(Player + 1));
    m_Msg[msgPlayer]->SetText(ToText(text));
}

void BallManager::SetBallText(long long ball) {
    if (!m_Msg[msgBall].Get())
        return;
    const GLUcs2 label = DisplayText("BALL");
    Qo::EmbeddedUcs2<2048> text;
    text.format(Qo::PureString("%n %n"), Qo::fucs2(label.GetText(), label.GetLength()), Qo::fs64(ball));
    m_Msg[msgBall]->SetText(ToText(text));
}

// Rebuilds the display messages from the active setup: fresh instances, a cleared channel, then
// texts. It does nothing until both a setup and a display exist, which lets the setters and
// PostInitialize call it in either order.
void BallManager::SetupTXT() {
    ::ScoreDisplaySetup* setup = ActiveSetup;
    if (!setup || !DMI)
        return;
    if (!setup->IsComplete()) {
        LogMissingOnce("complete ScoreDisplaySetup");
        return;
    }
    m_Msg[msgPoints] = Instance(setup->pointsMsg);
    m_Msg[msgPlayer] = Instance(setup->playersMsg);
    m_Msg[msgBall] = Instance(setup->ballsLeftMsg);
    DMI->Clear();
    setup->EmitSignal(::ScoreDisplaySetup::SignalsetupActivatingIndex());
    // Speed and best minute are shown only to a lone local player with Spec on. In other cases
    // their entries are emptied, which makes UpdateTexts skip them.
    if (ModeKind() == 0 && Players == 1 && Spec) {
        m_Msg[msgBest] = Instance(setup->BestOneMinute);
        if (m_Msg[msgBest].Get())
            DMI->AddMsg(m_Msg[msgBest]);
        m_Msg[msgSpeed] = Instance(setup->ScoreSpeedMessage);
        if (m_Msg[msgSpeed].Get())
            DMI->AddMsg(m_Msg[msgSpeed]);
    } else {
        m_Msg[msgBest] = GLPtr<MsgBase>();
        m_Msg[msgSpeed] = GLPtr<MsgBase>();
    }
    static const int shown[] = {msgPoints, msgBall, msgPlayer};
    for (int i : shown)
        if (m_Msg[i].Get())
            DMI->AddMsg(m_Msg[i]);
    DMI->On();
    SetPlayerText();
    // With noBalls 3 and BallsLeft 3 this shows ball 1. A BallsLeft of 0 means no ball is in play,
    // so the text is blank.
    if (BallsLeft != 0)
        SetBallText((long long)noBalls + 1 - BallsLeft);
    else if (m_Msg[msgBall].Get())
        m_Msg[msgBall]->SetText(GLUcs2());
    if (m_Msg[msgPoints].Get()) {
        const long long score = m_ScoreBoard ? m_ScoreBoard->Score : 0;
        // A zero score is left blank here, while UpdateTexts writes it out once the game runs.
        m_Msg[msgPoints]->SetText(score != 0 ? Point2Str(engine, (unsigned long long)score, false)
                                             : GLUcs2());
    }
    SetDetailedScoreFeedback(Spec);
    setup->EmitSignal(::ScoreDisplaySetup::SignalsetupActivatedIndex());
}

void BallManager::UpdateTexts() {
    const long long score = m_ScoreBoard ? m_ScoreBoard->Score : 0;
    if (m_Msg[msgPoints].Get())
        m_Msg[msgPoints]->SetText(Point2Str(engine, (unsigned long long)score, false));
    if (m_Msg[msgSpeed].Get()) {
        const float speed = m_ScoreBoard ? m_ScoreBoard->GetScoreSpeed() : 0.0f;
        // The limits lie just inside the range of int, about 2.147e9; a speed beyond them, or NaN,
        // is shown as 0 instead of being converted.
        const int value = speed > -2.1e9f && speed < 2.1e9f ? int(speed) : 0;
        const GLUcs2 label = DisplayText("ScoreSpd");
        Qo::EmbeddedUcs2<2048> text;
        text.format(Qo::PureString("%n: %n"), Qo::fucs2(label.GetText(), label.GetLength()), Qo::fs32(value));
        m_Msg[msgSpeed]->SetText(ToText(text));
    }
    if (m_Msg[msgBest].Get()) {
        const long long best = m_ScoreBoard ? m_ScoreBoard->BestOneMinute : 0;
        const GLUcs2 label = DisplayText("Best1Min");
        Qo::EmbeddedUcs2<2048> text;
        text.format(Qo::PureString("%n: %n"), Qo::fucs2(label.GetText(), label.GetLength()), Qo::fs64(best));
        m_Msg[msgBest]->SetText(ToText(text));
    }
}

// Turning the feedback on merely sets the flag; the two messages come into being at the next
// SetupTXT.
void BallManager::SetDetailedScoreFeedback(bool on) {
    Spec = on;
    if (on)
        return;
    static const int feedback[] = {msgSpeed, msgBest};
    for (int i : feedback)
        if (m_Msg[i].Get())
            m_Msg[i]->SetText(GLUcs2());
}

namespace {
// Lets the getters below answer with an empty text while a message has not been created.
GLUcs2 TextOf(const GLPtr<MsgBase>& msg) {
    return msg.Get() ? msg->GetTxt() : GLUcs2();
}
} // namespace

GLUcs2 BallManager::GetPointsText() const {
    return TextOf(m_Msg[msgPoints]);
}
GLUcs2 BallManager::GetPlayerText() const {
    return TextOf(m_Msg[msgPlayer]);
}
GLUcs2 BallManager::GetBallText() const {
    return TextOf(m_Msg[msgBall]);
}
GLUcs2 BallManager::GetScoreSpeedText() const {
    return TextOf(m_Msg[msgSpeed]);
}
GLUcs2 BallManager::GetBestMinuteText() const {
    return TextOf(m_Msg[msgBest]);
}
