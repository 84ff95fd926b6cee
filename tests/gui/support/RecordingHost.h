#pragma once

// The GUI test kit's host: a 320 x 240 display at orientation 0 whose operating system turns
// the display itself, texts from a "txt.qop" package (its "gui_eng.lst"), and a log of every
// sound and scale update the GUI asked for. GUIScope installs one into GUI::gGUI for a test
// and takes it out again; HookRecorder installs doubles of every GUI hook that log their calls.

#include "App/StringTable.h"
#include "GUI/GUI.h"
#include "GUI/GUIHooks.h"
#include "GUI/GUIParamHolder.h"
#include "Qo/Loadable.h"
#include "Qo/UploadRepository.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace qotest {

// A UCS-2 text as ASCII ('?' for anything else): texts the tests compare.
inline std::string Utf8(const Qo::PureUcs2& text) {
    std::string s;
    for (int i = 0; i < text.getLength(); ++i)
        s += char(text[i] < 128 ? text[i] : '?');
    return s;
}

// A text "KEY=text", or "KEY" standing for its own text, added to a table (unsorted).
inline void AddText(StringTable& table, const std::string& entry) {
    const size_t eq = std::min(entry.find('='), entry.size());
    StringTable::Data d;
    d.key = Qo::String(Qo::PureString(entry.c_str(), int(eq)));
    const std::string text = eq < entry.size() ? entry.substr(eq + 1) : entry;
    d.text.set(text.c_str(), int(text.size()));
    table.entries.add(d);
}
// Texts added as AddText does, then the table sorted.
inline void AddTexts(StringTable& table, std::initializer_list<const char*> entries) {
    for (const char* entry : entries)
        AddText(table, entry);
    table.sort();
}

class RecordingHost : public GUI::cGUIParamHolder {
public:
    int32_t width = 320;
    int32_t height = 240;
    int32_t orientation = 0;
    bool osRotateDisplay = true;
    bool freeTextures = true;
    bool xoSwitch = false;
    bool mirrored = false;
    bool tvDevice = false;
    float fontScale = 1.0f;
    float vertexToPixelScale = 1.0f;
    bool vertexToPixelScaleValid = true;
    Qo::GraphicsContext* context = nullptr;
    Qo::Graphics* graphics = nullptr;
    GUI::cGUIKeyboardEventDispatcher* keyRoot = nullptr;
    std::string configPath;
    std::string fontPath;
    std::string gfxPath;
    std::string initCfgName; // empty: none
    std::string language = "eng";
    mutable Qo::LoadRepository loadRepository;
    mutable Qo::UploadRepository uploadRepository;
    StringTable texts;
    // "sound N", "step sound", "scale update", "pre-destroy", in call order.
    mutable std::vector<std::string> log;

    // Reads "gui_eng.lst" of the package file into texts; false when it cannot. Uses package
    // slots of its own (the package manager is reset around it): call it before a test opens
    // packages of its own.
    bool loadTexts(const std::string& txtPackagePath);

    void PreDestroy() override { log.push_back("pre-destroy"); }
    int32_t GetDisplayWidth() const override { return width; }
    int32_t GetDisplayHeight() const override { return height; }
    int32_t GetOrientation() const override { return orientation; }
    bool OSRotateDisplay() const override { return osRotateDisplay; }
    Qo::GraphicsContext* GetGraphicsContext() const override { return context; }
    Qo::Graphics* GetGraphics() const override { return graphics; }
    bool FreeTexturesFromMainMemory() const override { return freeTextures; }
    GUI::cGUIKeyboardEventDispatcher* GetKeyEventHandlersRoot() const override { return keyRoot; }
    const Qo::PureUcs2& GetText(const Qo::PureString& key) const override;
    const Qo::PureUcs2& GetEmptyText() const override { return m_empty; }
    float GetFontScale() const override { return fontScale; }
    float GetVertexToPixelScale() const override { return vertexToPixelScale; }
    bool IsVertextToPixelScaleValid() const override { return vertexToPixelScaleValid; }
    void UpdateVertexToPixelScale() override {
        log.push_back("scale update");
        vertexToPixelScaleValid = true;
    }
    Qo::PureString GetConfigPath() const override { return view(configPath); }
    Qo::PureString GetFontPath() const override { return view(fontPath); }
    Qo::PureString GetGFxPath() const override { return view(gfxPath); }
    Qo::PureString GetInitCfgName() const override {
        return initCfgName.empty() ? Qo::PureString() : view(initCfgName);
    }
    Qo::PureString GetLanguage() const override { return view(language); }
    Qo::LoadRepository& GetLoadRepository() const override { return loadRepository; }
    Qo::UploadRepository& GetUploadRepository() const override { return uploadRepository; }
    bool IsXOSwitch() const override { return xoSwitch; }
    bool IsMirrored() const override { return mirrored; }
    bool IsRunningOnTVDevice() const override { return tvDevice; }
    void PlaySFX(int index) const override {
        if (index != -1)
            log.push_back("sound " + std::to_string(index));
    }
    void PlayDefaultStepSFX() const override { log.push_back("step sound"); }

private:
    static Qo::PureString view(const std::string& s) { return Qo::PureString(s.data(), int(s.size())); }
    const unsigned short m_none[1] = {0};
    Qo::PureUcs2 m_empty{m_none, 0};
    mutable Qo::PureUcs2 m_text;
};

// Doubles of the GUI hooks: each call is logged ("orientation 1", "background 0x... play",
// "navigation sound", "skin all" / "skin <model address>"). Installs them on construction
// and empties the hooks again on destruction.
class HookRecorder {
public:
    std::vector<std::string> calls;

    HookRecorder();
    ~HookRecorder() { GUI::gGUIHooks.Reset(); }
    HookRecorder(const HookRecorder&) = delete;
    HookRecorder& operator=(const HookRecorder&) = delete;

    void orientationChanged(int code) { calls.push_back("orientation " + std::to_string(code)); }
    void backgroundAnimation(GUI::cGUIScreenCollection* collection, bool play);
    void navigationSound() { calls.push_back("navigation sound"); }
    void skinUpdateMaterials(Qo::Fp::Model* model);
};

// A GUI root state for one test: the host goes into GUI::gGUI (initialised through
// Initialize unless told otherwise); at the end the host is deleted, the root's fields
// cleared and the hooks emptied, so the next test starts from a fresh root.
class GUIScope {
public:
    RecordingHost* host;

    explicit GUIScope(RecordingHost* host = new RecordingHost, bool initialize = true);
    ~GUIScope();
    GUIScope(const GUIScope&) = delete;
    GUIScope& operator=(const GUIScope&) = delete;
};

} // namespace qotest
