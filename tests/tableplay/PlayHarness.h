#pragma once

// A table's source folder played by the program itself, for measuring how it plays: the
// folder built with the table builder into a temporary data folder, the program started on it
// by the acceptance suite's rig (the real wiring and main loop at a fixed frame of 1/60 s), the
// player's keys pressed, balls placed and read each frame. What the harness learns of the table
// it learns from the layout (table.cfg) and from the running physics scene, never from code
// that knows a table:
//
//   - the flippers: every Arm of the layout, its pivot, reach and rest direction read from its
//     body, and which button moves it found by pressing each button once;
//   - the switches: every element whose logic reports a ball (bumpers, slingshots, targets,
//     vari-targets, spinners, sensors and kicker cups); a switch closes in a frame when a ball
//     entered its sensor or touched its body hard enough for the game to count it (the scene's
//     own records of the frame);
//   - the watch, each frame: a ball that leaves the playfield's box or whose centre passes
//     through a solid surface while moving freely (a ball the rules move jumps, and is not
//     judged), a ball that rests more than 10 s away from a kicker, the plunger, the trough
//     or a flipper, and each ball's time in play.
//
//     tableplay::PlayHarness play(QO_PLAY_TABLE);
//     ASSERT_TRUE(play.start()) << play.error();
//     play.serve();                          // a ball in play, the game started if need be
//     const int i = play.liveBall();
//     play.place(i, {0, 0.0135, -0.4}, {0, 0, 0});
//     play.run(2.0, [&] { return play.touchedFlipper(i) >= 0; });

#include "acceptance/GameRig.h"
#include "demo/DemoTable.h"

#include "Physics/Ball.h"
#include "Physics/Collidable.h"
#include "Physics/ElementBodies.h"
#include "Physics/RigidBody.h"
#include "Physics/Scene.h"
#include "Physics/Sensor.h"
#include "Qo/Config.h"
#include "Qo/Space.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/Flipper.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/MOK.h"
#include "glcore/support/SnippetLoader.h"
#include "table_builder/Build.h"
#include "table_builder/Layout.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tableplay {

namespace fs = std::filesystem;

