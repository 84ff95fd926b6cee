/*
 * Measures frame rate and running time from each step's frame time. cMetricStat owns the two
 * modules and passes every update to them in order. A module does nothing until its window
 * parameter is found, then subscribes to its changes; after that it counts the window down by the
 * frame time and reports when it has run out. The lookup for the parameters is a replaceable
 * function shared by both modules.
 */
#include "Events/MetricStat.h"

#include "Events/SessionEvents.h"
#include "Events/TelemetrySchema.h"
#include "PlatformLib/GameServerTelemetry.h"

QO_RTI_DEFINE(cMetricStat, "cMetricStat");

const float cFPSStatModule::fpsTreshold[BandCount] = {0.0f, 10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f};

namespace {

PlatformLib::GameServerParameter<float>* ServiceFloatParameter(const Qo::PureString& name) {
    PlatformLib::GameServerTelemetry* telemetry = PlatformLib::GameServerTelemetry::Peek();
    if (telemetry == nullptr)
        return nullptr;
    // The cast relies on the type asked for in the same call; the two must be changed together.
    return static_cast<PlatformLib::GameServerParameter<float>*>(
        telemetry->GetParameterOfType(name, PlatformLib::GameServerValueType_Float));
}

MetricWindowLookup windowLookup = &ServiceFloatParameter;

// Finds the window parameter and registers the module's handler on its changes; false while
// it is not there.
template <class M, void (M::*Changed)(const float&, const float&)>
bool Subscribe(M& module, const char* name, PlatformLib::GameServerParameter<float>*& parameter) {
    parameter = windowLookup(Qo::PureString(name));
    if (parameter == nullptr)
        return false;
    parameter->GetValueChangedEvent().RegisterEventHandler(
        Qo::Delegate<void(const float&, const float&)>::create<M, Changed>(module));
    return true;
}

} // namespace

MetricWindowLookup SetMetricWindowLookup(MetricWindowLookup lookup) {
    MetricWindowLookup old = windowLookup;
    // A module that has already subscribed keeps its parameter; only later subscriptions use the
    // new lookup.
    windowLookup = lookup ? lookup : &ServiceFloatParameter;
    return old;
}

// ---- frame rate ----

cFPSStatModule::~cFPSStatModule() {
    // The parameter is not owned and must still exist here; it is null if Subscribe never found
    // it.
    if (m_Parameter)
        m_Parameter->GetValueChangedEvent().UnregisterEventHandler(this);
}

void cFPSStatModule::ResetBands() {
    for (int i = 0; i < BandCount; ++i)
        m_Bands[i] = {i, 0, fpsTreshold[i]};
}

int cFPSStatModule::BandOf(float rate) {
    // Searching from the top finds the highest threshold reached: 45 stops at index 4 (40). Band 0
    // takes whatever is left, so the result is a valid index for any rate.
    for (int i = BandCount - 1; i > 0; --i)
        if (rate >= fpsTreshold[i])
            return i;
    return 0;
}

void cFPSStatModule::OnUpdate(float dt) {
    if (!m_Initialised) {
        if (!Subscribe<cFPSStatModule, &cFPSStatModule::OnFPSReportWindowChanged>(
                *this, "FPS_report_window_length", m_Parameter))
            return;
        m_Initialised = true;
        m_Window = m_Remaining = m_Parameter->Get();
        ResetBands();
    }
    // A step without time has no rate.
    if (m_Window <= 0.0f || !(dt > 0.0f))
        return;
    const float rate = 1.0f / dt;
    // Rates are summed, not times: steps of 0.1 s and 0.05 s give 10 and 20, and an average of 15.
    m_FPSSum += rate;
    ++m_FrameCount;
    ++m_Bands[BandOf(rate)].frames;
    m_Remaining -= dt;
    if (m_Remaining > 0.0f)
        return;
    int64_t frames[BandCount];
    for (int i = 0; i < BandCount; ++i)
        frames[i] = m_Bands[i].frames;
    // The current frame has been counted above, so m_FrameCount is at least 1 here, even right
    // after OnFlush.
    cFPSStatEvent(m_Window, m_FPSSum / float(m_FrameCount), frames).Trigger();
    m_Remaining = m_Window;
    m_FPSSum = 0.0f;
    m_FrameCount = 0;
    ResetBands();
}

void cFPSStatModule::OnFPSReportWindowChanged(const float&, const float& newValue) {
    m_Window = m_Remaining = newValue;
    ResetBands();
}

// ---- play mark ----

cPlayMarkStatModule::~cPlayMarkStatModule() {
    if (m_Parameter)
        m_Parameter->GetValueChangedEvent().UnregisterEventHandler(this);
}

void cPlayMarkStatModule::OnUpdate(float dt) {
    if (!m_Initialised) {
        if (!Subscribe<cPlayMarkStatModule, &cPlayMarkStatModule::OnPlayMarkReportWindowChanged>(
                *this, "PlayMark_report_window_length", m_Parameter))
            return;
        m_Initialised = true;
        const float window = m_Parameter->Get();
        // The lower limit wins over the parameter: a value of 3 gives a window of 10.
        m_Window = m_Remaining = window > MinWindow ? window : MinWindow;
    }
    if (m_Window <= 0.0f)
        return;
    m_Remaining -= dt;
    // The time is summed apart from the countdown, so a window change loses none of it and the
    // overshoot of the last step is included.
    m_Accumulated += dt;
    if (m_Remaining > 0.0f)
        return;
    PlatformLib::GameServerFloatState& mark = PlatformLib::GameServerTelemetryStates::StatePlayMark();
    mark.Set(mark.Get() + m_Accumulated);
    m_Remaining = m_Window;
    m_Accumulated = 0.0f;
}

void cPlayMarkStatModule::OnPlayMarkReportWindowChanged(const float&, const float& newValue) {
    m_Window = m_Remaining = newValue > MinWindow ? newValue : MinWindow;
}

// ---- the collector ----

cMetricStat::cMetricStat() {
    m_Modules.add(new cFPSStatModule());
    m_Modules.add(new cPlayMarkStatModule());
}

cMetricStat::~cMetricStat() {
    for (cMetricStatModule* module : m_Modules)
        delete module;
}

void cMetricStat::OnUpdate(float dt) {
    for (cMetricStatModule* module : m_Modules)
        module->OnUpdate(dt);
}

void cMetricStat::OnFlush() {
    for (cMetricStatModule* module : m_Modules)
        module->OnFlush();
}
