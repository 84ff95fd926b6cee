/*
 * Checks nodes that have a local matrix: how world matrices are derived, how setters change the
 * local one, and how look-at constraints aim a node at another. World matrices are computed on
 * request, parents first, and dirty bits decide whether the matrix and the constraints are
 * evaluated again. Setters mark the node and its subtree, whereas a direct write to the local
 * matrix marks nothing. Tests therefore either settle the tree beforehand or set the bits by hand.
 */
#include "Qo/Transformable.h"
#include "Qo/Model.h"
#include "Qo/SharedConstants.h"

#include "support/ModelFixture.h"
#include "support/ModelMatrices.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

namespace {

using Qo::Fp::Space;
using Qo::Fp::Transformable;
using qotest::Matrix16;
using qotest::ModelNode;
using qotest::placed;
using qotest::toArray;

ModelNode node(const std::string& name, const Matrix16& local, std::vector<ModelNode> children = {},
               std::vector<qotest::TypedRecord> constraints = {}) {
    qotest::TransformableFields fields;
    fields.space.name = name;
    std::copy(local.begin(), local.end(), fields.local);
    fields.constraints = std::move(constraints);
    return qotest::transformableNode(qotest::transformableTypeId, fields, {}, std::move(children));
}

class TransformableNode : public qotest::ModelFixture {
protected:
    void load(ModelNode root) {
        qotest::ModelWriter w;
        w.root = std::move(root);
        ASSERT_TRUE(qotest::loadModel(model, w.build()));
    }
    // The cast is unchecked, so the index has to belong to a node that really is a Transformable.
    // It counts all nodes of the model, not just the transformable ones.
    Transformable& at(int i) { return *static_cast<Transformable*>(model.nodes[i]); }
    // Brings every world matrix up to date and clears every dirty bit.
    void settle() {
        // The matrices are computed before the flags go: clearing alone would leave outdated
        // matrices that count as current.
        for (Space* n : model.nodes)
            n->currentWorldMatrix();
        for (Space* n : model.nodes)
            n->dirtyFlags = 0;
    }

    Qo::Fp::Model model;
};

TEST_F(TransformableNode, WorldMatrixComputesADirtyParentFirstAndIsAffineUnderIt) {
    Matrix16 rootLocal = placed(1, 2, 3);
    rootLocal[0] = 2;    // x axis scaled
    rootLocal[3] = 0.5f; // a 4th column that the root keeps
    rootLocal[15] = 2;
    Matrix16 childLocal = placed(1, 0, 0);
    childLocal[7] = 0.3f; // ignored under a parent
    childLocal[15] = 4;
    load(node("root", rootLocal, {node("child", childLocal)}));
    // The root has to be dirty at the start, or the request on the child would not show that the
    // parent is computed first.
    ASSERT_EQ(at(0).dirtyFlags & Space::dirtyWorldMatrix, 1u);

    const Matrix16 world = toArray(at(1).currentWorldMatrix());
    EXPECT_EQ(at(0).dirtyFlags & Space::dirtyWorldMatrix, 0u) << "the parent's bit 0 is cleared";
    EXPECT_EQ(at(1).dirtyFlags & Space::dirtyWorldMatrix, 0u);
    EXPECT_EQ(toArray(at(0).worldMatrix), rootLocal) << "a root's world is its local, 4th column included";
    // The child's x of 1 is scaled by the root's 2 and moved by 1, giving 3; y and z come from the
    // root. The fourth column is 0, 0, 0, 1, although both local matrices hold other values there.
    const Matrix16 expected = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 2, 3, 1};
    EXPECT_EQ(world, expected);
}

