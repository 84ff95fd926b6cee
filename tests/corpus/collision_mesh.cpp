/*
 * Writes seven collision meshes as seeds, each followed by the same four probe points. Most are
 * built from generated shapes, while the last two have their grid and index list filled in by hand
 * to reach cell runs that the builder is not asked for.
 */
#include "corpus/Corpus.h"
#include "writers/CollisionMeshWriter.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The probe points the target reads after the mesh: three little-endian floats each.
void probes(Bytes& out, const std::vector<qotest::Vec3>& points) {
    for (const qotest::Vec3& p : points)
        for (float f : p) {
            // Copying the bits and shifting them out gives little-endian bytes on any host: -1 is
            // 0xBF800000 and is stored as 00 00 80 BF.
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(bits >> (8 * i)));
        }
}

void seeds(const std::string& directory) {
    // Two points lie close to the origin, where the shapes are, and two lie far outside them.
    const std::vector<qotest::Vec3> near = {
        {0.01f, 0.01f, 0.01f}, {0.1f, 0.02f, 0.1f}, {-1, -1, -1}, {5, 5, 5}};
    std::vector<Bytes> inputs;
    auto add = [&](const qotest::CollisionMeshStream& mesh) {
        Bytes bytes = qotest::writeCollisionMesh(mesh);
        probes(bytes, near);
        inputs.push_back(bytes);
    };
    add(qotest::buildCollisionMesh(qotest::collisionPlane(0, -0.2f, -0.2f, 0.2f, 0.2f)));
    add(qotest::buildCollisionMesh(qotest::collisionBox({0, 0, 0}, {0.3f, 0.1f, 0.2f}, 3), 0.04f, 0.02f));
    add(qotest::buildCollisionMesh(qotest::collisionThinWall(0, 0, 0.3f, 0.1f, 0, 0.05f, 0.004f, 1)));
    add(qotest::buildCollisionMesh(
        qotest::collisionFlipper(0.05f, 0.05f, 0.3f, 0.07f, 0.012f, 0.006f, 0, 0.03f)));
    // the negative form without a margin, and hand-made runs with empty cells past the list
    qotest::CollisionMeshStream flags0 =
        qotest::buildCollisionMesh(qotest::collisionPlane(0, 0, 0, 0.1f, 0.1f));
    flags0.negativeForm = true;
    add(flags0);
    qotest::CollisionMeshStream runs;
    runs.triangles.assign(7, qotest::CollisionTriangle{{0, 0, 0}, {0.2f, 0, 0}, {0.1f, 0.01f, 0}, 2});
    runs.gridSize = {3, 1, 1};
    runs.indexList = {3, 7, 0, 0, 2, 0};
    // One offset for each of the three cells: 0 starts the run 3, 7, 0, offset 3 meets a 0 at
    // once, and 9 is past the six entries.
    runs.offsets = {0, 3, 9};
    add(runs);
    // a run without its 0
    runs.indexList = {3, 7, 0, 0, 2};
    add(runs);
    int index = 0;
    for (const Bytes& input : inputs)
        qotest::writeSeed(directory, "seed" + std::to_string(index++), input);
}

qotest::CorpusGenerator generator("collision_mesh", seeds);

} // namespace
