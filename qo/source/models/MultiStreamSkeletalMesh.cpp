/*
 * Draws, bounds, picks and clones meshes whose vertices are blended from the joints of a skeleton.
 * Loading leaves a skeleton index in each surface, and resolveReferences must turn it into a
 * pointer before the surface can draw. Rendering then uploads the joint matrices as a palette for
 * the shader, while picking does the same blending on the CPU. The mesh takes the skeleton of its
 * first surface for bounds, scene updates and mirroring. Each use of the joint matrices is
 * preceded by updateVertexMatrices, so that they match the current pose.
 */
#include "Qo/MultiStreamSkeletalMesh.h"

#include <cmath>
#include <cstring>

#include "Qo/Frustum.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/InputStream.h"
#include "Qo/Log.h"
#include "Qo/Material.h"
#include "Qo/PassParameters.h"
#include "Qo/Scene.h"
#include "Qo/SharedConstants.h"
#include "Qo/Space.h"

namespace Qo {

using Fp::Skeleton;

// ---- surface ----

int MultiStreamSkeletalMeshSurface::buildPalette(const Skeleton& skeleton, float* palette) {
    const int n = skeleton.nJoints();
    for (int j = 0; j < n; ++j) {
        const float* v = skeleton.vertexMatrices[j].m;
        float* row = palette + 12 * j;
        for (int r = 0; r < 3; ++r) {
            row[4 * r] = v[r];
            row[4 * r + 1] = v[4 + r];
            row[4 * r + 2] = v[8 + r];
            row[4 * r + 3] = v[12 + r];
        }
    }
    return 3 * n;
}

void MultiStreamSkeletalMeshSurface::render(Graphics& graphics, PassParameters_* parameters,
                                            const float* matrices, unsigned flags) const {
    if ((!streamEnabled[0] && !streamEnabled[1]) || !skeleton)
        return;
    skeleton->updateVertexMatrices();
    // A negative location means the shader has no palette. The joint limit protects the fixed
    // array below.
    if (parameters && parameters->uniforms[PassParameters_::Uniform_JointMatrices] >= 0 &&
        skeleton->nJoints() <= Constants::jointPaletteSize) {
        float palette[12 * Constants::jointPaletteSize];
        const int rows = buildPalette(*skeleton, palette);
        // glUniform writes to the program in use, so the pass must have made its program current
        // before this method is called.
        gl->Uniform4fv(parameters->uniforms[PassParameters_::Uniform_JointMatrices], rows, palette);
    }
    if (!prepareDraw(graphics, parameters, matrices, flags))
        return;
    graphics.context->prepareDraw();
    // Index type 1 means 16-bit indices. The null pointer is offset zero in the bound index
    // buffer.
    if (geometry->indexType == 1)
        gl->DrawElements(GL_TRIANGLES, geometry->indexCount, GL_UNSIGNED_SHORT, nullptr);
}

namespace {

// Byte offsets within one vertex; -1 marks an attribute that was not found.
struct BlendLayout {
    int position = -1, weights = -1;
    uint32_t positionFormat = 0, weightFormat = 0;
    int indices[3] = {-1, -1, -1}; // offsets of the three forms, in drawing order
};

// The order must match BlendLayout::indices, as both are addressed by the same form number.
constexpr uint32_t indexForms[3] = {VertexFormat::ubyte4, VertexFormat::ubyte4Reversed, VertexFormat::float4};

// Copies the bytes because a vertex attribute need not be aligned for a float.
float readFloat(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

} // namespace

// Appends the skinned position of each index in turn, so three points in a row make a triangle
// when one index form is present. Position, weights and joint indices are all looked for in stream
// 0; without a usable position and weights nothing is added. The points are placed by the vertex
// matrices alone, with no node matrix applied.
void MultiStreamSkeletalMeshSurface::getDeformedGeometry(DynamicArray<Point3_float>& points) const {
    if (!geometry || geometry->vertexCount == 0 || geometry->indexType != 1 || !skeleton ||
        geometry->streamCount == 0)
        return;
    const MultiStreamSurfaceData& g = *geometry;
    Skeleton& s = *skeleton;
    s.updateVertexMatrices();
    BlendLayout layout;
    for (const MultiStreamAttribute& a : g.streams[0].attributes) {
        if (a.usage == VertexUsage_Position &&
            (a.format == VertexFormat::float3 || a.format == VertexFormat::half3)) {
            layout.position = a.offset;
            layout.positionFormat = a.format;
        } else if (a.usage == VertexUsage_BlendWeights &&
                   (a.format == VertexFormat::ubyte4Normalised || a.format == VertexFormat::float4)) {
            layout.weights = a.offset;
            layout.weightFormat = a.format;
        } else if (a.usage == VertexUsage_BlendIndices) {
            for (int f = 0; f < 3; ++f)
                if (a.format == indexForms[f])
                    layout.indices[f] = a.offset;
        }
    }
    if (layout.position < 0 || layout.weights < 0)
        return;
    const MultiStreamStream& stream = g.streams[0];
    // Indices are checked against the vertices held in main memory, as the data is read from
    // there.
    const int vertices = storedVertices(0);
    const int n = s.nJoints();
    for (int i = 0; i < g.indexCount; ++i) {
        const uint32_t v = g.index(i);
        if (v >= uint32_t(vertices))
            continue;
        const uint8_t* vertex = stream.data.getItems() + int(v) * stream.stride;
        const Point3_float p = readPosition(vertex + layout.position, layout.positionFormat);
        float w[4];
        // Byte weights are scaled to 0..1, so 255 gives 1 and 51 gives 0.2. They are used as
        // stored, without being made to sum to 1.
        for (int k = 0; k < 4; ++k)
            w[k] = layout.weightFormat == VertexFormat::float4 ? readFloat(vertex + layout.weights + 4 * k)
                                                               : float(vertex[layout.weights + k]) / 255.0f;
        // Each index form in the layout gives its own point, blended with the same four weights.
        for (int f = 0; f < 3; ++f) {
            if (layout.indices[f] < 0)
                continue;
            const uint8_t* in = vertex + layout.indices[f];
            float sum[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                long joint;
                if (indexForms[f] == VertexFormat::ubyte4)
                    joint = in[k];
                else if (indexForms[f] == VertexFormat::ubyte4Reversed)
                    joint = in[3 - k];
                else {
                    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The range
                    // is tested before the conversion, because converting an oversized float to an
                    // integer is undefined; NaN fails the test too and becomes -1.
                    const float j = std::nearbyint(readFloat(in + 4 * k)); // ties to even
                    joint = j >= 0 && j < float(n) ? long(j) : -1;
                }
                // a joint the skeleton lacks adds nothing
                if (joint < 0 || joint >= n)
                    continue;
                // Linear blend skinning: the position is moved by each joint and the results are
                // added by weight. With weights 0.75 and 0.25 and x at 4 and 8, x becomes 5.
                const Point3_float q = s.vertexMatrices[int(joint)].transform(p);
                sum[0] += w[k] * q.x;
                sum[1] += w[k] * q.y;
                sum[2] += w[k] * q.z;
            }
            points.add(Point3_float(sum[0], sum[1], sum[2]));
        }
    }
}

// ---- mesh ----

Fp::Mesh* MultiStreamSkeletalMesh_creator::create(InputStream& stream, ModelMeta& meta) const {
    return new MultiStreamSkeletalMesh(stream, meta);
}

// Reads in stream order, so even the unused words have to be consumed. A failure leaves a mesh
// with the surfaces made so far.
MultiStreamSkeletalMesh::MultiStreamSkeletalMesh(InputStream& stream, ModelMeta& meta) {
    for (int i = 0; i < 3; ++i)
        stream.fread_u32(); // not used
    const uint32_t anchor = stream.fread_u32();
    sphere.read_le(stream);
    const uint32_t count = stream.fread_u32();
    if (stream.hasFailed() || !stream.holdsItems(count, 33))
        return;
    // A larger value would turn negative as int32_t and slip past the later tests, which compare
    // the anchor with the joint count from above only.
    if (anchor > 0x7FFFFFFFu) {
        stream.reportCorrupt();
        return;
    }
    anchorJoint = int32_t(anchor);
    surfaces.reserve(int(count));
    for (uint32_t i = 0; i < count; ++i) {
        auto* surface = new MultiStreamSkeletalMeshSurface;
        // Listed before loading, so that the destructor also frees a surface whose load fails.
        surfaces.add(surface);
        if (!surface->load(stream, meta, MultiStreamSurface::Kind_Skinned, &surface->skeletonIndex))
            return;
    }
}

MultiStreamSkeletalMesh::~MultiStreamSkeletalMesh() {
    for (MultiStreamSkeletalMeshSurface* surface : surfaces)
        delete surface;
}

// Null when there are no surfaces or the first one has no skeleton yet; callers have to test for
// it.
Skeleton* MultiStreamSkeletalMesh::skeleton() const {
    return surfaces.getCount() > 0 ? surfaces[0]->skeleton.get() : nullptr;
}

void MultiStreamSkeletalMesh::removeSurface(int i) {
    delete surfaces[i];
    surfaces.removeAt(i);
}

// The stored sphere is relative to the anchor joint and moves with it. Without a skeleton, or with
// an anchor it lacks, the sphere is returned as stored. The node plays no part.
void MultiStreamSkeletalMesh::getBoundingSphere(const Fp::Space&, BoundingSphere_float& out) const {
    Skeleton* s = skeleton();
    if (!s || anchorJoint >= s->nJoints()) {
        out = sphere;
        return;
    }
    s->updateVertexMatrices();
    transformSphere(s->vertexMatrices[anchorJoint], sphere, out);
}

int MultiStreamSkeletalMesh::bound(const Fp::Frustum& frustum, const Matrix_float& modelView) const {
    Matrix_float m = modelView;
    Skeleton* s = skeleton();
    if (s && anchorJoint < s->nJoints()) {
        s->updateVertexMatrices();
        // The joint matrix is applied first and the view second, so the sphere passes from the
        // anchor joint straight into view space.
        multiply(&m, &modelView, &s->vertexMatrices[anchorJoint]);
    }
    BoundingSphere_float view;
    sphere.getTransformed(m, view);
    return frustum.boundSphere(view.centre, view.radius);
}

float MultiStreamSkeletalMesh::intersectSegmentMin(const Fp::Space&, const Point3_float& start,
                                                   const Vector3_float& delta,
                                                   const Fp::RenderableSurface*& hit) const {
    // A hit is a fraction of delta, so 2 lies beyond the segment's end and stands for no hit. The
    // hit pointer is then left untouched, and on a tie the earlier surface wins.
    float best = 2.0f;
    DynamicArray<Point3_float> points;
    for (const MultiStreamSkeletalMeshSurface* surface : surfaces) {
        points.resize(0);
        surface->getDeformedGeometry(points);
        float surfaceBest = 2.0f;
        // The segment is used as given, since the deformed points already include the joint
        // placement.
        for (int i = 0; i + 2 < points.getCount(); i += 3)
            surfaceBest =
                std::min(surfaceBest, intersectSegmentVsTriangle(start, delta, points[i], points[i + 1],
                                                                 points[i + 2], 1e-6f));
        if (surfaceBest < best) {
            best = surfaceBest;
            hit = surface;
        }
    }
    return best;
}

// The scene has to update the skeleton as well as draw the node; removeFrom takes back both.
void MultiStreamSkeletalMesh::addTo(Fp::Space& node, Fp::Scene& scene) {
    if (Skeleton* s = skeleton())
        scene.addUpdateableResource(*s);
    scene.addRenderable(node);
}

void MultiStreamSkeletalMesh::removeFrom(Fp::Space& node, Fp::Scene& scene) {
    if (Skeleton* s = skeleton())
        scene.removeUpdateableResource(*s);
    scene.removeRenderable(node);
}

// Gives the mesh's own matrix and returns the mirroring of joint 0, or 0 when there is no joint to
// ask.
unsigned MultiStreamSkeletalMesh::getModelMatrix(const Fp::Space&, Matrix_float& out) const {
    out = modelMatrix;
    Skeleton* s = skeleton();
    if (!s || s->nJoints() == 0)
        return 0;
    s->updateVertexMatrices();
    return mirroring(s->vertexMatrices[0]);
}

// Surfaces are copied without cloning materials or geometry; copyMaterialsTo deals with materials
// once all surfaces exist. The target meta should have its skeletons by now, as each surface is
// moved to the one at the same position: skeleton 2 of the source becomes skeleton 2 of the
// target. If that is absent, the source's skeleton is shared.
Fp::Mesh* MultiStreamSkeletalMesh::clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const {
    auto* copy = new MultiStreamSkeletalMesh;
    copyTo_(*copy, flags);
    copy->anchorJoint = anchorJoint;
    copy->sphere = sphere;
    const Fp::ModelComponentCollection_Skeleton* source = Fp::ModelComponentCollection_Skeleton::of(from);
    const Fp::ModelComponentCollection_Skeleton* target = Fp::ModelComponentCollection_Skeleton::of(to);
    copy->surfaces.reserve(surfaces.getCount());
    for (const MultiStreamSkeletalMeshSurface* surface : surfaces) {
        auto* s = new MultiStreamSkeletalMeshSurface;
        copy->surfaces.add(s);
        surface->cloneInto(false, false, *s);
        s->skeletonIndex = surface->skeletonIndex;
        // the skeleton at the same position of the copy's collection; a skeleton the source
        // meta does not list stays shared
        const int i = source && surface->skeleton ? source->indexOf(*surface->skeleton) : -1;
        if (i >= 0 && target && i < target->skeletons.getCount() && target->skeletons[i])
            s->skeleton = target->skeletons[i];
        else
            s->skeleton = surface->skeleton;
    }
    copyMaterialsTo(*copy, flags, from, to);
    return copy;
}

// True just for two meshes of this type without surfaces. The id is the one registered at the end
// of the file, so the two must change together.
bool MultiStreamSkeletalMesh::equals(const Fp::Mesh& other) const {
    if (other.getTypeInfo().typeId != 0xC052 || other.nSurfaces() != nSurfaces())
        return false;
    return nSurfaces() == 0;
}

// Turns the loaded indices into skeleton pointers, so the meta must hold its skeleton collection
// first. The first bad index or oversized skeleton ends the work, and the surfaces after it keep
// the pointers they had.
void MultiStreamSkeletalMesh::resolveReferences(ModelMeta& meta) {
    const Fp::ModelComponentCollection_Skeleton* collection = Fp::ModelComponentCollection_Skeleton::of(meta);
    for (MultiStreamSkeletalMeshSurface* surface : surfaces) {
        const uint32_t i = surface->skeletonIndex;
        if (!collection || i >= uint32_t(collection->skeletons.getCount()) ||
            !collection->skeletons[int(i)]) {
            meta.reportBadReference();
            return;
        }
        Skeleton& s = *collection->skeletons[int(i)];
        // Larger skeletons are refused because render copies the joints into an array of
        // jointPaletteSize entries.
        if (s.nJoints() > Constants::jointPaletteSize) {
            log_scene.log_(LogLevel_ERROR,
                           "A skinned mesh's skeleton has %n joints, more than the palette's %n", s.nJoints(),
                           int(Constants::jointPaletteSize));
            meta.reportBadReference();
            return;
        }
        surface->skeleton = &s;
    }
    // The anchor can be checked only now, when the joint count is known.
    if (Skeleton* s = skeleton())
        if (anchorJoint >= s->nJoints())
            meta.reportBadReference();
}

} // namespace Qo

QO_REGISTER_TYPE_DERIVED(0xC052, Qo::Fp::Mesh, Qo::MultiStreamSkeletalMesh,
                         Qo::MultiStreamSkeletalMesh_creator)
