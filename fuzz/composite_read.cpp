// Untrusted section data holding enum and composite fields (embedded sections, arrays,
// embedded arrays, maps, queues): the binary form, or configuration text loaded by a
// serializer. The first byte picks the form. A section read from binary data must write
// back into exactly GetDataSize bytes, and those bytes must read again.

#include "PlatformLib/CompositeProperty.h"
#include "PlatformLib/ConfigFile.h"
#include "PlatformLib/GameServerEnums.h"
#include "PlatformLib/Section.h"

#include <stddef.h>
#include <stdint.h>

using namespace PlatformLib;

namespace {

// The element type of the composite below: a number, a string and an enum, so that nested data
// holds fields of different kinds.
class FuzzInner : public Section {
    PLATFORMLIB_SECTION(FuzzInner, Section)
public:
    // The base is given false, and SetupInstance runs here instead, with this class's own
    // descriptor and the caller's reset flag. By then the fields declared below have been
    // constructed, which is not yet so while the base constructor runs.
    FuzzInner(const Qo::PureString& name = Qo::PureString(), bool reset = true) : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
    PLATFORMLIB_SECTION_FIELD(unsigned int, Value)
    PLATFORMLIB_SECTION_FIELD(Qo::String, Label)
    PLATFORMLIB_SECTION_FIELD(eMatchupDifficulty, Level)
};

// FuzzInner appears here in four ways: directly, as an array element, as a map value and in a
// queue. A change to its fields therefore changes the data of all four.
class FuzzComposite : public Section {
    PLATFORMLIB_SECTION(FuzzComposite, Section)
public:
    FuzzComposite(const Qo::PureString& name = Qo::PureString(), bool reset = true) : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
    PLATFORMLIB_SECTION_FIELD(eScoreboardStatusFilter, Status)
    PLATFORMLIB_SECTION_FIELD(FuzzInner, Inner)
    PLATFORMLIB_SECTION_FIELD(Qo::DynamicArray<FuzzInner>, Inners)
    PLATFORMLIB_SECTION_FIELD(Qo::DynamicArray<signed char>, Bytes)
    typedef Qo::EmbeddedFenceArray<long long, 8> Ints;
    // The preprocessor splits macro arguments at commas, and angle brackets do not protect them.
    // Written in place, EmbeddedFenceArray<long long, 8> would count as two arguments, so types
    // with two template parameters go in through a typedef.
    PLATFORMLIB_SECTION_FIELD(Ints, IntProperty)
    typedef Qo::EmbeddedFenceArray<Qo::ConstString, 4> ConstStrs;
    PLATFORMLIB_SECTION_FIELD(ConstStrs, ConstStrProperty)
    typedef Qo::EmbeddedFenceArray<Qo::String, 4> Strs;
    PLATFORMLIB_SECTION_FIELD(Strs, StrProperty)
    typedef HashMap<Qo::String, Qo::String> Names;
    PLATFORMLIB_SECTION_FIELD(Names, Names)
    typedef HashMap<unsigned int, unsigned int> Numbers;
    PLATFORMLIB_SECTION_FIELD(Numbers, Numbers)
    typedef HashMap<unsigned long long, FuzzInner> Users;
    PLATFORMLIB_SECTION_FIELD(Users, Users)
    PLATFORMLIB_SECTION_FIELD(CopyableQueue<FuzzInner>, Pending)
};

PLATFORMLIB_SECTION_IMPLEMENT(FuzzInner)

void FuzzInner::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef FuzzInner S;
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "FuzzInner", 1, &Create);
    // The properties are function-local statics, so the addresses given to the descriptor stay
    // valid after this call returns. Each takes its number from NextIndex as it is constructed,
    // which makes the order of these statements the numbering.
    static UInt32Property value(desc.NextIndex(), "Value", &S::m_Value, &S::SetValue, &S::GetValue);
    desc.AddProperty(&value);
    static StringProperty label(desc.NextIndex(), "Label", &S::m_Label, &S::SetLabel, &S::GetLabel);
    desc.AddProperty(&label);
    static EnumProperty<EnumMatchupDifficulty> level(desc.NextIndex(), "Level", &S::m_Level, &S::SetLevel,
                                                     &S::GetLevel);
    desc.AddProperty(&level);
    Section::RegisterSection(&desc);
}

PLATFORMLIB_SECTION_IMPLEMENT(FuzzComposite)

