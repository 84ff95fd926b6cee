/*
 * Connects configured listeners to game events and turns each event received into one analytics
 * event. SetEvent resolves the class and registers OnEvent with its emitter, SerializeCustom
 * resolves each parameter's property and checks its type against its format, and PostSerialize
 * reports what will not be sent as given. From then on OnEvent asks GetValueFrom for the texts and
 * sends them. The event class has to be known before the parameter list is read, because
 * properties are looked up in it at that moment. A value that cannot be formed is sent as empty
 * text; its parameter is not left out.
 */
#include "Events/MetricEventListener.h"

#include "App/StringTable.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/RTIProperty.h"

#include "Qo/Ucs2.h"

#include <limits>

tMetricEventListenerClass cMetricEventListener::s_ClassRTI(Qo::PureString("cMetricEventListener"),
                                                           &cMetricEventListener::InitClassRTI,
                                                           &cMetricEventListener::CreateObject,
                                                           &cMetricEventListener::DestroyObject);

void tMetricEventListenerClass::SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                                                cConfigSerializer* serializer) {
    // The cast is unchecked, so this record must only be given listeners of this class.
    static_cast<cMetricEventListener*>(object.object)->SerializeCustom(node, serializer);
}

namespace {

// Which formats serve which value type.
bool FormatFits(int type, int format) {
    switch (type) {
    case cMetricEventListener::Type_Bool:
    case cMetricEventListener::Type_Float:
        return format == cMetricEventListener::Format_Plain;
    case cMetricEventListener::Type_Int:
    case cMetricEventListener::Type_Int64:
        // The range test relies on the enum order Plain, Doubling, FixedStep; a format inserted
        // between them would be accepted for whole numbers too.
        return format >= cMetricEventListener::Format_Plain &&
               format <= cMetricEventListener::Format_FixedStep;
    case cMetricEventListener::Type_Text:
    case cMetricEventListener::Type_Ucs2:
    case cMetricEventListener::Type_OwnedText:
        return format == cMetricEventListener::Format_Text ||
               format == cMetricEventListener::Format_Translated;
    default:
        return false;
    }
}

// A whole number of a configuration entry, after the serializer's constant lookup; false
// when the entry is absent or no number.
bool ReadNumber(const Qo::Config& group, const char* key, cConfigSerializer* serializer, int& out) {
    const Qo::ConfigValue* value = group.findConfigValue(Qo::PureString(key));
    if (value == nullptr)
        return false;
    const Qo::ConfigValue& resolved = serializer ? serializer->GetValue(*value) : *value;
    return resolved.isString() && RTIConvertText(resolved.getString(), out);
}

// A property's value of type V, when the property serves that type and can be read.
template <class V> bool ReadProperty(const cRTIProperty* property, cObjectPtr event, V& out) {
    // The cast matches the exact value type, so an int property does not serve a long long
    // request. A null property gives a null cast and so false.
    const tRTIPropertyBase<V>* typed = dynamic_cast<const tRTIPropertyBase<V>*>(property);
    if (typed == nullptr || !typed->CanGet())
        return false;
    out = typed->GetProperty(event);
    return true;
}

// UTF-8 of UCS-2 text, at most the value bytes, cut on a character boundary.
Qo::String Utf8Of(const Qo::PureUcs2& text) {
    unsigned char bytes[AnalyticsValueBytes * 4];
    // Every unit gives at least one byte: more units than the bound never fit.
    const int units = text.getLength() < AnalyticsValueBytes ? text.getLength() : AnalyticsValueBytes;
    int written = Qo::Utf8Util::encode(text.getUnits(), units, bytes, int(sizeof(bytes)));
    if (written < 0)
        written = 0;
    const char* chars = reinterpret_cast<const char*>(bytes);
    return Qo::String(Qo::PureString(chars, Utf8CutLength(chars, written, AnalyticsValueBytes)));
}

Qo::String CutText(const Qo::PureString& text) {
    return Qo::String(
        Qo::PureString(text.getText(), Utf8CutLength(text.getText(), text.getLength(), AnalyticsValueBytes)));
}

} // namespace

cMetricEventListener::~cMetricEventListener() {
    // The emitter would otherwise keep a delegate to a destroyed listener.
    if (m_EventClass)
        m_EventClass->GetEvent().UnregisterEventHandler(this);
}

