#pragma once

// The player's packed HUD layout word and the pixel layout of the table GUI computed from it:
// where the dot-matrix display, the icons, the launch and nudge buttons, the picture-in-picture
// window and the hot-seat markers go on the screen (origin top left, y down).
//
// Positions chosen here where only the rules are fixed (every element inside the safe-frame
// margins, icons of 74 scaled pixels, the display at the corner or centre the kind names):
// - the third icon sits left of the camera icon with the same 10-pixel gap;
// - the launch button's and the centre marks' middle is the middle of the usable area (the
//   screen's middle on the whole display);
// - a top-centre display that would reach under the icons moves left of the third icon,
//   never past the left margin;
// - the player-panel anchors are the four corners of the usable area;
// - the notice area spans the usable width below the display's row, 60 pixels high;
// - the picture-in-picture frame is the window's rectangle grown by the frame mode's border;
// - the hot-seat reference point and the multi-player text plane are at the display;
// - on a screen smaller than the one the sizes are made for, the display steps down to the
//   largest size no wider than its share of that screen (at least size 1), so that it keeps to
//   the corner beside or above the playfield; its dots stay whole texels (nearest filtering).

#include <cstdint>

// Which part of the display a table draws into: the whole display, or one half of the local
// split screen.
enum TableRenderTarget {
    TableRenderTarget_Display = 0,
    TableRenderTarget_Left = 1,
    TableRenderTarget_Right = 2
};

// The launch-button position setting of the game screens: 1 left, 3 top, 4 bottom, any other
// value right.
extern int launchButtonPos;

struct TableHudLayoutData {
    static constexpr int hidden = -(1 << 30);

    int dmdX = hidden, dmdY = 0;
    int pipX = hidden, pipHiddenY = 0, pipShownY = 0;
    int pipFrame[4] = {hidden, 0, 0, 0}; // x, y, width, height
    int multiX = hidden, multiY = 0, multiSecondRowY = 0;
    int panelX[4] = {}; // top left, top right, bottom left, bottom right
    int panelY[4] = {};
    int multiTextX = hidden, multiTextY = 0;
    int notice[4] = {}; // x, y, width, height
    int camX = hidden, camY = 0;
    int pauseX = hidden, pauseY = 0;
    int launchX = hidden, launchY = 0;
    int thirdX = hidden, thirdY = 0;
    int nudgeLeftX = hidden, nudgeLeftY = 0;
    int nudgeRightX = hidden, nudgeRightY = 0;
    int centre[4] = {}; // x, y of the centre; half width, half height of the usable area
};

// What the pixel layout needs besides the word.
struct TableHudLayoutInputs {
    int width = 0, height = 0; // the display
    int guiScale = 256;        // DisplayManager::tableGuiScale
    int screenScale = 1;       // the screen's point scale (2: the display grows by 20)
    bool dotMatrixVisible = true;
    bool pipOn = false;
    bool multi = false;
    int gameType = 0;
    int playerCount = 1;
    bool operatorMenuLayer = false;
    unsigned touchNudgeFlags = 0; // bit 0 left, bit 1 right
    int launchButtonPos = 0;
};

class TableHudLayout {
public:
    // Pixel width and height of each dot-matrix size at a GUI scale of 256.
    static constexpr int dmdWidth[4] = {0, 134, 262, 390};
    static constexpr int dmdHeight[4] = {0, 38, 70, 102};
    // The screen the sizes are made for: 1024 pixels across, and the 720 lines of the smallest
    // wide screens that show them whole.
    static constexpr int referenceWidth = 1024, referenceHeight = 720;
    // The size shown for a chosen size on a screen of width x height.
    static int sizeOnScreen(int size, int width, int height);
    // The word bits set() keeps.
    static constexpr unsigned storedBits = 0x7E1F;

    int32_t safeFrameX = 0, safeFrameY = 0; // filled by the caller from the profile
    int32_t kind = 0;                       // bits 0-2; -1 centre (operator menu only)
    int32_t size = 0;                       // bits 3-4
    int32_t pipFrameMode = 0;               // bits 10-11
    int32_t pipMode = 0;                    // bits 12-13
    int32_t bit9 = 0;
    int32_t bit14 = 0;

    void set(unsigned short word);
    unsigned short get() const;
    // The chosen size's width in texture pixels over 512.
    float multiScale() const;
    // No rotation in this system: the outputs stay as they are.
    void rotate(int, int, int&, int&) const {}
    void get(TableHudLayoutData& out, TableRenderTarget target, const TableHudLayoutInputs& in) const;
};
