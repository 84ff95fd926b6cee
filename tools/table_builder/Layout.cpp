/*
 * Turns the table.cfg of a table's source folder into a Layout: nodes with shapes, materials,
 * pictures, sounds and logic objects. readLayout parses the text and hands it to a Reader, whose
 * read() takes the sections in a fixed order; readElement passes each entry of the layout section
 * to the method for its kind. Names, holes and footprints gathered on the way are used once the
 * elements are read, by defaultNodes and checkOverlaps. Wrong settings end in a fail call, and the
 * code after such a call counts on it not returning. Settings give angles in degrees; the
 * calculations use radians.
 */
#include "table_builder/Layout.h"

#include "Qo/Config.h"
#include "Qo/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace tablebuilder {

namespace {

constexpr double pi = 3.14159265358979323846;
// In metres, so the ball is 27 mm across. Twice this is the height of a kicker's cup and a
// sensor's default height; once this is how high the nodes that launch a ball stand, so that a
// ball centred on them just touches the plate.
constexpr double ballRadius = 0.0135;
// How far a drawn path may stray from the sampled one: the chord error curves are cut to.
constexpr double drawnTolerance = 0.00025;

double rad(double degrees) {
    return degrees * pi / 180.0;
}

// Gives an empty string both for an empty file and for one that cannot be opened, so the result
// alone does not tell them apart. readLayout checks that the file exists before it calls this.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A name the package and the logic can both carry: letters, digits and "_", not starting
// with a digit.
bool plainName(const std::string& s) {
    // The casts are needed here and below: std::isdigit and std::isalnum are undefined for
    // negative values, which a plain char can hold for bytes above 127, as in UTF-8 text.
    if (s.empty() || s.size() > 64 || std::isdigit(static_cast<unsigned char>(s[0])))
        return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// A file of the source folder: a relative path inside it that exists.
std::string sourceFile(const Params& p, const std::string& key, const fs::path& folder,
                       const std::vector<std::string>& extensions) {
    const std::string name = p.text(key);
    const fs::path rel(name);
    // The test for ".." looks at the whole text and not at path parts, so "../a.svg" is refused
    // and so is "a..svg". Backslashes are refused on every platform, so a name means the same path
    // wherever the table is built.
    if (name.empty() || rel.is_absolute() || name.find("..") != std::string::npos ||
        name.find('\\') != std::string::npos)
        p.fail(key, "must name a file inside the table's folder, not \"" + name + "\"");
    // The extension is compared in lower case with the dot, so "Icon.SVG" passes for ".svg" and
    // the entries of `extensions` must be lower case themselves. An empty list accepts any
    // extension.
    std::string ext = rel.extension().string();
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!extensions.empty() && std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) {
        std::string list;
        for (const std::string& e : extensions)
            list += (list.empty() ? "" : " or ") + e;
        p.fail(key, "must name a " + list + " file, not \"" + name + "\"");
    }
    if (!fs::is_regular_file(folder / rel))
        p.fail(key, "names \"" + name + "\", which is not in the table's folder");
    // The name comes back as written, relative to the folder. A caller that needs a path to open
    // must join it with the folder, as readDotMatrix does for drawn fonts.
    return name;
}

// The room an element takes up, kept for checkOverlaps. The parts are in the playfield's
// coordinates, not the node's, so that elements can be compared with each other. Each part must be
// convex, because the separating axis test would report an overlap in the notch of a concave one;
// a bent wall is therefore split into one rectangle per segment.
struct Footprint {
    std::string name;
    std::string kind;
    std::vector<std::vector<V2>> parts; // convex polygons in the playfield's x/z
    double y0 = 0, y1 = 0;
    int line = 0;
};

// Reads one table and is used for one call of read(). It holds references to the source text and
// the layout, so both must outlive it, and it fills the layout in place; its other members carry
// what one section or element leaves for a later step.
class Reader {
public:
    Reader(const fs::path& folder, const SourceText& source, Layout& layout)
        : m_folder(folder), m_source(source), m(layout) {}

    void read(const Qo::Config& root);

private:
    void readTable(const Params& p);
    void readPlayfield(const Params& p);
    void readMaterials(const Params& p);
    void readPhysics(const Params& p);
    void readArt(const Params& p);
    void readSounds(const Params& p);
    void readDotMatrix(const Params& p);
    void readStrings(const Params& p);
    void readElement(const std::string& name, const Params& p);

    // ---- the element kinds ----
    void wallElement(const std::string& name, const Params& p);
    void railElement(const std::string& name, const Params& p);
    void postElement(const std::string& name, const Params& p);
    void rubberElement(const std::string& name, const Params& p);
    void flipperElement(const std::string& name, const Params& p);
    void slingshotElement(const std::string& name, const Params& p);
    void bumperElement(const std::string& name, const Params& p);
    void targetElement(const std::string& name, const Params& p, const std::string& className);
    void hingedElement(const std::string& name, const Params& p, const std::string& className);
    void kickerElement(const std::string& name, const Params& p);
    void plungerElement(const std::string& name, const Params& p);
    void magnetElement(const std::string& name, const Params& p);
    void sensorElement(const std::string& name, const Params& p);
    void lampElement(const std::string& name, const Params& p);
    void cameraElement(const std::string& name, const Params& p);
    void rampElement(const std::string& name, const Params& p);
    void wireformElement(const std::string& name, const Params& p);
    void blockElement(const std::string& name, const Params& p, bool apron);
    void toyElement(const std::string& name, const Params& p);
    void pointElement(const std::string& name, const Params& p);

    // ---- helpers ----
    int surfaceOf(const Params& p, const std::string& fallback);
    std::string materialFor(const std::string& element, const Params& p, const std::string& surfaceName,
                            std::array<float, 4> colour);
    std::string texturedMaterial(const std::string& element, const Params& p, double width, double depth,
                                 std::array<float, 4> colour);
    NodeSpec& addNode(const std::string& name, const Params& p, NodeSpec::Kind kind);
    LogicObject& addObject(const std::string& key, const std::string& className, const Params& p,
                           const std::string& geometryProperty, const std::string& geometry);
    // The element's own logic object: its class (or the `class` setting; "none" makes none) and
    // the settings of its `logic` struct.
    void elementObject(const std::string& name, const Params& p, const std::string& className,
                       std::vector<std::pair<std::string, std::string>> properties = {},
                       const std::string& geometry = "");
    void footprint(const std::string& name, const Params& p, std::vector<std::vector<V2>> parts, double y0,
                   double y1);
    void checkOverlaps();
    void addPicture(const std::string& source, const std::string& entry, int width, int height,
                    const std::string& where);
    void defaultNodes();
    void gravityNode();
    std::string runtimeConfig(const Qo::Config& root);

    fs::path m_folder;
    const SourceText& m_source;
    Layout& m;
    // The node names taken so far, filled by addNode and gravityNode. addNode refuses a name found
    // here, and defaultNodes leaves out a marker whose name an element has already used.
    std::set<std::string> m_names;
    std::vector<Footprint> m_footprints;
    // Collected by readPlayfield and cut by defaultNodes. Their order matters there, since the
    // triangles refer to the points by their place in the list.
    std::vector<std::vector<V2>> m_holes;
    std::string m_playfieldArt;
    std::array<float, 4> m_playfieldColour = {0.55f, 0.4f, 0.25f, 1};
    int m_playfieldSurface = surfaceWood;
    double m_plateThickness = 0.01;
    // Set by a camera element named "camera". A camera under another name does not set it, so the
    // default camera is then still added.
    bool m_hasCamera = false;
};

const std::map<std::string, int>& surfaceNames() {
    static const std::map<std::string, int> names = {{"plastic", surfacePlastic},
                                                     {"rubber", surfaceRubber},
                                                     {"flipper", surfaceFlipper},
                                                     {"metal", surfaceMetal},
                                                     {"wood", surfaceWood}};
    return names;
}

// Colours for elements that set none. The default branch covers plastic and every number without a
// case, which matches surfaceName, where an unknown number also becomes "plastic".
std::array<float, 4> surfaceColour(int surface) {
    switch (surface) {
    case surfaceRubber:
        return {0.12f, 0.12f, 0.12f, 1};
    case surfaceFlipper:
        return {0.92f, 0.92f, 0.88f, 1};
    case surfaceMetal:
        return {0.78f, 0.78f, 0.82f, 1};
    case surfaceWood:
        return {0.62f, 0.45f, 0.28f, 1};
    default:
        return {0.85f, 0.3f, 0.25f, 1};
    }
}

std::string surfaceName(int surface) {
    for (const auto& [name, number] : surfaceNames())
        if (number == surface)
            return name;
    return "plastic";
}

} // namespace

std::array<float, 16> placement(double x, double y, double z, double yawDegrees) {
    // Each group of four is a row: the node's x, y and z axes, then its place. With a yaw of 90
    // degrees, c = 0 and s = 1, so the x axis becomes (0, 0, -1), away from the player. That is
    // why kickers and plungers, which launch along x, have 90 as their default angle.
    const double c = std::cos(rad(yawDegrees)), s = std::sin(rad(yawDegrees));
    return {float(c), 0, float(-s), 0, 0, 1, 0, 0, float(s), 0, float(c), 0, float(x), float(y), float(z), 1};
}

// Goes through the nodes from the front and returns the first of that name, or null when there is
// none. The pointer leads into layout.nodes, so adding, removing or reordering nodes makes it
// invalid.
const NodeSpec* findNode(const Layout& layout, const std::string& name) {
    for (const NodeSpec& n : layout.nodes)
        if (n.name == name)
            return &n;
    return nullptr;
}

