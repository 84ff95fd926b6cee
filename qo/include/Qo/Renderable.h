#pragma once

// The interfaces that connect nodes to drawing and to per-frame work: a renderable is what a
// node draws, made of surfaces with one material each; a processable runs every frame.

#include "Qo/GraphicsResource.h"
#include "Qo/VSharedObject.h"

namespace Qo {

class Graphics;
class IString;
class Material;
class ModelMeta;
class PureString;
struct BoundingSphere_float;
struct Matrix_float;
struct PassParameters_;
struct Point3_float;
struct Vector3_float;

namespace Fp {

class Camera;
class Frustum;
class Scene;
class Space;

// Names of nodes and materials compare by length and bytes; a name without text matches a
// null or empty one.
bool namesMatch(const IString& name, const PureString& wanted);

// One drawable part of a renderable; its GPU life follows its material's.
class RenderableSurfaceBase : public GraphicsResource {
public:
    // Lets the context update its managers, then uploads the material with the flag.
    void upload(GraphicsContext& context, bool flag) override;
    void removeFrom(GraphicsContext& context) override;
    virtual Material* material() const = 0;
    virtual void setMaterial(Material& material) = 0;
};

// A flat surface whose first texture coordinates follow its model axes: u goes linearly from
// u0 at x = x0 to u1 at x = x1, v from v0 at y = y0 to v1 at y = y1, every vertex at depth z.
struct TexCoordSpan {
    float x0, x1, y0, y1, z;
    float u0, u1, v0, v1;
};

class RenderableSurface : public RenderableSurfaceBase {
public:
    // The surface's span when it is such a surface and its vertices are at hand (false else).
    virtual bool texCoordSpan(TexCoordSpan& out) const {
        (void)out;
        return false;
    }
    // matrices: the world, world x view and world x view x projection matrices, row by row;
    // pass: the pass index in bits 0-15, the renderable's flag byte in bits 16-23.
    virtual void render(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                        unsigned pass) const = 0;
};

// What a node draws; shared between the nodes of copies of a model.
class Renderable : public VSharedObject {
public:
    // getModelMatrix's answer for a mirroring matrix.
    static constexpr unsigned mirrored = 4;

    Renderable() {}
    ~Renderable() override {}

    virtual int nSurfaces() const = 0;
    virtual const RenderableSurface* surface(int i) const = 0;
    virtual RenderableSurface* surface(int i) = 0;
    virtual void removeSurface(int i) = 0;
    // The first surface whose material has the name; null, with an error naming it logged,
    // when none has (a downloaded model may lack it, so callers check).
    virtual const RenderableSurface* getSurfaceByMaterialName(const PureString& name) const;
    virtual RenderableSurface* getSurfaceByMaterialName(const PureString& name);
    virtual void getBoundingSphere(const Space& node, BoundingSphere_float& out) const = 0;
    virtual int bound(const Space& node, const Camera& camera) = 0;
    // 0 outside, 1 inside, 3 partly inside.
    virtual int bound(const Frustum& frustum, const Matrix_float& modelView) const = 0;
    // The nearest hit parameter in [0, 1] and the surface hit; 2 for a miss.
    virtual float intersectSegmentMin(const Space& node, const Point3_float& start,
                                      const Vector3_float& direction,
                                      const RenderableSurface*& hit) const = 0;
    // The node as one of the scene's renderables.
    virtual void addTo(Space& node, Scene& scene);
    virtual void removeFrom(Space& node, Scene& scene);
    // The node's world matrix (brought up to date first); mirrored when it mirrors, else 0.
    virtual unsigned getModelMatrix(const Space& node, Matrix_float& out) const;
    // mirrored when the 3x3 part's determinant is negative, else 0.
    static unsigned mirroring(const Matrix_float& m);
};

// A node part that runs every frame.
class Processable {
public:
    virtual ~Processable() {}
    virtual void initialize() {}
    virtual void reset() = 0;
    virtual void process(float dt) = 0;
    // The camera is for kinds that skip work out of sight; the base ignores it.
    virtual void processVisible(float dt, const Camera& camera) {
        (void)camera;
        process(dt);
    }
    void addTo(ModelMeta& meta);
};

} // namespace Fp
} // namespace Qo
