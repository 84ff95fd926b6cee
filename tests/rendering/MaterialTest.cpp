/*
 * Checks how materials are read, cloned and compared, and how the global material repository gives
 * them slots, groups equal ones and sizes the material managers of contexts. A material is first
 * read from bytes, then added to the repository for a slot, and only then given a prototype index,
 * which also links the first of each group into a hash bucket's chain. The repository holds a
 * reference of its own, so cleanup is what frees a material nobody else holds. The last test runs
 * loading and adding on two threads at once.
 */
#include "Qo/Material.h"
#include "Qo/GraphicsContext.h"
#include "Qo/InputStream.h"
#include "Qo/MaterialManager.h"
#include "Qo/ModelMeta.h"

#include "support/ModelFixture.h"
#include "support/ModelTestKinds.h"
#include "support/gl/RecordedContext.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using qotest::Bytes;
using qotest::TestMaterial;

// Builds test materials by writing a record to memory and reading it back through
// Material::create, so every material in these tests has passed through the real reader.
class Materials : public qotest::ModelFixture {
protected:
    // A test material read from its typed record.
    Qo::SharedPointer<TestMaterial> read(const qotest::TypedRecord& record) {
        Bytes bytes;
        // The type id comes first because create picks the material's kind from it; the same known
        // id makes the static_cast below valid.
        qotest::putU32(bytes, record.typeId);
        qotest::putBytes(bytes, record.body);
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        Qo::SharedPointer<TestMaterial> m(static_cast<TestMaterial*>(Qo::Material::create(stream, meta)));
        EXPECT_FALSE(stream.hasFailed());
        return m;
    }
    Qo::SharedPointer<TestMaterial> read(const qotest::MaterialCommon& common) {
        qotest::TypedRecord record{qotest::testMaterialTypeId, qotest::writeMaterialCommon(common)};
        // Two zero words complete the test material's record after the common fields.
        qotest::putU32(record.body, 0);
        qotest::putU32(record.body, 0);
        return read(record);
    }
    // The key chooses the hash and so the bucket, and the value decides whether two materials with
    // the same key are equal.
    Qo::SharedPointer<TestMaterial> make(uint32_t key, uint32_t value) {
        return read(qotest::testMaterialRecord(std::nullopt, key, value));
    }

    Qo::ModelMeta meta;
};

// The entries of a recorded context's material manager.
int managerEntries(const qotest::RecordedContext& c) {
    return c.context.materialManager->entries.getCount();
}

TEST_F(Materials, TheCommonRecordWithEachNameForm) {
    struct Case {
        std::optional<std::string> name;
        uint32_t priority;
        uint8_t flags;
    };
    for (const Case& c : {Case{std::nullopt, 3, 0x81}, Case{"", 0, 0}, Case{"glass", 0xFFFFFFFF, 0xFF}}) {
        qotest::MaterialCommon common;
        common.name = c.name;
        common.priority = c.priority;
        common.flags = c.flags;
        auto m = read(common);
        ASSERT_TRUE(m);
        // A record without a name must give a null name, not merely one without text.
        EXPECT_EQ(m->name.isNull(), !c.name);
        if (c.name) {
            EXPECT_EQ(qotest::nameOf(m->name), *c.name);
        }
        EXPECT_EQ(m->priority, c.priority);
        EXPECT_EQ(m->flags(), c.flags);
        EXPECT_TRUE(m->hashStale());
        // The record's flags fill the low eight bits, so even 0xFF cannot touch the mark: 0x81
        // gives 0x1000081.
        EXPECT_EQ(m->flagWord, c.flags | 0x1000000u) << "the stale mark is bit 24";
        EXPECT_EQ(m->repositoryIndex, -1);
        EXPECT_EQ(m->prototypeIndex, -1);
    }
}

TEST_F(Materials, AClonedMaterialKeepsItsPrototypeButHasNoSlot) {
    auto m = read(qotest::testMaterialRecord("m", 1, 9));
    // The slot comes from add and the group from setPrototypeIndexOn, so after both calls the
    // original has each index and the copy can show which one is carried over.
    Qo::materialRepository.add(*m, false);
    Qo::materialRepository.setPrototypeIndexOn(*m, TestMaterial::prototype);
    Qo::SharedPointer<Qo::Material> copy(m->clone());
    EXPECT_EQ(copy->repositoryIndex, -1);
    EXPECT_EQ(copy->prototypeIndex, m->prototypeIndex);
    EXPECT_EQ(copy->name, m->name);
    EXPECT_TRUE(copy->hashStale());
    EXPECT_TRUE(copy->equals_(*m));
    // The new pointer holds the only reference; the count of the original is not copied.
    EXPECT_EQ(copy->getReferenceCount(), 1);
}

