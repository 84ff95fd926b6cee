// The demo table drawn: its score pop-ups as glyph draws, the table GUI laid out on the GUI
// plane, the playfield pass on the recording GL fake, and whole frames on headless Mesa.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"

#include "App/Controller.h"
#include "App/DisplayManager.h"
#include "App/UserProfile.h"
#include "DotMatrix/dotmatrix_palette.h"
#include "Physics/GameBall.h"
#include "Qo/Camera.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Graphics.h"
#include "Table/Table.h"
#include "Table/TableHudLayout.h"

#include "support/MissingSetup.h"
#include "support/ModelFixture.h"
#include "support/gl/HeadlessGl.h"
#include "support/gl/RecordedContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace table_render_demo_test {

namespace {

using namespace qotest;
namespace names = qotest::demo;

Qo::PureString text(const char* s) {
    return Qo::PureString(s);
}

// One call of drawScoreGlyph(), kept with the glyph's index and its full placement.
struct GlyphDraw {
    int glyph;
    Qo::Matrix_float model;
};

// Lets a test read the pop-ups as data. With recordGlyphs set, a glyph is stored and not drawn, so
// renderScores() can be checked without a GL context; otherwise the call goes on to Table.
class RenderTable : public Table {
public:
    using Table::Table;
    std::vector<GlyphDraw> glyphs;
    bool recordGlyphs = false;
    void restart() override {}

protected:
    void drawScoreGlyph(int glyph, const Qo::Matrix_float& model) override {
        if (recordGlyphs)
            glyphs.push_back({glyph, model});
        else
            Table::drawScoreGlyph(glyph, model);
    }
};

using qotest::DemoGui;

// Stands in for the frame around the table GUI and keeps what the table asks of it: the sounds and
// notices in order, and how often the GUI was about to be drawn.
class GuiFrame : public Seams::GuiFrame {
public:
    bool counterRuns = false;
    int preRenders = 0;
    std::vector<std::string> sounds;
    std::vector<std::u16string> notices;
    bool notifyCounterActive() override { return counterRuns; }
    void playSfx(const Qo::PureString& name) override {
        // Built from pointer and length, so the name need not end in a zero.
        sounds.emplace_back(name.getText(), size_t(name.getLength()));
    }
    void setNotify(const Qo::PureUcs2& text) override {
        std::u16string units;
        for (int i = 0; i < text.getLength(); ++i)
            units.push_back(char16_t(text[i]));
        notices.push_back(units);
    }
    void preRenderTableGui() override { ++preRenders; }
};

class HotSeat : public Table::HotSeatInterface {
public:
    int me = 1;
    bool isValid() const override { return true; }
    // A negative player stands for the local one, which has colour 1 by default; other players
    // have their own number as colour.
    int colourIndex(int player) const override { return player < 0 ? me : player; }
};

// Three members measured against a leader at 1000, so their shares of the leading score are 0.5, 1
// and 0.25.
class MetaGame : public Table::MetaGameView {
public:
    std::vector<long long> scores = {500, 1000, 250};
    bool isValid() override { return true; }
    bool isMultiplay() override { return true; }
    int memberCount() override { return int(scores.size()); }
    long long scoreOf(int player) override { return scores[size_t(player)]; }
    long long leaderScore() override { return 1000; }
};

// The display manager's drawing state, put back afterwards.
struct DisplayScope {
    // These initialisers run before the constructor's body, so they hold the old values by the
    // time the new size is written.
    Qo::Graphics* graphics = displayManager.graphics;
    Qo::GraphicsContext* context = displayManager.graphicsContext;
    int width = displayManager.width, height = displayManager.height;
    // Declare it before the DemoDraw of a test: it is then destroyed after it, and the old
    // pointers come back once DemoDraw has cleared its own.
    DisplayScope(int w, int h) {
        displayManager.width = w;
        displayManager.height = h;
    }
    ~DisplayScope() {
        displayManager.graphics = graphics;
        displayManager.graphicsContext = context;
        displayManager.width = width;
        displayManager.height = height;
    }
};

// One demo table with a ball on the playfield, looked at from the "camera" node.
struct DemoDraw {
    DemoGui gui;
    GuiFrame frame;
    DemoTableHost host;
    std::unique_ptr<RenderTable> table;
    ::Ball ball;
    std::unique_ptr<Qo::Graphics> graphics;

