#include "PlatformLib/GameServerEvent.h"

#include "PlatformLib/GameServerValues.h"
#include "PlatformLib/TelemetrySink.h"

#include "Qo/Format.h"

namespace PlatformLib {

GameServerEventType::GameServerEventType(int id, const Qo::PureString& name, const Qo::PureString& group)
    : m_id(id), m_name(name), m_group(group) {
    GetTelemetrySink().RegisterEventType(this);
}

// ---- parameter handlers ----

namespace {

int One(const void*) {
    return 1;
}

template <class T> struct PlainHandlers {
    static int Type(const void*) { return GameServerValueTraits<T>::Type; }
    static uint32_t Size(const void* v) {
        return GameServerValueTraits<T>::TaggedSize(*static_cast<const T*>(v));
    }
    static void Write(WriteBuffer& wb, const void* v) {
        GameServerValueTraits<T>::WriteTagged(wb, *static_cast<const T*>(v));
    }
    static void ToString(const void* v, GSEParam::Text& out) {
        out.set(GameServerValueTraits<T>::ToText(*static_cast<const T*>(v)));
    }
    static const GSEParam::Handlers handlers;
};
template <class T>
const GSEParam::Handlers PlainHandlers<T>::handlers = {&One, &Type, &Size, &Write, &ToString};

struct TextHandlers {
    static int Type(const void*) { return GameServerValueType_Str; }
    static uint32_t Size(const void* v) {
        return TelemetryValue::TextSize(*static_cast<const Qo::PureString*>(v));
    }
    static void Write(WriteBuffer& wb, const void* v) {
        TelemetryValue::WriteText(wb, *static_cast<const Qo::PureString*>(v));
    }
    // The first 1024 characters.
    static void ToString(const void* v, GSEParam::Text& out) {
        const Qo::PureString& text = *static_cast<const Qo::PureString*>(v);
        out.set(text.getText() ? text : Qo::PureString("", 0));
    }
};
const GSEParam::Handlers textHandlers = {&One, &TextHandlers::Type, &TextHandlers::Size, &TextHandlers::Write,
                                         &TextHandlers::ToString};

// A parameter or a state writes its identity and both values; a collection writes nothing
// (its elements are the reported values).
template <class V> struct ValueHandlers {
    static const V& Of(const void* v) { return *static_cast<const V*>(v); }
    static int Num(const void* v) {
        if (IsCollection(Of(v)))
            return 0;
        return Of(v).HasDimension() ? 4 : 3;
    }
    static int Type(const void* v) { return Of(v).GetType(); }
    static uint32_t Size(const void* v) { return IsCollection(Of(v)) ? 0 : Of(v).GetEventDataSize(); }
    static void Write(WriteBuffer& wb, const void* v) {
        if (!IsCollection(Of(v)))
            Of(v).EventWrite(wb);
    }
    static void ToString(const void* v, GSEParam::Text& out) { out.set(Of(v).ToString()); }
    static bool IsCollection(const GameServerParameterBase&) { return false; }
    static bool IsCollection(const GameServerStateBase& s) { return s.IsCollection(); }
    static const GSEParam::Handlers handlers;
};
template <class V>
const GSEParam::Handlers ValueHandlers<V>::handlers = {&Num, &Type, &Size, &Write, &ToString};

} // namespace

GSEParam::GSEParam(const int64_t& v) : m_value(&v), m_handlers(&PlainHandlers<int64_t>::handlers) {}
GSEParam::GSEParam(const float& v) : m_value(&v), m_handlers(&PlainHandlers<float>::handlers) {}
GSEParam::GSEParam(const bool& v) : m_value(&v), m_handlers(&PlainHandlers<bool>::handlers) {}
GSEParam::GSEParam(const Qo::PureString& v) : m_value(&v), m_handlers(&textHandlers) {}
GSEParam::GSEParam(const GameServerParameterBase* v)
    : m_value(v), m_handlers(&ValueHandlers<GameServerParameterBase>::handlers) {}
GSEParam::GSEParam(const GameServerStateBase* v)
    : m_value(v), m_handlers(&ValueHandlers<GameServerStateBase>::handlers) {}

void GSEParam::ToString(Text& out) const {
    if (IsPresent())
        m_handlers->ToString(m_value, out);
    else
        out.setLength(0);
}

// ---- events ----

GameServerEvent::GameServerEvent(const GameServerEventType& type, const GSEParam& p1, const GSEParam& p2,
                                 const GSEParam& p3, const GSEParam& p4, const GSEParam& p5,
                                 const GSEParam& p6, const GSEParam& p7, const GSEParam& p8,
                                 const GSEParam& p9, const GSEParam& p10, const GSEParam& p11,
                                 const GSEParam& p12, const GSEParam& p13, const GSEParam& p14,
                                 const GSEParam& p15, const GSEParam& p16, const GSEParam& p17,
                                 const GSEParam& p18, const GSEParam& p19, const GSEParam& p20)
    : m_type(type), m_count(0) {
    const GSEParam* all[kMaxParams] = {&p1,  &p2,  &p3,  &p4,  &p5,  &p6,  &p7,  &p8,  &p9,  &p10,
                                       &p11, &p12, &p13, &p14, &p15, &p16, &p17, &p18, &p19, &p20};
    for (const GSEParam* p : all)
        if (p->IsPresent())
            m_params[m_count++] = *p;
    Send();
}

GameServerEvent::GameServerEvent(const GameServerEventType& type, const GSEParam (&params)[kMaxParams],
                                 int count)
    : m_type(type), m_count(count < 0 ? 0 : (count > kMaxParams ? kMaxParams : count)) {
    for (int i = 0; i < m_count; ++i)
        m_params[i] = params[i];
    Send();
}

void GameServerEvent::Send() {
    GetTelemetrySink().SendEvent(*this);
}

uint32_t GameServerEvent::GetDataSize() const {
    uint32_t size = kHeaderSize;
    for (int i = 0; i < m_count; ++i)
        size += m_params[i].GetSize();
    return size;
}

void GameServerEvent::Write(uint32_t sequence, WriteBuffer& wb) const {
    int values = 0;
    for (int i = 0; i < m_count; ++i)
        values += m_params[i].GetEventParamNum();
    wb.WriteUInt16(uint16_t(m_type.GetID()));
    wb.WriteUInt32(sequence);
    wb.WriteInt64(GetTelemetryTimeStamp());
    wb.WriteUInt8(uint8_t(values));
    for (int i = 0; i < m_count; ++i)
        m_params[i].Write(wb);
}

const GameServerEventType& GameServerStateChangedEvent::GetType() {
    static const GameServerEventType type(1, "StateChanged", "State");
    return type;
}

void GameServerStateChangedEvent::Create(const GameServerStateBase* state) {
    GameServerEvent event(GetType(), GSEParam(state));
}

const GameServerEventType& GameServerParamChangedEvent::GetType() {
    static const GameServerEventType type(2, "ParamChanged", "Parameter");
    return type;
}

void GameServerParamChangedEvent::Create(const GameServerParameterBase* parameter) {
    GameServerEvent event(GetType(), GSEParam(parameter));
}

} // namespace PlatformLib
