/*
 * Registers the two descriptor types with their property names and defaults, then turns a loaded
 * descriptor into values the physics uses. SetPhysicsParameters walks the table's slots and hands
 * each material to SetPhysicsParameter, which fills one scene record, while GetTablePhysicsValues
 * returns the table-wide values for the caller to apply. Sound handles are copied as plain
 * numbers, so the samples must have theirs from the sound manager before the materials are
 * applied. With the scene, model or descriptor pointer null, the methods that need it do nothing
 * or give null or defaults.
 */
#include "PhysicsDescriptors/PhysicsDescriptors.h"

#include "Physics/GameBall.h"
#include "Physics/Scene.h"
#include "Qo/Model.h"
#include "Qo/SharedConstants.h"
#include "Qo/Transformable.h"

#include <cmath>
#include <initializer_list>

GL_IMPLEMENT_TARGET(MaterialPhysicsDescriptor)

void MaterialPhysicsDescriptor::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    using M = MaterialPhysicsDescriptor;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "MaterialPhysicsDescriptor", &M::Create, false);
    // None of these values is saved: flags 0.
    static GLGeometryPVPBall fxName;
    desc.AddProperty<&M::SetcollisionParticleFxName, &M::GetcollisionParticleFxName>(
        "collisionParticleFxName", &fxName, 0);
// The braces give each use its own provider, static because the description is handed its address.
// The defaults repeat the member initialisers in the header and have to be changed together with
// them. M comes from the enclosing function, so the macro also serves the table descriptor below.
#define QO_FLOAT(Name, Default)                                                                              \
    {                                                                                                        \
        static GLFloatPVP provider(Default);                                                                 \
        desc.AddProperty<&M::Set##Name, &M::Get##Name>(#Name, &provider, 0);                                 \
    }
#define QO_SAMPLE(Name)                                                                                      \
    {                                                                                                        \
        static GLObjectPVPSampleBase provider;                                                               \
        desc.AddProperty<&M::Set##Name, &M::Get##Name>(#Name, &provider, 0);                                 \
    }
    QO_FLOAT(collisionParticleThresholdVelocity, 0.0f)
    QO_FLOAT(RestitutionCoefficient, 0.15f)
    QO_FLOAT(StaticFriction, 0.12f)
    QO_FLOAT(KineticFriction, 0.1f)
    QO_SAMPLE(ContactSound_A)
    QO_SAMPLE(ContactSound_B)
    QO_SAMPLE(ContactSound_C)
    QO_FLOAT(SfxMinVelocity, 0.05f)
    QO_FLOAT(SfxMaxVelocity, 2.0f)
    QO_FLOAT(SfxMinVolume, 0.05f)
    QO_SAMPLE(RollingSfx)
    QO_FLOAT(RollingSfxVelocityDotNormalMax, 0.05f)
    QO_FLOAT(RollingSfxMinVelocity, 0.2f)
    QO_FLOAT(RollingSfxVolumeDelta, 1.0f)
    QO_FLOAT(RollingSfxMaxVolume, 0.6f)
    QO_FLOAT(RollingSfxPitchOffset, -0.4f)
    QO_FLOAT(RollingSfxPitchMultiplier, 0.8f)
    QO_FLOAT(RollingSfxContactNormalYMax, -0.5f)
    QO_FLOAT(RollingSfxDecayCounter, 100.0f)
#undef QO_SAMPLE
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(TablePyhicsDescriptor)

