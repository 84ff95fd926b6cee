/*
 * Decides whether a lost ball is saved and reports through signals when saving starts, ends or
 * rescues a ball. BallSaverBase holds the timer and works out the length of a save; BallSaver and
 * BallSaverNG build their own on and off rules on it. PreInitialize has to create the timer first,
 * since without it the calls that start a save return at once. Save answers whether the ball is
 * kept, and Process looks for the timer's alarm and starts the switch-off.
 */
#include "ZIvozo/MOK/BallSavers.h"

#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/Common/LogicControl/Timer.h"
#include "ZIvozo/MOK/GLTable.h"

#include <cstring>

namespace {

// Room for an object's own timer id; a longer object id is cut.
constexpr int timerIdCapacity = 256;

// Null when the engine is no GLTable; the callers then use the saver's own values unchanged.
MOKBallSaveOverride* Override(GLEngine* engine) {
    GLTable* table = dynamic_cast<GLTable*>(engine);
    return table ? &table->GetTweaks().ballSave : nullptr;
}

} // namespace

// The timer's id is the owner's id plus the suffix, so a saver called left gets left._SaveTimer.
// The result is null without an engine or when no Timer could be had, and the caller must cope
// with that.
Timer* MakeOwnTimer(GLTarget& owner, const char* suffix, const char* without) {
    if (!owner.engine)
        return nullptr;
    char name[timerIdCapacity];
    int length = 0;
    AppendBounded(name, int(sizeof(name)), length, owner.id.GetText(), owner.id.GetLength());
    AppendBounded(name, int(sizeof(name)), length, suffix, int(strlen(suffix)));
    const GLStr timerId = owner.engine->Allocate(name, unsigned(length));
    GLTarget* created = owner.engine->AddObject(GLStr::Ref("Timer"), timerId, timerId, true);
    // The cast is made only if the descriptor is exactly Timer's, so any other type, even one
    // derived from Timer, counts as a failure.
    Timer* timer =
        created && created->desc == Timer::GetDescStatic() ? static_cast<Timer*>(created) : nullptr;
    if (!timer && log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "Table logic: no room for %n; %n", Qo::fstring(name, length),
                       Qo::fstring(without, int(strlen(without))));
    return timer;
}

// ---- BallSaverBase --------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BallSaverBase)

void BallSaverBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BallSaverBase", &BallSaverBase::Create, false);
    static GLBoolPVP p_Once(false);
    static GLFloatPVP p_defaultTime(0.0f);
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&BallSaverBase::SetOnce, &BallSaverBase::GetOnce>("Once", &p_Once, saved);
    desc.AddProperty<&BallSaverBase::SetdefaultTime, &BallSaverBase::GetdefaultTime>("defaultTime",
                                                                                     &p_defaultTime, saved);
    desc.AddSlot<&BallSaverBase::OnsaveBall>("saveBall");
    desc.AddSlot<&BallSaverBase::OnsaveBallOnce>("saveBallOnce");
    desc.AddSlot<&BallSaverBase::OnsaveBallOffSlot>("saveBallOff");
    desc.AddSlot<&BallSaverBase::OnmanualLaunch>("manualLaunch");
    desc.AddSlot<&BallSaverBase::OnsetDefaultTime>("setDefaultTime");
    desc.AddSignal("on", "void", SignalonIndex());
    desc.AddSignal("off", "void", SignaloffIndex());
    desc.AddSignal("ballSaved", "void", SignalballSavedIndex());
    GLTarget::RegisterTarget(&desc);
}

void BallSaverBase::PreInitialize() {
    if (!engine || saveTimer)
        return;
    saveTimer = MakeOwnTimer(*this, "._SaveTimer", "the ball saver stays inert");
}

void BallSaverBase::Initialize() {
    Once = false;
}

// With a defaultTime of 10, a request for 5 gives 5, while 0 or -3 gives 10. The table's override
// sees the result last and may replace it.
float BallSaverBase::Length(float seconds) {
    const float length = seconds > 0.0f ? seconds : defaultTime;
    MOKBallSaveOverride* override = Override(engine);
    return override ? override->GetLength(length) : length;
}

bool BallSaverBase::OnceEndsAfterSave() {
    MOKBallSaveOverride* override = Override(engine);
    return override ? override->ShouldTurnOffAfterSave(true) : true;
}

// The current time must be strictly before the alarm time, so the timer no longer counts as
// running at that very moment, even if Process has not yet run.
bool BallSaverBase::TimerRuns() const {
    return saveTimer && saveTimer->IsActive() && !saveTimer->IsPaused() && engine &&
           engine->GetTime() < saveTimer->GetAlarmTime();
}

void BallSaverBase::ArmTimer(float seconds) {
    if (saveTimer)
        saveTimer->OnsetAlarmDelta(seconds);
}

void BallSaverBase::CancelTimer() {
    if (saveTimer)
        saveTimer->Oncancel();
}

bool BallSaverBase::TimerAlarmed() const {
    return saveTimer && saveTimer->Alarmed;
}

float BallSaverBase::TimerRemaining() const {
    return saveTimer ? saveTimer->Remaining() : 0.0f;
}

// ---- BallSaver ------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BallSaver)

