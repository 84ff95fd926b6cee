/*
 * Checks how meshes are read from a collection, shared by placements, picked, and copied between
 * models, using a simple test mesh kind. The fixture writes a model file, loads it into one shared
 * model, and leaves each placement at the node after its position in the list, the root being node
 * 0. Tests that load more than once destroy the model in between. Picking results are fractions of
 * the segment's length, with 2 standing for a miss.
 */
#include "Qo/Mesh.h"
#include "Qo/Model.h"

#include "support/MeshTestKinds.h"
#include "support/ModelFixture.h"
#include "support/ModelMatrices.h"
#include "writers/ModelWriter.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

using namespace Qo::Fp;
using Qo::Point3_float;
using qotest::ModelWriter;
using qotest::TestMesh;

// A unit triangle in the plane z = z0.
std::array<float, 9> triangleAt(float z0) {
    // The triangle surrounds the z axis, so segments along that axis hit it whatever z0 is.
    return {-1, -1, z0, 1, -1, z0, 0, 1, z0};
}

// Surface 0 uses material 0 at z0 and surface 1 uses material 1 at z1, so a test can tell the
// surfaces apart by depth and by material.
qotest::TypedRecord twoSurfaceMesh(float z0, float z1) {
    return qotest::testMeshRecord({0, 0, 0, 2}, {{0, {triangleAt(z0)}}, {1, {triangleAt(z1)}}});
}

class Meshes : public qotest::ModelFixture {
protected:
    // Materials "a" and "b", the collection, and one placement per index under the root.
    bool load(const std::vector<qotest::TypedRecord>& meshes, const std::vector<uint32_t>& placements,
              std::optional<uint32_t> count = {}) {
        // count replaces the number of entries written in the collection, which allows a count
        // that disagrees with the data.
        ModelWriter w;
        w.materials = {qotest::testMaterialRecord("a", 1, 1), qotest::testMaterialRecord("b", 2, 2)};
        // With no meshes and no count the collection is left out altogether; a count of 0 still
        // writes an empty one.
        if (!meshes.empty() || count)
            w.components = {qotest::meshCollectionRecord(meshes, count)};
        std::vector<qotest::ModelNode> children;
        for (size_t i = 0; i < placements.size(); ++i)
            children.push_back(qotest::meshPlacement("p" + std::to_string(i), placements[i]));
        w.root = qotest::transformable("root", nullptr, std::move(children));
        return qotest::loadModel(model, w.build());
    }
    TestMesh& meshOf(int node) { return dynamic_cast<TestMesh&>(*model.nodes[node]->renderable); }

    Model model;
};

TEST_F(Meshes, CollectionEntriesKeepTheirPositionsAndPlacementsTakeThem) {
    // Entry 1 is empty but keeps its slot, so index 2 still means the mesh of radius 5, drawn by
    // nodes 1 and 3.
    ASSERT_TRUE(load({twoSurfaceMesh(0, 1), {}, qotest::testMeshRecord({0, 0, 0, 5}, {})}, {2, 0, 2}));
    EXPECT_EQ(meshOf(1).sphere.radius, 5) << "the empty entry keeps the later positions";
    EXPECT_EQ(meshOf(2).nSurfaces(), 2);
    EXPECT_EQ(&meshOf(1), &meshOf(3)) << "placements share a mesh";
    EXPECT_EQ(meshOf(1).getReferenceCount(), 2);

    Qo::ModelMeta meta;
    model.getModelMeta(meta);
    auto* collection = dynamic_cast<ModelComponentCollection_Mesh*>(meta.findModelComponentByTypeId(0xB001));
    ASSERT_NE(collection, nullptr);
    ASSERT_EQ(collection->meshes.getCount(), 2) << "each mesh added once";
    // The meta lists meshes in the order the nodes use them, not in file order: node 1 draws entry
    // 2, so that mesh comes first.
    EXPECT_EQ(collection->meshes[0].get(), &meshOf(1));
    EXPECT_EQ(collection->meshes[1].get(), &meshOf(2));
    EXPECT_EQ(meta.renderableSurfaces.getCount(), 2);
    EXPECT_EQ(meta.materials.getCount(), 2) << "the surfaces' materials join the meta";
}

