#pragma once

#include <pthread.h>

#include "PlatformLib/ObjectPool.h"
#include "PlatformLib/ReferenceCountedObject.h"
#include "Qo/Array.h"
#include "Qo/Delegate.h"

namespace PlatformLib {

class EventSourceBase;
template <class Sig> class EventHandler;
template <class Sig> class EventSource;
template <class Sig> class Event;

// The untyped face of an event. Events are destroyed non-virtually by their owners.
template <class Sig> class EventBase {
public:
    virtual PPtr<EventSourceBase> GetEventSource() const = 0;
    virtual void RegisterEventHandler(EventHandler<Sig>* handler) = 0;
    virtual void UnregisterEventHandler(EventHandler<Sig>* handler) = 0;

protected:
    EventBase() {}
    ~EventBase() {}
};

// The handler list of an event, shared by the event and its handlers through counting, so
// a handler can still unregister after the event itself is gone. Every event source, whatever
// its signature, comes from one pool.
class EventSourceBase : public virtual ReferenceCountedObject, public PooledObject<EventSourceBase> {
public:
    ~EventSourceBase() override {}

    // A handler registered again moves to the end of the list.
    virtual void RegisterEventHandler(void* handler);
    // Removes the handler and blanks it in this thread's running dispatches, so it is not
    // called again by any of them.
    virtual void UnregisterEventHandler(void* handler);
    // Deletes, from the last to the first, the handlers that this source created for
    // delegates of object.
    virtual void UnregisterAndDeleteEventHandlerByObject(void* object) = 0;

    int GetHandlerCount() const { return m_handlers.count; }

