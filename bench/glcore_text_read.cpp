// Reading a table's text logic file: a generated script of 10,000 objects, three property
// lines each and a connection for every second object, read into a fresh engine.

#include <benchmark/benchmark.h>

#include <string>

#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "writers/LogicTextWriter.h"

namespace glcore_text_bench {

// Its four properties make the reader convert four kinds of value: a number, a string, a reference
// to another object and a named mode.
class BenchTextLamp : public GLTarget {
    GL_DECLARE_TARGET(BenchTextLamp)
public:
    GL_SIGNAL_INDEX(on)
    void Setlevel(const int& v) { m_level = v; }
    const int& Getlevel() const { return m_level; }
    void Setname(const GLStr& v) { m_name = v; }
    const GLStr& Getname() const { return m_name; }
    void Setnext(GLTarget* const& v) { m_next = v; }
    // Unlike the other getters this one returns the address of the member, so the result is valid
    // only as long as the lamp itself.
    GLTarget* const* Getnext() const { return &m_next; }
    void Setmode(const int& v) { m_mode = v; }
    const int& Getmode() const { return m_mode; }
    // The body is empty because the slot exists only to be the target of the script's connections.
    // Reading the file is measured, not emission.
    void Onswitch(const GLVoid&) {}

private:
    int m_level = 0;
    GLStr m_name;
    GLTarget* m_next = nullptr;
    int m_mode = 0;
};

GL_IMPLEMENT_TARGET(BenchTextLamp)

void BenchTextLamp::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BenchTextLamp", &BenchTextLamp::Create, false);
    desc.AddSlot<&BenchTextLamp::Onswitch>("switch");
    desc.AddSignal("on", "void", SignalonIndex());
    static GLIntPVP level;
    static GLStringPVP name;
    static GLObjectPVPGLTarget next;
    // The script gives the mode as the word "Force" while the member is an int, so this provider
    // has to translate the name into its number.
    static PauseModePVP mode(0);
    desc.AddProperty<&BenchTextLamp::Setlevel, &BenchTextLamp::Getlevel>("level", &level, 2);
    desc.AddProperty<&BenchTextLamp::Setname, &BenchTextLamp::Getname>("name", &name, 2);
    desc.AddProperty<&BenchTextLamp::Setnext, &BenchTextLamp::Getnext>("next", &next, 2);
    desc.AddProperty<&BenchTextLamp::Setmode, &BenchTextLamp::Getmode>("mode", &mode, 2);
    GLTarget::RegisterTarget(&desc);
}

// The script names the class as text, so it must be registered before ParseTxt can create a lamp.
static const GLTypeRegistrar benchTextTypes[] = {GL_TYPE_REGISTRAR(BenchTextLamp)};
GL_REGISTER_TYPES(benchTextTypes);

} // namespace glcore_text_bench

namespace {

constexpr int objectCount = 10000;

// A prefix and a number, built by appending (g++ 12 misreports concatenations at -O3).
std::string Named(const char* prefix, int number) {
    std::string text(prefix);
    text.append(std::to_string(number));
    return text;
}

std::string Script() {
    using qotest::LogicTextWriter;
    LogicTextWriter writer;
    writer.Types({"BenchTextLamp"}).Name("Bench");
    // All objects are written before any property. A "next" value may point forward, as from l0 to
    // l1, and still name an object that has already been declared.
    for (int i = 0; i < objectCount; ++i)
        writer.Object(Named("l", i), 0, Named("Lamps/L", i));
    // Four property lines for each object, 40,000 in all, with a connection line after those of
    // the even-numbered ones, which makes 5,000.
    for (int i = 0; i < objectCount; ++i) {
        const std::string key = Named("l", i);
        // The remainder closes the chain: l9999 points back to l0, so no lamp refers to an object
        // that does not exist.
        const std::string next = Named("l", (i + 1) % objectCount);
        writer.Property(key, "level", std::to_string(i % 100));
        // Strings and mode names go through Quote, while numbers and object keys are written bare.
        writer.Property(key, "name", LogicTextWriter::Quote(Named("Lamp number ", i)));
        writer.Property(key, "next", next);
        writer.Property(key, "mode", LogicTextWriter::Quote("Force"));
        if (i % 2 == 0)
            writer.Connect(key, "on", next, "switch");
    }
    return writer.Text();
}

void ReadTextLogicFile(benchmark::State& state) {
    // The script is generated once, outside the timing. It must outlive the loop because each
    // stream reads straight from its characters.
    const std::string script = Script();
    int objects = 0;
    for (auto _ : state) {
        // A fresh engine for each pass, so objects never pile up from one read to the next. Its
        // construction and destruction are part of the time.
        GLEngine engine(objectCount, 20, 2);
        Qo::MemoryInputStream stream(script.data(), int(script.size()));
        engine.ParseTxt(stream, true);
        // Taken while the engine still exists. Reported as a counter, it shows whether the script
        // was really read or parsing stopped early.
        objects = engine.GetObjectCount();
    }
    state.SetBytesProcessed(state.iterations() * (long long)script.size());
    state.counters["objects"] = objects;
}
BENCHMARK(ReadTextLogicFile)->Unit(benchmark::kMillisecond);

} // namespace
