/*
 * Builds small physics scenes for tests and watches them run. The builders in PhysicsWorld chain:
 * body makes its mesh first, sphereSensor makes its node, and each registers the finished object
 * with the scene. Objects live in deques because emplace_back there leaves earlier elements in
 * place, so the references handed out and the pointers between objects stay valid as more are
 * built. TracingScene wraps each pipeline step, notes it and then runs the base step, so the
 * physics is unchanged. The recording classes stand in for sound output and responsive bodies and
 * keep what they were called with.
 */
#pragma once

// A physics scene with the objects it points at: meshes loaded from the shared collision
// mesh writer, bodies, balls, sensors, nodes; a scene that reports every pipeline step; a
// recording sound player.

#include "Physics/Ball.h"
#include "Physics/Collidable.h"
#include "Physics/RigidBody.h"
#include "Physics/Scene.h"
#include "Physics/Sensor.h"
#include "Qo/InputStream.h"
#include "Qo/Transformable.h"
#include "writers/CollisionMeshWriter.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qotest {

constexpr float ballRadius = 0.0135f;

// Records the pipeline's steps by name; afterSubStep runs at the end of each sub-step.
class TracingScene : public Physics::Scene {
public:
    // Governs trace and subSteps only; the steps and afterSubStep run either way. Recording grows
    // the vectors, so a test that counts allocations turns it off.
    bool tracing = true;
    std::vector<std::string> trace;
    // One length per sub-step, taken on entry to process0, so its size is the sub-step count since
    // the scene was made.
    std::vector<float> subSteps;
    std::function<void()> afterSubStep;

    void coarseProcess(float dt) override {
        if (tracing)
            trace.push_back("coarse");
        Scene::coarseProcess(dt);
    }
    void process0(float h) override {
        if (tracing) {
            trace.push_back("0");
            subSteps.push_back(h);
        }
        Scene::process0(h);
    }
    void process1(float h) override {
        step("1", [&] { Scene::process1(h); });
    }
    void process2(float h) override {
        step("2", [&] { Scene::process2(h); });
    }
    void process3(float h) override {
        step("3", [&] { Scene::process3(h); });
    }
    void process4(float h) override {
        step("4", [&] { Scene::process4(h); });
    }
    void process5(float h) override {
        step("5", [&] { Scene::process5(h); });
    }
    void process6(float h) override {
        step("6", [&] { Scene::process6(h); });
    }
    void process7(float h) override {
        step("7", [&] { Scene::process7(h); });
    }
    void process8(float h) override {
        step("8", [&] { Scene::process8(h); });
    }
    void process9(float h) override {
        step("9", [&] { Scene::process9(h); });
    }
    void processA() override {
        step("A", [&] { Scene::processA(); });
        // Runs after the base step, so the callback sees the finished sub-step. An empty
        // std::function would throw when called, hence the test.
        if (afterSubStep)
            afterSubStep();
    }

private:
    // The name goes in before f runs, so the trace shows the order of entry. Callers qualify the
    // call inside f with Scene::, since an unqualified virtual call would come back to the
    // override and recurse without end.
    template <class F> void step(const char* name, F&& f) {
        if (tracing)
            trace.push_back(name);
        f();
    }
};

class FakeVoice : public Physics::SoundVoice {
public:
    bool playing = true;
    float volume = 0; // as started
    Qo::Point3_float position;
    int stops = 0;
    bool isPlaying() const override { return playing; }
    void stop() override {
        playing = false;
        // Counts every call, also on a voice that has already stopped, so a test can tell one stop
        // from two.
        ++stops;
    }
};

class RecordingSoundPlayer : public Physics::SoundPlayer {
public:
    // play returns pointers into this deque, so a voice must not be erased while the scene may
    // still hold it.
    std::deque<FakeVoice> voices; // every voice started, in order
    struct Call {
        int32_t sound;
        float volume;
        int type;
        bool flag;
    };
    std::vector<Call> calls;

    Physics::SoundVoice* play(int32_t sound, float volume, int type, bool flag,
                              const Qo::Point3_float& position) override {
        calls.push_back({sound, volume, type, flag});
        FakeVoice& v = voices.emplace_back();
        v.sound = sound;
        v.volume = volume;
        // Starts equal to volume, so a new voice has no fade pending.
        v.targetVolume = volume;
        v.position = position;
        return &v;
    }
};

