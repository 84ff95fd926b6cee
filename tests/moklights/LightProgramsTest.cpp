// Light programs applied to engine controllers of the demo table's lamps.

#include "moklights/LampsFixture.h"

namespace lamptest {
namespace {

// Applies light programs directly to engine controllers, with no controller object in between, and
// checks the per-lamp records after stepping frames. Apply starts a program, its flag deciding
// whether the lamps stay held at the end. TurnOn holds the lamps again without a restart, and
// IsFinished reads the records. Most expected values follow from the frame length of 1/32 s.
class LightProgramsTest : public LampsTest {
protected:
    // Steps first and then records, so the first pair is the state after one frame. The digit is
    // the lamp's state, "h" means held and "-" let go. Only record 0 is read.
    std::string Trace(SimpleLightController* c, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            Frame();
            s += c->data[0].on ? '1' : '0';
            s += c->data[0].active ? 'h' : '-';
            s += ' ';
        }
        return s;
    }
};

TEST_F(LightProgramsTest, TheDefaultPatternLightsForATenthThenHoldsOrLetsGo) {
    auto* flash = Find<Flash>("fx_flash"); // 0.1 s, count 1, lit first; frames of 1/32 s
    GLLight* row0 = Light("light_row0");
    SimpleLightController* c = Own(row0, 20);
    flash->Apply(c, true);
    // Three frames make 0.09375 s, still under 0.1 s. The fourth reaches 0.125 s and turns the
    // lamp dark.
    EXPECT_EQ(Trace(c, 5), "1h 1h 1h 0h 0h ");
    EXPECT_TRUE(flash->IsFinished(c));
    EXPECT_EQ(Shown(row0), 0.0f);

    flash->Apply(c, false);
    // The same timing, but the frame that ends the pattern also lets the lamp go.
    EXPECT_EQ(Trace(c, 4), "1h 1h 1h 0- ");
    // Held again without a restart: the record keeps its last state.
    flash->TurnOn(c);
    EXPECT_TRUE(c->data[0].active);
    EXPECT_FALSE(c->data[0].on);
    EXPECT_EQ(c->data[0].toggles, 0);

    Find<LampFx>("fx_plain")->Apply(c, true); // the plain program changes nothing
    EXPECT_EQ(c->data[0].toggles, 0);
    EXPECT_TRUE(Find<LampFx>("fx_plain")->IsFinished(c));
}

TEST_F(LightProgramsTest, CountZeroHoldsTheStartStateAndANegativeCountBlinksWithoutEnd) {
    GLLight* row0 = Light("light_row0");
    SimpleLightController* c = Own(row0, 20);
    Find<Flash>("fx_steady")->Apply(c, true);
    EXPECT_EQ(Trace(c, 3), "1h 1h 1h ");
    Frames(100);
    EXPECT_NEAR(Shown(row0), 1.4f, 1e-5f);
    Find<Flash>("fx_dark")->Apply(c, true);
    EXPECT_EQ(Trace(c, 2), "0h 0h ");

    auto* blink = Find<Flash>("fx_blink");
    blink->Apply(c, true);
    // The toggles fall in frames 4, 7, 10 and 13, the first frames past 0.1, 0.2, 0.3 and 0.4 s.
    // Restarting the phase at zero on each toggle would give frames 4, 8 and 12 instead.
    EXPECT_EQ(Trace(c, 13), "1h 1h 1h 0h 0h 0h 1h 1h 1h 0h 0h 0h 1h ") << "the phase carries over";
    EXPECT_FALSE(blink->IsFinished(c)) << "endless for one lamp";
    Frames(1000);
    // The count stays negative however many toggles have passed, so it never reaches the 0 that
    // ends a pattern.
    EXPECT_LT(c->data[0].toggles, 0);
}

TEST_F(LightProgramsTest, PatternsWithoutAHalfPeriodReturnWithinTheStep) {
    SimpleLightController* c = Own(Light("light_row0"), 20);
    Find<Flash>("fx_nohalf")->Apply(c, true);
    // A step that takes half periods off the elapsed time would never end with none to take, so
    // returning from here is part of the check.
    Frames(3);
    EXPECT_LT(c->data[0].toggles, 0);
    EXPECT_TRUE(c->data[0].active);
}

TEST_F(LightProgramsTest, AFlashOutsideTheControllersLampsDoesNothing) {
    auto* far = Find<Flash>("fx_far"); // idx 5 on one lamp
    SimpleLightController* c = Own(Light("light_row0"), 20);
    Find<Flash>("fx_blink")->Apply(c, true);
    // A copy, so that the blink's record can be compared after the program with the index out of
    // range has run.
    const SimpleLightController::Data before = c->data[0];
    far->Apply(c, true);
    far->TurnOn(c);
    EXPECT_EQ(c->data[0].toggles, before.toggles);
    EXPECT_TRUE(far->IsFinished(c));
    EXPECT_FALSE(far->IsMultiLamp());
}

TEST_F(LightProgramsTest, TheIndexRunningLightWaitsByLampNumber) {
    SimpleLightController* c = Over({"light_row0", "light_row1", "light_row2", "light_row3", "light_row4"});
    auto* idx = Find<RunningLight_idx>("fx_idx"); // delta 0.05, count 2
    idx->Apply(c, true);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(c->data[i].delay, float(i) * 0.05f) << i;
    EXPECT_TRUE(c->data[0].active);
    EXPECT_FALSE(c->data[1].active) << "let go while waiting";
    EXPECT_FALSE(idx->IsFinished(c));
    // 20 frames are 0.625 s, well past the last lamp's wait of 4 * 0.05 = 0.2 s.
    Frames(20);
    EXPECT_TRUE(idx->IsFinished(c));

    idx->Setcount(-1);
    idx->Apply(c, false);
    EXPECT_TRUE(idx->IsFinished(c)) << "no count above 0";
    // One record is let go by hand, so that TurnOn has something to bring back.
    c->data[2].active = false;
    idx->TurnOn(c);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(c->data[i].active && c->data[i].keepActive) << i;
}

TEST_F(LightProgramsTest, RadialAndLinearWavesWaitByDistanceAndProjection) {
    // lamp_00 is the centre; lamp_01 and lamp_03 stand 0.04 and 0.12 from it.
    SimpleLightController* c = Over({"light_row1", "light_row3"});
    auto* radial = Find<RunningLight_radial>("fx_radial"); // speed 2
    ASSERT_TRUE(radial->HasCentre());
    radial->Apply(c, true);
    // The wait is distance over speed: 0.04 / 2 = 0.02 s, and 0.12 / 2 = 0.06 s for the second
    // lamp.
    EXPECT_NEAR(c->data[0].delay, 0.02f, 1e-5f);
    EXPECT_NEAR(c->data[1].delay, 0.06f, 1e-5f);
    Find<RunningLight_radial>("fx_radial_in")->Apply(c, true); // speed -2: farthest first
    // Inward, the wait is measured from the farthest lamp: (0.12 - 0.04) / 2 = 0.04 s.
    EXPECT_NEAR(c->data[0].delay, 0.04f, 1e-5f);
    EXPECT_EQ(c->data[1].delay, 0.0f);

    auto* lost = Find<RunningLight_radial>("fx_radial_lost");
    EXPECT_FALSE(lost->HasCentre());
    // A planted wait shows that a program without a centre leaves the records alone.
    c->data[0].delay = 0.5f;
    lost->Apply(c, true);
    EXPECT_EQ(c->data[0].delay, 0.5f);

    // (1, 0, 0) at speed 1: lamp_00 at x -0.14 starts, lamp_02 at -0.06 waits 0.08 s.
    SimpleLightController* row = Over({"light_row2", "light_row0"});
    auto* linear = Find<RunningLight_linear>("fx_linear"); // count 2
    linear->Apply(row, true);
    // The lamp listed first waits and the second starts, so the order comes from position and not
    // from the list.
    EXPECT_NEAR(row->data[0].delay, 0.08f, 1e-5f);
    EXPECT_EQ(row->data[1].delay, 0.0f);
    EXPECT_FALSE(linear->IsFinished(row));
    Frames(20);
    EXPECT_TRUE(linear->IsFinished(row));
    row->data[0].active = false;
    linear->TurnOn(row);
    EXPECT_TRUE(row->data[0].active);
}

} // namespace
} // namespace lamptest
