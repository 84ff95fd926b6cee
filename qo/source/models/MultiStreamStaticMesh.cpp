/*
 * Draws, bounds, picks and clones rigid meshes made of several surfaces. The mesh computes its
 * matrices and tests its sphere against the frustum, then runs the material passes of each
 * surface, handing the visibility down in the upper bits of the flags. A partly visible surface
 * walks its tree of culling nodes and draws just the index ranges that may be seen, joining
 * neighbouring ranges into one call. Picking works in model space on the triangles in main memory.
 */
#include "Qo/MultiStreamStaticMesh.h"

#include <cstring>

#include "Qo/Camera.h"
#include "Qo/Frustum.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/GraphicsContext.h"
#include "Qo/InputStream.h"
#include "Qo/Log.h"
#include "Qo/Material.h"
#include "Qo/Scene.h"
#include "Qo/Space.h"

namespace Qo {

// ---- surface ----

void MultiStreamStaticMeshSurface::freeFromMainMemory() {
    for (int j = 0; j < geometry->streamCount; ++j)
        geometry->streams[j].data.free();
    geometry->indexData.free();
}

// Draws count indices from position first. The offset passed to GL is in bytes, so first = 300
// becomes 600 with 16-bit indices and 1200 with 32-bit ones.
void MultiStreamStaticMeshSurface::drawRange(GraphicsContext& context, int first, int count) const {
    const MultiStreamSurfaceData& g = *geometry;
    // Done for each range, so that the context's pending state is in place before every draw call.
    context.prepareDraw();
    if (g.indexType == 2) {
        if (!context.hasElementIndexUint)
            return;
        gl->DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                         reinterpret_cast<const void*>(uintptr_t(first) * 4));
        return;
    }
    gl->DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                     reinterpret_cast<const void*>(uintptr_t(first) * 2));
}

void MultiStreamStaticMeshSurface::render(Graphics& graphics, PassParameters_* parameters,
                                          const float* matrices, unsigned flags) const {
    if (!prepareDraw(graphics, parameters, matrices, flags))
        return;
    GraphicsContext& context = *graphics.context;
    const MultiStreamSurfaceData& g = *geometry;
    // Tested here as well as in drawRange so that the error is logged, and just once for the whole
    // program rather than in each frame.
    if (g.indexType == 2 && !context.hasElementIndexUint) {
        static bool reported = false;
        if (!reported)
            log_scene.log_(LogLevel_ERROR, "32-bit index lists are not drawn: the driver lacks %n",
                           PureString("GL_OES_element_index_uint"));
        reported = true;
        return;
    }
    const DynamicArray<CullingNode>& nodes = g.cullingNodes;
    // Bits 16 and 17 carry the mesh's visibility, where 1 means wholly inside. In that case, or
    // without a tree or a frustum, testing nodes would gain nothing and the whole list is drawn at
    // once.
    if (((flags >> 16) & 3) == 1 || nodes.getCount() <= 1 || !graphics.frustum) {
        drawRange(context, 0, g.indexCount);
        return;
    }
    // The second of the three matrices laid out by calculateRenderMatrices is the model-view
    // matrix.
    const Matrix_float& modelView = *reinterpret_cast<const Matrix_float*>(matrices + 16);
    int runStart = -1, runEnd = -1;
    // Collects ranges and draws one when the next does not continue it. Ranges (0, 30), (30, 12)
    // and (60, 6), as first index and count, give two calls: 42 indices from 0, then 6 from 60.
    // Equal start and end mean that nothing is waiting, as at the beginning.
    auto emit = [&](const CullingNode& node) {
        if (node.firstIndex == runEnd) {
            runEnd += node.indexCount;
            return;
        }
        if (runStart != runEnd)
            drawRange(context, runStart, runEnd - runStart);
        runStart = node.firstIndex;
        runEnd = node.firstIndex + node.indexCount;
    };
    // the tree was checked at load: children follow their nodes within the array
    int pending[64];
    DynamicArray<int> overflow;
    int top = 0;
    auto push = [&](int i) {
        if (top < 64)
            pending[top++] = i;
        else
            overflow.add(i);
    };
    auto pop = [&]() {
        // The overflow is emptied first, because its entries were pushed after the array was full.
        // This keeps the last-in, first-out order.
        if (overflow.getCount() > 0) {
            const int i = overflow.getLast();
            overflow.remove();
            return i;
        }
        return pending[--top];
    };
    // Starts at the root's children, as the mesh's own test has already covered the whole. The
    // first child of node i is always i + 1; the second is stored, and 0 means none because the
    // root is nobody's child.
    if (nodes[0].secondChild != 0)
        push(nodes[0].secondChild);
    push(1);
    while (top > 0 || overflow.getCount() > 0) {
        const int i = pop();
        const CullingNode& node = nodes[i];
        BoundingSphere_float view;
        node.sphere.getTransformed(modelView, view);
        const int result = graphics.frustum->boundSphere(view.centre, view.radius);
        // boundSphere gives 0 for outside, which drops the node with everything below it.
        if (result == 0)
            continue;
        // A node wholly inside is drawn through its own index range, with no test of its children.
        // A leaf that is partly inside cannot be split further and is drawn whole.
        if (result == 1 || node.secondChild == 0) {
            emit(node);
            continue;
        }
        // The second child is pushed first so that the first is handled before it. Nodes are thus
        // visited in array order, which gives emit the best chance to join ranges.
        push(node.secondChild);
        push(i + 1);
    }
    // The last range has no successor to trigger its drawing.
    if (runStart != runEnd)
        drawRange(context, runStart, runEnd - runStart);
}

