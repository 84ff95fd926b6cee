#include "Qo/HeadlessGlView.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>

#include "Qo/GlDispatch.h"
#include "Qo/GraphicsContext.h"

namespace Qo {

void* eglSurfacelessDisplay() {
    static EGLDisplay display = [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            return EGL_NO_DISPLAY;
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor))
            return EGL_NO_DISPLAY;
        return d;
    }();
    return display == EGL_NO_DISPLAY ? nullptr : display;
}

HeadlessGlView* HeadlessGlView::create(Display& display, float scale) {
    EGLDisplay egl = eglSurfacelessDisplay();
    if (!egl || !eglBindAPI(EGL_OPENGL_ES_API))
        return nullptr;
    // No configuration: the context only ever draws into frame buffer objects.
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(egl, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        std::fprintf(stderr, "No OpenGL ES 2 context on the surfaceless display (EGL error 0x%x)\n",
                     eglGetError());
        return nullptr;
    }
    HeadlessGlView* view = new HeadlessGlView(display, scale);
    view->m_context = context;
    if (!view->createSurface()) {
        delete view;
        return nullptr;
    }
    return view;
}

HeadlessGlView::~HeadlessGlView() {
    EGLDisplay egl = eglSurfacelessDisplay();
    destroySurface();
    if (eglGetCurrentContext() == m_context)
        eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(egl, m_context);
}

bool HeadlessGlView::makeCurrent() {
    if (eglGetCurrentContext() == m_context)
        return true;
    if (eglMakeCurrent(eglSurfacelessDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, m_context))
        return true;
    std::fprintf(stderr, "Failed to set current context %p in %s\n", m_context, __func__);
    return false;
}

void HeadlessGlView::swap() {
    // A window's swap hands the frame to the driver and waits for a buffer to draw the next one
    // in. Nothing presents this view's frames: without a wait a software driver keeps binning
    // frame after frame of commands it has not drawn, a few hundred kilobytes each, until its
    // scene memory is full, and a frame's time would not include its drawing.
    gl->Finish();
}

void* HeadlessGlView::getProcAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

bool HeadlessGlView::createSurface() {
    if (!makeCurrent())
        return false;
    const int width = int(float(m_Display->width) * m_scale);
    const int height = int(float(m_Display->height) * m_scale);
    gl->GenFramebuffers(1, &m_frameBuffer);
    gl->BindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    gl->GenRenderbuffers(1, &m_renderBuffer);
    gl->BindRenderbuffer(GL_RENDERBUFFER, m_renderBuffer);
    // The renderbuffer's storage stands in for the layer of a window.
    gl->RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    GLint pixelWidth = 0, pixelHeight = 0;
    gl->GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &pixelWidth);
    gl->GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &pixelHeight);
    if (pixelWidth <= 0 || pixelHeight <= 0) {
        destroySurface();
        return false;
    }
    gl->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderBuffer);
    gl->GenRenderbuffers(1, &m_depthBuffer);
    gl->BindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
    gl->RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, pixelWidth, pixelHeight);
    gl->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
    gl->GenFramebuffers(1, &m_colourFrameBuffer);
    gl->BindFramebuffer(GL_FRAMEBUFFER, m_colourFrameBuffer);
    gl->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderBuffer);
    gl->BindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    gl->Viewport(0, 0, pixelWidth, pixelHeight);
    gl->Scissor(0, 0, pixelWidth, pixelHeight);
    surfaceCreated(pixelWidth, pixelHeight, float(m_Display->width), float(m_Display->height), m_scale);
    return true;
}

void HeadlessGlView::destroySurface() {
    // The names belong to this view's context; whichever context was current stays so.
    const EGLContext previous = eglGetCurrentContext();
    if (!makeCurrent())
        return;
    if (m_depthBuffer)
        gl->DeleteRenderbuffers(1, &m_depthBuffer);
    if (m_renderBuffer)
        gl->DeleteRenderbuffers(1, &m_renderBuffer);
    if (m_colourFrameBuffer)
        gl->DeleteFramebuffers(1, &m_colourFrameBuffer);
    if (m_frameBuffer)
        gl->DeleteFramebuffers(1, &m_frameBuffer);
    m_depthBuffer = m_renderBuffer = m_frameBuffer = m_colourFrameBuffer = 0;
    if (previous != m_context)
        eglMakeCurrent(eglSurfacelessDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, previous);
}

} // namespace Qo
