#pragma once

// An off-screen render target of a graphics context: a colour texture and an optional depth
// buffer. Both textures hold slots in the bitmap repository for the frame buffer's whole
// life; the depth texture only records the depth format, and its bitmap-manager entry
// holds the GL renderbuffer.

#include <cstdint>

#include "Qo/Texture.h"

namespace Qo {

class GraphicsContext;

struct FrameBufferConfig {
    int32_t width = 0;
    int32_t height = 0;
    int32_t reserved = 0;
    int32_t colourFormat = PixelFormat_None; // pixel format of the colour texture, -1 for none
    int32_t depthFormat = PixelFormat_None;  // recorded; the buffer is 16-bit depth; -1 for none
};

class FrameBuffer {
public:
    GraphicsContext* context = nullptr; // null before initialize
    int32_t width = 0;
    int32_t height = 0;
    uint32_t name = 0; // GL framebuffer object
    PlaneTexture colour;
    PlaneTexture depth;

    // Both textures take a slot (and every bitmap manager an entry for it).
    FrameBuffer();
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // Creates the GL objects on ctx and leaves the frame buffer bound.
    void initialize(GraphicsContext& ctx, const FrameBufferConfig& config);
    // Recreates the GL objects on the same context with the new size and the same formats.
    void resize(int width, int height);

private:
    void deleteGlObjects();
};

} // namespace Qo
