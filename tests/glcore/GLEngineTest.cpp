// The logic engine: adding and finding objects, the per-class lists, the lifecycle phases,
// the reset order and pass, the state dump and tear-down.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glcore/support/FixtureClasses.h"
#include "glcore/support/LogicHarness.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace gl_engine_test {

namespace {

using gltest::HarnessPhases;
using Lines = std::vector<std::string>;

// The tests here pass string literals, which live as long as the program, so the text behind the
// reference stays valid while an engine uses it.
GLStr R(const char* text) {
    return GLStr::Ref(text);
}

// The iterator comes in by value and is drained to its end, so the result keeps the iteration
// order and is empty for a class without entries.
std::vector<GLTarget*> All(GLMultiMapIterator<int, GLTarget*> iterator) {
    std::vector<GLTarget*> result;
    GLTarget* object = nullptr;
    while (iterator.GetNext(object))
        result.push_back(object);
    return result;
}

// Keys need not be unique: a and b are both stored under "key", both count and both keep their
// index, but the lookup answers b, the later one. Given a single text, Make uses it as the key
// too, so "c" is found, while "a" is only an id and is not.
TEST(GLEngineTest, AddObjectNumbersObjectsAndTheLatestKeyWins) {
    gltest::TestEngine engine;
    auto* a = engine.Make<gltest::FixtureBare>("a", "key");
    auto* b = engine.Make<gltest::FixtureBare>("b", "key");
    auto* c = engine.Make<gltest::FixtureBare>("c");
    EXPECT_EQ(a->objectIndex, 0);
    EXPECT_EQ(b->objectIndex, 1);
    EXPECT_EQ(c->objectIndex, 2);
    EXPECT_EQ(engine.GetObjectCount(), 3);
    EXPECT_EQ(engine.FindObjectByShortID(R("key")), b);
    EXPECT_EQ(engine.FindObjectByShortID(R("c")), c);
    EXPECT_EQ(engine.FindObjectByShortID(R("a")), nullptr);
    EXPECT_EQ(engine.GetObject(0), a);
    EXPECT_EQ(engine.GetObject(2), c);
    EXPECT_EQ(engine.GetObject(3), nullptr);
    // The largest unsigned value, which is also what -1 converts to, has to miss just like index
    // 3, the first one past the end.
    EXPECT_EQ(engine.GetObject(0xFFFFFFFFu), nullptr);
    // The cast makes the argument a typed object pointer. A null object is refused with null and
    // takes no index, so the count stays at 3.
    EXPECT_EQ(engine.AddObject(static_cast<GLTarget*>(nullptr), R("x")), nullptr);
    EXPECT_EQ(engine.GetObjectCount(), 3);
}

TEST(GLEngineTest, AnEmptyKeyFindsNothingEvenWhenAnObjectIsStoredUnderIt) {
    gltest::TestEngine engine;
    // Create only builds the object; it gets its index and its key when AddObject takes it.
    GLTarget* object = GLTarget::Create(&engine, R("FixtureBare"), R("id"), false);
    ASSERT_EQ(engine.AddObject(object, GLStr()), object);
    EXPECT_EQ(engine.FindObjectByShortID(GLStr()), nullptr);
    EXPECT_EQ(engine.FindObjectByShortID(R("")), nullptr);
}

// Ids may repeat as well, but here the lowest index wins, whereas a repeated key answers the
// latest object. The keys differ, so index 1 and index 2 both carry the id "same" and index 1 is
// the answer. The comparison is case-sensitive.
TEST(GLEngineTest, FindObjectByIDAnswersTheFirstInIndexOrder) {
    gltest::TestEngine engine;
    engine.Make<gltest::FixtureBare>("x", "k1");
    auto* first = engine.Make<gltest::FixtureBare>("same", "k2");
    engine.Make<gltest::FixtureBare>("same", "k3");
    EXPECT_EQ(engine.FindObjectByID(R("same")), first);
    EXPECT_EQ(engine.FindObjectByID(R("Same")), nullptr);
}

TEST(GLEngineTest, AddObjectByTypeNameCreatesOrAddsNothing) {
    gltest::TestEngine engine;
    // The digits at the end of the type name give the size: "FixtureArrays4" makes an object of
    // size 4. The second argument is the key and the third the id.
    GLTarget* sized = engine.AddObject(R("FixtureArrays4"), R("arr"), R("arrays"), false);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->size, 4);
    EXPECT_EQ(sized->objectIndex, 0);
    EXPECT_EQ(engine.FindObjectByShortID(R("arr")), sized);

