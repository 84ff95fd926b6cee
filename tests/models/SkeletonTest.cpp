/*
 * Loads small models containing one skeleton and checks how joint poses are written, turned into
 * world matrices, copied and validated. Joint nodes hold a reference to a shared skeleton, which
 * owns the local matrices; animation reaches it through the node's forwarding or directly by slot.
 * The world matrices are then computed on request, from the skeleton's parent indices and the node
 * above the root joint. The sample's node nesting disagrees with its parent indices on purpose, so
 * following the wrong one gives a different position.
 */
#include "Qo/Skeleton.h"
#include "Qo/Model.h"
#include "Qo/Transformable.h"

#include "support/ModelFixture.h"
#include "writers/ModelWriter.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace Qo::Fp;
using namespace qotest;
using Qo::Point3_float;

// A joint translated by (x, y, z) from its parent, with the given parent index.
SkeletonJoint moved(float x, float y, float z, uint32_t parent = 0) {
    // Elements 12 to 14 are the translation in these row-vector matrices; the rest of the joint
    // keeps its defaults.
    SkeletonJoint j;
    j.local[12] = x;
    j.local[13] = y;
    j.local[14] = z;
    j.parent = parent;
    return j;
}

class Skeletons : public ModelFixture {
protected:
    // R at (10, 0, 0) holds joint nodes J0 > J1 > J2 of skeleton 0; joints 1 and 2 both
    // hang from joint 0, each 1 along x from it.
    ModelWriter writer() {
        ModelWriter w;
        w.components = {skeletonCollectionRecord({{moved(1, 0, 0), moved(1, 0, 0, 0), moved(0, 1, 0, 0)}})};
        const float r[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
        w.root =
            transformable("R", r, {jointNode("J0", 0, 0, {jointNode("J1", 0, 1, {jointNode("J2", 0, 2)})})});
        return w;
    }
    // Node 0 is R, so joint i is node 1 + i. The reference cast throws if that node is not a
    // joint.
    Joint& joint(Model& m, int i) { return dynamic_cast<Joint&>(*m.nodes[1 + i]); }

    Model model;
};

Point3_float translationOf(const Qo::Matrix_float& m) {
    return m.getTranslation();
}

TEST_F(Skeletons, FloatSettersWriteTheTranslationRowAndOtherFormsTheWholeJoint) {
    ASSERT_TRUE(loadModel(model, writer().build()));
    Skeleton& s = *joint(model, 0).skeleton;
    // A joint has four slots, one for each element of its translation row: 9 = 2 x 4 + 1 means
    // joint 2, element 12 + 1 = 13.
    s.animatableSet(9, 0.5f);
    EXPECT_EQ(s.localMatrices[2].matrix.m[13], 0.5f);
    s.animatableSet(11, 1.0f);
    EXPECT_EQ(s.localMatrices[2].matrix.m[15], 1.0f);
    const float axes[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 4, 5, 6};
    // Slot 4 selects joint 1. The twelve floats are four rows of three, and the setter supplies
    // the fourth column 0, 0, 0, 1.
    s.animatableSet_3x4(4, axes);
    const Qo::Matrix_float expected = {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}};
    EXPECT_EQ(s.localMatrices[1].matrix, expected);
    s.animatableSet(12, 3.0f); // joint 3 does not exist
    s.animatableSet(-1, 3.0f);
    // Slot 8 is joint 2 again. The rotation replaces the axes but must keep the y translation of
    // 0.5 written above.
    s.animatableSet(8, Qo::Quaternion_float(0, 0, 1, 0));
    EXPECT_EQ(s.localMatrices[2].matrix.m[0], -1.0f) << "half a turn about z";
    EXPECT_EQ(s.localMatrices[2].matrix.m[13], 0.5f) << "the translation stays";
}

TEST_F(Skeletons, JointNodesFollowPoseChangesAndTheRootsParentWithoutAnUpdateCall) {
    ASSERT_TRUE(loadModel(model, writer().build()));
    Skeleton& s = *joint(model, 0).skeleton;
    // R gives 10, joint 0 adds 1 along x and joint 2 adds 1 along y. Following the node nesting
    // through J1 would give x = 12.
    EXPECT_EQ(translationOf(joint(model, 2).currentWorldMatrix()), Point3_float(11, 1, 0))
        << "joint 2 follows joint 0, its parent index";
    EXPECT_EQ(translationOf(joint(model, 1).currentWorldMatrix()), Point3_float(12, 0, 0));

    s.animatableSet(9, 0.5f);
    EXPECT_EQ(translationOf(joint(model, 2).currentWorldMatrix()), Point3_float(11, 0.5f, 0));

    auto& root = dynamic_cast<Transformable&>(*model.nodes[0]);
    // Moving R by 10 must reach the joints as well: joints 0 and 2 go to 21 and joint 1 to 22.
    root.animatableSet(0, Point3_float(20, 0, 0));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(translationOf(joint(model, i).currentWorldMatrix()).x, i == 1 ? 22 : 21) << i;

    // offset matrices take rest-pose vertices into each joint's space
    s.offsetMatrices[1].m[12] = -12;
    // The offset was written straight into the array, which marks nothing, so the stale bit has to
    // be set by hand before the update.
    s.flags |= Skeleton::vertexMatricesStale;
    s.updateVertexMatrices();
    // Joint 1 is at x = 22 in the world, and the offset of -12 applied before it leaves 10.
    EXPECT_EQ(translationOf(s.vertexMatrices[1]), Point3_float(10, 0, 0));
    EXPECT_EQ(s.flags & 3, 0);
}

