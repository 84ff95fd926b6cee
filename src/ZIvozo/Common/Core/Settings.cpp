/*
 * Keeps named groups of typed values and stores them in a buffer headed by a hash. Values convert
 * between integer, float and text on demand, and one provider writes each as a type byte and its
 * data. Neither names nor the number of groups or values are written: a value is known by its
 * position alone, so saving, loading and hashing must walk the groups in the same sorted order.
 * Groups need their hashes and their full number of values before Load, which accepts a buffer
 * only if its stored hash equals the one computed from them.
 */
#include "ZIvozo/Common/Core/Settings.h"

#include <cstring>

#include "Qo/OutputStream.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"

namespace {

float FloatFromBits(unsigned bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

GLUcs2 AsciiToUcs2(const char* text, int n) {
    unsigned short units[128];
    if (n > 128)
        n = 128;
    for (int i = 0; i < n; ++i)
        units[i] = (unsigned char)text[i];
    GLUcs2 result;
    result.Set(units, unsigned(n));
    return result;
}

GLUcs2 Concat(const GLUcs2& a, const GLUcs2& b) {
    const int n = a.GetLength() + b.GetLength();
    Qo::DynamicArray<unsigned short> units;
    // At least one unit is reserved, so that two empty texts still give Set an array to point at.
    units.resize(n > 0 ? n : 1);
    if (a.GetLength() > 0)
        std::memcpy(units.items, a.GetText(), size_t(a.GetLength()) * 2);
    if (b.GetLength() > 0)
        std::memcpy(units.items + a.GetLength(), b.GetText(), size_t(b.GetLength()) * 2);
    GLUcs2 result;
    result.Set(units.items, unsigned(n));
    return result;
}

// The provider that writes and reads the values of every group.
GLBookingValuePVP& BookingProvider() {
    static GLBookingValuePVP provider;
    return provider;
}

// Low byte first, by shifts: the word 0x01020304 gives 04 03 02 01, the same bytes GLHash::Write
// stores. The combined hashes in saved buffers depend on this order.
void HashBytes(const GLHash& hash, unsigned char out[GLConstants::hashBytes]) {
    for (int i = 0; i < 8; ++i) {
        const unsigned word = hash.GetWord(i);
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = (unsigned char)(word >> (8 * k));
    }
}

} // namespace

// ---- BookingValue ------------------------------------------------------------------------

long long BookingValue::AsInt() const {
    switch (type) {
    case Type_Int:
        return integer;
    case Type_Float: {
        const float rounded = value + 0.5f;
        // Out-of-range and NaN values would make the conversion undefined.
        if (!(rounded == rounded))
            return 0;
        // The bound is 2 to the power 63, one past the largest long long, so equality must be
        // caught as well. The cast below is defined only inside these limits.
        if (rounded >= 9.2233720368547758e18f)
            return (long long)0x7FFFFFFFFFFFFFFFull;
        if (rounded <= -9.2233720368547758e18f)
            return GLConstants::invalidS64;
        return (long long)rounded;
    }
    case Type_Str:
        return text.GetPureUcs2().asS32();
    default:
        return 0;
    }
}

float BookingValue::AsFloat() const {
    switch (type) {
    case Type_Int:
        return float(integer);
    case Type_Float:
        return value;
    case Type_Str:
        return text.GetPureUcs2().asFloat();
    default:
        return 0.0f;
    }
}

// A text comes back unchanged and a number is formatted. Equal, Less and operator+ use this form
// when one side is a text and the other a number.
GLUcs2 BookingValue::AsStr() const {
    if (type == Type_Str)
        return text;
    Qo::EmbeddedString<96> out;
    if (type == Type_Float)
        out.format("%n", value);
    else
        out.format("%n", integer);
    return AsciiToUcs2(out.getText(), out.getLength());
}

// Two texts compare as text, two numbers as floats, and a mixed pair by the text form of both.
// Integers take the float path too, so 16777216 and 16777217 count as equal.
bool BookingValue::Equal(const BookingValue& a, const BookingValue& b) {
    const bool textA = a.type == Type_Str;
    const bool textB = b.type == Type_Str;
    if (textA && textB)
        return a.text.GetPureUcs2() == b.text.GetPureUcs2();
    if (!textA && !textB)
        return a.AsFloat() == b.AsFloat();
    return a.AsStr().GetPureUcs2() == b.AsStr().GetPureUcs2();
}

// Splits into the same three cases as Equal; the two should change together, so that ordering and
// equality keep using the same form of a value.
bool BookingValue::Less(const BookingValue& a, const BookingValue& b) {
    const bool textA = a.type == Type_Str;
    const bool textB = b.type == Type_Str;
    if (textA && textB)
        return a.text.GetPureUcs2() < b.text.GetPureUcs2();
    if (!textA && !textB)
        return a.AsFloat() < b.AsFloat();
    return a.AsStr().GetPureUcs2() < b.AsStr().GetPureUcs2();
}

// Two texts are joined, two numbers added, and a mixed pair is joined as text. One float operand
// makes the sum a float; the integer sum goes through unsigned because signed overflow is
// undefined.
BookingValue BookingValue::operator+(const BookingValue& other) const {
    const bool textA = type == Type_Str;
    const bool textB = other.type == Type_Str;
    if (textA && textB)
        return BookingValue(Concat(text, other.text));
    if (!textA && !textB) {
        if (type == Type_Float || other.type == Type_Float)
            return BookingValue(AsFloat() + other.AsFloat());
        // Wraps like the rest of the logic's integer arithmetic.
        return BookingValue((long long)((unsigned long long)AsInt() + (unsigned long long)other.AsInt()));
    }
    return BookingValue(Concat(AsStr(), other.AsStr()));
}

// ---- GLBookingValuePVP -------------------------------------------------------------------

GLBookingValuePVP::GLBookingValuePVP()
    : GLPropertyValueProvider<BookingValue>(BookingValue(0.0f),
                                            BookingValue(FloatFromBits(GLConstants::invalidFloatBits))) {}

GLStr GLBookingValuePVP::ToString(GLEngine*, const BookingValue& value) {
    if (BookingValue::Equal(value, m_InvalidValue))
        return GLStr::Ref("None");
    return GLStr::Ref("");
}

GLStr GLBookingValuePVP::ToStringValue(GLEngine* engine, const BookingValue& value) {
    GLStr utf8;
    utf8.Set(value.AsStr().GetPureUcs2());
    return GLMakeValueText(engine, utf8.GetText(), utf8.GetLength());
}

// The result is a text even when it spells a number; AsInt and AsFloat convert it when asked. A
// negative length counts as empty.
BookingValue GLBookingValuePVP::ParseValueInternal(GLEngine* engine, const Qo::PureString& text) {
    const unsigned n = unsigned(text.getLength() > 0 ? text.getLength() : 0);
    if (engine)
        return BookingValue(engine->AllocateUcs2(text.getText(), n));
    GLUcs2 units;
    units.Set(text.getText(), n);
    return BookingValue(units);
}

// One type byte, then eight bytes for an integer, four raw bytes for a float, or the text as
// Write_ucs2 lays it out. LoadValue reads the same shapes, so a change here has to be made there
// too, and existing saves keep the present form.
void GLBookingValuePVP::SaveValue(DataBufferIOHandler& io, const BookingValue& value, unsigned int) {
    if (value.type == BookingValue::Type_Float) {
        io.se_write<unsigned char>(BookingValue::Type_Float);
        io.WriteBytes(&value.value, 4);
    } else if (value.type == BookingValue::Type_Str) {
        io.se_write<unsigned char>(BookingValue::Type_Str);
        io.Write_ucs2(value.AsStr().GetPureUcs2());
    } else {
        // Only three types exist; anything else is stored as the integer it holds.
        io.se_write<unsigned char>(BookingValue::Type_Int);
        // AsInt gives 0 for an unknown type, so the field is read directly in that case.
        io.se_write<long long>(value.type == BookingValue::Type_Int ? value.AsInt() : value.integer);
    }
}

// Sets the type and the one field that belongs to it; the other fields of out keep their contents.
// An unknown type byte leaves out untouched and marks the handler failed, which is the sole sign
// of the error.
void GLBookingValuePVP::LoadValue(GLEngine*, DataBufferIOHandler& io, BookingValue& out, unsigned int) {
    const unsigned char type = io.se_read<unsigned char>();
    switch (type) {
    case BookingValue::Type_Int:
        out.type = BookingValue::Type_Int;
        out.integer = io.se_read<long long>();
        break;
    case BookingValue::Type_Float:
        out.type = BookingValue::Type_Float;
        // Tested before reading, so that a short buffer gives 0.0f and not a float made of some
        // stored and some old bytes.
        if (io.GetBytesLeft() < 4) {
            out.value = 0.0f;
            io.SetFailed();
        } else {
            io.ReadBytes(&out.value, 4);
        }
        break;
    case BookingValue::Type_Str: {
        out.type = BookingValue::Type_Str;
        unsigned count = 0;
        // Only the units the buffer holds are taken; a short text marks the handler.
        unsigned short* units = io.Read_ucs2(count);
        out.text.Set(units, count);
        // The array is owned here: a path added between the read and this line would have to free
        // it as well.
        delete[] units;
        break;
    }
    default:
        io.SetFailed();
        break;
    }
}

// The sign is the reverse of the usual one: 1 means that a comes first, so 1 against 2 gives 1.
// Two numbers of which one is NaN give 0, as neither is less.
int GLBookingValuePVP::Compare(const BookingValue& a, const BookingValue& b) {
    if (BookingValue::Less(a, b))
        return 1;
    if (BookingValue::Less(b, a))
        return -1;
    return 0;
}

// ---- PermanentStorageGroup ---------------------------------------------------------------

PermanentStorageGroup::PermanentStorageGroup(const GLStr& groupName) {
    name.Set(groupName.GetText(), unsigned(groupName.GetLength()));
}

// Only ever adds default values; an n at or below the present count changes nothing.
void PermanentStorageGroup::Grow(int n) {
    while (values.count < n)
        values.add(BookingValue());
}

void PermanentStorageGroup::Save(DataBufferIOHandler& io, unsigned version) {
    for (int i = 0; i < values.count; ++i)
        BookingProvider().SaveValue(io, values[i], version);
}

// Reads as many values as the group already has, since the stream carries no count. A group grown
// to a different size would shift every value after it.
void PermanentStorageGroup::Load(DataBufferIOHandler& io, unsigned version) {
    for (int i = 0; i < values.count; ++i)
        BookingProvider().LoadValue(nullptr, io, values[i], version);
}

// ---- PermanentStorage --------------------------------------------------------------------

PermanentStorage::PermanentStorage() {}

PermanentStorage::~PermanentStorage() {
    Clear();
}

// The map holds plain pointers, so the groups are deleted here before their entries go. Pointers
// returned earlier by GetSettings are dead after this.
void PermanentStorage::Clear() {
    for (int i = 0; i < m_Groups.GetCount(); ++i)
        delete m_Groups[i].value;
    m_Groups.Clear();
}

PermanentStorageGroup* PermanentStorage::GetSettings(const Qo::PureString& groupName) {
    GLStr key = GLStr::Ref(groupName);
    const int index = m_Groups.Find(key);
    if (index >= 0)
        return m_Groups[index].value;
    PermanentStorageGroup* group = new PermanentStorageGroup(key);
    // Keyed by the group's own name, which lives as long as the group, and not by the reference
    // made from the caller's text.
    m_Groups.Add(group->name, group);
    return group;
}

// Feeds the 32 hash bytes of each group and none of its values. Sorting first makes the result
// independent of the order in which groups were created. With no groups nothing is fed and the
// hash stays all zero.
GLHash PermanentStorage::GetHash() {
    SortGroups();
    GLHash result;
    for (int i = 0; i < m_Groups.GetCount(); ++i) {
        unsigned char bytes[GLConstants::hashBytes];
        HashBytes(m_Groups[i].value->hash, bytes);
        result.Add(bytes, GLConstants::hashBytes);
    }
    return result;
}

// The same walk over the groups' legacy hashes, which Load needs for old versions and for the
// layout without a version.
GLHash PermanentStorage::GetLegacyHash() {
    SortGroups();
    GLHash result;
    for (int i = 0; i < m_Groups.GetCount(); ++i) {
        unsigned char bytes[GLConstants::hashBytes];
        HashBytes(m_Groups[i].value->legacyHash, bytes);
        result.Add(bytes, GLConstants::hashBytes);
    }
    return result;
}

// Writes a two-byte version, the 32-byte hash, then the values group by group. The size is cut to
// the bytes written at the end, and the buffer is marked filled in either case, so the result
// alone tells of a failed write.
bool PermanentStorage::Save(int version, PlatformLib::RCOReference<DataBuffer>& buffer) {
    if (!buffer)
        buffer = new DataBuffer(GLConstants::storageBufferSize);
    // A buffer that held a shorter save gets its whole area back.
    buffer->SetSize(buffer->GetCapacity());
    DataBufferIOHandler io(buffer);
    io.se_write<unsigned short>((unsigned short)version);
    GetHash().Write(io);
    SortGroups();
    for (int i = 0; i < m_Groups.GetCount(); ++i)
        m_Groups[i].value->Save(io, unsigned(version));
    buffer->SetSize(io.GetPosition());
    buffer->SetFilled(true);
    return !io.HasFailed();
}

// Expects the handler just behind the stored hash. Both passes use one order with no sort between
// them, so the flat list lines up: groups of 2 and 3 values take entries 0 to 1 and 2 to 4.
bool PermanentStorage::LoadValues(DataBufferIOHandler& io) {
    SortGroups();
    // Into copies: a layout that reads short or holds a bad type byte changes nothing.
    Qo::DynamicArray<BookingValue> loaded;
    for (int g = 0; g < m_Groups.GetCount(); ++g) {
        const PermanentStorageGroup* group = m_Groups[g].value;
        for (int i = 0; i < group->values.count; ++i) {
            // Starts from a copy of the current value, because LoadValue leaves the fields of the
            // other types as they are.
            BookingValue& value = loaded.add(group->values[i]);
            BookingProvider().LoadValue(nullptr, io, value, GLConstants::saveVersion);
            if (io.HasFailed())
                return false;
        }
    }
    int k = 0;
    for (int g = 0; g < m_Groups.GetCount(); ++g) {
        PermanentStorageGroup* group = m_Groups[g].value;
        for (int i = 0; i < group->values.count; ++i)
            group->values[i] = loaded[k++];
    }
    return true;
}

// Tries the versioned layout first and the older one next. Once a hash matches, the answer of
// LoadValues is final and the other layout is not tried.
bool PermanentStorage::Load(const PlatformLib::RCOReference<DataBuffer>& buffer) {
    if (!buffer)
        return false;
    {
        DataBufferIOHandler io(buffer);
        const unsigned version = io.se_read<unsigned short>();
        GLHash stored;
        stored.Read(io);
        // In the older layout these first two bytes belong to the hash, so the version is
        // arbitrary and the 32 bytes after it are shifted by two. The comparison then fails and
        // the second attempt below takes over.
        const GLHash expected = version > GLConstants::legacyStorageVersion ? GetHash() : GetLegacyHash();
        if (!io.HasFailed() && GLHash::Compare(stored, expected) == 0)
            return LoadValues(io);
    }
    // The older layout: a legacy hash at the start and no version. A fresh handler, so a
    // short read above does not count against it.
    DataBufferIOHandler io(buffer);
    GLHash stored;
    stored.Read(io);
    // The failure test comes first: a short read leaves the remaining words at zero, and such a
    // partial hash must not be compared.
    if (io.HasFailed() || GLHash::Compare(stored, GetLegacyHash()) != 0)
        return false;
    return LoadValues(io);
}
