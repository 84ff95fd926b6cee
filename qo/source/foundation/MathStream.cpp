// Readers of the math and bounds types from engine streams.
#include "Qo/Bounds.h"
#include "Qo/InputStream.h"
#include "Qo/Math.h"

namespace Qo {

// Separate statements fix the order x, y, z; as arguments of one call the reads could run in
// another order.
void Tuple3_float::read_le(InputStream& stream) {
    x = stream.fread_float();
    y = stream.fread_float();
    z = stream.fread_float();
}

void Tuple3_float::read_be(InputStream& stream) {
    x = stream.fread_be_float();
    y = stream.fread_be_float();
    z = stream.fread_be_float();
}

// Sixteen floats in storage order, row by row, so the translation comes as the thirteenth to
// fifteenth.
void Matrix_float::read_le(InputStream& stream) {
    for (float& v : m)
        v = stream.fread_float();
}

void Matrix_float::read_be(InputStream& stream) {
    for (float& v : m)
        v = stream.fread_be_float();
}

// The centre precedes the radius in the stream, twelve bytes and then four.
void BoundingSphere_float::read_le(InputStream& stream) {
    centre.read_le(stream);
    radius = stream.fread_float();
}

void BoundingSphere_float::read_be(InputStream& stream) {
    centre.read_be(stream);
    radius = stream.fread_be_float();
}

void Aabb_float::read_le(InputStream& stream) {
    minimum.read_le(stream);
    maximum.read_le(stream);
}

} // namespace Qo
