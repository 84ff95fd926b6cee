/*
 * Checks the frame's pure calculations on plain numbers, without a table: lens angle, camera shift
 * and position, tilt, nudge shake, attachment smoothing and HUD easing. Some functions carry state
 * through reference arguments, namely the tilt reference and the nudge's phase, offset and
 * velocity, so the order of calls inside those tests matters. Exact comparison is used where a
 * result must be a fixed value such as 0 or -1, and a tolerance where rounding enters.
 */
#include "Table/TableFrameMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float degree = 3.14159265358979f / 180;

TEST(TableFrameMath, ScreenFovFollowsOrientationAndViewport) {
    const float fov = 60 * degree;
    // For 60 degrees: 0.5625 x tan 30 = 0.3248, whose arctangent is 17.99 degrees, doubled 35.98.
    const float portrait = 2 * std::atan(0.5625f * std::tan(fov / 2));
    EXPECT_NEAR(portrait / degree, 35.98f, 0.01f);
    EXPECT_FLOAT_EQ(TableMath::screenFov(fov, 0, false), portrait);
    EXPECT_FLOAT_EQ(TableMath::screenFov(fov, 2, false), portrait);
    // The factors 16/9 and 0.5625 cancel, so landscape comes to 4/3 of the angle: 60 degrees give
    // 80.
    const float wide = 2 * std::atan((16.0f / 9) * std::tan((4.0f / 3) * fov / 2));
    const float landscape = 2 * std::atan(0.5625f * std::tan(wide / 2));
    EXPECT_FLOAT_EQ(TableMath::screenFov(fov, 1, false), landscape);
    EXPECT_FLOAT_EQ(TableMath::screenFov(fov, 3, false), landscape);
    // A custom viewport takes the portrait formula in every orientation.
    for (int orientation = 0; orientation < 4; ++orientation)
        EXPECT_FLOAT_EQ(TableMath::screenFov(fov, orientation, true), portrait) << orientation;
}

TEST(TableFrameMath, SingleBallCameraFollowsSidewaysOnlyOutsideTheBand) {
    // Start x 0.2 and centre 0.3 give the band [0.2, 0.4].
    EXPECT_NEAR(TableMath::singleBallShift(0.1f, 0.2f, 0.3f), -0.1f, 1e-6f);
    EXPECT_NEAR(TableMath::singleBallShift(0.45f, 0.2f, 0.3f), 0.05f, 1e-6f);
    EXPECT_EQ(TableMath::singleBallShift(0.3f, 0.2f, 0.3f), 0);
    EXPECT_EQ(TableMath::singleBallShift(0.2f, 0.2f, 0.3f), 0);
    // The position is the distance from the first bound over the width: (2 - 1) / (3 - 1) = 0.5.
    // It is not clamped, as 4 gives 1.5.
    EXPECT_EQ(TableMath::singleBallPosition(1, 1, 3), 0);
    EXPECT_EQ(TableMath::singleBallPosition(2, 1, 3), 0.5f);
    EXPECT_EQ(TableMath::singleBallPosition(4, 1, 3), 1.5f);
}

TEST(TableFrameMath, TiltCameraCentresOnItsReference) {
    const Qo::Vector3_float tilt(0.3f, 0.4f, 0.8f);
    // A reference in the dead zone takes the current tilt: centred, no shift.
    Qo::Vector3_float reference(0, 0.05f, 0.05f);
    EXPECT_EQ(TableMath::tiltPosition(reference, tilt), 0.5f);
    EXPECT_EQ(reference, tilt);
    // A second reference is needed because tiltPosition has just overwritten the first one with
    // the tilt.
    Qo::Vector3_float shiftReference(0.05f, 0, 0.05f);
    EXPECT_EQ(TableMath::tiltShift(shiftReference, tilt, 0.2f), 0);
    EXPECT_EQ(shiftReference, tilt);
    // The reference equal to the tilt (right after the set-up): centred, no shift.
    reference = tilt;
    EXPECT_EQ(TableMath::tiltPosition(reference, tilt), 0.5f);
    EXPECT_EQ(TableMath::tiltShift(reference, tilt, 0.2f), 0);
    // A tilt in the dead zone keeps the reference and centres.
    const Qo::Vector3_float flat(0.01f, 0.01f, 0.01f);
    EXPECT_EQ(TableMath::tiltPosition(reference, flat), 0.5f);
    EXPECT_EQ(TableMath::tiltShift(reference, flat, 0.2f), 0);
    EXPECT_EQ(reference, tilt);
    // Turned a little about x: t moves by 3 x the sine of the turn.
    const Qo::Vector3_float turned(0.3f, 0.4f * std::cos(0.1f) - 0.8f * std::sin(0.1f),
                                   0.4f * std::sin(0.1f) + 0.8f * std::cos(0.1f));
    EXPECT_NEAR(TableMath::tiltPosition(reference, turned), 0.5f + 3 * std::sin(0.1f), 1e-5f);
    // The sideways factor is clamped to [-1, 1].
    const Qo::Vector3_float sideways(0.8f, 0.4f, -0.3f);
    // In x and z both tilts stand at right angles to the reference (0.3 x 0.8 - 0.8 x 0.3 = 0), on
    // opposite sides, so the factor reaches 1 and -1 and the shift is the full 0.2 either way.
    EXPECT_FLOAT_EQ(TableMath::tiltShift(reference, sideways, 0.2f), 0.2f);
    EXPECT_FLOAT_EQ(TableMath::tiltShift(reference, Qo::Vector3_float(-0.8f, 0.4f, 0.3f), 0.2f), -0.2f);
}

