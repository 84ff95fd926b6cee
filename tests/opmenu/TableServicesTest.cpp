// The table services a logic file reaches its host through: the scripted nudge, debug keys,
// the debug interface behind the host's debug gate, and the display handler's override of
// the on-screen display.

#include "DotMatrix/dotmatrix_palette.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/GLController.h"
#include "ZIvozo/MOK/TableServices/DotMatrixHandler.h"
#include "ZIvozo/MOK/TableServices/TableDebug.h"
#include "opmenu/OpMenuFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace omtest {
namespace {

// Drives the table's service objects through direct calls to their On... methods and checks what
// reaches the table, its play state, the controller and the display. StartServices builds the
// objects and must succeed first, since the accessors dereference what Find returns without a
// check. Each test then looks at HasFatalFailure, because an ASSERT inside a helper only leaves
// that helper. Tests of the closed gate call ShippedGate, whose switch outlives the table, and
// tests of saving and restoring compare whole state records taken by Stored.
class TableServicesTest : public OpMenuTest {
protected:
    // The switch is static, so a test that closed the gate would leave it closed for the tests
    // after it.
    void TearDown() override {
        GLTable::TestSetDebugPowersSwitch(true);
        OpMenuTest::TearDown();
    }
    // The demo menu plus a nudge, two debug-key objects with probes, the debug interface and
    // the display handler.
    void StartServices(const std::function<void(qotest::DemoLogic&)>& more = nullptr) {
        Start([&](qotest::DemoLogic& logic) {
            logic.object("ts_nudge", "TableNudgeInterface");
            // Lower case on purpose: the key test expects the object to register as "5X".
            logic.object("ts_key_digit", "DebugKeys")
                .text("ts_key_digit", "Key", "5x")
                .text("ts_key_digit", "xbox36_key_sequence_ABXYUDLR", "ABXY");
            logic.object("ts_key_letter", "DebugKeys")
                .text("ts_key_letter", "Key", "abc")
                .text("ts_key_letter", "xbox36_key_sequence_ABXYUDLR", "UDLR");
            // Has neither a key nor a sequence, so it must not become reachable under the empty
            // name.
            logic.object("ts_key_none", "DebugKeys");
            // Only the digit key is wired, so "key.pressed" and "key.released" in the probe log
            // can come from no other key object.
            for (const char* signal : {"pressed", "released"}) {
                const std::string probe = std::string("ts_probe_") + signal;
                logic.object(probe, "HarnessProbe", std::string("key.") + signal);
                logic.connect("ts_key_digit", signal, probe, "void");
            }
            logic.object("ts_debug", "TableDebugInterface");
            logic.object("ts_dmd", "DotMatrixHandler");
            if (more)
                more(logic);
        });
    }
    TableNudgeInterface& Nudge() { return *Find<TableNudgeInterface>("ts_nudge"); }
    TableDebugInterface& Debug() { return *Find<TableDebugInterface>("ts_debug"); }
    DotMatrixHandler& Handler() { return *Find<DotMatrixHandler>("ts_dmd"); }
    Table& Play() { return *table->GetPlayTable(); }
    // Closes the gate the way a shipped build sees it, at legal state 0.
    void ShippedGate() {
        // The switch goes off before the reset, so the state that follows starts with the gate
        // already closed.
        GLTable::TestSetDebugPowersSwitch(false);
        table->Reset();
        ASSERT_EQ(table->GetLegalState(), 0);
    }
    // Writes the table's state into a 1 MiB buffer and returns just the bytes written, so two
    // results can be compared with ==.
    std::vector<uint8_t> Stored() {
        std::vector<uint8_t> b(1 << 20);
        DataBufferIOHandler h(b.data(), int(b.size()));
        EXPECT_TRUE(table->GetStoredState(h, true));
        // Without the cut, the unused zeros would be compared too and a difference in record
        // length could go unnoticed.
        b.resize(h.GetPosition());
        return b;
    }
};

TEST_F(TableServicesTest, NudgeSkipsTinyAndNonFiniteVectorsAndNeverRestartsARunningShake) {
    StartServices();
    ASSERT_FALSE(HasFatalFailure());
    GLController* ctl = table->GetController();
    ASSERT_NE(ctl, nullptr);
    ctl->vibrationEnabled = true;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Covers zero, both components below the threshold, and one NaN or infinite component next to
    // a usable 1.0, which must not rescue the vector. A negative nudgePhase means no shake is
    // running.
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {5e-7f, -5e-7f}, {nan, 1.0f}, {1.0f, inf}}) {
        Nudge().OnsetX(x);
        Nudge().OnsetY(y);
        Nudge().Onnudge();
        EXPECT_LT(Play().nudgePhase, 0) << x << "," << y;
        EXPECT_EQ(ctl->leftStrength, 0) << x << "," << y;
    }
    // One component below the threshold still nudges; a second call vibrates again but the
    // running shake keeps its vector.
    Nudge().OnsetX(1e-7f);
    Nudge().OnsetY(0.25f);
    Nudge().Onnudge();
    EXPECT_GE(Play().nudgePhase, 0);
    EXPECT_EQ(ctl->leftStrength, 65535);
    // Cleared so that the next 65535 can only come from the second call.
    ctl->leftStrength = 0;
    Nudge().OnsetY(0.75f);
    Nudge().Onnudge();
    EXPECT_EQ(ctl->leftStrength, 65535);
    // The Y component ends up in nudgeAmplitudeZ. It is still 0.25 from the first call, although Y
    // was set to 0.75 before the second.
    EXPECT_FLOAT_EQ(Play().nudgeAmplitudeZ, 0.25f);
}

