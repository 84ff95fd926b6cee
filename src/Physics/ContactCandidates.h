#pragma once

// Per ball, the triangles of one grid cell that can still touch the ball while its body-local
// centre stays within `slack` of where the list was made. The contact search asks for such a
// list before it walks a cell: a ball that rolls over a full-size table is searched many times
// per sub-step near one place, and a cell of its playfield holds hundreds of triangles of
// which a handful can reach it. A triangle is left out only when, anywhere within the slack,
// it fails one of the exact tests the search makes (the plane band, the bounding sphere, a
// distance below the ball radius) by more than any rounding of those tests, and the list keeps
// the cell's order; so the search finds the same contact, bit for bit, as over the whole cell.

#include "Qo/Array.h"
#include "Qo/Math.h"

#include <cstdint>

namespace Physics {

class Mesh;
class RigidBodyBase;

class ContactCandidates {
public:
    // How far the centre may move before a list is made again, in table units.
    static constexpr float slack = 0.002f;
    static constexpr int slotsPerBall = 4;
    // Triangles one list holds; a place with more is searched over the whole cell.
    static constexpr int capacity = 94;

    // Room for the lists of `balls` balls (the scene's makeClean sizes it); forgets every list.
    void allocate(int balls);
    // The run (a count, then triangle indices) to search for ball `ball` of `radius` at the
    // body-local point l, whose grid cell's run is `run`: the ball's list for that place, made
    // now when it has none, or the cell's run itself when the place holds more than a list can.
    const uint16_t* find(int ball, float radius, const RigidBodyBase& body, const Qo::Point3_float& l,
                         const uint16_t* run);

private:
    struct Slot {
        const RigidBodyBase* body = nullptr;
        const Mesh* mesh = nullptr;
        uint32_t revision = 0;
        const uint16_t* run = nullptr;
        float radius = 0;
        Qo::Point3_float centre;
        uint32_t used = 0;
        bool overflow = false;
        uint16_t list[1 + capacity] = {};
    };
    void make(Slot& slot, float radius, const Mesh& mesh, const Qo::Point3_float& l, const uint16_t* run);

    Qo::Array<Slot> m_slots;
    uint32_t m_clock = 0;
};

} // namespace Physics
