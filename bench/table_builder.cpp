// The table builder on a full-size table: generating every file of its package (the goal: under
// 20 s on one core). The source is written first, in a temporary folder: the mini table's
// rules, art, fonts and texts over a generated full layout (0.52 x 1.08 m at 1024 picture
// pixels a metre, about 200 elements: walls, posts, rubbers, flippers, slingshots, bumpers,
// targets, spinners, diverters, kickers, magnets, sensors, 80 lamps, cameras, three ramps, two
// wire forms, rails, plastics with art, the apron), a playfield picture of a few hundred shapes,
// 30 sound recipes and three tunes (about four minutes of music), three display fonts and
// thirteen animations.
// Counters: "cpu_s" the process's CPU time a build, "cores" that over the wall time (1: one
// core), "goal" = 20 s / the build's wall time (1 or more: within the goal).

#include "table_builder/Build.h"

#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Sums the CPU time of all the process's threads, so a build on several threads can add more
// seconds here than pass on the clock. Only the difference between two calls has a meaning.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Reads the bytes unchanged. A file that can't be opened gives an empty string and no error, and
// section() then finds nothing in it.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces a file that exists but creates no folder: the parent must be there already. A failed
// write goes unreported.
void writeText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// The section `name = { ... }` of the mini table's table.cfg, braces balanced.
std::string section(const std::string& cfg, const std::string& name) {
    // The leading newline ties the match to the start of a line, so an indented entry of the same
    // name inside another section is not taken. A section on the very first line of the text would
    // not be found either.
    std::string head = name;
    head.insert(0, 1, '\n');
    head += " = {";
    const size_t start = cfg.find(head);
    if (start == std::string::npos)
        return std::string();
    // The scan starts on the opening brace, which makes the depth 1 at once, so 0 can only mean
    // the matching close. Braces inside quoted text or comments count too, and a section that
    // never closes gives an empty string.
    int depth = 0;
    for (size_t i = cfg.find('{', start); i < cfg.size(); ++i) {
        depth += cfg[i] == '{' ? 1 : cfg[i] == '}' ? -1 : 0;
        if (depth == 0)
            return cfg.substr(start + 1, i - start).append("\n");
    }
    return std::string();
}

// Six significant digits without trailing zeros: 0.0135 stays 0.0135 and a third becomes 0.333333.
// At table size that is finer than a hundredth of a millimetre.
std::string num(double v) {
    std::ostringstream s;
    s.precision(6);
    s << v;
    return s.str();
}

// A point on the playfield's plane: x runs across, z along the table, growing towards the player's
// end, where the flippers (z 0.45) and the drain (0.525) lie.
std::string pt(double x, double z) {
    std::ostringstream s;
    s << "[ " << num(x) << " " << num(z) << " ]";
    return s.str();
}

// The same with the height y in the middle: 0 is the playfield's surface, and values below it are
// sunken.
std::string pt(double x, double y, double z) {
    std::ostringstream s;
    s << "[ " << num(x) << " " << num(y) << " " << num(z) << " ]";
    return s.str();
}

std::string playfieldSvg() {
    std::ostringstream s;
    // The view box has one unit a millimetre of the 0.52 x 1.08 m playfield, so the picture keeps
    // the table's proportions.
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 520 1080\" width=\"520\" height=\"1080\">\n"
      << "<defs><radialGradient id=\"g\"><stop offset=\"0\" stop-color=\"#305080\"/>"
      << "<stop offset=\"1\" stop-color=\"#101830\"/></radialGradient></defs>\n"
      << "<rect width=\"520\" height=\"1080\" fill=\"url(#g)\"/>\n";
    for (int i = 0; i < 360; ++i) {
        // Fixed strides wrapped into the picture scatter the shapes without a random generator, so
        // each run draws the same picture. For i = 4, x is 20 + (550 mod 480) = 90 and y is 30 +
        // 285.2 = 315.2.
        const double x = 20 + std::fmod(i * 137.5, 480.0), y = 30 + std::fmod(i * 71.3, 1020.0);
        // The three kinds take turns, 120 shapes of each. The circle must set the stream back to
        // decimal after its hexadecimal colour, or the whole numbers of the later shapes, such as
        // radii and font sizes, would come out in hexadecimal.
        if (i % 3 == 0)
            s << "<circle cx=\"" << x << "\" cy=\"" << y << "\" r=\"" << 4 + i % 17 << "\" fill=\"#"
              << std::hex << (0x402010 + i * 0x030507) % 0xFFFFFF << std::dec << "\" opacity=\"0.8\"/>\n";
        else if (i % 3 == 1)
            s << "<path d=\"M" << x << " " << y << " q 30 -40 60 0 t 60 0\" fill=\"none\" stroke=\"#f0c040\""
              << " stroke-width=\"3\"/>\n";
        else
            s << "<text x=\"" << x << "\" y=\"" << y << "\" font-family=\"DejaVu Sans\" font-size=\""
              << 10 + i % 9 << "\" fill=\"#e0e0f0\">LANE " << i << "</text>\n";
    }
    s << "</svg>\n";
    return s.str();
}

