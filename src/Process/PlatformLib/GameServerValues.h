#pragma once

// The values the game exchanges with the game server's telemetry: server-tuned parameters
// (a built-in default the server may override per user, with a plain text or a rule that
// every client evaluates alike) and states (facts that are reported when they change). Each
// value knows its tagged form in event records and its persisted form; registration, event
// records and the parameter-changed event go through the telemetry sink.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/Event.h"
#include "PlatformLib/HashMap.h"
#include "PlatformLib/Queue.h"

#include "Qo/Log.h"
#include "Qo/SharedConstants.h"
#include "Qo/String.h"

#include <stdint.h>

#include <type_traits>

namespace PlatformLib {

extern Qo::Log log_telemetry;

// A value that stands alone; any other dimension indexes a collection or a per-table variant.
const int kTelemetryNoDimension = int(0x80000000u);

// Type codes (GetType).
enum eGameServerValueType {
    GameServerValueType_Int = 0,
    GameServerValueType_Float = 1,
    GameServerValueType_Str = 2,
    GameServerValueType_Bool = 3
};

// x, or 0 for an infinity or a NaN.
float ValidateFloat(float x);

// Tagged values, every field big-endian.
namespace TelemetryValue {
const int kMaxTextLength = 65535;
inline uint32_t TextSize(const Qo::PureString& text) {
    const int n = text.getText() ? text.getLength() : 0;
    return 3u + uint32_t(n > kMaxTextLength ? kMaxTextLength : (n < 0 ? 0 : n));
}
void WriteInt(WriteBuffer& wb, int64_t v);
void WriteFloat(WriteBuffer& wb, float v);
void WriteBool(WriteBuffer& wb, bool v);
void WriteText(WriteBuffer& wb, const Qo::PureString& text);
// Untagged reads; false, with nothing taken, when the buffer holds too few bytes.
bool ReadInt(ReadBuffer& rb, int64_t& v);
bool ReadFloat(ReadBuffer& rb, float& v);
bool ReadBool(ReadBuffer& rb, bool& v);
bool ReadText(ReadBuffer& rb, int lengthWidth, Qo::String& text);
} // namespace TelemetryValue

// The largest draw count of a range rule: more is refused (the rule is evaluated on the
// frame that receives the configuration).
const int kTelemetryMaxRandomCount = Qo::Constants::telemetryMaxRandomCount;

// A configuration text split into its rule. A range needs exactly three tokens and a count
// from 1 to kTelemetryMaxRandomCount; a list needs a token, of which the user's is chosen.
// Anything else that starts like a rule leaves the value unchanged.
struct TelemetryRule {
    enum Kind { Plain, Range, List, Unchanged };
    Qo::PureString low;
    Qo::PureString high;
    int count = 0;
    Qo::PureString choice;
};
TelemetryRule::Kind ParseTelemetryRule(const Qo::PureString& name, const Qo::PureString& text,
                                       TelemetryRule& rule);

// The per-user pseudo-random number: the mean of count draws a + (b - a) u of a 64-bit
// Mersenne Twister seeded from the SHA-256 of the name and the user number (little-endian).
double TelemetryPseudoRandom(const Qo::PureString& name, uint32_t userNumber, double low, double high,
                             int count);

// What each value type means to telemetry: type code, tagged form, text forms, equality and
// the typed pseudo-random value of a range rule.
template <class T, class Enable = void> struct GameServerValueTraits;

template <> struct GameServerValueTraits<int64_t> {
    static const int Type = GameServerValueType_Int;
    static int64_t Neutral() { return 0; }
    static uint32_t TaggedSize(const int64_t&) { return 9; }
    static void WriteTagged(WriteBuffer& wb, const int64_t& v) { TelemetryValue::WriteInt(wb, v); }
    static bool ReadValue(ReadBuffer& rb, int64_t& v) { return TelemetryValue::ReadInt(rb, v); }
    // A whole number (0x hexadecimal, leading 0 octal) filling the text; anything else 0.
    static bool Parse(const Qo::PureString& text, int64_t& v);
    static Qo::String ToText(const int64_t& v);
    static bool Equal(const int64_t& a, const int64_t& b) { return a == b; }
    static int64_t Random(const Qo::PureString& name, const int64_t& low, const int64_t& high, int count);
};

template <> struct GameServerValueTraits<float> {
    static const int Type = GameServerValueType_Float;
    static float Neutral() { return 0; }
    static uint32_t TaggedSize(const float&) { return 5; }
    static void WriteTagged(WriteBuffer& wb, const float& v) { TelemetryValue::WriteFloat(wb, v); }
    static bool ReadValue(ReadBuffer& rb, float& v) { return TelemetryValue::ReadFloat(rb, v); }
    // A floating-point number filling the text; anything else 0.
    static bool Parse(const Qo::PureString& text, float& v);
    static Qo::String ToText(const float& v);
    static bool Equal(const float& a, const float& b) { return a == b || (a != a && b != b); }
    static float Random(const Qo::PureString& name, const float& low, const float& high, int count);
};

template <> struct GameServerValueTraits<bool> {
    static const int Type = GameServerValueType_Bool;
    static bool Neutral() { return false; }
    static uint32_t TaggedSize(const bool&) { return 2; }
    static void WriteTagged(WriteBuffer& wb, const bool& v) { TelemetryValue::WriteBool(wb, v); }
    static bool ReadValue(ReadBuffer& rb, bool& v) { return TelemetryValue::ReadBool(rb, v); }
    // True/Yes, False/No (any letter case), a whole number (not 0 is true), null text false;
    // any other text leaves v and fails.
    static bool Parse(const Qo::PureString& text, bool& v);
    static Qo::String ToText(const bool& v) { return Qo::String(v ? "True" : "False"); }
    static bool Equal(const bool& a, const bool& b) { return a == b; }
    static bool Random(const Qo::PureString&, const bool& low, const bool&, int) { return low; }
};

template <> struct GameServerValueTraits<Qo::String> {
    static const int Type = GameServerValueType_Str;
    static Qo::String Neutral() { return Qo::String(); }
    static uint32_t TaggedSize(const Qo::String& v) { return TelemetryValue::TextSize(v); }
    static void WriteTagged(WriteBuffer& wb, const Qo::String& v) { TelemetryValue::WriteText(wb, v); }
    static bool ReadValue(ReadBuffer& rb, Qo::String& v) { return TelemetryValue::ReadText(rb, 2, v); }
    static bool Parse(const Qo::PureString& text, Qo::String& v) {
        v = text;
        return true;
    }
    static Qo::String ToText(const Qo::String& v) { return v; }
    static bool Equal(const Qo::String& a, const Qo::String& b) {
        return a.getLength() == b.getLength() &&
               (a.getLength() == 0 || memcmp(a.getText(), b.getText(), size_t(a.getLength())) == 0);
    }
    static Qo::String Random(const Qo::PureString&, const Qo::String& low, const Qo::String&, int) {
        return low;
    }
};

// Enumerations: held as 32 bits, written as tag 0 and the 32-bit value zero-extended.
template <class E> struct GameServerValueTraits<E, typename std::enable_if<std::is_enum<E>::value>::type> {
    static const int Type = GameServerValueType_Int;
    static E Neutral() { return E(0); }
    static uint32_t TaggedSize(const E&) { return 9; }
    static void WriteTagged(WriteBuffer& wb, const E& v) {
        TelemetryValue::WriteInt(wb, int64_t(uint32_t(v)));
    }
    static bool ReadValue(ReadBuffer& rb, E& v) {
        int64_t wide = 0;
        if (!TelemetryValue::ReadInt(rb, wide))
            return false;
        v = E(int32_t(uint32_t(uint64_t(wide))));
        return true;
    }
    static Qo::String ToText(const E& v) { return GameServerValueTraits<int64_t>::ToText(int64_t(v)); }
    static bool Equal(const E& a, const E& b) { return a == b; }
};

// ---- parameters ----

class GameServerParameterBase {
public:
    // Registers with the telemetry sink when the dimension is kTelemetryNoDimension.
    GameServerParameterBase(const Qo::PureString& name, int id, int dimension);
    GameServerParameterBase(const GameServerParameterBase&) = delete;
    GameServerParameterBase& operator=(const GameServerParameterBase&) = delete;