void cMetricEventListener::SetEvent(const Qo::String& className) {
    // Set even when the class turns out unknown, so that SerializeCustom does not warn a second
    // time about the same mistake.
    m_EventGiven = true;
    // Dropping the old registration first keeps a repeated call from leaving the listener
    // subscribed to two classes.
    if (m_EventClass) {
        m_EventClass->GetEvent().UnregisterEventHandler(this);
        m_EventClass = nullptr;
    }
    cClassRTIBase* record = cClassRTIRegistry::GetInstance()->GetClass(className);
    m_EventClass = dynamic_cast<tEventEmitterRTIClass*>(record);
    if (m_EventClass == nullptr) {
        MetricLogWarning("analytics listener: \"%n\" is no game-event class; the listener stays inert",
                         Qo::PureString(className));
        return;
    }
    m_EventClass->GetEvent().RegisterEventHandler(
        Qo::Delegate<void(cObjectPtr)>::create<cMetricEventListener, &cMetricEventListener::OnEvent>(*this));
}

void cMetricEventListener::SetEventName(const Qo::String& name) {
    if (name.getLength() > AnalyticsNameBytes)
        MetricLogWarning("analytics listener: event name \"%n\" is cut to 64 bytes", Qo::PureString(name));
    m_EventName.Set(name);
}

void cMetricEventListener::SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer) {
    if (node.name != Qo::PureString("ParamList") || !node.value.isStruct())
        return;
    // An unknown class was reported when it was given.
    if (m_EventClass == nullptr && !m_EventGiven)
        MetricLogWarning("analytics listener \"%n\": parameters without an event class send empty values",
                         m_EventName.Get());
    const Qo::Config& group = *node.value.getStruct();
    for (int i = 0; i < group.getCount(); ++i) {
        const Qo::ConfigNode& child = group.nodes[i];
        if (!child.value.isStruct())
            continue;
        const Qo::Config& entry = *child.value.getStruct();
        sEventParam& param = m_Params.add();
        param = sEventParam();
        param.name.Set(child.name);
        const Qo::ConfigValue* property = entry.findConfigValue(Qo::PureString("Property"));
        // The property is resolved once here, so OnEvent needs no lookup by name. Without an event
        // class or a "Property" entry it stays null, and the parameter sends an empty value.
        if (m_EventClass && property) {
            const Qo::ConfigValue& resolved = serializer ? serializer->GetValue(*property) : *property;
            if (resolved.isString())
                param.property = m_EventClass->GetProperty(resolved.getString());
        }
        // -1 matches no type or format. When Type cannot be read, && stops there and Format keeps
        // its -1.
        int type = -1, format = -1;
        const bool numbers =
            ReadNumber(entry, "Type", serializer, type) && ReadNumber(entry, "Format", serializer, format);
        // The stored fields are narrow, so numbers outside them are replaced before the cast; 257
        // would otherwise become 1, which is Type_Int. The check below uses the full numbers.
        param.type = (unsigned char)(type >= 0 && type < TypeCount ? type : TypeCount);
        param.format = (signed char)(format >= -128 && format <= 127 ? format : -1);
        param.valid = numbers && FormatFits(type, format);
        if (!param.valid)
            MetricLogWarning(
                "analytics listener: parameter \"%n\" has a type and format that do not fit; it sends "
                "an empty value",
                param.name.Get());
        // Only the range formats need bounds. An absent bound stays 0, and with High at 0
        // FormatIntParam refuses values above 0.
        if (format == Format_Doubling || format == Format_FixedStep) {
            ReadNumber(entry, "Low", serializer, param.low);
            ReadNumber(entry, "High", serializer, param.high);
        }
    }
}

void cMetricEventListener::PostSerialize() {
    // The joined first parameter goes into the name and does not count against the limit: with
    // joining, seven parameters still send the other six.
    const int toSend = m_Params.count - (m_ConcatFirstParam && m_Params.count > 0 ? 1 : 0);
    if (toSend > AnalyticsMaxParams)
        MetricLogWarning("analytics listener \"%n\": only the first six parameters are sent",
                         m_EventName.Get());
    if (m_ConcatFirstParam && m_Params.count == 0)
        MetricLogWarning("analytics listener \"%n\": nothing to join to the name; it is sent as it is",
                         m_EventName.Get());
}

