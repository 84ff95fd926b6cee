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

namespace {

// Calls step(i, j) for every resource i and context j in order (the counts are read afresh
// on each pass); step returns whether it did work, and only then is the clock read, so a call
// with work left always makes progress, whatever the budget. False once more than the budget
// has passed; a negative budget has no limit.
template <class Step>
bool forEachPairWithin(const UploadRepository& repository, SmallTime budget, Step step) {
    BigTime start;
    start.setToUptime();
    for (int i = 0; i < repository.resources.count; ++i) {
        for (int j = 0; j < repository.graphicsContextCount; ++j) {
            if (!step(i, j) || budget.value < 0)
                continue;
            BigTime now;
            now.setToUptime();
            if (now.value - start.value > budget.value)
                return false;
        }
    }
    return true;
}

} // namespace

// The bit is set before the call; the clock is read only after it.
bool UploadRepository::upload(SmallTime budget, bool flag) {
    return forEachPairWithin(*this, budget, [&](int i, int j) {
        const unsigned char bit = (unsigned char)(1u << j);
        if (servedMasks[i] & bit)
            return false;
        servedMasks[i] |= bit;
        resources[i]->upload(*graphicsContexts[j], flag);
        return true;
    });
}

bool UploadRepository::removeFrom(SmallTime budget) {
    return forEachPairWithin(*this, budget, [&](int i, int j) {
        const unsigned char bit = (unsigned char)(1u << j);
        if (!(servedMasks[i] & bit))
            return false;
        servedMasks[i] &= (unsigned char)~bit;
        resources[i]->removeFrom(*graphicsContexts[j]);
        return true;
    });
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
