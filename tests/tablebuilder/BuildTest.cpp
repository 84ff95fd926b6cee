// The table builder on the small source table of tests/tablebuilder/mini: the same source
// gives the same bytes, a package is rebuilt only when a source is newer, and a bad source
// stops the build with one line naming the file, the line or element and what is wrong,
// leaving the output folder as it was.

#include "table_builder/Build.h"
#include "table_builder/DotMatrixArt.h"

#include "Qo/InputStream.h"
#include "Qo/OggVorbis.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qotest::TempDir;

// Binary mode keeps the bytes as they are, which the package comparisons rely on. A file that
// cannot be opened reads as an empty string.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole content. The stream closes on return, so a build started afterwards sees the
// complete text.
void writeText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// A copy of the mini table's source to change.
class MiniSource : public ::testing::Test {
protected:
    TempDir dir;
    // The folder's name matters: the package is named after it, hence mini.qop.
    fs::path source;
    // SetUp does not create this folder, so a test can tell whether a build did.
    fs::path out;

    void SetUp() override {
        source = fs::path(dir.path()) / "mini";
        out = fs::path(dir.path()) / "out";
        fs::copy(QO_MINI_TABLE, source, fs::copy_options::recursive);
    }

    // Replaces the first `from` in the source file by `to` (which must be there).
    void edit(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = readText(source / file);
        // A text that occurs several times is changed at its first place only, so `from` has to be
        // long enough to hit the intended one. The assertion ends this helper and not the calling
        // test, but the test is still marked as failed.
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << " lacks: " << from;
        text.replace(at, from.size(), to);
        writeText(source / file, text);
    }

    // A folder that does not exist counts as empty. Names are listed without their path and
    // without going into subfolders.
    std::set<std::string> outFiles() const {
        std::set<std::string> names;
        if (fs::exists(out))
            for (const auto& e : fs::directory_iterator(out))
                names.insert(e.path().filename().string());
        return names;
    }

    // Sets the time relative to now, and a negative number puts it in the past. Explicit times
    // spare the tests from waiting for the clock to move on.
    static void touchLater(const fs::path& p, int seconds) {
        fs::last_write_time(p, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
    }
};

TEST_F(MiniSource, TheSameSourceBuildsTheSameBytes) {
    // Built in memory first, as the reference for both the written file and the build from the
    // second folder.
    const std::vector<uint8_t> first =
        tablebuilder::packageBytes(tablebuilder::buildEntries(source.string()));
    ASSERT_EQ(tablebuilder::buildTable(source.string(), out.string()), tablebuilder::BuildResult::Built);
    const std::string written = readText(out / "mini.qop");
    // The file on disk must hold exactly the in-memory package, with nothing such as a time or a
    // path mixed in.
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), first);
    // A second copy of the source in another folder: the same bytes again.
    const fs::path again = fs::path(dir.path()) / "again" / "mini";
    // fs::copy creates the target folder itself but not the folders above it.
    fs::create_directories(again.parent_path());
    // The copy has the same folder name and a different path, so a path that slipped into the
    // package would show as a difference.
    fs::copy(source, again, fs::copy_options::recursive);
    EXPECT_EQ(tablebuilder::packageBytes(tablebuilder::buildEntries(again.string())), first);
}

