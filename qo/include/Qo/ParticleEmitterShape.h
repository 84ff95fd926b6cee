#pragma once

// Where a new particle starts and where it leaves to: shapes in a local frame whose z axis is
// the main direction. Each emit takes a fixed number of draws from the emitter's generator,
// so a seeded emitter replays the same particles.

#include "Qo/Math.h"
#include "Qo/TypeRegistry.h"

namespace Qo {

class FastRandom;
class InputStream;

namespace Fp {

class ParticleEmitterShape;

class ParticleEmitterShape_creator {
public:
    virtual ~ParticleEmitterShape_creator() {}
    virtual ParticleEmitterShape* create(InputStream& stream) const = 0;
};

// v turned away from itself by an angle in [angleMin, angleMax], then spun about itself by a
// random turn (two draws). v is a unit vector.
Vector3_float randomRotate(const Vector3_float& v, FastRandom& random, float angleMin, float angleMax);

// Type id 0x2000: the root of the shapes (not a node).
class ParticleEmitterShape
    : public TypeInfoableRoot<0x2000, ParticleEmitterShape, ParticleEmitterShape_creator> {
public:
    static constexpr const char* m_typeName = "Fp::ParticleEmitterShape";

    ParticleEmitterShape() {}
    ParticleEmitterShape(const ParticleEmitterShape&) = default;
    ParticleEmitterShape& operator=(const ParticleEmitterShape&) = delete;
    ~ParticleEmitterShape() override {}

    virtual ParticleEmitterShape* clone() const = 0;
    virtual void scaleSize(float f) = 0;
    // In the local frame.
    virtual void emit(FastRandom& random, Point3_float& position, Vector3_float& direction) const = 0;
    // Through frame: the position with the translation, the direction by the 3x3 part (not
    // normalised, so the frame's scale scales the speed).
    virtual void emit(FastRandom& random, const Matrix_float& frame, Point3_float& position,
                      Vector3_float& direction) const;

    // A u32 type id, then the shape's record. Null, with the stream marked corrupt, for an id
    // that names no shape (the record has no length, so nothing after it can be read).
    static ParticleEmitterShape* create(InputStream& stream);
};

template <class T> class ShapeCreator : public ParticleEmitterShape_creator {
public:
    ParticleEmitterShape* create(InputStream& stream) const override {
        T* shape = new T;
        shape->load(stream);
        return shape;
    }
};

// The shapes below keep their record's floats in record order; the first Sizes of them are
// lengths, which scaleSize scales.
template <int ID, class T, int N, int Sizes>
class ParticleEmitterShape_Values : public TypeInfoableDerived<ID, ParticleEmitterShape, T, ShapeCreator<T>> {
public:
    float values[N] = {};
    void load(InputStream& stream);
    ParticleEmitterShape* clone() const override { return new T(static_cast<const T&>(*this)); }
    void scaleSize(float f) override {
        for (int i = 0; i < Sizes; ++i)
            values[i] *= f;
    }
};

// Directions in the band between two angles from +z, from the frame's origin.
class ParticleEmitterShape_OmniZ
    : public ParticleEmitterShape_Values<0x2001, ParticleEmitterShape_OmniZ, 2, 0> {
public:
    static constexpr const char* m_typeName = "Fp::ParticleEmitterShape_OmniZ";
    float angleMin() const { return values[0]; }
    float angleMax() const { return values[1]; }
    void emit(FastRandom& random, Point3_float& position, Vector3_float& direction) const override;
    void emit(FastRandom& random, const Matrix_float& frame, Point3_float& position,
              Vector3_float& direction) const override;
};

// A width x height rectangle centred in the xy plane.
class ParticleEmitterShape_PlaneZ
    : public ParticleEmitterShape_Values<0x2002, ParticleEmitterShape_PlaneZ, 4, 2> {
public:
    static constexpr const char* m_typeName = "Fp::ParticleEmitterShape_PlaneZ";
    void emit(FastRandom& random, Point3_float& position, Vector3_float& direction) const override;
};

// An elliptic disc in the xy plane whose jets tilt outward toward the rim.
class ParticleEmitterShape_DiskJetZ
    : public ParticleEmitterShape_Values<0x2003, ParticleEmitterShape_DiskJetZ, 4, 2> {
public:
    static constexpr const char* m_typeName = "Fp::ParticleEmitterShape_DiskJetZ";
    void emit(FastRandom& random, Point3_float& position, Vector3_float& direction) const override;
};

// The surface of an elliptic cylinder along z, uniform over its area; each cap is emitted
// from only while its flag is set (the record's radius signs clear them).
class ParticleEmitterShape_CylinderSurface
    : public ParticleEmitterShape_Values<0x2004, ParticleEmitterShape_CylinderSurface, 5, 3> {
public:
    static constexpr const char* m_typeName = "Fp::ParticleEmitterShape_CylinderSurface";
    bool bottomCap = true;
    bool topCap = true;

    float radiusX() const { return values[0]; }
    float radiusY() const { return values[1]; }
    float height() const { return values[2]; }
    // The five floats; a negative radius X clears the bottom cap, a negative radius Y the top.
    void load(InputStream& stream);
    void emit(FastRandom& random, Point3_float& position, Vector3_float& direction) const override;
};

// A spherical shell between two radii, leaving about the outward direction.
class ParticleEmitterShape_Sphere
    : public ParticleEmitterShape_Values<0x2005, ParticleEmitterShape_Sphere, 4, 2> {
public:
    static constexpr const char* m_typeName = "Fp::ParticleEmitterShape_Sphere";
    void emit(FastRandom& random, Point3_float& position, Vector3_float& direction) const override;
};

} // namespace Fp
} // namespace Qo
