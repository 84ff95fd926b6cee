/*
 * Draws the table and its GUI from state the rest of Table has prepared. render() puts the
 * smoothed camera on the table, refreshes the dot-matrix displays and draws the main scene, the
 * score pop-ups and the trophy scene. renderTableGui() computes the pixel layout, moves the GUI
 * nodes with setPos and draws the GUI scene over it. The two passes share the dot-matrix displays,
 * which render() refreshes and renderTableGui() only puts on another material. In split screen the
 * left half has to be rendered before the right, because the right one does not clear.
 */
#include "App/Controller.h"
#include "App/DisplayManager.h"
#include "App/ShellSeams.h"
#include "App/UserProfile.h"
#include "Qo/Camera.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Graphics.h"
#include "Qo/MultiStreamStaticMesh.h"
#include "Qo/Renderable.h"
#include "Qo/Scene.h"
#include "Qo/Transformable.h"
#include "Table/Table.h"

#include <cmath>

namespace {

constexpr float popupGrowth = 0.25f;
// At this age (1 - age) * 6 is 1, so the shrinking starts without a jump; the start and the factor
// 6 have to change together.
constexpr float popupShrinkFrom = 0.83333f;
// About half of TableHudLayoutData::hidden, so a hidden x still counts as hidden after small
// offsets have been added to it.
constexpr int hiddenBelow = -(1 << 29) - 1;

Qo::RenderFlags renderFlags(int mode, int second) {
    Qo::RenderFlags flags;
    flags.mode = mode;
    flags.reserved1 = second;
    return flags;
}

// Marks the node dirty only on a real change, and accepts null so callers need not check optional
// nodes.
void show(Qo::Fp::Space* node, bool visible) {
    if (node && node->visible != visible) {
        node->visible = visible;
        node->setDirty_(Qo::Fp::Space::dirtyVisibility);
    }
}

// Null also when the first camera is of another kind, so callers have to check.
Qo::Fp::PerspectiveCamera* firstPerspectiveCamera(Qo::Fp::Scene& scene) {
    if (scene.cameras.getCount() == 0)
        return nullptr;
    return dynamic_cast<Qo::Fp::PerspectiveCamera*>(scene.cameras[0]);
}

// A scene drawn with its own first camera draws nothing when its model has none.
void renderScene(Qo::Fp::Scene& scene, Qo::Graphics& graphics, const Qo::RenderFlags& flags) {
    if (!scene.camera && scene.activeCameraIndex >= scene.cameras.getCount())
        return;
    scene.render(graphics, flags);
}

// The big pop-up's quick overshoot: q(1) = 1.
float overshoot(float x) {
    // Starts at 0, is already about 2.39 at x = 0.25 and comes back to 1 at x = 1.
    return x * (x * (x * (x * -9.063612f + 34.273418f) + -42.356f) + 18.146194f);
}

// Index 11 is never returned, since its width serves as the gap between glyphs. A comma without a
// mesh of its own uses the full stop's, and -1 marks a character that takes no room.
int glyphOf(char c, bool hasComma) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c == '.')
        return 10;
    if (c == ',')
        return hasComma ? 12 : 10;
    return -1;
}

} // namespace

void Table::prerender() {
    Qo::GraphicsContext* context = displayManager.graphicsContext;
    if (!context)
        return;
    mainScene.updateOn(*context);
    trophyScene.updateOn(*context);
    guiScene.updateOn(*context);
}