    // An unknown class must leave no trace: no index is used up and the key "k" is not stored.
    EXPECT_EQ(engine.AddObject(R("NoSuchClass"), R("k"), R("id"), false), nullptr);
    EXPECT_EQ(engine.GetObjectCount(), 1);
    EXPECT_EQ(engine.FindObjectByShortID(R("k")), nullptr);
    // sized serves only as the output argument here; an unknown class gives an iterator that ends
    // at once.
    EXPECT_FALSE(engine.GetIterator(R("NoSuchClass")).GetNext(sized));
}

TEST(GLEngineTest, TypeManagerListsAnObjectUnderItsClassAndEachRegisteredBase) {
    gltest::TestEngine engine;
    auto* s1 = engine.Make<gltest::FixtureScalars>("s1");
    auto* d1 = engine.Make<gltest::FixtureDerived>("d1");
    // This object is in the engine's object list and is found by key, yet it is in no class list.
    // It therefore adds nothing to the type manager's count of 4 below: s1 and s2 bring one entry
    // each and d1 brings two.
    auto* hidden = engine.Make<gltest::HarnessHidden>("hidden");
    auto* s2 = engine.Make<gltest::FixtureScalars>("s2");
    EXPECT_EQ(engine.GetObjectCount(), 4);
    EXPECT_EQ(engine.FindObjectByShortID(R("hidden")), hidden);

    EXPECT_EQ(gltest::Ids(All(engine.GetIterator(R("FixtureScalars")))), (Lines{"s1", "d1", "s2"}));
    EXPECT_EQ(gltest::Ids(All(engine.GetIterator(R("FixtureDerived")))), (Lines{"d1"}));
    EXPECT_TRUE(All(engine.GetIterator(R("HarnessHidden"))).empty());
    EXPECT_EQ(gltest::Ids(All(engine.GetTypeManager().GetIterator(R("FixtureDerived")))), (Lines{"d1"}));
    EXPECT_EQ(engine.GetSingleton(R("FixtureDerived"), false), d1);
    // Three objects are listed under this class, s1, d1 and s2; the answer is the first in index
    // order.
    EXPECT_EQ(engine.GetSingleton(R("FixtureScalars"), true), s1);
    EXPECT_EQ(engine.GetSingleton(R("FixtureBare"), false), nullptr);
    EXPECT_EQ(engine.GetSingleton(R("NoSuchClass"), false), nullptr);
    // The class's own entry plus one per registered base: two for the derived object.
    EXPECT_EQ(engine.GetTypeManager().GetCount(), 4);

    // An insertion while iterating re-sorts the lists; the iterator neither repeats nor
    // skips.
    GLMultiMapIterator<int, GLTarget*> iterator = engine.GetIterator(R("FixtureScalars"));
    GLTarget* object = nullptr;
    ASSERT_TRUE(iterator.GetNext(object));
    EXPECT_EQ(object, s1);
    engine.Make<gltest::FixtureBare>("bare");
    // s3 joins the list that is being walked, behind the current position, so the running iterator
    // still delivers it. The bare object before it enters a different class's list and must not
    // disturb the walk.
    auto* s3 = engine.Make<gltest::FixtureScalars>("s3");
    std::vector<GLTarget*> rest;
    while (iterator.GetNext(object))
        rest.push_back(object);
    EXPECT_EQ(rest, (std::vector<GLTarget*>{d1, s2, s3}));
}

