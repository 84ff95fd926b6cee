#pragma once

#include <typeinfo>

#include "PlatformLib/PLock.h"

namespace PlatformLib {

// Checks a pointer that is about to be dereferenced. Debug builds stop on null; release
// builds do nothing.
void NullPtrAssert(const void* pointer, const char* typeName);

// An intrusively counted object with its own mutex. A fresh object has count 0; the first
// reference brings it to 1. When the count drops back to 0, OnFree runs; here it does
// nothing, so a static or embedded object outlives its last reference.
class StaticReferenceCountedObject {
public:
    StaticReferenceCountedObject() : m_refCount(0) {}
    // A copy is a new object: it starts without references.
    StaticReferenceCountedObject(const StaticReferenceCountedObject&) : m_refCount(0) {}
    StaticReferenceCountedObject& operator=(const StaticReferenceCountedObject&) { return *this; }

    virtual void OnFree() {}
    virtual ~StaticReferenceCountedObject() {}

    void AddRef() {
        m_refLock.Lock(true);
        ++m_refCount;
        m_refLock.Unlock();
    }

    // Returns the new count; OnFree runs when it reaches 0.
    int RemoveRef() {
        m_refLock.Lock(true);
        int count = --m_refCount;
        m_refLock.Unlock();
        if (count == 0)
            OnFree();
        return count;
    }

    int GetRefCount() const { return m_refCount; }

private:
    PLock m_refLock;
    int m_refCount;
};

// A counted object that deletes itself when its last reference goes.
class ReferenceCountedObject : public StaticReferenceCountedObject {
public:
    void OnFree() override { delete this; }
};

// A counting reference to T (T derives from StaticReferenceCountedObject, possibly
// virtually). Counting is thread-safe per object; the reference itself is not.
template <class T> class PPtr {
public:
    PPtr() : m_pointer(nullptr) {}
    PPtr(T* pointer) : m_pointer(pointer) { AddRef(pointer); }
    PPtr(const PPtr& other) : m_pointer(other.m_pointer) { AddRef(m_pointer); }
    PPtr(PPtr&& other) noexcept : m_pointer(other.m_pointer) { other.m_pointer = nullptr; }
    template <class U> PPtr(const PPtr<U>& other) : m_pointer(other.Get()) { AddRef(m_pointer); }
    ~PPtr() { RemoveRef(m_pointer); }

    PPtr& operator=(const PPtr& other) {
        Set(other.m_pointer);
        return *this;
    }
    PPtr& operator=(PPtr&& other) noexcept {
        if (this != &other) {
            T* old = m_pointer;
            m_pointer = other.m_pointer;
            other.m_pointer = nullptr;
            RemoveRef(old);
        }
        return *this;
    }
    PPtr& operator=(T* pointer) {
        Set(pointer);
        return *this;
    }

    // The new object is referenced before the old one is released, so replacing the last
    // reference to an object by something that object alone keeps alive is safe.
    void Set(T* pointer) {
        if (pointer == m_pointer)
            return;
        AddRef(pointer);
        T* old = m_pointer;
        m_pointer = pointer;
        RemoveRef(old);
    }

    T* Get() const { return m_pointer; }
    operator T*() const { return m_pointer; }

    T* operator->() const {
        Check();
        return m_pointer;
    }
    T& operator*() const {
        Check();
        return *m_pointer;
    }

    static void AddRef(T* pointer) {
        if (pointer)
            static_cast<StaticReferenceCountedObject*>(pointer)->AddRef();
    }
    static void RemoveRef(T* pointer) {
        if (pointer)
            static_cast<StaticReferenceCountedObject*>(pointer)->RemoveRef();
    }

private:
    void Check() const {
#ifndef NDEBUG
        NullPtrAssert(m_pointer, m_pointer ? typeid(*m_pointer).name() : typeid(T).name());
#endif
    }

    T* m_pointer;
};

// The form of a counting reference used in signatures and containers; it converts freely
// to and from PPtr.
template <class T> class RCOReference : public PPtr<T> {
public:
    RCOReference() {}
    RCOReference(T* pointer) : PPtr<T>(pointer) {}
    RCOReference(const RCOReference& other) : PPtr<T>(other) {}
    RCOReference(RCOReference&& other) noexcept : PPtr<T>(static_cast<PPtr<T>&&>(other)) {}
    template <class U> RCOReference(const PPtr<U>& other) : PPtr<T>(other.Get()) {}

    RCOReference& operator=(const RCOReference& other) {
        this->Set(other.Get());
        return *this;
    }
    RCOReference& operator=(RCOReference&& other) noexcept {
        PPtr<T>::operator=(static_cast<PPtr<T>&&>(other));
        return *this;
    }
    RCOReference& operator=(T* pointer) {
        this->Set(pointer);
        return *this;
    }
};

} // namespace PlatformLib
