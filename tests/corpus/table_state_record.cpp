/*
 * Saves a whole table record as two seeds, one from an untouched scene and one after a short play,
 * through the scene's own save().
 */
#include "corpus/Corpus.h"
#include "corpus/TableRecordScene.h"
#include "support/RecordingOutputStream.h"

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> saved(qotest::TableRecordScene& s) {
    qotest::RecordingOutputStream out;
    s.save(out);
    const std::string text = out.text();
    return std::vector<uint8_t>(text.begin(), text.end());
}

void seeds(const std::string& directory) {
    qotest::TableRecordScene fresh;
    qotest::writeSeed(directory, "fresh", saved(fresh));
    // Played a little: a clip running, a geometry shown, the ball moved, a node hidden.
    qotest::TableRecordScene played;
    played.player().playClip(1);
    played.bigyo.setVisibleGeometry(0);
    played.table.tableModel.nodes[3]->visible = false;
    // The frames run after the changes above, so the record holds their state five frames, about
    // 0.08 seconds, later.
    for (int i = 0; i < 5; ++i)
        played.frame(1 / 60.0f);
    qotest::writeSeed(directory, "played", saved(played));
}

qotest::CorpusGenerator generator("table_state_record", seeds);

} // namespace
