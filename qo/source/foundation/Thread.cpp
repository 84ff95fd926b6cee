/*
 * Wraps POSIX threads. Thread::create passes the function and its argument through a heap record
 * that the new thread frees, and ThreadObject uses it to execute run() and then set a flag guarded
 * by its mutex. After a successful create, join must be called before the handle is reused.
 */
#include "Qo/Thread.h"

#include <csignal>
#include <cstring>
#include <new>

#include "Qo/Fatal.h"

namespace Qo {

Mutex::~Mutex() {
    if (!m_lasting)
        pthread_mutex_destroy(&m_mutex);
}

namespace {

struct StartRecord {
    void (*function)(void*);
    void* argument;
};

void* trampoline(void* record) {
    StartRecord* start = static_cast<StartRecord*>(record);
    void (*function)(void*) = start->function;
    void* argument = start->argument;
    // Freed before the call, so a function that ends the thread without returning here leaves no
    // record behind.
    delete start;
    function(argument);
    return nullptr;
}

} // namespace

Thread::Thread() : name(nullptr), handle(), running(false) {
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE);
}

Thread::~Thread() {
    pthread_attr_destroy(&attributes);
}

int Thread::create(void (*function)(void*), void* argument) {
    StartRecord* start = new StartRecord{function, argument};
    int result = pthread_create(&handle, &attributes, trampoline, start);
    if (result != 0) {
        // The thread never ran: nothing will free the record or need a join.
        delete start;
        running = false;
        return result;
    }
    running = true;
    return 0;
}

void Thread::join() {
    if (!running)
        return;
    if (pthread_join(handle, nullptr) != 0)
        fatal("thread join failed");
    // Makes a second join a no-op; joining the same pthread twice is undefined.
    running = false;
}

bool Thread::isRunning() const {
    // Signal 0 delivers nothing and only reports errors.
    return running && pthread_kill(handle, 0) == 0;
}

ThreadObject::ThreadObject() : finished(false) {}

ThreadObject::~ThreadObject() {
    // Waits because the thread uses mutex and finished until its very end.
    thread.join();
}

namespace {

void runThreadObject(void* argument) {
    ThreadObject* object = static_cast<ThreadObject*>(argument);
    object->run();
    MutexLock lock(object->mutex);
    object->finished = true;
}

} // namespace

int ThreadObject::create(ConstString threadName) {
    int n = threadName.getLength();
    char* text = name.allocate(n + 1);
    if (n > 0)
        std::memcpy(text, threadName.getText(), size_t(n));
    text[n] = '\0';
    thread.name = text;
    {
        MutexLock lock(mutex);
        // Must precede thread.create: a short run could otherwise set the flag first and have it
        // overwritten.
        finished = false;
    }
    return thread.create(runThreadObject, this);
}

bool ThreadObject::isFinished() {
    MutexLock lock(mutex);
    return finished;
}

} // namespace Qo
