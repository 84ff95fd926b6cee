/*
 * Builds JSON push payloads around a list of semicolon-separated commands and writes each as a
 * numbered seed. Two payloads of other shapes follow, and the running number n carries on through
 * them, so the list gives seed0 to seed9 and the extras seed10 and seed11.
 */
#include "corpus/Corpus.h"

#include <string>
#include <vector>

namespace {

// The receipt's payloads: each command, good and bad field counts, no "aps".
void seeds(const std::string& directory) {
    const std::vector<std::string> lines = {
        "informcommand;KEY",
        "InformCommand;A;B",
        "MultiTableReleasedCommand;KEY",
        "MultiTableReleasedCommand;KEY;a;b;c;d;e",
        "NewTableReleasedCommand;12;2;KEY;rec",
        "NewTableReleasedCommand;0;2;KEY;rec",
        "TexturedInformCommand;rec;3",
        "OpenURLCommand;KEY;rec",
        "ShowBundleCommand;param",
        "StartSkillzGameCommand",
    };
    int n = 0;
    for (const std::string& line : lines) {
        const std::string text =
            R"({"aps":{"alert":"Hi","p":")" + line + R"(","i":"N)" + std::to_string(n) + R"("}})";
        qotest::writeSeed(directory, "seed" + std::to_string(n++),
                          std::vector<uint8_t>(text.begin(), text.end()));
    }
    const std::string noAps = R"({"other":{"p":"InformCommand;K"}})";
    qotest::writeSeed(directory, "seed" + std::to_string(n++),
                      std::vector<uint8_t>(noAps.begin(), noAps.end()));
    const std::string noId = R"({"aps":{"p":"NewTableReleasedCommand;3;1;K;r"},"x":1})";
    qotest::writeSeed(directory, "seed" + std::to_string(n), std::vector<uint8_t>(noId.begin(), noId.end()));
}

qotest::CorpusGenerator generator("push_payload", seeds);

} // namespace
