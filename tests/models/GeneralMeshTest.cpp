// The general mesh and its surface modifiers: records read and refused, deforming, welding,
// remapping, picking, comparing and copies.

#include "Qo/GeneralMesh.h"
#include "Qo/Model.h"
#include "Qo/Skeleton.h"

#include "support/ModelFixture.h"
#include "writers/UndrawnRecordsWriter.h"

#include <gtest/gtest.h>

namespace {

using namespace Qo::Fp;
using namespace qotest;
using Qo::Matrix_float;
using Qo::Point3_float;
using Qo::Vector3_float;

// Centre x, y, z, then the radius. Some tests place positions well outside it, as the sphere is
// read from the record and not computed from them.
constexpr std::array<float, 4> unitSphere = {0, 0, 0, 1};

// The offset sits in floats 12 to 14, the last row, which is the layout the joint matrices below
// use as well.
Matrix_float translation(float x, float y, float z) {
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}};
}

// Loads general meshes through complete model files, so that reading, resolving references and
// registering with the model are all exercised together.
class GeneralMeshes : public ModelFixture {
protected:
    // Two test materials, a skeleton of two joints, the mesh collection with the given
    // meshes and one placement of each, in order.
    Bytes file(const std::vector<TypedRecord>& meshes) {
        ModelWriter w;
        w.materials = {testMaterialRecord("a"), testMaterialRecord("b")};
        // One skeleton with two joints: skeleton index 0 and joints 0 and 1 are the only valid
        // references a skin in these tests can make.
        w.components = {skeletonCollectionRecord({{SkeletonJoint{}, SkeletonJoint{}}}),
                        meshCollectionRecord(meshes)};
        std::vector<ModelNode> placements;
        // Placement i draws mesh i, which lets mesh() find it at node 1 + i behind the root.
        for (size_t i = 0; i < meshes.size(); ++i)
            placements.push_back(meshPlacement("p" + std::to_string(i), uint32_t(i)));
        w.root = transformable("root", nullptr, placements);
        return w.build();
    }
    // Throws std::bad_cast if the placement draws another kind of mesh, so a wrong index ends the
    // test at once.
    GeneralMesh& mesh(Model& m, int i = 0) { return dynamic_cast<GeneralMesh&>(*m.nodes[1 + i]->renderable); }

    Model model;
};
// Three positions that form one triangle without an index list. The normals have length 2 on
// purpose, so that any normalising would be noticed.
GeneralSurfaceData triangleSurface(uint32_t material = 0) {
    GeneralSurfaceData s;
    s.material = material;
    s.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    s.normals = {{0, 0, 2}, {0, 0, 2}, {0, 0, 2}};
    return s;
}

TEST_F(GeneralMeshes, RecordsLoadWithEveryFieldAndEmptySurfacesKeepTheirMaterial) {
    GeneralSurfaceData full = triangleSurface(1);
    full.indexed = true;
    full.triangles = {{0, 1, 2}};
    full.colours = {{1, 0.5f, 0, 1}};
    // kind 7 is its kind byte only: the set after it still reads
    full.texCoordSets = {
        {0, {0.5f, 0.25f, 1, 1, 0, 0}}, {7, {}}, {4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}};
    // Left entirely at its defaults and placed first, so the surface after it also proves that an
    // empty one is read to its exact end.
    GeneralSurfaceData empty;
    ASSERT_TRUE(loadModel(model, file({generalMeshRecord({1, 2, 3, 4}, {empty, full})})));
    GeneralMesh& m = mesh(model);
    ASSERT_EQ(m.nSurfaces(), 2);
    Qo::BoundingSphere_float sphere;
    m.getBoundingSphere(sphere);
    EXPECT_EQ(sphere.radius, 4);
    GeneralMeshSurface& e = *m.surfaces[0];
    EXPECT_EQ(nameOf(e.material()->name), "a");
    // Counts cannot be negative, so a sum of 0 means that each of the six arrays is empty.
    EXPECT_EQ(e.positions.getCount() + e.normals.getCount() + e.texCoordSets.getCount() +
                  e.colours.getCount() + e.triangles.getCount() + e.modifiers.getCount(),
              0);
    GeneralMeshSurface& f = *m.surfaces[1];
    EXPECT_EQ(nameOf(f.material()->name), "b");
    EXPECT_TRUE(f.indexed);
    // A surface keeps a pointer back to its mesh, which loading has to set.
    EXPECT_EQ(f.mesh, &m);
    ASSERT_EQ(f.texCoordSets.getCount(), 3);
    // Kind 0 stores pairs: six floats make three coordinates, the first being (0.5, 0.25).
    EXPECT_EQ(f.texCoordSets[0].coords2.getCount(), 3);
    EXPECT_EQ(f.texCoordSets[0].coords2[0].y, 0.25f);
    EXPECT_EQ(f.texCoordSets[1].kind, 7);
    EXPECT_EQ(f.texCoordSets[1].coords2.getCount() + f.texCoordSets[1].coords3.getCount() +
                  f.texCoordSets[1].coords4.getCount(),
              0);
    EXPECT_EQ(f.texCoordSets[2].coords4.getCount(), 3);
    // Kind 4 stores four floats per coordinate, so the twelve values make three, and the last one
    // is (9, 10, 11, 12).
    EXPECT_EQ(f.texCoordSets[2].coords4[2].a, 12);
    EXPECT_EQ(f.colours[0].g, 0.5f);
    EXPECT_EQ(f.triangles[0].v[2], 2u);
    EXPECT_EQ(model.renderableSurfaces.getCount(), 0) << "general surfaces stay out of the surface table";
}

