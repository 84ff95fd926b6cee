#pragma once

// The table logic's stopwatch: "start" marks the engine clock, "getTime" fires "time" with
// the seconds since then. "Paused" above 0 is reported instead of the measured time; a
// reset brings back the value the logic file gave. A start at clock 0 counts as no start.
// Not processed per frame.

#include "ZIvozo/Common/Core/GLBase.h"

class Stopper : public GLTarget {
    GL_DECLARE_TARGET(Stopper)
public:
    GL_SIGNAL_INDEX(time)

    void Initialize() override;
    void Reset() override;

    // Void slots; the argument is ignored.
    void SlotHandlerstart(const long long& unused);
    void SlotHandlergetTime(const long long& unused);
    void OngetTime();

    void SetPaused(const float& value) { Paused = value; }
    const float& GetPaused() const { return Paused; }

    // What "getTime" fires: Paused when above 0, else the time since the start, never
    // below 0; 0 when not started.
    float GetReading() const;
    float GetStartTime() const { return startTime; }

private:
    float Paused = 0.0f;
    // Paused as the logic file left it, taken at initialisation.
    float initialPaused = 0.0f;
    // Not saved: a load measures the remembered start against the loaded clock.
    float startTime = 0.0f;
};