TEST_F(MiniSource, ThePackageHoldsWhatTheGameReads) {
    const tablebuilder::PackageEntries built = tablebuilder::buildEntries(source.string());
    std::set<std::string> names;
    for (const auto& [name, bytes] : built.entries) {
        // An entry that is present but empty would otherwise pass the name check below.
        EXPECT_FALSE(bytes.empty()) << name;
        names.insert(name);
    }
    // The list is a minimum: further entries in the package do not fail the test.
    for (const char* entry : {"meta/table.cfg",
                              "meta/icon.qot",
                              "meta/loading.qot",
                              "t0.qot",
                              "table.cfg",
                              "table.qom",
                              "ball.qom",
                              "score.qom",
                              "trophy.qom",
                              "trophy.qoa",
                              "sling_left.qoa",
                              "bumper_1.qoa",
                              "gfx/playfield.qot",
                              "gfx/plastic_top.qot",
                              "gfx/lamp_extra.qot",
                              "game/GL/1/skeleton_00.py",
                              "sfx/bumper.ogg",
                              "sfx/sling.ogg",
                              "sfx/music.ogg",
                              "sfx/chime.ogg",
                              "dotmatrix/small.dmf",
                              "dotmatrix/big.dmf",
                              "dotmatrix/title.dmm",
                              "dotmatrix/flash.dmm",
                              "dotmatrix/logo.dmm",
                              "dotmatrix/sweep.dmm",
                              "table_txt_eng.lst",
                              "table_txt_ger.lst"})
        EXPECT_TRUE(names.count(entry)) << entry;
    // The entries stand in name order.
    std::vector<std::string> order;
    // Collected in a vector because the set above sorts its names and would hide a wrong order.
    for (const auto& [name, bytes] : built.entries)
        order.push_back(name);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(MiniSource, ASoundRecipePlaysAsWrittenThroughTheGamesOggReader) {
    // The tune: 140 beats a minute at 22050 Hz, so 9450 samples a beat; "C4 1" "E4 1" "G4 1"
    // "C5 2" "- 1" "G4 1" "C5 2" is nine beats, the rest the fifth.
    const tablebuilder::PackageEntries built = tablebuilder::buildEntries(source.string());
    // Points into `built`, which therefore has to stay alive for as long as the bytes are read.
    const std::vector<uint8_t>* music = nullptr;
    for (const auto& [name, bytes] : built.entries)
        if (name == "sfx/music.ogg")
            music = &bytes;
    // Also catches a package without the tune, before the pointer is used.
    ASSERT_NE(music, nullptr);
    Qo::MemoryInputStream in(music->data(), int(music->size()));
    Qo::OggVorbis ogg;
    ASSERT_TRUE(ogg.load(in));
    EXPECT_EQ(ogg.channels, 1);
    EXPECT_EQ(ogg.sampleRate, 22050);
    // One minute has 60 * 22050 = 1323000 samples, which over 140 beats gives 9450 for each. Nine
    // beats make 85050 frames.
    EXPECT_EQ(ogg.frameCount, 9 * 9450);
    Qo::OggVorbisDecoder decoder;
    ASSERT_TRUE(decoder.open(ogg.data, ogg.dataSize));
    // The file has one channel, but the decoder delivers two samples for each frame, so the buffer
    // needs twice the frame count: 170100 values.
    std::vector<short> stereo(size_t(ogg.frameCount) * 2);
    ASSERT_TRUE(decoder.readStereo(stereo.data(), ogg.frameCount));
    // Finds the largest absolute sample from the start of one beat up to the start of another. The
    // factor 2 steps over both channels, so peak(5, 6) looks at indexes 94500 to 113399. Widening
    // to int before abs keeps -32768 in range.
    auto peak = [&](int fromBeat, int toBeat) {
        int p = 0;
        for (size_t i = size_t(fromBeat) * 9450 * 2; i < size_t(toBeat) * 9450 * 2; ++i)
            p = std::max(p, std::abs(int(stereo[i])));
        return p;
    };
    // The loudest note at the recipe's volume (0.8), the rest silent (the encoder's ringing
    // aside).
    EXPECT_NEAR(peak(0, 9), 0.8 * 32767, 0.05 * 32767);
    // The first four notes last 1 + 1 + 1 + 2 = 5 beats, so the rest fills the beat from 5 to 6
    // and the next G4 starts at 6. Silence means a peak below about 655, while the note after it
    // must exceed about 16383.
    EXPECT_LT(peak(5, 6), 0.02 * 32767);
    EXPECT_GT(peak(6, 7), 0.5 * 32767);
}

// The header and the samples contain zero bytes, so the string pieces are made with explicit
// lengths; without them each piece would end at its first zero. The entry must keep these bytes
// unchanged, with its own extension, where a recipe would give an .ogg.
TEST_F(MiniSource, AWavFileOfTheFolderIsTakenAsItIs) {
    // A tiny PCM file: RIFF header, fmt chunk, 4 samples.
    const std::string wav = std::string("RIFF") + std::string("\x2c\x00\x00\x00", 4) + "WAVEfmt " +
                            std::string("\x10\x00\x00\x00\x01\x00\x01\x00\x22\x56\x00\x00\x44\xac\x00\x00"
                                        "\x02\x00\x10\x00",
                                        20) +
                            "data" + std::string("\x08\x00\x00\x00\x01\x00\x02\x00\x03\x00\x04\x00", 12);
    writeText(source / "art" / "kick.wav", wav);
    // Adds the entry right after the opening of the sounds block. The key becomes the name in the
    // package, and the path is relative to the table's folder.
    edit("table.cfg", "sounds = {", "sounds = {\n    kick = art/kick.wav");
    const tablebuilder::PackageEntries built = tablebuilder::buildEntries(source.string());
    bool found = false;
    for (const auto& [name, bytes] : built.entries)
        if (name == "sfx/kick.wav") {
            found = true;
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), wav);
        }
    // Without this the test would pass even if the package had no such entry, since the comparison
    // in the loop would never run.
    EXPECT_TRUE(found);
}

