#pragma once

// A one-dimensional mover: drives a position toward a target with bounded acceleration, a
// speed limit, and braking that ends exactly on the target. Owners write the fields directly.

class cSmoothScroller {
public:
    cSmoothScroller() {}

    // One step of dt seconds.
    void Update(float dt);

    float m_Pos = 0.0f;
    float m_Target = 0.0f;
    float m_Speed = 0.0f;        // signed, units per second
    float m_MaxSpeed = 1.0f;     // limit while accelerating; 0 makes a pure glide
    float m_Acceleration = 5.0f; // speeding up and turning back
    float m_Deceleration = 5.0f; // slowing above the limit; sets the braking distance
};
