/*
 * Checks that a scene's saved state can be loaded into another scene built the same way, and that
 * damaged records are refused. StateWorld builds the same objects in the same order each time,
 * which the tests rely on because records name objects by index. One test saves, loads, saves
 * again and runs both worlds on; the other cuts or patches the saved bytes. After a load,
 * expectOwnReferences makes sure that no pointer leads outside the loading world.
 */
#include "Qo/InputStream.h"
#include "physics/PhysicsWorld.h"
#include "support/RecordingOutputStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Qo::Matrix_float;
using Qo::Point3_float;
using Qo::Vector3_float;
using qotest::ballRadius;
using qotest::PhysicsWorld;

// Every kind of object the state holds, registered in one order.
struct StateWorld {
    PhysicsWorld w;
    Physics::RigidBody* floor;
    Physics::BallSpline spline;
    Physics::WireSensor gate;
    Physics::PointMagnet magnet;
    Physics::Sensor* sphere;

    StateWorld() {
        w.scene.setGravity(Vector3_float(0, -9.8f, 0));
        floor = &w.body(qotest::collisionPlane(0, -1, -1, 1, 1), &w.node(), 0.5f);
        // Makes the floor keep its contacts, so that the saved state has some to check.
        floor->contactReportThreshold = 0;
        w.ball(Point3_float(0, 0.05f, 0), Vector3_float(0.5f, 0, 0));
        w.ball(Point3_float(0.08f, 0.02f, 0), Vector3_float(-0.5f, 0, 0.1f), 0.1f);
        Physics::Ball& riding = w.ball(Point3_float(0.5f, 0.2f, 0.5f));
        const Point3_float points[] = {{0.4f, 0.2f, 0.5f}, {0.6f, 0.2f, 0.5f}, {0.6f, 0.2f, 0.7f}};
        spline.build(w.node(), points, 3, 2);
        w.scene.add(spline);
        riding.setSpline(&spline);
        riding.velocity = Vector3_float(0.3f, 0, 0);
        sphere = &w.sphereSensor(Point3_float(0.05f, 0, 0), 0.03f);
        w.meshSensor(qotest::collisionBox({-0.05f, 0, -0.05f}, {0.05f, 0.05f, 0.05f}, 1), w.node());
        gate.p0 = Point3_float(-0.02f, -0.03f, 0);
        gate.p1 = Point3_float(0.02f, -0.03f, 0);
        gate.p2 = Point3_float(0.02f, -0.03f, 0.01f);
        gate.maxStep = 38;
        Matrix_float m = Matrix_float::identity;
        m.setTranslation(Point3_float(0.1f, 0.04f, 0));
        gate.setTransformable(w.node(m));
        w.scene.add(gate);
        m.setTranslation(Point3_float(0.3f, 0, 0));
        magnet.node = &w.node(m);
        magnet.strength = 0.002f;
        w.scene.add(magnet);
    }
    // Frames until the first two balls touch: the state then holds a ball contact.
    void framesUntilTouching() {
        // Stops after two seconds even if the balls never meet; the callers check for the contact
        // themselves.
        for (int i = 0; i < 120 && w.balls[1].ballContacts.isEmpty(); ++i)
            frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            w.scene.frame(1 / 60.0f, 0.0012f);
    }
    std::string save() {
        qotest::RecordingOutputStream out;
        w.scene.saveState(out);
        return out.text();
    }
    bool load(const std::string& bytes) {
        Qo::MemoryInputStream in(bytes.data(), int(bytes.size()));
        // All three must hold. The last refuses a load that leaves bytes unread, which would mean
        // that saving and loading disagree on the layout.
        return w.scene.loadState(in) && !in.hasFailed() && in.position() == (long long)bytes.size();
    }
    // Every reference the state sets names an object of this world (or none).
    void expectOwnReferences() {
        for (const Physics::Ball& b : w.balls) {
            EXPECT_TRUE(b.spline == nullptr || b.spline == &spline);
            for (const Physics::BallContact& c : b.ballContacts)
                EXPECT_GE(w.scene.ballIndex(c.other), 0);
        }
        for (const Physics::RigidBody& body : w.bodies)
            for (const Physics::Contact& c : body.contacts) {
                // An index below zero means the scene does not know the object.
                EXPECT_GE(w.scene.ballIndex(c.ball), 0);
                EXPECT_GE(w.scene.bodyIndex(c.body), 0);
                // The pointer must lead into this scene's own table and agree with the stored
                // number.
                EXPECT_EQ(c.material, &w.scene.materials[c.materialNumber]);
            }
    }
};

