/*
 * Builds binary logic files with LogicBinWriter and writes four seeds: a full file, its first
 * half, a file with empty sections and that file with two extra bytes. The writer is called in the
 * order name, objects, properties, connections, and each of the last three is ended even when it
 * is empty.
 */
#include "corpus/Corpus.h"

#include "writers/LogicBinWriter.h"

#include <string>
#include <vector>

namespace {

// Logic files over the fuzz target's class "FuzzLogic": every property family as text, an
// object reference, connections (one to an unknown slot), and broken tails.
void seeds(const std::string& directory) {
    std::vector<std::vector<uint8_t>> files;
    {
        qotest::LogicBinWriter w;
        w.Name("Table");
        w.Object("FuzzLogic", "a");
        w.Object("FuzzLogic", "");
        w.ObjectNullId("FuzzLogic");
        w.EndObjects();
        // Numbers here are positions in the object list above: 0 is a, 1 the object with the empty
        // name.
        w.BeginProperties(0);
        w.Property("count", "5");
        w.Property("ratio", "-0.25");
        w.Property("name", "hello");
        w.Property("label", "h\xC3\xA9");
        w.Property("values", "{ 1, 2, 3 }");
        w.Property("table", "{ a:1, b:2 }");
        w.Property("matrix", "{ { 1 , 0 , 0 , 0 } , { 0 , 1 , 0 , 0 } }");
        w.Property("entry", "{1500:2.500}");
        w.Property("group", "[settings]{ 1, 2.5, x }");
        w.Property("booking", "12");
        w.PropertyObject("target", 1);
        w.EndObjectProperties();
        w.BeginProperties(1);
        w.PropertyNull("values");
        // Three objects exist, so 0xFFFF matches none of them.
        w.PropertyObject("target", 0xFFFF);
        w.EndObjectProperties();
        w.EndProperties();
        w.Connection(0, "out", 1, "in");
        w.Connection(1, "out", 0, "nowhere");
        w.EndConnections();
        files.push_back(w.bytes);
        std::vector<uint8_t> cut(w.bytes.begin(), w.bytes.begin() + long(w.bytes.size() / 2));
        files.push_back(cut);
    }
    {
        qotest::LogicBinWriter w;
        w.Name("T");
        w.EndObjects();
        w.EndProperties();
        w.EndConnections();
        // push_back copies, so the two bytes added next end up in seed3 and not in seed2.
        files.push_back(w.bytes);
        w.U16(40); // past the dictionary
        files.push_back(w.bytes);
    }
    int index = 0;
    for (const std::vector<uint8_t>& file : files)
        qotest::writeSeed(directory, "seed" + std::to_string(index++), file);
}

qotest::CorpusGenerator generator("glcore_bin", &seeds);

} // namespace