namespace {

// ---- the sections ----

void Reader::read(const Qo::Config& root) {
    // Stands in for an optional section that the file leaves out. The section's reader runs all
    // the same and stores its defaults, so without "physics" the layout still gets its slice of
    // 0.0012 and its 3 iterations.
    static const Qo::ConfigValue none;
    auto section = [&](const char* name, bool required) {
        const Qo::ConfigValue* v = root.findConfigValue(Qo::ConstString(name));
        const int line = m_source.lineOf(name);
        if (!v && required)
            fail(m_source.at(0), std::string("the section '") + name + "' is missing");
        return Params(m_source, v ? *v : none, name, line);
    };
    const std::set<std::string> known = {"table", "playfield", "materials", "physics", "layout",
                                         "art",   "sounds",    "dotmatrix", "strings", "pe"};
    // Checked before anything is read, so that a misspelt section is reported by its own name.
    // Without this a misspelt optional section would look absent and its defaults would be used in
    // silence.
    for (int i = 0; i < root.nodes.count; ++i) {
        const std::string name(root.nodes[i].name.getText(), size_t(root.nodes[i].name.getLength()));
        if (!known.count(name))
            fail(m_source.at(m_source.lineOf(name)), "'" + name + "' is not a known section");
    }
    // The order carries data. gravityNode needs the slope from readPlayfield, and runs before the
    // elements so that one named "gravity" is refused as used twice. defaultNodes needs the
    // elements' names and whether one was the camera, and checkOverlaps needs every footprint.
    // runtimeConfig comes last and needs the short name and the ball count from readTable.
    readTable(section("table", true));
    readMaterials(section("materials", true));
    readPhysics(section("physics", false));
    readPlayfield(section("playfield", true));
    gravityNode();
    const Params layout = section("layout", true);
    for (const std::string& name : layout.keys()) {
        const int line = m_source.lineOf(name, layout.line());
        if (!plainName(name))
            fail(m_source.at(line), "element '" + name + "': a name of letters, digits and _ is needed");
        const Qo::ConfigValue* value = layout.raw(name);
        if (!value || !value->isStruct())
            fail(m_source.at(line), "element '" + name + "': a struct { kind = ... } expected");
        readElement(name, Params(m_source, *value, "element '" + name + "'", line));
    }
    defaultNodes();
    checkOverlaps();
    readArt(section("art", true));
    readSounds(section("sounds", false));
    readDotMatrix(section("dotmatrix", false));
    readStrings(section("strings", false));
    m.runtimeConfig = runtimeConfig(root);
}

void Reader::readTable(const Params& p) {
    m.meta.name = p.text("name");
    m.meta.shortName = p.text("shortName", m.meta.name);
    m.meta.description = p.text("description", m.meta.name);
    // The upper limit is the largest value of a 32-bit int, so the cast loses nothing. The default
    // of 0 lies below the allowed range and does not reach the layout, since a missing number is
    // reported right after.
    m.meta.contextId = int(p.integer("contextId", 0, 1, 2147483647));
    if (!p.has("contextId"))
        p.fail("contextId", "is missing (the table's number, unique among the installed tables)");
    // An absent leaderboard gives -1, which the range from 1 upwards keeps out of the file, so
    // "none given" cannot be confused with a number that was written.
    m.meta.leaderboard = int(p.integer("leaderboard", -1, 1, 2147483647));
    m.meta.balls = int(p.integer("balls", 3, 1, 9));
    m.meta.rules = p.has("rules") ? sourceFile(p, "rules", m_folder, {".py"}) : "rules.py";
    for (const std::string& h : p.texts("highScores")) {
        // The first colon ends the name, so a name cannot hold one. "BOB:5000" passes; "A:B:10"
        // fails, because the "B" after the first colon is not a digit; ":10" fails, because its
        // name is empty.
        const size_t colon = h.find(':');
        if (colon == std::string::npos || colon == 0 ||
            h.find_first_not_of("0123456789", colon + 1) != std::string::npos)
            p.fail("highScores", "entries must read \"NAME:SCORE\", not \"" + h + "\"");
        m.meta.highScores.push_back(h);
    }
    for (const std::string& t : {m.meta.name, m.meta.shortName, m.meta.description})
        if (t.find('\n') != std::string::npos)
            p.fail("name", "must be one line");
    p.finish();
}

void Reader::readMaterials(const Params& p) {
    // Each slot holds restitution, friction, static friction and a mark that is 1 once the slot is
    // filled. Clearing them all first lets the check after the loop tell a flipper that was given
    // from one that was left out.
    for (auto& v : m.materialValues)
        v = {0, 0, 0, 0};
    const std::vector<std::pair<const char*, int>> slots = {
        {"plastic", 0}, {"rubber", 1}, {"flipper", 2}, {"metal", 3}, {"wood", 4}};
    for (const auto& [name, slot] : slots) {
        if (!p.has(name)) {
            if (std::string(name) == "flipper")
                continue;
            p.fail(name, "is missing (restitution and friction of that surface)");
        }
        const Params s = p.sub(name);
        const double restitution = s.number("restitution", 0.5, 0, 1);
        if (!s.has("restitution"))
            s.fail("restitution", "is missing");
        const double friction = s.number("friction", 0.1, 0, 2);
        if (!s.has("friction"))
            s.fail("friction", "is missing");
        // Static friction falls back to the friction just read, so a friction of 0.2 on its own is
        // stored as 0.2 for both.
        const double staticFriction = s.number("staticFriction", friction, 0, 2);
        s.finish();
        m.materialValues[slot] = {restitution, friction, staticFriction, 1};
    }
    // The flipper is the one surface that may be left out, and it then behaves as rubber. The copy
    // must come after the loop; by then rubber is known to be filled, since its absence has
    // already been reported.
    if (m.materialValues[2][3] == 0) {
        m.materialValues[2] = m.materialValues[1];
    }
    p.finish();
}

void Reader::readPhysics(const Params& p) {
    m.physicsSlice = p.number("slice", 0.0012, 0.0001, 0.01);
    m.iterations = int(p.integer("iterations", 3, 1, 16));
    p.finish();
}

void Reader::readPlayfield(const Params& p) {
    m.width = p.number("width", 0.5, 0.1, 2);
    m.length = p.number("length", 1.0, 0.2, 4);
    if (!p.has("width"))
        p.fail("width", "is missing");
    if (!p.has("length"))
        p.fail("length", "is missing");
    m.slope = p.number("slope", 6.5, 0, 20);
    m_plateThickness = p.number("thickness", 0.01, 0.001, 0.05);
    m_playfieldSurface = surfaceOf(p, "wood");
    m_playfieldColour = p.colour("color", m_playfieldColour);
    if (p.has("art"))
        m_playfieldArt = sourceFile(p, "art", m_folder, {".svg"});
    const double ppm = p.number("resolution", 1024, 64, 4096);
    // Holes are given in the playfield's own coordinates, with the origin at its centre. Each
    // entry is either a polygon of at least 3 points or a circle, which is turned into a polygon
    // here, so that defaultNodes has one sort to deal with.
    const Params holes = p.sub("holes");
    for (const std::string& name : holes.keys()) {
        const Params h = holes.sub(name);
        if (h.has("points")) {
            m_holes.push_back(h.points2("points", 3));
        } else {
            const Point2 at = h.point2("at");
            const double r = h.positive("radius");
            m_holes.push_back(circle(at[0], at[1], r, segmentsFor(r)));
        }
        h.finish();
    }
    p.finish();
    // The plate itself is made after the layout (kickers may cut holes), see defaultNodes.
    (void)ppm;
    // The entry goes in before its size is known and is completed through back(), then taken out
    // again when the playfield has no art. No other picture may be added in between, or back()
    // would be the wrong one.
    m.pictures.push_back(
        {m_playfieldArt, m_playfieldArt.empty() ? "" : "gfx/playfield.qot", 0, 0, p.where("art")});
    // The smallest power of two, from 16 up, that is not below v, and at most 4096. At the default
    // 1024 pixels per metre, a width of 0.5 m gives 512 and a width of 0.6 m (614.4 pixels) gives
    // 1024. Width and length are rounded apart, so the picture's proportions can differ from the
    // playfield's.
    auto pot = [](double v) {
        int n = 16;
        while (n < 4096 && n < v)
            n *= 2;
        return n;
    };
    m.pictures.back().width = pot(m.width * ppm);
    m.pictures.back().height = pot(m.length * ppm);
    if (m_playfieldArt.empty())
        m.pictures.pop_back();
}

void Reader::gravityNode() {
    // The gravity is the node's x row: 9.81 m/s² down the slope's plane, towards the player.
    NodeSpec n;
    n.name = "gravity";
    // With a slope of 6.5 degrees the x row is about (0, -9.75, 1.11): most of the pull goes into
    // the plate and 1.11 m/s² runs towards the player. The row's length is the strength, 9.81, so
    // it must not be normalised. The other two rows are unit vectors perpendicular to it.
    const double g = 9.81, c = std::cos(rad(m.slope)), s = std::sin(rad(m.slope));
    n.local = {0, float(-g * c), float(g * s), 0, 0, float(s), float(c), 0, 1, 0, 0, 0, 0, 0, 0, 1};
    m.nodes.push_back(n);
    m_names.insert("gravity");
}

void Reader::defaultNodes() {
    // The plate: the playfield's rectangle with its holes, its top at y = 0.
    const double hw = m.width / 2, hl = m.length / 2;
    const std::vector<V2> outer = {{-hw, -hl}, {hw, -hl}, {hw, hl}, {-hw, hl}};
    for (const auto& h : m_holes)
        for (const V2& q : h)
            if (std::fabs(q[0]) >= hw || std::fabs(q[1]) >= hl)
                fail(m_source.at(m_source.lineOf("holes")),
                     "playfield: a hole reaches past the playfield's edge");
    // The outline's points followed by those of each hole in turn. This must be the same order in
    // which triangulate sees them, because its index triples are looked up in this list.
    std::vector<V2> all = outer;
    for (const auto& h : m_holes)
        all.insert(all.end(), h.begin(), h.end());
    Shape top;
    for (const auto& t :
         triangulate(outer, m_holes, m_source.at(m_source.lineOf("playfield")) + ": playfield"))
        top.add({all[t[0]][0], 0, all[t[0]][1]}, {all[t[1]][0], 0, all[t[1]][1]},
                {all[t[2]][0], 0, all[t[2]][1]}, {0, 1, 0});
    // The picture's origin is the far left corner and it spans the whole plate: x from -hw to hw
    // gives 0 to 1 across, z from -hl to hl gives 0 to 1 towards the player.
    top.mapPlanar(-hw, -hl, m.width, m.length);
    NodeSpec plate;
    plate.name = "playfield";
    plate.kind = NodeSpec::Kind::Mesh;
    RenderMaterial pm;
    pm.name = "playfield";
    pm.colour = m_playfieldColour;
    if (!m_playfieldArt.empty()) {
        pm.kind = RenderMaterial::Kind::Textured;
        pm.texture = "gfx/playfield.qot";
        pm.colour = {1, 1, 1, 1};
        // Seen at a slant, the picture would blur into its smaller mipmaps towards the far end.
        // Sampling it anisotropically keeps it sharp but is most of a frame's cost on a software
        // rasteriser; one sample (every picture's, see RenderMaterial) a level finer (the level
        // two anisotropic samples would take) keeps the same sharpness for the cost of a plain one.
        pm.mipBias = -1;
    }
    m.materials.push_back(pm);
    plate.surfaces.push_back({"playfield", top});
    // The underside and edges, drawn only: a ball never reaches them.
    Shape under = prism(outer, -m_plateThickness, 0);
    Shape rim;
    // The prism is built from the outline without the holes, so its lid at y = 0 would lie in the
    // plane of the plate's top and close the holes. Triangles with all three points at exactly 0
    // are dropped; the walls and the underside stay.
    for (const Triangle& t : under.triangles)
        if (!(t.p[0][1] == 0 && t.p[1][1] == 0 && t.p[2][1] == 0))
            rim.triangles.push_back(t);
    // The empty settings have no colour of their own, so materialFor uses the surface's default
    // colour and the edge shares its material with elements of the same surface and colour.
    plate.surfaces.push_back({materialFor("playfield_edge", Params(m_source, Qo::ConfigValue(), "", 0),
                                          surfaceName(m_playfieldSurface), surfaceColour(m_playfieldSurface)),
                              rim});
    plate.collision = top;
    plate.collisionMaterial = m_playfieldSurface;
    // The plate goes to the front so that it stands before the lamps, which name it as their
    // parent. The partition then puts every node without a parent before those with one, and being
    // stable it leaves the order within both groups as it was.
    m.nodes.insert(m.nodes.begin(), plate);
    // Lamps sit under the plate's node: move them behind it.
    std::stable_partition(m.nodes.begin(), m.nodes.end(), [](const NodeSpec& n) { return n.parent.empty(); });

    auto plain = [&](const std::string& name, double x, double y, double z) {
        // An element that already has the name takes the marker's place, so a table can set its
        // own "default_shadow" or corner points with an element of kind point.
        if (m_names.count(name))
            return;
        NodeSpec n;
        n.name = name;
        n.local = placement(x, y, z, 0);
        m.nodes.push_back(n);
    };
    plain("playfieldTopLeft", -hw, 0, -hl);
    plain("playfieldBottomRight", hw, 0, hl);
    plain("default_shadow", 0, 0.001, 0);
    if (!m_hasCamera) {
        // Above the player's end, looking down the table.
        NodeSpec cam;
        cam.name = "camera";
        cam.kind = NodeSpec::Kind::Camera;
        // The tilt comes from the camera's own place, so it looks at the origin, the middle of the
        // playfield. For a length of 1 m it stands 0.55 m up and 0.95 m towards the player and
        // looks down by about 30 degrees. All of it grows with the table's length.
        const double y = 0.55 * m.length, z = 0.95 * m.length, tilt = std::atan2(y, z);
        const double c = std::cos(-tilt), s = std::sin(-tilt);
        cam.local = {1, 0,         0,        0, 0, float(c), float(s), 0,
                     0, float(-s), float(c), 0, 0, float(y), float(z), 1};
        cam.lens = {float(rad(50)), 0.75f, 0.2f, float(4 * m.length)};
        m.nodes.push_back(cam);
    }
}

void Reader::readArt(const Params& p) {
    addPicture(sourceFile(p, "icon", m_folder, {".svg"}), "meta/icon.qot", 128, 128, p.where("icon"));
    if (p.has("backglass")) {
        const std::string file = sourceFile(p, "backglass", m_folder, {".svg"});
        addPicture(file, "meta/loading.qot", 512, 256, p.where("backglass"));
        addPicture(file, "t0.qot", 256, 128, p.where("backglass"));
    }
    p.finish();
}

void Reader::addPicture(const std::string& source, const std::string& entry, int width, int height,
                        const std::string& where) {
    // The first picture asked for under an entry stays, and later ones are left out without a
    // message, even with another source or size. An entry is thus listed once at most by way of
    // this method.
    for (const PictureSpec& s : m.pictures)
        if (s.entry == entry)
            return;
    m.pictures.push_back({source, entry, width, height, where});
}

void Reader::readSounds(const Params& p) {
    for (const std::string& name : p.keys()) {
        if (!plainName(name))
            p.fail(name, "is not a plain name (letters, digits and _)");
        SoundSpec s;
        s.name = name;
        s.where = p.where(name);
        const Qo::ConfigValue* v = p.raw(name);
        // A string names a sound file, which must exist now. Anything else is taken as a recipe
        // for a made sound; its settings are kept as they are and are not checked here.
        if (v && v->isString()) {
            s.file = sourceFile(p, name, m_folder, {".wav", ".ogg"});
        } else {
            s.recipe = std::make_shared<Params>(p.sub(name));
        }
        m.sounds.push_back(s);
    }
}

void Reader::readDotMatrix(const Params& p) {
    const Params fonts = p.sub("fonts");
    for (const std::string& name : fonts.keys()) {
        if (!plainName(name))
            fonts.fail(name, "is not a plain name (letters, digits and _)");
        const Params f = fonts.sub(name);
        DotFontSpec d;
        d.name = name;
        d.where = f.where();
        if (f.has("drawn")) {
            // A font drawn dot by dot in a text file of the folder.
            if (f.has("font"))
                f.fail("drawn", "and font exclude each other: a font is drawn or rasterised");
            // A drawn font keeps the joined path and skips all the settings for rasterised fonts
            // below, such as height and shades.
            d.drawn = (m_folder / sourceFile(f, "drawn", m_folder, {".txt"})).string();
            f.finish();
            m.fonts.push_back(d);
            continue;
        }
        const std::string font = f.text("font", "DejaVuSans");
        // The part before the first "-" must be a plain name and the whole may hold no "/", so the
        // path built next stays in the font folder. "DejaVuSans-Bold" is tested as "DejaVuSans".
        // The font must be installed on the machine that builds the table.
        if (!plainName(font.substr(0, font.find('-'))) || font.find('/') != std::string::npos)
            f.fail("font", "must name a DejaVu font (DejaVuSans, DejaVuSans-Bold, DejaVuSansMono, ...)");
        d.fontFile = "/usr/share/fonts/truetype/dejavu/" + font + ".ttf";
        if (!fs::is_regular_file(d.fontFile))
            f.fail("font", "names \"" + font + "\", which is not an installed DejaVu font");
        d.height = int(f.integer("height", 8, 4, 32));
        // Limited by the height just read, so the capitals cannot be taller than the font; the
        // height must therefore be read first.
        d.capitals = int(f.integer("capitals", 0, 0, d.height));
        d.characters = f.text("characters", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ .,:-!?%");
        d.shades = int(f.integer("shades", 2, 1, 2));
        f.finish();
        m.fonts.push_back(d);
    }
    const Params animations = p.sub("animations");
    for (const std::string& name : animations.keys()) {
        if (!plainName(name))
            animations.fail(name, "is not a plain name (letters, digits and _)");
        DotAnimationSpec a;
        a.name = name;
        a.recipe = std::make_shared<Params>(animations.sub(name));
        a.where = a.recipe->where();
        if (a.recipe->has("frames")) {
            const Qo::ConfigValue* v = a.recipe->raw("frames");
            for (int i = 0; i < v->getCount(); ++i) {
                if (!(*v)[i].isString())
                    a.recipe->fail("frames", "must be a list of SVG files");
                // sourceFile takes its name from a setting and not from a string, so each frame is
                // wrapped in a small struct with the single setting "frame". It goes through the
                // same checks as other files, and an error still carries the animation's
                // description and line.
                Qo::ConfigValue one;
                one.setString((*v)[i].getString());
                Qo::Config holder;
                holder[Qo::ConstString("frame")] = one;
                Qo::ConfigValue wrapped;
                wrapped.setStruct() = holder;
                Params fp(m_source, wrapped, a.recipe->what(), a.recipe->line());
                a.frames.push_back(sourceFile(fp, "frame", m_folder, {".svg"}));
            }
            if (a.frames.empty())
                a.recipe->fail("frames", "needs at least one frame");
        }
        m.animations.push_back(a);
    }
    p.finish();
}

void Reader::readStrings(const Params& p) {
    for (const std::string& language : p.keys()) {
        static const std::set<std::string> languages = {"eng", "ger", "fre", "ita", "spa", "jap"};
        if (!languages.count(language))
            p.fail(language, "is not a language code (eng, ger, fre, ita, spa, jap)");
        const Params texts = p.sub(language);
        for (const std::string& key : texts.keys()) {
            if (!plainName(key))
                texts.fail(key, "is not a plain key (letters, digits and _)");
            const std::string text = texts.text(key);
            if (text.find('\n') != std::string::npos)
                texts.fail(key, "must be one line");
            m.meta.strings[language][key] = text;
            // The order in which keys are first met, over all languages, each key once. English
            // with a, b followed by German with b, c gives a, b, c.
            if (std::find(m.meta.stringOrder.begin(), m.meta.stringOrder.end(), key) ==
                m.meta.stringOrder.end())
                m.meta.stringOrder.push_back(key);
        }
    }
    if (!m.meta.strings.empty() && !m.meta.strings.count("eng"))
        p.fail("", "need the English texts (eng), the fallback of every language");
}

// The package's own table.cfg: the name and balls, and the post effects as written.
void writeConfigValue(std::ostringstream& out, const Qo::ConfigValue& v, int indent) {
    // Calls itself for nested values and writes text in the same notation that table.cfg uses.
    // Strings are quoted, with a backslash before quotes and backslashes, so that the parser reads
    // back the same text. Numbers are stored as strings and so come out quoted too, as in balls =
    // "3".
    if (v.isString()) {
        out << '"';
        for (char c : Params::string(v)) {
            if (c == '"' || c == '\\')
                out << '\\';
            out << c;
        }
        out << '"';
    } else if (v.isArray()) {
        out << '[';
        for (int i = 0; i < v.getCount(); ++i) {
            out << ' ';
            writeConfigValue(out, v[i], indent);
        }
        out << " ]";
    } else if (const Qo::Config* s = v.getStruct()) {
        out << "{\n";
        for (int i = 0; i < s->nodes.count; ++i) {
            // Each setting stands on a line of its own, four spaces deeper than its struct. Names
            // are written bare, without quotes or escapes, unlike values.
            out << std::string(size_t(indent + 4), ' ')
                << std::string(s->nodes[i].name.getText(), size_t(s->nodes[i].name.getLength())) << " = ";
            writeConfigValue(out, s->nodes[i].value, indent + 4);
            out << '\n';
        }
        out << std::string(size_t(indent), ' ') << '}';
    } else {
        out << "{}";
    }
}

std::string Reader::runtimeConfig(const Qo::Config& root) {
    std::ostringstream out;
    // The table part is built as a config value first and then written, so that a quote in the
    // name is escaped by writeConfigValue. The name is the short name, which readTable has set to
    // the full name when none was given.
    Qo::ConfigValue table;
    Qo::Config& t = table.setStruct();
    t[Qo::ConstString("name")].setString(
        Qo::PureString(m.meta.shortName.c_str(), int(m.meta.shortName.size())));
    t[Qo::ConstString("balls")].setString(Qo::PureString(std::to_string(m.meta.balls).c_str()));
    out << "table = ";
    writeConfigValue(out, table, 0);
    out << '\n';
    // The post effects are copied as they stand. They are not checked beyond being a struct, and
    // the part is left out altogether when the file has none.
    if (const Qo::ConfigValue* pe = root.findConfigValue(Qo::ConstString("pe"))) {
        if (!pe->isStruct())
            fail(m_source.at(m_source.lineOf("pe")), "pe: a struct { ... } of post-effect settings expected");
        out << "pe = ";
        writeConfigValue(out, *pe, 0);
        out << '\n';
    }
    return out.str();
}

// ---- elements ----

int Reader::surfaceOf(const Params& p, const std::string& fallback) {
    std::vector<std::string> words;
    for (const auto& [name, number] : surfaceNames())
        words.push_back(name);
    // The fallback must itself be one of the surface names, because at() throws for a word that is
    // not in the map.
    return surfaceNames().at(p.choice("material", words, fallback));
}

std::string Reader::materialFor(const std::string& element, const Params& p, const std::string& surface,
                                std::array<float, 4> colour) {
    RenderMaterial r;
    // Asks whether the element sets a colour before reading it with its default, since both cases
    // give a colour afterwards. A colour of its own leads to a material named after the element,
    // which other elements do not pick up.
    const bool own = p.has("color");
    r.colour = p.colour("color", colour);
    if (own) {
        r.name = element + "_paint";
    } else {
        // Elements of one surface share a material only when they share its colour too.
        char hex[10];
        // The name holds the colour as two hex digits a component. The metal default (0.78, 0.78,
        // 0.82, 1) gives 199, 199, 209, 255 and so "metal_c7c7d1ff". Ten characters are enough for
        // the eight digits and the end mark while the components lie between 0 and 1.
        std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", int(std::lround(r.colour[0] * 255)),
                      int(std::lround(r.colour[1] * 255)), int(std::lround(r.colour[2] * 255)),
                      int(std::lround(r.colour[3] * 255)));
        r.name = surface + "_" + hex;
    }
    // The name decides: a material already listed under it is reused and the new one dropped. This
    // is how all elements with the same surface and colour come to share one material.
    for (const RenderMaterial& e : m.materials)
        if (e.name == r.name)
            return r.name;
    m.materials.push_back(r);
    return r.name;
}

// The element's art (an SVG) on a material of its own, its picture sized to the element.
std::string Reader::texturedMaterial(const std::string& element, const Params& p, double width, double depth,
                                     std::array<float, 4> colour) {
    if (!p.has("art"))
        return materialFor(element, p, "plastic", p.colour("color", colour));
    const std::string file = sourceFile(p, "art", m_folder, {".svg"});
    RenderMaterial r;
    r.name = element + "_art";
    r.kind = RenderMaterial::Kind::Textured;
    r.colour = p.colour("color", {1, 1, 1, 1});
    r.texture = "gfx/" + element + ".qot";
    m.materials.push_back(r);
    // Rounds up to a power of two from 16 to 1024, at 1024 pixels per metre. An element 0.1 m wide
    // needs 102.4 pixels and gets 128; one over half a metre wide gets 1024 and no more.
    auto pot = [](double v) {
        int n = 16;
        while (n < 1024 && n < v)
            n *= 2;
        return n;
    };
    addPicture(file, r.texture, pot(width * 1024), pot(depth * 1024), p.where("art"));
    return r.name;
}

// Adds a node and returns a reference into m.nodes. The next addNode may move the vector's
// contents, so the caller must finish with one node before adding another; the elements that make
// several nodes are written in that order. Adding materials, pictures or logic objects does not
// disturb the reference.
NodeSpec& Reader::addNode(const std::string& name, const Params& p, NodeSpec::Kind kind) {
    if (m_names.count(name))
        p.fail("", "'" + name + "' is used twice (by an element or a node an element makes)");
    m_names.insert(name);
    NodeSpec n;
    n.name = name;
    n.kind = kind;
    m.nodes.push_back(n);
    return m.nodes.back();
}

// The key must be new, and it also serves as the object's id. As with addNode, the reference that
// comes back is valid until the next object is added. The line is kept so that a later message can
// point to the element.
LogicObject& Reader::addObject(const std::string& key, const std::string& className, const Params& p,
                               const std::string& geometryProperty, const std::string& geometry) {
    for (const LogicObject& o : m.objects)
        if (o.key == key)
            p.fail("", "the logic object '" + key + "' is made twice");
    LogicObject o;
    o.key = key;
    o.className = className;
    o.id = key;
    o.line = p.line();
    o.geometry = geometry;
    if (!geometryProperty.empty())
        o.properties.push_back({geometryProperty, geometry});
    m.objects.push_back(o);
    return m.objects.back();
}

void Reader::elementObject(const std::string& name, const Params& p, const std::string& className,
                           std::vector<std::pair<std::string, std::string>> properties,
                           const std::string& geometry) {
    std::string cls = p.text("class", className);
    const Params extra = p.sub("logic");
    // With no class there is no object to hold settings, so a `logic` struct that has any is an
    // error and not silently lost.
    if (cls == "none" || cls.empty()) {
        if (!extra.keys().empty())
            p.fail("logic", "needs a logic class (the element has none)");
        return;
    }
    // An element of its own class names its geometry as the class's geometry property
    // ("geometry" or "Geometry"), which the logic check finds.
    LogicObject& o = addObject(name, cls, p, "", geometry.empty() ? name : geometry);
    // The prepared properties are meant for the element's usual class. When `class` names another
    // one they are left out, and the object gets what its `logic` struct gives. Those settings are
    // appended after the prepared ones, not put in their place.
    if (cls == className)
        o.properties = std::move(properties);
    for (const std::string& key : extra.keys()) {
        const Qo::ConfigValue* v = extra.raw(key);
        if (!v || !v->isString())
            extra.fail(key, "must be a single value (a number, a text or an object's key)");
        o.properties.push_back({key, Params::string(*v)});
    }
}

void Reader::footprint(const std::string& name, const Params& p, std::vector<std::vector<V2>> parts,
                       double y0, double y1) {
    Footprint f;
    f.name = name;
    f.kind = p.text("kind");
    f.parts = std::move(parts);
    f.y0 = y0;
    f.y1 = y1;
    f.line = p.line();
    m_footprints.push_back(f);
}

void Reader::checkOverlaps() {
    // Compares every pair once, with i before j, so the error is placed at the element that comes
    // later and names the earlier one with its line. Elements that leave no footprint, such as
    // ramps, rails, lamps and toys, take no part.
    for (size_t i = 0; i < m_footprints.size(); ++i)
        for (size_t j = i + 1; j < m_footprints.size(); ++j) {
            const Footprint &a = m_footprints[i], &b = m_footprints[j];
            // Walls may cross or touch each other, since layouts join them end to end.
            if (a.kind == "wall" && b.kind == "wall")
                continue;
            // The height both share must exceed 0.5 mm. A colliding plastic from 0.035 to 0.038 on
            // a post from 0 to 0.035 shares 0.035 - 0.035 = 0, so it may rest there. The same 0.5
            // mm is allowed between outlines, so that neighbours may touch.
            if (std::min(a.y1, b.y1) - std::max(a.y0, b.y0) <= 0.0005)
                continue;
            for (const auto& pa : a.parts)
                for (const auto& pb : b.parts)
                    if (convexOverlap(pa, pb, 0.0005))
                        fail(m_source.at(b.line), "element '" + b.name + "' overlaps element '" + a.name +
                                                      "' (line " + std::to_string(a.line) + ")");
        }
}

void Reader::readElement(const std::string& name, const Params& p) {
    static const std::vector<std::string> kinds = {
        "wall",       "rail",    "post",     "rubber",  "flipper", "slingshot", "bumper", "target",
        "varitarget", "spinner", "diverter", "kicker",  "plunger", "magnet",    "sensor", "lamp",
        "camera",     "ramp",    "wireform", "plastic", "apron",   "point",     "toy"};
    // A new kind needs an entry in the list above and a branch below. One that has just the entry
    // would fall through to the last branch and become a point.
    const std::string kind = p.choice("kind", kinds);
    if (kind == "wall")
        wallElement(name, p);
    else if (kind == "rail")
        railElement(name, p);
    else if (kind == "post")
        postElement(name, p);
    else if (kind == "rubber")
        rubberElement(name, p);
    else if (kind == "flipper")
        flipperElement(name, p);
    else if (kind == "slingshot")
        slingshotElement(name, p);
    else if (kind == "bumper")
        bumperElement(name, p);
    else if (kind == "target")
        targetElement(name, p, "Collider");
    else if (kind == "varitarget")
        targetElement(name, p, "VariTarget");
    else if (kind == "spinner")
        hingedElement(name, p, "Spinner");
    else if (kind == "diverter")
        hingedElement(name, p, "Diverter");
    else if (kind == "kicker")
        kickerElement(name, p);
    else if (kind == "plunger")
        plungerElement(name, p);
    else if (kind == "magnet")
        magnetElement(name, p);
    else if (kind == "sensor")
        sensorElement(name, p);
    else if (kind == "lamp")
        lampElement(name, p);
    else if (kind == "camera")
        cameraElement(name, p);
    else if (kind == "ramp")
        rampElement(name, p);
    else if (kind == "wireform")
        wireformElement(name, p);
    else if (kind == "plastic")
        blockElement(name, p, false);
    else if (kind == "apron")
        blockElement(name, p, true);
    else if (kind == "toy")
        toyElement(name, p);
    else
        pointElement(name, p);
    // Comes after the element's method, when all its settings have been asked for, including
    // `class` and `logic`, which elementObject reads.
    p.finish();
}

// A mesh node of one shape: drawn in its material, and colliding as `surface` (-1: never).
void meshNode(NodeSpec& n, const std::string& material, const Shape& shape, int surface) {
    n.kind = NodeSpec::Kind::Mesh;
    n.surfaces.push_back({material, shape});
    if (surface >= 0) {
        n.collision = shape;
        n.collisionMaterial = surface;
    }
}

// Collision of its own, apart from what the node draws.
void collideAs(NodeSpec& n, Shape shape, int surface) {
    n.collision = std::move(shape);
    n.collisionMaterial = surface;
}

std::vector<std::vector<V2>> segmentParts(const std::vector<V2>& pts, bool closed, double thickness) {
    std::vector<std::vector<V2>> parts;
    // An open line of n points has n - 1 segments and a closed one n; the modulo leads the last
    // back to the first point. Every segment becomes a rectangle of its own, half the thickness to
    // each side, without mitred corners, which is close enough for the overlap test. Segments
    // without length have no direction and are skipped.
    for (size_t i = 0; i + 1 < pts.size() + (closed ? 1 : 0); ++i) {
        const V2 a = pts[i], b = pts[(i + 1) % pts.size()];
        const double dx = b[0] - a[0], dz = b[1] - a[1], l = std::sqrt(dx * dx + dz * dz);
        if (l <= 0)
            continue;
        const double nx = -dz / l * thickness / 2, nz = dx / l * thickness / 2;
        parts.push_back(
            {{a[0] + nx, a[1] + nz}, {b[0] + nx, b[1] + nz}, {b[0] - nx, b[1] - nz}, {a[0] - nx, a[1] - nz}});
    }
    return parts;
}

void Reader::wallElement(const std::string& name, const Params& p) {
    const std::vector<Point2> pts = p.points2("points", 2);
    const bool closed = p.flag("closed", false);
    if (closed && pts.size() < 3)
        p.fail("points", "needs at least 3 points for a closed wall");
    // Two equal points in a row would make a segment of no length, which has no direction to
    // offset the wall's sides from. The comparison is exact; the message counts points from 1.
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        if (pts[i] == pts[i + 1])
            p.fail("points", "holds the same point twice in a row (point " + std::to_string(i + 2) + ")");
    const double height = p.positive("height", 0.05);
    const double thickness = p.positive("thickness", 0.01);
    const double base = p.number("y", 0);
    const std::string profile = p.choice("profile", {"flat", "round"}, "flat");
    const int surface = surfaceOf(p, "wood");
    std::vector<V2> v(pts.begin(), pts.end());
    Shape s;
    if (profile == "flat") {
        s = wall(v, closed, thickness, base, base + height);
    } else {
        // A rounded top: the cross-section a rectangle under a half circle.
        std::vector<V2> section;
        // The half circle has its centre one radius below the top, so the total height stays the
        // one asked for. With a thickness of 0.01 and a height of 0.05 the sides end at 0.02 above
        // the section's middle and the top lies at 0.025. The points go counter-clockwise, as
        // sweep needs, in eight steps of 22.5 degrees.
        const double r = thickness / 2;
        section.push_back({-r, -height / 2});
        section.push_back({r, -height / 2});
        for (int i = 0; i <= 8; ++i) {
            const double a = pi * double(i) / 8;
            section.push_back({r * std::cos(a), height / 2 - r + r * std::sin(a)});
        }
        std::vector<V3> path;
        // The section is centred on its own height, so the path runs at half the wall's height
        // above its base.
        for (const V2& q : v)
            path.push_back({q[0], base + height / 2, q[1]});
        if (closed)
            path.push_back(path.front());
        s = sweep(section, frames(path, std::vector<double>(path.size(), 0.0)));
    }
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Mesh);
    meshNode(n, materialFor(name, p, surfaceName(surface), surfaceColour(surface)), s, surface);
    footprint(name, p, segmentParts(v, closed, thickness), base, base + height);
    elementObject(name, p, "none");
}

