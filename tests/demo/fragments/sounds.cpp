// The demo table's sounds: the bumper's ding as a sample with a short repeat interval, an
// interface that plays it, two requests of one sound group, a callout and a positioned play
// at the bumper, the music track and the jukebox that switches to it, and a held voice.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

void demoFragment_sounds(DemoLogic& logic) {
    logic.object("ding", "Sample").text("ding", "sample", "sfx/bumper").number("ding", "maxRepeat", "0.1");
    logic.object("ding_player", "SampleInterface").reference("ding_player", "sample", "ding");
    logic.object("ding_low", "GrouppedSampleInterface")
        .reference("ding_low", "sample", "ding")
        .number("ding_low", "soundGroup", "0")
        .number("ding_low", "priority", "5");
    logic.object("ding_high", "GrouppedSampleInterface")
        .reference("ding_high", "sample", "ding")
        .number("ding_high", "soundGroup", "0")
        .number("ding_high", "priority", "7");
    logic.object("ding_at_bumper", "PositionedPlay")
        .reference("ding_at_bumper", "sample", "ding")
        .text("ding_at_bumper", "geometry", demo::bumper_1);
    logic.object("callout", "VoiceOver")
        .text("callout", "sample", "sfx/bumper.wav")
        .number("callout", "maxRepeat", "1");
    logic.object("music_track", "Sample").text("music_track", "sample", "sfx/music");
    logic.object("jukebox", "JukeBox").reference("jukebox", "sample", "music_track");
    logic.object("held_voice", "SfxInstance");
}

} // namespace qotest
