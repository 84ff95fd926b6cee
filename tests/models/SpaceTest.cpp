/*
 * Checks the base scene node: reading its record, caching visibility through the tree, animating
 * it, copying it and taking it apart. Trees are built as nested records, loaded into a model and
 * then addressed by their index in the model's list. Dirty flags carry most of the behaviour: a
 * change marks the subtree, and a later calculation clears the marks. The loading helper therefore
 * zeroes them, so that a test sees just what its own steps have marked.
 */
#include "Qo/Space.h"
#include "Qo/InputStream.h"
#include "Qo/Model.h"

#include "support/ModelFixture.h"
#include "support/ModelTestKinds.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

namespace {

using qotest::Bytes;
using qotest::ModelNode;
using qotest::ModelWriter;
using qotest::testNode;
using qotest::TestNode;

class SpaceNode : public qotest::ModelFixture {
protected:
    // Loads the tree and clears every node's dirty flags.
    void load(ModelNode root) {
        ModelWriter w;
        w.root = std::move(root);
        ASSERT_TRUE(qotest::loadModel(model, w.build()));
        for (Qo::Fp::Space* node : model.nodes)
            node->dirtyFlags = 0;
    }
    // Nodes are numbered depth first, parents before children: in root(L, M(M1, M2), R), M1 is 3
    // and R is 5.
    Qo::Fp::Space& node(int i) { return *model.nodes[i]; }