TEST_F(TransformableNode, TransformableIndicesSkipOtherNodesAndLookAtsResolveAgainstThem) {
    // root (test node), T1, N (test node), T2 looking at N with owner index 1 = T2
    ModelNode t2 = node("T2", placed(0, 0, 5), {}, {qotest::lookAtRecord(1, 2)});
    load(qotest::testNode("root", {node("T1", placed(0, 0, 0)), qotest::testNode("N"), t2}));
    // T1 and T2 are transformables 0 and 1, at nodes 1 and 3.
    ASSERT_EQ(model.transformables.getCount(), 2);
    EXPECT_EQ(model.transformables[0], model.nodes[1]);
    EXPECT_EQ(model.transformables[1], model.nodes[3]);
    const Qo::Fp::TransformableConstraint* c = at(3).firstConstraint;
    ASSERT_NE(c, nullptr);
    // The two indices in the record count differently. Owner 1 is the second transformable, T2,
    // while target 2 is the third node of the whole list, N, which is not a transformable at all.
    EXPECT_EQ(c->owner, model.nodes[3]);
    EXPECT_EQ(c->target, model.nodes[2]);
    // The constraint also joins its target's list of dependents, which is how it learns that the
    // target has been destroyed.
    EXPECT_EQ(model.nodes[2]->firstDependent, c);
}

TEST_F(TransformableNode, ConstraintsApplyOnlyWhileBitOneIsSet) {
    load(node(
        "root", placed(0, 0, 0),
        {node("target", placed(0, 0, 0)), node("eye", placed(0, 0, 4), {}, {qotest::lookAtRecord(2, 1)})}));
    Transformable& eye = at(2);
    eye.currentWorldMatrix();
    EXPECT_EQ(eye.dirtyFlags & Space::dirtyConstraints, 0u);
    eye.local.m[0] = 5; // a value the look-at would overwrite
    // Bit 0 alone asks for a new world matrix but leaves the constraints out, so the 5 survives.
    eye.dirtyFlags |= Space::dirtyWorldMatrix;
    eye.currentWorldMatrix();
    EXPECT_EQ(eye.local.m[0], 5) << "bit 1 was clear: constraints not applied again";
    eye.setDirty_(Space::dirtyWorldMatrix | Space::dirtyConstraints);
    eye.currentWorldMatrix();
    // The eye at z = 4 looks at the origin, so its Z axis is (0, 0, 1) and its X axis (1, 0, 0),
    // which puts 1 back in place of the 5.
    EXPECT_EQ(eye.local.m[0], 1);
}

TEST_F(TransformableNode, FloatSetterWritesOneTranslationOrTheVisibility) {
    Matrix16 local = placed(1, 2, 3);
    local[1] = 0.25f;
    load(node("root", local));
    settle();
    // Slot 1 is the y translation, element 12 + 1 = 13. The 0.25 in element 1 has to survive the
    // write.
    at(0).animatableSet(1, 9.0f);
    Matrix16 expected = local;
    expected[13] = 9;
    EXPECT_EQ(toArray(at(0).local), expected);
    EXPECT_EQ(at(0).dirtyFlags, Space::dirtyTransform);

    at(0).animatableSet(Transformable::visibilityTarget, 0.2f);
    EXPECT_FALSE(at(0).visible);
    EXPECT_EQ(toArray(at(0).local), expected) << "index 16 is the visibility";
}

TEST_F(TransformableNode, QuaternionScaleAndRotationWriteTheLocalMatrixInPlace) {
    Matrix16 local = placed(1, 2, 3);
    local[3] = 0.5f;
    local[7] = 0.25f;
    load(node("root", local));
    Transformable& t = at(0);

    // Each of the first three rows is multiplied as a whole, fourth column included: 0.5 x 2 = 1
    // in row 0 and 0.25 x 3 = 0.75 in row 1. The translation row is left alone.
    t.animatableSet(0, Qo::Scale3_float(2, 3, 4));
    const Matrix16 scaled = {2, 0, 0, 1, 0, 3, 0, 0.75f, 0, 0, 4, 0, 1, 2, 3, 1};
    EXPECT_EQ(toArray(t.local), scaled) << "all four elements of rows 0 to 2";

    // a rotation of 90 degrees about z with squared length 4
    const float h = std::sqrt(0.5f) * 2;
    // The quaternion is not normalised by the setter: h is about 1.414, so its squared length is 2
    // + 2 = 4, and each axis row comes out with length 4.
    t.animatableSet(0, Qo::Quaternion_float(0, 0, h, h));
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(qotest::rowLength(t.local, row), 4, 1e-5) << "the earlier scale is gone, row " << row;
    // The absolute value leaves the direction of the turn open and checks just its size.
    EXPECT_NEAR(std::fabs(t.local.m[1]), 4, 1e-5);
    EXPECT_EQ(t.local.getTranslation(), Qo::Point3_float(1, 2, 3));
}

