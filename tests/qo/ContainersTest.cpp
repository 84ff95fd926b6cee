/*
 * Exercises a paged array, a repository of pointers, an intrusive list and a buffer that starts
 * out embedded. The tests read fields such as pages and freeHead beside the accessors, so they pin
 * the storage layout as well as the results. Ownership is followed from outside: a lifetime
 * counter shared by the element type records constructions and destructions, list nodes append
 * their name to a string when they die, and an allocation counter watches the heap. Because the
 * lifetime counter belongs to the type, it is reset before it is used.
 */
#include "Qo/EmbeddedOrAllocatedBuffer.h"
#include "Qo/PList.h"
#include "Qo/PRepository.h"
#include "Qo/PageArray.h"

#include "support/CountingNew.h"
#include "support/LifetimeCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PageTag {};
using PageItem = qotest::Lifetime<PageTag>;

TEST(PageArrayTest, ElementsKeepTheirAddressesWhenPagesAreAdded) {
    Qo::PageArray<int> pages;
    std::vector<int*> addresses;
    for (int i = 0; i < 64; ++i) {
        int& e = pages.add();
        e = i;
        addresses.push_back(&e);
    }
    // 64 elements fill the first page exactly. The second page comes with element 64, whose index
    // addI() returns.
    EXPECT_EQ(pages.getPageCount(), 1);
    EXPECT_EQ(pages.addI(), 64);
    EXPECT_EQ(pages.getPageCount(), 2);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(&pages[i], addresses[i]);
        EXPECT_EQ(pages[i], i);
    }
    // element i lies in page i >> 6 at position i & 63
    EXPECT_EQ(&pages[64], pages.pages[1]);
    for (int i = 65; i < 1000; ++i)
        pages.add(i);
    // 700 >> 6 is 10 and 700 & 63 is 60, so this is position 60 of page 10.
    EXPECT_EQ(&pages[700], &pages.pages[700 >> 6][700 & 63]);
    EXPECT_EQ(pages[999], 999);
    EXPECT_EQ(&pages[63], addresses[63]);
}

TEST(PageArrayTest, DestroyDestroysEveryElementAndEmptiesTheArray) {
    PageItem::stats().reset();
    {
        Qo::PageArray<PageItem, 2> pages; // pages of 4
        for (int i = 0; i < 10; ++i)
            pages.add().value = i;
        // Ten elements need three pages of 4, which is 12 slots. Only the slots handed out are
        // constructed, so the count is 10.
        EXPECT_EQ(PageItem::stats().defaults, 10);
        pages.destroy();
        EXPECT_EQ(PageItem::stats().destructions, 10);
        EXPECT_EQ(pages.getCount(), 0);
        EXPECT_EQ(pages.pages, nullptr);
        // The array must work again after destroy(). This element is left to the destructor, which
        // the empty live set below confirms.
        pages.add().value = 1;
    }
    EXPECT_TRUE(PageItem::stats().live.empty());
    EXPECT_EQ(PageItem::stats().doubleDestructions, 0);
}

TEST(PRepositoryTest, ReusesTheMostRecentlyVacatedSlotFirst) {
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    Qo::PRepository<int> repository;
    EXPECT_EQ(repository.add(&a), 0);
    EXPECT_EQ(repository.add(&b), 1);
    repository.remove(0);
    EXPECT_EQ(repository.add(&c), 0);
    EXPECT_EQ(repository.get(0), &c);
    EXPECT_EQ(repository.get(1), &b);
    // Slot 1 is vacated first and slot 0 last, so the next adds give 0, then 1, and then the new
    // index 2. freeHead is -1 once no vacated slot is left.
    repository.remove(1);
    repository.remove(0);
    EXPECT_EQ(repository.add(&d), 0);
    EXPECT_EQ(repository.add(&e), 1);
    EXPECT_EQ(repository.add(&a), 2);
    EXPECT_EQ(repository.getCount(), 3);
    EXPECT_EQ(repository.freeHead, -1);
    EXPECT_EQ(repository[1], &e);
}

struct Node : Qo::PListNode<Node> {
    // deaths may be null; otherwise the string must outlive the node, whose destructor writes to
    // it.
    explicit Node(char n, std::string* deaths = nullptr) : name(n), deaths(deaths) {}
    ~Node() override {
        if (deaths)
            *deaths += name;
    }
    char name;
    std::string* deaths;
};

