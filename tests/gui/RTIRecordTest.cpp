// RTI records and the registry on the three-level test tree.

#include "support/RTITestClasses.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace qotest;

namespace {

// Checks class records, which describe a class's properties, ancestors and interfaces, and the
// registry that finds records by name. The tests on the shared tree read the static records of the
// test classes after the fixture has initialized them. Most registry tests build a registry of
// their own and pass it to each record's constructor, which enters the record there, so duplicates
// and overflow do not touch the program's registry. The death tests run a fatal call in a child
// process and match its message.
std::vector<std::string> propertyNames(const cClassRTIBase& record) {
    std::vector<std::string> names;
    for (cRTIProperty* p : record.m_Properties)
        names.push_back(cTestRoot::text(p->m_Name));
    return names;
}

class RTIRecord : public testing::Test {
protected:
    void SetUp() override { initializeRTIOnce(); }
};

TEST_F(RTIRecord, LeafRecordListsRootThenMiddleThenOwnPropertiesAndAllAncestors) {
    const std::vector<std::string> leaf = propertyNames(cTestLeaf::s_ClassRTI);
    const std::vector<std::string> root = propertyNames(cTestRoot::s_ClassRTI);
    // A record holds inherited properties too: the root's come first, at the same indices, then
    // one from the middle class and one of the leaf's own. The assertion also keeps the accesses
    // below within the leaf's list.
    ASSERT_EQ(leaf.size(), root.size() + 2);
    EXPECT_EQ(leaf.front(), "BaseInt");
    EXPECT_TRUE(std::equal(root.begin(), root.end(), leaf.begin()));
    EXPECT_EQ(leaf[root.size()], "MiddleInt");
    EXPECT_EQ(leaf.back(), "LeafInt");

    EXPECT_TRUE(cTestLeaf::s_ClassRTI.IsInstanceOf(&cTestRoot::s_ClassRTI));
    EXPECT_TRUE(cTestLeaf::s_ClassRTI.IsInstanceOf(&cTestAbstract::s_ClassRTI));
    EXPECT_FALSE(cTestRoot::s_ClassRTI.IsInstanceOf(&cTestLeaf::s_ClassRTI));
    // interfaces are not ancestors
    EXPECT_FALSE(cTestLeaf::s_ClassRTI.IsInstanceOf(&cTestInterface::s_ClassRTI));
    // The list is flat and holds every ancestor, not just the direct parent, which is at index 0.
    // The interface is not counted.
    EXPECT_EQ(cTestLeaf::s_ClassRTI.m_Parents.count, 3);
    EXPECT_EQ(cTestLeaf::s_ClassRTI.m_Parents[0], &cTestMiddle::s_ClassRTI);
}

// Even after initialization these two records have no properties, parents or script class; the
// last line shows that a concrete class does get a script class.
TEST_F(RTIRecord, AbstractRecordsStayEmptyAndHaveNoScriptClass) {
    for (tAbstractClassRTI* record : {&cTestAbstract::s_ClassRTI, &cTestInterface::s_ClassRTI}) {
        EXPECT_EQ(record->m_Properties.count, 0);
        EXPECT_EQ(record->m_Parents.count, 0);
        EXPECT_TRUE(record->m_ScriptClass.IsNull());
        EXPECT_TRUE(record->IsAbstract());
    }
    EXPECT_FALSE(cTestRoot::s_ClassRTI.m_ScriptClass.IsNull());
}

TEST_F(RTIRecord, InterfaceViewAndItsAbsence) {
    cObjectPtr leaf = cTestLeaf::CreateObject();
    cObjectPtr view = leaf.GetInterface(&cTestInterface::s_ClassRTI);
    ASSERT_FALSE(view.IsNull());
    EXPECT_EQ(view.rti, &cTestInterface::s_ClassRTI);
    // The object pointer is untyped, so this cast is valid only because the view already holds the
    // address of the interface part, not of the leaf.
    EXPECT_EQ(static_cast<cTestInterface*>(view.object)->Answer(), 42);
    // Comparing converts the leaf pointer to its interface base and adjusts the address, so the
    // check holds wherever that base lies within the leaf.
    EXPECT_EQ(static_cast<cTestInterface*>(view.object), static_cast<cTestLeaf*>(leaf.object));

    cObjectPtr root = cTestRoot::CreateObject();
    EXPECT_TRUE(root.GetInterface(&cTestInterface::s_ClassRTI).IsNull());
    // Deleting also nulls the pointer it is called on. The view is a separate copy and must not be
    // used after this.
    leaf.Delete();
    root.Delete();
    EXPECT_TRUE(leaf.IsNull());

    cObjectPtr none;
    none.Delete(); // nothing happens
    EXPECT_TRUE(none.IsNull());
}

// Keeps the address it is given, while castB returns the fixed marker 0xB. The result therefore
// tells which of the two ran; the marker is never dereferenced.
cObjectPtr castA(cObjectPtr p) {
    return cObjectPtr(p.object, &cTestInterface::s_ClassRTI);
}
cObjectPtr castB(cObjectPtr) {
    return cObjectPtr(reinterpret_cast<void*>(0xB), &cTestInterface::s_ClassRTI);
}
// This and the two functions below only fill the constructor's callback parameters, for records
// whose objects are never created.
cObjectPtr createNothing() {
    return cObjectPtr();
}
void destroyNothing(cObjectPtr& p) {
    p = cObjectPtr();
}
void initNothing(cClassRTIBase*) {}

// Both records are accepted under one name, and the lookup returns the one registered first. Names
// are case-sensitive: a failed search gives index -1 or a null pointer. Properties with equal
// names follow the same first-wins rule.
TEST(RTIRegistry, LookupsFindTheFirstOfTwoEqualNamesAndNothingForUnknownOrOtherCase) {
    cClassRTIRegistry registry;
    tClassRTI first("cTwice", &initNothing, &createNothing, &destroyNothing, registry);
    tClassRTI second("cTwice", &initNothing, &createNothing, &destroyNothing, registry);
    EXPECT_EQ(registry.GetClass("cTwice"), &first);
    EXPECT_EQ(registry.FindClass("ctwice"), -1);
    EXPECT_EQ(registry.GetClass("cMissing"), nullptr);

    first.AddProperty(new tSimpleRTIProperty<cTestRoot, int>("P", &cTestRoot::Int));
    cRTIProperty* later = new tSimpleRTIProperty<cTestRoot, int>("P", &cTestRoot::BaseInt);
    first.AddProperty(later);
    EXPECT_EQ(first.FindProperty("P"), 0);
    EXPECT_NE(first.GetProperty("P"), later);
}

// The opposite of the first-wins rule for names: adding a definition for the same interface
// replaces the old one, so the count stays 1 and castB answers.
TEST(RTIRegistry, ALaterDefinitionOfAnInterfaceReplacesTheEarlierOne) {
    cClassRTIRegistry registry;
    tClassRTI record("cWithInterface", &initNothing, &createNothing, &destroyNothing, registry);
    record.AddInterface(new cInterfaceDefinitionBase(cTestInterface::s_ClassRTI, &castA));
    record.AddInterface(new cInterfaceDefinitionBase(cTestInterface::s_ClassRTI, &castB));
    EXPECT_EQ(record.m_Interfaces.count, 1);
    // Only supplies a non-null address; castB ignores its argument, so the int is never treated as
    // a real object.
    int object = 0;
    EXPECT_EQ(record.GetInterface(cObjectPtr(&object, &record), &cTestInterface::s_ClassRTI).object,
              reinterpret_cast<void*>(0xB));
    EXPECT_TRUE(record.GetInterface(cObjectPtr(&object, &record), &cTestRoot::s_ClassRTI).IsNull());
}

// insert() returns false in second when the name is already in the set, so a duplicate fails and
// is printed. This matters because a lookup would never reach the second record.
TEST(RTIRegistry, ProgramRegistryHoldsUnder512RecordsWithoutADuplicateName) {
    const cClassRTIRegistry* registry = cClassRTIRegistry::GetInstance();
    EXPECT_LT(registry->GetCount(), 512);
    std::set<std::string> names;
    for (int i = 0; i < registry->GetCount(); ++i)
        EXPECT_TRUE(names.insert(cTestRoot::text(registry->GetRecord(i)->m_Name)).second)
            << cTestRoot::text(registry->GetRecord(i)->m_Name);
    EXPECT_EQ(registry->GetClass("cTestLeaf"), &cTestLeaf::s_ClassRTI);
}

// Indices 0 to 511 fill the registry, and the pass with i = 512 is the fatal one. Reusing one name
// is fine, since duplicates are accepted.
TEST(RTIRegistryDeathTest, The513thRegistrationIsFatal) {
    EXPECT_DEATH(
        {
            cClassRTIRegistry registry;
            for (int i = 0; i < 513; ++i)
                new tAbstractClassRTI("cMany", registry); // never freed: the process dies
        },
        "more than 512");
}

TEST(RTIRegistryDeathTest, AbstractRecordsRefuseToCreate) {
    EXPECT_DEATH(cTestAbstract::s_ClassRTI.CreateObject(), "abstract");
}

} // namespace
