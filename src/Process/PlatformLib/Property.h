#pragma once

// Typed properties: Property<T> turns the untyped property operations into typed ones, and
// the kinds below fix, for single values, the binary form, the text form, validity, the
// bytes that enter the section hash and the signature.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/DateTime.h"
#include "PlatformLib/Hash.h"
#include "PlatformLib/Section.h"

#include "Qo/String.h"

#include <stdint.h>
#include <string.h>

#include <type_traits>

namespace PlatformLib {

namespace SectionPrivate {
// The value text of a configuration node: a null view for the word NULL or for no node.
inline Qo::PureString ConfigValue(ConfigPosition pos) {
    return pos.HasNode() ? pos.GetValue() : Qo::PureString();
}
inline void ConfigAddValue(ConfigFile& file, const Qo::PureString& name, const Qo::PureString& value) {
    file.AddValue(name, value);
}

// n bytes of v, least significant first.
inline void AddLittleEndian(Hash& h, uint64_t v, int n) {
    char bytes[8];
    for (int i = 0; i < n; ++i)
        bytes[i] = char((v >> (8 * i)) & 0xFF);
    h.Add(bytes, n);
}
} // namespace SectionPrivate

template <class T> class Property : public PropertyBase {
public:
    typedef T ValueType;

    // An inner property of a composite kind (no field, default T()).
    Property() : m_member(nullptr), m_default() {}

    // A field of section class X: its storage, setter and getter, its default, the range of
    // data versions that hold it and whether a failed read of it ends a read successfully.
    template <class X>
    Property(int index, const Qo::PureString& name, T X::*member, void (X::*setter)(const T&),
             const T& (X::*getter)() const, const T& defaultValue = T(), unsigned short minVersion = 0,
             unsigned short maxVersion = kOpenEnded, bool optional = false)
        : PropertyBase(index, name, PropertySetter(setter), PropertyGetter(getter), minVersion, maxVersion,
                       optional),
          m_member(static_cast<T Section::*>(member)), m_default(defaultValue) {
        static_assert(std::is_base_of_v<Section, X>, "properties belong to section classes");
    }

    const T& GetDefault() const { return m_default; }
    void SetDefault(const T& value) { m_default = value; }

    // ---- typed operations ----
    // The fixed-width binary form, for the kinds that have one; others override Write/Read.
    virtual void BasicWrite(WriteBuffer&, const T&) const {}
    virtual void BasicRead(ReadBuffer&, T&) const {}
    virtual bool IsValid(const T&) const { return true; }
    virtual Qo::String ToString(const T& value) const = 0;
    // Kinds without a text value fail.
    virtual bool ParseValue(const Qo::PureString&, T&) const { return false; }
    virtual void SaveToConfig(ConfigFile& file, const Qo::PureString& name, const T& value) const {
        SectionPrivate::ConfigAddValue(file, name, ToString(value));
    }
    virtual bool LoadFromConfig(ConfigPosition pos, T& value) const {
        return ParseValue(SectionPrivate::ConfigValue(pos), value);
    }
    virtual bool LoadFromDataSource(DataSource* ds, const Qo::PureString& name, T& value) const {
        if (!ds)
            return false;
        if (ds->IsNull(name)) {
            value = m_default;
            return true;
        }
        return ParseValue(ds->GetString(name), value);
    }
    virtual uint32_t GetSize(const T&) const { return uint32_t(sizeof(T)); }
    virtual void Write(WriteBuffer& wb, const T& value) const { BasicWrite(wb, value); }
    // Fails without moving when fewer than GetSize bytes remain.
    virtual bool Read(ReadBuffer& rb, T& value) const {
        if (rb.GetReadPos() < 0 || uint32_t(rb.GetRemaining()) < GetSize(value))
            return false;
        BasicRead(rb, value);
        return true;
    }
    // The value's bytes in memory (the device is little-endian).
    virtual void AddToHash(Hash& h, const T& value) const {
        h.Add(reinterpret_cast<const char*>(&value), int(GetSize(value)));
    }

    // ---- untyped operations ----
    const void* GetDefaultValue() const override { return &m_default; }
    void ResetToDefault(Section* s) const override {
        if (m_setter.IsSet())
            m_setter._Call(s, &m_default);
        else if (m_member)
            s->*m_member = m_default;
    }
    bool IsValid(const void* storage) const override { return IsValid(*static_cast<const T*>(storage)); }
    Qo::String ToString(const void* storage) const override {
        return ToString(*static_cast<const T*>(storage));
    }
    bool IsValid(const Qo::PureString& text) const override {
        T value = T();
        return ParseValue(text, value);
    }
    void SaveToConfig(ConfigFile& file, const Qo::PureString& name, const void* storage) const override {
        SaveToConfig(file, name, *static_cast<const T*>(storage));
    }
    bool LoadFromConfig(ConfigPosition pos, void* storage) const override {
        return LoadFromConfig(pos, *static_cast<T*>(storage));
    }
    bool LoadFromDataSource(DataSource* ds, const Qo::PureString& name, void* storage) const override {
        return LoadFromDataSource(ds, name, *static_cast<T*>(storage));
    }
    uint32_t GetSize(const void* storage) const override { return GetSize(*static_cast<const T*>(storage)); }
    void Write(WriteBuffer& wb, const void* storage) const override {
        Write(wb, *static_cast<const T*>(storage));
    }
    bool Read(ReadBuffer& rb, void* storage) const override { return Read(rb, *static_cast<T*>(storage)); }
    void AddToHash(Hash& h, const void* storage) const override {
        AddToHash(h, *static_cast<const T*>(storage));
    }
    void* GetStorage(Section* s) const override { return m_member ? &(s->*m_member) : nullptr; }

protected:
    T Section::*m_member;
    T m_default;
};

// A value with a plain text form ("%n" of the value).
template <class T> class BasicProperty : public Property<T> {
public:
    using Property<T>::Property;
    using Property<T>::ToString;
    using Property<T>::IsValid;

    bool IsBasicProperty() const override { return true; }
    bool IsEqual(const void* storage, const Qo::PureString& text) const override {
        T parsed = T();
        return this->ParseValue(text, parsed) && parsed == *static_cast<const T*>(storage);
    }
    Qo::String ToString(const T& value) const override {
        Qo::String text;
        text.format("%n", value);
        return text;
    }
};

// Integers keep the low bits of a 64-bit parse ("300" in 8 bits is 44, "-1" unsigned is
// all ones); hexadecimal and octal prefixes and a sign are accepted.
template <class T> class UIntProperty : public BasicProperty<T> {
public:
    using BasicProperty<T>::BasicProperty;

    bool ParseValue(const Qo::PureString& text, T& value) const override {
        if (!text.isU64())
            return false;
        value = T(text.asU64());
        return true;
    }
    void AddToHash(Hash& h, const T& value) const override {
        SectionPrivate::AddLittleEndian(h, uint64_t(value), int(sizeof(T)));
    }
};

template <class T> class IntProperty : public BasicProperty<T> {
public:
    using BasicProperty<T>::BasicProperty;

    bool ParseValue(const Qo::PureString& text, T& value) const override {
        if (!text.isS64())
            return false;
        value = T(uint64_t(text.asS64()));
        return true;
    }
    void AddToHash(Hash& h, const T& value) const override {
        SectionPrivate::AddLittleEndian(h, uint64_t(int64_t(value)), int(sizeof(T)));
    }
};

template <class T> class FloatProperty : public BasicProperty<T> {
public:
    using BasicProperty<T>::BasicProperty;

    bool ParseValue(const Qo::PureString& text, T& value) const override {
        if (!text.isFloat())
            return false;
        value = T(text.asFloat());
        return true;
    }
};

#define PLATFORMLIB_FIXED_PROPERTY(Class, Base, Type, Signature, WriteOp, ReadOp)                            \
    class Class : public Base<Type> {                                                                        \
    public:                                                                                                  \
        using Base<Type>::Base;                                                                              \
        Qo::PureString GetSignature() const override { return Qo::PureString(Signature); }                   \
        void BasicWrite(WriteBuffer& wb, const Type& value) const override { wb.WriteOp(value); }            \
        void BasicRead(ReadBuffer& rb, Type& value) const override {                                         \
            value = static_cast<Type>(rb.ReadOp());                                                          \
        }                                                                                                    \
    };

PLATFORMLIB_FIXED_PROPERTY(UInt8Property, UIntProperty, unsigned char, "UInt8", WriteUInt8, ReadUInt8)
PLATFORMLIB_FIXED_PROPERTY(UInt16Property, UIntProperty, unsigned short, "UInt16", WriteUInt16, ReadUInt16)
PLATFORMLIB_FIXED_PROPERTY(UInt32Property, UIntProperty, unsigned int, "UInt32", WriteUInt32, ReadUInt32)
PLATFORMLIB_FIXED_PROPERTY(UInt64Property, UIntProperty, unsigned long long, "UInt64", WriteUInt64,
                           ReadUInt64)
PLATFORMLIB_FIXED_PROPERTY(UInt16LEProperty, UIntProperty, unsigned short, "UInt16", WriteUInt16L,
                           ReadUInt16L)
PLATFORMLIB_FIXED_PROPERTY(UInt32LEProperty, UIntProperty, unsigned int, "UInt32", WriteUInt32L, ReadUInt32L)
PLATFORMLIB_FIXED_PROPERTY(UInt64LEProperty, UIntProperty, unsigned long long, "UInt64", WriteUInt64L,
                           ReadUInt64L)
PLATFORMLIB_FIXED_PROPERTY(Int8Property, IntProperty, signed char, "Int8", WriteInt8, ReadInt8)
PLATFORMLIB_FIXED_PROPERTY(Int32Property, IntProperty, int, "Int32", WriteInt32, ReadInt32)
PLATFORMLIB_FIXED_PROPERTY(Int64Property, IntProperty, long long, "Int64", WriteInt64, ReadInt64)
PLATFORMLIB_FIXED_PROPERTY(Float32Property, FloatProperty, float, "Float32", WriteFloat32, ReadFloat32)

#undef PLATFORMLIB_FIXED_PROPERTY

// One byte, 0 or 1; any non-zero byte reads as true.
class BoolProperty : public BasicProperty<bool> {
public:
    using BasicProperty<bool>::BasicProperty;

