#pragma once

// Work handed to the main thread from other threads: a locked task list that the main loop
// drains once per turn.

#include "Qo/Array.h"
#include "Qo/Thread.h"

class MainQueue {
public:
    typedef void (*Function)(void* object, int value);

    void post(Function function, void* object, int value);
    // Runs the tasks posted so far, in order; tasks they post wait for the next turn.
    void drain();
    // Drops the waiting tasks of an object that is going away.
    void cancel(void* object);

private:
    struct Task {
        Function function;
        void* object;
        int value;
    };
    Qo::Mutex m_mutex;
    Qo::DynamicArray<Task> m_tasks;
    Qo::DynamicArray<Task> m_running;
};

extern MainQueue mainQueue;
