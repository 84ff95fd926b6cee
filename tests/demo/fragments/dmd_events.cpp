// The demo table's display events: the bumper's award shown on the message channel with its
// points as text, raised by an emitter on the bumper's hit (a void replicator stands in for
// the bumper until its class exists); when the award's message ends a forwarder adds a
// bonus on the same channel; a second-generation emitter raising both, and the display
// clearer on two buttons. Needs the dmd_messages and dmd_channels fragments.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

void demoFragment_dmd_events(DemoLogic& logic) {
    logic.object("dmd_award_msg", "Message")
        .reference("dmd_award_msg", "font", "dmd_font")
        .text("dmd_award_msg", "msg", "DEMO_AWARD")
        .text("dmd_award_msg", "horizontal", "Center")
        .text("dmd_award_msg", "vertical", "Center")
        .number("dmd_award_msg", "time", "2.0");
    logic.object("dmd_bumper_award", "Event")
        .number("dmd_bumper_award", "score", "1500")
        .text("dmd_bumper_award", "scoreGeometry", demo::bumper_1)
        .reference("dmd_bumper_award", "msg", "dmd_award_msg");
    logic.object("dmd_bonus", "Event").reference("dmd_bonus", "msg", "dmd_award_msg");
    logic.object("dmd_bumper_hit", "ReplicatorVOID");
    logic.object("dmd_bumper_emitter", "EventEmiter")
        .reference("dmd_bumper_emitter", "key", "dmd_bumper_award")
        .reference("dmd_bumper_emitter", "DMI", "dmd_message_channel")
        .number("dmd_bumper_emitter", "only_if_no_other_anim", "True");
    logic.connect("dmd_bumper_hit", "Signal1", "dmd_bumper_emitter", "emit");
    logic.object("dmd_bonus_forwarder", "ScoreingForwarder")
        .reference("dmd_bonus_forwarder", "event", "dmd_bonus")
        .number("dmd_bonus_forwarder", "score", "250");
    logic.connect("dmd_bumper_award", "msg_end", "dmd_bonus_forwarder", "emit_on_this");
    logic.object("dmd_both_emitter", "EventEmiterNGX2")
        .reference("dmd_both_emitter", "DMI", "dmd_message_channel")
        .reference("dmd_both_emitter", "key_00", "dmd_bumper_award")
        .reference("dmd_both_emitter", "key_01", "dmd_bonus")
        .number("dmd_both_emitter", "topEvent", "True");
    logic.object("dmd_clearer", "DotMatrixClearer");
}

} // namespace qotest
