#pragma once

// Second phase of bringing resources in: GPU resources are put on every graphics context in
// slices that fit a time budget, on the thread that owns the contexts.

#include "Qo/Array.h"
#include "Qo/Time.h"

namespace Qo {

class GraphicsContext;
class GraphicsResource;

class UploadRepository {
public:
    static constexpr int maxGraphicsContexts = 8; // one bit of a mask each

    GraphicsContext* graphicsContexts[maxGraphicsContexts] = {};
    int graphicsContextCount = 0;
    DynamicArray<GraphicsResource*> resources; // not owned; a resource may be listed twice
    DynamicArray<unsigned char> servedMasks;   // bit j: the resource is on context j

    UploadRepository() {}
    UploadRepository(const UploadRepository&) = delete;
    UploadRepository& operator=(const UploadRepository&) = delete;

    // Served nowhere yet.
    void add(GraphicsResource& resource);
    // A ninth context is a programming error.
    void addGraphicsContext(GraphicsContext& context);
    void removeAllGraphicsContexts() { graphicsContextCount = 0; }
    // Forgets every resource and mask; the capacity stays.
    void removeAll();

    // Puts every resource on every context; false when the budget (engine time units, read
    // from the uptime clock after each upload) ran out first. Each call with work left makes
    // at least one upload. A negative budget means no limit.
    bool upload(SmallTime budget, bool flag);
    // The reverse: true when no resource is left on any context.
    bool removeFrom(SmallTime budget);
    void swap(UploadRepository& other);
};

} // namespace Qo
