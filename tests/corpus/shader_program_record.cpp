/*
 * Builds shader program records from two sample entries and writes them as named seeds, from an
 * empty record to one with a false entry count.
 */
#include "corpus/Corpus.h"
#include "writers/ShaderProgramRecordWriter.h"

#include <string>
#include <vector>

namespace {

void seeds(const std::string& dir) {
    qotest::ShaderRecordParameter named;
    named.name = "worldViewProj";
    named.words = {1, 2, 3, 4, 5, 6};
    qotest::ShaderRecordParameter unnamed;
    unnamed.named = false;
    qotest::ShaderRecordEntry vertex;
    const std::string source = "attribute vec4 pos; void main() { gl_Position = pos; }";
    // Copied from the string's range, so the code carries no terminating zero.
    vertex.code.assign(source.begin(), source.end());
    vertex.parameters = {named, unnamed};
    qotest::ShaderRecordEntry flagged;
    flagged.code = {'x'};
    flagged.flags = 1;
    flagged.extra = {1, 2, 3, 4, 5, 6, 7, 8};

    qotest::writeSeed(dir, "empty", qotest::writeShaderProgramRecord({}));
    qotest::writeSeed(dir, "one", qotest::writeShaderProgramRecord({vertex}));
    // The flagged entry comes first, so a reader has to step over its extra bytes correctly to
    // find the vertex entry.
    qotest::writeSeed(dir, "flagged", qotest::writeShaderProgramRecord({flagged, vertex}));
    qotest::writeSeed(dir, "duplicate", qotest::writeShaderProgramRecord({vertex, vertex}));
    // Holds one entry but is written with a count of 1000, so reading must stop at the end of the
    // data.
    qotest::writeSeed(dir, "count_too_large", qotest::writeShaderProgramRecord({vertex}, 1000));
}

qotest::CorpusGenerator generator("shader_program_record", seeds);

} // namespace
