/*
 * Supplies logic classes that record what an engine does with them, and StepFrame, which drives an
 * engine through one frame. HarnessSource offers signals to connect, HarnessProbe logs what
 * reaches its slots, HarnessRelay passes values on, and HarnessPhases and HarnessTicker log
 * lifecycle and process calls. The logs are function-local statics shared by all instances and
 * engines in the process, so a test must clear them before relying on their content. The table at
 * the end registers these classes together with the fixture classes.
 */
#include "glcore/support/LogicHarness.h"

#include <sstream>

#include "glcore/support/FixtureClasses.h"

namespace gltest {

namespace {

std::string Utf8Of(const GLUcs2& s) {
    GLStr utf8;
    utf8.Set(s.GetPureUcs2());
    return std::string(utf8.GetText(), size_t(utf8.GetLength()));
}

} // namespace

// A null object gives "<null>" instead of failing, so expected lists can contain missing objects.
std::string IdOf(const GLTarget* object) {
    return object ? std::string(object->id.GetText(), size_t(object->id.GetLength())) : std::string("<null>");
}

std::vector<std::string> Ids(const std::vector<GLTarget*>& objects) {
    std::vector<std::string> result;
    for (const GLTarget* object : objects)
        result.push_back(IdOf(object));
    return result;
}

void StepFrame(TestEngine& engine, float dt) {
    // Time moves first, so whatever the queues run already sees the new time. The queues follow in
    // the order of frameQueueOrder, not by number, and the hooks come last, when all queues are
    // done.
    engine.AdvanceTime(dt);
    for (int i = 0; i < GLConstants::frameQueueCount; ++i)
        engine.ProcessQueue(GLConstants::frameQueueOrder[i], dt);
    // A hook should not add or remove hooks, as that can invalidate this loop.
    for (auto& hook : engine.endOfFrameHooks)
        hook(engine, dt);
}

// ---- HarnessProbe -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(HarnessProbe)

void HarnessProbe::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HarnessProbe", &HarnessProbe::Create, false);
    // The type is spelled out because the handler takes a long long; the short form used for the
    // slots below has only the handler to go by and could not tell this slot from the Qo::s64 one.
    desc.AddSlot("void", "void", GLSetter::Make<&HarnessProbe::Onvoid>());
    desc.AddSlot<&HarnessProbe::Onbool>("bool");
    desc.AddSlot<&HarnessProbe::Ons64>("Qo::s64");
    desc.AddSlot<&HarnessProbe::Onfloat>("float");
    desc.AddSlot<&HarnessProbe::Onucs2>("GLUcs2");
    desc.AddSlot<&HarnessProbe::Onstr>("GLStr");
    desc.AddSlot("Physics::Contact", "Physics::Contact", GLSetter::Make<&HarnessProbe::Oncontact>());
    desc.autoDumpOrder = 2;
    GLTarget::RegisterTarget(&desc);
}

std::vector<ProbeEntry>& HarnessProbe::Log() {
    static std::vector<ProbeEntry> log;
    return log;
}

// One line per delivery in order of arrival, for example "probe1.Qo::s64=5" for an object with the
// id probe1.
std::vector<std::string> HarnessProbe::LogLines() {
    std::vector<std::string> lines;
    for (const ProbeEntry& e : Log())
        lines.push_back(e.object + "." + e.slot + "=" + e.value);
    return lines;
}

// The entry is written before the reaction runs, so deliveries that the reaction sets off appear
// after it in the log. The pointer is the address of the handler's argument: it can be compared
// later, but must not be dereferenced once the handler has returned. A reaction must not erase its
// own entry from the map while it runs.
void HarnessProbe::Record(const char* slot, const std::string& value, const void* pointer) {
    Log().push_back(ProbeEntry{IdOf(this), slot, value, pointer});
    auto reaction = reactions.find(slot);
    if (reaction != reactions.end())
        reaction->second(*this, pointer);
}

// A void delivery still carries a number, which is logged like any other value.
void HarnessProbe::Onvoid(const long long& v) {
    Record("void", std::to_string(v), &v);
}

void HarnessProbe::Onbool(const bool& v) {
    Record("bool", v ? "true" : "false", &v);
}

void HarnessProbe::Ons64(const long long& v) {
    Record("Qo::s64", std::to_string(v), &v);
}

void HarnessProbe::Onfloat(const float& v) {
    // Default stream formatting keeps six significant digits: 0.5 is logged as "0.5" and 1234567
    // as "1.23457e+06". Expected strings have to be written the same way.
    std::ostringstream text;
    text << v;
    Record("float", text.str(), &v);
}

void HarnessProbe::Onucs2(const GLUcs2& v) {
    Record("GLUcs2", Utf8Of(v), &v);
}

void HarnessProbe::Onstr(const GLStr& v) {
    Record("GLStr", std::string(v.GetText(), size_t(v.GetLength())), &v);
}

// Only the presence of a ball is logged, not which one: a contact without a ball and with zero
// values reads "none v=0 d2=0".
void HarnessProbe::Oncontact(const Physics::Contact& v) {
    std::ostringstream text;
    text << (v.ball ? "ball" : "none") << " v=" << v.approachSpeed << " d2=" << v.squaredDistance;
    Record("Physics::Contact", text.str(), &v);
}

// Written to the HarnessPhases log, not to the probe's own, so that dumps of different classes can
// be checked for order in one list.
void HarnessProbe::AutoDump() {
    HarnessPhases::Log().push_back("dump " + IdOf(this));
}