TEST(GLEngineTest, TypeManagerAndInterfaceMapNameTheirEntries) {
    gltest::TestEngine engine;
    auto* interfaced = engine.Make<gltest::FixtureInterfaced>("face");
    // This object has no entry in the interface map, which is why the count below is 1 with two
    // objects in the engine.
    engine.Make<gltest::FixtureBare>("bare");
    GLMultiMapIterator<GLStr, GLTarget*> iterator =
        engine.GetInterfaceMap().GetIterator(R("FixtureInterfaceA"));
    GLTarget* object = nullptr;
    ASSERT_TRUE(iterator.GetNext(object));
    EXPECT_EQ(object, interfaced);
    EXPECT_FALSE(iterator.GetNext(object));
    EXPECT_EQ(engine.GetInterfaceMap().GetCount(), 1);

    GLTypeManager& types = engine.GetTypeManager();
    // The type manager is keyed by type index, not by name, so the name is turned into its index
    // first and KeyToString turns it back.
    const int faceType = GLTarget::FindTypeIndex(R("FixtureInterfaced"));
    EXPECT_EQ(
        std::string(types.KeyToString(faceType).getText(), size_t(types.KeyToString(faceType).getLength())),
        "FixtureInterfaced");
    // -1 belongs to no class; KeyToString answers with a placeholder text instead of failing.
    const Qo::String unknown = types.KeyToString(-1);
    EXPECT_EQ(std::string(unknown.getText(), size_t(unknown.getLength())), "<Unknown type>");
    const Qo::String id = types.ValueToString(interfaced);
    EXPECT_EQ(std::string(id.getText(), size_t(id.getLength())), "face");
}

// maxObjects is 32767, so the indices run from 0 to 32766. The loop fills the engine to exactly
// that limit, and the next add must return null, leave the count alone and not store its key.
TEST(GLEngineTest, AddObjectStopsAtTheSixteenBitIndexRange) {
    gltest::TestEngine engine(20, 1, GLConstants::maxObjects + 1);
    for (int i = 0; i < GLConstants::maxObjects; ++i) {
        GLTarget* object = GLTarget::Create(&engine, R("FixtureBare"), GLStr(), false);
        // An assertion rather than an expectation, so that the first refused object ends the test;
        // the streamed i tells which one it was.
        ASSERT_EQ(engine.AddObject(object, GLStr()), object) << i;
    }
    EXPECT_EQ(engine.GetObject(GLConstants::maxObjects - 1)->objectIndex, 32766);
    EXPECT_EQ(engine.AddObject(R("FixtureBare"), R("late"), R("late"), false), nullptr);
    EXPECT_EQ(engine.GetObjectCount(), GLConstants::maxObjects);
    EXPECT_EQ(engine.FindObjectByShortID(R("late")), nullptr);
}

// HarnessPhases writes to one log shared by all its objects and by all tests of the process.
// Clearing it on both sides keeps a test from seeing lines left by another one, and from leaving
// its own.
class GLEngineLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { HarnessPhases::Log().clear(); }
    void TearDown() override { HarnessPhases::Log().clear(); }
};

TEST_F(GLEngineLifecycleTest, EachPhaseRunsOncePerObjectInIndexOrderEvenWhenCalledTwice) {
    gltest::TestEngine engine;
    engine.Make<HarnessPhases>("a");
    engine.Make<HarnessPhases>("b");
    engine.Make<HarnessPhases>("c");
    engine.AddToLoadRepository(Qo::PureString(), Qo::PureString());
    // The second round repeats all four calls and must add nothing: three objects with five lines
    // each make the 15 lines expected below, not 30.
    for (int round = 0; round < 2; ++round) {
        engine.PreInitialize();
        engine.InitializeGeometry();
        engine.Initialize();
        engine.PostInitialize();
    }
    EXPECT_EQ(HarnessPhases::Log(),
              (Lines{"load a", "load b", "load c", "pre a", "pre b", "pre c", "geometry a", "geometry b",
                     "geometry c", "init a", "init b", "init c", "post a", "post b", "post c"}));
    // Cleared so that the next comparison sees only the tear-down, where the second
    // DestroyGeometry call must stay silent too.
    HarnessPhases::Log().clear();
    engine.DestroyGeometry();
    engine.DestroyGeometry();
    EXPECT_EQ(HarnessPhases::Log(), (Lines{"destroy a", "destroy b", "destroy c"}));
}

TEST_F(GLEngineLifecycleTest, DestructionDestroysGeometryThenEveryObject) {
    // The counter is static and goes on counting across tests, so only the difference to this
    // starting value means anything.
    const int destroyedBefore = gltest::FixtureBare::destroyed;
    {
        gltest::TestEngine engine;
        engine.Make<HarnessPhases>("a");
        engine.Make<gltest::FixtureBare>("b");
        engine.Make<gltest::FixtureBare>("c");
        engine.InitializeGeometry();
        // Drops what the set-up logged. The engine is destroyed at the closing brace below, so
        // what follows in the log comes from its destructor.
        HarnessPhases::Log().clear();
    }
    // Only "a" writes to the log. The two FixtureBare objects are accounted for by the counter on
    // the next line.
    EXPECT_EQ(HarnessPhases::Log(), (Lines{"destroy a"}));
    EXPECT_EQ(gltest::FixtureBare::destroyed - destroyedBefore, 2);
}