TEST_F(GeneralMeshes, SkinsCountTowardsTheWorldSpaceTotalAndMorphsDoNot) {
    GeneralSurfaceData a = triangleSurface(), b = triangleSurface();
    // The skin has one weight for each of its 3 vertices. The record lists the starts of vertices
    // 1 and 2 only, as vertex 0 starts at 0. The second modifier, with id 0, is an empty entry.
    a.modifiers = {skinRecord(0, {{1, 0}, {1, 1}, {1, 0}}, 3, {1, 2}), {0, {}}};
    b.modifiers = {
        morphRecord({{0.5f, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}}),
        skinRecord(0, {}, 3, {})};
    ASSERT_TRUE(loadModel(model, file({generalMeshRecord(unitSphere, {a, b})})));
    GeneralMesh& m = mesh(model);
    // One skin on each surface makes 2; neither the empty entry nor the morph adds to it.
    EXPECT_EQ(m.worldSpaceModifierTotal, 2);
    EXPECT_EQ(m.surfaces[0]->worldSpaceModifierCount, 1);
    EXPECT_EQ(m.surfaces[0]->modifiers[1], nullptr) << "an empty entry keeps its place";
    auto& skin = dynamic_cast<MeshSurfaceModifier_Skin&>(*m.surfaces[0]->modifiers[0]);
    ASSERT_NE(skin.skeleton.get(), nullptr);
    EXPECT_EQ(skin.skeleton->nJoints(), 2);
    EXPECT_EQ(skin.start(1), 1);
    auto& noWeights = dynamic_cast<MeshSurfaceModifier_Skin&>(*m.surfaces[1]->modifiers[1]);
    EXPECT_EQ(noWeights.nVertices(), 3) << "W = 0: no start fields follow";
    auto* morph = dynamic_cast<MeshSurfaceModifier_Morph*>(m.surfaces[1]->modifiers[0]);
    ASSERT_NE(morph, nullptr);
    int registered = 0;
    // Counts matches instead of stopping at the first, so a morph registered twice would fail too.
    // The cast gives the address of the morph's Animatable part, which is what the list holds.
    for (Qo::Animatable* a : model.animatables)
        registered += a == static_cast<Qo::Animatable*>(morph);
    EXPECT_EQ(registered, 1) << "the morph is an animation target of the model";
    EXPECT_EQ(morph->animatableCategory(), 0u);
    EXPECT_EQ(morph->animatableName(), nullptr);
}

TEST_F(GeneralMeshes, MeshesFromOneRecordAreEqualOnlyWithTheSameMaterialsAndNoModifiers) {
    GeneralSurfaceData s = triangleSurface();
    GeneralSurfaceData skinned = triangleSurface();
    skinned.modifiers = {skinRecord(0, {}, 3, {})};
    ASSERT_TRUE(loadModel(
        model, file({generalMeshRecord(unitSphere, {s}), generalMeshRecord(unitSphere, {s}),
                     generalMeshRecord(unitSphere, {skinned}), generalMeshRecord(unitSphere, {skinned})})));
    // A second model read from the same bytes has equal data but its own material objects, which
    // separates comparing by identity from comparing by content.
    Model other;
    ASSERT_TRUE(loadModel(other, file({generalMeshRecord(unitSphere, {s})})));
    EXPECT_TRUE(mesh(model, 0).equals(mesh(model, 1)));
    EXPECT_FALSE(mesh(model, 0).equals(mesh(other, 0))) << "another model's material objects";
    // Both come from identical records, so it is the presence of modifiers alone that makes them
    // unequal.
    EXPECT_FALSE(mesh(model, 2).equals(mesh(model, 3))) << "surfaces with modifiers";
    EXPECT_FALSE(mesh(model, 0).equals(mesh(model, 2)));
    other.destroy();
}

