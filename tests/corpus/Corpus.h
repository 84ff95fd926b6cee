#pragma once

// Seed corpora for the fuzz targets. Each generator registers itself by name at start-up:
//
//     static qotest::CorpusGenerator qozSeeds("qoz", [](const std::string& dir) { ... });
//
// and `make_fuzz_corpus <name> <dir>` runs the one of that name. A suite that checks a
// generator's seeds links Corpus.cpp and that generator's source.

#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

class CorpusGenerator {
public:
    using Function = void (*)(const std::string& directory);

    CorpusGenerator(const char* name, Function function);
    CorpusGenerator(const CorpusGenerator&) = delete;
    CorpusGenerator& operator=(const CorpusGenerator&) = delete;

    const char* name() const { return m_name; }
    void run(const std::string& directory) const { m_function(directory); }

    // The generator of that name, or null.
    static const CorpusGenerator* find(const std::string& name);
    static std::vector<const CorpusGenerator*> all();

private:
    const char* m_name;
    Function m_function;
    const CorpusGenerator* m_next;
};

// Writes one seed file into the directory; false when it cannot be written.
bool writeSeed(const std::string& directory, const std::string& name, const std::vector<uint8_t>& bytes);

} // namespace qotest
