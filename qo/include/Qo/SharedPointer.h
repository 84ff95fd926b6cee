#pragma once

// Reference counting: the count of a SharedObject equals the number of SharedPointers that
// point at it, and the last one deletes it. The count changes atomically, since one object
// (a texture several GUI planes share) can gain and lose pointers on a loader thread and the
// main thread at once; the pointers themselves are not shared between threads.

#include "Qo/Array.h"

namespace Qo {

template <class T> class SharedPointer;

class SharedObject {
public:
    SharedObject() : m_referenceCount(0) {}
    // A copy is a new object: nobody points at it yet.
    SharedObject(const SharedObject&) : m_referenceCount(0) {}
    SharedObject& operator=(const SharedObject&) { return *this; }

    int getReferenceCount() const { return __atomic_load_n(&m_referenceCount, __ATOMIC_RELAXED); }
    // For an owner that ends the object's life itself (an object embedded in another): a
    // reference that no SharedPointer holds, so the last pointer never deletes the object.
    void addOwnerReference() { addReference(); }
    void dropOwnerReference() { __atomic_sub_fetch(&m_referenceCount, 1, __ATOMIC_ACQ_REL); }

protected:
    ~SharedObject() = default;

private:
    template <class T> friend class SharedPointer;
    void addReference() { __atomic_add_fetch(&m_referenceCount, 1, __ATOMIC_RELAXED); }
    // True when that was the last reference: what other threads did to the object before
    // letting it go is then visible to the one that deletes it.
    bool dropReference() { return __atomic_sub_fetch(&m_referenceCount, 1, __ATOMIC_ACQ_REL) == 0; }
    int m_referenceCount;
};

template <class T> class SharedPointer {
public:
    SharedPointer() : m_pointer(nullptr) {}
    SharedPointer(T* pointer) : m_pointer(pointer) { addReference(pointer); }
    SharedPointer(const SharedPointer& other) : m_pointer(other.m_pointer) { addReference(m_pointer); }
    template <class U> SharedPointer(const SharedPointer<U>& other) : m_pointer(other.get()) {
        addReference(m_pointer);
    }
    ~SharedPointer() { release(m_pointer); }

    // The new object gains its reference before the old one is released, so assigning a
    // pointer to itself (or to an object only the old one keeps alive) is safe.
    SharedPointer& operator=(const SharedPointer& other) {
        assign(other.m_pointer);
        return *this;
    }
    template <class U> SharedPointer& operator=(const SharedPointer<U>& other) {
        assign(other.get());
        return *this;
    }
    SharedPointer& operator=(T* pointer) {
        assign(pointer);
        return *this;
    }

    T* operator->() const { return m_pointer; }
    T& operator*() const { return *m_pointer; }
    T* get() const { return m_pointer; }
    bool isNull() const { return m_pointer == nullptr; }
    explicit operator bool() const { return m_pointer != nullptr; }

    bool operator==(const SharedPointer& other) const { return m_pointer == other.m_pointer; }
    bool operator!=(const SharedPointer& other) const { return m_pointer != other.m_pointer; }
    bool operator==(const T* pointer) const { return m_pointer == pointer; }
    bool operator!=(const T* pointer) const { return m_pointer != pointer; }

private:
    static SharedObject* shared(T* pointer) {
        return const_cast<SharedObject*>(static_cast<const SharedObject*>(pointer));
    }
    static void addReference(T* pointer) {
        if (pointer)
            shared(pointer)->addReference();
    }
    static void release(T* pointer) {
        if (pointer && shared(pointer)->dropReference())
            delete pointer;
    }
    void assign(T* pointer) {
        addReference(pointer);
        T* old = m_pointer;
        m_pointer = pointer;
        release(old);
    }

    T* m_pointer;
};

} // namespace Qo

QO_DECLARE_RELOCATABLE_TEMPLATE(template <class T>, Qo::SharedPointer<T>)
