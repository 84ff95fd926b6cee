#pragma once

// Stand-in for the engine's flow manager until it is built: the same operations and
// results, reduced to what the game flow uses. The loader thread runs the new object's
// addTo, loads its load repository and runs its initialize; the main thread then swaps it
// in, uploading the incoming resources within the budget per frame. GameFlow derives from
// this class only; when the engine's flow manager arrives it takes this class's place.

#include <atomic>

#include "Qo/Loadable.h"
#include "Qo/Thread.h"
#include "Qo/UploadRepository.h"

class FlowObjectStandIn {
public:
    virtual ~FlowObjectStandIn() {}
    // Loader thread: nonzero when the object cannot be prepared.
    virtual int addTo(Qo::LoadRepository& repository) = 0;
    // Loader thread, after loading.
    virtual void initialize(Qo::UploadRepository& repository) = 0;
    // Main thread, once the object is current.
    virtual void upload() {}
    virtual void postInitialize() = 0;
    // Main thread, when it stops being current (before destroy).
    virtual void removeFrom() {}
    virtual void destroy() = 0;
};

class FlowManagerStandIn {
public:
    Qo::SmallTime uploadBudget = Qo::SmallTime(int32_t(Qo::bigTimeUnitsPerSecond));
    Qo::LoadRepository loadRepository;
    Qo::UploadRepository incoming;
    Qo::UploadRepository uploaded;

    FlowManagerStandIn() {}
    ~FlowManagerStandIn();
    FlowManagerStandIn(const FlowManagerStandIn&) = delete;
    FlowManagerStandIn& operator=(const FlowManagerStandIn&) = delete;

    void addGraphicsContext(Qo::GraphicsContext& context);
    void removeAllGraphicsContexts();
    // Owns the object from now on; the result of starting the loader thread (nonzero: the
    // object was destroyed and deleted, nothing changes). Calling it while changing is a
    // programming error.
    int change(FlowObjectStandIn& next);
    bool isChanging() const { return m_next != nullptr; }
    // Asks the loader to stop after addTo.
    void stopChange() { m_stop.store(true); }
    // 0 idle, 1 busy, 2 done, 3 addTo failed, 4 stopped.
    int process();
    FlowObjectStandIn* current() const { return m_current; }

private:
    enum State { Loading, Failed, Stopped, Initialized };
    static void loader(void* self);
    void deleteObject(FlowObjectStandIn*& object);

    Qo::Thread m_thread;
    std::atomic<int> m_state{Loading};
    std::atomic<bool> m_stop{false};
    bool m_joined = false;
    FlowObjectStandIn* m_current = nullptr;
    FlowObjectStandIn* m_next = nullptr;
};