TEST_F(Meshes, BadCollectionsAndPlacementsFailTheLoad) {
    // Shows that an empty collection is valid by itself, so the failures below come from what each
    // case adds.
    EXPECT_TRUE(load({}, {}, 0u)) << "an empty collection";
    struct Case {
        const char* what;
        std::vector<qotest::TypedRecord> meshes;
        std::vector<uint32_t> placements;
        std::optional<uint32_t> count;
    };
    const Case cases[] = {
        {"no mesh collection", {}, {0}, {}},
        {"an index past the collection", {twoSurfaceMesh(0, 1)}, {1}, {}},
        {"an empty entry", {{}, twoSurfaceMesh(0, 1)}, {0}, {}},
        {"a count past the data", {twoSurfaceMesh(0, 1)}, {}, 1000000u},
        {"an unknown mesh kind", {{0xC0EE, {1, 2, 3, 4}}}, {}, {}},
    };
    for (const Case& c : cases) {
        model.destroy();
        EXPECT_FALSE(load(c.meshes, c.placements, c.count)) << c.what;
        EXPECT_TRUE(model.isEmpty()) << c.what;
    }
}

TEST_F(Meshes, ReplacementIdsOfTheMeshFamilyAreFollowed) {
    // This is static state shared by all tests in the process. It is put back before the
    // assertion, since a failing ASSERT_TRUE returns at once and would leave it set.
    Mesh::m_stypeInfo.replacementId = qotest::testMeshTypeId;
    qotest::TypedRecord record = qotest::testMeshRecord({0, 0, 0, 3}, {});
    record.typeId = 0xC000;
    const bool loaded = load({record}, {0});
    Mesh::m_stypeInfo.replacementId = 0;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(meshOf(1).sphere.radius, 3);
}

TEST_F(Meshes, PickingFindsTheNearestSurfaceAndLeavesAMissAlone) {
    ASSERT_TRUE(load({twoSurfaceMesh(-2, -1)}, {0}));
    Space& node = *model.nodes[1];
    TestMesh& mesh = meshOf(1);
    // An address that belongs to no surface and is only compared, never dereferenced; it shows
    // whether a miss writes to hit.
    const RenderableSurface* sentinel = reinterpret_cast<const RenderableSurface*>(&node);
    const RenderableSurface* hit = sentinel;
    EXPECT_EQ(mesh.intersectSegmentMin(node, {5, 5, 0}, {0, 0, -4}, hit), 2.0f);
    EXPECT_EQ(hit, sentinel);

    // From z = 0 along -4, z = -1 is reached at 0.25 and z = -2 at 0.5, so the later surface in
    // the list is the nearer one.
    EXPECT_FLOAT_EQ(mesh.intersectSegmentMin(node, {0, 0, 0}, {0, 0, -4}, hit), 0.25f);
    EXPECT_EQ(hit, mesh.surface(1)) << "z = -1 comes first along the segment";
    // Seen from the other side, z = -2 is 2 / 4 = 0.5 away and z = -1 is 0.75, so the winner
    // changes with the direction.
    EXPECT_FLOAT_EQ(mesh.intersectSegmentMin(node, {0, 0, -4}, {0, 0, 4}, hit), 0.5f);
    EXPECT_EQ(hit, mesh.surface(0));

    model.destroy();
    ASSERT_TRUE(load({twoSurfaceMesh(-1, -1)}, {0}));
    EXPECT_FLOAT_EQ(meshOf(1).intersectSegmentMin(*model.nodes[1], {0, 0, 0}, {0, 0, -4}, hit), 0.25f);
    EXPECT_EQ(hit, meshOf(1).surface(0)) << "equal hits report the earlier surface";

    // Moves the node by 10 in x; the segment at x = 10 would miss the triangle if only the mesh's
    // own coordinates were used.
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    static_cast<Transformable&>(*model.nodes[1])
        .animatableSet(0, *reinterpret_cast<const Qo::Matrix_float*>(moved));
    EXPECT_FLOAT_EQ(meshOf(1).intersectSegmentMin(*model.nodes[1], {10, 0, 0}, {0, 0, -4}, hit), 0.25f)
        << "triangles are placed by the node's world matrix";
}

