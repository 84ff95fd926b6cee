/*
 * Holds texture loading back while too much decoded data sits in main memory. The loading side
 * waits in onTextureLoadBegin and queues finished indices; uploadTextures drains the queue,
 * uploads to each context and frees the main memory copy, which lets the loader go on. With
 * noLimit neither callback does anything, so nothing is queued.
 */
#include "Qo/LoadEvents_Uploader.h"

#include "Qo/BitmapManager.h"
#include "Qo/Texture.h"

namespace Qo {

void LoadEvents_Uploader::initialize() {
    MutexLock lock(finishedMutex);
    finished.removeAll();
    requestCancel(false);
}

void LoadEvents_Uploader::onTextureLoadBegin(int) {
    if (mainMemoryLimit == noLimit)
        return;
    auto belowLimit = [this] {
        MutexLock lock(mainMemoryMutex);
        return bitmapRepository.sizeInMainMemory() < mainMemoryLimit;
    };
    // The mutex is held only for each size check, not during the sleep, so uploadTextures can take
    // it to free memory.
    while (!belowLimit()) {
        if (isCancelRequested())
            return;
        sleep(BigTime(pollInterval));
    }
}

void LoadEvents_Uploader::onTextureLoadFinished(int textureIndex) {
    if (mainMemoryLimit == noLimit)
        return;
    MutexLock lock(finishedMutex);
    finished.add(textureIndex);
}

void LoadEvents_Uploader::uploadTextures(StaticArrayBase<GraphicsContext*> contexts) {
    for (;;) {
        int index;
        {
            MutexLock lock(finishedMutex);
            if (finished.isEmpty())
                return;
            index = finished.getLast();
            finished.remove();
        }
        // The loader adds slots without sizing the managers.
        bitmapRepository.updateBitmapManagers();
        Texture* texture = bitmapRepository.texture(index);
        if (!texture) // a failed load before the repository had its missing texture
            continue;
        for (GraphicsContext* context : contexts) {
            texture->upload(*context, false);
            uploaded.add(index);
        }
        MutexLock lock(mainMemoryMutex);
        texture->freeFromMainMemory();
    }
}

} // namespace Qo
