/*
 * Tests the type registry, creation of objects from type ids in a stream, the platform byte-order
 * codes and the start and exit tables. A TypeInfo only records its base when it is built; update()
 * then links the trees and numbers them, so it has to run before find or isKindOf is used. The
 * registry lists and the tables are shared by the whole program. Tests of hand-made types
 * therefore swap the lists out, while tests of types registered by macro work on the real ones and
 * undo their changes to them.
 */
#include "Qo/TypeRegistry.h"
#include "Qo/InputStream.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

// Runs a test on empty registry lists, so that the program's own types do not take part.
class TypeRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        m_roots = Qo::TypeInfo::m_rootList;
        m_unresolved = Qo::TypeInfo::m_unresolvedList;
        Qo::TypeInfo::m_rootList = nullptr;
        Qo::TypeInfo::m_unresolvedList = nullptr;
    }
    void TearDown() override {
        // The test's types are locals and are destroyed before this runs, so a list that is not
        // empty means a destructor failed to take its type out. The check must come before the
        // saved heads are put back, which would hide it.
        EXPECT_EQ(Qo::TypeInfo::m_rootList, nullptr) << "test types left behind";
        EXPECT_EQ(Qo::TypeInfo::m_unresolvedList, nullptr);
        Qo::TypeInfo::m_rootList = m_roots;
        Qo::TypeInfo::m_unresolvedList = m_unresolved;
    }

private:
    Qo::TypeInfo* m_roots = nullptr;
    Qo::TypeInfo* m_unresolved = nullptr;
};

// Follows the sibling chain of direct children only; grandchildren are not listed.
std::vector<std::string> derivedNames(const Qo::TypeInfo& t) {
    std::vector<std::string> names;
    for (const Qo::TypeInfo* d = t.firstDerived; d; d = d->next)
        names.push_back(d->name);
    return names;
}

} // namespace

TEST_F(TypeRegistry, DerivedBuiltBeforeItsBaseLinksAndSiblingsKeepConstructionOrder) {
    Qo::TypeInfo root(0x1000, "Root");
    // Raw storage gives Base an address before it exists, as happens when static objects in
    // different source files are built in an unlucky order.
    alignas(Qo::TypeInfo) unsigned char storage[sizeof(Qo::TypeInfo)];
    Qo::TypeInfo& base = *reinterpret_cast<Qo::TypeInfo*>(storage);
    {
        // A and B may only keep the address of Base at this point: the storage is still
        // uninitialised and must not be read.
        Qo::TypeInfo a(0x1101, "A", base);
        Qo::TypeInfo b(0x1102, "B", base);
        new (storage) Qo::TypeInfo(0x1100, "Base", root);
        Qo::TypeInfo c(0x1103, "C", base);
        // Building a type links nothing by itself, even when its base already exists, as for C.
        EXPECT_EQ(base.firstDerived, nullptr);

        Qo::TypeInfo::update();
        EXPECT_EQ(derivedNames(root), std::vector<std::string>{"Base"});
        EXPECT_EQ(derivedNames(base), (std::vector<std::string>{"A", "B", "C"}));
        EXPECT_TRUE(c.isKindOf(root));
        EXPECT_TRUE(c.isKindOf(base));
        EXPECT_FALSE(base.isKindOf(c));

        // Takes the links apart but keeps the types known, so a second update has to rebuild the
        // same trees in the same order.
        Qo::TypeInfo::unlink();
        EXPECT_EQ(root.firstDerived, nullptr);
        EXPECT_EQ(base.firstDerived, nullptr);
        Qo::TypeInfo::update();
        EXPECT_EQ(derivedNames(root), std::vector<std::string>{"Base"});
        EXPECT_EQ(derivedNames(base), (std::vector<std::string>{"A", "B", "C"}));
    }
    // A, B and C ended with the inner scope while Base is still alive, so their destructors had a
    // valid list to leave.
    EXPECT_EQ(base.firstDerived, nullptr) << "destroyed types leave their base";
    // An object made by placement new is not destroyed automatically. Without this call Base would
    // stay in the lists after its storage is gone.
    base.~TypeInfo();
}