void Reader::railElement(const std::string& name, const Params& p) {
    const double height = p.number("height", 0.02);
    std::vector<V3> path;
    for (const Point3& q : p.points3("points", 2, height))
        path.push_back(q);
    const double radius = p.positive("radius", 0.002);
    const int surface = surfaceOf(p, "metal");
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Mesh);
    const std::vector<V3> line = smoothPath(path, 0.01);
    // The drawn bar leaves out samples that a straight stretch does not need, within 0.25 mm. The
    // collision bar keeps every sample, about 10 mm apart, so the two shapes differ slightly and
    // collideAs must follow meshNode to supply the second.
    meshNode(n, materialFor(name, p, surfaceName(surface), surfaceColour(surface)),
             tube(sparsePath(line, drawnTolerance), radius, 8), -1);
    collideAs(n, tube(line, radius, 8), surface);
    elementObject(name, p, "none");
}

void Reader::postElement(const std::string& name, const Params& p) {
    const Point2 at = p.point2("at");
    const double r = p.positive("radius", 0.005);
    const double h = p.positive("height", 0.035);
    const int surface = surfaceOf(p, "metal");
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Mesh);
    n.local = placement(at[0], 0, at[1], 0);
    const std::vector<V2> c = circle(0, 0, r, segmentsFor(r));
    meshNode(n, materialFor(name, p, surfaceName(surface), surfaceColour(surface)), prism(c, 0, h), surface);
    // The drawn shape is centred on its node, but the footprint needs the place on the playfield,
    // so the circle is made a second time around `at`. Sixteen sides are enough for the overlap
    // test.
    footprint(name, p, {circle(at[0], at[1], r, 16)}, 0, h);
    elementObject(name, p, "none");
}

