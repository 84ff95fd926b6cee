#include "Qo/FlowManager.h"

#include "Qo/BitmapManager.h"
#include "Qo/Fatal.h"
#include "Qo/GraphicsContext.h"
#include "Qo/MaterialManager.h"
#include "Qo/Texture.h"

namespace Qo {

FlowManager::~FlowManager() {
    pthread_cond_destroy(&goCondition);
    pthread_cond_destroy(&stateCondition);
    pthread_mutex_destroy(&goMutex);
}

void FlowManager::addGraphicsContext(GraphicsContext& context) {
    if (graphicsContextCount >= maxGraphicsContexts)
        fatal("FlowManager: more than 4 graphics contexts");
    graphicsContexts[graphicsContextCount++] = &context;
    incomingUploads.addGraphicsContext(context);
    currentUploads.addGraphicsContext(context);
}

void FlowManager::removeAllGraphicsContexts() {
    graphicsContextCount = 0;
    incomingUploads.removeAllGraphicsContexts();
    currentUploads.removeAllGraphicsContexts();
}

void FlowManager::setState(int value) {
    MutexLock lock(stateMutex);
    state = value;
    pthread_cond_broadcast(&stateCondition);
}

int FlowManager::readState() {
    MutexLock lock(stateMutex);
    return state;
}

int FlowManager::change(FlowObject& object) {
    if (isChanging())
        fatal("FlowManager::change while a change runs");
    next = &object;
    loadEvents.initialize();
    // The manager now holds what was uploaded early during the previous change; the load
    // events start this one with an empty list.
    previousEarlyUploads.removeAll();
    {
        MutexLock lock(loadEvents.finishedMutex);
        DynamicArray<int> held(static_cast<DynamicArray<int>&&>(previousEarlyUploads));
        previousEarlyUploads = static_cast<DynamicArray<int>&&>(loadEvents.uploaded);
        loadEvents.uploaded = static_cast<DynamicArray<int>&&>(held);
    }
    // Loading from here on, so that no frame between this call and the loader's start reads
    // the idle state.
    setState(State_Loading);
    if (stepsBetweenFrames) {
        startPending = true;
        return 0;
    }
    const int result = loaderThread.create(loaderProcedure, this);
    if (result != 0) {
        setState(State_Idle);
        next = nullptr;
        object.destroy();
        delete &object;
    }
    return result;
}

bool FlowManager::isChanging() {
    return next != nullptr || readState() != State_Idle;
}

void FlowManager::loaderProcedure(void* manager) {
    static_cast<FlowManager*>(manager)->runLoader();
}

void FlowManager::runLoader() {
    setState(State_Loading);
    const int prepared = next->addTo(loadRepository);
    if (prepared != 0) {
        MutexLock lock(stateMutex);
        addToResult = prepared;
        state = State_PrepareFailed;
        pthread_cond_broadcast(&stateCondition);
        return;
    }
    if (loadEvents.isCancelRequested()) {
        setState(State_Cancelled);
        return;
    }
    // A file that does not load fails the preparation like addTo does; a texture that does
    // not load shows the missing texture instead.
    if (!loadRepository.load_(&loadEvents, false)) {
        setState(State_PrepareFailed);
        return;
    }
    bitmapRepository.loadTextures_(&loadEvents, false);
    if (loadEvents.isCancelRequested()) {
        setState(State_Cancelled);
        return;
    }

    setState(State_Loaded);
    pthread_mutex_lock(&goMutex);
    while (!go)
        pthread_cond_wait(&goCondition, &goMutex);
    go = false;
    pthread_mutex_unlock(&goMutex);

    next->initialize(incomingUploads);
    setState(State_Initialized);
}

void FlowManager::updateManagers() {
    bitmapRepository.updateBitmapManagers();
    materialRepository.updateMaterialManagers();
}

int FlowManager::abandonChange(int result) {
    loaderThread.join();
    // What addTo registered must not outlive the object.
    loadRepository.removeAll();
    next->destroy();
    delete next;
    next = nullptr;
    setState(State_Idle);
    return result;
}

int FlowManager::process() {
    switch (readState()) {
    case State_Idle:
        return Result_Idle;
    case State_Loading:
        loadEvents.uploadTextures(StaticArrayBase<GraphicsContext*>(graphicsContexts, graphicsContextCount));
        return Result_Busy;
    case State_PrepareFailed:
        return abandonChange(Result_Failed);
    case State_Cancelled:
        return abandonChange(Result_Cancelled);
    case State_Loaded:
        updateManagers();
        setState(State_Initializing);
        if (stepsBetweenFrames)
            goPending = true;
        else
            signalGo();
        return Result_Busy;
    case State_Initializing:
        return Result_Busy;
    case State_Initialized:
        loaderThread.join();
        setState(State_Uploading);
        updateManagers();
        return Result_Busy;
    default: // State_Uploading
        if (!incomingUploads.upload(uploadBudget, uploadFlag))
            return Result_Busy;
        swapIn();
        setState(State_Idle);
        return Result_Done;
    }
}

void FlowManager::signalGo() {
    pthread_mutex_lock(&goMutex);
    go = true;
    pthread_cond_signal(&goCondition);
    pthread_mutex_unlock(&goMutex);
}

void FlowManager::awaitLoaderStep() {
    if (startPending) {
        startPending = false;
        // Nothing started: the change fails at the next process as a failed preparation does.
        if (loaderThread.create(loaderProcedure, this) != 0) {
            setState(State_PrepareFailed);
            return;
        }
    } else if (goPending) {
        goPending = false;
        signalGo();
    }
    MutexLock lock(stateMutex);
    while (state == State_Loading || state == State_Initializing)
        pthread_cond_wait(&stateCondition, stateMutex.native());
}

void FlowManager::swapIn() {
    for (int j = 0; j < graphicsContextCount; ++j)
        graphicsContexts[j]->unbind();
    currentUploads.removeFrom(-1);
    if (current) {
        current->removeFrom();
        current->destroy();
        delete current;
    }
    current = next;
    next = nullptr;
    // One entry per upload, written context by context for each texture: each is matched
    // by one removal from the context it went to.
    for (int k = 0; graphicsContextCount > 0 && k < previousEarlyUploads.getCount(); ++k) {
        Texture* texture = bitmapRepository.texture(previousEarlyUploads[k]);
        if (texture)
            texture->removeFrom(*graphicsContexts[k % graphicsContextCount]);
    }
    materialRepository.cleanup();
    bitmapRepository.cleanup();
    current->upload();
    current->postInitialize();
    updateManagers();
    incomingUploads.upload(-1, uploadFlag);
    incomingUploads.swap(currentUploads);
    // Now the old object's resources, already removed.
    incomingUploads.removeAll();
}

} // namespace Qo
