// Multi-stream meshes: the culled draw of one 20,000-triangle surface (a 100 x 100 grid under
// a tree of 250 leaves, half of it in an orthographic view) over the recording GL fake, and
// the joint palette of a 77-joint skeleton after a pose change (vertex matrices and the
// 231 vec4 rows).

#include "Qo/Frustum.h"
#include "Qo/Graphics.h"
#include "Qo/ModelMeta.h"
#include "Qo/MultiStreamSkeletalMesh.h"
#include "Qo/MultiStreamStaticMesh.h"

#include "support/MultiStreamFixtures.h"
#include "support/gl/RecordedContext.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>

namespace {

using qotest::SurfaceCullingNode;

// Leaves of `leaf` indices in depth-first order; each sphere bounds its range's corners.
void addCullingNodes(std::vector<SurfaceCullingNode>& out, const std::vector<Qo::Point3_float>& points,
                     const std::vector<uint32_t>& indices, uint32_t first, uint32_t count, uint32_t leaf) {
    // The bounds start from the range's first corner, so `count` must be at least 1.
    Qo::Point3_float low = points[indices[first]], high = low;
    for (uint32_t i = first; i < first + count; ++i)
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], points[indices[i]][a]);
            high[a] = std::max(high[a], points[indices[i]][a]);
        }
    // The sphere sits at the centre of the bounding box with half its diagonal as radius. The
    // whole grid spans 0 to 100 in x and y at z = -5, which gives the centre (50, 50, -5) and a
    // radius of about 70.7.
    const Qo::Vector3_float half = (high - low) * 0.5f;
    // Kept as an index, not a reference: the recursive calls append to `out` and may move its
    // storage.
    const size_t self = out.size();
    // The last field, `second`, stays 0 in a leaf. An inner node gets its real value below, which
    // can't be 0 because the root takes that place.
    out.push_back({{low.x + half.x, low.y + half.y, low.z + half.z, half.length()}, first, count, 0});
    if (count <= leaf)
        return;
    // Half the range, rounded up to whole triangles: 1,875 indices split into 939 and 936. The
    // grid's 60,000 indices halve eight times this way, down to leaves of 234 or 237.
    const uint32_t split = (count / 2 + 2) / 3 * 3;
    addCullingNodes(out, points, indices, first, split, leaf);
    // The first child directly follows its parent; the second starts where the first one's subtree
    // ends, so its place is known only after the first call returns.
    out[self].second = uint32_t(out.size());
    addCullingNodes(out, points, indices, first + split, count - split, leaf);
}

void BM_CulledDrawOf20000Triangles(benchmark::State& state) {
    qotest::RecordedContext rc;
    Qo::Graphics graphics(rc.context);
    Qo::Fp::OrthoFrustum frustum;
    // The x range ends at 50 while the grid reaches 100, so culling has half of the surface to
    // reject.
    frustum.set(-10, 50, -10, 110, 1, 10);
    graphics.frustum = &frustum;
    std::vector<std::string> log;
    Qo::SharedPointer<qotest::LoggingMaterial> material(new qotest::LoggingMaterial(log, "m"));
    material->parameters.pos = 0;
    Qo::ModelMeta meta;
    meta.add(*material);

    qotest::SurfaceRecord r;
    qotest::SurfaceStream grid;
    grid.stride = 12;
    grid.attributes = {qotest::shortAttribute(0, 0)};
    // A second copy of the positions written to the stream, used for the spheres of the culling
    // nodes.
    std::vector<Qo::Point3_float> points;
    for (int y = 0; y <= 100; ++y)
        for (int x = 0; x <= 100; ++x) {
            points.emplace_back(float(x), float(y), -5.0f);
            for (float v : {float(x), float(y), -5.0f})
                qotest::putF32(grid.data, v);
        }
    for (uint32_t y = 0; y < 100; ++y)
        for (uint32_t x = 0; x < 100; ++x) {
            // A row has 101 vertices, so v + 101 lies directly above v. The first cell gives the
            // triangles 0, 1, 101 and 101, 1, 102, both wound the same way.
            const uint32_t v = y * 101 + x;
            r.indices.insert(r.indices.end(), {v, v + 1, v + 101, v + 101, v + 1, v + 102});
        }
    r.streams = {grid};
    addCullingNodes(r.cullingNodes, points, r.indices, 0, uint32_t(r.indices.size()), 240);
    auto mesh =
        qotest::readMesh<Qo::MultiStreamStaticMesh>(qotest::staticMeshRecord({50, 50, -5, 71}, {r}), meta);
    if (!mesh) {
        state.SkipWithError("the surface did not load");
        return;
    }
    Qo::MultiStreamStaticMeshSurface& surface = *mesh->surfaces[0];
    // Uploaded ahead of the loop, so the passes time the draw alone.
    surface.upload(rc.context, false);
    float matrices[48];
    for (int k = 0; k < 3; ++k)
        std::memcpy(matrices + 16 * k, Qo::Matrix_float::identity.m, sizeof(float) * 16);
    for (auto _ : state) {
        surface.render(graphics, &material->parameters, matrices, 3u << 16);
        benchmark::DoNotOptimize(rc.gl.calls.size());
        // The fake's call list and the material's log are emptied on each pass; otherwise they
        // would grow with the number of passes and distort the timing.
        rc.gl.clear();
        log.clear();
    }
    surface.removeFrom(rc.context);
}
BENCHMARK(BM_CulledDrawOf20000Triangles);

void BM_PaletteOf77Joints(benchmark::State& state) {
    Qo::Fp::Skeleton skeleton;
    skeleton.setNJoints(77);
    for (int j = 0; j < 77; ++j) {
        skeleton.localMatrices[j].matrix = Qo::Matrix_float::identity;
        skeleton.localMatrices[j].matrix.m[12] = 1;
        // Each joint hangs from the one before it, a single chain 77 deep; joint 0 names itself as
        // parent.
        skeleton.localMatrices[j].parent = j > 0 ? j - 1 : 0;
        skeleton.offsetMatrices[j] = Qo::Matrix_float::identity;
    }
    // Twelve floats, three rows of four, for each joint: 924 floats or 231 rows.
    float palette[12 * 77];
    float angle = 0;
    for (auto _ : state) {
        angle += 0.01f;
        // A unit quaternion turning about z by twice `angle`, so the pose differs by 0.02 radians
        // from pass to pass. The vertex matrices are then updated before the palette is built from
        // the skeleton.
        skeleton.animatableSet(4, Qo::Quaternion_float(0, 0, std::sin(angle), std::cos(angle)));
        skeleton.updateVertexMatrices();
        benchmark::DoNotOptimize(Qo::MultiStreamSkeletalMeshSurface::buildPalette(skeleton, palette));
        benchmark::DoNotOptimize(palette[0]);
    }
}
BENCHMARK(BM_PaletteOf77Joints);

} // namespace
