/*
 * Writes eight seeds, each a format byte followed by the content of a configuration file. Seven
 * contents are text in three notations, some of it malformed, and the last is a built package
 * holding two configuration files. One running index is passed by reference through the calls and
 * numbers the files.
 */
#include "corpus/Corpus.h"
#include "writers/PackageWriter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

void emit(const std::string& directory, int& index, uint8_t format, const std::string& text) {
    // Sized once: g++ 12 misreports a copy into a grown one-byte vector.
    std::vector<uint8_t> bytes(1 + text.size());
    // The first byte carries the format, and the text starts at offset 1.
    bytes[0] = format;
    std::copy(text.begin(), text.end(), bytes.begin() + 1);
    qotest::writeSeed(directory, std::string("seed").append(std::to_string(index++)), bytes);
}

void seeds(const std::string& directory) {
    int index = 0;
    emit(directory, index, 0, "time:GameServerTime = {\n\toffset = \"12\"\n\tzone = NULL\n}\n");
    emit(directory, index, 0, "\xEF\xBB\xBFlist = [\n\t\"a b\"\n\t{\n\t\tx = '1'\n\t}\n]\n# end");
    emit(directory, index, 0, "Item = \"1\"\r\nItem = \"2\"\r\nItem = `3`\r\nother = \"\"\r\n");
    // A repeated key, closing brackets with nothing open, and a last key with no value before the
    // text ends.
    emit(directory, index, 0, "a = {\n\tx = 1\n\tx = 2\n}\n}\n]\nb =");
    emit(directory, index, 1, "title=Space Ride\nname = a b c\n");
    emit(directory, index, 2, "{ \"a\": 1, \"b\": { \"c\": \"x y\" }, \"d\": [1, 2, \"#\"] }");
    emit(directory, index, 2, "{\"a\":\"1\"}");
    qotest::PackageWriter package(3);
    package.add("GameServerTime.cfg", std::string("time:GameServerTime = {\n\toffset = \"12\"\n}\n"));
    package.add("other.cfg", std::string("x = 1\n"));
    qotest::Bytes packed = package.build();
    // The string is made from a range of iterators, so zero bytes in the package do not cut it
    // short.
    emit(directory, index, 0, std::string(packed.begin(), packed.end()));
}

qotest::CorpusGenerator generator("config_file", seeds);

} // namespace
