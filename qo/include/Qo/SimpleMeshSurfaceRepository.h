#pragma once

// The registry of simple mesh surfaces (particle emitters, dynamic renderables): a slot
// per surface, and the list of graphics contexts that keep a node per slot.

#include "Qo/PRepository.h"

namespace Qo {

class GraphicsContext;
class SimpleMeshSurfaceManager;

class SimpleMeshSurfaceRepository : public PRepository<SimpleMeshSurfaceManager> {
public:
    GraphicsContext* firstContext = nullptr;
    GraphicsContext* lastContext = nullptr;

    void registerContext(GraphicsContext& context);
    void unregisterContext(GraphicsContext& context);
};

extern SimpleMeshSurfaceRepository simpleMeshSurfaceRepository;

} // namespace Qo
