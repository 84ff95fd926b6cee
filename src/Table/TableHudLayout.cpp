/*
 * Turns the packed layout word into fields and the fields into pixel positions. The word goes
 * through set(), after which the caller may replace the kind and size and adds the safe frame; the
 * pixel get() then works from those fields and its inputs alone. It first finds the usable
 * rectangle, then places icons, display and buttons against its edges, so later steps rely on the
 * margins and icon positions worked out before them.
 */
#include "Table/TableHudLayout.h"

#include <algorithm>

int launchButtonPos = 0;

// Bits outside storedBits are dropped and the safe frame is left alone. For example 0x1A gives
// kind 2 and size 3.
void TableHudLayout::set(unsigned short word) {
    kind = int32_t(word & 7);
    size = int32_t((word >> 3) & 3);
    bit9 = int32_t((word >> 9) & 1);
    pipFrameMode = int32_t((word >> 10) & 3);
    pipMode = int32_t((word >> 12) & 3);
    bit14 = int32_t((word >> 14) & 1);
}

// Each field is masked to its width, so a kind of -1 is packed as 7 and does not come back as -1.
unsigned short TableHudLayout::get() const {
    const unsigned word = (unsigned(kind) & 7) | (unsigned(size) & 3) << 3 | (unsigned(bit9) & 1) << 9 |
                          (unsigned(pipFrameMode) & 3) << 10 | (unsigned(pipMode) & 3) << 12 |
                          (unsigned(bit14) & 1) << 14;
    return (unsigned short)(word & 0xFFFF);
}

float TableHudLayout::multiScale() const {
    const int s = size >= 0 && size <= 3 ? size : 0;
    return float(dmdWidth[s]) / 512.0f;
}

// On 800 x 480 the height is the tighter side: the share is 480/720 of 390, or 260 pixels, so size
// 3 passes over size 2 (262 wide) and ends at 1.
int TableHudLayout::sizeOnScreen(int size, int width, int height) {
    if (size <= 1 || size > 3 || width <= 0 || height <= 0)
        return size;
    // The chosen size's width times the screen's share of the reference, in 64-bit.
    const long long share = (long long)dmdWidth[size] *
                            std::min((long long)width * referenceHeight, (long long)height * referenceWidth);
    const long long reference = (long long)referenceWidth * referenceHeight;
    int shown = size;
    // Both sides are multiplied out instead of divided, so no rounding can tip the comparison.
    while (shown > 1 && (long long)dmdWidth[shown] * reference > share)
        --shown;
    return shown;
}

