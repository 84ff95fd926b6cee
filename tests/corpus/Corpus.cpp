/*
 * Keeps a linked list of seed generators that add themselves while being constructed, so they can
 * be found by name or listed newest first, and writes seed files.
 */
#include "corpus/Corpus.h"

#include <fstream>

namespace qotest {

namespace {
// The static is set up on the first call, so generators constructed in other source files find a
// valid head whatever the order of start-up.
const CorpusGenerator*& head() {
    static const CorpusGenerator* first = nullptr;
    return first;
}
} // namespace

CorpusGenerator::CorpusGenerator(const char* name, Function function)
    : m_name(name), m_function(function), m_next(head()) {
    head() = this;
}

const CorpusGenerator* CorpusGenerator::find(const std::string& name) {
    for (const CorpusGenerator* g = head(); g; g = g->m_next)
        if (name == g->m_name)
            return g;
    return nullptr;
}

std::vector<const CorpusGenerator*> CorpusGenerator::all() {
    std::vector<const CorpusGenerator*> result;
    for (const CorpusGenerator* g = head(); g; g = g->m_next)
        result.push_back(g);
    return result;
}

bool writeSeed(const std::string& directory, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(directory + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace qotest
