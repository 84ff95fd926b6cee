/*
 * Runs timed goals. Activating a ChallengeTask starts its parent's timer, and each step raises the
 * task's counter, then reports to the parent Challenge, which counts progress and raises the
 * process-wide events. The timer stops once all tasks of the challenge have reached their Count;
 * if it runs out first, the challenge is marked failed. Initialize() has to run before any of
 * this, because it makes the timer and adds up the steps required. Model and animation names are
 * checked before they are registered for loading.
 */
#include "ZIvozo/MOK3/Challenge.h"

#include "Table/PlayTable.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/Common/Logic/VariableInterface.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/MOKScoreboard.h"

namespace {

Qo::PureString View(const GLStr& s) {
    return Qo::PureString(s.GetText(), s.GetLength());
}

// Asset names become paths: only plain relative names of bounded length pass.
bool SafeAssetName(const Qo::PureString& name) {
    // An empty name is refused as well as one over the limit; exactly maxAssetName characters
    // still pass.
    if (name.getLength() <= 0 || name.getLength() > ChallengeTask::maxAssetName)
        return false;
    const char* t = name.getText();
    const int n = name.getLength();
    if (t[0] == '/')
        return false;
    for (int i = 0; i < n; ++i) {
        // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed,
        // and would be refused as control characters.
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (c < 0x20 || c == 0x7F || c == '|' || c == '\\')
            return false;
        // Two dots in a row are refused anywhere, so "../a.qom" and "a..b" both fail while "a.qom"
        // passes. The i + 1 < n test keeps the look-ahead inside the name.
        if (c == '.' && i + 1 < n && t[i + 1] == '.')
            return false;
    }
    return true;
}

// Returns the index of the first match, or -1. For "a.qom" and ".qom", n is 5 and w is 4, so i
// tries 0 and 1 and the result is 1. When the text is shorter than the pattern the loop never
// runs.
int Find(const GLStr& s, const char* what) {
    const int n = s.GetLength();
    int w = 0;
    while (what[w])
        ++w;
    for (int i = 0; i + w <= n; ++i) {
        int k = 0;
        while (k < w && s.GetText()[i + k] == what[k])
            ++k;
        if (k == w)
            return i;
    }
    return -1;
}

} // namespace

// ---- ChallengeSelectorInterface --------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ChallengeSelectorInterface)

void ChallengeSelectorInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ChallengeSelectorInterface",
                   &ChallengeSelectorInterface::Create, false);
    desc.versionFrom = 20;
    desc.AddSlot<&ChallengeSelectorInterface::OnGet>("Get");
    desc.AddSignal("ChallengeID", "Qo::s64", SignalChallengeIDIndex());
    GLTarget::RegisterTarget(&desc);
}

void ChallengeSelectorInterface::OnGet() {
    const GLTable* table = dynamic_cast<GLTable*>(engine);
    // The cast gives null when the engine is not a GLTable. The signal is then still sent, with
    // -1, the same number AddToLoadRepository() takes as no challenge selected.
    const long long id = table ? table->GetSelectedChallengeId() : -1;
    EmitValue(SignalChallengeIDIndex(), id);
}

// ---- Challenge -------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Challenge)

void Challenge::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Challenge", &Challenge::Create, false);
    desc.versionFrom = 20;
    desc.AddInterface<GLAlarmable>("GLAlarmable", &Challenge::GLAlarmableInterfaceCastFunction);
    static GLInt64PVP idProvider(0);
    static GLFloatPVP timeoutProvider(0.0f);
    desc.AddProperty<&Challenge::SetChallengeID, &Challenge::GetChallengeID>("ChallengeID", &idProvider, 0);
    desc.AddProperty<&Challenge::SetTimeout, &Challenge::GetTimeout>("Timeout", &timeoutProvider, 3);
    desc.AddSlot<&Challenge::OnResetChallenge>("ResetChallenge");
    desc.AddSlot<&Challenge::OnTimePenalty>("TimePenalty");
    desc.AddSlot<&Challenge::OnFailed>("Failed");
    GLTarget::RegisterTarget(&desc);
}

// One event serves all challenges, here and in the three functions below; a handler tells them
// apart by the Challenge pointer it is given.
PlatformLib::Event<void(Challenge*)>& Challenge::ResetEvent() {
    static PlatformLib::Event<void(Challenge*)> event;
    return event;
}

PlatformLib::Event<void(Challenge*)>& Challenge::ProgressEvent() {
    static PlatformLib::Event<void(Challenge*)> event;
    return event;
}

PlatformLib::Event<void(Challenge*)>& Challenge::FinishedEvent() {
    static PlatformLib::Event<void(Challenge*)> event;
    return event;
}

PlatformLib::Event<void(Challenge*, float)>& Challenge::BonusTimeEvent() {
    static PlatformLib::Event<void(Challenge*, float)> event;
    return event;
}