// ---- mesh ----

Fp::Mesh* MultiStreamStaticMesh_creator::create(InputStream& stream, ModelMeta& meta) const {
    return new MultiStreamStaticMesh(stream, meta);
}

// Reads the sphere, then the surfaces. The count is checked against the remaining data before room
// is reserved, and the first surface that fails to load ends the reading.
MultiStreamStaticMesh::MultiStreamStaticMesh(InputStream& stream, ModelMeta& meta) {
    sphere.read_le(stream);
    const uint32_t count = stream.fread_u32();
    // a surface record holds at least 33 bytes
    if (stream.hasFailed() || !stream.holdsItems(count, 33))
        return;
    surfaces.reserve(int(count));
    for (uint32_t i = 0; i < count; ++i) {
        auto* surface = new MultiStreamStaticMeshSurface;
        // The mesh owns the surface from here on, so one whose load fails is still deleted.
        surfaces.add(surface);
        if (!surface->load(stream, meta, MultiStreamSurface::Kind_Static))
            return;
    }
}

MultiStreamStaticMesh::~MultiStreamStaticMesh() {
    for (MultiStreamStaticMeshSurface* surface : surfaces)
        delete surface;
}

void MultiStreamStaticMesh::removeSurface(int i) {
    delete surfaces[i];
    surfaces.removeAt(i);
}

int MultiStreamStaticMesh::bound(const Fp::Space& node, const Fp::Camera& camera) {
    return camera.bound(node.currentWorldMatrix(), sphere);
}

// Returns 0 when the sphere is outside the frustum and 1 when it is wholly inside; the render path
// relies on these values.
int MultiStreamStaticMesh::bound(const Fp::Frustum& frustum, const Matrix_float& modelView) const {
    BoundingSphere_float view;
    sphere.getTransformed(modelView, view);
    return frustum.boundSphere(view.centre, view.radius);
}

// Brings the segment into model space instead of moving each triangle out. A hit is a fraction of
// delta, which an affine matrix leaves unchanged, so the result can be compared with that of other
// meshes. It is 2 when nothing is hit, and the hit pointer then keeps its value.
float MultiStreamStaticMesh::intersectSegmentMin(const Fp::Space& node, const Point3_float& start,
                                                 const Vector3_float& delta,
                                                 const Fp::RenderableSurface*& hit) const {
    Matrix_float inverse;
    node.currentWorldMatrix().getInverse(inverse);
    const Point3_float localStart = inverse.transform(start);
    const Vector3_float localDelta = inverse.transform(delta);
    float best = 2.0f;
    DynamicArray<Point3_float> points;
    for (const MultiStreamStaticMeshSurface* surface : surfaces) {
        // The array is reused between surfaces, so it must be emptied or earlier triangles would
        // be credited to this surface.
        points.resize(0);
        surface->getGeometry(points);
        float surfaceBest = 2.0f;
        for (int i = 0; i + 2 < points.getCount(); i += 3)
            surfaceBest =
                std::min(surfaceBest, intersectSegmentVsTriangle(localStart, localDelta, points[i],
                                                                 points[i + 1], points[i + 2], 1e-6f));
        if (surfaceBest < best) {
            best = surfaceBest;
            hit = surface;
        }
    }
    return best;
}

// A mesh without surfaces has nothing to draw and is kept out of the scene; removeFrom applies the
// same test.
void MultiStreamStaticMesh::addTo(Fp::Space& node, Fp::Scene& scene) {
    if (nSurfaces() > 0)
        Mesh::addTo(node, scene);
}

