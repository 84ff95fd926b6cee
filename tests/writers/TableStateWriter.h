#pragma once

// Hand-built table state records (the table's runtime state inside a table save): node
// poses, the physics bytes, animation players, lamps, switchable textures, dot-matrix
// movies, the music and picture-in-picture names and the competition value. The fields of
// a record of save version v follow the version gates: up to 2 it ends after the music, up
// to 4 after the picture-in-picture fields. Sub-records the table only passes through
// (physics, lamps, textures, movies) are given as bytes; the player and lamp helpers
// below write the common ones.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qotest {

class TableStateWriter {
public:
    using Bytes = std::vector<uint8_t>;

    // A node pose: the 4 x 4 local matrix by rows and the visible flag; the mask follows
    // from the cells (|cell| > 1e-8) unless forceMask is set.
    struct Pose {
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        bool visible = true;
        bool forceMask = false;
        uint16_t mask = 0;
    };
    struct Player {
        uint32_t index = 0;
        Bytes record; // the player's own 33 bytes (see playerRecord)
    };

    std::vector<Pose> poses;
    Bytes physics;
    // Written as the count unless countOverride is set (damaged records).
    std::vector<Player> players;
    bool overrideCount = false;
    uint32_t countOverride = 0;
    Bytes lamps;
    Bytes bigyos;
    Bytes movies;
    std::string music;
    uint8_t pipOn = 0;
    std::string pipCamera;
    int64_t competition = 0;

    static constexpr uint16_t visibleBit = 0x1000;
    static constexpr int cells[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};

    static uint16_t maskOf(const Pose& p) {
        if (p.forceMask)
            return p.mask;
        uint16_t mask = p.visible ? visibleBit : 0;
        for (int bit = 0; bit < 12; ++bit)
            if (std::fabs(p.m[cells[bit]]) > 1e-8f)
                mask = uint16_t(mask | (1u << bit));
        return mask;
    }

    Bytes build(int version) const {
        Bytes out;
        for (const Pose& p : poses) {
            const uint16_t mask = maskOf(p);
            out.push_back(uint8_t(mask));
            out.push_back(uint8_t(mask >> 8));
            for (int bit = 0; bit < 12; ++bit)
                if (mask & (1u << bit))
                    le32(out, bitsOf(p.m[cells[bit]]));
        }
        append(out, physics);
        be32(out, overrideCount ? countOverride : uint32_t(players.size()));
        for (const Player& p : players) {
            be32(out, p.index);
            append(out, p.record);
        }
        append(out, lamps);
        append(out, bigyos);
        append(out, movies);
        name(out, music);
        if (version <= 2)
            return out;
        out.push_back(pipOn);
        name(out, pipCamera);
        if (version <= 4)
            return out;
        be32(out, uint32_t(uint64_t(competition) >> 32));
        be32(out, uint32_t(uint64_t(competition)));
        return out;
    }

    // An animation player's record: playing, loop start and end, clip end and start, rate,
    // clip, last played clip, time (big-endian).
    static Bytes playerRecord(bool playing, float loopStart, float loopEnd, float clipEnd, float clipStart,
                              float rate, int32_t clip, int32_t lastPlayed, float time) {
        Bytes out;
        out.push_back(playing ? 1 : 0);
        for (float f : {loopStart, loopEnd, clipEnd, clipStart, rate})
            be32(out, bitsOf(f));
        be32(out, uint32_t(clip));
        be32(out, uint32_t(lastPlayed));
        be32(out, bitsOf(time));
        return out;
    }
    // A plain lamp's record: its brightness (big-endian).
    static Bytes lampRecord(float brightness) {
        Bytes out;
        be32(out, bitsOf(brightness));
        return out;
    }

    static uint32_t bitsOf(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
    }
    static void le32(Bytes& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    }
    static void be32(Bytes& out, uint32_t v) {
        for (int i = 3; i >= 0; --i)
            out.push_back(uint8_t(v >> (8 * i)));
    }
    static void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
    static void name(Bytes& out, const std::string& text) {
        out.push_back(uint8_t(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
};

} // namespace qotest