    virtual Qo::String ValueToString() const = 0;
    virtual ~GameServerParameterBase();
    // One configuration pass's text (null when the configuration lacks it): from the cache at
    // start-up (no event recorded) or from the server (a change records "ParamChanged").
    virtual void InitializeCache(const Qo::PureString& text, int generation) = 0;
    virtual void UpdateCache(const Qo::PureString& text, int generation) = 0;
    // Records a "ParamChanged" event of this parameter.
    virtual void CreateTelemetryEvent();
    virtual int GetType() const = 0;
    // The parameter's values in a record: id, the dimension when it has one, previous and
    // current value, each tagged.
    virtual uint32_t GetEventDataSize() const = 0;
    // The persisted form: the tagged current value, then the configuration text (16-bit
    // length).
    virtual uint32_t GetDataSize() const = 0;
    virtual void Write(WriteBuffer& wb) const = 0;
    // Reads the persisted form of the given file version (the text is 8-bit counted at 10,
    // 16-bit from 11, and the value's own text up to 9). False, with nothing changed, when
    // the data is short.
    virtual bool Read(ReadBuffer& rb, int version) = 0;
    virtual void EventWrite(WriteBuffer& wb) const = 0;
    // "Parameter[Name='n', Dim=d, Value=v]" (no Dim part without a dimension; the value text
    // cut to 900 characters).
    virtual Qo::String ToString() const;