// Over frames 0 to 7 the disc moves right from 8 to 106 while the bar moves left from 120 to 22;
// both stand at 64 in frame 4. Each frame therefore differs from the one before.
std::string frameSvg(int i) {
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 128 32\" width=\"128\" height=\"32\">"
      << "<rect width=\"128\" height=\"32\" fill=\"black\"/><circle cx=\"" << 8 + i * 14
      << "\" cy=\"16\" r=\"10\" fill=\"white\"/><rect x=\"" << 120 - i * 14
      << "\" y=\"4\" width=\"8\" height=\"24\" fill=\"#808080\"/></svg>\n";
    return s.str();
}

// The layout: the elements the mini table's rules use by name where they use them, and a grid
// of further elements, one in each cell of 6.5 cm, so that nothing overlaps.
std::string layout() {
    std::ostringstream s;
    s << "layout = {\n";
    std::ostringstream outer;
    // The outline goes up the left side, round the arch and down the right side, and stays open at
    // the player's end.
    outer << "[ " << pt(-0.255, 0.5) << " " << pt(-0.255, -0.36);
    // Steps 1 to 23 leave out the arch's two ends, which the straight sides already give; a
    // repeated point would make a segment of no length. Step 12 is the top, at x = 0 and z =
    // -0.53, just inside the playfield's end at -0.54.
    for (int i = 1; i < 24; ++i) {
        const double a = 3.14159265358979 * (1 - i / 24.0);
        outer << " " << pt(0.255 * std::cos(a), -0.36 - 0.17 * std::sin(a));
    }
    outer << " " << pt(0.255, -0.36) << " " << pt(0.255, 0.5) << " ]";
    s << "    outer = { kind = wall  points = " << outer.str() << "  height = 0.05  thickness = 0.01 }\n";
    s << "    flipper_left = { kind = flipper  side = left  at = " << pt(-0.09, 0.45)
      << "  length = 0.065 }\n";
    s << "    flipper_right = { kind = flipper  side = right  at = " << pt(0.09, 0.45)
      << "  length = 0.065 }\n";
    s << "    sling_left = { kind = slingshot  corners = [ " << pt(-0.22, 0.27) << " " << pt(-0.22, 0.36)
      << " " << pt(-0.16, 0.39) << " ] }\n";
    s << "    sling_right = { kind = slingshot  corners = [ " << pt(0.22, 0.27) << " " << pt(0.22, 0.36)
      << " " << pt(0.16, 0.39) << " ] }\n";
    s << "    plunger = { kind = plunger  at = " << pt(0, 0.3) << "  angle = 92 }\n";
    s << "    drain = { kind = sensor  at = " << pt(0, 0.525) << "  size = [ 0.5 0.02 ] }\n";
    s << "    scoop = { kind = kicker  at = " << pt(0.17, -0.3) << "  angle = 200 }\n";
    s << "    bumper_1 = { kind = bumper  at = " << pt(-0.08, -0.2) << "  radius = 0.024 }\n";
    s << "    lamp_bumper = { kind = lamp  at = " << pt(-0.08, -0.12) << "  shape = arrow }\n";
    // At x = 0.3 these points lie outside the playfield, whose half width is 0.26, so they need no
    // room in the grid.
    for (int i = 0; i < 3; ++i)
        s << "    park_" << i << " = { kind = point  at = " << pt(0.3, 0.0135, -0.45 + 0.04 * i) << " }\n";
    // Counts the elements placed, not the cells, so a skipped cell leaves no gap in the names or
    // in the order of kinds.
    int n = 0;
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 7; ++col) {
            // The cell centres run from -0.195 to 0.195 across and from -0.33 to 0.19 along the
            // table, which ends the grid above the slingshots.
            const double x = -0.195 + 0.065 * col, z = -0.33 + 0.065 * row;
            // Keeps cells clear of bumper_1 and the scoop. The cell at (-0.065, -0.135) is about
            // 0.067 from the bumper and drops out. Whoever moves either element must change its
            // centre here as well.
            if (std::hypot(x + 0.08, z + 0.2) < 0.07 || std::hypot(x - 0.17, z + 0.3) < 0.05)
                continue;
            const std::string name = 'e' + std::to_string(n);
            // The name has taken n before it is raised here, so the number tells the kind: e0, e9
            // and e18 are posts. With nine kinds over seven columns, a kind does not stay in one
            // column.
            switch (n++ % 9) {
            case 0:
                s << "    " << name << " = { kind = post  at = " << pt(x, z) << " }\n";
                break;
            case 1:
                s << "    " << name << " = { kind = rubber  posts = [ " << pt(x - 0.012, z) << " "
                  << pt(x + 0.012, z) << " " << pt(x, z + 0.015) << " ] }\n";
                break;
            case 2:
                s << "    " << name << " = { kind = target  at = " << pt(x, z) << "  angle = " << 10 * col
                  << " }\n";
                break;
            case 3:
                s << "    " << name << " = { kind = varitarget  at = " << pt(x, z) << " }\n";
                break;
            case 4:
                s << "    " << name << " = { kind = bumper  at = " << pt(x, z) << "  radius = 0.02 }\n";
                break;
            case 5:
                s << "    " << name << " = { kind = wall  points = [ " << pt(x - 0.02, z - 0.015) << " "
                  << pt(x, z + 0.01) << " " << pt(x + 0.02, z - 0.015)
                  << " ]  profile = round  thickness = 0.006 }\n";
                break;
            case 6:
                s << "    " << name << " = { kind = slingshot  corners = [ " << pt(x - 0.02, z - 0.02) << " "
                  << pt(x + 0.02, z - 0.02) << " " << pt(x, z + 0.02) << " ] }\n";
                break;
            case 7:
                // The pivot stands 1.5 cm, half the arm's length, to the flipper's own side of the
                // centre, so that an arm pointing inwards reaches across the middle of its cell.
                s << "    " << name << " = { kind = flipper  side = " << (col < 3 ? "left" : "right")
                  << "  at = " << pt(x + (col < 3 ? -0.015 : 0.015), z) << "  angle = 10  length = 0.03"
                  << "  baseRadius = 0.008  tipRadius = 0.005 }\n";
                break;
            default:
                s << "    " << name << " = { kind = wall  points = [ " << pt(x - 0.02, z) << " "
                  << pt(x + 0.02, z) << " ]  material = metal }\n";
            }
        }
    // Between the cells: lamps, sensors and the hanging and sunken elements.
    for (int i = 0; i < 80; ++i) {
        // Eight columns by ten rows, shifted half a cell (0.0325) from the grid, which puts the
        // lamps on the cells' corners. The division i / 8 must stay a whole-number one: lamp 13 is
        // in column 5, row 1, at (0.0975, -0.2975).
        const double x = -0.2275 + 0.065 * (i % 8), z = -0.3625 + 0.065 * (i / 8);
        static const char* shapes[] = {"circle", "rectangle", "triangle", "arrow"};
        // Every seventh lamp, twelve in all, takes a picture that comes with the mini table's
        // files; the others take a plain colour. The angles run on past a full turn, up to 1185
        // for lamp 79.
        s << "    lamp_" << i << " = { kind = lamp  at = " << pt(x, z) << "  shape = " << shapes[i % 4]
          << "  angle = " << 15 * i << (i % 7 == 0 ? "  art = art/insert.svg" : "  color = \"#40e0a0\"")
          << " }\n";
    }
    // One row in the narrow strip between the last lamps (z 0.2225) and the slingshots (from
    // 0.27).
    for (int i = 0; i < 16; ++i)
        s << "    sensor_" << i << " = { kind = sensor  at = " << pt(-0.2 + 0.026 * i, 0.26)
          << "  size = [ 0.01 0.01 ] }\n";
    // Mirrored pairs. The spinners and diverters use the free arch beyond the grid's first row;
    // the magnets lie 1 cm under the surface, so they may share their place with grid elements.
    for (int i = 0; i < 2; ++i) {
        s << "    spinner_" << i << " = { kind = spinner  at = " << pt(-0.2 + 0.4 * i, -0.4) << " }\n";
        s << "    gate_" << i << " = { kind = diverter  at = " << pt(-0.16 + 0.32 * i, -0.42) << " }\n";
        s << "    magnet_" << i << " = { kind = magnet  at = " << pt(-0.1 + 0.2 * i, 0.1)
          << "  y = -0.01 }\n";
    }
    for (int i = 0; i < 3; ++i)
        s << "    kicker_" << i << " = { kind = kicker  at = " << pt(-0.1 + 0.1 * i, -0.45) << " }\n";
    for (int i = 0; i < 4; ++i)
        s << "    cam_" << i << " = { kind = camera  at = " << pt(0.2 * (i - 1.5), 0.9, 0.8)
          << "  lookAt = " << pt(0, 0, -0.05 * i) << " }\n";
    // Each ramp climbs from 0 to 0.09 over ten points while running from z 0.15 to -0.39, with a
    // sideways wave so that it is not straight. The banking differs too: 0, 3 and 6.
    for (int r = 0; r < 3; ++r) {
        std::ostringstream points;
        for (int i = 0; i < 10; ++i)
            points << " " << pt(-0.15 + 0.15 * r + 0.03 * std::sin(i * 0.7), 0.01 * i, 0.15 - 0.06 * i);
        s << "    ramp_" << r << " = { kind = ramp  points = [" << points.str() << " ]  banking = " << 3 * r
          << " }\n";
    }
    // The wire forms stay at 0.09, the height at which the ramps end.
    for (int w = 0; w < 2; ++w) {
        std::ostringstream points;
        for (int i = 0; i < 12; ++i)
            points << " " << pt(-0.2 + 0.4 * w + 0.02 * std::cos(i * 0.5), 0.09, 0.2 - 0.05 * i);
        s << "    wire_" << w << " = { kind = wireform  points = [" << points.str() << " ] }\n";
    }
    for (int i = 0; i < 4; ++i)
        s << "    rail_" << i << " = { kind = rail  points = [ " << pt(-0.24 + 0.16 * i, 0.03, 0.0) << " "
          << pt(-0.24 + 0.16 * i, 0.03, 0.08) << " " << pt(-0.23 + 0.16 * i, 0.03, 0.16) << " ] }\n";
    for (int i = 0; i < 12; ++i) {
        // The pieces are 0.03 wide at a pitch of 0.036, which leaves 6 mm between neighbours; z
        // also steps through three values. At y = 0.06 they hang over the grid's elements.
        const double x = -0.2 + 0.036 * i, z = -0.1 + 0.02 * (i % 3);
        s << "    plastic_" << i << " = { kind = plastic  points = [ " << pt(x - 0.015, z - 0.01) << " "
          << pt(x + 0.015, z - 0.01) << " " << pt(x + 0.01, z + 0.01) << " " << pt(x - 0.01, z + 0.01)
          << " ]  y = 0.06  art = art/plastic.svg }\n";
    }
    s << "    apron = { kind = apron  points = [ " << pt(-0.26, 0.54) << " " << pt(-0.26, 0.53) << " "
      << pt(0.26, 0.53) << " " << pt(0.26, 0.54) << " ]  art = art/plastic.svg }\n";
    s << "}\n";
    return s.str();
}