void Table::render(TableRenderTarget target, float aspect, bool customViewport) {
    Qo::Graphics* graphics = displayManager.graphics;
    if (!graphics)
        return;
    const int half = target == TableRenderTarget_Left ? 1 : target == TableRenderTarget_Right ? 2 : 0;

    // Done once: levelState remembers that the flags are set, so the node lists are not walked
    // every frame.
    if (levelState != 2) {
        for (Qo::Fp::Space* node : lowNodes)
            node->renderFlags &= ~1u;
        for (Qo::Fp::Space* node : highNodes)
            node->renderFlags |= 1u;
        levelState = 2;
    }

    Qo::Fp::PerspectiveFrustum& lens = tableCamera.perspective;
    // A half is half as wide, so the vertical angle grows to keep about the same width of table in
    // view: for 0.6 radians tan(0.3) is 0.309, and half of tan(0.555) is 0.310.
    lens.setAspectRatio(aspect * (half != 0 ? 0.5f : 1.0f));
    lens.setVerticalFov(smoothedFov * (half != 0 ? 1.85f : 1.0f));
    // Passes the field of view and aspect just set back in, to change only the near and far
    // distances.
    lens.values.set(lens.values.fov, lens.values.aspect, smoothedNear, smoothedFar);
    tableCamera.local = smoothedCamera;
    tableCamera.setDirty_(Qo::Fp::Space::dirtyTransform);

    const int width = displayManager.width;
    const int height = displayManager.height;
    Qo::Fp::PerspectiveCamera* trophyCamera = firstPerspectiveCamera(trophyScene);
    if (trophyCamera && height > 0)
        trophyCamera->perspective.setAspectRatio(float(width) / float(height));

    for (int i = 0; i < displayCount; ++i) {
        if (!dotMatrixDisplays[i])
            continue;
        dotMatrixDisplays[i]->refresh(dotMatrixDevice.presentBuffer, dotMatrixDevice.palette);
        // Material 0 is kept for the size shown in the GUI, so display i goes on material i + 1.
        if (dotMatrixMaterials[i + 1])
            dotMatrixDisplays[i]->setOnMaterial(*dotMatrixMaterials[i + 1]);
    }

    // Keeps this node filling the view just in front of the camera. It is moved along the camera's
    // z axis to 1.0001 times the near distance, far enough not to be clipped, and its scale
    // follows that distance, so it covers the same share of the view whatever the near plane is.
    if (auto* stretch = dynamic_cast<Qo::Fp::Transformable*>(cameraStretchNode)) {
        Qo::Matrix_float m = tableCamera.currentWorldMatrix();
        const float d = -1.0001f * lens.values.near;
        for (int c = 0; c < 3; ++c)
            m.m[12 + c] += d * m.m[8 + c];
        const float sx = 20 * d / lens.values.sx;
        const float sy = 20 * d / lens.values.sy;
        for (int c = 0; c < 3; ++c) {
            m.m[c] *= sx;
            m.m[4 + c] *= sy;
        }
        stretch->setWorldMatrix(m);
    }

    if (trophyCamera) {
        trophyCamera->local = trophyCameraPose;
        trophyCamera->setDirty_(Qo::Fp::Space::dirtyTransform);
    }

    displayManager.setMainFrameBuffer();
    // Clearing for the right half would wipe the left half already drawn.
    if (half != 2)
        graphics->clear(3);
    float customAspect = aspect;
    // When no custom viewport is asked for, or the frame returns false, the viewport is the half
    // or the whole display.
    if (!customViewport || !Seams::current.guiFrame->setTableViewport(customAspect)) {
        if (half == 2)
            graphics->setViewport(width / 2, 0, width / 2, height);
        else if (half == 1)
            graphics->setViewport(0, 0, width / 2, height);
        else
            graphics->setViewport(0, 0, width, height);
    }

    // renderScores takes its axes from graphics->cameraWorld, so the table camera has to be set
    // before it and the trophy scene drawn after it.
    graphics->setCamera(tableCamera);
    mainScene.render(*graphics, renderFlags(0, 16));
    renderScores();
    renderScene(trophyScene, *graphics, renderFlags(0, 0));
}

// The index is not checked here; callers pass one from glyphOf that is not -1. An entry that is
// not a multi-stream static mesh draws nothing.
void Table::drawScoreGlyph(int glyph, const Qo::Matrix_float& model) {
    Qo::Graphics* graphics = displayManager.graphics;
    const auto* mesh = dynamic_cast<const Qo::MultiStreamStaticMesh*>(scoreGlyphs[glyph]);
    if (graphics && mesh)
        mesh->render(*graphics, model, Qo::RenderFlags());
}

