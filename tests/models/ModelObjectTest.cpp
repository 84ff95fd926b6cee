/*
 * Checks how a loaded model finds nodes and materials by name and how it is copied into another
 * model. The fixture loads the writer's file into its model, and the tests then compare pointers
 * from the lookups with entries of the node table or of a material library. The copy tests fill
 * further models from that one and compare tree, tables, names and materials between source and
 * target.
 */
#include "Qo/MaterialManager.h"
#include "Qo/Model.h"
#include "Qo/Transformable.h"
#include "Qo/TransformableKinds.h"

#include "support/ModelFixture.h"
#include "support/ModelMatrices.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Qo::Fp::Space;
using qotest::ModelNode;
using qotest::ModelWriter;
using qotest::testNode;
using qotest::transformable;

// Its body has default fields and no name is set, which makes it differ from testNode(""), whose
// name is given as an empty string.
ModelNode unnamed() {
    ModelNode node;
    node.body = qotest::writeSpaceFields({});
    return node;
}

class ModelObject : public qotest::ModelFixture {
protected:
    // The fatal assertion needs a function that returns void, so the loaded model is left in the
    // member and not returned.
    void load(ModelWriter& w) { ASSERT_TRUE(qotest::loadModel(model, w.build())); }

    Qo::Fp::Model model;
};

TEST_F(ModelObject, FindSpaceByNameTakesTheFirstExactMatch) {
    ModelWriter w;
    // In the node table this gives root 0, dup 1, unnamed 2, "" 3, the inner dup 4 and unnamed 5,
    // so the lookups for "dup" and "" each have a later candidate to pass over.
    w.root = testNode("root", {testNode("dup"), unnamed(), testNode("", {testNode("dup")}), unnamed()});
    load(w);
    EXPECT_EQ(model.findSpaceByName("dup"), model.nodes[1]);
    EXPECT_EQ(model.findSpaceByName(""), model.nodes[2]) << "the first node without a name";
    EXPECT_EQ(model.findSpaceByName("ROOT"), nullptr) << "case-sensitive";
    EXPECT_EQ(model.findSpaceByName("du"), nullptr);
    EXPECT_EQ(model.getSpaceByName("root"), model.nodes[0]);
    EXPECT_EQ(model.getSpaceByName("missing"), nullptr) << "logged, never fatal";
}

TEST_F(ModelObject, FindMaterialByNameSearchesTheGatheredMeta) {
    ModelWriter w;
    w.materials = {qotest::testMaterialRecord("m", 1, 1), qotest::testMaterialRecord("n", 2, 2),
                   qotest::testMaterialRecord("n", 3, 3)};
    qotest::TransformableFields fields;
    // The library lists the records in reverse, so library[0] is record 2 and library[2] is record
    // 0. Both 1 and 2 are called "n", and finding library[0] shows that the gathered order
    // decides, not the order in the file.
    w.root =
        qotest::transformableNode(qotest::materialLibTypeId, fields, qotest::writeMaterialLib({2, 1, 0}));
    load(w);
    const auto& library = static_cast<Qo::Fp::Transformable_MaterialLib*>(model.root)->library.materials;
    Qo::Material* found = model.findMaterialByName("n");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, library[0].get()) << "the first in the meta's order";
    EXPECT_EQ(model.getMaterialByName("m"), library[2].get());
    EXPECT_EQ(model.findMaterialByName("N"), nullptr);
    EXPECT_EQ(model.getMaterialByName("x"), nullptr);
}

// Walks firstChild and next only, so it checks the links independently of the node table. A leaf
// prints just its name; a parent adds its children in brackets, separated by spaces.
std::string shape(const Space& node) {
    std::string out = qotest::nameOf(node.name);
    if (!node.firstChild)
        return out;
    out += "(";
    for (const Space* child = node.firstChild; child; child = child->next)
        out += shape(*child) + (child->next ? " " : "");
    return out + ")";
}

TEST_F(ModelObject, CopyReproducesTheTreeAndFillsTheTargetsTables) {
    ModelWriter w;
    w.sphere[3] = 7;
    w.box[5] = 9;
    // The translation (4, 5, 6) sits in elements 12 to 14.
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    w.root = transformable("root", nullptr,
                           {transformable("A", moved, {testNode("A1"), transformable("A2")}),
                            testNode("B", {transformable("B1")})});
    load(w);
    // The flag is changed after loading, so its presence in the copy shows that the node's current
    // state is taken over.
    model.nodes[1]->renderFlags = 5;

    Qo::Fp::Model named;
    model.copyTo(named, Space::copyName, false);
    EXPECT_EQ(shape(*named.root), shape(*model.root));
    EXPECT_EQ(shape(*named.root), "root(A(A1 A2) B(B1))");
    EXPECT_EQ(named.nodes.getCount(), 6);
    EXPECT_EQ(named.nodes[0], named.root);
    EXPECT_EQ(named.findSpaceByName("A2"), named.nodes[3]);
    EXPECT_EQ(named.nodes[1]->renderFlags, 5u);
    EXPECT_EQ(static_cast<Qo::Fp::Transformable*>(named.nodes[1])->local.getTranslation(),
              Qo::Point3_float(4, 5, 6));
    // root, A, A2 and B1 are transformables while A1 and B are plain nodes, so four of the six are
    // listed, and A comes second in both tables.
    ASSERT_EQ(named.transformables.getCount(), 4);
    EXPECT_EQ(named.transformables[1], named.nodes[1]);
    EXPECT_EQ(named.animatables.getCount(), model.animatables.getCount());
    EXPECT_EQ(named.boundingSphere.radius, 7);
    EXPECT_EQ(named.boundingBox.maximum.z, 9);

    Qo::Fp::Model anonymous;
    model.copyTo(anonymous, 0, false);
    // Without the name flag the structure is the same, but the nodes have null names.
    EXPECT_EQ(shape(*anonymous.root), "(null)((null)((null) (null)) (null)((null)))");
    for (const char* name : {"root", "A", "A1", "A2", "B", "B1"})
        EXPECT_EQ(anonymous.findSpaceByName(name), nullptr) << name;
}

TEST_F(ModelObject, CopyWithClonedMaterialsRegistersThemAndChangesTheirReferences) {
    ModelWriter w;
    w.materials = {qotest::testMaterialRecord("m", 1, 1)};
    qotest::TransformableFields fields;
    w.root = qotest::transformableNode(qotest::materialLibTypeId, fields, qotest::writeMaterialLib({0}));
    load(w);
    Qo::Material* source = model.findMaterialByName("m");

    Qo::Fp::Model shared;
    model.copyTo(shared, 0, false);
    // The flags are 0 here too, yet the material is found: they govern the nodes' names, and an
    // uncloned material is the very same object.
    EXPECT_EQ(shared.findMaterialByName("m"), source);

    // Emptying the log limits the count below to events of the cloning copy.
    qotest::modelEvents().clear();
    Qo::Fp::Model cloned;
    model.copyTo(cloned, 0, true);
    Qo::Material* clone = cloned.findMaterialByName("m");
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, source);
    // A valid index that differs from the source's shows that the clone has its own entry in the
    // repository.
    EXPECT_GE(clone->repositoryIndex, 0);
    EXPECT_NE(clone->repositoryIndex, source->repositoryIndex);
    const auto& events = qotest::modelEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "material:m changeReferences"), 1);
}

} // namespace