struct Vec {
    double x = 0, y = 0, z = 0;
};
inline Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec operator*(Vec a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(Vec a) {
    return std::sqrt(dot(a, a));
}
inline double flat(Vec a, Vec b) { // distance on the playfield (x, z)
    return std::hypot(a.x - b.x, a.z - b.z);
}
inline Vec vec(const Qo::Tuple3_float& t) {
    return {t.x, t.y, t.z};
}

inline std::string nameOf(const Qo::Fp::Space* node) {
    if (!node || node->name.isNull())
        return std::string();
    return std::string(node->name.getText(), size_t(node->name.getLength()));
}

// A body's node-space point in the world (its pose: rotation columns, then the translation).
inline Vec toWorld(const Qo::Matrix3x4c_float& m, Vec l) {
    const float* p = m.p;
    return {p[0] * l.x + p[3] * l.y + p[6] * l.z + p[9], p[1] * l.x + p[4] * l.y + p[7] * l.z + p[10],
            p[2] * l.x + p[5] * l.y + p[8] * l.z + p[11]};
}
// A world point in the body's node space (the rotation is orthonormal).
inline Vec toLocal(const Qo::Matrix3x4c_float& m, Vec w) {
    const float* p = m.p;
    const Vec d = {w.x - p[9], w.y - p[10], w.z - p[11]};
    return {p[0] * d.x + p[1] * d.y + p[2] * d.z, p[3] * d.x + p[4] * d.y + p[5] * d.z,
            p[6] * d.x + p[7] * d.y + p[8] * d.z};
}

// Where the segment a-b crosses the triangle (corner, corner + e1, corner + e2): its
// parameter along the segment in [0, 1], or -1 when it does not.
inline double crossing(Vec a, Vec b, const Physics::Mesh::Triangle& t) {
    const Vec p0 = vec(t.corner), e1 = vec(t.e1), e2 = vec(t.e2), d = b - a;
    const Vec h = cross(d, e2);
    const double det = dot(e1, h);
    if (std::fabs(det) < 1e-14)
        return -1;
    const double inv = 1 / det;
    const Vec s = a - p0;
    const double u = dot(s, h) * inv;
    if (u < 0 || u > 1)
        return -1;
    const Vec q = cross(s, e1);
    const double v = dot(d, q) * inv;
    if (v < 0 || u + v > 1)
        return -1;
    const double at = dot(e2, q) * inv;
    return at >= 0 && at <= 1 ? at : -1;
}

class PlayHarness {
public:
    static constexpr double dt = acceptance::GameRig::dt;
    static constexpr double ballRadius = 0.0135;
    // A ball closer than this to its place for 10 s is resting.
    static constexpr double restDistance = 0.005;
    static constexpr double restLimit = 10.0;

    struct Flipper {
        std::string name;
        GLArm* arm = nullptr;
        Vec pivot;
        double reach = 0;   // pivot to the far side of the tip
        Vec restTip;        // the tip's world place at rest
        Vec tipLocal;       // the tip in the bat's node space
        int button = -1;    // KeyPad::LeftFlipper or RightFlipper; -1: no button moves it
        bool lower = false; // one of the flippers at the player's end
        Physics::Arm* body() const { return arm ? arm->GetBody() : nullptr; }
        bool up() const { return body() && body()->angle > 0.5f * body()->maxAngle; }
    };

    struct Switch {
        std::string name, className;
        std::vector<Physics::Sensor*> sensors;
        std::vector<Physics::WireSensor*> wires;
        std::vector<Physics::RigidBodyBase*> bodies;
        bool touching = false; // a body contact in the last frame
        long closures = 0;
        long firstFrame = -1;
    };

    struct Finding {
        long frame;
        int ball;
        std::string what;
    };

    // A place the rules hold balls at (kicker, plunger): a ball resting there is waiting.
    struct Holder {
        std::string name;
        Vec at;
    };

    // `players`: 2 to 4 plays a hot-seat game, as the game's hot-seat menu starts it.
    explicit PlayHarness(std::string sourceFolder, int players = 1)
        : m_source(std::move(sourceFolder)), m_players(players) {}
    ~PlayHarness() {
        m_rig.reset();
        if (!m_home.empty())
            fs::remove_all(m_home);
    }

    const std::string& error() const { return m_error; }
    const tablebuilder::Layout& layout() const { return m_layout; }
    acceptance::GameRig& rig() { return *m_rig; }
    GLTable& table() { return *m_rig->table(); }
    Physics::Scene& scene() { return table().GetPlayTable()->physicsScene; }

    // Builds the folder, installs it beside the program's GUI packages and plays it.
    bool start() {
        // The program's logic interface (the table's texts among its answers) before the
        // builder's check of the rules would make the neutral one the process keeps.
        GLInterface::CreateInterface<MOKInterface>();
        try {
            m_layout = tablebuilder::readLayout(m_source, m_config, m_sourceText);
        } catch (const tablebuilder::BuildError& e) {
            return fail(e.what());
        }
        m_home = fs::temp_directory_path() /
                 ("qo-tableplay-" + std::to_string(getpid()) + "-" + std::to_string(++instances()));
        fs::remove_all(m_home);
        fs::create_directories(m_home / "data");
        try {
            tablebuilder::buildTable(m_source, (m_home / "data").string());
        } catch (const tablebuilder::BuildError& e) {
            return fail(e.what());
        }
        for (const char* package : {"gui.qop", "txt.qop"})
            fs::copy_file(fs::path(qotest::DemoTable::guiPackagesFolder()) / package,
                          m_home / "data" / package);
        std::string name = tablebuilder::packageName(m_source);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".qop") == 0)
            name.resize(name.size() - 4);
        m_rig = std::make_unique<acceptance::GameRig>(m_home, false);
        m_rig->tableName = name;
        if (!m_rig->start(120, m_players))
            return fail("the table " + name + " does not load");
        m_rig->step();
        for (int i = 0; i < table().GetBallSlotCount(); ++i) {
            BallService* b = table().GetBall(i);
            if (b && b->GetPhysicsBall())
                m_balls.push_back(b->GetPhysicsBall());
        }
        if (m_balls.empty())
            return fail("the table has no balls");
        m_watch.resize(m_balls.size());
        findElements();
        if (!findFlippers())
            return false;
        return true;
    }

    // ---- the balls ----
    int ballCount() const { return int(m_balls.size()); }
    Physics::Ball& ball(int i) const { return *m_balls[size_t(i)]; }
    Vec position(int i) const { return vec(ball(i).position); }
    Vec velocity(int i) const { return vec(ball(i).velocity); }
    // On the playfield with its gravity: the game has it in play.
    bool inPlay(int i) const {
        const Physics::Ball& b = ball(i);
        return b.active && b.gravityFactor > 0 && insideTable(vec(b.position));
    }
    bool insideTable(Vec p) const {
        const double m = 0.005;
        return std::fabs(p.x) <= m_layout.width / 2 + m && p.z >= -m_layout.length / 2 - m &&
               p.z <= m_layout.length / 2 + m && p.y > -0.1 && p.y < 0.4;
    }
    // The first ball in play, or -1.
    int liveBall() const {
        for (int i = 0; i < ballCount(); ++i)
            if (inPlay(i))
                return i;
        return -1;
    }
    // Puts the ball there, moving so, not spinning: the watch takes it as moved by hand.
    void place(int i, Vec at, Vec v) {
        Physics::Ball& b = ball(i);
        b.position = b.previousPosition = Qo::Point3_float(float(at.x), float(at.y), float(at.z));
        b.velocity = Qo::Vector3_float(float(v.x), float(v.y), float(v.z));
        b.angularVelocity = Qo::Vector3_float();
        b.setSpline(nullptr);
        m_watch[size_t(i)].moved = true;
        m_watch[size_t(i)].restAt = at;
        m_watch[size_t(i)].restSince = m_time;
    }
    // Every other ball in play is taken off the playfield (beside it, without gravity).
    void clearOthers(int keep) {
        for (int i = 0; i < ballCount(); ++i)
            if (i != keep && inPlay(i)) {
                place(i, {m_layout.width + 0.1 * i, ballRadius, 0}, {});
                ball(i).gravityFactor = 0;
            }
    }

    // ---- the layout's places ----
    std::vector<Flipper>& flippers() { return m_flippers; }
    const std::vector<Flipper>& flippers() const { return m_flippers; }
    std::map<std::string, Switch>& switches() { return m_switches; }
    const std::vector<Holder>& holders() const { return m_holders; }
    // The node's world place from the layout (its parents' placements included).
    Vec nodePlace(const std::string& name) const {
        Vec p;
        for (const tablebuilder::NodeSpec* n = tablebuilder::findNode(m_layout, name); n;
             n = n->parent.empty() ? nullptr : tablebuilder::findNode(m_layout, n->parent)) {
            const auto& m = n->local;
            p = {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                 p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
        }
        return p;
    }
    bool hasNode(const std::string& name) const { return tablebuilder::findNode(m_layout, name) != nullptr; }
    // The nearest distance from a point to the switch's bodies (in their poses of now).
    double distanceTo(const Switch& s, Vec p) const {
        double best = 1e9;
        for (const Physics::RigidBodyBase* b : s.bodies) {
            if (!b->mesh)
                continue;
            const Vec l = toLocal(b->pose, p);
            const Qo::Point3_float lp(float(l.x), float(l.y), float(l.z));
            for (int t = 0; t < b->mesh->triangleCount; ++t)
                best = std::min(best, norm(vec(b->mesh->triangles[t].nearestPoint(lp)) - l));
        }
        return best;
    }

    // The room around a point: its nearest distance to any still solid or flipper bat.
    double clearance(Vec p) const {
        double best = 1e9;
        auto consider = [&](const Physics::RigidBodyBase& b) {
            const Vec l = toLocal(b.pose, p);
            const Physics::Mesh& m = *b.mesh;
            const Vec lo = vec(m.gridOrigin), hi = vec(m.gridMax);
            if (l.x < lo.x - best || l.x > hi.x + best || l.y < lo.y - best || l.y > hi.y + best ||
                l.z < lo.z - best || l.z > hi.z + best)
                return;
            const Qo::Point3_float lp(float(l.x), float(l.y), float(l.z));
            for (int t = 0; t < m.triangleCount; ++t)
                best = std::min(best, norm(vec(m.triangles[t].nearestPoint(lp)) - l));
        };
        for (const Physics::RigidBodyBase* b : m_solids)
            consider(*b);
        for (const Flipper& f : m_flippers)
            if (f.body() && f.body()->mesh)
                consider(*f.body());
        return best;
    }

    // The nodes of the bodies a ball there touches (within 2 mm), for the findings.
    std::string touching(Vec p) const {
        std::string out;
        auto consider = [&](const Physics::RigidBodyBase& b) {
            if (!b.mesh)
                return;
            const Vec l = toLocal(b.pose, p);
            const Qo::Point3_float lp(float(l.x), float(l.y), float(l.z));
            for (int t = 0; t < b.mesh->triangleCount; ++t)
                if (norm(vec(b.mesh->triangles[t].nearestPoint(lp)) - l) < ballRadius + 0.002) {
                    out += (out.empty() ? "" : ", ") + nameOf(b.node);
                    return;
                }
        };
        const Physics::Scene& sc = const_cast<PlayHarness*>(this)->scene();
        for (const Physics::RigidBody* b : sc.rigidBodies)
            consider(*b);
        for (const Physics::Effector* b : sc.effectors)
            consider(*b);
        for (const Physics::ResponsiveRigidBody* b : sc.responsiveBodies)
            consider(*b);
        return out.empty() ? "nothing" : out;
    }

    // ---- the player ----
    void press(KeyPad::Key key, bool down) { m_rig->keys.press(key, down); }

    // ---- time ----
    double time() const { return m_time; }
    long frame() const { return m_frame; }
    // One frame, then the watch.
    void step() {
        for (size_t i = 0; i < m_balls.size(); ++i) {
            m_watch[i].previous = vec(m_balls[i]->position);
            m_watch[i].previousVelocity = vec(m_balls[i]->velocity);
            m_watch[i].wasInPlay = inPlay(int(i));
        }
        m_rig->step();
        ++m_frame;
        m_time += dt;
        watch();
    }
    // Steps until `done` answers true or `seconds` pass; answers whether it did.
    bool run(double seconds, const std::function<bool()>& done = nullptr) {
        const long frames = long(std::lround(seconds / dt));
        for (long f = 0; f < frames; ++f) {
            step();
            if (done && done())
                return true;
        }
        return false;
    }

    // Makes sure a ball is in play: starts a game when none runs, launches a waiting ball, as
    // the bot does. False when none came within `seconds`.
    bool serve(double seconds = 20);

    // The flipper whose bat the ball touches (within 2 mm), or -1.
    int touchedFlipper(int ballIndex) const {
        const Vec p = position(ballIndex);
        for (size_t f = 0; f < m_flippers.size(); ++f) {
            const Physics::Arm* b = m_flippers[f].body();
            if (!b || !b->mesh)
                continue;
            if (flat(p, m_flippers[f].pivot) > m_flippers[f].reach + ballRadius + 0.01)
                continue;
            const Vec l = toLocal(b->pose, p);
            const Qo::Point3_float lp(float(l.x), float(l.y), float(l.z));
            for (int t = 0; t < b->mesh->triangleCount; ++t)
                if (norm(vec(b->mesh->triangles[t].nearestPoint(lp)) - l) < ballRadius + 0.002)
                    return int(f);
        }
        return -1;
    }
    // Whether the ball is within a flipper's reach (the bat's sweep plus a ball).
    int flipperInReach(Vec p, double margin = 0.01) const {
        for (size_t f = 0; f < m_flippers.size(); ++f)
            if (flat(p, m_flippers[f].pivot) < m_flippers[f].reach + ballRadius + margin)
                return int(f);
        return -1;
    }

    // ---- the findings ----
    const std::vector<Finding>& escapes() const { return m_escapes; }
    const std::vector<Finding>& wallPasses() const { return m_wallPasses; }
    const std::vector<Finding>& longRests() const { return m_longRests; }
    // Each finished stay of a ball in play, in seconds.
    const std::vector<double>& ballTimes() const { return m_ballTimes; }
    double secondsInPlay() const { return m_secondsInPlay; }
    // The switches that never closed.
    std::vector<std::string> silentSwitches() const {
        std::vector<std::string> out;
        for (const auto& [name, s] : m_switches)
            if (s.closures == 0)
                out.push_back(name);
        return out;
    }
    // Forgets what was found so far (a test's own placing and pressing comes before).
    void clearFindings() {
        m_escapes.clear();
        m_wallPasses.clear();
        m_longRests.clear();
        m_ballTimes.clear();
        m_secondsInPlay = 0;
        for (auto& [name, s] : m_switches) {
            s.closures = 0;
            s.firstFrame = -1;
        }
        for (size_t i = 0; i < m_watch.size(); ++i) {
            m_watch[i].restAt = vec(m_balls[i]->position);
            m_watch[i].restSince = m_time;
            m_watch[i].since = m_time;
            m_watch[i].restReported = false;
            m_watch[i].held = false;
        }
    }
    static std::string describe(const Finding& f) {
        char text[64];
        std::snprintf(text, sizeof text, "frame %ld ball %d: ", f.frame, f.ball);
        return text + f.what;
    }

private:
    struct Watch {
        Vec previous, previousVelocity, restAt;
        double restSince = 0, since = 0;
        bool wasInPlay = false, moved = false, restReported = false, held = false;
    };

    static int& instances() {
        static int n = 0;
        return n;
    }
    bool fail(const std::string& why) {
        m_error = why;
        return false;
    }
    void findElements() {
        static const std::set<std::string> switchClasses = {"Bumper",     "SlingShot", "Collider",
                                                            "VariTarget", "Spinner",   "PolySensor"};
        std::map<std::string, std::string> nodeToSwitch;
        for (const tablebuilder::LogicObject& o : m_layout.objects) {
            if (switchClasses.count(o.className)) {
                Switch& s = m_switches[o.key];
                s.name = o.key;
                s.className = o.className;
                nodeToSwitch[o.key] = o.key;
                for (const char* half : {"_a", "_b"})
                    if (o.className == "SlingShot")
                        nodeToSwitch[o.key + half] = o.key;
            }
            if (o.className == "BallMoverNG" && hasNode(o.key))
                m_holders.push_back({o.key, nodePlace(o.key)});
        }
        Physics::Scene& sc = scene();
        auto bodyOf = [&](Physics::RigidBodyBase* b) {
            const auto found = nodeToSwitch.find(nameOf(b->node));
            if (found != nodeToSwitch.end())
                m_switches[found->second].bodies.push_back(b);
        };
        for (Physics::RigidBody* b : sc.rigidBodies)
            bodyOf(b);
        for (Physics::Effector* b : sc.effectors)
            bodyOf(b);
        for (Physics::ResponsiveRigidBody* b : sc.responsiveBodies)
            bodyOf(b);
        for (Physics::ProcessableRigidBody* b : sc.processableBodies)
            bodyOf(b);
        for (auto* list : {&sc.meshSensors, &sc.sphereSensors})
            for (Physics::Sensor* s : *list) {
                const auto found = nodeToSwitch.find(nameOf(s->node));
                if (found != nodeToSwitch.end())
                    m_switches[found->second].sensors.push_back(s);
            }
        for (Physics::WireSensor* s : sc.wireSensors) {
            const auto found = nodeToSwitch.find(nameOf(s->node));
            if (found != nodeToSwitch.end())
                m_switches[found->second].wires.push_back(s);
        }
        // The solid surfaces a free ball never passes through: the still bodies (walls, posts,
        // ramps, the plate, bumpers, the slingshots' faces).
        for (Physics::RigidBody* b : sc.rigidBodies)
            if (b->mesh)
                m_solids.push_back(b);
        for (Physics::Effector* b : sc.effectors)
            if (b->mesh)
                m_solids.push_back(b);
    }

    bool findFlippers() {
        for (const tablebuilder::LogicObject& o : m_layout.objects) {
            if (o.className != "Arm")
                continue;
            Flipper f;
            f.name = o.key;
            f.arm = dynamic_cast<GLArm*>(gltest::FindKey(table(), o.key));
            if (!f.body() || !f.body()->mesh)
                return fail("the flipper " + o.key + " has no body");
            const Physics::Arm& b = *f.body();
            f.pivot = vec(b.translation());
            // The bat lies in its node's x/y plane (the node's z axis is the hinge).
            double far = 0;
            for (int t = 0; t < b.mesh->triangleCount; ++t) {
                const Physics::Mesh::Triangle& tri = b.mesh->triangles[t];
                for (const Vec c :
                     {vec(tri.corner), vec(tri.corner) + vec(tri.e1), vec(tri.corner) + vec(tri.e2)}) {
                    const double r = std::hypot(c.x, c.y);
                    if (r > far) {
                        far = r;
                        f.tipLocal = {c.x, c.y, 0};
                        f.restTip = toWorld(b.pose, f.tipLocal);
                    }
                }
            }
            f.reach = far;
            m_flippers.push_back(f);
        }
        if (m_flippers.empty())
            return fail("the table has no flippers");
        double lowest = -1e9;
        for (const Flipper& f : m_flippers)
            lowest = std::max(lowest, f.pivot.z);
        for (Flipper& f : m_flippers)
            f.lower = f.pivot.z > lowest - 0.15;
        // Which button swings which bat: each pressed once.
        for (KeyPad::Key key : {KeyPad::LeftFlipper, KeyPad::RightFlipper}) {
            press(key, true);
            for (int i = 0; i < 12; ++i)
                step();
            for (Flipper& f : m_flippers)
                if (f.up())
                    f.button = int(key);
            press(key, false);
            for (int i = 0; i < 30; ++i)
                step();
        }
        return true;
    }

    // The frame's checks.
    void watch() {
        for (auto& [name, s] : m_switches) {
            bool closed = false;
            for (const Physics::Sensor* sensor : s.sensors)
                closed = closed || (sensor->insideMask & ~sensor->previousMask) != 0;
            for (const Physics::WireSensor* wire : s.wires)
                closed = closed || (wire->insideMask & ~wire->previousMask) != 0;
            bool touching = false;
            for (const Physics::RigidBodyBase* b : s.bodies)
                touching = touching || b->contacts.count > 0;
            closed = closed || (touching && !s.touching);
            s.touching = touching;
            if (closed) {
                ++s.closures;
                if (s.firstFrame < 0)
                    s.firstFrame = m_frame;
            }
        }
        for (size_t i = 0; i < m_balls.size(); ++i)
            watchBall(int(i));
    }

    void watchBall(int i) {
        Watch& w = m_watch[size_t(i)];
        const Physics::Ball& b = ball(i);
        const Vec p = vec(b.position), v = vec(b.velocity);
        const bool live = inPlay(i);
        // A stay in play starts when the ball comes into play and ends when it leaves it; a
        // ball a kicker takes out of play for a while (without its gravity) stays in play.
        if (live && !w.wasInPlay) {
            if (!w.held)
                w.since = m_time;
            w.held = false;
        }
        if (live)
            m_secondsInPlay += dt;
        if (!live && w.wasInPlay && !w.moved) {
            if (atHolder(w.previous))
                w.held = true;
            else
                m_ballTimes.push_back(m_time - w.since);
        }
        // A ball moved by the rules (or by hand) jumps: only free flight is judged.
        const double travel = norm(p - w.previous);
        const double free = (norm(v) + norm(w.previousVelocity)) * 0.5 * dt * 1.5 + 0.003;
        // A ball the rules take away loses its gravity (the trough, the plunger) or jumps.
        const bool physical =
            !w.moved && b.active && b.gravityFactor > 0 && travel <= free && w.wasInPlay && !atHolder(p);
        w.moved = false;
        if (physical && insideTable(w.previous) && !insideTable(p))
            m_escapes.push_back({m_frame, i, "left the table at " + where(p)});
        if (physical && live && travel > 0) {
            for (const Physics::RigidBodyBase* body : m_solids) {
                if (!body->enabled)
                    continue;
                const Vec a = toLocal(body->pose, w.previous), c = toLocal(body->pose, p);
                const Physics::Mesh& m = *body->mesh;
                const Vec lo = vec(m.gridOrigin), hi = vec(m.gridMax);
                if (std::max(a.x, c.x) < lo.x || std::min(a.x, c.x) > hi.x || std::max(a.y, c.y) < lo.y ||
                    std::min(a.y, c.y) > hi.y || std::max(a.z, c.z) < lo.z || std::min(a.z, c.z) > hi.z)
                    continue;
                for (int t = 0; t < m.triangleCount; ++t)
                    if (m.triangles[t].takesPart() && crossing(a, c, m.triangles[t]) >= 0) {
                        m_wallPasses.push_back({m_frame, i,
                                                "passed through " + nameOf(body->node) + " from " +
                                                    where(w.previous) + " to " + where(p)});
                        break;
                    }
            }
        }
        // Resting: closer than 5 mm to one place for 10 s, in play, away from every place a
        // ball may wait at.
        if (!live || norm(p - w.restAt) > restDistance) {
            w.restAt = p;
            w.restSince = m_time;
            w.restReported = false;
        } else if (m_time - w.restSince > restLimit && !w.restReported && !waitingPlace(p)) {
            w.restReported = true;
            m_longRests.push_back({m_frame, i, "rests at " + where(p) + " on " + touching(p)});
        }
    }
    bool atHolder(Vec p) const {
        for (const Holder& h : m_holders)
            if (flat(p, h.at) < 0.04)
                return true;
        return false;
    }
    bool waitingPlace(Vec p) const {
        if (atHolder(p))
            return true;
        // A flipper's cradle: on a raised bat.
        for (const Flipper& f : m_flippers)
            if (f.up() && flat(p, f.pivot) < f.reach + ballRadius + 0.01)
                return true;
        return false;
    }
    static std::string where(Vec p) {
        char text[96];
        std::snprintf(text, sizeof text, "(%.4f %.4f %.4f)", p.x, p.y, p.z);
        return text;
    }

    std::string m_source, m_error;
    int m_players = 1;
    fs::path m_home;
    std::shared_ptr<Qo::Config> m_config;
    tablebuilder::SourceText m_sourceText;
    tablebuilder::Layout m_layout;
    std::unique_ptr<acceptance::GameRig> m_rig;
    std::vector<Physics::Ball*> m_balls;
    std::vector<Watch> m_watch;
    std::vector<Flipper> m_flippers;
    std::map<std::string, Switch> m_switches;
    std::vector<Holder> m_holders;
    std::vector<Physics::RigidBodyBase*> m_solids;
    std::vector<Finding> m_escapes, m_wallPasses, m_longRests;
    std::vector<double> m_ballTimes;
    double m_time = 0, m_secondsInPlay = 0;
    long m_frame = 0;
};

