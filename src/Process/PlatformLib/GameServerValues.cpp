/*
 * Encodes and decodes telemetry values, draws random values that repeat for the same user, and
 * implements what telemetry parameters and states have in common. Writers put a type byte before
 * the value, while the readers start behind it, so the caller has to consume that byte and pick
 * the matching reader. ParseTelemetryRule recognises the random rules in a configuration text;
 * list choices and the numeric Random functions all draw through TelemetryPseudoRandom. Parameters
 * and named states without a dimension register with the telemetry sink as they are constructed.
 */
#include "PlatformLib/GameServerValues.h"

#include "PlatformLib/GameServerEvent.h"
#include "PlatformLib/Random64.h"
#include "PlatformLib/TelemetrySink.h"
#include "PlatformLib/Utils.h"

#include "Qo/Format.h"
#include "Qo/Hash.h"

#include <math.h>
#include <string.h>

namespace PlatformLib {

Qo::Log log_telemetry(Qo::log, "telemetry", Qo::LogLevel_NOTICE);

// NaN and both infinities become 0, so WriteFloat never sends a value that is not finite.
float ValidateFloat(float x) {
    return isfinite(x) ? x : 0.0f;
}

namespace TelemetryValue {

// The leading byte is the type: 0 integer, 1 float, 3 bool, 4 text. An integer therefore takes 9
// bytes in all.
void WriteInt(WriteBuffer& wb, int64_t v) {
    wb.WriteUInt8(0);
    wb.WriteInt64(v);
}

// The float's IEEE bits, big-endian like every other field.
void WriteFloat(WriteBuffer& wb, float v) {
    const float valid = ValidateFloat(v);
    uint32_t bits;
    // Copying the bytes avoids reading a float through an integer pointer, which the language does
    // not allow. 1.0 gives 0x3F800000.
    memcpy(&bits, &valid, sizeof bits);
    wb.WriteUInt8(1);
    wb.WriteUInt32(bits);
}

void WriteBool(WriteBuffer& wb, bool v) {
    wb.WriteUInt8(3);
    wb.WriteUInt8(v ? 1 : 0);
}

// The length takes two bytes, so ReadText needs a lengthWidth of 2 to read this back.
void WriteText(WriteBuffer& wb, const Qo::PureString& text) {
    wb.WriteUInt8(4);
    wb.WriteQoString2L(text);
}

namespace {
// Called before each read, so a reader that fails here leaves both its output and the position
// unchanged. A negative position counts as unreadable.
bool Has(ReadBuffer& rb, int n) {
    return rb.GetReadPos() >= 0 && rb.GetRemaining() >= n;
}
} // namespace

bool ReadInt(ReadBuffer& rb, int64_t& v) {
    if (!Has(rb, 8))
        return false;
    v = rb.ReadInt64();
    return true;
}

bool ReadFloat(ReadBuffer& rb, float& v) {
    if (!Has(rb, 4))
        return false;
    const uint32_t bits = rb.ReadUInt32();
    memcpy(&v, &bits, sizeof v);
    return true;
}

bool ReadBool(ReadBuffer& rb, bool& v) {
    if (!Has(rb, 1))
        return false;
    // Any nonzero byte is true, although WriteBool sends only 0 or 1.
    v = rb.ReadUInt8() != 0;
    return true;
}

// A lengthWidth of 1 reads a one-byte length; any other value reads two bytes, so pass 1 or 2.
bool ReadText(ReadBuffer& rb, int lengthWidth, Qo::String& text) {
    if (!Has(rb, lengthWidth))
        return false;
    const int start = rb.GetReadPos();
    const int length = lengthWidth == 1 ? rb.ReadUInt8() : rb.ReadUInt16();
    if (!Has(rb, length)) {
        // The length has been consumed by now, so the position goes back in front of it. A length
        // of 10 with 4 bytes left returns false as if nothing had been read.
        rb.SetReadPos(start);
        return false;
    }
    Qo::String read;
    if (length > 0)
        rb.Read(length, read.allocate(length));
    else
        read = Qo::PureString("", 0);
    text = static_cast<Qo::String&&>(read);
    return true;
}

} // namespace TelemetryValue

// The seed depends only on the name and the user number, so a user gets the same value on every
// call with the same arguments. The result is the mean of count draws; a higher count pulls it
// towards the middle of the range. A count below 1 returns low, which also avoids dividing by
// zero.
double TelemetryPseudoRandom(const Qo::PureString& name, uint32_t userNumber, double low, double high,
                             int count) {
    if (count < 1)
        return low;
    Qo::Sha256 sha;
    if (name.getText() && name.getLength() > 0)
        sha.add(name.getText(), name.getLength());
    // Adding the bytes lowest first makes the hash independent of the machine's byte order:
    // 0x01020304 is added as 04, 03, 02, 01.
    for (int i = 0; i < 4; ++i)
        sha.add_u8((unsigned char)(userNumber >> (8 * i)));
    uint32_t words[8];
    sha.getValue(words);
    // The second word is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    Random64 random(uint64_t(words[0]) + (uint64_t(words[1]) << 32));
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += random.GetFloat64(low, high);
    return sum / count;
}

// Plain means the text is no rule, and Unchanged that it is one but cannot be used. Range fills
// low, high and count; List fills choice. After Unchanged the range fields may already have been
// overwritten, so read them only for Range.
TelemetryRule::Kind ParseTelemetryRule(const Qo::PureString& name, const Qo::PureString& text,
                                       TelemetryRule& rule) {
    static const Qo::PureString range("$RandomRange(", 13);
    static const Qo::PureString list("$RandomList(", 12);
    if (text.isNull())
        return TelemetryRule::Plain;
    const bool isRange = text.startsWith(range);
    if (!isRange && !text.startsWith(list))
        return TelemetryRule::Plain;
    // The inner text runs from after the opening parenthesis to before the last character.
    const int start = isRange ? range.getLength() : list.getLength();
    // "$RandomRange(1,5,3)" has 19 characters, so 19 - 13 - 1 = 5 remain for "1,5,3". A text that
    // ends at the parenthesis gives -1, which is raised to 0 below.
    const int innerLength = text.getLength() - start - 1;
    const Qo::PureString inner = text.subString(start, innerLength > 0 ? innerLength : 0);
    Qo::DynamicArray<Qo::PureString, Qo::ExponentialGrowth<512>, Qo::DefaultMemoryAllocator> tokens;
    if (isRange) {
        Tokenize(inner, Qo::PureString(",", 1), '"', tokens);
        if (tokens.count != 3 || !tokens[2].isS32())
            return TelemetryRule::Unchanged;
        rule.low = tokens[0];
        rule.high = tokens[1];
        rule.count = tokens[2].asS32();
        if (rule.count < 1)
            return TelemetryRule::Unchanged;
        // Each count costs one draw whenever the value is computed, so the limit bounds the work a
        // configuration text can cause.
        if (rule.count > kTelemetryMaxRandomCount) {
            log_telemetry.log_(Qo::LogLevel_WARNING, "parameter %n: a range of %n draws is refused", name,
                               rule.count);
            return TelemetryRule::Unchanged;
        }
        return TelemetryRule::Range;
    }
    Tokenize(inner, Qo::PureString(",", 1), '\'', tokens);
    if (tokens.count < 1)
        return TelemetryRule::Unchanged;
    // Draws a position between the first and last index and rounds it: with 3 tokens a draw of 1.6
    // becomes 2.1 and picks index 2. The clamps keep the index inside the list.
    const double r = TelemetryPseudoRandom(name, GetTelemetryUserNumber(), 0, double(tokens.count - 1), 1);
    int index = int(r + 0.5);
    if (index < 0)
        index = 0;
    if (index >= tokens.count)
        index = tokens.count - 1;
    rule.choice = tokens[index];
    return TelemetryRule::List;
}

// ---- per-type traits ----

bool GameServerValueTraits<int64_t>::Parse(const Qo::PureString& text, int64_t& v) {
    if (!text.isNull() && text.isS64()) {
        v = text.asS64();
        return true;
    }
    v = 0;
    return false;
}

Qo::String GameServerValueTraits<int64_t>::ToText(const int64_t& v) {
    Qo::String s;
    s.format("%n", v);
    return s;
}

int64_t GameServerValueTraits<int64_t>::Random(const Qo::PureString& name, const int64_t& low,
                                               const int64_t& high, int count) {
    // Half is added so that the truncation at the end rounds: 2.7 becomes 3.2 and then 3. The
    // negated comparison that follows is also true for NaN, which returns 0.
    const double r =
        TelemetryPseudoRandom(name, GetTelemetryUserNumber(), double(low), double(high), count) + 0.5;
    // Bounds near the ends of the 64-bit range must not overflow the conversion.
    if (!(r < 9223372036854775807.0))
        return r != r ? 0 : INT64_MAX;
    if (!(r > -9223372036854775808.0))
        return INT64_MIN;
    // Here r lies strictly between -2^63 and 2^63, as the upper literal rounds to 2^63 in a
    // double, so the conversion is defined.
    return int64_t(r);
}

bool GameServerValueTraits<float>::Parse(const Qo::PureString& text, float& v) {
    if (!text.isNull() && text.isFloat()) {
        v = text.asFloat();
        return true;
    }
    v = 0;
    return false;
}

Qo::String GameServerValueTraits<float>::ToText(const float& v) {
    Qo::String s;
    s.format("%n", v);
    return s;
}

float GameServerValueTraits<float>::Random(const Qo::PureString& name, const float& low, const float& high,
                                           int count) {
    return float(TelemetryPseudoRandom(name, GetTelemetryUserNumber(), double(low), double(high), count));
}

// A null text succeeds as false, unlike in the number parsers. A text that is not recognised
// returns false and leaves v as it was.
bool GameServerValueTraits<bool>::Parse(const Qo::PureString& text, bool& v) {
    if (text.isNull()) {
        v = false;
        return true;
    }
    if (text.compareIgnoreCase("True") == 0 || text.compareIgnoreCase("Yes") == 0) {
        v = true;
        return true;
    }
    if (text.compareIgnoreCase("False") == 0 || text.compareIgnoreCase("No") == 0) {
        v = false;
        return true;
    }
    // Numbers are accepted as well: "0" is false and "2" is true.
    if (text.isS64()) {
        v = text.asS64() != 0;
        return true;
    }
    return false;
}

// ---- parameters ----

GameServerParameterBase::GameServerParameterBase(const Qo::PureString& name, int id, int dimension)
    : m_id(id), m_name(name), m_dimension(dimension), m_configGeneration(-1),
      m_configText(Qo::PureString("", 0)), m_changed(false) {
    // The derived part is not built yet at this point, so the sink must not rely on its overrides
    // during the call.
    if (dimension == kTelemetryNoDimension)
        GetTelemetrySink().RegisterParameter(this);
}

GameServerParameterBase::~GameServerParameterBase() {}

void GameServerParameterBase::CreateTelemetryEvent() {
    GameServerParamChangedEvent::Create(this);
}

namespace {
// Gives for example Parameter[Name='Speed', Dim=2, Value=5]; the dimension text brings its own
// leading comma, or is empty.
Qo::String DescribeValue(const char* kind, const Qo::PureString& name, const Qo::String& dimension,
                         const Qo::String& value) {
    // The value text is cut so that a long text cannot flood a log line.
    const int maxValue = 900;
    const Qo::PureString cut(value.getText(), value.getLength() > maxValue ? maxValue : value.getLength());
    Qo::String s;
    s.format("%n[Name='%n'", kind, name);
    s += dimension;
    s += Qo::PureString(", Value=", 8);
    s += cut;
    s += ']';
    return s;
}
} // namespace

Qo::String GameServerParameterBase::ToString() const {
    return DescribeValue("Parameter", m_name, DimensionText(), ValueToString());
}

void GameServerParameterBase::TriggerChangedEvent() {
    GetTelemetrySink().OnParameterChanged(m_name, this);
}

double GameServerParameterBase::GetPseudoRandomF(const Qo::PureString& name, double low, double high,
                                                 int count) const {
    return TelemetryPseudoRandom(name, GetTelemetryUserNumber(), low, high, count);
}

// True only for a text that differs from the cached one under a new generation. "5" at generation
// 3 returns true and "5" at 4 false; since that stores nothing, "6" at 4 still returns true, and
// then "7" at 4 is ignored.
bool GameServerParameterBase::UpdateConfigCache(const Qo::PureString& text, int generation) {
    if (text.isNull() || generation == m_configGeneration ||
        GameServerValueTraits<Qo::String>::Equal(m_configText, Qo::String(text)))
        return false;
    m_configGeneration = generation;
    m_configText = text;
    return true;
}

Qo::String GameServerParameterBase::DimensionText() const {
    Qo::String s(Qo::PureString("", 0));
    if (HasDimension())
        s.format(", Dim=%n", m_dimension);
    return s;
}

// Only replaces the fields; it does not register with the sink, even when the new identity has no
// dimension.
void GameServerParameterBase::SetIdentity(const Qo::PureString& name, int id, int dimension) {
    m_name = name;
    m_id = id;
    m_dimension = dimension;
}

// Takes 9 bytes without a dimension and 18 with one. Nothing in the bytes says which, so a reader
// has to know it from the id or the context.
void GameServerParameterBase::WriteIdentity(WriteBuffer& wb) const {
    TelemetryValue::WriteInt(wb, m_id);
    if (HasDimension())
        TelemetryValue::WriteInt(wb, m_dimension);
}

// ---- states ----

GameServerStateBase::GameServerStateBase(const Qo::PureString& name, int id, const Qo::PureString& group,
                                         int dimension, int first, int second)
    : m_id(id), m_name(name), m_group(group), m_dimension(dimension), m_first(first), m_second(second),
      m_initialized(false) {
    // Besides elements with a dimension, a state without a name stays unregistered.
    if (dimension == kTelemetryNoDimension && !name.isNull() && name.getLength() > 0)
        GetTelemetrySink().RegisterState(this);
}

// Builds one element of a collection: the identity is copied and the index becomes its dimension.
// It does not register, and the initialized flag is the collection's at this moment, not a link to
// it.
GameServerStateBase::GameServerStateBase(ElementTag, const GameServerStateBase& collection, int index)
    : m_id(collection.m_id), m_name(collection.m_name), m_group(collection.m_group), m_dimension(index),
      m_first(collection.m_first), m_second(collection.m_second), m_initialized(collection.m_initialized) {}

GameServerStateBase::~GameServerStateBase() {}

void GameServerStateBase::CreateTelemetryEvent() {
    GameServerStateChangedEvent::Create(this);
}

Qo::String GameServerStateBase::ToString() const {
    Qo::String dimension(Qo::PureString("", 0));
    if (HasDimension())
        dimension.format(", Dim=%n", m_dimension);
    return DescribeValue("State", m_name, dimension, ValueToString());
}

void GameServerStateBase::WriteIdentity(WriteBuffer& wb) const {
    TelemetryValue::WriteInt(wb, m_id);
    if (HasDimension())
        TelemetryValue::WriteInt(wb, m_dimension);
}

// Only logs; control returns to the caller, which has to deal with the refused operation itself.
void GameServerStateBase::LogCollectionMisuse(const char* operation) const {
    log_telemetry.log_(Qo::LogLevel_ERROR, "state %n is a collection: %n goes through GetState", m_name,
                       operation);
}

} // namespace PlatformLib
