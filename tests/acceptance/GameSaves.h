#pragma once

// The demo game's stored states at the acceptance script's moments, for the table-save fuzz
// target's seeds: the game just started, the ball in play with the saver's timer running, and
// the nudge's tilt warning shown. The same key schedule as the record test's script, by frame.

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "acceptance/GameRig.h"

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

// Plays the script on a started rig and returns the named states (hash-less).
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> gameSaves(GameRig& rig) {
    struct Key {
        long frame;
        KeyPad::Key key;
        bool down;
    };
    static const Key keys[] = {{30, KeyPad::Plunger, true},      {60, KeyPad::Plunger, false},
                               {150, KeyPad::LeftFlipper, true}, {160, KeyPad::LeftFlipper, false},
                               {220, KeyPad::NudgeLeft, true},   {221, KeyPad::NudgeLeft, false}};
    struct Moment {
        long frame;
        const char* name;
    };
    static const Moment moments[] = {{1, "started"}, {150, "ball_in_play"}, {230, "tilt_warning"}};
    std::vector<std::pair<std::string, std::vector<uint8_t>>> saves;
    size_t key = 0;
    for (const Moment& m : moments) {
        while (rig.frame < m.frame) {
            rig.step();
            for (; key < std::size(keys) && keys[key].frame == rig.frame; ++key)
                rig.keys.press(keys[key].key, keys[key].down);
        }
        if (GLTable* table = rig.table())
            saves.emplace_back(m.name, storedState(*table, false));
    }
    return saves;
}

} // namespace acceptance
