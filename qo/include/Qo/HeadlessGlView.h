#pragma once

// A view without a window: an OpenGL ES 2 context on the process's surfaceless EGL
// display, drawing into a frame buffer object whose RGBA8 renderbuffer stands for the
// screen. Presenting waits until the frame is drawn. Serves tests and machines without a
// display server.

#include "Qo/GlView.h"

namespace Qo {

// The process's one surfaceless EGL display (an EGLDisplay), initialised at first use and
// never terminated (Mesa leaks there); null when EGL offers none.
void* eglSurfacelessDisplay();

class HeadlessGlView : public GlView {
public:
    void* m_context = nullptr; // EGLContext
    float m_scale;

    // A view of the display's size at the given content scale (the surface has the size
    // times the scale in pixels), its context current; null when no context or surface
    // could be made.
    static HeadlessGlView* create(Display& display, float scale = 1);
    ~HeadlessGlView() override;

    bool makeCurrent() override;
    void swap() override;
    void* getProcAddress(const char* name) override;

    bool createSurface();
    void destroySurface();

private:
    HeadlessGlView(Display& display, float scale) : GlView(&display), m_scale(scale) {}
};

} // namespace Qo
