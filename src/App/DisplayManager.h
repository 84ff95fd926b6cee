#pragma once

// The display manager: owns the display, its graphics context and the graphics object,
// keeps the surface size, picks the frame buffer the frame is drawn into, and can route the
// frame through an off-screen buffer for the glow (or a half-resolution buffer). The main
// loop switches both enhancements off every frame; the path stays for callers that ask.

#include <cstdint>

#include "Qo/Delegate.h"
#include "Qo/PostEffect_Glow.h"

namespace Qo {
class Display;
class FrameBuffer;
class GlView;
class Graphics;
class GraphicsContext;
} // namespace Qo

class DisplayManager {
public:
    // Makes the view whose GL context the graphics context takes (the window of the driver,
    // or a headless one); null when none can be made.
    typedef Qo::GlView* (*ViewMaker)(Qo::Display& display);

    uint8_t glowEnhancement = 0;
    uint8_t halfResolutionEnhancement = 0;
    Qo::Display* display = nullptr; // owned, as are the context and the graphics object
    Qo::GraphicsContext* graphicsContext = nullptr;
    Qo::Graphics* graphics = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    Qo::FrameBuffer* halfResolutionFrameBuffer = nullptr;
    Qo::FrameBuffer* glowFrameBuffer = nullptr;
    Qo::PostEffect_Glow postEffect;
    Qo::AAResolver aaResolver; // constructed and destroyed here, used by nothing

    // The start-up code connects these: a view maker (a headless view when unset) and the
    // game flow's answers to a resize (GameFlow::reinitialize, then onResolutionChanged).
    ViewMaker viewMaker = nullptr;
    Qo::Delegate<void()> reinitializeFlow;
    Qo::Delegate<void()> onResolutionChanged;

    DisplayManager() {}
    ~DisplayManager();
    DisplayManager(const DisplayManager&) = delete;
    DisplayManager& operator=(const DisplayManager&) = delete;

    // Stores the size, creates the display of that size and activates. False when no view
    // could be made (nothing is drawn then).
    bool initialize(int width, int height);
    // Both enhancements off, the graphics context and graphics object created, uploaded.
    bool activate();
    // Creates the buffers of the enhancements that are on.
    void upload();
    // Gives back the buffers of the enhancements that are on.
    void removeFrom();
    // Rebuilds only when either flag changes: every frame's (false, false) costs nothing.
    void setUseEnhancements(bool glow, bool halfResolution);
    // The glow buffer while the glow is on, else the screen.
    void setMainFrameBuffer();
    // With the glow on: the glow of the glow buffer's picture, composed onto the screen.
    void calculatePostEffect();
    // GL uses no program afterwards.
    void release();
    void onDisplayResized(int width, int height);
    // Gives back the buffers, the glow, the graphics object, the context and the display:
    // the program's exit, while the engine's repositories still live.
    void destroy() { removeAll(); }
    // The size of the table GUI textures: 512 above 1600 pixels on either side, else 256.
    int tableGuiScale() const;

private:
    void addGlow();
    void removeAll();
};

extern DisplayManager displayManager;
