#pragma once

// A listener that the game configuration declares: it subscribes to one game-event class and
// turns each event of it into one analytics event, its parameter values read from the event's
// properties and formatted as text (plainly, as a numeric range, or through the string
// table). Mistakes of the configuration are logged once and give empty values; they never
// loop, overflow or crash.

#include "Events/MetricSystem.h"
#include "KEL_GUI/Events/ScreenEvents.h"

#include "Qo/Array.h"

class cMetricEventListener;

// The record adds the "ParamList" group's reading.
class tMetricEventListenerClass : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                         cConfigSerializer* serializer) override;
};

class cMetricEventListener : public cMetricEventListenerBase {
public:
    static tMetricEventListenerClass s_ClassRTI;
    static void InitClassRTI(cClassRTIBase* record) {
        InitClass(record, static_cast<cMetricEventListener*>(nullptr));
    }
    static cObjectPtr CreateObject() { return cObjectPtr(new cMetricEventListener(), &s_ClassRTI); }
    static void DestroyObject(cObjectPtr& p) {
        delete static_cast<cMetricEventListener*>(p.object);
        p = cObjectPtr();
    }

    // Value types and formats of a parameter.
    enum { Type_Bool, Type_Int, Type_Int64, Type_Float, Type_Text, Type_Ucs2, Type_OwnedText, TypeCount };
    enum { Format_Plain, Format_Doubling, Format_FixedStep, Format_Text, Format_Translated };

    struct sEventParam {
        sAnalyticsText<AnalyticsNameBytes> name;
        cRTIProperty* property = nullptr;
        unsigned char type = 0;
        signed char format = 0;
        int low = 0;
        int high = 0;
        // The pairing of type and format is one the formats serve.
        bool valid = false;
        // A value the range cannot hold was reported.
        mutable bool logged = false;
    };

    cMetricEventListener() {}
    ~cMetricEventListener() override;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void PostSerialize() override;

    void SetEvent(const Qo::String& className);
    void SetEventName(const Qo::String& name);
    void SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer);
    void OnEvent(cObjectPtr event);

    // The text of one parameter's value in the event; empty when it has none.
    Qo::String GetValueFrom(const sEventParam& param, cObjectPtr event) const;
    // The range text of a whole number; false when the range cannot be formed.
    static bool FormatIntParam(long long value, int format, int low, int high, Qo::String& out);

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cMetricEventListenerBase>(record, p);
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("Event", &D::SetEvent, nullptr));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("EventName", &D::SetEventName, nullptr));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("ConcatFirstParam", &D::m_ConcatFirstParam));
    }

    sAnalyticsText<AnalyticsNameBytes> m_EventName;
    bool m_ConcatFirstParam = false;
    Qo::DynamicArray<sEventParam> m_Params;
    tEventEmitterRTIClass* m_EventClass = nullptr;
    // "Event" was given (known class or not).
    bool m_EventGiven = false;
};