namespace {

// The slots in registration order; slot k fills scene record 2 + k.
const char* const slotNames[TablePyhicsDescriptor::slotCount] = {
    "Plastic",    "Rubber",   "Arms",     "Glass",     "Metal",       "BluntPlastic", "BluntRubber",
    "BluntMetal", "Blunt",    "Wood",     "BluntWood", "RampPlastic", "RampMetal",    "SuperRubber",
    "SpecMat1",   "SpecMat2", "SpecMat3", "SpecMat4",  "SpecMat5"};

// A recursion instead of a loop, because the slot number is a template argument of the accessors;
// each instantiation also gets its own static provider. The constexpr test ends it at K = 19,
// where slotNames[K] would already be outside the array.
template <int K> void addSlots(GLTargetDesc& desc) {
    if constexpr (K < TablePyhicsDescriptor::slotCount) {
        static GLObjectPVPMaterialPhysicsDescriptor provider;
        desc.AddProperty<&TablePyhicsDescriptor::SetSlot<K>, &TablePyhicsDescriptor::GetSlot<K>>(
            slotNames[K], &provider, 0);
        addSlots<K + 1>(desc);
    }
}

// The low 32 bits of a count, clamped to what one sub-step can afford.
int32_t iterationCount(long long v) {
    // 4294967301 is 2^32 + 5 and gives 5; -1 has a negative low half and gives 0. 2147483648 also
    // reads as negative here and gives 0, not the upper bound.
    const int32_t low = int32_t(uint32_t(uint64_t(v)));
    if (low < 0)
        return 0;
    return low > Qo::Constants::Physics::maxIterations ? Qo::Constants::Physics::maxIterations : low;
}

} // namespace

void TablePyhicsDescriptor::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    using M = TablePyhicsDescriptor;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "TablePyhicsDescriptor", &M::Create, false);
    static GLGeometryPVPTable gravity;
    desc.AddProperty<&M::Setgravity, &M::Getgravity>("gravity", &gravity, 0);
    addSlots<0>(desc);
    QO_FLOAT(PhysicsSlice, 0.0012f)
    static GLInt64PVP snapping(3), blunt(3), separation(3);
    desc.AddProperty<&M::SetNSnappingIterations, &M::GetNSnappingIterations>("NSnappingIterations", &snapping,
                                                                             0);
    desc.AddProperty<&M::SetNBluntIterations, &M::GetNBluntIterations>("NBluntIterations", &blunt, 0);
    desc.AddProperty<&M::SetNSeparationIterations, &M::GetNSeparationIterations>("NSeparationIterations",
                                                                                 &separation, 0);
    QO_FLOAT(BallCollisionNudgeLimit, 1.5f)
    GLTarget::RegisterTarget(&desc);
}
#undef QO_FLOAT

// ---- TableFactoryInterface ----

Qo::Fp::Transformable* TableFactoryInterface::GetTransformableByName(const Qo::PureString& name) {
    Qo::Fp::Space* s = GetSpaceByName(name);
    // The kind is tested before the cast, since a static_cast checks nothing at run time: a space
    // of another kind gives null just like a missing one.
    if (!s || !s->getTypeInfo().isKindOf(Qo::Fp::Transformable::m_stypeInfo))
        return nullptr;
    return static_cast<Qo::Fp::Transformable*>(s);
}

Qo::Fp::Space* TableFactoryInterface::GetSpaceByName(const Qo::PureString& name) {
    return tableModel ? tableModel->getSpaceByName(name) : nullptr;
}

Qo::Fp::Space* TableFactoryInterface::FindSpaceByName(const Qo::PureString& name) {
    return tableModel ? tableModel->findSpaceByName(name) : nullptr;
}