    // Installs the seams and the host's steps but builds no table; start() does that. The steps
    // capture this, so the object must not move.
    explicit DemoDraw(DemoTableHost::Gpu gpu, DemoTable demo = DemoTable(), int width = 320, int height = 240)
        : host(std::move(demo), gpu, width, height) {
        Seams::current.gui = &gui;
        Seams::current.guiFrame = &frame;
        displayManager.graphicsContext = host.context();
        host.steps.create = [this](TableInfo& info) {
            table = std::make_unique<RenderTable>(&info);
            host.table = table.get();
            table->addToLoadRepository(text(names::tableModel), text(names::scoreModel));
            table->addModelRepository(text(names::ballModel));
            return true;
        };
        host.steps.initialize = [this] {
            // The ball is registered under its model's name before the table is initialised. If
            // adding it fails, initialize() is not run at all.
            if (!table->add(text(names::ballModel), ball) || !table->initialize())
                return false;
            ball.inverseMass = 1;
            ball.position = ball.previousPosition = Qo::Point3_float(0.05f, 0.0135f, 0.1f);
            table->physicsScene.add(ball);
            table->setFixedCameraMode(text(names::camera), true);
            return true;
        };
        host.steps.afterUpload = [this] {
            // Without a context there is nothing to upload, and that counts as success, so the
            // layout and pop-up tests run without GL.
            if (!host.context())
                return true;
            // Each display is given the context before table->upload().
            for (DotMatrixDisplay* display : table->dotMatrixDisplays)
                display->context = host.context();
            table->upload();
            table->postInitialize(false);
            return true;
        };
        // The order matters: the table shuts down and gives up its uploads while the context is
        // still there, and only then is it destroyed. With no table the step does nothing, so it
        // can follow a failed start or an earlier teardown.
        host.steps.teardown = [this] {
            if (!table)
                return;
            if (host.context()) {
                table->shutdown();
                table->removeFrom();
                host.uploads().removeFrom(-1);
            }
            table.reset();
        };
    }
    ~DemoDraw() {
        // The display manager lets go of the graphics before they are freed, so it is not left
        // with a dangling pointer.
        displayManager.graphics = nullptr;
        graphics.reset();
        // host is declared before table and ball, so the members alone would be destroyed in the
        // wrong order. Running the teardown here ends the table while its ball and the context
        // still exist.
        if (host.steps.teardown)
            host.steps.teardown();
    }
    bool start() {
        if (!host.start())
            return false;
        if (host.context()) {
            // Made only after the host has started, and locked before the display manager can hand
            // it to drawing code. Without a context displayManager.graphics stays as it was.
            graphics = std::make_unique<Qo::Graphics>(*host.context());
            graphics->lock();
            displayManager.graphics = graphics.get();
        }
        return true;
    }
};

class TableDrawing : public ModelFixture {
protected:
    void TearDown() override {
        // The seams point into the test's DemoDraw, which is a local and already gone here, so
        // they are reset before the fixture's own teardown.
        Seams::reset();
        ModelFixture::TearDown();
    }
};

// ---- score pop-ups ----

// The pen positions of the glyphs of a text: the gap is glyph 11's width.
std::vector<float> pens(const std::vector<int>& glyphs, const std::vector<float>& widths) {
    const float gap = widths[11];
    // Starting at minus one gap leaves n glyphs with n - 1 gaps. With widths 2 and 4 and a gap of
    // 1 the total is 7, and the pens stand at -3.5 and -0.5.
    float total = -gap;
    for (int g : glyphs)
        total += gap + widths[size_t(g)];
    std::vector<float> out;
    float pen = -total / 2;
    for (int g : glyphs) {
        out.push_back(pen);
        pen += gap + widths[size_t(g)];
    }
    return out;
}

TEST_F(TableDrawing, PopupTextsBecomeGlyphDrawsCentredOnTheirPosition) {
    struct Case {
        const char* text;
        bool withComma;
        // The digits are glyphs 0 to 9, the point is 10 and the comma 12. Glyph 11 is not drawn;
        // its width is the gap between the others.
        std::vector<int> glyphs;
    } cases[] = {
        {"1,234", true, {1, 12, 2, 3, 4}},
        {"1,234", false, {1, 10, 2, 3, 4}}, // the point's shape and width
        {"A 1.5x", true, {1, 10, 5}},       // letters and spaces: no glyph, no advance
        {"", true, {}},
    };
    for (const Case& c : cases) {
        // A new table for each case, because the glyph widths are part of the demo table's data. A
        // comma width of -1 makes the pop-up fall back to glyph 10.
        DemoTable demo;
        if (!c.withComma)
            demo.scoreGlyphWidths[12] = -1;
        DisplayScope display(320, 240);
        DemoDraw d(DemoTableHost::Gpu::None, demo);
        ASSERT_TRUE(d.start()) << d.host.error();
        RenderTable& t = *d.table;
        t.recordGlyphs = true;
        Qo::Matrix_float at = Qo::Matrix_float::identity;
        // Elements 12 to 14 are the translation. Three different values show up any mix of the
        // axes.
        at.m[12] = 0.1f, at.m[13] = 0.2f, at.m[14] = 0.3f;
        t.addScore3d(text(c.text), false, at);
        t.renderScores();
        ASSERT_EQ(t.glyphs.size(), c.glyphs.size()) << c.text;
        std::vector<float> widths = DemoTable::defaultGlyphWidths();
        if (!c.withComma)
            widths[12] = 0;
        const std::vector<float> want = pens(c.glyphs, widths);
        for (size_t i = 0; i < c.glyphs.size(); ++i) {
            EXPECT_EQ(t.glyphs[i].glyph, c.glyphs[i]) << c.text << " " << i;
            // No graphics: the camera rotation is the identity, screen right is x.
            EXPECT_NEAR(t.glyphs[i].model.m[12], 0.1f + want[i], 1e-6f) << c.text << " " << i;
            EXPECT_NEAR(t.glyphs[i].model.m[13], 0.2f, 1e-6f);
            EXPECT_NEAR(t.glyphs[i].model.m[14], 0.3f, 1e-6f);
            // A small pop-up has its full size already at age 0, so the pen offsets above are
            // compared unscaled.
            EXPECT_FLOAT_EQ(t.glyphs[i].model.m[0], 1);
        }
    }
}

TEST_F(TableDrawing, PopupSizeAndRiseFollowTheirAge) {
    DisplayScope display(320, 240);
    DemoDraw d(DemoTableHost::Gpu::None);
    ASSERT_TRUE(d.start()) << d.host.error();
    RenderTable& t = *d.table;
    t.recordGlyphs = true;
    struct Case {
        bool big;
        float age;
        // The rise is linear: 0.2 times the age for a big pop-up and 0.125 times for a small one,
        // so 0.5 gives 0.1 and 0.0625. The size falls to zero over the last sixth as 6 * (1 -
        // age): 1 at 0.83333, 0.6 at 0.9 and 0 at 1.
        float size, rise;
    } cases[] = {
        {true, 0.25f, 1, 0.05f}, {true, 0.5f, 1, 0.1f},          {true, 0.9f, 0.6f, 0.18f},
        {true, 1.0f, 0, 0.2f},   {false, 0.5f, 1, 0.0625f},      {false, 0.9f, 0.6f, 0.1125f},
        {true, 0, 0, 0},         {false, 0.83333f, 1, 0.10417f},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the new pop-up is number 0 and its single glyph the only
        // one recorded.
        t.scorePopups.removeAll();
        t.glyphs.clear();
        t.addScore3d(text("7"), c.big, Qo::Matrix_float::identity);
        // The age is written directly; renderScores() turns it into size and rise, so no frames
        // need to run.
        t.scorePopups[0].age = c.age;
        t.renderScores();
        ASSERT_EQ(t.glyphs.size(), 1u);
        EXPECT_NEAR(t.glyphs[0].model.m[0], c.size, 1e-4f) << c.big << " " << c.age;
        EXPECT_NEAR(t.glyphs[0].model.m[5], c.size, 1e-4f) << c.big << " " << c.age;
        EXPECT_NEAR(t.glyphs[0].model.m[13], c.rise, 1e-4f) << c.big << " " << c.age;
    }
    // A big pop-up overshoots between ages 0 and 0.25.
    float peak = 0;
    // Looks for the peak in steps of 0.01 and asks only that it exceeds full size, not where it
    // lies or how high it is.
    for (float a = 0.01f; a < 0.25f; a += 0.01f) {
        t.scorePopups.removeAll();
        t.glyphs.clear();
        t.addScore3d(text("7"), true, Qo::Matrix_float::identity);
        t.scorePopups[0].age = a;
        t.renderScores();
        peak = std::max(peak, t.glyphs[0].model.m[0]);
    }
    EXPECT_GT(peak, 1.0f);
}

// ---- the table GUI ----

Qo::Fp::Space& guiNode(Table& t, const char* name) {
    Qo::Fp::Space* node = t.tableGuiModel.findSpaceByName(text(name));
    EXPECT_NE(node, nullptr) << name;
    return *node;
}

// The pixel a node was placed at, from its GUI-plane matrix.
void pixelOf(Qo::Fp::Space& node, int width, int height, int& x, int& y) {
    // Undoes the placement on the GUI plane, where a pixel is 0.01 units and x runs against the
    // plane's z axis. On a screen 320 wide, z = 0.8 gives (1.6 - 0.8) / 0.01 = 80. Rounding is
    // needed because the floats may come out just under the whole pixel.
    x = int(std::lround((float(width) / 200 - node.localMatrix->m[14]) / 0.01f));
    y = int(std::lround((float(height) / 200 - node.localMatrix->m[13]) / 0.01f));
}

TableHudLayoutData expectedLayout(Table& t, int width, int height, TableRenderTarget target, bool multi,
                                  int players) {
    // Works out the layout from the same word, safe frame and display size the table uses. The
    // tests thus check that the nodes stand where TableHudLayout says, not whether the layout
    // itself is a good one.
    TableHudLayout layout;
    layout.set((unsigned short)t.hudLayoutWord);
    layout.safeFrameX = userProfile.safeframeX();
    layout.safeFrameY = userProfile.safeframeY();
    layout.size = t.GetDMSize();
    TableHudLayoutInputs in;
    in.width = width;
    in.height = height;
    in.multi = multi;
    in.playerCount = players;
    in.touchNudgeFlags = userProfile.control_touchNudgeFlags();
    in.launchButtonPos = launchButtonPos;
    TableHudLayoutData data;
    layout.get(data, target, in);
    return data;
}

TEST_F(TableDrawing, TheGuiIsLaidOutOnThePlaneTheGuiCameraSees) {
    DisplayScope display(320, 240);
    DemoDraw d(DemoTableHost::Gpu::None);
    ASSERT_TRUE(d.start()) << d.host.error();
    RenderTable& t = *d.table;
    // The low three bits hold the position and the next ones the size, so this word is 2 + 8 = 10.
    t.hudLayoutWord = 2 | 1 << 3; // top right, size 1; bit 9 clear
    t.renderTableGui(TableRenderTarget_Display, true);

    // The GUI camera at b on its x axis, so that the plane fills the screen.
    auto* camera = dynamic_cast<Qo::Fp::PerspectiveCamera*>(t.guiScene.cameras[0]);
    ASSERT_NE(camera, nullptr);
    const Qo::Fp::PerspectiveValues& v = camera->perspective.values;
    EXPECT_NEAR(v.aspect, 320.0f / 240, 1e-6f);
    // The plane is 320 / 100 = 3.2 units wide, hence a half width of 1.6. The field of view is the
    // horizontal one, so this distance needs no aspect ratio.
    const float b = 1.6f / std::tan(v.fov / 2); // the half width fills the view across
    EXPECT_NEAR(camera->local.m[12], b, 1e-4f);
    EXPECT_EQ(camera->local.m[13], 0);
    // The near plane lies one percent in front of the GUI plane, so that the plane itself is not
    // clipped.
    EXPECT_NEAR(v.near, 0.99f * b, 1e-4f);
    EXPECT_NEAR(v.far, 1000 * b, 1e-2f);

    // Neither a hot seat nor a meta game is set, so the layout is the one for a single player.
    const TableHudLayoutData want = expectedLayout(t, 320, 240, TableRenderTarget_Display, false, 1);
    int x = 0, y = 0;
    pixelOf(guiNode(t, names::dotMatrix), 320, 240, x, y);
    EXPECT_EQ(x, want.dmdX);
    EXPECT_EQ(y, want.dmdY);
    EXPECT_TRUE(guiNode(t, names::dotMatrix).visible);
    pixelOf(guiNode(t, names::icon_cam), 320, 240, x, y);
    EXPECT_EQ(x, want.camX);
    EXPECT_TRUE(guiNode(t, names::PiP).visible);
    EXPECT_FALSE(guiNode(t, "dmx_back").visible);
    EXPECT_EQ(d.frame.preRenders, 1);

    // The icons' touch rectangles reach the controller as fractions of the screen.
    EXPECT_FLOAT_EQ(controller.viewArea.xMin, float(want.camX) / 320);
    EXPECT_FLOAT_EQ(controller.viewArea.xMax, float(want.camX + 74) / 320);
    EXPECT_FLOAT_EQ(controller.viewArea.yMin, float(want.camY) / 240);
    EXPECT_FLOAT_EQ(controller.pauseArea.xMin, float(want.pauseX) / 320);
    EXPECT_FLOAT_EQ(controller.pauseArea.yMax, float(want.pauseY + 74) / 240);

    // Bit 9 set: no picture-in-picture window.
    t.hudLayoutWord |= 1u << 9;
    t.renderTableGui(TableRenderTarget_Display, true);
    EXPECT_FALSE(guiNode(t, names::PiP).visible);

    // The resume counter: hidden at -1, else at its half's centre, turned a quarter.
    Qo::Fp::Space& counter = guiNode(t, names::rectangle_counter);
    t.resumeCountdown = -1;
    t.renderTableGui(TableRenderTarget_Display, true);
    EXPECT_FALSE(counter.visible);
    // The centres of the whole screen and of its two halves. In plane units, 80 lies at 1.6 - 0.8
    // = 0.8 and 240 at 1.6 - 2.4 = -0.8.
    const struct {
        TableRenderTarget target;
        int x;
    } halves[] = {
        {TableRenderTarget_Display, 160}, {TableRenderTarget_Left, 80}, {TableRenderTarget_Right, 240}};
    for (const auto& h : halves) {
        t.resumeCountdown = 2;
        t.renderTableGui(h.target, true);
        EXPECT_TRUE(counter.visible);
        Qo::Matrix_float placed = *counter.localMatrix;
        EXPECT_NEAR(placed.m[14], 1.6f - 0.01f * float(h.x), 1e-5f);
        EXPECT_NEAR(placed.m[13], 0, 1e-5f);
        // Turned by pi/2 about its x axis: the second row is the placement's third.
        EXPECT_NEAR(placed.m[4], 0, 1e-5f);
        // After a quarter turn one of the two entries is 1 or -1 and the other 0. The absolute
        // value accepts a turn in either direction.
        EXPECT_NEAR(std::fabs(placed.m[5] + placed.m[6] + placed.m[4]), 1, 1e-5f);
    }
}

TEST_F(TableDrawing, OperatorMenuModesHideTheIconsAndShowTheDisplayBack) {
    DisplayScope display(320, 240);
    DemoDraw d(DemoTableHost::Gpu::None);
    ASSERT_TRUE(d.start()) << d.host.error();
    RenderTable& t = *d.table;
    HotSeat* hotSeat = new HotSeat;
    t.hotSeatInterface = hotSeat;
    MetaGame meta;
    // With a hot seat and a meta game of several members the markers would be drawn in play, so
    // their absence below is due to the menu mode.
    t.metaGame = &meta;
    for (int mode : {0, 1, 2, 3}) {
        t.operatorMenuMode = mode;
        t.operatorMenuDmdSize = 2;
        t.operatorMenuDmdPosition = -1;
        t.renderTableGui(TableRenderTarget_Display, true);
        // Modes 1 and 2 show the menu; 0 and 3 leave the GUI as it is in play.
        const bool menu = mode != 0 && mode != 3;
        EXPECT_EQ(guiNode(t, names::icon_cam).visible, !menu) << mode;
        EXPECT_EQ(guiNode(t, names::icon_pause).visible, !menu) << mode;
        EXPECT_EQ(guiNode(t, "dmx_back").visible, menu) << mode;
        if (menu) {
            EXPECT_FALSE(guiNode(t, "multi_arrow_red").visible);
            EXPECT_FALSE(guiNode(t, "multi_bg_line").visible);
            // The menu's display centred on the screen, the menu's size 2 stepped down to size 1
            // on a screen of 320 x 240.
            int x = 0, y = 0;
            pixelOf(guiNode(t, names::dotMatrix), 320, 240, x, y);
            // The size 1 display is 134 x 38 pixels, its 128 x 32 dots with 3 pixels on every
            // side, so it stands at 93, 101.
            EXPECT_EQ(x, (320 - 134) / 2);
            EXPECT_EQ(y, (240 - 38) / 2);
        }
    }
}

TEST_F(TableDrawing, HotSeatArrowsMarkEachPlayersProgress) {
    DisplayScope display(320, 240);
    DemoDraw d(DemoTableHost::Gpu::None);
    ASSERT_TRUE(d.start()) << d.host.error();
    RenderTable& t = *d.table;
    HotSeat* hotSeat = new HotSeat; // owned by the table
    t.hotSeatInterface = hotSeat;
    MetaGame meta;
    t.metaGame = &meta;
    t.hudLayoutWord = 0 | 2 << 3;
    for (int i = 0; i < 4; ++i)
        t.hudValues[i] = 0.25f * float(i + 1);
    t.hudValues[2] = 1.5f; // clamped
    t.renderTableGui(TableRenderTarget_Display, true);

    // The player count 3 is the number of scores in the meta game.
    const TableHudLayoutData want = expectedLayout(t, 320, 240, TableRenderTarget_Display, true, 3);
    const char* arrows[] = {"multi_arrow_red", "multi_arrow_green", "multi_arrow_blue", "multi_arrow_yellow"};
    const int c = 1; // size 2 steps down to size 1 on a screen of 320 x 240
    for (int colour = 0; colour < 3; ++colour) {
        Qo::Fp::Space& arrow = guiNode(t, arrows[colour]);
        ASSERT_TRUE(arrow.visible) << colour;
        const float value = std::min(t.hudValues[colour], 1.0f);
        int x = 0, y = 0;
        pixelOf(arrow, 320, 240, x, y);
        // The arrow travels 134 - 14 = 120 pixels, starting 7 in from the left. The values 0.25,
        // 0.5 and the clamped 1 put it 30, 60 and 120 pixels along.
        EXPECT_EQ(x, want.multiX + 7 * c + int(std::lround(float(134 - 14 * c) * value))) << colour;
        EXPECT_EQ(y, want.multiY + 9 * c) << colour;
        const bool local = colour == hotSeat->me;
        // The local player's arrow is a third larger and drawn with a higher priority: green has
        // 21 here, while red and blue have 10 and 12, so it wins where arrows overlap.
        EXPECT_NEAR(arrow.localMatrix->m[9], float(c) / 3 * (local ? 1.33f : 1.0f), 1e-5f) << colour;
        EXPECT_EQ(t.gui.multiArrowMaterials[colour]->priority, uint32_t(colour + (local ? 20 : 10)));
        // The targets come from the scores as shares of the leader's, here 0.5, 1 and 0.25. The
        // arrows stand at hudValues, which the test set apart from them.
        EXPECT_FLOAT_EQ(t.hudTargets[colour], float(meta.scores[size_t(colour)]) / 1000);
    }
    // There are only three members, so the fourth colour has no player to mark.
    EXPECT_FALSE(guiNode(t, arrows[3]).visible);
    EXPECT_TRUE(guiNode(t, "multi_bg_line").visible);
    EXPECT_FALSE(guiNode(t, "split_line").visible);

    // The split line shows on the right half of a local split screen only.
    const int savedType = gameType;
    gameType = -1;
    t.renderTableGui(TableRenderTarget_Right, true);
    EXPECT_TRUE(guiNode(t, "split_line").visible);
    t.renderTableGui(TableRenderTarget_Left, true);
    EXPECT_FALSE(guiNode(t, "split_line").visible);
    gameType = savedType;

    // Without multi-player play every marker goes.
    t.metaGame = nullptr;
    t.renderTableGui(TableRenderTarget_Display, true);
    for (const char* arrow : arrows)
        EXPECT_FALSE(guiNode(t, arrow).visible);
    EXPECT_FALSE(guiNode(t, "multi_bg_line").visible);
}

TEST_F(TableDrawing, ATrophyPlaysOneAtATimeAndOnlyForItsNodes) {
    DisplayScope display(320, 240);
    DemoDraw d(DemoTableHost::Gpu::None);
    ASSERT_TRUE(d.start()) << d.host.error();
    RenderTable& t = *d.table;
    ASSERT_EQ(t.trophyNodes.getCount(), 2);
    // With two nodes the valid numbers are 0 and 1. Numbers outside are ignored completely,
    // without a sound.
    t.playAchievementAnimation(2); // past the trophy nodes
    t.playAchievementAnimation(-1);
    EXPECT_EQ(t.playingTrophy, -1);
    EXPECT_TRUE(d.frame.sounds.empty());
    t.playAchievementAnimation(1);
    EXPECT_EQ(t.playingTrophy, 1);
    EXPECT_TRUE(t.trophyNodes[1]->visible);
    EXPECT_FALSE(t.trophyNodes[0]->visible);
    // Trophy 1 is still playing, so this request is dropped and not queued: the number stays 1 and
    // no second sound is heard.
    t.playAchievementAnimation(0); // one plays
    EXPECT_EQ(t.playingTrophy, 1);
    EXPECT_FALSE(t.trophyNodes[0]->visible);
    EXPECT_EQ(d.frame.sounds, std::vector<std::string>{"trophy"});
}

TEST_F(TableDrawing, TheCompetitionNoticeShowsItsTwoLines) {
    DisplayScope display(320, 240);
    DemoDraw d(DemoTableHost::Gpu::None);
    ASSERT_TRUE(d.start()) << d.host.error();
    const std::u16string a = u"Beat BOB", b = u"1,000";
    // Both types hold 16-bit units, so the text is passed on as it is, with its length in units.
    const Qo::PureUcs2 first(reinterpret_cast<const unsigned short*>(a.data()), int(a.size()));
    const Qo::PureUcs2 second(reinterpret_cast<const unsigned short*>(b.data()), int(b.size()));
    d.table->setCompetitionNotify(first, second);
    ASSERT_EQ(d.frame.notices.size(), 1u);
    EXPECT_EQ(d.frame.notices[0], u"Beat BOB\n1,000");
}

// ---- the playfield pass on the recording fake ----

TEST_F(TableDrawing, RenderSetsTheLensOfItsHalfAndClearsOnce) {
    DemoTable demo;
    // Nodes the render needs beyond the usual demo table: a pair for the level of detail, and the
    // one the table holds as cameraStretchNode.
    for (const char* name : {"flap_LOW", "flap_HIGH", "dummy_cameraStrech"}) {
        DemoNode node;
        node.name = name;
        demo.nodes.push_back(node);
    }
    DisplayScope display(200, 100);
    DemoDraw d(DemoTableHost::Gpu::Recorded, demo, 200, 100);
    ASSERT_TRUE(d.start()) << d.host.error();
    RenderTable& t = *d.table;
    d.host.frames(1);
    Qo::Fp::Space& low = *t.tableModel.findSpaceByName(text("flap_LOW"));
    Qo::Fp::Space& high = *t.tableModel.findSpaceByName(text("flap_HIGH"));
    // Both flags start opposite to what the level of detail must make of them, so that leaving
    // them alone would be noticed.
    low.renderFlags = 1;
    high.renderFlags = 0;
    GlRecorder& gl = d.host.recorded()->gl;

    // Each half has half the aspect, 1.7777778 * 0.5 = 0.8888889, and a vertical view 1.85 times
    // as large. Only the right half does not clear, because that would wipe the left one drawn
    // before it.
    const struct {
        TableRenderTarget target;
        float aspect, fov;
        int clears;
        double viewport[4];
    } cases[] = {
        {TableRenderTarget_Display, 2.0f, 1, 1, {0, 0, 200, 100}},
        {TableRenderTarget_Left, 1.7777778f * 0.5f, 1.85f, 1, {0, 0, 100, 100}},
        {TableRenderTarget_Right, 1.7777778f * 0.5f, 1.85f, 0, {100, 0, 100, 100}},
    };
    for (const auto& c : cases) {
        // Empties the recorder's list of calls, so the counts below belong to this one render.
        gl.clear();
        t.render(c.target, c.target == TableRenderTarget_Display ? 2.0f : 1.7777778f, false);
        const Qo::Fp::PerspectiveValues& v = t.tableCamera.perspective.values;
        EXPECT_NEAR(v.aspect, c.aspect, 1e-5f) << c.target;
        // The camera stores the horizontal angle, while the table smooths the vertical one. At
        // aspect 2 a horizontal 90 degrees becomes 2 * atan(1 / 2), about 53.13 degrees.
        const float vertical = 2 * std::atan(std::tan(v.fov / 2) / v.aspect);
        EXPECT_NEAR(vertical, t.smoothedFov * c.fov, 1e-4f) << c.target;
        EXPECT_FLOAT_EQ(v.near, t.smoothedNear);
        EXPECT_FLOAT_EQ(v.far, t.smoothedFar);
        EXPECT_EQ(gl.count("glClear"), c.clears) << c.target;
        const std::vector<GlCall> viewports = gl.named("glViewport");
        ASSERT_FALSE(viewports.empty());
        EXPECT_EQ(viewports.back().args, std::vector<double>(c.viewport, c.viewport + 4)) << c.target;
        EXPECT_GT(gl.count("glDrawElements"), 0) << c.target;

        // The stretch node just before the near plane, spanning the view.
        Qo::Matrix_float cam = t.tableCamera.currentWorldMatrix();
        const Qo::Matrix_float& s = t.cameraStretchNode->currentWorldMatrix();
        // The camera looks along its negative third axis, so the distance is negative. The extra
        // 0.0001 keeps the node just behind the near plane, where it is not clipped.
        const float dn = -1.0001f * v.near;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(s.m[12 + i], cam.m[12 + i] + dn * cam.m[8 + i], 1e-5f);
            // Dividing by sx and sy makes the node as large as the view is at that distance. Since
            // dn is negative, both axes point against the camera's.
            EXPECT_NEAR(s.m[i], cam.m[i] * 20 * dn / v.sx, 1e-5f);
            EXPECT_NEAR(s.m[4 + i], cam.m[4 + i] * 20 * dn / v.sy, 1e-5f);
        }
    }
    // The level of detail: applied at the first render only.
    EXPECT_EQ(t.levelState, 2);
    EXPECT_EQ(low.renderFlags & 1, 0u);
    EXPECT_EQ(high.renderFlags & 1, 1u);
    // Sets by hand what the first render had cleared. If the next render applied the level again,
    // the bit would be gone.
    low.renderFlags = 1;
    t.render(TableRenderTarget_Display, 2.0f, false);
    EXPECT_EQ(low.renderFlags & 1, 1u);
}

