#pragma once

// Hand-built stored tables (the record a running table is saved into): optional layout
// hash, version, graphics byte, the table state (given as bytes, usually from
// TableStateWriter plus playTableFields), engine time, the ball manager's bytes (raw, or its
// players' block built from its fields), modes,
// on-screen buttons, the tweaks in the layout of the record's version, statistics and the
// game-begin time, then (when asked) the random generators' field. Fields follow the version gates; cut and
// oversized forms come from editing the result or the overrides below.

#include "ZIvozo/Common/Core/GLSaveConstants.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qotest {

class StoredStateWriter {
public:
    using Bytes = std::vector<uint8_t>;

    struct Button {
        bool state = false;
        bool enabled = false;
        uint8_t position = 0;
        std::string texture;
        std::string disabledTexture;
    };
    // The tweaks fields; written in the layout the version asks for.
    struct Tweaks {
        uint8_t forceFactory = 0, ballSaveMode = 0;
        float ballSaveFactor = 0.0f;
        uint8_t ballNumberMode = 0, ballNumberValue = 0, noExtraBalls = 0, instantBallout = 0,
                extraPerBall = 0;
        uint8_t highScores = 1, reached = 0, tilted = 0, endMode = 0;
        int64_t threshold = 0;
        // Legacy record (16 to 19): the balls addend.
        uint8_t legacyBalls = 0;
    };

    uint32_t version = 38;
    bool withHash = false;
    uint8_t hash[32] = {};
    uint8_t gfx = 0;
    Bytes tableState;
    bool overrideLength = false;
    uint32_t lengthOverride = 0;
    float engineTime = 0.0f;
    // The ball manager's bytes as given, unless withPlayerBlock asks for the players' block.
    Bytes ballManager;
    // The players' block: player count (from version 2), current player, a byte of padding
    // up to version 14, then four slots of score (from version 2), state length and state.
    struct PlayerSlot {
        uint64_t score = 0;
        Bytes state;
        // The written length; -1 writes state.size().
        int64_t length = -1;
    };
    struct PlayerBlock {
        uint8_t count = 1;
        int8_t current = 0;
        PlayerSlot slots[4];
    };
    bool withPlayerBlock = false;
    PlayerBlock playerBlock;
    int8_t multiplayer = 0;
    uint8_t players = 1;
    // The written count; -1 writes buttons.size().
    int buttonCount = -1;
    std::vector<Button> buttons = std::vector<Button>(7);
    Tweaks tweaks;
    // The statistics as bytes (empty statistics by default).
    Bytes statistics = emptyStatistics();
    float gameBegin = -3.4028235e38f;
    // The generators' field: written when withGenerators is set; the count is the number of
    // flipper words unless overridden.
    struct Generators {
        uint32_t tag = GLConstants::storedGeneratorsTag;
        uint32_t scene = 1;
        uint32_t engine[4] = {2, 8, 16, 128};
        uint32_t good[4] = {2, 8, 16, 128};
        int count = -1;
        std::vector<uint32_t> arms;
    };
    bool withGenerators = false;
    Generators generators;

    static void put(Bytes& b, const void* p, size_t n) {
        const uint8_t* q = static_cast<const uint8_t*>(p);
        b.insert(b.end(), q, q + n);
    }
    template <class T> static void le(Bytes& b, T v) { put(b, &v, sizeof v); }

    // The played table's own fields after the table state.
    static Bytes playTableFields(bool running, uint64_t score, int32_t balls, int32_t invalidated,
                                 bool pending) {
        Bytes b;
        le<uint8_t>(b, running ? 1 : 0);
        le(b, score);
        le(b, balls);
        le(b, invalidated);
        le<uint8_t>(b, pending ? 1 : 0);
        return b;
    }
    // Total 0, time 0, width 1, no buckets.
    static Bytes emptyStatistics() {
        Bytes b;
        le<uint64_t>(b, 0);
        le<float>(b, 0.0f);
        le<uint32_t>(b, 1);
        le<uint8_t>(b, 0);
        return b;
    }

