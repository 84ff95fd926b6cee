/*
 * Declares the sections and data rows that the tests load, save and compare. Every section
 * constructor tells its base not to reset, then calls SetupInstance with the class's own
 * descriptor and the caller's reset flag, so defaults come from the most derived property list.
 * The macros supply most of the fields, setters and getters that the descriptors point to; members
 * written out by hand record calls for the tests to inspect. RowSource steps through rows with
 * MoveFirst and MoveNext and answers column queries for the current one.
 */
#pragma once

// Section classes and a row source used by the section, property and serializer tests.

#include "PlatformLib/Property.h"
#include "PlatformLib/Section.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sectiontest {

using PlatformLib::RCOReference;

// One property of every single-value kind, registered as "TestAllKinds".
class AllKindsSection : public PlatformLib::Section {
    // Declares the functions that tie the class to its descriptor, among them SetupSectionDesc,
    // which the .cpp file defines. The second argument is the parent class.
    PLATFORMLIB_SECTION(AllKindsSection, PlatformLib::Section)
public:
    AllKindsSection(const Qo::PureString& name = Qo::PureString(), bool reset = true) : Section(name, false) {
        // Called in the body because the base constructor cannot know this class's descriptor.
        // With reset true the fields take the descriptor's defaults, for example U16 = 16.
        SetupInstance(GetDescStatic(), reset);
    }

    // The second argument becomes part of three names: U8 gives m_U8, SetU8 and GetU8. The
    // descriptor takes the address of all three, so a field renamed here must be renamed there.
    PLATFORMLIB_SECTION_FIELD(unsigned char, U8)
    PLATFORMLIB_SECTION_FIELD(unsigned short, U16)
    PLATFORMLIB_SECTION_FIELD(unsigned int, U32)
    PLATFORMLIB_SECTION_FIELD(unsigned long long, U64)
    PLATFORMLIB_SECTION_FIELD(unsigned short, U16LE)
    PLATFORMLIB_SECTION_FIELD(unsigned int, U32LE)
    PLATFORMLIB_SECTION_FIELD(unsigned long long, U64LE)
    PLATFORMLIB_SECTION_FIELD(signed char, I8)
    PLATFORMLIB_SECTION_FIELD(int, I32)
    PLATFORMLIB_SECTION_FIELD(long long, I64)
    PLATFORMLIB_SECTION_FIELD(float, F32)
    PLATFORMLIB_SECTION_FIELD(bool, Flag)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, CS1)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, CS2)
    PLATFORMLIB_SECTION_FIELD(Qo::String, Str)
    PLATFORMLIB_SECTION_FIELD(Qo::String, Str2)
    PLATFORMLIB_SECTION_FIELD(PlatformLib::DateTime, When)
    PLATFORMLIB_SECTION_FIELD(RCOReference<PlatformLib::DataBuffer>, Data)
    PLATFORMLIB_SECTION_FIELD(RCOReference<PlatformLib::WriteBuffer>, Buffer)
};

// Versioned, no properties ("TestEmpty").
class EmptySection : public PlatformLib::Section {
    PLATFORMLIB_SECTION(EmptySection, PlatformLib::Section)
public:
    EmptySection(const Qo::PureString& name = Qo::PureString(), bool reset = true) : Section(name, false) {
        // The descriptor lists no properties, so a reset has no field to fill.
        SetupInstance(GetDescStatic(), reset);
    }
};

// No version byte ("TestUnversioned"); Upgrade records its argument.
class UnversionedSection : public PlatformLib::Section {
    PLATFORMLIB_SECTION(UnversionedSection, PlatformLib::Section)
public:
    UnversionedSection(const Qo::PureString& name = Qo::PureString(), bool reset = true)
        : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
    bool Upgrade(int version) override {
        upgradedFrom = version;
        return true;
    }

    // The fixtures use only -1, 0 and 1 as versions, so a value still at 1000 means that Upgrade
    // has not run.
    int upgradedFrom = 1000;
    PLATFORMLIB_SECTION_FIELD(unsigned char, Value)
};

