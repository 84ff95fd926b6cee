// The button lamp handler over the demo table's lamps, with the engine's save and load.

#include "moklights/LampsFixture.h"

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"

namespace lamptest {
namespace {

// Checks a handler that keeps a state per registered lamp or list and applies a light program
// through that entry's controller when the state changes. The states seen here are -1 released, 0
// off, 1 on and 2 blinking. Tests put a mark in the controller's record, make a call, and see from
// the mark whether a program was applied again. The save tests send the whole engine through a
// byte buffer and use the same mark to tell a restart from a blink left running.
class ButtonLampsTest : public LampsTest {
protected:
    GlobalLampOnOffHandler* buttons = nullptr;
    GLLight* pair = nullptr;

    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // before the lamps are used.
    void SetUp() override {
        LampsTest::SetUp();
        if (HasFatalFailure())
            return;
        buttons = Find<GlobalLampOnOffHandler>("buttons");
        pair = Light("light_pair");
        buttons->AddHandler(pair);
        engine->all.InitAllCtrl2();
    }
    // Ask again after registering a list anew, since its entry then holds a different controller.
    // A missing entry fails the test and gives null.
    SimpleLightController* Controller(LampListBase* list) {
        GlobalLampOnOffHandler::LHEntry* entry = buttons->FindEntry(list);
        EXPECT_NE(entry, nullptr);
        return entry ? entry->controller : nullptr;
    }
    // A mark in the record that only a new application of a program clears.
    static void Mark(SimpleLightController* c) { c->data[0].phaseTime = 0.0123f; }
    // Exact comparison works because the same float literal is stored and compared. The tests run
    // no Frames between the mark and this check.
    static bool Marked(SimpleLightController* c) { return c->data[0].phaseTime == 0.0123f; }

    // Starts with 65536 bytes and trims to the position the handler reached, so a load sees just
    // what was written.
    std::vector<unsigned char> Save() {
        std::vector<unsigned char> bytes(1 << 16);
        DataBufferIOHandler io(bytes.data(), int(bytes.size()));
        engine->Save(io);
        bytes.resize(io.GetPosition());
        return bytes;
    }
    // Taken by value, so a saved buffer can be loaded twice without the first load touching it.
    void Load(std::vector<unsigned char> bytes) {
        DataBufferIOHandler io(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(engine->Load(io, true));
    }
};

TEST_F(ButtonLampsTest, EachStateAppliesItsProgramOnceAndAResetGoesBackToOffUnshown) {
    SimpleLightController* c = Controller(pair);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->priority, 20);
    EXPECT_FALSE(c->enabled) << "off after AddHandler";

    EXPECT_EQ(buttons->On(pair), 1);
    EXPECT_TRUE(c->enabled);
    EXPECT_TRUE(c->data[0].on && c->data[0].keepActive);
    Mark(c);
    EXPECT_EQ(buttons->On(pair), 1);
    EXPECT_TRUE(Marked(c)) << "the second On does not restart OnFx";
    Frames(10);
    EXPECT_NEAR(Shown(pair), 1.4f, 1e-5f);

    // Reset sets the state to 0 and disables the controller without applying the off program. The
    // next Off therefore finds no change and leaves the mark alone.
    buttons->Reset();
    EXPECT_FALSE(c->enabled);
    Mark(c);
    EXPECT_EQ(buttons->Off(pair), 0);
    EXPECT_TRUE(Marked(c)) << "after a reset the state is already off";
    EXPECT_FALSE(c->enabled);
    EXPECT_EQ(buttons->On(pair), 1);
    EXPECT_FALSE(Marked(c));

    // Release moves the state to -1, so the following Off is a change from -1 to 0 and does apply
    // its program, unlike after a reset.
    EXPECT_EQ(buttons->Release(pair), -1);
    EXPECT_FALSE(c->enabled);
    Mark(c);
    EXPECT_EQ(buttons->Off(pair), 0);
    EXPECT_FALSE(Marked(c)) << "OffFx again";
    EXPECT_TRUE(c->enabled);
    EXPECT_FALSE(c->data[0].on);
    Frames(10);
    EXPECT_EQ(Shown(pair), 0.0f);

    EXPECT_EQ(buttons->Blink(pair), 2);
    EXPECT_LT(c->data[0].toggles, 0);
    buttons->SetState(pair, 7); // not a state: nothing
    EXPECT_EQ(buttons->FindEntry(pair)->state, 2);
}

TEST_F(ButtonLampsTest, AListDrivesOnlyItsFirstLampAndOddListsAreRefused) {
    auto* three = Find<LampList>("list_three");
    buttons->AddHandler(three);
    engine->all.InitAllCtrl2();
    EXPECT_EQ(buttons->On(three), 1);
    Frames(3);
    EXPECT_NEAR(Shown(Light("light_row1")), 1.4f, 1e-5f);
    EXPECT_EQ(Shown(Light("light_row2")), 0.0f);
    EXPECT_EQ(Shown(Light("light_row3")), 0.0f);

    // Never registered: the requested state, no effect.
    auto* mixed = Find<LampList>("list_mixed");
    EXPECT_EQ(buttons->On(mixed), 1);
    EXPECT_EQ(buttons->FindEntry(mixed), nullptr);
    // An empty list is skipped, logged.
    qotest::LogLines lines(log_table);
    buttons->AddHandler(Find<LampList>("list_empty"));
    EXPECT_EQ(buttons->FindEntry(Find<LampList>("list_empty")), nullptr);
    EXPECT_EQ(lines.lines.size(), 1u);
    // A second registration of one id keeps one entry, now on a controller of its own.
    SimpleLightController* before = Controller(three);
    buttons->AddHandler(three);
    EXPECT_NE(Controller(three), before);
    EXPECT_EQ(buttons->FindEntry(three)->state, 0);

    // No program: the state changes, the lamp does not.
    buttons->SetOnFx(nullptr);
    // The pair is still off, so On is a real change from 0 to 1; the mark survives because there
    // is no program to apply.
    SimpleLightController* c = Controller(pair);
    Mark(c);
    EXPECT_EQ(buttons->On(pair), 1);
    EXPECT_TRUE(Marked(c));
}

TEST_F(ButtonLampsTest, ASavedBlinkRunsOnWhenLoadedAtBlinkAndRestartsFromOff) {
    SimpleLightController* c = Controller(pair);
    buttons->Blink(pair);
    Frames(2);
    const std::vector<unsigned char> saved = Save();
    // Saving fills this collection with one record, for the blinking pair, and it stays filled
    // until a load empties it.
    EXPECT_EQ(buttons->GetState_().GetCount(), 1);

    Mark(c);
    Load(saved);
    EXPECT_TRUE(Marked(c)) << "already blinking: untouched";
    EXPECT_EQ(buttons->GetState_().GetCount(), 0) << "cleared after the load";

    // The live state is now 0 and the saved one 2, so the load has to apply the blink program; in
    // the first load both were 2.
    buttons->Reset();
    Mark(c);
    Load(saved);
    EXPECT_FALSE(Marked(c)) << "BlinkFx again";
    EXPECT_TRUE(c->enabled);
    EXPECT_EQ(buttons->FindEntry(pair)->state, 2);
    EXPECT_LT(c->data[0].toggles, 0);
}

} // namespace
} // namespace lamptest
