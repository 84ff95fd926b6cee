#pragma once

// A generated table of 20,008 triangles: a 70 x 140 tessellated playfield under tilted
// gravity, four walls and a field of 30 posts, with balls kept moving on it (a ball that
// reaches the bottom is launched again from the top at the speed cap). The physics replay
// test and the physics scene benchmark share it; the launches use no transcendental
// function, so a run is the same wherever the library maths differ.

#include "Physics/Ball.h"
#include "Physics/Collidable.h"
#include "Physics/RigidBody.h"
#include "Physics/Scene.h"
#include "Qo/InputStream.h"
#include "writers/CollisionMeshWriter.h"

#include <cmath>
#include <deque>
#include <vector>

namespace qotest::postfield {

constexpr float width = 0.5f, length = 1.0f;
constexpr float radius = 0.0135f;
constexpr float restitution = 0.5f, friction = 0.3f;
constexpr float drainZ = 0.95f;
// Above this a ball has left the table (the walls are 0.05 high).
constexpr float ceiling = 0.2f;
constexpr float speedCap = 4.0f;
// 9.8 along a playfield tilted by 6.5 degrees: cos and sin written out.
constexpr float gravityY = -9.8f * 0.99357186f, gravityZ = 9.8f * 0.11320321f;

inline std::vector<CollisionTriangle> triangles() {
    std::vector<CollisionTriangle> out;
    const int nx = 70, nz = 140;
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k) {
            const auto square = collisionPlane(0, width * float(i) / nx, length * float(k) / nz,
                                               width * float(i + 1) / nx, length * float(k + 1) / nz);
            out.insert(out.end(), square.begin(), square.end());
        }
    auto add = [&](const std::vector<CollisionTriangle>& t) { out.insert(out.end(), t.begin(), t.end()); };
    add(collisionBox({-0.02f, 0, -0.02f}, {0, 0.05f, length + 0.02f}));
    add(collisionBox({width, 0, -0.02f}, {width + 0.02f, 0.05f, length + 0.02f}));
    add(collisionBox({0, 0, -0.02f}, {width, 0.05f, 0}));
    add(collisionBox({0, 0, length}, {width, 0.05f, length + 0.02f}));
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 6; ++k) {
            const float x = 0.06f + 0.09f * float(i) + (k % 2 ? 0.045f : 0), z = 0.15f + 0.12f * float(k);
            add(collisionBox({x - 0.006f, 0, z - 0.006f}, {x + 0.006f, 0.04f, z + 0.006f}));
        }
    return out;
}

inline const std::vector<CollisionTriangle>& table() {
    static const std::vector<CollisionTriangle> all = triangles();
    return all;
}

// Built once: the writer checks its grid, which takes a while at this size.
inline const Bytes& tableStream() {
    static const Bytes bytes = writeCollisionMesh(buildCollisionMesh(table(), 0.05f));
    return bytes;
}

// The launch of ball i for its n-th time: from the top, at the speed cap, in one of eleven
// directions between 0.55 to the left and 0.55 to the right (sideways share of the speed).
inline void launch(int i, int n, float* position, float* velocity) {
    const float side = 0.11f * float((i * 7 + n * 3) % 11 - 5);
    position[0] = 0.05f + 0.07f * float(i);
    position[1] = radius;
    position[2] = 0.03f;
    velocity[0] = speedCap * side;
    velocity[1] = 0;
    velocity[2] = speedCap * std::sqrt(1 - side * side);
}

inline bool lost(float x, float y, float z) {
    return !(x > -0.01f && x < width + 0.01f && y > -0.01f && y < ceiling && z > -0.01f &&
             z < length + 0.01f);
}

// The project's scene on the table.
struct Scene {
    Physics::Scene scene;
    Physics::Mesh mesh;
    Physics::RigidBody body;
    std::deque<Physics::Ball> balls;
    std::vector<int> launches;

    explicit Scene(int n) {
        const Bytes& bytes = tableStream();
        Qo::MemoryInputStream in(bytes.data(), int(bytes.size()));
        mesh.load(in);
        body.setCollidable(mesh);
        scene.materials[2].restitution = restitution;
        scene.materials[2].staticFriction = friction;
        scene.materials[2].kineticFriction = friction;
        scene.nSnappingIterations = scene.nBluntIterations = scene.nSeparationIterations = 3;
        scene.setGravity(Qo::Vector3_float(0, gravityY, gravityZ));
        scene.add(body);
        for (int i = 0; i < n; ++i) {
            Physics::Ball& b = balls.emplace_back();
            b.radius = radius;
            b.inverseInertia = 1 / (0.4f * radius * radius);
            b.inverseMass = 1 / 0.08f;
            scene.add(b);
            launches.push_back(0);
            relaunch(i);
        }
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void relaunch(int i) {
        Physics::Ball& b = balls[size_t(i)];
        launch(i, launches[size_t(i)]++, &b.position.x, &b.velocity.x);
        b.angularVelocity = Qo::Vector3_float();
    }
    // One frame of dt; false when a ball left the table.
    bool step(float dt, float slice) {
        scene.frame(dt, slice);
        for (int i = 0; i < int(balls.size()); ++i) {
            const Physics::Ball& b = balls[size_t(i)];
            if (lost(b.position.x, b.position.y, b.position.z))
                return false;
            if (b.position.z > drainZ)
                relaunch(i);
        }
        return true;
    }
};

} // namespace qotest::postfield
