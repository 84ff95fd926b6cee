// Untrusted section data: the binary form of a section holding every single-value property
// kind, configuration text loaded by a serializer, and date and span texts. The first byte
// picks the form. A section that reads must write back into exactly GetDataSize bytes.

#include "PlatformLib/ConfigFile.h"
#include "PlatformLib/DateTime.h"
#include "PlatformLib/Property.h"
#include "PlatformLib/Section.h"

#include <stddef.h>
#include <stdint.h>

using namespace PlatformLib;

namespace {

// A section type whose fields each go through a property object, so that one Read or Write passes
// through all those property classes. SetupSectionDesc ties the fields to their names and
// accessors.
class FuzzSection : public Section {
    PLATFORMLIB_SECTION(FuzzSection, Section)
public:
    // The base is passed false; the caller's reset goes to SetupInstance instead, together with
    // this class's own descriptor, which covers the fields declared below.
    FuzzSection(const Qo::PureString& name = Qo::PureString(), bool reset = true) : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
    // SetupSectionDesc relies on each of these lines providing a member, a setter and a getter: U8
    // gives m_U8, SetU8 and GetU8. A new field needs a property there as well, or it takes no part
    // in reading and writing.
    PLATFORMLIB_SECTION_FIELD(unsigned char, U8)
    PLATFORMLIB_SECTION_FIELD(unsigned short, U16)
    PLATFORMLIB_SECTION_FIELD(unsigned int, U32LE)
    PLATFORMLIB_SECTION_FIELD(unsigned long long, U64)
    PLATFORMLIB_SECTION_FIELD(signed char, I8)
    PLATFORMLIB_SECTION_FIELD(int, I32)
    PLATFORMLIB_SECTION_FIELD(long long, I64)
    PLATFORMLIB_SECTION_FIELD(float, F32)
    PLATFORMLIB_SECTION_FIELD(bool, Flag)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, CS1)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, CS2)
    PLATFORMLIB_SECTION_FIELD(Qo::String, Str)
    PLATFORMLIB_SECTION_FIELD(Qo::String, Str2)
    PLATFORMLIB_SECTION_FIELD(DateTime, When)
    PLATFORMLIB_SECTION_FIELD(RCOReference<DataBuffer>, Data)
    PLATFORMLIB_SECTION_FIELD(RCOReference<DataBuffer>, Static)
    PLATFORMLIB_SECTION_FIELD(RCOReference<WriteBuffer>, Buffer)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Old)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Hash)
};

PLATFORMLIB_SECTION_IMPLEMENT(FuzzSection)

void FuzzSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef FuzzSection S;
    // Begin comes before any NextIndex or AddProperty call, since it sets up the descriptor they
    // work on, with the parent's descriptor as its base.
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "FuzzAll", 1, &Create);
    // The properties are static because the descriptor is given their addresses and is used long
    // after this function returns. Each one takes its index just before it is added, so keep the
    // two statements paired and in order.
    static UInt8Property u8(desc.NextIndex(), "U8", &S::m_U8, &S::SetU8, &S::GetU8);
    desc.AddProperty(&u8);
    static UInt16Property u16(desc.NextIndex(), "U16", &S::m_U16, &S::SetU16, &S::GetU16);
    desc.AddProperty(&u16);
    static UInt32LEProperty u32(desc.NextIndex(), "U32LE", &S::m_U32LE, &S::SetU32LE, &S::GetU32LE);
    desc.AddProperty(&u32);
    static UInt64Property u64(desc.NextIndex(), "U64", &S::m_U64, &S::SetU64, &S::GetU64);
    desc.AddProperty(&u64);
    static Int8Property i8(desc.NextIndex(), "I8", &S::m_I8, &S::SetI8, &S::GetI8);
    desc.AddProperty(&i8);
    static Int32Property i32(desc.NextIndex(), "I32", &S::m_I32, &S::SetI32, &S::GetI32);
    desc.AddProperty(&i32);
    static Int64Property i64(desc.NextIndex(), "I64", &S::m_I64, &S::SetI64, &S::GetI64);
    desc.AddProperty(&i64);
    static Float32Property f32(desc.NextIndex(), "F32", &S::m_F32, &S::SetF32, &S::GetF32);
    desc.AddProperty(&f32);
    static BoolProperty flag(desc.NextIndex(), "Flag", &S::m_Flag, &S::SetFlag, &S::GetFlag);
    desc.AddProperty(&flag);
    // CS1 and CS2 have the same field type but different property classes, as do Str and Str2, so
    // both classes of each kind are run.
    static ConstStringProperty1L cs1(desc.NextIndex(), "CS1", &S::m_CS1, &S::SetCS1, &S::GetCS1);
    desc.AddProperty(&cs1);
    static ConstStringProperty2L cs2(desc.NextIndex(), "CS2", &S::m_CS2, &S::SetCS2, &S::GetCS2);
    desc.AddProperty(&cs2);
    static StringProperty str(desc.NextIndex(), "Str", &S::m_Str, &S::SetStr, &S::GetStr);
    desc.AddProperty(&str);
    static StringProperty2L str2(desc.NextIndex(), "Str2", &S::m_Str2, &S::SetStr2, &S::GetStr2);
    desc.AddProperty(&str2);
    static DateTimeProperty when(desc.NextIndex(), "When", &S::m_When, &S::SetWhen, &S::GetWhen);
    desc.AddProperty(&when);
    static DataProperty data(desc.NextIndex(), "Data", &S::m_Data, &S::SetData, &S::GetData);
    desc.AddProperty(&data);
    static StaticDataProperty stat(desc.NextIndex(), "Static", &S::m_Static, &S::SetStatic, &S::GetStatic);
    desc.AddProperty(&stat);
    static WriteBufferProperty buffer(desc.NextIndex(), "Buffer", &S::m_Buffer, &S::SetBuffer, &S::GetBuffer);
    desc.AddProperty(&buffer);
    // Old and Hash share a property class and differ only in the trailing arguments: Hash passes
    // kOpenEnded where Old passes 0, and adds a final true.
    static UInt32Property old(desc.NextIndex(), "Old", &S::m_Old, &S::SetOld, &S::GetOld, 0u, 0, 0);
    desc.AddProperty(&old);
    static UInt32Property hash(desc.NextIndex(), "Hash", &S::m_Hash, &S::SetHash, &S::GetHash, 0u, 0,
                               PropertyBase::kOpenEnded, true);
    desc.AddProperty(&hash);
    // Registered last, once every property is in the descriptor.
    Section::RegisterSection(&desc);
}

