#pragma once

// The table's physics configuration as table-logic data: one TablePyhicsDescriptor (the
// class name is spelled so in every logic file) with the table-wide values and 19 material
// slots, each naming a MaterialPhysicsDescriptor. TableFactoryInterface copies the materials
// into the physics scene and gives the table-wide values the host applies.

#include "PhysicsDescriptors/SampleBase.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"

#include <cstdint>

namespace Physics {
class Scene;
}
namespace Qo::Fp {
class Model;
class Space;
class Transformable;
} // namespace Qo::Fp

#define QO_PHYSICS_FLOAT_PROPERTY(Name, Default)                                                             \
public:                                                                                                      \
    void Set##Name(const float& v) {                                                                         \
        m_##Name = v;                                                                                        \
    }                                                                                                        \
    const float& Get##Name() const {                                                                         \
        return m_##Name;                                                                                     \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    float m_##Name = Default;

#define QO_PHYSICS_SAMPLE_PROPERTY(Name)                                                                     \
public:                                                                                                      \
    void Set##Name(SampleBase* const& v) {                                                                   \
        m_##Name = v;                                                                                        \
    }                                                                                                        \
    SampleBase* const* Get##Name() const {                                                                   \
        return &m_##Name;                                                                                    \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    SampleBase* m_##Name = nullptr;

class MaterialPhysicsDescriptor : public GLTarget {
    GL_DECLARE_TARGET(MaterialPhysicsDescriptor)
public:
    ~MaterialPhysicsDescriptor() override { m_collisionParticleFxName.Clear(); }

    void SetcollisionParticleFxName(const GLStr& v) { m_collisionParticleFxName.Set(v); }
    const GLStr& GetcollisionParticleFxName() const { return m_collisionParticleFxName; }

    QO_PHYSICS_FLOAT_PROPERTY(collisionParticleThresholdVelocity, 0.0f)
    QO_PHYSICS_FLOAT_PROPERTY(RestitutionCoefficient, 0.15f)
    QO_PHYSICS_FLOAT_PROPERTY(StaticFriction, 0.12f)
    QO_PHYSICS_FLOAT_PROPERTY(KineticFriction, 0.1f)
    QO_PHYSICS_SAMPLE_PROPERTY(ContactSound_A)
    QO_PHYSICS_SAMPLE_PROPERTY(ContactSound_B)
    QO_PHYSICS_SAMPLE_PROPERTY(ContactSound_C)
    QO_PHYSICS_FLOAT_PROPERTY(SfxMinVelocity, 0.05f)
    QO_PHYSICS_FLOAT_PROPERTY(SfxMaxVelocity, 2.0f)
    QO_PHYSICS_FLOAT_PROPERTY(SfxMinVolume, 0.05f)
    QO_PHYSICS_SAMPLE_PROPERTY(RollingSfx)
    QO_PHYSICS_FLOAT_PROPERTY(RollingSfxVelocityDotNormalMax, 0.05f)
    QO_PHYSICS_FLOAT_PROPERTY(RollingSfxMinVelocity, 0.2f)
    QO_PHYSICS_FLOAT_PROPERTY(RollingSfxVolumeDelta, 1.0f)
    QO_PHYSICS_FLOAT_PROPERTY(RollingSfxMaxVolume, 0.6f)
    QO_PHYSICS_FLOAT_PROPERTY(RollingSfxPitchOffset, -0.4f)
    QO_PHYSICS_FLOAT_PROPERTY(RollingSfxPitchMultiplier, 0.8f)
    QO_PHYSICS_FLOAT_PROPERTY(RollingSfxContactNormalYMax, -0.5f)
    QO_PHYSICS_FLOAT_PROPERTY(RollingSfxDecayCounter, 100.0f)

public:
    // The scene record this material was last applied to; -1 for none.
    int32_t materialIndex = -1;

private:
    GLStr m_collisionParticleFxName;
};

GL_DECLARE_OBJECT_PVP(MaterialPhysicsDescriptor, MaterialPhysicsDescriptor)

class TablePyhicsDescriptor : public GLTarget {
    GL_DECLARE_TARGET(TablePyhicsDescriptor)
public:
    static constexpr int slotCount = 19;
    // The scene record of the first slot: 0 is no physics, 1 a sensor.
    static constexpr int firstMaterialIndex = 2;

    ~TablePyhicsDescriptor() override { m_gravity.Clear(); }

    void Setgravity(const GLStr& v) { m_gravity.Set(v); }
    const GLStr& Getgravity() const { return m_gravity; }
    template <int K> void SetSlot(MaterialPhysicsDescriptor* const& v) { m_Slots[K] = v; }
    template <int K> MaterialPhysicsDescriptor* const* GetSlot() const { return &m_Slots[K]; }
    MaterialPhysicsDescriptor* GetMaterial(int slot) const { return m_Slots[slot]; }

    QO_PHYSICS_FLOAT_PROPERTY(PhysicsSlice, 0.0012f)
    QO_PHYSICS_FLOAT_PROPERTY(BallCollisionNudgeLimit, 1.5f)

public:
    void SetNSnappingIterations(const long long& v) { m_NSnappingIterations = v; }
    const long long& GetNSnappingIterations() const { return m_NSnappingIterations; }
    void SetNBluntIterations(const long long& v) { m_NBluntIterations = v; }
    const long long& GetNBluntIterations() const { return m_NBluntIterations; }
    void SetNSeparationIterations(const long long& v) { m_NSeparationIterations = v; }
    const long long& GetNSeparationIterations() const { return m_NSeparationIterations; }

private:
    GLStr m_gravity;
    MaterialPhysicsDescriptor* m_Slots[slotCount] = {};
    long long m_NSnappingIterations = 3;
    long long m_NBluntIterations = 3;
    long long m_NSeparationIterations = 3;
};

#undef QO_PHYSICS_FLOAT_PROPERTY
#undef QO_PHYSICS_SAMPLE_PROPERTY

// The shortest physics slice a table may ask for: the longest frame a table steps (a
// fortieth of a second, as the main loop cuts frames) then runs at most 64 sub-steps.
constexpr float minPhysicsSlice = 0.025f / 64;

// What the host applies of the table descriptor, hardened: a slice that is not a finite
// number of at least minPhysicsSlice is refused with a logged error and the default kept,
// counts keep their low 32 bits clamped to 0..the bound.
struct TablePhysicsValues {
    float physicsSlice = 0.0012f;
    int32_t nSnappingIterations = 3;
    int32_t nBluntIterations = 3;
    int32_t nSeparationIterations = 3;
    float ballCollisionNudgeLimit = 1.5f;
    const GLStr* gravityNode = nullptr; // none: the table keeps its gravity
};

// The registration list of this library, in its fixed order.
const GLTypeRegistrar* PhysicsDescriptorRegistrars(int& count);

// Until the table host exists its owner sets the table model and the scene.
class TableFactoryInterface {
public:
    TablePyhicsDescriptor* physicsDescriptor = nullptr;
    Qo::Fp::Model* tableModel = nullptr;
    Physics::Scene* scene = nullptr;

    // The strict look-ups log a missing name and give null: the caller skips that element.
    Qo::Fp::Transformable* GetTransformableByName(const Qo::PureString& name);
    Qo::Fp::Space* GetSpaceByName(const Qo::PureString& name);
    Qo::Fp::Space* FindSpaceByName(const Qo::PureString& name);

    void SetPhysicsParameter(MaterialPhysicsDescriptor* descriptor, int index);
    void SetPhysicsParameters();
    // Scene values (3/3/3, 0.0012) without a descriptor.
    TablePhysicsValues GetTablePhysicsValues() const;
};