TEST_F(GeneralMeshes, ANonIndexedSurfaceIsPickedThreePositionsAtATime) {
    GeneralSurfaceData s;
    // two triangles in the plane z = 0 and a stray seventh position
    s.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {9, 9, 0}};
    ASSERT_TRUE(loadModel(model, file({generalMeshRecord(unitSphere, {s})})));
    GeneralMesh& m = mesh(model);
    // Seven positions give 7 / 3 = 2 whole triangles; the one left over must not be read as the
    // start of a third.
    EXPECT_EQ(m.nPickTriangles(0), 2);
    const RenderableSurface* hit = nullptr;
    const Space& node = *model.nodes[1];
    // The third argument is a direction with length, not an end point. From z = 1 along -2 the
    // plane z = 0 is reached at 1 / 2 = 0.5, and (5.2, 0.2) lies inside the second triangle.
    EXPECT_FLOAT_EQ(m.intersectSegmentMin(node, {5.2f, 0.2f, 1}, {0, 0, -2}, hit), 0.5f);
    EXPECT_EQ(hit, m.surface(0));
    // Aims straight at the stray position. 2 is the answer for a miss, larger than any fraction
    // along the segment.
    EXPECT_EQ(m.intersectSegmentMin(node, {9, 9, 1}, {0, 0, -2}, hit), 2.0f);
    // The surface's own version takes no node and works in the mesh's space; 1 / 4 gives 0.25.
    EXPECT_EQ(m.surfaces[0]->intersectSegmentMin({0.2f, 0.2f, 1}, {0, 0, -4}), 0.25f);
}

