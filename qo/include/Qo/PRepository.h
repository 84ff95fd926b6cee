#pragma once

// A table of object pointers addressed by a stable slot index. A vacated slot holds the
// index of the next vacated slot instead of a pointer; the most recently vacated slot is
// reused first.

#include "Qo/Array.h"

namespace Qo {

template <class T> class PRepository {
public:
    union Slot {
        T* object;
        int nextFree;
    };

    DynamicArray<Slot> slots;
    int freeHead;

    PRepository() : freeHead(-1) {}
    PRepository(const PRepository&) = delete;
    PRepository& operator=(const PRepository&) = delete;

    // Stores object in the most recently vacated slot, else in a new one; returns the slot.
    int add(T* object) {
        if (freeHead >= 0) {
            const int slot = freeHead;
            freeHead = slots.items[slot].nextFree;
            slots.items[slot].object = object;
            return slot;
        }
        Slot fresh;
        fresh.object = object;
        return slots.addI(fresh);
    }

    // Vacates slot; it becomes the head of the free list.
    void remove(int slot) {
        if (slot < 0 || slot >= slots.count)
            fatal("PRepository::remove: no such slot");
        slots.items[slot].nextFree = freeHead;
        freeHead = slot;
    }

    T* get(int slot) const { return slots.items[slot].object; }
    T* operator[](int slot) const { return slots.items[slot].object; }
    void set(int slot, T* object) { slots.items[slot].object = object; }
    // Slots in the table, vacated ones included.
    int getCount() const { return slots.count; }
};

} // namespace Qo