// Makes the timer, sums the steps the tasks need and looks up the score board. A missing timer or
// score board is logged and leaves a null pointer, which the other methods test for.
void Challenge::Initialize() {
    timer = nullptr;
    // With no positive Timeout the timer stays null, which means no time limit: StartTimer(),
    // StopTimer() and AddBonusTime() then leave the clock alone.
    if (Timeout > 0.0f) {
        Qo::String name;
        // The timer's name is derived from this object's id, so a challenge "C1" gets "C1._Timer".
        name.format(Qo::PureString("%n._Timer"), View(id));
        const GLStr timerId = engine->Allocate(name.getText(), unsigned(name.getLength()));
        GLTarget* created = engine->AddObject(GLStr::Ref("Timer"), timerId, timerId, true);
        // Comparing descriptors accepts exactly a Timer before the static_cast; anything else,
        // null included, counts as no timer.
        timer = created && created->desc == Timer::GetDescStatic() ? static_cast<Timer*>(created) : nullptr;
        if (!timer)
            log_table.log_(Qo::LogLevel_ERROR, "Challenge %n: no timer could be made; it has no time limit",
                           View(id));
    }
    progress = 0;
    required = 0;
    started = false;
    failed = false;
    // Counters already summed. Tasks that share a counter add their Count once, taken from the
    // first one met: two tasks of Count 3 on one counter and a third of Count 2 with its own give
    // required = 3 + 2 = 5.
    Qo::DynamicArray<IntNumber*> counted;
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("ChallengeTask"));
    GLTarget* object = nullptr;
    while (it.GetNext(object)) {
        ChallengeTask* task = static_cast<ChallengeTask*>(object);
        // The iterator covers the tasks of the whole table, so those of other challenges are
        // skipped.
        if (task->Parent != this)
            continue;
        if (task->Counter) {
            bool seen = false;
            for (int i = 0; i < counted.count; ++i)
                seen = seen || counted[i] == task->Counter;
            if (seen)
                continue;
            counted.add(task->Counter);
        }
        required += int(task->Count);
    }
    GLTarget* board = engine->GetSingleton(GLStr::Ref("ScoreBoard"), false);
    // The same exact type check as for the timer guards this cast.
    scoreBoard =
        board && board->desc == ScoreBoard::GetDescStatic() ? static_cast<ScoreBoard*>(board) : nullptr;
    if (!scoreBoard)
        log_table.log_(Qo::LogLevel_WARNING, "Challenge %n: the table has no score board", View(id));
}

// Returns to the state before the first activation. The value of required stays, since only
// Initialize() computes it.
void Challenge::Reset() {
    progress = 0;
    started = false;
    failed = false;
    if (TimerPending())
        StopTimer();
    // Raised last, so that handlers already see the cleared state and a stopped timer.
    ResetEvent().Trigger(this);
}

void Challenge::Alarmed(Timer*) {
    // Set before the event: Progress() raises FinishedEvent too, and this flag is how a handler
    // tells running out of time from reaching the goal.
    failed = true;
    FinishedEvent().Trigger(this);
}

// Gives back the full Timeout only if the timer is pending, and clears the score. Unlike Reset(),
// it leaves progress and failed alone and raises no event.
void Challenge::OnResetChallenge() {
    if (TimerPending())
        timer->OnsetAlarmDelta(Timeout);
    if (scoreBoard)
        scoreBoard->Score = 0;
}

void Challenge::OnFailed() {
    failed = true;
    FinishedEvent().Trigger(this);
}

// Called on every task activation, but a pending timer is left as it is, so activating a second
// task does not give the time back. The started flag is set even when there is no time limit.
void Challenge::StartTimer() {
    started = true;
    if (!timer || TimerPending())
        return;
    GLTarget* self = this;
    // Removing first keeps this challenge from being listed twice when the timer is started again.
    timer->RemoveFromCallbacks(self);
    timer->Callbacks.add(self);
    timer->OnsetAlarmDelta(Timeout);
}

// Takes the challenge off the callback list before pausing. StartTimer() puts it back.
void Challenge::StopTimer() {
    if (!timer)
        return;
    GLTarget* self = this;
    timer->RemoveFromCallbacks(self);
    timer->Onpause();
}

void Challenge::Progress() {
    ++progress;
    ProgressEvent().Trigger(this);
    // Equality, not >=, so the finish is raised once: with required at 5 the fifth call raises it
    // and a sixth raises only ProgressEvent. A handler of the last step sees ProgressEvent first.
    if (progress == required)
        FinishedEvent().Trigger(this);
}