// Each record breaks one rule of the format, and the load has to refuse it and leave the model
// empty.
TEST_F(GeneralMeshes, HostileRecordsFailTheLoad) {
    // Wraps the modifier in an otherwise sound mesh, so that it is the only thing that can make
    // the load fail.
    const auto withModifier = [](TypedRecord modifier) {
        GeneralSurfaceData s = triangleSurface();
        s.modifiers = {modifier};
        return generalMeshRecord(unitSphere, {s});
    };
    GeneralSurfaceData badTriangle = triangleSurface();
    badTriangle.indexed = true;
    // With three positions the highest valid index is 2, so 3 is the first one out of range.
    badTriangle.triangles = {{0, 1, 3}};
    GeneralSurfaceData badMaterial = triangleSurface(2);
    TypedRecord truncated = generalMeshRecord(unitSphere, {triangleSurface()});
    // Cuts the body in the middle of its last field while the rest stays intact.
    truncated.body.resize(truncated.body.size() - 2);
    // The limits come from file() and triangleSurface(): two joints, one skeleton, three positions
    // and two materials. Most cases step just past one of them, for example joint 2, skeleton 1 or
    // material 2. Starts must not decrease and must not exceed the weight count, so {2, 1} and a
    // start of 2 with one weight are both refused.
    const std::vector<std::pair<const char*, TypedRecord>> cases = {
        {"joint index beyond the skeleton", withModifier(skinRecord(0, {{1, 2}}, 3, {1, 1}))},
        {"skeleton index beyond the collection", withModifier(skinRecord(1, {{1, 0}}, 3, {1, 1}))},
        {"vertex starts out of order", withModifier(skinRecord(0, {{1, 0}, {1, 0}}, 3, {2, 1}))},
        {"vertex start past the weights", withModifier(skinRecord(0, {{1, 0}}, 3, {1, 2}))},
        {"fewer skin vertices than positions", withModifier(skinRecord(0, {}, 2, {}))},
        {"fewer morph deltas than positions",
         withModifier(morphRecord({{1, {{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}}}))},
        {"an unknown modifier id", withModifier({0x9003, {}})},
        {"a triangle index outside the positions", generalMeshRecord(unitSphere, {badTriangle})},
        {"a material index outside the table", generalMeshRecord(unitSphere, {badMaterial})},
        {"a record that ends early", truncated},
    };
    for (const auto& [what, record] : cases) {
        // A new model for each case, so nothing from an earlier failure can hide a later one.
        Model m;
        EXPECT_FALSE(loadModel(m, file({record}))) << what;
        EXPECT_TRUE(m.isEmpty()) << what;
    }
}

TEST_F(GeneralMeshes, ModelCopiesRemapMaterialsAndSkeletonsByPosition) {
    GeneralSurfaceData s = triangleSurface(1);
    s.modifiers = {
        skinRecord(0, {{1, 1}}, 3, {1, 1}),
        morphRecord({{0.25f, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}})};
    ASSERT_TRUE(loadModel(model, file({generalMeshRecord(unitSphere, {s})})));
    Model copy;
    // The mesh flag is needed here: without it the placement in the copy would share the original
    // mesh and there would be no surfaces to compare.
    model.copyTo(copy, Transformable_Mesh::cloneMesh, true);
    GeneralMesh& original = mesh(model);
    GeneralMesh& cloned = dynamic_cast<GeneralMesh&>(*copy.nodes[1]->renderable);
    ASSERT_NE(&cloned, &original);
    GeneralMeshSurface& c = *cloned.surfaces[0];
    // The back pointer has to name the new mesh; one carried over would tie the copy to the
    // original's lifetime.
    EXPECT_EQ(c.mesh, &cloned);
    EXPECT_NE(c.material(), original.surfaces[0]->material()) << "materials cloned with the model";
    EXPECT_EQ(nameOf(c.material()->name), "b");
    EXPECT_EQ(cloned.worldSpaceModifierTotal, 1);
    auto& skin = dynamic_cast<MeshSurfaceModifier_Skin&>(*c.modifiers[0]);
    auto& from = dynamic_cast<MeshSurfaceModifier_Skin&>(*original.surfaces[0]->modifiers[0]);
    // Checked before the inequality below, which a skin without a skeleton would also satisfy.
    ASSERT_NE(skin.skeleton.get(), nullptr);
    EXPECT_NE(skin.skeleton.get(), from.skeleton.get()) << "the copy's own skeleton";
    auto& morph = dynamic_cast<MeshSurfaceModifier_Morph&>(*c.modifiers[1]);
    EXPECT_EQ(morph.targets[0].weight, 0.25f) << "a deep copy of the targets";
    EXPECT_NE(&morph, original.surfaces[0]->modifiers[1]);
    copy.destroy();
}

// ---- modifiers without a model ----

class Modifiers : public testing::Test {
protected:
    // Two vertices with normals of length 2 and 5, neither of them unit length, so a test can tell
    // a normalised result from one passed through.
    void SetUp() override {
        source.positions.add(Point3_float(1, 2, 3));
        source.positions.add(Point3_float(-1, 0, 4));
        source.normals.add(Vector3_float(0, 0, 2));
        source.normals.add(Vector3_float(3, 0, 4));
    }
    // The target starts without storage, and modify() fills it on first use.
    GeneralMeshSurface source, target;
};

// Gives both vertices of the source the same deltas; a target needs one delta per vertex.
MeshSurfaceModifier_Morph::Node morphTarget(float weight, Vector3_float dp, Vector3_float dn) {
    MeshSurfaceModifier_Morph::Node node;
    node.weight = weight;
    for (int i = 0; i < 2; ++i) {
        node.positionDeltas.add(dp);
        node.normalDeltas.add(dn);
    }
    return node;
}

TEST_F(Modifiers, MorphWeightsOffsetPositionsAndNormalsBecomeUnitLength) {
    MeshSurfaceModifier_Morph morph;
    morph.targets.add(morphTarget(0, {1, 1, 1}, {1, 0, 0}));
    morph.targets.add(morphTarget(0, {0, 2, 0}, {0, 1, 0}));
    // Normals are brought to unit length even when no target has any weight: (0, 0, 2) becomes (0,
    // 0, 1), and (3, 0, 4) divided by 5 becomes (0.6, 0, 0.8).
    morph.modify(source, target);
    EXPECT_EQ(target.positions[0], source.positions[0]) << "all weights 0: the source exactly";
    EXPECT_EQ(target.positions[1], source.positions[1]);
    EXPECT_EQ(target.normals[0], Vector3_float(0, 0, 1));
    EXPECT_EQ(target.normals[1], Vector3_float(0.6f, 0, 0.8f));

    morph.animatableSet(1, 1.5f); // unclamped
    // Two targets mean valid channels 0 and 1; setting channel 2 must be ignored and leave the
    // weight of target 1 as it is.
    morph.animatableSet(2, 9.0f); // no such target
    EXPECT_EQ(morph.targets[1].weight, 1.5f);
    // A new surface is needed here, because target already has storage and further offsets would
    // be added to it.
    GeneralMeshSurface fresh;
    morph.modify(source, fresh);
    // Only target 1 has weight: y is 2 + 1.5 * 2 = 5, and x and z do not move.
    EXPECT_EQ(fresh.positions[0], Point3_float(1, 5, 3));
    // storage already there: the offsets go on top, so a second application doubles them
    morph.modify(source, fresh);
    EXPECT_EQ(fresh.positions[0], Point3_float(1, 8, 3));

    std::unique_ptr<MeshSurfaceModifier> copy(morph.clone());
    // Changed after cloning, to show that the clone holds its own targets.
    morph.targets[1].weight = 0;
    EXPECT_EQ(static_cast<MeshSurfaceModifier_Morph&>(*copy).targets[1].weight, 1.5f);
}

// Sets up a skin on three joints whose matrices are chosen by hand, so that results can be worked
// out without posing a skeleton.
class Skins : public Modifiers {
protected:
    void SetUp() override {
        Modifiers::SetUp();
        skeleton = new Skeleton;
        skeleton->setNJoints(3);
        skeleton->vertexMatrices[0] = translation(10, 0, 0);
        // joint 1 turns a quarter about z and moves up
        skeleton->vertexMatrices[1] = {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 100, 0, 1}};
        skeleton->vertexMatrices[2] = translation(0, 0, 7);
        skeleton->flags = 0; // the matrices above stand
        // The skin takes a reference to the skeleton, while the plain member pointer only gives
        // the tests access to it.
        skin.skeleton = skeleton;
        // The skeleton is assigned directly, with no collection to look it up in, so the skin is
        // marked as already resolved.
        skin.resolved = true;
    }
    // Flattens the lists into one weight array plus offsets: vertex i owns the weights from
    // starts[i] up to, but not including, starts[i + 1]. Lists of 1 and 2 weights give starts 0,
    // 1, 3, and a vertex without weights gets two equal starts.
    void setWeights(std::vector<std::vector<MeshSurfaceModifier_Skin::Weight>> perVertex) {
        skin.weights.removeAll();
        skin.starts.removeAll();
        for (const auto& vertex : perVertex) {
            skin.starts.add(skin.weights.getCount());
            for (const auto& w : vertex)
                skin.weights.add(w);
        }
        // The closing entry is the total weight count, so the last vertex finds its end in the
        // same way as the others.
        skin.starts.add(skin.weights.getCount());
        skin.vertexCount = int(perVertex.size());
    }
    Skeleton* skeleton;
    MeshSurfaceModifier_Skin skin;
};