// Draws each pop-up as a line of glyph meshes facing the camera and centred on its position,
// rising with age. The text is gone through twice, first to measure it and then to place it, and
// both passes must skip the same characters or the line is off centre.
void Table::renderScores() {
    if (scorePopups.getCount() == 0)
        return;
    Qo::Graphics* graphics = displayManager.graphics;
    const Qo::Matrix_float& camera = graphics ? graphics->cameraWorld : Qo::Matrix_float::identity;
    const Qo::Vector3_float right(camera.m[0], camera.m[1], camera.m[2]);
    const Qo::Vector3_float up(camera.m[4], camera.m[5], camera.m[6]);
    const float gap = glyphWidths[11];
    const bool hasComma = scoreGlyphs[12] != nullptr;

    for (const Score3dNode& popup : scorePopups) {
        const float a = popup.age;
        float s = 1;
        float rise;
        if (popup.big) {
            // 4 * a runs from 0 to 1 over the growth time, so the scale is back at 1 when the
            // growth ends.
            if (a < popupGrowth)
                s = overshoot(4 * a);
            rise = 0.2f * a;
        } else {
            rise = 0.125f * a;
        }
        // At age 0.9 the scale is 0.6, and at age 1 it is 0.
        if (a > popupShrinkFrom)
            s = s * (1 - a) * 6;

        // Each glyph adds a gap, one more than there are between them, so the sum starts one gap
        // short: three glyphs of width 3 with gap 1 give 11, and the pen starts at -5.5.
        float total = -gap;
        for (int i = 0; i < popup.textLength; ++i) {
            const int glyph = glyphOf(popup.text[i], hasComma);
            if (glyph >= 0)
                total += gap + glyphWidths[glyph];
        }
        float pen = -total / 2;
        for (int i = 0; i < popup.textLength; ++i) {
            const int glyph = glyphOf(popup.text[i], hasComma);
            if (glyph < 0)
                continue;
            // The camera's rotation turns the glyph to the viewer. The pen offset is scaled with
            // the glyph, so the line shrinks as a whole, while the rise is not.
            Qo::Matrix_float m = Qo::Matrix_float::identity;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m.m[4 * r + c] = camera.m[4 * r + c] * s;
            m.m[12] = popup.position.x + right.x * (s * pen) + up.x * rise;
            m.m[13] = popup.position.y + right.y * (s * pen) + up.y * rise;
            m.m[14] = popup.position.z + right.z * (s * pen) + up.z * rise;
            m.m[15] = 1;
            if (scoreGlyphs[glyph])
                drawScoreGlyph(glyph, m);
            // Advances for a missing mesh too, as its width was counted in the total.
            pen += gap + glyphWidths[glyph];
        }
    }
}

// Puts a GUI node at a pixel, on the plane x = 0 with 0.01 units per pixel, y up and z to the
// left. On 1000 x 600 the half sizes are 5 and 3, so pixel (0, 0) lands at y 3, z 5 and pixel
// (500, 300) at the origin. A hidden x hides the node; any other shows it, so a caller that wants
// it hidden must do so afterwards.
void Table::setPos(float halfWidth, float halfHeight, Qo::Fp::Space* node, int x, int y, float scaleX,
                   float scaleY) {
    if (!node)
        return;
    if (x <= hiddenBelow) {
        show(node, false);
        return;
    }
    show(node, true);
    if (!node->localMatrix)
        return;
    const float k = float(displayManager.tableGuiScale()) / 256.0f;
    Qo::Matrix_float& m = *node->localMatrix;
    m = Qo::Matrix_float::identity;
    // The model's x axis runs to the right of the screen, its z axis up and its y axis away from
    // the camera.
    m.m[0] = 0, m.m[1] = 0, m.m[2] = -k * scaleX;
    m.m[4] = -1, m.m[5] = 0, m.m[6] = 0;
    m.m[8] = 0, m.m[9] = k * scaleY, m.m[10] = 0;
    m.m[12] = 0;
    m.m[13] = halfHeight - 0.01f * float(y);
    m.m[14] = halfWidth - 0.01f * float(x);
    node->setDirty_(Qo::Fp::Space::dirtyTransform);
}

// The operator menu's own size wins over the player's. Size 3 needs the dot matrix to be visible
// and otherwise falls back to 2.
int Table::GetDMSize() const {
    if (operatorMenuMode != 0)
        return operatorMenuDmdSize;
    const int size = int((hudLayoutWord >> 3) & 3);
    return size == 3 && !dotMatrixVisible ? 2 : size;
}

void Table::HideMultiTableGUI() {
    show(gui.multiBgLine, false);
    show(gui.planeMultiText, false);
    show(gui.splitLine, false);
    for (int i = 0; i < 4; ++i) {
        show(gui.multiArrows[i], false);
        show(gui.videochat[i], false);
        show(gui.playerPlane[i], false);
    }
}

