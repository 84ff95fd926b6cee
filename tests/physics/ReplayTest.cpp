// Six balls on the 20,008-triangle post-field table, replayed against a recorded run: every
// ball's position and a fingerprint of every resolved contact must match the record bit for
// bit, so that a faster contact search cannot change a single result. The record is
// rewritten only with QO_UPDATE_GOLDENS=1.

#include "support/PostFieldTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace pf = qotest::postfield;

uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// FNV-1a, continued over the bits of every field of the body's contacts this frame.
uint64_t fingerprint(uint64_t h, const Physics::RigidBodyBase& body, const Physics::Scene& scene) {
    auto mix = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) {
            h ^= (v >> (8 * k)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    for (const Physics::Contact& c : body.contacts) {
        mix(uint32_t(scene.ballIndex(c.ball)));
        for (float f :
             {c.point.x, c.point.y, c.point.z, c.normal.x, c.normal.y, c.normal.z, c.relativeVelocity.x,
              c.relativeVelocity.y, c.relativeVelocity.z, c.approachSpeed, c.squaredDistance})
            mix(bitsOf(f));
        mix(uint32_t(c.materialNumber));
    }
    return h;
}

// One line every fifth frame: the frame number, the count of contacts since the last line,
// the fingerprint of every contact so far, then x, y, z of every ball as the bits of the
// floats.
std::vector<std::string> replay() {
    pf::Scene s(6);
    s.body.contactReportThreshold = -1; // every resolved contact is kept for the frame
    std::vector<std::string> lines;
    uint64_t contacts = 14695981039346656037ull;
    int count = 0;
    // A second of 1 ms steps, then a second of 1/60 s frames at the default 14 sub-steps.
    for (int frame = 0; frame < 1060; ++frame) {
        const bool millisecond = frame < 1000;
        const float dt = millisecond ? 0.001f : 1 / 60.0f;
        const float slice = millisecond ? 0.001f : 1 / 60.0f / 14;
        if (!s.step(dt, slice)) {
            lines.push_back("a ball left the table at frame " + std::to_string(frame));
            break;
        }
        contacts = fingerprint(contacts, s.body, s.scene);
        count += s.body.contacts.getCount();
        if (frame % 5 != 4)
            continue;
        char text[64];
        std::snprintf(text, sizeof text, "%d %d %016llx", frame, count, (unsigned long long)contacts);
        count = 0;
        std::string line = text;
        for (const Physics::Ball& b : s.balls)
            for (float f : {b.position.x, b.position.y, b.position.z}) {
                std::snprintf(text, sizeof text, " %08x", bitsOf(f));
                line += text;
            }
        lines.push_back(line);
    }
    return lines;
}

TEST(Replay, SixBallsOnTheFullSizeTableRepeatTheRecordedRunBitForBit) {
    const std::string path = std::string(QO_PHYSICS_RECORDS) + "/six_balls.txt";
    const std::vector<std::string> lines = replay();
    if (const char* update = std::getenv("QO_UPDATE_GOLDENS"); update && std::string(update) == "1") {
        std::ofstream out(path);
        for (const std::string& line : lines)
            out << line << "\n";
        ASSERT_TRUE(bool(out)) << "cannot write " << path;
    }
    std::ifstream in(path);
    ASSERT_TRUE(bool(in)) << "no record at " << path << " (QO_UPDATE_GOLDENS=1 writes it)";
    std::vector<std::string> recorded;
    for (std::string line; std::getline(in, line);)
        recorded.push_back(line);
    ASSERT_EQ(recorded.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], recorded[i]) << "first difference at line " << i;
    // The run is a real one: the balls touched the table all along.
    int touching = 0;
    for (const std::string& line : lines)
        touching += std::stoi(line.substr(line.find(' ') + 1)) > 0;
    EXPECT_EQ(touching, int(lines.size()));
}

} // namespace