    Qo::PureString GetSignature() const override { return Qo::PureString("Bool"); }
    // "True", "False".
    void GetValueList(Qo::DynamicArray<Qo::String>& list) const override;
    // Always succeeds: "true" in any letter case, else a non-zero 32-bit number, is true.
    bool ParseValue(const Qo::PureString& text, bool& value) const override;
    void BasicWrite(WriteBuffer& wb, const bool& value) const override { wb.WriteUInt8(value ? 1 : 0); }
    void BasicRead(ReadBuffer& rb, bool& value) const override { value = rb.ReadUInt8() != 0; }
    uint32_t GetSize(const bool&) const override { return 1; }
    void AddToHash(Hash& h, const bool& value) const override {
        SectionPrivate::AddLittleEndian(h, value ? 1 : 0, 1);
    }
};

// A view of text held elsewhere: a value read from a buffer or parsed from configuration
// text points into those bytes and lives only as long as they do.
class ConstStringProperty : public BasicProperty<Qo::ConstString> {
public:
    using BasicProperty<Qo::ConstString>::BasicProperty;
    using BasicProperty<Qo::ConstString>::IsValid;

    Qo::PureString GetSignature() const override { return Qo::PureString("ConstString"); }
    bool IsValid(const Qo::ConstString& value) const override { return value.getText() != nullptr; }
    Qo::String ToString(const Qo::ConstString& value) const override { return Qo::String(value); }
    bool ParseValue(const Qo::PureString& text, Qo::ConstString& value) const override {
        value = Qo::ConstString(text);
        return true;
    }
    bool IsEqual(const void* storage, const Qo::PureString& text) const override {
        return Qo::PureString(*static_cast<const Qo::ConstString*>(storage)) == text;
    }
    void AddToHash(Hash& h, const Qo::ConstString& value) const override {
        h.Add(value.getText(), value.getText() ? value.getLength() : 0);
    }
};

// One length byte; a text over 255 bytes is written cut, and the size says so. A read
// fails, without moving, when the length byte or the text it counts is cut short.
class ConstStringProperty1L : public ConstStringProperty {
public:
    using ConstStringProperty::ConstStringProperty;

