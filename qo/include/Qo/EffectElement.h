#pragma once

// Effect elements: the nodes through which a model carries visual effects. The emitter node
// places a particle emitter in the tree, steps it every frame with its world matrix and warms
// it up when it is loaded or reset; the sprite node places a textured quad facing the node's
// -z axis.

#include "Qo/EmitterNode.h"
#include "Qo/ParticleEmitter.h"
#include "Qo/Renderable.h"
#include "Qo/Transformable.h"

namespace Qo {
namespace Fp {

// Type id 0x4000 (abstract: no record of its own).
class EffectElement : public TypeInfoableDerived<0x4000, Transformable, EffectElement, Space_creator> {
public:
    static constexpr const char* m_typeName = "Fp::EffectElement";
    using TypeInfoableDerived::TypeInfoableDerived;
};

// Type id 0x4001: the transformable fields, then the emitter record.
class EffectElement_ParticleEmitter
    : public TypeInfoableDerived<0x4001, EffectElement, EffectElement_ParticleEmitter,
                                 NodeCreator<EffectElement_ParticleEmitter>>,
      public Processable,
      public EmitterNode {
public:
    static constexpr const char* m_typeName = "Fp::EffectElement_ParticleEmitter";
    // A warm-up never takes more steps than this: a tiny step over a long time is stretched
    // so that the loader cannot be held for hours by one record.
    static constexpr int maxWarmUpSteps = 4096;

    EffectElement_ParticleEmitter() {}
    EffectElement_ParticleEmitter(InputStream& stream, ModelMeta& meta);

    ParticleEmitter* emitter() const { return static_cast<ParticleEmitter*>(renderable.get()); }

    // A new emitter becomes the renderable and reads its record; false (stream failed) when
    // the record is refused. The warm-up waits for resolveReferences, where the force-field
    // indices have become nodes and the node sits in its tree.
    bool load_(InputStream& stream, ModelMeta& meta);
    // Flags without bit 2 share the emitter; with it the clone gets its own (deep for all
    // bits set, else using the target meta's material at the source material's index), and
    // its meshes are cloned too when deep or with bit 1.
    Space* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;
    void copyTo_(EffectElement_ParticleEmitter& target, unsigned flags, const ModelMeta& from,
                 ModelMeta& to) const;
    // The transformable's, the processable, then the emitter's.
    void addTo(ModelMeta& meta) override;
    using Transformable::addTo;
    // The transformable's, then the force-field indices become nodes (a bad reference fails
    // the load), then the load warm-up.
    void resolveReferences(ModelMeta& meta) override;

    // ---- processable ----
    // The emitter's reset, then the warm-up.
    void reset() override;
    // One step of dt seconds at the node's world matrix.
    void process(float dt) override;
    // Steps the emitter through prewarmTime seconds in steps of prewarmStep (one step of the
    // whole time when the step is not positive).
    void warmUp();

    // ---- what the application steers ----
    void setFrozen(bool frozen) override;
    void emit(float seconds, const Matrix_float& placement) override;
    void restart() override { reset(); }
    // Whether any particle is alive.
    bool isEmitting() const override;

private:
    typedef TypeInfoableDerived<0x4001, EffectElement, EffectElement_ParticleEmitter,
                                NodeCreator<EffectElement_ParticleEmitter>>
        Base;
};

// A textured quad of width x height, centred on the node, scaled with the model matrix.
class Sprite3D : public RenderableSurface, public Renderable {
public:
    SharedPointer<Material> spriteMaterial;
    float width = 0;
    float height = 0;

    // i32 material index into the meta's table, then width and height; false (stream
    // failed) for a truncated record or an index outside the table.
    bool load(InputStream& stream, ModelMeta& meta);

    // ---- surface ----
    Material* material() const override { return spriteMaterial.get(); }
    void setMaterial(Material& material) override { spriteMaterial = &material; }
    void render(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                unsigned pass) const override;

    // ---- renderable ----
    int nSurfaces() const override { return 1; }
    const RenderableSurface* surface(int) const override { return this; }
    RenderableSurface* surface(int) override { return this; }
    // The only surface cannot go (a programming error).
    void removeSurface(int i) override;
    // The node's origin, radius half the diagonal scaled by the node's world scale.
    void getBoundingSphere(const Space& node, BoundingSphere_float& out) const override;
    // Always partly inside (3).
    int bound(const Space&, const Camera&) override { return 3; }
    int bound(const Frustum&, const Matrix_float&) const override { return 3; }
    // Never hit: 2.
    float intersectSegmentMin(const Space&, const Point3_float&, const Vector3_float&,
                              const RenderableSurface*& hit) const override {
        hit = nullptr;
        return 2;
    }
};

// Type id 0x4002: the transformable fields, then the sprite record. The sprite is part of
// the node and is its renderable.
class EffectElement_Sprite3D : public TypeInfoableDerived<0x4002, EffectElement, EffectElement_Sprite3D,
                                                          NodeCreator<EffectElement_Sprite3D>> {
public:
    static constexpr const char* m_typeName = "Fp::EffectElement_Sprite3D";
    Sprite3D sprite;

    EffectElement_Sprite3D();
    EffectElement_Sprite3D(InputStream& stream, ModelMeta& meta);
    ~EffectElement_Sprite3D() override;

    // Material and size are kept whatever the flags.
    Space* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;
    // The transformable's, then the sprite material's.
    void addTo(ModelMeta& meta) override;
    using Transformable::addTo;

private:
    typedef TypeInfoableDerived<0x4002, EffectElement, EffectElement_Sprite3D,
                                NodeCreator<EffectElement_Sprite3D>>
        Base;
};

} // namespace Fp
} // namespace Qo
