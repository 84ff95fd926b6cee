#pragma once

// The scene the physics-state fuzz target loads into and its seeds are saved from: three
// balls, two splines, a body and an effector with sphere shapes, a sphere and a mesh sensor,
// a wire gate and a magnet, registered in one fixed order. Product classes only.

#include "Physics/Ball.h"
#include "Physics/Collidable.h"
#include "Physics/RigidBody.h"
#include "Physics/Scene.h"
#include "Physics/Sensor.h"
#include "Qo/Transformable.h"

namespace qotest {

struct PhysicsStateScene {
    Physics::Scene scene;
    Physics::Ball balls[3];
    Qo::Fp::Transformable nodes[4];
    Physics::BallSpline splines[2];
    Physics::Sphere bodyShape, effectorShape, sensorShape;
    Physics::RigidBody body;
    Physics::Effector effector;
    Physics::Sensor sphereSensor, meshSensor;
    Physics::WireSensor gate;
    Physics::PointMagnet magnet;

    PhysicsStateScene() {
        for (Qo::Fp::Transformable& n : nodes) {
            n.localMatrix = &n.local;
            n.setDirty_(Qo::Fp::Space::dirtyTransform);
        }
        nodes[1].local.setTranslation(Qo::Point3_float(0.2f, 0, 0));
        scene.nSnappingIterations = scene.nBluntIterations = scene.nSeparationIterations = 3;
        scene.setGravity(Qo::Vector3_float(0, -9.8f, 0.5f));
        for (int i = 0; i < 3; ++i) {
            Physics::Ball& b = balls[i];
            b.inverseInertia = 1 / (0.4f * b.radius * b.radius);
            b.inverseMass = 12.5f;
            b.position = Qo::Point3_float(0.03f * float(i), 0.02f, 0);
            b.velocity = Qo::Vector3_float(i == 0 ? 0.5f : -0.2f, 0, 0.1f);
            scene.add(b);
        }
        const Qo::Point3_float points[] = {{0, 0.1f, 0}, {0.2f, 0.1f, 0}, {0.2f, 0.15f, 0.2f}};
        splines[0].build(nodes[0], points, 3, 2);
        splines[1].build(nodes[1], points, 2, 3);
        scene.add(splines[0]);
        scene.add(splines[1]);
        bodyShape.set(0.05f, 2);
        body.setCollidable(bodyShape);
        scene.add(body);
        effectorShape.set(0.02f, 4);
        effector.setCollidable(effectorShape);
        scene.add(effector);
        sensorShape.set(0.03f, 1);
        sphereSensor.setCollidable(sensorShape);
        sphereSensor.node = &nodes[2];
        scene.add(sphereSensor);
        scene.add(meshSensor); // no shape: a mesh sensor's record only
        gate.p0 = Qo::Point3_float(-0.02f, -0.03f, 0);
        gate.p1 = Qo::Point3_float(0.02f, -0.03f, 0);
        gate.p2 = Qo::Point3_float(0.02f, -0.03f, 0.01f);
        gate.maxStep = 38;
        gate.setTransformable(nodes[3]);
        scene.add(gate);
        magnet.node = &nodes[1];
        magnet.strength = 0.001f;
        scene.add(magnet);
    }
};

} // namespace qotest