TEST(TableFrameMath, DeviceTiltTurnsWithTheOrientation) {
    struct Case {
        int orientation;
        Qo::Vector3_float expected;
    } cases[] = {{0, {1, 2, 3}}, {1, {-2, 1, 3}}, {2, {-1, -2, 3}}, {3, {2, -1, 3}}, {7, {1, 2, 3}}};
    // Orientation 1 maps (x, y) to (-y, x), 2 negates both and 3 gives (y, -x), while z stays. An
    // unknown value such as 7 is treated like 0.
    for (const Case& c : cases)
        EXPECT_EQ(TableMath::deviceTilt(c.orientation, 1, 2, 3), c.expected) << c.orientation;
}

TEST(TableFrameMath, NudgeShakeLastsOnePeriodAndEndsAtRest) {
    float phase = 0;
    Qo::Vector3_float offset, velocity;
    const float dt = 0.001f;
    int frames = 0;
    float largest = 0;
    // The cap makes a shake that never ends fail the frame count below instead of hanging the
    // test.
    while (phase >= 0 && frames < 1000) {
        TableMath::nudgeStep(phase, 0.01f, -0.02f, dt, offset, velocity);
        largest = std::fmax(largest, offset.x);
        EXPECT_EQ(offset.y, 0);
        EXPECT_EQ(velocity.y, 0);
        ++frames;
    }
    // 2 pi / 50 s.
    EXPECT_EQ(frames, int(std::ceil(2 * 3.14159265f / 50 / dt)));
    EXPECT_NEAR(largest, 0.01f, 1e-6f);
    EXPECT_EQ(phase, -1);
    EXPECT_EQ(offset, Qo::Vector3_float(0, 0, 0));
    EXPECT_EQ(velocity, Qo::Vector3_float(0, 0, 0));
    // Idle stays idle.
    TableMath::nudgeStep(phase, 1, 1, dt, offset, velocity);
    EXPECT_EQ(phase, -1);
    EXPECT_EQ(offset, Qo::Vector3_float(0, 0, 0));
    // Half way: full offset, no velocity, along both axes.
    phase = 0;
    // A single step of pi / 50 s is half the period, where the offset peaks and the velocity
    // passes through zero.
    TableMath::nudgeStep(phase, 0.01f, -0.02f, 3.14159265f / 50, offset, velocity);
    EXPECT_NEAR(offset.x, 0.01f, 1e-7f);
    EXPECT_NEAR(offset.z, -0.02f, 1e-7f);
    EXPECT_NEAR(velocity.x, 0, 1e-6f);
}

TEST(TableFrameMath, AttachmentKeepsTheSmoothingSharePerTwentiethOfASecond) {
    EXPECT_EQ(TableMath::attachmentKeep(0, 0.05f), 0);
    // Exact equality shows a cut-off: the power alone would leave 0.000009 here.
    EXPECT_EQ(TableMath::attachmentKeep(0.000009f, 0.05f), 0);
    EXPECT_FLOAT_EQ(TableMath::attachmentKeep(0.5f, 0.05f), 0.5f);
    // Twice the reference time squares the share: 0.5 ^ (0.1 / 0.05) = 0.25. A zero or negative
    // time keeps everything.
    EXPECT_FLOAT_EQ(TableMath::attachmentKeep(0.5f, 0.1f), 0.25f);
    EXPECT_EQ(TableMath::attachmentKeep(0.5f, 0), 1);
    EXPECT_EQ(TableMath::attachmentKeep(0.5f, -1), 1);
}

TEST(TableFrameMath, HudValueStartsAtZeroThenEasesTowardsItsTarget) {
    EXPECT_EQ(TableMath::hudStep(-1, -1), -1);
    // A value of -1 counts as 0 once there is a target, then a tenth of the gap is closed: 0 + 0.1
    // x 1 = 0.1, and 0.5 + 0.1 x 0.5 = 0.55.
    EXPECT_FLOAT_EQ(TableMath::hudStep(-1, 1), 0.1f);
    EXPECT_FLOAT_EQ(TableMath::hudStep(0.5f, 1), 0.55f);
    // The last argument is the share of the old value kept: 0.25 x 2 + 0.75 x 4 = 3.5.
    EXPECT_FLOAT_EQ(TableMath::smooth(2, 4, 0.25f), 3.5f);
}

} // namespace
