/*
 * Builds the descriptors behind the test section classes. Each SetupSectionDesc keeps the same
 * order: Begin with the parent's descriptor, the type name, the version and the factory, then the
 * properties if there are any, then RegisterSection. AllKindsSection, VersionedSection and
 * RegisteredSection also call Register() from a static initializer, so they are announced at
 * program start; the others join the registry when their descriptor is first built. BytesOf gives
 * the tests a plain copy of written output.
 */
#include "SectionFixtures.h"

using namespace PlatformLib;

namespace sectiontest {

// The bytes are copied, so the vector stays valid after the buffer changes or goes away. A length
// of 0 gives an empty vector.
std::vector<uint8_t> BytesOf(const WriteBuffer& wb) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(wb.GetData());
    return std::vector<uint8_t>(p, p + wb.GetLength());
}

// A constant initializer takes effect before the static Register() calls run, so no set-up counted
// during start-up can be overwritten by this 0.
int RegisteredSection::setups = 0;

} // namespace sectiontest

using namespace sectiontest;

// The property objects are function-local statics because the descriptor is handed their addresses
// and is used long after this function returns. The quoted names, such as U8, are the keys in
// configuration text, so changing one changes which entries load.
PLATFORMLIB_SECTION_IMPLEMENT(AllKindsSection)
void AllKindsSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef AllKindsSection S;
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestAllKinds", 1, &Create);
    static UInt8Property u8(desc.NextIndex(), "U8", &S::m_U8, &S::SetU8, &S::GetU8, (unsigned char)7);
    desc.AddProperty(&u8);
    // The last argument is the default, cast to the field's own type since a bare 16 would be an
    // int. A section whose text lacks U16 reads 16 after loading.
    static UInt16Property u16(desc.NextIndex(), "U16", &S::m_U16, &S::SetU16, &S::GetU16, (unsigned short)16);
    desc.AddProperty(&u16);
    static UInt32Property u32(desc.NextIndex(), "U32", &S::m_U32, &S::SetU32, &S::GetU32, 32u);
    desc.AddProperty(&u32);
    static UInt64Property u64(desc.NextIndex(), "U64", &S::m_U64, &S::SetU64, &S::GetU64, 64ull);
    desc.AddProperty(&u64);
    // The LE kinds use the same field types as U16, U32 and U64; what differs is the property
    // class.
    static UInt16LEProperty u16le(desc.NextIndex(), "U16LE", &S::m_U16LE, &S::SetU16LE, &S::GetU16LE,
                                  (unsigned short)0);
    desc.AddProperty(&u16le);
    static UInt32LEProperty u32le(desc.NextIndex(), "U32LE", &S::m_U32LE, &S::SetU32LE, &S::GetU32LE, 0u);
    desc.AddProperty(&u32le);
    static UInt64LEProperty u64le(desc.NextIndex(), "U64LE", &S::m_U64LE, &S::SetU64LE, &S::GetU64LE, 0ull);
    desc.AddProperty(&u64le);
    static Int8Property i8(desc.NextIndex(), "I8", &S::m_I8, &S::SetI8, &S::GetI8, (signed char)-8);
    desc.AddProperty(&i8);
    static Int32Property i32(desc.NextIndex(), "I32", &S::m_I32, &S::SetI32, &S::GetI32, -32);
    desc.AddProperty(&i32);
    static Int64Property i64(desc.NextIndex(), "I64", &S::m_I64, &S::SetI64, &S::GetI64, -64ll);
    desc.AddProperty(&i64);
    static Float32Property f32(desc.NextIndex(), "F32", &S::m_F32, &S::SetF32, &S::GetF32, 0.5f);
    desc.AddProperty(&f32);
    static BoolProperty flag(desc.NextIndex(), "Flag", &S::m_Flag, &S::SetFlag, &S::GetFlag, true);
    desc.AddProperty(&flag);
    // CS1 and CS2 share one field type but go through two property classes, as do Str and Str2
    // below.
    static ConstStringProperty1L cs1(desc.NextIndex(), "CS1", &S::m_CS1, &S::SetCS1, &S::GetCS1,
                                     Qo::ConstString("one"));
    desc.AddProperty(&cs1);
    static ConstStringProperty2L cs2(desc.NextIndex(), "CS2", &S::m_CS2, &S::SetCS2, &S::GetCS2,
                                     Qo::ConstString("two"));
    desc.AddProperty(&cs2);
    static StringProperty str(desc.NextIndex(), "Str", &S::m_Str, &S::SetStr, &S::GetStr, Qo::String("str"));
    desc.AddProperty(&str);
    static StringProperty2L str2(desc.NextIndex(), "Str2", &S::m_Str2, &S::SetStr2, &S::GetStr2,
                                 Qo::String("str2"));
    desc.AddProperty(&str2);
    static DateTimeProperty when(desc.NextIndex(), "When", &S::m_When, &S::SetWhen, &S::GetWhen,
                                 DateTime(2000, 1, 2, 3, 4, 5, 0));
    desc.AddProperty(&when);
    // Data and Buffer are given no default argument, unlike the properties above.
    static DataProperty data(desc.NextIndex(), "Data", &S::m_Data, &S::SetData, &S::GetData);
    desc.AddProperty(&data);
    static WriteBufferProperty buffer(desc.NextIndex(), "Buffer", &S::m_Buffer, &S::SetBuffer, &S::GetBuffer);
    desc.AddProperty(&buffer);
    // Comes last, so that the registry is handed a descriptor whose property list is complete.
    Section::RegisterSection(&desc);
}
// Calls Register() at program start, so the serializer can find TestAllKinds by name before other
// code has touched the class. The variable is not read, hence maybe_unused.
[[maybe_unused]] static bool s_allKindsRegistered = AllKindsSection::Register();