TEST_F(TransformableNode, SettersWalkTheSubtreeOnlyWhenTheLowBitsAreNotAllSet) {
    load(node("root", placed(0, 0, 0), {node("child", placed(0, 0, 0))}));
    settle();
    // Marking the root by hand while its child stays unmarked makes a skipped walk visible: the
    // setter finds the bits set and takes the subtree as already marked.
    at(0).dirtyFlags = Space::dirtyTransform;
    at(0).animatableSet(0, Qo::Point3_float(1, 1, 1));
    EXPECT_EQ(at(1).dirtyFlags, 0u) << "already marked: no walk";
    at(0).dirtyFlags = 0;
    at(0).animatableSet(0, Qo::Point3_float(2, 2, 2));
    EXPECT_EQ(at(1).dirtyFlags, Space::dirtyTransform);
}

class LookAt : public TransformableNode {
protected:
    // root scaled by rootScale; target and eye under it; eye looks at target.
    Transformable& eyeAt(const Matrix16& eyeLocal, const Matrix16& targetLocal, float rootScale = 1) {
        // The numbering is root 0, target 1, eye 2. All three are transformable, so the eye's
        // owner index 2 equals its node index.
        load(node("root", placed(1, 1, 1, rootScale),
                  {node("target", targetLocal), node("eye", eyeLocal, {}, {qotest::lookAtRecord(2, 1)})}));
        // Loading does not aim the eye; the look-at is applied by this first request for the world
        // matrix.
        at(2).currentWorldMatrix();
        return at(2);
    }
};

TEST_F(LookAt, StraightAboveOrBelowTheTargetGetsTheXAxis) {
    for (float y : {5.0f, -5.0f}) {
        // Both rounds load into the same model, so the tree of the previous round has to go first.
        model.destroy();
        Transformable& eye = eyeAt(placed(0, y, 0), placed(0, 0, 0));
        // When the line to the target is vertical it has no horizontal direction from which to
        // derive X, so a fixed X axis is used instead.
        EXPECT_EQ(eye.local.getRow3(0), Qo::Vector3_float(1, 0, 0)) << y;
        EXPECT_EQ(eye.local.getRow3(2), Qo::Vector3_float(0, y > 0 ? 1.0f : -1.0f, 0))
            << "Z from target to node";
    }
}

TEST_F(LookAt, UnderAUniformlyScaledParentTheAxesAreUnitAndZPointsFromTheTarget) {
    Matrix16 eyeLocal = placed(3, 1, 2, 7); // own scale, dropped
    eyeLocal[3] = 0.5f;
    eyeLocal[11] = 0.25f;
    // The parent's scale of 2 must not leak into the eye's local axes, which stay at unit length
    // just as they lose the eye's own scale of 7.
    Transformable& eye = eyeAt(eyeLocal, placed(-1, 0, 0.5f), 2);
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(qotest::rowLength(eye.local, row), 1, 1e-5) << row;
    EXPECT_NEAR(eye.local.getRow3(0).dot(eye.local.getRow3(2)), 0, 1e-6);
    EXPECT_EQ(eye.local.m[1], 0) << "X stays horizontal";
    EXPECT_EQ(eye.local.m[3], 0.5f) << "4th column untouched";
    EXPECT_EQ(eye.local.m[11], 0.25f);
    EXPECT_EQ(eye.local.getTranslation(), Qo::Point3_float(3, 1, 2));

    const Qo::Vector3_float fromTarget =
        (eye.worldMatrix.getTranslation() - at(1).currentWorldMatrix().getTranslation()).getNormalized();
    // World rows carry the parent's scale, so the axis is normalised before it is compared with
    // the unit direction.
    const Qo::Vector3_float worldZ = eye.worldMatrix.getRow3(2).getNormalized();
    EXPECT_NEAR(worldZ.dot(fromTarget), 1, 1e-5);
}

