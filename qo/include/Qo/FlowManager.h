#pragma once

// Replaces the running flow object (a menu, a splash screen, a table) by a new one without
// stopping the frame loop: the new object registers and loads its files on a loader thread,
// the main thread uploads its GPU resources a slice per frame, and only then is the old
// object destroyed and the new one made current.

#include <pthread.h>

#include "Qo/Array.h"
#include "Qo/LoadEvents_Uploader.h"
#include "Qo/Loadable.h"
#include "Qo/Thread.h"
#include "Qo/Time.h"
#include "Qo/UploadRepository.h"

namespace Qo {

class GraphicsContext;

class FlowObject {
public:
    virtual ~FlowObject() {}
    // Loader thread: registers what must be loaded; nonzero means it cannot be prepared.
    virtual int addTo(LoadRepository& repository) = 0;
    // Loader thread, after loading: builds the object and lists its GPU resources.
    virtual void initialize(UploadRepository& repository) = 0;
    // Main thread, right after the object became current.
    virtual void upload() {}
    virtual void postInitialize() = 0;
    // Main thread, when the object stops being current.
    virtual void removeFrom() {}
    // Main thread, before deletion: after removeFrom for a current object, alone for one
    // whose change failed or was cancelled.
    virtual void destroy() = 0;
};

class FlowManager {
public:
    static constexpr int maxGraphicsContexts = 4;

    enum State {
        State_Idle = 0,
        State_Loading = 1,
        State_PrepareFailed = 2,
        State_Cancelled = 3,
        State_Loaded = 4,
        State_Initializing = 5,
        State_Initialized = 6,
        State_Uploading = 7,
    };
    enum Result {
        Result_Idle = 0,
        Result_Busy = 1,
        Result_Done = 2,
        Result_Failed = 3,
        Result_Cancelled = 4,
    };

    GraphicsContext* graphicsContexts[maxGraphicsContexts] = {};
    int graphicsContextCount = 0;
    int state = State_Idle; // written by both threads under stateMutex
    Mutex stateMutex;
    pthread_mutex_t goMutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t goCondition = PTHREAD_COND_INITIALIZER;
    pthread_cond_t stateCondition = PTHREAD_COND_INITIALIZER; // with stateMutex: the state changed
    bool go = false; // set by the main thread, consumed by the loader thread
    // Set for a run on a fixed frame time: a step of the loader thread (loading, then building
    // the object) does not start during the frame that asks for it but in awaitLoaderStep, at
    // the frame's end, so that no frame runs beside the loader and the frame alone decides what
    // a frame sees.
    bool stepsBetweenFrames = false;
    LoadEvents_Uploader loadEvents; // its cancel flag is the change's
    Thread loaderThread;
    LoadRepository loadRepository;     // filled by the new object's addTo
    UploadRepository incomingUploads;  // filled by the new object's initialize
    UploadRepository currentUploads;   // the current object's GPU resources
    SmallTime uploadBudget = 16777216; // per frame; 1 s
    int addToResult = 0;
    bool uploadFlag = true;
    DynamicArray<int> previousEarlyUploads; // slots uploaded early during the previous change
    FlowObject* current = nullptr;          // owned
    FlowObject* next = nullptr;             // owned from change on

    FlowManager() {}
    // Neither joins a thread nor destroys the flow objects.
    ~FlowManager();
    FlowManager(const FlowManager&) = delete;
    FlowManager& operator=(const FlowManager&) = delete;

    // At most maxGraphicsContexts; a fifth is a programming error.
    void addGraphicsContext(GraphicsContext& context);
    void removeAllGraphicsContexts();

    // Starts a change to the object, which the manager owns from now on. Calling it while a
    // change runs is a programming error. Returns the thread creation's result: when the
    // loader thread cannot start, the object is destroyed and deleted and nothing changes.
    int change(FlowObject& object);
    bool isChanging();
    // Asks the loading to stop; no effect once everything is loaded.
    void stopChange() { loadEvents.requestCancel(); }
    // One main-thread step per frame; a Result.
    int process();
    // The loader thread is working on a step of the change (loading, or building the object
    // after the main thread let it go).
    bool isLoaderBusy() {
        const int s = readState();
        return s == State_Loading || s == State_Initializing;
    }
    // Main thread, between frames: starts the step the frame asked for (stepsBetweenFrames)
    // and waits until the loader thread is done with the step it works on.
    void awaitLoaderStep();

private:
    static void loaderProcedure(void* manager);
    void runLoader();
    void setState(int value);
    int readState();
    // Joins the loader and gets rid of the object whose change did not complete.
    int abandonChange(int result);
    void updateManagers();
    void swapIn();
    void signalGo();

    bool startPending = false; // stepsBetweenFrames: the loader thread is to start
    bool goPending = false;    // stepsBetweenFrames: the loader thread is to build the object
};

} // namespace Qo