bool cMetricEventListener::FormatIntParam(long long value, int format, int low, int high, Qo::String& out) {
    long long from = low, to = high;
    if (format == Format_Plain) {
        out.format("%n", value);
        return true;
    }
    if (value > high) {
        // Doubling zero or a negative number would never reach the value, and the fixed steps
        // divide by high.
        if (high <= 0)
            return false;
        const long long max = std::numeric_limits<long long>::max();
        if (format == Format_Doubling) {
            // With high 100 and value 350 the range moves from 100 - 200 to 200 - 400 and stops,
            // since 400 covers the value. A value equal to an upper end stays in that range: 200
            // gives 100 - 200.
            from = high;
            to = high;
            while (to < value) {
                // Tested before the doubling, as signed overflow is undefined.
                if (to > max / 2)
                    return false;
                from = to;
                to *= 2;
            }
        } else {
            // Keeps value + high - 1 from overflowing; the upper end never exceeds that sum.
            if (value > max - high)
                return false;
            // The smallest k of at least 1 with (k + 1) × high at or above the value.
            const long long steps = (value + high - 1) / high;
            // With high 100 and value 350, steps is 449 / 100 = 4 and the range is 300 - 400.
            from = (steps - 1) * high;
            to = steps * high;
        }
    }
    out.format("%n - %n", from, to);
    return true;
}

Qo::String cMetricEventListener::GetValueFrom(const sEventParam& param, cObjectPtr event) const {
    Qo::String out;
    if (param.property == nullptr || !param.valid)
        return out;
    bool read = false;
    switch (param.type) {
    case Type_Bool: {
        bool v = false;
        if ((read = ReadProperty(param.property, event, v)))
            out = Qo::String(Qo::PureString(v ? "TRUE" : "FALSE"));
        break;
    }
    case Type_Int:
    case Type_Int64: {
        long long v = 0;
        int small = 0;
        if (param.type == Type_Int)
            read = ReadProperty(param.property, event, small), v = small;
        else
            read = ReadProperty(param.property, event, v);
        if (read && !FormatIntParam(v, param.format, param.low, param.high, out)) {
            out = Qo::String();
            // The flag is shared with the warning at the end, so a parameter reports one problem
            // at most, however many events arrive.
            if (!param.logged) {
                param.logged = true;
                MetricLogWarning("analytics listener: parameter \"%n\" has a value its range cannot hold; it "
                                 "sends an empty value",
                                 param.name.Get());
            }
        }
        break;
    }
    case Type_Float: {
        float v = 0;
        if ((read = ReadProperty(param.property, event, v)))
            out.format("%n", v);
        break;
    }
    // Only text types arrive here, because an unknown type never becomes valid. Type_Text and
    // Type_OwnedText are read alike: first as an owned string, then as a view.
    default: {
        Qo::String text;
        Qo::Ucs2 wide;
        Qo::PureString view;
        if (param.type == Type_Ucs2) {
            if ((read = ReadProperty(param.property, event, wide)))
                text = Utf8Of(wide);
        } else if ((read = ReadProperty(param.property, event, text))) {
        } else if ((read = ReadProperty(param.property, event, view))) {
            text = Qo::String(view);
        }
        if (!read)
            break;
        // For a translated parameter the property's text is the key into the string table. Without
        // a table the value is empty and no warning follows, as the read itself succeeded.
        if (param.format == Format_Text)
            out = CutText(text);
        else if (StringTable::sInstance)
            out = Utf8Of(StringTable::sInstance->getData(text));
        break;
    }
    }
    if (!read && !param.logged) {
        param.logged = true;
        MetricLogWarning("analytics listener: parameter \"%n\" names a property of another type; it sends an "
                         "empty value",
                         param.name.Get());
    }
    return out;
}

void cMetricEventListener::OnEvent(cObjectPtr event) {
    int first = 0;
    Qo::String name(m_EventName.Get());
    if (m_ConcatFirstParam && m_Params.count > 0) {
        // An event name of level_%n and a first value of 12 give level_12.
        const Qo::String value = GetValueFrom(m_Params[0], event);
        // The value is the format's argument, never a format itself.
        name.format(m_EventName.Get(), Qo::PureString(value));
        first = 1;
    }
    AppleAnalyticsEvent analytics(name);
    // Counting from first leaves room for six parameters after a joined one. Each temporary string
    // lives until AddParam has copied its text.
    for (int i = first; i < m_Params.count && i - first < AnalyticsMaxParams; ++i)
        analytics.AddParam(m_Params[i].name.Get(), Qo::PureString(GetValueFrom(m_Params[i], event)));
    analytics.Send();
}
