/*
 * Answers a table's request for the picture-in-picture mode and lists the camera classes for
 * registration. OngetConf() takes the mode from the profile, sends it as a number and then fires
 * the one signal that belongs to it, so rules can use either form.
 */
#include "ZIvozo/MOK/PIPConfig.h"

#include "App/UserProfile.h"
#include "ZIvozo/MOK/BallTracking.h"
#include "ZIvozo/MOK/Cameras.h"

GL_IMPLEMENT_TARGET(PIPConfig)

void PIPConfig::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "PIPConfig", &PIPConfig::Create, false);
    desc.AddSlot<&PIPConfig::OngetConf>("getConf");
    desc.AddSignal("pipMode", "Qo::s64", SignalpipModeIndex());
    desc.AddSignal("pip_Off", "void", Signalpip_OffIndex());
    desc.AddSignal("pip_GuideOnly", "void", Signalpip_GuideOnlyIndex());
    desc.AddSignal("pip_GuideAndFx", "void", Signalpip_GuideAndFxIndex());
    desc.AddSignal("pip_Permanent", "void", Signalpip_PermanentIndex());
    GLTarget::RegisterTarget(&desc);
}

// The mask drops the higher bits: a layout word of 0x6000 shifts to 6 and gives mode 2.
int PIPConfig::CurrentMode() {
    // The running table caches the layout word at its initialisation; the profile holds the
    // player's current choice.
    return int((unsigned(userProfile.tableHudLayout()) >> 12) & 3u);
}

void PIPConfig::OngetConf() {
    const int mode = CurrentMode();
    EmitValue(SignalpipModeIndex(), (long long)mode);
    // Ordered by mode number, so mode 2 fires pip_GuideAndFx. CurrentMode() returns 0 to 3, which
    // keeps the index inside the four entries.
    static int& (*const signals[4])() = {&Signalpip_OffIndex, &Signalpip_GuideOnlyIndex,
                                         &Signalpip_GuideAndFxIndex, &Signalpip_PermanentIndex};
    EmitSignal(signals[mode]());
}

namespace {

// The camera unit in its fixed order, PIPConfig last.
const GLTypeRegistrar cameraUnitRegistrars[] = {
    GL_TYPE_REGISTRAR(GLCamera),
    GL_TYPE_REGISTRAR(CameraInterface),
    GL_TYPE_REGISTRAR(CameraManager),
    GL_TYPE_REGISTRAR(CameraManagerNG),
    GL_TYPE_REGISTRAR(BallTrackingCamera),
    GL_TYPE_REGISTRAR(SixaxisCamera),
    GL_TYPE_REGISTRAR(BallCameraInterface),
    GL_TYPE_REGISTRAR(DebugCamera),
    GL_TYPE_REGISTRAR(SimpleFixedCameraInterface),
    GL_TYPE_REGISTRAR(PIP_Camera),
    GL_TYPE_REGISTRAR(BallTracking),
    GL_TYPE_REGISTRAR(PIPConfig),
};
GL_REGISTER_TYPES(cameraUnitRegistrars);

} // namespace

const GLTypeRegistrar* GLCameraUnitRegistrars(int& count) {
    // The count follows the array when a class is added. The returned pointer refers to static
    // storage and must not be freed.
    count = int(sizeof(cameraUnitRegistrars) / sizeof(cameraUnitRegistrars[0]));
    return cameraUnitRegistrars;
}