// Creatable by its type name from configuration text.
[[maybe_unused]] bool s_registered = FuzzSection::Register();

// Unlike assert, this stays active in every build and always evaluates its argument, so calls that
// do real work, such as Write and Read, can stand inside it.
void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// What a loaded section must survive: its binary form in exactly its size, read back to
// the same size, its hash, and its text form.
void Exercise(FuzzSection& s) {
    fuzzReached();
    const uint32_t size = s.GetDataSize();
    // Below 64 MiB, so the cast to int is exact and the allocation stays bounded.
    Check(size < (1u << 26));
    // Sized from GetDataSize, so the next two checks compare the predicted size with what Write
    // really produces: a prediction of 120 must leave a length of 120.
    RCOReference<WriteBuffer> wb(new WriteBuffer(int(size)));
    Check(s.Write(*wb));
    Check(wb->GetLength() == int(size));
    FuzzSection copy;
    // Reads what was just written, not the original input. Only the sizes are compared afterwards,
    // not the field values.
    ReadBuffer back{PPtr<WriteBuffer>(wb)};
    Check(copy.Read(back));
    Check(copy.GetDataSize() == size);
    // Comes after the binary checks, so they see the section as it was loaded.
    s.SetSectionHash();
    ConfigFile text;
    // No size is given here, as the length of the text form is not known beforehand.
    RCOReference<WriteBuffer> out(new WriteBuffer());
    text.SetOutput(out);
    s.SaveToConfig(text, "Fuzz");
}

} // namespace

// Routes the bytes after the selector to one of three readers. The two section forms end in
// Exercise when they yield a FuzzSection; the third works on dates and spans alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const int n = int(size - 1);
    // The remainder picks the form: 3 gives 0 for binary, 4 gives 1 for configuration text, 5
    // gives 2 for dates.
    switch (data[0] % 3) {
    case 0: {
        ReadBuffer rb = ReadBuffer::Attach(rest, n);
        FuzzSection s;
        // A refused section is an ordinary outcome, and its partly read fields are not used.
        if (s.Read(rb))
            Exercise(s);
        break;
    }
    case 1: {
        RCOReference<DataBuffer> bytes = DataBuffer::Copy(rest, n);
        ReadBuffer rb{PPtr<DataBuffer>(bytes)};
        Serializer serializer;
        serializer.LoadFromConfigMemory(rb);
        // The load result is not consulted; whatever sections the serializer holds are looked at.
        for (int i = 0; i < serializer.count; ++i) {
            // The text chooses the section types, so the descriptor is compared first; only a
            // match makes the static_cast valid.
            if (serializer[i]->GetDesc() == FuzzSection::GetDescStatic())
                Exercise(*static_cast<FuzzSection*>(serializer[i].Get()));
        }
        break;
    }
    default: {
        // The pattern up to the first line feed, the text after it.
        int cut = 0;
        // The bound is tested first, so rest[cut] is not read when n is 0 or no line feed exists.
        while (cut < n && rest[cut] != '\n')
            ++cut;
        const Qo::PureString pattern(rest, cut);
        // For "YYYY", a line feed and "2020", n is 9 and cut is 4, so the text starts at 5 and has
        // 4 characters. Without a line feed the whole input is the pattern and the text is empty.
        const Qo::PureString text(rest + (cut < n ? cut + 1 : cut), cut < n ? n - cut - 1 : 0);
        DateTime d;
        // The fixed pattern is tried only when the input's own pattern fails, so a plain date text
        // can get through without a useful first line.
        if (d.Parse(text, pattern) || d.Parse(text, "YYYY.MM.DD hh:mm:ss.SSS")) {
            Qo::String shown = d.ToString(0x3F);
            DateTimeSpan span;
            // The result is ignored here, as the date arithmetic must cope with whatever span is
            // left.
            span.Parse(text);
            DateTime later = d + span;
            Check(shown.getLength() >= 0);
            (void)(later - d);
        }
        DateTimeSpan span;
        // Unlike a date, a span must parse from any bytes, an empty input included.
        Check(span.Parse(Qo::PureString(rest, n)));
        break;
    }
    }
    return 0;
}
