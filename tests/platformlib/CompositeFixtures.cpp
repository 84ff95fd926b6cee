/*
 * Builds the descriptions through which the generic section code reads, writes, hashes and resets
 * the three fixture classes. Each setup starts from the parent's description, adds one property
 * per field, and registers the finished description at the end. The order of the additions is the
 * order of the fields in the binary form, so moving one changes the bytes. The property objects
 * are static because the description is handed their addresses and goes on using them after the
 * setup returns.
 */
#include "CompositeFixtures.h"

using namespace PlatformLib;
using namespace compositetest;

PLATFORMLIB_SECTION_IMPLEMENT(InnerSection)
void InnerSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef InnerSection S;
    // The type name appears after the colon in text keys, as in "Inner:TestInner", and the 1 is
    // the version byte that leads the binary form.
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestInner", 1, &Create);
    // The last argument is the default: a section loaded from text that lacks Value ends up with
    // 5.
    static UInt32Property value(desc.NextIndex(), "Value", &S::m_Value, &S::SetValue, &S::GetValue, 5u);
    desc.AddProperty(&value);
    static StringProperty label(desc.NextIndex(), "Label", &S::m_Label, &S::SetLabel, &S::GetLabel,
                                Qo::String("inner"));
    desc.AddProperty(&label);
    Section::RegisterSection(&desc);
}

PLATFORMLIB_SECTION_IMPLEMENT(CompositeSection)
void CompositeSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef CompositeSection S;
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestComposite", 1, &Create);
    static UInt8Property tag(desc.NextIndex(), "Tag", &S::m_Tag, &S::SetTag, &S::GetTag, (unsigned char)1);
    desc.AddProperty(&tag);
    // The default is a real InnerSection, and its constructor asks for InnerSection's own
    // description while this one is still being set up.
    static ObjectProperty<InnerSection> inner(desc.NextIndex(), "Inner", &S::m_Inner, &S::SetInner,
                                              &S::GetInner, InnerSection());
    desc.AddProperty(&inner);
    // The container properties from here on take no default argument; their fields start empty.
    static ArrayProperty<ObjectProperty<InnerSection>> inners(desc.NextIndex(), "Inners", &S::m_Inners,
                                                              &S::SetInners, &S::GetInners);
    desc.AddProperty(&inners);
    static ArrayProperty<Int8Property> bytes(desc.NextIndex(), "Bytes", &S::m_Bytes, &S::SetBytes,
                                             &S::GetBytes);
    desc.AddProperty(&bytes);
    // The size must agree with the capacity of IntColumns, and likewise 4 with the two string
    // columns below.
    static EmbeddedArrayProperty<Int64Property, 8> ints(desc.NextIndex(), "IntProperty", &S::m_IntProperty,
                                                        &S::SetIntProperty, &S::GetIntProperty);
    desc.AddProperty(&ints);
    // This string kind is written as a two-byte length and the characters, without a closing zero.
    static EmbeddedArrayProperty<ConstStringProperty2L, 4> constStrs(
        desc.NextIndex(), "ConstStrProperty", &S::m_ConstStrProperty, &S::SetConstStrProperty,
        &S::GetConstStrProperty);
    desc.AddProperty(&constStrs);
    static EmbeddedArrayProperty<StringProperty2L, 4> strs(desc.NextIndex(), "StrProperty", &S::m_StrProperty,
                                                           &S::SetStrProperty, &S::GetStrProperty);
    desc.AddProperty(&strs);
    static HashMapProperty<StringProperty, StringProperty> names(desc.NextIndex(), "Names", &S::m_Names,
                                                                 &S::SetNames, &S::GetNames);
    desc.AddProperty(&names);
    // Keys and values go out low byte first, although the entry count before them is high byte
    // first.
    static HashMapProperty<UInt32LEProperty, UInt32LEProperty> numbers(
        desc.NextIndex(), "Numbers", &S::m_Numbers, &S::SetNumbers, &S::GetNumbers);
    desc.AddProperty(&numbers);
    static HashMapProperty<UInt64LEProperty, ObjectProperty<InnerSection>> users(
        desc.NextIndex(), "Users", &S::m_Users, &S::SetUsers, &S::GetUsers);
    desc.AddProperty(&users);
    static QueueProperty<ObjectProperty<InnerSection>> pending(desc.NextIndex(), "Pending", &S::m_Pending,
                                                               &S::SetPending, &S::GetPending);
    desc.AddProperty(&pending);
    Section::RegisterSection(&desc);
}

PLATFORMLIB_SECTION_IMPLEMENT(EnumSection)
void EnumSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef EnumSection S;
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestEnums", 1, &Create);
    static EnumProperty<EnumMatchupDifficulty> difficulty(desc.NextIndex(), "Difficulty", &S::m_Difficulty,
                                                          &S::SetDifficulty, &S::GetDifficulty,
                                                          MatchupDifficulty_Normal);
    desc.AddProperty(&difficulty);
    static EnumProperty<EnumConnectionType> connection(desc.NextIndex(), "Connection", &S::m_Connection,
                                                       &S::SetConnection, &S::GetConnection,
                                                       GSConnectionType_Wifi);
    desc.AddProperty(&connection);
    Section::RegisterSection(&desc);
}

// Registers during static initialization, so the serializer can create these sections by type
// name. EnumSection has no such line here.
[[maybe_unused]] static bool s_innerRegistered = InnerSection::Register();
[[maybe_unused]] static bool s_compositeRegistered = CompositeSection::Register();
