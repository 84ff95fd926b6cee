// The builder's sound recipes (mixes of voices: chords, drums, pan, loops) and display art
// (scenes of layers, drawn fonts, fonts sized by their capitals), fed from small recipes in the
// configuration language; and the bundled table's sounds and display as the rules use them.

#include "table_builder/Build.h"
#include "table_builder/DotMatrixArt.h"
#include "table_builder/Layout.h"
#include "table_builder/Params.h"
#include "table_builder/Sounds.h"

#include "Qo/Config.h"
#include "Qo/InputStream.h"
#include "Qo/OggVorbis.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace sounds_and_display_test {

namespace {

namespace fs = std::filesystem;
using tablebuilder::Params;

// A recipe written as in table.cfg ("recipe = { ... }"), read into Params.
// The Params point into it: it stays where it is made.
struct Recipe {
    // Stands ahead of params so that it is built before the constructor body reads its text and
    // destroyed after the Params that refer to it; config and root follow the same order.
    tablebuilder::SourceText source;
    Qo::Config config;
    Qo::ConfigValue root;
    std::unique_ptr<Params> params;

    explicit Recipe(const std::string& body) : source("recipe.cfg", "recipe = {\n" + body + "\n}\n") {
        Qo::TextFileMessages messages;
        const std::string& text = source.text();
        // A constructor cannot use the ASSERT macros, so a body that does not parse is only
        // recorded as a failure and construction goes on.
        EXPECT_TRUE(config.load(Qo::ConstString(text.c_str(), int(text.size())), messages)) << body;
        // Params reads from a ConfigValue, so the loaded top level is put into root as a struct;
        // sub("recipe") then steps into the block the wrapper wrote.
        root.setStruct() = config;
        params = std::make_unique<Params>(Params(source, root, "", 1).sub("recipe"));
    }
    // Deleting the copy also stops the compiler from making a move, which would carry params along
    // while source and root end up at another address.
    Recipe(const Recipe&) = delete;
    Recipe& operator=(const Recipe&) = delete;
};

// The build error a recipe gives, or "" when it builds.
template <class F> std::string errorOf(F&& make) {
    // Only a BuildError is caught; any other exception leaves here and fails the test. The callers
    // search the result for a non-empty text, so a recipe that wrongly builds, giving "", fails
    // them too.
    try {
        make();
    } catch (const tablebuilder::BuildError& e) {
        return e.what();
    }
    return "";
}

// How strongly the samples hold a frequency (a Goertzel filter, normalised by the length).
double strength(const std::vector<float>& s, double hz, int rate) {
    // w is the phase the frequency gains per sample. The filter keeps its last two outputs, a the
    // newer and b the older, and so needs no sine table or stored spectrum.
    const double w = 2 * 3.14159265358979 * hz / rate, c = 2 * std::cos(w);
    double a = 0, b = 0;
    for (float v : s) {
        const double n = v + c * a - b;
        b = a;
        a = n;
    }
    // The squared magnitude at the frequency follows from the last two outputs alone. Dividing by
    // the length makes a steady sine of amplitude 1 read about 0.5 however long it is; an empty
    // vector gives NaN, which passes neither EXPECT_GT nor EXPECT_LT.
    return std::sqrt(a * a + b * b - c * a * b) / double(s.size());
}

// The largest absolute sample, with from and to counted in frames when step is the channel count
// and offset the channel: (850, 3150, 2, 0) reads samples 1700, 1702 .. 6298, the left side. A
// range past the end gives 0, so tests that expect silence check the size first.
float peakOf(const std::vector<float>& s, size_t from, size_t to, size_t step = 1, size_t offset = 0) {
    float p = 0;
    for (size_t i = from * step + offset; i < to * step && i < s.size(); i += step)
        p = std::max(p, std::fabs(s[i]));
    return p;
}

TEST(SoundRecipes, AMixPlacesItsVoicesPansThemAndWrapsALoopsTail) {
    // One tone on the left at 0.1 .. 0.4 s, one on the right from 0.8 s for 0.3 s, in a loop of
    // 1 s: the right one's last 0.1 s sounds at the start.
    Recipe r(R"(type = mix  rate = 8000  stereo = true  loop = true  length = 1  volume = 0.5
        voices = {
            west = { type = tone  frequency = 400  length = 0.3  start = 0.1  pan = -1  decay = 1000  release = 0 }
            east = { type = tone  frequency = 400  length = 0.3  start = 0.8  pan = 1  decay = 1000  release = 0 }
        })");
    int rate = 0, channels = 0;
    const std::vector<float> s = tablebuilder::synthesise(*r.params, rate, channels);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(rate, 8000);
    // One second of 8000 frames, left and right interleaved: the loop's length sets the size,
    // although the east tone runs on to 1.1 s.
    ASSERT_EQ(s.size(), 2u * 8000u);
    // With step 1 the range counts single samples, so this is the first half second of both sides.
    // It holds the whole west tone, and the peak comes out at the recipe's volume.
    EXPECT_NEAR(peakOf(s, 0, 8000), 0.5f, 1e-4f);
    // Left: the west tone only; right: the east tone, wrapped round.
    EXPECT_GT(peakOf(s, 850, 3150, 2, 0), 0.4f);
    // West covers frames 800 (0.1 s) to 3200 (0.4 s). Around it the left side must be exactly 0,
    // which also shows that a pan of 1 lets nothing of the east tone through.
    EXPECT_EQ(peakOf(s, 0, 800, 2, 0), 0.0f);
    EXPECT_EQ(peakOf(s, 3200, 8000, 2, 0), 0.0f);
    // East starts at frame 6400 and is 2400 long, so it ends at 8800; the 800 frames past 8000 are
    // added at 0 .. 800. The checked range stays 50 frames inside both edges.
    EXPECT_GT(peakOf(s, 50, 750, 2, 1), 0.4f) << "the tail past the loop's end sounds at its start";
    EXPECT_GT(peakOf(s, 6450, 8000, 2, 1), 0.4f);
    EXPECT_EQ(peakOf(s, 800, 6400, 2, 1), 0.0f);
}

TEST(SoundRecipes, AChordSoundsEachOfItsNotesAndADrumHitsOnItsSteps) {
    Recipe chord(
        "type = notes  rate = 8000  tempo = 60  wave = sine  decay = 10  notes = [ \"C4+E4+G4 1\" ]");
    int rate = 0, channels = 0;
    const std::vector<float> s = tablebuilder::synthesise(*chord.params, rate, channels);
    // One beat at tempo 60 is one second, so the three notes share 8000 samples instead of
    // following each other for 24000.
    ASSERT_EQ(s.size(), 8000u);
    for (double hz : {261.63, 329.63, 392.0})
        EXPECT_GT(strength(s, hz, rate), 0.1) << hz;
    // A frequency between two of the chord's notes shows that the filter tells neighbours apart,
    // so the three checks above are not met by just any loud sound.
    EXPECT_LT(strength(s, 293.66, rate), 0.01) << "D4 is not in the chord";

    // Eight steps of an eighth of a second; the kick on the first and the fifth, each hit some
    // 0.35 s long.
    Recipe drums("type = drums  rate = 8000  tempo = 120  steps = 4  kick = \"x...x...\"");
    // At tempo 120 a beat is 0.5 s and has 4 steps, so a step is 1000 samples and the kicks fall
    // at 0 and 4000. The first has died away by about 2800, hence the silence expected from 2900.
    const std::vector<float> d = tablebuilder::synthesise(*drums.params, rate, channels);
    ASSERT_GE(d.size(), 8000u);
    EXPECT_GT(peakOf(d, 0, 200), 0.3f);
    EXPECT_EQ(peakOf(d, 2900, 4000), 0.0f);
    EXPECT_GT(peakOf(d, 4000, 4200), 0.3f);
}

TEST(SoundRecipes, AWrongRecipeIsNamedWithItsKey) {
    // Each body is well-formed configuration that breaks one rule of the recipes; beside it stands
    // the part of the message that must name the key at fault.
    const std::pair<const char*, const char*> cases[] = {
        {"type = mix  loop = true  voices = { a = { type = tone } }", "'loop' needs the loop's length"},
        {"type = drums  kick = \"x-x\"", "'kick' is a pattern of steps"},
        {"type = drums", "'kick' or snare, hat or open is needed"},
        {"type = notes  notes = [ \"C4+- 1\" ]", "'notes' entries read"},
        {"type = mix  voices = { a = { type = mix  stereo = true  voices = { b = { type = tone } } } }",
         "'stereo' is for the whole sound only"},
        {"type = mix  voices = { a = { type = tone  volume = 1 } }", "'volume' is not a known setting here"},
        {"type = mix", "'voices' is missing"},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        // Made outside errorOf: the text has to load without complaint, so that the error under
        // test comes from synthesise.
        Recipe r(body);
        const std::string message = errorOf([&] {
            int rate = 0, channels = 0;
            tablebuilder::synthesise(*r.params, rate, channels);
        });
        EXPECT_NE(message.find(expected), std::string::npos) << message;
        // rfind with position 0 can match only at the start, so this asks that the message begins
        // with the file's name.
        EXPECT_EQ(message.rfind("recipe.cfg:", 0), 0u) << message;
    }
}

// A scratch folder with the pictures and fonts a scene reads.
class SceneFolder : public ::testing::Test {
protected:
    qotest::TempDir dir;
    // The fonts a text layer can name, by the name it uses. A test that adds none has every font
    // name refused.
    std::map<std::string, tablebuilder::DotFontGlyphs> fonts;