    int GetID() const { return m_id; }
    const Qo::String& GetName() const { return m_name; }
    int GetDimension() const { return m_dimension; }
    bool HasDimension() const { return m_dimension != kTelemetryNoDimension; }
    int GetConfigGeneration() const { return m_configGeneration; }
    const Qo::String& GetConfigText() const { return m_configText; }
    bool IsChanged() const { return m_changed; }

    // Raises the sink's parameter-changed event with the name and this parameter.
    void TriggerChangedEvent();
    double GetPseudoRandomF(const Qo::PureString& name, double low, double high, int count) const;

protected:
    // Takes the text unless it is null, equal to the stored text or of the stored generation.
    bool UpdateConfigCache(const Qo::PureString& text, int generation);
    // ", Dim=d" or nothing.
    Qo::String DimensionText() const;
    // Overwrites name, id and dimension without registering.
    void SetIdentity(const Qo::PureString& name, int id, int dimension);
    uint32_t IdentitySize() const { return HasDimension() ? 18u : 9u; }
    void WriteIdentity(WriteBuffer& wb) const;

    int m_id;
    Qo::String m_name;
    int m_dimension;
    int m_configGeneration;
    Qo::String m_configText;
    bool m_changed;
};

template <class T> class GameServerParameter : public GameServerParameterBase {
public:
    typedef GameServerValueTraits<T> Traits;
    typedef Event<void(const T&, const T&)> ValueChangedEvent;

    GameServerParameter(const Qo::PureString& name, int id, int dimension, const T& defaultValue)
        : GameServerParameterBase(name, id, dimension), m_previous(defaultValue), m_current(defaultValue) {
        m_valueChanged.SetOnRegister(
            Qo::Delegate<void(const typename ValueChangedEvent::Delegate&)>::template create<
                GameServerParameter, &GameServerParameter::OnEventHandlerAdded>(*this));
    }

    Qo::String ValueToString() const override { return Traits::ToText(m_current); }

    void InitializeCache(const Qo::PureString& text, int generation) override {
        if (!UpdateConfigCache(text, generation))
            return;
        EvaluateConfigValue(text);
        m_previous = m_current;
        m_valueChanged.Trigger(m_current, m_current);
        TriggerChangedEvent();
    }

    void UpdateCache(const Qo::PureString& text, int generation) override {
        if (!UpdateConfigCache(text, generation))
            return;
        const T remembered = m_current;
        EvaluateConfigValue(text);
        if (Traits::Equal(remembered, m_current))
            return;
        m_previous = remembered;
        m_changed = true;
        m_valueChanged.Trigger(m_previous, m_current);
        TriggerChangedEvent();
        CreateTelemetryEvent();
    }

    int GetType() const override { return Traits::Type; }
    uint32_t GetEventDataSize() const override {
        return IdentitySize() + Traits::TaggedSize(m_previous) + Traits::TaggedSize(m_current);
    }
    uint32_t GetDataSize() const override {
        return Traits::TaggedSize(m_current) + TelemetryValue::TextSize(m_configText) - 1;
    }
    void Write(WriteBuffer& wb) const override {
        Traits::WriteTagged(wb, m_current);
        wb.WriteQoString2L(m_configText);
    }
    bool Read(ReadBuffer& rb, int version) override {
        T value = m_current;
        if (rb.GetReadPos() < 0 || rb.GetRemaining() < 1)
            return false;
        rb.ReadUInt8();
        if (!Traits::ReadValue(rb, value))
            return false;
        Qo::String text;
        if (version <= 9)
            text = Traits::ToText(value);
        else if (!TelemetryValue::ReadText(rb, version == 10 ? 1 : 2, text))
            return false;
        m_current = value;
        m_configText = text;
        m_previous = m_current;
        m_valueChanged.Trigger(m_current, m_current);
        TriggerChangedEvent();
        return true;
    }
    void EventWrite(WriteBuffer& wb) const override {
        WriteIdentity(wb);
        Traits::WriteTagged(wb, m_previous);
        Traits::WriteTagged(wb, m_current);
    }
    const T& Get() const { return m_current; }
    const T& GetPrevious() const { return m_previous; }
    ValueChangedEvent& GetValueChangedEvent() { return m_valueChanged; }

    // The text's value; false when it does not parse (integers and floats are then 0, a bool
    // keeps its value).
    static bool Parse(const Qo::PureString& text, T& value) { return Traits::Parse(text, value); }
    T GetPseudoRandom(const Qo::PureString& name, const T& low, const T& high, int count) const {
        return Traits::Random(name, low, high, count);
    }
    // Sets name, id and dimension without registering.
    void Create(const Qo::PureString& name, int id, int dimension) { SetIdentity(name, id, dimension); }

    // A rule ("$RandomRange(low,high,count)", "$RandomList(a,b,...)") or a plain text.
    void EvaluateConfigValue(const Qo::PureString& text) {
        TelemetryRule rule;
        switch (ParseTelemetryRule(m_name, text, rule)) {
        case TelemetryRule::Plain:
            Traits::Parse(text, m_current);
            break;
        case TelemetryRule::Range: {
            T low = m_current, high = m_current;
            if (!Traits::Parse(rule.low, low) && Traits::Type == GameServerValueType_Bool)
                return;
            Traits::Parse(rule.high, high);
            m_current = GetPseudoRandom(m_name, low, high, rule.count);
            break;
        }
        case TelemetryRule::List:
            Traits::Parse(rule.choice, m_current);
            break;
        case TelemetryRule::Unchanged:
            break;
        }
    }

private:
    void OnEventHandlerAdded(const typename ValueChangedEvent::Delegate& handler) {
        if (m_changed && handler.object)
            handler(m_previous, m_current);
    }

    ValueChangedEvent m_valueChanged;
    T m_previous;
    T m_current;
};

typedef GameServerParameter<int64_t> GameServerIntParameter;
typedef GameServerParameter<float> GameServerFloatParameter;
typedef GameServerParameter<bool> GameServerBoolParameter;
typedef GameServerParameter<Qo::String> GameServerStrParameter;

// ---- states ----

class GameServerStateBase {
public:
    // Registers with the telemetry sink when the state stands alone and has a name.
    GameServerStateBase(const Qo::PureString& name, int id, const Qo::PureString& group, int dimension,
                        int first, int second);
    GameServerStateBase(const GameServerStateBase&) = delete;
    GameServerStateBase& operator=(const GameServerStateBase&) = delete;

