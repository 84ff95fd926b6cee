/*
 * Adds node kinds that carry data of their own: a fixed number of floats, a material library, line
 * strips or splines. Each constructor first lets Transformable read the common fields, the matrix
 * and the constraints, then reads its own data from the same stream, so that data must follow the
 * constraints in the file. Strip, point and spline counts are checked against what the stream
 * holds before an array is sized. The registrations at the end tie the type ids to their creators.
 */
#include "Qo/TransformableKinds.h"

#include "Qo/Bounds.h"
#include "Qo/InputStream.h"
#include "Qo/ModelMeta.h"
#include "Qo/Spline.h"

namespace Qo::Fp {

template <int ID, class T, int N>
Transformable_Values<ID, T, N>::Transformable_Values(InputStream& stream, ModelMeta& meta)
    : TypeInfoableDerived<ID, Transformable, T, NodeCreator<T>>(stream, meta) {
    for (int i = 0; i < N; ++i)
        values[i] = stream.fread_float();
}

// Transformable's copyTo_ knows nothing of values, so they are copied here.
template <int ID, class T, int N>
Space* Transformable_Values<ID, T, N>::clone(unsigned flags, const ModelMeta&, ModelMeta&) const {
    T* copy = new T;
    this->copyTo_(*copy, flags);
    for (int i = 0; i < N; ++i)
        copy->values[i] = values[i];
    return copy;
}

// The template's bodies are in this file, so a new kind needs its instantiation here as well as a
// registration at the end.
template class Transformable_Values<0x1004, Transformable_Sphere, 1>;
// With N at 0 both loops do nothing, and the node reads no more than a plain transformable.
template class Transformable_Values<0x1006, Transformable_CorneredUnitCube, 0>;
template class Transformable_Values<0x1007, Transformable_MaxBox, 3>;
template class Transformable_Values<0x1008, Transformable_MaxCapsule, 2>;
template class Transformable_Values<0x1009, Transformable_MaxRectangle, 2>;

// Width and height are full lengths, halved along world rows 0 and 1, so a scale in the world
// matrix scales the rectangle too. A 4 by 2 rectangle at the origin with unit axes gives a = (-2,
// -1, 0), b = (2, -1, 0) and d = (2, 1, 0); the fourth corner follows from these three.
float Transformable_MaxRectangle::intersectSegmentMin(const Point3_float& start,
                                                      const Vector3_float& direction) const {
    const Matrix_float& world = currentWorldMatrix();
    const Point3_float centre = world.getTranslation();
    const Vector3_float hx = world.getRow3(0) * (0.5f * width());
    const Vector3_float hy = world.getRow3(1) * (0.5f * height());
    const Point3_float a = centre - hx - hy;
    const Point3_float b = centre + hx - hy;
    const Point3_float d = centre + hx + hy;
    return intersectSegmentVsRectangle(start, direction, a, b, d, 1e-6f);
}

Transformable_MaterialLib::Transformable_MaterialLib(InputStream& stream, ModelMeta& meta)
    : Base(stream, meta) {
    library.load(stream, meta);
}

// The copy starts with the source's own materials, then swaps each for the one at the same index
// in the target meta: index 3 in the source becomes to.materials[3]. The target's materials must
// therefore be in place before its nodes are cloned.
Space* Transformable_MaterialLib::clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const {
    auto* copy = new Transformable_MaterialLib;
    copyTo_(*copy, flags);
    copy->library.materials = library.materials;
    for (SharedPointer<Material>& entry : copy->library.materials) {
        const int i = from.index(*entry);
        // a material the target meta lacks stays shared
        if (i >= 0 && i < to.materials.getCount() && !to.materials[i].isNull())
            entry = to.materials[i];
    }
    return copy;
}

void Transformable_MaterialLib::addTo(ModelMeta& meta) {
    Transformable::addTo(meta);
    library.addTo(meta);
}

Transformable_LineStrips3::Transformable_LineStrips3(InputStream& stream, ModelMeta& meta)
    : Base(stream, meta) {
    // each strip holds at least its point count and closed byte, each point 12 bytes
    const uint32_t stripCount = stream.fread_u32();
    if (stream.hasFailed() || !stream.holdsItems(stripCount, 5))
        return;
    strips.resize(int(stripCount));
    for (LineStrip& strip : strips) {
        const uint32_t pointCount = stream.fread_u32();
        // A count of 100 needs 1200 bytes left in the stream; testing this first keeps a damaged
        // count from sizing a huge array.
        if (stream.hasFailed() || !stream.holdsItems(pointCount, 12)) {
            // One bad count drops the strips already read as well.
            strips.removeAll();
            return;
        }
        strip.points.resize(int(pointCount));
        for (Point3_float& p : strip.points)
            p.read_le(stream);
        strip.closed = stream.fread_u8() != 0;
    }
}

Transformable_Spline3::Transformable_Spline3(InputStream& stream, ModelMeta& meta) : Base(stream, meta) {
    load_(stream, meta);
}

Transformable_Spline3::~Transformable_Spline3() {
    // The node owns its splines. A null entry would do no harm, as delete accepts it.
    for (Spline3_float* spline : splines)
        delete spline;
}

bool Transformable_Spline3::load_(InputStream& stream, ModelMeta& meta) {
    const uint32_t count = stream.fread_u32();
    // each entry holds at least its type id
    if (stream.hasFailed() || !stream.holdsItems(count, 4))
        return false;
    // New splines are appended to those already held, hence the current count in the sum.
    splines.reserve(splines.getCount() + int(count));
    for (uint32_t i = 0; i < count && !stream.hasFailed(); ++i)
        splines.add(createRecord<Spline3_float_creator>(Spline3_float::m_stypeInfo, stream,
                                                        Replacement::follow, meta));
    return !stream.hasFailed();
}

} // namespace Qo::Fp

