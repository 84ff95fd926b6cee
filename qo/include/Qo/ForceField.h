#pragma once

// Force fields: nodes of a model that accelerate particles. As transformable nodes, their
// animation moves, turns and scales their effect. Each adds to the particles' force and
// changes nothing else.

#include "Qo/Particle.h"
#include "Qo/Transformable.h"

namespace Qo {
namespace Fp {

// Type id 0xA000 (abstract: no record of its own).
class ForceField : public TypeInfoableDerived<0xA000, Transformable, ForceField, Space_creator> {
public:
    static constexpr const char* m_typeName = "Fp::ForceField";

    using TypeInfoableDerived::TypeInfoableDerived;

    // A world-space particle.
    virtual void affect(Particle& particle) = 0;
    virtual void affect(Particle* particles, int count);
    // A particle in the emitter's space; inverse is emitterMatrix's inverse.
    virtual void affect(const Matrix_float& emitterMatrix, const Matrix_float& inverse,
                        Particle& particle) = 0;
    virtual void affect(const Matrix_float& emitterMatrix, const Matrix_float& inverse, Particle* particles,
                        int count);
};

// Type id 0xA001: a uniform acceleration, turned and scaled with the node.
class ForceField_Constant
    : public TypeInfoableDerived<0xA001, ForceField, ForceField_Constant, NodeCreator<ForceField_Constant>> {
public:
    static constexpr const char* m_typeName = "Fp::ForceField_Constant";
    Vector3_float vector;

    ForceField_Constant() {}
    ForceField_Constant(InputStream& stream, ModelMeta& meta);

    void affect(Particle& particle) override;
    void affect(Particle* particles, int count) override;
    void affect(const Matrix_float& emitterMatrix, const Matrix_float& inverse, Particle& particle) override;
    void affect(const Matrix_float& emitterMatrix, const Matrix_float& inverse, Particle* particles,
                int count) override;
    Space* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;

private:
    Vector3_float worldVector() const;
};

// Type id 0xA002: loads its strength; no model relies on its effect, so it adds nothing.
class ForceField_PointQuadraticDecay
    : public TypeInfoableDerived<0xA002, ForceField, ForceField_PointQuadraticDecay,
                                 NodeCreator<ForceField_PointQuadraticDecay>> {
public:
    static constexpr const char* m_typeName = "Fp::ForceField_PointQuadraticDecay";
    uint32_t strength = 0; // the stored word

    ForceField_PointQuadraticDecay() {}
    ForceField_PointQuadraticDecay(InputStream& stream, ModelMeta& meta);

    void affect(Particle&) override {}
    void affect(Particle*, int) override {}
    void affect(const Matrix_float&, const Matrix_float&, Particle&) override {}
    void affect(const Matrix_float&, const Matrix_float&, Particle*, int) override {}
};

// Type id 0xA003: a pull toward the node's origin fading as e^(-r decay) (a push for a
// negative strength).
class ForceField_PointExponentialDecay
    : public TypeInfoableDerived<0xA003, ForceField, ForceField_PointExponentialDecay,
                                 NodeCreator<ForceField_PointExponentialDecay>> {
public:
    static constexpr const char* m_typeName = "Fp::ForceField_PointExponentialDecay";
    float strength = 0;
    float decay = 0;

    ForceField_PointExponentialDecay() {}
    ForceField_PointExponentialDecay(InputStream& stream, ModelMeta& meta);

    using ForceField::affect;
    void affect(Particle& particle) override;
    void affect(const Matrix_float& emitterMatrix, const Matrix_float& inverse, Particle& particle) override;

private:
    // The acceleration toward origin of a particle at world position p; false within 1e-20.
    bool pull(const Point3_float& origin, const Point3_float& p, Vector3_float& out) const;
};

} // namespace Fp
} // namespace Qo