    virtual Qo::String ValueToString() const = 0;
    virtual ~GameServerStateBase();
    virtual bool IsCollection() const { return false; }
    // Records a "StateChanged" event (a collection: one per element).
    virtual void CreateTelemetryEvent();
    // Marks the state initialised and replays the values set before.
    virtual void OnInitialized() = 0;
    virtual int GetType() const = 0;
    // The persisted form: the tagged current value (a collection: its elements).
    virtual uint32_t GetDataSize() const = 0;
    virtual uint32_t GetEventDataSize() const = 0;
    virtual void Write(WriteBuffer& wb) const = 0;
    virtual void EventWrite(WriteBuffer& wb) const = 0;
    // False, with nothing changed (a collection: the elements read so far), on short data.
    virtual bool Read(ReadBuffer& rb, int version) = 0;
    // "State[Name='n', Dim=d, Value=v]".
    virtual Qo::String ToString() const;
    // The element of a collection for the index, made when missing; null for a state that is
    // no collection.
    virtual GameServerStateBase* GetStateBase(int index) {
        (void)index;
        return nullptr;
    }

    int GetID() const { return m_id; }
    const Qo::String& GetName() const { return m_name; }
    const Qo::String& GetGroup() const { return m_group; }
    int GetDimension() const { return m_dimension; }
    bool HasDimension() const { return m_dimension != kTelemetryNoDimension; }
    int GetFirstInteger() const { return m_first; }
    int GetSecondInteger() const { return m_second; }
    bool IsInitialized() const { return m_initialized; }

protected:
    struct ElementTag {};
    // An element of a collection: never registered, whatever its index.
    GameServerStateBase(ElementTag, const GameServerStateBase& collection, int index);
    uint32_t IdentitySize() const { return HasDimension() ? 18u : 9u; }
    void WriteIdentity(WriteBuffer& wb) const;
    void LogCollectionMisuse(const char* operation) const;

