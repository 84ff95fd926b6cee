#pragma once

// Section classes with every composite kind and with enum fields, used by the composite,
// enum and registration tests.

#include "PlatformLib/CompositeProperty.h"
#include "PlatformLib/GameServerEnums.h"
#include "SectionFixtures.h"

namespace compositetest {

// Value (UInt32, default 5) and Label (String, default "inner"), version 1 ("TestInner").
class InnerSection : public PlatformLib::Section {
    PLATFORMLIB_SECTION(InnerSection, PlatformLib::Section)
public:
    InnerSection(const Qo::PureString& name = Qo::PureString(), bool reset = true) : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
    PLATFORMLIB_SECTION_FIELD(unsigned int, Value)
    PLATFORMLIB_SECTION_FIELD(Qo::String, Label)
};

typedef Qo::DynamicArray<InnerSection> InnerArray;
typedef Qo::DynamicArray<signed char> ByteArray;
typedef Qo::EmbeddedFenceArray<long long, 8> IntColumns;
typedef Qo::EmbeddedFenceArray<Qo::ConstString, 4> ConstStrColumns;
typedef Qo::EmbeddedFenceArray<Qo::String, 4> StrColumns;
typedef PlatformLib::HashMap<Qo::String, Qo::String> NameMap;
typedef PlatformLib::HashMap<unsigned int, unsigned int> NumberMap;
typedef PlatformLib::HashMap<unsigned long long, InnerSection> UserMap;
typedef PlatformLib::CopyableQueue<InnerSection> InnerQueue;

// One field of every composite kind, in this order, version 1 ("TestComposite"):
// Tag (UInt8), Inner, Inners, Bytes, IntProperty (8 Int64), ConstStrProperty (4),
// StrProperty (4), Names, Numbers, Users, Pending.
class CompositeSection : public PlatformLib::Section {
    PLATFORMLIB_SECTION(CompositeSection, PlatformLib::Section)
public:
    CompositeSection(const Qo::PureString& name = Qo::PureString(), bool reset = true)
        : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
    PLATFORMLIB_SECTION_FIELD(unsigned char, Tag)
    PLATFORMLIB_SECTION_FIELD(InnerSection, Inner)
    PLATFORMLIB_SECTION_FIELD(InnerArray, Inners)
    PLATFORMLIB_SECTION_FIELD(ByteArray, Bytes)
    PLATFORMLIB_SECTION_FIELD(IntColumns, IntProperty)
    PLATFORMLIB_SECTION_FIELD(ConstStrColumns, ConstStrProperty)
    PLATFORMLIB_SECTION_FIELD(StrColumns, StrProperty)
    PLATFORMLIB_SECTION_FIELD(NameMap, Names)
    PLATFORMLIB_SECTION_FIELD(NumberMap, Numbers)
    PLATFORMLIB_SECTION_FIELD(UserMap, Users)
    PLATFORMLIB_SECTION_FIELD(InnerQueue, Pending)
};

// Difficulty (default Normal) and Connection (default Wifi), version 1 ("TestEnums").
class EnumSection : public PlatformLib::Section {
    PLATFORMLIB_SECTION(EnumSection, PlatformLib::Section)
public:
    EnumSection(const Qo::PureString& name = Qo::PureString(), bool reset = true) : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
    PLATFORMLIB_SECTION_FIELD(PlatformLib::eMatchupDifficulty, Difficulty)
    PLATFORMLIB_SECTION_FIELD(PlatformLib::eGSConnectionType, Connection)
};

} // namespace compositetest
