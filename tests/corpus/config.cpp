#include "corpus/Corpus.h"

#include <string>
#include <vector>

namespace {

// ".cfg" texts: values, structs and paths, arrays and their operators, escapes, comments,
// and a few broken ones that stop the parser at different points.
void seeds(const std::string& directory) {
    const char* texts[] = {
        "# table settings\nname = \"Space Ride\"\nballs = 3\ntilt.warnings = 2\ntilt.limit = 0.75\n",
        "lights = [l1 l2 \"l 3\"]\nlights += l4\nlights -= l2\nlights[5] = l6\nlights[] = l7\n",
        "s = { a = 1 b = { c = [x {k = 1} [] {}] } }\ns := { d = 2 }\ns.e = 3\nn[0].k = v\n",
        "q = \"a\\x41\\n\\\"\\\\\"\nkey:=v\np = -+_.:/\\|%*@x\nmulti = \"two\nlines\"\n",
        "a = 1\nb = \"open\n",
        "s = { a = [b c\n",
        "a b = 1\nc = 2\nd\n}\n",
        "arr[300] = z\nx[ # index\n 1 ] = y\n",
    };
    int index = 0;
    for (const char* text : texts) {
        const std::string s(text);
        qotest::writeSeed(directory, "seed" + std::to_string(index++),
                          std::vector<uint8_t>(s.begin(), s.end()));
    }
}

qotest::CorpusGenerator generator("config", seeds);

} // namespace