TEST_F(MiniSource, APackageIsRebuiltOnlyWhenASourceIsNewer) {
    // A plain file stands for the builder program, because just its time matters here. It is given
    // as the last argument and counts like a source.
    const std::string tool = (fs::path(dir.path()) / "tool").string();
    writeText(tool, "the builder");
    // Made an hour old, so that it does not by itself cause the second build below.
    touchLater(tool, -3600);
    ASSERT_EQ(tablebuilder::buildTable(source.string(), out.string(), false, tool),
              tablebuilder::BuildResult::Built);
    // Nothing has changed since the first build, so the package must be left alone.
    EXPECT_EQ(tablebuilder::buildTable(source.string(), out.string(), false, tool),
              tablebuilder::BuildResult::UpToDate);
    // A changed source, a changed picture, a newer builder: each builds again.
    for (const fs::path& newer : {source / "table.cfg", source / "art" / "icon.svg", fs::path(tool)}) {
        // The package is set to now and the one file to an hour ahead, which makes that file the
        // newer of the two and forces a build.
        touchLater(out / "mini.qop", 0);
        touchLater(newer, 3600);
        EXPECT_EQ(tablebuilder::buildTable(source.string(), out.string(), false, tool),
                  tablebuilder::BuildResult::Built)
            << newer;
        // The build has just written the package with the current time, while the source still
        // lies an hour ahead. Moving the package two hours ahead makes it the newer one again.
        touchLater(out / "mini.qop", 7200);
        EXPECT_EQ(tablebuilder::buildTable(source.string(), out.string(), false, tool),
                  tablebuilder::BuildResult::UpToDate)
            << newer;
        // Back into the past, so that the next pass depends on its own file alone.
        touchLater(newer, -3600);
    }
    // Forced: always.
    EXPECT_EQ(tablebuilder::buildTable(source.string(), out.string(), true, tool),
              tablebuilder::BuildResult::Built);
}

// One bad source per case: the build stops with one line matching the pattern (the file and
// line or element, and what is wrong) that names the line of the edited file holding `at`,
// and an earlier package in the output folder stays as it was, with nothing beside it.
struct BadSource {
    // Labels the case in the output of a failing check.
    const char* what;
    // Relative to the source folder. It is the file that gets edited and the one in which the
    // expected line is counted, even where the message names another file.
    const char* file;
    // Has to occur in the file; its first occurrence is replaced.
    const char* from;
    // May be empty, which removes the setting, as in the case of the missing 'at'.
    const char* to;
    // Has to match the whole message, not just a part of it.
    const char* pattern;
    const char* at; // text on the line the message names (its last one in `file`); null: none checked
};