TEST_F(TypeRegistry, TreesAreNumberedInPreOrderAcrossRoots) {
    Qo::TypeInfo r1(0x10, "R1");
    Qo::TypeInfo t1(0x11, "T1", r1);
    Qo::TypeInfo r2(0x20, "R2");
    // Built after R2 but numbered before it: the order is R1 = 0, T1 = 1, T2 = 2, R2 = 3, because
    // a whole tree is numbered before the next root. lastIndex is the highest number in a type's
    // subtree, so R1 covers 0 to 2 and a leaf covers only itself.
    Qo::TypeInfo t2(0x12, "T2", r1);
    Qo::TypeInfo::update();
    struct Case {
        const Qo::TypeInfo* t;
        int first, last;
    } cases[] = {
        {&r1, 0, 2},
        {&t1, 1, 1},
        {&t2, 2, 2},
        {&r2, 3, 3},
    };
    for (auto c : cases) {
        EXPECT_EQ(c.t->firstIndex, c.first) << c.t->name;
        EXPECT_EQ(c.t->lastIndex, c.last) << c.t->name;
    }
    EXPECT_EQ(Qo::TypeInfo::m_rootList, &r1);
    EXPECT_EQ(r1.next, &r2) << "roots in construction order";
}

TEST_F(TypeRegistry, FindSearchesTheSubtreeInPreOrder) {
    Qo::TypeInfo root(0x1000, "Root");
    Qo::TypeInfo abstractBase(0, "AbstractBase", root);
    Qo::TypeInfo leaf(0x1101, "Leaf", abstractBase);
    Qo::TypeInfo otherAbstract(0, "OtherAbstract", root);
    Qo::TypeInfo sibling(0x1200, "Sibling", root);
    // Repeats the id of Leaf on purpose. Ids need to be distinct only within a family, because
    // find starts at a given type and stays below it.
    Qo::TypeInfo otherRoot(0x1101, "OtherRoot");
    Qo::TypeInfo::update();
    struct Case {
        const Qo::TypeInfo* from;
        unsigned id;
        const Qo::TypeInfo* expected;
    } cases[] = {
        {&root, 0x1000, &root},           {&root, 0x1101, &leaf},           {&root, 0x1200, &sibling},
        {&root, 0x9999, nullptr},         {&root, 0, &abstractBase}, // the first id-0 type in pre-order
        {&sibling, 0x1101, nullptr},                                 // only the subtree is searched
        {&otherRoot, 0x1101, &otherRoot}, {&abstractBase, 0x1000, nullptr},
    };
    for (auto c : cases)
        EXPECT_EQ(c.from->find(c.id), c.expected) << c.from->name << " " << c.id;
}

// A small family registered through the templates, as the model and animation classes are.
namespace {

// Declared early because the creator returns a Shape pointer, while Shape in turn names the
// creator as a template argument of its base.
struct Shape;
struct Shape_creator {
    virtual ~Shape_creator() {}
    virtual Shape* create(Qo::InputStream& stream, int scale) const = 0;
};
struct Shape : Qo::TypeInfoableRoot<0, Shape, Shape_creator> {
    static constexpr const char* m_typeName = "Shape";
    int value = 0;
};
struct Circle_creator : Shape_creator {
    Shape* create(Qo::InputStream& stream, int scale) const override;
};
struct Circle : Qo::TypeInfoableDerived<0x101, Shape, Circle, Circle_creator> {
    static constexpr const char* m_typeName = "Circle";
};
struct RoundedCircle_creator : Shape_creator {
    // A plain Shape is enough here: the tests compare this creator's address and do not call it.
    Shape* create(Qo::InputStream&, int) const override { return new Shape; }
};
struct RoundedCircle : Qo::TypeInfoableDerived<0x102, Circle, RoundedCircle, RoundedCircle_creator> {
    static constexpr const char* m_typeName = "RoundedCircle";
};
// Defined after Circle, since new needs the complete class, and Circle itself needs Circle_creator
// first. The creator reads only the object's data; the id in front of it has already been consumed
// by the caller.
Shape* Circle_creator::create(Qo::InputStream& stream, int scale) const {
    Circle* c = new Circle;
    c->value = int(stream.fread_u8()) * scale;
    return c;
}

} // namespace