std::string sounds() {
    std::ostringstream s;
    s << "sounds = {\n";
    // Length and pitch or filter grow with i, so no two recipes are the same and none can stand in
    // for another.
    for (int i = 0; i < 30; ++i) {
        if (i % 2 == 0)
            s << "    fx_" << i << " = { type = noise  length = " << 0.2 + 0.03 * i
              << "  decay = 0.08  lowpass = " << 1000 + 200 * i << " }\n";
        else
            s << "    fx_" << i << " = { type = tone  frequency = " << 200 + 40 * i
              << "  sweep = " << 100 + 10 * i << "  length = " << 0.15 + 0.02 * i << "  wave = square }\n";
    }
    const char* tune =
        "\"C4 1\" \"E4 1\" \"G4 1\" \"C5 2\" \"- 1\" \"G4 1\" \"C5 2\" \"A4 1\" \"F4 1\" \"D4 2\""
        " \"E4 1\" \"G4 1\" \"B4 1\" \"D5 2\" \"- 1\" \"C5 4\"";
    // 23 beats a pass: the main tune some two minutes, two of one minute each.
    s << "    music = { type = notes  tempo = 120  wave = triangle  notes = [ " << tune
      << " ]  repeat = 10 }\n";
    // Six passes of 23 beats are 138 beats, at 144 a minute 57.5 s; the end tune's 92 beats at 96
    // a minute last as long. A change of the tune changes all three lengths.
    s << "    music_mode = { type = notes  tempo = 144  wave = square  notes = [ " << tune
      << " ]  repeat = 6 }\n";
    s << "    music_end = { type = notes  tempo = 96  wave = saw  notes = [ " << tune << " ]  repeat = 4 }\n";
    s << "}\n";
    return s.str();
}