// Walks the list in both directions. The backward walk inserts at the front, so both texts agree
// unless a next or previous link is wrong.
std::string names(const Qo::PList<Node>& list) {
    std::string out;
    for (Node* n = list.getFirst(); n; n = n->getNext())
        out += n->name;
    std::string back;
    for (Node* n = list.getLast(); n; n = n->getPrevious())
        back.insert(back.begin(), n->name);
    EXPECT_EQ(out, back) << "links disagree";
    return out;
}

TEST(PListTest, AddLastMovesANodeFromItsListAndDetachJoinsTheNeighbours) {
    Qo::PList<Node> one, two;
    Node* a = new Node('a');
    Node* b = new Node('b');
    Node* c = new Node('c');
    Node* d = new Node('d');
    for (Node* n : {a, b, c})
        one.addLast(n);
    two.addLast(d);
    EXPECT_EQ(names(one), "abc");
    EXPECT_EQ(b->getOwner(), &one);

    // The caller need not detach b: addLast takes it out of its old list and links a to c.
    two.addLast(b);
    EXPECT_EQ(names(one), "ac");
    EXPECT_EQ(names(two), "db");
    EXPECT_EQ(b->getOwner(), &two);

    one.addLast(a); // already in this list: moves to the end
    EXPECT_EQ(names(one), "ca");
    // Moving the node that is already last must not link it to itself or lose it.
    one.addLast(a);
    EXPECT_EQ(names(one), "ca");

    c->detach();
    EXPECT_EQ(names(one), "a");
    EXPECT_EQ(c->getOwner(), nullptr);
    EXPECT_EQ(c->getNext(), nullptr);
    a->detach();
    EXPECT_TRUE(one.isEmpty());
    EXPECT_EQ(one.getLastNode(), nullptr);
    // A detached node has no list that would delete it. Putting both back hands them to the list's
    // destructor.
    one.addLast(c);
    one.addLast(a);
    EXPECT_EQ(names(one), "ca");
    EXPECT_EQ(two.getCount(), 2);
}

TEST(PListTest, DeletingANodeUnlinksItAndTheListDeletesItsNodes) {
    std::string deaths;
    {
        Qo::PList<Node> list;
        for (char n : std::string("wxyz"))
            list.addLast(new Node(n, &deaths));
        delete list.getFirst()->getNext(); // x
        EXPECT_EQ(names(list), "wyz");
        delete list.getLast(); // z
        EXPECT_EQ(names(list), "wy");
        list.addLast(new Node('v', &deaths));
        EXPECT_EQ(deaths, "xz");
    }
    // After x and z, the list's destructor deletes the rest from front to back: w, y, v.
    EXPECT_EQ(deaths, "xzwyv");
}

TEST(EmbeddedOrAllocatedBufferTest, UsesTheHeapOnlyAboveTheEmbeddedSize) {
    qotest::AllocationCounter allocations;
    Qo::EmbeddedOrAllocatedBuffer<char, 64> buffer;
    // A request of exactly the embedded size still stays off the heap.
    char* inside = buffer.allocate(64);
    EXPECT_FALSE(buffer.isAllocated());
    EXPECT_EQ(allocations.allocations(), 0);
    inside[63] = 1;

    char* heap = buffer.allocate(100);
    EXPECT_TRUE(buffer.isAllocated());
    EXPECT_NE(heap, inside);
    EXPECT_EQ(buffer.getCapacity(), 100);
    heap[99] = 1;
    EXPECT_EQ(buffer.allocate(80), heap); // a large enough heap buffer is kept
    EXPECT_EQ(allocations.allocations(), 1);
    // 200 exceeds the capacity of 100, so the old heap block is released and a larger one takes
    // its place.
    EXPECT_EQ(buffer.allocate(200)[199] = 2, 2);
    EXPECT_EQ(allocations.deallocations(), 1);
    // A small request gives up the heap block and returns to the embedded storage, at the same
    // address as at first.
    EXPECT_EQ(buffer.allocate(10), inside);
    EXPECT_EQ(allocations.deallocations(), 2);

    // The embedded size counts bytes, not elements: 17 ints of 4 bytes need 68, more than 64.
    Qo::EmbeddedOrAllocatedBuffer<int, 64> ints(17);
    EXPECT_TRUE(ints.isAllocated());
    EXPECT_EQ(ints.getCapacity(), 17);
}

} // namespace