// Records the calls the scene makes on a responsive body.
class RecordingResponsiveBody : public Physics::ResponsiveRigidBody {
public:
    // The overrides below only count and do not forward to the base class.
    int gravityCalls = 0, resets = 0, restarts = 0, processes = 0;
    Qo::Vector3_float lastGravity;
    void setGravity(const Qo::Vector3_float& g) override {
        ++gravityCalls;
        lastGravity = g;
    }
    void reset() override { ++resets; }
    void restart() override { ++restarts; }
    void process(float) override { ++processes; }
};

class PhysicsWorld {
public:
    // Declared first and so destroyed last: the scene outlives the objects registered from the
    // deques below.
    TracingScene scene;
    std::deque<Physics::Mesh> meshes;
    std::deque<Physics::Sphere> spheres;
    std::deque<Physics::RigidBody> bodies;
    std::deque<Physics::Ball> balls;
    std::deque<Physics::Sensor> sensors;
    std::deque<Qo::Fp::Transformable> nodes;

    PhysicsWorld() {
        // A plain scene starts with nSnappingIterations at 0, so the counts are set here.
        scene.nSnappingIterations = scene.nBluntIterations = scene.nSeparationIterations = 3;
        scene.materials[2].restitution = 0.5f;
        scene.materials[2].staticFriction = 0.3f;
        scene.materials[2].kineticFriction = 0.2f;
    }

    Physics::Mesh& mesh(const std::vector<CollisionTriangle>& triangles, float cellSize = 0.05f,
                        std::optional<float> margin = {}) {
        const Bytes bytes = writeCollisionMesh(buildCollisionMesh(triangles, cellSize, margin));
        // The stream reads from bytes, which must stay alive until load returns.
        Qo::MemoryInputStream in(bytes.data(), int(bytes.size()));
        Physics::Mesh& m = meshes.emplace_back();
        if (!m.load(in))
            throw std::logic_error("mesh fixture did not load");
        return m;
    }
    Qo::Fp::Transformable& node(const Qo::Matrix_float& local = Qo::Matrix_float::identity) {
        Qo::Fp::Transformable& n = nodes.emplace_back();
        n.local = local;
        // Points into the node itself, so a node moved or copied elsewhere would keep pointing at
        // the old matrix.
        n.localMatrix = &n.local;
        n.setDirty_(Qo::Fp::Space::dirtyTransform);
        return n;
    }
    // A body of the triangles; with a node it takes the node's pose, as the table registers one.
    Physics::RigidBody& body(const std::vector<CollisionTriangle>& triangles, Qo::Fp::Space* n = nullptr,
                             float cellSize = 0.05f, std::optional<float> margin = {}) {
        Physics::RigidBody& b = bodies.emplace_back();
        b.setCollidable(mesh(triangles, cellSize, margin));
        if (n) {
            b.node = n;
            b.setMatrixAccordingToTransformable_();
        }
        // Cleared after the pose is taken, so the body starts at rest whatever that call did to
        // the velocities.
        b.linearVelocity = b.angularVelocity = Qo::Vector3_float();
        // The answer of add is not looked at, so a test about refusal registers its body itself.
        scene.add(b);
        return b;
    }
    Physics::Ball& ball(const Qo::Point3_float& p, const Qo::Vector3_float& v = {}, float mass = 0.08f) {
        Physics::Ball& b = balls.emplace_back();
        b.radius = ballRadius;
        // The inertia of a solid sphere, 2/5 r², per unit of mass: 1 / (0.4 * 0.0135²) is about
        // 13717. Mass enters through inverseMass alone.
        b.inverseInertia = 1 / (0.4f * ballRadius * ballRadius);
        b.inverseMass = 1 / mass;
        // Both are set, so the ball does not appear to have travelled before its first step.
        b.position = b.previousPosition = p;
        b.velocity = v;
        scene.add(b);
        return b;
    }
    Physics::Sensor& sphereSensor(const Qo::Point3_float& at, float radius) {
        Physics::Sphere& s = spheres.emplace_back();
        s.set(radius, 1);
        Physics::Sensor& sensor = sensors.emplace_back();
        sensor.setCollidable(s);
        Qo::Matrix_float m = Qo::Matrix_float::identity;
        m.setTranslation(at);
        sensor.node = &node(m);
        scene.add(sensor);
        return sensor;
    }
    Physics::Sensor& meshSensor(const std::vector<CollisionTriangle>& triangles, Qo::Fp::Space& n) {
        Physics::Sensor& sensor = sensors.emplace_back();
        sensor.setCollidable(mesh(triangles));
        // The node is the caller's and must live as long as the sensor uses it.
        sensor.node = &n;
        scene.add(sensor);
        return sensor;
    }
};

} // namespace qotest
