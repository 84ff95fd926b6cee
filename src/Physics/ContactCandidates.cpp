#include "Physics/ContactCandidates.h"

#include "Physics/Collidable.h"
#include "Physics/RigidBody.h"

#include <cmath>
#include <cstring>

namespace Physics {

namespace {

using Qo::Point3_float;
using Qo::Vector3_float;

// The exact tests round by about 1e-7 of the coordinates' size for each of their few steps:
// this margin lies far above that for any mesh of table size.
float roundingMargin(const Mesh& mesh) {
    return 1e-4f * (1 + mesh.boundingRadius);
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

void ContactCandidates::allocate(int balls) {
    m_slots.allocate(balls > 0 ? balls * slotsPerBall : 0);
    m_clock = 0;
}

const uint16_t* ContactCandidates::find(int ball, float radius, const RigidBodyBase& body,
                                        const Point3_float& l, const uint16_t* run) {
    const Mesh* mesh = body.mesh;
    if (!mesh || ball < 0 || (ball + 1) * slotsPerBall > m_slots.count)
        return run;
    Slot* slots = &m_slots[ball * slotsPerBall];
    Slot* chosen = &slots[0];
    for (int k = 0; k < slotsPerBall; ++k) {
        Slot& s = slots[k];
        if (s.body == &body && s.mesh == mesh && s.revision == mesh->revision && s.run == run &&
            sameBits(s.radius, radius) && (l - s.centre).lengthSquared() <= slack * slack) {
            s.used = ++m_clock;
            return s.overflow ? run : s.list;
        }
        if (s.used < chosen->used)
            chosen = &s; // the list used longest ago gives way
    }
    chosen->body = &body;
    chosen->used = ++m_clock;
    make(*chosen, radius, *mesh, l, run);
    return chosen->overflow ? run : chosen->list;
}

void ContactCandidates::make(Slot& slot, float radius, const Mesh& mesh, const Point3_float& l,
                             const uint16_t* run) {
    slot.mesh = &mesh;
    slot.revision = mesh.revision;
    slot.run = run;
    slot.radius = radius;
    slot.centre = l;
    slot.overflow = false;
    const float margin = slack + roundingMargin(mesh);
    // Within the slack a test's value moves by at most the slack: the plane offset and the
    // distances to the sphere centre and to the triangle all change no faster than the point.
    const float reach = radius + margin;
    int count = 0;
    const int n = run[0];
    for (int k = 1; k <= n; ++k) {
        const Mesh::Triangle& t = mesh.triangles[run[k]];
        if (!t.takesPart())
            continue;
        const float planeOffset = t.planeDistance - Vector3_float(l).dot(t.normal);
        if (!(planeOffset <= reach && planeOffset >= -reach))
            continue;
        const float sphereReach = std::sqrt(t.sphereRadiusSq) + margin;
        if (!((l - t.sphereCentre).lengthSquared() <= sphereReach * sphereReach))
            continue;
        // The search keeps a triangle only nearer than the ball radius.
        if (!((t.nearestPoint(l) - l).lengthSquared() <= reach * reach))
            continue;
        if (count == capacity) {
            slot.overflow = true;
            return;
        }
        slot.list[++count] = run[k];
    }
    slot.list[0] = uint16_t(count);
}

} // namespace Physics