void FuzzComposite::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef FuzzComposite S;
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "FuzzComposite", 1, &Create);
    static EnumProperty<EnumScoreboardStatusFilter> status(
        desc.NextIndex(), "Status", &S::m_Status, &S::SetStatus, &S::GetStatus, ScoreboardStatusFilter_All);
    desc.AddProperty(&status);
    static ObjectProperty<FuzzInner> inner(desc.NextIndex(), "Inner", &S::m_Inner, &S::SetInner,
                                           &S::GetInner);
    desc.AddProperty(&inner);
    // The template argument is the property that handles one element, not the element type itself:
    // ObjectProperty<FuzzInner> here goes with DynamicArray<FuzzInner> in the class. Change the
    // two together.
    static ArrayProperty<ObjectProperty<FuzzInner>> inners(desc.NextIndex(), "Inners", &S::m_Inners,
                                                           &S::SetInners, &S::GetInners);
    desc.AddProperty(&inners);
    static ArrayProperty<Int8Property> bytes(desc.NextIndex(), "Bytes", &S::m_Bytes, &S::SetBytes,
                                             &S::GetBytes);
    desc.AddProperty(&bytes);
    // The 8 repeats the capacity in the Ints typedef, and both have to change together. The same
    // holds for the 4 of the two string arrays below.
    static EmbeddedArrayProperty<Int64Property, 8> ints(desc.NextIndex(), "IntProperty", &S::m_IntProperty,
                                                        &S::SetIntProperty, &S::GetIntProperty);
    desc.AddProperty(&ints);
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
    static HashMapProperty<UInt32LEProperty, UInt32LEProperty> numbers(
        desc.NextIndex(), "Numbers", &S::m_Numbers, &S::SetNumbers, &S::GetNumbers);
    desc.AddProperty(&numbers);
    static HashMapProperty<UInt64LEProperty, ObjectProperty<FuzzInner>> users(
        desc.NextIndex(), "Users", &S::m_Users, &S::SetUsers, &S::GetUsers);
    desc.AddProperty(&users);
    static QueueProperty<ObjectProperty<FuzzInner>> pending(desc.NextIndex(), "Pending", &S::m_Pending,
                                                            &S::SetPending, &S::GetPending);
    desc.AddProperty(&pending);
    Section::RegisterSection(&desc);
}

// The initialiser is here for its effect: it registers the section as the program starts, before
// the first input arrives. Nothing reads the flag, hence maybe_unused.
[[maybe_unused]] bool s_registered = FuzzComposite::Register();

// Writes s into exactly GetDataSize bytes and reads those back; stops on a mismatch.
void CheckWritesBack(const FuzzComposite& s) {
    const uint32_t size = s.GetDataSize();
    // A section that reports more than 64 MiB (1 << 26 bytes) is left unchecked, which bounds the
    // allocation and keeps the size within int.
    if (size > (1u << 26))
        return;
    RCOReference<WriteBuffer> wb(new WriteBuffer(int(size)));
    // Success alone is not enough: a write that succeeds with 99 bytes after GetDataSize said 100
    // stops here too.
    if (!s.Write(*wb) || uint32_t(wb->GetLength()) != size)
        __builtin_trap();
    ReadBuffer rb{PPtr<WriteBuffer>(wb)};
    FuzzComposite again;
    // The second read has to end exactly at the last byte, so leftover bytes count as a mismatch.
    // Field values are not compared, only success and length.
    if (!again.Read(rb) || uint32_t(rb.GetReadPos()) != size)
        __builtin_trap();
    uint32_t hash = 0;
    int index = 0;
    // The hash is thrown away. The call is made so that the hashing code also runs over fields
    // filled from the input.
    s.CalcHashInternal(hash, index);
}

// The output buffer has to be set before saving. The text is dropped with the file object, so this
// exercises the writing and checks no result.
void SaveText(const FuzzComposite& s) {
    ConfigFile file;
    file.SetOutput(RCOReference<WriteBuffer>(new WriteBuffer(256)));
    s.SaveToConfig(file, "Fuzz");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint8_t form = data[0];
    // The form byte is left out of the copy. An input of one byte gives an empty buffer, which
    // both forms then have to handle.
    RCOReference<DataBuffer> bytes(DataBuffer::Copy(reinterpret_cast<const char*>(data + 1), int(size - 1)));
    ReadBuffer rb{PPtr<DataBuffer>(bytes)};
    if (form % 2 == 0) {
        FuzzComposite s;
        if (s.Read(rb)) {
            fuzzReached();
            CheckWritesBack(s);
        }
        // This runs even when Read failed, so a section filled only in part is written as text
        // too.
        SaveText(s);
    } else {
        Serializer serializer;
        serializer.LoadFromConfigMemory(rb);
        for (int i = 0; i < serializer.count; ++i) {
            Section* section = serializer[i].Get();
            // The text decides what the serializer holds, so an entry may be null or another kind
            // of section. Comparing descriptors is what makes the static_cast below valid.
            if (section && section->GetDesc() == FuzzComposite::GetDescStatic()) {
                // Text can hold what the binary form cannot (NUL bytes, strings past a
                // length field), so it is only written, not compared.
                fuzzReached();
                const FuzzComposite& s = *static_cast<FuzzComposite*>(section);
                // The mask keeps the requested size below 16 MiB: 0x01000010 becomes 0x10, or 16.
                // The buffer can thus start smaller than the data.
                RCOReference<WriteBuffer> wb(new WriteBuffer(int(s.GetDataSize() & 0xFFFFFF)));
                s.Write(*wb);
                SaveText(s);
            }
        }
    }
    return 0;
}