TEST_F(Materials, BaseEqualityIgnoresNames) {
    qotest::MaterialCommon a, b;
    a.name = "a";
    b.name = "b";
    a.priority = b.priority = 5;
    EXPECT_TRUE(read(a)->equals__(*read(b)));
    b.flags = 1;
    EXPECT_FALSE(read(a)->equals__(*read(b)));
    // Flags go back to 0 so that priority is the only difference left.
    b.flags = 0;
    b.priority = 6;
    EXPECT_FALSE(read(a)->equals__(*read(b)));
}

TEST_F(Materials, LibraryIndicesMustNamePresentEntries) {
    // Entry 1 stays null on purpose, as a hole inside the valid range.
    meta.materials.resize(3);
    meta.materials[0] = make(0, 0).get();
    meta.materials[2] = make(0, 1).get();
    struct Case {
        std::vector<int32_t> indices;
        bool loads;
    };
    // Repeats and any order are fine, as in 2, 0, 2. Index 1 names the hole, 3 lies just past the
    // end and -1 before the start; each of these fails the stream and leaves the library empty.
    for (const Case& c :
         {Case{{}, true}, Case{{2, 0, 2}, true}, Case{{1}, false}, Case{{3}, false}, Case{{-1}, false}}) {
        Bytes bytes;
        qotest::putU32(bytes, uint32_t(c.indices.size()));
        for (int32_t i : c.indices)
            qotest::putS32(bytes, i);
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        Qo::MaterialLib library;
        EXPECT_EQ(library.load(stream, meta), c.loads);
        EXPECT_EQ(stream.hasFailed(), !c.loads);
        ASSERT_EQ(library.materials.getCount(), c.loads ? int(c.indices.size()) : 0);
        for (size_t i = 0; c.loads && i < c.indices.size(); ++i)
            EXPECT_EQ(library.materials[int(i)], meta.materials[c.indices[i]]);
    }
    // Each library died at the end of its round and the temporaries from make are gone, so only
    // the meta's own reference remains.
    EXPECT_EQ(meta.materials[0]->getReferenceCount(), 1) << "the libraries released what they took";
}

TEST_F(Materials, AddingTwiceKeepsOneSlotAndOneReference) {
    auto m = make(0, 0);
    Qo::materialRepository.add(*m, false);
    Qo::materialRepository.add(*m, true);
    EXPECT_EQ(Qo::materialRepository.getSlotCount(), 1);
    EXPECT_EQ(m->repositoryIndex, 0);
    // One reference is m's and one the repository's; the second add must not take another.
    EXPECT_EQ(m->getReferenceCount(), 2);
}

TEST_F(Materials, CleanupFreesWhatOnlyTheRepositoryHoldsAndFreedSlotsAreReusedHighestFirst) {
    std::vector<Qo::SharedPointer<TestMaterial>> held;
    for (uint32_t i = 0; i < 9; ++i) {
        // All nine values differ, so each material is its own prototype and gets chained: 0, 2, 4,
        // 6, 8 in one bucket and 1, 3, 5, 7 in the other.
        held.push_back(make(i % 2, i)); // two buckets
        Qo::materialRepository.add(*held.back(), false);
        Qo::materialRepository.setPrototypeIndexOn(*held.back(), TestMaterial::prototype);
    }
    // Dropping these two leaves the repository as their only holder, which is the condition
    // cleanup looks for.
    held[3] = nullptr;
    held[7] = nullptr;
    Qo::materialRepository.cleanup();
    EXPECT_TRUE(Qo::materialRepository.entries[3].material.isNull());
    EXPECT_TRUE(Qo::materialRepository.entries[7].material.isNull());
    EXPECT_EQ(Qo::materialRepository.getSlotCount(), 9) << "slots are not compacted";
    EXPECT_EQ(held[5]->getReferenceCount(), 2);
    // the odd bucket's chain now skips the freed slots: 1 -> 5
    EXPECT_EQ(Qo::materialRepository.buckets[1], 1);
    EXPECT_EQ(Qo::materialRepository.entries[1].next, 5);
    // Slot 7 was the tail of the chain, so 5 must become the new end.
    EXPECT_EQ(Qo::materialRepository.entries[5].next, -1);

    std::vector<int> slots;
    for (int i = 0; i < 3; ++i) {
        held.push_back(make(0, 100 + i));
        Qo::materialRepository.add(*held.back(), false);
        slots.push_back(held.back()->repositoryIndex);
    }
    // The two free slots are used first, 7 before 3; with none left, the third material extends
    // the table to slot 9.
    EXPECT_EQ(slots, (std::vector<int>{7, 3, 9}));
}