    void write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the builder reads it. Writing a name again replaces the earlier text.
        std::ofstream(fs::path(dir.path()) / name, std::ios::binary) << text;
    }
    std::vector<std::vector<std::string>> frames(const std::string& body) {
        // Made in place on the heap because a Recipe can be neither copied nor moved.
        const auto r = std::make_shared<Recipe>(body);
        tablebuilder::DotAnimationSpec spec;
        spec.name = "scene";
        // The Params refer to the recipe's config: they share its life.
        spec.recipe = std::shared_ptr<Params>(r, r->params.get());
        // The result is indexed by frame, then row, then column, one character a dot: '0' dark,
        // '1' dim, '2' bright, '3' see-through.
        return tablebuilder::animationFrames(spec, dir.path(), fonts);
    }
};

TEST_F(SceneFolder, PicturesMoveAndBlinkTextsClearTheirOutlineAndABeamTurns) {
    write("dot.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4' viewBox='0 0 4 4'>"
                     "<rect width='4' height='4' fill='#fff'/></svg>");
    write("font.txt", "height 4\n= I\n#\n#\n#\n#\n= .\n.\n.\n.\n#\n");
    // Both glyphs are one dot wide and four high: "I" is lit in all its rows, "." in the last
    // only. With a dot between letters, "I.I" takes columns 100, 102 and 104.
    tablebuilder::DotFontSpec font;
    font.name = "bar";
    font.drawn = (fs::path(dir.path()) / "font.txt").string();
    fonts["bar"] = tablebuilder::rasteriseFont(font);
    const auto f = frames(R"(type = scene  count = 5
        layers = {
            back = { type = fill  shade = 1 }
            moving = { type = picture  svg = dot.svg  size = [ 4 4 ]  from = [ 0 0 ]  to = [ 8 0 ] }
            blinking = { type = picture  svg = dot.svg  size = [ 4 4 ]  from = [ 60 20 ]  blink = [ 1 1 ] }
            word = { type = text  font = bar  text = "I.I"  align = left  from = [ 100 10 ]  outline = true }
            beam = { type = beam  origin = [ 0 28 ]  angle = [ 0 90 ]  spread = 20  reach = 40 }
        })");
    ASSERT_EQ(f.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The picture 2 dots further each frame, bright over the dim fill.
        EXPECT_EQ(f[i][1].substr(2 * i, 4), "2222");
        // The way of 8 dots is shared by the 4 steps between 5 frames. On the last frame the
        // square covers columns 8 .. 11, and column 12 must show the fill again, with no trail
        // left behind.
        EXPECT_EQ(f[i][1][2 * i + 4], '1');
        // Blinking is one frame on and one off, starting with on. The dot lies inside the square
        // at 60, 20, and the fill shows through while the square is away.
        EXPECT_EQ(f[i][21][61], i % 2 == 0 ? '2' : '1');
        // "I.I": bars at 100 and 104, the dot at 102's bottom row, cleared dots around them.
        EXPECT_EQ(f[i][10].substr(99, 7), "0201020");
        // Row 13 is the last of the text's four rows, the only one where the full stop is lit. In
        // row 10 column 102 still shows the fill, as no lit dot is near it.
        EXPECT_EQ(f[i][13].substr(99, 7), "0202020");
        // The row above the text: each bar clears the dots diagonally next to it too, 99 .. 101
        // and 103 .. 105, which leaves only column 102 with the fill.
        EXPECT_EQ(f[i][9].substr(99, 7), "0001000");
        EXPECT_EQ(f[i][14].substr(99, 7), "0000000");
        // Well to the right of the word the fill is untouched, so the outline clears dots around
        // the letters and not the whole row.
        EXPECT_EQ(f[i][10][120], '1');
    }
    // The beam along the bottom first, then straight up from its corner.
    EXPECT_EQ(f[0][27][12], '2');
    // The dot 12 rows above the origin lies at 90 degrees, far outside a beam 20 degrees wide that
    // still points along 0.
    EXPECT_EQ(f[0][16][0], '1');
    EXPECT_EQ(f[4][16][0], '2');
    EXPECT_EQ(f[4][27][12], '1');
}