// ---- whole frames on headless Mesa ----

Rgba ballRgba() {
    // Adding 0.5 before the cast rounds to the nearest byte: 0.5 * 255 = 127.5 becomes 128.
    return Rgba{uint8_t(names::ballColour[0] * 255 + 0.5f), uint8_t(names::ballColour[1] * 255 + 0.5f),
                uint8_t(names::ballColour[2] * 255 + 0.5f), 255};
}

// The centre of the ball-coloured pixels of a block; false when there are none.
bool ballCentre(int x0, int width, int height, float& cx, float& cy) {
    const std::vector<Rgba> pixels = readPixels(x0, 0, width, height);
    const Rgba want = ballRgba();
    long n = 0;
    double sx = 0, sy = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba& p = pixels[size_t(y * width + x)];
            // Allows 3 steps a channel for rounding in the drawing.
            if (std::abs(p.r - want.r) <= 3 && std::abs(p.g - want.g) <= 3 && std::abs(p.b - want.b) <= 3) {
                ++n;
                sx += x;
                sy += y;
            }
        }
    // Without a match the outputs are left as they were. Otherwise cx counts from the block's own
    // left edge, not the screen's, and cy is in the row order of readPixels().
    if (n == 0)
        return false;
    cx = float(sx / double(n));
    cy = float(sy / double(n));
    return true;
}

