/*
 * Drives services, the shutdown registry and the network-type monitor through simulated time and
 * checks their states, lifetimes and events. Fixtures create the objects, UpdateAfter advances the
 * process manager, and the tests then look at states and counters. Services keep a reference to
 * themselves, so every one made here must get Shutdown_AtExit, either in TearDown or in the test.
 * The shutdown registry and the installed reachability source are process-wide, so counts are
 * taken relative to a starting value and the source is put back afterwards.
 */
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "PlatformLib/Online.h"
#include "PlatformLib/Reachability.h"
#include "PlatformLib/Service.h"
#include "ProcessFixture.h"

using namespace proctest;
using PlatformLib::gProcessManager;
using PlatformLib::NetworkType;
using PlatformLib::Online;
using PlatformLib::Service;
using PlatformLib::Shutdownable;
using PlatformLib::ShutdownHandler;
using S = PlatformLib::eProcessState;

namespace {

// A service that keeps working and whose stop is done at once; it reports its destruction.
class TestService : public Service {
public:
    // The flag is optional; when given, it must outlive the service, since the destructor writes
    // to it.
    explicit TestService(bool* destroyed = nullptr) : Service("TestService", true), destroyed(destroyed) {}
    ~TestService() override {
        if (destroyed)
            *destroyed = true;
    }
    bool OnWork(double) override { return false; }
    int stops = 0;
    bool OnStop(double) override {
        ++stops;
        return true;
    }
    bool* destroyed;
};

class ServiceTest : public ProcessTest {
protected:
    // Services hold themselves: each test lets go of the ones it made.
    void TearDown() override {
        ProcessTest::TearDown();
        // Each call drops a service's reference to itself. The vector still holds one, so no
        // service is destroyed inside the loop; clear then lets go of them.
        for (auto& s : services)
            s->Shutdown_AtExit();
        services.clear();
    }
    // Records the service for TearDown. No explicit start is needed: the next update brings a new
    // service to Work.
    RCOReference<TestService> MakeService(bool* destroyed = nullptr) {
        RCOReference<TestService> s(new TestService(destroyed));
        services.push_back(RCOReference<Service>(s.Get()));
        return s;
    }
    std::vector<RCOReference<Service>> services;
};

TEST_F(ServiceTest, ACancelledWorkingServiceIsBackInWorkWithinTheNextUpdate) {
    auto s = MakeService();
    UpdateAfter(0.01);
    ASSERT_EQ(s->GetState(), S::Work);
    EXPECT_TRUE(s->IsRestartable());
    s->Cancel();
    // One update is enough for the stop phase and the new start, so the state reads Work both
    // before and after. Only the stops counter shows that something happened.
    UpdateAfter(0.01);
    EXPECT_EQ(s->GetState(), S::Work);
    EXPECT_EQ(s->stops, 1); // cancelling runs the stop phase
    s->Stop();
    UpdateAfter(0.01);
    EXPECT_EQ(s->GetState(), S::Work);
    EXPECT_EQ(s->stops, 2);
}

TEST_F(ServiceTest, AServiceShutDownWhileWorkingFinishesWithoutAnError) {
    auto s = MakeService();
    UpdateAfter(0.01);
    s->Shutdown();
    UpdateAfter(0.01);
    EXPECT_EQ(s->GetState(), S::Finished);
    EXPECT_EQ(s->GetPreviousState(), S::Cancel);
    EXPECT_FALSE(s->HasError());
    EXPECT_FALSE(gProcessManager.IsRunning(s.Get()));
    // Finishing takes the service out of the manager but doesn't drop its self-reference; that is
    // left to Shutdown_AtExit.
    EXPECT_TRUE(s->HoldsItself());
}

TEST_F(ServiceTest, AServiceShutDownWhileStoppedFinishesWithTheShutdownErrorOnItsNextTick) {
    auto dep = Make("dep");
    dep->defaultResult = false;
    // One successful start lets the service reach Work. After that the false default keeps dep in
    // its start phase, so the Start forced below lasts through the update.
    dep->startResults = {true};
    dep->startDefault = false;
    auto s = MakeService();
    ASSERT_TRUE(s->DependsOn(dep.Get()));
    UpdateAfter(0.01);
    ASSERT_EQ(s->GetState(), S::Work);
    dep->Force(S::Start); // holds the service in Stopped
    s->Stop();
    UpdateAfter(0.01);
    ASSERT_EQ(s->GetState(), S::Stopped);
    s->Shutdown();
    // Shutdown alone doesn't move a stopped service; the change comes with an update.
    EXPECT_EQ(s->GetState(), S::Stopped);
    dep->Force(S::Work);
    UpdateAfter(0.01);
    EXPECT_EQ(s->GetState(), S::Finished);
    // Unlike a shutdown during Work, which passes through Cancel and ends without an error, this
    // path leaves an error code.
    EXPECT_EQ(s->GetErrorCode(), -3000);
}

TEST_F(ServiceTest, TheSelfReferenceKeepsAServiceUntilShutdownAtExit) {
    bool destroyed = false;
    TestService* raw = nullptr;
    {
        // Built without MakeService on purpose: a further reference in the fixture's list would
        // keep the object alive past the final check.
        RCOReference<TestService> s(new TestService(&destroyed));
        raw = s.Get();
        UpdateAfter(0.01);
        s->Shutdown();
        UpdateAfter(0.01);
        ASSERT_EQ(s->GetState(), S::Finished);
    }
    EXPECT_FALSE(destroyed);
    ShutdownHandler& handler = ShutdownHandler::Get();
    // Read before the call below, which destroys the service and so removes its entry. After that
    // call raw must not be used.
    int registered = handler.GetCount();
    raw->Shutdown_AtExit(); // nothing else holds it now
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(handler.GetCount(), registered - 1);
}

// Nothing to shut down: the tests only need the registration that comes with constructing and
// destroying a Shutdownable.
struct Marker : Shutdownable {
    void Shutdown_AtExit() override {}
};

TEST(ShutdownHandlerTest, ADestroyedObjectLeavesTheRegistryAndLaterOnesAppendAfterTheRest) {
    ShutdownHandler& handler = ShutdownHandler::Get();
    // Other live objects may already be registered, so positions are counted from here.
    int before = handler.GetCount();
    auto* a = new Marker;
    auto* b = new Marker;
    auto* c = new Marker;
    delete b;
    auto* d = new Marker;
    ASSERT_EQ(handler.GetCount(), before + 3);
    // Removing b closes the gap: a, c and then d sit at before, before + 1 and before + 2. If the
    // freed place were reused, d would come ahead of c.
    EXPECT_EQ(handler.GetAt(before), a);
    EXPECT_EQ(handler.GetAt(before + 1), c);
    EXPECT_EQ(handler.GetAt(before + 2), d);
    delete a;
    delete c;
    delete d;
    EXPECT_EQ(handler.GetCount(), before);
}

TEST(ShutdownHandlerTest, HoldersMadeAndDestroyedOnSeveralThreadsLeaveTheRegistryWhole) {
    ShutdownHandler& handler = ShutdownHandler::Get();
    const int before = handler.GetCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // 4 threads x 200 rounds x 2 markers give 1600 registrations and as many removals.
            // With two alive per round, an entry is also removed while another of the same thread
            // is still listed. A lost or doubled change would shift the final count.
            for (int i = 0; i < 200; ++i) {
                Marker first;
                Marker second;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(handler.GetCount(), before);
}

// ---- the network-type monitor ----------------------------------------------------------------

class FakeReachability : public PlatformLib::Reachability {
public:
    NetworkType type = PlatformLib::NetworkType_Local;
    // Lets a test tell a remembered answer from a fresh read of the source.
    int polls = 0;
    NetworkType GetNetworkType() override {
        ++polls;
        return type;
    }
};

struct ChangeRecorder {
    // Pairs of old and new type as integers. In the checks below -1 is the state before any
    // reading, 0 is NotReachable and 2 is Local.
    std::vector<std::pair<int, int>> changes;
    void OnChanged(NetworkType from, NetworkType to) { changes.emplace_back(from, to); }
};

class OnlineTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // The fake goes in before the monitor exists, so the monitor can't read the real network
        // first.
        previous = PlatformLib::SetReachability(&fake);
        online = RCOReference<Online>(new Online);
        services.push_back(RCOReference<Service>(online.Get()));
        handler.Register(
            online->GetNetworkTypeChangedEvent(),
            Online::NetworkTypeChangedEvent::Delegate::create<ChangeRecorder, &ChangeRecorder::OnChanged>(
                recorder));
    }
    void TearDown() override {
        // The order matters: the handler lets go of the event while online still exists, then the
        // services are shut down. The previous source returns last, and it must return, because
        // fake is a member and dies with the fixture.
        handler.Unregister();
        online = nullptr;
        ServiceTest::TearDown();
        PlatformLib::SetReachability(previous);
    }