// A transparent scene leaves every dot its layers do not draw see-through ('3'), a dark dot
// of an opaque picture as well as a beam's light included; a plain one starts dark.
TEST_F(SceneFolder, ATransparentSceneLeavesTheDotsNoLayerDrawsSeeThrough) {
    write("box.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4' viewBox='0 0 4 4'>"
                     "<rect width='4' height='4' fill='#000'/><rect x='1' y='1' width='2' height='2' "
                     "fill='#fff'/></svg>");
    // The box is drawn on frame 0 only and the beam on frame 1 only, so each frame shows one layer
    // against the bare ground.
    const std::string layers = R"(count = 2
        layers = {
            box = { type = picture  svg = box.svg  size = [ 4 4 ]  from = [ 10 10 ]  opaque = true  last = 0 }
            beam = { type = beam  origin = [ 0 31 ]  angle = [ 0 0 ]  spread = 30  reach = 20  first = 1 }
        })";
    const auto see = frames("type = scene  transparent = true  " + layers);
    const auto dark = frames("type = scene  " + layers);
    ASSERT_EQ(see.size(), 2u);
    // The square's black border is drawn as '0' in columns 10 .. 13, while columns 9 and 14 beside
    // it stay '3'.
    EXPECT_EQ(see[0][10].substr(9, 6), "300003");
    EXPECT_EQ(see[0][11].substr(9, 6), "302203");
    EXPECT_EQ(see[0][0][0], '3');
    EXPECT_EQ(see[1][11].substr(9, 6), "333333") << "the box shows on the first frame only";
    EXPECT_EQ(see[1][31][5], '2') << "the beam lights a see-through dot";
    // The same row without transparency: border and ground are both '0' and cannot be told apart.
    EXPECT_EQ(dark[0][10].substr(9, 6), "000000");
    EXPECT_EQ(dark[1][0][0], '0');
}