TEST_F(TableDrawing, HeadlessFramesShowTheRollingBallInEachHalf) {
    DisplayScope display(320, 240);
    DemoDraw d(DemoTableHost::Gpu::Headless);
    // Has to come before start(): on a machine without a headless context the test is skipped and
    // does not fail.
    QO_SKIP_WITHOUT_GL(d.host.context());
    ASSERT_TRUE(d.start()) << d.host.error();
    RenderTable& t = *d.table;
    d.ball.velocity = Qo::Vector3_float(0.3f, 0, -0.8f);
    t.hudLayoutWord = 4 | 1 << 3; // the HUD display at the bottom right, clear of the ball's way

    auto draw = [&](TableRenderTarget target) {
        t.prerender();
        t.render(target, target == TableRenderTarget_Display ? 320.0f / 240 : 1.7777778f, false);
        // render() leaves the viewport of its target behind, which may be one half. The GUI plane
        // is laid out for the whole screen, so the full viewport is set again first.
        d.graphics->setViewport(0, 0, 320, 240);
        t.renderTableGui(target, false);
    };
    d.host.frames(1);
    draw(TableRenderTarget_Display);
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(ballCentre(0, 320, 240, x0, y0));
    d.host.frames(10);
    draw(TableRenderTarget_Display);
    ASSERT_TRUE(ballCentre(0, 320, 240, x1, y1));
    // Checks only that the ball moved by more than a pixel on the screen, not which way.
    EXPECT_GT(std::hypot(x1 - x0, y1 - y0), 1.0f) << x0 << "," << y0 << " -> " << x1 << "," << y1;

    // Split screen: each half shows the ball.
    draw(TableRenderTarget_Left);
    // The right half comes second: the left one clears the target, and the right one draws beside
    // it without clearing.
    draw(TableRenderTarget_Right);
    float cx = 0, cy = 0;
    EXPECT_TRUE(ballCentre(0, 160, 240, cx, cy));
    EXPECT_TRUE(ballCentre(160, 160, 240, cx, cy));
    EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
}

} // namespace

