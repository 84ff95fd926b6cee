#pragma once

// The view of the program on Linux: an SDL2 window with an OpenGL ES 2 context. The
// screen frame buffer is the window's own; presenting swaps the window.

#include "Qo/GlView.h"

struct SDL_Window;
union SDL_Event;

namespace Qo {

class SdlGlView : public GlView {
public:
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr; // SDL_GLContext

    // A window of the display's size in points; null (with the reason on the console) when
    // SDL cannot make the window or the context.
    static SdlGlView* create(Display& display, const char* title);
    ~SdlGlView() override;

    bool makeCurrent() override;
    void swap() override;
    void* getProcAddress(const char* name) override;

    // Reads the window's point and drawable sizes (scale = drawable / window size) and
    // sets the viewport; the display learns the pixel size.
    bool createSurface();
    void destroySurface() {}

    // Feeds finger and left-button events of this window to the touch handler and remakes
    // the surface when the window's size changes (with m_autoResize); false for every other
    // event.
    bool handleEvent(const SDL_Event& event);

private:
    explicit SdlGlView(Display& display) : GlView(&display) {}
};

} // namespace Qo