// No static Register() call goes with this class: the name TestEmpty enters the registry through
// the RegisterSection call below, once the descriptor is built.
PLATFORMLIB_SECTION_IMPLEMENT(EmptySection)
void EmptySection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestEmpty", 1, &Create);
    Section::RegisterSection(&desc);
}

PLATFORMLIB_SECTION_IMPLEMENT(UnversionedSection)
void UnversionedSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef UnversionedSection S;
    // Version -1 marks a class without a version, where the other descriptors in these fixtures
    // pass 1.
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestUnversioned", -1, &Create);
    static UInt8Property value(desc.NextIndex(), "Value", &S::m_Value, &S::SetValue, &S::GetValue,
                               (unsigned char)1);
    desc.AddProperty(&value);
    Section::RegisterSection(&desc);
}

PLATFORMLIB_SECTION_IMPLEMENT(VersionedSection)
void VersionedSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef VersionedSection S;
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestVersioned", 1, &Create);
    static UInt32Property always(desc.NextIndex(), "Always", &S::m_Always, &S::SetAlways, &S::GetAlways, 1u);
    desc.AddProperty(&always);
    // The trailing numbers are the first and last version that carry the property. The range 0..0
    // ends before the current version 1, so a section saved now has no OldOnly entry, while a
    // reset still gives the field its default 2.
    static UInt32Property oldOnly(desc.NextIndex(), "OldOnly", &S::m_OldOnly, &S::SetOldOnly, &S::GetOldOnly,
                                  2u, 0, 0);
    desc.AddProperty(&oldOnly);
    // Starts at version 1 and has no upper end, so version 1 carries the property and version 0
    // does not.
    static UInt32Property newOnly(desc.NextIndex(), "NewOnly", &S::m_NewOnly, &S::SetNewOnly, &S::GetNewOnly,
                                  3u, 1, PropertyBase::kOpenEnded);
    desc.AddProperty(&newOnly);
    Section::RegisterSection(&desc);
}
[[maybe_unused]] static bool s_versionedRegistered = VersionedSection::Register();

PLATFORMLIB_SECTION_IMPLEMENT(DerivedSection)
void DerivedSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef DerivedSection S;
    // ParentSection is VersionedSection here, so its descriptor is built first and handed to
    // Begin; Extra then comes after the inherited properties.
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestDerived", 1, &Create);
    static StringProperty extra(desc.NextIndex(), "Extra", &S::m_Extra, &S::SetExtra, &S::GetExtra,
                                Qo::String("extra"));
    desc.AddProperty(&extra);
    Section::RegisterSection(&desc);
}

