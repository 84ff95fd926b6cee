/*
 * Loads the host's texts, logs GUI hook calls and sets up and clears the global GUI state around a
 * test. HookRecorder and GUIScope both reset the shared hooks on destruction, so a recorder logs
 * nothing more once a scope has ended.
 */
#include "gui/support/RecordingHost.h"

#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "Qo/Qop.h"
#include "support/FileSystemSupport.h"

#include <cstdio>

namespace qotest {

bool RecordingHost::loadTexts(const std::string& txtPackagePath) {
    // The package is read through package slots of its own: nothing stays open afterwards.
    PackageManagerScope packages(4);
    // Declared after packages, hence destroyed before it.
    Qo::FileSystem_General files;
    files.setNMaxOpenedFiles(4);
    // The part after the bar is the entry inside the package; it is fixed, whatever the host's
    // language field says.
    const std::string name = txtPackagePath + "|gui_eng.lst";
    Qo::InputStream* stream = files.eopen(Qo::PureString(name.data(), int(name.size())));
    if (!stream)
        return false;
    // Reached only with an open stream, so a failed open leaves the earlier texts alone.
    texts.initialize();
    const bool ok = texts.load(*stream);
    files.close(*stream);
    files.closeCached();
    if (ok)
        texts.sort();
    return ok;
}

const Qo::PureUcs2& RecordingHost::GetText(const Qo::PureString& key) const {
    // The next call overwrites m_text, so use the returned reference before asking for another
    // text.
    m_text = texts.getData(Qo::ConstString(key.getText(), key.getLength()));
    return m_text;
}

HookRecorder::HookRecorder() {
    // The delegates are bound to this very object, which is why it cannot be copied.
    GUI::gGUIHooks.orientationChanged =
        Qo::Delegate<void(int)>::create<HookRecorder, &HookRecorder::orientationChanged>(*this);
    GUI::gGUIHooks.backgroundAnimation = Qo::Delegate<void(
        GUI::cGUIScreenCollection*, bool)>::create<HookRecorder, &HookRecorder::backgroundAnimation>(*this);
    GUI::gGUIHooks.navigationSound =
        Qo::Delegate<void()>::create<HookRecorder, &HookRecorder::navigationSound>(*this);
    GUI::gGUIHooks.skinUpdateMaterials =
        Qo::Delegate<void(Qo::Fp::Model*)>::create<HookRecorder, &HookRecorder::skinUpdateMaterials>(*this);
}

void HookRecorder::backgroundAnimation(GUI::cGUIScreenCollection* collection, bool play) {
    char text[64];
    // The form of %p varies by platform; build expected texts the same way.
    std::snprintf(text, sizeof text, "background %p %s", static_cast<void*>(collection),
                  play ? "play" : "stop");
    calls.push_back(text);
}

void HookRecorder::skinUpdateMaterials(Qo::Fp::Model* model) {
    if (!model) {
        calls.push_back("skin all");
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "skin %p", static_cast<void*>(model));
    calls.push_back(text);
}

GUIScope::GUIScope(RecordingHost* h, bool initialize) : host(h) {
    if (initialize)
        GUI::gGUI.Initialize(host);
    else
        GUI::gGUI.m_Host = host;
}

GUIScope::~GUIScope() {
    GUI::gGUI.m_ActiveLayers.removeAll();
    GUI::gGUI.m_Layers.removeAll();
    GUI::gGUI.m_Host = nullptr;
    GUI::gGUI.m_GraphicsLib.Reset();
    // The host must come from new. gGUI has already dropped its pointer and its layers by now.
    delete host;
    GUI::gGUI.m_InProcess = false;
    GUI::gGUI.m_OrientationCountdown = 0;
    GUI::gGUI.m_FreeTextures = false;
    GUI::gGUI.m_OrientationChanging = false;
    GUI::gGUI.m_Initialised = false;
    GUI::gGUI.m_FrameTime = 0;
    GUI::gGUI.m_Orientation = 0;
    GUI::gGUI.m_FocusShownFromStart = false;
    GUI::gGUIHooks.Reset();
}

} // namespace qotest
