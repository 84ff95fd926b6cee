#pragma once

// Intrusive doubly linked list. The list owns its nodes: destroying it deletes them, and
// destroying a node takes it out of its list.

namespace Qo {

class PListBase;

class PListNodeBase {
public:
    PListNodeBase() : previous(nullptr), next(nullptr), owner(nullptr) {}
    // A copy starts outside any list.
    PListNodeBase(const PListNodeBase&) : previous(nullptr), next(nullptr), owner(nullptr) {}
    PListNodeBase& operator=(const PListNodeBase&) { return *this; }
    virtual ~PListNodeBase();

    // Unlinks the node from its list (if any) and clears its links.
    virtual void detach();

    PListNodeBase* getPreviousNode() const { return previous; }
    PListNodeBase* getNextNode() const { return next; }
    PListBase* getOwner() const { return owner; }

    PListNodeBase* previous;
    PListNodeBase* next;
    PListBase* owner;
};

class PListBase {
public:
    PListBase() : first(nullptr), last(nullptr) {}
    PListBase(const PListBase&) = delete;
    PListBase& operator=(const PListBase&) = delete;
    ~PListBase();

    // Takes node out of whatever list holds it (this one included) and appends it here.
    void addLast(PListNodeBase* node);
    // Deletes every node, always the current first one, until the list is empty.
    void deleteAll();

    bool isEmpty() const { return first == nullptr; }
    int getCount() const;
    PListNodeBase* getFirstNode() const { return first; }
    PListNodeBase* getLastNode() const { return last; }

    PListNodeBase* first;
    PListNodeBase* last;
};

// Typed node: T derives from PListNode<T>.
template <class T> class PListNode : public PListNodeBase {
public:
    T* getNext() const { return static_cast<T*>(next); }
    T* getPrevious() const { return static_cast<T*>(previous); }
};

// Typed list of nodes of type T (T derives from PListNodeBase).
template <class T> class PList : public PListBase {
public:
    void addLast(T* node) { PListBase::addLast(node); }
    T* getFirst() const { return static_cast<T*>(first); }
    T* getLast() const { return static_cast<T*>(last); }
    static T* getNext(const T* node) { return static_cast<T*>(node->next); }
    static T* getPrevious(const T* node) { return static_cast<T*>(node->previous); }
};

} // namespace Qo