// The big font lists its characters, and the list covers the title, the one text here that uses
// that font; keep the two in step. The logo's frames come with the mini table's art.
std::string dotmatrix() {
    std::ostringstream s;
    s << "dotmatrix = {\n    fonts = {\n"
      << "        small = { font = DejaVuSans  height = 8 }\n"
      << "        big = { font = DejaVuSans-Bold  height = 14  characters = \"0123456789,MINI\" }\n"
      << "        mono = { font = DejaVuSansMono  height = 10 }\n    }\n    animations = {\n"
      << "        title = { type = scroll  font = big  text = \"MINI\"  step = 4 }\n"
      << "        flash = { type = flash  count = 4 }\n"
      << "        logo = { frames = [ art/dmd_logo_1.svg art/dmd_logo_2.svg ] }\n";
    for (int i = 0; i < 6; ++i)
        s << "        news_" << i << " = { type = scroll  font = mono  text = \"MODE " << i
          << " COMPLETE - SHOOT THE RAMPS FOR EXTRA BALL\"  step = 2 }\n";
    // The four shows name the same eight pictures, which writeFullTable() must write under exactly
    // these names.
    for (int i = 0; i < 4; ++i) {
        s << "        show_" << i << " = { frames = [";
        for (int f = 0; f < 8; ++f)
            s << " art/show_" << f << ".svg";
        s << " ] }\n";
    }
    s << "    }\n}\n";
    return s.str();
}