    int m_id;
    Qo::String m_name;
    Qo::String m_group;
    int m_dimension;
    int m_first;
    int m_second;
    bool m_initialized;
};

template <class T> class GameServerState : public GameServerStateBase {
public:
    typedef T ValueType;
    typedef GameServerValueTraits<T> Traits;

    GameServerState(const Qo::PureString& name, int id, const Qo::PureString& group, int dimension, int first,
                    int second, const T& defaultValue)
        : GameServerStateBase(name, id, group, dimension, first, second), m_pending(16),
          m_previous(defaultValue), m_current(defaultValue) {}

    Qo::String ValueToString() const override { return Traits::ToText(m_current); }

    void Set(const T& value) {
        if (IsCollection()) {
            LogCollectionMisuse("Set");
            return;
        }
        if (m_initialized) {
            if (Traits::Equal(value, m_current))
                return;
            m_previous = m_current;
            m_current = value;
            CreateTelemetryEvent();
            m_previous = m_current;
            return;
        }
        if (!m_pending.IsEmpty() && Traits::Equal(NewestPending(), value))
            return;
        m_pending.Push(value);
    }

    // The newest value set before initialisation while any is pending, else the current one.
    T Get() const {
        if (IsCollection()) {
            LogCollectionMisuse("Get");
            return Traits::Neutral();
        }
        if (!m_pending.IsEmpty())
            return NewestPending();
        return m_current;
    }
    const T& GetPrevious() const { return m_previous; }
    int GetPendingCount() const { return m_pending.GetCount(); }

    void OnInitialized() override {
        m_initialized = true;
        T value;
        while (m_pending.Pop(value))
            Set(value);
    }

    int GetType() const override { return Traits::Type; }
    uint32_t GetDataSize() const override { return Traits::TaggedSize(m_current); }
    uint32_t GetEventDataSize() const override {
        return IdentitySize() + Traits::TaggedSize(m_previous) + Traits::TaggedSize(m_current);
    }
    void Write(WriteBuffer& wb) const override { Traits::WriteTagged(wb, m_current); }
    void EventWrite(WriteBuffer& wb) const override {
        WriteIdentity(wb);
        Traits::WriteTagged(wb, m_previous);
        Traits::WriteTagged(wb, m_current);
    }
    bool Read(ReadBuffer& rb, int version) override {
        (void)version;
        if (rb.GetReadPos() < 0 || rb.GetRemaining() < 1)
            return false;
        rb.ReadUInt8();
        T value = m_current;
        if (!Traits::ReadValue(rb, value))
            return false;
        m_current = value;
        return true;
    }

protected:
    const T& NewestPending() const {
        typename QueueBase<T>::Iterator newest(const_cast<QueueBase<T>&>(m_pending));
        newest.Last();
        return newest.GetValue();
    }

    // An element of a collection, at the neutral value.
    GameServerState(ElementTag tag, const GameServerStateBase& collection, int index)
        : GameServerStateBase(tag, collection, index), m_pending(16), m_previous(Traits::Neutral()),
          m_current(Traits::Neutral()) {}

    QueueBase<T> m_pending;
    T m_previous;
    T m_current;
};

typedef GameServerState<int64_t> GameServerIntState;
typedef GameServerState<float> GameServerFloatState;
typedef GameServerState<bool> GameServerBoolState;
typedef GameServerState<Qo::String> GameServerStrState;
template <class E> using GameServerEnumState = GameServerState<E>;

// A state made of elements indexed by a 32-bit number, each reported with its index as its
// dimension. Its own value stays neutral; callers reach values through GetState.
template <class T> class GameServerStateCollection : public GameServerState<T> {
public:
    typedef GameServerState<T> Base;
    typedef GameServerValueTraits<T> Traits;

    class Element : public GameServerState<T> {
    public:
        Element(const GameServerStateBase& collection, int index)
            : GameServerState<T>(GameServerStateBase::ElementTag(), collection, index) {}
        void SetCurrent(const T& value) {
            this->m_current = value;
            this->m_previous = value;
        }
    };

    GameServerStateCollection(const Qo::PureString& name, int id, const Qo::PureString& group, int dimension,
                              int first, int second)
        : Base(name, id, group, dimension, first, second, Traits::Neutral()) {
        m_elements.Init(32);
    }
    ~GameServerStateCollection() override { DeleteElements(); }

    bool IsCollection() const override { return true; }
    Qo::String ValueToString() const override { return Qo::String("..."); }

    Element* GetState(int index) {
        Element** found = m_elements.FindValue(index);
        if (found)
            return *found;
        Element* element = new Element(*this, index);
        m_elements.InsertElement(index) = element;
        return element;
    }
    GameServerStateBase* GetStateBase(int index) override { return GetState(index); }
    int GetCount() const { return m_elements.GetCount(); }

    void OnInitialized() override {
        Base::OnInitialized();
        ForEach([](Element& e) { e.OnInitialized(); });
    }
    void CreateTelemetryEvent() override {
        ForEach([](Element& e) { e.CreateTelemetryEvent(); });
    }
    void EventWrite(WriteBuffer&) const override { this->LogCollectionMisuse("EventWrite"); }
    uint32_t GetEventDataSize() const override { return 0; }

    // A 16-bit count, then each element's 32-bit index and tagged value.
    uint32_t GetDataSize() const override {
        uint32_t size = 2;
        int n = 0;
        const_cast<GameServerStateCollection*>(this)->ForEach([&](Element& e) {
            if (n++ < kMaxElements)
                size += 4 + e.GetDataSize();
        });
        return size;
    }
    void Write(WriteBuffer& wb) const override {
        const int count = m_elements.GetCount() < kMaxElements ? m_elements.GetCount() : kMaxElements;
        wb.WriteUInt16(uint16_t(count));
        int n = 0;
        auto it = const_cast<GameServerStateCollection*>(this)->m_elements.GetIterator();
        for (; it.IsValid() && n < count; it.Next(), ++n) {
            wb.WriteInt32(it.GetKey());
            it.GetValue()->Write(wb);
        }
    }
    bool Read(ReadBuffer& rb, int version) override {
        (void)version;
        DeleteElements();
        if (rb.GetReadPos() < 0 || rb.GetRemaining() < 2)
            return false;
        const int count = rb.ReadUInt16();
        for (int i = 0; i < count; ++i) {
            if (rb.GetRemaining() < 5)
                return false;
            const int index = rb.ReadInt32();
            rb.ReadUInt8();
            T value = Traits::Neutral();
            if (!Traits::ReadValue(rb, value))
                return false;
            GetState(index)->SetCurrent(value);
        }
        return true;
    }

private:
    static const int kMaxElements = 65535;

    template <class F> void ForEach(F f) {
        for (auto it = m_elements.GetIterator(); it.IsValid(); it.Next())
            f(*it.GetValue());
    }
    void DeleteElements() { m_elements.DeleteAll(); }

    HashMap<int, Element*> m_elements;
};

typedef GameServerStateCollection<bool> GameServerBoolCollectionState;
typedef GameServerStateCollection<Qo::String> GameServerStrCollectionState;
template <class E> using GameServerEnumCollectionState = GameServerStateCollection<E>;

} // namespace PlatformLib