TEST_F(MiniSource, ABadSourceStopsTheBuildWithOneLineAndLeavesTheOutputAsItWas) {
    // The line to be named is not always the edited one. Removing 'at' from bumper_1 must point to
    // the line that opens the element, and moving vari_1 onto the bumper must point to vari_1's
    // opening line. The SVG case names table.cfg although icon.svg is edited, so its line is not
    // checked; neither is the one for the syntax error.
    const BadSource cases[] = {
        {"an unknown key", "table.cfg", "radius = 0.025", "radus = 0.025",
         R"(^.*table\.cfg:\d+: element 'bumper_1': 'radus' is not a known setting here$)", "radus = 0.025"},
        {"a wrong type", "table.cfg", "radius = 0.025", "radius = [ 0.02 0.03 ]",
         R"(^.*table\.cfg:\d+: element 'bumper_1': 'radius' must be a number, not an array$)",
         "radius = [ 0.02 0.03 ]"},
        {"a word for a number", "table.cfg", "length = 0.065", "length = long",
         R"(^.*table\.cfg:\d+: element 'flipper_left': 'length' must be a number, not "long"$)",
         "length = long"},
        {"a missing setting", "table.cfg", "at = [ -0.08 -0.2 ]", "",
         R"(^.*table\.cfg:\d+: element 'bumper_1': 'at' is missing \(a point \[x z\]\)$)", "bumper_1 = {"},
        {"a wall with one point", "table.cfg", "points = [ [ -0.24 0.30 ] [ -0.115 0.385 ] ]",
         "points = [ [ -0.24 0.30 ] ]",
         R"(^.*table\.cfg:\d+: element 'guide_left': 'points' needs at least 2 points, has 1$)",
         "points = [ [ -0.24 0.30 ] ]"},
        {"an unknown element kind", "table.cfg", "kind = varitarget", "kind = trampoline",
         R"(^.*table\.cfg:\d+: element 'vari_1': 'kind' must be one of .*, not "trampoline"$)",
         "kind = trampoline"},
        {"an element overlapping another", "table.cfg", "at = [ -0.2 -0.15 ]", "at = [ -0.09 -0.2 ]",
         R"(^.*table\.cfg:\d+: element 'vari_1' overlaps element 'bumper_1' \(line \d+\)$)", "vari_1 = {"},
        {"a syntax error", "table.cfg", "slope = 6.5", "slope = 6.5 }", R"(^.*table\.cfg:\d+: .*$)", nullptr},
        {"a missing picture", "table.cfg", "art/plastic.svg", "art/plastik.svg",
         R"(^.*table\.cfg:\d+: element 'plastic_top': 'art' names "art/plastik\.svg", which is not in the table's folder$)",
         "art/plastik.svg"},
        {"an SVG that does not parse", "art/icon.svg", "<rect", "<rect <",
         R"(^.*table\.cfg:\d+: art: art/icon\.svg: the SVG does not parse: .*$)", nullptr},
        {"a note that is not one", "table.cfg", "\"E4 1\"", "\"H4 1\"",
         R"(^.*table\.cfg:\d+: sounds music: 'notes' entries read .*, not "H4 1"$)", "\"H4 1\""},
        {"a font that is not there", "table.cfg", "font = DejaVuSans-Bold  height = 10",
         "font = DejaVuSansWide",
         R"(^.*table\.cfg:\d+: dotmatrix fonts small: 'font' names "DejaVuSansWide", which is not an installed DejaVu font$)",
         "font = DejaVuSansWide"},
        {"an unknown logic class", "rules.py", "\"BallSaver\",", "\"BallSaviour\",",
         R"(^.*rules\.py:\d+: no logic class 'BallSaviour'$)", "\"BallSaviour\","},
        {"an unknown slot", "rules.py", "\"leftJustPressed\", flipper_left, \"PowerOn\"",
         "\"leftJustPressed\", flipper_left, \"PowerUp\"",
         R"(^.*rules\.py:\d+: 'flipper_left' \(Arm\) has no slot 'PowerUp'$)", "\"PowerUp\""},
        {"an unknown property", "rules.py", "saver.defaultTime = 0", "saver.defaultTimes = 0",
         R"(^.*rules\.py:\d+: 'saver' \(BallSaver\) has no property 'defaultTimes'$)", "saver.defaultTimes"},
        {"an object used before it is made", "rules.py", "balls.DMI = score_channel",
         "balls.DMI = score_chanel", R"(^.*rules\.py:\d+: 'DMI' names no object 'score_chanel' .*$)",
         "score_chanel"},
        {"a node that is not in the layout", "rules.py", "park_0_mover.Geometry = \"park_0\"",
         "park_0_mover.Geometry = \"park_9\"",
         R"(^.*rules\.py:\d+: 'Geometry' of 'park_0_mover' names no node 'park_9' of the layout$)",
         "\"park_9\""},
        {"a signal connected twice", "rules.py", "balls.connect(\"autoLaunchNeed\", ready, \"input\")",
         "balls.connect(\"playerSelected\", ready, \"input\")",
         R"(^.*rules\.py:\d+: the signal 'playerSelected' of 'balls' is connected already \(.*rules\.py:\d+\); .*$)",
         "balls.connect(\"playerSelected\", ready, \"input\")"},
        {"a layout object's key taken by the rules", "rules.py", "board = O(14, \"board\", 0)",
         "bumper_1 = O(14, \"board\", 0)",
         R"(^.*rules\.py:\d+: the key 'bumper_1' is the layout's own object \(.*table\.cfg:\d+: element 'bumper_1'\)$)",
         "bumper_1 = O(14"},
        {"a toy turning half round between two keys", "table.cfg", "park_0 = { kind = point",
         "beacon = { kind = toy  at = [ 0.1 0.1 ]  points = [ [ 0 0 ] [ 0.01 0 ] [ 0 0.01 ] ]\n"
         "    clips = { turn = { time = 1  yaw = [ 0 90 270 ] } } }\n    park_0 = { kind = point",
         R"(^.*table\.cfg:\d+: element 'beacon' clips turn: 'yaw' turns 180 degrees or more from one key to the next$)",
         "turn = {"},
        {"an element's logic setting its class lacks", "table.cfg", "strength = 0.5", "strenght = 0.5",
         R"(^.*table\.cfg:\d+: element 'bumper_1': 'bumper_1' \(Bumper\) has no property 'strenght'$)",
         "bumper_1 = {"},
    };
    // A good package has to exist first, so that each failed build has something it could damage.
    ASSERT_EQ(tablebuilder::buildTable(source.string(), out.string()), tablebuilder::BuildResult::Built);
    const std::string package = readText(out / "mini.qop");
    // Source for restoring the folder before each case.
    const fs::path pristine = fs::path(dir.path()) / "pristine";
    fs::copy(source, pristine, fs::copy_options::recursive);
    for (const BadSource& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts over from the unchanged source, so that one case's mistake cannot cause the error
        // seen in the next.
        fs::remove_all(source);
        fs::copy(pristine, source, fs::copy_options::recursive);
        edit(c.file, c.from, c.to);
        // Stays empty when the build does not throw. The patterns need at least a file name and a
        // line number, so a build that wrongly succeeds fails the match below.
        std::string message;
        try {
            // Forced, so that the outcome does not depend on the file times of the copies: an
            // up-to-date package would end the call before the source is looked at.
            tablebuilder::buildTable(source.string(), out.string(), true);
        } catch (const tablebuilder::BuildError& e) {
            message = e.what();
        }
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_TRUE(std::regex_match(message, std::regex(c.pattern))) << message;
        if (c.at) {
            // Read after the edit, because the message counts lines in the changed file. The
            // beacon case, for one, inserts two lines.
            const std::string text = readText(source / c.file);
            // The last one: a connection made twice is named where it is made again.
            const size_t found = text.rfind(c.at);
            ASSERT_NE(found, std::string::npos) << c.at;
            // Counts the line breaks before the text and adds one, so text on the first line gives
            // 1 and text after ten breaks gives 11.
            const long line = 1 + std::count(text.begin(), text.begin() + long(found), '\n');
            EXPECT_EQ(message.rfind((source / c.file).string() + ":" + std::to_string(line) + ": ", 0), 0u)
                << message << "\n  expected line " << line << " of " << c.file;
        }
        // A half-written or temporary file left next to the package would show up here.
        EXPECT_EQ(outFiles(), std::set<std::string>{"mini.qop"});
        // Compares the content, since a damaged package could still have the right name.
        EXPECT_EQ(readText(out / "mini.qop"), package);
    }
}

