/*
 * Checks that an engine's state survives a save and load, and that the layout hash follows the
 * objects and their saved properties. A record starts with 32 bytes for a hash and 4 for the time,
 * and the object data follows. The tests write one with SaveEngine, change the engine or build a
 * new one, and read it back with LoadEngine. Others look at the work after a load, such as
 * repairing the process queues and calling PostPostLoad in order, and at the random generators. A
 * small probe class defined here records that order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Qo/Hash.h"
#include "Qo/Random.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"

namespace gltest {

// Asks for PostPostLoad after every load and logs it; its post-post-load order comes from
// the test.
class SaveOrderProbe : public GLTarget {
    GL_DECLARE_TARGET(SaveOrderProbe)
public:
    // Returning true is what requests the later PostPostLoad call.
    bool PostLoad() override { return true; }
    // The text is built from pointer and length, so it does not rely on a terminator.
    void PostPostLoad() override { Log().push_back(std::string(id.GetText(), size_t(id.GetLength()))); }
    // One log for all probes, since the order across objects is what matters. It must be cleared
    // before the load under test.
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }
};

GL_IMPLEMENT_TARGET(SaveOrderProbe)

void SaveOrderProbe::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Starts from the GLTarget descriptor and adds no properties, signals or slots of its own.
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "SaveOrderProbe", &SaveOrderProbe::Create, false);
    GLTarget::RegisterTarget(&desc);
}

static const GLTypeRegistrar saveTestTypes[] = {GL_TYPE_REGISTRAR(SaveOrderProbe)};
GL_REGISTER_TYPES(saveTestTypes);

} // namespace gltest

using namespace gltest;

namespace {

// Goes through the same Write call that puts a hash into a data buffer, so comparisons see the
// bytes in stored order, not the word values.
std::string Hex32(const GLHash& hash) {
    unsigned char bytes[32];
    DataBufferIOHandler io(bytes, 32);
    hash.Write(io);
    return ToHex(bytes, 32);
}

TEST(EngineSave, RecordHoldsAZeroHashSlotThenTheTime) {
    TestEngine engine;
    engine.SetTime(12.5f);
    const std::vector<unsigned char> bytes = SaveEngine(engine);
    ASSERT_EQ(bytes.size(), 36u);
    // Saving leaves the hash slot at zero; it does not fill in the layout hash.
    EXPECT_EQ(ToHex(bytes.data(), 32), ToHex(std::vector<unsigned char>(32, 0)));
    // 12.5 as a float is 0x41480000, stored with the lowest byte first.
    EXPECT_EQ(ToHex(bytes.data() + 32, 4), "00 00 48 41");
}

TEST(EngineSave, SaveThenLoadRestoresSavedPropertiesAndTheClock) {
    // The same byteOrder value has to be given to the save and to the load.
    for (unsigned byteOrder : {0u, 2u}) {
        TestEngine engine;
        FixtureScalars* a = engine.Make<FixtureScalars>("a");
        engine.Make<FixtureBare>("bare");
        FixtureScalars* b = engine.Make<FixtureScalars>("b");
        a->Setcount(5);
        a->Setratio(2.5f);
        a->Setname(GLStr::Ref("x"));
        b->Settotal(-3);
        // This property is not saved, so a load cannot bring it back. The fresh engine further
        // down gets the same 77 by hand for its dump to match.
        b->Setnote(77);
        engine.SetTime(3.0f);
        const std::vector<unsigned char> bytes = SaveEngine(engine, byteOrder);
        const std::string before = DumpEngine(engine);

        // Moves the state away from the saved one, so that a load that did nothing would be
        // noticed.
        a->Setcount(1);
        a->Setname(GLStr::Ref("changed"));
        b->Settotal(0);
        engine.SetTime(9.0f);
        ASSERT_TRUE(LoadEngine(engine, bytes, true, byteOrder)) << byteOrder;
        EXPECT_EQ(a->Getcount(), 5);
        EXPECT_EQ(b->Gettotal(), -3);
        EXPECT_EQ(engine.GetTime(), 3.0f);
        EXPECT_EQ(DumpEngine(engine), before);

        // A fresh engine built the same way, clock kept.
        TestEngine fresh;
        // The objects are made with the same classes and in the same order as in the engine that
        // was saved.
        fresh.Make<FixtureScalars>("a");
        fresh.Make<FixtureBare>("bare");
        fresh.Make<FixtureScalars>("b")->Setnote(77);
        fresh.SetTime(1.0f);
        ASSERT_TRUE(LoadEngine(fresh, bytes, false, byteOrder));
        EXPECT_EQ(fresh.GetTime(), 1.0f);
        // The dumps match although the clocks read 1 and 3, so the dump does not cover the time.
        EXPECT_EQ(DumpEngine(fresh), before);
    }
}

TEST(EngineSave, ShortRecordsLoadAsFailures) {
    TestEngine engine;
    engine.Make<FixtureScalars>("a")->Setcount(5);
    const std::vector<unsigned char> bytes = SaveEngine(engine);
    // The cuts fall before the hash, inside it, inside the time, right after the time with no
    // object data, and one byte before the end.
    for (size_t n : {size_t(0), size_t(20), size_t(34), size_t(36), bytes.size() - 1}) {
        const std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + long(n));
        EXPECT_FALSE(LoadEngine(engine, cut)) << n;
    }
    // The failed attempts must not leave the engine unable to take a complete record.
    EXPECT_TRUE(LoadEngine(engine, bytes));
    // Too short for the time: it reads as 0 (kept out with restoreClock false).
    engine.SetTime(4.0f);
    // 33 bytes hold the hash and only one of the four bytes of the time.
    EXPECT_FALSE(LoadEngine(engine, std::vector<unsigned char>(33, 0), false));
    EXPECT_EQ(engine.GetTime(), 4.0f);
}

TEST(EngineSave, QueuesAreReconciledAfterALoad) {
    TestEngine engine;
    HarnessTicker* wasQueued = engine.Make<HarnessTicker>("queued");
    HarnessTicker* wasIdle = engine.Make<HarnessTicker>("idle");
    engine.PreInitialize();
    engine.Initialize();
    engine.PostInitialize();
    wasQueued->EnableProcess();
    const std::vector<unsigned char> bytes = SaveEngine(engine);

    // Both objects now get the opposite of their saved state, so the load has to put one back in
    // its queue and take the other out.
    wasQueued->DisableProcess();
    StepFrame(engine, 0.01f); // the disabled one leaves its queue
    wasIdle->EnableProcess();
    const int enablesBefore = wasQueued->enableCalls;
    ASSERT_TRUE(LoadEngine(engine, bytes));
    // Exactly one more call shows that the object is enabled again through its normal hook, not
    // just by restoring a flag.
    EXPECT_EQ(wasQueued->enableCalls, enablesBefore + 1);
    EXPECT_TRUE(wasQueued->IsQueued());
    EXPECT_FALSE(wasIdle->IsQueued());
    HarnessTicker::Log().clear();
    // Running a frame shows that the queues really work after the repair: only the restored object
    // is processed.
    StepFrame(engine, 0.01f);
    EXPECT_EQ(HarnessTicker::Log(), std::vector<std::string>({"queued"}));
    EXPECT_EQ(wasIdle->GetQueuePosition(), -1);
}

TEST(EngineSave, PostPostLoadRunsByAscendingOrderTiesInIndexOrder) {
    TestEngine engine;
    // Paired with the ids by index. The two zeros tie, and p0 at index 1 comes before q0 at index
    // 3.
    const unsigned char orders[] = {110, 0, 42, 0};
    const char* ids[] = {"p110", "p0", "p42", "q0"};
    for (int i = 0; i < 4; ++i)
        engine.Make<SaveOrderProbe>(ids[i])->postPostLoadOrder = orders[i];
    const std::vector<unsigned char> bytes = SaveEngine(engine);
    SaveOrderProbe::Log().clear();
    ASSERT_TRUE(LoadEngine(engine, bytes));
    EXPECT_EQ(SaveOrderProbe::Log(), std::vector<std::string>({"p0", "q0", "p42", "p110"}));
}

TEST(EngineSave, EachSaveAndLoadTakesAFreshPassIdWithoutTouchingTheGamePlayGenerator) {
    TestEngine engine;
    SeedRandom(1234);
    // A copy of the global generator, taken right after seeding and before any save.
    const Qo::GoodRandom before = Qo::goodRandom;
    SaveEngine(engine);
    const unsigned long long first = engine.GetSerialisationPassId();
    SaveEngine(engine);
    const unsigned long long second = engine.GetSerialisationPassId();
    // 36 zero bytes are just the hash and the time, which is enough for an engine without objects.
    LoadEngine(engine, std::vector<unsigned char>(36, 0));
    EXPECT_NE(second, first);
    EXPECT_NE(engine.GetSerialisationPassId(), second);
    // A save or load must not shift the draws that game play makes next.
    Qo::GoodRandom after = Qo::goodRandom;
    Qo::GoodRandom expected = before;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after.getU32(), expected.getU32());
}

TEST(EngineRandom, OneSeedGivesTheSameDrawsInTwoEngines) {
    TestEngine a;
    TestEngine b;
    SeedRandom(99, &a);
    SeedRandom(99, &b);
    // The draws alternate between the engines. If they shared one generator, each would take every
    // second number and the pairs would differ.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a.GetRandom().getU32(), b.GetRandom().getU32());
    EXPECT_EQ(a.GetRandomSeed(), 99);
}

// ---- layout hash -------------------------------------------------------------------------

TEST(LayoutHash, DigestsObjectsAndTheirSavedPropertyTypesOnly) {
    TestEngine empty;
    // Without objects the result is 32 zero bytes, not the SHA-256 of empty input, which is not
    // zero.
    EXPECT_EQ(Hex32(empty.GetSaveGameHash(38)), ToHex(std::vector<unsigned char>(32, 0)));

    TestEngine one;
    one.Make<FixtureScalars>("a");
    // Pinned: "NextObject" then the signatures of the saved properties in descriptor order
    // ("note" is not saved), as SHA-256 state words stored little-endian.
    const std::string digested = "NextObjectboolints64floatGLUcs2GLStr";
    Qo::Sha256 sha;
    sha.add(digested.data(), int(digested.size()));
    uint32_t words[8];
    sha.getValue(words);
    unsigned char expected[32];
    // Copying the words keeps the host's byte order, so the expected bytes are little-endian only
    // on a little-endian machine.
    std::memcpy(expected, words, 32);
    EXPECT_EQ(Hex32(one.GetSaveGameHash(38)), ToHex(expected, 32));

    TestEngine renamed;
    // Ids and keys stay out of the digest, so renaming an object keeps old saves compatible with
    // the layout.
    renamed.Make<FixtureScalars>("completely different id", "other key");
    EXPECT_EQ(Hex32(renamed.GetSaveGameHash(38)), Hex32(one.GetSaveGameHash(38)));

    // A class that saves one more property.
    TestEngine derived;
    derived.Make<FixtureDerived>("a");
    EXPECT_NE(Hex32(derived.GetSaveGameHash(38)), Hex32(one.GetSaveGameHash(38)));

    // An object order change changes the hash; an object without saved properties still
    // counts.
    TestEngine twoA;
    twoA.Make<FixtureScalars>("a");
    twoA.Make<FixtureBare>("b");
    TestEngine twoB;
    twoB.Make<FixtureBare>("b");
    twoB.Make<FixtureScalars>("a");
    EXPECT_NE(Hex32(twoA.GetSaveGameHash(38)), Hex32(twoB.GetSaveGameHash(38)));
    // The two engines differ only by the bare object, so its "NextObject" marker alone is enough
    // to change the hash.
    EXPECT_NE(Hex32(twoA.GetSaveGameHash(38)), Hex32(one.GetSaveGameHash(38)));
}

TEST(LayoutHash, AClassOutsideTheVersionAddsNothing) {
    TestEngine plain;
    plain.Make<FixtureScalars>("a");
    TestEngine withVersioned;
    withVersioned.Make<FixtureScalars>("a");
    withVersioned.Make<FixtureVersioned>("v");
    // The last version before the class exists.
    const unsigned outside = FixtureVersioned::classFrom - 1;
    // The object is skipped whole, marker included, unlike a bare object, which still adds its
    // marker.
    EXPECT_EQ(Hex32(withVersioned.GetSaveGameHash(outside)), Hex32(plain.GetSaveGameHash(outside)));
    // With 38 the class is inside its version range, so the same object now counts.
    EXPECT_NE(Hex32(withVersioned.GetSaveGameHash(38)), Hex32(plain.GetSaveGameHash(38)));
}

} // namespace