// For the kinds built on Transformable_Values, these ids repeat the template arguments above;
// change both together.
QO_REGISTER_TYPE_DERIVED(0x1004, Qo::Fp::Transformable, Qo::Fp::Transformable_Sphere,
                         Qo::Fp::NodeCreator<Qo::Fp::Transformable_Sphere>)
QO_REGISTER_TYPE_DERIVED(0x1005, Qo::Fp::Transformable, Qo::Fp::Transformable_MaterialLib,
                         Qo::Fp::NodeCreator<Qo::Fp::Transformable_MaterialLib>)
QO_REGISTER_TYPE_DERIVED(0x1006, Qo::Fp::Transformable, Qo::Fp::Transformable_CorneredUnitCube,
                         Qo::Fp::NodeCreator<Qo::Fp::Transformable_CorneredUnitCube>)
QO_REGISTER_TYPE_DERIVED(0x1007, Qo::Fp::Transformable, Qo::Fp::Transformable_MaxBox,
                         Qo::Fp::NodeCreator<Qo::Fp::Transformable_MaxBox>)
QO_REGISTER_TYPE_DERIVED(0x1008, Qo::Fp::Transformable, Qo::Fp::Transformable_MaxCapsule,
                         Qo::Fp::NodeCreator<Qo::Fp::Transformable_MaxCapsule>)
QO_REGISTER_TYPE_DERIVED(0x1009, Qo::Fp::Transformable, Qo::Fp::Transformable_MaxRectangle,
                         Qo::Fp::NodeCreator<Qo::Fp::Transformable_MaxRectangle>)
QO_REGISTER_TYPE_DERIVED(0x1020, Qo::Fp::Transformable, Qo::Fp::Transformable_LineStrips3,
                         Qo::Fp::NodeCreator<Qo::Fp::Transformable_LineStrips3>)
QO_REGISTER_TYPE_DERIVED(0x1021, Qo::Fp::Transformable, Qo::Fp::Transformable_Spline3,
                         Qo::Fp::NodeCreator<Qo::Fp::Transformable_Spline3>)
