// Reads untrusted bytes as the model records that the engine foundation parses: spline
// segments, interned-string names of all three length forms, bounds and matrices.

#include "Qo/Bounds.h"
#include "Qo/IString.h"
#include "Qo/InputStream.h"
#include "Qo/ModelMeta.h"
#include "Qo/Spline.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // Stays empty, so records are read without any materials or components to refer to.
    Qo::ModelMeta meta;
    Qo::MemoryInputStream stream(data, (int)size);
    Qo::BezierSpline3_float_creator creator;
    Qo::IString name;
    float acc = 0;
    // Each turn reads one tag byte and one record. It ends at a failed read, at the end of the
    // input or after 256 records.
    for (int steps = 0; steps < 256 && !stream.hasFailed() && stream.position() < (long long)size; ++steps) {
        // The remainder makes every tag value valid: 9 reads as case 3.
        switch (stream.fread_u8() % 6) {
        case 0: {
            Qo::BezierSpline3_float* spline = creator.create(stream, meta);
            // Create may return null. A spline it does return is owned here, as is its clone, so
            // both are deleted.
            if (spline) {
                fuzzReached();
                acc += spline->getByT_float(0.5f).x;
                Qo::Spline3_float* copy = spline->clone();
                acc += copy->getByT_float(1.0f).y;
                delete copy;
                delete spline;
            }
            break;
        }
        case 1:
            stream.fread_1l(name);
            break;
        case 2:
            stream.fread_1ln(name);
            break;
        case 3:
            stream.fread_4ln(name);
            break;
        case 4: {
            Qo::BoundingSphere_float sphere;
            sphere.read_le(stream);
            Qo::Aabb_float box;
            box.read_le(stream);
            acc += sphere.radius + box.maximum.z;
            break;
        }
        case 5: {
            Qo::Matrix_float m;
            m.read_be(stream);
            acc += m.m[15];
            break;
        }
        }
        // The name outlives the turn, so its length is added again after records that don't touch
        // it.
        acc += (float)name.getLength();
    }
    // The volatile copy keeps the sums, and the evaluations behind them, from being optimised
    // away.
    volatile float sink = acc;
    (void)sink;
    return 0;
}
