/*
 * Saves a physics scene twice as corpus seeds, once untouched and once after play, with saved()
 * turning the scene's stream output into the bytes of a seed.
 */
#include "corpus/Corpus.h"
#include "corpus/PhysicsStateScene.h"
#include "support/RecordingOutputStream.h"

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> saved(qotest::PhysicsStateScene& s) {
    qotest::RecordingOutputStream out;
    s.scene.saveState(out);
    const std::string text = out.text();
    return std::vector<uint8_t>(text.begin(), text.end());
}

void seeds(const std::string& directory) {
    qotest::PhysicsStateScene fresh;
    qotest::writeSeed(directory, "fresh", saved(fresh));
    // Stepped until the balls touch, one riding a spline, and a body contact listed.
    qotest::PhysicsStateScene stepped;
    stepped.balls[2].setSpline(&stepped.splines[1]);
    // Stops after the first frame that leaves ball 0 with a ball contact, so the contact is still
    // listed when saved; without one it gives up after 30 frames, half a second.
    for (int i = 0; i < 30 && stepped.balls[0].ballContacts.isEmpty(); ++i)
        stepped.scene.frame(1 / 60.0f, 1 / 60.0f / 4);
    Physics::Contact c;
    c.ball = &stepped.balls[1];
    c.body = &stepped.effector;
    c.materialNumber = 4;
    stepped.body.contacts.add(c);
    qotest::writeSeed(directory, "stepped", saved(stepped));
}

qotest::CorpusGenerator generator("physics_state", seeds);

} // namespace
