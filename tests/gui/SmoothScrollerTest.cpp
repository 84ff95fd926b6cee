/*
 * Steps a cSmoothScroller by hand and checks position and speed, first with one Update for a table
 * row, then over a whole run towards a target. The scroller's state is in plain members, so a test
 * writes them directly before it calls Update. While speeding up, the position moves by the mean
 * of the old and new speed times dt: from 0 to 0.5 over 0.1 gives 0.025.
 */
#include "GUI/SmoothScroller.h"

#include <gtest/gtest.h>

namespace {

struct sCase {
    const char* name;
    float p, t, v, maxSpeed, acc, dec, dt;
    float p2, v2;
};

// One step from (p, t, v) with the tuning; expected position and speed after it.
const sCase kCases[] = {
    {"accelerates from rest toward the target", 0, 10, 0, 1, 5, 5, 0.1f, 0.025f, 0.5f},
    {"accelerates backwards toward a target below", 0, -10, 0, 1, 5, 5, 0.1f, -0.025f, -0.5f},
    {"lands on the limit when the half step would cross it", 0, 10, 0.9f, 1, 5, 5, 0.1f, 0.095f, 1.0f},
    {"holds the limit", 0, 10, 1, 1, 5, 5, 0.1f, 0.1f, 1.0f},
    {"slows above the limit", 0, 10, 2, 1, 5, 5, 0.1f, 0.175f, 1.5f},
    {"brakes with the deceleration that ends on the target", 0, 0.3f, 2, 1, 5, 5, 0.1f, 0.1666667f,
     1.3333333f},
    {"snaps onto the target instead of crossing it", 0, 0.01f, 1, 1, 5, 100, 0.1f, 0.01f, 0},
    {"stops at zero rather than reversing within a step", 0, 10, -1, 1, 5, 5, 0.5f, 0.125f, 0},
    {"glides at the deceleration with limit zero", 0, 100, 4, 0, 5, 2, 0.1f, 0.39f, 3.8f},
    {"a glide with limit zero comes to rest on zero speed", 0, 100, 0.05f, 0, 5, 2, 0.1f, 0.0025f, 0},
    {"rests on the target", 5, 5, 0, 1, 5, 5, 0.1f, 5, 0},
};

TEST(SmoothScroller, StepsFollowTheCaseTable) {
    for (const sCase& c : kCases) {
        cSmoothScroller s;
        s.m_Pos = c.p;
        s.m_Target = c.t;
        s.m_Speed = c.v;
        s.m_MaxSpeed = c.maxSpeed;
        s.m_Acceleration = c.acc;
        s.m_Deceleration = c.dec;
        s.Update(c.dt);
        EXPECT_NEAR(s.m_Pos, c.p2, 1e-5) << c.name;
        EXPECT_NEAR(s.m_Speed, c.v2, 1e-5) << c.name;
        EXPECT_EQ(s.m_Target, c.t) << c.name;
    }
}

TEST(SmoothScroller, ARunEndsExactlyOnTheTargetWithoutOvershoot) {
    cSmoothScroller s;
    s.m_Target = 3.0f;
    s.m_MaxSpeed = 15.0f;
    s.m_Acceleration = 50.0f;
    s.m_Deceleration = 50.0f;
    // The cap of 600 steps, ten seconds, keeps a scroller that fails to settle from hanging the
    // test. Both bounds are checked after each step, so a brief overshoot cannot hide behind a
    // good end position.
    for (int i = 0; i < 600 && !(s.m_Pos == s.m_Target && s.m_Speed == 0.0f); ++i) {
        s.Update(1.0f / 60.0f);
        ASSERT_LE(s.m_Pos, 3.0f);
        ASSERT_GE(s.m_Speed, 0.0f);
    }
    EXPECT_NEAR(s.m_Pos, 3.0f, 1e-3);
    EXPECT_NEAR(s.m_Speed, 0.0f, 0.5f);
}

} // namespace