void Reader::rubberElement(const std::string& name, const Params& p) {
    const std::vector<Point2> posts = p.points2("posts", 1);
    const double postRadius = p.positive("postRadius", 0.005);
    const double thickness = p.positive("thickness", 0.005);
    const double height = p.positive("height", 0.012);
    const double base = p.number("y", 0.006);
    const double postHeight = p.positive("postHeight", 0.035);
    const int surface = surfaceOf(p, "rubber");
    const std::string postMaterial =
        materialFor("post", Params(m_source, Qo::ConfigValue(), "", 0), "metal", surfaceColour(surfaceMetal));
    // The band: around the posts' circles grown by half its thickness.
    const double r = postRadius + thickness / 2;
    std::vector<V2> around;
    for (const Point2& q : posts)
        for (const V2& c : circle(q[0], q[1], r, segmentsFor(r)))
            around.push_back(c);
    std::vector<V2> hull = convexHull(around);
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Mesh);
    Shape band = wall(hull, true, thickness, base, base + height);
    // The band's node must be complete before the loop, because adding the posts' nodes may move
    // it and leave the reference dangling.
    meshNode(n, materialFor(name, p, surfaceName(surface), surfaceColour(surface)), band, surface);
    for (size_t i = 0; i < posts.size(); ++i) {
        NodeSpec& post = addNode(name + "_post" + std::to_string(i + 1), p, NodeSpec::Kind::Mesh);
        post.local = placement(posts[i][0], 0, posts[i][1], 0);
        meshNode(post, postMaterial, prism(circle(0, 0, postRadius, segmentsFor(postRadius)), 0, postHeight),
                 surfaceMetal);
    }
    std::vector<V2> outer;
    for (const Point2& q : posts)
        for (const V2& c : circle(q[0], q[1], postRadius + thickness, 16))
            outer.push_back(c);
    // The hull is filled, so the space enclosed by the band counts as taken too, from the plate up
    // to the posts' height. The posts belong to this one footprint and are not checked against
    // their own band.
    footprint(name, p, {convexHull(outer)}, 0, postHeight);
    elementObject(name, p, "none");
}

