/*
 * Checks the special node kinds of a model: shapes, line strips, splines, material libraries and
 * mesh placements. Node trees are composed in memory, written as model data and loaded into the
 * fixture's model, where nodes are addressed by index, the root being 0 and its children following
 * in order. The tests then compare the loaded values, copy the model, intersect rectangles with
 * segments and feed in counts and indices the data cannot support. The model is reused within a
 * test, so it must be empty before the next load.
 */
#include "Qo/Bounds.h"
#include "Qo/Mesh.h"
#include "Qo/Model.h"
#include "Qo/Spline.h"
#include "Qo/TransformableKinds.h"

#include "support/ModelFixture.h"
#include "support/ModelMatrices.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

namespace {

using namespace Qo::Fp;
using qotest::Bytes;
using qotest::ModelNode;
using qotest::ModelWriter;
using qotest::placed;
using qotest::TransformableFields;

// Fills in the fields that the node kinds share: the name and the 16 floats of the local matrix.
// Without a matrix the node sits at its parent's origin.
TransformableFields named(const std::string& name, const qotest::Matrix16& local = placed(0, 0, 0)) {
    TransformableFields fields;
    fields.space.name = name;
    std::copy(local.begin(), local.end(), fields.local);
    return fields;
}

// Builds a node of the given type from the shared fields, followed by the bytes that belong to
// that kind alone. Kinds without data of their own, such as the plain transformable, pass an empty
// list.
ModelNode kind(uint32_t typeId, const std::string& name, const Bytes& own,
               const qotest::Matrix16& local = placed(0, 0, 0), std::vector<ModelNode> children = {}) {
    return qotest::transformableNode(typeId, named(name, local), own, std::move(children));
}

class NodeKinds : public qotest::ModelFixture {
protected:
    bool load(ModelWriter& w) { return qotest::loadModel(model, w.build()); }
    // Looks a node up by index and checks its dynamic type, so a kind that was loaded as something
    // else is reported with its index.
    template <class T> T& as(int i) {
        T* node = dynamic_cast<T*>(model.nodes[i]);
        if (!node)
            ADD_FAILURE() << "node " << i << " is not of the kind";
        return *node;
    }