void MultiStreamStaticMesh::removeFrom(Fp::Space& node, Fp::Scene& scene) {
    if (nSurfaces() > 0)
        Mesh::removeFrom(node, scene);
}

// Copies for another meta. Surfaces are copied without cloning materials or geometry, and
// copyMaterialsTo runs last because it works on the finished surface list.
Fp::Mesh* MultiStreamStaticMesh::clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const {
    auto* copy = new MultiStreamStaticMesh;
    copyTo_(*copy, flags);
    copy->sphere = sphere;
    copy->surfaces.reserve(surfaces.getCount());
    for (const MultiStreamStaticMeshSurface* surface : surfaces) {
        auto* s = new MultiStreamStaticMeshSurface;
        surface->cloneInto(false, false, *s);
        copy->surfaces.add(s);
    }
    copyMaterialsTo(*copy, flags, from, to);
    return copy;
}

// Copies without any meta, so the caller decides whether materials and geometry are cloned.
Fp::Mesh* MultiStreamStaticMesh::clone(bool cloneMaterials, bool cloneGeometry) const {
    auto* copy = new MultiStreamStaticMesh;
    copyTo_(*copy, 0);
    copy->sphere = sphere;
    copy->surfaces.reserve(surfaces.getCount());
    for (const MultiStreamStaticMeshSurface* surface : surfaces) {
        auto* s = new MultiStreamStaticMeshSurface;
        copy->surfaces.add(s);
        surface->cloneInto(cloneMaterials, cloneGeometry, *s);
    }
    return copy;
}

// Fills 48 floats: model at 0, model-view at 16 and the full projection at 32. Surfaces read them
// at these offsets. Returns null when the mesh is outside the frustum, and the visibility is set
// in either case.
float* MultiStreamStaticMesh::calculateRenderMatrices(unsigned& visibility, float* matrices,
                                                      Graphics& graphics, const Matrix_float& model,
                                                      unsigned) const {
    Matrix_float modelView, all;
    multiply(&modelView, &graphics.view, &model);
    multiply(&all, &graphics.projection, &modelView);
    std::memcpy(matrices, model.m, sizeof model.m);
    std::memcpy(matrices + 16, modelView.m, sizeof modelView.m);
    std::memcpy(matrices + 32, all.m, sizeof all.m);
    // Without a frustum the mesh counts as wholly inside, which also makes the surfaces skip their
    // trees.
    visibility = graphics.frustum ? unsigned(bound(*graphics.frustum, modelView)) : 1u;
    return visibility & 3 ? matrices : nullptr;
}

void MultiStreamStaticMesh::render(Graphics& graphics, const Matrix_float& model,
                                   const RenderFlags& flags) const {
    float matrices[48];
    unsigned visibility = 0;
    if (!calculateRenderMatrices(visibility, matrices, graphics, model, 0))
        return;
    GraphicsContext& context = *graphics.context;
    const int first = flags.passSelector;
    for (const MultiStreamStaticMeshSurface* surface : surfaces) {
        // Each surface must have a material by now, as the pointer is not tested.
        const Material& m = *surface->material();
        const int n = m.begin(context, first);
        for (int k = 0; k < n; ++k) {
            PassParameters_* parameters = m.beginPass(context, first + k);
            // The pass number takes the low 16 bits and the visibility the bits above: visibility
            // 2 with pass 3 gives 0x20003. Drawing belongs between beginPass and endPass, where
            // the parameters of that pass apply.
            surface->render(graphics, parameters, matrices, (visibility << 16) | unsigned(first + k));
            m.endPass(context, first + k);
        }
        // Ends with the index after the last pass drawn; a negative count from begin is treated as
        // zero.
        m.end(context, first + (n > 0 ? n : 0));
    }
}

// True just for two meshes of this type without surfaces. The id must stay equal to the one
// registered below.
bool MultiStreamStaticMesh::equals(const Fp::Mesh& other) const {
    if (other.getTypeInfo().typeId != 0xC041 || other.nSurfaces() != nSurfaces())
        return false;
    return nSurfaces() == 0;
}

void MultiStreamStaticMesh::calculateAabb(Aabb_float& box) const {
    // The box is emptied first because the surfaces only add to it; with no surfaces it stays
    // empty.
    box.setEmpty();
    for (const MultiStreamStaticMeshSurface* surface : surfaces)
        surface->updateAabb(box);
}

} // namespace Qo

QO_REGISTER_TYPE_DERIVED(0xC041, Qo::Fp::Mesh, Qo::MultiStreamStaticMesh, Qo::MultiStreamStaticMesh_creator)