void Challenge::AddBonusTime(float seconds) {
    // Without a timer there is no time to add.
    if (!timer)
        return;
    // The alarm is set relative to now, so the time left has to be included: 12 seconds left and a
    // bonus of 5 set it 17 seconds ahead. Handlers receive only the bonus.
    const float left = timer->Remaining() + seconds;
    timer->OnsetAlarmDelta(left);
    BonusTimeEvent().Trigger(this, seconds);
}

// Stops the clock once no task of this challenge is below its Count. With counters at 3 of 3 and 1
// of 2 the second task ends the search early and the time runs on. FinishedEvent is not raised
// here but in Progress().
void Challenge::ChildTaskCompleted() {
    GLMultiMapIterator<int, GLTarget*> it = engine->GetIterator(GLStr::Ref("ChallengeTask"));
    GLTarget* object = nullptr;
    while (it.GetNext(object)) {
        const ChallengeTask* task = static_cast<ChallengeTask*>(object);
        if (task->Parent == this && task->CounterValue() < task->Count)
            return;
    }
    StopTimer();
}

// ---- ChallengeTask ---------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ChallengeTask)

void ChallengeTask::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ChallengeTask", &ChallengeTask::Create, false);
    desc.versionFrom = 20;
    static GLBoolPVP originalProvider(false);
    static GLBoolPVP enabledProvider(false);
    desc.AddProperty<&ChallengeTask::SetoriginalProcessEnabled, &ChallengeTask::GetoriginalProcessEnabled>(
        "originalProcessEnabled", &originalProvider, 3);
    desc.AddProperty<&ChallengeTask::SetprocessEnabled, &ChallengeTask::GetprocessEnabled>(
        "processEnabled", &enabledProvider, 2);
    desc.AddSlot<&ChallengeTask::OnenableProcess>("enableProcess");
    desc.AddSlot<&ChallengeTask::OndisableProcess>("disableProcess");
    static GLInt64PVP counterProvider(0);
    static GLInt64PVP groupProvider(0);
    static GLGeometryPVPChallengePositions geometryProvider("");
    static GLStringPVP modelProvider("challenge_arrow.qom");
    static GLStringPVP loopProvider("challenge_arrow_loop.qoa");
    static GLStringPVP progressProvider("challenge_arrow_progress.qoa");
    static GLObjectPVPChallenge parentProvider;
    static GLInt64PVP countProvider(0);
    static GLObjectPVPIntNumber numberProvider;
    static GLFloatPVP bonusProvider(0.0f);
    desc.AddProperty<&ChallengeTask::SetCounterInternal, &ChallengeTask::GetCounterInternal>(
        "CounterInternal", &counterProvider, 3);
    desc.AddProperty<&ChallengeTask::SetGroupID, &ChallengeTask::GetGroupID>("GroupID", &groupProvider, 2,
                                                                             21);
    desc.AddProperty<&ChallengeTask::SetGeometry, &ChallengeTask::GetGeometry>("Geometry", &geometryProvider,
                                                                               2);
    desc.AddProperty<&ChallengeTask::SetModelName, &ChallengeTask::GetModelName>("ModelName", &modelProvider,
                                                                                 2);
    desc.AddProperty<&ChallengeTask::SetLoopAnimationName, &ChallengeTask::GetLoopAnimationName>(
        "LoopAnimationName", &loopProvider, 2);
    desc.AddProperty<&ChallengeTask::SetProgressAnimationName, &ChallengeTask::GetProgressAnimationName>(
        "ProgressAnimationName", &progressProvider, 2);
    desc.AddProperty<&ChallengeTask::SetParent, &ChallengeTask::GetParent>("Parent", &parentProvider, 2);
    desc.AddProperty<&ChallengeTask::SetCount, &ChallengeTask::GetCount>("Count", &countProvider, 3);
    desc.AddProperty<&ChallengeTask::SetCounter, &ChallengeTask::GetCounter>("Counter", &numberProvider, 2);
    desc.AddProperty<&ChallengeTask::SetBonusTime, &ChallengeTask::GetBonusTime>("BonusTime", &bonusProvider,
                                                                                 3);
    desc.AddSlot<&ChallengeTask::OnActivate>("Activate");
    desc.AddSlot<&ChallengeTask::OnDeactivate>("Deactivate");
    desc.AddSlot<&ChallengeTask::OnProgress>("Progress");
    desc.AddSlot<&ChallengeTask::OnAddProgress>("AddProgress");
    desc.AddSlot<&ChallengeTask::OnResetTask>("ResetTask");
    desc.AddSignal("Activated", "void", SignalActivatedIndex());
    desc.AddSignal("Deactivated", "void", SignalDeactivatedIndex());
    desc.AddSignal("Completed", "void", SignalCompletedIndex());
    GLTarget::RegisterTarget(&desc);
}