    // The players' block of a record a table stored without hash at the current version
    // (after version, graphics byte, table state and clock), so that hand-built records can
    // carry a table's own.
    static PlayerBlock playerBlockOf(const Bytes& record) {
        uint32_t length = 0;
        std::memcpy(&length, record.data() + 5, 4);
        size_t at = 9 + size_t(length) + 4;
        PlayerBlock block;
        block.count = record.at(at++);
        block.current = int8_t(record.at(at++));
        for (PlayerSlot& slot : block.slots) {
            uint32_t size = 0;
            std::memcpy(&slot.score, &record.at(at), 8);
            std::memcpy(&size, &record.at(at + 8), 4);
            at += 12;
            slot.state.assign(record.begin() + long(at), record.begin() + long(at + size));
            at += size;
        }
        return block;
    }

    Bytes playerBlockBytes() const {
        Bytes b;
        const PlayerBlock& p = playerBlock;
        const bool scores = GLConstants::savedWith(int(version), GLConstants::playerRecordScores);
        if (scores)
            le(b, p.count);
        le(b, p.current);
        if (!GLConstants::savedWith(int(version), GLConstants::playerRecordWithoutPad))
            le<uint8_t>(b, 0);
        for (const PlayerSlot& slot : p.slots) {
            if (scores)
                le(b, slot.score);
            le<uint32_t>(b, uint32_t(slot.length < 0 ? int64_t(slot.state.size()) : slot.length));
            put(b, slot.state.data(), slot.state.size());
        }
        return b;
    }

    Bytes tweaksBytes() const {
        Bytes b;
        const Tweaks& t = tweaks;
        if (version < 16)
            return b;
        if (version < 20) {
            le(b, t.legacyBalls);
            le(b, t.ballSaveFactor);
            le(b, t.extraPerBall);
            return b;
        }
        le(b, t.forceFactory);
        le(b, t.ballSaveMode);
        le(b, t.ballSaveFactor);
        le(b, t.ballNumberMode);
        le(b, t.ballNumberValue);
        if (version >= 34) {
            le(b, t.noExtraBalls);
            le(b, t.instantBallout);
        }
        le(b, t.extraPerBall);
        if (version >= 22) {
            le(b, t.highScores);
            le(b, t.reached);
            le(b, t.tilted);
            le(b, t.endMode);
            le(b, t.threshold);
        }
        return b;
    }

    Bytes build() const {
        Bytes b;
        if (withHash)
            put(b, hash, 32);
        le(b, version);
        le(b, gfx);
        le<uint32_t>(b, overrideLength ? lengthOverride : uint32_t(tableState.size()));
        put(b, tableState.data(), tableState.size());
        le(b, engineTime);
        const Bytes manager = withPlayerBlock ? playerBlockBytes() : ballManager;
        put(b, manager.data(), manager.size());
        le(b, multiplayer);
        le(b, players);
        if (version >= 17)
            le<uint8_t>(b, uint8_t(buttonCount < 0 ? int(buttons.size()) : buttonCount));
        const size_t n = version >= 17 ? size_t(buttonCount < 0 ? int(buttons.size()) : buttonCount) : 5;
        for (size_t i = 0; i < n; ++i) {
            const Button& bt = i < buttons.size() ? buttons[i] : Button();
            le<uint8_t>(b, uint8_t((bt.state ? 0x80 : 0) | (bt.enabled ? 0x40 : 0) | (bt.position & 0x3F)));
            le<uint8_t>(b, uint8_t(bt.texture.size()));
            put(b, bt.texture.data(), bt.texture.size());
            le<uint8_t>(b, uint8_t(bt.disabledTexture.size()));
            put(b, bt.disabledTexture.data(), bt.disabledTexture.size());
        }
        const Bytes t = tweaksBytes();
        put(b, t.data(), t.size());
        if (version >= 23)
            put(b, statistics.data(), statistics.size());
        if (version >= 18)
            le(b, gameBegin);
        if (withGenerators) {
            const Generators& g = generators;
            le(b, g.tag);
            le(b, g.scene);
            put(b, g.engine, sizeof g.engine);
            put(b, g.good, sizeof g.good);
            le<uint32_t>(b, uint32_t(g.count < 0 ? int(g.arms.size()) : g.count));
            put(b, g.arms.data(), g.arms.size() * 4);
        }
        return b;
    }
};

} // namespace qotest