TEST_F(SceneFolder, AWrongDrawnFontOrSceneIsNamedWithItsLine) {
    const std::pair<const char*, const char*> fontsCases[] = {
        {"height 3\n= A\n#\n#\n#\n", "font.txt:1: the height (4 to 32) comes first, once"},
        {"height 4\n= A\n##\n#\n", "font.txt:4: a glyph's rows are"},
        {"height 4\n= A\n#\n#\n= B\n#\n#\n#\n#\n", "font.txt:5: the glyph U+65 has 2 rows, not the font's 4"},
        {"height 4\n= AB\n", "font.txt:2: a glyph starts with \"= \" and one character"},
    };
    for (const auto& [text, expected] : fontsCases) {
        SCOPED_TRACE(text);
        write("font.txt", text);
        tablebuilder::DotFontSpec font;
        font.drawn = (fs::path(dir.path()) / "font.txt").string();
        const std::string message = errorOf([&] { tablebuilder::rasteriseFont(font); });
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
    // Two frames are numbered 0 and 1, so last = 5 is out of range. The font "none" is unknown
    // because this test leaves the fonts map empty.
    const std::pair<const char*, const char*> sceneCases[] = {
        {"type = scene  layers = { a = { type = fill } }", "'count' is missing"},
        {"type = scene  count = 2  layers = { a = { type = fill  last = 5 } }",
         "'last' must lie within 0 .. 1"},
        {"type = scene  count = 2  layers = { a = { type = fill  blink = [ 1 ] } }", "'blink' is [ON OFF]"},
        {"type = scene  count = 2  layers = { a = { type = picture  svg = ../x.svg } }",
         "'svg' must name SVG files inside the table's folder"},
        {"type = scene  count = 2  layers = { a = { type = text  font = none  text = \"A\" } }",
         "'font' names no font of dotmatrix.fonts"},
        {"type = scene  count = 2  layers = { a = { type = fog } }", "'type' must be one of"},
        {"type = scene  count = 2  layers = { a = { type = sparkle  box = [ 0 0 1e12 4 ] } }",
         "'box' is [X Y WIDTH HEIGHT]"},
    };
    for (const auto& [body, expected] : sceneCases) {
        SCOPED_TRACE(body);
        const std::string message = errorOf([&] { frames(body); });
        EXPECT_NE(message.find(expected), std::string::npos) << message;
        EXPECT_EQ(message.rfind("recipe.cfg:", 0), 0u) << message;
    }
}

TEST(DotMatrixFonts, CapitalsFillTheRowsAskedForAndACommaHangsBelowThem) {
    tablebuilder::DotFontSpec spec;
    // The test reads DejaVu from the folder where Debian and Ubuntu install it, so it depends on
    // that font being on the machine.
    spec.fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
    // Of the 22 rows the capitals get 17, rows 0 .. 16, which leaves rows 17 .. 21 for what hangs
    // below the baseline.
    spec.height = 22;
    spec.capitals = 17;
    spec.characters = "H8,";
    const tablebuilder::DotFontGlyphs font = tablebuilder::rasteriseFont(spec);
    // Lists from top to bottom the rows of a glyph with at least one lit dot, so front() and
    // back() are its upper and lower edge.
    auto litRows = [&](char c) {
        std::vector<int> rows;
        const auto& glyph = font.glyphs.at(uint16_t(c)).second;
        for (size_t y = 0; y < glyph.size(); ++y)
            if (glyph[y].find_first_not_of('0') != std::string::npos)
                rows.push_back(int(y));
        return rows;
    };
    const std::vector<int> h = litRows('H');
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.front(), 0);
    EXPECT_EQ(h.back(), 16);
    // A round shape may end one row above the flat foot of the H, so row 15 is accepted as well as
    // 16.
    EXPECT_GE(litRows('8').back(), 15);
    EXPECT_GT(litRows(',').back(), 17) << "the comma's tail hangs below the capitals";
}