void Reader::flipperElement(const std::string& name, const Params& p) {
    const Point2 at = p.point2("at");
    const std::string side = p.choice("side", {"left", "right"});
    const double rest = p.number("angle", 30, -90, 90);
    const double length = p.positive("length", 0.07);
    const double r0 = p.positive("baseRadius", 0.012);
    const double r1 = p.positive("tipRadius", 0.006);
    const double height = p.positive("height", 0.03);
    const double stroke = p.number("stroke", 55, 1, 120);
    if (r1 > r0)
        p.fail("tipRadius", "must not be above baseRadius");
    if (length <= r0)
        p.fail("length", "must be longer than baseRadius");
    const int surface = surfaceOf(p, "flipper");
    // The bat points towards the middle and down the table at rest; both strokes swing the
    // tip up the table about the pivot. The node stands at the pivot turned so that its z axis
    // points up (left) or down (right): the flipper turns about it by a growing angle.
    const bool left = side == "left";
    // The right bat mirrors the left one: a rest angle of 30 degrees gives 30 on the left and 180
    // - 30 = 150 on the right, both pointing down the table towards the middle.
    const double angle = left ? rad(rest) : pi - rad(rest);
    const std::vector<V2> outline = batOutline(angle, length, r0, r1);
    Shape bat = prism(outline, 0, height);
    const double up = left ? 1.0 : -1.0;
    // Moves the points into the tilted node's axes, undoing the turn that n.local applies below,
    // so the bat still lies flat on the plate. On the left the node's y axis points along -z and
    // its z axis up, so (0.07, 0.03, 0) is stored as (0.07, 0, 0.03). Changing one of the two
    // without the other would tip the bat over.
    for (Triangle& t : bat.triangles)
        for (V3& q : t.p)
            q = {q[0], -up * q[2], up * q[1]};
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Mesh);
    const double turn = left ? -pi / 2 : pi / 2;
    const double c = std::cos(turn), s = std::sin(turn);
    n.local = {1, 0, 0, 0, 0, float(c), float(s), 0, 0, float(-s), float(c), 0, float(at[0]), 0, float(at[1]),
               1};
    meshNode(n, materialFor(name, p, surfaceName(surface), surfaceColour(surface)), bat, surface);
    std::vector<V2> placed;
    for (const V2& q : outline)
        placed.push_back({q[0] + at[0], q[1] + at[1]});
    // This covers the bat at rest; the area it sweeps on its stroke is not part of the check.
    footprint(name, p, {convexHull(placed)}, 0, height);
    // The stroke goes out in radians: the default of 55 degrees is written as "0.959931".
    elementObject(name, p, "Arm", {{"geometry", name}, {"angle", std::to_string(rad(stroke))}});
}

