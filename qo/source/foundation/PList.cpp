/*
 * Keeps an intrusive doubly linked list whose nodes know their owner, so a node unlinks itself
 * when destroyed, and the list deletes the nodes it still holds.
 */
#include "Qo/PList.h"

namespace Qo {

PListNodeBase::~PListNodeBase() {
    PListNodeBase::detach();
}

void PListNodeBase::detach() {
    if (owner) {
        if (previous)
            previous->next = next;
        else
            owner->first = next;
        if (next)
            next->previous = previous;
        else
            owner->last = previous;
    }
    previous = nullptr;
    next = nullptr;
    owner = nullptr;
}

PListBase::~PListBase() {
    deleteAll();
}

void PListBase::addLast(PListNodeBase* node) {
    // Detaching first lets a node move over from another list, or to the end of this one.
    node->detach();
    node->previous = last;
    if (last)
        last->next = node;
    else
        first = node;
    last = node;
    node->owner = this;
}

void PListBase::deleteAll() {
    // Each node's destructor unlinks it, which moves first along.
    while (first)
        delete first;
}

// Walks the whole list, as no count is stored.
int PListBase::getCount() const {
    int n = 0;
    for (const PListNodeBase* node = first; node; node = node->next)
        ++n;
    return n;
}

} // namespace Qo
