#pragma once

// The render list of one view: the nodes that draw, the cameras and lights of the view.
// Every frame it culls the nodes against the camera's frustum, computes their matrices,
// sorts their surfaces by a 64-bit key (material priority, then depth or material, then the
// node's slot) and draws runs of surfaces with equal materials pass by pass. It owns nothing
// it lists: models are removed from it before they are destroyed.

#include <cstdint>

#include "Qo/Array.h"

namespace Qo {

class Graphics;
class GraphicsContext;
struct Matrix_float;
class UpdateableGraphicsResource;
class UploadRepository;

// What the caller asks of one render.
struct RenderFlags {
    int32_t mode = 0; // 0 normal; 1 only nodes with render-flag bit 0; above 1 wireframe
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    int32_t passSelector = 0; // the first material pass
};

namespace Fp {

class Camera;
class Light;
class Model;
class RenderableSurface;
class Space;
struct TexCoordSpan;

class Scene {
public:
    // A slot's flag-byte bits: bound result in bits 0-1, mirroring in bit 2.
    static constexpr int matricesPerSlot = 48;

    struct RenderNode {
        uint64_t key;
        int32_t slot;
        const RenderableSurface* surface;
        bool magnified; // its material's texture drawn with a texel over a pixel or more
    };

    bool culling = true;
    int32_t depthSortForAll = 0;
    DynamicArray<Camera*> cameras;
    DynamicArray<Space*> renderables; // null: a free slot
    DynamicArray<uint8_t> flagBytes;
    DynamicArray<float> matrices;
    DynamicArray<RenderNode> renderNodes;
    DynamicArray<Light*> lights;
    DynamicArray<UpdateableGraphicsResource*> updateableResources; // refreshed once per frame
    Camera* camera = nullptr;                                      // the explicit camera
    int32_t activeCameraIndex = -1;
    // Surfaces of material kinds that have no pass operations here (shader materials,
    // exporter effect materials) are not drawn; the first one is reported.
    bool reportedUndrawable = false;

    Scene() {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Reserves room for the model's renderable nodes, then adds every node in node order.
    void add(Model& model);
    // The same for the nodes whose user flags share a bit with the mask.
    void add_userFlagContains(Model& model, unsigned mask);
    void remove(Model& model);

    // Into the first free slot, else appended.
    void addRenderable(Space& node);
    // Frees the first slot holding the node; nothing when absent.
    void removeRenderable(Space& node);
    void reserveRenderables(int n);

    // The camera's index; appended when not there yet.
    int add(Camera& camera);
    // Later cameras move down; the active index stays. An absent camera logs an error.
    void remove(Camera& camera);
    // Appended, duplicates included.
    void add(Light& light);
    // Its first entry; an absent light logs an error.
    void remove(Light& light);

    // Appended when not listed yet / its entry removed (renderables that own such a resource).
    void addUpdateableResource(UpdateableGraphicsResource& resource);
    void removeUpdateableResource(UpdateableGraphicsResource& resource);
    // Once per frame before rendering: every updateable resource's updateOn.
    void updateOn(GraphicsContext& context);

    // The explicit camera, else the active one, else the state's camera; then render_.
    void render(Graphics& graphics, const RenderFlags& flags);
    void render_(Graphics& graphics, const RenderFlags& flags);
    void preRender(Graphics& graphics, const RenderFlags& flags);

    // Every surface of every renderable, in slot and surface order, then every updateable
    // resource.
    void addTo(UploadRepository& repository);
    void upload(GraphicsContext& context, bool flag);
    void removeFrom(GraphicsContext& context);

    // The sort key's depth part: grows with z.
    static uint32_t depthKey(float z);
    // Whether a texture of that size on a surface of that span, drawn through the model x view x
    // projection matrix into a viewport of that size, covers a pixel or more with every texel in
    // both screen directions: no pixel would reach a smaller mip level. Only a flat surface seen
    // without foreshortening qualifies (its depth the same at every corner), and the measure takes
    // the largest footprint GL's level choice allows, so a turned surface needs some margin.
    static bool drawnMagnified(const TexCoordSpan& span, const Matrix_float& modelViewProjection,
                               int viewportWidth, int viewportHeight, int textureWidth, int textureHeight);

private:
    // Every node, or those whose user flags share a bit with the mask.
    void addNodes(Model& model, bool all, unsigned mask);

    void drawRuns(Graphics& graphics, const RenderFlags& flags);
};

} // namespace Fp
} // namespace Qo
