/*
 * Collects function calls under a mutex and runs them on whichever thread calls drain.
 */
#include "App/MainQueue.h"

MainQueue mainQueue;

void MainQueue::post(Function function, void* object, int value) {
    Qo::MutexLock lock(m_mutex);
    m_tasks.add(Task{function, object, value});
}

void MainQueue::drain() {
    {
        // The lock covers only the copying, so posting threads do not wait while tasks run.
        Qo::MutexLock lock(m_mutex);
        m_running.removeAll();
        for (int i = 0; i < m_tasks.getCount(); ++i)
            m_running.add(m_tasks[i]);
        m_tasks.removeAll();
    }
    for (int i = 0; i < m_running.getCount(); ++i)
        m_running[i].function(m_running[i].object, m_running[i].value);
    m_running.removeAll();
}

void MainQueue::cancel(void* object) {
    Qo::MutexLock lock(m_mutex);
    // Walking downwards keeps the indexes still to be visited valid after a removal.
    for (int i = m_tasks.getCount() - 1; i >= 0; --i)
        if (m_tasks[i].object == object)
            m_tasks.removeAt(i);
}
