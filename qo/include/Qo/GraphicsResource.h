#pragma once

namespace Qo {

class GraphicsContext;

// Anything that can be put on a graphics context: textures, materials.
class GraphicsResource {
public:
    // Contexts that currently hold the resource's GPU object.
    unsigned uploadedContextCount = 0;

    GraphicsResource() {}
    virtual ~GraphicsResource() {}

    // flag is the resource's own option, passed through unchanged by the callers.
    virtual void upload(GraphicsContext& context, bool flag) = 0;
    virtual void removeFrom(GraphicsContext& context) = 0;
    // Drops the main-memory copy of the data.
    virtual void freeFromMainMemory() {}
};

// A resource brought up to date on a context once per frame (a skinned mesh's skeleton).
class UpdateableGraphicsResource : public GraphicsResource {
public:
    virtual void updateOn(GraphicsContext& context) = 0;
};

} // namespace Qo
