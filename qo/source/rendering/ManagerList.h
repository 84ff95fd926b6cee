#pragma once

// The repositories keep their per-context managers (and the mesh-surface registry its
// contexts) in doubly linked lists through the nodes' own previous and next fields.

namespace Qo {

template <class T> void appendToList(T*& first, T*& last, T& node) {
    node.previous = last;
    node.next = nullptr;
    if (last)
        last->next = &node;
    else
        first = &node;
    last = &node;
}

template <class T> void removeFromList(T*& first, T*& last, T& node) {
    if (node.previous)
        node.previous->next = node.next;
    else if (first == &node)
        first = node.next;
    if (node.next)
        node.next->previous = node.previous;
    else if (last == &node)
        last = node.previous;
    node.previous = node.next = nullptr;
}

} // namespace Qo