// The simple player: flips a flipper while a ball is within its reach, shoots a ball waiting
// at the plunger, takes the letters shown when a game asks for initials, starts a new game
// when one ends. Its hold and pause times are drawn from
// a generator with a fixed seed.
class FlipperBot {
public:
    explicit FlipperBot(PlayHarness& play, unsigned seed = 152) : m_play(play), m_random(seed) {}

    // The bot's keys for the next frame.
    void act() {
        PlayHarness& p = m_play;
        for (int button : {int(KeyPad::LeftFlipper), int(KeyPad::RightFlipper)}) {
            Key& k = m_keys[button == int(KeyPad::LeftFlipper) ? 0 : 1];
            if (k.frames > 0) {
                if (--k.frames == 0) {
                    if (k.down) {
                        p.press(KeyPad::Key(button), false);
                        k.down = false;
                        k.frames = draw(4, 10); // a pause before the next flip
                    }
                }
                continue;
            }
            if (ballNear(button)) {
                p.press(KeyPad::Key(button), true);
                k.down = true;
                k.frames = draw(8, 18);
                ++flips;
            }
        }
        // A ball waiting at the plunger (still for half a second) is shot.
        bool waiting = false;
        for (int i = 0; i < p.ballCount(); ++i) {
            const Physics::Ball& b = p.ball(i);
            if (!b.active || norm(p.velocity(i)) > 0.05)
                continue;
            for (const PlayHarness::Holder& h : p.holders())
                if (flat(p.position(i), h.at) < 0.03 && p.insideTable(p.position(i)))
                    waiting = true;
        }
        m_waiting = waiting ? m_waiting + 1 : 0;
        if (m_plunger > 0) {
            if (--m_plunger == 0)
                p.press(KeyPad::Plunger, false);
        } else if (m_waiting > 30) {
            p.press(KeyPad::Plunger, true);
            m_plunger = draw(20, 50);
            m_waiting = 0;
            ++launches;
        }
        // No ball in play or waiting and the game not over, for 3 s: the game asks for
        // initials; the launch button takes the letter shown, once a second.
        const bool idle = p.liveBall() < 0 && !waiting && !p.table().IsGameOver();
        m_idle = idle ? m_idle + 1 : 0;
        if (m_idle > 180 && m_plunger == 0 && m_idle % 60 == 0) {
            p.press(KeyPad::Plunger, true);
            m_plunger = 3;
        }
        // A finished game: the start button, pressed for two frames.
        if (p.table().IsGameOver()) {
            if (++m_over == 60) {
                p.press(KeyPad::Start, true);
                ++games;
            } else if (m_over == 62) {
                p.press(KeyPad::Start, false);
                m_over = 0;
            }
        } else if (m_over > 0) {
            if (m_over >= 60)
                p.press(KeyPad::Start, false);
            m_over = 0;
        }
    }
    // Every key the bot holds let go.
    void release() {
        for (KeyPad::Key key : {KeyPad::LeftFlipper, KeyPad::RightFlipper, KeyPad::Plunger, KeyPad::Start})
            m_play.press(key, false);
    }
    // act, then a frame.
    void play(double seconds) {
        const long frames = long(std::lround(seconds / PlayHarness::dt));
        for (long f = 0; f < frames; ++f) {
            act();
            m_play.step();
        }
    }