// Places one arrow per player along the display, as far across as the score is of the leader's. It
// also writes hudTargets, while the position comes from hudValues, so an arrow does not jump when
// a score changes.
void Table::renderMultiGui(const TableHudLayout& layout, const TableHudLayoutData& data, int playerCount,
                           int localColour, bool multi, int width, int height) {
    if (!multi || !hotSeatInterface || !hotSeatInterface->isValid() || operatorMenuMode != 0) {
        HideMultiTableGUI();
        return;
    }
    const float hw = float(width) / 200, hh = float(height) / 200;
    // All arrows are hidden first, so a colour no player has stays hidden.
    for (Qo::Fp::Space* arrow : gui.multiArrows)
        show(arrow, false);
    show(gui.multiBgLine, false);
    show(gui.planeMultiText, false);

    int c = layout.size >= 0 && layout.size <= 3 ? layout.size : 0;
    if (c == 3 && !dotMatrixVisible)
        c = 2;
    if (c <= 0)
        return;
    const float scale = layout.multiScale();
    setPos(hw, hh, gui.multiBgLine, data.multiX, data.multiY, scale, scale);
    setPos(hw, hh, gui.planeMultiText, data.multiX, data.multiY, scale, scale);

    const long long leader = metaGame ? metaGame->leaderScore() : 0;
    for (int player = 0; player < playerCount; ++player) {
        const int colour = metaGame ? metaGame->colourOf(player) : player;
        if (colour < 0 || colour > 3)
            continue;
        const long long score = metaGame ? metaGame->scoreOf(player) : 0;
        // 750 against a leader on 1000 gives 0.75; with no score yet every target is 0, which
        // avoids dividing by zero.
        hudTargets[colour] = leader > 0 ? float(double(score) / double(leader)) : 0.0f;
        float value = hudValues[colour];
        value = value < 0 ? 0 : value > 1 ? 1 : value;
        // The arrow keeps 7 pixels per size step from either end: for size 3 it runs from 21 over
        // 348 pixels, so a value of 0.5 puts it at 195, the middle of 390.
        const int x =
            data.multiX + 7 * c + int(std::lround(float(TableHudLayout::dmdWidth[c] - 14 * c) * value));
        const int y = data.multiY + 9 * c;
        const bool local = colour == localColour;
        const float arrowScale = float(c) / 3 * (local ? 1.33f : 1.0f);
        setPos(hw, hh, gui.multiArrows[colour], x, y, arrowScale, arrowScale);
        // Gives 10 to 13 to the others and 20 to 23 to the local player, so no two arrows share a
        // priority.
        if (Qo::EffectMaterial* material = gui.multiArrowMaterials[colour])
            material->priority = uint32_t(colour + (local ? 20 : 10));
    }
}

