/*
 * Exercises a smart pointer whose count lives in the object itself, so a raw pointer can be
 * wrapped again and still share the one count. Each Counted reports its destruction by
 * incrementing an int owned by the test, which stays readable after the object is gone and must
 * outlive the pointers.
 */
#include "Qo/SharedPointer.h"

#include <gtest/gtest.h>

namespace {

struct Counted : Qo::SharedObject {
    explicit Counted(int* deaths, int value = 0) : deaths(deaths), value(value) {}
    virtual ~Counted() { ++*deaths; }
    int* deaths;
    int value;
    Qo::SharedPointer<Counted> next;
};

struct Derived : Counted {
    using Counted::Counted;
};

TEST(SharedPointerTest, CountsEveryPointerAndDestroysOnceWhenTheLastGoes) {
    int deaths = 0;
    Counted* object = new Counted(&deaths);
    // A new object has no owner yet; the first pointer takes the count to 1.
    EXPECT_EQ(object->getReferenceCount(), 0);
    {
        Qo::SharedPointer<Counted> a(object);
        EXPECT_EQ(object->getReferenceCount(), 1);
        {
            Qo::SharedPointer<Counted> b(a);
            Qo::SharedPointer<Counted> c;
            c = b;
            EXPECT_EQ(object->getReferenceCount(), 3);
            EXPECT_EQ(c.get(), object);
            EXPECT_EQ(&*c, object);
        }
        EXPECT_EQ(object->getReferenceCount(), 1);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(SharedPointerTest, SelfAssignmentKeepsTheCount) {
    int deaths = 0;
    Qo::SharedPointer<Counted> a(new Counted(&deaths));
    Qo::SharedPointer<Counted>& alias = a;
    a = alias;
    EXPECT_EQ(a->getReferenceCount(), 1);
    // Releasing the old object before taking the new one would drop the count from 1 to 0 and
    // destroy the object being assigned.
    a = a.get();
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_EQ(deaths, 0);
}

TEST(SharedPointerTest, AssigningNullReleasesAndDestroysTheLastOwner) {
    int deaths = 0;
    Qo::SharedPointer<Counted> a(new Counted(&deaths));
    Qo::SharedPointer<Counted> b(a);
    a = nullptr;
    EXPECT_TRUE(a.isNull());
    EXPECT_FALSE(a);
    EXPECT_EQ(deaths, 0);
    b = Qo::SharedPointer<Counted>();
    EXPECT_EQ(deaths, 1);
}

// Walking a chain: the next object is only kept alive by the one being released.
TEST(SharedPointerTest, AssigningAnObjectOwnedByTheOldOneIsSafe) {
    int deaths = 0;
    Qo::SharedPointer<Counted> head(new Counted(&deaths, 1));
    head->next = new Counted(&deaths, 2);
    head->next->next = new Counted(&deaths, 3);
    // The assigned pointer is a member of the object this line releases, so the second object must
    // gain its new owner before the first one dies.
    head = head->next;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(head->value, 2);
    head = head->next;
    EXPECT_EQ(head->value, 3);
    EXPECT_EQ(head->getReferenceCount(), 1);
    head = nullptr;
    EXPECT_EQ(deaths, 3);
}

TEST(SharedPointerTest, ConvertsFromDerivedAndLivesInArrays) {
    int deaths = 0;
    {
        Qo::SharedPointer<Derived> derived(new Derived(&deaths));
        Qo::SharedPointer<Counted> base(derived);
        EXPECT_EQ(base->getReferenceCount(), 2);
        Qo::DynamicArray<Qo::SharedPointer<Counted>> array;
        for (int i = 0; i < 9; ++i)
            array.add(base);
        // derived, base and nine elements make 11.
        EXPECT_EQ(base->getReferenceCount(), 11);
        array.removeAt(0);
        array.resize(3);
        // Of nine elements, removeAt leaves eight and resize three; with the two outer pointers
        // that is 5.
        EXPECT_EQ(base->getReferenceCount(), 5);
        Qo::DynamicArray<Qo::SharedPointer<Counted>> copy(array);
        EXPECT_EQ(base->getReferenceCount(), 8);
    }
    EXPECT_EQ(deaths, 1);
}

} // namespace
