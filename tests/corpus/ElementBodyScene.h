#pragma once

// The scene the element-body fuzz target loads into and its seeds are saved from: two balls
// and one body of every element kind (flipper arm, vari-target, spinner, diverter, bumper,
// half slingshot, animated spring), each on a sphere shape of its own near the balls,
// registered in one fixed order. Product classes only.

#include "Physics/Ball.h"
#include "Physics/Collidable.h"
#include "Physics/ElementBodies.h"
#include "Physics/Scene.h"
#include "Table/AnimatedSpring.h"

namespace qotest {

struct ElementBodyScene {
    Physics::Scene scene;
    Physics::Ball balls[2];
    Physics::Sphere shapes[7];
    Physics::Arm arm;
    Physics::VariTarget target;
    Physics::Spinner spinner;
    Physics::Diverter diverter;
    Physics::Bumper bumper;
    Physics::HalfSlingShot sling;
    Physics::AnimatedSpring spring;

    ElementBodyScene() {
        scene.nSnappingIterations = scene.nBluntIterations = scene.nSeparationIterations = 3;
        scene.setGravity(Qo::Vector3_float(0, -9.7f, 1.1f));
        for (int i = 0; i < 2; ++i) {
            Physics::Ball& b = balls[i];
            b.inverseInertia = 1 / (0.4f * b.radius * b.radius);
            b.inverseMass = 12.5f;
            b.position = b.previousPosition = Qo::Point3_float(0.02f * float(i), 0.03f, 0);
            b.velocity = Qo::Vector3_float(i ? -0.4f : 0.4f, -0.5f, 0.2f);
            scene.add(b);
        }
        for (int i = 0; i < 7; ++i)
            shapes[i].set(0.01f + 0.002f * float(i), 2 + i);
        Physics::RigidBodyBase* bodies[7] = {&arm, &target, &spinner, &diverter, &bumper, &sling, &spring};
        for (int i = 0; i < 7; ++i) {
            bodies[i]->setCollidable(shapes[i]);
            bodies[i]->pose.p[9] = -0.06f + 0.02f * float(i); // translation x, y, z
            bodies[i]->pose.p[11] = 0.01f * float(i & 1);
        }

        arm.maxAngle = 0.8f;
        arm.acceleration = 2000;
        arm.deceleration = 300;
        arm.maxAngularSpeed = 60;
        arm.inverseMomentOfInertia = 50;
        arm.initialize();
        arm.setInertiaTensorInverse();
        scene.add(arm);

        target.stiffness = 400;
        target.inverseMass = 20;
        target.holdTime = 0.05f;
        target.maxTravel = 0.03f;
        target.direction = Qo::Vector3_float(1, 0, 0);
        target.initialize();
        scene.add(target);

        spinner.mass = 0.01f;
        spinner.inverseMomentOfInertia = 200;
        spinner.centreOfMassOffset = 0.01f;
        spinner.friction[0] = 0.1f;
        spinner.springs[0].stiffness = 5;
        spinner.limits[0].angle = 1;
        spinner.limits[0].bounce = 0.5f;
        spinner.flags = Physics::Spinner::springBit(0) | Physics::Spinner::limitFromBelowBit(0);
        spinner.initialize();
        scene.add(spinner);

        diverter.mass = 0.01f;
        diverter.inverseMomentOfInertia = 300;
        diverter.centreOfMassOffset = 0.01f;
        diverter.lockBelow = 1;
        diverter.initialize();
        scene.add(diverter);

        bumper.kickThreshold = 0.2f;
        bumper.kickSpeed = 3;
        bumper.kickSpread = 0.1f;
        bumper.initialize();
        scene.add(bumper);

        sling.kickThreshold = 0.01f;
        sling.kickSpeed = 2;
        sling.kickSpeedPerUnit = 10;
        sling.initialize();
        scene.add(sling);

        spring.speedScale = 4;
        spring.acceleration = 16;
        spring.initialize();
        scene.add(spring);
        scene.postInitialize();
    }

    // Steps the scene one frame of dt in sub-steps of at most a slice.
    void frame(float dt) {
        scene.preSfx();
        scene.frame(dt, 0.0012f);
        scene.postSfx();
    }
};

} // namespace qotest
