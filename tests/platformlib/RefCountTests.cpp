/*
 * Exercises reference-counted pointers, singletons, block pools, locks, events and the start-time
 * clock through their public calls. The counting tests give each probe object a pointer to an int
 * in the test, which its destructor raises, so a test can assert both the count and the moment of
 * destruction. The pool tests recognise recycled blocks by comparing addresses. Tests that start
 * threads join them before reading the plain variables those threads wrote. Singleton counters and
 * flags are static per type, so they outlast the test that changed them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PlatformLib/ObjectPool.h"
#include "PlatformLib/PLock.h"
#include "PlatformLib/ReferenceCountedObject.h"
#include "PlatformLib/Singleton.h"
#include "PlatformLib/ThreadEvent.h"
#include "PlatformLib/Time.h"

using namespace PlatformLib;

namespace {

// Counts destructions so a test sees exactly when counting frees an object.
struct Counted : ReferenceCountedObject {
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    // Not owned. The int must outlive the object, because the destructor writes through this
    // pointer.
    int* deaths;
};

// Gives the conversion test a type derived from Counted; the inherited constructor keeps the death
// counter working unchanged.
struct DerivedCounted : Counted {
    using Counted::Counted;
};

// Shares one counted base between two bases, the way processes and event sources do.
struct VirtualA : virtual ReferenceCountedObject {
    int a = 1;
};
struct VirtualB : virtual ReferenceCountedObject {
    int b = 2;
};
// Both bases inherit the counter virtually, so a Diamond carries a single count. With plain
// inheritance each base would bring its own, and a call to GetRefCount on a Diamond would be
// ambiguous.
struct Diamond : VirtualA, VirtualB {
    explicit Diamond(int* deaths) : deaths(deaths) {}
    ~Diamond() override { ++*deaths; }
    int* deaths;
};

struct StaticCounted : StaticReferenceCountedObject {
    bool freed = false;
    // Called when the count returns to zero. It only records the call and releases no memory,
    // which suits an object with static storage.
    void OnFree() override { freed = true; }
};

} // namespace

TEST(PPtr, SetToHeldPointerLeavesCountAndSetNullFrees) {
    int deaths = 0;
    Counted* object = new Counted(&deaths);
    PPtr<Counted> p(object);
    EXPECT_EQ(object->GetRefCount(), 1);
    // The object's count is 1 here, so releasing the old pointer before taking the new one would
    // reach zero and destroy the object being set.
    p.Set(object);
    EXPECT_EQ(object->GetRefCount(), 1);
    p = p;
    EXPECT_EQ(object->GetRefCount(), 1);
    p.Set(nullptr);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(p.Get(), nullptr);
}

TEST(PPtr, SetToObjectKeptAliveOnlyByOldPointerIsSafe) {
    // The outer object owns the only reference to the inner one; replacing the reference
    // to the outer object by the inner one must not free the inner one on the way.
    struct Outer : ReferenceCountedObject {
        PPtr<Counted> inner;
        int* deaths;
        ~Outer() override { ++*deaths; }
    };
    int innerDeaths = 0, outerDeaths = 0;
    Counted* inner = new Counted(&innerDeaths);
    Outer* outer = new Outer;
    outer->deaths = &outerDeaths;
    outer->inner = inner;

    // Outer and Counted are not related to each other, so the pointer is typed on a base that both
    // share.
    PPtr<StaticReferenceCountedObject> p(outer);
    // The inner count must go from 1 to 2 as p takes it, then back to 1 when the outer object dies
    // and drops its member. After this line outer dangles.
    p.Set(outer->inner.Get());
    EXPECT_EQ(outerDeaths, 1);
    EXPECT_EQ(innerDeaths, 0);
    EXPECT_EQ(inner->GetRefCount(), 1);
    p = nullptr;
    EXPECT_EQ(innerDeaths, 1);
}

TEST(PPtr, TemporaryFromRawPointerFreesUnreferencedObject) {
    int deaths = 0;
    Counted* object = new Counted(&deaths);
    EXPECT_EQ(object->GetRefCount(), 0);
    // The by-value parameter makes a temporary PPtr from the raw pointer. The count goes from 0 to
    // 1 for the call and back to 0 when the parameter is destroyed, which deletes the object, so
    // object must not be used afterwards.
    auto take = [](PPtr<Counted> p) { return p->GetRefCount(); };
    EXPECT_EQ(take(object), 1);
    EXPECT_EQ(deaths, 1);
}

TEST(PPtr, StaticObjectAtZeroIsNotDeleted) {
    static StaticCounted object;
    {
        PPtr<StaticCounted> p(&object);
        EXPECT_EQ(object.GetRefCount(), 1);
    }
    EXPECT_EQ(object.GetRefCount(), 0);
    EXPECT_TRUE(object.freed);
}

TEST(PPtr, ConvertsFromDerivedAndSharesTheCount) {
    int deaths = 0;
    PPtr<DerivedCounted> derived(new DerivedCounted(&deaths));
    PPtr<Counted> base(derived);
    RCOReference<Counted> reference(derived);
    PPtr<Counted> back(reference);
    EXPECT_EQ(base.Get(), derived.Get());
    // The four holders are derived, base, reference and back: both pointer types work on the one
    // count inside the object.
    EXPECT_EQ(derived->GetRefCount(), 4);
    derived = nullptr;
    base = nullptr;
    reference = nullptr;
    // Three of the four holders have let go, so back alone keeps the object alive.
    EXPECT_EQ(deaths, 0);
    back = nullptr;
    EXPECT_EQ(deaths, 1);
}

TEST(PPtr, VirtualBaseIsCountedOnceThroughEitherPath) {
    int deaths = 0;
    Diamond* object = new Diamond(&deaths);
    PPtr<VirtualA> a(object);
    PPtr<VirtualB> b(object);
    PPtr<Diamond> d(object);
    EXPECT_EQ(object->GetRefCount(), 3);
    // Reading a member through b checks that the conversion adjusted the address to the VirtualB
    // part of the object.
    EXPECT_EQ(b->b, 2);
    a = nullptr;
    d = nullptr;
    EXPECT_EQ(deaths, 0);
    b = nullptr;
    EXPECT_EQ(deaths, 1);
}

TEST(PPtr, MoveTransfersTheReference) {
    int deaths = 0;
    PPtr<Counted> a(new Counted(&deaths));
    // The cast does what std::move would do. The count stays at 1 because the reference changes
    // hands instead of being copied.
    PPtr<Counted> b(static_cast<PPtr<Counted>&&>(a));
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(b->GetRefCount(), 1);
    PPtr<Counted> c(new Counted(&deaths));
    // The object c held before loses its only reference, which is the one death expected below;
    // the first object lives on in c.
    c = static_cast<PPtr<Counted>&&>(b);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(c->GetRefCount(), 1);
}

TEST(PPtr, CountsFromManyThreads) {
    int deaths = 0;
    PPtr<Counted> root(new Counted(&deaths));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads make 8000 copies in total. root keeps its own reference throughout, so
            // the count never reaches zero in between, and a lost update would leave it different
            // from 1.
            for (int i = 0; i < 2000; ++i) {
                PPtr<Counted> copy(root);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(root->GetRefCount(), 1);
    EXPECT_EQ(deaths, 0);
}

// ---- singletons ----

namespace {
struct OnlyOne : Singleton<OnlyOne> {
    static inline int constructed = 0;
    static inline int destroyed = 0;
    OnlyOne() { ++constructed; }
    ~OnlyOne() override { ++destroyed; }
};

struct ValidProbe : Singleton<ValidProbe> {};
struct UntouchedProbe : Singleton<UntouchedProbe> {}; // no instance is ever destroyed

struct Shared : ThreadSafeSingleton<Shared> {
    static inline std::atomic<int> constructed{0};
    Shared() {
        ++constructed;
        // The pause keeps the first construction open long enough for the other thread to enter
        // Get, so missing synchronisation would probably show up as a second instance.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
};
} // namespace

TEST(Singleton, GetCreatesOnceAndNeverDeletes) {
    OnlyOne* first = OnlyOne::Get();
    EXPECT_EQ(OnlyOne::Get(), first);
    EXPECT_EQ(OnlyOne::constructed, 1);
    EXPECT_EQ(OnlyOne::destroyed, 0);
    EXPECT_TRUE(OnlyOne::GetValid());
}

// The flag stays cleared for the life of the process, so the starting value is read from a
// type that never loses an instance: ValidProbe's may already be cleared by an earlier run.
TEST(Singleton, DestroyingAnInstanceClearsTheValidFlag) {
    EXPECT_TRUE(UntouchedProbe::GetValid());
    { ValidProbe local; }
    // The local instance was destroyed at the end of its block. That alone clears the flag,
    // without any call to Get.
    EXPECT_FALSE(ValidProbe::GetValid());
    EXPECT_TRUE(UntouchedProbe::GetValid()); // one flag per type
}

TEST(ThreadSafeSingleton, TwoThreadsGetOneInstance) {
    Shared* seen[2] = {nullptr, nullptr};
    std::thread one([&] { seen[0] = Shared::Get(); });
    std::thread two([&] { seen[1] = Shared::Get(); });
    one.join();
    two.join();
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(Shared::constructed.load(), 1);
}

// ---- pools ----

namespace {
// Compares addresses only and never follows object, so the result depends on the registry's
// entries and not on the state of the pool.
bool IsRegistered(PlatformLib::Shutdownable* object) {
    PlatformLib::ShutdownHandler& handler = PlatformLib::ShutdownHandler::Get();
    for (int i = 0; i < handler.GetCount(); ++i)
        if (handler.GetAt(i) == object)
            return true;
    return false;
}

struct Pooled : PooledObject<Pooled> {
    long long payload[3];
};
} // namespace

TEST(ObjectPool, LastFreedIsFirstReusedAndTheFreeListGrowsUntilShutdown) {
    ObjectPool pool(24, 16);
    void* a = pool.Alloc(24);
    void* b = pool.Alloc(24);
    void* c = pool.Alloc(24);
    EXPECT_EQ(pool.GetLiveCount(), 3);
    pool.Free(a);
    pool.Free(c);
    EXPECT_EQ(pool.GetLiveCount(), 1);
    EXPECT_EQ(pool.GetFreeCount(), 2);
    // The free list works as a stack: c was freed after a, so c comes out first and a second.
    EXPECT_EQ(pool.Alloc(24), c);
    EXPECT_EQ(pool.Alloc(24), a);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    pool.Free(a);
    pool.Free(b);
    pool.Free(c);
    EXPECT_EQ(pool.GetFreeCount(), 3);
    EXPECT_EQ(pool.GetLiveCount(), 0);
    // All three blocks are back in the pool at this point, so shutting down empties the free list
    // with no block in use.
    pool.Shutdown();
    EXPECT_EQ(pool.GetFreeCount(), 0);
    EXPECT_EQ(pool.GetLiveCount(), 0);
    // Still usable after a shut-down.
    void* d = pool.Alloc(24);
    pool.Free(d);
    EXPECT_EQ(pool.Alloc(24), d);
    pool.Free(d);
}

TEST(ObjectPool, FreeListGrowsBeyondItsReservation) {
    // The 2 is only a starting reservation; all 40 freed blocks have to be kept. The countdown
    // loop then expects them in reverse order of freeing, block 39 first and block 0 last.
    ObjectPool pool(8, 2);
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i)
        blocks.push_back(pool.Alloc(8));
    for (void* block : blocks)
        pool.Free(block);
    EXPECT_EQ(pool.GetFreeCount(), 40);
    for (int i = 39; i >= 0; --i)
        EXPECT_EQ(pool.Alloc(8), blocks[size_t(i)]);
    for (void* block : blocks)
        pool.Free(block);
}

TEST(ObjectPool, RegistersWithTheShutdownRegistryForItsLifetime) {
    PlatformLib::ShutdownHandler& handler = PlatformLib::ShutdownHandler::Get();
    // Other pools may already be registered, so positions are checked relative to this count.
    int before = handler.GetCount();
    ObjectPool* first = new ObjectPool(8, 16);
    ObjectPool* second = new ObjectPool(8, 16);
    EXPECT_EQ(handler.GetCount(), before + 2);
    EXPECT_EQ(handler.GetAt(before), first);
    EXPECT_EQ(handler.GetAt(before + 1), second);
    delete first;
    EXPECT_FALSE(IsRegistered(first));
    // Removing first closes the gap, so second moves down from before + 1 to before, and the next
    // pool is appended after it.
    EXPECT_EQ(handler.GetAt(before), second);
    ObjectPool* third = new ObjectPool(8, 16);
    EXPECT_EQ(handler.GetAt(before + 1), third);
    delete second;
    delete third;
    EXPECT_EQ(handler.GetCount(), before);
}

TEST(ObjectPool, PooledObjectsRecycleTheirBlocks) {
    Pooled* first = new Pooled;
    EXPECT_TRUE(IsRegistered(&Pooled::GetObjectPool()));
    EXPECT_EQ(Pooled::GetObjectPool().GetObjectSize(), int(sizeof(Pooled)));
    delete first;
    Pooled* second = new Pooled;
    EXPECT_EQ(second, first);
    delete second;
}

TEST(ObjectPool, TwoThreadsShareOnePool) {
    ObjectPool pool(16, 16);
    auto work = [&pool] {
        void* held[8];
        for (int round = 0; round < 500; ++round) {
            for (void*& block : held)
                block = pool.Alloc(16);
            for (void* block : held)
                pool.Free(block);
        }
    };
    std::thread one(work), two(work);
    one.join();
    two.join();
    EXPECT_EQ(pool.GetLiveCount(), 0);
    // Each thread holds at most 8 blocks at a time. If the two overlap fully, 16 blocks are made;
    // if they run one after the other, 8 are enough. The free list therefore ends between those
    // bounds.
    EXPECT_LE(pool.GetFreeCount(), 16);
    EXPECT_GE(pool.GetFreeCount(), 8);
}

// ---- locks and events ----

TEST(PLock, TryLockFailsAtOnceWhileAnotherThreadHoldsIt) {
    PLock lock;
    ThreadEvent locked, release;
    std::thread holder([&] {
        lock.Lock(true);
        locked.Signal();
        release.Wait();
        lock.Unlock();
    });
    // Waiting for the holder's signal guarantees that the lock is taken before the attempt below.
    locked.Wait();
    EXPECT_FALSE(lock.Lock(false));
    release.Signal();
    holder.join();
    EXPECT_TRUE(lock.Lock(false));
    lock.Unlock();
}

TEST(PLock, OwningThreadRelocks) {
    PLock lock;
    EXPECT_TRUE(lock.Lock(true));
    EXPECT_TRUE(lock.Lock(false));
    EXPECT_TRUE(lock.Lock(true));
    // Each successful Lock needs its own Unlock, including the one made without waiting.
    lock.Unlock();
    lock.Unlock();
    lock.Unlock();
    bool acquired = false;
    // Only another thread can show that the lock is free again, since the owner could relock it in
    // any case.
    std::thread other([&] {
        acquired = lock.Lock(false);
        if (acquired)
            lock.Unlock();
    });
    other.join();
    EXPECT_TRUE(acquired);
}

TEST(ThreadEvent, SignalBeforeWaitReturnsAtOnceAndSignalsDoNotAccumulate) {
    ThreadEvent event;
    event.Signal();
    event.Signal();
    event.Wait(); // returns at once: the signal came first

    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        event.Wait(); // the two signals counted as one, so this waits
        woke = true;
    });
    // Gives a wrong early wake-up time to show itself. A waiter that starts late cannot make the
    // check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(woke.load());
    event.Signal();
    waiter.join();
    EXPECT_TRUE(woke.load());
}

TEST(Time, StartTimeIsTakenOnceFromTheUptimeClock) {
    Qo::BigTime start = Time::GetStartTime();
    Qo::BigTime now;
    now.setToUptime();
    // The start time was taken before now was read, so it cannot be the later of the two.
    EXPECT_LE(start.value, now.value);
    Qo::BigTime fromOtherThread;
    std::thread other([&] { fromOtherThread = Time::GetStartTime(); });
    other.join();
    EXPECT_EQ(fromOtherThread.value, start.value);
    EXPECT_EQ(Time::GetStartTime().value, start.value);
}

TEST(ObjectPool, PooledTypesCanStillBeConstructedInPlace) {
    alignas(Pooled) unsigned char storage[sizeof(Pooled)];
    // A class with its own operator new hides the global placement form, so this line compiles
    // only while the pooled base offers placement as well.
    Pooled* inPlace = new (storage) Pooled;
    EXPECT_EQ(static_cast<void*>(inPlace), static_cast<void*>(storage));
    // The storage is on the stack and not from the pool, so only the destructor runs; delete would
    // hand the pool a block it never gave out.
    inPlace->~Pooled();
}
