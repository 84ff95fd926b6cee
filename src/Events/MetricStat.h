#pragma once

// The frame statistics: every engine step's frame time feeds a frame-rate module (per report
// window: the average rate and the frames in each of seven rate bands, sent as a frame-rate
// event) and a play-mark module (running time added in chunks to the "PlayMark" state). Both
// windows are server-tuned parameters; a change applies at once. Per frame the work is a few
// float operations and a search over seven bands, without allocation.

#include "GUI/RTISystem/ClassRTI.h"
#include "PlatformLib/Singleton.h"

#include "Qo/Array.h"

#include <stdint.h>

namespace PlatformLib {
template <class T> class GameServerParameter;
}

// Where the modules find their window parameters by name: by default the telemetry service's
// registered float parameters (null while the service or the parameter is not there). Null
// restores the default; returns the lookup it replaces.
typedef PlatformLib::GameServerParameter<float>* (*MetricWindowLookup)(const Qo::PureString& name);
MetricWindowLookup SetMetricWindowLookup(MetricWindowLookup lookup);

class cMetricStatModule {
public:
    virtual ~cMetricStatModule() {}
    virtual void OnUpdate(float dt) = 0;
    virtual void OnFlush() {}
};

class cFPSStatModule : public cMetricStatModule {
public:
    enum { BandCount = 7 };
    struct sFPSCategory {
        int32_t index;
        int64_t frames;
        float threshold;
    };
    // The lowest rate of each band.
    static const float fpsTreshold[BandCount];

    ~cFPSStatModule() override;
    void OnUpdate(float dt) override;
    // The next update closes the window and reports it.
    void OnFlush() override { m_Remaining = 0.0f; }
    void OnFPSReportWindowChanged(const float& oldValue, const float& newValue);
    // The band a rate counts in: the highest whose threshold it reaches.
    static int BandOf(float rate);

    bool m_Initialised = false;
    int32_t m_FrameCount = 0;
    float m_FPSSum = 0.0f;
    float m_Remaining = 0.0f;
    float m_Window = 0.0f;
    sFPSCategory m_Bands[BandCount];

private:
    void ResetBands();
    PlatformLib::GameServerParameter<float>* m_Parameter = nullptr;
};

class cPlayMarkStatModule : public cMetricStatModule {
public:
    // The play mark is never reported more often than this.
    static constexpr float MinWindow = 10.0f;

    ~cPlayMarkStatModule() override;
    void OnUpdate(float dt) override;
    void OnPlayMarkReportWindowChanged(const float& oldValue, const float& newValue);

    bool m_Initialised = false;
    float m_Window = 0.0f;
    float m_Remaining = 0.0f;
    float m_Accumulated = 0.0f;

private:
    PlatformLib::GameServerParameter<float>* m_Parameter = nullptr;
};

class cMetricStat : public PlatformLib::Singleton<cMetricStat> {
public:
    QO_RTI_CONCRETE(cMetricStat)
    template <class D> static void InitClass(cClassRTIBase*, D*) {}

    cMetricStat();
    ~cMetricStat() override;
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }

    // Every module, in order, with the step's frame time in seconds.
    void OnUpdate(float dt);
    void OnFlush();

    Qo::DynamicArray<cMetricStatModule*> m_Modules;
};
