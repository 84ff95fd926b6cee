/*
 * Gives a Space a local matrix and a list of constraints that may rewrite it. The setters write
 * into local and call transformChanged; the next read of the world matrix applies the constraints
 * if they are marked dirty and multiplies by the parent's world matrix. Constraints are loaded
 * with indices, which resolveReferences turns into owner and target pointers, so it must run
 * before a look-at has any effect. A bound look-at is also a dependent of its target, so that the
 * target's death clears the pointer.
 */
#include "Qo/Transformable.h"

#include "Qo/Fatal.h"
#include "Qo/InputStream.h"
#include "Qo/ModelMeta.h"
#include "Qo/SharedConstants.h"

#include <cmath>

QO_REGISTER_TYPE_DERIVED(0x1001, Qo::Fp::Space, Qo::Fp::Transformable, Qo::Fp::Transformable_creator)
QO_REGISTER_TYPE_ROOT(0xD000, Qo::Fp::TransformableConstraint, Qo::Fp::TransformableConstraint_creator)
QO_REGISTER_TYPE_DERIVED(0xD001, Qo::Fp::TransformableConstraint, Qo::Fp::TransformableConstraint_LookAt,
                         Qo::Fp::TransformableConstraint_LookAt_creator)

namespace Qo::Fp {

Space* Transformable_creator::create(InputStream& stream, ModelMeta& meta) const {
    return new Transformable(stream, meta);
}

Transformable::Transformable() {
    localMatrix = &local;
    local.loadIdentity();
}

Transformable::Transformable(InputStream& stream, ModelMeta& meta) : Base(stream, meta, local) {
    meta.addTransformable(*this);
    local.read_le(stream);
    // Constraint records follow the matrix in the stream until create returns null, which ends the
    // list.
    while (!stream.hasFailed()) {
        TransformableConstraint* constraint = TransformableConstraint::create(stream, meta);
        if (!constraint)
            break;
        addConstraint(*constraint);
    }
}

Transformable::~Transformable() {
    while (TransformableConstraint* constraint = firstConstraint) {
        // The head moves on before the delete, because nextConstraint lives in the object being
        // deleted.
        firstConstraint = constraint->nextConstraint;
        delete constraint;
    }
    lastConstraint = nullptr;
}

// Appends, since constraints are applied in list order. The node takes ownership and deletes the
// constraint in its destructor.
void Transformable::addConstraint(TransformableConstraint& constraint) {
    constraint.nextConstraint = nullptr;
    if (lastConstraint)
        lastConstraint->nextConstraint = &constraint;
    else
        firstConstraint = &constraint;
    lastConstraint = &constraint;
}

void Transformable::transformChanged() {
    if ((dirtyFlags & dirtyTransform) != dirtyTransform)
        setDirty_(dirtyTransform);
}

void Transformable::animatableSet(int targetSlot, float value) {
    if (targetSlot == visibilityTarget) {
        Space::animatableSet(targetSlot, value);
        return;
    }
    // Slots 0 to 2 are x, y and z of the translation row, so slot 1 writes m[13]. Other slots are
    // ignored.
    if (targetSlot < 0 || targetSlot > 2)
        return;
    local.m[12 + targetSlot] = value;
    transformChanged();
}

void Transformable::animatableSet(int, const Point3_float& value) {
    local.setTranslation(value);
    transformChanged();
}

void Transformable::animatableSet(int, const Quaternion_float& value) {
    value.setRotationAndScaleTo(local);
    transformChanged();
}

void Transformable::animatableSet(int, const Scale3_float& value) {
    for (int column = 0; column < 4; ++column) {
        local.m[column] *= value.x;
        local.m[4 + column] *= value.y;
        local.m[8 + column] *= value.z;
    }
    transformChanged();
}

void Transformable::animatableSet(int, const Matrix_float& value) {
    local = value;
    transformChanged();
}

void Transformable::animatableSet_3x3(int, const Matrix_float& value) {
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            local.m[4 * row + column] = value.m[4 * row + column];
    transformChanged();
}

// Takes twelve packed floats, three to a row: values[10] goes to m[13], the y translation. The
// fourth column of local is left as it is.
void Transformable::animatableSet_3x4(int, const float* values) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            local.m[4 * row + column] = values[3 * row + column];
    transformChanged();
}

