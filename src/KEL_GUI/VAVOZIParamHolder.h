#pragma once

// The game's GUI host: display size and orientation, graphics, texts, font and
// vertex-to-pixel scales, package paths, language, repositories, mirroring and GUI sounds.
// Beside the interface it owns what every menu shares: the configuration cache (published in
// gGUIConfigLoader), the GUI 3-D scene, the default layers, the root key dispatcher, the GUI
// colours and the in-game HUD visibility events.

#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUIParamHolder.h"
#include "KEL_GUI/KELMenuObject.h"
#include "KEL_GUI/VAVOZIConfigLoader.h"

#include "PlatformLib/Event.h"
#include "Qo/Array.h"
#include "Qo/Scene.h"
#include "Qo/String.h"

class cVAVOZIParamHolder : public GUI::cGUIParamHolder {
public:
    Qo::EmbeddedString<64> m_ConfigPath;
    Qo::EmbeddedString<64> m_FontPath;
    Qo::EmbeddedString<64> m_GFxPath;
    Qo::EmbeddedString<96> m_InitCfgName;
    bool m_Mirrored = false;
    GUI::cGUIKeyboardEventDispatcher* m_KeyRoot = nullptr; // owned
    GUI::cGUIFocusableKeyboardEventDispatcher m_FocusableDispatcher;
    cVAVOZIConfigLoader m_ConfigLoader;
    Qo::Fp::Scene m_Scene;
    cKELDefaultLayersHolder m_DefaultLayers;
    Qo::DynamicArray<int32_t> m_Colors;
    bool m_VertexToPixelValid = false;
    float m_VertexToPixelBase = 1.0f;
    PlatformLib::Event<void()> InGameGUIHidden;
    PlatformLib::Event<void()> InGameGUIShown;
    // The display's GUI scale factor (never changed: 1.0) and the main screen's scale (the
    // drawable's width over the window's; 1.0 headless).
    float m_GUIScaleFactor = 1.0f;
    float m_MainScreenScale = 1.0f;

    cVAVOZIParamHolder();
    ~cVAVOZIParamHolder() override;
    cVAVOZIParamHolder(const cVAVOZIParamHolder&) = delete;
    cVAVOZIParamHolder& operator=(const cVAVOZIParamHolder&) = delete;

    void PreDestroy() override;
    int32_t GetDisplayWidth() const override;
    int32_t GetDisplayHeight() const override;
    int32_t GetOrientation() const override;
    bool OSRotateDisplay() const override { return true; }
    Qo::GraphicsContext* GetGraphicsContext() const override;
    Qo::Graphics* GetGraphics() const override;
    bool FreeTexturesFromMainMemory() const override { return true; }
    GUI::cGUIKeyboardEventDispatcher* GetKeyEventHandlersRoot() const override { return m_KeyRoot; }
    const Qo::PureUcs2& GetText(const Qo::PureString& key) const override;
    const Qo::PureUcs2& GetEmptyText() const override;
    float GetFontScale() const override;
    // The font scale of a display of that size, GUI scale factor and main-screen scale.
    static float FontScaleFor(int32_t width, int32_t height, float guiScale, float mainScreenScale);
    float GetVertexToPixelScale() const override { return m_VertexToPixelBase * 100.0f; }
    bool IsVertextToPixelScaleValid() const override { return m_VertexToPixelValid; }
    void UpdateVertexToPixelScale() override;
    Qo::PureString GetConfigPath() const override { return m_ConfigPath; }
    Qo::PureString GetFontPath() const override { return m_FontPath; }
    Qo::PureString GetGFxPath() const override { return m_GFxPath; }
    Qo::PureString GetInitCfgName() const override { return m_InitCfgName; }
    Qo::PureString GetLanguage() const override;
    Qo::LoadRepository& GetLoadRepository() const override;
    Qo::UploadRepository& GetUploadRepository() const override;
    bool IsXOSwitch() const override;
    bool IsMirrored() const override { return m_Mirrored; }
    bool IsRunningOnTVDevice() const override;
    void PlaySFX(int index) const override;
    void PlayDefaultStepSFX() const override;

    // The scene's current camera: its explicit one, else its active one; null when none.
    Qo::Fp::Camera* GetSceneCamera() const;
    // Config path + name.
    Qo::String ConfigFile(const Qo::PureString& name) const;
};