TEST_F(TableServicesTest, DebugKeysRegisterUnderTheirNamesAndFireOnlyWhileProcessing) {
    StartServices();
    ASSERT_FALSE(HasFatalFailure());
    // The lookup is case sensitive: the text "5x" is found as "5X" only. The three-letter "abc"
    // gets no index in either case, while that object's sequence "UDLR" does.
    EXPECT_GE(table->GetDebugKeyIndex(Qo::PureString("5X")), 0);
    EXPECT_LT(table->GetDebugKeyIndex(Qo::PureString("5x")), 0);
    EXPECT_GE(table->GetDebugKeyIndex(Qo::PureString("ABXY")), 0);
    EXPECT_GE(table->GetDebugKeyIndex(Qo::PureString("UDLR")), 0);
    EXPECT_LT(table->GetDebugKeyIndex(Qo::PureString("ABC")), 0);
    EXPECT_LT(table->GetDebugKeyIndex(Qo::PureString("abc")), 0);
    EXPECT_EQ(table->GetDebugKeyIndex(Qo::PureString("")), -1);
    EXPECT_EQ(std::string(Find<DebugKeys>("ts_key_digit")->Key.GetText()), "5X");

    const int key = table->GetDebugKeyIndex(Qo::PureString("5X"));
    // Processing has not been enabled yet, so this press must pass without a signal.
    table->TestPressDebugKey(key);
    Frame();
    EXPECT_TRUE(Signals().empty());
    Find<DebugKeys>("ts_key_digit")->OnenableProcess();
    table->TestPressDebugKey(key);
    Frame();
    // One press gives both signals within a single frame, pressed first.
    EXPECT_EQ(Signals(), (std::vector<std::string>{"key.pressed", "key.released"}));
    // A reset brings back the original (off) processing state.
    table->Reset();
    table->TestPressDebugKey(key);
    Frame();
    EXPECT_TRUE(Signals().empty());
}

