// The demo table's challenges: "C1" with a 10 s limit and two tasks of 5 and 3 steps (the
// second gives 2 s of bonus time), "C2" without a limit whose two tasks share one counter,
// the selector, a guide task and two guide voices on the bumper's sound, and probes.

#include "demo/DemoLogic.h"

namespace qotest {

namespace {

void probe(DemoLogic& logic, const std::string& source, const std::string& signal, const std::string& slot) {
    const std::string key = source + "_" + signal;
    logic.object(key, "HarnessProbe");
    logic.connect(source, signal, key, slot);
}

} // namespace

void demoFragment_challenges(DemoLogic& logic) {
    logic.object("C1", "Challenge").number("C1", "Timeout", "10");
    logic.object("ch_a", "ChallengeTask").reference("ch_a", "Parent", "C1").number("ch_a", "Count", "5");
    logic.object("ch_b", "ChallengeTask")
        .reference("ch_b", "Parent", "C1")
        .number("ch_b", "Count", "3")
        .number("ch_b", "BonusTime", "2");
    logic.object("C2", "Challenge").object("ch_n", "IntNumber");
    for (const char* task : {"ch_s1", "ch_s2"})
        logic.object(task, "ChallengeTask")
            .reference(task, "Parent", "C2")
            .number(task, "Count", "5")
            .reference(task, "Counter", "ch_n");
    logic.object("ch_selector", "ChallengeSelectorInterface");
    logic.object("guide", "GuideCharacterTask")
        .text("guide", "MsgBubbleCloseEvent", "NudgeLeft")
        .text("guide", "ButtonTextKey2", "second");
    for (const char* voice : {"guide_voice", "guide_voice_2"})
        logic.object(voice, "GuideCharacterVoiceOver")
            .text(voice, "sample", "sfx/bumper.wav")
            .number(voice, "maxRepeat", "0");

    for (const char* task : {"ch_a", "ch_b", "ch_s1", "ch_s2"})
        probe(logic, task, "Completed", "void");
    probe(logic, "ch_selector", "ChallengeID", "Qo::s64");
    probe(logic, "guide_voice_2", "playCheckResult", "bool");
}

} // namespace qotest