// These types join the program's real lists, so the tests that use them are plain TESTs and not
// built on the fixture that empties those lists.
QO_REGISTER_TYPE_ROOT(0, Shape, Shape_creator)
QO_REGISTER_TYPE_DERIVED(0x101, Shape, Circle, Circle_creator)
QO_REGISTER_TYPE_DERIVED(0x102, Circle, RoundedCircle, RoundedCircle_creator)

TEST(TypeRegistryTemplates, RegisteredClassesFormTheirFamilyAndCreateFromAStream) {
    Qo::TypeInfo::update();
    EXPECT_STREQ(Shape::m_stypeInfo.name, "Shape");
    EXPECT_EQ(Circle::m_stypeInfo.base, &Shape::m_stypeInfo);
    EXPECT_EQ(RoundedCircle::m_stypeInfo.base, &Circle::m_stypeInfo);
    EXPECT_EQ(Shape::m_stypeInfo.find(0x102), &RoundedCircle::m_stypeInfo);
    EXPECT_EQ(Shape::m_stypeInfo.creator, nullptr) << "an abstract creator has no instance";

    // Three records with 4-byte little-endian ids: id 0; id 0x101 followed by one data byte, 7;
    // and id 0x99, which no Shape type has. The calls consume 4, 5 and 4 bytes, 13 in all.
    const uint8_t data[] = {0, 0, 0, 0, 0x01, 0x01, 0, 0, 7, 0x99, 0, 0, 0};
    Qo::MemoryInputStream s(data, sizeof(data));
    // Shape itself has id 0, yet in a stream 0 means that there is no object, so it is not looked
    // up as a type to create.
    EXPECT_EQ(Qo::createFromStream<Shape_creator>(Shape::m_stypeInfo, s, 3), nullptr) << "id 0: no object";
    Shape* shape = Qo::createFromStream<Shape_creator>(Shape::m_stypeInfo, s, 3);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(&shape->getTypeInfo(), &Circle::m_stypeInfo);
    // The data byte 7 times the scale 3 that was passed through createFromStream.
    EXPECT_EQ(shape->value, 21);
    EXPECT_TRUE(shape->getTypeInfo().isKindOf(Shape::m_stypeInfo));
    delete shape;
    EXPECT_EQ(Qo::createFromStream<Shape_creator>(Shape::m_stypeInfo, s, 3), nullptr) << "unknown id";
    // An unknown id gives null like id 0 does, but is no stream error: the id itself was read
    // completely.
    EXPECT_FALSE(s.hasFailed());
}

TEST(TypeRegistryTemplates, ReplacementIdsAreFollowedUntilATypeNamesNoneAndACircleFindsNothing) {
    Qo::TypeInfo::update();
    Qo::TypeInfo& circle = Circle::m_stypeInfo;
    Qo::TypeInfo& rounded = RoundedCircle::m_stypeInfo;
    // The search goes 0x101 to 0x102 and stops there, because RoundedCircle still has
    // replacementId 0.
    circle.replacementId = 0x102;
    EXPECT_EQ(Shape::m_stypeInfo.findReplaced(0x101), &rounded);
    EXPECT_EQ(Shape::m_stypeInfo.find(0x101), &circle) << "a plain find ignores replacements";
    // Now 0x101 leads to 0x102 and back to 0x101. The search must notice this and give up instead
    // of running forever.
    rounded.replacementId = 0x101;
    EXPECT_EQ(Shape::m_stypeInfo.findReplaced(0x101), nullptr);
    rounded.replacementId = 0x999;
    EXPECT_EQ(Shape::m_stypeInfo.findReplaced(0x101), nullptr) << "a replacement the family lacks";
    // The type infos are static and shared with the other tests, so the replacements have to be
    // cleared.
    circle.replacementId = rounded.replacementId = 0;

    const uint8_t data[] = {0x01, 0x01, 0, 0, 0, 0x01, 0x01, 0, 0};
    Qo::MemoryInputStream s(data, sizeof(data));
    Shape_creator* creator = nullptr;
    EXPECT_TRUE(Qo::readCreator(Shape::m_stypeInfo, s, Qo::Replacement::follow, creator));
    EXPECT_NE(creator, nullptr);
    // readCreator consumes only the 4 id bytes. The data byte that create would have read must be
    // skipped to reach the second id.
    s.fread_u8();
    circle.replacementId = 0x102;
    EXPECT_TRUE(Qo::readCreator(Shape::m_stypeInfo, s, Qo::Replacement::follow, creator));
    EXPECT_EQ(creator, RoundedCircle::m_stypeInfo.creator);
    circle.replacementId = 0;
}