PLATFORMLIB_SECTION_IMPLEMENT(OptionalSection)
void OptionalSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef OptionalSection S;
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestOptional", 1, &Create);
    static UInt32Property first(desc.NextIndex(), "First", &S::m_First, &S::SetFirst, &S::GetFirst, 0u);
    desc.AddProperty(&first);
    // The flag that makes the property optional is the last parameter, so the version range must
    // be spelled out to reach it. The range 0..open leaves no version out.
    static UInt32Property maybe(desc.NextIndex(), "Maybe", &S::m_Maybe, &S::SetMaybe, &S::GetMaybe, 0u, 0,
                                PropertyBase::kOpenEnded, true);
    desc.AddProperty(&maybe);
    static UInt32Property last(desc.NextIndex(), "Last", &S::m_Last, &S::SetLast, &S::GetLast, 0u);
    desc.AddProperty(&last);
    Section::RegisterSection(&desc);
}

PLATFORMLIB_SECTION_IMPLEMENT(StaticBlobSection)
void StaticBlobSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef StaticBlobSection S;
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestStaticBlob", 1, &Create);
    static StaticDataProperty blob(desc.NextIndex(), "Blob", &S::m_Blob, &S::SetBlob, &S::GetBlob);
    desc.AddProperty(&blob);
    // Added after Blob, and the order of the AddProperty calls is the order of the properties in
    // the section.
    static UInt8Property after(desc.NextIndex(), "After", &S::m_After, &S::SetAfter, &S::GetAfter,
                               (unsigned char)0);
    desc.AddProperty(&after);
    Section::RegisterSection(&desc);
}

PLATFORMLIB_SECTION_IMPLEMENT(HashSection)
void HashSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef HashSection S;
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestHash", 1, &Create);
    static UInt32Property value(desc.NextIndex(), "Value", &S::m_Value, &S::SetValue, &S::GetValue, 0u);
    desc.AddProperty(&value);
    // The names hash and HASH differ only in case, so a search that ignores case meets both; they
    // also differ in property class, UInt32 here and UInt32LE below.
    static UInt32Property lower(desc.NextIndex(), "hash", &S::m_LowerHash, &S::SetLowerHash, &S::GetLowerHash,
                                0u);
    desc.AddProperty(&lower);
    static UInt32LEProperty upper(desc.NextIndex(), "HASH", &S::m_UpperHash, &S::SetUpperHash,
                                  &S::GetUpperHash, 0u);
    desc.AddProperty(&upper);
    static StringProperty label(desc.NextIndex(), "Label", &S::m_Label, &S::SetLabel, &S::GetLabel);
    desc.AddProperty(&label);
    Section::RegisterSection(&desc);
}

PLATFORMLIB_SECTION_IMPLEMENT(StringHashSection)
void StringHashSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef StringHashSection S;
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestStringHash", 1, &Create);
    static UInt32Property value(desc.NextIndex(), "Value", &S::m_Value, &S::SetValue, &S::GetValue, 0u);
    desc.AddProperty(&value);
    // The name would fit a hash, but the value is a string, so this class has no numeric hash
    // property.
    static StringProperty hash(desc.NextIndex(), "Hash", &S::m_Hash, &S::SetHash, &S::GetHash);
    desc.AddProperty(&hash);
    Section::RegisterSection(&desc);
}

// This class and DuplicateSecondSection both pass TestDuplicate to Begin. Neither is announced at
// program start, so the class whose descriptor a test asks for first is the one that takes the
// name.
PLATFORMLIB_SECTION_IMPLEMENT(DuplicateFirstSection)
void DuplicateFirstSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestDuplicate", 1, &Create);
    Section::RegisterSection(&desc);
}

PLATFORMLIB_SECTION_IMPLEMENT(DuplicateSecondSection)
void DuplicateSecondSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestDuplicate", 1, &Create);
    Section::RegisterSection(&desc);
}

PLATFORMLIB_SECTION_IMPLEMENT(RegisteredSection)
void RegisteredSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    // Raised on entry, so the value is the number of times this function has run; a descriptor
    // that is built once leaves it at 1.
    ++setups;
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "TestRegistered", 1, &Create);
    Section::RegisterSection(&desc);
}
[[maybe_unused]] static bool s_registeredRegistered = RegisteredSection::Register();
