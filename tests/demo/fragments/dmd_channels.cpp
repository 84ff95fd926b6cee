// The demo table's display channels: a score channel low in the list that keeps its content
// when another channel takes the display, and a message channel above it with an event that
// shows on it.

#include "demo/DemoLogic.h"

namespace qotest {

void demoFragment_dmd_channels(DemoLogic& logic) {
    logic.object("dmd_score_channel", "DMInterface")
        .number("dmd_score_channel", "priorityDelta", "10")
        .number("dmd_score_channel", "ClearIfNotVisible", "False");
    logic.object("dmd_message_channel", "DMInterface")
        .number("dmd_message_channel", "priorityDelta", "50")
        .number("dmd_message_channel", "usingEventQueue", "True");
    logic.object("dmd_channel_event", "Event")
        .reference("dmd_channel_event", "target", "dmd_message_channel")
        .number("dmd_channel_event", "score", "1500")
        .text("dmd_channel_event", "scoreGeometry", "ball");
}

} // namespace qotest
