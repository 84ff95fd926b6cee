#pragma once

// What the suites of the shell and the game GUI hear of the game's metric events: the frame
// statistics on a report window of the test's, and the tutorial's outcome events. With the
// listener on one class record and the recording analytics client of AnalyticsFixture.h.

#include "AnalyticsFixture.h"

#include "Events/MetricStat.h"
#include "Events/SessionEvents.h"
#include "PlatformLib/GameServerValues.h"

#include <vector>

namespace onlinetest {

// The frame statistics, for a scope, on a frame-rate report window of this many seconds: the
// collector is made afresh so that it finds this window (the play mark finds none and stays
// out), and let go at the end (its modules leave the window before it goes). A window shorter
// than a frame reports every step, its average the step's own rate.
class FrameRateWindow {
public:
    explicit FrameRateWindow(float seconds)
        : m_Window(Qo::PureString("FPS_report_window_length"), 0, 0, seconds),
          m_Previous(SetMetricWindowLookup(&Lookup)) {
        s_Current = &m_Window;
        cMetricStat::ResetInstance();
    }
    ~FrameRateWindow() {
        cMetricStat::ResetInstance();
        SetMetricWindowLookup(m_Previous);
        s_Current = nullptr;
    }
    FrameRateWindow(const FrameRateWindow&) = delete;
    FrameRateWindow& operator=(const FrameRateWindow&) = delete;

    // One engine step of the statistics.
    static void Step(float dt) { cMetricStat::Get()->OnUpdate(dt); }

private:
    static PlatformLib::GameServerParameter<float>* Lookup(const Qo::PureString& name) {
        return name == Qo::PureString("FPS_report_window_length") ? s_Current : nullptr;
    }
    // Dimension 0: a parameter of the test's own, not registered with the telemetry sink.
    PlatformLib::GameServerParameter<float> m_Window;
    MetricWindowLookup m_Previous;
    static inline PlatformLib::GameServerParameter<float>* s_Current = nullptr;
};

// The tutorial's outcome events while it lives: how often it was skipped, and the time each end
// event carried.
struct TutorialOutcomes {
    Heard skippedEvents{cTutorialSkippedEvent::s_ClassRTI};
    Heard endEvents{cTutorialEndEvent::s_ClassRTI};
    std::vector<float> ended;
    TutorialOutcomes() {
        endEvents.look = [this](void* e) { ended.push_back(static_cast<cTutorialEndEvent*>(e)->m_Value); };
    }
    int skipped() const { return int(skippedEvents.events.size()); }
};

} // namespace onlinetest