TEST_F(Skins, PositionsBlendTheJointsAndNormalsFollowTheStrongestJoint) {
    setWeights({{{1, 1}}, {{0.6f, 0}, {0.4f, 1}}});
    skin.modify(source, target);
    EXPECT_EQ(target.positions[0], skeleton->vertexMatrices[1].transform(source.positions[0]));
    EXPECT_EQ(target.normals[0], Vector3_float(0, 0, 2)) << "3x3 part only, not renormalised";
    // The source (-1, 0, 4) becomes (9, 0, 4) under joint 0 and (0, 99, 4) under joint 1. The
    // blend is therefore 0.6 * 9 = 5.4 in x and 0.4 * 99 = 39.6 in y.
    const Point3_float p0 = skeleton->vertexMatrices[0].transform(source.positions[1]);
    const Point3_float p1 = skeleton->vertexMatrices[1].transform(source.positions[1]);
    EXPECT_FLOAT_EQ(target.positions[1].x, 0.6f * p0.x + 0.4f * p1.x);
    EXPECT_FLOAT_EQ(target.positions[1].y, 0.6f * p0.y + 0.4f * p1.y);
    // Joint 0 only translates, so the normal stays as it was; had joint 1 been followed, it would
    // be (0, 3, 4).
    EXPECT_EQ(target.normals[1], Vector3_float(3, 0, 4)) << "joint 0 of the 0.6 weight";

    // Runs into the target already filled above. The skin overwrites what is there, unlike the
    // morph, which adds to it.
    setWeights({{{0.5f, 1}, {0.5f, 0}}, {}});
    skin.modify(source, target);
    EXPECT_EQ(target.normals[0], Vector3_float(0, 0, 2));
    EXPECT_EQ(target.normals[1], Vector3_float(3, 0, 4)) << "no weights: the source normal";
    EXPECT_EQ(target.positions[1], Point3_float(0, 0, 0)) << "no weights: the origin";
    // Joint 2 does not rotate, while joint 1 would turn the normal to (0, 3, 4), so the result
    // shows which of the two equal weights won.
    setWeights({{{0.5f, 1}, {0.5f, 0}}, {{0.5f, 2}, {0.5f, 1}}});
    skin.modify(source, target);
    EXPECT_EQ(target.normals[1], Vector3_float(3, 0, 4)) << "equal weights: the first, joint 2";
}