TEST(IsLittleEndian, PlatformCodes) {
    // Indexed by code - 1: codes 1, 2 and 9 are not little-endian. Codes outside 1 to 10 give
    // false as well.
    const bool expected[] = {false, false, true, true, true, true, true, true, false, true};
    for (int code = 1; code <= 10; ++code)
        EXPECT_EQ(Qo::isLittleEndian(code), expected[code - 1]) << code;
    for (int code : {0, -1, 11, 40})
        EXPECT_FALSE(Qo::isLittleEndian(code)) << code;
}

namespace {
// The wrapper templates turn the void pointer back into a Repository and call initialize or
// shutdown on it, so the methods need exactly these names.
struct Repository {
    int initialized = 0, shutDown = 0;
    void initialize() { ++initialized; }
    void shutdown() { ++shutDown; }
};
} // namespace

TEST(StartExitTables, EntriesAreKeptInRegistrationOrder) {
    Repository repo;
    // Other code may already have registered entries, so the counts taken first serve as the index
    // of the new ones.
    const int start = Qo::getStartTableCount(), exit = Qo::getExitTableCount();
    Qo::addAtStart(Qo::wrapper_initialize<Repository>, &repo, 200);
    Qo::addAtExit(Qo::wrapper_shutdown<Repository>, &repo, 1000);
    Qo::addAtExit(Qo::wrapper_shutdown<Repository>, &repo, 1100);
    ASSERT_EQ(Qo::getStartTableCount(), start + 1);
    ASSERT_EQ(Qo::getExitTableCount(), exit + 2);
    const Qo::StartExitEntry& s = Qo::getStartTable()[start];
    EXPECT_EQ(s.priority, 200);
    s.function(s.argument);
    EXPECT_EQ(repo.initialized, 1);
    EXPECT_EQ(Qo::getExitTable()[exit].priority, 1000);
    EXPECT_EQ(Qo::getExitTable()[exit + 1].priority, 1100);
    Qo::getExitTable()[exit].function(&repo);
    EXPECT_EQ(repo.shutDown, 1);
}

TEST(StartExitTablesDeathTest, A129thEntryIsAProgrammingError) {
    auto noop = [](void*) {};
    // EXPECT_DEATH runs its statement in a child process, so the filled table does not remain in
    // this one. The loop tops up from the current count to 128, and the next call is the one that
    // must abort.
    EXPECT_DEATH(
        {
            while (Qo::getStartTableCount() < 128)
                Qo::addAtStart(noop, nullptr, 0);
            Qo::addAtStart(noop, nullptr, 0);
        },
        "more than 128");
    EXPECT_DEATH(
        {
            while (Qo::getExitTableCount() < 128)
                Qo::addAtExit(noop, nullptr, 0);
            Qo::addAtExit(noop, nullptr, 0);
        },
        "more than 128");
}

TEST(ForceLink, CombinedFlagsAreSet) {
    EXPECT_EQ(Qo::ForceLink::allGeneral, 1);
    EXPECT_EQ(Qo::ForceLink::Fp::all, 1);
    EXPECT_EQ(Qo::ForceLink::all, 1);
}
