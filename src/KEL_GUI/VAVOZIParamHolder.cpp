/*
 * Answers the GUI's questions about its surroundings by passing them on to the applet, display
 * manager, controller, game flow and string table, and computes the font and vertex-to-pixel
 * scales itself. The constructor publishes the configuration cache, sets the package paths and
 * then reads the colours through both, so that order matters. The vertex-to-pixel scale is usable
 * only after UpdateVertexToPixelScale has found a camera and a display with a height.
 */
#include "KEL_GUI/VAVOZIParamHolder.h"

#include "App/Applet.h"
#include "App/Controller.h"
#include "App/DisplayManager.h"
#include "App/GameFlow.h"
#include "App/StringTable.h"
#include "GUI/GUI.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/GUISFX.h"

#include "Qo/Camera.h"
#include "Qo/Config.h"

#include <cmath>
#include <cstdlib>

namespace {

const unsigned short noUnits[1] = {0};
const Qo::PureUcs2 emptyText(noUnits, 0);

// GetText hands out a reference: the texts of the last few calls of each thread stay put.
constexpr int textRingSize = 16;
// Each call takes the next slot, so a returned reference holds its text for 15 further calls on
// the same thread; the 16th overwrites it. A caller that needs the text longer must copy it.
thread_local Qo::PureUcs2 textRing[textRingSize];
thread_local int textRingNext = 0;

float clampf(float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// A decimal or 0x hexadecimal value, wrapped into 32 bits.
int32_t parseColor(const Qo::PureString& text) {
    char buffer[32];
    const int n = text.getLength() < int(sizeof buffer) - 1 ? text.getLength() : int(sizeof buffer) - 1;
    for (int i = 0; i < n; ++i)
        buffer[i] = text.getText()[i];
    buffer[n] = 0;
    // Base 0 lets strtoll pick the base from the prefix. The 64-bit read keeps values above the
    // signed 32-bit range whole before they wrap: "0xFFFFFFFF" reads as 4294967295 and becomes -1.
    return int32_t(uint32_t(std::strtoll(buffer, nullptr, 0)));
}

} // namespace

cVAVOZIParamHolder::cVAVOZIParamHolder() {
    gGUIConfigLoader = &m_ConfigLoader;
    m_Mirrored = !gApplet.IsTextFromLeftToRight();
    // ConfigFile puts this path in front of every name, so it must be set before the preinit.cfg
    // and colors.cfg names are built.
    m_ConfigPath.set(Qo::PureString(m_Mirrored ? "gui_cfg.qop|mirrored/" : "gui_cfg.qop|"));
    m_FontPath.set(Qo::PureString("gui.qop|"));
    m_GFxPath.set(Qo::PureString("gui.qop|"));
    m_InitCfgName.set(ConfigFile(Qo::PureString("preinit.cfg")));
    m_KeyRoot = new GUI::cGUIKeyboardEventDispatcher;
    m_FocusableDispatcher.m_Priority = 10;
    m_FocusableDispatcher.m_Id = 1;
    m_KeyRoot->AddHandler(&m_FocusableDispatcher, true);

    Qo::Config* colors = nullptr;
    if (m_ConfigLoader.TryLoadConfig(ConfigFile(Qo::PureString("colors.cfg")), colors, nullptr) ==
            cGUIConfigLoader::Result_Loaded &&
        colors != nullptr) {
        const Qo::ConfigValue& list = (*const_cast<const Qo::Config*>(colors))[Qo::ConstString("Colors")];
        // Entries that are not strings are skipped, so an index into m_Colors counts the string
        // entries alone.
        for (int i = 0; i < list.getCount(); ++i)
            if (list[i].isString())
                m_Colors.add(parseColor(list[i].getString()));
        // The colours are plain integers by now, so the reader can go; the parsed file stays
        // cached with no reader until CloseCached.
        m_ConfigLoader.ReleaseConfig(*colors);
    }
    m_VertexToPixelValid = false;
    m_VertexToPixelBase = 1.0f;
}

cVAVOZIParamHolder::~cVAVOZIParamHolder() {
    // The root goes while m_FocusableDispatcher, a member registered with it, still exists;
    // members are destroyed only after this body.
    delete m_KeyRoot;
    m_KeyRoot = nullptr;
    m_ConfigLoader.CloseCached(true);
    // Cleared only if it still points at this holder's loader, so a loader published later by
    // someone else stays in place.
    if (gGUIConfigLoader == &m_ConfigLoader)
        gGUIConfigLoader = nullptr;
}

Qo::String cVAVOZIParamHolder::ConfigFile(const Qo::PureString& name) const {
    Qo::String path(m_ConfigPath);
    path += name;
    return path;
}

void cVAVOZIParamHolder::PreDestroy() {
    m_DefaultLayers.destroy();
}

int32_t cVAVOZIParamHolder::GetDisplayWidth() const {
    return displayManager.width;
}

int32_t cVAVOZIParamHolder::GetDisplayHeight() const {
    return displayManager.height;
}

int32_t cVAVOZIParamHolder::GetOrientation() const {
    return controller.nodes[0].orientation;
}

Qo::GraphicsContext* cVAVOZIParamHolder::GetGraphicsContext() const {
    return displayManager.graphicsContext;
}

Qo::Graphics* cVAVOZIParamHolder::GetGraphics() const {
    return displayManager.graphics;
}

const Qo::PureUcs2& cVAVOZIParamHolder::GetText(const Qo::PureString& key) const {
    Qo::PureUcs2& slot = textRing[textRingNext];
    textRingNext = (textRingNext + 1) % textRingSize;
    if (StringTable::sInstance == nullptr) {
        // The array has no terminating zero, so the length comes from its size: 17 units.
        static const unsigned short placeholder[] = {'N', 'O', 'T', '_', 'L', 'O', 'C', 'A', 'L',
                                                     'I', 'Z', 'E', 'D', '_', 'Y', 'E', 'T'};
        slot = Qo::PureUcs2(placeholder, int(sizeof placeholder / sizeof placeholder[0]));
        return slot;
    }
    slot = StringTable::sInstance->getData(Qo::ConstString(key));
    return slot;
}

const Qo::PureUcs2& cVAVOZIParamHolder::GetEmptyText() const {
    return emptyText;
}

float cVAVOZIParamHolder::GetFontScale() const {
    return FontScaleFor(GetDisplayWidth(), GetDisplayHeight(), m_GUIScaleFactor, m_MainScreenScale);
}

// Scales by height against 800 in landscape and 1280 in portrait or square. With both scales at 1,
// 1280x720 gives 720 / 800 = 0.9 and 720x1280 gives 1.0; a main-screen scale of exactly 2 raises
// the latter to 1.3. Landscape 3840x2160 would give 2.7 and is held at 2.0.
float cVAVOZIParamHolder::FontScaleFor(int32_t width, int32_t height, float guiScale, float mainScreenScale) {
    const float s = clampf(guiScale, 0.5f, 2.0f);
    const float k = mainScreenScale == 2.0f ? 1.3f : 1.0f;
    const float divisor = width > height ? 800.0f : 1280.0f;
    return clampf(s * (float(height) * k) / divisor, 0.6f, 2.0f);
}

Qo::Fp::Camera* cVAVOZIParamHolder::GetSceneCamera() const {
    if (m_Scene.camera != nullptr)
        return m_Scene.camera;
    const int index = m_Scene.activeCameraIndex;
    if (index >= 0 && index < m_Scene.cameras.count)
        return m_Scene.cameras[index];
    return nullptr;
}

void cVAVOZIParamHolder::UpdateVertexToPixelScale() {
    // Cleared first, so every early return leaves the scale marked invalid; the base keeps its
    // former value, which is why callers must ask for validity.
    m_VertexToPixelValid = false;
    Qo::Fp::Camera* camera = GetSceneCamera();
    if (camera == nullptr)
        return;
    // Two opposite corners of the view are unprojected at the same depth; the difference of their
    // y values is the visible height in scene units.
    const float y1 = camera->unproject(Qo::Point3_float(-1.0f, 1.0f, -1.0f)).y;
    const float y2 = camera->unproject(Qo::Point3_float(1.0f, -1.0f, -1.0f)).y;
    const float span = std::fabs(y1 - y2);
    const int32_t height = GetDisplayHeight();
    // A degenerate camera or display keeps the scale invalid rather than dividing by zero.
    if (!(span > 0.0f) || height <= 0 || !std::isfinite(span))
        return;
    // GetVertexToPixelScale multiplies by 100 again, so its result is pixels per scene unit. A
    // height of 720 over a span of 7.2 gives a base of 1.0 and a scale of 100.
    m_VertexToPixelBase = 0.01f / (span / float(height));
    m_VertexToPixelValid = true;
    // Comes after the base and the flag are set, so that texts restored here can read the new
    // scale.
    GUI::gGUI.m_GraphicsLib.ManualRestoreTexts();
}

Qo::PureString cVAVOZIParamHolder::GetLanguage() const {
    return gApplet.languageCode;
}

Qo::LoadRepository& cVAVOZIParamHolder::GetLoadRepository() const {
    return gameFlow.loadRepository;
}

Qo::UploadRepository& cVAVOZIParamHolder::GetUploadRepository() const {
    return gameFlow.incomingUploads;
}

bool cVAVOZIParamHolder::IsXOSwitch() const {
    return gApplet.xoSwitch != 0;
}

bool cVAVOZIParamHolder::IsRunningOnTVDevice() const {
    return gApplet.IsTVDevice();
}

void cVAVOZIParamHolder::PlaySFX(int index) const {
    // An index of -1 means no sound.
    if (index == -1)
        return;
    GetGUISFX().PlaySFX(index);
}

void cVAVOZIParamHolder::PlayDefaultStepSFX() const {
    GetGUISFX().PlaySFX(GetGUISFX().GetSound(KELGUI::SFX_Navigation));
}
