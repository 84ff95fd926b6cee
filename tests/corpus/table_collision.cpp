#include "corpus/Corpus.h"
#include "writers/CollisionMeshWriter.h"
#include "writers/ModelWriter.h"

#include <string>
#include <vector>

namespace {

using qotest::Bytes;
using qotest::ModelNode;

Bytes be32(int32_t v) {
    const uint32_t u = uint32_t(v);
    return {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
}

ModelNode sphere(const std::string& name, float radius, Bytes block, float x) {
    qotest::TransformableFields f;
    f.space.name = name;
    f.local[12] = x;
    ModelNode n = qotest::transformableNode(qotest::sphereTypeId, f, qotest::writeFloats({radius}));
    n.applicationData = std::move(block);
    return n;
}

ModelNode guide(const std::string& name, const std::vector<std::array<float, 3>>& points, int32_t material) {
    qotest::TransformableFields f;
    f.space.name = name;
    ModelNode n = qotest::transformableNode(
        qotest::lineStripsTypeId, f, qotest::writeLineStrips({qotest::LineStripData{points, false, {}}}));
    n.applicationData = be32(material);
    return n;
}

ModelNode wall(const std::string& name, uint8_t material, const qotest::Vec3& low, const qotest::Vec3& high) {
    ModelNode n = qotest::meshPlacement(name, 0);
    n.applicationData = qotest::writeCollisionMesh(
        qotest::buildCollisionMesh(qotest::collisionBox(low, high, material), 0.04f, 0.02f));
    return n;
}

// Table models with shapes of every kind the table's loader makes, as the table tests have
// them: spheres (one with a surplus after its material), a collision mesh of a solid and of
// the sensor material, a ball guide and one of material 0, a node without a block.
qotest::ModelWriter tableModel() {
    qotest::ModelWriter w;
    w.materials = {qotest::testMaterialRecord("m")};
    w.components = {qotest::meshCollectionRecord({qotest::testMeshRecord({0, 0, 0, 1}, {{0, {}}})})};
    Bytes surplus = be32(3);
    surplus.insert(surplus.end(), {9, 9, 9, 9, 9});
    w.root = qotest::transformable(
        "R", nullptr,
        {sphere("post_1", 0.02f, surplus, 0.05f), sphere("bumper_1", 0.02f, be32(5), -0.05f),
         sphere("poly_sphere", 0.02f, be32(1), 0.1f),
         wall("wall", 2, {-0.2f, -0.02f, -0.2f}, {0.2f, 0, 0.2f}),
         wall("sensor_box", 1, {0, 0, 0}, {0.05f, 0.05f, 0.05f}),
         guide("ramp_wire", {{0, 0.05f, 0}, {0, 0.05f, 0.3f}, {0.2f, 0.05f, 0.3f}}, 2),
         guide("guide", {{0, 0, 0}, {1, 0, 0}}, 0), qotest::transformable("deco")});
    return w;
}

void seeds(const std::string& directory) {
    qotest::ModelWriter full = tableModel();
    qotest::writeSeed(directory, "table", full.build());
    // A block that claims fewer bytes than its shape reads.
    qotest::ModelWriter cut = tableModel();
    cut.root.children[1].applicationLengthOverride = 2;
    qotest::writeSeed(directory, "cut", cut.build());
}

qotest::CorpusGenerator generator("table_collision", seeds);

} // namespace
