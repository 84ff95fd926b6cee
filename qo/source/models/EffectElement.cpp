/*
 * Two scene nodes that draw effects: one drives a particle emitter, the other a flat textured
 * quad. Both hand their drawable to the base class through the renderable pointer, which the
 * emitter node fills with a heap object and the sprite node with its own member. An emitter node
 * is loaded, has its force fields resolved, is run ahead by its prewarm time, and then advances
 * with every process call, placed by the node's current world matrix.
 */
#include "Qo/EffectElement.h"

#include <cmath>

#include "Qo/Bounds.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Fatal.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/InputStream.h"
#include "Qo/Material.h"
#include "Qo/Mesh.h"
#include "Qo/ModelMeta.h"

namespace Qo::Fp {

// ---- the emitter node ----

EffectElement_ParticleEmitter::EffectElement_ParticleEmitter(InputStream& stream, ModelMeta& meta)
    : Base(stream, meta) {
    load_(stream, meta);
}

bool EffectElement_ParticleEmitter::load_(InputStream& stream, ModelMeta& meta) {
    // The node takes the emitter before reading it, so a failed read returns false with the partly
    // filled emitter still held by renderable.
    ParticleEmitter* fresh = new ParticleEmitter;
    renderable = fresh;
    return fresh->load(stream, meta);
}

Space* EffectElement_ParticleEmitter::clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const {
    auto* copy = new EffectElement_ParticleEmitter;
    copyTo_(*copy, flags, from, to);
    return copy;
}

// Without bit 4 in flags both nodes share one emitter, so processing either node moves the same
// particles. With bit 4 the target gets its own emitter, and all bits set asks for a deep copy.
void EffectElement_ParticleEmitter::copyTo_(EffectElement_ParticleEmitter& target, unsigned flags,
                                            const ModelMeta& from, ModelMeta& to) const {
    Transformable::copyTo_(target, flags);
    ParticleEmitter* source = emitter();
    if (!source)
        return;
    if (!(flags & 4u)) {
        target.renderable = renderable;
        return;
    }
    const bool deep = flags == 0xFFFFFFFFu;
    ParticleEmitter* copy = new ParticleEmitter;
    target.renderable = copy;
    source->cloneInto(deep, *copy);
    // A copy that is not deep takes the material in the same slot of the target model: index 3 in
    // from becomes to.materials[3]. When the material is not found or the slot is empty, the copy
    // keeps whatever cloneInto gave it.
    if (!deep) {
        if (Material* own = source->material()) {
            const int index = from.index(*own);
            if (index >= 0 && index < to.materials.getCount() && to.materials[index])
                copy->setMaterial(*to.materials[index]);
        }
    }
    // Flags of 4 leave the meshes as cloneInto set them, while 6 also clones each one. The loop
    // variable is a reference, so the clone replaces the pointer inside the copy.
    if (deep || (flags & 2u))
        for (SharedPointer<Mesh>& mesh : copy->meshes)
            if (mesh)
                mesh = mesh->clone(flags, from, to);
}

void EffectElement_ParticleEmitter::addTo(ModelMeta& meta) {
    Transformable::addTo(meta);
    Processable::addTo(meta);
    if (ParticleEmitter* e = emitter())
        e->addTo(meta);
}

// Force fields have to be resolved before the warm-up, because the warm-up already simulates and
// would otherwise run without them. A failed lookup is reported and skips the warm-up.
void EffectElement_ParticleEmitter::resolveReferences(ModelMeta& meta) {
    Transformable::resolveReferences(meta);
    ParticleEmitter* e = emitter();
    if (!e)
        return;
    if (!e->resolveForceFields(meta)) {
        meta.reportBadReference();
        return;
    }
    warmUp();
}

void EffectElement_ParticleEmitter::reset() {
    if (ParticleEmitter* e = emitter()) {
        e->reset();
        warmUp();
    }
}

void EffectElement_ParticleEmitter::process(float dt) {
    if (ParticleEmitter* e = emitter())
        e->process(dt, currentWorldMatrix());
}

void EffectElement_ParticleEmitter::warmUp() {
    ParticleEmitter* e = emitter();
    if (!e)
        return;
    const float total = e->prewarmTime;
    // The negated comparison also turns away NaN, and an infinite time would never be reached.
    if (!(total > 0) || !std::isfinite(total))
        return;
    float step = e->prewarmStep;
    if (!(step > 0))
        step = total;
    // A step that is too fine is stretched to keep the step count bounded, at the cost of a
    // coarser simulation.
    if (total / step > float(maxWarmUpSteps))
        step = total / float(maxWarmUpSteps);
    float t = 0;
    // The extra round takes up the remainder that rounding can leave after maxWarmUpSteps
    // additions.
    for (int n = 0; n < maxWarmUpSteps + 1; ++n) {
        float next = t + step;
        // A sum that cannot grow any more takes the rest in one step.
        if (next > total || next <= t)
            next = total;
        e->process(next - t, currentWorldMatrix());
        t = next;
        if (t >= total)
            break;
    }
}

void EffectElement_ParticleEmitter::setFrozen(bool frozen) {
    if (ParticleEmitter* e = emitter())
        e->animatableSet(0, frozen);
}

// Advances the emitter at a placement given by the caller instead of the node's own world matrix.
void EffectElement_ParticleEmitter::emit(float seconds, const Matrix_float& placement) {
    if (ParticleEmitter* e = emitter())
        e->process(seconds, placement);
}

bool EffectElement_ParticleEmitter::isEmitting() const {
    ParticleEmitter* e = emitter();
    return e && e->particleCount > 0;
}

// ---- the sprite ----

bool Sprite3D::load(InputStream& stream, ModelMeta& meta) {
    // Read as unsigned but kept signed, so 0xFFFFFFFF becomes -1 and fails the range check below.
    const int32_t index = int32_t(stream.fread_u32());
    width = stream.fread_float();
    height = stream.fread_float();
    if (stream.hasFailed())
        return false;
    if (index < 0 || index >= meta.materials.getCount() || !meta.materials[index]) {
        stream.reportCorrupt();
        return false;
    }
    spriteMaterial = meta.materials[index].get();
    return true;
}

void Sprite3D::render(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                      unsigned pass) const {
    Material* m = material();
    if (!m || !parameters || !matrices)
        return;
    // The immediate-mode calls have no GL behind them here: the four vertices go from a
    // client-side array, texture coordinate, normal and position per vertex.
    const float s =
        std::sqrt(matrices[0] * matrices[0] + matrices[4] * matrices[4] + matrices[8] * matrices[8]);
    // The quad is centred on the origin, so each side gets half the scaled size: width 2 at scale
    // 3 spans -3 to 3.
    const float x = 0.5f * s * width;
    const float y = 0.5f * s * height;
    const float vertices[4][8] = {{0, 1, 0, 0, -1, -x, -y, 0},
                                  {1, 1, 0, 0, -1, x, -y, 0},
                                  {0, 0, 0, 0, -1, -x, y, 0},
                                  {1, 0, 0, 0, -1, x, y, 0}};
    const int locations[3] = {parameters->attributes[PassParameters_::Attribute_Tex0],
                              parameters->attributes[PassParameters_::Attribute_Normal],
                              parameters->attributes[PassParameters_::Attribute_Pos]};
    const int offsets[3] = {0, 2, 5};
    const int sizes[3] = {2, 3, 3};
    // With no buffer bound, GL takes the attribute pointers as client memory addresses rather than
    // buffer offsets.
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
    unsigned mask = 0;
    for (int a = 0; a < 3; ++a) {
        // GL gives -1 for an attribute the shader does not use. Locations 0, 3 and 5 would give a
        // mask of 41.
        if (locations[a] < 0 || locations[a] >= 16)
            continue;
        gl->VertexAttribPointer(GLuint(locations[a]), sizes[a], GL_FLOAT, GL_FALSE, sizeof(vertices[0]),
                                &vertices[0][offsets[a]]);
        mask |= 1u << locations[a];
    }
    graphics.setVertexAttribArrayEnable(mask);
    m->setPass(graphics, parameters, matrices, pass);
    graphics.context->prepareDraw();
    gl->DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void Sprite3D::removeSurface(int) {
    fatal("Sprite3D::removeSurface: a sprite keeps its only surface");
}

// The radius is half the scaled diagonal, which covers the quad however it is turned: 3 by 4 at
// scale 1 gives 2.5.
void Sprite3D::getBoundingSphere(const Space& node, BoundingSphere_float& out) const {
    const Matrix_float& m = node.currentWorldMatrix();
    const float scale = std::sqrt(m(0, 0) * m(0, 0) + m(0, 1) * m(0, 1) + m(0, 2) * m(0, 2));
    out = BoundingSphere_float(Point3_float(m(3, 0), m(3, 1), m(3, 2)),
                               0.5f * scale * std::sqrt(width * width + height * height));
}

// The sprite is a member, not a heap object, so the node takes a reference of its own before
// renderable points at it. The destructor undoes both steps in reverse order.
EffectElement_Sprite3D::EffectElement_Sprite3D() {
    sprite.addOwnerReference();
    renderable = &sprite;
}

EffectElement_Sprite3D::EffectElement_Sprite3D(InputStream& stream, ModelMeta& meta) : Base(stream, meta) {
    sprite.addOwnerReference();
    renderable = &sprite;
    sprite.load(stream, meta);
}

EffectElement_Sprite3D::~EffectElement_Sprite3D() {
    // The sprite is part of the node: it leaves the renderable pointer before it dies.
    renderable = nullptr;
    sprite.dropOwnerReference();
}

// The material is shared with the source whatever the flags say, and neither model is consulted.
Space* EffectElement_Sprite3D::clone(unsigned flags, const ModelMeta&, ModelMeta&) const {
    auto* copy = new EffectElement_Sprite3D;
    copyTo_(*copy, flags);
    if (Material* m = sprite.material())
        copy->sprite.setMaterial(*m);
    copy->sprite.width = sprite.width;
    copy->sprite.height = sprite.height;
    return copy;
}

void EffectElement_Sprite3D::addTo(ModelMeta& meta) {
    Transformable::addTo(meta);
    if (Material* m = sprite.material())
        m->addTo(meta);
}

} // namespace Qo::Fp

QO_REGISTER_TYPE_DERIVED(0x4000, Qo::Fp::Transformable, Qo::Fp::EffectElement, Qo::Fp::Space_creator)
QO_REGISTER_TYPE_DERIVED(0x4001, Qo::Fp::EffectElement, Qo::Fp::EffectElement_ParticleEmitter,
                         Qo::Fp::NodeCreator<Qo::Fp::EffectElement_ParticleEmitter>)
QO_REGISTER_TYPE_DERIVED(0x4002, Qo::Fp::EffectElement, Qo::Fp::EffectElement_Sprite3D,
                         Qo::Fp::NodeCreator<Qo::Fp::EffectElement_Sprite3D>)
