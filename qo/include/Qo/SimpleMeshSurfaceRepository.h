#pragma once

// The registry of simple mesh surfaces (multi-stream mesh geometry, particle emitters,
// dynamic renderables): a slot per surface, and the list of graphics contexts that keep a
// node per slot. Surfaces register while models load on the loader thread and leave on
// either thread, so adding and removing take the registry's mutex.

#include "Qo/PRepository.h"
#include "Qo/Thread.h"

namespace Qo {

class GraphicsContext;

// What stands in a slot: each kind keeps its per-context GL names in the context's node of
// that slot.
class SimpleMeshSurfaceManager {
public:
    virtual ~SimpleMeshSurfaceManager() {}
};

class SimpleMeshSurfaceRepository : public PRepository<SimpleMeshSurfaceManager> {
public:
    GraphicsContext* firstContext = nullptr;
    GraphicsContext* lastContext = nullptr;
    Mutex mutex;

    void registerContext(GraphicsContext& context);
    void unregisterContext(GraphicsContext& context);
    // add and remove under the mutex.
    int addLocked(SimpleMeshSurfaceManager& surface);
    void removeLocked(int slot);
    int getCountLocked();
};

extern SimpleMeshSurfaceRepository simpleMeshSurfaceRepository;

} // namespace Qo