TEST_F(MiniSource, AFolderWithoutATableIsRefused) {
    fs::remove(source / "table.cfg");
    try {
        tablebuilder::buildTable(source.string(), out.string());
        // Reached only if no exception came; it marks the test as failed and leaves it.
        FAIL() << "built";
    } catch (const tablebuilder::BuildError& e) {
        EXPECT_NE(std::string(e.what()).find("has no table.cfg"), std::string::npos) << e.what();
    }
    // The refusal has to come before the output folder is created.
    EXPECT_FALSE(fs::exists(out));
}

// The display draws a dot of 0 (off), 1 (dim) or 2 (bright) and leaves the dot under a 3 as it
// was: a letter's or a frame's brightest dots are 2, never 3, or they would not show.
TEST(DotMatrixArt, TheBrightestDotsAreOnesTheDisplayLights) {
    // Checks both shade settings, because the brightest dot must be 2 whether or not a dim step
    // lies below it.
    for (int shades : {1, 2}) {
        SCOPED_TRACE(shades);
        tablebuilder::DotFontSpec spec;
        spec.name = "small";
        // An absolute path, so this DejaVu font has to be installed on the machine running the
        // test.
        spec.fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
        spec.height = 10;
        spec.characters = "B";
        spec.shades = shades;
        const tablebuilder::DotFontGlyphs font = tablebuilder::rasteriseFont(spec);
        // Glyphs are keyed by 16-bit character code, hence the cast. The assertion comes before
        // at(), which would throw for a missing key.
        ASSERT_EQ(font.glyphs.count(uint16_t('B')), 1u);
        std::string dots;
        // The rows are joined into one string, as the checks ask which dot values occur and not
        // where.
        for (const std::string& row : font.glyphs.at(uint16_t('B')).second)
            dots += row;
        EXPECT_NE(dots.find('2'), std::string::npos) << dots;
        EXPECT_EQ(dots.find('3'), std::string::npos) << dots;
        // With a single shade a dot is either off or bright, so the dim value 1 may not occur.
        if (shades == 1)
            EXPECT_EQ(dots.find('1'), std::string::npos) << dots;
    }
    // The mini table's flash: its lit frames bright all over (four dots of 2 a byte).
    const tablebuilder::PackageEntries built = tablebuilder::buildEntries(QO_MINI_TABLE);
    for (const auto& [name, bytes] : built.entries)
        if (name == "dotmatrix/flash.dmm") {
            // Four dots share a byte, two bits each, so a frame of 128 by 32 dots takes 1024
            // bytes. Four dots of 2 are the bits 10 10 10 10, which is 0xAA; dots of 3 would give
            // 0xFF.
            const std::vector<uint8_t> lit(128 * 32 / 4, 0xAA);
            // Searches for the frame anywhere in the entry, so the test does not depend on what
            // comes before it. The run must be unbroken, so a single darker dot in the frame would
            // spoil the match.
            EXPECT_NE(std::search(bytes.begin(), bytes.end(), lit.begin(), lit.end()), bytes.end());
        }
}

} // namespace