TEST_F(TableServicesTest, DebugInterfaceOpensTheMenuPausesAndScalesTime) {
    StartServices();
    ASSERT_FALSE(HasFatalFailure());
    Debug().Onom();
    EXPECT_TRUE(Menu().IsOpen());
    EXPECT_EQ(Play().operatorMenuMode, 1);

    // Pausing dumps the objects once (a probe's dump line marks it); resuming dumps nothing.
    auto dumps = [] {
        const std::vector<std::string>& log = gltest::HarnessPhases::Log();
        return std::count(log.begin(), log.end(), std::string("dump key.pressed"));
    };
    gltest::HarnessPhases::Log().clear();
    Debug().OnpauseToggle();
    EXPECT_TRUE(table->GetDebugPause());
    EXPECT_EQ(dumps(), 1);
    Debug().OnpauseToggle();
    EXPECT_FALSE(table->GetDebugPause());
    EXPECT_EQ(dumps(), 1);
    // Pause and god mode are both on before the reset to show the difference: the reset clears god
    // mode and leaves the pause.
    Debug().OnsetPause(true);
    Debug().OnsetGodMode(true);
    EXPECT_TRUE(table->GetGodMode());
    table->Reset();
    EXPECT_FALSE(table->GetGodMode());
    EXPECT_TRUE(table->GetDebugPause());
    Debug().OnsetPause(false);
    Debug().OntoggleGodMode();
    EXPECT_TRUE(table->GetGodMode());

    // Negative and non-finite speeds are refused outright, so the scale stays at exactly 1 and is
    // not clamped.
    for (float bad :
         {-0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Debug().OnsetSpeed(bad);
        EXPECT_EQ(table->GetTimeScale(), 1.0f) << bad;
    }
    Debug().OnsetSpeed(0.5f);
    int frames = 0;
    // The changed speed wears off by itself. The limit of 100 ends the loop if it never does.
    while (table->GetTimeScale() != 1.0f && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 26);
}

TEST_F(TableServicesTest, ShippedGateRefusesGodModeSpeedAndRestoreButLeavesTheRestOpen) {
    StartServices();
    ASSERT_FALSE(HasFatalFailure());
    // Saved while the gate is still open, so the later load has a snapshot to refuse and does not
    // stop merely for lack of one.
    Debug().OndebugSave();
    ASSERT_NE(Debug().GetSnapshot(), nullptr);
    ShippedGate();
    const float before = table->GetTime();
    Frames(3);
    Debug().OnsetGodMode(true);
    Debug().OntoggleGodMode();
    Debug().OnsetSpeed(0.5f);
    Debug().OndebugLoad();
    EXPECT_FALSE(table->GetGodMode());
    EXPECT_EQ(table->GetTimeScale(), 1.0f);
    // An accepted restore would have put back the snapshot's time.
    EXPECT_GT(table->GetTime(), before);
    // Also covers the god mode calls: had both got through, on followed by toggle would read as
    // off again, but the legal state would have risen.
    EXPECT_EQ(table->GetLegalState(), 0);
    Debug().OnsetPause(true);
    EXPECT_TRUE(table->GetDebugPause());
    Debug().OnsetPause(false);
    Debug().OndebugSave();
    EXPECT_EQ(table->GetLegalState(), 0);

    // Once the game is not legal any more, each power works and keeps it at least 1.
    table->ModifyLegalState(2);
    Debug().OnsetGodMode(true);
    EXPECT_TRUE(table->GetGodMode());
    // The power keeps the higher value and does not set the state back to 1.
    EXPECT_EQ(table->GetLegalState(), 2);
    table->Reset();
    table->ModifyLegalState(1);
    Debug().OnsetSpeed(2.0f);
    EXPECT_EQ(table->GetTimeScale(), 2.0f);
    EXPECT_GE(table->GetLegalState(), 1);
}

TEST_F(TableServicesTest, AllowedPowersRaiseTheLegalState) {
    StartServices();
    ASSERT_FALSE(HasFatalFailure());
    // Each power gets its own reset to legal state 0, so the mark left by one cannot hide a
    // missing mark from another.
    for (int step = 0; step < 4; ++step) {
        table->Reset();
        ASSERT_EQ(table->GetLegalState(), 0);
        switch (step) {
        case 0:
            Debug().OnsetGodMode(true);
            break;
        case 1:
            Debug().OntoggleGodMode();
            break;
        case 2:
            Debug().OnsetSpeed(0.5f);
            break;
        case 3:
            // A load without a snapshot does nothing, so this step has to save first.
            Debug().OndebugSave();
            Debug().OndebugLoad();
            break;
        }
        EXPECT_GE(table->GetLegalState(), 1) << step;
    }
}

TEST_F(TableServicesTest, SnapshotRestoresTheSameStateEveryTime) {
    StartServices();
    ASSERT_FALSE(HasFatalFailure());
    const float start = table->GetTime();
    Debug().OndebugLoad(); // nothing saved yet
    EXPECT_EQ(table->GetTime(), start);
    EXPECT_EQ(Debug().GetSnapshot(), nullptr);

    Frames(5);
    const float savedTime = table->GetTime();
    Debug().OndebugSave();
    ASSERT_NE(Debug().GetSnapshot(), nullptr);
    Frames(7);
    Debug().OndebugLoad();
    EXPECT_EQ(table->GetTime(), savedTime);
    const std::vector<uint8_t> first = Stored();
    // A different number of frames than before the first load, so the second restore starts from
    // another state.
    Frames(9);
    // Shows that the record does change as the game runs, which gives the equality below its
    // meaning.
    EXPECT_NE(Stored(), first);
    Debug().OndebugLoad();
    // A second load from one save gives the same bytes, so loading must not use up or alter the
    // snapshot.
    EXPECT_EQ(Stored(), first);
}

TEST_F(TableServicesTest, RefusedSnapshotLeavesTheGameUntouched) {
    StartServices();
    ASSERT_FALSE(HasFatalFailure());
    Debug().OndebugSave();
    DataBuffer* snapshot = Debug().GetSnapshot();
    ASSERT_NE(snapshot, nullptr);
    // A record the table refuses (here: another layout hash and a newer version) leaves the
    // running game as it is.
    Frames(4);
    table->ModifyLegalState(1); // a restore, even a refused one, marks the game
    // Taken after the legal state was raised, so the mark a refused restore makes cannot show up
    // as a difference.
    const std::vector<uint8_t> now = Stored();
    // Writes straight into the handler's own buffer, which must hold at least 64 bytes.
    std::memset(snapshot->GetData(), 0xFF, 64);
    Debug().OndebugLoad();
    EXPECT_EQ(Stored(), now);
    // A refused snapshot is neither dropped nor replaced.
    EXPECT_EQ(Debug().GetSnapshot(), snapshot);
}

TEST_F(TableServicesTest, DisplayHandlerRemembersWhileOffAndPushesWhenOn) {
    StartServices();
    ASSERT_FALSE(HasFatalFailure());
    DotMatrixHandler& h = Handler();
    // Start values that differ from the 1 and 4 chosen below, so a push made while off would show.
    Play().operatorMenuDmdSize = 2;
    Play().operatorMenuDmdPosition = 0;
    h.OnDMD_size_Small();
    h.OnDMD_Position_bottomRight();
    EXPECT_EQ(h.last_size, 1);
    EXPECT_EQ(h.last_pos, 4);
    EXPECT_EQ(Play().operatorMenuDmdSize, 2);
    EXPECT_EQ(Play().operatorMenuDmdPosition, 0);
    EXPECT_EQ(Play().operatorMenuMode, 0);
    // The second pass checks that switching on again changes nothing.
    for (int i = 0; i < 2; ++i) {
        h.OnOn();
        EXPECT_EQ(Play().operatorMenuMode, 3);
        EXPECT_EQ(Play().operatorMenuDmdSize, 1);
        EXPECT_EQ(Play().operatorMenuDmdPosition, 4);
    }
    h.OnDMD_size_Medium();
    h.OnDMD_Position_topCenter();
    EXPECT_EQ(Play().operatorMenuDmdSize, 2);
    EXPECT_EQ(Play().operatorMenuDmdPosition, 1);
    // Off wins over the menu's and the initials' modes; the table keeps size and place.
    for (int mode : {1, 2}) {
        // On the second pass the handler is already off, so Off has to clear mode 2 even then.
        Play().setOperatorMenuMode(mode, false);
        h.OnOff();
        EXPECT_EQ(Play().operatorMenuMode, 0) << mode;
        EXPECT_EQ(Play().operatorMenuDmdSize, 2);
        EXPECT_FALSE(h.On);
    }
    Play().setOperatorMenuMode(2, false);
    h.OnOn();
    EXPECT_EQ(Play().operatorMenuMode, 3);

    table->Reset();
    EXPECT_FALSE(h.On);
    // 3 and -1 are the values a reset gives the handler, replacing the 2 and 1 chosen above.
    EXPECT_EQ(h.last_size, 3);
    EXPECT_EQ(h.last_pos, -1);
    EXPECT_EQ(Play().operatorMenuMode, 0);
}

TEST_F(TableServicesTest, DisplayHandlerPresetOnlyWhileOnWithoutPlayerColours) {
    StartServices();
    ASSERT_FALSE(HasFatalFailure());
    // A negative index is the precondition here: with player colours in use the preset would not
    // apply.
    ASSERT_LT(Play().multiPlayerIndex(-1), 0);
    DotMatrixHandler& h = Handler();
    DotMatrix* display = table->GetDotMatrix();
    ASSERT_TRUE(display && display->palette);
    // Copies the palette, four bytes per colour, so the earlier value stays fixed while the
    // display's palette changes.
    const auto palette = [&] {
        const uint8_t* c = display->palette->colours;
        return std::vector<uint8_t>(c, c + DotMatrixPalette::colourCount * 4);
    };
    const auto before = palette();
    h.OnsetDotmatrixColorPreset(5);
    EXPECT_EQ(palette(), before);
    h.OnOn();
    EXPECT_EQ(palette(), before); // not remembered from the call while off
    h.OnsetDotmatrixColorPreset(5);
    EXPECT_NE(palette(), before);
}

TEST_F(TableServicesTest, DisplayHandlerLoadKeepsMenuModesAndRefusesUnsupportedValues) {
    StartServices([](qotest::DemoLogic& logic) {
        logic.object("ts_dmd_bad", "DotMatrixHandler")
            .number("ts_dmd_bad", "last_size", "7")
            .number("ts_dmd_bad", "last_pos", "9");
    });
    ASSERT_FALSE(HasFatalFailure());
    DotMatrixHandler& h = Handler();
    h.OnDMD_size_Medium();
    h.OnDMD_Position_topLeft();
    h.OnOn();
    const std::vector<uint8_t> saved = Stored();
    ASSERT_TRUE(h.PostLoad() == false);

    // A load while the menu shows keeps mode 1 but writes the remembered size and place.
    Play().setOperatorMenuMode(1, false);
    // Moved away from the handler's 2 and 0, so finding those again proves that PostLoad wrote
    // them.
    Play().operatorMenuDmdSize = 3;
    Play().operatorMenuDmdPosition = -1;
    h.PostLoad();
    EXPECT_EQ(Play().operatorMenuMode, 1);
    EXPECT_EQ(Play().operatorMenuDmdSize, 2);
    EXPECT_EQ(Play().operatorMenuDmdPosition, 0);
    // In normal play a load with On set switches the override on.
    Play().setOperatorMenuMode(0, false);
    h.PostLoad();
    EXPECT_EQ(Play().operatorMenuMode, 3);

    // Values out of the table's ranges are refused at the push; the table keeps its own.
    DotMatrixHandler& bad = *Find<DotMatrixHandler>("ts_dmd_bad");
    Play().operatorMenuDmdSize = 1;
    Play().operatorMenuDmdPosition = 2;
    // Set directly and not through OnOn, so nothing is pushed before PostLoad runs.
    bad.On = true;
    bad.PostLoad();
    EXPECT_EQ(Play().operatorMenuMode, 3);
    // The table goes from 1 and 2 to 3 and -1, the values a handler has after a reset, and not to
    // the 7 and 9 of the logic file.
    EXPECT_EQ(Play().operatorMenuDmdSize, 3);
    EXPECT_EQ(Play().operatorMenuDmdPosition, -1);
    // Written into the fields after loading, so this time the out-of-range values meet the check
    // at the push itself.
    bad.last_size = 7;
    bad.last_pos = 9;
    bad.OnOn();
    EXPECT_EQ(Play().operatorMenuDmdSize, 3);
    EXPECT_EQ(Play().operatorMenuDmdPosition, -1);
    // The push narrows to 32 bits and keeps the narrowed value.
    bad.last_size = (1LL << 32) + 2;
    bad.last_pos = -1;
    bad.OnOn();
    EXPECT_EQ(bad.last_size, 2);
    EXPECT_EQ(Play().operatorMenuDmdSize, 2);
}

} // namespace
} // namespace omtest
