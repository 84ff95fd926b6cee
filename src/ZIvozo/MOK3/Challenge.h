#pragma once

// Timed goals built by a table's logic: a Challenge holds the time limit and the outcome, its
// ChallengeTasks count the steps the goal consists of, and ChallengeSelectorInterface tells
// which challenge the table was started for. Outcomes go out through four process-wide events.

#include "PlatformLib/Event.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLProcessable.h"
#include "ZIvozo/Common/LogicControl/Timer.h"

class AnimationPlayer;
class IntNumber;
class ScoreBoard;
class ChallengeTask;

class ChallengeSelectorInterface : public GLTarget {
    GL_DECLARE_TARGET(ChallengeSelectorInterface)
public:
    GL_SIGNAL_INDEX(ChallengeID)
    void OnGet();
};

class Challenge : public GLTarget, public GLAlarmable {
    GL_DECLARE_TARGET(Challenge)
public:
    GL_INTERFACE_CAST(Challenge, GLAlarmable)

    // Built on first use, so that no start-up order across files matters.
    static PlatformLib::Event<void(Challenge*)>& ResetEvent();
    static PlatformLib::Event<void(Challenge*)>& ProgressEvent();
    static PlatformLib::Event<void(Challenge*)>& FinishedEvent();
    static PlatformLib::Event<void(Challenge*, float)>& BonusTimeEvent();

    void Initialize() override;
    void Reset() override;
    void Alarmed(Timer*) override;

    void OnResetChallenge();
    void OnTimePenalty() {}
    void OnFailed();

    // Called by the tasks.
    void StartTimer();
    void StopTimer();
    void Progress();
    void AddBonusTime(float seconds);
    void ChildTaskCompleted();

    void SetChallengeID(const long long& v) { ChallengeID = v; }
    const long long& GetChallengeID() const { return ChallengeID; }
    void SetTimeout(const float& v) { Timeout = v; }
    const float& GetTimeout() const { return Timeout; }

    long long ChallengeID = 0;
    float Timeout = 0.0f;
    Timer* timer = nullptr;
    bool started = false;
    int progress = 0;
    int required = 0;
    bool failed = false;

private:
    bool TimerPending() const { return timer && (timer->IsActive() || timer->Alarmed); }
    ScoreBoard* scoreBoard = nullptr;
};

GL_DECLARE_OBJECT_PVP(Challenge, Challenge)

class ChallengeTask : public GLProcessableTarget<GLConstants::queueTimers> {
    GL_DECLARE_TARGET(ChallengeTask)
public:
    GL_SIGNAL_INDEX(Activated)
    GL_SIGNAL_INDEX(Deactivated)
    GL_SIGNAL_INDEX(Completed)

    // Longest model or animation name that may be registered.
    static constexpr int maxAssetName = 128;

    ChallengeTask();
    ~ChallengeTask() override;

    void AddToLoadRepository() override;
    void Initialize() override;
    void Reset() override;
    void Process(float) override;

    void OnActivate();
    void OnDeactivate();
    void OnProgress() { Step(1); }
    void OnAddProgress(const long long& amount) { Step(amount); }
    void OnResetTask() {}

    // The shared counter's "Number" when Counter is set, else the own counter.
    long long CounterValue() const;
    void SetCounterValue(long long value);

    void SetCounterInternal(const long long& v) { CounterInternal = v; }
    const long long& GetCounterInternal() const { return CounterInternal; }
    void SetGroupID(const long long& v) { GroupID = v; }
    const long long& GetGroupID() const { return GroupID; }
    void SetGeometry(const GLStr& v) { Geometry.Set(v); }
    const GLStr& GetGeometry() const { return Geometry; }
    void SetModelName(const GLStr& v) { ModelName.Set(v); }
    const GLStr& GetModelName() const { return ModelName; }
    void SetLoopAnimationName(const GLStr& v) { LoopAnimationName.Set(v); }
    const GLStr& GetLoopAnimationName() const { return LoopAnimationName; }
    void SetProgressAnimationName(const GLStr& v) { ProgressAnimationName.Set(v); }
    const GLStr& GetProgressAnimationName() const { return ProgressAnimationName; }
    void SetParent(Challenge* const& v) { Parent = v; }
    Challenge* const* GetParent() const { return &Parent; }
    void SetCount(const long long& v) { Count = v; }
    const long long& GetCount() const { return Count; }
    void SetCounter(IntNumber* const& v) { Counter = v; }
    IntNumber* const* GetCounter() const { return &Counter; }
    void SetBonusTime(const float& v) { BonusTime = v; }
    const float& GetBonusTime() const { return BonusTime; }

    long long CounterInternal = 0;
    long long GroupID = 0;
    GLStr Geometry;
    GLStr ModelName;
    GLStr LoopAnimationName;
    GLStr ProgressAnimationName;
    Challenge* Parent = nullptr;
    long long Count = 0;
    IntNumber* Counter = nullptr;
    float BonusTime = 0.0f;
    bool active = false;
    // No part of the game shows an arrow; a presenter would set it.
    void* arrow = nullptr;
    AnimationPlayer* loopPlayer = nullptr;
    AnimationPlayer* progressPlayer = nullptr;

private:
    void Step(long long amount);
};
