/*
 * Builds the drawing objects in a chain, display to view to graphics context to graphics object,
 * and takes them down in reverse. Two flags decide which off-screen buffers exist: they are
 * created, released and chosen by testing the flags, so flags and buffer pointers must change
 * together. With the glow on, a frame is drawn between setMainFrameBuffer and calculatePostEffect,
 * which moves the picture to the screen. A resize replaces or resizes the buffers before the game
 * flow is told.
 */
#include "App/DisplayManager.h"

#include "Qo/FrameBuffer.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/GraphicsContext.h"
#include "Qo/HeadlessGlView.h"

DisplayManager displayManager;

namespace {

Qo::FrameBufferConfig bufferConfig(int width, int height) {
    Qo::FrameBufferConfig config;
    config.width = width;
    config.height = height;
    config.reserved = 0;
    config.colourFormat = Qo::PixelFormat_RGBA8888;
    config.depthFormat = 89;
    return config;
}

} // namespace

DisplayManager::~DisplayManager() {
    removeAll();
}

// Deletes each object before the one it was constructed from. The pointers end up null, so the
// destructor's deletes do nothing after an earlier destroy().
void DisplayManager::removeAll() {
    // The buffers and the glow go back to the context before it goes.
    if (graphicsContext)
        removeFrom();
    postEffect.destroy();
    delete graphics;
    delete graphicsContext;
    delete display;
    graphics = nullptr;
    graphicsContext = nullptr;
    display = nullptr;
}

bool DisplayManager::initialize(int w, int h) {
    removeAll();
    width = w;
    height = h;
    halfResolutionFrameBuffer = nullptr;
    glowFrameBuffer = nullptr;
    Qo::DisplayConfig config;
    config.width = w;
    config.height = h;
    display = new Qo::Display(config);
    return activate();
}

// Overwrites the context and graphics pointers without freeing them, so initialize clears the old
// ones first. Both flags are zeroed before upload, which therefore creates no buffer here. On
// failure the display stays but the other two remain null.
bool DisplayManager::activate() {
    glowEnhancement = 0;
    halfResolutionEnhancement = 0;
    Qo::GlView* view = viewMaker ? viewMaker(*display) : Qo::HeadlessGlView::create(*display);
    if (!view)
        return false;
    graphicsContext = new Qo::GraphicsContext(*display, view);
    graphics = new Qo::Graphics(*graphicsContext);
    upload();
    return true;
}

// Every rebuild sets the glow amount back to 0, also after a resize, so a caller's own value has
// to be set again.
void DisplayManager::addGlow() {
    glowFrameBuffer = graphicsContext->addFrameBuffer(bufferConfig(width, height));
    postEffect.initialize(*graphicsContext, width, height, 8, Qo::PostEffect_Glow::Type_Glow,
                          Qo::PostEffect_Glow::OwnSource_Reserved);
    postEffect.glowBlurRadius = 3.0f;
    postEffect.glowAmount = 0;
}

void DisplayManager::upload() {
    if (halfResolutionEnhancement) {
        // Integer halves: a 1135 x 641 surface gets a 567 x 320 buffer.
        halfResolutionFrameBuffer = graphicsContext->addFrameBuffer(bufferConfig(width / 2, height / 2));
        Qo::gl->BindTexture(GL_TEXTURE_2D, graphicsContext->textureName(halfResolutionFrameBuffer->colour));
        Qo::gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        Qo::gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    if (glowEnhancement)
        addGlow();
}

void DisplayManager::removeFrom() {
    if (halfResolutionEnhancement && halfResolutionFrameBuffer) {
        graphicsContext->removeFrameBuffer(*halfResolutionFrameBuffer);
        halfResolutionFrameBuffer = nullptr;
    }
    if (glowEnhancement && glowFrameBuffer) {
        graphicsContext->removeFrameBuffer(*glowFrameBuffer);
        postEffect.destroy();
        glowFrameBuffer = nullptr;
    }
}

void DisplayManager::setUseEnhancements(bool glow, bool halfResolution) {
    if (glow == bool(glowEnhancement) && halfResolution == bool(halfResolutionEnhancement))
        return;
    // removeFrom must see the old flags and upload the new ones, so the assignments stay between
    // the two calls.
    removeFrom();
    glowEnhancement = glow;
    halfResolutionEnhancement = halfResolution;
    upload();
}

void DisplayManager::setMainFrameBuffer() {
    if (glowEnhancement && glowFrameBuffer)
        graphicsContext->setFrameBuffer(*glowFrameBuffer);
    else
        graphicsContext->setBackFrameBuffer();
}

void DisplayManager::calculatePostEffect() {
    if (!glowEnhancement || !glowFrameBuffer)
        return;
    postEffect.calculate(*graphics, nullptr, glowFrameBuffer->colour, &glowFrameBuffer->depth);
    graphicsContext->setBackFrameBuffer();
    postEffect.apply(*graphics, glowFrameBuffer->colour, &glowFrameBuffer->depth, glowFrameBuffer->width,
                     glowFrameBuffer->height);
}

void DisplayManager::release() {
    graphicsContext->unbind();
}

void DisplayManager::onDisplayResized(int w, int h) {
    if (glowEnhancement && glowFrameBuffer) {
        graphicsContext->removeFrameBuffer(*glowFrameBuffer);
        glowFrameBuffer = nullptr;
        postEffect.destroy();
    }
    // The new size is stored before addGlow, which reads it for both the buffer and the effect.
    width = w;
    height = h;
    display->width = w;
    display->height = h;
    display->resized = 1;
    if (halfResolutionEnhancement && halfResolutionFrameBuffer)
        halfResolutionFrameBuffer->resize(w / 2, h / 2);
    if (glowEnhancement)
        addGlow();
    reinitializeFlow();
    onResolutionChanged();
}

int DisplayManager::tableGuiScale() const {
    // The limit itself still counts as small: 1600 x 900 gives 256, 1601 x 900 gives 512.
    return width > 1600 || height > 1600 ? 512 : 256;
}
