// The image, font and movie files: outlines, plain records, glyph order and layout, the
// shared pixel blocks, and files cut short or lying about their sizes.

#include "DotMatrixFixtures.h"
#include "Qo/Hash.h"
#include "support/LogLines.h"

#include "Qo/Log.h"

// Loads images, fonts and movies from bytes that DotMatrixWriter builds in memory and checks what
// the loaders make of them. Fonts and movies keep their pixels in the shared
// dotMatrixImageRepository, where equal blocks have one address, so tests can compare data
// pointers. Damaged files must fail to load, leave no glyphs or frames and write one line to this
// log, which LogLines collects. Names are checked earlier, when a font or movie is created and
// registered for loading.
extern Qo::Log log_dotmatrix;

using namespace qotest;

namespace {

class Files : public DotMatrixTest {
protected:
    DotMatrixDevice device;
};

TEST_F(Files, OutlinedRecordsGetAMarginAndAnOutline) {
    struct Case {
        const char* what;
        DotRows source;
        int border;
        DotRows expected;
    } cases[] = {
        {"one full dot, black outline", {"2"}, 0, {"303", "020", "303"}},
        {"all transparent", {"33", "33"}, 1, {"3333", "3333", "3333", "3333"}},
        {"a later dot overwrites an earlier outline", {"21"}, 0, {"3003", "0210", "3003"}},
        {"transparent border shows none", {"2"}, 3, {"333", "323", "333"}},
        {"empty record", {}, 2, {"33", "33"}},
    };
    // A dot outlines its four direct neighbours, so the corners stay 3. In 21 with border 0, the 2
    // puts a 0 to its right, the 1 then overwrites it, and the outline of the 1 leaves the 2
    // standing: 0210. The margin adds one dot on each side, which makes even an empty record 2 x
    // 2.
    for (const Case& c : cases) {
        DotMatrixWriter w;
        w.image(c.source, true);
        auto image = loadImage(w.bytes, c.border);
        EXPECT_EQ(imageRows(*image), c.expected) << c.what;
    }
}

TEST_F(Files, PlainRecordsConsumeFloorOfAQuarterAndPadWithTransparent) {
    DotMatrixWriter w;
    // Eight values at four to a byte take 2 bytes. The 0xBEEF behind them is a marker: reading it
    // back intact shows that the loader stopped right at the end of the record.
    w.image({"0120", "2101"}, false).u16(0xBEEF);
    Qo::MemoryInputStream stream(w.bytes.data(), int(w.bytes.size()));
    DotMatrixImage image;
    ASSERT_TRUE(image.loadableLoad(Qo::PureString("p"), stream, nullptr));
    EXPECT_EQ(stream.position(), 4 + 2) << "exactly w x h / 4 bytes";
    EXPECT_EQ(stream.fread_u16(), 0xBEEF);
    EXPECT_EQ(imageRows(image), (DotRows{"0120", "2101"}));

    // 6 / 4 rounds down to one byte, which holds 0, 1, 2 and 2. The last two values are not in the
    // file and come out as 3.
    auto odd = plainImage({"012", "210"}); // 6 values: one byte in the file
    EXPECT_EQ(imageRows(*odd), (DotRows{"012", "233"})) << "the values past the stored byte are transparent";
}

TEST_F(Files, FontGlyphsAreSortedAndLaidOut) {
    DotMatrixFont font(&device.ownedNodes, 1, 3, 0);
    // The glyphs are written out of order, and their widths (5, 5, 2) differ from the width of
    // their pixel rows, so the layout below shows which of the two it goes by.
    ASSERT_TRUE(loadFile(font, DotMatrixWriter::font({
                                   {'B', 5, {"222", "222"}},
                                   {'A', 5, {"2", "2", "2"}},
                                   {'C', 2, {"2"}},
                               })));
    ASSERT_EQ(font.glyphCount, 3);
    EXPECT_EQ((std::vector<uint32_t>{font.glyphs[0].code, font.glyphs[1].code, font.glyphs[2].code}),
              (std::vector<uint32_t>{'A', 'B', 'C'}));
    EXPECT_EQ(font.lineHeight, 5) << "the lowest code's height with the margin";

    auto layout = [&](const std::string& s, DotMatrixText& text) {
        const auto units = ucs2(s);
        font.getText(text, Qo::PureUcs2(units.data(), int(units.size())));
    };
    DotMatrixText text;
    layout("A B", text);
    ASSERT_EQ(text.count, 2u);
    EXPECT_EQ(text.entries[0].x, 0);
    // A takes its width of 5 and the letter spacing of 1, the space adds 3, so B starts at 9. The
    // spacing after the last glyph is taken off again: 9 + 5 + 1 - 1 = 14.
    EXPECT_EQ(text.entries[1].x, 9);
    EXPECT_EQ(text.width, 14);
    EXPECT_EQ(text.height, 5);
    EXPECT_EQ(text.entries[1].image, font.glyphs[1].image);

    // The same text object is laid out again, so its two old entries must be gone as well.
    layout("", text);
    EXPECT_EQ(text.count, 0u);
    EXPECT_EQ(text.width, -1) << "minus space1";

    // The literal is split because a hex escape takes all hex digits that follow: written in one
    // piece, \xA0C would be read as a single escape.
    layout("Z\xA0"
           "C",
           text);
    ASSERT_EQ(text.count, 2u);
    EXPECT_EQ(text.entries[0].image, font.glyphs[0].image) << "a missing character takes the lowest code";
    EXPECT_EQ(text.entries[1].x, 9) << "U+00A0 is a space";
    EXPECT_EQ(text.width, 11);
}

TEST_F(Files, AFontWithoutGlyphsLaysOutNothing) {
    DotMatrixFont font(&device.ownedNodes, 1, 3, 0);
    ASSERT_TRUE(loadFile(font, DotMatrixWriter::font({})));
    DotMatrixText text;
    const auto units = ucs2("A B");
    font.getText(text, Qo::PureUcs2(units.data(), int(units.size())));
    EXPECT_EQ(text.count, 0u);
    // Without glyphs the width is 0, unlike the -1 that an empty string gets from a font with
    // glyphs.
    EXPECT_EQ(text.width, 0);
    EXPECT_EQ(text.height, 0);
}

TEST_F(Files, EqualPixelBlocksAreStoredOnce) {
    DotMatrixFont one(&device.ownedNodes, 1, 1, 0), two(&device.ownedNodes, 1, 1, 0);
    const auto bytes = DotMatrixWriter::font({{'A', 3, {"22", "02"}}, {'B', 3, {"20", "22"}}});
    ASSERT_TRUE(loadFile(one, bytes));
    ASSERT_TRUE(loadFile(two, bytes));
    EXPECT_EQ(one.glyphs[0].image->data, two.glyphs[0].image->data);
    EXPECT_NE(one.glyphs[0].image->data, one.glyphs[1].image->data);
    DotMatrixMovie& movie = *device.createMovie(Qo::ConstString("m"), 10);
    ASSERT_TRUE(loadFile(movie, DotMatrixWriter::movie({{"2222"}, {"0000"}, {"2222"}})));
    EXPECT_EQ(movie.frames[0].data, movie.frames[2].data);
    // Two blocks come from the glyphs, which both fonts share, and two from the three frames, of
    // which the first and the last are equal.
    EXPECT_EQ(dotMatrixImageRepository.nodes.getCount(), 4);
}

TEST_F(Files, BlocksWithOneHashButOtherBytesStayApart) {
    // Two 4-byte blocks with the same hash, found once by a birthday search.
    const uint8_t a[4] = {0x81, 0x4A, 0x00, 0x00}, b[4] = {0xE7, 0x77, 0x00, 0x00};
    // Guards the test itself: should the hash function change, these two blocks would no longer
    // collide and the checks below would prove nothing.
    ASSERT_EQ(Qo::fastJenkinsHash(a, 4), Qo::fastJenkinsHash(b, 4));
    const uint8_t* sa = dotMatrixImageRepository.add(a, 4);
    const uint8_t* sb = dotMatrixImageRepository.add(b, 4);
    EXPECT_NE(sa, sb);
    EXPECT_EQ(std::memcmp(sb, b, 4), 0);
    // Adding the blocks again must find each at its old address, which takes a comparison of the
    // bytes, as the hash alone can't tell them apart.
    EXPECT_EQ(dotMatrixImageRepository.add(a, 4), sa);
    EXPECT_EQ(dotMatrixImageRepository.add(b, 4), sb);
}

TEST_F(Files, ASecondTableLoadsAfterTheFirstIsGone) {
    const auto fontBytes = DotMatrixWriter::font({{'A', 3, {"22", "02"}}});
    const auto movieBytes = DotMatrixWriter::movie({{"2222", "1111"}});
    // The second round repeats everything after the global repository and allocator were
    // destroyed, so both must be usable again from that state.
    for (int table = 0; table < 2; ++table) {
        {
            DotMatrixDevice d;
            DotMatrixFont* font = d.createFont(Qo::ConstString("f.fnt"), 1, 1, 0);
            DotMatrixMovie* movie = d.createMovie(Qo::ConstString("m.mov"), 10);
            ASSERT_TRUE(loadFile(*font, fontBytes));
            ASSERT_TRUE(loadFile(*movie, movieBytes));
            d.clearPresentBuffer(0);
            d.drawImage(&movie->frames[0], 0, 0, 0, 0, 128, 32);
            // Index 128 is the first dot of the second row, which the frame fills with 1.
            EXPECT_EQ(d.presentBuffer[128], 1);
        }
        // The inner block has already destroyed the device with its font and movie, whose images
        // point at blocks in the repository. Emptying the repository sooner would leave those
        // pointers dangling.
        dotMatrixImageRepository.destroy();
        gameAllocator.destroy();
        EXPECT_EQ(dotMatrixImageRepository.nodes.getCount(), 0);
    }
}

TEST_F(Files, CutOrLyingFilesAreRefusedWithOneLogLine) {
    const auto font = DotMatrixWriter::font({{'A', 3, {"22", "02"}}, {'B', 4, {"222", "202"}}});
    const auto movie = DotMatrixWriter::movie({{"2222", "1111"}, {"0123", "3210"}});
    LogLines lines(log_dotmatrix);
    // Runs through each length from 0 to one byte short of the whole file, so the cut falls inside
    // the count, the glyph headers and the pixels in turn.
    for (size_t cut = 0; cut < font.size(); ++cut) {
        DotMatrixFont f(&device.ownedNodes, 1, 1, 0);
        std::vector<uint8_t> bytes(font.begin(), font.begin() + long(cut));
        lines.lines.clear();
        EXPECT_FALSE(loadFile(f, bytes, "cut.fnt")) << cut;
        // A glyph read completely before the cut must not stay behind in a font that failed to
        // load.
        EXPECT_EQ(f.glyphCount, 0);
        ASSERT_EQ(lines.lines.size(), 1u) << cut;
        EXPECT_NE(lines.lines[0].find("cut.fnt"), std::string::npos);
    }
    for (size_t cut = 0; cut < movie.size(); ++cut) {
        DotMatrixMovie m(&device.playingMovies, &device.idleMovies, &device.ownedNodes, 10);
        std::vector<uint8_t> bytes(movie.begin(), movie.begin() + long(cut));
        lines.lines.clear();
        EXPECT_FALSE(loadFile(m, bytes, "cut.mov")) << cut;
        EXPECT_EQ(m.frameCount, 0);
        ASSERT_EQ(lines.lines.size(), 1u) << cut;
        EXPECT_NE(lines.lines[0].find("cut.mov"), std::string::npos);
        // The movie is a local variable while the device's list lives on, so it has to be unlinked
        // before it goes out of scope. Otherwise the list would keep a pointer to a dead object.
        device.idleMovies.remNode(&m);
    }
    // These files end properly but claim more than they hold, for instance 60000 glyphs with one
    // following. 65535 x 65535 is 4294836225, too much for a signed 32-bit int, so the size check
    // itself is put to the test too.
    struct Lying {
        const char* what;
        std::vector<uint8_t> bytes;
        bool font;
    } lying[] = {
        {"glyph count beyond the bytes",
         DotMatrixWriter().u16(60000).u16('A').u16(1).u16(1).u16(1).u16(0).bytes, true},
        {"glyph size beyond the bytes",
         DotMatrixWriter().u16(1).u16('A').u16(1).u16(65535).u16(65535).u16(0).bytes, true},
        {"frame count beyond the bytes", DotMatrixWriter().u16(65535).u16(4).u16(1).u16(0).bytes, false},
        {"frame size beyond the bytes", DotMatrixWriter().u16(1).u16(65535).u16(65535).u16(0).bytes, false},
    };
    for (const Lying& l : lying) {
        lines.lines.clear();
        if (l.font) {
            DotMatrixFont f(&device.ownedNodes, 1, 1, 0);
            EXPECT_FALSE(loadFile(f, l.bytes)) << l.what;
        } else {
            DotMatrixMovie m(&device.playingMovies, &device.idleMovies, &device.ownedNodes, 10);
            EXPECT_FALSE(loadFile(m, l.bytes)) << l.what;
            device.idleMovies.remNode(&m);
        }
        EXPECT_EQ(lines.lines.size(), 1u) << l.what;
    }
}

TEST_F(Files, NamesThatLeaveTheFolderAreNotRegistered) {
    Qo::LoadRepository repository;
    device.loadRepository = &repository;
    device.pathPrefix = Qo::PureString("tables/t/dotmatrix/");
    const std::string longName(256, 'a');
    // The explicit length 3 keeps the zero byte inside the name. Built from the literal alone, the
    // string would end after the a.
    const std::string bad[] = {"../x.fnt", "a/../b", "..", "/etc/x", "a|b", "a\\b", std::string("a\0b", 3),
                               longName};
    for (const std::string& name : bad)
        device.createFont(Qo::ConstString(name.data(), int(name.size())), 1, 1, 0);
    EXPECT_EQ(repository.pending.getCount(), 0);
    // Two dots inside a file name are fine, as they only lead out of the folder when they are a
    // path part of their own.
    device.createFont(Qo::ConstString("fonts/a..b.fnt"), 1, 1, 0);
    device.createMovie(Qo::ConstString("intro.mov"), 10);
    ASSERT_EQ(repository.pending.getCount(), 2);
    // Prefix and name are joined as they stand, so the prefix has to bring its own closing slash.
    EXPECT_EQ(
        std::string(repository.pending[1]->name.getText(), size_t(repository.pending[1]->name.getLength())),
        "tables/t/dotmatrix/intro.mov");
}

} // namespace
