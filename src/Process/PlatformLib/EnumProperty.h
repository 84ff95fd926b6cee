#pragma once

// Enumerations in sections: one byte in binary form, the value's name in configuration
// text. An enum descriptor lists an enumeration's values and names in a fixed order; the
// first entry of a value gives its name, and only listed values are valid.
//
// An enumeration class is declared with PLATFORMLIB_ENUM_CLASS(ScoreboardType,
// eScoreboardType), which makes EnumScoreboardType with its nested descriptor class
// EnumScoreboardType::EnumScoreboardTypeDescriptor; the descriptor's constructor (written
// in a source file) fills the table with Add(value, name) in order.

#include "PlatformLib/Property.h"

#include "Qo/Array.h"
#include "Qo/String.h"

#include <stdint.h>

#include <type_traits>

namespace PlatformLib {

template <class E> class EnumDescriptor {
public:
    typedef E EnumType;

    EnumDescriptor() {}
    virtual ~EnumDescriptor() {}
    EnumDescriptor(const EnumDescriptor&) = delete;
    EnumDescriptor& operator=(const EnumDescriptor&) = delete;

    // The name of the first entry holding v; empty when there is none.
    Qo::String ToString(E v) const {
        const int i = IndexOf(v);
        return i < 0 ? Qo::String(Qo::PureString("", 0)) : names[i];
    }

    // The value of the first entry named exactly text (letter case counts); v is left
    // alone when there is none.
    bool Parse(const Qo::PureString& text, E& v) const {
        for (int i = 0; i < names.count; ++i) {
            if (Qo::PureString(names[i]) == text) {
                v = values[i];
                return true;
            }
        }
        return false;
    }

    bool Contains(E v) const { return IndexOf(v) >= 0; }

    int IndexOf(E v) const {
        for (int i = 0; i < values.count; ++i) {
            if (values[i] == v)
                return i;
        }
        return -1;
    }

    Qo::DynamicArray<E> values;
    Qo::DynamicArray<Qo::String> names;

protected:
    void Add(E v, const char* name) {
        values.add(v);
        names.add(Qo::String(name));
    }
};

// A value of enumeration E that knows its descriptor.
template <class E> class Enum {
public:
    // A fixed 32-bit underlying type lets the field hold any value read from data.
    static_assert(std::is_enum_v<E> && sizeof(E) == 4, "Enum holds a 32-bit enumeration");
    typedef E EnumType;

    Enum() : value(E(0)) {}
    explicit Enum(E v) : value(v) {}
    virtual ~Enum() {}

    virtual const EnumDescriptor<E>& GetDescriptor() const = 0;

    // The value is one of the descriptor's.
    bool IsValid() const { return GetDescriptor().Contains(value); }

    E value;
};

// A section field holding a value of the enumeration class K.
template <class K> class EnumProperty : public Property<typename K::EnumType> {
public:
    typedef typename K::EnumType E;
    using Property<E>::Property;
    using Property<E>::ToString;
    using Property<E>::IsValid;

    void GetValueList(Qo::DynamicArray<Qo::String>& list) const override {
        list = K::GetDescriptorStatic().names;
    }

    // "Enum<" the enumeration's name ">", built once.
    Qo::PureString GetSignature() const override {
        static const Qo::EmbeddedString<256> signature = MakeSignature();
        return signature.getPureString();
    }

    bool IsBasicProperty() const override { return true; }

    bool IsEqual(const void* storage, const Qo::PureString& text) const override {
        E parsed = E(0);
        return ParseValue(text, parsed) && parsed == *static_cast<const E*>(storage);
    }

    bool IsValid(const E& v) const override { return K(v).IsValid(); }

    Qo::String ToString(const E& v) const override { return K::GetDescriptorStatic().ToString(v); }

    // An unknown name (in any other letter case too) gives 0 and false.
    bool ParseValue(const Qo::PureString& text, E& v) const override {
        K holder;
        const bool found = K::GetDescriptorStatic().Parse(text, holder.value);
        v = holder.value;
        return found;
    }

    uint32_t GetSize(const E&) const override { return 1; }

    void Write(WriteBuffer& wb, const E& v) const override { wb.WriteUInt8(uint8_t(v)); }

    // An unknown byte is stored, and the read fails.
    bool Read(ReadBuffer& rb, E& v) const override {
        if (rb.GetReadPos() < 0 || rb.GetReadPos() >= rb.GetLength())
            return false;
        v = E(rb.ReadUInt8());
        return K::GetDescriptorStatic().Contains(v);
    }

    // The value as a 32-bit integer, although the binary form holds one byte.
    void AddToHash(Hash& h, const E& v) const override { SectionPrivate::AddLittleEndian(h, uint32_t(v), 4); }

private:
    static Qo::EmbeddedString<256> MakeSignature() {
        Qo::EmbeddedString<256> text;
        text.format("Enum<%n>", Qo::PureString(K::GetEnumName()));
        return text;
    }
};

} // namespace PlatformLib

// The class EnumName over the enumeration EnumType, with its nested descriptor class
// EnumName##Descriptor. The descriptor's constructor is defined in a source file.
#define PLATFORMLIB_ENUM_CLASS(Name, EnumType)                                                               \
    class Enum##Name : public PlatformLib::Enum<EnumType> {                                                  \
    public:                                                                                                  \
        class Enum##Name##Descriptor : public PlatformLib::EnumDescriptor<EnumType> {                        \
        public:                                                                                              \
            Enum##Name##Descriptor();                                                                        \
        };                                                                                                   \
                                                                                                             \
        Enum##Name() {}                                                                                      \
        explicit Enum##Name(EnumType v) : PlatformLib::Enum<EnumType>(v) {}                                  \
                                                                                                             \
        static const char* GetEnumName() { return #Name; }                                                   \
        static const Enum##Name##Descriptor& GetDescriptorStatic() {                                         \
            static const Enum##Name##Descriptor descriptor;                                                  \
            return descriptor;                                                                               \
        }                                                                                                    \
        const PlatformLib::EnumDescriptor<EnumType>& GetDescriptor() const override {                        \
            return GetDescriptorStatic();                                                                    \
        }                                                                                                    \
    };
