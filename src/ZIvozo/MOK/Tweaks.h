#pragma once

// Per-game rule overrides of a table: ball-save length, balls per game, extra balls, instant
// ball out, forced factory settings, high scores and a special game end. Every override is off
// by default; the table copies the flow object's record and binds the copy to itself. A copy
// shares the original's game-end event source, so handlers registered on the original hear it.

#include "PlatformLib/Event.h"

#include <stdint.h>

class DataBufferIOHandler;
class GLTable;

class MOKBallSaveOverride {
public:
    // 0 off, 1 multiply by factor, 2 unlimited.
    int32_t mode = 0;
    float factor = 0.0f;

    float GetLength(float length) const;
    bool ShouldTurnOffAfterSave(bool flag) const { return mode == 2 ? false : flag; }
    void Save(DataBufferIOHandler& out) const;
    void Load(DataBufferIOHandler& in, int version);
};

class MOKBallNumberOverride {
public:
    // 0 off, 1 add value, 2 replace by value.
    int32_t mode = 0;
    int32_t value = 0;

    int32_t GetBallNum(int32_t number) const;
    void Save(DataBufferIOHandler& out) const;
    void Load(DataBufferIOHandler& in, int version);
};

class MOKSpecialGameEnd {
public:
    // 0 off, 1 end by score, 2 end by playing time (whole seconds).
    int32_t mode = 0;
    int64_t threshold = 0;

    void Save(DataBufferIOHandler& out) const;
    void Load(DataBufferIOHandler& in, int version);
};

// The game-end event of a tweaks record: a handle on a shared source.
class MOKTweaksEvent : public PlatformLib::EventBase<void()> {
public:
    using Source = PlatformLib::EventSource<void()>;
    using Handler = PlatformLib::EventHandler<void()>;

    MOKTweaksEvent() : m_source(new Source) {}
    PlatformLib::PPtr<PlatformLib::EventSourceBase> GetEventSource() const override {
        return PlatformLib::PPtr<PlatformLib::EventSourceBase>(m_source.Get());
    }
    void RegisterEventHandler(Handler* handler) override { handler->Register(*this, handler->GetDelegate()); }
    void UnregisterEventHandler(Handler* handler) override { handler->Unregister(); }
    void Trigger() { m_source->Trigger(); }
    void Share(const MOKTweaksEvent& other) { m_source = other.m_source; }

private:
    PlatformLib::PPtr<Source> m_source;
};

// What the special game end asks of the table's services. The ball manager, nudge manager and
// score board objects provide these when they support the special game end.
class TweaksLauncherService {
public:
    virtual ~TweaksLauncherService() {}
    virtual int GetLaunchSequenceInitiated() = 0;
    virtual bool GetAutoLaunch() = 0;
};
class TweaksTiltService {
public:
    virtual ~TweaksTiltService() {}
    virtual float GetTiltLimit() = 0;
    virtual float GetTilt() = 0;
    virtual void SetTilt(float tilt) = 0;
    virtual void TiltActivated(bool on) = 0;
};
class TweaksScoreBoardService {
public:
    virtual ~TweaksScoreBoardService() {}
    virtual void SetEnabled(bool on) = 0;
};

class MOKTweaks {
public:
    // The current record: 23 bytes.
    static constexpr unsigned recordSize = 23;

    MOKTweaks() = default;
    MOKTweaks(const MOKTweaks& other) { *this = other; }
    MOKTweaks& operator=(const MOKTweaks& other);

    void Bind(GLTable* table) { ownerTable = table; }
    GLTable* GetTable() const { return ownerTable; }

    void Process();
    void Reset() {
        specialEndReached = false;
        specialEndTilted = false;
    }
    void OnBalloutStarted();
    void OnBalloutFinished();
    void Save(DataBufferIOHandler& out) const;
    void Load(DataBufferIOHandler& in, int version);
    void Dump() {}
    // Boosters are not part of this record.
    bool hasActiveBooster() const { return false; }
    void ResetBoosters() {}

    MOKTweaksEvent gameEndEvent;
    bool specialEndReached = false;
    bool specialEndTilted = false;
    GLTable* ownerTable = nullptr;
    bool forceFactorySettings = false;
    bool highScoresEnabled = true;
    bool noExtraBalls = false;
    bool instantBallout = false;
    int32_t extraPerBall = 0;
    MOKBallSaveOverride ballSave;
    MOKBallNumberOverride ballNumber;
    MOKSpecialGameEnd specialGameEnd;

    // The extra balls per ball for the configured number n.
    int32_t GetExtraPerBall(int32_t n) const {
        return noExtraBalls ? 0 : int32_t(uint32_t(n) + uint32_t(extraPerBall));
    }

private:
    bool SpecialEndHolds();
    void FireGameEnd();
    // Logs once that the special game end lacks a service.
    void LogMissing(const char* what);
    bool m_MissingLogged = false;
};
