#pragma once

// The load events of a flow change: the texture loader on the loader thread may wait while
// too many decoded textures sit in main memory, and the main thread uploads the textures
// finished so far and frees their main-memory copies. With the default limit nothing waits
// and nothing is uploaded early.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/Loadable.h"
#include "Qo/Thread.h"

namespace Qo {

class GraphicsContext;

class LoadEvents_Uploader : public LoadEvents {
public:
    static constexpr int32_t noLimit = 2147483647;

    Mutex finishedMutex;               // guards finished
    Mutex mainMemoryMutex;             // the loader's size query against the main thread's freeing
    DynamicArray<int> finished;        // bitmap-repository slots waiting for an early upload
    int32_t pollInterval = 24576;      // engine time units between checks of the memory size
    int32_t mainMemoryLimit = noLimit; // bytes
    DynamicArray<int> uploaded;        // uploaded early: one entry per slot and context served

    LoadEvents_Uploader() {}

    // Empties the finished list and clears the cancel flag.
    void initialize();

    // Loader thread: returns once the repository's main-memory size is below the limit, or
    // the cancel flag is set.
    void onTextureLoadBegin(int textureIndex) override;
    // Loader thread: records the slot for an early upload (not with the default limit).
    void onTextureLoadFinished(int textureIndex) override;

    // Main thread: uploads the finished textures, newest first, to every context, and frees
    // each one's main-memory copy.
    void uploadTextures(StaticArrayBase<GraphicsContext*> contexts);
};

} // namespace Qo