// Lays out the GUI for one target. With skipScene, or while the GUI is not visible, the nodes and
// touch areas are still updated and only the drawing is left out.
void Table::renderTableGui(TableRenderTarget target, bool skipScene) {
    const int width = displayManager.width;
    const int height = displayManager.height;
    if (width <= 0 || height <= 0)
        return;
    const float hw = float(width) / 200, hh = float(height) / 200;
    const float aspect = float(width) / float(height);

    if (Qo::Fp::PerspectiveCamera* camera = firstPerspectiveCamera(guiScene)) {
        Qo::Fp::PerspectiveValues& v = camera->perspective.values;
        camera->perspective.setAspectRatio(aspect);
        // The distance at which the half width hw fills the view across: one pixel is then
        // 0.01 units both ways (the lens keeps its field of view across the screen).
        const float t = std::tan(v.fov / 2);
        const float b = hw / t;
        camera->local.m[12] = b, camera->local.m[13] = 0, camera->local.m[14] = 0;
        // The nodes lie at distance b, so the near plane at 0.99 b stays just in front of them.
        v.set(v.fov, v.aspect, 0.99f * b, 1000 * b);
        camera->setDirty_(Qo::Fp::Space::dirtyTransform);
    }

    TableHudLayout layout;
    layout.set((unsigned short)(hudLayoutWord & 0xFFFF));
    layout.safeFrameX = userProfile.safeframeX();
    layout.safeFrameY = userProfile.safeframeY();
    // A display chosen by the operator menu is laid out on the whole screen even in split screen;
    // a negative position means centred.
    if (operatorMenuMode != 0 && operatorMenuDmdSize != 0) {
        layout.kind = operatorMenuDmdPosition >= 0 ? operatorMenuDmdPosition : -1;
        target = TableRenderTarget_Display;
    }
    // Comes after layout.set, because it replaces the size from the word with the one that fits
    // the screen.
    layout.size = TableHudLayout::sizeOnScreen(GetDMSize(), width, height);
    if (layout.size > 0 && layout.size <= displayCount && dotMatrixDisplays[layout.size - 1] &&
        dotMatrixMaterials[0])
        dotMatrixDisplays[layout.size - 1]->setOnMaterial(*dotMatrixMaterials[0]);
    show(gui.dmxBack, false);

    Seams::GuiFrame& frame = *Seams::current.guiFrame;
    TableHudLayoutInputs in;
    in.width = width;
    in.height = height;
    in.guiScale = displayManager.tableGuiScale();
    in.dotMatrixVisible = dotMatrixVisible;
    in.pipOn = pipOn != 0;
    in.operatorMenuLayer = frame.operatorMenuLayerVisible();
    in.gameType = gameType;
    in.touchNudgeFlags = userProfile.control_touchNudgeFlags();
    in.launchButtonPos = launchButtonPos;
    const bool menuView = operatorMenuMode == 0 || operatorMenuMode == 3;
    if (metaGame && metaGame->isValid() && menuView && metaGame->isMultiplay()) {
        in.multi = true;
        in.playerCount = metaGame->memberCount();
    }

    TableHudLayoutData data;
    layout.get(data, target, in);

    if (!menuView) {
        HideMultiTableGUI();
        show(gui.iconCam, false);
        show(gui.iconPause, false);
        show(gui.iconThird, false);
    } else {
        const int localColour = hotSeatInterface ? hotSeatInterface->colourIndex(-1) : -1;
        if (in.multi)
            renderMultiGui(layout, data, in.playerCount, localColour, true, width, height);
        else
            HideMultiTableGUI();
        // Shown in the right half's pass only, once both halves of the table are there.
        show(gui.splitLine, gameType == -1 && in.multi && target == TableRenderTarget_Right);
        setPos(hw, hh, gui.iconCam, data.camX, data.camY, 1, 1);
        setPos(hw, hh, gui.iconPause, data.pauseX, data.pauseY, 1, 1);
        setPos(hw, hh, gui.iconThird, data.thirdX, data.thirdY, 1, 1);
        // In a multi-player game renderMultiGui has already placed this plane. setPos shows the
        // node, so it has to be hidden again after it when no counter is active.
        if (layout.size > 1 && !in.multi) {
            const float scale = layout.multiScale();
            setPos(hw, hh, gui.planeMultiText, data.multiTextX, data.multiTextY, scale, scale);
            if (!frame.notifyCounterActive())
                show(gui.planeMultiText, false);
        }
    }
    if (!menuView && operatorMenuDmdSize > 0)
        show(gui.dmxBack, true);

    setPos(hw, hh, gui.dotMatrix, data.dmdX, data.dmdY, 1, 1);

    if (resumeCountdown == -1) {
        show(gui.rectangleCounter, false);
    } else if (gui.rectangleCounter) {
        // The middle of the half being drawn: 250 or 750 on a width of 1000.
        const int x = target == TableRenderTarget_Left    ? width / 4
                      : target == TableRenderTarget_Right ? width * 3 / 4
                                                          : width / 2;
        setPos(hw, hh, gui.rectangleCounter, x, height / 2, 1, 1);
        if (gui.rectangleCounter->localMatrix) {
            // setPos has just rebuilt the matrix from identity, so the quarter turn does not add
            // up from frame to frame.
            gui.rectangleCounter->localMatrix->rotateX_float(1.57079632679489662f);
            gui.rectangleCounter->setDirty_(Qo::Fp::Space::dirtyTransform);
        }
    }

    if (layout.bit9 == 0)
        setPos(hw, hh, gui.pip, data.pipX, data.pipShownY, 1, 1);
    else
        show(gui.pip, false);

    const float icon = 74.0f * float(in.guiScale) / 256.0f;
    // Touch areas are fractions of the whole display: at GUI scale 256 and width 1000 an icon at x
    // 926 covers 0.926 to 1.
    auto touchArea = [&](int x, int y) {
        return Controller::Area{float(x) / float(width), (float(x) + icon) / float(width),
                                float(y) / float(height), (float(y) + icon) / float(height)};
    };
    controller.viewArea = touchArea(data.camX, data.camY);
    controller.pauseArea = touchArea(data.pauseX, data.pauseY);
    controller.thirdIconArea = touchArea(data.thirdX, data.thirdY);

    setPos(hw, hh, gui.dummyIconLaunch, data.launchX, data.launchY, 1, 1);
    setPos(hw, hh, gui.dummyNudgeLeft, data.nudgeLeftX, data.nudgeLeftY, 1, 1);
    setPos(hw, hh, gui.dummyNudgeRight, data.nudgeRightX, data.nudgeRightY, 1, 1);
    setPos(hw, hh, gui.dummyTimesUpPosition, width / 2, height / 2, 1, 1);

    // Called once all nodes and touch areas are in place, and also when the scene is not drawn.
    frame.preRenderTableGui();

    Qo::Graphics* graphics = displayManager.graphics;
    if (guiVisible && !skipScene && graphics)
        renderScene(guiScene, *graphics, renderFlags(0, 0));
}
