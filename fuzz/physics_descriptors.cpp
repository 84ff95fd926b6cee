// Untrusted text logic files holding the table's physics descriptors: the first table
// descriptor read is applied to a scene as the table host applies it. What the host takes of
// it stays within bounds (a slice that keeps the longest frame within 64 sub-steps, iteration
// counts within their limit), and the scene then steps a ball against bodies of three of the
// descriptor's materials.

#include "Physics/Ball.h"
#include "Physics/Collidable.h"
#include "Physics/RigidBody.h"
#include "Physics/Scene.h"
#include "PhysicsDescriptors/PhysicsDescriptors.h"
#include "Qo/InputStream.h"
#include "Qo/SharedConstants.h"
#include "ZIvozo/Common/Core/GLEngine.h"

#include <cmath>
#include <stddef.h>
#include <stdint.h>

namespace {

bool withinCount(int32_t n) {
    return n >= 0 && n <= Qo::Constants::Physics::maxIterations;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    GLEngine engine(64, 20, 2);
    Qo::MemoryInputStream stream(data, int(size));
    engine.ParseTxt(stream, true);
    TablePyhicsDescriptor* descriptor = nullptr;
    for (int i = 0; i < engine.GetObjectCount() && !descriptor; ++i)
        descriptor = dynamic_cast<TablePyhicsDescriptor*>(engine.GetObject(unsigned(i)));
    if (descriptor)
        fuzzReached();

    Physics::Scene scene;
    TableFactoryInterface factory;
    factory.physicsDescriptor = descriptor;
    factory.scene = &scene;
    factory.SetPhysicsParameters();
    const TablePhysicsValues v = factory.GetTablePhysicsValues();
    if (!std::isfinite(v.physicsSlice) || !(v.physicsSlice >= minPhysicsSlice) ||
        Physics::Scene::subStepCount(0.025f, v.physicsSlice) > 64)
        __builtin_trap();
    if (!withinCount(v.nSnappingIterations) || !withinCount(v.nBluntIterations) ||
        !withinCount(v.nSeparationIterations))
        __builtin_trap();
    scene.nSnappingIterations = v.nSnappingIterations;
    scene.nBluntIterations = v.nBluntIterations;
    scene.nSeparationIterations = v.nSeparationIterations;
    scene.setGravity(Qo::Vector3_float(0, -9.7f, 1.1f));

    Physics::Ball ball;
    ball.inverseMass = 12.5f;
    ball.inverseInertia = 1 / (0.4f * ball.radius * ball.radius);
    ball.position = ball.previousPosition = Qo::Point3_float(0, 0.03f, 0);
    ball.velocity = Qo::Vector3_float(0.5f, -1, 0.3f);
    scene.add(ball);
    Physics::Sphere shapes[3];
    Physics::RigidBody bodies[3];
    for (int i = 0; i < 3; ++i) {
        shapes[i].set(0.02f, TablePyhicsDescriptor::firstMaterialIndex + 6 * i);
        bodies[i].setCollidable(shapes[i]);
        bodies[i].pose.p[9] = 0.03f * float(i - 1);
        scene.add(bodies[i]);
    }
    for (int i = 0; i < 3; ++i) {
        scene.preSfx();
        scene.frame(1 / 60.0f, v.physicsSlice);
        scene.postSfx();
    }
    return 0;
}