// What the rules of the bundled table play and show, by the keys they use.
TEST(GullwickAssets, EverySoundFontAndAnimationTheRulesNameIsBuiltAndPlaysUnclipped) {
    const std::string folder = std::string(QO_SHIPPED_TABLES) + "/gullwick";
    const tablebuilder::PackageEntries built = tablebuilder::buildEntries(folder);
    // The map points at the bytes inside built, which therefore has to stay alive and unchanged
    // while the map is used.
    std::map<std::string, const std::vector<uint8_t>*> entries;
    for (const auto& [name, bytes] : built.entries)
        entries[name] = &bytes;
    const char* sounds[] = {"flipper",       "sling",      "bumper",     "spinner",    "target",
                            "drop",          "ramp_roll",  "kicker",     "drain",      "tilt",
                            "tilt_warning",  "mode_start", "mode_end",   "mode_won",   "jackpot",
                            "super_jackpot", "extra_ball", "skill_shot", "ball_save",  "replay",
                            "lock",          "multiball",  "bonus_tick", "music_main", "music_multiball",
                            "music_attract"};
    for (const char* key : sounds) {
        SCOPED_TRACE(key);
        const auto found = entries.find(std::string("sfx/") + key + ".ogg");
        // Has to stop the test, since the iterator is dereferenced next.
        ASSERT_NE(found, entries.end());
        Qo::MemoryInputStream in(found->second->data(), int(found->second->size()));
        Qo::OggVorbis ogg;
        ASSERT_TRUE(ogg.load(in));
        const double seconds = double(ogg.frameCount) / ogg.sampleRate;
        if (std::string(key) == "music_main") {
            EXPECT_TRUE(seconds >= 20 && seconds <= 40) << seconds;
        }
        Qo::OggVorbisDecoder decoder;
        ASSERT_TRUE(decoder.open(ogg.data, ogg.dataSize));
        // The decoder is asked for stereo, so the buffer needs two values a frame whatever the
        // file's own channel count.
        std::vector<short> pcm(size_t(ogg.frameCount) * 2);
        ASSERT_TRUE(decoder.readStereo(pcm.data(), ogg.frameCount));
        int peak = 0;
        for (short v : pcm)
            peak = std::max(peak, std::abs(int(v)));
        // A quarter of full scale, 8191, is the least peak that passes; a sound that decodes to
        // silence or a whisper fails here.
        EXPECT_GT(peak, 32767 / 4) << "audible";
        EXPECT_LT(peak, 32767) << "not clipped by the encoder";
    }
    for (const char* anim : {"title", "storm_watch", "lifeboat", "lamp_room", "jackpot", "super_jackpot",
                             "extra_ball", "multiball", "skill_shot", "ball_saved", "tilt", "tilt_warning",
                             "replay", "game_over", "lock", "bonus"})
        EXPECT_EQ(entries.count(std::string("dotmatrix/") + anim + ".dmm"), 1u) << anim;

    // Every font holds what the rules print.
    std::shared_ptr<Qo::Config> config;
    tablebuilder::SourceText source;
    const tablebuilder::Layout layout = tablebuilder::readLayout(folder, config, source);
    // Collects for each font the characters it lacks, so one failure names them all at once. Fonts
    // of the layout outside these four are passed over.
    std::map<std::string, std::string> needs = {{"tiny", ""}, {"small", ""}, {"big", ""}, {"huge", ""}};
    for (const tablebuilder::DotFontSpec& spec : layout.fonts) {
        if (!needs.count(spec.name))
            continue;
        EXPECT_EQ(entries.count("dotmatrix/" + spec.name + ".dmf"), 1u) << spec.name;
        // Drawn again from its spec, because the package entry checked above is only bytes, while
        // the glyphs here can be looked up by character code.
        const tablebuilder::DotFontGlyphs font = tablebuilder::rasteriseFont(spec);
        for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ ,.:-!'"))
            if (!font.glyphs.count(uint16_t(c)))
                needs[spec.name] += c;
    }
    for (const auto& [name, missing] : needs)
        EXPECT_EQ(missing, "") << "the font " << name << " lacks these";
}

} // namespace

} // namespace sounds_and_display_test
