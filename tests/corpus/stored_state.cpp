/*
 * Writes stored table states as seeds, each behind a first byte that tells whether a hash is
 * present. A real table is saved fresh and again during a game. The game's record is then taken
 * apart to fill a writer, and edited copies of that writer give the version and damage cases. The
 * table is shared throughout, so the order of the steps decides what each seed holds.
 */
#include "corpus/Corpus.h"
#include "corpus/StoredStateTable.h"
#include "writers/StoredStateWriter.h"

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/MOK/BallManager.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The record a table stores, behind the fuzz target's first byte (bit 0: with hash).
Bytes stored(GLTable& table, bool withHash) {
    // The handler writes into a fixed area of 1 MiB, which is then cut to the written length. The
    // leading byte goes in last, so offsets into the result are one higher than in the record.
    Bytes area(1 << 20);
    DataBufferIOHandler out(area.data(), int(area.size()));
    table.GetStoredState(out, withHash);
    area.resize(out.GetPosition());
    area.insert(area.begin(), uint8_t(withHash ? 1 : 0));
    return area;
}

void seeds(const std::string& directory) {
    qotest::StoredStateTable::installProductHost();
    qotest::StoredStateTable host;
    GLTable& table = host.table;
    qotest::writeSeed(directory, "fresh", stored(table, false));
    qotest::writeSeed(directory, "fresh_hash", stored(table, true));

    // A game under way: time, buttons, overrides, statistics and its begin.
    table.GameBegin();
    // Set relative to the game's begin, so the saved state lies 12.5 seconds into the game
    // whatever the begin time is.
    table.SetTime(table.GetGameBeginTime() + 12.5f);
    table.SetOSBState(1, true, true, 12, GLStr::Ref("launch"), GLStr::Ref("launch_off"));
    table.SetOSBState(6, false, true, 63, GLStr::Ref("nudge"), GLStr());
    MOKTweaks& tweaks = table.GetTweaks();
    tweaks.ballSave = {1, 1.5f};
    tweaks.ballNumber = {2, 5};
    tweaks.specialGameEnd = {2, 90};
    table.GetStatistics().AddScore(3.0, 10000);
    table.GetStatistics().AddScore(12.0, 25000);
    qotest::writeSeed(directory, "game", stored(table, false));
    qotest::writeSeed(directory, "game_hash", stored(table, true));

    // Hand-built records around the table's own table state, one per version step and form.
    const Bytes own = stored(table, false);
    uint32_t length = 0;
    // Skips the leading byte and five bytes of the record, so the length is read from offsets 6 to
    // 9 in the machine's byte order. The table state follows at offset 10. These offsets hold for
    // the record without a hash, which is why own is stored that way.
    std::memcpy(&length, own.data() + 1 + 5, 4);
    const Bytes hashed = stored(table, true);
    qotest::StoredStateWriter base;
    // In the hashed record the 32 bytes of the hash come straight after the leading byte.
    std::memcpy(base.hash, hashed.data() + 1, 32);
    base.tableState.assign(own.begin() + 1 + 9, own.begin() + 1 + 9 + length);
    // The table's ball manager reads a players' block: the table's own, so that the records
    // get past it.
    base.withPlayerBlock = true;
    base.playerBlock = qotest::StoredStateWriter::playerBlockOf(Bytes(own.begin() + 1, own.end()));
    struct Form {
        const char* name;
        // A plain function pointer, so the edits below must be lambdas without captures.
        void (*edit)(qotest::StoredStateWriter&);
    } forms[] = {
        {"v16", [](qotest::StoredStateWriter& w) { w.version = 16, w.tweaks.legacyBalls = 2; }},
        {"v18", [](qotest::StoredStateWriter& w) { w.version = 18, w.gameBegin = 3.0f; }},
        {"v21", [](qotest::StoredStateWriter& w) { w.version = 21, w.tweaks.ballSaveMode = 2; }},
        {"v22",
         [](qotest::StoredStateWriter& w) { w.version = 22, w.tweaks.endMode = 1, w.tweaks.threshold = 7; }},
        {"v34", [](qotest::StoredStateWriter& w) { w.version = 34, w.tweaks.instantBallout = 1; }},
        {"v36_hash", [](qotest::StoredStateWriter& w) { w.version = 36, w.withHash = true; }},
        {"no_buttons", [](qotest::StoredStateWriter& w) { w.buttonCount = 0; }},
        {"nine_buttons", [](qotest::StoredStateWriter& w) { w.buttons.resize(9); }},
        {"generators",
         [](qotest::StoredStateWriter& w) { w.withGenerators = true, w.generators.scene = 77; }},
        {"generators_arm_count",
         [](qotest::StoredStateWriter& w) {
             w.withGenerators = true, w.generators.arms = {5, 6};
         }},
        {"generators_low_word",
         [](qotest::StoredStateWriter& w) { w.withGenerators = true, w.generators.good[3] = 127; }},
        {"players_five", [](qotest::StoredStateWriter& w) { w.playerBlock.count = 5; }},
        {"players_current_outside",
         [](qotest::StoredStateWriter& w) { w.playerBlock.count = 1, w.playerBlock.current = 1; }},
        {"players_state_past_end",
         [](qotest::StoredStateWriter& w) { w.playerBlock.slots[3].length = 1 << 16; }},
        {"long_state",
         [](qotest::StoredStateWriter& w) { w.overrideLength = true, w.lengthOverride = 1u << 20; }},
    };
    for (const Form& form : forms) {
        // Each form starts from its own copy, so edits do not add up and base stays whole for the
        // seeds after the loop.
        qotest::StoredStateWriter w = base;
        form.edit(w);
        Bytes b = w.build();
        // Read after the edit, because a form may turn the hash on, as v36_hash does.
        b.insert(b.begin(), uint8_t(w.withHash ? 1 : 0));
        qotest::writeSeed(directory, form.name, b);
    }
    // A hot-seat game of two in the second player's turn: the table's states (which name the
    // players too) in a block the writer builds, with the first player's score.
    if (auto* manager = dynamic_cast<BallManager*>(table.GetSingleton(GLStr::Ref("BallManager"), false))) {
        // Players count from 0, so 1 is the second player's turn. Both values must be set before
        // stored() is called, or the block would still show the earlier game. If the table has no
        // such manager, this seed is left out.
        manager->Players = 2;
        manager->Player = 1;
        qotest::StoredStateWriter w = base;
        const Bytes turn = stored(table, false);
        w.playerBlock = qotest::StoredStateWriter::playerBlockOf(Bytes(turn.begin() + 1, turn.end()));
        w.playerBlock.slots[0].score = 300;
        Bytes b = w.build();
        b.insert(b.begin(), 0);
        qotest::writeSeed(directory, "players_two", b);
    }
    // The last three bytes go before the leading byte is put in front, so the damage is at the
    // record's end and the first byte stays valid.
    Bytes cut = base.build();
    cut.resize(cut.size() - 3);
    cut.insert(cut.begin(), 0);
    qotest::writeSeed(directory, "cut", cut);
}

qotest::CorpusGenerator generator("stored_state", seeds);

} // namespace
