/*
 * Exercises a growing first-in, first-out queue through its head and tail positions, its
 * iterators, the lifetimes of its elements and its use from several threads. Tail is the position
 * of the last element, so the count is tail - head + 1 and an empty queue has its tail one below
 * its head. The tests push the head away from zero before they check growth, wrapping or the
 * lowering of positions, since a queue starting at zero would pass with simpler arithmetic.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "PlatformLib/Queue.h"

using namespace PlatformLib;

namespace {
// Empties the queue as it reads. The value needs no initial setting because it is used only after
// Pop has returned true.
std::vector<int> Drain(QueueBase<int>& queue) {
    std::vector<int> out;
    int value;
    while (queue.Pop(value))
        out.push_back(value);
    return out;
}
} // namespace

TEST(QueueBase, SeventeenthPushGrowsTo32AndKeepsFifoAcrossTheWrap) {
    QueueBase<int> queue(16);
    // Move the head into the middle so that the elements wrap around the slot array.
    for (int i = 0; i < 10; ++i)
        queue.Push(-1);
    // Leaves the head at position 10, so the next 16 elements occupy positions 10 to 25 and run
    // over the end of a 16-slot array.
    for (int i = 0; i < 10; ++i)
        queue.Pop();
    for (int i = 0; i < 16; ++i)
        queue.Push(i);
    EXPECT_EQ(queue.GetCapacity(), 16);
    queue.Push(16);
    EXPECT_EQ(queue.GetCapacity(), 32);
    EXPECT_EQ(queue.GetCount(), 17);
    // Forty elements exceed the 32 slots as well, so the order has to survive a second growth.
    for (int i = 17; i < 40; ++i)
        queue.Push(i);
    std::vector<int> expected;
    for (int i = 0; i < 40; ++i)
        expected.push_back(i);
    EXPECT_EQ(Drain(queue), expected);
}

TEST(QueueBase, PeekAndPopOnEmptyAndOnFilled) {
    QueueBase<int> queue(4);
    int out = 99;
    EXPECT_FALSE(queue.Peek(out));
    EXPECT_FALSE(queue.Pop(out));
    EXPECT_FALSE(queue.Pop());
    // Failed calls must leave the caller's variable alone.
    EXPECT_EQ(out, 99);
    EXPECT_EQ(queue.GetHead(), 0);
    EXPECT_EQ(queue.GetTail(), -1);

    queue.Push(7);
    queue.Push(8);
    EXPECT_TRUE(queue.Peek(out));
    EXPECT_EQ(out, 7);
    EXPECT_EQ(queue.GetCount(), 2);
    EXPECT_TRUE(queue.Pop(out));
    EXPECT_EQ(out, 7);
    EXPECT_TRUE(queue.Peek(out));
    EXPECT_EQ(out, 8);
    // Push without an argument returns a reference to the new last element, to be filled in place.
    queue.Push() = 9;
    EXPECT_EQ(Drain(queue), (std::vector<int>{8, 9}));
    EXPECT_EQ(queue.GetTail(), queue.GetHead() - 1);
}

TEST(QueueBase, HeadAndTailAreLoweredByTheCapacity) {
    QueueBase<int> queue(4);
    // Keep two elements in the queue while the head walks past the capacity.
    queue.Push(0);
    queue.Push(1);
    int next = 2;
    int highestHead = 0;
    for (int step = 0; step < 20; ++step) {
        queue.Push(next++);
        int out;
        ASSERT_TRUE(queue.Pop(out));
        // Two elements stay behind after each step, so the popped value trails the next one to
        // push by three: in the first step 2 is pushed, next is 3 and 0 comes out.
        EXPECT_EQ(out, next - 3);
        highestHead = std::max(highestHead, queue.GetHead());
        EXPECT_EQ(queue.GetTail() - queue.GetHead() + 1, queue.GetCount());
    }
    EXPECT_EQ(queue.GetCapacity(), 4);
    EXPECT_LE(highestHead, 4 + 1);
    // The pop that takes the head at position 4 brings head 5 / tail 6 down to 1 / 2.
    QueueBase<int> exact(4);
    for (int i = 0; i < 4; ++i)
        exact.Push(i);
    for (int i = 0; i < 4; ++i)
        exact.Pop();
    exact.Push(4);
    exact.Push(5);
    exact.Push(6);
    // The four pops left head 4 and tail 3, and three pushes moved the tail to 6. Reaching the
    // capacity doesn't lower the head by itself; that happens in the next pop.
    EXPECT_EQ(exact.GetHead(), 4);
    EXPECT_EQ(exact.GetTail(), 6);
    exact.Pop();
    EXPECT_EQ(exact.GetHead(), 1);
    EXPECT_EQ(exact.GetTail(), 2);
    int out;
    exact.Peek(out);
    EXPECT_EQ(out, 5);
}

TEST(QueueBase, IteratorWalksForwardAndBack) {
    QueueBase<int> queue(4);
    QueueBase<int>::Iterator empty = queue.GetIterator();
    EXPECT_FALSE(empty.First());
    EXPECT_FALSE(empty.Last());
    int out = -1;
    EXPECT_FALSE(empty.Next(out));

    for (int i = 1; i <= 3; ++i)
        queue.Push(i * 10);
    QueueBase<int>::Iterator it = queue.GetIterator();
    ASSERT_TRUE(it.First());
    EXPECT_TRUE(it.IsValid());
    EXPECT_EQ(it.GetValue(), 10);
    std::vector<int> forward;
    // Next returns the current element and then moves on, so a loop after First includes the first
    // element. Prev moves before it returns, so a loop after Last begins with the element before
    // the last: 20, not 30.
    while (it.Next(out))
        forward.push_back(out);
    EXPECT_EQ(forward, (std::vector<int>{10, 20, 30}));
    EXPECT_FALSE(it.IsValid());

    ASSERT_TRUE(it.Last());
    EXPECT_EQ(it.GetValue(), 30);
    std::vector<int> backward;
    while (it.Prev(out))
        backward.push_back(out);
    EXPECT_EQ(backward, (std::vector<int>{20, 10}));
    EXPECT_EQ(it.GetPosition(), queue.GetHead());

    // A position left behind the head by a pop is clamped to the head.
    it.First();
    queue.Pop();
    ASSERT_TRUE(it.Next(out));
    EXPECT_EQ(out, 20);

    // The untyped forms forward to the typed ones.
    IteratorBase<int>& base = it;
    int untyped = 0;
    EXPECT_TRUE(base.Next(static_cast<void*>(&untyped)));
    EXPECT_EQ(untyped, 30);
    // Prev clamps the spent position to the tail, then steps back one.
    EXPECT_TRUE(base.Prev(static_cast<void*>(&untyped)));
    EXPECT_EQ(untyped, 20);
    EXPECT_EQ(*static_cast<int*>(base.GetValuePtr()), 20);
    EXPECT_FALSE(base.Prev(static_cast<void*>(&untyped)));
}

namespace {
// Counts live objects: each constructor shown adds one and the destructor takes one away, while
// assignment leaves the count alone. The counter is shared by the whole program, so a test should
// leave it at zero.
struct Tracked {
    static inline int alive = 0;
    std::string text;
    Tracked() { ++alive; }
    Tracked(const std::string& t) : text(t) { ++alive; }
    Tracked(const Tracked& o) : text(o.text) { ++alive; }
    Tracked(Tracked&& o) : text(std::move(o.text)) { ++alive; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --alive; }
};
} // namespace

TEST(QueueBase, ClassElementsAreConstructedAndDestroyedOnce) {
    {
        QueueBase<Tracked> queue(2);
        for (int i = 0; i < 9; ++i)
            queue.Push(Tracked("item" + std::to_string(i)));
        Tracked out;
        ASSERT_TRUE(queue.Pop(out));
        EXPECT_EQ(out.text, "item0");
        // Eight elements remain in the queue and one is the local out, so neither the popped slot
        // nor the arrays left behind by growth may still hold live objects.
        EXPECT_EQ(Tracked::alive, 9);
        // Creating the queue anew destroys the eight elements it held, leaving only out.
        queue.Create(4);
        EXPECT_EQ(Tracked::alive, 1);
        queue.Push(Tracked("again"));
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(QueueBase, LockedQueueSharedByTwoThreads) {
    QueueBase<int, PLock> queue(16);
    const int perThread = 5000;
    std::thread one([&] {
        for (int i = 0; i < perThread; ++i)
            queue.Push(i);
    });
    std::thread two([&] {
        for (int i = 0; i < perThread; ++i)
            queue.Push(perThread + i);
    });
    std::vector<int> popped;
    std::thread consumer([&] {
        int value;
        // A failed Pop means the queue is empty at the moment, not that the producers are done, so
        // the loop counts elements instead. If one were lost, this thread would not finish.
        while (int(popped.size()) < 2 * perThread)
            if (queue.Pop(value))
                popped.push_back(value);
    });
    one.join();
    two.join();
    consumer.join();
    // Each producer's elements come out in the order it pushed them.
    int lastLow = -1, lastHigh = perThread - 1;
    for (int value : popped) {
        if (value < perThread) {
            EXPECT_GT(value, lastLow);
            lastLow = value;
        } else {
            EXPECT_GT(value, lastHigh);
            lastHigh = value;
        }
    }
    EXPECT_EQ(lastLow, perThread - 1);
    EXPECT_EQ(lastHigh, 2 * perThread - 1);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(QueueBase, PushingAnOwnElementWhileGrowingCopiesItFirst) {
    QueueBase<std::string> queue(2);
    queue.Push(std::string(40, 'a'));
    queue.Push(std::string(40, 'b'));
    QueueBase<std::string>::Iterator it = queue.GetIterator();
    it.First();
    // The queue is full, so this push has to grow it while its argument may still refer to an
    // element in the old slots. Copying after those slots were released would read a destroyed
    // string.
    queue.Push(it.GetValue());
    std::string out;
    queue.Pop(out);
    queue.Pop(out);
    ASSERT_TRUE(queue.Pop(out));
    EXPECT_EQ(out, std::string(40, 'a'));
}
