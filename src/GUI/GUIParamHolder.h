#pragma once

// The host interface: everything the GUI library needs from outside (display, orientation,
// graphics, texts, paths, repositories, sounds) comes through the one object of this class
// that the game implements and hands to `GUI::cGUI::Initialize`.

#include "Qo/String.h"
#include "Qo/Ucs2.h"

#include <cstdint>

namespace Qo {
class Graphics;
class GraphicsContext;
class LoadRepository;
class UploadRepository;
} // namespace Qo

namespace GUI {

class cGUIKeyboardEventDispatcher;

class cGUIParamHolder {
public:
    // The GUI deletes its host when it is destroyed.
    virtual ~cGUIParamHolder() {}
    // Releases host resources before destruction; the library never calls it.
    virtual void PreDestroy() = 0;

    // Display size in pixels.
    virtual int32_t GetDisplayWidth() const = 0;
    virtual int32_t GetDisplayHeight() const = 0;
    // The device orientation code; the library only compares it and passes it on.
    virtual int32_t GetOrientation() const = 0;
    // True when the operating system turns the display itself: an orientation change is
    // then applied at once.
    virtual bool OSRotateDisplay() const = 0;

    virtual Qo::GraphicsContext* GetGraphicsContext() const = 0;
    virtual Qo::Graphics* GetGraphics() const = 0;
    // Whether uploaded textures and models drop their main-memory copy.
    virtual bool FreeTexturesFromMainMemory() const = 0;
    virtual cGUIKeyboardEventDispatcher* GetKeyEventHandlersRoot() const = 0;

    // The display text of a string key, and an empty one.
    virtual const Qo::PureUcs2& GetText(const Qo::PureString& key) const = 0;
    virtual const Qo::PureUcs2& GetEmptyText() const = 0;

    // Global text scale; the size of one GUI scene unit in pixels, whether it has been
    // computed, and its recomputation (after an orientation or resolution change).
    virtual float GetFontScale() const = 0;
    virtual float GetVertexToPixelScale() const = 0;
    virtual bool IsVertextToPixelScaleValid() const = 0;
    virtual void UpdateVertexToPixelScale() = 0;

    // Prefixes put before GUI configuration, font and graphics file names.
    virtual Qo::PureString GetConfigPath() const = 0;
    virtual Qo::PureString GetFontPath() const = 0;
    virtual Qo::PureString GetGFxPath() const = 0;
    // The start-up configuration file's full name; a null text means none.
    virtual Qo::PureString GetInitCfgName() const = 0;
    virtual Qo::PureString GetLanguage() const = 0;

    virtual Qo::LoadRepository& GetLoadRepository() const = 0;
    virtual Qo::UploadRepository& GetUploadRepository() const = 0;

    // Swap the confirm and cancel pad buttons.
    virtual bool IsXOSwitch() const = 0;
    // Right-to-left layout (the game's only).
    virtual bool IsMirrored() const = 0;
    // Focus stays visible for pad navigation.
    virtual bool IsRunningOnTVDevice() const = 0;

    // A GUI sound by index; -1 plays nothing.
    virtual void PlaySFX(int index) const = 0;
    virtual void PlayDefaultStepSFX() const = 0;
};

} // namespace GUI
