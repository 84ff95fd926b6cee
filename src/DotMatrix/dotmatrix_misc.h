#pragma once

// The device's intrusive lists of display objects. Every object lives in storage from the
// game allocator, which frees nothing singly: a list's liquidation runs the destructors,
// newest first, and leaves the storage to the allocator's own destroy.

#include <new>

// Storage for one T from the game allocator, constructed in place.
void* dmxAllocate(int bytes);
template <class T, class... A> T* dmxNew(A&&... args) {
    return new (dmxAllocate(int(sizeof(T)))) T(static_cast<A&&>(args)...);
}

class DmxSafeDump {
public:
    class Node {
    public:
        Node* next = nullptr;
        virtual ~Node() {}
    };

    Node* head = nullptr;

    DmxSafeDump() {}
    ~DmxSafeDump() { liquidateNodes(); }
    DmxSafeDump(const DmxSafeDump&) = delete;
    DmxSafeDump& operator=(const DmxSafeDump&) = delete;

    void addNode(Node* node) {
        node->next = head;
        head = node;
    }
    // Destroys every node (newest first) and empties the list.
    void liquidateNodes();
};

class DmxProcessDump {
public:
    class Node {
    public:
        Node* prev = nullptr;
        Node* next = nullptr;
        virtual ~Node() {}
    };

    Node* head = nullptr;

    DmxProcessDump() {}
    ~DmxProcessDump() { liquidateNodes(); }
    DmxProcessDump(const DmxProcessDump&) = delete;
    DmxProcessDump& operator=(const DmxProcessDump&) = delete;

    void addNode(Node* node);
    // The node must be in this list.
    void remNode(Node* node);
    void liquidateNodes();
};

class DmxProcessable : public DmxProcessDump::Node {
public:
    virtual void update(float seconds) = 0;
};
