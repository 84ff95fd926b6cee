#pragma once

// Doubly linked lists threaded through the nodes' own next and previous members, used by the
// registries of static objects (logs, type infos) that must link without allocating.

namespace Qo::Private {

template <class T> T* lastNode(T* head) {
    while (head && head->next)
        head = head->next;
    return head;
}

// A list known by its head only.
template <class T> void pushFront(T*& head, T& node) {
    node.previous = nullptr;
    node.next = head;
    if (node.next)
        node.next->previous = &node;
    head = &node;
}

template <class T> void pushBack(T*& head, T& node) {
    T* last = lastNode(head);
    node.previous = last;
    node.next = nullptr;
    if (last)
        last->next = &node;
    else
        head = &node;
}

// Leaves the list unchanged when the node is in none.
template <class T> void unlinkNode(T*& head, T& node) {
    if (node.previous)
        node.previous->next = node.next;
    else if (head == &node)
        head = node.next;
    if (node.next)
        node.next->previous = node.previous;
    node.next = node.previous = nullptr;
}

// A list that keeps both ends.
template <class T> void pushBack(T*& first, T*& last, T& node) {
    node.previous = last;
    node.next = nullptr;
    if (last)
        last->next = &node;
    else
        first = &node;
    last = &node;
}

template <class T> void unlinkNode(T*& first, T*& last, T& node) {
    if (node.previous)
        node.previous->next = node.next;
    else
        first = node.next;
    if (node.next)
        node.next->previous = node.previous;
    else
        last = node.previous;
    node.next = node.previous = nullptr;
}

} // namespace Qo::Private
