#include "PlatformLib/Event.h"

namespace PlatformLib {

namespace {

struct ThreadStack {
    pthread_t thread;
    Qo::DynamicArray<void*> stack;
};

// Every thread that ever dispatched or unregistered has one stack here. The stacks are
// separate objects so that a thread's stack never moves when another thread adds its own.
struct ThreadStacks {
    PLock lock;
    Qo::DynamicArray<ThreadStack*> stacks;
};

// Never destroyed: handlers held by globals unregister in their destructors at exit, after
// every function-local static is gone, and still reach their thread's stack.
ThreadStacks& GetThreadStacks() {
    static ThreadStacks* registry = new ThreadStacks;
    return *registry;
}

thread_local ThreadStack* t_stack = nullptr;

} // namespace

Qo::DynamicArray<void*>& EventSourceBase::GetStackData() {
    if (t_stack)
        return t_stack->stack;
    ThreadStacks& registry = GetThreadStacks();
    pthread_t self = pthread_self();
    registry.lock.Lock(true);
    ThreadStack* found = nullptr;
    for (int i = 0; i < registry.stacks.count && !found; ++i)
        if (pthread_equal(registry.stacks[i]->thread, self))
            found = registry.stacks[i];
    if (!found) {
        found = new ThreadStack;
        found->thread = self;
        registry.stacks.add(found);
    }
    registry.lock.Unlock();
    t_stack = found;
    return found->stack;
}

void EventSourceBase::RegisterEventHandler(void* handler) {
    UnregisterEventHandler(handler);
    m_handlers.add(handler);
}

void EventSourceBase::UnregisterEventHandler(void* handler) {
    int index = m_handlers.lazyLinearSearch(handler);
    if (index >= 0)
        m_handlers.removeAt(index);
    Qo::DynamicArray<void*>& stack = GetStackData();
    for (int i = 0; i < stack.count; ++i)
        if (stack[i] == handler)
            stack[i] = nullptr;
}

} // namespace PlatformLib
