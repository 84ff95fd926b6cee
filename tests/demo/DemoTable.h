#pragma once

// The demo table: one small, complete table that every game test loads. DemoTable holds
// every value of it (the description, the node rows of "table.qom", the logic fragments,
// each package entry) and writes it into a folder, the game data path of the test:
//
//     qotest::DemoTable demo;
//     demo.node(qotest::demo::poly_sphere).radius = 0.03f; // any value can be changed first
//     demo.meta.appVersion = 62;
//     demo.logic = qotest::DemoTable::logicOf({"physics"});
//     demo.write(dir.path());                              // demo.qop (+ gui.qop, txt.qop)
//
// Entries are built from the values when written; `set` replaces an entry's bytes outright
// and `erase` leaves it out. Two writes of equal values give equal bytes. The GUI's packages
// (gui.qop with the table GUI model, counters and common trophy; txt.qop with the common
// texts) are the program's own, built by make_gui_data into the build folder: `write` copies
// them beside the table's package. A test that needs a variant of one writes its own.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"
#include "writers/CollisionMeshWriter.h"
#include "writers/ModelWriter.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qotest {

// "meta/table.cfg".
struct DemoMeta {
    std::string name = "Demo Table";
    std::string shortName = "DEMO";
    int contextId = demo::contextId;
    int leaderboardId = demo::leaderboardId; // leaderboardId_allTime; -1 leaves the line out
    int version = 1;
    int diridVersion = 20;
    int debugVersion = 2;
    int gfxVersion = 3;
    int appVersion = 68;
    int achievementId = 6801; // systemachievement00
    std::vector<std::pair<std::string, long long>> highScores = {{"ACE", 2000000}, {"BOB", 1000000}};
    std::string extraLines; // appended as they stand

    std::string text() const;
};

enum class DemoNodeKind {
    Plain,  // a transformable
    Mesh,   // a mesh placement: render surfaces, and a collision block when it has triangles
    Sphere, // radius; block: the material number
    Strip,  // one open line strip; block: the material number
    Camera, // a perspective camera
};

// One row of "table.qom". Positions are in metres: x across the playfield, y up, z towards
// the player; the playfield spans x -0.25 .. 0.25, z -0.5 .. 0.5 at y = 0.
struct DemoNode {
    std::string name;
    std::string parent; // empty: a child of the model's root
    DemoNodeKind kind = DemoNodeKind::Plain;
    std::array<float, 16> local = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // row by row
    std::string userText;                                                           // none when empty
    bool hidden = false;

    // Mesh: the material names of its surfaces (a quad each, of halfSize in x and z, one above
    // the other), and the collision triangles in the node's space (none: no block).
    std::vector<std::string> surfaces;
    std::array<float, 3> halfSize = {0.01f, 0.005f, 0.01f};
    std::string sharedMesh; // nodes with the same key use one render mesh
    std::vector<CollisionTriangle> collision;
    bool emptyBlock = false; // a block of length 0 even when collision triangles are given

    // Sphere and Strip: the block's material number; the sphere's radius; the strip's points.
    int material = 0;
    float radius = 0.02f;
    std::vector<Vec3> points;

    // Camera: horizontal field of view (radians), aspect, near, far.
    std::array<float, 4> lens = {0.8f, 0.75f, 0.05f, 5.0f};

    DemoNode& at(float x, float y, float z) {
        local[12] = x;
        local[13] = y;
        local[14] = z;
        return *this;
    }
    // The node turned by the angle (radians) about the y axis, its position kept.
    DemoNode& turnedY(float angle);
    // The node turned by the angle (radians) about the x axis, its position kept.
    DemoNode& turnedX(float angle);
};

class DemoTable {
public:
    DemoTable();