TEST(PhysicsState, SaveLoadSaveGivesTheSameBytesAndBothScenesStepOnIdentically) {
    StateWorld a;
    a.framesUntilTouching();
    const std::string saved = a.save();
    ASSERT_GT(a.floor->contacts.getCount(), 0);
    ASSERT_GT(a.w.balls[0].ballContacts.getCount() + a.w.balls[1].ballContacts.getCount(), 0);
    StateWorld b;
    ASSERT_TRUE(b.load(saved));
    EXPECT_EQ(b.save(), saved);
    b.expectOwnReferences();
    EXPECT_EQ(b.w.balls[2].spline, &b.spline);
    // Must be b's own floor: a pointer carried over from a would still look valid here while a is
    // alive.
    EXPECT_EQ(b.floor->contacts[0].body, b.floor);
    a.frames(30);
    b.frames(30);
    // Equal bytes after 30 more frames show that the record holds what the steps depend on, not
    // just what save writes back.
    EXPECT_EQ(a.save(), b.save());
    EXPECT_EQ(a.w.scene.random.state, 0u); // nothing random was drawn
    // Compares the 12 bytes of x, y and z, so even a difference in the last bit counts.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&a.w.balls[i].position, &b.w.balls[i].position, 12), 0) << i;
    EXPECT_EQ(a.sphere->insideMask, b.sphere->insideMask);
}

TEST(PhysicsState, ACutRecordOrOneNamingAnObjectOutsideTheSceneFailsWithoutDanglingReferences) {
    StateWorld a;
    a.framesUntilTouching();
    const std::string saved = a.save();
    // Steps of 7 make the cuts fall at every alignment within a 4-byte field. The full length is
    // not tried, as that load would succeed.
    for (size_t n = 0; n < saved.size(); n += 7) {
        StateWorld b;
        EXPECT_FALSE(b.load(saved.substr(0, n))) << n;
        b.expectOwnReferences();
    }
    // Offsets in the first ball's record: the spline byte, the contact count, the first contact.
    const size_t splineByte = 69, contactCount = 106;
    int32_t count0;
    // Copied out with memcpy because offset 106 is not aligned for an int32_t.
    std::memcpy(&count0, saved.data() + contactCount, 4);
    ASSERT_GT(count0, 0);
    // Changes a copy, so each case has one fault. With bytes = 1 the low byte is written, given a
    // little-endian machine.
    auto patched = [&](size_t at, int32_t value, int bytes = 4) {
        std::string s = saved;
        std::memcpy(&s[at], &value, size_t(bytes));
        return s;
    };
    {
        StateWorld b;
        // The scene has one spline, so 7 names none, and the ball must end up without a spline.
        EXPECT_FALSE(b.load(patched(splineByte, 7, 1)));
        EXPECT_EQ(b.w.balls[0].spline, nullptr);
    }
    {
        StateWorld b;
        // At 24 bytes a contact this count would need about 51 GB, far more than the record holds.
        EXPECT_FALSE(b.load(patched(contactCount, 0x7FFFFFFF)));
        b.expectOwnReferences();
    }
    // The ball records, then the floor's: pose, velocities, threshold, enabled, contact count.
    size_t at = 0;
    for (const Physics::Ball& ball : a.w.balls)
        at += 110 + 24 * size_t(ball.ballContacts.getCount());
    // Pose 48, two velocities 24, threshold 4 and enabled 1: the count lies 77 bytes into the
    // floor's record.
    const size_t floorContacts = at + 48 + 24 + 4 + 1;
    int32_t floorCount;
    std::memcpy(&floorCount, saved.data() + floorContacts, 4);
    // Guards the offsets: if the layout changes, the test stops here and does not patch some
    // unrelated field.
    ASSERT_EQ(floorCount, a.floor->contacts.getCount());
    for (size_t field : {size_t(4), size_t(8)}) { // the ball index, then the body index
        StateWorld b;
        // There are three balls and one body, so 9 is out of range for either index. The floor
        // must then hold no contacts at all.
        EXPECT_FALSE(b.load(patched(floorContacts + field, 9)));
        EXPECT_EQ(b.floor->contacts.getCount(), 0);
        b.expectOwnReferences();
    }
    // A ball contact naming a ball outside the scene.
    StateWorld b;
    // The first field of the first contact is the other ball's index. Valid ones are 0 to 2, so 3
    // is the first outside.
    EXPECT_FALSE(b.load(patched(contactCount + 4, 3)));
    EXPECT_EQ(b.w.balls[0].ballContacts.getCount(), 0);
    b.expectOwnReferences();
}

} // namespace
