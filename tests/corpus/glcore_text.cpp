/*
 * Writes four logic scripts: a regular one from LogicTextWriter, one made mostly of odd lines, a
 * type table that breaks off and a lone comment.
 */
#include "corpus/Corpus.h"

#include "writers/LogicTextWriter.h"

#include <string>
#include <vector>

namespace {

// Scripts over the fuzz target's two classes: FuzzTextMessage (0) and FuzzTextNode (1).
void seeds(const std::string& directory) {
    using qotest::LogicTextWriter;
    std::vector<std::string> scripts;

    LogicTextWriter full;
    full.Types({"FuzzTextMessage", "FuzzTextNode", "FuzzTextNodeX4"}).Name("Table");
    // The second argument is a position in the type list, so b is a FuzzTextNodeX4, and its last
    // argument 4 matches that suffix.
    full.Object("a", 1, "Nodes/A").Object("b", 2, "Nodes/B", 4).Object("m", 0, "Msg");
    full.Property("a", "i0", "-5")
        .Property("a", "f", "1.5")
        .Property("a", "s", LogicTextWriter::Quote("a=b"));
    full.Property("a", "ref", "b")
        .Property("b", "ref", "None")
        .Property("a", "q", LogicTextWriter::Quote("QUEUE"));
    full.Property("a", "h", LogicTextWriter::Quote("P-9"))
        .Property("b", "q", LogicTextWriter::Quote("queue"));
    full.Property("a", "m", LogicTextWriter::Quote("[FuzzTextMessage]x = \nn = 3\n"));
    full.Connect("a", "out", "b", "in").Connect("b", "out", "a", "in").Connect("a", "nosuch", "b", "in");
    scripts.push_back(full.Text());

    LogicTextWriter odd;
    odd.Types({"FuzzTextNode"}).Name("T", false);
    // The type list has one entry, so 7 points beyond it while 0 is valid. The unclosed line comes
    // before the lines that use y, and zz is never declared.
    odd.Line("x = O(7, \"beyond\", 0)").Line("y = O(0, \"unclosed").Line("y.s = 'single quoted'");
    odd.Line("y.i1 = .5").Line("zz.f = 1").Line("y.f =").Line("y.connect(\"out\"");
    scripts.push_back(odd.Text());

    // The list is left open, and its lines end in carriage return and newline.
    scripts.push_back("setupTypeTable(bd, [\r\n\t\"FuzzTextNode\",\r\n");
    scripts.push_back("# only a comment");

    int index = 0;
    for (const std::string& script : scripts)
        qotest::writeSeed(directory, "seed" + std::to_string(index++),
                          std::vector<uint8_t>(script.begin(), script.end()));
}

qotest::CorpusGenerator generator("glcore_text", &seeds);

} // namespace
