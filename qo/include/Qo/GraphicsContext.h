#pragma once

namespace Qo {

// One GL context with its per-context managers. Resources are put on a context and taken
// off it by the context's address; the context's own state comes with the rendering layer.
class GraphicsContext {
public:
    GraphicsContext() {}
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;
};

} // namespace Qo
