/*
 * Counts strong nudges while a game runs and tilts the table when the count reaches its limit.
 * Nudge passes the push to the table and raises Tilt; Process lowers it by one each time the timer
 * alarms. TiltActivated shuts down the tiltable elements and the score board and signals the tilt
 * boxes, and FullReset brings them back. ControllerTiltActivated is the saved record of a tilt,
 * from which the load methods restore the other objects. Those objects are looked up by Resolve on
 * first use, while Initialize collects the elements and makes the timers.
 */
#include "ZIvozo/MOK/Nudge.h"

#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/Common/LogicControl/Timer.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/BallSavers.h"
#include "ZIvozo/MOK/GLController.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/Lights/Lamps.h"
#include "ZIvozo/MOK/MOKScoreboard.h"
#include "ZIvozo/MOK/Tiltable.h"

#include <cmath>
#include <cstring>

namespace {

// A timer of the engine named after its owner; null (logged) when the engine refuses it.
Timer* AddTimer(GLEngine* engine, const GLStr& owner, const char* suffix) {
    char name[256];
    int length = 0;
    // Both calls advance length, so the suffix follows the owner's name: an owner "N" gives
    // "N._TiltTimer".
    AppendBounded(name, int(sizeof(name)), length, owner.GetText(), owner.GetLength());
    AppendBounded(name, int(sizeof(name)), length, suffix, int(std::strlen(suffix)));
    const GLStr timerId = engine->Allocate(name, unsigned(length));
    GLTarget* created = engine->AddObject(GLStr::Ref("Timer"), timerId, timerId, true);
    // The descriptor must be exactly Timer's, which makes the cast valid. Anything else ends as
    // null, so each use of a timer below is guarded by a test.
    Timer* timer =
        created && created->desc == Timer::GetDescStatic() ? static_cast<Timer*>(created) : nullptr;
    if (!timer && log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "Table logic: no room for %n", Qo::fstring(name, length));
    return timer;
}

void LogMissing(const GLStr& id, const char* what) {
    if (log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "%n finds no %n: what needs it is skipped",
                       Qo::fstring(id.GetText(), id.GetLength()), Qo::PureString(what));
}

} // namespace

// ---- TiltBox ----------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(TiltBox)

void TiltBox::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Has no slots or properties: it is a connection point on which NudgeManager fires these
    // signals.
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "TiltBox", &TiltBox::Create, false);
    desc.AddSignal("tiltActivated", "void", SignaltiltActivatedIndex());
    desc.AddSignal("tiltReseted", "void", SignaltiltResetedIndex());
    GLTarget::RegisterTarget(&desc);
}

// ---- NudgeManager -----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(NudgeManager)

void NudgeManager::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef NudgeManager C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "NudgeManager", &C::Create, false);
    static GLBoolPVP p_true(true);
    static GLInt64PVP p_Tilt(0), p_tiltLimit(3);
    static GLFloatPVP p_tiltTimeout(7.0f), p_disableTime(1.0f);
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&C::SetEnableNudge, &C::GetEnableNudge>("EnableNudge", &p_true, saved | 1);
    desc.AddProperty<&C::SetControllerTiltActivated, &C::GetControllerTiltActivated>(
        "ControllerTiltActivated", &p_true, saved | 1);
    desc.AddProperty<&C::SetEnabled, &C::GetEnabled>("Enabled", &p_true, saved);
    desc.AddProperty<&C::SetTilt, &C::GetTilt>("Tilt", &p_Tilt, saved);
    desc.AddProperty<&C::SettiltLimit, &C::GettiltLimit>("tiltLimit", &p_tiltLimit, saved);
    desc.AddProperty<&C::SettiltTimeout, &C::GettiltTimeout>("tiltTimeout", &p_tiltTimeout, saved);
    desc.AddProperty<&C::SettemporaryDisableTime, &C::GettemporaryDisableTime>("temporaryDisableTime",
                                                                               &p_disableTime, saved);
    desc.AddSlot<&C::OnTemporaryDisable>("TemporaryDisable");
    desc.AddSlot<&C::OnsetTiltLimit>("setTiltLimit");
    desc.AddSlot<&C::OnresetTiltCounter>("resetTiltCounter");
    desc.AddSlot<&C::OndisableTiltCounting>("disableTiltCounting");
    desc.AddSlot<&C::OnenableTiltCounting>("enableTiltCounting");
    desc.AddSlot<&C::OnenableNudge>("enableNudge");
    desc.AddSlot<&C::OndisableNudge>("disableNudge");
    desc.AddSignal("tiltWarn", "Qo::s64", SignaltiltWarnIndex());
    desc.AddSignal("tiltReached", "void", SignaltiltReachedIndex());
    desc.AddSignal("reseted", "void", SignalresetedIndex());
    desc.AddSignal("Nudge", "float", SignalNudgeIndex());
    GLTarget::RegisterTarget(&desc);
}