    long flips = 0, launches = 0, games = 0;

private:
    struct Key {
        bool down = false;
        int frames = 0;
    };

    // A ball in play within reach of a flipper of this button, not rising away from it.
    bool ballNear(int button) const {
        const PlayHarness& p = m_play;
        for (int i = 0; i < p.ballCount(); ++i) {
            if (!p.inPlay(i))
                continue;
            const Vec at = p.position(i), v = p.velocity(i);
            for (const PlayHarness::Flipper& f : p.flippers()) {
                if (f.button != button || flat(at, f.pivot) > f.reach + PlayHarness::ballRadius + 0.01)
                    continue;
                // Not behind the pivot's line, and not already flying up the table.
                if (at.z < f.pivot.z + 0.02 && v.z > -1.0 && at.y < 0.04)
                    return true;
            }
        }
        return false;
    }
    int draw(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }

    PlayHarness& m_play;
    std::mt19937 m_random;
    Key m_keys[2];
    int m_waiting = 0, m_plunger = 0, m_over = 0, m_idle = 0;
};

inline bool PlayHarness::serve(double seconds) {
    FlipperBot bot(*this);
    const long frames = long(seconds / dt);
    for (long f = 0; f < frames && liveBall() < 0; ++f) {
        bot.act();
        step();
    }
    bot.release();
    return liveBall() >= 0;
}

} // namespace tableplay