    // The calling thread's dispatch stack (created on its first use).
    static Qo::DynamicArray<void*>& GetStackData();

protected:
    Qo::DynamicArray<void*> m_handlers;
};

// Calls a delegate; what it holds besides is the source it is registered with.
template <class R, class... A> class EventHandler<R(A...)> {
public:
    using Delegate = Qo::Delegate<R(A...)>;

    EventHandler() : m_ownedBySource(false) {}
    EventHandler(EventBase<R(A...)>& event, Delegate delegate) : m_ownedBySource(false) {
        Register(event, delegate);
    }
    virtual ~EventHandler() { Unregister(); }

    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;

    void Register(EventBase<R(A...)>& event, Delegate delegate) {
        Unregister();
        m_source = event.GetEventSource();
        m_delegate = delegate;
        m_source->RegisterEventHandler(this);
    }

    void Unregister() {
        if (m_source) {
            m_source->UnregisterEventHandler(this);
            m_source = nullptr;
        }
    }

    bool IsRegistered() const { return m_source.Get() != nullptr; }
    const Delegate& GetDelegate() const { return m_delegate; }
    EventSourceBase* GetSource() const { return m_source.Get(); }

private:
    friend class EventSource<R(A...)>;
    template <class S> friend class Event;

    PPtr<EventSourceBase> m_source;
    Delegate m_delegate;
    // Created by Event::RegisterEventHandler(delegate); only such handlers are deleted by
    // object.
    bool m_ownedBySource;
};

template <class R, class... A> class EventSource<R(A...)> : public EventSourceBase {
public:
    using Handler = EventHandler<R(A...)>;

    // Calls every handler registered when the dispatch starts, in registration order,
    // skipping any that is unregistered meanwhile. Handlers may register, unregister, delete
    // handlers or trigger events; a nested dispatch works above this one on the same stack.
    void Trigger(A... arguments) {
        Qo::DynamicArray<void*>& stack = GetStackData();
        if (m_handlers.count == 0)
            return;
        StackMark mark(stack);
        for (int i = 0; i < m_handlers.count; ++i)
            stack.add(m_handlers[i]);
        for (int j = 0; j < stack.count - mark.base; ++j) {
            Handler* handler = static_cast<Handler*>(stack[mark.base + j]);
            if (!handler)
                continue;
            typename Handler::Delegate delegate = handler->m_delegate;
            if (delegate.object)
                delegate(arguments...);
        }
    }

    // Deletes the handlers the source owns: once their event is gone nobody can reach them.
    void DeleteOwnedHandlers() {
        for (int i = m_handlers.count - 1; i >= 0; --i) {
            if (i >= m_handlers.count)
                continue;
            Handler* handler = static_cast<Handler*>(m_handlers[i]);
            if (handler->m_ownedBySource)
                delete handler;
        }
    }

    void UnregisterAndDeleteEventHandlerByObject(void* object) override {
        for (int i = m_handlers.count - 1; i >= 0; --i) {
            if (i >= m_handlers.count)
                continue;
            Handler* handler = static_cast<Handler*>(m_handlers[i]);
            if (handler->m_ownedBySource && handler->m_delegate.object == object)
                delete handler;
        }
    }

private:
    // Truncates the stack back to where this dispatch began, also when a handler throws.
    struct StackMark {
        explicit StackMark(Qo::DynamicArray<void*>& stack) : stack(stack), base(stack.count) {}
        ~StackMark() {
            if (stack.count > base)
                stack.removeArray(stack.count - base);
        }
        Qo::DynamicArray<void*>& stack;
        int base;
    };
};

// A typed event: it owns its source for its life; handlers hold the source too.
template <class R, class... A> class Event<R(A...)> : public EventBase<R(A...)> {
public:
    using Signature = R(A...);
    using Delegate = Qo::Delegate<R(A...)>;
    using Handler = EventHandler<R(A...)>;
    using Source = EventSource<R(A...)>;

    static_assert(sizeof(Source) == sizeof(EventSourceBase), "event sources share one pool of blocks");

    Event() : m_source(new Source) {}
    // Handlers registered by delegate go with the event; other handlers keep the source
    // alive until they unregister.
    ~Event() { m_source->DeleteOwnedHandlers(); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    PPtr<EventSourceBase> GetEventSource() const override { return PPtr<EventSourceBase>(m_source.Get()); }

    void RegisterEventHandler(Handler* handler) override {
        if (handler->m_source.Get() == static_cast<EventSourceBase*>(m_source.Get()))
            m_source->RegisterEventHandler(handler);
        else
            handler->Register(*this, handler->m_delegate);
        m_onRegister(handler->m_delegate);
    }

    void UnregisterEventHandler(Handler* handler) override {
        if (handler->m_source.Get() == static_cast<EventSourceBase*>(m_source.Get()))
            handler->Unregister();
        else
            m_source->UnregisterEventHandler(handler);
        m_onUnregister(handler->m_delegate.object);
    }

    // Registers a handler that the source owns; UnregisterEventHandler(object) deletes it.
    void RegisterEventHandler(Delegate delegate) {
        Handler* handler = new Handler(*this, delegate);
        handler->m_ownedBySource = true;
        m_source->RegisterEventHandler(handler);
        m_onRegister(delegate);
    }

    // Deletes every handler registered by delegate for object.
    void UnregisterEventHandler(void* object) {
        m_source->UnregisterAndDeleteEventHandlerByObject(object);
        m_onUnregister(object);
    }

    // Raising the event is the owner's business.
    void Trigger(A... arguments) { GetSource()->Trigger(arguments...); }

    Source* GetSource() const {
#ifndef NDEBUG
        NullPtrAssert(m_source.Get(), "EventSource");
#endif
        return m_source.Get();
    }

    // Told of every registration (with the handler's delegate) and unregistration (with
    // the delegate's object) made through this event.
    void SetOnRegister(Qo::Delegate<void(const Delegate&)> notification) {
        m_onRegister = notification;
    }
    void SetOnUnregister(Qo::Delegate<void(void*)> notification) {
        m_onUnregister = notification;
    }

private:
    PPtr<Source> m_source;
    Qo::Delegate<void(const Delegate&)> m_onRegister;
    Qo::Delegate<void(void*)> m_onUnregister;
};

} // namespace PlatformLib