namespace {

TEST_F(TableDrawing, TheHudDisplayShowsTheDeviceBufferDotForDot) {
    DisplayScope display(320, 240);
    DemoDraw d(DemoTableHost::Gpu::Headless);
    QO_SKIP_WITHOUT_GL(d.host.context());
    ASSERT_TRUE(d.start()) << d.host.error();
    RenderTable& t = *d.table;
    DotMatrixPalette* palette = t.dotMatrixDevice.createPalette();
    t.dotMatrixDevice.palette = palette;
    // Three colours clearly apart, so that a dot showing a neighbour's value is noticed.
    const uint8_t shades[3][4] = {
        {0x10, 0x00, 0x00, 0xFF}, {0x80, 0x40, 0x00, 0xFF}, {0xF0, 0xC0, 0x30, 0xFF}};
    // Each dot value has four palette entries, and all four get the same colour, so the result
    // does not depend on which of them the display uses. For value 2, role 3, the bytes start at
    // (8 + 3) * 4 = 44.
    for (int v = 0; v < 3; ++v)
        for (int role = 0; role < 4; ++role)
            for (int c = 0; c < 4; ++c)
                palette->colours[(4 * v + role) * 4 + c] = shades[v][c];
    // A score-like pattern of the dot values 0 to 2.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 128; ++x)
            t.dotMatrixDevice.presentBuffer[y * 128 + x] = uint8_t(((x / 3) + (y / 4) * 2 + (x * y) % 5) % 3);
    t.hudLayoutWord = 0 | 1 << 3; // top left, size 1: one pixel a dot
    d.host.frames(1);
    t.prerender();
    t.render(TableRenderTarget_Display, 320.0f / 240, false);
    d.graphics->setViewport(0, 0, 320, 240);
    t.renderTableGui(TableRenderTarget_Display, false);

    int x0 = 0, y0 = 0;
    pixelOf(*t.gui.dotMatrix, 320, 240, x0, y0);
    // The safe frame is a percentage of the width shared by both sides: a value of 10 would put
    // the display at 320 * 10 / 200 = 16.
    ASSERT_EQ(x0, 320 * userProfile.safeframeX() / 200);
    const std::vector<Rgba> pixels = readPixels(0, 0, 320, 240);
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 128; ++x) {
            // The display draws dot (x, y) at texel (3 + x, 3 + y): sampled at its centre.
            const int px = x0 + 3 + x, py = y0 + 3 + y;
            // The layout counts rows from the top, the pixels read back from the bottom: row 3 of
            // the screen is row 236 here.
            const Rgba& got = pixels[size_t((239 - py) * 320 + px)];
            const uint8_t* want = shades[t.dotMatrixDevice.presentBuffer[y * 128 + x] % 3];
            // The display texture keeps four bits a channel.
            auto near = [](uint8_t a, uint8_t b) { return std::abs(int(a) - int((b >> 4) * 17)) <= 2; };
            // wrong goes up for every dot that differs, but only the first five are printed, so a
            // display that is wholly off does not flood the log.
            if ((!near(got.r, want[0]) || !near(got.g, want[1]) || !near(got.b, want[2])) && wrong++ < 5)
                ADD_FAILURE() << "dot " << x << "," << y << " shows " << got;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
}

} // namespace

} // namespace table_render_demo_test
