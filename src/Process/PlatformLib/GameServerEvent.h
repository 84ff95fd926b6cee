#pragma once

// Telemetry event types and events. An event is one record of its type with up to 20 typed
// parameters; constructing it hands it to the telemetry sink, which writes the record.
//
// The record, every field big-endian: type id (u16), sequence (u32), time stamp (i64, the
// server's time, negative before the clock is synchronised), value count (u8, cut to 8 bits),
// then each parameter's tagged values (0 i64, 1 f32, 3 one byte, 4 u16 length and text).

#include "PlatformLib/DataBuffer.h"

#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

class GameServerParameterBase;
class GameServerStateBase;

class GameServerEventType {
public:
    // Registers the type with the telemetry sink.
    GameServerEventType(int id, const Qo::PureString& name, const Qo::PureString& group);
    GameServerEventType(const GameServerEventType&) = delete;
    GameServerEventType& operator=(const GameServerEventType&) = delete;

    int GetID() const { return m_id; }
    const Qo::String& GetName() const { return m_name; }
    const Qo::String& GetGroup() const { return m_group; }

private:
    int m_id;
    Qo::String m_name;
    Qo::String m_group;
};

// One event parameter: a pointer to the value and the handlers of its type. The value must
// live until the event is constructed (events are written at once). A default-constructed
// parameter is absent.
class GSEParam {
public:
    typedef Qo::EmbeddedString<1024> Text;
    struct Handlers {
        int (*GetEventParamNum)(const void*);
        int (*GetType)(const void*);
        uint32_t (*GetSize)(const void*);
        void (*Write)(WriteBuffer&, const void*);
        void (*ToString)(const void*, Text&);
    };

    GSEParam() : m_value(nullptr), m_handlers(nullptr) {}
    GSEParam(const int64_t& v);
    GSEParam(const float& v);
    GSEParam(const bool& v);
    GSEParam(const Qo::PureString& v);
    // A literal would otherwise become a bool.
    GSEParam(const char* v) = delete;
    // A parameter or a state: its id, its dimension when it has one, previous and current value.
    GSEParam(const GameServerParameterBase* v);
    GSEParam(const GameServerStateBase* v);

    bool IsPresent() const { return m_value != nullptr; }
    // The number of tagged values it writes.
    int GetEventParamNum() const { return IsPresent() ? m_handlers->GetEventParamNum(m_value) : 0; }
    int GetType() const { return IsPresent() ? m_handlers->GetType(m_value) : -1; }
    uint32_t GetSize() const { return IsPresent() ? m_handlers->GetSize(m_value) : 0; }
    void Write(WriteBuffer& wb) const {
        if (IsPresent())
            m_handlers->Write(wb, m_value);
    }
    void ToString(Text& out) const;

private:
    const void* m_value;
    const Handlers* m_handlers;
};

class GameServerEvent {
public:
    static const int kMaxParams = 20;
    // The record's fixed part: type id, sequence, time stamp and value count.
    static const int kHeaderSize = 15;

    // The present parameters in argument order (absent ones leave no gap); then the event
    // hands itself to the telemetry sink.
    GameServerEvent(
        const GameServerEventType& type, const GSEParam& p1 = GSEParam(), const GSEParam& p2 = GSEParam(),
        const GSEParam& p3 = GSEParam(), const GSEParam& p4 = GSEParam(), const GSEParam& p5 = GSEParam(),
        const GSEParam& p6 = GSEParam(), const GSEParam& p7 = GSEParam(), const GSEParam& p8 = GSEParam(),
        const GSEParam& p9 = GSEParam(), const GSEParam& p10 = GSEParam(), const GSEParam& p11 = GSEParam(),
        const GSEParam& p12 = GSEParam(), const GSEParam& p13 = GSEParam(), const GSEParam& p14 = GSEParam(),
        const GSEParam& p15 = GSEParam(), const GSEParam& p16 = GSEParam(), const GSEParam& p17 = GSEParam(),
        const GSEParam& p18 = GSEParam(), const GSEParam& p19 = GSEParam(), const GSEParam& p20 = GSEParam());
    // The first count entries as they are (count is kept within 0..20).
    GameServerEvent(const GameServerEventType& type, const GSEParam (&params)[kMaxParams], int count);
    GameServerEvent(const GameServerEvent&) = delete;
    GameServerEvent& operator=(const GameServerEvent&) = delete;

    const GameServerEventType& GetEventType() const { return m_type; }
    int GetParamCount() const { return m_count; }
    const GSEParam& GetParam(int i) const { return m_params[i]; }

    // kHeaderSize + the parameters' sizes.
    uint32_t GetDataSize() const;
    // Appends the record; the time stamp is the telemetry time at the moment of writing.
    void Write(uint32_t sequence, WriteBuffer& wb) const;

private:
    void Send();

    const GameServerEventType& m_type;
    GSEParam m_params[kMaxParams];
    int m_count;
};

// "StateChanged" (1, group "State"): a state's id, dimension, previous and current value.
struct GameServerStateChangedEvent {
    static const GameServerEventType& GetType();
    static void Create(const GameServerStateBase* state);
};

// "ParamChanged" (2, group "Parameter"): the same for a parameter.
struct GameServerParamChangedEvent {
    static const GameServerEventType& GetType();
    static void Create(const GameServerParameterBase* parameter);
};

} // namespace PlatformLib