// Version 1 ("TestVersioned"): Always (0..open), OldOnly (0..0, dropped in version 1),
// NewOnly (1..open). Upgrade records its argument and counts calls; the setters count.
class VersionedSection : public PlatformLib::Section {
    PLATFORMLIB_SECTION(VersionedSection, PlatformLib::Section)
public:
    VersionedSection(const Qo::PureString& name = Qo::PureString(), bool reset = true)
        : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
    // Returning true reports success; no field is converted, so whatever was loaded stays as it
    // is.
    bool Upgrade(int version) override {
        upgradedFrom = version;
        ++upgrades;
        return true;
    }

    int upgradedFrom = 1000;
    int upgrades = 0;
    // Raised in SetAlways; a direct write to m_Always leaves it unchanged, which separates loading
    // through the setter from loading into the field.
    int setterCalls = 0;

    // Written out instead of using the field macro, to make room for the counter. The names must
    // stay SetAlways, GetAlways and m_Always because the descriptor refers to them.
    void SetAlways(const unsigned int& v) {
        ++setterCalls;
        m_Always = v;
    }
    const unsigned int& GetAlways() const { return m_Always; }
    // Has no initializer; its default 1 comes from the descriptor when the constructor resets.
    unsigned int m_Always;
    PLATFORMLIB_SECTION_FIELD(unsigned int, OldOnly)
    PLATFORMLIB_SECTION_FIELD(unsigned int, NewOnly)
};

// Derived from VersionedSection ("TestDerived"): adds Extra (a string) after the parent's.
class DerivedSection : public VersionedSection {
    PLATFORMLIB_SECTION(DerivedSection, VersionedSection)
public:
    DerivedSection(const Qo::PureString& name = Qo::PureString(), bool reset = true)
        : VersionedSection(name, false) {
        // VersionedSection's constructor has already run SetupInstance with its own descriptor and
        // no reset. This second call has to follow it, so that the instance ends up with the
        // derived descriptor and the inherited fields and Extra get their defaults together.
        SetupInstance(GetDescStatic(), reset);
    }
    PLATFORMLIB_SECTION_FIELD(Qo::String, Extra)
};

// First (UInt32), Maybe (UInt32, optional), Last (UInt32) ("TestOptional").
class OptionalSection : public PlatformLib::Section {
    PLATFORMLIB_SECTION(OptionalSection, PlatformLib::Section)
public:
    OptionalSection(const Qo::PureString& name = Qo::PureString(), bool reset = true) : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
    // The version is ignored; just the number of calls is kept.
    bool Upgrade(int) override {
        ++upgrades;
        return true;
    }
    int upgrades = 0;
    PLATFORMLIB_SECTION_FIELD(unsigned int, First)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Maybe)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Last)
};

// Blob (StaticDataProperty, default null) then After (UInt8), not registered.
class StaticBlobSection : public PlatformLib::Section {
    PLATFORMLIB_SECTION(StaticBlobSection, PlatformLib::Section)
public:
    StaticBlobSection(const Qo::PureString& name = Qo::PureString(), bool reset = true)
        : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
    PLATFORMLIB_SECTION_FIELD(RCOReference<PlatformLib::DataBuffer>, Blob)
    PLATFORMLIB_SECTION_FIELD(unsigned char, After)
};

// Value (UInt32), "hash" (UInt32), "HASH" (UInt32LE, the last candidate), Label (String),
// not registered. The HASH setter counts.
class HashSection : public PlatformLib::Section {
    PLATFORMLIB_SECTION(HashSection, PlatformLib::Section)
public:
    HashSection(const Qo::PureString& name = Qo::PureString(), bool reset = true) : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
    // Raised in SetUpperHash, so a test can see how often HASH was set through its setter.
    int hashSets = 0;
    PLATFORMLIB_SECTION_FIELD(unsigned int, Value)
    PLATFORMLIB_SECTION_FIELD(unsigned int, LowerHash)
    void SetUpperHash(const unsigned int& v) {
        ++hashSets;
        m_UpperHash = v;
    }
    const unsigned int& GetUpperHash() const { return m_UpperHash; }
    unsigned int m_UpperHash;
    PLATFORMLIB_SECTION_FIELD(Qo::String, Label)
};

