/*
 * Supplies resources, resource interfaces and signal taps that write what happens to them into one
 * shared log. Interface calls pass through InterfaceRecorder::Record and tap slots through
 * HarnessSignalTap::Record; both append their line first and then run an optional reaction.
 * Because the log is shared, a test can check the order of events across objects.
 */
#include "glcore/support/ResourceFixtures.h"

namespace gltest {

namespace {

// Copies by explicit length, so the result does not depend on a terminating zero.
std::string TextOf(const GLStr& s) {
    return std::string(s.GetText(), size_t(s.GetLength()));
}

// Each class C gets its own resourceProvider, which its Resource1 and Resource2 share.
template <class C> void AddRecordingMembers(GLTargetDesc& desc) {
    static GLObjectPVPGLTarget resourceProvider;
    desc.AddProperty<&C::SetResource1, &C::GetResource1>("Resource1", &resourceProvider, 0);
    desc.AddProperty<&C::SetResource2, &C::GetResource2>("Resource2", &resourceProvider, 0);
    desc.AddProperty<&C::SetLaterOwner, &C::GetLaterOwner>("LaterOwner", GLResourceOwnerProvider(), 0);
    desc.AddSlot<&C::OnsetOn>("setOn");
    desc.AddSlot<&C::OnsetOff>("setOff");
}

} // namespace

// The log grows until a caller clears it through the returned reference.
std::vector<std::string>& ResourceLog() {
    static std::vector<std::string> log;
    return log;
}

// One switch for the recorders of both interface classes; signal taps ignore it and keep logging.
bool InterfaceRecorder::silent = false;

// For id "user" and call "Allocate" with argument "res" the line is "user.Allocate(res)"; an empty
// argument drops the parentheses, giving "user.Continue". When silent is set, the reaction is
// skipped along with the line.
void InterfaceRecorder::Record(GLTarget* self, const std::string& call, const std::string& argument) {
    if (silent)
        return;
    std::string line = TextOf(self->id) + "." + call;
    if (!argument.empty())
        line += "(" + argument + ")";
    ResourceLog().push_back(line);
    // Looked up after logging, so lines from calls nested in the reaction follow the outer one. A
    // reaction must not erase or replace its own map entry while it runs.
    auto reaction = reactions.find(call);
    if (reaction != reactions.end())
        reaction->second();
}

GL_IMPLEMENT_TARGET(HarnessResource)

void HarnessResource::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceTarget::GetDescStatic(), registered, "HarnessResource",
                   &HarnessResource::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(HarnessResourceUser)

std::string HarnessResourceUser::ResourceName(GLResource* r) {
    // A null resource and one without a target both read "null", so a logged argument is never
    // empty.
    return r && r->GetGLTarget() ? TextOf(r->GetGLTarget()->id) : "null";
}

void HarnessResourceUser::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceInterface::GetDescStatic(), registered, "HarnessResourceUser",
                   &HarnessResourceUser::Create, false);
    // Must follow SetupFrom, so that LaterOwner comes after the inherited Owner in descriptor
    // order.
    AddRecordingMembers<HarnessResourceUser>(desc);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(HarnessResourceUserRo)

std::string HarnessResourceUserRo::ResourceName(GLResource* r) {
    return HarnessResourceUser::ResourceName(r);
}

void HarnessResourceUserRo::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceInterfaceRo::GetDescStatic(), registered, "HarnessResourceUserRo",
                   &HarnessResourceUserRo::Create, false);
    AddRecordingMembers<HarnessResourceUserRo>(desc);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(HarnessSignalTap)

void HarnessSignalTap::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HarnessSignalTap", &HarnessSignalTap::Create,
                   false);
    // Onvoid takes the same parameter type as Ons64, so the signature cannot mark this slot as
    // void and the type name is passed explicitly.
    desc.AddSlot("void", "void", GLSetter::Make<&HarnessSignalTap::Onvoid>());
    desc.AddSlot<&HarnessSignalTap::Onbool>("bool");
    desc.AddSlot<&HarnessSignalTap::Ons64>("s64");
    desc.AddSlot<&HarnessSignalTap::Onfloat>("float");
    desc.AddSlot<&HarnessSignalTap::Onucs2>("ucs2");
    GLTarget::RegisterTarget(&desc);
}

// The pointer is stored before the reaction runs, so the reaction can already read it. It is only
// an address for comparison and may dangle once the emission has ended.
void HarnessSignalTap::Record(const std::string& line, const void* pointer) {
    lastPointer = pointer;
    ResourceLog().push_back(line);
    if (reaction)
        reaction();
}

void HarnessSignalTap::Onvoid(const long long& v) {
    // A void signal passes a 64-bit zero.
    Record(v == 0 ? TextOf(id) : TextOf(id) + "=nonzero", &v);
}

void HarnessSignalTap::Onbool(const bool& v) {
    Record(TextOf(id) + (v ? "=true" : "=false"), &v);
}

void HarnessSignalTap::Ons64(const long long& v) {
    Record(TextOf(id) + "=" + std::to_string(v), &v);
}

// std::to_string prints six decimals, so 0.5 on a tap "t" logs "t=0.500000".
void HarnessSignalTap::Onfloat(const float& v) {
    Record(TextOf(id) + "=" + std::to_string(v), &v);
}

// The text goes through a temporary GLStr because TextOf accepts only that type; the recorded
// pointer is still the address of the received value, not of the copy.
void HarnessSignalTap::Onucs2(const GLUcs2& v) {
    GLStr utf8;
    utf8.Set(v.GetPureUcs2());
    Record(TextOf(id) + "=" + TextOf(utf8), &v);
}

namespace {

const GLTypeRegistrar resourceFixtureRegistrars[] = {
    GL_TYPE_REGISTRAR(HarnessResource),
    GL_TYPE_REGISTRAR(HarnessResourceUser),
    GL_TYPE_REGISTRAR(HarnessResourceUserRo),
    GL_TYPE_REGISTRAR(HarnessSignalTap),
};
GL_REGISTER_TYPES(resourceFixtureRegistrars);

} // namespace

} // namespace gltest