// Fills one scene record from one material. An empty slot, a missing scene or an index outside the
// records changes nothing, so callers need no test of their own.
void TableFactoryInterface::SetPhysicsParameter(MaterialPhysicsDescriptor* d, int index) {
    if (!d || !scene || index < 0 || index >= Qo::Constants::Physics::materialCount)
        return;
    // A material used by several slots ends up with the highest of their records here, because
    // SetPhysicsParameters goes through the slots in ascending order.
    d->materialIndex = index;
    Physics::MaterialProperties& m = scene->materials[index];
    m.restitution = d->GetRestitutionCoefficient();
    m.staticFriction = d->GetStaticFriction();
    m.kineticFriction = d->GetKineticFriction();
    bool sounding = false;
    for (SampleBase* s : {*d->GetContactSound_A(), *d->GetContactSound_B(), *d->GetContactSound_C()}) {
        if (!s)
            continue;
        sounding = true;
        // A table applying one material to a record many times cannot run past the handles.
        if (m.contactSfxCount >= 0 &&
            m.contactSfxCount < int32_t(sizeof m.contactSfx / sizeof m.contactSfx[0]))
            m.contactSfx[m.contactSfxCount++] = s->GetSfx();
    }
    // Without a contact sample the record keeps the velocity range and volume it had.
    if (sounding) {
        m.sfxMinVelocity = d->GetSfxMinVelocity();
        m.sfxMaxVelocity = d->GetSfxMaxVelocity();
        const float span = m.sfxMaxVelocity - m.sfxMinVelocity;
        // The reciprocal of the velocity range: the defaults 0.05 and 2.0 span 1.95 and give about
        // 0.513. An empty or NaN range gives 0 instead of a division by zero.
        m.sfxVelocityScale = std::fabs(span) > 1e-10f ? 1.0f / span : 0.0f;
        m.sfxMinVolume = d->GetSfxMinVolume();
    }
    if (SampleBase* rolling = *d->GetRollingSfx()) {
        m.rollingSfx = rolling->GetSfx();
        m.rollingSfxVelocityDotNormalMax = d->GetRollingSfxVelocityDotNormalMax();
        m.rollingSfxMinVelocity = d->GetRollingSfxMinVelocity();
        m.rollingSfxVolumeDelta = d->GetRollingSfxVolumeDelta();
        m.rollingSfxMaxVolume = d->GetRollingSfxMaxVolume();
        m.rollingSfxPitchOffset = d->GetRollingSfxPitchOffset();
        m.rollingSfxPitchMultiplier = d->GetRollingSfxPitchMultiplier();
        m.rollingSfxContactNormalYMax = d->GetRollingSfxContactNormalYMax();
        // Truncated toward zero after adding one half; out-of-range values saturate.
        const float decay = d->GetRollingSfxDecayCounter() + 0.5f;
        // 100.0 becomes 100.5 and then 100; -2.7 becomes -2.2 and then -2. NaN is unequal to
        // itself and gives 0. The limits are tested before the cast because converting a float
        // outside the int32_t range is undefined behaviour.
        m.rollingSfxDecayCount = !(decay == decay)         ? 0
                                 : decay >= 2147483647.0f  ? 2147483647
                                 : decay <= -2147483648.0f ? int32_t(-2147483647 - 1)
                                                           : int32_t(decay);
    }
}

void TableFactoryInterface::SetPhysicsParameters() {
    if (!physicsDescriptor)
        return;
    // Slots 0 to 18 go to records 2 to 20; a slot without a material is passed on as null and
    // skipped there.
    for (int k = 0; k < TablePyhicsDescriptor::slotCount; ++k)
        SetPhysicsParameter(physicsDescriptor->GetMaterial(k), TablePyhicsDescriptor::firstMaterialIndex + k);
}

TablePhysicsValues TableFactoryInterface::GetTablePhysicsValues() const {
    TablePhysicsValues v;
    const TablePyhicsDescriptor* d = physicsDescriptor;
    if (!d)
        return v;
    const float slice = d->GetPhysicsSlice();
    // minPhysicsSlice is 0.000390625. A slice of 0.0001 would cut a frame of 0.025 s into 250
    // sub-steps and is refused; the default 0.0012 needs about 21. NaN and infinity fail isfinite.
    if (std::isfinite(slice) && slice >= minPhysicsSlice)
        v.physicsSlice = slice;
    else if (Physics::log_physics.isEnabled(Qo::LogLevel_ERROR)) {
        const Qo::FormatParameter values[3] = {slice, minPhysicsSlice, v.physicsSlice};
        Physics::log_physics.logArray_(Qo::LogLevel_ERROR,
                                       "Table physics: PhysicsSlice %n refused (at least %n); it stays %n", 3,
                                       values);
    }
    v.nSnappingIterations = iterationCount(d->GetNSnappingIterations());
    v.nBluntIterations = iterationCount(d->GetNBluntIterations());
    v.nSeparationIterations = iterationCount(d->GetNSeparationIterations());
    v.ballCollisionNudgeLimit = d->GetBallCollisionNudgeLimit();
    // Points at the descriptor's own string rather than a copy, so it is valid only as long as the
    // descriptor lives. An empty name leaves it null.
    if (d->Getgravity().getLength() > 0)
        v.gravityNode = &d->Getgravity();
    return v;
}
