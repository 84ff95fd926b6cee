// Sections in binary form: writing, reading (numbers at fixed widths, constant strings and
// static blobs as views) and hashing a record of a dozen fields.

#include "PlatformLib/Property.h"
#include "PlatformLib/Section.h"

#include <benchmark/benchmark.h>

using namespace PlatformLib;

namespace sectionbench {

// A record of twelve fields, described to the section system by one property object per field and
// then used to time writing, reading and hashing. SetupSectionDesc ties each property to a member,
// its setter and its getter. The benchmarks all start from the same filled record, and the read
// benchmark first writes it to get the bytes it decodes.
class BenchSection : public Section {
    PLATFORMLIB_SECTION(BenchSection, Section)
public:
    // The base constructor gets false, and SetupInstance is called here instead, with this class's
    // own descriptor and the caller's reset choice.
    BenchSection(const Qo::PureString& name = Qo::PureString(), bool reset = true) : Section(name, false) {
        SetupInstance(GetDescStatic(), reset);
    }
    // Each field line supplies a member, a setter and a getter, such as m_Id, SetId and GetId,
    // which the descriptor below refers to by name.
    PLATFORMLIB_SECTION_FIELD(unsigned int, Id)
    PLATFORMLIB_SECTION_FIELD(unsigned long long, User)
    PLATFORMLIB_SECTION_FIELD(int, Score)
    PLATFORMLIB_SECTION_FIELD(long long, Total)
    PLATFORMLIB_SECTION_FIELD(float, Ratio)
    PLATFORMLIB_SECTION_FIELD(bool, Done)
    PLATFORMLIB_SECTION_FIELD(unsigned short, Level)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, Name)
    PLATFORMLIB_SECTION_FIELD(Qo::ConstString, Table)
    PLATFORMLIB_SECTION_FIELD(DateTime, When)
    PLATFORMLIB_SECTION_FIELD(RCOReference<DataBuffer>, Blob)
    PLATFORMLIB_SECTION_FIELD(unsigned int, Hash)
};

PLATFORMLIB_SECTION_IMPLEMENT(BenchSection)

void BenchSection::SetupSectionDesc(SectionDesc& desc, bool* setupFlag) {
    typedef BenchSection S;
    desc.Begin(*ParentSection::GetDescStatic(), setupFlag, "Bench", 1, &Create);
    // The properties are static because the descriptor is handed their addresses, which must
    // outlast this call. Static initialisers run once, so each index is also taken once, in the
    // order of these lines; moving a property changes the indexes.
    static UInt32Property id(desc.NextIndex(), "Id", &S::m_Id, &S::SetId, &S::GetId);
    desc.AddProperty(&id);
    static UInt64Property user(desc.NextIndex(), "User", &S::m_User, &S::SetUser, &S::GetUser);
    desc.AddProperty(&user);
    static Int32Property score(desc.NextIndex(), "Score", &S::m_Score, &S::SetScore, &S::GetScore);
    desc.AddProperty(&score);
    static Int64Property total(desc.NextIndex(), "Total", &S::m_Total, &S::SetTotal, &S::GetTotal);
    desc.AddProperty(&total);
    static Float32Property ratio(desc.NextIndex(), "Ratio", &S::m_Ratio, &S::SetRatio, &S::GetRatio);
    desc.AddProperty(&ratio);
    static BoolProperty done(desc.NextIndex(), "Done", &S::m_Done, &S::SetDone, &S::GetDone);
    desc.AddProperty(&done);
    static UInt16LEProperty level(desc.NextIndex(), "Level", &S::m_Level, &S::SetLevel, &S::GetLevel);
    desc.AddProperty(&level);
    static ConstStringProperty1L name(desc.NextIndex(), "Name", &S::m_Name, &S::SetName, &S::GetName);
    desc.AddProperty(&name);
    static ConstStringProperty2L table(desc.NextIndex(), "Table", &S::m_Table, &S::SetTable, &S::GetTable);
    desc.AddProperty(&table);
    static DateTimeProperty when(desc.NextIndex(), "When", &S::m_When, &S::SetWhen, &S::GetWhen);
    desc.AddProperty(&when);
    static StaticDataProperty blob(desc.NextIndex(), "Blob", &S::m_Blob, &S::SetBlob, &S::GetBlob);
    desc.AddProperty(&blob);
    static UInt32Property hash(desc.NextIndex(), "Hash", &S::m_Hash, &S::SetHash, &S::GetHash);
    desc.AddProperty(&hash);
    // Registration comes last, when the descriptor has all twelve properties.
    Section::RegisterSection(&desc);
}

} // namespace sectionbench

using sectionbench::BenchSection;

namespace {

// Sets every field but Hash, which keeps what the constructor gave it.
BenchSection MakeFilled() {
    BenchSection s;
    s.m_Id = 7;
    s.m_User = 0x1122334455667788ull;
    s.m_Score = 123456;
    s.m_Total = -99;
    s.m_Ratio = 0.75f;
    s.m_Done = true;
    s.m_Level = 12;
    s.m_Name = Qo::ConstString("player one");
    s.m_Table = Qo::ConstString("space ride deluxe");
    s.m_When = DateTime(2014, 3, 7, 9, 5, 2, 45);
    // The length is the 32 characters of the literal, without its terminating zero.
    s.m_Blob = DataBuffer::Copy("0123456789abcdef0123456789abcdef", 32);
    return s;
}

void BM_SectionWrite(benchmark::State& state) {
    BenchSection s = MakeFilled();
    RCOReference<WriteBuffer> wb(new WriteBuffer(int(s.GetDataSize())));
    for (auto _ : state) {
        // Without going back to 0, each pass would append another record and the buffer would keep
        // growing.
        wb->SetWritePos(0);
        benchmark::DoNotOptimize(s.Write(*wb));
    }
}
BENCHMARK(BM_SectionWrite);

void BM_SectionRead(benchmark::State& state) {
    BenchSection s = MakeFilled();
    RCOReference<WriteBuffer> wb(new WriteBuffer(int(s.GetDataSize())));
    s.Write(*wb);
    ReadBuffer rb{PPtr<WriteBuffer>(wb)};
    // One target is reused, so its construction is not timed and later passes read over values
    // already set.
    BenchSection target;
    for (auto _ : state) {
        rb.SetReadPos(0);
        benchmark::DoNotOptimize(target.Read(rb));
    }
}
BENCHMARK(BM_SectionRead);

void BM_SectionHash(benchmark::State& state) {
    BenchSection s = MakeFilled();
    for (auto _ : state) {
        // Both arguments are set anew in each pass, so every call starts from the same state.
        uint32_t hash = 0;
        int index = -1;
        s.CalcHashInternal(hash, index);
        benchmark::DoNotOptimize(hash);
    }
}
BENCHMARK(BM_SectionHash);

} // namespace
