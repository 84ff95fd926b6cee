// Reads untrusted bytes as a collision mesh stream, then takes the bytes after it as probe
// points (three little-endian floats each): every probe looks up its cell and tests the
// cell's triangles, which must all exist.

#include "Physics/Collidable.h"
#include "Qo/InputStream.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    Qo::MemoryInputStream stream(data, (int)size);
    Physics::Mesh mesh;
    if (!mesh.load(stream))
        return 0;
    fuzzReached();
    float acc = mesh.boundingRadius + mesh.contactRadiusSq;
    for (int probes = 0; probes < 64 && stream.getAvailable() >= 12; ++probes) {
        Qo::Point3_float p;
        p.read_le(stream);
        const uint16_t* run = mesh.cellAt(p);
        if (!run)
            continue;
        for (int i = 1; i <= run[0]; ++i) {
            if (run[i] >= mesh.triangleCount)
                __builtin_trap();
            const Physics::Mesh::Triangle& t = mesh.triangles[run[i]];
            acc += t.nearestPoint(p).x;
            acc += t.hasContact(p, 0.0135f) ? 1.0f : 0.0f;
        }
    }
    volatile float sink = acc;
    (void)sink;
    return 0;
}
