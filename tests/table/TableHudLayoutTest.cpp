// The HUD layout word and the pixel layout computed from it; the GUI node placement and the
// dot-matrix size a table shows.

#include "Table/TableHudLayout.h"

#include "App/DisplayManager.h"
#include "App/TableInfo.h"
#include "Qo/Transformable.h"
#include "Table/Table.h"

#include "TableDoubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tabletest::TestTable;
constexpr int hidden = TableHudLayoutData::hidden;

// Goes through all 65536 words. Bits outside storedBits are dropped, so the result is compared
// with the masked word; ASSERT stops at the first bad word instead of printing thousands of
// failures.
TEST(TableHudLayoutWord, EveryWordPacksBackToItsStoredBits) {
    for (unsigned w = 0; w < 0x10000; ++w) {
        TableHudLayout layout;
        layout.set((unsigned short)w);
        ASSERT_EQ(layout.get(), w & TableHudLayout::storedBits) << std::hex << w;
    }
}

TEST(TableHudLayoutWord, FieldsOfTheDefaultAndOfAWordWithUnstoredBits) {
    TableHudLayout layout;
    // 0x6010 has bits 4, 13 and 14 set. Kind takes bits 0 to 2 and size bits 3 and 4, so bit 4
    // alone gives size 2; the 262 in the scale is the width of a size 2 display.
    layout.set(0x6010);
    EXPECT_EQ(layout.kind, 0);
    EXPECT_EQ(layout.size, 2);
    EXPECT_EQ(layout.pipMode, 2);
    EXPECT_EQ(layout.pipFrameMode, 0);
    EXPECT_EQ(layout.bit9, 0);
    EXPECT_EQ(layout.bit14, 1);
    EXPECT_FLOAT_EQ(layout.multiScale(), 262.0f / 512);

    // Bits 5 to 8 are not stored: 0x1A5 keeps kind 5 and size 0 only.
    layout.set(0x1A5);
    EXPECT_EQ(layout.kind, 5);
    EXPECT_EQ(layout.size, 0);
    EXPECT_EQ(layout.bit9, 0);
    EXPECT_EQ(layout.get(), 0x005);
    int x = 7, y = 9;
    layout.rotate(1, 2, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
}

// Lays out one word and returns the pixels. With a width of 0 the height is replaced too, so a
// test with its own screen must set the width. The safe frame counts in half percents per side: 2
// and 4 on 1024 x 768 give 1024 * 2 / 200 = 10 and 768 * 4 / 200 = 15.
TableHudLayoutData layoutOf(unsigned short word, TableRenderTarget target = TableRenderTarget_Display,
                            TableHudLayoutInputs in = TableHudLayoutInputs(), int safeX = 0, int safeY = 0) {
    if (in.width == 0) {
        in.width = 1024;
        in.height = 768;
    }
    TableHudLayout layout;
    layout.set(word);
    layout.safeFrameX = safeX;
    layout.safeFrameY = safeY;
    TableHudLayoutData data;
    layout.get(data, target, in);
    return data;
}

TEST(TableHudLayoutPixels, TheDisplayGoesToTheCornerOfItsKind) {
    TableHudLayoutInputs in;
    in.width = 320;
    in.height = 240;
    // Safe frame (0, 0), kind 2, size 1 at scale 256: the left edge 134 px from the right.
    EXPECT_EQ(layoutOf(2 | 1 << 3, TableRenderTarget_Display, in).dmdX, 320 - 134);

    // Kinds 0, 1 and 2 are top left, centre and right; 3 and 4 are bottom left and right. Sizes 1,
    // 2 and 3 are 134, 262 and 390 px wide, and the centred case lands at (10 + 1014 - 134) / 2 =
    // 445.
    struct Case {
        int kind, size;
        int x, y; // on 1024 x 768 with the safe frame (2, 4): L 10, T 15, R 1014, B 753
    } cases[] = {
        {0, 1, 10, 15},        {2, 2, 1014 - 262, 15},
        {3, 3, 10, 753 - 102}, {4, 1, 1014 - 134, 753 - 38},
        {5, 2, 10, 15}, // stored kinds 5 to 7 lay out as kind 0
        {7, 1, 10, 15},        {1, 1, (10 + 1014 - 134) / 2, 15},
    };
    for (const Case& c : cases) {
        const TableHudLayoutData d = layoutOf((unsigned short)(c.kind | c.size << 3),
                                              TableRenderTarget_Display, TableHudLayoutInputs(), 2, 4);
        EXPECT_EQ(d.dmdX, c.x) << c.kind << " " << c.size;
        EXPECT_EQ(d.dmdY, c.y) << c.kind << " " << c.size;
    }
    EXPECT_EQ(layoutOf(0).dmdX, hidden); // size 0: no display

    // A top-centre display wide enough to reach the icons moves left of them.
    TableHudLayoutInputs narrow;
    // Centred at 390 px wide, the display would start at (800 - 390) / 2 = 205 and end at 595. The
    // checks want 10 px free before the third icon and no shift past the left edge.
    narrow.width = 800;
    narrow.height = 400;
    const TableHudLayoutData d = layoutOf(1 | 3 << 3, TableRenderTarget_Display, narrow);
    EXPECT_LE(d.dmdX + 390, d.thirdX - 10);
    EXPECT_GE(d.dmdX, 0);
}

// The limit depends on the size asked for: 3 still gives 2 at 1000 px, while 2 drops to 1 already
// at 1023. A size of 0 stays 0 despite the floor of 1, and a 0 x 0 screen leaves the size as
// asked.
TEST(TableHudLayoutPixels, ASmallScreenShowsTheLargestSizeWithinItsShareAtLeastSizeOne) {
    struct Case {
        int size, width, height, shown;
    } cases[] = {
        {2, 1024, 768, 2}, {3, 1280, 720, 3}, {3, 1920, 1080, 3}, {2, 1023, 768, 1}, {3, 1000, 768, 2},
        {2, 800, 600, 1},  {3, 800, 600, 2},  {2, 640, 360, 1},   {2, 320, 240, 1},  {3, 320, 240, 1},
        {1, 320, 240, 1},  {0, 320, 240, 0},  {2, 0, 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableHudLayout::sizeOnScreen(c.size, c.width, c.height), c.shown)
            << c.size << " on " << c.width << "x" << c.height;
}

TEST(TableHudLayoutPixels, TheDisplayFlagLimitsAndHidesTheDisplay) {
    TableHudLayoutInputs in;
    in.dotMatrixVisible = false;
    EXPECT_EQ(layoutOf(0 | 3 << 3, TableRenderTarget_Display, in).dmdX, hidden);
    in.dotMatrixVisible = true;
    in.screenScale = 2; // the display grows by 20 on such a screen
    EXPECT_EQ(layoutOf(3 | 1 << 3, TableRenderTarget_Display, in).dmdY, 768 - 38 - 20);
    // Back to 1 so that the extra 20 px stay out of the next checks. guiScale counts in 256ths:
    // 512 doubles the 134 px display to 268 and the 74 px icon to 148.
    in.screenScale = 1;
    in.guiScale = 512;
    EXPECT_EQ(layoutOf(2 | 1 << 3, TableRenderTarget_Display, in).dmdX, 1024 - 268);
    EXPECT_EQ(layoutOf(2 | 1 << 3, TableRenderTarget_Display, in).pauseX, 1024 - 148);
}

// The left half pulls the right margin in, so the display goes from 890 to 378. The right half
// moves only the left margin, so the pause icon stays; that check also needs pauseX to be equal
// for kinds 0 and 2.
TEST(TableHudLayoutPixels, HalvesMoveTheRightOrLeftMarginByHalfTheWidth) {
    const TableHudLayoutData whole = layoutOf(2 | 1 << 3);
    const TableHudLayoutData left = layoutOf(2 | 1 << 3, TableRenderTarget_Left);
    EXPECT_EQ(left.dmdX, whole.dmdX - 512);
    EXPECT_EQ(left.pauseX, whole.pauseX - 512);
    const TableHudLayoutData right = layoutOf(0 | 1 << 3, TableRenderTarget_Right);
    EXPECT_EQ(right.dmdX, 512);
    EXPECT_EQ(right.pauseX, whole.pauseX);
}

TEST(TableHudLayoutPixels, LaunchAndNudgeButtonsFollowTheSettingAndTheDisplayRow) {
    // Positions 4 and 3 are bottom and top centre, 1 is left, 0 and 2 are right. The side ones
    // stand an icon and 20 px in from the margin: 1014 - 74 - 20 = 920.
    struct Case {
        int launch;
        int x, y; // display at the top; safe frame (2, 4): L 10, T 15, R 1014, B 753; icon 74
    } cases[] = {
        {4, 512, 753 - 74},       {3, 512, 15 + 74}, {1, 10 + 74 + 20, 394},
        {0, 1014 - 74 - 20, 394}, {2, 920, 394},
    };
    for (const Case& c : cases) {
        TableHudLayoutInputs in;
        in.launchButtonPos = c.launch;
        in.touchNudgeFlags = 3;
        const TableHudLayoutData top = layoutOf(0 | 1 << 3, TableRenderTarget_Display, in, 2, 4);
        EXPECT_EQ(top.launchX, c.x) << c.launch;
        EXPECT_EQ(top.launchY, c.y) << c.launch;
        EXPECT_EQ(top.nudgeLeftX, 10 + 170);
        EXPECT_EQ(top.nudgeRightX, 1014 - 170);
        EXPECT_EQ(top.nudgeLeftY, 753 - 80);
        // Kinds 3 and 4 put the display in the bottom row. The nudge buttons then go to the top,
        // from y 673 to 169, and each launch position rises by 20, for example from 679 to 659.
        for (int kind : {3, 4}) {
            const TableHudLayoutData bottom =
                layoutOf((unsigned short)(kind | 1 << 3), TableRenderTarget_Display, in, 2, 4);
            EXPECT_EQ(bottom.nudgeLeftY, 15 + 74 + 80) << kind;
            EXPECT_EQ(bottom.nudgeRightY, 15 + 74 + 80) << kind;
            EXPECT_EQ(bottom.launchY, c.y - 20) << kind;
        }
    }
    TableHudLayoutInputs leftOnly;
    // Bit 0 stands for the left nudge button; the 3 used above turns on both.
    leftOnly.touchNudgeFlags = 1;
    const TableHudLayoutData d = layoutOf(0, TableRenderTarget_Display, leftOnly);
    EXPECT_NE(d.nudgeLeftX, hidden);
    EXPECT_EQ(d.nudgeRightX, hidden);
    // Touch-nudge buttons keep the display off the corner.
    EXPECT_EQ(layoutOf(0 | 1 << 3, TableRenderTarget_Display, leftOnly).dmdX, 100);
}

// Sweeps 1536 combinations. Launch position 2 is left out because the test above gives it the same
// place as 0.
TEST(TableHudLayoutPixels, EveryShownElementStaysInsideTheSafeFrame) {
    for (int target = 0; target < 3; ++target)
        for (int kind = 0; kind < 8; ++kind)
            for (int size = 0; size < 4; ++size)
                for (int launch : {0, 1, 3, 4})
                    for (unsigned nudge : {0u, 3u})
                        for (int safe : {0, 5}) {
                            TableHudLayoutInputs in;
                            in.width = 1920;
                            in.height = 1080;
                            in.launchButtonPos = launch;
                            in.touchNudgeFlags = nudge;
                            const int L0 = 1920 * safe / 200, T = 1080 * safe / 200;
                            // Target 1 is the left half and 2 the right. With safe 5 the side
                            // margin is 48 px, so the left half ends at 1920 - 48 - 960 = 912 and
                            // the right half starts at 1008.
                            const int L = target == 2 ? L0 + 960 : L0;
                            const int R = target == 1 ? 1920 - L0 - 960 : 1920 - L0;
                            const int B = 1080 - T;
                            const TableHudLayoutData d = layoutOf((unsigned short)(kind | size << 3),
                                                                  TableRenderTarget(target), in, safe, safe);
                            auto inside = [&](int x, int y, int w, int h, const char* what) {
                                if (x == hidden)
                                    return;
                                EXPECT_TRUE(x >= L && x + w <= R && y >= T && y + h <= B)
                                    << what << " target " << target << " kind " << kind << " size " << size
                                    << " launch " << launch << " at " << x << "," << y;
                            };
                            inside(d.dmdX, d.dmdY, TableHudLayout::dmdWidth[size],
                                   TableHudLayout::dmdHeight[size], "display");
                            inside(d.camX, d.camY, 74, 74, "camera icon");
                            inside(d.pauseX, d.pauseY, 74, 74, "pause icon");
                            inside(d.thirdX, d.thirdY, 74, 74, "third icon");
                            // Launch and nudge buttons are checked as points, without their
                            // extent, unlike the display and the icons.
                            inside(d.launchX, d.launchY, 0, 0, "launch");
                            inside(d.nudgeLeftX, d.nudgeLeftY, 0, 0, "left nudge");
                            inside(d.nudgeRightX, d.nudgeRightY, 0, 0, "right nudge");
                        }
}

// ---- placing GUI nodes and the dot-matrix size ----

class TableGuiPlacement : public ::testing::Test {
protected:
    TableInfo info;
    // displayManager outlives the test, so its size is saved when the fixture is built and put
    // back afterwards; otherwise later tests would run with the screen set here.
    int savedWidth = displayManager.width, savedHeight = displayManager.height;
    void TearDown() override {
        displayManager.width = savedWidth;
        displayManager.height = savedHeight;
    }
};

TEST_F(TableGuiPlacement, SetPosWritesTheGuiPlaneMatrixOrHidesTheNode) {
    // The scale follows from the screen width: 320 px gives 256, so k is 1, and 2048 px gives 512,
    // so k is 2.
    for (int scale : {256, 512}) {
        displayManager.width = scale == 256 ? 320 : 2048;
        displayManager.height = 240;
        const float k = float(scale) / 256;
        Qo::Fp::Transformable node;
        node.visible = false;
        Table::setPos(1.6f, 1.2f, &node, 40, 30, 0.5f, 2.0f);
        EXPECT_TRUE(node.visible);
        // The node lies in the plane x = 0: its local x maps to -z and its local z to +y, both
        // stretched by k. The last row is the position; the offsets 40 and 30 count in hundredths,
        // taking off 0.4 and 0.3, and k does not touch them.
        const float want[16] = {0, 0,        -k * 0.5f, 0, -1, 0,           0,           0,
                                0, k * 2.0f, 0,         0, 0,  1.2f - 0.3f, 1.6f - 0.4f, 1};
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(node.local.m[i], want[i]) << i;
        EXPECT_TRUE(node.dirtyFlags & Qo::Fp::Space::dirtyWorldMatrix);

        Table::setPos(1.6f, 1.2f, &node, -(1 << 29), 30, 1, 1); // just above the marker: shown
        EXPECT_TRUE(node.visible);
        Table::setPos(1.6f, 1.2f, &node, -(1 << 29) - 1, 30, 1, 1);
        EXPECT_FALSE(node.visible);
        EXPECT_FLOAT_EQ(node.local.m[13], 1.2f - 0.3f); // the matrix stays
        Table::setPos(1.6f, 1.2f, nullptr, 0, 0, 1, 1);
    }
}

TEST_F(TableGuiPlacement, TheDotMatrixSizeShown) {
    TestTable table(&info);
    // In menu mode 0 the size comes from the layout word, and a display that is not visible caps
    // it at 2. In the other modes tried the menu's own size is returned as it is, even 0 or with
    // the display not visible.
    struct Case {
        int size;
        bool visible;
        int menuMode, menuSize;
        int want;
    } cases[] = {
        {3, true, 0, 3, 3}, {3, false, 0, 3, 2}, {2, false, 0, 3, 2}, {0, true, 0, 3, 0},
        {1, true, 1, 3, 3}, {3, false, 2, 0, 0}, {0, true, 3, 1, 1},
    };
    for (const Case& c : cases) {
        table.hudLayoutWord = 0x6000u | unsigned(c.size) << 3;
        table.dotMatrixVisible = c.visible;
        table.operatorMenuMode = c.menuMode;
        table.operatorMenuDmdSize = c.menuSize;
        EXPECT_EQ(table.GetDMSize(), c.want) << c.size << " " << c.visible << " " << c.menuMode;
    }
}

} // namespace