// A full table's source beside the mini table's files.
void writeFullTable(const fs::path& folder) {
    // Copying first brings the art folder that the writes below need, along with the files the
    // kept sections refer to. The copied table.cfg must be read before it is overwritten.
    fs::copy(QO_MINI_TABLE, folder, fs::copy_options::recursive);
    const std::string mini = readText(folder / "table.cfg");
    std::string cfg = section(mini, "table") + section(mini, "materials") + section(mini, "physics");
    // The hole has the same centre as the layout's scoop, so the two must move together. At 1024
    // pixels a metre the picture comes to about 532 x 1106 pixels.
    cfg +=
        "playfield = { width = 0.52  length = 1.08  slope = 6.5  art = art/playfield.svg  resolution = 1024\n"
        "    holes = { scoop_hole = { at = [ 0.17 -0.3 ] radius = 0.018 } } }\n";
    // Only the sections named here survive from the mini table; its other sections are left out,
    // and a kept one that is not found adds nothing.
    cfg += layout() + section(mini, "art") + sounds() + dotmatrix() + section(mini, "strings") +
           section(mini, "pe");
    writeText(folder / "table.cfg", cfg);
    writeText(folder / "art" / "playfield.svg", playfieldSvg());
    for (int f = 0; f < 8; ++f)
        writeText(folder / "art" / ("show_" + std::to_string(f)).append(".svg"), frameSvg(f));
}

// The source is written once, before the loop, so neither the clocks here nor the library's count
// it. The folder object has to live until the last build has read from it.
void BuildFullTable(benchmark::State& state) {
    qotest::TempDir dir;
    const fs::path source = fs::path(dir.path()) / "full";
    writeFullTable(source);
    double cpu = 0, wall = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        const double c0 = processSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        try {
            // The temporary entries and the package are freed within this statement, so their
            // release is part of the measured time. Only the size is kept, that of the last build.
            bytes = tablebuilder::packageBytes(tablebuilder::buildEntries(source.string())).size();
        } catch (const tablebuilder::BuildError& e) {
            // A source the builder rejects ends the benchmark with its message; the return keeps
            // the counters from being worked out from unfinished runs.
            state.SkipWithError(e.what());
            return;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        cpu += processSeconds() - c0;
    }
    const double runs = double(state.iterations());
    state.counters["cpu_s"] = cpu / runs;
    state.counters["cores"] = cpu / wall;
    // Two builds of 30 s together make 15 s a build and a goal of 1.33.
    state.counters["goal"] = 20.0 / (wall / runs);
    state.counters["package_MB"] = double(bytes) / 1e6;
}
// A fixed count keeps the library from choosing the number of such long builds itself.
BENCHMARK(BuildFullTable)->Unit(benchmark::kSecond)->Iterations(2);

} // namespace
