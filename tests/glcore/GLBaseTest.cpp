/*
 * Checks GLTarget and its descriptors, from the setup of a class to the saving of its objects.
 * Descriptor tests compare the members of a fixture class with a ClassVocabulary that states the
 * expected names, types, flags and order. Object tests create instances in the engine of
 * GLTargetTest and follow them through initialization, lookup, saving, loading and text output.
 * The two halves meet in the property order: it decides which bit of a save record belongs to
 * which property, so a change in the descriptors also shows up in the expected record bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLMemStat.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/HexBytes.h"

using namespace gltest;

namespace {

// Each test gets its own engine. The objects take their memory from it, so they must not be used
// after the fixture is gone.
class GLTargetTest : public ::testing::Test {
protected:
    GLTargetTest() : engine(10000, 0, 0) {}

    // Goes through the static Create function with the descriptor of X, which is what makes the
    // cast to X valid. Initialization is off by default so that tests can count the hook calls
    // from zero.
    template <class X> X* Make(int size = 0, const char* id = "obj", bool initialize = false) {
        return static_cast<X*>(X::Create(&engine, X::GetDescStatic(), size, GLStr::Ref(id), initialize));
    }

    // Saves the object into a fresh area of n bytes; answers the bytes used.
    std::vector<unsigned char> SaveRecord(GLTarget* object, unsigned version = 0, int n = 256) {
        // n has to hold the whole record, since values that do not fit are skipped.
        std::vector<unsigned char> bytes(size_t(n), 0xEE);
        DataBufferIOHandler io(bytes.data(), n);
        object->Save(io, version);
        // Cuts off the unused tail, so that an object that saves nothing gives an empty vector.
        bytes.resize(io.GetPosition());
        return bytes;
    }

    GLEngine engine;
};

// The expected members of FixtureScalars, also the starting point for the classes and mismatches
// tested below. Each property is given as name, signature and flags. Flag value 2 marks it as
// saved, which holds for all but note, so there are six saved properties.
ClassVocabulary ScalarsVocabulary() {
    ClassVocabulary golden;
    golden.name = "FixtureScalars";
    golden.properties = {{"flag", "bool", 2},   {"count", "int", 2},    {"total", "s64", 2},
                         {"ratio", "float", 2}, {"label", "GLUcs2", 3}, {"name", "GLStr", 2},
                         {"note", "int", 0}};
    // Slots and signals spell the 64-bit type Qo::s64 while the property total has the signature
    // s64. Both spellings are expected as they stand.
    golden.slots = {{"reset", "void"}, {"setCount", "Qo::s64"}};
    golden.signals = {{"Else", "void"}, {"changed", "Qo::s64"}};
    return golden;
}

} // namespace

// ---- descriptors -------------------------------------------------------------------------

TEST(GLTargetDescTest, DescriptorListsMembersInDeclarationOrderAndStoresGLVoidAsVoid) {
    EXPECT_TRUE(MatchesVocabulary(*FixtureScalars::GetDescStatic(), ScalarsVocabulary()));
}

TEST(GLTargetDescTest, InheritedEntriesKeepTheirIndicesAndOwnEntriesFollow) {
    // Starting from the parent's list and appending puts the inherited entries first. An index
    // that is valid for the parent then means the same member in the derived class.
    ClassVocabulary golden = ScalarsVocabulary();
    golden.name = "FixtureDerived";
    golden.properties.push_back({"extra", "int", 2});
    golden.slots.push_back({"poke", "void"});
    golden.signals.push_back({"done", "bool"});
    EXPECT_TRUE(MatchesVocabulary(*FixtureDerived::GetDescStatic(), golden));
    // Else is 0 and changed is 1, both inherited, so the first signal of the class itself gets 2.
    EXPECT_EQ(FixtureDerived::SignaldoneIndex(), 2);
    EXPECT_EQ(FixtureScalars::SignalchangedIndex(), 1);
}

TEST(GLTargetDescTest, ArrayMembersAreNamedBaseAndNumberFromZeroOrOne) {
    ClassVocabulary golden;
    golden.name = "FixtureArrays";
    golden.multiSizes = {2, 4, 8};
    // The arguments after the name are the element count and the number of the first element. The
    // count is 8, the largest multi-size, whatever size an object later has.
    golden.properties = PropertyArray("Value_", 8, 0, "int", 2);
    Append(golden.properties, PropertyArray("Pause", 8, 1, "bool", 2));
    golden.slots = MemberArray("Select_", 8, 0, "int");
    golden.signals = MemberArray("Out_", 8, 0, "void");
    EXPECT_TRUE(MatchesVocabulary(*FixtureArrays::GetDescStatic(), golden));
    EXPECT_EQ(FixtureArrays::SignalOut_sIndex(), 0);
    // Value_0 to Value_7 take the indices 0 to 7, so index 8 is the first Pause element, which is
    // numbered from 1.
    EXPECT_EQ(gltest::Text(FixtureArrays::GetDescStatic()->properties[8].name), "Pause1");
}

// Tests the checker itself, since a checker that accepts anything would make the other descriptor
// tests worthless.
TEST(GLTargetDescTest, VocabularyCheckerReportsEachDifferingLine) {
    ClassVocabulary golden = ScalarsVocabulary();
    // One wrong signature and one signal too few in the expected list. The second makes the
    // checker compare a real signal with no entry, which it reports as (nothing).
    golden.properties[1].signature = "s64";
    golden.signals.pop_back();
    const ::testing::AssertionResult result = MatchesVocabulary(*FixtureScalars::GetDescStatic(), golden);
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("signature \"s64\""), std::string::npos) << message;
    EXPECT_NE(message.find("(nothing)"), std::string::npos) << message;
}

TEST(GLTargetDescTest, ClassChainHoldsRegisteredAncestorsAndTheClassButNotTheRoot) {
    GLTargetDesc* derived = FixtureDerived::GetDescStatic();
    // The chain runs from the oldest ancestor to the class itself. The root is left out, so two
    // classes give two entries.
    ASSERT_EQ(derived->classChain.count, 2);
    EXPECT_EQ(derived->classChain[0], FixtureScalars::GetDescStatic());
    EXPECT_EQ(derived->classChain[1], derived);
    EXPECT_TRUE(GLTarget::IsInstanceOf(derived, "FixtureScalars"));
    EXPECT_TRUE(GLTarget::IsInstanceOf(derived, "FixtureDerived"));
    EXPECT_FALSE(GLTarget::IsInstanceOf(FixtureScalars::GetDescStatic(), "FixtureDerived"));
    // The root's name is empty, and asking for an empty name must not match by way of the root.
    EXPECT_FALSE(GLTarget::IsInstanceOf(derived, ""));

    GLTargetDesc* root = GLTarget::GetDescStatic();
    EXPECT_TRUE(root->name.IsEmpty());
    EXPECT_EQ(root->isAbstract, 1);
    EXPECT_EQ(root->classChain.count, 0);
}

TEST(GLTargetDescTest, RegisteringSetsTheFlagAndEntersTheRegistry) {
    GLTargetDesc* desc = FixtureBare::GetDescStatic();
    // The descriptor keeps a pointer to a flag outside itself, which is why both the pointer and
    // the value behind it are checked.
    ASSERT_NE(desc->registeredFlag, nullptr);
    EXPECT_TRUE(*desc->registeredFlag);
    EXPECT_EQ(GLTarget::GetRegistry().Find(GLStr::Ref("FixtureBare")), desc);
    // The registry compares names with their case.
    EXPECT_EQ(GLTarget::GetRegistry().Find(GLStr::Ref("fixturebare")), nullptr);
    EXPECT_EQ(desc->isAbstract, 0);
    EXPECT_EQ(desc->createFunction, &FixtureBare::Create);
}

TEST(GLTargetDescTest, DeinitReturnsADescriptorToItsEmptyState) {
    bool flag = true;
    GLTargetDesc desc;
    // FixtureInterfaced is used as the base because it brings an interface and a class chain, so
    // Deinit has something to clear in each list checked below.
    desc.SetupFrom(*FixtureInterfaced::GetDescStatic(), &flag, "Local", nullptr, false);
    desc.AddProperty("p", GLSetter(), GLGetter(), nullptr, 2);
    desc.Deinit();
    // Deinit also clears the flag outside the descriptor, so the class no longer counts as
    // registered.
    EXPECT_FALSE(flag);
    EXPECT_EQ(desc.properties.count, 0);
    EXPECT_EQ(desc.classChain.count, 0);
    EXPECT_EQ(desc.interfaceNames.count, 0);
    // Unused entries hold a function rather than a null pointer, and Deinit has to restore that
    // state as well.
    for (int i = 0; i < GLConstants::maxInterfaces; ++i)
        EXPECT_EQ(desc.interfaceCasts[i], &GLTargetDesc::NullInterfaceCastFunction);
}

TEST(GLTypeMapTest, ShutdownReturnsEveryDescriptorToItsEmptyStateAndEmptiesTheMap) {
    bool flagA = false, flagB = false;
    GLTargetDesc a, b;
    // The names are the reverse of the order of adding, so the lookups below do not depend on the
    // entries arriving sorted.
    a.SetupFrom(*GLTarget::GetDescStatic(), &flagA, "LocalB", nullptr, false);
    b.SetupFrom(*GLTarget::GetDescStatic(), &flagB, "LocalA", nullptr, false);
    a.AddProperty("p", GLSetter(), GLGetter(), nullptr, 2);
    // The descriptors go straight into the map without RegisterTarget, so the flags are raised by
    // hand to give Shutdown something to reset.
    flagA = flagB = true;
    GLTypeMap map;
    map.Add(&a);
    map.Add(&b);
    EXPECT_EQ(map.Find(GLStr::Ref("LocalA")), &b);
    EXPECT_EQ(map.Find(GLStr::Ref("LocalB")), &a);
    // A common prefix of two names is not a match.
    EXPECT_EQ(map.Find(GLStr::Ref("Local")), nullptr);
    map.Shutdown();
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_FALSE(flagA);
    EXPECT_FALSE(flagB);
    EXPECT_EQ(a.properties.count, 0);
    // A property without a provider has no signature.
    GLPropertyDesc bare(0, GLStr::Ref("x"), -1, GLStr::Ref("x"), GLSetter(), GLGetter(), nullptr, 2, 0, 1);
    EXPECT_TRUE(bare.signature.IsEmpty());
}

TEST(GLTargetDescTest, SetMultiSizesSkipsNegativeArguments) {
    GLTargetDesc desc;
    // The remaining values keep the order in which they were given. The largest, 16, is in the
    // middle, so the maximum cannot simply be the last entry.
    desc.SetMultiSizes(2, -1, 16, 4);
    ASSERT_EQ(desc.multiSizes.count, 3);
    EXPECT_EQ(desc.multiSizes[0], 2);
    EXPECT_EQ(desc.multiSizes[1], 16);
    EXPECT_EQ(desc.multiSizes[2], 4);
    EXPECT_EQ(desc.GetMaxMultiSize(), 16);
}

TEST(GLTargetDescDeathTest, MoreSavedPropertiesThanTheBitmapHoldsStopAtSetUp) {
    // The block runs in a child process that is expected to stop, so the oversized class does not
    // reach the registry of the other tests. Flag 2 makes each of the elements count as saved, one
    // more than the limit.
    EXPECT_DEATH(
        {
            static GLTargetDesc desc;
            static bool flag = false;
            desc.SetupFrom(*GLTarget::GetDescStatic(), &flag, "FixtureTooManySaved", nullptr, false);
            desc.AddPropertyArray("P_", GLConstants::maxSavedProperties + 1, 0, GLSetter(), GLGetter(),
                                  nullptr, 2);
            GLTarget::RegisterTarget(&desc);
        },
        "save bitmap");
}

// ---- property groups ---------------------------------------------------------------------

TEST(GLTargetDescTest, GroupedArraysAreListedElementByElementBehindTheirAnchor) {
    ClassVocabulary golden;
    golden.name = "FixtureSpinner";
    golden.multiSizes = {2};
    golden.properties = {{"Mass", "float", 2}};
    // The outer loop runs over the elements, so the four arrays are interleaved: Mass 0,
    // SpringAngle_0 1, SpringStrength_0 2, LimitAngle_0 3, LimitBounce_0 4, SpringAngle_1 5, up to
    // LimitBounce_1 at 8.
    for (int k = 0; k < 2; ++k) {
        for (const char* base : {"SpringAngle_", "SpringStrength_", "LimitAngle_", "LimitBounce_"})
            golden.properties.emplace_back(base + std::to_string(k), "float", 2, 0, 0xFFFFFFFFu, base, k);
    }
    EXPECT_TRUE(MatchesVocabulary(*FixtureSpinner::GetDescStatic(), golden));
}

TEST(GLTargetDescTest, GroupsAreNotInheritedButTheSortedOrderIs) {
    // The child copies the nine properties of its parent in their sorted order and adds Extra as
    // the tenth. It does not need the groups for that.
    GLTargetDesc* child = FixtureSpinnerChild::GetDescStatic();
    EXPECT_EQ(FixtureSpinner::GetDescStatic()->propertyGroups.count, 3);
    EXPECT_EQ(child->propertyGroups.count, 0);
    ASSERT_EQ(child->properties.count, 10);
    // Index 2 shows the grouped order. With the arrays listed one after the other, SpringAngle_1
    // would stand here.
    EXPECT_EQ(gltest::Text(child->properties[2].name), "SpringStrength_0");
    EXPECT_EQ(gltest::Text(child->properties[9].name), "Extra");
    EXPECT_EQ(child->properties[9].index, 9);
}

TEST(GLTargetDescTest, GroupWithoutItsAnchorMovesTheMembersToTheFront) {
    const GLTargetDesc* desc = FixtureOrphanGroup::GetDescStatic();
    std::vector<std::string> names;
    for (int i = 0; i < desc->properties.count; ++i) {
        names.push_back(gltest::Text(desc->properties[i].name));
        // Sorting has to renumber the entries, so that a property's index is again its place in
        // the list.
        EXPECT_EQ(desc->properties[i].index, i);
    }
    // Keys: a 0, b 1001, Member_0 -1 + 0 + 2 = 1, Member_1 -1 + 1000 + 3 = 1002.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "Member_0", "b", "Member_1"}));
}

// ---- interfaces --------------------------------------------------------------------------

TEST_F(GLTargetTest, ImplementedInterfaceCastsAndOthersGiveNull) {
    FixtureInterfaced* object = Make<FixtureInterfaced>();
    // The cast must give the address of the interface part of the object, which can differ from
    // the object's own address. That is why it is compared with a static_cast.
    FixtureInterfaceA* a = GLInterfaceCast<FixtureInterfaceA>(object);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, static_cast<FixtureInterfaceA*>(object));
    EXPECT_EQ(a->Answer(), 42);
    EXPECT_EQ(GLInterfaceCast<FixtureInterfaceB>(object), nullptr);
    EXPECT_EQ(GLInterfaceCast<FixtureInterfaceA>(Make<FixtureScalars>()), nullptr);
    ASSERT_EQ(object->desc->interfaceNames.count, 1);
    EXPECT_EQ(gltest::Text(object->desc->interfaceNames[0]), "FixtureInterfaceA");
    // The id asked through an instance and the one asked through the type have to agree.
    EXPECT_EQ(a->GetInterfaceID(), FixtureInterfaceA::StaticGetInterfaceID());
}

namespace {
// Each N is a separate type and therefore takes an id of its own, which gives as many interfaces
// as a test needs.
template <int N> class NumberedInterface : public Interface<NumberedInterface<N>> {};

// The fold over && works from left to right, so the ids are requested in the order 0, 1, 2 and so
// on. It stops at the first id that differs from its N.
template <int... N> bool IdsAre(std::integer_sequence<int, N...>) {
    return ((NumberedInterface<N>::StaticGetInterfaceID() == N) && ...);
}
} // namespace

TEST(InterfaceIdDeathTest, IdsAreNumberedInTheOrderOfFirstUse) {
    // A fresh process, so that no other test has taken ids before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process reports its result through the exit code, 0 meaning that the ids were in
    // order and that asking again gave the same id.
    EXPECT_EXIT(
        {
            const bool inOrder = IdsAre(std::make_integer_sequence<int, 3>());
            const bool stable = NumberedInterface<1>::StaticGetInterfaceID() == 1;
            std::exit(inOrder && stable ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(InterfaceIdDeathTest, ANinthInterfaceStopsTheProgram) {
    // The ninth id is requested only if the first eight came out as 0 to 7, because the fold ends
    // at a mismatch.
    EXPECT_DEATH(IdsAre(std::make_integer_sequence<int, 9>()), "interfaces");
}

// ---- a new object ------------------------------------------------------------------------

TEST_F(GLTargetTest, NewObjectHoldsEveryDefaultAndAnUnconnectedTable) {
    FixtureScalars* object = Make<FixtureScalars>(0, "first");
    EXPECT_EQ(object->engine, &engine);
    EXPECT_EQ(object->desc, FixtureScalars::GetDescStatic());
    EXPECT_EQ(gltest::Text(object->id), "first");
    EXPECT_TRUE(object->Getflag());
    EXPECT_EQ(object->Getcount(), FixtureScalars::defaultCount);
    EXPECT_EQ(object->Gettotal(), 0);
    EXPECT_EQ(object->Getratio(), 0.5f);
    EXPECT_TRUE(object->Getlabel().IsEmpty());
    EXPECT_TRUE(object->Getname().IsEmpty());
    EXPECT_EQ(object->resetOrder, 128);
    EXPECT_EQ(object->postPostLoadOrder, 0);
    EXPECT_EQ(object->objectIndex, -1);
    EXPECT_EQ(object->flags, 0);
    EXPECT_EQ(object->refCount, 0);
    // One table entry for each signal, here Else and changed. 0xFFFF marks an entry without a
    // connection, since 0 is a usable index.
    ASSERT_EQ(object->connectionCount, 2);
    EXPECT_EQ(object->connections[0], 0xFFFF);
    EXPECT_EQ(object->connections[1], 0xFFFF);

    FixtureBare* bare = Make<FixtureBare>();
    // Without signals no table is made at all, so the pointer is null and the count has to be
    // checked first.
    EXPECT_EQ(bare->connectionCount, 0);
    EXPECT_EQ(bare->connections, nullptr);
}

TEST_F(GLTargetTest, ObjectTableAndOwnedIdComeFromTheEngineBlocks) {
    const unsigned before = engine.GetAllocationCount();
    GLStr owned;
    owned.Set("pooled-id");
    FixtureScalars* object = static_cast<FixtureScalars*>(
        FixtureScalars::Create(&engine, FixtureScalars::GetDescStatic(), 0, owned, false));
    // The source text is gone before the id is read, so the object must have its own copy of it.
    owned.Clear();
    // The object, its connection table and the copy of the id.
    EXPECT_EQ(engine.GetAllocationCount() - before, 3u);
    // The id only refers to its characters, which lie in the engine's memory, so the string itself
    // does not own them.
    EXPECT_EQ(object->id.GetMode(), GLStr::Mode_Reference);
    EXPECT_EQ(gltest::Text(object->id), "pooled-id");
}

TEST_F(GLTargetTest, MultiSizeAboveTheLargestIsClampedOthersAreKept) {
    struct Case {
        int requested;
        int stored;
    };
    // Only the upper bound comes from the declared sizes 2, 4 and 8: 3 is kept although it is not
    // one of them. Negative requests become 0.
    for (const Case& c : {Case{100, 8}, Case{8, 8}, Case{3, 3}, Case{0, 0}, Case{-5, 0}, Case{70000, 8}}) {
        EXPECT_EQ(Make<FixtureArrays>(c.requested)->size, c.stored) << c.requested;
    }
    // A class without multi-sizes or a declared bound is held to the 16-bit limit.
    EXPECT_EQ(Make<FixtureBare>(65537)->size, 65535);
    EXPECT_EQ(Make<FixtureBare>(-1)->size, 0);
}

TEST_F(GLTargetTest, InitializingAtCreationRunsPreMainAndPostOnceButNotGeometry) {
    FixtureScalars* object = Make<FixtureScalars>(0, "a", true);
    EXPECT_EQ(object->preInitializeCalls, 1);
    EXPECT_EQ(object->initializeCalls, 1);
    EXPECT_EQ(object->postInitializeCalls, 1);
    // Geometry is not part of creation. It waits for an explicit CheckGeometryInitialized.
    EXPECT_EQ(object->geometryCalls, 0);
    EXPECT_EQ(object->flags,
              GLTarget::Flag_PreInitialized | GLTarget::Flag_Initialized | GLTarget::Flag_PostInitialized);
    // Each stage has a flag, and a stage whose flag is set is not run again, so the sum stays at
    // 3.
    object->CheckPreInitialized();
    object->CheckInitialized();
    object->CheckPostInitialized();
    EXPECT_EQ(object->preInitializeCalls + object->initializeCalls + object->postInitializeCalls, 3);

    FixtureScalars* later = Make<FixtureScalars>(0, "b", false);
    EXPECT_EQ(later->preInitializeCalls + later->initializeCalls + later->postInitializeCalls, 0);
}

TEST_F(GLTargetTest, GeometryIsDestroyedOnlyAfterItWasBuilt) {
    FixtureScalars* object = Make<FixtureScalars>();
    // Geometry was never built here, so the destroy hook must not run.
    object->CheckGeometryDestroyed();
    EXPECT_EQ(object->destroyGeometryCalls, 0);
    object->CheckGeometryInitialized();
    object->CheckGeometryInitialized();
    EXPECT_EQ(object->geometryCalls, 1);
    object->CheckGeometryDestroyed();
    object->CheckGeometryDestroyed();
    EXPECT_EQ(object->destroyGeometryCalls, 1);
    // The flag is taken back, so that the geometry counts as not built again.
    EXPECT_EQ(object->flags & GLTarget::Flag_GeometryInitialized, 0);
}

TEST_F(GLTargetTest, LastReleaseThroughGLPtrDestroysTheObject) {
    FixtureBare* object = Make<FixtureBare>(0, "msg", true);
    // The counter is static and shared by the tests, so only the difference is meaningful.
    const int destroyedBefore = FixtureBare::destroyed;
    {
        // A new object starts at count 0, so the first GLPtr takes it to 1 and the copy to 2. When
        // second leaves the block the count falls to 0 and the object is destroyed; it must not be
        // touched after that.
        GLPtr<FixtureBare> first(object);
        GLPtr<FixtureBare> second(first);
        EXPECT_EQ(object->refCount, 2);
        first.Set(nullptr);
        EXPECT_EQ(FixtureBare::destroyed, destroyedBefore);
        EXPECT_EQ(object->refCount, 1);
    }
    EXPECT_EQ(FixtureBare::destroyed, destroyedBefore + 1);
}

// ---- lookups -----------------------------------------------------------------------------

TEST_F(GLTargetTest, LookupsByNameAreExactAndOutOfRangeIndicesGiveEmptyAnswers) {
    FixtureScalars* object = Make<FixtureScalars>();
    EXPECT_EQ(object->FindSignal("Else"), 0);
    EXPECT_EQ(object->FindSignal("else"), -1);
    EXPECT_EQ(object->FindSlot("setCount"), 1);
    EXPECT_EQ(object->FindSlot("setcount"), -1);
    EXPECT_EQ(object->FindProperty("ratio"), 3);
    EXPECT_EQ(object->FindProperty("ratio "), -1);

    // The count is the first index past the end. The answer is a descriptor returned by value
    // whose index is -1, so callers test the index instead of a pointer.
    const GLSlotDesc slot = object->GetSlot(object->desc->slots.count);
    EXPECT_EQ(slot.index, -1);
    EXPECT_EQ(slot.arrayIndex, -1);
    EXPECT_TRUE(slot.name.IsEmpty());
    EXPECT_TRUE(slot.argumentType.IsEmpty());
    EXPECT_EQ(slot.handler.index, 0xFFFF);
    EXPECT_TRUE(slot.handler.IsEmpty());
    EXPECT_EQ(object->GetSignal(2).index, -1);
    EXPECT_EQ(object->GetSignal(-1).index, -1);

    EXPECT_EQ(object->GetPropertyPointer(object->desc->properties.count), nullptr);
    EXPECT_EQ(object->GetPropertyPointer(-1), nullptr);
    // The pointer leads to the member itself and not to a copy, so a write through it changes the
    // object.
    EXPECT_EQ(object->GetPropertyPointer(1), &object->Getcount());
    EXPECT_EQ(object->GetProperty<int>("count"), FixtureScalars::defaultCount);
    // An unknown name gives a zero value, which cannot be told from a property that really is 0.
    // FindProperty makes the difference visible.
    EXPECT_EQ(object->GetProperty<int>("missing"), 0);
}

TEST_F(GLTargetTest, SlotsAreBoundToTheObjectTheyWereTakenFrom) {
    FixtureScalars* object = Make<FixtureScalars>();
    const GLSlotDesc reset = object->GetSlot(object->FindSlot("reset"));
    // The descriptor is shared by the class, so the object has to be filled in when the slot is
    // taken.
    EXPECT_EQ(reset.handler.object, object);
    const long long zero = 0;
    reset.handler.Call(&zero);
    // The argument is passed by address, so the variable must have the type the slot expects: 64
    // bits for setCount, int for Select_ below.
    const long long value = 12;
    object->GetSlot(1).handler.Call(&value);
    EXPECT_EQ(object->resets, 1);
    EXPECT_EQ(object->Getcount(), 12);

    FixtureArrays* arrays = Make<FixtureArrays>(8);
    const int selected = 77;
    arrays->GetSlot(arrays->FindSlot("Select_5")).handler.Call(&selected);
    // The elements of a slot array share their receiver, which learns from the array index which
    // one was called: Select_5 arrives as 5.
    EXPECT_EQ(arrays->lastSelected, 5);
    EXPECT_EQ(arrays->lastValue, 77);
}

TEST_F(GLTargetTest, SetPropertiesToDefaultCanSkipUnsavedProperties) {
    FixtureScalars* object = Make<FixtureScalars>();
    // count is a saved property and note is not, so one object shows both sides of the argument.
    object->Setcount(1);
    object->Setnote(2);
    object->SetPropertiesToDefault(true);
    EXPECT_EQ(object->Getcount(), FixtureScalars::defaultCount);
    EXPECT_EQ(object->Getnote(), 2);
    object->SetPropertiesToDefault(false);
    EXPECT_EQ(object->Getnote(), 0);
}

// ---- what is saved -----------------------------------------------------------------------

TEST_F(GLTargetTest, EachSerializabilityConditionFailsAlone) {
    FixtureVersioned* object = Make<FixtureVersioned>(1);
    // Versions must be compared as unsigned. As a signed number this one would lie below the class
    // range and nothing would be saved.
    const unsigned inRange = 0x80000000u; // negative as a signed number
    struct Case {
        const char* property;
        unsigned version;
        bool saved;
    };
    // Each false row breaks a single condition and keeps the others, so a missing check shows up
    // in its own row. The rows at classTo and lateFrom show that these limits are inclusive.
    const Case cases[] = {
        {"plain", inRange, true},
        {"vetoed", inRange, false}, // the class's own rule
        {"Slot_0", inRange, true},
        {"Slot_1", inRange, false},                        // element beyond the size
        {"unsaved", inRange, false},                       // flags without value 2
        {"plain", FixtureVersioned::classFrom - 1, false}, // below the class range
        {"plain", FixtureVersioned::classTo + 1, false},   // above the class range
        {"plain", FixtureVersioned::classTo, true},
        {"late", FixtureVersioned::lateFrom - 1, false}, // below the property range
        {"late", FixtureVersioned::lateFrom, true},
    };
    for (const Case& c : cases) {
        const GLPropertyDesc& property = *object->GetProperty(object->FindProperty(c.property));
        EXPECT_EQ(object->IsPropertySerializable(property, c.version), c.saved)
            << c.property << " " << c.version;
    }
    // The static form checks flags and versions only.
    const GLPropertyDesc& vetoed = *object->GetProperty(object->FindProperty("vetoed"));
    // It has no object to ask, so neither the class's own rule nor the size can count here, and
    // vetoed passes.
    EXPECT_TRUE(GLTarget::IsPropertySerializableStatic(object->desc, vetoed, inRange));
    // With size 1 these are plain and Slot_0. At lateFrom the property late joins them.
    EXPECT_EQ(object->GetSerializableProprtyNum(inRange), 2);
    EXPECT_EQ(object->GetSerializableProprtyNum(FixtureVersioned::lateFrom), 3);
}

// ---- save records ------------------------------------------------------------------------

TEST_F(GLTargetTest, AllDefaultsSaveOnlyAZeroBitmap) {
    // A record begins with one bit per saved property, rounded up to whole bytes: 6 bits take 1
    // byte, 16 take 2, 4 take 1 and none take 0. The size of the object counts too, so an array
    // object has to be loaded with the size it was saved with.
    EXPECT_EQ(ToHex(SaveRecord(Make<FixtureScalars>())), "00");    // 6 saved properties
    EXPECT_EQ(ToHex(SaveRecord(Make<FixtureArrays>(8))), "00 00"); // 16
    EXPECT_EQ(ToHex(SaveRecord(Make<FixtureArrays>(2))), "00");    // 4
    EXPECT_EQ(ToHex(SaveRecord(Make<FixtureBare>())), "");
}

TEST_F(GLTargetTest, NineSavedPropertiesTakeTwoBitmapBytesInGroupedOrder) {
    FixtureSpinner* object = Make<FixtureSpinner>(2);
    EXPECT_EQ(ToHex(SaveRecord(object)), "00 00");
    // Bit 8 is the lowest bit of the second byte, hence 00 01, followed by 1.0f as 00 00 80 3f.
    object->SetLimitBounce_(1, 1.0f); // the last property after grouping: bit 8
    EXPECT_EQ(ToHex(SaveRecord(object)), "00 01 00 00 80 3f");
    // Bit 2 gives 04 in the first byte. Its value comes before the one set earlier, because values
    // follow the property order and not the order of the changes.
    object->SetSpringStrength_(0, -2.0f); // third property: bit 2
    EXPECT_EQ(ToHex(SaveRecord(object)), "04 01 00 00 00 c0 00 00 80 3f");
}

TEST_F(GLTargetTest, ChangedValuesAreSavedInPropertyOrderAndLoadBack) {
    FixtureScalars* object = Make<FixtureScalars>();
    object->Setflag(false);
    object->Settotal(-2);
    object->Setname(GLStr::Ref("ab"));
    object->Setnote(9); // not saved
    const std::vector<unsigned char> record = SaveRecord(object);
    // 0x25 has the bits 0, 2 and 5: flag, total and name. Then come one byte for flag, eight for
    // total, and a length byte with two characters for name. The changed note has no bit.
    EXPECT_EQ(ToHex(record), "25 00 fe ff ff ff ff ff ff ff 02 61 62");

    FixtureScalars* copy = Make<FixtureScalars>();
    // Both values differ from their defaults, so the load shows which of them it resets.
    copy->Setcount(99);
    copy->Setnote(5);
    std::vector<unsigned char> bytes = record;
    DataBufferIOHandler in(bytes.data(), int(bytes.size()));
    copy->Load(in, 0);
    EXPECT_EQ(in.GetPosition(), bytes.size());
    EXPECT_FALSE(copy->Getflag());
    EXPECT_EQ(copy->Gettotal(), -2);
    EXPECT_EQ(gltest::Text(copy->Getname()), "ab");
    // Bit 0 of a saved property puts its default back; unsaved properties stay.
    EXPECT_EQ(copy->Getcount(), FixtureScalars::defaultCount);
    EXPECT_EQ(copy->Getnote(), 5);
    EXPECT_FALSE(in.HasFailed());
}

TEST_F(GLTargetTest, VersionOutsideTheClassRangeGivesAnEmptyRecordAndLoadChangesNothing) {
    FixtureVersioned* object = Make<FixtureVersioned>(2);
    object->Setplain(3);
    EXPECT_EQ(ToHex(SaveRecord(object, FixtureVersioned::classTo + 1)), "");
    // classTo itself still belongs to the range. Only bit 0 is set, followed by the 4 bytes of
    // plain.
    EXPECT_EQ(ToHex(SaveRecord(object, FixtureVersioned::classTo)), "01 03 00 00 00");

    // The bytes are all ones, so any bit read by mistake would change a property. A version out of
    // range must leave both the stream and the object alone.
    unsigned char bytes[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    DataBufferIOHandler in(bytes, 5);
    object->Load(in, FixtureVersioned::classFrom - 1);
    EXPECT_EQ(in.GetPosition(), 0u);
    EXPECT_EQ(object->Getplain(), 3);
}

TEST_F(GLTargetTest, ShortRecordReadsMissingBitsAsZero) {
    FixtureArrays* object = Make<FixtureArrays>(8);
    // The properties all get values other than 0 and false, so a zero afterwards must come from
    // the load.
    for (int i = 0; i < 8; ++i) {
        object->SetValue_(i, 10 + i);
        object->SetPause(i, true);
    }
    // The record needs two bitmap bytes; only the first is there.
    unsigned char bytes[] = {0x05};
    DataBufferIOHandler in(bytes, 1);
    object->Load(in, 0);
    EXPECT_EQ(in.GetPosition(), 1u);
    EXPECT_EQ(object->GetValue_(0), 0); // bit set, value missing: read as 0
    EXPECT_EQ(object->GetValue_(1), 0); // bit 0: default
    EXPECT_EQ(object->GetValue_(2), 0); // bit set, value missing
    EXPECT_FALSE(object->GetPause(0));  // bits of the missing second byte: defaults
    EXPECT_FALSE(object->GetPause(7));
    EXPECT_TRUE(in.HasFailed());
}

TEST_F(GLTargetTest, SaveIntoATooSmallAreaKeepsItsLayoutAndLosesWhatDoesNotFit) {
    FixtureScalars* object = Make<FixtureScalars>();
    // Only count is changed, so its bit gives 02. The value needs 4 bytes and 2 are left: it is
    // skipped, but the bit already written still announces it.
    object->Setcount(1);
    unsigned char bytes[3] = {0xEE, 0xEE, 0xEE};
    DataBufferIOHandler io(bytes, 3);
    object->Save(io, 0);
    EXPECT_TRUE(io.HasFailed());
    EXPECT_EQ(ToHex(bytes, 3), "02 ee ee");
}

TEST_F(GLTargetTest, MemoryStatisticsCountObjectsAndChangedValuesPerClassAndProperty) {
    GLMemStat root;
    Make<FixtureScalars>()->GetMemStats(root, 0);
    FixtureScalars* changed = Make<FixtureScalars>();
    changed->Setcount(3);
    changed->Setname(GLStr::Ref("ab"));
    changed->GetMemStats(root, 0);

    GLMemStat* node = root.FindChild(GLStr::Ref("FixtureScalars"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetCount(), 2);
    // The bytes of the class node are its bitmaps, one byte for each of the two objects.
    EXPECT_EQ(node->GetBytes(), 2u);
    // Added to the bitmaps are 4 bytes for count and 3 for name, its length byte and two
    // characters. GetTotal includes the children, GetBytes does not, so the root has a total of 9
    // but no bytes of its own.
    EXPECT_EQ(node->GetTotal(), 2u + 4u + 3u);
    EXPECT_EQ(root.GetTotal(), 9u);
    EXPECT_EQ(root.GetBytes(), 0u);
    // Only properties that differ from their default get a node, so flag has none.
    ASSERT_EQ(node->GetChildCount(), 2);
    GLMemStat* count = node->FindChild(GLStr::Ref("count"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->GetCount(), 1);
    EXPECT_EQ(count->GetBytes(), 4u);
    EXPECT_EQ(node->FindChild(GLStr::Ref("name"))->GetTotal(), 3u);
    EXPECT_EQ(node->FindChild(GLStr::Ref("flag")), nullptr);
}

TEST(GLMemStatTest, GetChildAddsAMissingChildOnce) {
    GLMemStat root;
    GLMemStat* a = root.GetChild(GLStr::Ref("A"));
    EXPECT_EQ(root.GetChild(GLStr::Ref("A")), a);
    EXPECT_EQ(root.GetChildCount(), 1);
    EXPECT_EQ(a->GetParent(), &root);
    EXPECT_EQ(gltest::Text(a->GetName()), "A");
    // The first argument is a number of items and the second a number of bytes. The 10 bytes count
    // towards the totals of both levels above.
    a->GetChild(GLStr::Ref("x"))->Add(2, 10);
    EXPECT_EQ(a->GetTotal(), 10u);
    EXPECT_EQ(root.GetTotal(), 10u);
}

// ---- text dump ---------------------------------------------------------------------------

TEST_F(GLTargetTest, ToStringListsEveryPropertyInOrder) {
    FixtureScalars* object = Make<FixtureScalars>(0, "lamp1");
    object->Setcount(-3);
    // The two UTF-8 bytes become one UCS-2 unit, and the dump turns it back into the same two
    // bytes.
    object->Setlabel(engine.AllocateUcs2("\xC3\xA9", 2));
    object->Setname(GLStr::Ref("say \"hi\""));
    // The dump also lists defaults and the unsaved note, unlike a save record. Quotes inside a
    // text are copied without an escape.
    EXPECT_EQ(gltest::Text(object->ToString()), "[FixtureScalars]lamp1 = \n"
                                                "{\n"
                                                "flag = True\n"
                                                "count = -3\n"
                                                "total = 0\n"
                                                "ratio = 0.500000\n"
                                                "label = \"\xC3\xA9\"\n"
                                                "name = \"say \"hi\"\"\n"
                                                "note = 0\n"
                                                "}\n");
}

TEST_F(GLTargetTest, ToStringOfAClassWithoutPropertiesHasThreeLines) {
    EXPECT_EQ(gltest::Text(Make<FixtureBare>(0, "b")->ToString()), "[FixtureBare]b = \n{\n}\n");
}

TEST_F(GLTargetTest, ToStringLeavesOutElementsBeyondTheSize) {
    FixtureArrays* object = Make<FixtureArrays>(2, "arr");
    // The limit applies to the element index and not to the number in the name: size 2 keeps the
    // elements 0 and 1, which are called Pause1 and Pause2.
    EXPECT_EQ(gltest::Text(object->ToString()), "[FixtureArrays]arr = \n{\n"
                                                "Value_0 = 0\nValue_1 = 0\n"
                                                "Pause1 = False\nPause2 = False\n}\n");
}
