/*
 * Saves a table scene as two seeds, one fresh and one busy, with saved() collecting the scene's
 * stream output as bytes.
 */
#include "corpus/Corpus.h"
#include "corpus/TableStateScene.h"
#include "support/RecordingOutputStream.h"

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> saved(const qotest::TableStateScene& s) {
    qotest::RecordingOutputStream out;
    s.save(out);
    const std::string text = out.text();
    return std::vector<uint8_t>(text.begin(), text.end());
}

void seeds(const std::string& directory) {
    qotest::TableStateScene fresh;
    qotest::writeSeed(directory, "fresh", saved(fresh));
    // a clip running, a geometry shown with a part playing, lamps flashing
    qotest::TableStateScene busy;
    busy.player.playClip(1);
    busy.bigyo.setVisibleGeometry(0);
    busy.bigyo.play(2);
    busy.controller.setFlashing(0, 0.5f, 0.25f, 6, true, 0, false);
    busy.controller.setFlashing(1, 0.5f, 0.25f, -1, false, 0.3f, true);
    // Stepped once after the clip, the part and the lamps are started, so the saved state catches
    // them 0.4 seconds on instead of at their starting values.
    busy.step(0.4f);
    qotest::writeSeed(directory, "busy", saved(busy));
}

qotest::CorpusGenerator generator("table_state", seeds);

} // namespace