void Transformable::addTo(MorphemeInstance&) {
    fatal("Fp::Transformable::addTo(MorphemeInstance&): not supported");
}

Space* Transformable::clone(unsigned flags, const ModelMeta&, ModelMeta&) const {
    Transformable* copy = new Transformable;
    copyTo_(*copy, flags);
    return copy;
}

void Transformable::copyTo_(Transformable& target, unsigned flags) const {
    Space::copyTo_(target, flags);
    target.local = local;
}

void Transformable::addTo(ModelMeta& meta) {
    Space::addTo(meta);
    meta.addTransformable(*this);
}

void Transformable::resolveReferences(ModelMeta& meta) {
    Space::resolveReferences(meta);
    for (TransformableConstraint* c = firstConstraint; c; c = c->nextConstraint)
        c->resolveReferences(meta);
}

void Transformable::applyConstraints() const {
    if (!firstConstraint)
        return;
    // Worked on as a copy: each constraint sees the result of the one before, while local keeps
    // its old value until the last is done.
    Matrix_float result = local;
    for (TransformableConstraint* c = firstConstraint; c; c = c->nextConstraint)
        c->apply(result);
    const_cast<Matrix_float&>(local) = result;
}

void Transformable::calculateMatrix() const {
    applyConstraints();
}

// World is local times the parent's world, with row vectors. Under a parent, the fourth column is
// set to 0, 0, 0, 1 rather than computed, and only row 3 adds the parent's translation: a local x
// of 1 under a parent scaled by 2 and moved by 5 gives 1 * 2 + 5 = 7.
void Transformable::calculateWorldMatrix_() const {
    if (dirtyFlags & dirtyConstraints) {
        // cleared first: a constraint aimed along a cycle of nodes reads this node again
        dirtyFlags &= ~dirtyConstraints;
        applyConstraints();
    }
    if (!parent) {
        worldMatrix = local;
        return;
    }
    const float* p = parent->currentWorldMatrix().m;
    const float* l = local.m;
    float* w = worldMatrix.m;
    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 3; ++c) {
            w[4 * row + c] = l[4 * row] * p[c] + l[4 * row + 1] * p[4 + c] + l[4 * row + 2] * p[8 + c];
            if (row == 3)
                w[12 + c] += p[12 + c];
        }
        w[4 * row + 3] = row == 3 ? 1.0f : 0.0f;
    }
}

// As W is local * parent's world, the product below reduces to m times the inverse of the parent's
// world. With translations only, a parent at 5 and local at 1 give W = 6; asking for 9 makes local
// 9 - 6 + 1 = 4, and 4 + 5 is 9. W must be invertible.
void Transformable::setWorldMatrix(const Matrix_float& m) {
    if (!parent) {
        local = m;
    } else {
        // (m * W^-1) * local, W this node's current world matrix (local * parent's world).
        Matrix_float inverse;
        // Comes before the read of local further down, because it may run the constraints and
        // rewrite local.
        currentWorldMatrix().getInverse(inverse);
        Matrix_float relative;
        multiply(&relative, &inverse, &m);
        Matrix_float result;
        multiply(&result, &local, &relative);
        local = result;
    }
    transformChanged();
}

// ---- constraints ----

TransformableConstraint::~TransformableConstraint() {
    if (target)
        target->removeDependent(*this);
}

void TransformableConstraint::spaceChanged() {
    const uint32_t bits = Space::dirtyWorldMatrix | Space::dirtyConstraints;
    if (owner && (owner->dirtyFlags & bits) != bits)
        owner->setDirty_(bits);
}

// The dying space has already unlinked this constraint from its list, so only the pointer is left
// to clear.
void TransformableConstraint::spaceDied(Space& space) {
    if (&space == target)
        target = nullptr;
}