ChallengeTask::ChallengeTask() {
    // These names repeat the defaults of the property providers in SetupTargetDesc; change both
    // together.
    ModelName.Set("challenge_arrow.qom");
    LoopAnimationName.Set("challenge_arrow_loop.qoa");
    ProgressAnimationName.Set("challenge_arrow_progress.qoa");
}

ChallengeTask::~ChallengeTask() = default;

long long ChallengeTask::CounterValue() const {
    return Counter ? Counter->GetNumber() : CounterInternal;
}

void ChallengeTask::SetCounterValue(long long value) {
    // A shared counter is written directly: its own signals stay quiet.
    if (Counter)
        Counter->SetNumber(value);
    else
        CounterInternal = value;
}

// Registers the model and the two animations. If the table was not started for a challenge,
// nothing is registered and both player pointers keep their values.
void ChallengeTask::AddToLoadRepository() {
    GLTable* table = dynamic_cast<GLTable*>(engine);
    if (!table || table->GetSelectedChallengeId() == -1)
        return;
    Qo::String model;
    // The extension is optional in the property: "arrow" becomes "arrow.qom", while a name that
    // already contains ".qom" is used as it stands.
    if (Find(ModelName, ".qom") >= 0)
        model = Qo::String(View(ModelName));
    else
        model.format(Qo::PureString("%n.qom"), View(ModelName));
    // Checked after the extension is added, so it counts toward the limit: a bare name of 125
    // characters becomes 129 and is refused.
    if (!SafeAssetName(model))
        log_table.log_(Qo::LogLevel_ERROR, "Challenge task %n: model name refused: %n", View(id),
                       View(ModelName));
    else if (table->GetPlayTable())
        table->GetPlayTable()->addModelRepository(model);
    // Pairs each animation name with the field its player goes into, so one loop handles both.
    AnimationPlayer** players[2] = {&loopPlayer, &progressPlayer};
    const GLStr* names[2] = {&LoopAnimationName, &ProgressAnimationName};
    for (int i = 0; i < 2; ++i) {
        // Animations are passed on without their extension: "challenge_arrow_loop.qoa" is cut at
        // 20 to "challenge_arrow_loop". A name that is only ".qoa" is cut to nothing and refused.
        const int cut = Find(*names[i], ".qoa");
        const Qo::PureString name(names[i]->GetText(), cut >= 0 ? cut : names[i]->GetLength());
        if (!SafeAssetName(name)) {
            log_table.log_(Qo::LogLevel_ERROR, "Challenge task %n: animation name refused: %n", View(id),
                           View(*names[i]));
            // A refused name leaves its player pointer unchanged and does not keep the other
            // animation from being added.
            continue;
        }
        *players[i] = table->AddAnimationPlayer(*this, name);
    }
}

void ChallengeTask::Initialize() {
    RegisterProcessable();
    active = false;
    arrow = nullptr;
    // Only a warning, because OnActivate() and Step() return at once without a parent; such a task
    // stays inert.
    if (!Parent)
        log_table.log_(Qo::LogLevel_WARNING, "Challenge task %n has no challenge", View(id));
}

// Clears the count without emitting Deactivated. With a shared Counter this sets the shared number
// to 0, so the other tasks using it start over as well.
void ChallengeTask::Reset() {
    active = false;
    SetCounterValue(0);
}

// Step() enables processing on completion; this switches it off again once it finds the count
// reached.
void ChallengeTask::Process(float) {
    if (CounterValue() < Count)
        return;
    DisableProcess();
}

void ChallengeTask::OnActivate() {
    if (active || !Parent)
        return;
    // Set before the signal, so a receiver of Activated that calls Progress at once gets past the
    // test in Step().
    active = true;
    Parent->StartTimer();
    EmitSignal(SignalActivatedIndex());
}

// Only the task is paused: its count is kept and the parent's timer keeps running.
void ChallengeTask::OnDeactivate() {
    if (!active)
        return;
    active = false;
    EmitSignal(SignalDeactivatedIndex());
}

// Does the work of both progress slots. Steps on an inactive task are dropped, so a task must be
// activated before it counts.
void ChallengeTask::Step(long long amount) {
    if (!active || !Parent)
        return;
    SetCounterValue(CounterValue() + amount);
    Parent->Progress();
    // The bonus comes before the completion test, so when this is the last open task StopTimer()
    // acts after the alarm was moved, not before.
    if (BonusTime > 0.0f)
        Parent->AddBonusTime(BonusTime);
    // The counter is read again because handlers of the parent's events may have changed it. With
    // Count 5, a counter at 3 and an amount of 2 reach 5 and complete the task.
    if (CounterValue() >= Count) {
        EnableProcess();
        // Cleared before Completed goes out, so a receiver can activate the task again; until then
        // further steps are ignored.
        active = false;
        Parent->ChildTaskCompleted();
        EmitSignal(SignalCompletedIndex());
    }
}