// ---- HarnessSource ----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(HarnessSource)

void HarnessSource::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HarnessSource", &HarnessSource::Create, false);
    desc.AddSignal("outVoid", "void", SignaloutVoidIndex());
    desc.AddSignal("outBool", "bool", SignaloutBoolIndex());
    desc.AddSignal("outS64", "Qo::s64", SignaloutS64Index());
    desc.AddSignal("outFloat", "float", SignaloutFloatIndex());
    desc.AddSignal("outUcs2", "GLUcs2", SignaloutUcs2Index());
    desc.autoDumpOrder = 2;
    GLTarget::RegisterTarget(&desc);
}

void HarnessSource::AutoDump() {
    HarnessPhases::Log().push_back("dump " + IdOf(this));
}

// ---- HarnessRelay -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(HarnessRelay)

void HarnessRelay::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HarnessRelay", &HarnessRelay::Create, false);
    desc.AddSlot<&HarnessRelay::Onin>("in");
    desc.AddSignal("out", "Qo::s64", SignaloutIndex());
    GLTarget::RegisterTarget(&desc);
}

// Each relay adds one, so a chain of three that is fed 5 stores 5, 6 and 7 as lastValue and emits
// 8 at its end. The depth is read before emitting, while this delivery is still in progress;
// without an engine it is skipped, but the value is still emitted.
void HarnessRelay::Onin(const long long& v) {
    ++calls;
    lastValue = v;
    if (engine && engine->GetDeliveryDepth() > deepest)
        deepest = engine->GetDeliveryDepth();
    EmitValue(SignaloutIndex(), v + 1);
}

// ---- HarnessHidden ----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(HarnessHidden)

void HarnessHidden::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HarnessHidden", &HarnessHidden::Create, false);
    // This setting is the only thing that sets the class apart from one without members.
    desc.noTypeManager = 1;
    GLTarget::RegisterTarget(&desc);
}

// ---- HarnessPhases ----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(HarnessPhases)

void HarnessPhases::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HarnessPhases", &HarnessPhases::Create, false);
    desc.autoDumpOrder = 3;
    GLTarget::RegisterTarget(&desc);
}

std::vector<std::string>& HarnessPhases::Log() {
    static std::vector<std::string> log;
    return log;
}

void HarnessPhases::Record(const char* what) {
    Log().push_back(std::string(what) + " " + IdOf(this));
}

// This override and the ones below only log and do not call the base class, so whatever GLTarget
// does in these steps does not happen for this class.
void HarnessPhases::AddToLoadRepository() {
    Record("load");
}
void HarnessPhases::PreInitialize() {
    Record("pre");
}
void HarnessPhases::InitializeGeometry() {
    Record("geometry");
}
void HarnessPhases::DestroyGeometry() {
    Record("destroy");
}
void HarnessPhases::Initialize() {
    Record("init");
}
void HarnessPhases::PostInitialize() {
    Record("post");
}
void HarnessPhases::Reset() {
    Record("reset");
}
void HarnessPhases::AutoDump() {
    Record("dump");
}

// ---- HarnessTicker ----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(HarnessTicker)

void HarnessTicker::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HarnessTicker", &HarnessTicker::Create, false);
    AddProcessMembers<HarnessTicker>(desc);
    GLTarget::RegisterTarget(&desc);
}

std::vector<std::string>& HarnessTicker::Log() {
    static std::vector<std::string> log;
    return log;
}

// The call is counted and logged before the action runs, so an action sees its own call in
// processCalls, and tickers it triggers are logged after this one.
void HarnessTicker::Process(float dt) {
    ++processCalls;
    Log().push_back(IdOf(this));
    if (action)
        action(*this, dt);
}

// The callback runs before EnableProcessInternal, so it sees the state from before this call took
// effect. Leaving out the base call would only count the request without enabling anything.
void HarnessTicker::EnableProcess() {
    ++enableCalls;
    if (onEnable)
        onEnable(*this);
    GLProcessableBase::EnableProcessInternal();
}

// ---- start-up registration ----------------------------------------------------------------

// The harness classes and the fixture classes, so that every engine numbers them.
static const GLTypeRegistrar harnessTypes[] = {
    GL_TYPE_REGISTRAR(HarnessProbe),        GL_TYPE_REGISTRAR(HarnessSource),
    GL_TYPE_REGISTRAR(HarnessRelay),        GL_TYPE_REGISTRAR(HarnessHidden),
    GL_TYPE_REGISTRAR(HarnessPhases),       GL_TYPE_REGISTRAR(HarnessTicker),
    GL_TYPE_REGISTRAR(FixtureScalars),      GL_TYPE_REGISTRAR(FixtureDerived),
    GL_TYPE_REGISTRAR(FixtureArrays),       GL_TYPE_REGISTRAR(FixtureSpinner),
    GL_TYPE_REGISTRAR(FixtureSpinnerChild), GL_TYPE_REGISTRAR(FixtureOrphanGroup),
    GL_TYPE_REGISTRAR(FixtureVersioned),    GL_TYPE_REGISTRAR(FixtureInterfaced),
    GL_TYPE_REGISTRAR(FixtureBare),
};
// A new harness or fixture class needs an entry in the table above as well. The table has static
// storage, so its address stays valid for the whole run.
GL_REGISTER_TYPES(harnessTypes);

} // namespace gltest
