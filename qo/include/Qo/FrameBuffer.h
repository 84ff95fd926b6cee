#pragma once

// An off-screen render target of a graphics context. Creating, resizing and destroying
// one come with the texture classes; the context reads its size here.

#include <cstdint>

namespace Qo {

class GraphicsContext;

class FrameBuffer {
public:
    GraphicsContext* context = nullptr; // null before initialize
    int32_t width = 0;
    int32_t height = 0;
    uint32_t name = 0; // GL framebuffer object
};

} // namespace Qo