TEST_F(Meshes, WorldSphereScalesTheRadiusByTheLongestAxisRow) {
    Qo::BoundingSphere_float out;
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    // Row 0 becomes (1, 3, 0), whose length is the square root of 1 + 9.
    m.m[1] = 3; // row 0 (floats 0-2) length sqrt(10)
    m.m[12] = 1, m.m[13] = 2, m.m[14] = 3;
    Mesh::transformSphere(m, {{1, 0, 0}, 2}, out);
    EXPECT_FLOAT_EQ(out.radius, 2 * std::sqrt(10.0f));
    // The centre (1, 0, 0) picks out row 0, (1, 3, 0), and adding the offset (1, 2, 3) gives (2,
    // 5, 3).
    EXPECT_EQ(out.centre, Point3_float(2, 5, 3));
    // Stretches one of the other rows at a time, so a radius taken from row 0 alone would stay at
    // 1 and fail.
    for (int row = 1; row < 3; ++row) {
        Qo::Matrix_float r = Qo::Matrix_float::identity;
        r.m[4 * row + row] = 4; // rows 1 (floats 4-6) and 2 (floats 8-10)
        Mesh::transformSphere(r, {{0, 0, 0}, 1}, out);
        EXPECT_EQ(out.radius, 4) << row;
    }
}

TEST_F(Meshes, CopiesCloneOrRemapTheMaterialsAndPlacementsCloneOrShareTheMesh) {
    ASSERT_TRUE(load({twoSurfaceMesh(0, 1)}, {0}));
    auto& placement = static_cast<Transformable_Mesh&>(*model.nodes[1]);
    Qo::ModelMeta from;
    model.getModelMeta(from);
    Qo::ModelMeta to;
    auto* other1 = new qotest::TestMaterial;
    auto* other2 = new qotest::TestMaterial;
    // Added in the order of the source's materials, since remapping goes by position: index 0
    // leads to other1 and index 1 to other2.
    to.add(*other1);
    to.add(*other2);

    // Read after the meta was filled, as that may hold references of its own; only the change made
    // by the clone matters.
    const int references = placement.mesh()->getReferenceCount();
    std::unique_ptr<Space> shared(placement.clone(0, from, to));
    EXPECT_EQ(shared->renderable.get(), placement.mesh()) << "without bit 1 the mesh is shared";
    EXPECT_EQ(placement.mesh()->getReferenceCount(), references + 1);

    std::unique_ptr<Space> remapped(placement.clone(Transformable_Mesh::cloneMesh, from, to));
    auto& copy = dynamic_cast<TestMesh&>(*remapped->renderable);
    EXPECT_NE(&copy, placement.mesh());
    EXPECT_EQ(copy.surface(0)->material(), other1) << "remapped by position";
    EXPECT_EQ(copy.surface(1)->material(), other2);

    // This flag also gives the placement a mesh of its own: had the mesh been shared, its surfaces
    // would still show the original materials.
    std::unique_ptr<Space> cloned(placement.clone(Mesh::cloneMaterials, from, to));
    auto& deep = dynamic_cast<TestMesh&>(*cloned->renderable);
    EXPECT_NE(deep.surface(0)->material(), placement.mesh()->surface(0)->material());
    EXPECT_EQ(deep.surface(0)->material()->name, placement.mesh()->surface(0)->material()->name);
    EXPECT_GE(deep.surface(1)->material()->repositoryIndex, 0) << "clones join the repository";
}

} // namespace
