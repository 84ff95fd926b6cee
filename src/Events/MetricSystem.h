#pragma once

// The analytics stream: named events with up to six text parameters, handed to one narrow
// analytics client. MetricSystem owns the listeners declared in "game_cfg.qop|metric_events.cfg",
// raises the session start and offers the one-call AddMetricEvent.

#include "GUI/RTISystem/ClassRTI.h"

#include "Qo/Format.h"
#include "Qo/Log.h"
#include "Qo/String.h"

#include "Qo/Array.h"

namespace Qo {
class FileSystem;
}

// Where analytics events go. Names and values are UTF-8.
class cAnalyticsClient {
public:
    virtual ~cAnalyticsClient() {}
    virtual void LogEvent(const Qo::PureString& name) = 0;
    virtual void LogEvent(const Qo::PureString& name, const Qo::PureString* keys,
                          const Qo::PureString* values, int count) = 0;
};

// Drops every event.
class cNullAnalyticsClient : public cAnalyticsClient {
public:
    void LogEvent(const Qo::PureString&) override {}
    void LogEvent(const Qo::PureString&, const Qo::PureString*, const Qo::PureString*, int) override {}
};

// The installed client (never null; the null client by default). The caller keeps ownership;
// returns the client it replaces. Null restores the null client.
cAnalyticsClient& GetAnalyticsClient();
cAnalyticsClient* SetAnalyticsClient(cAnalyticsClient* client);

// The "metric" log (configuration mistakes, dropped parameters, a full event file).
extern Qo::Log& log_metric;
// One warning line on it.
void MetricLogWarning(const char* pattern, const Qo::FormatParameter& parameter);

// Bounds shared by the analytics event and the listeners.
enum { AnalyticsNameBytes = 64, AnalyticsValueBytes = 256, AnalyticsMaxParams = 6 };

// The length of text cut to at most max bytes without splitting a UTF-8 sequence.
int Utf8CutLength(const char* text, int length, int max);

// A fixed buffer of at most N bytes, cut on a UTF-8 boundary.
template <int N> struct sAnalyticsText {
    char bytes[N];
    int length = 0;
    void Set(const Qo::PureString& text) {
        length = Utf8CutLength(text.getText(), text.getLength(), N);
        for (int i = 0; i < length; ++i)
            bytes[i] = text.getText()[i];
    }
    Qo::PureString Get() const { return Qo::PureString(bytes, length); }
};

// One analytics event: built on the stack, filled, sent.
class AppleAnalyticsEvent {
public:
    explicit AppleAnalyticsEvent(const Qo::PureString& name) { m_Name.Set(name); }
    // The value printed with "%n"; a seventh parameter is dropped (logged once per process).
    void AddParam(const Qo::PureString& name, const Qo::FormatParameter& value);
    void Send() const;

    Qo::PureString GetName() const { return m_Name.Get(); }
    int GetParamCount() const { return m_ParamCount; }

private:
    struct sParam {
        sAnalyticsText<AnalyticsNameBytes> name;
        sAnalyticsText<AnalyticsValueBytes> value;
    };
    sAnalyticsText<AnalyticsNameBytes> m_Name;
    sParam m_Params[AnalyticsMaxParams];
    int m_ParamCount = 0;
};

// The base of the configured listeners (abstract, no properties).
class cMetricEventListenerBase {
public:
    static tAbstractClassRTI s_ClassRTI;
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cMetricEventListenerBase() {}
    virtual void PostSerialize() {}
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

// A listener a configuration may declare; it reacts to nothing.
class cVNMetricEventListener : public cMetricEventListenerBase {
public:
    QO_RTI_CONCRETE(cVNMetricEventListener)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void PostSerialize() override {}
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cMetricEventListenerBase>(record, p);
    }
};

class MetricSystem {
public:
    // Creates the listeners of "game_cfg.qop|metric_events.cfg" (in file order) from the
    // global file system; a missing or faulty file leaves none.
    void Init();
    // The same from a file of another name or file system (tools and tests).
    void Init(const Qo::PureString& file, Qo::FileSystem* fs);
    // Triggers a session-begin event.
    void SessionStart();
    // The event with each pair whose name is not empty, in order.
    static void AddMetricEvent(const Qo::PureString& name, const Qo::PureString& name1 = Qo::PureString(),
                               const Qo::FormatParameter& value1 = Qo::FormatParameter(Qo::PureString()),
                               const Qo::PureString& name2 = Qo::PureString(),
                               const Qo::FormatParameter& value2 = Qo::FormatParameter(Qo::PureString()),
                               const Qo::PureString& name3 = Qo::PureString(),
                               const Qo::FormatParameter& value3 = Qo::FormatParameter(Qo::PureString()),
                               const Qo::PureString& name4 = Qo::PureString(),
                               const Qo::FormatParameter& value4 = Qo::FormatParameter(Qo::PureString()));

    int GetListenerCount() const { return m_Listeners.count; }
    cMetricEventListenerBase* GetListener(int i) const { return m_Listeners[i]; }
    // Destroys the listeners (they unsubscribe). For tests and tools; the program keeps them.
    void ReleaseListeners();

private:
    Qo::DynamicArray<cMetricEventListenerBase*> m_Listeners;
};

extern MetricSystem gMetricSystem;
