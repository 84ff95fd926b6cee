#pragma once

// The simple transformable kinds of a model: shapes whose values the application reads (a
// sphere, a box, a capsule, a rectangle for touch picking, a cornered unit cube), line
// strips, splines and a material library. Each is read as the Transformable record followed
// by its own fields.

#include <cstdint>

#include "Qo/Material.h"
#include "Qo/Transformable.h"

namespace Qo {

class Spline3_float;

namespace Fp {

// A kind that carries N floats in record order and copies them with its clones.
template <int ID, class T, int N>
class Transformable_Values : public TypeInfoableDerived<ID, Transformable, T, NodeCreator<T>> {
public:
    float values[N > 0 ? N : 1] = {};

    Transformable_Values() {}
    Transformable_Values(InputStream& stream, ModelMeta& meta);
    Space* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;
};

class Transformable_Sphere : public Transformable_Values<0x1004, Transformable_Sphere, 1> {
public:
    static constexpr const char* m_typeName = "Fp::Transformable_Sphere";
    using Transformable_Values::Transformable_Values;
    float radius() const { return values[0]; }
};

// The node's matrix alone describes the cube.
class Transformable_CorneredUnitCube
    : public Transformable_Values<0x1006, Transformable_CorneredUnitCube, 0> {
public:
    static constexpr const char* m_typeName = "Fp::Transformable_CorneredUnitCube";
    using Transformable_Values::Transformable_Values;
};

// Three extents, kept for the application.
class Transformable_MaxBox : public Transformable_Values<0x1007, Transformable_MaxBox, 3> {
public:
    static constexpr const char* m_typeName = "Fp::Transformable_MaxBox";
    using Transformable_Values::Transformable_Values;
};

// Two values, kept for the application.
class Transformable_MaxCapsule : public Transformable_Values<0x1008, Transformable_MaxCapsule, 2> {
public:
    static constexpr const char* m_typeName = "Fp::Transformable_MaxCapsule";
    using Transformable_Values::Transformable_Values;
};

// A rectangle in the node's XY plane, centred on it: the record holds the height (along Y),
// then the width (along X).
class Transformable_MaxRectangle : public Transformable_Values<0x1009, Transformable_MaxRectangle, 2> {
public:
    static constexpr const char* m_typeName = "Fp::Transformable_MaxRectangle";
    using Transformable_Values::Transformable_Values;
    float height() const { return values[0]; }
    float width() const { return values[1]; }

    // The parameter in [0, 1] of the nearest point where start -> start + direction meets the
    // rectangle in the world (the world axes carry the scale); 2 for a miss.
    float intersectSegmentMin(const Point3_float& start, const Vector3_float& direction) const;
};

// Material library node: its materials join the meta's; it draws nothing.
class Transformable_MaterialLib : public TypeInfoableDerived<0x1005, Transformable, Transformable_MaterialLib,
                                                             NodeCreator<Transformable_MaterialLib>> {
public:
    static constexpr const char* m_typeName = "Fp::Transformable_MaterialLib";
    MaterialLib library;

    Transformable_MaterialLib() {}
    Transformable_MaterialLib(InputStream& stream, ModelMeta& meta);
    // The entries become the target meta's materials at their source meta's positions.
    Space* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;
    void addTo(ModelMeta& meta) override;
    using Transformable::addTo;

private:
    typedef TypeInfoableDerived<0x1005, Transformable, Transformable_MaterialLib,
                                NodeCreator<Transformable_MaterialLib>>
        Base;
};

struct LineStrip {
    DynamicArray<Point3_float> points;
    bool closed = false;
};

// Line strips for the application. A clone is a plain transformable without them.
class Transformable_LineStrips3 : public TypeInfoableDerived<0x1020, Transformable, Transformable_LineStrips3,
                                                             NodeCreator<Transformable_LineStrips3>> {
public:
    static constexpr const char* m_typeName = "Fp::Transformable_LineStrips3";
    DynamicArray<LineStrip> strips;

    // u32 strip count, then per strip a u32 point count, the points and a closed byte; a
    // count past the data fails the stream.
    Transformable_LineStrips3(InputStream& stream, ModelMeta& meta);

private:
    typedef TypeInfoableDerived<0x1020, Transformable, Transformable_LineStrips3,
                                NodeCreator<Transformable_LineStrips3>>
        Base;
};

// Splines for the application (owned; an entry is null where the record had type id 0). A
// clone is a plain transformable without them.
class Transformable_Spline3 : public TypeInfoableDerived<0x1021, Transformable, Transformable_Spline3,
                                                         NodeCreator<Transformable_Spline3>> {
public:
    static constexpr const char* m_typeName = "Fp::Transformable_Spline3";
    DynamicArray<Spline3_float*> splines;

    Transformable_Spline3(InputStream& stream, ModelMeta& meta);
    ~Transformable_Spline3() override;
    // u32 count, then the typed spline records; a count past the data fails the stream.
    bool load_(InputStream& stream, ModelMeta& meta);

private:
    typedef TypeInfoableDerived<0x1021, Transformable, Transformable_Spline3,
                                NodeCreator<Transformable_Spline3>>
        Base;
};

} // namespace Fp
} // namespace Qo