void NudgeManager::Initialize() {
    // Null when the engine is not a table; the methods below test m_Host before they use it.
    m_Host = dynamic_cast<GLTable*>(engine);
    if (!engine)
        return;
    // Emptied first, so that a repeated Initialize does not list an element twice.
    m_Tiltables.removeAll();
    // Each object is asked for the Tiltable interface whatever its class, while the tilt boxes
    // below are found by class name.
    for (int i = 0; i < engine->GetObjectCount(); ++i)
        if (Tiltable* tiltable = GLInterfaceCast<Tiltable>(engine->GetObject(unsigned(i))))
            m_Tiltables.add(tiltable);
    m_TiltBoxes.removeAll();
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("TiltBox"));
    GLTarget* object = nullptr;
    while (it.GetNext(object))
        if (TiltBox* box = dynamic_cast<TiltBox*>(object))
            m_TiltBoxes.add(box);
    // Timers made by an earlier call are kept.
    if (!m_TiltTimer)
        m_TiltTimer = AddTimer(engine, id, "._TiltTimer");
    if (!m_TemporaryDisableTimer)
        m_TemporaryDisableTimer = AddTimer(engine, id, "._TemporaryDisableTimer");
    EnableNudge = true;
}

// The lookups run once whatever they find: an absent object is logged a single time and its
// pointer stays null, which the users of these pointers test for.
void NudgeManager::Resolve() {
    if (m_Resolved || !engine)
        return;
    // Once the host has made the service objects a logic file lacks: the host's own reset at
    // the end of its initialisation is the first call.
    m_Resolved = true;
    m_BallManager = BallManager::Of(engine);
    m_ScoreBoard = dynamic_cast<ScoreBoard*>(engine->GetSingleton(GLStr::Ref("ScoreBoard"), false));
    m_Saver = dynamic_cast<BallSaverBase*>(engine->GetSingleton(GLStr::Ref("BallSaverBase"), false));
    if (!m_BallManager)
        LogMissing(id, "BallManager");
    else if (!m_BallManager->GetLauncher())
        LogMissing(id, "launcher");
    if (!m_Saver)
        LogMissing(id, "BallSaverBase");
    if (!m_ScoreBoard)
        LogMissing(id, "ScoreBoard");
}

// A true answer also means that m_BallManager is set, and Nudge relies on this when it uses the
// pointer without a test.
bool NudgeManager::GameRuns() {
    Resolve();
    return m_BallManager && m_BallManager->Run;
}

void NudgeManager::SetControllerTilt(bool on) {
    if (GLController* controller = m_Host ? m_Host->GetController() : nullptr)
        controller->tilted = on;
}

void NudgeManager::SetLampPriority(int priority) {
    AllLightController* all = m_Host ? m_Host->GetAllLightController() : nullptr;
    if (all)
        AllLightController::SetPriority(all->GetBaseController(), priority);
}

void NudgeManager::SetBoardEnabled(bool on) {
    if (m_ScoreBoard)
        m_ScoreBoard->Enabled = on;
}

void NudgeManager::FireTiltBoxes(int signalIndex) {
    for (int i = 0; i < m_TiltBoxes.count; ++i)
        m_TiltBoxes[i]->EmitSignal(signalIndex);
}

void NudgeManager::TiltEnableAll() {
    for (int i = 0; i < m_Tiltables.count; ++i)
        m_Tiltables[i]->TiltEnable();
}

void NudgeManager::TiltDisableAll() {
    for (int i = 0; i < m_Tiltables.count; ++i)
        m_Tiltables[i]->TiltDisable();
}

void NudgeManager::Nudge() {
    if (!GameRuns())
        return;
    // Nudges are refused while the timer runs and also while it stands alarmed.
    if (m_TemporaryDisableTimer && (m_TemporaryDisableTimer->IsActive() || m_TemporaryDisableTimer->Alarmed))
        return;
    if (!EnableNudge)
        return;
    GLController* controller = m_Host ? m_Host->GetController() : nullptr;
    const float x = controller ? controller->axis.releaseX : 0.0f;
    const float y = controller ? controller->axis.releaseY : 0.0f;
    const float strength = controller ? controller->axis.releaseMagnitude : 0.0f;
    // The second value is made negative whatever the sign of the release: y of 30 or -30 both give
    // -0.5. The first keeps its sign, so x of 50 gives 0.5.
    if (m_Host)
        m_Host->Nudge(x / 100.0f, -std::fabs(y / 60.0f));
    // A weaker push has moved the table by now but is neither counted nor signalled. Written as a
    // negation, the test also returns for a NaN strength.
    if (!(strength > strongNudge))
        return;
    LauncherBase* launcher = m_BallManager->GetLauncher();
    const bool serving = launcher && launcher->LaunchSequenceInitiated != 0;
    const bool godMode = m_Host && m_Host->GetGodMode();
    // A nudge counts only when more balls are in play than BalloutAt: with 0 one ball is enough,
    // with 1 it takes two. God mode and a running launch sequence also keep it from counting.
    if (Enabled && !godMode && !serving &&
        m_BallManager->GetBallsLeftOnThePlayfield() > m_BallManager->BalloutAt) {
        Tilt = Tilt + 1;
        // Each counted nudge starts the wait anew, so the count begins to fall only tiltTimeout
        // after the latest one.
        if (m_TiltTimer)
            m_TiltTimer->OnsetAlarmDelta(tiltTimeout);
        // Reaching or passing the limit tilts: a limit lowered below the count must not
        // leave a table that counts as tilted with its elements still alive.
        if (!ControllerTiltActivated && IsTiltedByCount()) {
            // The nudge that tilts sends tiltReached in place of a warning: with the default limit
            // of 3, the first two warn and the third tilts.
            TiltActivated(false);
        } else if (Tilt >= 1) {
            // The signal gets a copy, so a connected slot that changes Tilt cannot alter the
            // number being sent.
            const long long count = Tilt;
            EmitValue(SignaltiltWarnIndex(), count);
        }
    }
    // Sent for each strong nudge, counted or not, and after any warning or tilt signal.
    EmitValue(SignalNudgeIndex(), strength);
}

