#include "corpus/Corpus.h"

#include <string>
#include <vector>

namespace {

// The target reads the whole input as one text: numbers, "#" comments, Base64, a pair of
// file names (its two halves) and a "%n" template with three parameters.
void seeds(const std::string& directory) {
    const char* texts[] = {
        "-2147483648",
        "4294967295",
        "18446744073709551615",
        "-9223372036854775808 and the rest",
        "3.25e-3",
        "  # a comment\n\t# another\r\n  42 tail",
        "aGVsbG8sIHdvcmxk\r\nIQ==",
        "QUJD",
        "QUJDR",
        "textures/a.ddsmodels/b.png",
        "n=%n hex=%n word=%n %n%",
    };
    int index = 0;
    for (const char* text : texts) {
        const std::string s(text);
        qotest::writeSeed(directory, "seed" + std::to_string(index++),
                          std::vector<uint8_t>(s.begin(), s.end()));
    }
}

qotest::CorpusGenerator generator("text_parsers", seeds);

} // namespace