    uint32_t GetSize(const Qo::ConstString& value) const override;
    void Write(WriteBuffer& wb, const Qo::ConstString& value) const override { wb.WriteQoString1L(value); }
    bool Read(ReadBuffer& rb, Qo::ConstString& value) const override;
};

// Two length bytes (big-endian); a text over 65,535 bytes is written cut. A read fails,
// without moving, when the length or the text it counts is cut short.
class ConstStringProperty2L : public ConstStringProperty {
public:
    using ConstStringProperty::ConstStringProperty;

    uint32_t GetSize(const Qo::ConstString& value) const override;
    void Write(WriteBuffer& wb, const Qo::ConstString& value) const override { wb.WriteQoString2L(value); }
    bool Read(ReadBuffer& rb, Qo::ConstString& value) const override;
};

// Owned text, NUL-terminated in the binary form.
class StringProperty : public BasicProperty<Qo::String> {
public:
    using BasicProperty<Qo::String>::BasicProperty;
    using BasicProperty<Qo::String>::IsValid;

    Qo::PureString GetSignature() const override { return Qo::PureString("String"); }
    bool IsValid(const Qo::String& value) const override { return value.getText() != nullptr; }
    Qo::String ToString(const Qo::String& value) const override { return value; }
    bool ParseValue(const Qo::PureString& text, Qo::String& value) const override {
        value = text;
        return true;
    }
    uint32_t GetSize(const Qo::String& value) const override { return uint32_t(value.getLength()) + 1; }
    void Write(WriteBuffer& wb, const Qo::String& value) const override { wb.WriteQoString(value); }
    bool Read(ReadBuffer& rb, Qo::String& value) const override {
        value = rb.ReadQoPureString();
        return true;
    }
    void AddToHash(Hash& h, const Qo::String& value) const override {
        h.Add(value.getText(), value.getText() ? value.getLength() : 0);
    }
};

// Owned text with two length bytes; a text over 65,535 bytes is written cut. A read fails,
// without moving, when the length or the text it counts is cut short.
class StringProperty2L : public StringProperty {
public:
    using StringProperty::StringProperty;

