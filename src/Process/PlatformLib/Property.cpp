/*
 * Converts single property values to and from their binary, text, configuration, data-source and
 * hash forms, for booleans, length-prefixed strings, dates and byte buffers. The typed methods are
 * reached through the untyped operations of Property, which cast the storage pointer and forward.
 * Binary reads of strings and buffers first check that the counted bytes are present, and a failed
 * read puts the position back where it began and leaves the value as it was. Both buffer kinds
 * share the templates at the top, so their text and hash rules stay identical.
 */
#include "PlatformLib/Property.h"

#include "Qo/SharedConstants.h"

namespace PlatformLib {

namespace {

// Not in the Base64 alphabet because of its angle brackets, so encoded data can never be mistaken
// for this marker.
const char kNullText[] = "<NULL>";
const int kBase64LineLength = 76;

bool IsNullText(const Qo::PureString& text) {
    // The array size counts the terminating NUL, hence the minus one: 7 bytes, 6 characters
    // compared.
    return text == Qo::PureString(kNullText, int(sizeof(kNullText)) - 1);
}

// The binary size of a text behind a length field of prefix bytes, cut at limit bytes.
uint32_t CountedTextSize(const char* text, int length, int limit, int prefix) {
    // A null text counts as empty, whatever its length says. With limit 255 and prefix 1, 300
    // bytes give 255 + 1 = 256, which matches the cut text that gets written.
    const int n = text ? length : 0;
    return uint32_t(n > limit ? limit : n) + uint32_t(prefix);
}

// Whether a length field of prefix bytes and the text it counts are all in the data; the
// read position does not move.
bool CountedTextFits(ReadBuffer& rb, int prefix) {
    if (rb.GetReadPos() < 0 || rb.GetRemaining() < prefix)
        return false;
    const int start = rb.GetReadPos();
    const int n = prefix == 1 ? int(rb.ReadUInt8()) : int(rb.ReadUInt16());
    // The remaining count is taken after the length field has been consumed, so it covers the text
    // alone: a length byte of 5 followed by 4 bytes does not fit.
    const bool fits = rb.GetRemaining() >= n;
    // Put back on success too, because the string read that follows starts with the length field
    // again.
    rb.SetReadPos(start);
    return fits;
}

// Data and write buffers share their text form, configuration form, column form and hash:
// the bytes [0, length) or null.
template <class V> Qo::String BytesToString(const V& value) {
    if (!value)
        return Qo::String("NULL");
    return DataProperty::EncodeBytes(value->GetData(), value->GetLength());
}

// Null needs its own marker here: loading recognises only kNullText as null, not the plain NULL
// that BytesToString gives for display.
template <class V> void SaveBytesToConfig(ConfigFile& file, const Qo::PureString& name, const V& value) {
    if (!value) {
        SectionPrivate::ConfigAddValue(file, name, Qo::PureString(kNullText));
        return;
    }
    SectionPrivate::ConfigAddValue(file, name,
                                   DataProperty::EncodeBytes(value->GetData(), value->GetLength()));
}

// A null column gives the default; any other is copied byte for byte into a new buffer B.
template <class B, class V>
bool LoadBytesFromDataSource(DataSource* ds, const Qo::PureString& name, const V& defaultValue, V& value) {
    if (!ds)
        return false;
    if (ds->IsNull(name)) {
        value = defaultValue;
        return true;
    }
    const Qo::PureString text = ds->GetString(name);
    // The column holds the raw bytes, not Base64 as in configuration text, so nothing is decoded.
    value = B::Copy(text.getText() ? text.getText() : "", text.getLength());
    return true;
}

// Null adds one zero byte while an empty buffer passes a length of 0, which keeps the two apart in
// the hash.
template <class V> void AddBytesToHash(Hash& h, const V& value) {
    if (!value) {
        SectionPrivate::AddLittleEndian(h, 0, 1);
        return;
    }
    h.Add(value->GetData(), value->GetLength());
}

} // namespace

// ---- BoolProperty ---------------------------------------------------------------------

void BoolProperty::GetValueList(Qo::DynamicArray<Qo::String>& list) const {
    list.removeAll();
    list.add(Qo::String("True"));
    list.add(Qo::String("False"));
}

// Text that is neither the word nor a number still overwrites the value with false: "TRUE" and "2"
// give true, "0", "False" and "yes" give false. As a result, the text validity check accepts any
// text for this kind.
bool BoolProperty::ParseValue(const Qo::PureString& text, bool& value) const {
    if (text.getLength() == 4 && text.compareIgnoreCase("true") == 0)
        value = true;
    else if (text.isS32())
        value = text.asS32() != 0;
    else
        value = false;
    return true;
}

// ---- strings --------------------------------------------------------------------------

uint32_t ConstStringProperty1L::GetSize(const Qo::ConstString& value) const {
    return CountedTextSize(value.getText(), value.getLength(), 255, 1);
}

uint32_t ConstStringProperty2L::GetSize(const Qo::ConstString& value) const {
    return CountedTextSize(value.getText(), value.getLength(), 65535, 2);
}

uint32_t StringProperty2L::GetSize(const Qo::String& value) const {
    return CountedTextSize(value.getText(), value.getLength(), 65535, 2);
}

bool ConstStringProperty1L::Read(ReadBuffer& rb, Qo::ConstString& value) const {
    if (!CountedTextFits(rb, 1))
        return false;
    value = Qo::ConstString(rb.ReadQoString1L());
    return true;
}

bool ConstStringProperty2L::Read(ReadBuffer& rb, Qo::ConstString& value) const {
    if (!CountedTextFits(rb, 2))
        return false;
    value = Qo::ConstString(rb.ReadQoString2L());
    return true;
}

bool StringProperty2L::Read(ReadBuffer& rb, Qo::String& value) const {
    if (!CountedTextFits(rb, 2))
        return false;
    value = rb.ReadQoString2L();
    return true;
}

// ---- DateTimeProperty -----------------------------------------------------------------

const char* const DateTimeProperty::kPattern = "YYYY.MM.DD hh:mm:ss";

Qo::String DateTimeProperty::ToString(const DateTime& value) const {
    return value.ToString(DateTimeBase::kDate | DateTimeBase::kTime | DateTimeBase::kMilliseconds);
}

bool DateTimeProperty::ParseValue(const Qo::PureString& text, DateTime& value) const {
    return value.Parse(text, Qo::PureString(kPattern));
}

bool DateTimeProperty::IsEqual(const void* storage, const Qo::PureString& text) const {
    DateTime parsed;
    if (!parsed.Parse(text, Qo::PureString(kPattern)))
        return false;
    // Compared as engine times, the same 64-bit number that is written and hashed.
    return int64_t(parsed.ToQoTime()) == int64_t(static_cast<const DateTime*>(storage)->ToQoTime());
}

void DateTimeProperty::BasicWrite(WriteBuffer& wb, const DateTime& value) const {
    wb.WriteInt64(int64_t(value.ToQoTime()));
}

void DateTimeProperty::BasicRead(ReadBuffer& rb, DateTime& value) const {
    // Read unsigned and cast back to signed, which restores the bits BasicWrite stored, negative
    // times included. Property::Read has already checked that the 8 bytes of GetSize remain.
    value.FromQoTime(Qo::BigTime(int64_t(rb.ReadUInt64())));
}

// The inherited version would hash the first 8 bytes of the DateTime object in memory. This one
// hashes the engine time, least significant byte first, unlike the big-endian binary form.
void DateTimeProperty::AddToHash(Hash& h, const DateTime& value) const {
    SectionPrivate::AddLittleEndian(h, uint64_t(int64_t(value.ToQoTime())), 8);
}

// ---- DataProperty ---------------------------------------------------------------------

Qo::String DataProperty::EncodeBytes(const char* bytes, int n) {
    // Handled before the encoder, so that a null result below can only mean failure and not an
    // empty input.
    if (n <= 0)
        return Qo::String("");
    // 60 bytes, for example, encode to 80 characters: one line of 76 and a second of 4.
    Qo::String text = Qo::getBase64Encoded(bytes, n, kBase64LineLength);
    if (text.isNull())
        return Qo::String("<ERROR>");
    return text;
}

// Works in two passes: the first finds the size to allocate, the second decodes. The value is
// assigned only at the end, so a failure leaves it untouched.
bool DataProperty::DecodeText(const Qo::PureString& text, Value& value) {
    const Qo::ConstString view(text);
    const int n = Qo::getBase64DecodedLength(view);
    if (n < 0)
        return false;
    RCOReference<DataBuffer> buffer(new DataBuffer(n, false));
    // Empty text skips the decoder and yields an empty buffer, not null.
    const int written = n > 0 ? Qo::getBase64Decoded(buffer->GetData(), view) : 0;
    if (written < 0)
        return false;
    // The final length is the count the decoder reports, not the size computed beforehand.
    buffer->SetLength(written);
    value = buffer;
    return true;
}

Qo::String DataProperty::ToString(const Value& value) const {
    return BytesToString(value);
}

void DataProperty::SaveToConfig(ConfigFile& file, const Qo::PureString& name, const Value& value) const {
    SaveBytesToConfig(file, name, value);
}

bool DataProperty::LoadFromConfig(ConfigPosition pos, Value& value) const {
    const Qo::PureString text = SectionPrivate::ConfigValue(pos);
    if (IsNullText(text)) {
        value = Value();
        return true;
    }
    return DecodeText(text, value);
}

bool DataProperty::LoadFromDataSource(DataSource* ds, const Qo::PureString& name, Value& value) const {
    return LoadBytesFromDataSource<DataBuffer>(ds, name, m_default, value);
}

uint32_t DataProperty::GetSize(const Value& value) const {
    // Null and empty both take 4 bytes; only the length field, -1 or 0, tells them apart.
    return 4 + (value ? uint32_t(value->GetLength()) : 0);
}

void DataProperty::Write(WriteBuffer& wb, const Value& value) const {
    if (!value) {
        wb.WriteInt32(-1);
        return;
    }
    wb.WriteInt32(value->GetLength());
    wb.Write(value->GetLength(), value->GetData());
}

bool DataProperty::Read(ReadBuffer& rb, Value& value) const {
    if (rb.GetReadPos() < 0 || rb.GetRemaining() < 4)
        return false;
    const int start = rb.GetReadPos();
    const int n = rb.ReadInt32();
    // A negative length passes this test and is turned into null below.
    if (rb.GetRemaining() < n) {
        rb.SetReadPos(start);
        return false;
    }
    if (n < 0)
        value = Value();
    else
        value = rb.Read(n);
    return true;
}

void DataProperty::AddToHash(Hash& h, const Value& value) const {
    AddBytesToHash(h, value);
}

bool StaticDataProperty::Read(ReadBuffer& rb, Value& value) const {
    if (rb.GetReadPos() < 0 || rb.GetRemaining() < 4)
        return false;
    const int start = rb.GetReadPos();
    const int n = rb.ReadInt32();
    // -1 is what Write gives for null; any other negative length is corrupt.
    if (n == -1) {
        value = Value();
        return true;
    }
    // Stricter than DataProperty::Read: a length of -5 fails here, where the other gives null.
    if (n < 0 || rb.GetRemaining() < n) {
        rb.SetReadPos(start);
        return false;
    }
    const char* bytes = rb.GetSubBuffer().View().GetData() + rb.GetReadPos();
    value = DataBuffer::Attach(bytes, n);
    // Attaching consumes nothing from the read buffer, so the position has to be moved past the
    // bytes by hand.
    rb.SetReadPos(rb.GetReadPos() + n);
    return true;
}

// ---- WriteBufferProperty --------------------------------------------------------------

Qo::String WriteBufferProperty::ToString(const Value& value) const {
    return BytesToString(value);
}

void WriteBufferProperty::SaveToConfig(ConfigFile& file, const Qo::PureString& name,
                                       const Value& value) const {
    SaveBytesToConfig(file, name, value);
}

bool WriteBufferProperty::LoadFromConfig(ConfigPosition pos, Value& value) const {
    const Qo::PureString text = SectionPrivate::ConfigValue(pos);
    if (IsNullText(text)) {
        value = Value();
        return true;
    }
    RCOReference<DataBuffer> bytes;
    if (!DataProperty::DecodeText(text, bytes))
        return false;
    const int n = bytes->GetLength();
    // The text form carries only the bytes, so the saved capacity and write position are lost and
    // the new buffer is sized to exactly n.
    RCOReference<WriteBuffer> buffer(new WriteBuffer(n));
    buffer->Write(n, bytes->GetData());
    value = buffer;
    return true;
}

bool WriteBufferProperty::LoadFromDataSource(DataSource* ds, const Qo::PureString& name, Value& value) const {
    return LoadBytesFromDataSource<WriteBuffer>(ds, name, m_default, value);
}

uint32_t WriteBufferProperty::GetSize(const Value& value) const {
    // Three 32-bit fields precede the bytes, and null writes them too.
    return 12 + (value ? uint32_t(value->GetLength()) : 0);
}

void WriteBufferProperty::Write(WriteBuffer& wb, const Value& value) const {
    if (!value) {
        wb.WriteInt32(-1);
        wb.WriteInt32(-1);
        wb.WriteInt32(0);
        return;
    }
    wb.WriteInt32(value->GetMaxLength());
    wb.WriteInt32(value->GetLength());
    wb.WriteInt32(value->GetWritePos());
    // Everything up to the length is written, even when the write position lies before it.
    wb.Write(value->GetLength(), value->GetData());
}

bool WriteBufferProperty::Read(ReadBuffer& rb, Value& value) const {
    if (rb.GetReadPos() < 0 || rb.GetRemaining() < 12)
        return false;
    const int start = rb.GetReadPos();
    const int capacity = rb.ReadInt32();
    const int n = rb.ReadInt32();
    const int position = rb.ReadInt32();
    if (rb.GetRemaining() < n) {
        rb.SetReadPos(start);
        return false;
    }
    // Must come before the range check: null is stored as -1, -1, 0, and its length of -1 would be
    // rejected there.
    if (capacity < 0) {
        value = Value();
        return true;
    }
    // The buffer must hold both the stored capacity and the bytes: capacity 16 with length 20
    // gives room 20, and a write position of up to 20 is accepted.
    const int room = capacity > n ? capacity : n;
    if (n < 0 || capacity > Qo::Constants::sectionDataLimit || position < 0 || position > room) {
        rb.SetReadPos(start);
        return false;
    }
    RCOReference<WriteBuffer> buffer(new WriteBuffer(room));
    if (n > 0) {
        const char* bytes = rb.GetSubBuffer().View().GetData() + rb.GetReadPos();
        buffer->Write(n, bytes);
        rb.SetReadPos(rb.GetReadPos() + n);
    }
    // Set after the copy, so that the stored position replaces the one the copy left behind.
    buffer->SetWritePos(position);
    value = buffer;
    return true;
}

// Only the bytes count: buffers that differ just in capacity or write position hash alike.
void WriteBufferProperty::AddToHash(Hash& h, const Value& value) const {
    AddBytesToHash(h, value);
}

} // namespace PlatformLib
