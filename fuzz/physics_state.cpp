// Loads untrusted bytes as the physics state of a fixed scene, then steps it: every reference
// the load kept must name an object of the scene.

#include "Qo/InputStream.h"
#include "corpus/PhysicsStateScene.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    qotest::PhysicsStateScene s;
    Qo::MemoryInputStream stream(data, (int)size);
    if (s.scene.loadState(stream))
        fuzzReached();
    for (const Physics::Ball& b : s.balls) {
        if (b.spline && b.spline != &s.splines[0] && b.spline != &s.splines[1])
            __builtin_trap();
        for (const Physics::BallContact& c : b.ballContacts)
            if (s.scene.ballIndex(c.other) < 0)
                __builtin_trap();
    }
    for (const Physics::RigidBodyBase* body : s.scene.allBodies)
        for (const Physics::Contact& c : body->contacts)
            if (s.scene.ballIndex(c.ball) < 0 || s.scene.bodyIndex(c.body) < 0)
                __builtin_trap();
    s.scene.preSfx();
    s.scene.frame(1 / 60.0f, 1 / 60.0f / 4);
    s.scene.postSfx();
    return 0;
}
