#pragma once

// The physics state's records are little-endian floats and integers, as the platforms store
// them.

#include "Qo/InputStream.h"
#include "Qo/Math.h"
#include "Qo/OutputStream.h"

#include <cstdint>

namespace Physics {

inline void writeFloat(Qo::OutputStream& s, float v) {
    s.writeSafe(&v, 4);
}
inline void writeInt(Qo::OutputStream& s, int32_t v) {
    s.writeSafe(&v, 4);
}
inline void writeVector(Qo::OutputStream& s, const Qo::Tuple3_float& v) {
    writeFloat(s, v.x);
    writeFloat(s, v.y);
    writeFloat(s, v.z);
}
inline void readVector(Qo::InputStream& s, Qo::Tuple3_float& v) {
    v.x = s.fread_float();
    v.y = s.fread_float();
    v.z = s.fread_float();
}
inline Qo::Vector3_float readVector(Qo::InputStream& s) {
    Qo::Vector3_float v;
    readVector(s, v);
    return v;
}

} // namespace Physics
