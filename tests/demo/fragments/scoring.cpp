// The demo table's scoring: the score board, a score text on "bumper_1" and one on a node
// the model lacks, a timed ball saver and one with a closing phase, an extra-ball handler,
// and probes on every signal the tests read.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

namespace {

void probe(DemoLogic& logic, const std::string& source, const std::string& signal, const std::string& key,
           const std::string& slot) {
    if (!logic.has(key))
        logic.object(key, "HarnessProbe");
    logic.connect(source, signal, key, slot);
}

} // namespace

void demoFragment_scoring(DemoLogic& logic) {
    // Initialize overwrites these.
    logic.object("board", "ScoreBoard")
        .number("board", "Enabled", "False")
        .number("board", "Score", "5")
        .number("board", "Time", "3")
        .number("board", "BestOneMinute", "7")
        .number("board", "ScoreMultiplyer", "3");
    logic.object("score_bumper", "Score").text("score_bumper", "geometry", demo::bumper_1);
    logic.object("score_lost", "Score").text("score_lost", "geometry", "no_such_node");
    logic.object("saver", "BallSaver").number("saver", "defaultTime", "10");
    logic.object("saver_ng", "BallSaverNG").number("saver_ng", "defaultTime", "10");
    logic.object("extra", "ExtraBallHandler");

    probe(logic, "board", "scoreAdded", "sb_added", "Qo::s64");
    probe(logic, "board", "score", "sb_score", "Qo::s64");
    for (const char* score : {"score_bumper", "score_lost"}) {
        probe(logic, score, "addedScore", std::string(score) + "_added", "GLUcs2");
        probe(logic, score, "noScore", std::string(score) + "_none", "void");
    }
    for (const char* saver : {"saver", "saver_ng"})
        for (const char* signal : {"on", "off", "ballSaved"})
            probe(logic, saver, signal, std::string(saver) + "_" + signal, "void");
    probe(logic, "saver_ng", "prepareOff", "saver_ng_prepareOff", "void");
    probe(logic, "extra", "extraBall", "extra_ball", "void");
    probe(logic, "extra", "shootAgain", "extra_again", "void");
}

} // namespace qotest
