/*
 * Lets the table logic read one online setting and send metric events through the play table.
 * OnlineConfig fetches its value once in Initialize and keeps it; each Get then answers from that
 * copy with one signal, chosen by the kind of value. The two event types hold their data as
 * properties and hand it to the play table on Send. All of them reach it through the engine, which
 * must be a GLTable; otherwise no value is fetched and no event is sent.
 */
#include "ZIvozo/MOK/OnlineConfig/OnlineConfig.h"

#include "Table/PlayTable.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/MOK/GLTable.h"

namespace {

// Returns null for a missing engine, for one that is not a GLTable and for a host without a play
// table, so callers need a single test.
PlayTable* PlayTableOf(GLTarget* object) {
    GLTable* host = dynamic_cast<GLTable*>(object->engine);
    return host ? host->GetPlayTable() : nullptr;
}

Qo::PureString Pure(const GLStr& text) {
    // An empty text takes the literal, so its pointer is not used when the length is 0.
    return text.GetLength() > 0 ? Qo::PureString(text.GetText(), text.GetLength()) : Qo::PureString("");
}

} // namespace

// ---- OnlineConfig -------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(OnlineConfig)

void OnlineConfig::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef OnlineConfig C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "OnlineConfig", &C::Create, false);
    desc.versionFrom = 19;
    static GLStringPVP parameterProvider("");
    desc.AddProperty<&C::SetTitleParameter, &C::GetTitleParameter>("TitleParameter", &parameterProvider,
                                                                   GLConstants::propertyFlagSerializable);
    desc.AddSlot<&C::OnGet>("Get");
    // The type texts must match what OnGet emits under each index: nothing, a 64-bit integer, a
    // float or a string.
    desc.AddSignal("Undefined", "void", SignalUndefinedIndex());
    desc.AddSignal("IntValue", "Qo::s64", SignalIntValueIndex());
    desc.AddSignal("FloatValue", "float", SignalFloatValueIndex());
    desc.AddSignal("StringValue", "GLStr", SignalStringValueIndex());
    GLTarget::RegisterTarget(&desc);
}

void OnlineConfig::Initialize() {
    GLTarget::Initialize();
    // Without a title there is nothing to look up, and the cached value keeps its initial state.
    if (TitleParameter.GetLength() <= 0)
        return;
    if (PlayTable* table = PlayTableOf(this))
        cached = table->GetOnlineConfigValue(Pure(TitleParameter));
}

void OnlineConfig::OnGet() {
    switch (cached.kind) {
    case OnlineConfigValue::Integer: {
        // The local fixes the emitted type as long long, in line with the "Qo::s64" the signal
        // declares.
        const long long value = cached.intValue;
        EmitValue(SignalIntValueIndex(), value);
        break;
    }
    case OnlineConfigValue::Float:
        EmitValue(SignalFloatValueIndex(), cached.floatValue);
        break;
    case OnlineConfigValue::Text:
        EmitValue(SignalStringValueIndex(), cached.stringValue);
        break;
    // Every other kind ends here, so the logic gets an answer to each Get and can fall back on its
    // own value.
    default:
        EmitSignal(SignalUndefinedIndex());
        break;
    }
}

// ---- GLMetricEvent ------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLMetricEvent)

void GLMetricEvent::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef GLMetricEvent C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "MetricEvent", &C::Create, false);
    desc.versionFrom = 35;
    static GLStringPVP eventProvider("DiridEvent");
    static GLStringPVP nameProvider("");
    desc.AddProperty<&C::SetEventName, &C::GetEventName>("EventName", &eventProvider,
                                                         GLConstants::propertyFlagSerializable);
    // The property starts at version 37, two after the type itself, which starts at 35.
    desc.AddProperty<&C::SetName, &C::GetName>("Name", &nameProvider, GLConstants::propertyFlagSerializable,
                                               37);
    desc.AddSlot<&C::OnSend>("Send");
    GLTarget::RegisterTarget(&desc);
}

// Sends the text given with the slot call under Name; without a play table the call does nothing.
void GLMetricEvent::OnSend(const GLUcs2& text) {
    PlayTable* table = PlayTableOf(this);
    if (!table)
        return;
    Qo::DynamicArray<char> utf8;
    GLUtf8::Encode(text.GetText(), text.GetLength(), utf8);
    // The length comes from the encoded bytes, not from the text: "é" is one character but two
    // bytes in UTF-8. The buffer is local and lives until the call has returned.
    table->SendMetricEvent(Pure(Name), Qo::PureString(utf8.items, int(utf8.count)));
}

// ---- GLMetricEventV2 ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLMetricEventV2)

void GLMetricEventV2::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef GLMetricEventV2 C;
    // The registered name differs from the class name, and the first event type is likewise
    // registered as "MetricEvent".
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "MetricEventNG", &C::Create, false);
    desc.versionFrom = 37;
    static MOKMetricEventPVP eventProvider;
    static GLStringPVP parameterProvider("");
    const int saved = GLConstants::propertyFlagSerializable;
    // The name is added with flags of 0, while the four parameters carry the serialisable flag.
    desc.AddProperty<&C::SetEventName, &C::GetEventName>("EventName", &eventProvider, 0);
    // The template index counts from 0 and the property name from 1, so "Parameter1" is index 0
    // and "Parameter4" index 3.
    desc.AddProperty<&C::SetParameter<0>, &C::GetParameter<0>>("Parameter1", &parameterProvider, saved);
    desc.AddProperty<&C::SetParameter<1>, &C::GetParameter<1>>("Parameter2", &parameterProvider, saved);
    desc.AddProperty<&C::SetParameter<2>, &C::GetParameter<2>>("Parameter3", &parameterProvider, saved);
    desc.AddProperty<&C::SetParameter<3>, &C::GetParameter<3>>("Parameter4", &parameterProvider, saved);
    desc.AddSlot<&C::OnSend>("Send");
    GLTarget::RegisterTarget(&desc);
}

void GLMetricEventV2::OnSend() {
    // A stored name index beyond the list leaves the name empty: there is no event to send.
    if (EventName.GetLength() <= 0) {
        if (!m_LoggedNoName && log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(Qo::LogLevel_WARNING,
                           "Table logic: metric event %n has no event name; nothing sent", id);
        // Set even when the log level suppressed the warning, so only the first nameless send of
        // an object can be logged.
        m_LoggedNoName = true;
        return;
    }
    // Hands over the object itself, where GLMetricEvent passes a name and an encoded text.
    if (PlayTable* table = PlayTableOf(this))
        table->SendMetricEvent(this);
}

// ---- start-up registration ----------------------------------------------------------------------
// Their place in the type initializer's order is the "OnlineConfig" list of GLRegistrationOrder.

namespace {

const GLTypeRegistrar onlineConfigClasses[] = {
    GL_TYPE_REGISTRAR(OnlineConfig),
    GL_TYPE_REGISTRAR(GLMetricEvent),
    GL_TYPE_REGISTRAR(GLMetricEventV2),
};

} // namespace

GL_REGISTER_TYPES(onlineConfigClasses);