void BallSaver::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*BallSaverBase::GetDescStatic(), registered, "BallSaver", &BallSaver::Create, false);
    static GLBoolPVP p_Run(false);
    desc.AddProperty<&BallSaver::SetRun, &BallSaver::GetRun>("Run", &p_Run,
                                                             GLConstants::propertyFlagSerializable);
    GLTarget::RegisterTarget(&desc);
}

void BallSaver::SaveBall(float seconds) {
    if (!saveTimer)
        return;
    // Clearing Once turns a one-time save in progress into a timed one that may rescue several
    // balls. The timer is set anew even if that shortens the save.
    Once = false;
    ArmTimer(Length(seconds));
    EmitSignal(SignalonIndex());
}

void BallSaver::SaveBallOnce(float seconds) {
    if (!saveTimer)
        return;
    // Read before ArmTimer, which changes the answer. A call during a running save only resets the
    // time: Once keeps its value and no second on fires.
    const bool running = TimerRuns();
    ArmTimer(Length(seconds));
    if (running)
        return;
    Once = true;
    EmitSignal(SignalonIndex());
}

void BallSaver::OnsaveBallOff() {
    if (!saveTimer)
        return;
    CancelTimer();
    Once = false;
    EmitSignal(SignaloffIndex());
}

bool BallSaver::BallSaverIsOn() {
    return saveTimer && (Once || TimerRuns());
}

void BallSaver::Process(float) {
    if (TimerAlarmed())
        OnsaveBallOff();
}

// A one-time save saves its ball even after its time ran out, until Process switched it off.
bool BallSaver::Save() {
    if (!saveTimer)
        return false;
    if (Once && OnceEndsAfterSave()) {
        EmitSignal(SignalballSavedIndex());
        OnsaveBallOff();
        return true;
    }
    // A one-time save that the override keeps alive ends up here and needs a running timer like
    // any other.
    if (TimerRuns()) {
        EmitSignal(SignalballSavedIndex());
        return true;
    }
    return false;
}

// ---- BallSaverNG ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BallSaverNG)

void BallSaverNG::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*BallSaverBase::GetDescStatic(), registered, "BallSaverNG", &BallSaverNG::Create, false);
    static GLIntEnumPVP<BSNGState> p_Active(0);
    desc.AddProperty<&BallSaverNG::SetActive, &BallSaverNG::GetActive>("Active", &p_Active,
                                                                       GLConstants::propertyFlagSerializable);
    desc.AddSlot<&BallSaverNG::OnsaveBall_time>("saveBall_time");
    desc.AddSlot<&BallSaverNG::OnoffReady>("offReady");
    desc.AddSignal("prepareOff", "void", SignalprepareOffIndex());
    GLTarget::RegisterTarget(&desc);
}

// Active is 0 for off, 1 for saving and 2 for the wait between prepareOff and offReady.
void BallSaverNG::Initialize() {
    BallSaverBase::Initialize();
    Active = 0;
}

void BallSaverNG::Reset() {
    Initialize();
}

// The save is only ever lengthened.
void BallSaverNG::SaveBall(float seconds) {
    if (!saveTimer)
        return;
    Once = false;
    Active = 1;
    const float length = Length(seconds);
    // With 8 seconds left, a request for 5 leaves the timer alone and one for 10 sets it to 10.
    if (length > TimerRemaining())
        ArmTimer(length);
    EmitSignal(SignalonIndex());
}

void BallSaverNG::SaveBallOnce(float seconds) {
    if (!saveTimer)
        return;
    const float length = Length(seconds);
    if (length > TimerRemaining())
        ArmTimer(length);
    // A save already under way gains time at most; Once is left alone, so a timed save does not
    // shrink to a single ball.
    if (Active == 1)
        return;
    Once = true;
    EmitSignal(SignalonIndex());
    Active = 1;
}

// Only opens the switch-off: the timer and Once stay, and Save keeps rescuing balls until offReady
// comes. A new save in between sets Active back to 1, and a late offReady is then ignored.
void BallSaverNG::OnsaveBallOff() {
    if (!saveTimer)
        return;
    Active = 2;
    EmitSignal(SignalprepareOffIndex());
}

void BallSaverNG::OnoffReady() {
    if (Active != 2)
        return;
    CancelTimer();
    Once = false;
    Active = 0;
    EmitSignal(SignaloffIndex());
}

bool BallSaverNG::BallSaverIsOn() {
    return Active != 0;
}

void BallSaverNG::Process(float) {
    if (TimerAlarmed())
        OnsaveBallOff();
}

// Active alone decides, not the timer, so a ball lost after the alarm but before offReady is still
// saved.
bool BallSaverNG::Save() {
    if (Active == 0)
        return false;
    EmitSignal(SignalballSavedIndex());
    if (Once && OnceEndsAfterSave()) {
        // OnoffReady acts only in state 2, so that state is set directly here; the save ends at
        // once and prepareOff is skipped.
        Active = 2;
        OnoffReady();
    }
    return true;
}

// ---- registration -----------------------------------------------------------------------------

namespace {

const GLTypeRegistrar ballSaverClasses[] = {
    GL_TYPE_REGISTRAR(BallSaverBase),
    GL_TYPE_REGISTRAR(BallSaver),
    GL_TYPE_REGISTRAR(BallSaverNG),
};

} // namespace

GL_REGISTER_TYPES(ballSaverClasses);