    Qo::Fp::Model model;
};

ModelNode withFields(const qotest::SpaceFields& fields, std::vector<ModelNode> children = {}) {
    ModelNode node;
    node.body = qotest::writeSpaceFields(fields);
    node.children = std::move(children);
    return node;
}

TEST_F(SpaceNode, RecordFieldsWithTheNullForms) {
    qotest::SpaceFields full;
    full.name = "n";
    full.renderFlags = 0x11;
    full.userFlags = 0x22;
    // An empty string is not the same as none: it loads as a non-null string of length 0, while
    // the bare node below gets a null one.
    full.userString = "";
    full.userData = {1, 2, 3};
    qotest::SpaceFields bare; // name 255, user string -1, no user data
    // Every bit except 0 is set, so the node may come out hidden only if the loader looks at more
    // than that bit.
    bare.nodeFlags = 0xFFFFFFFE;
    load(withFields(full, {withFields(bare)}));
    EXPECT_EQ(qotest::nameOf(node(0).name), "n");
    EXPECT_EQ(node(0).renderFlags, 0x11u);
    EXPECT_EQ(node(0).userFlags, 0x22u);
    EXPECT_FALSE(node(0).userString.isNull());
    EXPECT_EQ(node(0).userString.getLength(), 0);
    EXPECT_EQ(Bytes(node(0).userData.begin(), node(0).userData.end()), (Bytes{1, 2, 3}));
    EXPECT_TRUE(node(1).name.isNull());
    EXPECT_TRUE(node(1).userString.isNull());
    EXPECT_EQ(node(1).userData.getCount(), 0);
    EXPECT_TRUE(node(1).visible) << "only bit 0 of the node flags is read";
}

TEST_F(SpaceNode, AnInvisibleNodeHidesEveryDescendant) {
    qotest::SpaceFields hidden;
    // Bit 0 of the node flags means invisible. The numbering is root 0, hidden 1, C 2, G 3 and S
    // 4.
    hidden.nodeFlags = 1;
    load(testNode("root", {withFields(hidden, {testNode("C", {testNode("G")})}), testNode("S")}));
    EXPECT_FALSE(node(1).visible);
    for (Qo::Fp::Space* n : model.nodes)
        n->dirtyFlags = Qo::Fp::Space::dirtyVisibility;
    const bool expected[] = {true, false, false, false, true};
    // Going backwards asks children before their parents. G has to bring C, the hidden node and
    // the root up to date on its way, so the flag test then skips those already done.
    for (int i = 4; i >= 0; --i) {
        if (node(i).dirtyFlags & Qo::Fp::Space::dirtyVisibility)
            node(i).calculateVisibilityCache_();
        EXPECT_EQ(node(i).visibilityCache, expected[i]) << i;
        EXPECT_EQ(node(i).dirtyFlags, 0u) << i;
    }
}

TEST_F(SpaceNode, ChangingVisibilityMarksTheSubtreeOnceAndTheSameValueNothing) {
    load(testNode("root", {testNode("A", {testNode("A1", {testNode("A1a")})}), testNode("B")}));
    node(0).animatableSet(0, true);
    for (Qo::Fp::Space* n : model.nodes)
        EXPECT_EQ(n->dirtyFlags, 0u) << "the same value marks nothing";

    // A1 is already marked: the walk stops there, so A1a stays as it was.
    node(2).dirtyFlags = Qo::Fp::Space::dirtyVisibility;
    // The slot number has no influence here: slot 3 changes the visibility just as slot 0 does.
    node(0).animatableSet(3, false);
    EXPECT_FALSE(node(0).visible);
    // In order root, A, A1, A1a, B. A marked node is taken to have a marked subtree, which is why
    // A1a keeps its 0.
    const uint32_t expected[] = {0x10000, 0x10000, 0x10000, 0, 0x10000};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(node(i).dirtyFlags, expected[i]) << i;

    node(4).dirtyFlags = 0;
    node(4).animatableSet(0, false);
    EXPECT_FALSE(node(4).visible);
    EXPECT_EQ(node(4).dirtyFlags, 0x10000u);
}

TEST_F(SpaceNode, AnimationFloatsAboveOneHalfMakeTheNodeVisible) {
    load(testNode("root"));
    // The comparison is strict, so exactly 0.5 still hides the node.
    const std::pair<float, bool> cases[] = {{0.5f, false}, {0.5001f, true}, {-1.0f, false}, {1.0f, true}};
    for (auto [value, visible] : cases) {
        node(0).animatableSet(0, value);
        EXPECT_EQ(node(0).visible, visible) << value;
    }
    EXPECT_EQ(node(0).animatableCategory(), 0x200000u);
    EXPECT_EQ(node(0).animatableName(), &node(0).name);
}

TEST_F(SpaceNode, CopyKeepsTheTargetsNameWithoutBitZeroAndMarksBothAllDirty) {
    qotest::SpaceFields fields;
    fields.name = "source";
    fields.userData = {4, 5};
    fields.renderFlags = 3;
    fields.nodeFlags = 1;
    load(testNode("root", {withFields(fields), testNode("target")}));
    node(1).application[2] = 77;
    // Mode 0 lacks the copyName bit, so everything but the name and the links is taken over,
    // including the application words.
    node(1).copyTo_(node(2), 0);
    EXPECT_EQ(qotest::nameOf(node(2).name), "target");
    EXPECT_EQ(node(2).renderFlags, 3u);
    EXPECT_EQ(Bytes(node(2).userData.begin(), node(2).userData.end()), (Bytes{4, 5}));
    EXPECT_TRUE(node(2).userString.isNull());
    EXPECT_EQ(node(2).application[2], 77u);
    EXPECT_FALSE(node(2).visible);
    // The source is marked as well as the target, although none of its own fields have changed.
    EXPECT_EQ(node(1).dirtyFlags, Qo::Fp::Space::dirtyAll);
    EXPECT_EQ(node(2).dirtyFlags, Qo::Fp::Space::dirtyAll);
    EXPECT_EQ(node(2).parent, &node(0)) << "links are not copied";

    // With the bit set the name is copied too. The root has no user data, so the bytes 4 and 5
    // from the first copy must disappear.
    node(0).copyTo_(node(2), Qo::Fp::Space::copyName);
    EXPECT_EQ(qotest::nameOf(node(2).name), "root");
    EXPECT_EQ(node(2).userData.getCount(), 0) << "a source without user data frees the target's";
}

TEST_F(SpaceNode, DestroyingAMiddleSiblingKeepsTheOthersLinkedAndFreesItsChildren) {
    load(testNode("root", {testNode("L"), testNode("M", {testNode("M1"), testNode("M2")}), testNode("R")}));
    // The references are taken before the removal, because removing entry 2 moves the later
    // indices down by one.
    Qo::Fp::Space& left = node(1);
    Qo::Fp::Space& right = node(5);
    Qo::Fp::Space& m1 = node(3);
    Qo::Fp::Space& m2 = node(4);
    Qo::Fp::Space* middle = model.nodes[2];
    // The entry leaves the model's list before the node is deleted, so the model does not keep a
    // dangling pointer.
    model.nodes.removeAt(2);
    delete middle;
    EXPECT_EQ(left.next, &right);
    EXPECT_EQ(right.previous, &left);
    EXPECT_EQ(node(0).firstChild, &left);
    EXPECT_EQ(node(0).lastChild, &right);
    // The children outlive their parent as separate roots. Their cached state depended on the lost
    // parent, hence all flags are set.
    for (Qo::Fp::Space* child : {&m1, &m2}) {
        EXPECT_EQ(child->parent, nullptr);
        EXPECT_EQ(child->previous, nullptr);
        EXPECT_EQ(child->next, nullptr);
        EXPECT_EQ(child->dirtyFlags, Qo::Fp::Space::dirtyAll);
    }
}

TEST_F(SpaceNode, DependentsHearOfTheNodesDeathAndVisitorHooksAnswerFalse) {
    struct Dependent : Qo::Fp::SpaceDependent {
        Qo::Fp::Space* died = nullptr;
        void spaceDied(Qo::Fp::Space& space) override { died = &space; }
    } dependent;
    struct OtherVisitor : Qo::AcyclicVisitor {
    } visitor;
    auto* node = new TestNode;
    node->addDependent(dependent);
    int size = -1;
    uint8_t byte = 0;
    Qo::MemoryInputStream stream(&byte, 1);
    // The visitor implements none of the interfaces these hooks look for, so they answer false and
    // leave the size at -1.
    EXPECT_FALSE(node->load(0, stream, visitor));
    EXPECT_FALSE(node->saveSize(size, visitor));
    EXPECT_EQ(size, -1);
    delete node;
    // Only the address is compared; the node is already gone and must not be read.
    EXPECT_EQ(dependent.died, node);
    EXPECT_EQ(dependent.next, nullptr);
}

} // namespace