TEST_F(Skeletons, ARootJointWithoutAParentNodeUsesItsLocalMatrix) {
    ModelWriter w = writer();
    // J0 is now the model's root, so there is no node above it to contribute: joint 0 stays at 1
    // and joint 1 adds 1 to reach 2.
    w.root = jointNode("J0", 0, 0, {jointNode("J1", 0, 1)});
    ASSERT_TRUE(loadModel(model, w.build()));
    EXPECT_EQ(translationOf(model.nodes[0]->currentWorldMatrix()), Point3_float(1, 0, 0));
    EXPECT_EQ(translationOf(model.nodes[1]->currentWorldMatrix()), Point3_float(2, 0, 0));
}

TEST_F(Skeletons, ForwardingAndRegistration) {
    ASSERT_TRUE(loadModel(model, writer().build()));
    Joint& j2 = joint(model, 2);
    int slot = 0;
    // Slot 0 of a joint node is passed on to the skeleton as joint index x 4, here 2 x 4 = 8. Slot
    // 3 stays with the node itself, unchanged.
    EXPECT_EQ(j2.animatableForward(slot), static_cast<Qo::Animatable*>(j2.skeleton.get()));
    EXPECT_EQ(slot, 8);
    slot = 3;
    EXPECT_EQ(j2.animatableForward(slot), static_cast<Qo::Animatable*>(&j2));
    EXPECT_EQ(slot, 3);
    int skeletons = 0;
    // The skeleton is shared by three nodes; registering it once for each would put it in the
    // animation list three times.
    for (Qo::Animatable* a : model.animatables)
        skeletons += a == j2.skeleton.get();
    EXPECT_EQ(skeletons, 1) << "three joints, one registration";
    EXPECT_EQ(j2.skeleton->getReferenceCount(), 3) << "one reference per joint node";
}

TEST_F(Skeletons, CopiesCloneEachSkeletonOnceAndTheirJointsPointIntoTheClone) {
    ASSERT_TRUE(loadModel(model, writer().build()));
    Model copy;
    model.copyTo(copy, 1, false);
    Skeleton* original = joint(model, 0).skeleton.get();
    Skeleton* cloned = joint(copy, 0).skeleton.get();
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, original);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(joint(copy, i).skeleton.get(), cloned);
        EXPECT_EQ(cloned->jointNodes[i], &joint(copy, i));
        // Each copied node caches a pointer to its local matrix, so it has to be redirected to the
        // clone, or it would still read the source's pose.
        EXPECT_EQ(joint(copy, i).localMatrix, &cloned->localMatrices[i].matrix);
        EXPECT_EQ(original->jointNodes[i], &joint(model, i)) << "the source keeps its nodes";
    }
    cloned->animatableSet(4, 5.0f);
    // The clone's joint 1 is now at 10 + 1 + 5 = 16, while the source keeps 10 + 1 + 1 = 12.
    EXPECT_EQ(translationOf(joint(copy, 1).currentWorldMatrix()).x, 16);
    EXPECT_EQ(translationOf(joint(model, 1).currentWorldMatrix()).x, 12);
}

TEST_F(Skeletons, BadSkeletonsAndJointReferencesFailTheLoad) {
    struct Case {
        const char* what;
        std::function<void(ModelWriter&)> spoil;
    };
    const Case cases[] = {
        {"a skeleton index past the collection", [](ModelWriter& w) { w.root = jointNode("J", 1, 0); }},
        {"a joint index past the skeleton", [](ModelWriter& w) { w.root = jointNode("J", 0, 3); }},
        {"no skeleton collection",
         [](ModelWriter& w) {
             w.components.clear();
             w.root = jointNode("J", 0, 0);
         }},
        {"a parent index not below its joint's",
         [](ModelWriter& w) {
             // Joint 1 names itself as parent. A parent has to come earlier in the list, with
             // joint 0 as the exception: the valid sample gives it parent 0.
             w.components = {skeletonCollectionRecord({{moved(0, 0, 0), moved(0, 0, 0, 1)}})};
         }},
        {"a joint count past the data",
         [](ModelWriter& w) {
             // Patching single bytes of the finished record raises the stored count while the data
             // behind it stays the same length.
             w.components[0].body[4] = 0xFF;
             w.components[0].body[6] = 0x7F;
         }},
        {"a skeleton count past the data", [](ModelWriter& w) { w.components[0].body[2] = 0x10; }},
    };
    // The unspoilt model has to load first; otherwise the failures below would prove nothing about
    // the individual changes.
    EXPECT_TRUE(loadModel(model, writer().build()));
    for (const Case& c : cases) {
        ModelWriter w = writer();
        c.spoil(w);
        Model m;
        EXPECT_FALSE(loadModel(m, w.build())) << c.what;
    }
}

} // namespace
