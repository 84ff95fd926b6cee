/*
 * Replaces the current flow object while frames go on: a loader thread prepares the next object
 * and the main thread polls for it. The shared state value divides the work: while it says
 * Loading, the next object and the repositories being filled are the loader's, and process touches
 * them after joining the thread. The old object stays current until the new one's uploads are
 * complete.
 */
#include "App/FlowManagerStandIn.h"

#include "Qo/Fatal.h"

FlowManagerStandIn::~FlowManagerStandIn() {
    if (m_next) {
        m_thread.join();
        deleteObject(m_next);
    }
    if (m_current) {
        m_current->removeFrom();
        deleteObject(m_current);
    }
}

void FlowManagerStandIn::addGraphicsContext(Qo::GraphicsContext& context) {
    incoming.addGraphicsContext(context);
    uploaded.addGraphicsContext(context);
}

void FlowManagerStandIn::removeAllGraphicsContexts() {
    incoming.removeAllGraphicsContexts();
    uploaded.removeAllGraphicsContexts();
}

void FlowManagerStandIn::deleteObject(FlowObjectStandIn*& object) {
    object->destroy();
    delete object;
    object = nullptr;
}

int FlowManagerStandIn::change(FlowObjectStandIn& next) {
    if (m_next)
        Qo::fatal("flow change requested while one runs");
    m_next = &next;
    // Reset before the thread starts: the loader reads the stop flag, and a later store here could
    // overwrite its result.
    m_state.store(Loading);
    m_stop.store(false);
    m_joined = false;
    const int result = m_thread.create(&FlowManagerStandIn::loader, this);
    if (result != 0)
        deleteObject(m_next);
    return result;
}

void FlowManagerStandIn::loader(void* self) {
    FlowManagerStandIn& m = *static_cast<FlowManagerStandIn*>(self);
    if (m.m_next->addTo(m.loadRepository) != 0) {
        m.m_state.store(Failed);
        return;
    }
    if (m.m_stop.load() || !m.loadRepository.load_(nullptr, true) || m.m_stop.load()) {
        // A stop seen by now wins over the load's own result, so process returns 4. A load that
        // fails without a stop counts as Failed, result 3, like a failed addTo.
        m.m_state.store(m.m_stop.load() ? Stopped : Failed);
        return;
    }
    m.m_next->initialize(m.incoming);
    m.m_state.store(Initialized);
}

int FlowManagerStandIn::process() {
    if (!m_next)
        return 0;
    if (!m_joined) {
        if (m_state.load() == Loading)
            return 1;
        m_thread.join();
        m_joined = true;
    }
    const int state = m_state.load();
    if (state != Initialized) {
        loadRepository.removeAll();
        incoming.removeAll();
        deleteObject(m_next);
        return state == Failed ? 3 : 4;
    }
    // Until the upload is complete each call returns 1 and comes back here, since m_joined skips
    // the join.
    if (!incoming.upload(uploadBudget, true))
        return 1;
    if (m_current) {
        m_current->removeFrom();
        uploaded.removeFrom(Qo::SmallTime(-1));
        deleteObject(m_current);
    }
    uploaded.removeAll();
    uploaded.swap(incoming);
    m_current = m_next;
    m_next = nullptr;
    m_current->upload();
    m_current->postInitialize();
    return 2;
}
