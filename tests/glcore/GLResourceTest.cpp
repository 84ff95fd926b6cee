/*
 * Checks how owners with priorities share resources through interfaces: who pauses whom, in which
 * order signals and allocations follow each other, and what reset, save and load leave behind.
 * Most tests build owners, resources and interfaces in one engine, run the start-up phases, drive
 * the owners through Onactivate() and Ondeactivate(), and compare the shared log line by line. The
 * objects have to be linked before start-up, because the lists of pausers, users and entries are
 * checked as its result. Later tests look at the engine's own owner list, the checksum and usage
 * report made from it, and the static map of engines.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/ResourceFixtures.h"
#include "glcore/support/SaveHarness.h"
#include "support/CountingNew.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace gl_resource_test {

using namespace gltest;

namespace {

// prefix + n, built by appending (g++ 12 at -O3 misreports literal + to_string).
std::string Numbered(const char* prefix, int n) {
    std::string text = prefix;
    text += std::to_string(n);
    return text;
}

typedef std::vector<std::string> Lines;

// The spelling has to match the registered signal names, "stoped" included, because Tap() connects
// by these strings and reports a failure for a name that cannot be connected.
const char* const ownerSignals[] = {"started",     "delayedStart", "beforeStopped", "stoped",
                                    "beforePause", "Paused",       "continued"};

// Game modes, shared resources and recording interfaces in one engine; every owner signal
// is tapped as "<owner>.<signal>" into the same log as the interface calls.
class ResourceTest : public ::testing::Test {
protected:
    // ResourceLog() is shared by the recording objects of all tests, so it is emptied when a
    // fixture is built and again when it goes.
    ResourceTest() { ResourceLog().clear(); }
    ~ResourceTest() override { ResourceLog().clear(); }

    // Each owner gets seven taps, one per signal, so a line such as "B.Paused" in the log names
    // both the owner and the signal. The priority has to be in place before start-up, when the
    // owners are ordered.
    GLResourceOwner* Owner(const std::string& id, long long priority) {
        GLResourceOwner* owner = engine.Make<GLResourceOwner>(id);
        owner->priority = priority;
        for (const char* signal : ownerSignals)
            Tap(owner, signal, id + "." + signal);
        return owner;
    }

    HarnessSignalTap* Tap(GLTarget* source, const char* signal, const std::string& tapId,
                          const char* slot = "void") {
        HarnessSignalTap* tap = engine.Make<HarnessSignalTap>(tapId);
        // The current connector count serves as the number of the new connection, so successive
        // taps get successive numbers.
        const bool connected = GLTarget::Connect(source, GLStr::Ref(signal), tap, GLStr::Ref(slot),
                                                 unsigned(engine.GetConnectorCount()));
        // ASSERT cannot be used here because it returns without a value, and this function has to
        // return the tap.
        EXPECT_TRUE(connected) << signal;
        // Kept by id so that a test can later attach a reaction, which runs when that signal
        // arrives.
        taps[tapId] = tap;
        return tap;
    }

    HarnessResource* Resource(const std::string& id) { return engine.Make<HarnessResource>(id); }

    // Both resources may be the same object or r2 may be left null. The type parameter lets
    // UserRo() build its own kind of interface with the same links.
    template <class U = HarnessResourceUser>
    U* User(const std::string& id, GLResourceOwnerBase* owner, GLTarget* r1, GLTarget* r2 = nullptr) {
        U* user = engine.Make<U>(id);
        user->Owner = owner;
        user->Resource1 = r1;
        user->Resource2 = r2;
        return user;
    }

    HarnessResourceUserRo* UserRo(const std::string& id, GLResourceOwnerBase* owner, GLTarget* r,
                                  bool exclusive) {
        HarnessResourceUserRo* user = User<HarnessResourceUserRo>(id, owner, r);
        user->Exclusive = exclusive;
        return user;
    }

    // The host's start-up: every phase, then the reset; the log starts empty afterwards.
    void Start() {
        // The pausing relations and the users of each resource can be read only after these
        // phases, and a link changed later is not what these tests cover.
        engine.PreInitialize();
        engine.InitializeGeometry();
        engine.Initialize();
        engine.PostInitialize();
        engine.Reset();
        ResourceLog().clear();
    }

    // Returns the log and empties it, so each expectation covers only what happened since the
    // previous call.
    static Lines Take() {
        Lines lines = ResourceLog();
        ResourceLog().clear();
        return lines;
    }

    TestEngine engine;
    std::map<std::string, HarnessSignalTap*> taps;
};

// ---- pausing through shared exclusive resources --------------------------------------------

TEST_F(ResourceTest, HigherOwnerPausesLowerOneBeforeStartingAndLetsItContinueWhenStopping) {
    HarnessResource* bumper = Resource("bumper");
    GLResourceOwner* a = Owner("A", 10);
    GLResourceOwner* b = Owner("B", 5);
    User("ia", a, bumper);
    User("ib", b, bumper);
    Start();
    // Both interfaces name the same bumper and 10 is above 5, so A lists B as an owner to pause
    // and B lists A as a pauser. The relation goes one way: B pauses nobody.
    ASSERT_EQ(a->pausing.count, 1);
    EXPECT_EQ(a->pausing[0], b);
    ASSERT_EQ(b->pausers.count, 1);
    EXPECT_EQ(b->pausers[0], a);
    EXPECT_EQ(b->pausing.count, 0);

    b->Onactivate();
    EXPECT_EQ(Take(), (Lines{"ib.Allocate(bumper)", "B.started"}));

    a->Onactivate();
    // The lower owner gives up the bumper completely before the higher one allocates it, so the
    // two never hold it together. "B.Paused" comes after the release, and "A.started" after A's
    // own allocation.
    EXPECT_EQ(Take(), (Lines{"B.beforePause", "ib.Pause(1)", "ib.Deallocate(bumper)", "ib.DisableProcess",
                             "B.Paused", "ia.Allocate(bumper)", "A.started"}));
    EXPECT_TRUE(a->IsRunning());
    EXPECT_TRUE(b->IsPausedAndActivated());

    a->Ondeactivate();
    // B takes the bumper back and continues inside A's deactivation: after A has released it, but
    // before A reports "stoped".
    EXPECT_EQ(Take(), (Lines{"A.beforeStopped", "ia.Deallocate(bumper)", "ia.DisableProcess",
                             "ib.Allocate(bumper)", "ib.Continue", "B.continued", "A.stoped"}));
    EXPECT_TRUE(b->IsRunning());
    EXPECT_FALSE(a->IsActivated());
}

// One combination of priorities and exclusivity. aPausesB is the expected outcome; the reverse is
// expected in no case.
struct ExclusivityCase {
    const char* name;
    long long priorityA;
    long long priorityB;
    bool exclusiveA;
    bool exclusiveB;
    bool aPausesB;
};

class ResourceExclusivityTest : public ResourceTest, public ::testing::WithParamInterface<ExclusivityCase> {};

// The pause depends on the exclusivity of the higher owner's interface alone. With 10 against 5
// and only the lower one exclusive, both owners run side by side.
TEST_P(ResourceExclusivityTest, OnlyAnExclusiveInterfaceOfTheStrictlyHigherOwnerPauses) {
    const ExclusivityCase& c = GetParam();
    HarnessResource* bumper = Resource("bumper");
    GLResourceOwner* a = Owner("A", c.priorityA);
    GLResourceOwner* b = Owner("B", c.priorityB);
    UserRo("ia", a, bumper, c.exclusiveA);
    UserRo("ib", b, bumper, c.exclusiveB);
    Start();
    EXPECT_EQ(a->pausing.count, c.aPausesB ? 1 : 0);
    EXPECT_EQ(b->pausing.count, 0);

    // Either order of activation.
    b->Onactivate();
    a->Onactivate();
    EXPECT_TRUE(a->IsRunning());
    EXPECT_EQ(b->IsRunning(), !c.aPausesB);
    a->Ondeactivate();
    b->Ondeactivate();
    a->Onactivate();
    b->Onactivate();
    EXPECT_TRUE(a->IsRunning());
    EXPECT_EQ(b->IsRunning(), !c.aPausesB);
}

// Equal priorities do not pause each other even if both interfaces are exclusive, and 0 against -3
// shows that priorities are compared as signed numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceExclusivityTest,
    ::testing::Values(ExclusivityCase{"HigherExclusive", 10, 5, true, false, true},
                      ExclusivityCase{"NeitherExclusive", 10, 5, false, false, false},
                      ExclusivityCase{"OnlyLowerExclusive", 10, 5, false, true, false},
                      ExclusivityCase{"EqualPrioritiesBothExclusive", 5, 5, true, true, false},
                      ExclusivityCase{"NegativeBelowZero", 0, -3, true, true, true}),
    [](const ::testing::TestParamInfo<ExclusivityCase>& info) { return std::string(info.param.name); });

TEST_F(ResourceTest, FakeOwnerIsListedAsPausedYetNeverPausesAndItsInterfacesAlwaysPassTheGate) {
    HarnessResource* bumper = Resource("bumper");
    GLResourceOwner* a = Owner("A", 10);
    FakeResourceOwner* fake = engine.Make<FakeResourceOwner>("fake");
    User("ia", a, bumper);
    HarnessResourceUser* iFake = User("ifake", fake, bumper);
    Start();
    ASSERT_EQ(a->pausing.count, 1);
    EXPECT_EQ(a->pausing[0], fake);

    // The fake owner was never activated, yet its interface may be enabled: it reports running and
    // not activated at the same time, as the last two checks show.
    iFake->OnenableProcess();
    EXPECT_TRUE(iFake->processEnabled);
    Take();

    a->Onactivate();
    a->Ondeactivate();
    // rfind() with position 0 can only match at the start, so it returns 0 exactly for lines that
    // begin with "ifake.". No such line may appear, although A lists the fake owner among those it
    // pauses.
    for (const std::string& line : Take())
        EXPECT_NE(line.rfind("ifake.", 0), 0u) << line;
    EXPECT_TRUE(iFake->processEnabled);
    EXPECT_TRUE(fake->IsRunning());
    EXPECT_FALSE(fake->IsActivated());
}

TEST_F(ResourceTest, OwnerActivatedWhileAHigherOneRunsWaitsAndStartsWhenItStops) {
    HarnessResource* bumper = Resource("bumper");
    GLResourceOwner* a = Owner("A", 10);
    GLResourceOwner* b = Owner("B", 5);
    User("ia", a, bumper);
    User("ib", b, bumper);
    Start();
    a->Onactivate();
    Take();

    b->Onactivate();
    // B is activated but gets nothing yet: no allocation and no "started", just the notice that
    // its start is delayed.
    EXPECT_EQ(Take(), (Lines{"B.delayedStart"}));
    EXPECT_FALSE(b->Allocated);
    EXPECT_TRUE(b->IsPausedAndActivated());
    EXPECT_EQ(b->activationCount, 1);

    a->Ondeactivate();
    EXPECT_EQ(Take(), (Lines{"A.beforeStopped", "ia.Deallocate(bumper)", "ia.DisableProcess",
                             "ib.Allocate(bumper)", "B.started", "A.stoped"}));
    EXPECT_TRUE(b->IsRunning());
    // The count went to 1 at the activation that had to wait and goes to 2 when B really starts,
    // so one request that was delayed counts twice.
    EXPECT_EQ(b->activationCount, 2);
}

// ---- re-entrancy -----------------------------------------------------------------------------

TEST_F(ResourceTest, RepeatedAndReentrantActivationsAndDeactivationsAreIgnored) {
    HarnessResource* bumper = Resource("bumper");
    GLResourceOwner* a = Owner("A", 10);
    GLResourceOwner* idle = Owner("idle", 1);
    User("ia", a, bumper);
    Start();

    // Deactivating an owner that was never activated emits nothing.
    idle->Ondeactivate();
    EXPECT_EQ(Take(), Lines{});

    a->Onactivate();
    a->Onactivate();
    EXPECT_EQ(Take(), (Lines{"ia.Allocate(bumper)", "A.started"}));
    EXPECT_EQ(a->activationCount, 1);

    // The signal handler deactivates the same owner again in the middle of its deactivation. The
    // nested call must add no lines, and the depth counter has to be back at 0 afterwards.
    taps["A.beforeStopped"]->reaction = [a] { a->Ondeactivate(); };
    a->Ondeactivate();
    EXPECT_EQ(Take(), (Lines{"A.beforeStopped", "ia.Deallocate(bumper)", "ia.DisableProcess", "A.stoped"}));
    EXPECT_EQ(a->deactivateDepth, 0);
}

TEST_F(ResourceTest, DeactivatingFromBeforePauseEndsThePauseThere) {
    HarnessResource* bumper = Resource("bumper");
    GLResourceOwner* a = Owner("A", 10);
    GLResourceOwner* b = Owner("B", 5);
    User("ia", a, bumper);
    User("ib", b, bumper);
    Start();
    b->Onactivate();
    Take();
    // B is deactivated from inside its own pause. It then goes through a normal stop, and the
    // pause ends early: neither "ib.Pause(1)" nor "B.Paused" appears before A starts.
    taps["B.beforePause"]->reaction = [b] { b->Ondeactivate(); };

    a->Onactivate();
    EXPECT_EQ(Take(), (Lines{"B.beforePause", "B.beforeStopped", "ib.Deallocate(bumper)", "ib.DisableProcess",
                             "B.stoped", "ia.Allocate(bumper)", "A.started"}));
    EXPECT_FALSE(b->Activated);
    // The paused mark remains although B is no longer activated. IsPausedAndActivated() therefore
    // needs both flags, and a later activation has to cope with the leftover mark.
    EXPECT_TRUE(b->Paused);
}

// ---- interfaces ------------------------------------------------------------------------------

TEST_F(ResourceTest, ResourceNamedTwiceIsAllocatedTwiceButPausedAndContinuedOnce) {
    HarnessResource* bumper = Resource("bumper");
    GLResourceOwner* high = Owner("H", 10);
    GLResourceOwner* a = Owner("A", 5);
    HarnessResourceUser* ia = User("ia", a, bumper, bumper);
    // These two flags produce the setOn and setOff lines below, which come with starting and
    // stopping but not with pausing and continuing.
    ia->AutoOn = true;
    ia->AutoOff = true;
    User("ih", high, bumper);
    Start();
    // One entry for each time a resource is named: two for ia and one for ih.
    ASSERT_EQ(bumper->users.count, 3);
    EXPECT_EQ(bumper->users[0], static_cast<GLResourceInterfaceBase*>(ia));
    EXPECT_EQ(bumper->users[1], static_cast<GLResourceInterfaceBase*>(ia));
    EXPECT_EQ(a->resourceEntries.count, 2);
    // The two lookups have similar names but different results for the same resource: this one
    // finds ia, the next returns null.
    EXPECT_EQ(a->GetInterfaceResource(bumper), static_cast<GLResourceInterfaceBase*>(ia));
    EXPECT_EQ(a->GetInterfaceForResource(bumper), nullptr);

    a->Onactivate();
    EXPECT_EQ(Take(),
              (Lines{"ia.Allocate(bumper)", "ia.Allocate(bumper)", "A.started", "ia.setOn", "ia.setOn"}));
    high->Onactivate();
    // Allocation, release and disabling follow the entries, so they come twice, while Pause
    // belongs to the interface and comes once, ahead of the releases.
    EXPECT_EQ(Take(), (Lines{"A.beforePause", "ia.Pause(1)", "ia.Deallocate(bumper)", "ia.DisableProcess",
                             "ia.Deallocate(bumper)", "ia.DisableProcess", "A.Paused", "ih.Allocate(bumper)",
                             "H.started"}));
    high->Ondeactivate();
    EXPECT_EQ(Take(),
              (Lines{"H.beforeStopped", "ih.Deallocate(bumper)", "ih.DisableProcess", "ia.Allocate(bumper)",
                     "ia.Allocate(bumper)", "ia.Continue", "A.continued", "H.stoped"}));
    a->Ondeactivate();
    EXPECT_EQ(Take(), (Lines{"A.beforeStopped", "ia.setOff", "ia.setOff", "ia.Deallocate(bumper)",
                             "ia.DisableProcess", "ia.Deallocate(bumper)", "ia.DisableProcess", "A.stoped"}));
}

TEST_F(ResourceTest, LaterOwnerPropertyWinsAndAnInterfaceWithoutOwnerBindsToNothing) {
    HarnessResource* bumper = Resource("bumper");
    GLResourceOwner* first = Owner("first", 1);
    GLResourceOwner* later = Owner("later", 2);
    HarnessResourceUser* both = User("both", first, bumper);
    // With both owner properties set, LaterOwner wins, and the interface must be entered with that
    // owner alone and not with the first one as well.
    both->LaterOwner = later;
    HarnessResourceUser* orphan = User("orphan", nullptr, bumper);
    orphan->processEnabled = true;
    Start();
    EXPECT_EQ(both->GetCachedOwner(), later);
    EXPECT_EQ(first->resourceEntries.count, 0);
    ASSERT_EQ(later->resourceEntries.count, 1);
    EXPECT_EQ(later->resourceEntries[0].resourceInterface, static_cast<GLResourceInterfaceBase*>(both));

    // Listed nowhere and never enabled.
    ASSERT_EQ(bumper->users.count, 1);
    EXPECT_EQ(orphan->GetCachedOwner(), nullptr);
    // Without an owner the gate refuses the call. Start-up has also cleared the flag that was set
    // to true above.
    orphan->OnenableProcess();
    EXPECT_FALSE(orphan->processEnabled);
}

TEST_F(ResourceTest, EnableProcessPassesOnlyWhileTheOwnerRuns) {
    HarnessResource* bumper = Resource("bumper");
    GLResourceOwner* a = Owner("A", 10);
    GLResourceOwner* b = Owner("B", 5);
    User("ia", a, bumper);
    HarnessResourceUser* ib = User("ib", b, bumper);
    Start();

    ib->OnenableProcess();
    EXPECT_FALSE(ib->processEnabled) << "idle owner";
    EXPECT_FALSE(ib->IsQueued());
    // As a load may leave it: the gate changes nothing, the flag included.
    ib->processEnabled = true;
    ib->OnenableProcess();
    EXPECT_TRUE(ib->processEnabled);
    EXPECT_FALSE(ib->IsQueued());
    ib->processEnabled = false;

    b->Onactivate();
    // A now pauses B, so the gate is shut for a second reason: B is activated but not running.
    a->Onactivate();
    ib->OnenableProcess();
    EXPECT_FALSE(ib->processEnabled) << "paused owner";

    a->Ondeactivate();
    ib->OnenableProcess();
    EXPECT_TRUE(ib->processEnabled);
    EXPECT_TRUE(ib->IsQueued());
    // Only ib was enabled successfully, and it is queued once in spite of the refused attempts
    // before.
    EXPECT_EQ(engine.GetProcessableQueue(GLConstants::queueResourceInterfaces)->GetCount(), 1);
}

TEST_F(ResourceTest, ResetMakesEveryOwnerIdleSilentlyAndKeepsTheActivationCount) {
    HarnessResource* bumper = Resource("bumper");
    GLResourceOwner* a = Owner("A", 10);
    GLResourceOwner* b = Owner("B", 5);
    // Enabled in the logic file: it comes back enabled at a reset only if its owner runs.
    HarnessResourceUser* ia = User("ia", a, bumper);
    ia->processEnabled = true;
    User("ib", b, bumper);
    Start();
    a->Onactivate();
    b->Onactivate();
    Take();

    engine.Reset();
    // The reset does call EnableProcess on ia, since it was enabled at start-up, but A is idle by
    // then. The gate refuses, so the flag is false below.
    EXPECT_EQ(Take(), Lines{"ia.EnableProcess"});
    for (GLResourceOwner* owner : {a, b}) {
        EXPECT_FALSE(owner->Activated);
        EXPECT_FALSE(owner->Paused);
        EXPECT_FALSE(owner->Allocated);
        EXPECT_FALSE(owner->StartSignalEmited);
        EXPECT_EQ(owner->activationCount, 1);
    }
    EXPECT_FALSE(ia->processEnabled);
    a->Onactivate();
    // The count goes on from the value before the reset, from 1 to 2.
    EXPECT_EQ(a->activationCount, 2);
}

TEST_F(ResourceTest, SaveAndLoadRestoreOwnerFlagsSilentlyAndInterfacesReEnableThroughTheGate) {
    HarnessResource* bumper = Resource("bumper");
    GLResourceOwner* a = Owner("A", 10);
    GLResourceOwner* b = Owner("B", 5);
    HarnessResourceUser* ia = User("ia", a, bumper);
    HarnessResourceUser* ib = User("ib", b, bumper);
    Start();
    b->Onactivate();
    ib->OnenableProcess();
    a->Onactivate();
    ia->OnenableProcess();
    ASSERT_TRUE(ia->processEnabled);
    // Saved while B is paused: it still claims processing for after its pause.
    ib->processEnabled = true;

    const std::vector<unsigned char> bytes = SaveEngine(engine);

    // The reset makes both owners idle, so the state checked below can only come from the load.
    // Take() then drops the line that the reset itself may have logged.
    engine.Reset();
    Take();
    ASSERT_TRUE(LoadEngine(engine, bytes));

    EXPECT_TRUE(a->IsRunning());
    EXPECT_TRUE(a->Allocated);
    EXPECT_TRUE(a->StartSignalEmited);
    EXPECT_TRUE(b->IsPausedAndActivated());
    EXPECT_EQ(a->activationCount, 1) << "not a saved property";
    EXPECT_TRUE(ia->processEnabled);
    EXPECT_TRUE(ia->IsQueued());
    EXPECT_FALSE(ib->processEnabled) << "the paused owner keeps it shut";
    // No owner signal, allocation or pause: only the gate's enable and disable calls.
    EXPECT_EQ(Take(), (Lines{"ia.EnableProcess", "ib.EnableProcess"}));
    EXPECT_EQ(engine.GetProcessableQueue(GLConstants::queueResourceInterfaces)->GetCount(), 1);
}

TEST_F(ResourceTest, IdleOwnerStillMarkedPausedRunsWhenActivatedWhileAvailable) {
    HarnessResource* bumper = Resource("bumper");
    GLResourceOwner* b = Owner("B", 5);
    HarnessResourceUser* ib = User("ib", b, bumper);
    Start();
    // As a load or the logic file may leave it.
    b->Paused = true;

    // The leftover mark must not be read as a pause: no higher owner runs, so B allocates and
    // starts at once. Continue() at the end then finds nothing to resume and logs nothing.
    b->Onactivate();
    EXPECT_EQ(Take(), (Lines{"ib.Allocate(bumper)", "B.started"}));
    EXPECT_TRUE(b->IsRunning());
    ib->OnenableProcess();
    EXPECT_TRUE(ib->processEnabled);
    Take();
    b->Continue();
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(ResourceTest, PausingAndContinuingAllocateNothing) {
    HarnessResource* bumper = Resource("bumper");
    // The owners are made without Owner(), because its taps would write strings to the log and
    // those could allocate memory.
    GLResourceOwner* a = engine.Make<GLResourceOwner>("A");
    GLResourceOwner* b = engine.Make<GLResourceOwner>("B");
    a->priority = 10;
    b->priority = 5;
    User("ia", a, bumper);
    // The bumper is named twice so that the handling of duplicates is measured as well.
    User("ib", b, bumper, bumper);
    Start();
    b->Onactivate();

    // The interfaces stop logging for the same reason. The flag is static, so it is set back
    // before the checks below.
    InterfaceRecorder::silent = true;
    qotest::AllocationCounter counter;
    a->Onactivate();
    a->Ondeactivate();
    b->Pause(false);
    b->Continue();
    // The count is read before any test macro runs, since those may allocate too.
    const long long allocations = counter.allocations();
    InterfaceRecorder::silent = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(b->IsRunning());
}

TEST_F(ResourceTest, BeyondTheScratchListDuplicatesAreStillCalledOnce) {
    // 40 more interfaces than the scratch list holds, so both the listed part and the part beyond
    // it are exercised.
    constexpr int distinct = GLResourceOwner::scratchInterfaces + 40;
    TestEngine big(20, 1, distinct + 100);
    HarnessResource* bumper = big.Make<HarnessResource>("bumper");
    GLResourceOwner* high = big.Make<GLResourceOwner>("H");
    GLResourceOwner* a = big.Make<GLResourceOwner>("A");
    high->priority = 10;
    a->priority = 5;
    HarnessResourceUser* ih = big.Make<HarnessResourceUser>("ih");
    ih->Owner = high;
    ih->Resource1 = bumper;
    for (int i = 0; i < distinct; ++i) {
        HarnessResourceUser* user = big.Make<HarnessResourceUser>(Numbered("u", i));
        user->Owner = a;
        user->Resource1 = bumper;
        // Past the scratch list, some name the resource twice.
        if (i >= GLResourceOwner::scratchInterfaces && i % 2 == 0)
            user->Resource2 = bumper;
    }
    big.PreInitialize();
    big.Initialize();
    // The last 40 values of i are consecutive, so exactly 20 of them are even and name the bumper
    // a second time, which gives 20 additional entries.
    ASSERT_EQ(a->resourceEntries.count, distinct + 20);
    a->Onactivate();
    ResourceLog().clear();

    high->Onactivate();
    std::map<std::string, int> pauses;
    for (const std::string& line : Take()) {
        // ".Pause(1)" has nine characters, and "u3.Pause(1)" is counted under "u3". The size test
        // comes first because size() - 9 would wrap around for shorter lines.
        if (line.size() > 9 && line.compare(line.size() - 9, 9, ".Pause(1)") == 0)
            ++pauses[line.substr(0, line.size() - 9)];
    }
    // All interfaces must appear here, and the loop below then shows that none was paused twice.
    EXPECT_EQ(int(pauses.size()), distinct);
    for (const auto& entry : pauses)
        EXPECT_EQ(entry.second, 1) << entry.first;

    high->Ondeactivate();
    int continues = 0;
    // ".Continue" has nine characters as well. The owner's own "continued" signal would not match
    // this ending.
    for (const std::string& line : Take())
        continues += line.size() > 9 && line.compare(line.size() - 9, 9, ".Continue") == 0;
    EXPECT_EQ(continues, distinct);
}

} // namespace

// Records, when it is destroyed, which owners the engine still lists.
class OwnerListWatcher : public GLTarget {
    GL_DECLARE_TARGET(OwnerListWatcher)
public:
    // Runs while the engine destroys its objects, so the engine's owner list must still be usable
    // then. Only the pointers are copied; they may be compared later but not followed.
    ~OwnerListWatcher() override {
        const Qo::DynamicArray<GLResourceOwner*>& owners = engine->GetResourceOwners();
        Seen().assign(owners.items, owners.items + owners.count);
    }
    // A static list, because the watcher and its engine are gone when the test reads the result.
    static std::vector<GLResourceOwner*>& Seen() {
        static std::vector<GLResourceOwner*> seen;
        return seen;
    }
};

GL_IMPLEMENT_TARGET(OwnerListWatcher)

void OwnerListWatcher::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "OwnerListWatcher", &OwnerListWatcher::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}

namespace {

TEST(GLResourceOwnerListTest, DestroyedOwnerRemovesItselfNotAnEqualOne) {
    // Declared outside the block so that its address can still be compared after the engine has
    // gone.
    GLResourceOwner* second = nullptr;
    {
        TestEngine engine;
        GLResourceOwner* first = engine.Make<GLResourceOwner>("first");
        // Created between the two owners, so it is also destroyed between them and sees the list
        // after the first removal only.
        engine.Make<OwnerListWatcher>("watcher");
        second = engine.Make<GLResourceOwner>("second");
        // With equal priorities a removal that searched by priority alone would take out the entry
        // at index 0, which is "second". The owner has to be found by its address.
        first->priority = 3;
        second->priority = 3;
        engine.Initialize();
        ASSERT_EQ(engine.GetResourceOwners().count, 2);
        // The later equal owner lands before the first.
        EXPECT_EQ(engine.GetResourceOwners()[0], second);
        OwnerListWatcher::Seen().clear();
    }
    // Objects go in index order: "first" had gone when the watcher looked.
    EXPECT_EQ(OwnerListWatcher::Seen(), std::vector<GLResourceOwner*>{second});
}

// ---- the engine's owner list ---------------------------------------------------------------

TEST_F(ResourceTest, OwnersKeepAscendingPriorityAndEqualOnesInsertWhereTheSearchLands) {
    GLResourceOwner* p5 = Owner("p5", 5);
    GLResourceOwner* x = Owner("x", 3);
    GLResourceOwner* y = Owner("y", 3);
    GLResourceOwner* z = Owner("z", 3);
    GLResourceOwner* w = Owner("w", 3);
    GLResourceOwner* m = Owner("m", -1);
    // The fake owner does not take part: it is missing from the expected order below.
    FakeResourceOwner* fake = engine.Make<FakeResourceOwner>("fake");
    (void)fake;
    Start();
    const Qo::DynamicArray<GLResourceOwner*>& owners = engine.GetResourceOwners();
    std::vector<GLResourceOwner*> order(owners.items, owners.items + owners.count);
    // x goes before p5, y onto x, z onto x (the middle of y, x, p5), w onto z; m first.
    EXPECT_EQ(order, (std::vector<GLResourceOwner*>{m, y, w, z, x, p5}));
}

struct CrcCase {
    // Given in the order the owners are created. The checksum follows the sorted list, so in the
    // third case the owner created first is the last to be counted.
    std::vector<long long> priorities;
    unsigned crc;
};

TEST(GLEngineResourceOwnerTest, CrcCoversTheTwoLowPriorityBytesInListOrder) {
    const CrcCase cases[] = {
        {{}, 0u},
        {{5}, 0x3caee6bau},
        // Listed as -1, 5, 0x10001234: FF FF 05 00 34 12.
        {{0x10001234LL, -1, 5}, 0xe02fbf6eu},
    };
    for (const CrcCase& c : cases) {
        TestEngine engine;
        int n = 0;
        for (long long priority : c.priorities) {
            GLResourceOwner* owner = engine.Make<GLResourceOwner>(Numbered("o", n++));
            owner->priority = priority;
        }
        engine.PreInitialize();
        engine.Initialize();
        EXPECT_EQ(engine.GetResourceOwnerCRC(), c.crc) << c.priorities.size() << " owners";
    }
}

TEST(GLEngineResourceOwnerTest, UsageReportSetsOneBitPerActivatedOwner) {
    TestEngine engine;
    std::vector<GLResourceOwner*> owners;
    for (int i = 0; i < 9; ++i) {
        owners.push_back(engine.Make<GLResourceOwner>(Numbered("o", i)));
        // Ascending priorities keep the engine's list in creation order, so the index here is also
        // the bit number in the report.
        owners.back()->priority = i;
    }
    engine.PreInitialize();
    engine.Initialize();
    // Nine owners need nine bits and so two bytes, whether or not one of them has been activated.
    EXPECT_EQ(engine.GetResourceOwnerUsageReport().getLength(), 2);
    owners[0]->Onactivate();
    owners[8]->Onactivate();
    // Owner 8 is stopped again, yet its bit stays set: the report covers owners that were
    // activated at some time, not just those running now. Owner 8 is bit 0 of the second byte.
    owners[8]->Ondeactivate();
    const Qo::String report = engine.GetResourceOwnerUsageReport();
    ASSERT_EQ(report.getLength(), 2);
    EXPECT_EQ((unsigned char)report.getText()[0], 0x01);
    EXPECT_EQ((unsigned char)report.getText()[1], 0x01);

    TestEngine empty;
    EXPECT_EQ(empty.GetResourceOwnerUsageReport().getLength(), 0);
}

TEST(GLEngineResourceOwnerTest, UsageReportStopsAt1024Owners) {
    TestEngine engine(20, 1, 2000);
    for (int i = 0; i < 1030; ++i) {
        GLResourceOwner* owner = engine.Make<GLResourceOwner>(Numbered("o", i));
        owner->priority = i;
        // The count is set directly, which is enough for the report and spares 1030 activations.
        owner->activationCount = 1;
    }
    engine.Initialize();
    const Qo::String report = engine.GetResourceOwnerUsageReport();
    // 1024 owners at eight to a byte make 128 bytes; all 1030 would have needed 129. The last byte
    // covers owners 1016 to 1023.
    ASSERT_EQ(report.getLength(), 128);
    EXPECT_EQ((unsigned char)report.getText()[127], 0xFF);
}

TEST(GLResourceOwnerEngineMapTest, GetRefAddsAClearedEntryOnceAndCleanupEmptiesTheMap) {
    TestEngine e1;
    TestEngine e2;
    GLResourceOwnerEngineMap& map = GLResourceOwner::GetEngineMap();
    // The map is static and may hold entries from engines of earlier tests, so it is emptied
    // before the count is checked.
    GLResourceOwner::CleanupGlobalMemory();
    EXPECT_FALSE(map.GetRef(&e1).flag);
    map.GetRef(&e1).flag = true;
    // Adding the second engine must not disturb the first one's entry, which is read again below.
    // Four calls for two engines leave two entries.
    EXPECT_FALSE(map.GetRef(&e2).flag);
    EXPECT_TRUE(map.GetRef(&e1).flag);
    EXPECT_EQ(map.GetCount(), 2);
    GLResourceOwner::CleanupGlobalMemory();
    EXPECT_EQ(map.GetCount(), 0);
}

} // namespace

} // namespace gl_resource_test