TEST_F(GLEngineLifecycleTest, ResetRunsByAscendingResetOrderTiesInIndexOrderAndZeroesBothClocks) {
    gltest::TestEngine engine;
    const unsigned char orders[] = {200, 128, 128, 0};
    const char* ids[] = {"i0", "i1", "i2", "i3"};
    for (int i = 0; i < 4; ++i)
        engine.Make<HarnessPhases>(ids[i])->resetOrder = orders[i];
    // The reset orders are assigned before this call, and the list read after it reflects them. It
    // holds object indices: order 0 is index 3, the two 128s are indices 1 and 2, and order 200 is
    // index 0, giving 3, 1, 2, 0.
    engine.PostInitialize();
    const Qo::DynamicArray<unsigned short>& list = engine.GetResetList();
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ((std::vector<int>{list[0], list[1], list[2], list[3]}), (std::vector<int>{3, 1, 2, 0}));

    // Both clocks get a value other than zero first; otherwise the zero checks after Reset would
    // pass without Reset doing anything.
    engine.SetTime(12.5f);
    engine.SetTotalTime(40.0f);
    HarnessPhases::Log().clear();
    engine.Reset();
    EXPECT_EQ(HarnessPhases::Log(), (Lines{"reset i3", "reset i1", "reset i2", "reset i0"}));
    EXPECT_EQ(engine.GetTime(), 0.0f);
    EXPECT_EQ(engine.GetTotalTime(), 0.0f);

    // Objects made after the list was built are not reset.
    engine.Make<HarnessPhases>("late");
    HarnessPhases::Log().clear();
    engine.Reset();
    EXPECT_EQ(HarnessPhases::Log().size(), 4u);
}

TEST_F(GLEngineLifecycleTest, DumpStateOrdersByAutoDumpOrderThenTypeIndexThenObjectIndex) {
    gltest::TestEngine engine;
    // Auto-dump orders: phases 3, probe and source 2 ("HarnessProbe" sorts first).
    engine.Make<HarnessPhases>("P1");
    engine.Make<gltest::HarnessSource>("S1");
    engine.Make<gltest::HarnessProbe>("Q1");
    engine.Make<gltest::FixtureBare>("B1");
    engine.Make<gltest::HarnessSource>("S2");
    engine.Make<gltest::HarnessProbe>("Q2");
    engine.Make<HarnessPhases>("P2");
    // No lifecycle phase has run before this call, so the dump does not depend on one. Creation
    // order was P1, S1, Q1, B1, S2, Q2, P2; sorting regroups the objects by order and class, and
    // within a class the index decides. B1 writes no line.
    engine.DumpState();
    EXPECT_EQ(HarnessPhases::Log(),
              (Lines{"dump Q1", "dump Q2", "dump S1", "dump S2", "dump P1", "dump P2"}));
}

TEST(GLEngineTest, FieldsStartAsDocumentedAndTheSeedRepeatsTheSequence) {
    // The first two constructor arguments come back as the dirid version and the debug version.
    gltest::TestEngine engine(11, 2);
    EXPECT_EQ(engine.GetDiridVersion(), 11);
    EXPECT_EQ(engine.GetDebugVersion(), 2);
    EXPECT_EQ(engine.GetSaveVersion(), 0xFFFFFFFFu);
    EXPECT_TRUE(engine.GetLocalizedTexts());
    EXPECT_EQ(engine.GetTime(), 0.0f);
    EXPECT_FALSE(engine.CheckUserFlag(R("HotseatSaveMode")));
    engine.userFlags.insert("HotseatSaveMode");
    EXPECT_TRUE(engine.CheckUserFlag(R("HotseatSaveMode")));

    // Setting the same seed again rewinds the generator. The test compares two draws with each
    // other and not with a fixed number, so it does not pin the generator's algorithm.
    engine.SetRandomSeed(1234);
    EXPECT_EQ(engine.GetRandomSeed(), 1234);
    const uint32_t first = engine.GetRandom().getU32();
    engine.SetRandomSeed(1234);
    EXPECT_EQ(engine.GetRandom().getU32(), first);
}

} // namespace

} // namespace gl_engine_test
