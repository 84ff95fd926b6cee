/*
 * Picks a signal by name once, in Initialize, and fires it by index each time a slot is called.
 * The selectors built on the base look up the table host's platform name and differ in the signals
 * they declare and in whether TriggerSignal passes the value on. The last class stands apart from
 * that base and keeps two indices, one for the platform and one for the edition. Until Initialize
 * has run, the indices are -1.
 */
#include "ZIvozo/MOK/VersionChecker.h"

#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/VersionCheckerIds.h"

namespace {

// The selectors' signals are found by name; the indices they leave need no static.
int& UnusedIndex() {
    // One integer shared by all the registrations here; each may overwrite it, so its value means
    // nothing and must not be read.
    static int index = -1;
    return index;
}

void AddTypedSignals(GLTargetDesc& desc, const char* argumentType) {
    for (int i = 0; i < VersionCheckerIds::count; ++i)
        desc.AddSignal(VersionCheckerIds::ids[i], argumentType, UnusedIndex());
}

GLTable* Host(GLEngine* engine) {
    // Gives null for a null engine as well as for one that is not a table host.
    return dynamic_cast<GLTable*>(engine);
}

} // namespace

// ---- VersionCheckerBase --------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(VersionCheckerBase)

void VersionCheckerBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "VersionCheckerBase", &VersionCheckerBase::Create,
                   false);
    // The base declares no slot and no signal of its own; the derived selectors start from this
    // descriptor and add theirs.
    GLTarget::RegisterTarget(&desc);
}

void VersionCheckerBase::Initialize() {
    // Cleared first, so that a repeated call without a host does not keep an older index.
    signalIndex = -1;
    // The index belongs to the class of this object and cannot be shared between selectors:
    // "win_qp" is entry 2 in the typed order but entry 1 in that of VersionCheckerNG.
    if (GLTable* host = Host(engine))
        signalIndex = FindSignal(host->GetPlatformName().GetPureString());
}

// Has an empty body instead of being pure, because Create makes objects of this very class.
void VersionCheckerBase::TriggerSignal(int, const void*) {}

// ---- VersionCheckerNG ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(VersionCheckerNG)

void VersionCheckerNG::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*VersionCheckerBase::GetDescStatic(), registered, "VersionCheckerNG",
                   &VersionCheckerNG::Create, false);
    desc.AddSlot<&VersionCheckerNG::SlotHandlergetPlatform>("getPlatform");
    // The order matters, since it sets the index of each name: 0 gives "osx_vn", 16 "wp8_vn", 17
    // "osx_qp" and 18 "win10_qp". Each identifier still appears exactly once.
    for (int i = 0; i < VersionCheckerIds::count; ++i)
        desc.AddSignal(VersionCheckerIds::NGOrder(i), "void", UnusedIndex());
    GLTarget::RegisterTarget(&desc);
}

void VersionCheckerNG::TriggerSignal(int index, const void*) {
    // The value is dropped, matching signals declared as "void".
    EmitSignal(index);
}

// ---- typed selectors -----------------------------------------------------------------------------

#define QO_VERSION_CHECKER_TYPED_IMPL(Class, Type)                                                           \
    GL_IMPLEMENT_TARGET(Class)                                                                               \
    void Class::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {                                      \
        desc.SetupFrom(*VersionCheckerBase::GetDescStatic(), registered, #Class, &Class::Create, false);     \
        desc.AddSlot<&Class::OngetPlatform>("getPlatform");                                                  \
        AddTypedSignals(desc, GLArgumentType<Type>::Name());                                                 \
        GLTarget::RegisterTarget(&desc);                                                                     \
    }

// Each type must be the one given for the class in the header. The value travels as an untyped
// pointer, so the compiler would not notice a signal that announces another type than its slot
// takes. The pointer refers to the slot's argument and is good only during the call.
QO_VERSION_CHECKER_TYPED_IMPL(VersionCheckerNG_BOOL, bool)
QO_VERSION_CHECKER_TYPED_IMPL(VersionCheckerNG_INT, long long)
QO_VERSION_CHECKER_TYPED_IMPL(VersionCheckerNG_FLOAT, float)
QO_VERSION_CHECKER_TYPED_IMPL(VersionCheckerNG_STRING, GLUcs2)
QO_VERSION_CHECKER_TYPED_IMPL(VersionCheckerNG_Focus, Focus)

#undef QO_VERSION_CHECKER_TYPED_IMPL

// ---- VersionChceker_OnlyForWendmark ---------------------------------------------------------------

GL_IMPLEMENT_TARGET(VersionChceker_OnlyForWendmark)

void VersionChceker_OnlyForWendmark::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "VersionChceker_OnlyForWendmark",
                   &VersionChceker_OnlyForWendmark::Create, false);
    desc.AddSlot<&VersionChceker_OnlyForWendmark::OngetPlatform>("getPlatform");
    desc.AddSlot<&VersionChceker_OnlyForWendmark::OngetVersion>("getVersion");
    // The names are looked up by their text in Initialize, so the spelling has to match there,
    // including the capital P in "Platform_Iphone". Of these nineteen, Initialize asks for just
    // three: the phone, the tablet and "version_tessal".
    static const char* const names[] = {
        "platform_OSX",  "platform_XBOX360", "platform_XOne",  "platform_PS3",   "platform_PS4",
        "platform_PSP2", "platform_3DS",     "platform_Tegra", "platform_IPad",  "Platform_Iphone",
        "platform_Win",  "platform_Win8",    "platform_WP8",   "platform_Win10", "platform_Steam",
        "platform_WiiU", "version_qp",       "version_mok2",   "version_tessal",
    };
    for (const char* name : names)
        desc.AddSignal(name, "void", UnusedIndex());
    GLTarget::RegisterTarget(&desc);
}

void VersionChceker_OnlyForWendmark::Initialize() {
    // Without a table host the device class is unknown: the platform signal stays silent.
    GLTable* host = Host(engine);
    // With a host, any platform other than the phone one counts as a tablet.
    platformSignalIndex = -1;
    if (host)
        platformSignalIndex =
            FindSignal(host->GetPlatform() == Qo::Constants::phonePlatform ? Qo::PureString("Platform_Iphone")
                                                                           : Qo::PureString("platform_IPad"));
    // Needs no host, so "getVersion" has its signal even where "getPlatform" has none.
    versionSignalIndex = FindSignal(Qo::PureString("version_tessal"));
}