TEST_F(Materials, PrototypeEqualMaterialsShareAGroupAndOnlyTheFirstIsChained) {
    // keys 1 and 513 share bucket 1; values decide prototype equality
    auto first = make(1, 10);
    auto equal = make(1, 10);
    auto sameBucket = make(513, 10);
    auto other = make(1, 11);
    const int base = Qo::materialRepository.prototypeCount; // group numbers are never reused
    // Order matters here: the first material of a group is the one that gets chained and whose
    // number later equals take.
    for (auto* m : {first.get(), equal.get(), sameBucket.get(), other.get()}) {
        Qo::materialRepository.add(*m, false);
        Qo::materialRepository.setPrototypeIndexOn(*m, TestMaterial::prototype);
    }
    EXPECT_EQ(first->prototypeIndex, base);
    EXPECT_EQ(equal->prototypeIndex, base);
    EXPECT_EQ(sameBucket->prototypeIndex, base + 1)
        << "an equal value under another hash is another prototype";
    EXPECT_EQ(other->prototypeIndex, base + 2);
    EXPECT_EQ(Qo::materialRepository.buckets[1], first->repositoryIndex);
    // The second material is missing from the chain because the first already stands for its
    // group. With slots 0 to 3 the chain reads 0, 2, 3.
    EXPECT_EQ(Qo::materialRepository.entries[first->repositoryIndex].next, sameBucket->repositoryIndex);
    EXPECT_EQ(Qo::materialRepository.entries[sameBucket->repositoryIndex].next, other->repositoryIndex);
    EXPECT_EQ(Qo::materialRepository.entries[other->repositoryIndex].next, -1);
    EXPECT_EQ(Qo::materialRepository.prototypeCount, base + 3);
}

TEST_F(Materials, ManagersAreSizedWhenRegisteredOrToldAndNeverShrink) {
    std::vector<Qo::SharedPointer<TestMaterial>> held;
    for (uint32_t i = 0; i < 10; ++i) {
        held.push_back(make(0, i));
        Qo::materialRepository.add(*held.back(), false);
    }
    // The manager is created after ten materials were added and takes its size from the slots
    // present at that moment.
    qotest::RecordedContext c;
    EXPECT_EQ(managerEntries(c), 10);
    // A smaller count is ignored, since shrinking would drop entries that slots still refer to.
    c.context.materialManager->setNMaterials(4);
    EXPECT_EQ(managerEntries(c), 10);

    held.push_back(make(0, 10));
    Qo::materialRepository.add(*held.back(), false);
    EXPECT_EQ(managerEntries(c), 10) << "tellManagers false grows none";
    held.push_back(make(0, 11));
    Qo::materialRepository.add(*held.back(), true);
    // The size jumps from 10 to 12, so being told once also makes up for the material added
    // silently before.
    EXPECT_EQ(managerEntries(c), 12);
    EXPECT_EQ(c.context.materialManager->entries[11].useCount, 0);
    EXPECT_EQ(c.context.materialManager->entries[11].data, nullptr);

    held.clear();
    Qo::materialRepository.cleanup();
    // Cleanup empties the slots without removing them, so even a fresh update still finds twelve.
    Qo::materialRepository.updateMaterialManagers();
    EXPECT_EQ(managerEntries(c), 12) << "managers keep the entries of emptied slots";
}

TEST_F(Materials, AModelLoadsOnOneThreadWhileAnotherAddsMaterialsAndTellsTheManagers) {
    qotest::ModelWriter w;
    for (int i = 0; i < 20; ++i)
        w.materials.push_back(qotest::testMaterialRecord("m" + std::to_string(i), 0, uint32_t(i)));
    w.root = qotest::testNode("root", {qotest::testNode("a"), qotest::testNode("b")});
    const Bytes bytes = w.build();
    qotest::RecordedContext c;
    qotest::modelEvents().clear();

    std::thread loader([&bytes] {
        for (int round = 0; round < 20; ++round) {
            // Each round destroys its model, but no cleanup runs, so the 20 slots it took stay in
            // the repository.
            Qo::Fp::Model model;
            EXPECT_TRUE(qotest::loadModel(model, bytes));
        }
    });
    std::vector<Qo::SharedPointer<TestMaterial>> texts;
    for (int i = 0; i < 200; ++i) {
        texts.push_back(new TestMaterial);
        Qo::materialRepository.add(*texts.back(), true);
    }
    // The counts below are read only after the loader has finished, as the repository would still
    // be growing otherwise.
    loader.join();
    // The main thread adds 200 and the loader 20 rounds of 20 materials, 600 in all; a lost or
    // doubled slot would change the sum.
    EXPECT_EQ(Qo::materialRepository.getSlotCount(), 200 + 20 * 20);
    // The loader may have added slots after the last add that told the managers, so they are
    // updated once more before the sizes are compared.
    Qo::materialRepository.updateMaterialManagers();
    EXPECT_EQ(managerEntries(c), Qo::materialRepository.getSlotCount());
}

} // namespace
