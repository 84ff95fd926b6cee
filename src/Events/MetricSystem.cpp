/*
 * Carries named events with text parameters to the installed analytics client, and creates and
 * owns the configured listeners. An AppleAnalyticsEvent copies names and values into its fixed
 * buffers, cut on character boundaries, and Send hands them to whatever client is installed at
 * that moment. MetricSystem::Init loads the listeners and finishes each with PostSerialize; they
 * stay until ReleaseListeners. The client pointer and the flag for dropped parameters are shared
 * by the whole process.
 */
#include "Events/MetricSystem.h"

#include "Events/SessionEvents.h"
#include "GUI/RTISystem/ConfigSerializer.h"

#include "Qo/Log.h"

// Never destroyed: a log destroyed after the root log at exit would unlink from a dead root.
Qo::Log& log_metric = *new Qo::Log(Qo::log, Qo::PureString("metric", 6), Qo::LogLevel_NOTICE);

MetricSystem gMetricSystem;

void MetricLogWarning(const char* pattern, const Qo::FormatParameter& parameter) {
    if (log_metric.isEnabled(Qo::LogLevel_WARNING))
        log_metric.log_(Qo::LogLevel_WARNING, Qo::PureString(pattern), parameter);
}

tAbstractClassRTI cMetricEventListenerBase::s_ClassRTI(Qo::PureString("cMetricEventListenerBase"));
QO_RTI_DEFINE(cVNMetricEventListener, "cVNMetricEventListener");

namespace {
cNullAnalyticsClient nullClient;
cAnalyticsClient* installedClient = &nullClient;
bool seventhParamLogged = false;
} // namespace

cAnalyticsClient& GetAnalyticsClient() {
    return *installedClient;
}

cAnalyticsClient* SetAnalyticsClient(cAnalyticsClient* client) {
    cAnalyticsClient* old = installedClient;
    // The client is not owned and must stay alive until another replaces it. Null puts nullClient
    // back, so GetAnalyticsClient can dereference the pointer without a test.
    installedClient = client ? client : &nullClient;
    return old;
}

int Utf8CutLength(const char* text, int length, int max) {
    if (length <= max)
        return length < 0 ? 0 : length;
    // text[max] exists here because length is greater than max. With max 4 and three ASCII letters
    // followed by a two-byte character, text[4] is a continuation byte and n goes back to 3.
    int n = max;
    // Step back over continuation bytes to the start of the character that does not fit.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

void AppleAnalyticsEvent::AddParam(const Qo::PureString& name, const Qo::FormatParameter& value) {
    if (m_ParamCount >= AnalyticsMaxParams) {
        if (!seventhParamLogged) {
            seventhParamLogged = true;
            MetricLogWarning("analytics event \"%n\": parameters past the sixth are dropped", GetName());
        }
        return;
    }
    sParam& param = m_Params[m_ParamCount++];
    param.name.Set(name);
    // Formatting first turns numbers and strings alike into text; Set then cuts it to at most 256
    // bytes.
    Qo::String text;
    text.format("%n", value);
    param.value.Set(text);
}

void AppleAnalyticsEvent::Send() const {
    cAnalyticsClient& client = GetAnalyticsClient();
    if (m_ParamCount == 0) {
        client.LogEvent(GetName());
        return;
    }
    Qo::PureString keys[AnalyticsMaxParams];
    Qo::PureString values[AnalyticsMaxParams];
    for (int i = 0; i < m_ParamCount; ++i) {
        keys[i] = m_Params[i].name.Get();
        values[i] = m_Params[i].value.Get();
    }
    client.LogEvent(GetName(), keys, values, m_ParamCount);
}

void MetricSystem::Init() {
    Init(Qo::PureString("game_cfg.qop|metric_events.cfg"), nullptr);
}

void MetricSystem::Init(const Qo::PureString& file, Qo::FileSystem* fs) {
    // Only listeners at the file's top level, and no includes: the file declares listeners.
    Qo::DynamicArray<cObjectPtr> created;
    CreateTopLevelObjectsOf(file, fs, &cMetricEventListenerBase::s_ClassRTI, created);
    for (cObjectPtr& object : created) {
        // Every listener class derives from the base alone, so the object is its base.
        cMetricEventListenerBase* listener = static_cast<cMetricEventListenerBase*>(object.object);
        // A second call adds to the list and keeps the earlier listeners.
        m_Listeners.add(listener);
        listener->PostSerialize();
    }
}

void MetricSystem::SessionStart() {
    cSessionBeginEvent().Trigger();
}

void MetricSystem::AddMetricEvent(const Qo::PureString& name, const Qo::PureString& name1,
                                  const Qo::FormatParameter& value1, const Qo::PureString& name2,
                                  const Qo::FormatParameter& value2, const Qo::PureString& name3,
                                  const Qo::FormatParameter& value3, const Qo::PureString& name4,
                                  const Qo::FormatParameter& value4) {
    AppleAnalyticsEvent event(name);
    const Qo::PureString* names[] = {&name1, &name2, &name3, &name4};
    const Qo::FormatParameter* values[] = {&value1, &value2, &value3, &value4};
    // Empty names mark unused places, and gaps are allowed: name1 and name3 alone give two
    // parameters.
    for (int i = 0; i < 4; ++i)
        if (names[i]->getLength() > 0)
            event.AddParam(*names[i], *values[i]);
    event.Send();
}

void MetricSystem::ReleaseListeners() {
    // The virtual destructor lets each listener unsubscribe; the list is emptied afterwards so
    // that no deleted pointer remains.
    for (cMetricEventListenerBase* listener : m_Listeners)
        delete listener;
    m_Listeners.removeAll();
}