    uint32_t GetSize(const Qo::String& value) const override;
    void Write(WriteBuffer& wb, const Qo::String& value) const override { wb.WriteQoString2L(value); }
    bool Read(ReadBuffer& rb, Qo::String& value) const override;
};

// A date as its engine time (8 bytes, big-endian); text "YYYY.MM.DD hh:mm:ss".
class DateTimeProperty : public Property<DateTime> {
public:
    using Property<DateTime>::Property;
    using Property<DateTime>::ToString;
    using Property<DateTime>::IsValid;

    static const char* const kPattern;

    Qo::PureString GetSignature() const override { return Qo::PureString("DateTime"); }
    // "YYYY.MM.DD hh:mm:ss.SSS".
    Qo::String ToString(const DateTime& value) const override;
    bool ParseValue(const Qo::PureString& text, DateTime& value) const override;
    // False for text that does not follow the pattern; otherwise equal engine times.
    bool IsEqual(const void* storage, const Qo::PureString& text) const override;
    uint32_t GetSize(const DateTime&) const override { return 8; }
    void BasicWrite(WriteBuffer& wb, const DateTime& value) const override;
    void BasicRead(ReadBuffer& rb, DateTime& value) const override;
    void AddToHash(Hash& h, const DateTime& value) const override;
};

// A counted byte buffer, possibly null: i32 big-endian length (-1 for null), then the
// bytes. Text: "<NULL>" or Base64 in lines of 76 characters.
class DataProperty : public Property<RCOReference<DataBuffer>> {
public:
    typedef RCOReference<DataBuffer> Value;
    using Property<Value>::Property;
    using Property<Value>::ToString;
    using Property<Value>::IsValid;
    using Property<Value>::SaveToConfig;
    using Property<Value>::LoadFromConfig;
    using Property<Value>::LoadFromDataSource;
    using Property<Value>::GetSize;
    using Property<Value>::Write;
    using Property<Value>::Read;
    using Property<Value>::AddToHash;