TEST_F(Skins, WeldabilityMapAndCopies) {
    // Starts are 0, 2, 4 and 7. Vertices 0 and 1 hold the same pairs in swapped order, and vertex
    // 2 has an extra entry that moves nothing but still counts as a difference.
    setWeights({{{0.5f, 2}, {0.5f, 1}}, {{0.5f, 1}, {0.5f, 2}}, {{0.5f, 1}, {0.5f, 2}, {0, 0}}});
    EXPECT_TRUE(skin.areVerticesWeldable(0, 1)) << "the same pairs in another order";
    EXPECT_FALSE(skin.areVerticesWeldable(1, 2)) << "an extra weight of 0";

    std::unique_ptr<MeshSurfaceModifier_Skin> copy(static_cast<MeshSurfaceModifier_Skin*>(skin.clone()));
    EXPECT_EQ(copy->skeleton.get(), skeleton);
    // The skeleton is shared but the weights are not, which is what lets map() change one skin
    // without the other.
    EXPECT_NE(copy->weights.getItems(), skin.weights.getItems());
    EXPECT_EQ(copy->start(2), 4);

    // Entry i names the old vertex that becomes new vertex i: old 2, then old 0. Old vertex 1 is
    // dropped together with its weights.
    Qo::DynamicArray<int> newToOld;
    newToOld.add(2);
    newToOld.add(0);
    skin.map(newToOld);
    EXPECT_EQ(skin.nVertices(), 2);
    // Three weights from old vertex 2 and two from old vertex 0 make 5, with starts 0, 3 and 5.
    EXPECT_EQ(skin.weights.getCount(), 5);
    EXPECT_EQ(skin.start(1), 3);
    EXPECT_EQ(skin.weights[2].weight, 0.0f) << "old vertex 2's weights first, in their order";
    EXPECT_EQ(skin.weights[3].joint, 2);
    EXPECT_EQ(copy->start(3), 7) << "the copy keeps its own starts";

    // a copy for another model resolves against that model's collection
    Qo::TypeInfo::update(); // components are created by id here, with no model loaded first
    Qo::ModelMeta from, to;
    auto* fromSkeletons = static_cast<ModelComponentCollection_Skeleton*>(from.addModelComponent(0xB100));
    // A filler at position 0 puts the skeletons that matter at index 1, so a lookup that always
    // took the first entry would fail.
    fromSkeletons->skeletons.add(Qo::SharedPointer<Skeleton>(new Skeleton));
    fromSkeletons->skeletons.add(Qo::SharedPointer<Skeleton>(skeleton));
    auto* toSkeletons = static_cast<ModelComponentCollection_Skeleton*>(to.addModelComponent(0xB100));
    Skeleton* other = skeleton->clone();
    toSkeletons->skeletons.add(Qo::SharedPointer<Skeleton>(new Skeleton));
    toSkeletons->skeletons.add(Qo::SharedPointer<Skeleton>(other));
    std::unique_ptr<MeshSurfaceModifier_Skin> moved(
        static_cast<MeshSurfaceModifier_Skin*>(skin.clone(from, to)));
    // Cloning across models only translates the skeleton into its index in the source collection.
    // The pointer stays null until resolveReferences() looks that index up in the target, so the
    // clone must not be used for skinning before then.
    EXPECT_EQ(moved->skeleton.get(), nullptr);
    EXPECT_EQ(moved->skeletonIndex, 1u);
    moved->resolveReferences(to);
    EXPECT_EQ(moved->skeleton.get(), other);
    EXPECT_FALSE(to.hasBadReference());
}

} // namespace