void TableHudLayout::get(TableHudLayoutData& out, TableRenderTarget target,
                         const TableHudLayoutInputs& in) const {
    // Starting from the defaults keeps whatever is not placed below hidden.
    out = TableHudLayoutData();
    const int W = in.width, H = in.height;
    const int g = in.guiScale;
    // The safe frame is a percentage of the whole side, split between both edges: 10 on a width of
    // 1000 leaves 50 pixels left and right.
    int L = W * safeFrameX / 200;
    const int T = H * safeFrameY / 200;
    int R = W - L;
    const int B = H - T;
    // The margins are already in L and R, so each half keeps one at the split too: with W 1000 and
    // L 50 the halves run 50 to 450 and 550 to 950.
    if (target == TableRenderTarget_Left)
        R -= W / 2;
    else if (target == TableRenderTarget_Right)
        L += W / 2;
    const int midX = (L + R) / 2;
    const int midY = (T + B) / 2;

    // The display: size 3 needs the table's display flag, and shows only while it is on.
    int F = size >= 0 && size <= 3 ? size : 0;
    if (F == 3 && !in.dotMatrixVisible)
        F = 2;
    const bool shown = in.dotMatrixVisible && F != 0;
    const int Wd = dmdWidth[F] * g / 256;
    int Hd = dmdHeight[F] * g / 256;
    if (in.screenScale == 2)
        Hd += 20;
    const int icon = 74 * g / 256;
    // Any nudge flag, left or right, moves the corner displays inwards.
    const int inset = in.touchNudgeFlags ? 100 * g / 256 : 0;

    // Icons along the top right.
    out.pauseX = R - icon;
    out.pauseY = T;
    out.camX = R - icon - icon - 10;
    out.camY = T;
    out.thirdX = out.camX - icon - 10;
    out.thirdY = T;

    // Picture-in-picture window and its frame.
    out.pipX = R - 330;
    out.pipHiddenY = -220;
    out.pipShownY = T;
    if (pipFrameMode == 1 || pipFrameMode == 2) {
        const int fw = pipFrameMode == 1 ? 100 : 200;
        const int fh = pipFrameMode == 1 ? 72 : 144;
        out.pipFrame[0] = R - fw;
        out.pipFrame[1] = B - fh;
        out.pipFrame[2] = fw;
        out.pipFrame[3] = fh;
    }

    // The display by kind; stored kinds 5 to 7 lay out as kind 0.
    const int k = kind >= -1 && kind <= 4 ? kind : 0;
    const bool atBottom = k == 3 || k == 4;
    if (shown) {
        switch (k) {
        case -1:
            out.dmdX = (L + R - Wd) / 2;
            out.dmdY = (T + B - Hd) / 2;
            break;
        case 1:
            out.dmdX = (L + R - Wd) / 2;
            out.dmdY = T;
            // At width 800, no margins and GUI scale 256, a size 3 display would span 205 to 595;
            // the third icon is at 558, so the display moves to 158.
            if (out.dmdX + Wd > out.thirdX - 10) {
                out.dmdX = out.thirdX - 10 - Wd;
                if (out.dmdX < L)
                    out.dmdX = L;
            }
            break;
        case 2:
            out.dmdX = R - Wd - inset;
            out.dmdY = T;
            break;
        case 3:
            out.dmdX = L + inset;
            out.dmdY = B - Hd - inset;
            break;
        case 4:
            out.dmdX = R - Wd - inset;
            out.dmdY = B - Hd - inset;
            break;
        default:
            out.dmdX = L + inset;
            out.dmdY = T;
            break;
        }
        out.multiX = out.dmdX;
        out.multiY = out.dmdY;
        out.multiSecondRowY = out.dmdY + Hd;
        out.multiTextX = out.dmdX;
        out.multiTextY = out.dmdY;
    }

    // Launch button by the setting; up by 20 while the display is at the bottom.
    switch (in.launchButtonPos) {
    case 4:
        out.launchX = midX;
        out.launchY = B - icon;
        break;
    case 3:
        out.launchX = midX;
        out.launchY = T + icon;
        break;
    case 1:
        out.launchX = L + icon + 20;
        out.launchY = H / 2 + 10;
        break;
    default:
        out.launchX = R - icon - 20;
        out.launchY = H / 2 + 10;
        break;
    }
    // This follows the kind alone, so the buttons change places even while the display is not
    // shown.
    const int nudgeY = atBottom ? T + icon + 80 : B - 80;
    if (atBottom)
        out.launchY -= 20;
    if (in.touchNudgeFlags & 1) {
        out.nudgeLeftX = L + 170;
        out.nudgeLeftY = nudgeY;
    }
    if (in.touchNudgeFlags & 2) {
        out.nudgeRightX = R - 170;
        out.nudgeRightY = nudgeY;
    }

    out.panelX[0] = L, out.panelY[0] = T;
    out.panelX[1] = R, out.panelY[1] = T;
    out.panelX[2] = L, out.panelY[2] = B;
    out.panelX[3] = R, out.panelY[3] = B;

    out.notice[0] = L;
    // With the top row free of the display the notice only has to clear the icons.
    out.notice[1] = atBottom || !shown ? T + icon + 10 : out.dmdY + Hd + 10;
    out.notice[2] = R - L;
    out.notice[3] = 60;

    out.centre[0] = midX;
    out.centre[1] = midY;
    out.centre[2] = (R - L) / 2;
    out.centre[3] = (B - T) / 2;
}