    DemoMeta meta;
    std::vector<DemoNode> nodes; // parents before their children
    // Numbered table pictures "t0.qot" ... ("t%d.qot").
    int pictureCount = 2;
    // Widths of the score glyphs Text0 ... Text12 in "score.qom"; a negative width leaves
    // that node out.
    std::vector<float> scoreGlyphWidths = defaultGlyphWidths();
    // The nodes of the table's own "trophy.qom" (the common "gui.qop|achievement/trophy.qom"
    // has a third, "trophy_3", so that a test sees which one was taken).
    std::vector<std::string> trophyNodes = {demo::trophy_1, demo::trophy_2};
    // The menus' skin of the table: files of "meta/skin/" (names with ".qot"), each a distinct
    // picture; none by default.
    std::vector<std::string> skinTextures;
    // "meta/loading.qot", the loading screen's picture (none by default).
    bool loadingPicture = false;
    DemoLogicFile logic;

    // The row of that name; throws std::out_of_range when there is none.
    DemoNode& node(const std::string& name);
    const DemoNode& node(const std::string& name) const;
    bool hasNode(const std::string& name) const;
    // Removes the row (and its children).
    void removeNode(const std::string& name);

    // Replaces the bytes of an entry ("demo.qop", "t1.qot") or adds an entry (the table's
    // package only).
    void set(const std::string& package, const std::string& entry, const std::vector<uint8_t>& bytes);
    void set(const std::string& package, const std::string& entry, const std::string& text);
    // Leaves an entry out.
    void erase(const std::string& package, const std::string& entry);

    // The entries of each package in writing order.
    using Entries = std::vector<std::pair<std::string, Bytes>>;
    Entries entries(const std::string& package) const;
    Bytes packageBytes(const std::string& package) const;
    // The table's package and the GUI's packages into the folder; throws std::runtime_error
    // when one cannot be written or the GUI's packages were not built.
    void write(const std::string& folder) const;
    // The table's package alone (a game folder whose program brings the GUI's packages).
    void writeTable(const std::string& folder) const;
    // Where `write` takes the GUI's packages from.
    static std::string guiPackagesFolder();

    // The built models and files, for tests that read one directly.
    Bytes tableModel() const;
    Bytes scoreModel() const;
    static Bytes ballModel();
    static Bytes trophyModel(const std::vector<std::string>& nodes);
    static Bytes tableGuiModel();
    // A clip per name, each turning the nodes about y; a small 22-bit texture of a pattern.
    static Bytes spinClips(const std::vector<std::string>& nodes, const std::vector<std::string>& clips);
    static Bytes picture(int seed);
    static Bytes fontFile();     // 0-9, A-Z, "-", ","
    static Bytes menuFontFile(); // the same codes, blank and ":-%.(),_«", 3 x 5
    // The operator menu's texts, in both string tables of the demo.
    struct MenuText {
        const char* key;
        const char* english;
        const char* german;
    };
    static const std::vector<MenuText>& menuTexts();
    // The ball manager's score-display texts, the game's messages and the statistics screen's
    // names, in both string tables as well.
    static const std::vector<MenuText>& gameTexts();
    static Bytes blinkMovie();  // 3 frames
    static Bytes cursorMovie(); // 2 frames, 13 x 7
    static Bytes bumperWav();   // PCM 16-bit mono
    static Bytes musicOgg();    // Vorbis stereo 44,100 Hz, fixed serial

    // The logic of the named fragments (see DemoLogic.h).
    static DemoLogicFile logicOf(const std::vector<std::string>& fragments) { return demoLogic(fragments); }
    // The fragments of the demo as a game is played on it (the run command's data, the
    // acceptance game).
    static const std::vector<std::string>& playableFragments();
    // The demo as a game is played on it: the playable fragments, the node "gravity_game"
    // that the "acceptance" fragment takes for the table's gravity (the default "gravity"
    // node gives 1 m/s² across the table and nothing down: a ball that leaves the
    // playfield's plane never comes back), and "park_0" ... "park_2" beside the playfield,
    // where the balls wait.
    static DemoTable playable();

    // Text n is 0.01 + 0.002 n wide.
    static std::vector<float> defaultGlyphWidths();

private:
    Entries defaults(const std::string& package) const;
    std::map<std::string, std::map<std::string, Bytes>> m_set;
    std::set<std::string> m_erased; // "package|entry"
};

} // namespace qotest
