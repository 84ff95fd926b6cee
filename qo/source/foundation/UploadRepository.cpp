#include "Qo/UploadRepository.h"

#include "Qo/Fatal.h"
#include "Qo/GraphicsResource.h"

namespace Qo {

void UploadRepository::add(GraphicsResource& resource) {
    resources.add(&resource);
    servedMasks.add((unsigned char)0);
}

void UploadRepository::addGraphicsContext(GraphicsContext& context) {
    if (graphicsContextCount >= maxGraphicsContexts)
        fatal("UploadRepository: more than 8 graphics contexts");
    graphicsContexts[graphicsContextCount++] = &context;
}

void UploadRepository::removeAll() {
    resources.removeAll();
    servedMasks.removeAll();
}

// The bit is set before the call and the clock is read only after it, so a call with work
// left always makes progress, whatever the budget.
bool UploadRepository::upload(SmallTime budget, bool flag) {
    BigTime start;
    start.setToUptime();
    for (int i = 0; i < resources.count; ++i) {
        for (int j = 0; j < graphicsContextCount; ++j) {
            const unsigned char bit = (unsigned char)(1u << j);
            if (servedMasks[i] & bit)
                continue;
            servedMasks[i] |= bit;
            resources[i]->upload(*graphicsContexts[j], flag);
            if (budget.value >= 0) {
                BigTime now;
                now.setToUptime();
                if (now.value - start.value > budget.value)
                    return false;
            }
        }
    }
    return true;
}

bool UploadRepository::removeFrom(SmallTime budget) {
    BigTime start;
    start.setToUptime();
    for (int i = 0; i < resources.count; ++i) {
        for (int j = 0; j < graphicsContextCount; ++j) {
            const unsigned char bit = (unsigned char)(1u << j);
            if (!(servedMasks[i] & bit))
                continue;
            servedMasks[i] &= (unsigned char)~bit;
            resources[i]->removeFrom(*graphicsContexts[j]);
            if (budget.value >= 0) {
                BigTime now;
                now.setToUptime();
                if (now.value - start.value > budget.value)
                    return false;
            }
        }
    }
    return true;
}

void UploadRepository::swap(UploadRepository& other) {
    for (int j = 0; j < maxGraphicsContexts; ++j)
        Qo::swap(graphicsContexts[j], other.graphicsContexts[j]);
    Qo::swap(graphicsContextCount, other.graphicsContextCount);
    DynamicArray<GraphicsResource*> resourcesHeld(static_cast<DynamicArray<GraphicsResource*>&&>(resources));
    resources = static_cast<DynamicArray<GraphicsResource*>&&>(other.resources);
    other.resources = static_cast<DynamicArray<GraphicsResource*>&&>(resourcesHeld);
    DynamicArray<unsigned char> masksHeld(static_cast<DynamicArray<unsigned char>&&>(servedMasks));
    servedMasks = static_cast<DynamicArray<unsigned char>&&>(other.servedMasks);
    other.servedMasks = static_cast<DynamicArray<unsigned char>&&>(masksHeld);
}

} // namespace Qo