    FakeReachability fake;
    PlatformLib::Reachability* previous = nullptr;
    RCOReference<Online> online;
    ChangeRecorder recorder;
    PlatformLib::EventHandler<void(NetworkType, NetworkType)> handler;
};

TEST_F(OnlineTest, AskingBeforeTheFirstTickReadsTheCurrentType) {
    EXPECT_EQ(online->GetState(), S::None);
    EXPECT_EQ(online->GetNetworkType(), PlatformLib::NetworkType_Local);
    EXPECT_EQ(fake.polls, 1);
    EXPECT_EQ(online->GetNetworkType(), PlatformLib::NetworkType_Local);
    EXPECT_EQ(fake.polls, 1); // known now: no second read
    // The first reading counts as a change too, from -1 to 2, even though no update has run.
    EXPECT_EQ(recorder.changes, (std::vector<std::pair<int, int>>{{-1, 2}}));
}

TEST_F(OnlineTest, PollsAtMostOnceASecondAndRaisesOneEventPerChange) {
    // Gets the first reading and its event out of the way, so that only later changes are
    // recorded.
    online->GetNetworkType();
    recorder.changes.clear();
    UpdateAfter(0.0);
    ASSERT_EQ(online->GetState(), S::Work);
    fake.polls = 0;
    // Quarter-second updates for five seconds: a poll once the timer has passed a second.
    for (int i = 0; i < 20; ++i)
        UpdateAfter(0.25);
    // After four updates the timer stands at exactly 1.0, which is not yet past a second; the
    // fifth makes it 1.25 and polls. So there is one poll per five updates, and 20 / 5 = 4.
    EXPECT_EQ(fake.polls, 4);
    EXPECT_TRUE(recorder.changes.empty()); // equal readings raise nothing

    fake.type = PlatformLib::NetworkType_NotReachable;
    for (int i = 0; i < 5; ++i)
        UpdateAfter(0.25);
    EXPECT_EQ(fake.polls, 5);
    EXPECT_EQ(recorder.changes, (std::vector<std::pair<int, int>>{{2, 0}}));
    // Answered from the last poll: the count below rises from 5 to 6 through the long update
    // alone.
    EXPECT_EQ(online->GetNetworkType(), PlatformLib::NetworkType_NotReachable);

    // One long update polls once, not once for every second that passed.
    UpdateAfter(10.0);
    EXPECT_EQ(fake.polls, 6);
    EXPECT_EQ(recorder.changes.size(), 1u);
}

TEST(ReachabilityTest, TheLinuxSourceAnswersReachableOrNotNeverCellular) {
    PlatformLib::LinuxReachability source;
    NetworkType type = source.GetNetworkType();
    // The result depends on the machine running the test, so both answers pass. The comparison
    // below assumes that its network state doesn't change between the two reads.
    EXPECT_TRUE(type == PlatformLib::NetworkType_NotReachable || type == PlatformLib::NetworkType_Local);
    // With no source installed, the platform function asks the Linux one.
    PlatformLib::SetReachability(nullptr);
    EXPECT_EQ(PlatformLib::GetNetworkType(), type);
}

} // namespace
