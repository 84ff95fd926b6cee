// Drawing images and texts into the present buffer: clipping, transparency, the byte fast
// path against the dot rule, and a laid-out text against a golden frame.

#include "DotMatrixFixtures.h"
#include "support/DotBuffer.h"

#include <climits>
#include <random>

using namespace qotest;

namespace {

// Draws images and texts into the present buffer of a DotMatrixDevice, 128 dots wide and 32 high
// with one byte per dot, and reads the result back. The fixture clears the buffer to 0 before a
// test, so the helpers can tell drawn dots from background by value: one dot, the columns of a
// row, or the number of non-zero dots. In the images 3 leaves the buffer as it is, while 0, 1 and
// 2 replace what is there. One test runs a second device beside the first, drawing dot by dot, as
// the rule to compare with.
class Draw : public DotMatrixTest {
protected:
    DotMatrixDevice device;
    void SetUp() override { device.clearPresentBuffer(0); }
    // Rows follow each other 128 bytes apart, so dot(3, 1) reads byte 131. The range is not
    // checked: x must stay within 0 to 127 and y within 0 to 31.
    int dot(int x, int y) const { return device.presentBuffer[y * 128 + x]; }
    // The columns of row y holding value v.
    std::vector<int> columns(int y, int v) const {
        std::vector<int> out;
        for (int x = 0; x < 128; ++x)
            if (dot(x, y) == v)
                out.push_back(x);
        return out;
    }
    // Counts over all 128 x 32 = 4096 dots, so a dot drawn in a wrong place shows up even when the
    // row under test looks right. This needs a buffer cleared to 0.
    int countNonZero() const {
        int n = 0;
        for (int i = 0; i < 4096; ++i)
            n += device.presentBuffer[i] != 0;
        return n;
    }
};

TEST_F(Draw, ClipCasesPlaceAndCutTheImage) {
    auto wide = plainImage({"2222", "2222"});
    auto square = plainImage({"2222", "2222", "2222", "2222"});
    struct Case {
        const char* what;
        DotMatrixImage* image;
        int x, y, clipX, clipY, clipW, clipH;
        std::vector<int> row0; // columns full in the image's first visible row
        int full;              // dots full in all
    } cases[] = {
        {"x -2 shows the two right columns", wide.get(), -2, 0, 0, 0, 128, 32, {0, 1}, 4},
        {"x 127 shows the first column", wide.get(), 127, 0, 0, 0, 128, 32, {127}, 2},
        {"clip -10 / 20 covers columns 0 to 9", square.get(), 8, 0, -10, 0, 20, 32, {8, 9}, 8},
        {"clip width 0", wide.get(), 0, 0, 0, 0, 0, 32, {}, 0},
        {"clip height 0", wide.get(), 0, 0, 0, 0, 128, 0, {}, 0},
        {"clip right of the display", wide.get(), 0, 0, 128, 0, 10, 32, {}, 0},
        {"clip below the display", wide.get(), 0, 0, 0, 32, 128, 10, {}, 0},
        {"clip left of the display", wide.get(), 0, 0, -20, 0, 20, 32, {}, 0},
    };
    // Clearing for each case keeps the dots of the previous one out of the count. The clip from
    // -10 with width 20 ends before column 10, so the square at x 8 keeps columns 8 and 9 in its 4
    // rows, 8 dots in all.
    for (const Case& c : cases) {
        device.clearPresentBuffer(0);
        device.drawImage(c.image, c.x, c.y, c.clipX, c.clipY, c.clipW, c.clipH);
        EXPECT_EQ(columns(0, 2), c.row0) << c.what;
        EXPECT_EQ(countNonZero(), c.full) << c.what;
    }
    device.clearPresentBuffer(0);
    // The second image row would fall on row 32, whose first byte is index 4096, one past the last
    // dot.
    device.drawImage(wide.get(), 0, 31, 0, 0, 128, 32);
    EXPECT_EQ(columns(31, 2), (std::vector<int>{0, 1, 2, 3})) << "y 31 shows exactly the first row";
    EXPECT_EQ(countNonZero(), 4);
}

TEST_F(Draw, TransparentDotsKeepTheBufferAndDarkOnesOverwrite) {
    // The background is 1 here because on 0 a transparent dot and a dark one would look the same.
    // Row 3032 over 1 gives 1, 0, 1, 2.
    device.clearPresentBuffer(1);
    auto image = plainImage({"3032", "1333"});
    device.drawImage(image.get(), 0, 0, 0, 0, 128, 32);
    EXPECT_EQ((std::vector<int>{dot(0, 0), dot(1, 0), dot(2, 0), dot(3, 0)}), (std::vector<int>{1, 0, 1, 2}));
    EXPECT_EQ((std::vector<int>{dot(0, 1), dot(1, 1)}), (std::vector<int>{1, 1}));
}

TEST_F(Draw, ExtremePositionsAndClipsDrawNothing) {
    auto image = plainImage({"2222", "2222"});
    // With INT_MAX as position even the image's width of 4 makes a sum that no longer fits an int,
    // so the pairs exercise the clip arithmetic. Some calls do draw, such as the image at 0, 0
    // with a clip of 1000000 by 1000000, hence the clearing before dots are counted.
    const int extremes[] = {INT_MIN, INT_MIN + 1, -1000000, 1000000, INT_MAX - 1, INT_MAX};
    for (int a : extremes) {
        for (int b : extremes) {
            device.drawImage(image.get(), a, b, 0, 0, 128, 32);
            device.drawImage(image.get(), 0, 0, a, b, 128, 32);
            device.drawImage(image.get(), 0, 0, 0, 0, a, b);
            device.drawImage(image.get(), a, 0, b, 0, a, 32);
        }
    }
    // INT_MAX-wide clips from the left edge are display-wide: only those draw.
    device.clearPresentBuffer(0);
    // A clip from INT_MIN with width INT_MAX ends at -1, still left of and above the display.
    device.drawImage(image.get(), INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    device.drawImage(image.get(), INT_MAX, INT_MAX, 0, 0, INT_MAX, INT_MAX);
    EXPECT_EQ(countNonZero(), 0);
    device.drawImage(image.get(), 5, 5, 0, 0, INT_MAX, INT_MAX);
    EXPECT_EQ(countNonZero(), 8);
}

TEST_F(Draw, BytePathEqualsTheDotRule) {
    // The standard fixes the sequence of mt19937 for a seed, so a round number in a failure
    // message leads back to the same image and clip.
    std::mt19937 random(20261214);
    DotMatrixDevice reference;
    for (int round = 0; round < 400; ++round) {
        const int w = 1 + int(random() % 40), h = 1 + int(random() % 12);
        DotRows rows(size_t(h), std::string(size_t(w), '0'));
        const int mode = int(random() % 3); // random values, mostly opaque, mostly transparent
        for (auto& row : rows)
            for (char& c : row) {
                // Mode 0 spreads the four values evenly. Mode 1 makes one dot in eight
                // transparent, mode 2 six in eight, with the rest 0 or 1.
                const unsigned r = random() % 8;
                c = char('0' + (mode == 0 ? r % 4 : mode == 1 ? (r < 7 ? r % 3 : 3) : (r < 6 ? 3 : r % 3)));
            }
        DotMatrixWriter writer;
        writer.image(rows, true); // every value stored
        auto image = std::make_unique<DotMatrixImage>();
        image->border = -1;
        // A plain record stores floor(wh / 4) bytes; read the full one as a plain image.
        Qo::MemoryInputStream stream(writer.bytes.data(), int(writer.bytes.size()));
        ASSERT_TRUE(image->loadableLoad(Qo::PureString("random"), stream, nullptr));
        // Positions run from -40 to 129 and -10 to 39, so images hang over each edge or miss the
        // display. Clips start at -20 to 139 and -6 to 37, and their width and height can be 0.
        const int x = int(random() % 170) - 40, y = int(random() % 50) - 10;
        const int cx = int(random() % 160) - 20, cy = int(random() % 44) - 6;
        const int cw = int(random() % 160), ch = int(random() % 40);
        // Both buffers get the same background, 0, 1 or 2 in turn, which shows through wherever a
        // dot is transparent or clipped.
        device.clearPresentBuffer(round % 3);
        reference.clearPresentBuffer(round % 3);
        device.drawImage(image.get(), x, y, cx, cy, cw, ch);
        reference.drawImageByDots(image.get(), x, y, cx, cy, cw, ch);
        ASSERT_EQ(DotBuffer::rows(device.presentBuffer), DotBuffer::rows(reference.presentBuffer))
            << "round " << round << " image " << w << "x" << h << " at " << x << "," << y << " clip " << cx
            << "," << cy << " " << cw << "x" << ch;
    }
}

TEST_F(Draw, TextPutsTheGlyphsOwnDotsAtThePosition) {
    const std::vector<DotGlyph> glyphs = {
        {'B', 5, {"22223", "23332", "22223", "23332", "22223"}},
        {'A', 5, {"32223", "23332", "22222", "23332", "23332"}},
    };
    DotMatrixFont font(&device.ownedNodes, 1, 3, 1);
    ASSERT_TRUE(loadFile(font, DotMatrixWriter::font(glyphs)));
    DotMatrixText text;
    const auto units = ucs2("A B");
    font.getText(text, Qo::PureUcs2(units.data(), int(units.size())));
    device.drawText(text, 2, 1, 0, 0, 128, 32);
    // The position is that of the glyph's own dots, with the margin outside it. A's top row 32223
    // starts at x 2, so its first 2 lands on x 3, and the transparent dot at x 2 takes the outline
    // value 1.
    EXPECT_EQ(dot(3, 1), 2) << "A's first own dot in its top row";
    EXPECT_EQ(dot(2, 1), 1) << "outlined";
    EXPECT_TRUE(DotBuffer::matchesGolden(device.presentBuffer,
                                         std::string(QO_DOTMATRIX_GOLDENS) + "/text_A_B.txt", "text_A_B"));
}

} // namespace