TEST_F(LookAt, ADeadTargetLeavesTheMatrixAlone) {
    Transformable& eye = eyeAt(placed(0, 0, 4), placed(0, 0, 0));
    Space* target = model.nodes[1];
    model.nodes.removeAt(1);
    delete target;
    EXPECT_EQ(eye.firstConstraint->target, nullptr);
    // A marker value: any aiming would replace it with a component of a unit axis.
    eye.local.m[0] = 3;
    const Matrix16 before = toArray(eye.local);
    // The constraint bit is set again, so the constraint really is visited and has to cope with
    // its null target.
    eye.setDirty_(Space::dirtyAll);
    eye.currentWorldMatrix();
    EXPECT_EQ(toArray(eye.local), before);
}

} // namespace

namespace {

TEST_F(LookAt, AChainOfLookAtsPastTheDepthBoundLeavesTheDeepestAlone) {
    // node k (transformable index k) at x = k looks at node k + 1
    const int chain = 300;
    ModelNode root = node("root", placed(0, 0, 0));
    for (int k = 1; k <= chain; ++k) {
        std::vector<qotest::TypedRecord> constraints;
        if (k < chain)
            constraints.push_back(qotest::lookAtRecord(uint32_t(k), uint32_t(k + 1)));
        root.children.push_back(node("n", placed(float(k), 0, 0), {}, constraints));
    }
    load(root);
    // Aiming node 1 needs the world matrix of node 2, which needs that of node 3, and so on. This
    // single request therefore recurses along the chain until the bound stops it.
    at(1).currentWorldMatrix();
    // Asking for the rest aims the nodes beyond the bound, each starting from a shallow depth; the
    // one where the recursion stopped is not aimed again.
    for (int k = 1; k < chain; ++k)
        at(k).currentWorldMatrix();
    std::vector<int> unaimed;
    for (int k = 1; k < chain; ++k)
        if (at(k).local.m[0] != 0)
            unaimed.push_back(k);
    EXPECT_EQ(unaimed, std::vector<int>{Qo::Constants::modelMaxDepth + 1});
}

} // namespace

namespace {

TEST_F(TransformableNode, SetWorldMatrixPlacesANodeUnderAMovedAndTurnedParentAndMarksItsSubtree) {
    Matrix16 parentLocal = placed(1, 2, 3);
    parentLocal[0] = 0; // turned a quarter about y
    parentLocal[2] = -1;
    parentLocal[8] = 1;
    parentLocal[10] = 0;
    load(node("root", parentLocal, {node("child", placed(0.5f, 0, 0), {node("leaf", placed(0, 1, 0))})}));
    // After settling, the marks checked below can come only from setWorldMatrix.
    settle();
    Qo::Matrix_float target;
    target.loadIdentity();
    target.rotateY_float(0.3f);
    target.setTranslation(Qo::Vector3_float(-2, 0.25f, 4));
    // The matrix is given in world space, so the parent's turn and translation have to be taken
    // out of it before it is stored as the local one.
    at(1).setWorldMatrix(target);
    EXPECT_EQ(at(1).dirtyFlags & Space::dirtyTransform, Space::dirtyTransform);
    EXPECT_EQ(at(2).dirtyFlags & Space::dirtyTransform, Space::dirtyTransform);
    // Recomputing through the parent must lead back to the target; the tolerance covers rounding
    // in the inversion and the product.
    const Matrix16 world = toArray(at(1).currentWorldMatrix());
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(world[size_t(k)], target.m[k], 1e-5f) << k;

    // without a parent the matrix becomes the local one
    at(0).setWorldMatrix(target);
    // No parent has to be taken out here, so the comparison can be exact.
    EXPECT_TRUE(at(0).local == target);
}

} // namespace
