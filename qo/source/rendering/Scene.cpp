/*
 * Keeps the nodes, cameras, lights and updateable resources of a scene, passes surfaces and
 * resources on for upload and removal, and draws the nodes. renderables, flagBytes and matrices
 * are parallel arrays indexed by slot, so a removed node leaves a null slot that a later one can
 * take over. render_ works in stages: it sets the GL state, fills matrices and flags per slot,
 * makes a RenderNode for each surface to draw, sorts these by a 64-bit key, and lets drawRuns draw
 * neighbours of equal material together. A RenderNode refers to its slot by index, so the lists
 * must not change before drawRuns is done.
 */
#include "Qo/Scene.h"

#include <cmath>
#include <cstring>

#include "Qo/Camera.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/Light.h"
#include "Qo/Log.h"
#include "Qo/Material.h"
#include "Qo/Model.h"
#include "Qo/Texture.h"
#include "Qo/UploadRepository.h"

namespace Qo::Fp {

namespace {

template <class T> int indexOf(const DynamicArray<T*>& list, const T* item) {
    for (int i = 0; i < list.getCount(); ++i)
        if (list[i] == item)
            return i;
    return -1;
}

struct RenderNodeOrder {
    // Compares instead of subtracting, since a 64-bit difference would not fit an int.
    static int compare(const Scene::RenderNode& a, const Scene::RenderNode& b) {
        return a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
    }
    static void swap(Scene::RenderNode& a, Scene::RenderNode& b) { Qo::swap(a, b); }
};

void loadBlock(float* block, const Matrix_float& m) {
    std::memcpy(block, m.m, sizeof m.m);
}

// Views 16 floats of a slot as a matrix without copying, which relies on m standing at the start
// of Matrix_float.
const Matrix_float& blockMatrix(const float* block) {
    return *reinterpret_cast<const Matrix_float*>(block);
}

// Two materials draw in one run: the same one, or equal prototypes, hashes and instances.
bool sameRun(Material& first, Material& other) {
    if (&first == &other)
        return true;
    if (first.prototypeIndex != other.prototypeIndex)
        return false;
    if (first.hashStale())
        first.calculateInstanceHash();
    if (other.hashStale())
        other.calculateInstanceHash();
    // Equal hashes do not prove equal instances, so the full comparison follows, and it runs just
    // when the hashes, refreshed above if stale, agree.
    return first.instanceHash == other.instanceHash && first.instanceEquals_hashSame(other);
}

// The shader material (0x5001) and the exporter's effect material (0x5010) load but have
// no pass operations on this platform.
bool drawsHere(const Material& material) {
    const int id = material.getTypeInfo().typeId;
    return id != 0x5001 && id != 0x5010;
}

// The exporter's effect material has no GPU objects here at all: its surfaces are neither
// uploaded nor removed.
bool uploadsHere(const RenderableSurface& surface) {
    const Material* material = surface.material();
    return !material || material->getTypeInfo().typeId != 0x5010;
}

// Every surface with GPU objects of every listed node, in slot and surface order.
template <class F> void forEachSurface(const DynamicArray<Space*>& renderables, F&& f) {
    for (Space* node : renderables)
        if (node)
            for (int s = 0; s < node->renderable->nSurfaces(); ++s)
                if (uploadsHere(*node->renderable->surface(s)))
                    f(*node->renderable->surface(s));
}

} // namespace

// ---- lists ----

void Scene::add(Model& model) {
    addNodes(model, true, 0);
}

// One shared bit is enough: mask 5 takes a node with userFlags 4. A mask of 0 takes none.
void Scene::add_userFlagContains(Model& model, unsigned mask) {
    addNodes(model, false, mask);
}

void Scene::addNodes(Model& model, bool all, unsigned mask) {
    // Counting first lets the arrays grow once. Nodes without a renderable are not counted, but
    // addTo is still called for them.
    int n = 0;
    for (Space* node : model.nodes)
        if (node->renderable && (all || (node->userFlags & mask)))
            ++n;
    reserveRenderables(n);
    for (Space* node : model.nodes)
        if (all || (node->userFlags & mask))
            node->addTo(*this);
}

void Scene::remove(Model& model) {
    for (Space* node : model.nodes)
        node->removeFrom(*this);
}

void Scene::addRenderable(Space& node) {
    // A reused slot already has its flag byte and matrices; a new one must grow the three arrays
    // together. Duplicates are not checked: a node added twice holds two slots, and
    // removeRenderable frees the first.
    int free = indexOf<Space>(renderables, nullptr);
    if (free >= 0) {
        renderables[free] = &node;
        return;
    }
    renderables.add(&node);
    flagBytes.add(0);
    matrices.resize(matrices.getCount() + matricesPerSlot);
}

void Scene::removeRenderable(Space& node) {
    int i = indexOf(renderables, &node);
    // The slot is set to null, not taken out, because closing the gap would part later nodes from
    // their matrices and flags.
    if (i >= 0)
        renderables[i] = nullptr;
}

void Scene::reserveRenderables(int n) {
    int free = 0;
    for (Space* node : renderables)
        if (!node)
            ++free;
    if (n <= free)
        return;
    // With 10 slots, 3 of them free, and n = 5, this reserves room for 12.
    int slots = renderables.getCount() + n - free;
    renderables.reserve(slots);
    flagBytes.reserve(slots);
    matrices.reserve(slots * matricesPerSlot);
}

int Scene::add(Camera& c) {
    // A camera already held keeps its index and is not listed twice.
    int i = indexOf(cameras, &c);
    return i >= 0 ? i : cameras.addI(&c);
}

void Scene::remove(Camera& c) {
    int i = indexOf(cameras, &c);
    if (i < 0) {
        log_scene.log_(LogLevel_ERROR, "The scene does not hold the camera %n", c.name);
        return;
    }
    cameras.removeAt(i);
}

void Scene::add(Light& light) {
    // Unlike cameras, lights are not checked: one added twice is listed twice and needs two
    // removals.
    lights.add(&light);
}

void Scene::remove(Light& light) {
    int i = indexOf(lights, &light);
    if (i < 0) {
        log_scene.log_(LogLevel_ERROR, "The scene does not hold the light %n", light.name);
        return;
    }
    lights.removeAt(i);
}

// ---- GPU ----

void Scene::addTo(UploadRepository& repository) {
    forEachSurface(renderables, [&](RenderableSurface& s) { repository.add(s); });
    for (UpdateableGraphicsResource* resource : updateableResources)
        repository.add(*resource);
}

void Scene::upload(GraphicsContext& context, bool flag) {
    forEachSurface(renderables, [&](RenderableSurface& s) { s.upload(context, flag); });
    for (UpdateableGraphicsResource* resource : updateableResources)
        resource->upload(context, flag);
}

void Scene::removeFrom(GraphicsContext& context) {
    forEachSurface(renderables, [&](RenderableSurface& s) { s.removeFrom(context); });
    for (UpdateableGraphicsResource* resource : updateableResources)
        resource->removeFrom(context);
}

void Scene::addUpdateableResource(UpdateableGraphicsResource& resource) {
    if (indexOf(updateableResources, &resource) < 0)
        updateableResources.add(&resource);
}

void Scene::removeUpdateableResource(UpdateableGraphicsResource& resource) {
    int i = indexOf(updateableResources, &resource);
    if (i >= 0)
        updateableResources.removeAt(i);
}

void Scene::updateOn(GraphicsContext& context) {
    for (UpdateableGraphicsResource* resource : updateableResources)
        resource->updateOn(context);
}

// ---- drawing ----

uint32_t Scene::depthKey(float z) {
    uint32_t bits;
    std::memcpy(&bits, &z, sizeof bits);
    return bits & 0x80000000u ? 0u - bits : bits | 0x80000000u;
}

// True when a pixel step covers at most about one texel. A 256-texel picture drawn 512 pixels wide
// and high moves 2 pixels per texel, so det is 4 and both measures are 2 / 4 = 0.5: true. At 128
// pixels they are 0.5 / 0.25 = 2: false. Turned by 45 degrees at its own size, a picture measures
// about 1.41 and is refused.
bool Scene::drawnMagnified(const TexCoordSpan& span, const Matrix_float& all, int viewportWidth,
                           int viewportHeight, int textureWidth, int textureHeight) {
    // Clip coordinates of a point of the surface (row vectors, as the shaders take the matrix).
    struct Clip {
        float x, y, w;
    };
    const auto clip = [&](float x, float y) {
        const float* m = all.m;
        return Clip{x * m[0] + y * m[4] + span.z * m[8] + m[12], x * m[1] + y * m[5] + span.z * m[9] + m[13],
                    x * m[3] + y * m[7] + span.z * m[11] + m[15]};
    };
    const Clip o = clip(span.x0, span.y0), ax = clip(span.x1, span.y0), ay = clip(span.x0, span.y1),
               far = clip(span.x1, span.y1);
    // Foreshortening changes the footprint across the surface: then it keeps its levels.
    const float w = o.w;
    // Written as !(w > 0) so that NaN is refused along with zero and negative w.
    if (!(w > 0) || std::fabs(ax.w - w) > 1e-5f * w || std::fabs(ay.w - w) > 1e-5f * w ||
        std::fabs(far.w - w) > 1e-5f * w)
        return false;
    const float texelsU = (span.u1 - span.u0) * float(textureWidth);
    const float texelsV = (span.v1 - span.v0) * float(textureHeight);
    if (texelsU == 0 || texelsV == 0)
        return false;
    // Pixels a texel step in u (a) and in v (b) moves on the screen.
    const float toX = 0.5f * float(viewportWidth) / w, toY = 0.5f * float(viewportHeight) / w;
    const float ax_ = (ax.x - o.x) * toX / texelsU, ay_ = (ax.y - o.y) * toY / texelsU;
    const float bx = (ay.x - o.x) * toX / texelsV, by = (ay.y - o.y) * toY / texelsV;
    const float det = ax_ * by - bx * ay_;
    if (!(std::fabs(det) > 0))
        return false;
    // Texels a pixel step in x and in y covers (the inverse's columns), each as the sum of its
    // parts: the largest measure of a footprint GL allows for choosing the level.
    const float perPixelX = (std::fabs(by) + std::fabs(ay_)) / std::fabs(det);
    const float perPixelY = (std::fabs(bx) + std::fabs(ax_)) / std::fabs(det);
    // The slack lets a picture drawn at exactly one texel per pixel pass despite rounding.
    const float limit = 1.0f + 1e-4f;
    return perPixelX <= limit && perPixelY <= limit;
}

void Scene::render(Graphics& graphics, const RenderFlags& flags) {
    // camera takes precedence over the indexed one; with neither, graphics keeps the camera it
    // has.
    if (camera)
        graphics.setCamera(*camera);
    else if (activeCameraIndex != -1)
        graphics.setCamera(*cameras[activeCameraIndex]);
    render_(graphics, flags);
}

void Scene::preRender(Graphics& graphics, const RenderFlags& flags) {
    GraphicsContext& ctx = *graphics.context;
    // This must come first, because the tests below skip GL calls according to the cached flags.
    ctx.syncCachedStates();
    if (!ctx.depthTest) {
        gl->Enable(GL_DEPTH_TEST);
        ctx.depthTest = true;
    }
    graphics.setFaceCulling(FaceCulling_Back);
    if (!ctx.depthWrite) {
        gl->DepthMask(GL_TRUE);
        ctx.depthWrite = true;
    }
    if (ctx.blend) {
        gl->Disable(GL_BLEND);
        ctx.blend = false;
    }
    graphics.setFillMode(flags.mode > 1 ? FillMode_Wireframe : FillMode_Solid);
}

void Scene::render_(Graphics& graphics, const RenderFlags& flags) {
    preRender(graphics, flags);
    renderNodes.resize(0);
    const unsigned viewMirror = Renderable::mirroring(graphics.view);

    for (int i = 0; i < renderables.getCount(); ++i) {
        Space* node = renderables[i];
        if (!node)
            continue;
        if (node->dirtyFlags & Space::dirtyVisibility)
            node->calculateVisibilityCache_();
        if (!node->visibilityCache || !node->shown)
            continue;
        if (flags.mode == 1 && !(node->renderFlags & 1))
            continue;
        Renderable& r = *node->renderable;
        float* block = &matrices[i * matricesPerSlot];
        Matrix_float world, worldView, all;
        unsigned m = r.getModelMatrix(*node, world);
        multiply(&worldView, &graphics.view, &world);
        loadBlock(block, world);
        loadBlock(block + 16, worldView);
        // The bound is tested in view space, against the world-view matrix just stored; with
        // culling off, bit 0 is set so that the node passes. The test uses bits as they are, while
        // flagBytes has the view's mirroring XORed in, so a bit set by both the node and the view
        // cancels, as two mirrorings do.
        unsigned bits = m | (culling ? unsigned(r.bound(*graphics.frustum, blockMatrix(block + 16))) : 1u);
        flagBytes[i] = uint8_t(bits ^ viewMirror);
        if (!(bits & 3))
            continue;
        // This product comes after the cull test to spare hidden nodes the work. Their block keeps
        // old values from 32 on, but they get no RenderNode.
        multiply(&all, &graphics.projection, &worldView);
        loadBlock(block + 32, all);

        const float z = worldView.m[14];
        for (int s = 0; s < r.nSurfaces(); ++s) {
            const RenderableSurface* surface = r.surface(s);
            Material& material = *surface->material();
            if (!drawsHere(material)) {
                // Logged once per scene, not for each surface and frame.
                if (!reportedUndrawable)
                    log_scene.log_(LogLevel_ERROR,
                                   "Surfaces of material %n (a kind not drawn here) are skipped",
                                   material.name);
                reportedUndrawable = true;
                continue;
            }
            uint32_t p = material.sceneRenderPriority();
            // Adding 0x8000 makes negative priorities sort first in the top 16 bits: -1 becomes
            // 0x7FFF and 0 becomes 0x8000.
            uint64_t key = uint64_t((p + 0x8000u) & 0xFFFFu) << 48;
            bool depthOrdered = (p & 3) != 0;
            // Priority decides first, then these lower bits. depthSortForAll uses the upper half
            // of the depth key and then the slot, with lower z first for depth-ordered surfaces
            // and higher z first for the others. Without it, depth-ordered surfaces use the full
            // depth key, and the others are grouped by material, which gives drawRuns longer runs.
            if (depthSortForAll)
                key |= uint64_t(depthKey(depthOrdered ? z : -z) >> 16) << 32 | uint32_t(i);
            else if (depthOrdered)
                key |= uint64_t(depthKey(z)) << 16 | uint32_t(i & 0xFFFF);
            else
                key |= (uint64_t(material.sortHint(*graphics.context, unsigned(flags.passSelector))) << 16) |
                       uint64_t(int64_t(material.repositoryIndex));
            // A picture drawn at least at its texture's size may minify without its levels.
            bool magnified = false;
            if (const PlaneTexture* texture = material.textureAtTexCoords()) {
                TexCoordSpan span;
                magnified = surface->texCoordSpan(span) &&
                            drawnMagnified(span, all, graphics.viewport[2], graphics.viewport[3],
                                           texture->width, texture->height);
            }
            renderNodes.add(RenderNode{key, i, surface, magnified});
        }
    }

    quickSort(renderNodes.getItems(), renderNodes.getCount(), RenderNodeOrder());
    drawRuns(graphics, flags);
    // With a buffer still bound, GL would take client pointers, such as the vertex array in
    // RenderTargetFilter::filter, as offsets into it.
    gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
}

void Scene::drawRuns(Graphics& graphics, const RenderFlags& flags) {
    GraphicsContext& ctx = *graphics.context;
    const int selector = flags.passSelector;
    for (int first = 0; first < renderNodes.getCount();) {
        Material& m0 = *renderNodes[first].surface->material();
        int end = first + 1;
        bool magnified = renderNodes[first].magnified;
        for (; end < renderNodes.getCount() && sameRun(m0, *renderNodes[end].surface->material()); ++end)
            magnified = magnified && renderNodes[end].magnified;
        // The run shares one begin and its passes, so a single surface that is not magnified turns
        // this off for the whole run.
        ctx.drawsMagnified = magnified;
        // begin gives the number of passes: selector 2 and n = 3 draw passes 2, 3 and 4, and end
        // gets 5. With n at zero or below nothing is drawn and end gets selector.
        int n = m0.begin(ctx, selector);
        for (int q = selector; q < selector + n; ++q) {
            PassParameters_* parameters = m0.beginPass(ctx, q);
            for (int k = first; k < end; ++k) {
                const RenderNode& node = renderNodes[k];
                // The last argument holds the pass in its low 16 bits and the slot's flags from
                // bit 16 up, so q must stay below 0x10000.
                node.surface->render(graphics, parameters, &matrices[node.slot * matricesPerSlot],
                                     unsigned(q) | unsigned(flagBytes[node.slot]) << 16);
            }
            m0.endPass(ctx, q);
        }
        m0.end(ctx, selector + (n > 0 ? n : 0));
        ctx.drawsMagnified = false;
        first = end;
    }
}

} // namespace Qo::Fp
