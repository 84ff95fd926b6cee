/*
 * Places display objects in game-allocator storage and links them into two kinds of list, one
 * emptied only as a whole and one whose nodes can also be removed singly.
 */
#include "DotMatrix/dotmatrix_misc.h"

#include "App/Applet.h"

void* dmxAllocate(int bytes) {
    return gameAllocator.allocate(bytes);
}

void DmxSafeDump::liquidateNodes() {
    Node* node = head;
    while (node) {
        // Read first, since the node's link is gone once its destructor has run.
        Node* next = node->next;
        node->~Node();
        gameAllocator.free(node);
        node = next;
    }
    head = nullptr;
}

void DmxProcessDump::addNode(Node* node) {
    node->prev = nullptr;
    node->next = head;
    if (head)
        head->prev = node;
    head = node;
}

void DmxProcessDump::remNode(Node* node) {
    if (node->prev)
        node->prev->next = node->next;
    if (node->next)
        node->next->prev = node->prev;
    if (head == node)
        head = node->next;
    // Leaves no stale links behind.
    node->prev = nullptr;
    node->next = nullptr;
}

void DmxProcessDump::liquidateNodes() {
    Node* node = head;
    while (node) {
        Node* next = node->next;
        node->~Node();
        gameAllocator.free(node);
        node = next;
    }
    head = nullptr;
}