void Reader::slingshotElement(const std::string& name, const Params& p) {
    const std::vector<Point2> c = p.points2("corners", 3);
    if (c.size() != 3)
        p.fail("corners", "must hold exactly 3 points");
    std::vector<V2> tri(c.begin(), c.end());
    // Refuses triangles of less than 10 square millimetres. On a line the third corner would lie
    // on neither side of the face, and the outward direction below could not be told.
    if (std::fabs(signedArea(tri)) < 1e-5)
        p.fail("corners", "lie on one line");
    // The kicking face: the edge given (1 to 3, from corner n to the next), the longest by default.
    int longest = 0;
    double best = -1;
    for (int i = 0; i < 3; ++i) {
        const V2 a = tri[size_t(i)], b = tri[size_t((i + 1) % 3)];
        const double l = std::hypot(b[0] - a[0], b[1] - a[1]);
        if (l > best) {
            best = l;
            longest = i;
        }
    }
    // The setting counts edges from 1, the code from 0, hence the + 1 on the default and the - 1
    // on the result. Of equally long edges the first one found is the default.
    const int face = int(p.integer("face", longest + 1, 1, 3)) - 1;
    const double height = p.positive("height", 0.03);
    const double rubber = p.positive("thickness", 0.005);
    const int surface = surfaceOf(p, "plastic");
    const V2 a = tri[size_t(face)], b = tri[size_t((face + 1) % 3)], o = tri[size_t((face + 2) % 3)];
    // The face's outward side: away from the opposite corner.
    double nx = -(b[1] - a[1]), nz = b[0] - a[0];
    const double nl = std::hypot(nx, nz);
    nx /= nl, nz /= nl;
    // A positive product means the normal points to the side of the opposite corner, so it is
    // turned round. With a = (0, 0), b = (0.1, 0) and o = (0.05, 0.05) it starts as (0, 1), the
    // product is 0.05, and (0, -1) is used.
    if ((o[0] - a[0]) * nx + (o[1] - a[1]) * nz > 0)
        nx = -nx, nz = -nz;
    NodeSpec& body = addNode(name + "_body", p, NodeSpec::Kind::Mesh);
    meshNode(body, materialFor(name, p, surfaceName(surface), surfaceColour(surface)), prism(tri, 0, height),
             surface);
    const V2 mid = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2};
    const std::string rubberMaterial = materialFor("rubber", Params(m_source, Qo::ConfigValue(), "", 0),
                                                   "rubber", surfaceColour(surfaceRubber));
    // Each half kicks along its node's z axis, as hard as its base strength plus its strength
    // times the contact's distance along the node's x axis (nothing where that is negative). So
    // each half's node stands at its own end of the face, x along the face towards the middle
    // and z out of the face: the whole face kicks, the hardest at its middle. The node turns
    // upside down where that keeps the frame right-handed.
    ClipSpec clip{name, {}};
    int half = 0;
    for (const auto& [from, to] : {std::pair<V2, V2>{a, mid}, std::pair<V2, V2>{b, mid}}) {
        const std::string halfName = name + (half++ == 0 ? "_a" : "_b");
        NodeSpec& h = addNode(halfName, p, NodeSpec::Kind::Mesh);
        const double l = std::hypot(to[0] - from[0], to[1] - from[1]);
        const V3 x = {(to[0] - from[0]) / l, 0, (to[1] - from[1]) / l}, z = {nx, 0, nz}, y = cross(z, x);
        h.local = {float(x[0]), float(x[1]), float(x[2]), 0, float(y[0]),    float(y[1]), float(y[2]),    0,
                   float(z[0]), float(z[1]), float(z[2]), 0, float(from[0]), 0,           float(from[1]), 1};
        const std::vector<V2> strip = {{from[0], from[1]},
                                       {to[0], to[1]},
                                       {to[0] + nx * rubber, to[1] + nz * rubber},
                                       {from[0] + nx * rubber, from[1] + nz * rubber}};
        // The rubber stays 4 mm clear of the body's bottom and top: at the default height of 0.03
        // it reaches from 0.004 to 0.026. The strip's winding differs between the halves, which
        // prism allows.
        Shape piece = prism(strip, 0.004, height - 0.004);
        const V3 origin = {from[0], 0, from[1]};
        for (Triangle& t : piece.triangles)
            for (V3& q : t.p) {
                // Brings the points from the playfield's space into the half's own. The dot
                // products do this because the three axes are unit vectors at right angles. In the
                // half that stands upside down, heights become negative.
                const V3 d = q - origin;
                q = {dot(d, x), dot(d, y), dot(d, z)};
            }
        meshNode(h, rubberMaterial, piece, surfaceRubber);
        // The clip keeps each half's place at rest, and shares its name with the "Animation"
        // property of the logic object below.
        clip.nodes.push_back({halfName, h.local});
    }
    std::vector<V2> all = tri;
    // The footprint takes in the body's corners and the face moved out by the rubber's thickness,
    // so neighbours must leave room for the rubber as well.
    all.push_back({a[0] + nx * rubber, a[1] + nz * rubber});
    all.push_back({b[0] + nx * rubber, b[1] + nz * rubber});
    footprint(name, p, {convexHull(all)}, 0, height);
    m.clips.push_back(clip);
    elementObject(
        name, p, "SlingShot",
        {{"geometry1", name + "_a"}, {"geometry2", name + "_b"}, {"Animation", name}, {"Clipname", "kick"}},
        name + "_a");
}

void Reader::bumperElement(const std::string& name, const Params& p) {
    const Point2 at = p.point2("at");
    const double r = p.positive("radius", 0.025);
    const double h = p.positive("height", 0.03);
    const int surface = surfaceOf(p, "plastic");
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Mesh);
    n.local = placement(at[0], 0, at[1], 0);
    const int seg = segmentsFor(r);
    Shape body = prism(circle(0, 0, r, seg), 0, h);
    meshNode(n, materialFor(name, p, surfaceName(surface), surfaceColour(surface)), body, surface);
    // The cap over the body, drawn only: wider than the body and above a ball's reach.
    Shape cap = prism(circle(0, 0, r * 1.25, seg), h, h + 0.008);
    n.surfaces.push_back({materialFor(name + "_cap", Params(m_source, Qo::ConfigValue(), "", 0), "bumper_cap",
                                      {0.95f, 0.95f, 0.9f, 1}),
                          cap});
    // The body's circle alone; the cap, a quarter wider, is left out. With the default radius it
    // reaches 0.03125 instead of 0.025, so another element may stand under its rim.
    footprint(name, p, {circle(at[0], at[1], r, 16)}, 0, h);
    m.clips.push_back({name, {{name, n.local}}});
    elementObject(name, p, "Bumper", {{"geometry", name}, {"Animation", name}, {"Clipname", "kick"}});
}

void Reader::targetElement(const std::string& name, const Params& p, const std::string& className) {
    const Point2 at = p.point2("at");
    const double yaw = p.number("angle", 0);
    const double w = p.positive("width", 0.03);
    const double d = p.positive("depth", 0.008);
    const double h = p.positive("height", 0.03);
    const int surface = surfaceOf(p, "plastic");
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Mesh);
    n.local = placement(at[0], 0, at[1], yaw);
    const std::vector<V2> rect = {{-w / 2, -d / 2}, {w / 2, -d / 2}, {w / 2, d / 2}, {-w / 2, d / 2}};
    meshNode(n, materialFor(name, p, surfaceName(surface), {0.95f, 0.8f, 0.1f, 1}), prism(rect, 0, h),
             surface);
    const double c = std::cos(rad(yaw)), s = std::sin(rad(yaw));
    std::vector<V2> placed;
    // Turns the corners by the same rule as the matrix from placement and must stay in step with
    // it. At 90 degrees the corner (0.015, 0.004) moves to (0.004, -0.015) from the target's
    // place.
    for (const V2& q : rect)
        placed.push_back({at[0] + q[0] * c + q[1] * s, at[1] - q[0] * s + q[1] * c});
    footprint(name, p, {placed}, 0, h);
    elementObject(name, p, className, {{"geometry", name}});
}

void Reader::hingedElement(const std::string& name, const Params& p, const std::string& className) {
    // A vane hanging from a hinge along the node's x axis, across the lane it stands in.
    const Point2 at = p.point2("at");
    const double yaw = p.number("angle", 0);
    const double w = p.positive("width", 0.035);
    const double h = p.positive("height", 0.03);
    const double hinge = p.positive("hinge", 0.04);
    const double t = p.positive("thickness", 0.002);
    // Keeps the vane's lower edge above the plate when it hangs straight down: with the defaults
    // it ends at 0.04 - 0.03 = 0.01.
    if (h >= hinge)
        p.fail("height", "must be below the hinge's height");
    const int surface = surfaceOf(p, "metal");
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Mesh);
    n.local = placement(at[0], hinge, at[1], yaw);
    const std::vector<V2> vane = {{-w / 2, -h}, {w / 2, -h}, {w / 2, 0}, {-w / 2, 0}};
    // Two frames one thickness apart along z turn the profile into a flat box. The profile lies
    // below y = 0, so the node's origin is the hinge and a turn about the x axis swings the vane.
    // No footprint is recorded, as the vane hangs over a lane that other parts border.
    std::vector<Frame> along = {{{0, 0, -t / 2}, {1, 0, 0}, {0, 1, 0}},
                                {{0, 0, t / 2}, {1, 0, 0}, {0, 1, 0}}};
    meshNode(n, materialFor(name, p, surfaceName(surface), surfaceColour(surface)), sweep(vane, along),
             surface);
    elementObject(name, p, className, {{"geometry", name}});
}

void Reader::kickerElement(const std::string& name, const Params& p) {
    const Point2 at = p.point2("at");
    const double r = p.positive("radius", 0.016);
    const double yaw = p.number("angle", 90);
    const double power = p.positive("power", 1.0);
    // The cup: a sensor as high as a ball; the ball is served again from the eject node,
    // its x axis along the eject direction.
    NodeSpec& cup = addNode(name, p, NodeSpec::Kind::Mesh);
    // The cup must be finished before the eject node is added, since that may move it in the
    // vector. "sensor" is the material that readLayout puts into the layout before the reader
    // starts.
    cup.local = placement(at[0], 0, at[1], 0);
    cup.hidden = true;
    meshNode(cup, "sensor", prism(circle(0, 0, r, 12), 0, 2 * ballRadius), surfaceSensor);
    NodeSpec& eject = addNode(name + "_eject", p, NodeSpec::Kind::Plain);
    eject.local = placement(at[0], ballRadius, at[1], yaw);
    elementObject(name, p, "PolySensor", {{"Geometry", name}});
    const Params extra = p.sub("eject");
    // The kicker's second logic object. It is made whatever `class` says, even "none", because
    // that setting governs the cup's object alone. Its own settings come from the `eject` struct,
    // not from `logic`, and follow the launch power.
    LogicObject& mover = addObject(name + "_eject", "BallMoverNG", p, "Geometry", name + "_eject");
    mover.properties.push_back({"launchPower", std::to_string(power)});
    for (const std::string& key : extra.keys())
        mover.properties.push_back({key, extra.text(key)});
}