    Qo::Fp::Model model;
};

TEST_F(NodeKinds, KindsRoundTripThroughTheWriterAndCloneWithTheirValues) {
    ModelWriter w;
    w.materials = {qotest::testMaterialRecord("a"), qotest::testMaterialRecord("b")};
    // Four coefficients for each axis. At t = 1 they add up, giving 0 + 1 = 1 for x, 2 for y and 3
    // + 1 = 4 for z, the point expected below.
    const qotest::SplineSegment segment = {0, 1, 0, 0, 2, 0, 0, 0, 3, 0, 0, 1};
    // The order of the children fixes the node indices 1 to 8 used in the checks. The library
    // lists its materials as 1, 0, the reverse of the model's table, so that a lookup by library
    // position would be noticed.
    w.root = kind(qotest::transformableTypeId, "root", {}, placed(0, 0, 0),
                  {kind(qotest::sphereTypeId, "sphere", qotest::writeFloats({1.5f})),
                   kind(qotest::maxBoxTypeId, "box", qotest::writeFloats({1, 2, 3})),
                   kind(qotest::maxCapsuleTypeId, "capsule", qotest::writeFloats({4, 5})),
                   kind(qotest::maxRectangleTypeId, "rect", qotest::writeFloats({6, 7})),
                   kind(qotest::corneredUnitCubeTypeId, "cube", {}, placed(1, 2, 3)),
                   kind(qotest::lineStripsTypeId, "strips",
                        qotest::writeLineStrips({{{{1, 2, 3}, {4, 5, 6}}, true, {}}, {{}, false, {}}})),
                   kind(qotest::splinesTypeId, "splines",
                        qotest::writeSplineList({qotest::bezierSplineRecord({segment}), {}})),
                   kind(qotest::materialLibTypeId, "lib", qotest::writeMaterialLib({1, 0}))});
    ASSERT_TRUE(load(w));
    EXPECT_EQ(as<Transformable_Sphere>(1).radius(), 1.5f);
    EXPECT_EQ(std::vector<float>(as<Transformable_MaxBox>(2).values, as<Transformable_MaxBox>(2).values + 3),
              (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(as<Transformable_MaxCapsule>(3).values[1], 5);
    // The rectangle stores its height before its width, so the written values 6 and 7 come back in
    // that order.
    EXPECT_EQ(as<Transformable_MaxRectangle>(4).height(), 6);
    EXPECT_EQ(as<Transformable_MaxRectangle>(4).width(), 7);
    EXPECT_EQ(as<Transformable_CorneredUnitCube>(5).local.getTranslation(), Qo::Point3_float(1, 2, 3));
    const auto& strips = as<Transformable_LineStrips3>(6).strips;
    // The second strip is empty and must still keep its place in the list.
    ASSERT_EQ(strips.getCount(), 2);
    ASSERT_EQ(strips[0].points.getCount(), 2);
    EXPECT_EQ(strips[0].points[1], Qo::Point3_float(4, 5, 6));
    EXPECT_TRUE(strips[0].closed);
    EXPECT_EQ(strips[1].points.getCount(), 0);
    const auto& splines = as<Transformable_Spline3>(7).splines;
    ASSERT_EQ(splines.getCount(), 2);
    ASSERT_NE(splines[0], nullptr);
    EXPECT_EQ(splines[0]->getByT_float(1), Qo::Point3_float(1, 2, 4));
    EXPECT_EQ(splines[1], nullptr) << "type id 0 keeps an empty entry";
    const auto& library = as<Transformable_MaterialLib>(8).library.materials;
    ASSERT_EQ(library.getCount(), 2);
    EXPECT_EQ(qotest::nameOf(library[0]->name), "b");

    Qo::Fp::Model copy;
    // Copies the tree with names, and the true argument requests cloned materials, which the
    // library check at the end depends on.
    model.copyTo(copy, Space::copyName, true);
    ASSERT_EQ(copy.nodes.getCount(), 9);
    // Stops before nodes 6 and 7, whose type changes in the copy. The library at node 8 is checked
    // by the cast further down.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(&copy.nodes[i]->getTypeInfo(), &model.nodes[i]->getTypeInfo()) << i;
    EXPECT_EQ(dynamic_cast<Transformable_Sphere&>(*copy.nodes[1]).radius(), 1.5f);
    EXPECT_EQ(dynamic_cast<Transformable_MaxBox&>(*copy.nodes[2]).values[2], 3);
    EXPECT_EQ(dynamic_cast<Transformable_MaxCapsule&>(*copy.nodes[3]).values[0], 4);
    EXPECT_EQ(dynamic_cast<Transformable_MaxRectangle&>(*copy.nodes[4]).width(), 7);
    EXPECT_EQ(static_cast<Transformable&>(*copy.nodes[5]).local.getTranslation(), Qo::Point3_float(1, 2, 3));
    for (int i : {6, 7})
        EXPECT_EQ(copy.nodes[i]->getTypeInfo().typeId, int(qotest::transformableTypeId))
            << "strips and splines clone to a plain transformable without data";

    // the library clone takes the copy's materials at the source positions
    const auto& copied = dynamic_cast<Transformable_MaterialLib&>(*copy.nodes[8]).library.materials;
    // The library's order b, a must survive, which means each entry was mapped through its
    // position in the source model's table and not through its position in the library.
    ASSERT_EQ(copied.getCount(), 2);
    EXPECT_EQ(qotest::nameOf(copied[0]->name), "b");
    EXPECT_EQ(qotest::nameOf(copied[1]->name), "a");
    EXPECT_NE(copied[0].get(), library[0].get()) << "a cloned material, not the source's";
}

TEST(NodeKindsDeathTest, BoundingSphereHooksOfKindsDoNothingAndAPlacementsStop) {
    Qo::BoundingSphereCalculator_Fast_float fast;
    Qo::BoundingSphereCalculator_Simple_float simple;
    Transformable_Sphere sphere;
    Space& node = sphere;
    // Nothing is asserted after these three calls: returning normally is the expected result.
    node.addTo(fast);
    node.addTo_pass1(simple);
    node.addTo_pass2(simple);

    Transformable_Mesh placement;
    Space& mesh = placement;
    // Each death check runs in a child process, so the three can follow one another. The text is a
    // regular expression, which is why the parentheses are escaped.
    EXPECT_DEATH(mesh.addTo(fast),
                 "Fp::Transformable_Mesh::addTo\\(BoundingSphereCalculator_Fast_float&\\): not supported");
    EXPECT_DEATH(mesh.addTo_pass1(simple),
                 "Fp::Transformable_Mesh::addTo_pass1\\(BoundingSphereCalculator_Simple_float&\\)");
    EXPECT_DEATH(mesh.addTo_pass2(simple),
                 "Fp::Transformable_Mesh::addTo_pass2\\(BoundingSphereCalculator_Simple_float&\\)");
}

class Rectangle : public NodeKinds {
protected:
    // A 4 wide (X), 2 high (Y) rectangle at z = 5 under a root scaled by rootScale.
    Transformable_MaxRectangle& rectangle(float rootScale) {
        ModelWriter w;
        // The values are height 2 and width 4, so the rectangle reaches 2 to either side in X and
        // 1 in Y. The root's scale applies to these extents and to the distance of 5 as well.
        w.root = kind(qotest::transformableTypeId, "root", {}, placed(0, 0, 0, rootScale),
                      {kind(qotest::maxRectangleTypeId, "r", qotest::writeFloats({2, 4}), placed(0, 0, 5))});
        EXPECT_TRUE(load(w));
        return as<Transformable_MaxRectangle>(1);
    }
};

TEST_F(Rectangle, SegmentsHitItsCentreAndMissWhenParallelOrShort) {
    Transformable_MaxRectangle& r = rectangle(1);
    // The plane z = 5 is met halfway along a segment of length 10. The answer 2 in the misses lies
    // outside the 0 to 1 range of a hit.
    EXPECT_FLOAT_EQ(r.intersectSegmentMin({0, 0, 0}, {0, 0, 10}), 0.5f);
    EXPECT_EQ(r.intersectSegmentMin({-5, 0, 4}, {10, 0, 0}), 2) << "parallel";
    EXPECT_EQ(r.intersectSegmentMin({0, 0, 0}, {0, 0, 4}), 2) << "ends short";
    // 1.9 lies within the half width of 2 but outside the half height of 1, and 1.5 in Y on the
    // next line is outside the height. Swapped axes would fail both checks.
    EXPECT_LT(r.intersectSegmentMin({1.9f, 0, 0}, {0, 0, 10}), 1.5f) << "the width lies along X";
    EXPECT_EQ(r.intersectSegmentMin({0, 1.5f, 0}, {0, 0, 10}), 2) << "the height along Y";
}

TEST_F(Rectangle, AParentsScaleEnlargesThePickedArea) {
    // The helper loads into the fixture's one model, so that is emptied before each use. A
    // reference returned by an earlier call is invalid from here on.
    model.destroy();
    EXPECT_EQ(rectangle(1).intersectSegmentMin({3, 0, 0}, {0, 0, 20}), 2);
    model.destroy();
    // Scale 2 widens the half width to 4, so x = 3 is now inside. The plane also moves to z = 10,
    // which the segment of length 20 still reaches.
    EXPECT_LT(rectangle(2).intersectSegmentMin({3, 0, 0}, {0, 0, 20}), 1.5f);
}

TEST_F(NodeKinds, CountsBeyondTheDataAndLookAtIndicesOutOfRangeFailTheLoad) {
    // Makes a model of one node with a look-at constraint. Index 0 is the sole valid value for
    // owner and target, and 1 is the first one out of range.
    auto lookAt = [](uint32_t owner, uint32_t target) {
        TransformableFields fields = named("eye");
        fields.constraints = {qotest::lookAtRecord(owner, target)};
        return qotest::transformableNode(qotest::transformableTypeId, fields);
    };
    const std::pair<const char*, ModelNode> cases[] = {
        {"owner index", lookAt(1, 0)},
        {"target index", lookAt(0, 1)},
        {"strip count", kind(qotest::lineStripsTypeId, "s", qotest::writeLineStrips({}, 1000))},
        {"point count",
         kind(qotest::lineStripsTypeId, "s", qotest::writeLineStrips({{{{1, 2, 3}}, false, 1000}}))},
        {"spline count", kind(qotest::splinesTypeId, "s", qotest::writeSplineList({}, 1000))},
        {"segment count",
         kind(qotest::splinesTypeId, "s",
              qotest::writeSplineList({{qotest::bezierSplineTypeId, qotest::writeBezierSpline({}, 1000)}}))},
    };
    // The same constraint with valid indices must load, so the failures below come from the
    // indices and not from the constraint itself.
    ModelWriter good;
    good.root = lookAt(0, 0);
    ASSERT_TRUE(load(good));
    model.destroy();
    for (const auto& [what, root] : cases) {
        ModelWriter w;
        w.root = root;
        EXPECT_FALSE(load(w)) << what;
        // A failed load has to leave the model empty. The next case relies on this, as it loads
        // into the same model without destroying it first.
        EXPECT_TRUE(model.isEmpty()) << what;
    }
}

} // namespace
