#pragma once

// The GUI's host until the game's own arrives: the view's size, orientation 0 with the
// system turning the display, the shell's graphics and repositories, no start-up
// configuration, no texts and no sounds.

#include "GUI/GUIParamHolder.h"

class ShellGuiHost : public GUI::cGUIParamHolder {
public:
    void PreDestroy() override {}
    int32_t GetDisplayWidth() const override;
    int32_t GetDisplayHeight() const override;
    int32_t GetOrientation() const override { return 0; }
    bool OSRotateDisplay() const override { return true; }
    Qo::GraphicsContext* GetGraphicsContext() const override;
    Qo::Graphics* GetGraphics() const override;
    bool FreeTexturesFromMainMemory() const override { return true; }
    GUI::cGUIKeyboardEventDispatcher* GetKeyEventHandlersRoot() const override { return nullptr; }
    const Qo::PureUcs2& GetText(const Qo::PureString&) const override { return m_Empty; }
    const Qo::PureUcs2& GetEmptyText() const override { return m_Empty; }
    float GetFontScale() const override { return 1.0f; }
    float GetVertexToPixelScale() const override { return 1.0f; }
    bool IsVertextToPixelScaleValid() const override { return true; }
    void UpdateVertexToPixelScale() override {}
    Qo::PureString GetConfigPath() const override { return Qo::PureString(); }
    Qo::PureString GetFontPath() const override { return Qo::PureString(); }
    // The GUI package, as the game's host has it: the table finds its GUI model there.
    Qo::PureString GetGFxPath() const override { return Qo::PureString("gui.qop|"); }
    Qo::PureString GetInitCfgName() const override { return Qo::PureString(); }
    Qo::PureString GetLanguage() const override { return Qo::PureString("eng", 3); }
    Qo::LoadRepository& GetLoadRepository() const override;
    Qo::UploadRepository& GetUploadRepository() const override;
    bool IsXOSwitch() const override { return false; }
    bool IsMirrored() const override { return false; }
    bool IsRunningOnTVDevice() const override { return false; }
    void PlaySFX(int) const override {}
    void PlayDefaultStepSFX() const override {}

private:
    const unsigned short m_None[1] = {0};
    Qo::PureUcs2 m_Empty{m_None, 0};
};