// Value (UInt32) and "Hash" as a String: no hash property.
class StringHashSection : public PlatformLib::Section {
    PLATFORMLIB_SECTION(StringHashSection, PlatformLib::Section)
public:
    StringHashSection(const Qo::PureString& name = Qo::PureString(), bool reset = true)
        : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
    PLATFORMLIB_SECTION_FIELD(unsigned int, Value)
    PLATFORMLIB_SECTION_FIELD(Qo::String, Hash)
};

// Two classes that both claim the type name "TestDuplicate"; the first one built wins.
class DuplicateFirstSection : public PlatformLib::Section {
    PLATFORMLIB_SECTION(DuplicateFirstSection, PlatformLib::Section)
public:
    DuplicateFirstSection(const Qo::PureString& name = Qo::PureString(), bool reset = true)
        : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
};
class DuplicateSecondSection : public PlatformLib::Section {
    PLATFORMLIB_SECTION(DuplicateSecondSection, PlatformLib::Section)
public:
    DuplicateSecondSection(const Qo::PureString& name = Qo::PureString(), bool reset = true)
        : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
};

// Registered through the start-up table only ("TestRegistered"); counts its set-ups.
class RegisteredSection : public PlatformLib::Section {
    PLATFORMLIB_SECTION(RegisteredSection, PlatformLib::Section)
public:
    RegisteredSection(const Qo::PureString& name = Qo::PureString(), bool reset = true)
        : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
    // Shared by all instances; it counts descriptor set-ups, not objects, so creating more
    // sections does not raise it.
    static int setups;
};

// Rows of named, possibly null text columns.
class RowSource : public PlatformLib::DataSource {
public:
    using Row = std::map<std::string, std::optional<std::string>>;

    // Takes the rows by value and moves them in, so later changes to the caller's vector have no
    // effect here.
    explicit RowSource(std::vector<Row> rows) : rows(std::move(rows)) {}

    void MoveFirst() override { current = 0; }
    // There is no check against the end. With 2 rows, a step past the last one makes current 2,
    // and Find then returns nullptr, so each column reads as null.
    void MoveNext() override { ++current; }
    int GetRowCount() override { return int(rows.size()); }
    // True in three cases: there is no current row, the row has no such column, or the cell holds
    // nullopt. A cell holding empty text is not null.
    bool IsNull(const Qo::PureString& column) override {
        const std::optional<std::string>* cell = Find(column);
        return !cell || !cell->has_value();
    }
    Qo::PureString GetString(const Qo::PureString& column) override {
        const std::optional<std::string>* cell = Find(column);
        // Absent and null cells give an empty string, just as a cell with empty text does; IsNull
        // tells them apart.
        if (!cell || !cell->has_value())
            return Qo::PureString();
        return Qo::PureString((*cell)->data(), int((*cell)->size()));
    }

    std::vector<Row> rows;
    size_t current = 0;

private:
    // Returns nullptr when the row or the column does not exist, otherwise a pointer into rows,
    // which may lead to an empty optional. The pointer is good until rows is changed.
    const std::optional<std::string>* Find(const Qo::PureString& column) const {
        if (current >= rows.size())
            return nullptr;
        // Uses find because operator[] would insert an absent column and cannot be called on a
        // const map.
        auto it = rows[current].find(
            std::string(column.getText() ? column.getText() : "", size_t(column.getLength())));
        return it == rows[current].end() ? nullptr : &it->second;
    }
};

std::vector<uint8_t> BytesOf(const PlatformLib::WriteBuffer& wb);

} // namespace sectiontest
