#pragma once

// The render state through which the engine draws on one graphics context: matrices,
// viewport, current texture, vertex colour, face culling with mirror correction and the
// clear operations. Locked once per frame before anything is drawn.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/Color.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Math.h"

namespace Qo {

class Texture;
namespace Fp {
class Camera;
class Frustum;
} // namespace Fp

enum FillMode { FillMode_Solid = 0, FillMode_Wireframe = 1 };

// The immediate-mode vertex stream: the layout of one vertex in a staging area.
class SimpleGraphicsStreamer {
public:
    uint32_t mask = 0;
    unsigned char staging[256] = {};
    int32_t vertexSize = 0;
    int32_t vertexCount = 0;
    unsigned char* position = nullptr;
    unsigned char* normal = nullptr;
    unsigned char* texCoord = nullptr;
    unsigned char* colour = nullptr;
    DynamicArray<unsigned char> output;
    bool flag = false;

    // Position (12 bytes) for mask bit 7 or 8, normal (12) for bit 5 or 6, colour (4) for
    // bit 4, texture coordinates (8) for bit 0 or 1, in this order.
    void begin(bool flag, unsigned mask);
};

class Graphics {
public:
    GraphicsContext* context;
    int32_t viewport[4]; // x, y from the top of the current target, width, height
    const Texture* texture = nullptr;
    uint32_t shadingMode = 0;
    ColorRgba4u8 colour = {0, 0, 0, 0};
    Matrix_float worldView = Matrix_float::identity;
    FaceCulling faceCulling = FaceCulling_None; // as asked for, before mirror correction
    Matrix_float model = Matrix_float::identity;
    Matrix_float cameraWorld = Matrix_float::identity;
    Matrix_float view = Matrix_float::identity;
    Matrix_float projection = Matrix_float::identity;
    const Fp::Frustum* frustum = nullptr; // the camera's, set by setCamera
    bool glInitialised = false;
    SimpleGraphicsStreamer streamer;

    // The state locked last; null at start.
    static Graphics* m_activeGraphics;

    explicit Graphics(GraphicsContext& ctx);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Makes the context current when another state was active (the first time also
    // setting up GL, past the context's cache), then applies the viewport.
    void lock();
    void unlock() {}

    void setViewport(int x, int y, int width, int height);
    void setClearColor(ColorRgba4u8 colour);
    // Bit 0 colour, bit 1 depth, bit 2 stencil; depth is cleared even while depth writes
    // are off.
    void clear(unsigned mask);
    // Wireframe drawing does not exist in GL ES.
    void setFillMode(FillMode) {}
    void setFaceCulling(FaceCulling culling);
    // Binds the texture's GL object on this context; null binds nothing.
    void setTexture(const Texture* texture);
    void setModelMatrix(const Matrix_float& model);
    // The camera's world matrix and view matrix (each brought up to date once), its frustum
    // and the frustum's projection; worldView follows.
    void setCamera(const Fp::Camera& camera);
    void setColor(const ColorRgba4u8& c) { colour = c; }
    void setVertexAttribArrayEnable(unsigned mask) { context->setVertexAttribArrayEnable(mask); }

    // Immediate-mode drawing has no implementation here: calling it is a programming error.
    void texCoord0_float(float u, float v);
    void normal_float(float x, float y, float z);
    void position_float(float x, float y, float z);
    void end() {}

private:
    void applyFaceCulling();
};

} // namespace Qo