void Reader::plungerElement(const std::string& name, const Params& p) {
    const Point2 at = p.point2("at");
    const double yaw = p.number("angle", 90);
    const double power = p.positive("power", 1.5);
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Plain);
    n.local = placement(at[0], ballRadius, at[1], yaw);
    elementObject(name, p, "BallMoverNG", {{"Geometry", name}, {"launchPower", std::to_string(power)}});
}

void Reader::magnetElement(const std::string& name, const Params& p) {
    const Point2 at = p.point2("at");
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Plain);
    n.local = placement(at[0], p.number("y", 0), at[1], 0);
    elementObject(name, p, "PointMagnet", {{"geometry", name}});
}

void Reader::sensorElement(const std::string& name, const Params& p) {
    const Point2 at = p.point2("at");
    const double yaw = p.number("angle", 0);
    const std::string shape = p.choice("shape", {"box", "cylinder"}, "box");
    const double h = p.positive("height", 2 * ballRadius);
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Mesh);
    n.local = placement(at[0], p.number("y", 0), at[1], yaw);
    // Not drawn, yet it needs a mesh: the same shape serves as the volume that detects the ball.
    // `y` is the volume's lower end, since the prism starts at 0 in the node's space.
    n.hidden = true;
    Shape s;
    if (shape == "box") {
        const Point2 size = p.point2("size", {0.03, 0.03});
        if (size[0] <= 0 || size[1] <= 0)
            p.fail("size", "must be above 0 both ways");
        s = prism({{-size[0] / 2, -size[1] / 2},
                   {size[0] / 2, -size[1] / 2},
                   {size[0] / 2, size[1] / 2},
                   {-size[0] / 2, size[1] / 2}},
                  0, h);
    } else {
        const double r = p.positive("radius", 0.015);
        s = prism(circle(0, 0, r, 12), 0, h);
    }
    meshNode(n, "sensor", s, surfaceSensor);
    elementObject(name, p, "PolySensor", {{"Geometry", name}});
}

void Reader::lampElement(const std::string& name, const Params& p) {
    // An insert on the playfield under the plate's node: the lamp lights its first surface.
    const Point2 at = p.point2("at");
    const double yaw = p.number("angle", 0);
    const std::string shape =
        p.choice("shape", {"circle", "rectangle", "triangle", "arrow", "polygon"}, "circle");
    std::vector<V2> outline;
    if (shape == "circle") {
        const double r = p.positive("radius", 0.01);
        outline = circle(0, 0, r, segmentsFor(r));
    } else if (shape == "rectangle") {
        const Point2 s = p.point2("size", {0.02, 0.01});
        outline = {
            {-s[0] / 2, -s[1] / 2}, {s[0] / 2, -s[1] / 2}, {s[0] / 2, s[1] / 2}, {-s[0] / 2, s[1] / 2}};
    } else if (shape == "triangle") {
        const double s = p.positive("size", 0.02);
        // An equilateral triangle with its centre on the node's origin: 0.577 and 0.289 are 1/√3
        // and half of that. A size of 0.02 puts the tip at z = -0.01154 and the base at z =
        // 0.00578, so at angle 0 it points away from the player.
        outline = {{0, -s * 0.577}, {s / 2, s * 0.289}, {-s / 2, s * 0.289}};
    } else if (shape == "arrow") {
        const double s = p.positive("size", 0.03);
        outline = {{0, -s / 2},        {s * 0.4, -s * 0.05},   {s * 0.15, -s * 0.05}, {s * 0.15, s / 2},
                   {-s * 0.15, s / 2}, {-s * 0.15, -s * 0.05}, {-s * 0.4, -s * 0.05}};
    } else {
        for (const Point2& q : p.points2("points", 3))
            outline.push_back(q);
    }
    const std::array<float, 4> colour = p.colour("color", {1, 0.85f, 0.2f, 1});
    Shape top;
    std::vector<V2> o = outline;
    // The arrow and free polygons can be concave, so all shapes are cut by triangulate. The insert
    // lies 2 mm above the plate's top, so the two surfaces do not share a plane when drawn. It
    // gets no collision shape.
    for (const auto& t : triangulate(o, {}, p.where("points")))
        top.add({o[t[0]][0], 0.002, o[t[0]][1]}, {o[t[1]][0], 0.002, o[t[1]][1]},
                {o[t[2]][0], 0.002, o[t[2]][1]}, {0, 1, 0});
    RenderMaterial r;
    r.name = "lamp_" + name;
    r.kind = RenderMaterial::Kind::Lamp;
    r.colour = colour;
    if (p.has("art")) {
        // The insert's picture over its outline's box, lit by the lamp.
        double x0 = 1e9, z0 = 1e9, x1 = -1e9, z1 = -1e9;
        for (const V2& q : o) {
            x0 = std::min(x0, q[0]), x1 = std::max(x1, q[0]);
            z0 = std::min(z0, q[1]), z1 = std::max(z1, q[1]);
        }
        top.mapPlanar(x0, z0, x1 - x0, z1 - z0);
        r.kind = RenderMaterial::Kind::TexturedLamp;
        r.texture = "gfx/" + name + ".qot";
        if (!p.has("color"))
            r.colour = {1, 1, 1, 1};
        addPicture(sourceFile(p, "art", m_folder, {".svg"}), r.texture, 128, 128, p.where("art"));
    }
    // Added directly and not through materialFor, so no two lamps share a material, even in the
    // same colour, and lighting one leaves the others alone.
    m.materials.push_back(r);
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Mesh);
    n.parent = "playfield";
    n.local = placement(at[0], 0, at[1], yaw);
    n.surfaces.push_back({r.name, top});
    // The insert shows, unlit, while its lamp is off.
    elementObject(name, p, "Light", {{"geometry", name}, {"autoHide", "False"}});
}

void Reader::cameraElement(const std::string& name, const Params& p) {
    const Point3 at = p.point3("at", {0, 0.5, 1});
    if (!p.has("at"))
        p.fail("at", "is missing (the camera's place [x y z])");
    const Point3 look = p.point3("lookAt", {0, 0, 0});
    const double fov = p.number("fov", 50, 5, 150);
    const double nearPlane = p.positive("near", 0.2);
    const double farPlane = p.positive("far", 4);
    if (farPlane <= nearPlane)
        p.fail("far", "must lie beyond near");
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Camera);
    n.userText = p.text("userText", "");
    // The camera looks along its -z axis, its y axis up.
    const V3 eye = {at[0], at[1], at[2]};
    // This relies on normalised giving a zero vector when the two places coincide, which the next
    // check then reports.
    const V3 back = normalised(eye - V3{look[0], look[1], look[2]});
    if (length(back) == 0)
        p.fail("lookAt", "must differ from the camera's place");
    V3 right = cross(V3{0, 1, 0}, back);
    // Looking straight up or down leaves no horizontal direction to derive, so the table's x axis
    // is used. From (0, 1, 0) towards the origin, `back` is (0, 1, 0) and `up` becomes (0, 0, -1):
    // the picture's top is the table's far end.
    if (length(right) < 1e-6)
        right = {1, 0, 0};
    right = normalised(right);
    const V3 up = cross(back, right);
    n.local = {
        float(right[0]), float(right[1]), float(right[2]), 0, float(up[0]), float(up[1]), float(up[2]), 0,
        float(back[0]),  float(back[1]),  float(back[2]),  0, float(at[0]), float(at[1]), float(at[2]), 1};
    n.lens = {float(rad(fov)), 0.75f, float(nearPlane), float(farPlane)};
    if (name == "camera")
        m_hasCamera = true;
    elementObject(name, p, "none");
}

std::vector<double> bankingOf(const Params& p, size_t count) {
    // Gives one angle in radians for each control point: none written means 0 throughout, and a
    // single value holds for all. spreadBanking relies on the result being as long as the list of
    // control points.
    std::vector<double> b = p.numbers("banking");
    if (b.empty())
        b.push_back(0);
    if (b.size() != 1 && b.size() != count)
        p.fail("banking", "must be one angle or one per point (" + std::to_string(count) + ")");
    std::vector<double> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(rad(b.size() == 1 ? b[0] : b[i]));
    return out;
}

// Per sampled point, the banking of the control points spread along the samples.
std::vector<double> spreadBanking(const std::vector<V3>& controls, const std::vector<double>& bank,
                                  const std::vector<V3>& path) {
    std::vector<double> out;
    size_t k = 0;
    for (const V3& q : path) {
        // k is the control point last passed. It moves on when a sample coincides with the next
        // one, which works because smoothPath keeps every control point. The loop also steps over
        // control points that repeat the same place.
        while (k + 1 < controls.size() && length(q - controls[k + 1]) < 1e-12)
            ++k;
        if (k + 1 >= controls.size()) {
            out.push_back(bank.back());
            continue;
        }
        const double total = length(controls[k + 1] - controls[k]);
        // The share of the way is measured in a straight line from the last control point, with 1
        // as its limit because a curve can bulge past the next one. Between bankings of 0 and 20
        // degrees with 0.1 m between the points, a sample 0.025 m along gets 5 degrees.
        const double t = total > 0 ? std::min(1.0, length(q - controls[k]) / total) : 0;
        out.push_back(bank[k] * (1 - t) + bank[k + 1] * t);
    }
    return out;
}

void Reader::rampElement(const std::string& name, const Params& p) {
    std::vector<V3> controls;
    for (const Point3& q : p.points3("points", 2))
        controls.push_back(q);
    const double w = p.positive("width", 0.05);
    const double wallHeight = p.positive("wallHeight", 0.025);
    const double t = p.positive("thickness", 0.003);
    const std::vector<double> bank = bankingOf(p, controls.size());
    const int surface = surfaceOf(p, "plastic");
    const std::vector<V3> path = smoothPath(controls, 0.02);
    // A channel: the floor (its top along the path) and two side walls.
    const double hw = w / 2;
    // The cross-section goes counter-clockwise from the lower left corner. The floor's top is at
    // 0, so the points in the file give the surface the ball rolls on and the floor's thickness
    // hangs below it. `width` is the clear width: the default 0.05 gives walls from 0.025 to 0.028
    // on each side.
    const std::vector<V2> channel = {
        {-hw - t, -t}, {hw + t, -t}, {hw + t, wallHeight}, {hw, wallHeight},
        {hw, 0},       {-hw, 0},     {-hw, wallHeight},    {-hw - t, wallHeight}};
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Mesh);
    const std::vector<Frame> along = frames(path, spreadBanking(controls, bank, path));
    meshNode(n, materialFor(name, p, surfaceName(surface), {0.3f, 0.6f, 0.9f, 1}),
             sweep(channel, sparseFrames(along, channel, drawnTolerance)), -1);
    collideAs(n, sweep(channel, along), surface);
    elementObject(name, p, "none");
}

