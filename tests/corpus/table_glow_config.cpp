#include "corpus/Corpus.h"

#include <string>
#include <vector>

namespace {

// Table configurations with a glow section: every key the glow reads, the doubled type and a
// large down-scale, refused values (a depth-of-field type, a down-scale of 0 and one beyond
// the halving buffers), and one without the section.
void seeds(const std::string& directory) {
    const std::vector<std::string> texts = {
        "pe = {\n    type = 0\n    glowDownScale = 4\n    glowThreshold = 0.25\n    glowBlurRadius = 3\n"
        "    originalAmount = 1\n    glowAmount = 0.5\n    gamma = 1.1\n    saturation = 0.9\n"
        "    brightness = 0.05\n    contrast = 1.2\n    tintRed = 1\n    tintGreen = 0.9\n"
        "    tintBlue = 0.8\n    zThreshold = 0.0001\n}\n",
        "pe = { type = 1 glowDownScale = 128 glowAmount = 2 }\n",
        "pe = { type = 2 glowDownScale = 0 }\n",
        "pe.glowDownScale = 100000\n",
        "name = \"table\"\n",
    };
    int index = 0;
    for (const std::string& text : texts)
        qotest::writeSeed(directory, "seed" + std::to_string(index++),
                          std::vector<uint8_t>(text.begin(), text.end()));
}

qotest::CorpusGenerator generator("table_glow_config", &seeds);

} // namespace
