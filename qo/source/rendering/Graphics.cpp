/*
 * Keeps the drawing state of one Graphics object, with its viewport, matrices, texture and
 * culling, and passes changes on to GL or to the context. lock must come before drawing: it makes
 * the context current and, the first time, sets the GL defaults. The model and view matrices
 * combine into worldView, whose handedness decides which faces are culled. The immediate mode
 * calls end in fatal.
 */
#include "Qo/Graphics.h"

#include "Qo/Camera.h"
#include "Qo/Fatal.h"
#include "Qo/GlDispatch.h"
#include "Qo/Texture.h"

namespace Qo {

Graphics* Graphics::m_activeGraphics = nullptr;

namespace {

// The sign is what matters: it is negative when the transform mirrors.
float upperDeterminant(const Matrix_float& m) {
    return m.m[0] * (m.m[5] * m.m[10] - m.m[6] * m.m[9]) - m.m[1] * (m.m[4] * m.m[10] - m.m[6] * m.m[8]) +
           m.m[2] * (m.m[4] * m.m[9] - m.m[5] * m.m[8]);
}

} // namespace

// Packs the wanted components into staging in a fixed order and leaves the others null. Mask 0x193
// puts position at 0, colour at 12 and texCoord at 16, for a vertex size of 24.
void SimpleGraphicsStreamer::begin(bool flag_, unsigned mask_) {
    flag = flag_;
    mask = mask_;
    output.removeAll();
    int size = 0;
    auto place = [&](unsigned char*& component, bool present, int bytes) {
        component = present ? staging + size : nullptr;
        if (present)
            size += bytes;
    };
    place(position, (mask & 0x180) != 0, 12);
    place(normal, (mask & 0x60) != 0, 12);
    place(colour, (mask & 0x10) != 0, 4);
    place(texCoord, (mask & 0x3) != 0, 8);
    vertexSize = size;
    vertexCount = 0;
}

Graphics::Graphics(GraphicsContext& ctx) : context(&ctx) {
    viewport[0] = 0;
    viewport[1] = 0;
    viewport[2] = ctx.display.width;
    viewport[3] = ctx.display.height;
}

Graphics::~Graphics() {
    // Otherwise a later Graphics at the same address would pass for active, and lock would skip
    // its setup.
    if (m_activeGraphics == this)
        m_activeGraphics = nullptr;
}

void Graphics::lock() {
    if (m_activeGraphics != this) {
        context->makeCurrent();
        m_activeGraphics = this;
        if (!glInitialised) {
            // Past the cache on purpose: the next syncCachedStates realigns culling and blending.
            gl->Disable(GL_CULL_FACE);
            gl->Disable(GL_BLEND);
            gl->DepthFunc(GL_LEQUAL);
            shadingMode = 1;
            gl->BlendFunc(GL_SRC_ALPHA, GL_ZERO);
            glInitialised = true;
        }
    }
    // Sent on every lock, because the GL value depends on the height of the current target.
    setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void Graphics::setViewport(int x, int y, int width, int height) {
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    // Callers count y from the top, GL from the bottom: y = 10 and height 100 on a target 480 high
    // give 370.
    gl->Viewport(x, context->currentTargetHeight() - y - height, width, height);
}

void Graphics::setClearColor(ColorRgba4u8 c) {
    gl->ClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void Graphics::clear(unsigned mask) {
    GLbitfield bits = 0;
    if (mask & 1)
        bits |= GL_COLOR_BUFFER_BIT;
    if (mask & 2)
        bits |= GL_DEPTH_BUFFER_BIT;
    if (mask & 4)
        bits |= GL_STENCIL_BUFFER_BIT;
    context->clear(bits);
}

void Graphics::setFaceCulling(FaceCulling culling) {
    if (culling == faceCulling)
        return;
    faceCulling = culling;
    applyFaceCulling();
}

// Swaps the two low bits under a mirroring transform: 1 becomes 2 and 2 becomes 1, while 0 and 3
// stay.
void Graphics::applyFaceCulling() {
    unsigned c = unsigned(faceCulling);
    // A mirroring transform turns the faces round: back and front swap, none stays.
    if (upperDeterminant(worldView) < 0)
        c = ((c << 1) | (c >> 1)) & 3;
    context->setFaceCulling_(FaceCulling(c));
}

void Graphics::setTexture(const Texture* t) {
    if (t == texture)
        return;
    texture = t;
    // Null forgets the texture but leaves the GL binding alone.
    if (!t)
        return;
    gl->BindTexture(GL_TEXTURE_2D, context->textureName(*t));
}

void Graphics::setModelMatrix(const Matrix_float& m) {
    model = m;
    // The model transform applies first, then the view. The result may have changed handedness, so
    // culling is worked out again.
    multiply(&worldView, &view, &model);
    applyFaceCulling();
}

void Graphics::setCamera(const Fp::Camera& camera) {
    cameraWorld = camera.currentWorldMatrix();
    view = camera.currentViewMatrix();
    // Only a pointer to the frustum is kept, so it must outlive its use here. The projection is a
    // snapshot, and later changes to the frustum need another setCamera.
    frustum = &camera.frustum();
    frustum->load_openGl(projection);
    multiply(&worldView, &view, &model);
}

void Graphics::texCoord0_float(float, float) {
    fatal("Graphics::texCoord0_float: immediate mode does not exist on this platform");
}

void Graphics::normal_float(float, float, float) {
    fatal("Graphics::normal_float: immediate mode does not exist on this platform");
}

void Graphics::position_float(float, float, float) {
    fatal("Graphics::position_float: immediate mode does not exist on this platform");
}

} // namespace Qo