void NudgeManager::Process() {
    // The count does not fall once the table is tilted; it then stays until a reset.
    if (!GameRuns() || Tilt == 0 || ControllerTiltActivated || IsTiltedByCount())
        return;
    if (!m_TiltTimer || !m_TiltTimer->Alarmed)
        return;
    Tilt = Tilt - 1;
    // The next step down waits a full tiltTimeout, so a count of 2 needs two of them to reach 0.
    // The alarm set at 0 has no effect, as the test at the top returns first.
    m_TiltTimer->OnsetAlarmDelta(tiltTimeout);
}

void NudgeManager::TiltActivated(bool silent) {
    Resolve();
    // Set before the signals go out, so that connected slots already see the tilt and a nudge from
    // one of them cannot tilt again.
    ControllerTiltActivated = true;
    if (m_Saver)
        m_Saver->OnsaveBallOff();
    if (m_BallManager)
        m_BallManager->BalloutAt = 0;
    SetControllerTilt(true);
    SetBoardEnabled(false);
    SetLampPriority(tiltLampPriority);
    TiltDisableAll();
    // The silent flag holds back only this signal; the tilt boxes fire either way.
    if (!silent)
        EmitSignal(SignaltiltReachedIndex());
    FireTiltBoxes(TiltBox::SignaltiltActivatedIndex());
}

// Clears the count and the tilt record but neither frees the tiltable elements nor signals the
// tilt boxes; FullReset adds both.
void NudgeManager::Reset() {
    Resolve();
    ControllerTiltActivated = false;
    SetControllerTilt(false);
    SetBoardEnabled(true);
    if (m_TiltTimer)
        m_TiltTimer->Oncancel();
    Tilt = 0;
    Enabled = true;
    EnableNudge = true;
    SetLampPriority(normalLampPriority);
}

void NudgeManager::FullReset() {
    // The tilted flag has to be read before Reset clears it, or the tilt boxes would never get
    // tiltReseted. The reseted signal comes last, so its listeners find the elements enabled
    // again.
    GLController* controller = m_Host ? m_Host->GetController() : nullptr;
    if (controller && controller->tilted)
        FireTiltBoxes(TiltBox::SignaltiltResetedIndex());
    Reset();
    TiltEnableAll();
    EmitSignal(SignalresetedIndex());
}

bool NudgeManager::PostLoad() {
    Resolve();
    // Rebuilds the controller's flag and the disabled elements from the loaded record. No signal
    // is sent here, as the tilt itself happened before the save.
    SetControllerTilt(ControllerTiltActivated);
    if (ControllerTiltActivated)
        TiltDisableAll();
    if (m_TiltTimer)
        m_TiltTimer->Oncancel();
    // Asked always: the timer restores its own state after this, and is stopped again then.
    return true;
}

// With the timer stopped, a loaded count of 2 stays at 2 until the next counted nudge starts the
// timer again.
void NudgeManager::PostPostLoad() {
    if (m_TiltTimer)
        m_TiltTimer->Oncancel();
    if (ControllerTiltActivated)
        SetLampPriority(tiltLampPriority);
}

// Blocks Nudge altogether for temporaryDisableTime, including the push on the table.
void NudgeManager::OnTemporaryDisable() {
    if (m_TemporaryDisableTimer)
        m_TemporaryDisableTimer->OnsetAlarmDelta(temporaryDisableTime);
}

// Clears the count only; a table that is already tilted stays so, because ControllerTiltActivated
// is not touched.
void NudgeManager::OnresetTiltCounter() {
    Tilt = 0;
    if (m_TiltTimer)
        m_TiltTimer->Oncancel();
}

namespace {

const GLTypeRegistrar nudgeClasses[] = {
    GL_TYPE_REGISTRAR(TiltBox),
    GL_TYPE_REGISTRAR(NudgeManager),
};

} // namespace

GL_REGISTER_TYPES(nudgeClasses);
