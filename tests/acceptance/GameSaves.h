#pragma once

// The demo game's stored states at the moments of the acceptance script, for the table-save
// fuzz target's seeds.

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "acceptance/GameScript.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace acceptance {

// The record a table stores (with the layout hash when `withHash`); empty when it fails.
inline std::vector<uint8_t> storedState(GLTable& table, bool withHash) {
    std::vector<uint8_t> area(1 << 20);
    DataBufferIOHandler out(area.data(), int(area.size()));
    if (!table.GetStoredState(out, withHash))
        return {};
    area.resize(out.GetPosition());
    return area;
}

// Plays the game's script on a started rig and returns the named states (hash-less): the game
// just started, the ball in play with the saver's timer running, the tilt warning shown, the
// initials entry under way and the game over. The table is left at the last one.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> gameSaves(GameRig& rig) {
    struct Moment {
        const char* line; // the first line of the record that starts with it; empty: none
        long frame;       // the frame (after the line's, when there is one)
        const char* name;
    };
    static const Moment moments[] = {{"", 1, "started"},
                                     {"", 150, "ball_in_play"},
                                     {"game.tiltWarn 1", 5, "tilt_warning"},
                                     {"game.initial A", 5, "initials_entry"},
                                     {"game.gameOver 0", 5, "game_over"}};
    std::vector<std::pair<std::string, std::vector<uint8_t>>> saves;
    Player player{rig, {}};
    player.take();
    size_t next = 0;
    while (next < std::size(moments) && rig.frame < gameFrames && rig.table()) {
        player.frame();
        const Moment& m = moments[next];
        long at = m.frame;
        if (*m.line) {
            at = -1;
            for (const auto& [line, first] : player.firstSeen)
                if (line.rfind(m.line, 0) == 0)
                    at = at < 0 ? first + m.frame : std::min(at, first + m.frame);
        }
        if (rig.frame == at) {
            saves.emplace_back(m.name, storedState(*rig.table(), false));
            ++next;
        }
    }
    return saves;
}

} // namespace acceptance