    Qo::PureString GetSignature() const override { return Qo::PureString("DataBuffer"); }
    bool IsValid(const Value& value) const override { return value.Get() != nullptr; }
    // "NULL", "" for an empty buffer, else Base64 (76 per line), "<ERROR>" when that fails.
    Qo::String ToString(const Value& value) const override;
    void SaveToConfig(ConfigFile& file, const Qo::PureString& name, const Value& value) const override;
    // "<NULL>" exactly is null; anything else is Base64 (false when it does not decode).
    bool LoadFromConfig(ConfigPosition pos, Value& value) const override;
    bool LoadFromDataSource(DataSource* ds, const Qo::PureString& name, Value& value) const override;
    uint32_t GetSize(const Value& value) const override;
    void Write(WriteBuffer& wb, const Value& value) const override;
    // A negative length is null; false when fewer bytes remain than the length says.
    bool Read(ReadBuffer& rb, Value& value) const override;
    // The bytes; a single zero byte for null.
    void AddToHash(Hash& h, const Value& value) const override;

    // The Base64 text of n bytes: "" for none, "<ERROR>" when the encoder gives nothing.
    static Qo::String EncodeBytes(const char* bytes, int n);
    // Decodes Base64 text into a new buffer; false when the text is not Base64.
    static bool DecodeText(const Qo::PureString& text, Value& value);
};

// As DataProperty, but a read attaches to the bytes inside the read buffer without copying
// (valid while they live). The null marker -1 reads as null; any other negative length
// fails the read.
class StaticDataProperty : public DataProperty {
public:
    using DataProperty::DataProperty;
    using Property<Value>::Read;

    bool Read(ReadBuffer& rb, Value& value) const override;
};

// A counted write buffer, possibly null: i32 big-endian maximum length, length and write
// position (-1, -1, 0 for null), then the bytes [0, length).
class WriteBufferProperty : public Property<RCOReference<WriteBuffer>> {
public:
    typedef RCOReference<WriteBuffer> Value;
    using Property<Value>::Property;
    using Property<Value>::ToString;
    using Property<Value>::IsValid;
    using Property<Value>::SaveToConfig;
    using Property<Value>::LoadFromConfig;
    using Property<Value>::LoadFromDataSource;
    using Property<Value>::GetSize;
    using Property<Value>::Write;
    using Property<Value>::Read;
    using Property<Value>::AddToHash;

    Qo::PureString GetSignature() const override { return Qo::PureString("WriteBuffer"); }
    bool IsValid(const Value& value) const override { return value.Get() != nullptr; }
    Qo::String ToString(const Value& value) const override;
    void SaveToConfig(ConfigFile& file, const Qo::PureString& name, const Value& value) const override;
    bool LoadFromConfig(ConfigPosition pos, Value& value) const override;
    bool LoadFromDataSource(DataSource* ds, const Qo::PureString& name, Value& value) const override;
    uint32_t GetSize(const Value& value) const override;
    void Write(WriteBuffer& wb, const Value& value) const override;
    // Fails on a short buffer, a negative length with a capacity of 0 or more, a write
    // position outside 0..max(capacity, length) and a capacity above the section-data
    // limit. A negative capacity is null.
    bool Read(ReadBuffer& rb, Value& value) const override;
    void AddToHash(Hash& h, const Value& value) const override;
};

} // namespace PlatformLib