void Reader::wireformElement(const std::string& name, const Params& p) {
    std::vector<V3> controls;
    for (const Point3& q : p.points3("points", 2))
        controls.push_back(q);
    const double r = p.positive("radius", 0.002);
    const int surface = surfaceOf(p, "metal");
    std::vector<Point2> wires = {{-0.008, 0}, {0.008, 0}, {-0.016, 0.014}, {0.016, 0.014}};
    if (p.has("wires"))
        wires = p.points2("wires", 1);
    const std::vector<double> bank = bankingOf(p, controls.size());
    const std::vector<V3> path = smoothPath(controls, 0.02);
    const std::vector<Frame> along = frames(path, spreadBanking(controls, bank, path));
    std::vector<V2> centres;
    for (const Point2& w : wires)
        centres.push_back({w[0], w[1] + r});
    // The wires through every sample collide; those through the samples a straight stretch
    // needs are drawn.
    auto wiresAlong = [&](const std::vector<Frame>& samples) {
        Shape all;
        for (const V2& c : centres) {
            std::vector<V3> line;
            for (const Frame& f : samples)
                line.push_back(f.at + f.side * c[0] + f.up * c[1]);
            all.append(tube(line, r, 6));
        }
        return all;
    };
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Mesh);
    meshNode(n, materialFor(name, p, surfaceName(surface), surfaceColour(surfaceMetal)),
             wiresAlong(sparseFrames(along, centres, drawnTolerance)), -1);
    collideAs(n, wiresAlong(along), surface);
    elementObject(name, p, "none");
}

void Reader::blockElement(const std::string& name, const Params& p, bool apron) {
    std::vector<V2> outline;
    for (const Point2& q : p.points2("points", 3))
        outline.push_back(q);
    // The two kinds differ in their defaults. An apron stands on the plate, 30 mm high, wooden and
    // solid to the ball. A plastic floats at 35 mm, the default height of posts, is 3 mm thick,
    // and the ball passes through it unless `collide` is set.
    const double y = p.number("y", apron ? 0 : 0.035);
    const double h = p.positive("height", apron ? 0.03 : 0.003);
    const bool collide = p.flag("collide", apron);
    const int surface = surfaceOf(p, apron ? "wood" : "plastic");
    double x0 = 1e9, z0 = 1e9, x1 = -1e9, z1 = -1e9;
    for (const V2& q : outline) {
        x0 = std::min(x0, q[0]), x1 = std::max(x1, q[0]);
        z0 = std::min(z0, q[1]), z1 = std::max(z1, q[1]);
    }
    // The points are already in the playfield's space and go into the mesh as they are; the node
    // gets no placement. The picture is laid over the outline's bounding box, which also decides
    // its size in pixels.
    Shape s = prism(outline, y, y + h);
    s.mapPlanar(x0, z0, x1 - x0, z1 - z0);
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Mesh);
    n.kind = NodeSpec::Kind::Mesh;
    n.surfaces.push_back(
        {texturedMaterial(name, p, x1 - x0, z1 - z0,
                          apron ? surfaceColour(surfaceWood) : std::array<float, 4>{0.9f, 0.9f, 0.95f, 1}),
         s});
    if (collide) {
        n.collision = s;
        n.collisionMaterial = surface;
        // A plate that does not collide leaves no footprint, so it may cover other elements. For a
        // concave outline the hull fills the notches, and anything standing in one counts as an
        // overlap.
        footprint(name, p, {convexHull(outline)}, y, y + h);
    }
    elementObject(name, p, "none");
}

void Reader::toyElement(const std::string& name, const Params& p) {
    // A piece that moves by its own animation, drawn only: it stands above the ball's reach
    // (or where no ball comes), since nothing the ball collides with may move under it.
    const Point2 at = p.point2("at");
    const double y = p.number("y", 0.04);
    const double yaw = p.number("angle", 0);
    std::vector<V2> outline;
    for (const Point2& q : p.points2("points", 3))
        outline.push_back(q);
    const double h = p.positive("height", 0.02);
    double x0 = 1e9, z0 = 1e9, x1 = -1e9, z1 = -1e9;
    for (const V2& q : outline) {
        x0 = std::min(x0, q[0]), x1 = std::max(x1, q[0]);
        z0 = std::min(z0, q[1]), z1 = std::max(z1, q[1]);
    }
    Shape s = prism(outline, 0, h);
    s.mapPlanar(x0, z0, x1 - x0, z1 - z0);
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Mesh);
    n.local = placement(at[0], y, at[1], yaw);
    n.surfaces.push_back({texturedMaterial(name, p, x1 - x0, z1 - z0, {0.9f, 0.75f, 0.3f, 1}), s});
    (void)surfaceOf(p, "plastic");
    // Its clips: `time` seconds each, the keys spread evenly over it; `yaw` (degrees, added to
    // its angle) and `offset` ([x y z] from its place) give one value for every key or one for all.
    ToySpec toy;
    toy.name = name;
    const Params clips = p.sub("clips");
    if (clips.keys().empty())
        p.fail("clips", "needs at least one clip { time = ...  yaw = [ ... ] }");
    std::vector<std::pair<std::string, std::string>> properties = {{"Animation", name}, {"Geometry", name}};
    for (const std::string& clipName : clips.keys()) {
        if (!plainName(clipName))
            clips.fail(clipName, "is not a plain name (letters, digits and _)");
        const Params c = clips.sub(clipName);
        ToyClip clip;
        clip.name = clipName;
        clip.time = c.number("time", 1, 0.01, 60);
        std::vector<double> turns = c.numbers("yaw");
        std::vector<Point3> offsets = c.has("offset") ? c.points3("offset", 1) : std::vector<Point3>{};
        if (turns.empty())
            turns.push_back(0);
        if (offsets.empty())
            offsets.push_back({0, 0, 0});
        // The longer list sets the number of keys; the other must match it or hold one value,
        // which then serves for every key.
        const size_t keys = std::max(turns.size(), offsets.size());
        if ((turns.size() != 1 && turns.size() != keys) || (offsets.size() != 1 && offsets.size() != keys))
            c.fail("yaw", "and offset must give one value for all keys or the same number of keys");
        // A clip gets at least two keys. With a single value both keys are alike, at 0 and at
        // `time`, so the toy holds that position. Three values over 1 second lie at 0, 0.5 and 1.
        for (size_t k = 0; k < std::max<size_t>(keys, 2); ++k) {
            const size_t i = std::min(k, keys - 1);
            const double t = keys < 2 ? clip.time * double(k) : clip.time * double(k) / double(keys - 1);
            const double turn = turns[turns.size() == 1 ? 0 : i];
            const Point3 o = offsets[offsets.size() == 1 ? 0 : i];
            // The stored key already includes the toy's own yaw, so adding it back leaves the
            // difference between the two turns. From 0 to 180 in one step is refused, since a half
            // turn has no shorter way round; 0, 90, 180 passes.
            if (k > 0 && std::fabs(turn - clip.keys.back()[4] + yaw) >= 180)
                c.fail("yaw", "turns 180 degrees or more from one key to the next");
            clip.keys.push_back({t, at[0] + o[0], y + o[1], at[1] + o[2], yaw + turn});
        }
        c.finish();
        // The number is the clip's place in toy.clips, so this line must come before the push: the
        // first clip becomes "clip0", the next "clip1".
        properties.push_back({"clip" + std::to_string(toy.clips.size()), clipName});
        toy.clips.push_back(clip);
    }
    m.toys.push_back(toy);
    // Its logic object plays its clips as the states of a toy, in their order in the file.
    elementObject(name, p, "Mechanics", properties);
}

void Reader::pointElement(const std::string& name, const Params& p) {
    const Point3 at = p.point3("at", {0, 0, 0});
    if (!p.has("at"))
        p.fail("at", "is missing (the point [x z] or [x y z])");
    NodeSpec& n = addNode(name, p, NodeSpec::Kind::Plain);
    n.local = placement(at[0], at[1], at[2], p.number("angle", 0));
    elementObject(name, p, "none");
}

} // namespace

Layout readLayout(const std::string& folder, std::shared_ptr<Qo::Config>& config, SourceText& source) {
    const fs::path dir(folder);
    const fs::path file = dir / "table.cfg";
    if (!fs::is_regular_file(file))
        fail(file.string(), "the table's source has no table.cfg");
    // The text is stored in the caller's object, not in a local one, because the reader and the
    // settings it hands on look up their lines there. It must be in place before the parser is
    // given a view of it.
    source = SourceText(file.string(), readFile(file));
    config = std::make_shared<Qo::Config>();
    Qo::TextFileMessages messages;
    messages.fileName = Qo::String(file.string().c_str());
    const std::string& text = source.text();
    const bool loaded = config->load(Qo::ConstString(text.c_str(), int(text.size())), messages);
    // Any message counts as a failure, even when the parser reports success. The error carries the
    // first line of the messages alone; trailing line breaks are removed first, so that messages
    // made up of nothing else get the general text instead.
    if (!loaded || messages.text.getLength() > 0) {
        std::string m(messages.text.getText() ? messages.text.getText() : "",
                      size_t(messages.text.getLength()));
        while (!m.empty() && m.back() == '\n')
            m.pop_back();
        const size_t nl = m.find('\n');
        throw BuildError(m.empty() ? file.string() + ": cannot be read" : m.substr(0, nl));
    }
    Layout layout;
    RenderMaterial sensor;
    sensor.name = "sensor";
    sensor.colour = {0.2f, 0.9f, 0.2f, 0.5f};
    // Added before the reader runs, because kickers and sensors refer to this material by its name
    // and do not create it.
    layout.materials.push_back(sensor);
    Reader reader(dir, source, layout);
    reader.read(*config);
    return layout;
}

} // namespace tablebuilder