TransformableConstraint* TransformableConstraint::create(InputStream& stream, ModelMeta& meta) {
    return createRecord<TransformableConstraint_creator>(m_stypeInfo, stream, Replacement::ignore, meta);
}

TransformableConstraint* TransformableConstraint_LookAt_creator::create(InputStream& stream,
                                                                        ModelMeta&) const {
    auto* constraint = new TransformableConstraint_LookAt;
    constraint->ownerIndex = stream.fread_u32();
    constraint->targetIndex = stream.fread_u32();
    return constraint;
}

// The copy carries indices instead of pointers and is bound when resolveReferences runs on its new
// meta, which must therefore list its nodes in the same order as the source meta.
TransformableConstraint* TransformableConstraint_LookAt::clone(const ModelMeta& from, ModelMeta&) const {
    auto* copy = new TransformableConstraint_LookAt;
    copy->ownerIndex = owner ? uint32_t(from.indexOfTransformable(*owner)) : ownerIndex;
    copy->targetIndex = target ? uint32_t(from.indexOfSpace(*target)) : targetIndex;
    return copy;
}

void TransformableConstraint_LookAt::resolveReferences(ModelMeta& meta) {
    // Both indices are checked before anything changes, so a bad one leaves an earlier binding in
    // place.
    if (ownerIndex >= uint32_t(meta.transformables.getCount()) ||
        targetIndex >= uint32_t(meta.spaces.getCount())) {
        meta.reportBadReference();
        return;
    }
    owner = meta.transformables[int(ownerIndex)];
    // Leaves the old target's list first, so that resolving a second time does not link this
    // constraint twice.
    if (target)
        target->removeDependent(*this);
    target = meta.spaces[int(targetIndex)];
    target->addDependent(*this);
}

namespace {

// Look-ats nested in the current thread's world-matrix computation: one whose target's world
// matrix needs another look-at, and so on.
thread_local int lookAtNesting = 0;

struct Nested {
    Nested() { ++lookAtNesting; }
    ~Nested() { --lookAtNesting; }
};

} // namespace

void TransformableConstraint_LookAt::apply(Matrix_float& local) {
    // a file may chain look-ats node after node: past the bound the matrix stays as it is,
    // so that the chain cannot exhaust the stack
    if (!target || !owner || lookAtNesting >= Constants::modelMaxDepth)
        return;
    // Counted before the world matrices are fetched, since those calls can lead into apply again
    // for other look-ats.
    const Nested nested;
    const Point3_float t = target->currentWorldMatrix().getTranslation();
    Point3_float e = local.getTranslation();
    const Matrix_float* parentWorld = owner->parent ? &owner->parent->currentWorldMatrix() : nullptr;
    if (parentWorld)
        e = parentWorld->transform(e);
    // Points from the target to the node, both in world space, so row 2 ends up facing away from
    // the target.
    Vector3_float v = e - t;
    v *= 1.0f / std::sqrt(v.dot(v));
    if (parentWorld) {
        Matrix_float inverse;
        parentWorld->getInverse(inverse);
        // the inverse carries the parent's scale: normalised again so that the axes stay unit
        v = inverse.transform(v).getNormalized();
    }
    // x lies in the xz plane at right angles to v, and y is v cross x: v = (0, 0, 1) gives x = (1,
    // 0, 0) and y = (0, 1, 0). With v straight up or down the divisor would be zero, so x keeps
    // its default.
    Vector3_float x(1, 0, 0);
    if (v.z != 0 || v.x != 0) {
        const float k = 1.0f / std::sqrt(v.x * v.x + v.z * v.z);
        x = Vector3_float(v.z * k, 0, -v.x * k);
    }
    const Vector3_float y(v.y * x.z, v.z * x.x - v.x * x.z, -v.y * x.x);
    // Translation stays as it was; a scale held in these three rows is replaced by unit axes.
    local.setRow3(0, x);
    local.setRow3(1, y);
    local.setRow3(2, v);
}

} // namespace Qo::Fp
