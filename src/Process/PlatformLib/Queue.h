#pragma once

#include <new>

#include "PlatformLib/PLock.h"

namespace PlatformLib {

// An abstract iterator whose untyped operations forward to the typed ones.
template <class T> class IteratorBase {
public:
    virtual ~IteratorBase() {}

    virtual bool Next(T& out) = 0;
    virtual bool Prev(T& out) = 0;
    virtual T& GetValue() = 0;

    bool Next(void* out) { return Next(*static_cast<T*>(out)); }
    bool Prev(void* out) { return Prev(*static_cast<T*>(out)); }
    void* GetValuePtr() { return &GetValue(); }
};

// A growable ring queue. Head and tail are absolute positions (the slot of position p is
// p mod capacity); an empty queue has tail = head - 1. With Lock = PLock, Push and Pop are
// locked; Peek, PopNoLock, Grow and iteration never are.
template <class T, class Lock = NoLock> class QueueBase {
public:
    class Iterator : public IteratorBase<T> {
    public:
        using IteratorBase<T>::Next;
        using IteratorBase<T>::Prev;

        explicit Iterator(QueueBase& queue) : m_queue(&queue), m_position(queue.m_head) {}

        bool First() {
            m_position = m_queue->m_head;
            return m_queue->m_count > 0;
        }
        bool Last() {
            m_position = m_queue->m_tail;
            return m_queue->m_count > 0;
        }
        bool IsValid() const { return m_queue->m_head <= m_position && m_position <= m_queue->m_tail; }

        // Copies the element at the position and moves past it.
        bool Next(T& out) override {
            if (m_position < m_queue->m_head)
                m_position = m_queue->m_head;
            if (m_position > m_queue->m_tail)
                return false;
            out = m_queue->At(m_position);
            ++m_position;
            return true;
        }

        // Steps back one position (never below head) and copies the element there.
        bool Prev(T& out) override {
            if (!Prev())
                return false;
            out = m_queue->At(m_position);
            return true;
        }
        bool Prev() {
            if (m_position > m_queue->m_tail)
                m_position = m_queue->m_tail;
            if (m_position <= m_queue->m_head)
                return false;
            --m_position;
            return true;
        }

        T& GetValue() override { return m_queue->At(m_position); }
        int GetPosition() const { return m_position; }

    private:
        QueueBase* m_queue;
        int m_position;
    };

    explicit QueueBase(unsigned n = 16) : m_slots(nullptr), m_capacity(0), m_count(0), m_head(0), m_tail(-1) {
        Create(n);
    }

    ~QueueBase() {
        while (m_count > 0)
            PopNoLock();
        FreeSlots(m_slots);
    }

    QueueBase(const QueueBase&) = delete;
    QueueBase& operator=(const QueueBase&) = delete;

    // Drops every element and starts again with n slots.
    void Create(unsigned n) {
        while (m_count > 0)
            PopNoLock();
        FreeSlots(m_slots);
        m_slots = AllocateSlots(int(n));
        m_capacity = int(n);
        m_count = 0;
        m_head = 0;
        m_tail = -1;
    }

    void Push(const T& value) {
        m_lock.Lock(true);
        if (m_count >= m_capacity) {
            // The value may be one of our own elements, which growing moves.
            T copy(value);
            AdvanceTail();
            ::new (Slot(m_tail)) T(static_cast<T&&>(copy));
        } else {
            AdvanceTail();
            ::new (Slot(m_tail)) T(value);
        }
        m_lock.Unlock();
    }

    // Appends a default-constructed element and returns it.
    T& Push() {
        m_lock.Lock(true);
        AdvanceTail();
        T* element = ::new (Slot(m_tail)) T();
        m_lock.Unlock();
        return *element;
    }

    bool Pop(T& out) {
        m_lock.Lock(true);
        bool any = m_count > 0;
        if (any) {
            out = At(m_head);
            PopNoLock();
        }
        m_lock.Unlock();
        return any;
    }

    bool Pop() {
        m_lock.Lock(true);
        bool any = m_count > 0;
        if (any)
            PopNoLock();
        m_lock.Unlock();
        return any;
    }

    bool Peek(T& out) const {
        if (m_count <= 0)
            return false;
        out = const_cast<QueueBase*>(this)->At(m_head);
        return true;
    }

    // Removes the head element. Once the head has passed a whole capacity, both positions
    // come down by it so they stay bounded.
    void PopNoLock() {
        if (m_count <= 0)
            return;
        int oldHead = m_head;
        At(oldHead).~T();
        --m_count;
        ++m_head;
        if (oldHead >= m_capacity && m_tail - m_capacity > 0) {
            m_head -= m_capacity;
            m_tail -= m_capacity;
        }
    }

    void AdvanceTail() {
        if (m_count >= m_capacity)
            Grow();
        ++m_count;
        ++m_tail;
    }

    // Doubles the capacity; every element keeps its absolute position.
    void Grow() {
        int capacity = m_capacity > 0 ? m_capacity * 2 : 1;
        unsigned char* slots = AllocateSlots(capacity);
        for (int i = 0; i < m_count; ++i) {
            int p = m_head + i;
            T& from = At(p);
            ::new (slots + sizeof(T) * unsigned(p % capacity)) T(static_cast<T&&>(from));
            from.~T();
        }
        FreeSlots(m_slots);
        m_slots = slots;
        m_capacity = capacity;
    }

    Iterator GetIterator() { return Iterator(*this); }

    // The head element, or the i-th from it, in place; null past the elements. Never locked.
    T* Head() { return m_count > 0 ? &At(m_head) : nullptr; }
    T* ElementAt(int i) { return i >= 0 && i < m_count ? &At(m_head + i) : nullptr; }

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    int GetHead() const { return m_head; }
    int GetTail() const { return m_tail; }
    bool IsEmpty() const { return m_count == 0; }
    Lock& GetLock() { return m_lock; }

private:
    static unsigned char* AllocateSlots(int n) {
        if (n <= 0)
            return nullptr;
        return static_cast<unsigned char*>(
            ::operator new(sizeof(T) * unsigned(n), std::align_val_t(alignof(T))));
    }
    static void FreeSlots(unsigned char* slots) {
        if (slots)
            ::operator delete(slots, std::align_val_t(alignof(T)));
    }

    void* Slot(int position) { return m_slots + sizeof(T) * unsigned(position % m_capacity); }
    T& At(int position) { return *static_cast<T*>(Slot(position)); }

    Lock m_lock;
    unsigned char* m_slots;
    int m_capacity;
    int m_count;
    int m_head;
    int m_tail;
};

} // namespace PlatformLib
