/*
 * Saves the state of two separate element scenes, one untouched and one set in motion and stepped,
 * and writes the saved bytes as they are, without a leading byte.
 */
#include "corpus/Corpus.h"
#include "corpus/ElementBodyScene.h"
#include "support/RecordingOutputStream.h"

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> saved(qotest::ElementBodyScene& s) {
    qotest::RecordingOutputStream out;
    s.scene.saveState(out);
    const std::string text = out.text();
    return std::vector<uint8_t>(text.begin(), text.end());
}

void seeds(const std::string& directory) {
    qotest::ElementBodyScene fresh;
    qotest::writeSeed(directory, "fresh", saved(fresh));
    // Moving: the flipper powered, the spinner turning, the spring falling from its top,
    // the balls among the bodies.
    qotest::ElementBodyScene moving;
    moving.arm.setPower(1);
    moving.spinner.angularVelocity = Qo::Vector3_float(20, 0, 0);
    moving.target.velocity = 0.3f;
    // Up first, then down: the target goes to 1 and back to 0 before any frame is run.
    moving.spring.setTargetPosition(1);
    moving.spring.setTargetPosition(0);
    // Six steps of 1/60 each, 0.1 in all.
    for (int i = 0; i < 6; ++i)
        moving.frame(1 / 60.0f);
    qotest::writeSeed(directory, "moving", saved(moving));
}

qotest::CorpusGenerator generator("element_body_state", seeds);

} // namespace
